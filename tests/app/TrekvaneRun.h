/*
 * Runs the trekvane binary as a child process inside a temporary directory that holds its device
 * root, registry file, trace file, runtime folder and a fake backlight device, then lets tests
 * read back what the run left behind. A test builds a Trekvane, may call seed to write the
 * registry, calls start with a script, and then polls with waitForTrace or blocks in wait before
 * reading traceLines, traceTime, count or errors. Only the scripted child from start is tracked in
 * pid_; runOnce spawns and reaps its own process and leaves pid_ alone. Both go through spawn,
 * which gives each child an environment pointing into this directory. The destructor kills a
 * still-running scripted child and then deletes the whole directory.
 */
#pragma once
// Runs the real trekvane headless in a scratch device root, registry and
// runtime folder, and reads back what it did (its trace, stderr, registry).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The process environment, which spawn copies as the base of every child's environment.
extern char** environ;

namespace trek::testing {

namespace fs = std::filesystem;

// Reads the whole file in binary mode; a file that does not exist yet gives an empty string, so
// waitForTrace and the trace readers can poll before the child has written anything.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncates the file and writes text; a failure to open is not reported.
inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// One scratch world: device root, registry, runtime folder (handover socket).
class Trekvane {
public:
    // mkdtemp replaces the XXXXXX in tmpl in place and returns that buffer, so dir_ copies the
    // unique name before tmpl goes out of scope.
    Trekvane() {
        char tmpl[] = "/tmp/trekvane-test-XXXXXX";
        dir_ = mkdtemp(tmpl);
        fs::create_directories(dir_ + "/root");
        fs::create_directories(dir_ + "/run");
        // A backlight device of our own, so that no test dims a real screen.
        fs::create_directories(dir_ + "/screen");
        // A maximum of 100 and a current value of 40 give the child a known starting level on the
        // fake device.
        WriteFile(dir_ + "/screen/max_brightness", "100\n");
        WriteFile(dir_ + "/screen/brightness", "40\n");
    }
    // The child is killed first so that nothing writes into the directory while remove_all runs;
    // the error_code overload keeps a failed removal from throwing out of the destructor.
    ~Trekvane() {
        stop();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    const std::string& dir() const { return dir_; }
    std::string registry() const { return dir_ + "/registry.reg"; }
    std::string trace() const { return dir_ + "/trace.txt"; }
    std::string backlight() const { return dir_ + "/screen"; }
    // Only the scripted run's stderr; runOnce writes to stderr2.txt, which this does not read.
    std::string errors() const { return ReadFile(dir_ + "/stderr.txt"); }

    // Settings key values in registry-file form ("\"cfg2\"=dword:00000001").
    // cfg2 is set so that the first-start dialog stays away.
    void seed(const std::vector<std::string>& values) {
        // The header and key section are always written with the two default values first; caller
        // lines are appended inside that same section.
        std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrafen\\Trekvane]\n\"cfg2\"=dword:00000001\n\"LAN\"=\"\"\n";
        for (const auto& v : values) text += v + "\n";
        WriteFile(registry(), text);
    }

    // Starts trekvane with a script (lines) and extra arguments.
    void start(const std::vector<std::string>& script, std::vector<std::string> extra = {},
               std::vector<std::string> env = {}) {
        // Every start writes a new numbered script file (script0.txt, script1.txt, ...), so
        // earlier scripts stay on disk and are not overwritten.
        std::string scriptFile = dir_ + "/script" + std::to_string(runs_++) + ".txt";
        std::string text;
        for (const auto& l : script) text += l + "\n";
        // A run ends when its script is done; this keeps a last "wait" in force.
        text += "command 0\n";
        WriteFile(scriptFile, text);
        // TREK_BIN_DIR must be defined at compile time as the folder holding the binary; extra
        // arguments follow the fixed ones on the command line.
        std::vector<std::string> args = {std::string(TREK_BIN_DIR) + "/trekvane", "--headless", "--root", dir_ + "/root",
                                         "--registry", registry(), "--oem", "Test Device", "--trace", trace(),
                                         "--script", scriptFile};
        args.insert(args.end(), extra.begin(), extra.end());
        // pid_ becomes -1 when posix_spawn fails, and wait then returns -1 at once.
        pid_ = spawn(args, env);
    }

