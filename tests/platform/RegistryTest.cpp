/*
 * Exercises the file-backed Registry: typed values under HKey roots, its text form, case rules,
 * enumeration and deletion, and how saves reach the file. A Registry built with a path loads that
 * file and writes it back after each change. While a Batch is open, it writes once when the Batch
 * ends instead. The later tests aim several threads, a reader process and several writer processes
 * at one file. They show that saves replace the file whole, merge with what others saved
 * meanwhile, and lose no values. TempDir gives each test its own folder and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/core/Files.h"
#include "platform/core/Registry.h"

using namespace trek::platform;
namespace fs = std::filesystem;

namespace {

// mkdtemp fills in the XXXXXX in place and creates the folder. The destructor deletes that folder
// with everything in it.
struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/trek-reg-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const char* name) const { return (path / name).string(); }
};

constexpr const char* kKey = "SOFTWARE\\Ostrafen\\Trekvane";

}  // namespace

TEST(Registry, ValuesOfEveryTypeSurviveTheFileRoundTrip) {
    TempDir dir;
    // The sub folder does not exist yet, so the first save has to create it.
    std::string file = dir.file("sub/registry.reg");
    {
        Registry reg(file);
        reg.setString(HKey::LocalMachine, kKey, "COM Port", "gpsd");
        reg.setString(HKey::LocalMachine, kKey, "Tricky", "a \"quoted\" C:\\path\r\nnext line");
        reg.setString(HKey::LocalMachine, kKey, "Empty", "");
        reg.setString(HKey::LocalMachine, kKey, "Umlaut", "Straße \xE2\x82\xAC");
        reg.setDword(HKey::LocalMachine, kKey, "Baudrate", 4800);
        reg.setDword(HKey::LocalMachine, kKey, "cfg1", 0xA3AF0010);
        reg.setBinary(HKey::LocalMachine, kKey, "Blob", {1, 2, 255});
        reg.setBinary(HKey::LocalMachine, kKey, "NoBytes", {});
        reg.setString(HKey::ClassesRoot, ".tur", "", "turfile");
        // The key name contains quote characters and the key gets no values. The round trip must
        // keep both the empty key and the quotes.
        reg.createKey(HKey::LocalMachine, "Software\\Microsoft\\Today\\Items\\\"Trekvane\"");
    }
    Registry again(file);
    EXPECT_EQ(again.getString(HKey::LocalMachine, kKey, "COM Port"), "gpsd");
    EXPECT_EQ(again.getString(HKey::LocalMachine, kKey, "Tricky"), "a \"quoted\" C:\\path\r\nnext line");
    EXPECT_EQ(again.getString(HKey::LocalMachine, kKey, "Empty"), "");
    EXPECT_EQ(again.getString(HKey::LocalMachine, kKey, "Umlaut"), "Straße \xE2\x82\xAC");
    EXPECT_EQ(again.getDword(HKey::LocalMachine, kKey, "Baudrate"), 4800u);
    EXPECT_EQ(again.getDword(HKey::LocalMachine, kKey, "cfg1"), 0xA3AF0010u);
    EXPECT_EQ(again.getBinary(HKey::LocalMachine, kKey, "Blob"), (std::vector<uint8_t>{1, 2, 255}));
    EXPECT_EQ(again.getBinary(HKey::LocalMachine, kKey, "NoBytes"), std::vector<uint8_t>{});
    EXPECT_EQ(again.getString(HKey::ClassesRoot, ".tur", ""), "turfile");
    // With a leading backslash, the path still finds the key that createKey made without one.
    EXPECT_TRUE(again.keyExists(HKey::LocalMachine, "\\Software\\Microsoft\\Today\\Items\\\"Trekvane\""));
    // Loading the same file twice gives identical text, so the written form does not vary between
    // loads.
    EXPECT_EQ(again.toText(), Registry(file).toText());

    std::string text = *ReadWholeFile(file);
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrafen\\Trekvane]\n"), std::string::npos);
    // 4800 is 0x12C0, written as eight lowercase hex digits after dword:.
    EXPECT_NE(text.find("\"Baudrate\"=dword:000012c0\n"), std::string::npos);
    EXPECT_NE(text.find("\"Blob\"=hex:01,02,ff\n"), std::string::npos);
    // The empty value name is written as @ under the ClassesRoot hive name.
    EXPECT_NE(text.find("[HKEY_CLASSES_ROOT\\.tur]\n@=\"turfile\"\n"), std::string::npos);
}

TEST(Registry, NamesAreCaseInsensitiveAndKeepTheirCase) {
    Registry reg;
    reg.setDword(HKey::LocalMachine, "Software\\A", "Value", 1);
    // The second call finds the same key and value despite the different case, so it overwrites 1
    // with 2. The names keep the spelling from when they were first created.
    reg.setDword(HKey::LocalMachine, "SOFTWARE\\a", "VALUE", 2);
    EXPECT_EQ(reg.subkeys(HKey::LocalMachine, "software"), std::vector<std::string>{"A"});
    auto values = reg.values(HKey::LocalMachine, "software\\A");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "Value");
    EXPECT_EQ(values[0].dword, 2u);
}

TEST(Registry, KeysAndValuesCanBeEnumeratedAndDeleted) {
    Registry reg;
    // createKey makes every missing level, so S\K\Tour exists as a parent of one and two.
    reg.createKey(HKey::LocalMachine, "S\\K\\Tour\\one");
    reg.setString(HKey::LocalMachine, "S\\K\\Tour\\two", "Filename", "\\a.tur");
    reg.setDword(HKey::LocalMachine, "S\\K", "x", 1);
    reg.setDword(HKey::LocalMachine, "S\\K", "y", 2);
    EXPECT_EQ(reg.subkeys(HKey::LocalMachine, "S\\K\\Tour"), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(reg.deleteValue(HKey::LocalMachine, "S\\K", "x"));
    // The value is already gone, so the second delete finds nothing and returns false.
    EXPECT_FALSE(reg.deleteValue(HKey::LocalMachine, "S\\K", "x"));
    EXPECT_EQ(reg.values(HKey::LocalMachine, "S\\K").size(), 1u);
    // Deleting a key removes its whole subtree, including the value-bearing two, but leaves the
    // parent S\K in place.
    EXPECT_TRUE(reg.deleteKey(HKey::LocalMachine, "S\\K\\Tour"));
    EXPECT_FALSE(reg.keyExists(HKey::LocalMachine, "S\\K\\Tour\\two"));
    EXPECT_FALSE(reg.deleteKey(HKey::LocalMachine, "S\\K\\Tour"));
    EXPECT_TRUE(reg.keyExists(HKey::LocalMachine, "S\\K"));
    // A value of another type does not answer as a string or a word.
    EXPECT_EQ(reg.getString(HKey::LocalMachine, "S\\K", "y"), std::nullopt);
    // A value cannot sit directly on a hive root, so an empty key path is refused.
    EXPECT_FALSE(reg.setDword(HKey::LocalMachine, "", "rootValue", 1));
}

TEST(Registry, ParserToleratesHeadersEditsAndGarbage) {
    Registry reg;
    // Only a, wrapped and the two ClassesRoot values survive. The BOM and header line are skipped,
    // and orphan is dropped because no key has been opened yet. The bad hex, the nine-digit dword
    // (more than the eight hex digits of 32 bits), the unterminated quote and the line without =
    // are all dropped. lost falls under an unknown hive. The last line counts even without a line
    // ending.
    reg.loadText(
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
        "\"orphan\"=\"no key yet\"\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\r\n"
        "; a comment\r\n"
        "\"a\" = dword:FF\r\n"
        "\"wrapped\"=hex:01,02,\\\r\n"
        "  03,04\r\n"
        "\"bad dword\"=dword:xyz\r\n"
        "\"too long\"=dword:123456789\r\n"
        "\"unterminated=\"x\r\n"
        "no equals sign\r\n"
        "[HKEY_NOWHERE\\Y]\r\n"
        "\"lost\"=\"value\"\r\n"
        "[HKEY_CLASSES_ROOT\\.tur]\r\n"
        "@=\"turfile\"\r\n"
        "\"Content Type\"=\"map/tour\"");
    EXPECT_EQ(reg.values(HKey::LocalMachine, "SOFTWARE\\X").size(), 2u);
    // dword text is hex, so FF reads as 255, and spaces around = are accepted.
    EXPECT_EQ(reg.getDword(HKey::LocalMachine, "SOFTWARE\\X", "a"), 255u);
    // A trailing backslash continues a hex list on the next line, and that line's leading spaces
    // are ignored.
    EXPECT_EQ(reg.getBinary(HKey::LocalMachine, "SOFTWARE\\X", "wrapped"), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(reg.getString(HKey::ClassesRoot, ".tur", ""), "turfile");
    EXPECT_EQ(reg.getString(HKey::ClassesRoot, ".tur", "Content Type"), "map/tour");
    // Values under the unknown hive land in no other hive either.
    EXPECT_FALSE(reg.keyExists(HKey::LocalMachine, "Y"));
}

TEST(Registry, BatchWritesTheFileOnceAtTheEnd) {
    TempDir dir;
    std::string file = dir.file("r.reg");
    Registry reg(file);
    {
        Registry::Batch batch(reg);
        reg.setDword(HKey::LocalMachine, "S", "a", 1);
        // Inside the Batch nothing has been saved yet, so the file has not even been created.
        EXPECT_FALSE(FileExists(file));
        reg.setDword(HKey::LocalMachine, "S", "b", 2);
    }
    // The end of the Batch wrote both values in a single save.
    EXPECT_EQ(Registry(file).getDword(HKey::LocalMachine, "S", "b"), 2u);
}

TEST(Registry, ThreadsWritingAtOnceLoseNothing) {
    TempDir dir;
    std::string file = dir.file("r.reg");
    Registry reg(file);
    std::vector<std::thread> threads;
    // Four threads write 50 values each into separate keys of one shared Registry. Each save must
    // still carry every value the other threads set before it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                reg.setDword(HKey::LocalMachine, "S\\T" + std::to_string(t), "v" + std::to_string(i), i);
        });
    for (auto& th : threads) th.join();
    Registry again(file);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(again.values(HKey::LocalMachine, "S\\T" + std::to_string(t)).size(), 50u);
}

// A second process reads the file over and over while this one rewrites it:
// every read must be one complete version (it always ends with the marker key).
TEST(Registry, AReaderProcessNeverSeesATornFile) {
    TempDir dir;
    std::string file = dir.file("r.reg");
    Registry reg(file);
    // A 20000-byte value makes each save large, so a reader would catch a partly written file if
    // saves rewrote it in place.
    std::string big(20000, 'x');
    reg.setString(HKey::LocalMachine, "S", "big", big);
    reg.setDword(HKey::LocalMachine, "Z", "end", 0);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child only reads. Exit code 2 means the file was unreadable, 3 means big had the wrong
    // size, and 4 means the marker was missing.
    if (child == 0) {
        for (int i = 0; i < 300; ++i) {
            auto text = ReadWholeFile(file);
            if (!text) _exit(2);
            Registry probe;
            probe.loadText(*text);
            if (probe.getString(HKey::LocalMachine, "S", "big")->size() != big.size()) _exit(3);
            if (!probe.getDword(HKey::LocalMachine, "Z", "end")) _exit(4);
        }
        _exit(0);
    }
    // 199 rounds of two saves each run against the child's 300 reads.
    for (uint32_t i = 1; i < 200; ++i) {
        reg.setString(HKey::LocalMachine, "S", "big", std::string(20000, static_cast<char>('a' + i % 26)));
        reg.setDword(HKey::LocalMachine, "Z", "end", i);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // No temporary files are left behind.
    int files = 0;
    // r.reg itself accounts for the expected count of 1.
    for (auto& e : fs::directory_iterator(dir.path)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(Registry, AnUnwritableFileIsReportedAndTheValueStaysInMemory) {
    // /proc does not allow creating the folder, so every save to this path fails.
    Registry reg("/proc/trek-no-such-dir/r.reg");
    EXPECT_FALSE(reg.setDword(HKey::LocalMachine, "S", "a", 1));
    // Even after the failed save, the value is still readable from memory.
    EXPECT_EQ(reg.getDword(HKey::LocalMachine, "S", "a"), 1u);
}

// Two programs hold the same registry file open (trekvane and trektool): each
// one's save keeps what the other wrote meanwhile, value by value.
TEST(Registry, ASaveMergesWithWhatAnotherWriterSavedMeanwhile) {
    TempDir dir;
    std::string file = dir.file("r.reg");
    {
        Registry seed(file);
        Registry::Batch batch(seed);
        seed.setString(HKey::LocalMachine, kKey, "COM Port", "COM5:");
        seed.setDword(HKey::LocalMachine, kKey, "Baudrate", 4800);
        seed.setDword(HKey::LocalMachine, kKey, "cfg1", 1);
        seed.setDword(HKey::LocalMachine, kKey, "scale", 8600);
        seed.setString(HKey::LocalMachine, "SOFTWARE\\Old", "x", "y");
    }
    Registry program(file);
    Registry tool(file);

    // Different values: both survive, whoever saves last.
    EXPECT_TRUE(tool.setString(HKey::LocalMachine, kKey, "COM Port", "gpsd"));
    EXPECT_TRUE(tool.deleteValue(HKey::LocalMachine, kKey, "scale"));
    EXPECT_TRUE(tool.setDword(HKey::LocalMachine, "SOFTWARE\\Tool", "n", 7));
    EXPECT_TRUE(program.setDword(HKey::LocalMachine, kKey, "Baudrate", 9600));
    // program saves after tool, yet tool's COM Port, its deletion of scale and its new
    // SOFTWARE\Tool key all stay in the file. program's own deletion of SOFTWARE\Old also holds.
    EXPECT_TRUE(program.deleteKey(HKey::LocalMachine, "SOFTWARE\\Old"));

    Registry after(file);
    EXPECT_EQ(after.getString(HKey::LocalMachine, kKey, "COM Port"), "gpsd");
    EXPECT_EQ(after.getDword(HKey::LocalMachine, kKey, "Baudrate"), 9600u);
    EXPECT_EQ(after.getDword(HKey::LocalMachine, kKey, "cfg1"), 1u);
    EXPECT_EQ(after.getDword(HKey::LocalMachine, kKey, "scale"), std::nullopt) << "a deleted value came back";
    EXPECT_FALSE(after.keyExists(HKey::LocalMachine, "SOFTWARE\\Old")) << "a deleted key came back";
    EXPECT_EQ(after.getDword(HKey::LocalMachine, "SOFTWARE\\Tool", "n"), 7u);
    // The saving program now sees the other's values too.
    EXPECT_EQ(program.getString(HKey::LocalMachine, kKey, "COM Port"), "gpsd");
    EXPECT_EQ(program.getDword(HKey::LocalMachine, kKey, "scale"), std::nullopt);

    // The same value: the last writer wins, in either order.
    tool.setDword(HKey::LocalMachine, kKey, "cfg1", 2);
    program.setDword(HKey::LocalMachine, kKey, "cfg1", 3);
    // tool wrote 2 first and program wrote 3 second, so the later save wins.
    EXPECT_EQ(Registry(file).getDword(HKey::LocalMachine, kKey, "cfg1"), 3u);
    program.setString(HKey::LocalMachine, kKey, "COM Port", "tcp:gps:10110");
    tool.deleteValue(HKey::LocalMachine, kKey, "COM Port");
    // Here the delete comes last, so it wins over program's earlier set.
    EXPECT_EQ(Registry(file).getString(HKey::LocalMachine, kKey, "COM Port"), std::nullopt);

    // Changes held back by a Batch are replayed on the file's content when it ends.
    {
        Registry::Batch batch(program);
        // The three changes to latitude stay in memory only. When the batch ends they are replayed
        // in order, so the final value is 1.
        program.setDword(HKey::LocalMachine, kKey, "latitude", 84014881);
        program.deleteValue(HKey::LocalMachine, kKey, "latitude");
        program.setDword(HKey::LocalMachine, kKey, "latitude", 1);
        tool.setDword(HKey::LocalMachine, kKey, "longitude", 20204016);
        program.reload();  // the other's value shows, the unsaved one stays
        EXPECT_EQ(program.getDword(HKey::LocalMachine, kKey, "longitude"), 20204016u);
        EXPECT_EQ(program.getDword(HKey::LocalMachine, kKey, "latitude"), 1u);
    }
    Registry last(file);
    EXPECT_EQ(last.getDword(HKey::LocalMachine, kKey, "latitude"), 1u);
    EXPECT_EQ(last.getDword(HKey::LocalMachine, kKey, "longitude"), 20204016u);
    // Baudrate 9600 from the earlier save survives, because the replay applies only the held
    // changes over the file's content.
    EXPECT_EQ(last.getDword(HKey::LocalMachine, kKey, "Baudrate"), 9600u);

    // A cleared registry replaces the file whole at its next write.
    tool.clear();
    tool.setDword(HKey::LocalMachine, "S", "only", 1);
    // The file holds only the REGEDIT4 header, a blank line and the one new key. Everything the
    // seed, program and tool wrote before is gone.
    EXPECT_EQ(Registry(file).toText(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\S]\n\"only\"=dword:00000001\n");
}

// Processes saving at the same moment take turns on the file's lock: every
// value each of them wrote is in the file at the end.
TEST(Registry, ProcessesSavingAtOnceLoseNothing) {
    TempDir dir;
    std::string file = dir.file("r.reg");
    constexpr int kProcesses = 3, kValues = 40;
    std::vector<pid_t> children;
    // Three forked processes each write 40 values into their own key, one save per value.
    for (int p = 0; p < kProcesses; ++p) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Any failed save ends the child with status 2, which fails the status check below.
            Registry reg(file);
            for (int i = 0; i < kValues; ++i)
                if (!reg.setDword(HKey::LocalMachine, "S\\P" + std::to_string(p), "v" + std::to_string(i), i))
                    _exit(2);
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // All 120 values are in the file, so each save merged in what the others had saved.
    Registry again(file);
    for (int p = 0; p < kProcesses; ++p)
        EXPECT_EQ(again.values(HKey::LocalMachine, "S\\P" + std::to_string(p)).size(), size_t(kValues)) << p;
}
