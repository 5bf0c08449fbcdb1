#pragma once
// Small file helpers shared by everything that stores data.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trek::platform {

// Writes `data` to a temporary file next to `path`, flushes it to disk and
// renames it into place, so that a reader sees either the old or the new file.
// Creates missing parent folders.
bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr);

// The whole file, or nothing when it cannot be read or is larger than maxBytes.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes = size_t(1) << 30);

// An exclusive lock (flock) on `path` for a read-modify-write that ends in
// WriteFileAtomic, so that two processes updating the same file take turns.
// Creates the file (empty) and its folders when missing. The rename of a
// writer that held the lock replaces the file, so after waiting the lock is
// taken again until it holds the file that is at `path` now.
class FileUpdateLock {
public:
    explicit FileUpdateLock(const std::string& path);
    ~FileUpdateLock();
    FileUpdateLock(const FileUpdateLock&) = delete;
    FileUpdateLock& operator=(const FileUpdateLock&) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

bool FileExists(const std::string& path);      // a regular file (or link to one)
bool DirectoryExists(const std::string& path);
bool MakeDirectories(const std::string& path);  // like mkdir -p
bool RemoveFile(const std::string& path);

// A name the user typed made safe as one file name: path separators, "..",
// control characters and the characters the handheld's file system refuses
// become "_", leading spaces and dots go, and it is cut to 200 bytes (never
// inside a character). Empty when nothing usable is left.
std::string SafeFileName(std::string_view typed);

// Size and free space of the file system that holds `path` (free: what an
// ordinary user may still write). nullopt when it cannot be asked.
struct StorageSpace {
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
};
std::optional<StorageSpace> QueryStorageSpace(const std::string& path);

// Renames a file or folder within one file system. Refuses when `to` exists,
// so that nothing is ever overwritten; false with the reason in `error`.
bool RenameNoReplace(const std::string& from, const std::string& to, std::string* error = nullptr);

// Moves a regular file to `to`, also onto another file system: there it is
// copied to a temporary name beside `to`, flushed to disk, renamed into place
// (refusing an existing `to`), and only then is the source removed. On any
// failure the source is left as it was and no part of the copy remains.
bool MoveFile(const std::string& from, const std::string& to, std::string* error = nullptr);

}  // namespace trek::platform
