// An installation into a private prefix, then the installed programs run from
// there as the desktop starts them: nothing of the build tree is needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "TodayTestSupport.h"

namespace trek::today {
namespace {

using platform::testing::ReadText;
using platform::testing::Spawn;
using platform::testing::TempDir;
using namespace testing;

// The arguments of a desktop entry's Exec= value: blanks separate them, double
// quotes group them, and inside quotes a backslash escapes the next character.
std::vector<std::string> SplitExec(const std::string& value) {
    // The flag `any` records that a pair of quotes was seen, so an empty quoted argument still
    // counts: `a "" b` gives {"a", "", "b"}, where without the flag the "" would be dropped.
    std::vector<std::string> out;
    std::string current;
    bool quoted = false, any = false;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // A backslash escapes only inside quotes. Outside quotes, or as the last character, it
        // falls through to the last branch and is kept as it is.
        if (quoted && c == '\\' && i + 1 < value.size()) {
            current += value[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any || !current.empty()) out.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    // The last argument has no blank after it, so it is flushed here.
    if (any || !current.empty()) out.push_back(current);
    return out;
}

// Key=value lines of the [Desktop Entry] group, with the file format's escapes undone.
std::map<std::string, std::string> ReadDesktopEntry(const std::string& path) {
    // The group header is skipped but not tracked, so key=value lines of every group are read, and
    // a later key overwrites an earlier one.
    std::map<std::string, std::string> out;
    std::istringstream in(ReadText(path));
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        // The npos test comes first, so `line[0]` is never read on an empty line, which has no
        // '='.
        if (eq == std::string::npos || line[0] == '#' || line[0] == '[') continue;
        std::string value;
        for (size_t i = eq + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char n = line[++i];
                // The escapes \s, \n and \t become a blank, a newline and a tab. Any other escaped
                // character stands for itself, so "\\" gives one backslash.
                value += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n;
            } else {
                value += line[i];
            }
        }
        // The key is everything before the first '=', with no blanks trimmed.
        out[line.substr(0, eq)] = value;
    }
    return out;
}

TEST(SplitExecTest, QuotesGroupAndBackslashesEscapeInsideThem) {
    EXPECT_EQ(SplitExec("/usr/bin/trekvane %f"), (std::vector<std::string>{"/usr/bin/trekvane", "%f"}));
    // The quotes keep "my dir" in one argument, and \" and \$ inside them become a literal quote
    // and dollar.
    EXPECT_EQ(SplitExec("\"/tmp/my dir/a\\\"b\\$c\" %f"), (std::vector<std::string>{"/tmp/my dir/a\"b$c", "%f"}));
}

TEST(InstallTest, InstalledProgramsRunFromThePrefixAsTheDesktopEntryStartsThem) {
    // A blank, a dollar and a percent sign in the prefix: the Exec= line must
    // quote and escape it.
    TempDir dir("trek_install");
    // The blank, '$' and '%' in this name test each kind of quoting the Exec= line needs.
    const std::string prefix = dir.file("pre fix$1%d");
    // DESTDIR is given empty to `cmake --install`, so the files land under the prefix itself,
    // where the checks below look for them.
    auto install = Spawn({TREK_CMAKE_COMMAND, "--install", TREK_BUILD_ROOT, "--prefix", prefix}, {"DESTDIR="},
                         dir.file("install.out"), dir.file("install.err"));
    ASSERT_EQ(install.wait(60000), 0) << ReadText(dir.file("install.err"));

    // What a desktop needs, where it looks.
    for (const char* file : {"bin/trekvane", "bin/trektool", "bin/trektoday", "lib/trekvane/libtrektoday.so",
                             "lib/trekvane/libtrekplatform.so", "lib/trekvane/DEU.so", "lib/trekvane/SWE.so",
                             "share/trekvane/sounds/proximity1.wav", "share/applications/trekvane.desktop",
                             "share/mime/packages/trekvane.xml"})
        EXPECT_TRUE(std::filesystem::exists(prefix + "/" + file)) << file;
    // Each hicolor size must hold a PNG of exactly that many pixels square, and an unreadable one
    // stops the test.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string n = std::to_string(size);
        platform::Bitmap icon;
        std::string error;
        ASSERT_TRUE(icon.readPng(prefix + "/share/icons/hicolor/" + n + "x" + n + "/apps/trekvane.png", &error)) << error;
        EXPECT_EQ(icon.width(), size);
        EXPECT_EQ(icon.height(), size);
    }
    const std::string mime = ReadText(prefix + "/share/mime/packages/trekvane.xml");
    EXPECT_NE(mime.find("<glob pattern=\"*.tur\"/>"), std::string::npos);

