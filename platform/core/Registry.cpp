/*
 * Keeps a registry in memory as a tree of four roots, each holding case-insensitively named keys
 * with string, dword and binary values, and stores it as a REGEDIT4 text file. Each mutator
 * changes the tree and records a Change. Outside a Batch it then flushes at once: under a
 * FileUpdateLock the file is read again, every pending change is replayed on it, and the merged
 * tree is written atomically and adopted as the memory copy. This way two processes saving
 * together merge their changes instead of overwriting each other. reload rebuilds the same way
 * from the file plus unwritten changes, and toText and Tree::parse convert between tree and text.
 */
#include "platform/core/Registry.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"

namespace trek::platform {

namespace {

// Indexed with static_cast<int>(HKey), so the order has to match the values of the HKey enum.
constexpr const char* kRootNames[4] = {"HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                       "HKEY_USERS"};
constexpr const char* kHeader = "REGEDIT4";

// Splits "a\b\\c" into its names, skipping empty ones.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find('\\', pos);
        if (end == std::string_view::npos) end = path.size();
        if (end > pos) parts.push_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

}  // namespace

// Children are held by unique_ptr, so a Node* stays valid when a sibling vector grows. Lookups
// ignore case and return the first match, while names keep the spelling they were created with.
struct Registry::Node {
    std::string name;
    std::vector<RegValue> values;
    std::vector<std::unique_ptr<Node>> children;

    Node* child(std::string_view n) const {
        for (auto& c : children)
            if (EqualsNoCase(c->name, n)) return c.get();
        return nullptr;
    }
    RegValue* value(std::string_view n) {
        for (auto& v : values)
            if (EqualsNoCase(v.name, n)) return &v;
        return nullptr;
    }
};

// The keys and values of all roots; the memory copy, and the file's content
// while a save merges with it.
struct Registry::Tree {
    // One node per HKey, unnamed; they are only walked through their children.
    std::unique_ptr<Node> roots[4];

    Tree() {
        for (auto& r : roots) r = std::make_unique<Node>();
    }
    // An empty path returns the root node itself, so public callers check SplitPath first when the
    // root must not count.
    Node* find(HKey root, std::string_view path) const {
        Node* node = roots[static_cast<int>(root)].get();
        for (auto part : SplitPath(path)) {
            node = node->child(part);
            if (!node) return nullptr;
        }
        return node;
    }
    // Missing keys are created with the spelling given in `path`; keys that already exist keep
    // their stored spelling.
    Node* findOrCreate(HKey root, std::string_view path) {
        Node* node = roots[static_cast<int>(root)].get();
        for (auto part : SplitPath(path)) {
            Node* next = node->child(part);
            if (!next) {
                node->children.push_back(std::make_unique<Node>());
                next = node->children.back().get();
                next->name = std::string(part);
            }
            node = next;
        }
        return node;
    }
    // Removes the whole subtree. An empty path or a missing parent gives false, so a root can
    // never be deleted.
    bool deleteKey(HKey root, std::string_view path) {
        auto parts = SplitPath(path);
        if (parts.empty()) return false;
        Node* parent = roots[static_cast<int>(root)].get();
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            parent = parent->child(parts[i]);
            if (!parent) return false;
        }
        auto& kids = parent->children;
        auto it = std::find_if(kids.begin(), kids.end(), [&](auto& c) { return EqualsNoCase(c->name, parts.back()); });
        if (it == kids.end()) return false;
        kids.erase(it);
        return true;
    }
    // An existing value of the same name in any case is replaced but keeps its stored spelling:
    // writing "ZOOM" over "Zoom" leaves "Zoom". Missing keys on the path are created.
    void setValue(HKey root, std::string_view path, RegValue v) {
        Node* n = findOrCreate(root, path);
        if (RegValue* existing = n->value(v.name)) {
            std::string keepName = existing->name;
            *existing = std::move(v);
            existing->name = std::move(keepName);
        } else {
            n->values.push_back(std::move(v));
        }
    }
    bool deleteValue(HKey root, std::string_view path, std::string_view name) {
        // Values never sit on a root node here, so an empty path is rejected before the lookup.
        Node* n = SplitPath(path).empty() ? nullptr : find(root, path);
        if (!n) return false;
        auto it = std::find_if(n->values.begin(), n->values.end(), [&](auto& v) { return EqualsNoCase(v.name, name); });
        if (it == n->values.end()) return false;
        n->values.erase(it);
        return true;
    }
    void parse(std::string_view text);
};

// One change this registry made since its last write, kept to be replayed on
// the file's content at the next write.
struct Registry::Change {
    enum class Kind : uint8_t {
        SetValue,     // value
        DeleteValue,  // value.name
        CreateKey,
        DeleteKey,
        Replace,  // the whole content becomes `text` (clear, loadText)
    };
    Kind kind;
    HKey root = HKey::LocalMachine;
    std::string path;
    RegValue value;
    std::string text;

