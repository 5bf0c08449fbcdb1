/*
 * Tests small platform services: named and manual-reset events, starting processes from an
 * argument vector, and loading shared libraries. It also covers the path helpers that translate
 * backslash device paths into native paths below a device root. The path tests pin how file names
 * split into stem, extension and folder, and how folders and names join with one separator. They
 * also check where program resources are looked up. The Paths tests change process-wide state, the
 * device root, registry file and environment variables, and set the root and registry file back to
 * empty before returning.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/core/DynamicLibrary.h"
#include "platform/core/Paths.h"
#include "platform/core/Process.h"
#include "platform/core/Sync.h"

using namespace trek::platform;

TEST(Sync, NamedAutoResetEventReleasesOneWaiterPerSet) {
    auto a = OpenNamedEvent(kTourImportFinishedEvent);
    auto b = OpenNamedEvent("TourImportFinished");
    // Opening by the constant and by the plain name returns one shared object, while a different
    // name yields another.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), OpenNamedEvent(kUsrCtrlWaitEvent).get());
    // A fresh event is unset, so a short wait times out and returns false.
    EXPECT_FALSE(a->wait(10));
    std::thread worker([b] { b->set(); });
    EXPECT_TRUE(a->wait(5000));
    worker.join();
    EXPECT_FALSE(a->wait(10));  // reset itself

    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] { woken += a->wait(300) ? 1 : 0; });
    a->set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken.load(), 1);
}

TEST(Sync, ManualResetEventStaysSet) {
    // Built with true, the event behaves as manual reset: one set survives any number of waits
    // until reset clears it.
    Event e(true);
    e.set();
    EXPECT_TRUE(e.wait(0));
    EXPECT_TRUE(e.wait(0));
    e.reset();
    EXPECT_FALSE(e.wait(0));
}

TEST(Process, StartsWithAnArgumentVectorWithoutAShell) {
    // A shell would expand the pattern and the variable; exec does not.
    pid_t pid = StartProcess({"/bin/sh", "-c", "test \"$1\" = '*$HOME'", "sh", "*$HOME"}, false);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitProcess(pid), 0);
    std::string error;
    // A program that cannot be found yields -1 and fills in the error text.
    EXPECT_EQ(StartProcess({"trek-no-such-program"}, false, &error), -1);
    EXPECT_FALSE(error.empty());
}

TEST(DynamicLibrary, OpensAndFindsSymbols) {
    DynamicLibrary lib;
    // zlib exports crc32, so that lookup must succeed, while an unknown symbol name gives nullptr.
    ASSERT_TRUE(lib.open("libz.so.1"));
    EXPECT_NE(lib.symbol("crc32"), nullptr);
    EXPECT_EQ(lib.symbol("trek_no_such_symbol"), nullptr);
    DynamicLibrary missing;
    EXPECT_FALSE(missing.open("/nonexistent/DEU.so"));
    EXPECT_FALSE(missing.error().empty());
}

TEST(Paths, BackslashPathsLiveBelowTheDeviceRoot) {
    SetDeviceRoot("/data/root/");
    // The trailing slash is dropped from the stored root.
    EXPECT_EQ(DeviceRoot(), "/data/root");
    EXPECT_EQ(MapPath("\\trekvane.reg"), "/data/root/trekvane.reg");
    EXPECT_EQ(MapPath("\\Storage Card\\Trekvane"), "/data/root/Storage Card/Trekvane");
    // A native absolute path is left alone. A relative backslash path only has its separators
    // turned, and is not placed under the root.
    EXPECT_EQ(MapPath("/usr/share/x"), "/usr/share/x");
    EXPECT_EQ(MapPath("maps\\a.cal"), "maps/a.cal");
    EXPECT_EQ(ToDevicePath("/data/root/Storage Card/a.tur"), "\\Storage Card\\a.tur");
    // /data/rootless shares the root's text as a prefix but is not below it, so it stays native.
    EXPECT_EQ(ToDevicePath("/data/rootless/a"), "/data/rootless/a");
    EXPECT_EQ(JoinDevicePath("\\", "thisdev.xml"), "\\thisdev.xml");
    EXPECT_EQ(JoinDevicePath("\\Maps", "\\a.cal"), "\\Maps\\a.cal");
    // With no explicit root, TREKVANE_ROOT is used, or else XDG_DATA_HOME with trekvane appended.
    SetDeviceRoot("");
    ::setenv("TREKVANE_ROOT", "/env/root", 1);
    EXPECT_EQ(DeviceRoot(), "/env/root");
    ::unsetenv("TREKVANE_ROOT");
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(DeviceRoot(), "/xdg/trekvane");
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    // The registry file defaults to XDG_CONFIG_HOME/trekvane/registry.reg unless SetRegistryFile
    // gave one. Setting an empty name brings the default back.
    EXPECT_EQ(RegistryFile(), "/cfg/trekvane/registry.reg");
    SetRegistryFile("/x/r.reg");
    EXPECT_EQ(RegistryFile(), "/x/r.reg");
    SetRegistryFile("");
}

TEST(Paths, PiecesOfAwkwardNativeAndDevicePaths) {
    struct Case {
        const char* path;
        const char* fileName;
        const char* stem;
        const char* extension;
        const char* withoutExtension;
        const char* folder;
    } cases[] = {
        {"/a/b/walk.TUR", "walk.TUR", "walk", "TUR", "/a/b/walk", "/a/b"},
        {"\\Storage Card\\Trekvane\\x.tvm", "x.tvm", "x", "tvm", "\\Storage Card\\Trekvane\\x", "\\Storage Card\\Trekvane"},
        {"\\Maps/mixed\\Alps.JPEG", "Alps.JPEG", "Alps", "JPEG", "\\Maps/mixed\\Alps", "\\Maps/mixed"},
        {"walk.tar.gz", "walk.tar.gz", "walk.tar", "gz", "walk.tar", ""},
        {"walk", "walk", "walk", "", "walk", ""},
        {"walk.", "walk.", "walk", "", "walk", ""},
        // A dot in a folder is no extension of the file.
        {"/a.b/walk", "walk", "walk", "", "/a.b/walk", "/a.b"},
        {"a.b/c", "c", "c", "", "a.b/c", "a.b"},
        {"\\a.b\\c", "c", "c", "", "\\a.b\\c", "\\a.b"},
        // A trailing separator: the name is empty, the folder is what precedes it.
        {"/a/b/", "", "", "", "/a/b/", "/a/b"},
        {"\\Tour\\", "", "", "", "\\Tour\\", "\\Tour"},
        {"a//b.gpx", "b.gpx", "b", "gpx", "a//b", "a"},
        // Hidden files: a leading dot does not begin an extension.
        {".profile", ".profile", ".profile", "", ".profile", ""},
        {"/home/u/.gpx", ".gpx", ".gpx", "", "/home/u/.gpx", "/home/u"},
        {"/home/u/.trek.cfg", ".trek.cfg", ".trek", "cfg", "/home/u/.trek", "/home/u"},
        // The root: a name in it has the root as its folder.
        {"/walk.TUR", "walk.TUR", "walk", "TUR", "/walk", "/"},
        {"\\thisdev.xml", "thisdev.xml", "thisdev", "xml", "\\thisdev", "\\"},
        {"/", "", "", "", "/", "/"},
        {"\\", "", "", "", "\\", "\\"},
        {"", "", "", "", "", ""},
    };
    // Both separators split components, and repeated ones count as one, as a//b.gpx shows. Only a
    // dot in the last component after its first character starts an extension. walk. has an empty
    // extension, and its dot is dropped from both the stem and withoutExtension.
    for (const Case& c : cases) {
        EXPECT_EQ(PathFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(PathStem(c.path), c.stem) << c.path;
        EXPECT_EQ(PathExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(PathWithoutExtension(c.path), c.withoutExtension) << c.path;
        EXPECT_EQ(PathFolder(c.path), c.folder) << c.path;
    }
}

TEST(Paths, JoinPutsOneSeparatorBetweenFolderAndName) {
    struct Case {
        const char* folder;
        const char* name;
        const char* native;
        const char* device;
    } cases[] = {
        {"/a/b", "c.TUR", "/a/b/c.TUR", "/a/b\\c.TUR"},
        {"/a/b/", "c.TUR", "/a/b/c.TUR", "/a/b/c.TUR"},
        {"\\Maps", "\\a.cal", "\\Maps/a.cal", "\\Maps\\a.cal"},
        {"\\Maps", "a.cal", "\\Maps/a.cal", "\\Maps\\a.cal"},
        {"/", "x", "/x", "/x"},
        {"\\", "thisdev.xml", "\\thisdev.xml", "\\thisdev.xml"},
        {"a", "./b.jpg", "a/./b.jpg", "a\\./b.jpg"},
        // No folder: the name as it stands natively; on the device it begins at the root.
        {"", "c.TUR", "c.TUR", "\\c.TUR"},
        {"", "/abs/c.TUR", "/abs/c.TUR", "\\abs/c.TUR"},
    };
    // PathJoin inserts / and JoinDevicePath inserts a backslash. Neither doubles a separator the
    // folder ends with or the name begins with: \Maps + \a.cal gives \Maps\a.cal on the device.
    for (const Case& c : cases) {
        EXPECT_EQ(PathJoin(c.folder, c.name), c.native) << c.folder << " + " << c.name;
        EXPECT_EQ(JoinDevicePath(c.folder, c.name), c.device) << c.folder << " + " << c.name;
    }
}

TEST(Paths, ProgramFilesAreFoundBesideTheProgramElseInTheInstalledFolders) {
    // The installed layout itself is tried by the installation test (tests/today).
    const std::string program = ProgramFolder();
    // prefix is the program folder's parent, for example /usr for a program in /usr/bin.
    const std::string prefix = program.substr(0, program.find_last_of('/'));
    EXPECT_EQ(ResourceFolders(ResourceKind::Module), (std::vector<std::string>{program, prefix + "/lib/trekvane"}));
    EXPECT_EQ(ResourceFolders(ResourceKind::Data), (std::vector<std::string>{program, prefix + "/share/trekvane"}));
    // The module is found in the first folder, beside the program. The sound exists only in the
    // installed share folder, so the search falls through to it.
    EXPECT_EQ(FindResource(ResourceKind::Module, "test_platform"), program + "/test_platform");
    EXPECT_EQ(FindResource(ResourceKind::Data, "sounds/none.wav"), prefix + "/share/trekvane/sounds/none.wav");
}
