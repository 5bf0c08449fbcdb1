/*
 * Lets a second start of the program pass its command line to the instance already running, over a
 * Unix stream socket. The sender's handOver connects, writes a little-endian header and the UTF-16
 * bytes, then waits for a one-byte acknowledgement. The running instance's listen binds the socket
 * and starts a thread. On it, serve accepts one connection at a time and receive posts each
 * message to the UI loop. stop wakes that thread through a pipe and joins it before closing the
 * descriptors it reads. listen calls stop first, so listening again replaces the old socket.
 */
#include "platform/gui/InstanceHandover.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/gui/GuiMessages.h"
#include "platform/core/Text.h"

namespace trek::platform {
namespace {

// Rejects a path that leaves no room for the terminating zero in sun_path. The memset zeroes the
// rest of the address.
bool FillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int Connect(const std::string& path) {
    sockaddr_un addr;
    if (!FillAddress(path, addr)) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads exactly n bytes, waiting at most timeoutMs for each piece.
bool ReadAll(int fd, uint8_t* out, size_t n, int timeoutMs) {
    while (n > 0) {
        pollfd p{fd, POLLIN, 0};
        // The timeout covers each wait, not the whole read, so a slow sender can take longer in
        // total. A read of 0 means the peer closed and fails the read.
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        ssize_t got = read(fd, out, n);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            return false;
        }
        out += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t n) {
    while (n > 0) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        ssize_t put = send(fd, data, n, MSG_NOSIGNAL);
        if (put <= 0) {
            if (put < 0 && errno == EINTR) continue;
            return false;
        }
        data += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

// Little-endian, so 300 is written as 2C 01 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The top byte is widened first because shifting a promoted int left by 24 could reach its sign
// bit.
uint32_t GetU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

}  // namespace

std::string InstanceHandover::runtimeFolder(std::string* error) {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    // This folder is returned as it is, without the checks below.
    if (dir && *dir) return dir;
    // A fixed name in /tmp could be made by anyone first; a private folder,
    // checked after it is made, cannot be taken over.
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/trekvane-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = folder + ": " + std::strerror(errno);
        return {};
    }
    struct stat st;
    // lstat does not follow links, so a symbolic link standing in place of the folder fails
    // S_ISDIR. Any group or other permission bit also refuses the folder.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0) {
        if (error) *error = folder + " is not a folder of this user that only the user may enter";
        return {};
    }
    return folder;
}

std::string InstanceHandover::socketPath(const std::string& title, const std::string& identity, std::string* error) {
    std::string name;
    // Characters other than letters, digits, '-', '_' and '.' become '_', so "My App" gives
    // "My_App".
    for (char c : title) name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
    // An empty name, or one starting with a dot, gets a leading underscore, so "" becomes "_" and
    // ".x" becomes "_.x".
    if (name.empty() || name[0] == '.') name = "_" + name;
    if (!identity.empty()) {
        // FNV-1a: short, stable across runs and builds.
        uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : identity) hash = (hash ^ c) * 1099511628211ull;
        char hex[20];
        // The buffer holds the dash, 16 hex digits and the terminating zero.
        std::snprintf(hex, sizeof hex, "-%016llx", static_cast<unsigned long long>(hash));
        name += hex;
    }
    const std::string folder = runtimeFolder(error);
    return folder.empty() ? std::string() : folder + "/" + name + ".instance";
}

std::vector<uint8_t> InstanceHandover::encodeCommandLine(const std::string& commandLine) {
    std::vector<uint8_t> bytes;
    // An empty line travels as no bytes at all, not even a terminator.
    if (commandLine.empty()) return bytes;
    std::u16string wide = Utf8ToUtf16(commandLine);
    wide.push_back(0);
    // Each unit goes low byte first. "ab" becomes 61 00 62 00 00 00, six bytes, which is (2 + 1) *
    // 2.
    for (char16_t c : wide) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

std::string InstanceHandover::decodeCommandLine(const std::vector<uint8_t>& bytes) {
    std::u16string wide;
    // Decoding stops at the first zero unit, and a trailing odd byte is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (c == 0) break;
        wide.push_back(c);
    }
    return Utf16ToUtf8(wide);
}

