// The settings pages: the flag-word rules of their table (choices exclude
// each other, cycles wrap, the dim level stays below the normal one, the
// splits exclude each other), then every item of the table tapped in the
// running program with the bits it changed read back from the trace, and
// the changes found again after a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "TrekvaneRun.h"
#include "platform/core/Text.h"
#include "ui/menus/SettingsPages.h"

namespace trek {
namespace {

using testing::ReadFile;
using testing::Trekvane;

constexpr uint32_t FlagWords::*kWords[] = {&FlagWords::cfg1, &FlagWords::cfg4, &FlagWords::cfg5,
                                           &FlagWords::cfg6, &FlagWords::cfg7, &FlagWords::cfg8};

uint32_t FieldOf(const SettingItem& r, const FlagWords& f) { return FlagWords::get(f.*r.word, r.lo, r.width); }
uint32_t MaskOf(const SettingItem& r) { return FlagWords::mask(r.width) << r.lo; }

// The bits a row may change in each word: its field, and the toggle it switches off.
FlagWords AllowedBits(const SettingItem& r) {
    FlagWords allowed;
    for (auto w : kWords) allowed.*w = 0;
    allowed.*r.word |= MaskOf(r);
    if (r.excludes)
        for (const SettingItem* other : FindSettings(r.excludes)) allowed.*other->word |= MaskOf(*other);
    // A lower normal level pushes the dim level down with it.
    if (std::string(r.name) == "disp_brightdown") allowed.cfg8 |= FlagWords::mask(4) << 28;
    // The info strip follows its two rows.
    if (std::string(r.name) == "cfg_toprow" || std::string(r.name) == "cfg_bottomrow") allowed.cfg1 |= 1u << 17;
    return allowed;
}

std::string Describe(const FlagWords& f) {
    char text[80];
    std::snprintf(text, sizeof text, "%08X %08X %08X %08X %08X %08X", f.cfg1, f.cfg4, f.cfg5, f.cfg6, f.cfg7, f.cfg8);
    return text;
}

// What a tap must have done to the words, whatever they held before.
void CheckTap(const SettingItem& r, const FlagWords& before, const FlagWords& after, const std::string& label) {
    const std::string where = std::string(r.name) + " (" + label + ") " + Describe(before) + " -> " + Describe(after);
    const FlagWords allowed = AllowedBits(r);
    for (auto w : kWords) EXPECT_EQ((before.*w ^ after.*w) & ~(allowed.*w), 0u) << "foreign bits changed: " << where;
    const uint32_t was = FieldOf(r, before), now = FieldOf(r, after);
    switch (r.kind) {
        case SettingKind::Toggle:
            EXPECT_EQ(now, was ? 0u : 1u) << where;
            if (r.word == &FlagWords::cfg1 && (r.lo == 18 || r.lo == 19)) {
                EXPECT_EQ(after.infoStrip(), after.topRow() | after.bottomRow()) << where;
            }
            if (now && r.excludes) {
                for (const SettingItem* other : FindSettings(r.excludes)) EXPECT_EQ(FieldOf(*other, after), 0u) << where;
            }
            break;
        case SettingKind::Choice: {
            int value = r.value;
            std::sscanf(label.c_str(), "%dm", &value);
            EXPECT_EQ(now, static_cast<uint32_t>(value)) << where;
            EXPECT_TRUE(SettingChecked(r, after, label)) << where;
            // The other choices of the field lose their mark.
            for (const SettingItem& other : SettingsTable())
                if (&other != &r && other.kind == SettingKind::Choice && other.word == r.word && other.lo == r.lo) {
                    EXPECT_FALSE(SettingChecked(other, after, other.label)) << where << " and " << other.label;
                }
            break;
        }
        case SettingKind::Cycle: EXPECT_EQ(now, was >= static_cast<uint32_t>(r.value) ? 0u : was + 1) << where; break;
        case SettingKind::Stepper:
            EXPECT_TRUE(now == was || static_cast<int>(now) == static_cast<int>(was) + r.value) << where;
            EXPECT_LT(after.dimLevel(), after.normalLevel()) << where;
            EXPECT_GE(after.normalLevel(), 1u) << where;
            EXPECT_LE(after.normalLevel(), 6u) << where;
            break;
        case SettingKind::Level: EXPECT_EQ(Describe(before), Describe(after)) << "a level shown only: " << where; break;
        default: ADD_FAILURE() << "no flag rule for " << where;
    }
}

// ---- the rules, without the program ----

TEST(SettingsPages, EveryFlagItemChangesOnlyItsFieldFromSeveralStarts) {
    FlagWords ones;
    for (auto w : kWords) ones.*w = 0xFFFFFFFF;
    ones.set_normalLevel(6);
    ones.set_dimLevel(2);
    FlagWords zeros;
    for (auto w : kWords) zeros.*w = 0;
    zeros.set_normalLevel(4);
    for (const FlagWords& start : {FlagWords{}, ones, zeros})
        for (const SettingItem& r : SettingsTable()) {
            if (!r.word) continue;
            FlagWords f = start;
            ApplySetting(r, f, r.label);
            CheckTap(r, start, f, r.label);
        }
}

TEST(SettingsPages, TableNamesLabelsAndPagesAreSound) {
    std::map<std::string, int> labelsPerPage;
    for (const SettingItem& r : SettingsTable()) {
        const std::string name = r.name;
        EXPECT_TRUE(name.rfind("cfg_", 0) == 0 || name.rfind("disp_", 0) == 0) << name;
        EXPECT_FALSE(std::string(r.label).empty()) << name;
        // The steppers' "-" and "+" repeat, one pair per level.
        EXPECT_EQ(++labelsPerPage[std::string(r.page) + "|" + r.label + "|" + std::to_string(r.group)], 1)
            << "a label twice on a page: " << r.label;
        if (r.word) {
            EXPECT_LE(r.lo + r.width, 32u) << name;
        }
    }
    EXPECT_EQ(SettingsPageCommands().size(), 9u);
}

TEST(SettingsPages, TourColourCyclesThroughSevenAndBack) {
    for (const char* name : {"cfg_tour_defcolournew", "cfg_tour_defcolourplan"}) {
        const SettingItem& r = *FindSettings(name).front();
        FlagWords f;
        const uint32_t start = FieldOf(r, f);
        std::vector<uint32_t> seen;
        for (int i = 0; i < 7; ++i) {
            ApplySetting(r, f);
            seen.push_back(FieldOf(r, f));
            EXPECT_LE(seen.back(), 6u) << name;
        }
        EXPECT_EQ(FieldOf(r, f), start) << name;
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), 7) << name << ": every colour once";
    }
}

