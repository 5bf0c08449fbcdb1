/*
 * Checks the settings store end to end against a registry and a temporary device root: defaults on
 * an empty registry, the repairs made at load, search-path rules, each kind of save, migration,
 * restore from the backup file, and language loading. Tests write raw values with put or straight
 * through reg, then call loaded(), which builds a new Settings over the same registry and loads
 * it. What a test checks therefore reflects the registry as it stands at that call. The backup
 * file lives in the temporary root and is reached through root.file.
 */
#include <gtest/gtest.h>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/Registry.h"
#include "settings/RegistryBackup.h"
#include "settings/Settings.h"
#include "tests/settings/TempRoot.h"

using namespace trek;
using platform::HKey;
using platform::Registry;

namespace {

struct SettingsFixture : ::testing::Test {
    // Temporary device root; the backup that backupFile() names as \trekvane.reg is found inside
    // it as root.file("trekvane.reg").
    TempRoot root;
    Registry reg;

    // Both put overloads write into the settings key without going through Settings, so load sees
    // them as values left by an earlier run.
    void put(const char* name, uint32_t v) { reg.setDword(HKey::LocalMachine, kSettingsKey, name, v); }
    void put(const char* name, const char* v) { reg.setString(HKey::LocalMachine, kSettingsKey, name, v); }
    // Constructs a fresh Settings over reg with the given OEM string and loads it, so a test sees
    // every registry write made since its previous call.
    Settings& loaded(const std::string& oem = "") {
        settings_ = std::make_unique<Settings>(reg, oem);
        settings_->load();
        return *settings_;
    }
    std::unique_ptr<Settings> settings_;
};

}  // namespace

// The last check shows that load does not create the settings key, so reading alone never stores
// the defaults.
TEST_F(SettingsFixture, AnEmptyRegistryGivesExactlyTheDefaults) {
    Settings& s = loaded();
    EXPECT_EQ(s.flags.cfg1, 0xA3AF0010u);
    EXPECT_EQ(s.flags.cfg4, 0x00065800u);
    EXPECT_EQ(s.flags.cfg5, 0x00008285u);
    EXPECT_EQ(s.flags.cfg6, 0x28000284u);
    EXPECT_EQ(s.flags.cfg7, 0x0000C810u);
    EXPECT_EQ(s.flags.cfg8, 0x56001E00u);
    // The six roadbook column words; the last one is zero, and the index is printed on a failure.
    const uint32_t columns[6] = {0x2D1, 0x2D2, 0x1E3, 0x8C4, 0x1E5, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.flags.cfg10_15[i], columns[i]) << i;
    EXPECT_EQ(s.port, "gpsd");
    EXPECT_EQ(s.baud, 4800u);
    EXPECT_EQ(s.gpsTimeOffset, 255.0f);
    EXPECT_EQ(s.lastSaveStamp, -1);
    EXPECT_EQ(s.languageCode, "DEU");
    EXPECT_EQ(s.selectedTour, "Tour Innenstadt");
    EXPECT_EQ(s.searchPaths, std::vector<std::string>{"\\"});
    EXPECT_EQ(s.folders[0], "\\");
    EXPECT_EQ(s.recordDistance, 100u);
    EXPECT_EQ(s.backupFile(), "\\trekvane.reg");
    MapPosition p = s.readMapPosition();
    EXPECT_EQ(p.latitude, 84014881);
    EXPECT_EQ(p.longitude, 20204016);
    EXPECT_EQ(p.scale, 8600);
    EXPECT_FALSE(s.hasSavedSettings());
    EXPECT_FALSE(s.gpsTimeOffsetSet());
    // Loading writes nothing.
    EXPECT_FALSE(reg.keyExists(HKey::LocalMachine, kSettingsKey));
}