bool InstanceHandover::handOver(const std::string& title, const std::string& commandLine, uint32_t dwData,
                                const std::string& identity) {
    // An empty socket path makes Connect fail, so without a usable folder no handover happens.
    int fd = Connect(socketPath(title, identity));
    if (fd < 0) return false;
    std::vector<uint8_t> bytes = encodeCommandLine(commandLine);
    if (bytes.size() > kMaxBytes) bytes.resize(0);  // the receiver would refuse it; hand over the bare request
    std::vector<uint8_t> message;
    PutU32(message, dwData);
    PutU32(message, static_cast<uint32_t>(bytes.size()));
    message.insert(message.end(), bytes.begin(), bytes.end());
    uint8_t ack = 0;
    // True only when the receiver answers 1. A refusal, a closed connection or five seconds of
    // silence all count as not handed over.
    bool ok = WriteAll(fd, message.data(), message.size()) && ReadAll(fd, &ack, 1, 5000) && ack == 1;
    close(fd);
    return ok;
}

bool InstanceHandover::listen(const std::string& title, MessageLoop& loop, WindowId window, std::string* error,
                              const std::string& identity) {
    stop();
    // fail closes only the listening socket and sets it to -1. So when another instance owns the
    // path, stop and the destructor do not unlink that instance's socket.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        if (listenFd_ >= 0) close(listenFd_);
        listenFd_ = -1;
        return false;
    };
    std::string why;
    path_ = socketPath(title, identity, &why);
    if (path_.empty()) return fail(why);
    sockaddr_un addr;
    if (!FillAddress(path_, addr)) return fail("socket path too long: " + path_);
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return fail(std::strerror(errno));
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EADDRINUSE) return fail(path_ + ": " + std::strerror(errno));
        // A live instance answers; a socket left behind by a crash does not and is replaced.
        int other = Connect(path_);
        if (other >= 0) {
            close(other);
            return fail("another instance is running");
        }
        unlink(path_.c_str());
        if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            return fail(path_ + ": " + std::strerror(errno));
    }
    // The stop pipe must exist before the thread starts, because serve polls its read end.
    if (::listen(listenFd_, 4) != 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) return fail(std::strerror(errno));
    // loop_ and window_ are set before the thread starts, since receive reads them from that
    // thread.
    loop_ = &loop;
    window_ = window;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void InstanceHandover::stop() {
    // The byte makes the stop pipe readable, which ends serve's poll. The join must finish before
    // the pipe and the listening socket are closed under it.
    if (thread_.joinable()) {
        uint8_t one = 1;
        (void)!write(stopPipe_[1], &one, 1);
        thread_.join();
    }
    for (int& fd : stopPipe_)
        if (fd >= 0) close(fd), fd = -1;
    // The socket file is removed only while this object holds a listening socket, so a failed
    // listen removes no other instance's socket.
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
        unlink(path_.c_str());
    }
}

void InstanceHandover::serve() {
    for (;;) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // Waits without limit for a connection or the stop byte. When both are ready, the stop
        // byte wins.
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Connections are handled one after another on this thread, each bounded by receive's
        // two-second waits.
        receive(fd);
        close(fd);
    }
}

void InstanceHandover::receive(int fd) {
    uint8_t header[8];
    if (!ReadAll(fd, header, sizeof header, 2000)) return;
    auto data = std::make_shared<CopyData>();
    data->dwData = GetU32(header);
    uint32_t size = GetU32(header + 4);
    // Returning without a byte leaves the sender's ReadAll to fail once the connection closes, so
    // its handOver reports false.
    if (size > kMaxBytes) return;  // refused: the sender sees no acknowledgement
    data->data.resize(size);
    if (size && !ReadAll(fd, data->data.data(), size, 2000)) return;
    // The CopyData is shared with the posted message. A post that fails answers 0, which the
    // sender also treats as not handed over.
    uint8_t ack = loop_->post(window_, WM_COPYDATA, 0, 0, data) ? 1 : 0;
    WriteAll(fd, &ack, 1);
}

}  // namespace trek::platform
