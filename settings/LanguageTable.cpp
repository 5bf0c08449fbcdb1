/*
 * Looks up UI strings by numeric id: first in the string table exported by a dynamically loaded
 * language module, then in the built-in English table. Both lookups binary-search their tables.
 * The loaded module and its table live in one function-static record guarded by a mutex, which
 * load, unload and lookup all take.
 */
#include "settings/LanguageTable.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "settings/LanguageModule.h"
#include "platform/core/DynamicLibrary.h"

namespace trek {

namespace {

constexpr std::string_view kCodes[LanguageTable::kCount] = {"", "DEU", "SWE"};

const TrekStringEntry kEnglish[] = {
#define TREK_STRING(id, text) {id, text},
#include "res/lang/strings_eng.inc"
#undef TREK_STRING
};

const char* Find(const TrekStringEntry* table, size_t count, uint32_t id) {
    auto end = table + count;
    // lower_bound needs each table sorted by ascending id; an unsorted table makes lookups miss
    // entries that are present.
    auto it = std::lower_bound(table, end, id, [](const TrekStringEntry& e, uint32_t v) { return e.id < v; });
    return it != end && it->id == id ? it->text : nullptr;
}

struct Module {
    std::mutex mutex;
    platform::DynamicLibrary library;
    const TrekStringEntry* table = nullptr;
    size_t count = 0;
};

Module& CurrentModule() {
    static Module module;
    return module;
}

}  // namespace

bool LoadLanguageModule(const std::string& path) {
    Module& m = CurrentModule();
    std::lock_guard lock(m.mutex);
    // The old table is cleared before anything else, so after a failed load no module strings are
    // in use.
    m.table = nullptr;
    m.count = 0;
    if (!m.library.open(path)) return false;
    // A missing export gives a null fn, which ends in the same close-and-fail path as an exported
    // function that returns no table.
    auto fn = reinterpret_cast<TrekLanguageStringsFn>(m.library.symbol(TREK_LANGUAGE_STRINGS_SYMBOL));
    size_t count = 0;
    const TrekStringEntry* table = fn ? fn(&count) : nullptr;
    if (!table) {
        m.library.close();
        return false;
    }
    m.table = table;
    m.count = count;
    return true;
}

void UnloadLanguageModule() {
    Module& m = CurrentModule();
    std::lock_guard lock(m.mutex);
    m.table = nullptr;
    m.count = 0;
    m.library.close();
}

bool LanguageModuleLoaded() {
    Module& m = CurrentModule();
    std::lock_guard lock(m.mutex);
    return m.table != nullptr;
}

std::string_view LanguageTable::code(int index) {
    // Any index outside 0..kCount-1, negative ones included, returns the "ABC" sentinel rather
    // than indexing kCodes.
    if (index < 0 || index >= kCount) return "ABC";
    return kCodes[index];
}

int LanguageTable::indexOf(std::string_view c) {
    for (int i = 0; i < kCount; ++i)
        if (kCodes[i] == c) return i;
    return -1;
}

LanguageRecord LanguageTable::record(int index) {
    LanguageRecord r;
    r.code = std::string(code(index));
    // Only index 1 overrides the defaults; every other index, including out-of-range ones, keeps
    // the LanguageRecord defaults.
    if (index == 1) {
        r.eastLetter = 'O';
        r.layoutA = 15;
        r.layoutB = 12;
    }
    return r;
}

std::string BuiltinString(uint32_t id) {
    const char* text = Find(kEnglish, std::size(kEnglish), id);
    return text ? text : "";
}

std::string UiString(uint32_t id) {
    {
        Module& m = CurrentModule();
        std::lock_guard lock(m.mutex);
        // The text is copied into the returned std::string while the lock is still held, and
        // UnloadLanguageModule takes the same mutex, so the module table cannot be cleared in the
        // middle of the copy.
        if (m.table)
            if (const char* text = Find(m.table, m.count, id)) return text;
    }
    return BuiltinString(id);
}

std::string UiStringOr(uint32_t id, const char* english) {
    std::string text = UiString(id);
    // An id that has text but maps to "" also falls back to the English argument.
    return text.empty() ? english : text;
}

}  // namespace trek