// Each put below stores a value that load must either repair or keep.
TEST_F(SettingsFixture, StoredValuesAreRepairedAtLoad) {
    put("cfg1", 0x00040001u);      // top row only, static navigation; bits 16, 17 clear
    put("cfg6", 0xFE00FFFFu);      // limit and window out of range
    put("cfg7", 0x0002582Au);      // 300 m, manual profile 0, bit 5 set
    put("cfg8", 0x79001E20u);      // normal 9, dim 7
    put("cfg12", 0x123u);
    put("LAN", "XYZ");
    put("GPSSyncTime", "1.500000");
    put("scale", 600000000u);
    Settings& s = loaded();
    // Load sets bits 16 and 17: 0x00040001 | 0x00030000 = 0x00070001, and the stored
    // static-navigation choice comes through as gpsStaticNavigation.
    EXPECT_EQ(s.flags.cfg1, 0x00070001u);
    EXPECT_TRUE(s.gpsStaticNavigation);
    // An out-of-range course limit and window are replaced by 20 and 4.
    EXPECT_EQ(s.flags.courseLimit(), 20u);
    EXPECT_EQ(s.flags.courseWindow(), 4u);
    // Only bit 5 is cleared: 0x2582A & ~0x20 = 0x2580A. The distance field from bit 9 holds
    // 0x2580A >> 9 = 300, and recordDistance takes it because profile 0 uses the stored distance.
    EXPECT_EQ(s.flags.cfg7, 0x0002580Au);
    EXPECT_EQ(s.recordDistance, 300u);
    // Levels above range are pulled down, 9 to 6 and 7 to 5, and dimTimeout reads 30.
    EXPECT_EQ(s.flags.normalLevel(), 6u);
    EXPECT_EQ(s.flags.dimLevel(), 5u);
    EXPECT_EQ(s.flags.dimTimeout(), 30u);
    // One stored column word overrides only its own column.
    EXPECT_EQ(s.flags.cfg10_15[2], 0x123u);
    EXPECT_EQ(s.flags.cfg10_15[3], 0x8C4u);  // missing words keep their default
    EXPECT_EQ(s.flags.cfg4, 0x00065800u);
    // The unknown code XYZ is replaced by DEU.
    EXPECT_EQ(s.languageCode, "DEU");
    // GPSSyncTime is stored as text and parsed to a float; once it is present, gpsTimeOffsetSet
    // turns true, unlike with the 255 default.
    EXPECT_FLOAT_EQ(s.gpsTimeOffset, 1.5f);
    EXPECT_TRUE(s.gpsTimeOffsetSet());
    // readMapPosition reads the registry at each call, not at load, so a later put changes its
    // answer: a scale of 600000000 is capped at 500000000, and 0 falls back to 8600.
    EXPECT_EQ(s.readMapPosition().scale, 500000000);
    put("scale", 0u);
    EXPECT_EQ(s.readMapPosition().scale, 8600);
}

// cfg7 here holds the distance 300 from bit 9 and the profile from bit 6. Profiles 1 and 2 force
// 50 and 25, while 0, 3 and 4 keep the stored 300.
TEST_F(SettingsFixture, RecordingProfileDecidesTheRecordingDistance) {
    struct Case {
        uint32_t profile;
        uint32_t expected;
    } cases[] = {{0, 300}, {1, 50}, {2, 25}, {3, 300}, {4, 300}};
    // loaded() runs once per case, so each case reads its own put.
    for (auto c : cases) {
        put("cfg7", 300u << 9 | c.profile << 6);
        EXPECT_EQ(loaded().recordDistance, c.expected) << "profile " << c.profile;
    }
}

// Pieces are split at ';' and ',', and empty or blank pieces and leading spaces are dropped. At
// most 9 entries are kept (12 given, 9 kept), and each is cut to 128 characters.
TEST_F(SettingsFixture, SearchPathsAreSplitCutAndBounded) {
    EXPECT_EQ(Settings::parseSearchPaths(";;\\Maps, \\Tours"), (std::vector<std::string>{"\\Maps", "\\Tours"}));
    EXPECT_EQ(Settings::parseSearchPaths("a;b;c;d;e;f;g;h;i;j;k;l").size(), 9u);
    EXPECT_EQ(Settings::parseSearchPaths(std::string(200, 'x'))[0].size(), 128u);
    EXPECT_TRUE(Settings::parseSearchPaths(" ; ,").empty());

    // With no Folders value, InsDir gives the single search path, with its trailing backslash
    // removed.
    put("InsDir", "\\Programs\\Trekvane\\");
    EXPECT_EQ(loaded().searchPaths, std::vector<std::string>{"\\Programs\\Trekvane"});
    // A program installed outside the device root has no maps beside it.
    put("InsDir", "/usr/local/bin");
    EXPECT_EQ(loaded().searchPaths, std::vector<std::string>{"\\"});
    // Folders, when stored, wins over InsDir and is split like parseSearchPaths; both working
    // folders start at its first entry.
    put("Folders", ";;\\Storage\\Maps, \\Tours");
    Settings& s = loaded();
    EXPECT_EQ(s.searchPaths, (std::vector<std::string>{"\\Storage\\Maps", "\\Tours"}));
    EXPECT_EQ(s.folders[0], "\\Storage\\Maps");
    EXPECT_EQ(s.folders[1], "\\Storage\\Maps");
}

