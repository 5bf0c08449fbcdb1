/*
 * Keeps decoded tile bitmaps in a small locked memory cache and downloaded tile bytes in a per-map
 * folder on disk. The memory cache holds at most capacity entries and matches keys without regard
 * to case. When it is full, it replaces the entry with the lowest use stamp. The disk cache stores
 * each tile at "<folder>/z/x/y.png" and sets its modification time from the injected clock, so age
 * and freshness can be computed on read. It keeps the HTTP validators in a ".etag" sidecar file
 * beside the tile. Every file is written under a temporary name and then renamed into place.
 */
#include "maps/tiles/TileCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"

namespace trek {

int64_t SystemTileClock() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// ---- memory ----

TileMemoryCache::TileMemoryCache(size_t capacity) : capacity_(std::max<size_t>(1, capacity)) {}

// Counts 256-pixel tiles over twice each screen side, plus two per axis. A 480x640 screen gives
// (1280/256+2)*(960/256+2) = 7*5 = 35 entries, and negative sizes count as zero.
size_t TileMemoryCache::capacityForScreen(int screenWidth, int screenHeight) {
    const int w = std::max(0, screenWidth), h = std::max(0, screenHeight);
    return size_t(2 * h / 256 + 2) * size_t(2 * w / 256 + 2);
}

// A linear scan under the lock; a hit does not refresh the stamp, so only store counts as use.
TileBitmap TileMemoryCache::find(std::string_view key) {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_)
        if (platform::EqualsNoCase(e.key, key)) return e.bitmap;
    return nullptr;
}

void TileMemoryCache::store(std::string_view key, TileBitmap bitmap) {
    std::lock_guard lock(mutex_);
    for (Entry& e : entries_)
        if (platform::EqualsNoCase(e.key, key)) {
            e.bitmap = std::move(bitmap);
            e.stamp = nextStamp_++;
            return;
        }
    // Below capacity a new entry is appended, with its key cut to 260 characters.
    if (entries_.size() < capacity_) {
        entries_.push_back({std::string(key.substr(0, 260)), std::move(bitmap), nextStamp_++});
        return;
    }
    // When full, the entry with the smallest stamp, the one stored or replaced longest ago, is
    // overwritten.
    auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                   [](const Entry& a, const Entry& b) { return a.stamp < b.stamp; });
    *oldest = {std::string(key.substr(0, 260)), std::move(bitmap), nextStamp_++};
}

void TileMemoryCache::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

void TileMemoryCache::setCapacity(size_t capacity) {
    std::lock_guard lock(mutex_);
    capacity_ = std::max<size_t>(1, capacity);
    // Shrinking sorts the entries newest first and drops the rest; a requested capacity of 0
    // becomes 1.
    if (entries_.size() > capacity_) {
        // Keep the newest.
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.stamp > b.stamp; });
        entries_.resize(capacity_);
    }
}

size_t TileMemoryCache::capacity() const {
    std::lock_guard lock(mutex_);
    return capacity_;
}

size_t TileMemoryCache::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

// ---- disk ----

std::string TileSafeName(std::string_view name) {
    std::string out;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Control characters, DEL and both kinds of slash become '_'.
        out += (u < 32 || c == '/' || c == '\\' || u == 127) ? '_' : c;
    }
    // Each ".." becomes one '_', repeated until none remains; "a...b" gives "a_.b".
    for (size_t at; (at = out.find("..")) != std::string::npos;) out.replace(at, 2, "_");
    return out;
}

namespace {

std::string SidecarPath(const std::string& tile) { return tile + ".etag"; }

std::string ValidatorText(const TileValidators& v) {
    // One line each; a value holding a line break cannot come from a header.
    return v.etag + "\n" + v.lastModified + "\n" + std::to_string(v.lifetime) + "\n";
}

// Reads up to three lines, and missing lines stay empty. A lifetime that is not a number reads as
// 0, and a negative one is raised to 0.
TileValidators ParseValidators(std::string_view text) {
    TileValidators v;
    std::string_view lines[3];
    for (int i = 0; i < 3 && !text.empty(); ++i) {
        const size_t nl = text.find('\n');
        lines[i] = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    }
    v.etag = std::string(lines[0]);
    v.lastModified = std::string(lines[1]);
    v.lifetime = std::strtoll(std::string(lines[2]).c_str(), nullptr, 10);
    if (v.lifetime < 0) v.lifetime = 0;
    return v;
}

}  // namespace