TEST(SettingsPages, DimLevelNeverReachesTheNormalLevel) {
    const SettingItem& dimUp = *FindSettings("disp_dimup").front();
    const SettingItem& brightDown = *FindSettings("disp_brightdown").front();
    for (uint32_t normal = 1; normal <= 6; ++normal)
        for (uint32_t dim = 0; dim < normal; ++dim) {
            FlagWords f;
            f.set_normalLevel(normal);
            f.set_dimLevel(dim);
            for (int i = 0; i < 10; ++i) ApplySetting(dimUp, f);
            const std::string where = "normal " + std::to_string(normal) + " dim " + std::to_string(dim);
            EXPECT_LT(f.dimLevel(), normal) << where;
            EXPECT_EQ(f.dimLevel(), std::max<uint32_t>(dim, normal >= 2 ? normal - 2 : 0)) << where;
            EXPECT_EQ(f.normalLevel(), normal) << where;
            // Down to the lowest normal level: the dim level follows, never above it.
            for (int i = 0; i < 10; ++i) {
                ApplySetting(brightDown, f);
                EXPECT_LT(f.dimLevel(), f.normalLevel()) << where;
            }
            EXPECT_EQ(f.normalLevel(), 1u) << where;
        }
}

TEST(SettingsPages, SplitsExcludeEachOtherAndChoicesToo) {
    const SettingItem& v = *FindSettings("cfg_vsplit").front();
    const SettingItem& h = *FindSettings("cfg_hsplit").front();
    FlagWords f;
    ApplySetting(h, f);
    ASSERT_EQ(f.hSplit(), 1u);
    ApplySetting(v, f);
    EXPECT_EQ(f.vSplit(), 1u);
    EXPECT_EQ(f.hSplit(), 0u);
    ApplySetting(v, f);  // off again: no split at all
    EXPECT_EQ(f.vSplit() | f.hSplit(), 0u);

    // Nautical, then metric: the field is 0 and nothing else moved.
    FlagWords start;
    f = start;
    ApplySetting(*FindSettings("cfg_unit_nautical").front(), f);
    EXPECT_EQ(f.unitSystem(), UnitSystem::Nautical);
    ApplySetting(*FindSettings("cfg_unit_metric").front(), f);
    EXPECT_EQ(Describe(f), Describe(start));
    // Stored as 3 by an older version, nautical and seconds still show their marks.
    f.set_unitSystemRaw(3);
    f.set_coordinateFormatRaw(3);
    EXPECT_TRUE(SettingChecked(*FindSettings("cfg_unit_nautical").front(), f));
    EXPECT_TRUE(SettingChecked(*FindSettings("cfg_format_dms").front(), f));
    EXPECT_FALSE(SettingChecked(*FindSettings("cfg_unit_imperial").front(), f));
}