// Known OEM strings replace even a stored Folders value with fixed folder pairs. N_HH_DAST,
// shorter than N_HH_DASTRA, is not recognised, so the stored \Mine is used.
TEST_F(SettingsFixture, ARecognisedDeviceAlwaysUsesItsBuiltInFolders) {
    put("Folders", "\\Mine");
    EXPECT_EQ(loaded("platform_oem rev 2").searchPaths,
              (std::vector<std::string>{"\\Storage Card\\Trekvane", "\\Flash-Disk\\Trekvane"}));
    EXPECT_EQ(loaded("N_HH_DASTRA").searchPaths,
              (std::vector<std::string>{"\\Dastra SD Card\\Trekvane", "\\Dastra\\Trekvane"}));
    EXPECT_EQ(loaded("N_HH_DAST").searchPaths, std::vector<std::string>{"\\Mine"});
}

// saveAll(true) writes exactly these names in this order, copies cfg1 into cfg3, stores the empty
// language code as an empty string and writes the backup file.
TEST_F(SettingsFixture, SaveAllWritesItsValuesInOrderAndABackup) {
    Settings& s = loaded();
    s.flags.setUnitSystem(UnitSystem::Nautical);
    s.languageCode = "";
    s.saveAll(true);
    std::vector<std::string> names;
    for (auto& v : reg.values(HKey::LocalMachine, kSettingsKey)) names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string>{"GPSSyncTime", "cfg1", "cfg8", "cfg7", "cfg6", "cfg5", "cfg4", "cfg3",
                                               "LAN", "SelTour", "TPath", "PPath"}));
    // The unset time offset is written as its default 255 in six-decimal text.
    EXPECT_EQ(reg.getString(HKey::LocalMachine, kSettingsKey, "GPSSyncTime"), "255.000000");
    EXPECT_EQ(reg.getDword(HKey::LocalMachine, kSettingsKey, "cfg3"), s.flags.cfg1);
    EXPECT_EQ(reg.getString(HKey::LocalMachine, kSettingsKey, "LAN"), "");
    EXPECT_TRUE(platform::FileExists(root.file("trekvane.reg")));
    EXPECT_EQ(loaded().flags.unitSystem(), UnitSystem::Nautical);
}

// Each saver writes its own values at once, without saveAll; the loads in between show that the
// values come back from the registry.
TEST_F(SettingsFixture, OtherSaveOperationsRoundTrip) {
    Settings& s = loaded();
    s.saveRecordedTour({"\\Tours\\a.tur", 12, 34, 56});
    RecordedTour t = loaded().loadRecordedTour();
    EXPECT_EQ(t.file, "\\Tours\\a.tur");
    EXPECT_EQ(t.points, 12u);
    EXPECT_EQ(t.startTime, 34u);
    EXPECT_EQ(t.distance, 56u);

    s.saveMapPosition({-1000, 2000, 50000}, "Harz");
    EXPECT_EQ(s.readMapPosition().latitude, -1000);
    EXPECT_EQ(s.readSelectedMap(), "Harz");

    // Each column packs its first number in the low 4 bits and the second from bit 4: 3 | 100 << 4
    // = 0x643. Columns not given are cleared, so cfg12 reads as false and roadbookColumn(2) as 0.
    s.saveRoadbookColumns({{3, 100}, {1, 50}});
    EXPECT_EQ(reg.getDword(HKey::LocalMachine, kSettingsKey, "cfg10"), 3u | 100u << 4);
    EXPECT_EQ(reg.getDword(HKey::LocalMachine, kSettingsKey, "cfg11"), 1u | 50u << 4);
    EXPECT_FALSE(reg.getDword(HKey::LocalMachine, kSettingsKey, "cfg12"));
    EXPECT_EQ(s.flags.roadbookColumn(2), 0u);

    s.port = "file:/logs/a.nmea@1";
    s.baud = 9600;
    s.saveReceiver();
    Settings& again = loaded();
    EXPECT_EQ(again.port, "file:/logs/a.nmea@1");
    EXPECT_EQ(again.baud, 9600u);

    // No destination exists until saveDestination; the pair comes back as written, negative values
    // included.
    EXPECT_FALSE(again.readDestination());
    again.saveDestination(5, -6);
    EXPECT_EQ(again.readDestination(), std::make_pair(5, -6));

    // readWorkingFolders reads TPath again on demand, so a value written past Settings shows up in
    // folders[0].
    reg.setString(HKey::LocalMachine, kSettingsKey, "TPath", "\\T");
    again.readWorkingFolders();
    EXPECT_EQ(again.folders[0], "\\T");
}

