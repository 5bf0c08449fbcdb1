/*
 * Checks the file chooser's filter helpers. FilterPatterns turns a filter label into its
 * lowercased "*" patterns, or into just "*" when it has none. MatchesFilter tests a file name
 * against those patterns without regard to case. ListFolder uses them to list a folder's
 * subfolders and matching files, each list sorted.
 */
#include "platform/gui/dialog/FileChooser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace trek::platform {
namespace {

namespace fs = std::filesystem;

// Entries split at semicolons with spaces trimmed. A label with no "*" entry, the empty label
// included, falls back to "*".
TEST(FileChooser, FilterTextsGivePatterns) {
    struct Case {
        const char* text;
        std::vector<std::string> patterns;
    } cases[] = {
        {"Tours and maps (*.tur;*.tvm)", {"*.tur", "*.tvm"}},
        {"Map files (*.TVM; *.cal)", {"*.tvm", "*.cal"}},
        {"*.gpx", {"*.gpx"}},
        {"All files", {"*"}},
        {"", {"*"}},
        {"Odd (tur;*.kml)", {"*.kml"}},  // only "*" patterns count
    };
    for (const Case& c : cases) EXPECT_EQ(FilterPatterns(c.text), c.patterns) << "\"" << c.text << "\"";
}

// Only the last extension counts, so "walk.tur.bak" fails. A name that is only a dot and an
// extension (".tur") fails, and so does a name with no extension at all.
TEST(FileChooser, NamesMatchByExtensionWithoutCase) {
    std::vector<std::string> tours = {"*.tur", "*.gpx"};
    struct Case {
        const char* name;
        bool match;
    } cases[] = {
        {"walk.TUR", true}, {"walk.tur", true}, {"Walk.Gpx", true}, {"walk.kml", false},
        {".tur", false},    {"tur", false},     {"walk.tur.bak", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchesFilter(c.name, tours), c.match) << c.name;
    EXPECT_TRUE(MatchesFilter("anything", {"*"}));
}

TEST(FileChooser, ListsFoldersThenMatchingFilesSorted) {
    fs::path dir = fs::path(::testing::TempDir()) / "chooser";
    // Clearing first keeps leftovers from an earlier run out of the listing.
    fs::remove_all(dir);
    for (const char* sub : {"maps", "Alps", ".hidden"}) fs::create_directories(dir / sub);
    // Dot-names such as ".secret.tur" and ".hidden" must stay out of the results, as must
    // "notes.txt".
    for (const char* f : {"b.TUR", "a.tur", "notes.txt", ".secret.tur"}) std::ofstream(dir / f) << "x";
    FolderListing l = ListFolder(dir.string(), FilterPatterns("(*.tur)"));
    EXPECT_EQ(l.folders, (std::vector<std::string>{"Alps", "maps"}));
    EXPECT_EQ(l.files, (std::vector<std::string>{"a.tur", "b.TUR"}));
    // A folder that does not exist yields an empty listing rather than a failure.
    FolderListing none = ListFolder((dir / "missing").string(), {"*"});
    EXPECT_TRUE(none.folders.empty() && none.files.empty());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace trek::platform