    // Results are ignored during replay: deleting something the file no longer has changes
    // nothing.
    void applyTo(Tree& tree) const {
        switch (kind) {
            case Kind::SetValue: tree.setValue(root, path, value); break;
            case Kind::DeleteValue: tree.deleteValue(root, path, value.name); break;
            case Kind::CreateKey: tree.findOrCreate(root, path); break;
            case Kind::DeleteKey: tree.deleteKey(root, path); break;
            case Kind::Replace: tree.parse(text); break;
        }
    }
    // Compares the split names, so "a\\b", "A\b" and "a\b" all name the same key.
    bool sameKey(const Change& o) const {
        if (root != o.root) return false;
        auto a = SplitPath(path), b = SplitPath(o.path);
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](std::string_view x, std::string_view y) { return EqualsNoCase(x, y); });
    }
    bool sameValue(const Change& o) const { return sameKey(o) && EqualsNoCase(value.name, o.value.name); }
};

const char* HKeyName(HKey root) { return kRootNames[static_cast<int>(root)]; }

// Accepts the four full names and the HKLM and HKCR abbreviations, in any case.
std::optional<HKey> HKeyFromName(std::string_view name) {
    for (int i = 0; i < 4; ++i)
        if (EqualsNoCase(name, kRootNames[i])) return static_cast<HKey>(i);
    if (EqualsNoCase(name, "HKLM")) return HKey::LocalMachine;
    if (EqualsNoCase(name, "HKCR")) return HKey::ClassesRoot;
    return std::nullopt;
}

RegValue RegValue::makeSz(std::string name, std::string text) {
    RegValue v;
    v.name = std::move(name);
    v.type = RegType::Sz;
    v.text = std::move(text);
    return v;
}

RegValue RegValue::makeDword(std::string name, uint32_t value) {
    RegValue v;
    v.name = std::move(name);
    v.type = RegType::Dword;
    v.dword = value;
    return v;
}

RegValue RegValue::makeBinary(std::string name, std::vector<uint8_t> bytes) {
    RegValue v;
    v.name = std::move(name);
    v.type = RegType::Binary;
    v.binary = std::move(bytes);
    return v;
}

// Unlike lookups, the name is compared here with case, and only the member for the active type is
// compared.
bool RegValue::operator==(const RegValue& o) const {
    if (name != o.name || type != o.type) return false;
    switch (type) {
        case RegType::Sz: return text == o.text;
        case RegType::Dword: return dword == o.dword;
        case RegType::Binary: return binary == o.binary;
    }
    return false;
}

// Only backslash, quote, CR and LF are escaped, the four that ReadQuoted turns back: a\b"c ->
// "a\\b\"c".
std::string RegQuote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
    out += '"';
    return out;
}

// ---- construction and file binding ----

Registry::Registry() : tree_(std::make_unique<Tree>()) {}

Registry::Registry(std::string file) : Registry() { bindFile(std::move(file)); }

Registry::~Registry() = default;

// Built once, on the first call, from RegistryFile() as it is at that moment, so SetRegistryFile
// has to run before that call to take effect.
Registry& Registry::instance() {
    static Registry registry(RegistryFile());
    return registry;
}

// Unwritten changes made for the old file are dropped rather than written to the new one. reload
// then locks mutex_ again while this function still holds it.
void Registry::bindFile(std::string file) {
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    dirty_ = false;
    pending_.clear();
    reload();
}

std::string Registry::file() const {
    std::lock_guard lock(mutex_);
    return file_;
}

// Without a file, the memory tree stays as it is. A missing file gives an empty tree plus the
// pending changes. A file that cannot be read or exceeds 64 MiB returns false and leaves the
// memory tree unchanged. Pending changes are replayed, so nothing unsaved is lost by a reload.
bool Registry::reload() {
    std::lock_guard lock(mutex_);
    if (file_.empty()) return true;
    auto fresh = std::make_unique<Tree>();
    if (FileExists(file_)) {
        auto text = ReadWholeFile(file_, 64u << 20);
        if (!text) return false;
        fresh->parse(*text);
    }
    for (const Change& c : pending_) c.applyTo(*fresh);
    tree_ = std::move(fresh);
    return true;
}