// ---- in the running program ----

// The root of the ring that holds a page: 1 Tour, 3 Ansicht, 5 System.
int RootOf(const std::string& page) {
    if (page == "tour_filter" || page == "tour_settings") return 1;
    if (page == "settings_units" || page == "settings_gps" || page == "display_page") return 5;
    return 3;
}

std::vector<std::string> OpenPage(const std::string& page) {
    std::vector<std::string> s = {"key escape", "item closemenu"};
    for (int i = 0; i < RootOf(page); ++i) s.push_back("item rotatemenu");
    s.push_back("item Menu");
    s.push_back("item " + page);
    return s;
}

// "setting NAME w w w w w w -> w w w w w w" lines of the trace, in order.
struct Change {
    std::string name;
    FlagWords before, after;
};
std::vector<Change> Changes(const std::string& trace) {
    std::vector<Change> out;
    size_t at = 0;
    while ((at = trace.find(" setting ", at)) != std::string::npos) {
        size_t end = trace.find('\n', at);
        const std::string line = trace.substr(at + 9, end - at - 9);
        at = end;
        char name[64];
        Change c;
        uint32_t* b[6];
        uint32_t* a[6];
        for (int i = 0; i < 6; ++i) b[i] = &(c.before.*kWords[i]), a[i] = &(c.after.*kWords[i]);
        if (std::sscanf(line.c_str(), "%63s %X %X %X %X %X %X -> %X %X %X %X %X %X", name, b[0], b[1], b[2], b[3], b[4], b[5],
                        a[0], a[1], a[2], a[3], a[4], a[5]) != 13)
            continue;
        c.name = name;
        out.push_back(c);
    }
    return out;
}

uint32_t RegistryDword(const std::string& registry, const std::string& name) {
    const std::string key = "\"" + name + "\"=dword:";
    const size_t at = registry.find(key);
    return at == std::string::npos ? 0xDEADBEEF : static_cast<uint32_t>(std::stoul(registry.substr(at + key.size(), 8), nullptr, 16));
}

