// Renaming, moving and deleting entries on real files, the file primitives
// beneath them, and the tour operations of the manager lists.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "platform/core/Files.h"
#include "tests/tours/TourTestSupport.h"
#include "tours/TourRecorder.h"
#include "ui/manager/ManagerActions.h"

namespace trek::manager {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, because the
// stream writes nothing into s.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the parent folders first, so a fixture can write into Tour/ or Maps/ below a fresh
// scratch folder.
void Put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A scratch folder below `base` (another file system when base is /dev/shm).
struct Scratch {
    // mkdtemp replaces the six X's in the writable buffer in place. A slash is added only when
    // base lacks one. On failure path stays empty, and callers test for that before using the
    // folder.
    explicit Scratch(const std::string& base = ::testing::TempDir()) {
        std::string tmpl = base + (base.ends_with("/") ? "" : "/") + "trek-manager-XXXXXX";
        path = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    // Uses the error_code form so the destructor never throws. A failed creation leaves nothing to
    // remove.
    ~Scratch() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Returns 0 when stat fails. Equal devices mean a move between the two folders stays inside one
// file system.
dev_t DeviceOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

// The expected names show that each ".." and each separator becomes "_", as do tabs, newlines and
// the characters ?*:<>|". Leading spaces and dots are dropped, so " . ." leaves nothing.
// Multi-byte letters are kept.
TEST(ManagerFiles, SafeFileNames) {
    struct Case {
        const char* typed;
        const char* name;
    };
    const Case cases[] = {
        {"Walk 2", "Walk 2"},
        {"../../etc/passwd", "____etc_passwd"},
        {"a/b\\c", "a_b_c"},
        {"tab\there\n", "tab_here_"},
        {"..", "_"},
        {" . .", ""},
        {" . hidden", "hidden"},
        {"what?*:<>|\"", "what_______"},
        {"Grüße", "Grüße"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::SafeFileName(c.typed), c.name) << '"' << c.typed << '"';
    // Long names are cut without splitting a character.
    std::string longName;
    // Each "ä" is two bytes in UTF-8, so this is 300 bytes. A cut to at most 200 bytes with an
    // even length has not split a letter.
    for (int i = 0; i < 150; ++i) longName += "ä";
    const std::string cut = platform::SafeFileName(longName);
    EXPECT_LE(cut.size(), 200u);
    EXPECT_EQ(cut.size() % 2, 0u);
}

// A refused rename must say "exists" and leave both files as they were. A missing source must
// create no target, and a missing target folder must leave the source in place.
TEST(ManagerFiles, RenameNeverOverwrites) {
    Scratch dir;
    Put(dir.file("a.TUR"), "A");
    Put(dir.file("b.TUR"), "B");
    std::string error;
    EXPECT_FALSE(platform::RenameNoReplace(dir.file("a.TUR"), dir.file("b.TUR"), &error));
    EXPECT_NE(error.find("exists"), std::string::npos) << error;
    EXPECT_EQ(Slurp(dir.file("a.TUR")), "A");
    EXPECT_EQ(Slurp(dir.file("b.TUR")), "B");
    EXPECT_FALSE(platform::RenameNoReplace(dir.file("missing.TUR"), dir.file("c.TUR"), &error));
    EXPECT_FALSE(fs::exists(dir.file("c.TUR")));
    EXPECT_FALSE(platform::RenameNoReplace(dir.file("a.TUR"), dir.file("no/such/folder/a.TUR"), &error));
    EXPECT_EQ(Slurp(dir.file("a.TUR")), "A");
    ASSERT_TRUE(platform::RenameNoReplace(dir.file("a.TUR"), dir.file("c.TUR"), &error)) << error;
    EXPECT_FALSE(fs::exists(dir.file("a.TUR")));
    EXPECT_EQ(Slurp(dir.file("c.TUR")), "A");
}

// A move between devices cannot be a plain rename. The 300000 bytes plus "end" show that the copy
// reached the last bytes, and the source must be gone afterwards.
TEST(ManagerFiles, MoveAcrossFileSystemsKeepsTheFileWhenAStepFails) {
    Scratch here;
    Scratch there("/dev/shm");
    // Skips when /dev/shm could not be used or lies on the same device, since no copy path would
    // then be tested.
    if (there.path.empty() || DeviceOf(here.path) == DeviceOf(there.path))
        GTEST_SKIP() << "the temporary folder and /dev/shm are one file system here";
    std::string content(300000, 'x');
    content += "end";
    Put(here.file("walk.TUR"), content);
    std::string error;
    ASSERT_TRUE(platform::MoveFile(here.file("walk.TUR"), there.file("walk.TUR"), &error)) << error;
    EXPECT_FALSE(fs::exists(here.file("walk.TUR")));
    EXPECT_EQ(Slurp(there.file("walk.TUR")), content);

    // An existing target: refused, both files as they were, no partial copy left.
    Put(here.file("walk.TUR"), "newer");
    // The target exists, so the move must be refused with both contents unchanged.
    EXPECT_FALSE(platform::MoveFile(here.file("walk.TUR"), there.file("walk.TUR"), &error));
    EXPECT_EQ(Slurp(here.file("walk.TUR")), "newer");
    EXPECT_EQ(Slurp(there.file("walk.TUR")), content);
    // A missing target folder.
    EXPECT_FALSE(platform::MoveFile(here.file("walk.TUR"), there.file("gone/walk.TUR"), &error));
    EXPECT_EQ(Slurp(here.file("walk.TUR")), "newer");
    // A target folder that cannot be written (unless we are root, who may write anywhere).
    if (::geteuid() != 0) {
        fs::create_directories(there.file("locked"));
        // Read and execute without write means no file can be created inside.
        fs::permissions(there.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(platform::MoveFile(here.file("walk.TUR"), there.file("locked/walk.TUR"), &error));
        EXPECT_EQ(Slurp(here.file("walk.TUR")), "newer");
        // Write permission goes back so the Scratch destructor can delete the folder.
        fs::permissions(there.file("locked"), fs::perms::owner_all);
    }
    // One regular file in the target folder shows that none of the refused moves left a partial
    // copy behind.
    int count = 0;
    for (auto& e : fs::directory_iterator(there.path)) count += e.is_regular_file();
    EXPECT_EQ(count, 1);  // only the first walk.TUR
    // A missing source.
    EXPECT_FALSE(platform::MoveFile(here.file("none.TUR"), there.file("none.TUR"), &error));
}

TEST(ManagerFiles, StorageSpace) {
    // Free space must never exceed the total, and a path that does not exist gives no value at
    // all.
    auto space = platform::QueryStorageSpace(::testing::TempDir());
    ASSERT_TRUE(space.has_value());
    EXPECT_GT(space->totalBytes, 0u);
    EXPECT_LE(space->freeBytes, space->totalBytes);
    EXPECT_FALSE(platform::QueryStorageSpace("/no/such/folder/at/all").has_value());
}

// ---- the entry actions over a catalogue of real files ----

struct FakeCatalogue : ManagerCatalogue {
    // Maps each entry name to its files on disk. entryFiles hands these paths to the actions, and
    // the hooks below rewrite them.
    std::map<std::string, std::vector<std::string>> files;  // name -> files
    std::map<std::string, bool> visible;
    std::map<std::string, std::unique_ptr<Tour>> tours;
    std::string recording;
    // When set, entryRelocated fails. This checks that an action puts renamed files back if the
    // catalogue cannot follow.
    bool refuseRelocation = false;
    std::vector<std::string> log;

    std::vector<std::string> entryFiles(ListKind, const std::string& name) override {
        auto it = files.find(name);
        return it == files.end() ? std::vector<std::string>{} : it->second;
    }
    // On success the entry is re-keyed under newName with the paths the files now have, so later
    // lookups use the new name.
    bool entryRelocated(ListKind, const std::string& name, const std::vector<std::string>& now, const std::string& newName,
                        std::string* error) override {
        if (refuseRelocation) {
            *error = "the description could not be written";
            return false;
        }
        files.erase(name);
        files[newName] = now;
        log.push_back("relocated " + name + " -> " + newName);
        return true;
    }
    void entryRemoved(ListKind, const std::string& name) override {
        files.erase(name);
        log.push_back("removed " + name);
    }
    bool setVisible(ListKind, const std::string& name, bool on) override {
        visible[name] = on;
        return true;
    }
    int stepColour(const std::string&) override { return 1; }
    Tour* tour(const std::string& name) override {
        auto it = tours.find(name);
        return it == tours.end() ? nullptr : it->second.get();
    }
    // Matches the exact path string only.
    bool isRecording(const std::string& path) override { return path == recording; }
};

struct FakeDialogs : ManagerDialogs {
    // Answers are taken from the front. Once they run out every question is answered no, so an
    // unplanned extra question cannot delete anything.
    std::vector<bool> answers;  // taken in order; false when none is left
    std::vector<std::string> asked, told;
    bool ask(const std::string& text, const std::string&) override {
        asked.push_back(text);
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    void tell(const std::string& text, const std::string&) override { told.push_back(text); }
};

struct ActionsTest : ::testing::Test {
    Scratch dir;
    FakeCatalogue catalogue;
    FakeDialogs dialogs;
    // Declared after catalogue and dialogs, so both exist before actions binds to them.
    ManagerActions actions{catalogue, dialogs};

    void SetUp() override {
        Put(dir.file("Tour/walk.TUR"), "walk");
        Put(dir.file("Tour/ride.TUR"), "ride");
        Put(dir.file("Maps/alps.jpg"), "image");
        // A map entry has two files: the image and a description file beside it. Renames and moves
        // must carry both.
        Put(dir.file("Maps/alps_Trekvane.CAL"), "FILENAME: alps.jpg");
        fs::create_directories(dir.file("Archive"));
        catalogue.files["walk"] = {dir.file("Tour/walk.TUR")};
        catalogue.files["ride"] = {dir.file("Tour/ride.TUR")};
        catalogue.files["Alps"] = {dir.file("Maps/alps.jpg"), dir.file("Maps/alps_Trekvane.CAL")};
    }
};

TEST_F(ActionsTest, RenameTourAndMapWithItsDescription) {
    // The typed ".tur" is dropped and the file keeps ".TUR". The catalogue entry is re-keyed to
    // the cleaned name.
    ASSERT_TRUE(actions.rename(ListKind::Tours, "walk", "Sunday walk.tur"));
    EXPECT_FALSE(fs::exists(dir.file("Tour/walk.TUR")));
    EXPECT_EQ(Slurp(dir.file("Tour/Sunday walk.TUR")), "walk");
    EXPECT_EQ(catalogue.files["Sunday walk"], std::vector<std::string>{dir.file("Tour/Sunday walk.TUR")});

    ASSERT_TRUE(actions.rename(ListKind::Maps, "Alps", "High Alps"));
    EXPECT_EQ(Slurp(dir.file("Maps/High Alps.jpg")), "image");
    // The description file is renamed but its content, which still names alps.jpg, is expected
    // unchanged.
    EXPECT_EQ(Slurp(dir.file("Maps/High Alps_Trekvane.CAL")), "FILENAME: alps.jpg");
    EXPECT_FALSE(fs::exists(dir.file("Maps/alps.jpg")));
    EXPECT_TRUE(dialogs.told.empty());

    // A POI list stays one.
    Put(dir.file("Tour/POI_cafes.TUR"), "cafes");
    catalogue.files["POI_cafes"] = {dir.file("Tour/POI_cafes.TUR")};
    // "POI_" is expected before "bakeries" but not before "poi bakeries", whose file keeps the
    // typed name.
    ASSERT_TRUE(actions.rename(ListKind::Pois, "POI_cafes", "bakeries"));
    EXPECT_EQ(Slurp(dir.file("Tour/POI_bakeries.TUR")), "cafes");
    ASSERT_TRUE(actions.rename(ListKind::Pois, "POI_bakeries", "poi bakeries"));
    EXPECT_TRUE(fs::exists(dir.file("Tour/poi bakeries.TUR")));

    // A typed path stays a name in the same folder.
    ASSERT_TRUE(actions.rename(ListKind::Tours, "ride", "../../ride"));
    EXPECT_TRUE(fs::exists(dir.file("Tour/____ride.TUR")));
}

TEST_F(ActionsTest, RenameFailuresChangeNothing) {
    struct Case {
        const char* what;
        const char* typed;
        const char* told;
    };
    // An existing name counts whatever the case of the typed extension, and a name that cleans to
    // nothing is refused. Each case must give exactly one message and leave both tour files
    // unchanged.
    const Case cases[] = {
        {"an existing name", "ride", "Error while renaming walk!\nride.TUR exists already."},
        {"an existing name typed with another extension case", "ride.tur", "Error while renaming walk!\nride.TUR exists already."},
        {"nothing usable", " . ", "Error while renaming walk!\nThe new name is empty or holds no usable character."},
    };
    for (const Case& c : cases) {
        dialogs.told.clear();
        EXPECT_FALSE(actions.rename(ListKind::Tours, "walk", c.typed)) << c.what;
        ASSERT_EQ(dialogs.told.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.told[0], c.told) << c.what;
        EXPECT_EQ(Slurp(dir.file("Tour/walk.TUR")), "walk") << c.what;
        EXPECT_EQ(Slurp(dir.file("Tour/ride.TUR")), "ride") << c.what;
    }
    // The file went away behind the list's back.
    fs::remove(dir.file("Tour/walk.TUR"));
    dialogs.told.clear();
    EXPECT_FALSE(actions.rename(ListKind::Tours, "walk", "other"));
    ASSERT_EQ(dialogs.told.size(), 1u);
    EXPECT_EQ(dialogs.told[0].rfind("Error while renaming walk!", 0), 0u) << dialogs.told[0];
    EXPECT_FALSE(fs::exists(dir.file("Tour/other.TUR")));

    // The catalogue cannot follow: both files of the map go back.
    catalogue.refuseRelocation = true;
    EXPECT_FALSE(actions.rename(ListKind::Maps, "Alps", "Other"));
    EXPECT_EQ(Slurp(dir.file("Maps/alps.jpg")), "image");
    EXPECT_EQ(Slurp(dir.file("Maps/alps_Trekvane.CAL")), "FILENAME: alps.jpg");
    EXPECT_FALSE(fs::exists(dir.file("Maps/Other.jpg")));
}

TEST_F(ActionsTest, MoveAndItsFailures) {
    ASSERT_TRUE(actions.move(ListKind::Maps, "Alps", dir.file("Archive")));
    EXPECT_EQ(Slurp(dir.file("Archive/alps.jpg")), "image");
    EXPECT_EQ(Slurp(dir.file("Archive/alps_Trekvane.CAL")), "FILENAME: alps.jpg");
    EXPECT_FALSE(fs::exists(dir.file("Maps/alps.jpg")));

    // A missing folder and an existing target are both refused with the source kept. Only these
    // two failures tell anything, because the map move before them succeeded silently.
    EXPECT_FALSE(actions.move(ListKind::Tours, "walk", dir.file("NoSuchFolder")));
    EXPECT_EQ(Slurp(dir.file("Tour/walk.TUR")), "walk");
    Put(dir.file("Archive/walk.TUR"), "other walk");
    EXPECT_FALSE(actions.move(ListKind::Tours, "walk", dir.file("Archive")));
    EXPECT_EQ(Slurp(dir.file("Tour/walk.TUR")), "walk");
    EXPECT_EQ(Slurp(dir.file("Archive/walk.TUR")), "other walk");
    ASSERT_EQ(dialogs.told.size(), 2u);
    EXPECT_NE(dialogs.told[0].find("does not exist"), std::string::npos) << dialogs.told[0];
    EXPECT_NE(dialogs.told[1].find("exists already"), std::string::npos) << dialogs.told[1];

    // Onto another file system.
    Scratch shm("/dev/shm");
    // Runs only when /dev/shm is a separate device. The catalogue must then hold the path in the
    // new folder.
    if (!shm.path.empty() && DeviceOf(shm.path) != DeviceOf(dir.path)) {
        ASSERT_TRUE(actions.move(ListKind::Tours, "ride", shm.path));
        EXPECT_EQ(Slurp(shm.file("ride.TUR")), "ride");
        EXPECT_FALSE(fs::exists(dir.file("Tour/ride.TUR")));
        EXPECT_EQ(catalogue.files["ride"], std::vector<std::string>{shm.file("ride.TUR")});
    }
}

TEST_F(ActionsTest, DeleteAsksAndKeepsWhatTheAnswersKeep) {
    struct Case {
        const char* what;
        ListKind kind;
        const char* name;
        std::vector<bool> answers;
        std::vector<std::string> asked;
        bool removed;
        bool filesGone;
    };
    // The cases run in order on one fixture, so walk still exists for the second case. Tours ask
    // twice: first whether to remove the entry, then whether to delete the file. Maps ask once,
    // and yes deletes both files.
    const Case cases[] = {
        {"tour: no", ListKind::Tours, "walk", {false}, {"Do you want to remove tour walk from the manager?"}, false, false},
        {"tour: from the list only", ListKind::Tours, "walk", {true, false},
         {"Do you want to remove tour walk from the manager?", "Do you also want to delete the tour file 'walk.TUR'?"}, true, false},
        {"tour: and the file", ListKind::Tours, "ride", {true, true},
         {"Do you want to remove tour ride from the manager?", "Do you also want to delete the tour file 'ride.TUR'?"}, true, true},
        {"map: no", ListKind::Maps, "Alps", {false}, {"Do you want to remove 'Alps' ?"}, false, false},
        {"map: yes", ListKind::Maps, "Alps", {true}, {"Do you want to remove 'Alps' ?"}, true, true},
    };
    for (const Case& c : cases) {
        // Copied before remove, because entryRemoved erases the entry and its paths.
        const std::vector<std::string> files = catalogue.files[c.name];
        dialogs.asked.clear();
        dialogs.answers = c.answers;
        EXPECT_EQ(actions.remove(c.kind, c.name), c.removed) << c.what;
        EXPECT_EQ(dialogs.asked, c.asked) << c.what;
        EXPECT_EQ(catalogue.files.count(c.name) == 0, c.removed) << c.what;
        for (const std::string& f : files) EXPECT_EQ(fs::exists(f), !c.filesGone) << c.what << ": " << f;
    }
}

TEST_F(ActionsTest, TheRecordedTourStays) {
    // The path matches walk's file, so isRecording reports true for it. Every action must refuse
    // without asking anything and give one message each, even with yes answers queued.
    catalogue.recording = dir.file("Tour/walk.TUR");
    dialogs.answers = {true, true};
    EXPECT_FALSE(actions.remove(ListKind::Tours, "walk"));
    EXPECT_FALSE(actions.move(ListKind::Tours, "walk", dir.file("Archive")));
    EXPECT_FALSE(actions.rename(ListKind::Tours, "walk", "x"));
    EXPECT_TRUE(dialogs.asked.empty());
    ASSERT_EQ(dialogs.told.size(), 3u);
    EXPECT_EQ(dialogs.told[0], "The tour walk is being recorded and cannot be deleted. End the recording (\"Beende Tour\") first.");
    EXPECT_EQ(Slurp(dir.file("Tour/walk.TUR")), "walk");
}

TEST_F(ActionsTest, VisibilityOfEntriesAndFolders) {
    // walk is visible and ride is not, so the Tour folder starts ticked.
    ManagerTree tree = ManagerTree::build(ListKind::Tours, {dir.path},
                                          {{"walk", dir.file("Tour/walk.TUR"), "", true, 0}, {"ride", dir.file("Tour/ride.TUR"), "", false, 0}});
    ManagerNode& folder = *tree.findFolder(dir.file("Tour"));
    // setVisible is called only for entries whose state changes, so ride, already off, never
    // appears in the map.
    actions.toggleFolder(ListKind::Tours, folder);  // ticked (walk is visible): all off
    EXPECT_FALSE(catalogue.visible["walk"]);
    EXPECT_EQ(catalogue.visible.count("ride"), 0u);  // was off already
    actions.toggleFolder(ListKind::Tours, folder);
    EXPECT_TRUE(catalogue.visible["walk"]);
    EXPECT_TRUE(catalogue.visible["ride"]);
    // toggleVisible updates both the catalogue and the node's tick.
    ASSERT_TRUE(actions.toggleVisible(ListKind::Tours, *tree.findEntry("ride")));
    EXPECT_FALSE(catalogue.visible["ride"]);
    EXPECT_FALSE(tree.findEntry("ride")->checked);
}

TEST_F(ActionsTest, LengthAndExportOfARecordedTour) {
    const std::string path = dir.file("Tour/track.TUR");
    auto tour = std::make_unique<Tour>("track", path);
    {
        // The braces end the recorder before the tour is handed to the catalogue and measured.
        TourRecorder rec(*tour, {});
        ASSERT_TRUE(rec.start());
        // Three points 1000 geo units of longitude apart along a parallel, then a gap.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(rec.appendRecord(test::MakePoint(20100374 + i * 1000, 83980531), false, 0, false));
        // This point starts a new segment, so the 800000-unit jump to it adds nothing to the
        // length.
        ASSERT_TRUE(rec.appendRecord(test::MakePoint(20900374, 83980531), false, tourfile::kSegmentStartBit, false));
    }
    catalogue.tours["track"] = std::move(tour);
    const auto length = actions.tourLength("track");
    ASSERT_TRUE(length.has_value());
    // The expected step multiplies the longitude difference by 0.06378137 m per unit and by the
    // cosine of 0.83980531. That comes to about 42.6 m, so the length is about 85.1 m.
    const double step = 1000 * 0.06378137 * std::cos(83980531 * 1e-8);
    EXPECT_NEAR(*length, 2 * step, 0.01);
    EXPECT_FALSE(actions.tourLength("unknown").has_value());

    struct Case {
        double metres;
        UnitSystem units;
        const char* text;
    };
    // Lengths are shown with two decimals: 12345 m is 12.35 km, 1609.344 m is one statute mile and
    // 1852 m is one nautical mile.
    const Case cases[] = {{12345, UnitSystem::Metric, "12.35 km"}, {1609.344, UnitSystem::Imperial, "1.00 mi"}, {1852, UnitSystem::Nautical, "1.00 nm"}};
    for (const Case& c : cases) EXPECT_EQ(ManagerActions::lengthText(c.metres, c.units), c.text) << c.metres;

    ExportOptions options;
    options.gpx = true;
    options.kml = true;
    // One report per chosen format, GPX first. Files are named after the tour with upper-case
    // extensions, and each report is told once.
    const auto reports = actions.exportTour("track", dir.file("Archive"), options);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[0].written);
    EXPECT_EQ(reports[0].path, dir.file("Archive/track.GPX"));
    EXPECT_NE(Slurp(dir.file("Archive/track.GPX")).find("<trkpt"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir.file("Archive/track.KML")));
    EXPECT_EQ(dialogs.told.size(), 2u);  // one report per file
}

}  // namespace
}  // namespace trek::manager