bool WriteTileFile(const std::string& path, std::string_view bytes) {
    // No fsync: a tile is a cache entry, and thousands of them would each wait
    // for the card. The rename alone keeps a crashed program from leaving half a tile.
    if (const std::string folder = platform::PathFolder(path); !folder.empty()) platform::MakeDirectories(folder);
    // The process id and a per-process counter keep concurrent writers of the same tile from
    // sharing a temporary file.
    static std::atomic<uint32_t> counter{0};
    const std::string temp = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried; any other error or a zero-byte write ends
        // the loop, and the size check below then fails the call.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    const bool ok = ::close(fd) == 0 && done == bytes.size();
    // On any failure the temporary file is removed and the destination is left as it was.
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

namespace {

// Sets both access and modification time to when, in whole seconds.
bool SetWriteTime(const std::string& path, int64_t when) {
    struct timeval times[2];
    times[0].tv_sec = time_t(when);
    times[0].tv_usec = 0;
    times[1] = times[0];
    return utimes(path.c_str(), times) == 0;
}

}  // namespace

TileDiskCache::TileDiskCache(std::string dataFolder, std::string_view mapName, TileClock clock)
    : clock_(clock ? std::move(clock) : TileClock(SystemTileClock)) {
    while (dataFolder.size() > 1 && dataFolder.back() == '/') dataFolder.pop_back();
    // Trailing slashes are dropped, but a lone "/" stays; "/data/" with map "Topo" gives
    // "/data/CacheTopo".
    folder_ = dataFolder + "/Cache" + TileSafeName(mapName);
}

std::string TileDiskCache::tilePath(int z, int x, int y) const {
    char tail[48];
    std::snprintf(tail, sizeof tail, "/%d/%d/%d.png", z, x, y);
    return folder_ + tail;
}

std::optional<TileDiskCache::Entry> TileDiskCache::read(int z, int x, int y) const {
    const std::string path = tilePath(z, x, y);
    struct stat st;
    // Only a regular file counts; a missing path or a directory is a miss.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    auto bytes = platform::ReadWholeFile(path, size_t(1) << 30);
    if (!bytes || bytes->empty()) return std::nullopt;
    // Bytes beyond kTileMaxBytes are cut off.
    if (bytes->size() > kTileMaxBytes) bytes->resize(kTileMaxBytes);
    Entry e;
    e.bytes = std::move(*bytes);
    // Age in seconds since the modification time, which write and touch set from this same clock.
    e.age = clock_() - int64_t(st.st_mtime);
    if (auto side = platform::ReadWholeFile(SidecarPath(path), 4096)) e.validators = ParseValidators(*side);
    // A server that allows more than a day is taken at its word.
    const int64_t trusted = std::max(kTileTrustSeconds, e.validators.lifetime);
    // With lifetime 0 the tile stays fresh for kTileTrustSeconds; a larger lifetime extends
    // freshness to that lifetime.
    e.fresh = e.age < trusted;
    return e;
}

bool TileDiskCache::write(int z, int x, int y, std::string_view bytes, const TileValidators& validators) const {
    const std::string path = tilePath(z, x, y);
    // Temporary file and rename: a crash leaves the old tile or the new one, never half of one.
    if (!WriteTileFile(path, bytes)) return false;
    // The write time comes from the cache clock, so read measures age against the same clock; the
    // result of this call is not checked.
    SetWriteTime(path, clock_());
    const std::string side = SidecarPath(path);
    // With no validators, an older sidecar is removed so it cannot describe the new bytes. A
    // failed sidecar write does not fail the call.
    if (validators.etag.empty() && validators.lastModified.empty() && validators.lifetime == 0) {
        platform::RemoveFile(side);
        return true;
    }
    WriteTileFile(side, ValidatorText(validators));
    return true;
}

// Resets the age of an existing tile without rewriting its bytes. The sidecar is replaced only
// when some validator is set; otherwise the old one stays.
bool TileDiskCache::touch(int z, int x, int y, const TileValidators& validators) const {
    const std::string path = tilePath(z, x, y);
    if (!platform::FileExists(path)) return false;
    if (!validators.etag.empty() || !validators.lastModified.empty() || validators.lifetime)
        WriteTileFile(SidecarPath(path), ValidatorText(validators));
    return SetWriteTime(path, clock_());
}

}  // namespace trek