    auto entry = ReadDesktopEntry(prefix + "/share/applications/trekvane.desktop");
    EXPECT_EQ(entry["Icon"], "trekvane");
    // TryExec is not subject to Exec= quoting, so after unescaping it is the plain installed path.
    EXPECT_EQ(entry["TryExec"], prefix + "/bin/trekvane");
    // Each type is matched with its ';', so it must appear as a complete list entry.
    for (const char* type : {"application/x-trekvane-tour;", "application/gpx+xml;", "application/vnd.google-earth.kml+xml;"})
        EXPECT_NE(entry["MimeType"].find(type), std::string::npos) << type;
    std::vector<std::string> command = SplitExec(entry["Exec"]);
    // Exactly two arguments means the blank in the prefix did not split the program path.
    ASSERT_EQ(command.size(), 2u) << entry["Exec"];
    // A literal percent sign is written "%%" in Exec=, so ".../pre fix$1%%d/bin/trekvane" loses
    // one '%' to become the real path. Only the first "%%" is undone, and the prefix has one.
    const size_t percent = command[0].find("%%");
    ASSERT_NE(percent, std::string::npos) << command[0];
    command[0].erase(percent, 1);
    EXPECT_EQ(command[0], prefix + "/bin/trekvane");
    EXPECT_EQ(command[1], "%f");

    // A tour made by the installed trektool, opened as a file manager opens it.
    const std::string gpx = dir.file("walk.gpx"), tour = dir.file("walk.TUR");
    std::ofstream(gpx) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                          "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>Walk</name><trkseg>"
                          "<trkpt lat=\"47.1\" lon=\"8.1\"/><trkpt lat=\"47.2\" lon=\"8.2\"/></trkseg></trk></gpx>\n";
    // trektool uses the test's own root folder and registry file, the same ones the trekvane and
    // trektoday runs below use.
    auto tool = Spawn({prefix + "/bin/trektool", "--root", dir.file("root"), "--registry", dir.file("registry.reg"),
                       "import", gpx, "-o", tour},
                      {}, dir.file("tool.out"), dir.file("tool.err"));
    ASSERT_EQ(tool.wait(20000), 0) << ReadText(dir.file("tool.err"));
    // The %f field code is replaced by the tour's path, as a file manager does when it opens the
    // file.
    command[1] = tour;
    // The script ends the headless run on its own, so the wait below gets an exit code.
    std::ofstream(dir.file("quit.script")) << "wait 100\nquit\n";
    for (const std::string& extra : std::vector<std::string>{"--headless", "--root", dir.file("root"), "--registry", dir.file("registry.reg"),
                                     "--trace", dir.file("trace.txt"), "--script", dir.file("quit.script")})
        command.push_back(extra);
    std::filesystem::create_directories(dir.file("root"));
    // A private runtime folder: no running instance takes the file over.
    std::filesystem::create_directories(dir.file("run"));
    auto program = Spawn(command, {"XDG_RUNTIME_DIR=" + dir.file("run")}, dir.file("trekvane.out"), dir.file("trekvane.err"));
    ASSERT_EQ(program.wait(30000), 0) << ReadText(dir.file("trekvane.err"));
    const std::string trace = ReadText(dir.file("trace.txt"));
    // The comma right after "/bin" makes the match end exactly at the installed bin folder.
    EXPECT_NE(trace.find("program folder " + prefix + "/bin,"), std::string::npos) << trace;
    // The DEU module must be found in the installed lib folder, since nothing of the build tree is
    // on the path.
    EXPECT_NE(trace.find("(module \"DEU\" in use)"), std::string::npos) << "the language module was not found\n" << trace;
    EXPECT_NE(trace.find(tour), std::string::npos) << "the file was not opened\n" << trace;

    // The program registered the installed item library and itself for the start screen.
    platform::Registry registry(dir.file("registry.reg"));
    // The registry file is read only after trekvane has exited, so its writes are complete.
    EXPECT_EQ(registry.getString(platform::HKey::LocalMachine, kTodayItemKey, "DLL"),
              prefix + "/lib/trekvane/libtrektoday.so");
    EXPECT_EQ(registry.getString(platform::HKey::LocalMachine, kSettingsKey, "InsDir"), prefix + "/bin");

    // The installed host shows that item.
    auto host = Spawn({prefix + "/bin/trektoday", "--headless", "--size", "240x320", "--root", dir.file("root"),
                       "--registry", dir.file("registry.reg")},
                      {}, dir.file("host.out"), dir.file("host.err"));
    ASSERT_EQ(host.wait(20000), 0) << ReadText(dir.file("host.err"));
    // At 240 pixels wide the item asks for 20 pixels, the same rule TodayItemTest checks.
    EXPECT_NE(ReadText(dir.file("host.out")).find(prefix + "/lib/trekvane/libtrektoday.so, 20 pixels high"),
              std::string::npos)
        << ReadText(dir.file("host.out")) << ReadText(dir.file("host.err"));
}

}  // namespace
}  // namespace trek::today