bool Registry::flush() {
    std::lock_guard lock(mutex_);
    return flushLocked();
}

// Without a file there is nothing to merge with, so pending changes are simply discarded.
bool Registry::flushLocked() {
    if (file_.empty()) {
        pending_.clear();
        dirty_ = false;
        return true;
    }
    // Read, replay and write under the file's lock, so that a second process
    // saving at the same moment merges with this result instead of overwriting it.
    FileUpdateLock fileLock(file_);
    // Lock and read failures return false with pending_ kept, so the next write replays the same
    // changes. FileUpdateLock creates a missing file, so a first save reads an empty text.
    if (!fileLock.locked()) return false;
    auto merged = std::make_unique<Tree>();
    auto text = ReadWholeFile(file_, 64u << 20);
    if (!text) return false;
    merged->parse(*text);
    for (const Change& c : pending_) c.applyTo(*merged);
    // tree_ takes the merged tree before toText, because toText serialises tree_. If the write
    // fails, the swap back restores the memory copy, while pending_ stays for the next try.
    std::swap(tree_, merged);
    if (!WriteFileAtomic(file_, toText())) {
        std::swap(tree_, merged);
        return false;
    }
    pending_.clear();
    dirty_ = false;
    return true;
}

// Inside a Batch this reports true without writing; the write happens when the outermost Batch
// ends, and its result is not reported to the caller.
bool Registry::changedLocked(Change change) {
    recordLocked(std::move(change));
    dirty_ = true;
    return batchDepth_ > 0 ? true : flushLocked();
}

void Registry::recordLocked(Change change) {
    // A registry without a file has nothing to merge with.
    if (file_.empty()) return;
    // Keep the list short when writes keep failing or a Batch runs long: an
    // earlier change that a later one makes meaningless goes. Only drops that
    // leave the replayed result the same (a value written again, a key
    // created or deleted again, everything before a replacement).
    using Kind = Change::Kind;
    auto drop = [&](auto pred) { pending_.erase(std::remove_if(pending_.begin(), pending_.end(), pred), pending_.end()); };
    switch (change.kind) {
        case Kind::SetValue:
            // A later write of the same value makes any earlier write or delete of it irrelevant.
            drop([&](const Change& c) {
                return (c.kind == Kind::SetValue || c.kind == Kind::DeleteValue) && c.sameValue(change);
            });
            break;
        case Kind::DeleteValue:
            // A delete makes earlier deletes of the same value irrelevant. An earlier write of the
            // value is kept as a CreateKey, because replaying that write would have created the
            // key chain. Then, scanning from the end, each CreateKey erases the first earlier
            // CreateKey of the same key.
            drop([&](const Change& c) { return c.kind == Kind::DeleteValue && c.sameValue(change); });
            // An earlier write of the value still created its key.
            for (Change& c : pending_)
                if (c.kind == Kind::SetValue && c.sameValue(change)) c.kind = Kind::CreateKey;
            for (size_t i = pending_.size(); i-- > 0;) {
                if (pending_[i].kind != Kind::CreateKey) continue;
                for (size_t j = 0; j < i; ++j)
                    if (pending_[j].kind == Kind::CreateKey && pending_[j].sameKey(pending_[i])) {
                        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(j));
                        --i;
                        break;
                    }
            }
            break;
        case Kind::CreateKey:
        case Kind::DeleteKey:
            // The newer change is appended below, so it takes the latest place relative to the
            // other changes.
            drop([&](const Change& c) { return c.kind == change.kind && c.sameKey(change); });
            break;
        // A replacement overwrites everything recorded before it.
        case Kind::Replace: pending_.clear(); break;
    }
    pending_.push_back(std::move(change));
}

// Batches nest through batchDepth_; only the outermost one to end writes, and only if something
// changed.
Registry::Batch::Batch(Registry& r) : r_(r) {
    std::lock_guard lock(r_.mutex_);
    ++r_.batchDepth_;
}

Registry::Batch::~Batch() {
    std::lock_guard lock(r_.mutex_);
    // The result of the write is dropped; after a failure the changes stay pending for the next
    // write.
    if (--r_.batchDepth_ == 0 && r_.dirty_) r_.flushLocked();
}