// The Today item is written under a key outside the settings key and records the program folder as
// InsDir in device form. The file association is written under ClassesRoot and sets cfg2, and
// after a reload hasSavedSettings is true.
TEST_F(SettingsFixture, RegistrationsOutsideTheKey) {
    Settings& s = loaded();
    s.registerTodayItem();
    const char* today = "Software\\Microsoft\\Today\\Items\\\"Trekvane\"";
    EXPECT_EQ(reg.getDword(HKey::LocalMachine, today, "Type"), 4u);
    EXPECT_EQ(reg.getDword(HKey::LocalMachine, today, "Options"), 0u);
    EXPECT_EQ(reg.getString(HKey::LocalMachine, today, "DLL"),
              platform::FindResource(platform::ResourceKind::Module, "libtrektoday.so"));
    // The item starts the program that registered it.
    EXPECT_EQ(reg.getString(HKey::LocalMachine, kSettingsKey, "InsDir"), platform::ToDevicePath(platform::ProgramFolder()));
    s.registerFileAssociation();
    EXPECT_EQ(reg.getString(HKey::ClassesRoot, ".tur", ""), "turfile");
    EXPECT_EQ(reg.getString(HKey::ClassesRoot, ".tur", "Content Type"), "map/tour");
    EXPECT_TRUE(reg.getDword(HKey::LocalMachine, kSettingsKey, "cfg2"));
    EXPECT_TRUE(loaded().hasSavedSettings());
}

// Migration runs when cfg3 holds kMigrationCfg3.
TEST_F(SettingsFixture, MigrationOfAnOldRegistry) {
    put("cfg3", Settings::kMigrationCfg3);
    put("cfg1", 0xFFFFFFFFu);
    Settings& s = loaded();
    // No ".tur" association: display defaults, association, stamp and backup.
    EXPECT_EQ(s.flags.cfg1, (0x83EF0018u | 7u) & ~(1u << 22));
    EXPECT_TRUE(reg.keyExists(HKey::ClassesRoot, ".tur"));
    // The save stamp moving off -1 shows that migration saved.
    EXPECT_NE(s.lastSaveStamp, -1);
    EXPECT_TRUE(platform::FileExists(root.file("trekvane.reg")));

    // With the association only bit 22 goes.
    put("cfg3", Settings::kMigrationCfg3);
    put("cfg1", 0xFFFFFFFFu);
    // 0xFFFFFFFF & ~0x00400000 = 0xFFBFFFFF; the display defaults are not applied this time.
    EXPECT_EQ(loaded().flags.cfg1, 0xFFBFFFFFu);
}

// Each subkey under Tour becomes one entry named after it; present tells whether its Filename
// exists under the root, as \a.tur written just above does.
TEST_F(SettingsFixture, LegacyTourEntriesAreReadAndCheckedForTheirFile) {
    root.write("a.tur", "x");
    std::string key = std::string(kSettingsKey) + "\\Tour";
    reg.setString(HKey::LocalMachine, key + "\\Morning", "Filename", "\\a.tur");
    reg.setDword(HKey::LocalMachine, key + "\\Morning", "Visible", 1);
    reg.setDword(HKey::LocalMachine, key + "\\Morning", "Colour", 3);
    reg.setBinary(HKey::LocalMachine, key + "\\Morning", "Date", std::vector<uint8_t>(40, 7));
    reg.setString(HKey::LocalMachine, key + "\\Gone", "Filename", "\\missing.tur");
    auto entries = loaded().legacyTourEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Morning");
    EXPECT_TRUE(entries[0].present);
    EXPECT_EQ(entries[0].visible, 1u);
    EXPECT_EQ(entries[0].colour, 3u);
    EXPECT_EQ(entries[0].date.size(), 40u);
    EXPECT_FALSE(entries[1].present);
    // deleteSubkey removes the whole Tour subtree, so no entries remain.
    EXPECT_TRUE(settings_->deleteSubkey("Tour"));
    EXPECT_TRUE(settings_->legacyTourEntries().empty());
}