    // A second process in the same world (no script): returns its exit code.
    int runOnce(std::vector<std::string> extra, int timeoutMs = 20000) {
        // Same root and registry as the scripted run, but its trace goes to trace2.txt, so trace()
        // and the readers built on it do not see this process.
        std::vector<std::string> args = {std::string(TREK_BIN_DIR) + "/trekvane", "--headless", "--root", dir_ + "/root",
                                         "--registry", registry(), "--trace", dir_ + "/trace2.txt"};
        args.insert(args.end(), extra.begin(), extra.end());
        // stderr goes to stderr2.txt so errors() keeps the scripted run's output; stdout shares
        // the appended stdout.txt.
        pid_t pid = spawn(args, {}, "/stderr2.txt");
        return waitFor(pid, timeoutMs);
    }

    // Exit code, or -1 when it had to be killed.
    int wait(int timeoutMs = 60000) {
        // waitFor has reaped the child whether it exited or was killed, so pid_ is cleared in
        // every case and stop or the destructor never signal a pid that is no longer ours.
        int rc = waitFor(pid_, timeoutMs);
        pid_ = -1;
        return rc;
    }

    // Rereads the whole trace every 20 ms, so text may match anywhere in the file, even across a
    // line break; returns false once timeoutMs has passed without a match.
    bool waitForTrace(const std::string& text, int timeoutMs = 20000) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (ReadFile(trace()).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The trace without the leading milliseconds.
    std::vector<std::string> traceLines() const {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(trace()));
        for (std::string l; std::getline(in, l);) {
            // Everything up to the first space is taken as the timestamp; a line with no space is
            // kept whole.
            size_t sp = l.find(' ');
            lines.push_back(sp == std::string::npos ? l : l.substr(sp + 1));
        }
        return lines;
    }
    // Milliseconds of the first trace line containing text (-1: none).
    long traceTime(const std::string& text) const {
        // std::stol reads the number at the start of the raw line and throws if the matching line
        // does not begin with one.
        std::istringstream in(ReadFile(trace()));
        for (std::string l; std::getline(in, l);)
            if (l.find(text) != std::string::npos) return std::stol(l);
        return -1;
    }
    // Compares whole timestamp-stripped lines, so line must equal all the text after the
    // milliseconds; a substring does not count.
    int count(const std::string& line) const {
        int n = 0;
        for (const auto& l : traceLines()) n += l == line;
        return n;
    }

    // SIGKILL ends the child without any cleanup of its own, and waitpid reaps it so no zombie
    // remains; a second call does nothing because pid_ is reset.
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                const std::string& errName = "/stderr.txt") {
        std::vector<std::string> env;
        // Starts from the test's own environment but drops any inherited XDG_RUNTIME_DIR and every
        // TREKVANE_ variable, so settings of the shell running the tests do not reach the child.
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 || entry.rfind("TREKVANE_", 0) == 0) continue;
            env.push_back(entry);
        }
        // The runtime folder is this world's run directory, so children of separate Trekvane
        // objects never share a handover socket.
        env.push_back("XDG_RUNTIME_DIR=" + dir_ + "/run");
        bool ownBacklight = false;
        // The fake backlight is added only when the caller passes no TREKVANE_BACKLIGHT of its
        // own; caller entries are appended after all others.
        for (const auto& e : extraEnv) ownBacklight |= e.rfind("TREKVANE_BACKLIGHT=", 0) == 0;
        if (!ownBacklight) env.push_back("TREKVANE_BACKLIGHT=" + dir_ + "/screen");
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        // argv and envp point into args and env, so both must outlive the posix_spawn call;
        // const_cast is needed because posix_spawn takes arrays of non-const char pointers.
        std::vector<char*> argv, envp;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string out = dir_ + "/stdout.txt", err = dir_ + errName;
        // stdout is appended across all runs in one file, while stderr is truncated at each spawn,
        // so it holds only the latest process writing to that name.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        // argv[0] is used as a path and not looked up in PATH; on failure pid is set to -1 so
        // callers see a single failure value.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Polls with WNOHANG every 10 ms until the deadline. A normal exit returns the exit status,
    // death by a signal returns 128 plus its number (SIGKILL, 9, gives 137), and a timeout kills
    // and reaps the child and returns -1; a pid of 0 or below returns -1 without waiting.
    static int waitFor(pid_t pid, int timeoutMs) {
        if (pid <= 0) return -1;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }

    // Scratch directory made by the constructor; every path handed to a child lies under it.
    std::string dir_;
    // Pid of the scripted child from start, or -1 when none is tracked.
    pid_t pid_ = -1;
    // Number of start calls so far, used to number the script files.
    int runs_ = 0;
};

}  // namespace trek::testing