// ---- keys ----

Registry::Node* Registry::find(HKey root, std::string_view path) const { return tree_->find(root, path); }

// An empty path would find the root node, so it is reported as no key.
bool Registry::keyExists(HKey root, std::string_view path) const {
    std::lock_guard lock(mutex_);
    return !SplitPath(path).empty() && find(root, path) != nullptr;
}

bool Registry::createKey(HKey root, std::string_view path) {
    std::lock_guard lock(mutex_);
    if (SplitPath(path).empty()) return false;
    // A key that exists already is neither recorded nor written.
    if (find(root, path)) return true;
    tree_->findOrCreate(root, path);
    return changedLocked({Change::Kind::CreateKey, root, std::string(path), {}, {}});
}

// Returns true once the memory tree has changed, even if the file write fails; createKey and
// setValue return the write result instead.
bool Registry::deleteKey(HKey root, std::string_view path) {
    std::lock_guard lock(mutex_);
    if (!tree_->deleteKey(root, path)) return false;
    changedLocked({Change::Kind::DeleteKey, root, std::string(path), {}, {}});
    return true;
}

std::vector<std::string> Registry::subkeys(HKey root, std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // An empty path lists the top-level keys of the root. Names come in stored spelling and in
    // creation order.
    if (Node* n = find(root, path))
        for (auto& c : n->children) out.push_back(c->name);
    return out;
}

void Registry::clear() {
    std::lock_guard lock(mutex_);
    tree_ = std::make_unique<Tree>();
    // Recorded, not written: the next write empties the file too.
    recordLocked({Change::Kind::Replace, HKey::LocalMachine, {}, {}, {}});
}

// ---- values ----

std::vector<RegValue> Registry::values(HKey root, std::string_view path) const {
    // Returns a copy, so callers are not affected by later changes.
    std::lock_guard lock(mutex_);
    Node* n = SplitPath(path).empty() ? nullptr : find(root, path);
    return n ? n->values : std::vector<RegValue>{};
}

std::optional<RegValue> Registry::value(HKey root, std::string_view path, std::string_view name) const {
    std::lock_guard lock(mutex_);
    Node* n = SplitPath(path).empty() ? nullptr : find(root, path);
    if (!n) return std::nullopt;
    if (RegValue* v = n->value(name)) return *v;
    return std::nullopt;
}

std::optional<std::string> Registry::getString(HKey root, std::string_view path, std::string_view name) const {
    auto v = value(root, path, name);
    if (!v || v->type != RegType::Sz) return std::nullopt;
    return v->text;
}

