/*
 * Tests single-instance handover over a Unix socket. The first InstanceHandover to listen under a
 * name owns it, and later listeners are refused. handOver from anyone else sends a command line
 * that reaches the owner's MessageLoop as a WM_COPYDATA message holding UTF-16 text. The fixture
 * points XDG_RUNTIME_DIR at a fresh temp folder for each test and restores it afterwards, so
 * socket files never meet across tests. Further cases cover a stale socket file, per-settings
 * instances, the private folder used without a runtime folder, and two real processes.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "ProcessSupport.h"
#include "platform/gui/GuiMessages.h"
#include "platform/gui/InstanceHandover.h"

namespace trek::platform {
namespace {

using testing::TempDir;

struct HandoverFixture : ::testing::Test {
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // A variable that was set but empty is saved as "" and so is unset, not restored, in
        // TearDown.
        saved = old ? old : "";
        setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
    }
    void TearDown() override {
        if (saved.empty()) unsetenv("XDG_RUNTIME_DIR");
        else setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    }
    TempDir dir{"trek_handover"};
    std::string saved;
};

TEST_F(HandoverFixture, SecondInstanceHandsItsCommandLineOverAsCopyData) {
    // Characters unfit for a file name become underscores and ".instance" is appended: "Trek
    // vane/1" gives "Trek_vane_1.instance".
    EXPECT_EQ(InstanceHandover::socketPath("Trek vane/1"), dir.file("Trek_vane_1.instance"));
    MessageLoop loop;
    InstanceHandover first;
    std::string error;
    // The window number given here is the one the handed-over message is addressed to.
    ASSERT_TRUE(first.listen("Trekvane", loop, 9, &error)) << error;
    InstanceHandover rival;
    EXPECT_FALSE(rival.listen("Trekvane", loop, 9, &error));
    EXPECT_NE(error.find("another instance"), std::string::npos);

    // Non-ASCII text, including one character outside the 16-bit range, exercises the UTF-8 to
    // UTF-16 conversion.
    const std::string file = "\\Storage Card\\Tours\\Größe 😀.TUR";
    ASSERT_TRUE(InstanceHandover::handOver("Trekvane", file));
    Message m;
    ASSERT_TRUE(loop.getFor(m, 2000));
    EXPECT_EQ(m.message, static_cast<uint32_t>(WM_COPYDATA));
    EXPECT_EQ(m.window, 9u);
    auto* data = static_cast<const CopyData*>(m.payload.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->dwData, 0x3224u);
    std::u16string wide = u"\\Storage Card\\Tours\\Größe 😀.TUR";
    // The emoji takes two UTF-16 units, so the byte count is twice the u16string length plus one
    // unit for the terminator.
    EXPECT_EQ(data->data.size(), (wide.size() + 1) * 2);  // UTF-16 with its terminating zero
    // Units are little-endian: '\\' is followed by its zero high byte.
    EXPECT_EQ(data->data[0], '\\');
    EXPECT_EQ(data->data[1], 0);
    EXPECT_EQ(InstanceHandover::decodeCommandLine(data->data), file);

    // An empty command line still arrives, as an empty payload.
    ASSERT_TRUE(InstanceHandover::handOver("Trekvane", ""));
    ASSERT_TRUE(loop.getFor(m, 2000));
    EXPECT_TRUE(static_cast<const CopyData*>(m.payload.get())->data.empty());  // cbData 0

    first.stop();
    // After stop the socket has no listener, so handOver reports failure.
    EXPECT_FALSE(InstanceHandover::handOver("Trekvane", file));  // nobody is running
}

// A socket file bound and then closed imitates a crashed owner: listen must see that nobody
// accepts on it and take it over, rather than report another instance.
TEST_F(HandoverFixture, SocketLeftBehindByACrashIsReplaced) {
    std::string path = InstanceHandover::socketPath("Crashy");
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);  // the file stays, nobody listens
    MessageLoop loop;
    InstanceHandover h;
    std::string error;
    EXPECT_TRUE(h.listen("Crashy", loop, 1, &error)) << error;
}

TEST_F(HandoverFixture, EachSettingsFileIsAProgramOfItsOwn) {
    MessageLoop loop;
    InstanceHandover first, other;
    std::string error;
    // The extra argument keys the instance. The same name with a different key listens alongside,
    // and handOver reaches only the listener with a matching key (window 2 here), or fails when no
    // key matches.
    ASSERT_TRUE(first.listen("Trekvane", loop, 1, &error, "/home/a/registry.reg\n/home/a/root")) << error;
    // Another settings file listens beside it; the same one does not.
    EXPECT_TRUE(other.listen("Trekvane", loop, 2, &error, "/home/b/registry.reg\n/home/a/root")) << error;
    InstanceHandover same;
    EXPECT_FALSE(same.listen("Trekvane", loop, 3, &error, "/home/a/registry.reg\n/home/a/root"));
    ASSERT_TRUE(InstanceHandover::handOver("Trekvane", "x.gpx", InstanceHandover::kOpenFile, "/home/b/registry.reg\n/home/a/root"));
    Message m;
    ASSERT_TRUE(loop.getFor(m, 2000));
    EXPECT_EQ(m.window, 2u);
    EXPECT_FALSE(InstanceHandover::handOver("Trekvane", "x.gpx", InstanceHandover::kOpenFile, "/elsewhere\n/x"));
}

// With no XDG_RUNTIME_DIR, the socket goes in "trekvane-<uid>" under TMPDIR, created with mode
// 0700. socketPath returns "" with an error once that folder admits others or is a symbolic link.
TEST_F(HandoverFixture, WithoutARuntimeFolderThePrivateFolderIsCheckedNotTrusted) {
    TempDir tmp{"trek_handover_tmp"};
    unsetenv("XDG_RUNTIME_DIR");
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    setenv("TMPDIR", tmp.path.c_str(), 1);
    const std::string folder = tmp.path + "/trekvane-" + std::to_string(getuid());

    std::string error;
    const std::string path = InstanceHandover::socketPath("Trekvane", "id", &error);
    EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << path << " " << error;
    struct stat st;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the permission bits are compared; the file-type bits are masked off.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    MessageLoop loop;
    {
        InstanceHandover h;
        EXPECT_TRUE(h.listen("Trekvane", loop, 1, &error, "id")) << error;
    }

    // A folder others may enter (or a link someone put there) is not used.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(InstanceHandover::socketPath("Trekvane", "id", &error), "");
    EXPECT_NE(error.find("only the user may enter"), std::string::npos) << error;
    InstanceHandover refused;
    EXPECT_FALSE(refused.listen("Trekvane", loop, 1, &error, "id"));
    rmdir(folder.c_str());
    // A link to another folder in its place must be refused as well, even though that folder
    // exists.
    ASSERT_EQ(symlink(tmp.path.c_str(), folder.c_str()), 0);
    EXPECT_EQ(InstanceHandover::socketPath("Trekvane", "id", &error), "");
    unlink(folder.c_str());

    // TMPDIR is restored by hand because the fixture only saves XDG_RUNTIME_DIR.
    if (savedTmp.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", savedTmp.c_str(), 1);
}

TEST_F(HandoverFixture, BetweenTwoProcesses) {
    std::string script = dir.file("keep.txt");
    // The script keeps the first instance alive for up to 10 seconds, long enough for the second
    // to hand over.
    std::ofstream(script) << "wait 10000\nquit\n";
    std::vector<std::string> env{"XDG_RUNTIME_DIR=" + dir.path};
    auto first = testing::Spawn({testing::ExamplePath(), "--headless", "--script", script}, env, dir.file("1.out"),
                                dir.file("1.err"));
    ASSERT_GT(first.pid, 0);
    // The socket file appearing marks the first instance as ready; without this wait the second
    // one could start as the owner itself.
    ASSERT_TRUE(testing::WaitForPath(InstanceHandover::socketPath("Trekvane GUI Example"), 5000))
        << testing::ReadText(dir.file("1.err"));
    auto second = testing::Spawn({testing::ExamplePath(), "--headless", "/data/Tour 1.tur"}, env, dir.file("2.out"),
                                 dir.file("2.err"));
    EXPECT_EQ(second.wait(5000), 0);
    EXPECT_NE(testing::ReadText(dir.file("2.out")).find("handed over"), std::string::npos);
    // The first instance gets it on its UI thread.
    bool received = false;
    // Polls the first instance's output up to 300 times, 10 ms apart, for about 3 seconds in all.
    for (int i = 0; i < 300 && !received; ++i) {
        received = testing::ReadText(dir.file("1.out")).find("handover /data/Tour 1.tur") != std::string::npos;
        if (!received) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(received) << testing::ReadText(dir.file("1.out"));
    first.stop();
}

}  // namespace
}  // namespace trek::platform
