/*
 * POSIX file helpers: atomic whole-file writes, size-capped whole-file reads, an flock-based lock
 * for read-modify-write cycles, and renames and moves that never replace an existing target.
 * ParentOf, Fail and WriteAll are the shared building blocks. Fail turns errno into the optional
 * error text and returns false, so callers can `return Fail(...)`. Anything that must survive a
 * crash takes the same path: write the data under a temporary name beside its target, fsync it,
 * rename it into place, then fsync the folder so the rename itself is on disk.
 */
#include "platform/core/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>

namespace trek::platform {

namespace {

// Examples: "a/b" -> "a", "/x" -> "/", "name" -> ".", "a/b/" -> "a/b". A result is never empty, so
// it can always be passed to mkdir, open or stat as a folder.
std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Reads errno when called, so it has to run before any other system call that may change errno;
// that is why the error paths below call Fail before close or unlink. Always returns false.
bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

// write may take fewer bytes than offered, so the loop resumes at `done`; an EINTR retries the
// same remainder instead of failing.
bool WriteAll(int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Recursive, like mkdir -p: the missing parent is created first, then this folder. The `parent !=
// path` test ends the recursion at "/" and ".", whose ParentOf is themselves. EEXIST counts as
// success, so a folder created at the same moment by another process is not an error.
bool MakeDirectories(const std::string& path) {
    if (path.empty()) return false;
    if (DirectoryExists(path)) return true;
    std::string parent = ParentOf(path);
    if (parent != path && !DirectoryExists(parent) && !MakeDirectories(parent)) return false;
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// fd_ stays -1 unless a lock is taken. Any open failure, or a flock error other than EINTR, gives
// up and leaves it unlocked.
FileUpdateLock::FileUpdateLock(const std::string& path) {
    if (!MakeDirectories(ParentOf(path))) return;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return;
        int rc;
        while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat held, current;
        // After the wait, the device and inode of the locked descriptor are compared with whatever
        // `path` names now. If a writer has renamed a new file into place, this lock sits on the
        // old, unlinked inode and would not exclude the next process, so the loop reopens and
        // locks again, up to 1000 times.
        if (rc == 0 && ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &current) == 0 &&
            held.st_dev == current.st_dev && held.st_ino == current.st_ino) {
            fd_ = fd;
            return;
        }
        // Replaced (or removed) while waiting: lock the file that is there now.
        ::close(fd);
        // Only a failed flock ends the loop here; a replaced or vanished file goes round again.
        if (rc != 0) return;
    }
}

FileUpdateLock::~FileUpdateLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

// On every failure the temporary file is removed and `path` keeps its old content.
bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error) {
    static std::atomic<unsigned> counter{0};
    std::string dir = ParentOf(path);
    if (!MakeDirectories(dir)) return Fail(error, "cannot create folder " + dir);
    // The pid plus a process-wide counter keep concurrent writers from sharing a temporary file,
    // e.g. "/d/reg.reg.tmp.4242.7". Placing it beside `path` keeps it on the same file system,
    // which rename needs.
    std::string temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(error, "cannot create " + temp);
    // The fsync comes before the rename; otherwise the rename could reach the disk before the
    // data, and a crash would leave an empty or partial file at `path`.
    if (!WriteAll(fd, data) || ::fsync(fd) != 0) {
        Fail(error, "cannot write " + temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // close can report a write error the kernel deferred, so its result counts as well.
    if (::close(fd) != 0) {
        Fail(error, "cannot write " + temp);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        Fail(error, "cannot rename to " + path);
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// The loop reads to end of file instead of trusting st_size, and checks the cap before each
// append, so a file that grows while being read still stops at maxBytes. Exactly maxBytes is
// accepted. An empty file gives "", not nullopt; a folder, FIFO or device gives nullopt.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        if (out.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// Steps in order: each byte is mapped, then ".." runs are collapsed, then leading blanks and dots
// are dropped, then the length is cut. Example: "../a:b" -> ".._a_b" -> "__a_b". Bytes of 0x80 and
// up pass unchanged, so UTF-8 text survives.
std::string SafeFileName(std::string_view typed) {
    std::string out;
    for (char c : typed) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            out += '_';
        else
            out += c;
    }
    // The search restarts after each replacement, so longer runs shrink step by step: "...." ->
    // "_.." -> "__".
    for (size_t at; (at = out.find("..")) != std::string::npos;) out.replace(at, 2, "_");
    size_t b = out.find_first_not_of(" .");
    if (b == std::string::npos) return {};
    out.erase(0, b);
    // out[200] exists because the size is above 200. The cut walks back over UTF-8 continuation
    // bytes (10xxxxxx), so it falls just before the lead byte of a character that would straddle
    // the limit.
    if (out.size() > 200) {
        size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

std::optional<StorageSpace> QueryStorageSpace(const std::string& path) {
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) != 0) return std::nullopt;
    // f_blocks and f_bavail count in units of f_frsize; f_bsize is used when a file system reports
    // 0. f_bavail leaves out the blocks reserved for the superuser, and the products are taken in
    // 64 bits.
    const uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    return StorageSpace{uint64_t(fs.f_blocks) * unit, uint64_t(fs.f_bavail) * unit};
}

namespace {

// fsync on a folder makes its entries durable (renames, links, unlinks); failures are ignored, as
// they are in WriteFileAtomic.
void SyncFolder(const std::string& dir) {
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// rename(2) that never replaces: renameat2 where the file system knows the
// flag, else a hard link (which fails on an existing name) and an unlink.
int RenameExclusive(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    // RENAME_NOREPLACE refuses an existing target atomically with EEXIST. Only EINVAL and ENOSYS,
    // meaning the file system or kernel lacks the flag, fall through to the link path. Every other
    // errno, EXDEV included, goes back to the caller unchanged, and MoveFile depends on seeing
    // EXDEV.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return -1;
    if (S_ISDIR(st.st_mode)) {
        // Folders cannot be linked; check and rename (a race here only concerns folders).
        if (::lstat(to.c_str(), &st) == 0) {
            errno = EEXIST;
            return -1;
        }
        return ::rename(from.c_str(), to.c_str());
    }
    // link fails with EEXIST when `to` exists, which gives the no-replace check atomically; until
    // the unlink, both names refer to one inode.
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    if (::unlink(from.c_str()) != 0) {
        // The cleanup unlink would overwrite errno, and the caller's message has to report the
        // first failure.
        const int saved = errno;
        ::unlink(to.c_str());
        errno = saved;
        return -1;
    }
    return 0;
}

// Copies an open file's bytes to a new file and flushes it; false leaves nothing behind.
bool CopyToNew(int in, const std::string& temp, mode_t mode, std::string* error) {
    // O_EXCL never reuses an existing name. `mode & 0777` keeps the permission bits of st_mode and
    // drops the file-type and set-id bits.
    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
    if (out < 0) return Fail(error, "cannot create " + temp);
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = Fail(error, "cannot read the file to move");
            break;
        }
        if (n == 0) break;
        if (!WriteAll(out, std::string_view(buf, static_cast<size_t>(n)))) {
            ok = Fail(error, "cannot write " + temp);
            break;
        }
    }
    if (ok && ::fsync(out) != 0) ok = Fail(error, "cannot write " + temp);
    // A close error is recorded only when nothing failed before, so the first failure's message
    // stays in `error`.
    if (::close(out) != 0 && ok) ok = Fail(error, "cannot write " + temp);
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

// The target folder is synced, and the source folder too when it differs, because an entry left
// it.
bool RenameNoReplace(const std::string& from, const std::string& to, std::string* error) {
    if (RenameExclusive(from, to) != 0) return Fail(error, "cannot rename " + from + " to " + to);
    SyncFolder(ParentOf(to));
    if (ParentOf(to) != ParentOf(from)) SyncFolder(ParentOf(from));
    return true;
}

bool MoveFile(const std::string& from, const std::string& to, std::string* error) {
    if (RenameExclusive(from, to) == 0) {
        SyncFolder(ParentOf(to));
        SyncFolder(ParentOf(from));
        return true;
    }
    // errno still holds RenameExclusive's reason. Only EXDEV, another file system, goes on to the
    // copy path.
    if (errno != EXDEV) return Fail(error, "cannot move " + from + " to " + to);
    // Another file system: a complete, flushed copy under a temporary name first.
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(error, "cannot open " + from);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        // Set so that the message carries a reason for any non-regular source.
        errno = EISDIR;
        return Fail(error, "cannot move " + from);
    }
    struct stat existing {};
    // This is an early refusal; the exclusive rename below still refuses if `to` appears while the
    // copy runs.
    if (::lstat(to.c_str(), &existing) == 0) {
        ::close(in);
        errno = EEXIST;
        return Fail(error, "cannot move " + from + " to " + to);
    }
    static std::atomic<unsigned> counter{0};
    const std::string temp = to + ".part." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    const bool copied = CopyToNew(in, temp, st.st_mode, error);
    ::close(in);
    if (!copied) return false;
    if (RenameExclusive(temp, to) != 0) {
        Fail(error, "cannot move " + from + " to " + to);
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(ParentOf(to));
    // The copy is in place and synced. If the source cannot be removed, the copy at `to` is
    // deleted again, so only the source remains.
    if (::unlink(from.c_str()) != 0) {
        // Both copies exist now; keep the source as it was and take the copy back.
        Fail(error, "cannot remove " + from);
        ::unlink(to.c_str());
        SyncFolder(ParentOf(to));
        return false;
    }
    SyncFolder(ParentOf(from));
    return true;
}

}  // namespace trek::platform