std::optional<uint32_t> Registry::getDword(HKey root, std::string_view path, std::string_view name) const {
    auto v = value(root, path, name);
    if (!v) return std::nullopt;
    if (v->type == RegType::Dword) return v->dword;
    // A four-byte binary value holds the same little-endian word.
    if (v->type == RegType::Binary && v->binary.size() == 4)
        return uint32_t(v->binary[0]) | uint32_t(v->binary[1]) << 8 | uint32_t(v->binary[2]) << 16 |
               uint32_t(v->binary[3]) << 24;
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> Registry::getBinary(HKey root, std::string_view path,
                                                        std::string_view name) const {
    auto v = value(root, path, name);
    if (!v || v->type != RegType::Binary) return std::nullopt;
    return v->binary;
}

// The memory tree is updated before the write, so a false return still leaves the new value
// visible in memory and pending for the next write.
bool Registry::setValue(HKey root, std::string_view path, RegValue v) {
    std::lock_guard lock(mutex_);
    if (SplitPath(path).empty()) return false;
    tree_->setValue(root, path, v);
    return changedLocked({Change::Kind::SetValue, root, std::string(path), std::move(v), {}});
}

bool Registry::setString(HKey root, std::string_view path, std::string_view name, std::string_view text) {
    return setValue(root, path, RegValue::makeSz(std::string(name), std::string(text)));
}

bool Registry::setDword(HKey root, std::string_view path, std::string_view name, uint32_t v) {
    return setValue(root, path, RegValue::makeDword(std::string(name), v));
}

bool Registry::setBinary(HKey root, std::string_view path, std::string_view name, std::vector<uint8_t> bytes) {
    return setValue(root, path, RegValue::makeBinary(std::string(name), std::move(bytes)));
}

// Nothing is recorded when the value is not there, so the file is not rewritten for a no-op.
bool Registry::deleteValue(HKey root, std::string_view path, std::string_view name) {
    std::lock_guard lock(mutex_);
    if (!tree_->deleteValue(root, path, name)) return false;
    RegValue gone;
    gone.name = std::string(name);
    changedLocked({Change::Kind::DeleteValue, root, std::string(path), std::move(gone), {}});
    return true;
}

// ---- text form ----

namespace {

// An empty name is written as "@", the default value. A dword becomes eight lowercase hex digits
// (42 -> dword:0000002a), and binary data goes on one line, with its bytes separated by commas.
void WriteValue(std::string& out, const RegValue& v) {
    out += v.name.empty() ? std::string("@") : RegQuote(v.name);
    out += '=';
    char buf[16];
    switch (v.type) {
        case RegType::Sz: out += RegQuote(v.text); break;
        case RegType::Dword:
            std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
            out += buf;
            break;
        case RegType::Binary:
            out += "hex:";
            for (size_t i = 0; i < v.binary.size(); ++i) {
                std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.binary[i]);
                out += buf;
            }
            break;
    }
    out += '\n';
}

// One line at a time; a line ending in "\" (after hex data) continues on the next.
class LineCursor {
public:
    explicit LineCursor(std::string_view t) : text_(t) {
        // Skips a UTF-8 byte-order mark at the start.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }
    // "\r\n", "\r" and "\n" each end a line. A trailing "\" joins the next line only for a hex
    // value; the backslash and the blanks after it are dropped, so `"k"=hex:01,\` followed by `
    // 02` gives `"k"=hex:01,02`.
    bool next(std::string& line) {
        if (pos_ >= text_.size()) return false;
        line.clear();
        for (;;) {
            size_t end = text_.find_first_of("\r\n", pos_);
            if (end == std::string_view::npos) end = text_.size();
            std::string_view part = text_.substr(pos_, end - pos_);
            pos_ = end;
            if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
            if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
            size_t trimmed = part.find_last_not_of(" \t");
            bool continues = trimmed != std::string_view::npos && part[trimmed] == '\\' &&
                             line.size() + part.size() > 0 && isHexLine(line, part);
            if (!continues) {
                line += part;
                return true;
            }
            line += part.substr(0, trimmed);
            // Leading blanks of the continuation line are not data.
            while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
            // A continuation at the very end of the text returns what has been gathered so far.
            if (pos_ >= text_.size()) return true;
        }
    }

private:
    // Searches the text gathered so far, or the first part when nothing is gathered yet, for
    // "=hex"; the search is case-sensitive.
    static bool isHexLine(const std::string& sofar, std::string_view part) {
        std::string_view probe = sofar.empty() ? part : std::string_view(sofar);
        size_t eq = probe.find("=hex");
        return eq != std::string_view::npos;
    }
    std::string_view text_;
    size_t pos_ = 0;
};

// Reads a quoted text at s[pos] (pos at the opening quote); false when unterminated.
bool ReadQuoted(std::string_view s, size_t& pos, std::string& out) {
    out.clear();
    ++pos;
    while (pos < s.size()) {
        char c = s[pos++];
        if (c == '"') return true;
        if (c == '\\' && pos < s.size()) {
            char e = s[pos++];
            switch (e) {
                case '\\': out += '\\'; break;
                case '"': out += '"'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                default:
                    out += '\\';
                    out += e;
            }
            continue;
        }
        out += c;
    }
    return false;
}

void SkipBlanks(std::string_view s, size_t& pos) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Case-insensitive, so "DWORD:" and "Hex:" are accepted; pos must not exceed s.size().
bool StartsWith(std::string_view s, size_t pos, std::string_view prefix) {
    return s.size() - pos >= prefix.size() && EqualsNoCase(s.substr(pos, prefix.size()), prefix);
}

// Parses the data after "=": a quoted text, dword:... or hex:...
std::optional<RegValue> ParseData(std::string_view s, size_t pos, std::string name) {
    SkipBlanks(s, pos);
    if (pos < s.size() && s[pos] == '"') {
        std::string text;
        if (!ReadQuoted(s, pos, text)) return std::nullopt;
        return RegValue::makeSz(std::move(name), std::move(text));
    }
    if (StartsWith(s, pos, "dword:")) {
        pos += 6;
        uint32_t v = 0;
        int digits = 0;
        for (; pos < s.size() && HexDigit(s[pos]) >= 0; ++pos, ++digits) v = (v << 4) | HexDigit(s[pos]);
        if (digits == 0 || digits > 8) return std::nullopt;
        SkipBlanks(s, pos);
        if (pos != s.size()) return std::nullopt;
        return RegValue::makeDword(std::move(name), v);
    }
    if (StartsWith(s, pos, "hex:")) {
        pos += 4;
        std::vector<uint8_t> bytes;
        for (;;) {
            SkipBlanks(s, pos);
            if (pos >= s.size()) break;
            int hi = HexDigit(s[pos]);
            int lo = pos + 1 < s.size() ? HexDigit(s[pos + 1]) : -1;
            if (hi < 0) return std::nullopt;
            if (lo < 0) {
                bytes.push_back(static_cast<uint8_t>(hi));
                ++pos;
            } else {
                bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
                pos += 2;
            }
            SkipBlanks(s, pos);
            if (pos < s.size()) {
                if (s[pos] != ',') return std::nullopt;
                ++pos;
            }
        }
        return RegValue::makeBinary(std::move(name), std::move(bytes));
    }
    return std::nullopt;
}

}  // namespace

// A key that has values, or no subkeys, gets a section; a key with only subkeys appears through
// them. Example: if only A\B holds values, just "[HKEY_LOCAL_MACHINE\A\B]" is written. An empty
// leaf keeps a section of its own so that it survives a round trip.
std::string Registry::toText() const {
    std::lock_guard lock(mutex_);
    std::string out = std::string(kHeader) + "\n";
    struct Walker {
        std::string& out;
        void walk(const Node& n, const std::string& path) {
            // A key without values shows up through its subkeys; only an
            // empty leaf needs a line of its own.
            if (!n.values.empty() || n.children.empty()) {
                out += "\n[" + path + "]\n";
                for (auto& v : n.values) WriteValue(out, v);
            }
            for (auto& c : n.children) walk(*c, path + "\\" + c->name);
        }
    } walker{out};
    for (int r = 0; r < 4; ++r)
        for (auto& c : tree_->roots[r]->children) walker.walk(*c, std::string(kRootNames[r]) + "\\" + c->name);
    return out;
}

// parse resets every root first, so the text replaces the whole memory tree.
void Registry::loadText(std::string_view text) {
    std::lock_guard lock(mutex_);
    tree_->parse(text);
    // Recorded, not written, as clear(): the next write replaces the file's content.
    recordLocked({Change::Kind::Replace, HKey::LocalMachine, {}, {}, std::string(text)});
}

// Comment lines (";" or "#") and the REGEDIT4 header are skipped, along with lines that are not a
// section or a value. A section with an unknown root or no key path sets current to null, so its
// values are skipped as well. The last "]" on the line closes the section name.
void Registry::Tree::parse(std::string_view text) {
    for (auto& r : roots) r = std::make_unique<Node>();
    LineCursor cursor(text);
    std::string line;
    Node* current = nullptr;
    while (cursor.next(line)) {
        std::string_view s = line;
        size_t pos = 0;
        SkipBlanks(s, pos);
        if (pos >= s.size() || s[pos] == ';' || s[pos] == '#') continue;
        if (s[pos] == '[') {
            current = nullptr;
            size_t close = s.rfind(']');
            if (close == std::string_view::npos || close <= pos) continue;
            std::string_view section = s.substr(pos + 1, close - pos - 1);
            size_t slash = section.find('\\');
            auto root = HKeyFromName(section.substr(0, slash));
            if (!root || slash == std::string_view::npos) continue;
            std::string_view path = section.substr(slash + 1);
            if (SplitPath(path).empty()) continue;
            current = findOrCreate(*root, path);
            continue;
        }
        if (!current) continue;
        std::string name;
        // "@" is the default value, whose name is "".
        if (s[pos] == '@') {
            ++pos;
        } else if (s[pos] == '"') {
            if (!ReadQuoted(s, pos, name)) continue;
        } else {
            continue;
        }
        SkipBlanks(s, pos);
        if (pos >= s.size() || s[pos] != '=') continue;
        auto v = ParseData(s, pos + 1, std::move(name));
        if (!v) continue;
        // A later line with the same name in any case replaces the earlier one, including its
        // spelling.
        if (RegValue* existing = current->value(v->name))
            *existing = std::move(*v);
        else
            current->values.push_back(std::move(*v));
    }
}

}  // namespace trek::platform