TEST(SettingsPagesProcess, EveryItemTappedChangesExactlyItsBitsAndSurvivesARestart) {
    Trekvane t;
    t.seed({});
    std::vector<std::string> script = {"wait 300"};
    // The manual distance reads its value with the default settings.
    for (const auto& l : OpenPage("tour_filter")) script.push_back(l);
    script.push_back("item Manuelle Entfernung 100m");
    std::vector<const SettingItem*> tapped = {FindSettings("cfg_flt_dist").front()};
    // Where the walk stands, so that it knows when a dependant is disabled.
    FlagWords model;
    std::vector<std::string> refused;
    for (const SettingItem& r : SettingsTable()) {
        if (!r.word || r.kind == SettingKind::Level) continue;
        for (const auto& l : OpenPage(r.page)) script.push_back(l);
        // Items of one name (the distances) are told apart by their labels.
        const std::string tap = "item " + std::string(r.format == SettingFormat::Own ? r.label : r.name);
        if (r.enabledBy && !SettingChecked(*FindSettings(r.enabledBy).front(), model)) {
            // Disabled while the item it depends on is off: the tap is refused.
            script.push_back(tap);
            refused.push_back(r.name);
            const SettingItem* enabler = FindSettings(r.enabledBy).front();
            script.push_back(std::string("item ") + enabler->name);
            tapped.push_back(enabler);
            ApplySetting(*enabler, model, enabler->label);
        }
        script.push_back(tap);
        tapped.push_back(&r);
        ApplySetting(r, model, r.label);
    }
    ASSERT_FALSE(refused.empty()) << "the walk never met a disabled dependant";
    // Seven taps on the new tour's colour bring the first colour back.
    for (const auto& l : OpenPage("tour_settings")) script.push_back(l);
    for (int i = 0; i < 7; ++i) script.push_back("item cfg_tour_defcolournew");
    // The dim level goes up as far as it may.
    for (const auto& l : OpenPage("display_page")) script.push_back(l);
    for (const char* l : {"item disp_dimdown", "item disp_dimdown", "item disp_dimdown", "item disp_dimup", "item disp_dimup",
                          "item disp_dimup", "item disp_dimup", "item disp_dimup"})
        script.push_back(l);
    script.push_back("key escape");
    t.start(script, {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(120000), 0) << t.errors();
    const std::string trace = ReadFile(t.trace());
    EXPECT_NE(trace.find("command cfg_flt_dist"), std::string::npos) << "the manual distance was not found by its value";

    for (const std::string& name : refused)
        EXPECT_NE(trace.find("menu item disabled " + name), std::string::npos) << name << " was not disabled";
    const std::vector<Change> changes = Changes(trace);
    ASSERT_GE(changes.size(), tapped.size() + 7 + 8) << trace;
    for (size_t i = 0; i < tapped.size(); ++i) {
        const SettingItem& r = *tapped[i];
        ASSERT_TRUE(platform::EqualsNoCase(changes[i].name, r.name)) << "tap " << i << ": " << r.name << " traced " << changes[i].name;
        CheckTap(r, changes[i].before, changes[i].after, r.label);
    }
    const SettingItem& colour = *FindSettings("cfg_tour_defcolournew").front();
    EXPECT_EQ(FieldOf(colour, changes[tapped.size() + 6].after), FieldOf(colour, changes[tapped.size()].before));
    const FlagWords last = changes.back().after;
    EXPECT_EQ(last.dimLevel() + 2, last.normalLevel()) << Describe(last);

    // Written as the menus closed, and read again at the next start.
    const std::string registry = ReadFile(t.registry());
    EXPECT_EQ(RegistryDword(registry, "cfg1"), last.cfg1);
    EXPECT_EQ(RegistryDword(registry, "cfg4"), last.cfg4);
    EXPECT_EQ(RegistryDword(registry, "cfg7"), last.cfg7);
    EXPECT_EQ(RegistryDword(registry, "cfg8"), last.cfg8);
    std::vector<std::string> second = {"wait 200"};
    for (const auto& l : OpenPage("settings_mapview")) second.push_back(l);
    second.push_back("item cfg_utmgrid");
    t.start(second, {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const std::vector<Change> again = Changes(ReadFile(t.trace()));
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(Describe(again.back().before), Describe(last)) << "the settings after a restart";
}

}  // namespace
}  // namespace trek

namespace trek {
namespace {

using testing::ReadFile;
using testing::Trekvane;

// The receiver's lists: the port search's ports and the baud rates, each
// entry back to the page with its value shown; written as the menus close.
// Then "dim now" from the display page.
TEST(SettingsPagesProcess, GpsListsStoreTheirChoiceAndDimNowClosesTheMenus) {
    Trekvane t;
    t.seed({"\"cfg8\"=dword:56001E20"});  // backlight control on, dim 5, normal 6
    std::vector<std::string> script = {"wait 300", "item closemenu"};
    for (int i = 0; i < 5; ++i) script.push_back("item rotatemenu");
    for (const char* l : {"item Menu", "item GPS Einstellungen", "item cfg_gpsport", "screenshot " , "item gpsd",
                          "item cfg_gpsbaudrate", "item 9600",
                          // Found by the label as drawn: the page shows the choices.
                          "item GPS Baudrate 9600", "item 19200", "item GPS Port gpsd", "item header", "item header",
                          "item Display", "item disp_set", "wait 100"})
        script.push_back(std::string(l) == "screenshot " ? "screenshot " + t.dir() + "/ports.png" : l);
    t.start(script, {"--gps", "file:/dev/null@1"});
    ASSERT_EQ(t.wait(), 0) << t.errors();
    const std::string trace = ReadFile(t.trace());
    EXPECT_NE(trace.find("setting gps port gpsd"), std::string::npos) << trace;
    EXPECT_NE(trace.find("setting gps baud 19200"), std::string::npos) << trace;
    // The dim level (5 by default) at once, and the menus closed.
    const size_t dimmed = trace.find("setting disp_set dimmed");
    ASSERT_NE(dimmed, std::string::npos) << trace;
    EXPECT_NE(trace.find("menus closed", dimmed), std::string::npos) << trace;
    // Dimmed, and not woken again by the tap's own release.
    const size_t dim = trace.find("backlight 5", dimmed);
    ASSERT_NE(dim, std::string::npos) << trace;
    EXPECT_EQ(trace.find("woken", dim), std::string::npos) << trace;
    const std::string registry = ReadFile(t.registry());
    EXPECT_NE(registry.find("\"Baudrate\"=dword:00004b00"), std::string::npos) << registry;
    EXPECT_NE(registry.find("\"COM Port\"=\"gpsd\""), std::string::npos) << registry;
}

}  // namespace
}  // namespace trek