// The backup written at one start brings the settings back at the next
// start after the registry was lost; a damaged backup is never applied.
TEST_F(SettingsFixture, ALostRegistryIsRestoredFromTheBackupFile) {
    // These three values are what a load from the backup must bring back.
    put("cfg1", 0x00000001u);
    put("COM Port", "tcp:gps:10110");
    put("cfg2", 1234u);
    Settings& s = loaded();
    s.saveAll(true);
    // The backup text is kept so that damaged copies can be built from it below.
    std::string backup = *platform::ReadWholeFile(root.file("trekvane.reg"));

    // clear() empties the whole registry, so load finds no settings key and turns to the backup.
    reg.clear();
    Settings& restored = loaded();
    EXPECT_EQ(restored.port, "tcp:gps:10110");
    // The restored cfg1 reads 0x00010001 rather than the stored 0x00000001, as the repair at load
    // leaves it.
    EXPECT_EQ(restored.flags.cfg1, 0x00010001u);
    EXPECT_TRUE(restored.hasSavedSettings());

    // Three bad backups: one bit flipped in the middle, the last byte cut off, and an empty file.
    // Each must leave the defaults in place and write nothing.
    std::string damaged = backup;
    damaged[damaged.size() / 2] ^= 0x01;
    for (const std::string& bad : {damaged, backup.substr(0, backup.size() - 1), std::string()}) {
        reg.clear();
        root.write("trekvane.reg", bad);
        Settings& d = loaded();
        EXPECT_EQ(d.port, "gpsd");
        EXPECT_EQ(d.flags.cfg1, 0xA3AF0010u);
        EXPECT_FALSE(reg.keyExists(HKey::LocalMachine, kSettingsKey));
    }
}

TEST_F(SettingsFixture, LanguageLoadFallsBackToBuiltInEnglish) {
    Settings& s = loaded();
    // The language folder must hold the language modules before loadLanguage; DEU gives German
    // strings, the east letter O and its own layout numbers.
    s.setLanguageFolder(TREK_BIN_DIR);
    EXPECT_TRUE(s.loadLanguage("DEU"));
    EXPECT_EQ(s.language().code, "DEU");
    EXPECT_EQ(s.eastLetter(), 'O');
    EXPECT_EQ(s.language().layoutA, 15);
    EXPECT_EQ(s.language().layoutB, 12);
    EXPECT_EQ(UiString(55), "Karte");
    EXPECT_EQ(UiString(1), "Trekvane");

    // The empty code selects the built-in English strings.
    EXPECT_TRUE(s.loadLanguage(""));
    EXPECT_EQ(s.eastLetter(), 'E');
    EXPECT_EQ(s.language().layoutA, 16);
    EXPECT_EQ(UiString(55), "Map");

    // A failed load leaves English in effect, clears the code and unloads any module.
    s.setLanguageFolder("/nonexistent");
    EXPECT_FALSE(s.loadLanguage("SWE"));
    EXPECT_EQ(s.language().code, "");
    EXPECT_EQ(s.eastLetter(), 'E');
    EXPECT_EQ(UiString(55), "Map");
    EXPECT_FALSE(LanguageModuleLoaded());

    // The same code again does nothing, even after a failed load.
    s.setLanguageFolder(TREK_BIN_DIR);
    // SWE was the last code asked for, so this call returns true without loading anything. Only
    // after switching to "" does the next SWE actually load.
    EXPECT_TRUE(s.loadLanguage("SWE"));
    EXPECT_EQ(UiString(55), "Map");
    EXPECT_TRUE(s.loadLanguage(""));
    EXPECT_TRUE(s.loadLanguage("SWE"));
    EXPECT_EQ(UiString(55), "Karta");
    // An unknown code fails and falls back to English.
    EXPECT_FALSE(s.loadLanguage("XYZ"));
    EXPECT_EQ(UiString(55), "Map");
}

// Index 0 is the empty code, and every index from 3 on returns the ABC sentinel, which indexOf
// does not find. BuiltinString returns empty past its table.
TEST(LanguageTable, CodesIndicesAndSentinel) {
    EXPECT_EQ(LanguageTable::code(0), "");
    EXPECT_EQ(LanguageTable::code(1), "DEU");
    EXPECT_EQ(LanguageTable::code(2), "SWE");
    EXPECT_EQ(LanguageTable::code(3), "ABC");
    EXPECT_EQ(LanguageTable::code(17), "ABC");
    EXPECT_EQ(LanguageTable::indexOf("SWE"), 2);
    EXPECT_EQ(LanguageTable::indexOf("ABC"), -1);
    EXPECT_EQ(BuiltinString(54), "Tour");
    EXPECT_EQ(BuiltinString(99999), "");
}
