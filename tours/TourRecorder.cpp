/*
 * Appends records to a tour file through an in-memory buffer whose bytes logically follow
 * fileEnd_, so endOffset() is the offset the next record will get. start() either writes a fresh
 * file or trims and continues an existing one. Every append then goes through put/putBytes, and
 * writeBuffer() moves the buffer to the file at fileEnd_ and applies any pending block-length
 * patch. Public methods take the tour's recursive mutex, which lets them call one another while
 * holding it. syncEnd() picks up appends made by others while the buffer is empty.
 */
#include "tours/TourRecorder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "gps/GpsTime.h"
#include "platform/core/UserMessage.h"
#include "tours/TourTime.h"
#include "tours/TourWalker.h"

namespace trek {

using namespace tourfile;

namespace {

// The last time mark of the program: one value for all recorders.
std::atomic<uint32_t> gLastTimeMark{0};

// Grows the buffer no further: at this size a recorder whose writes keep failing
// refuses new points instead of eating the memory.
constexpr size_t kMaxPendingBytes = 64u << 20;

// Output longer than 1199 characters is cut by snprintf; the pattern is expected to hold exactly
// one %s.
std::string Format(const char* pattern, const std::string& value) {
    char text[1200];
    std::snprintf(text, sizeof text, pattern, value.c_str());
    return text;
}

// Fix modes above 3 are stored as 0.
uint8_t FixDimension(uint16_t fixMode) { return fixMode <= 3 ? uint8_t(fixMode) : 0; }

}  // namespace

// ---- recorder

uint32_t TourRecorder::lastTimeMark() { return gLastTimeMark; }
void TourRecorder::resetLastTimeMark() { gLastTimeMark = 0; }

// The tour calls flush() through this hook, so edits made elsewhere can write out buffered points
// first; the destructor clears it again.
TourRecorder::TourRecorder(Tour& tour, Options options) : tour_(tour), options_(options) {
    buffer_.resize(kBufferBytes);
    stats_.path = tour.path();
    tour_.setPendingFlush([this] { return flush(); });
}

TourRecorder::~TourRecorder() {
    std::lock_guard<std::recursive_mutex> lock(tour_.mutex());
    // A failed write is tried once more before the handle is closed; after that the buffer goes
    // with the recorder.
    if (isOpen() && !writeBuffer()) writeBuffer();
    if (file_) file_->sync();
    tour_.setPendingFlush(nullptr);
    tour_.closeHandle();
}

bool TourRecorder::isOpen() const { return file_ && file_->isOpen(); }

// A live recording stamps its records with the time of the fix, so that a log
// replayed faster than real time keeps the log's times; without a valid GPS
// time (and for imports) the program clock stands in.
uint32_t TourRecorder::now() const {
    if (options_.fix) {
        if (options_.fix->gpsTime != 0) return TourTimeFromGpsTime(options_.fix->gpsTime);
        // The receiver's time counts as settled only after a run of valid
        // fixes; until then the fix still carries its own date and time.
        const GpsPosition& p = options_.fix->position;
        // Reached only when the fix has no GPS time. A plausible date on the position is
        // converted, and a zero result from the conversion falls through to the program clock.
        if (p.year >= 1980 && p.month >= 1 && p.month <= 12 && p.day >= 1) {
            if (const uint32_t gps = GpsSecondsSince1980(p.year, p.month, p.day, p.hour, p.minute, p.second))
                return TourTimeFromGpsTime(gps);
        }
    }
    return TourTimeNow();
}

void TourRecorder::failStart() {
    file_ = nullptr;
    tour_.closeHandle();
    tour_.setDisplayName("&error");
    platform::ShowUserMessage(Format("Error while writing file %s!", tour_.path()), "Tour file");
}

bool TourRecorder::start() {
    std::lock_guard<std::recursive_mutex> lock(tour_.mutex());
    if (!tour_.openHandle(TourFile::Mode::Create)) {
        failStart();
        return false;
    }
    file_ = tour_.handle();
    const int64_t size = file_->size();
    // An empty file gets a new layout and a non-empty one is continued; a negative size, which
    // means the query failed, counts as failure.
    const bool ok = size == 0 ? createFile() : size > 0 && continueFile();
    if (!ok) {
        failStart();
        return false;
    }
    file_->sync();
    return true;
}

bool TourRecorder::createFile() {
    // Colour indexes outside 0..kCount-1 leave the tour's colour as it was.
    if (options_.colour >= 0 && options_.colour < TourColour::kCount) tour_.setColour({options_.colour, 0});
    tour_.setKind(options_.kind);
    tour_.setVersion(kCurrentVersion);
    runStartTime_ = now();
    // A new file is dated by the clock that stamps its points.
    const CalendarTime today = CalendarFromTourTime(runStartTime_);
    char date[32];
    std::snprintf(date, sizeof date, "%4.4d/%2.2d/%2.2d", today.year, today.month, today.day);
    tour_.setDateText(date);
    const uint32_t start[2] = {uint32_t(kRunStart), runStartTime_};
    const uint32_t version[2] = {uint32_t(kVersion), kCurrentVersion};
    uint8_t bytes[8];
    StoreLE32(bytes, start[0]);
    StoreLE32(bytes + 4, start[1]);
    // The run start takes the first 8 bytes and the version record the last 8 bytes of the
    // kNewTourBytes layout, so the first appended block begins exactly at fileEnd_.
    if (!file_->writeAt(0, bytes, 8) || !tour_.writeHeader(true)) return false;
    StoreLE32(bytes, version[0]);
    StoreLE32(bytes + 4, version[1]);
    if (!file_->writeAt(kNewTourBytes - 8, bytes, 8)) return false;
    fileEnd_ = kNewTourBytes;
    return true;
}

// A file being continued: take its header, drop a record that a crash cut
// short, find the last block so that the next point continues it, and open a
// new run.
bool TourRecorder::continueFile() {
    if (!tour_.readHeader()) return false;
    // Keeps only the last block record the walk reports, with its bounds, and enters it so the
    // walk goes on to its points.
    struct LastBlock : TourWalker {
        bool found = false;
        uint32_t offset = 0;
        TourBounds box;
        int onBlock(const TourBounds& b, uint32_t) override {
            found = true;
            offset = recordOffset();
            box = b;
            return kEnterBlock;
        }
        void onPoint(const TourPoint&) override {}
    } last;
    if (!last.walk(&tour_)) return false;
    // Anything after the last complete record is a write cut short; it is truncated so the new run
    // starts on a record boundary.
    const uint32_t end = last.completeEnd();
    if (int64_t(end) != file_->size() && !file_->truncate(end)) return false;
    fileEnd_ = end;
    // The block is continued only when its whole record lies inside the kept file; otherwise the
    // first new point opens a block.
    if (last.found && last.offset + kBlockBytes <= end) {
        cell_ = last.box;
        haveCell_ = true;
        blockOffset_ = last.offset;
        blockInRun_ = true;
    }
    runStartTime_ = now();
    const uint32_t words[4] = {uint32_t(kRunStart), runStartTime_, uint32_t(kVersion), kCurrentVersion};
    put(words, 4);
    return writeBuffer();
}

void TourRecorder::syncEnd() {
    // Edits outside the recorder append to the file; they write out this
    // buffer first, so an empty buffer means the file's size is the end.
    if (bufferFill_ == 0 && file_) {
        const int64_t size = file_->size();
        // The size is rounded up to a multiple of 4, e.g. 1001 becomes 1004, so the next record
        // stays word aligned.
        if (size >= 0) fileEnd_ = uint32_t((size + 3) & ~int64_t(3));
    }
}

void TourRecorder::putBytes(const void* data, size_t size) {
    // Growing to at least double keeps repeated appends cheap; while writes fail, this is how the
    // buffer gets past kBufferBytes.
    if (bufferFill_ + size > buffer_.size()) buffer_.resize(std::max(buffer_.size() * 2, bufferFill_ + size));
    std::memcpy(buffer_.data() + bufferFill_, data, size);
    bufferFill_ += size;
}

void TourRecorder::put(const uint32_t* words, size_t count) {
    // Words are stored little-endian in chunks of at most kNamedPoiWords through this stack array,
    // so any count is accepted.
    uint8_t bytes[4 * kNamedPoiWords];
    while (count > 0) {
        const size_t n = std::min(count, kNamedPoiWords);
        for (size_t i = 0; i < n; ++i) StoreLE32(bytes + 4 * i, words[i]);
        putBytes(bytes, 4 * n);
        words += n;
        count -= n;
    }
    // Writing when less than one point record of room is left keeps the buffer near kBufferBytes;
    // a failed write here is only noted in writeFailed_.
    if (bufferFill_ >= kBufferBytes - kPointBytes) writeBuffer();
}

bool TourRecorder::writeBuffer() {
    if (!file_) return false;
    if (bufferFill_ == 0) return true;
    // Always at the logical end: bytes of an earlier partial write are overwritten.
    if (!file_->writeAt(fileEnd_, buffer_.data(), bufferFill_)) {
        // The user is told once per recorder: failureReported_ is never cleared, so failures after
        // a recovery stay silent.
        if (!writeFailed_ && !failureReported_) {
            failureReported_ = true;
            platform::ShowUserMessage(Format("Error while writing file %s!", tour_.path()), "Tour file");
        }
        writeFailed_ = true;
        return false;
    }
    fileEnd_ += uint32_t(bufferFill_);
    bufferFill_ = 0;
    writeFailed_ = false;
    // A buffer that grew during failing writes is given back once it is empty again.
    if (buffer_.size() > kBufferBytes) {
        buffer_.resize(kBufferBytes);
        buffer_.shrink_to_fit();
    }
    // The previous block's length is written only now, after the bytes of the new block record
    // reached the file, so a reader never follows a length to a block that is not there.
    if (pendingPatch_) {
        patchWord(pendingPatch_->first, pendingPatch_->second);
        pendingPatch_.reset();
    }
    return true;
}

void TourRecorder::patchWord(uint32_t offset, uint32_t value) {
    // A word wholly inside the buffered bytes is changed in memory and goes out with them. A word
    // wholly in the file is written in place. A word straddling fileEnd_ is left alone.
    if (offset >= fileEnd_ && offset + 4 <= fileEnd_ + bufferFill_) {
        StoreLE32(buffer_.data() + (offset - fileEnd_), value);
    } else if (offset + 4 <= fileEnd_) {
        file_->writeWord(offset, value);  // on failure the block stays open (length 0), which readers accept
    }
}

bool TourRecorder::flush() {
    std::lock_guard<std::recursive_mutex> lock(tour_.mutex());
    return writeBuffer();
}

// A point outside the current cell opens a new block. The new block record is
// in the file before the previous block's length points at it.
void TourRecorder::enterCell(int32_t lon, int32_t lat) {
    const TourBounds cell = TourCell(lon, lat);
    const uint32_t offset = endOffset();
    const uint32_t block[kBlockWords] = {uint32_t(kBlock),      uint32_t(cell.west),  uint32_t(cell.north),
                                         uint32_t(cell.east),   uint32_t(cell.south), 0};
    put(block, kBlockWords);
    if (blockInRun_) {
        // The old block's length word (byte 20 of its record) becomes the distance from the end of
        // its record to the new block: an old block at 1000 and a new one at 1500 give 1500 - 1000
        // - kBlockBytes. The patch waits for writeBuffer.
        pendingPatch_ = std::make_pair(blockOffset_ + 20, offset - blockOffset_ - uint32_t(kBlockBytes));
    }
    // If this write fails, the patch stays pending and is applied by the next successful write.
    writeBuffer();
    // The tour's bounding box grows by the whole cell, not the single point, and is written back
    // at once.
    TourBounds box = tour_.bounds();
    box.widen(cell);
    tour_.setBounds(box);
    tour_.writeBounds();
    cell_ = cell;
    haveCell_ = true;
    blockOffset_ = offset;
    blockInRun_ = true;
}

bool TourRecorder::appendPoint(int32_t lon, int32_t lat, int32_t alt, uint16_t speed, bool attach,
                               uint32_t extraBits, bool force) {
    TourPoint p;
    p.lon = lon;
    p.lat = lat;
    p.alt = alt;
    p.speed = speed;
    if (options_.fix) {
        const GpsPosition& pos = options_.fix->position;
        p.fix = FixDimension(pos.fixMode);
        p.sats = uint8_t(std::min<uint16_t>(pos.satellitesUsed, 255));
        if (pos.satellitesUsed == 0) p.head |= kNoSatellitesBit;
    }
    p.time = now();
    return appendBuilt(p, attach, extraBits, force, options_.fix != nullptr);
}

bool TourRecorder::appendRecord(const TourPoint& point, bool attach, uint32_t extraBits, bool force) {
    TourPoint p = point;
    p.head = 0;
    // The fix dimension as the source gave it: 0 when it said nothing, rather
    // than a 3D fix nobody reported.
    p.fix = point.fix <= 3 ? point.fix : 3;
    return appendBuilt(p, attach, extraBits, force, false);
}

bool TourRecorder::appendBuilt(TourPoint p, bool attach, uint32_t extraBits, bool force, bool live) {
    std::lock_guard<std::recursive_mutex> lock(tour_.mutex());
    if (!isOpen()) return false;
    // 0/0 stands for no position; a point carrying an attached record is kept anyway.
    if (p.lon == 0 && p.lat == 0 && !attach) return false;
    // Past kMaxPendingBytes of unwritten data, new points are refused rather than buffered.
    if (bufferFill_ >= kMaxPendingBytes) return false;
    syncEnd();
    if (!haveCell_ || !cell_.contains(p.lon, p.lat)) enterCell(p.lon, p.lat);

    // The head word packs the point number (runCounter_ masked), the attached flag, only the
    // waypoint and segment-start bits of extraBits, and the no-satellites bit set by appendPoint;
    // all other bits are cleared.
    p.head = (runCounter_ & kPointNumberMask) | (attach ? kAttachedBit : 0) |
             (extraBits & (kWaypointBit | kSegmentStartBit)) | (p.head & kNoSatellitesBit);
    p.computeUtm();
    uint32_t words[kPointWords];
    p.toWords(words);
    // Taken before put, so it is the point's own offset even if put writes the buffer out.
    lastPointOffset_ = endOffset();
    put(words, kPointWords);
    if (force) {
        writeBuffer();
        // A flat battery may cost the last point, no more.
        if (live) file_->sync();
    }

    if (!attach && live) {
        const uint32_t markTime = p.time;
        // gLastTimeMark is shared by all recorders, so a mark written by any of them delays the
        // next one: with the last mark at 1000, the next comes only for a point after 1600.
        if (options_.timeMarks && markTime > gLastTimeMark + kTimeMarkInterval) {
            const uint32_t mark[2] = {uint32_t(kTimeMark), markTime};
            put(mark, 2);
            writeBuffer();
            gLastTimeMark = markTime;
        }
        // Only the run's first point is followed by a fix info record; live is true only when
        // options_.fix is set, so the fix exists here.
        if (runCounter_ == 0) {
            const uint32_t info[2] = {uint32_t(kFixInfo), options_.fix->position.fixMode};
            put(info, 2);
            writeBuffer();
        }
    }
    // The saved count includes this point, which is in the file by now.
    ++stats_.points;
    // runCounter_ still counts from 0 here, so this fires at the first point and then at every
    // 25th: 0, 25, 50 and so on.
    if (runCounter_ % kSyncEvery == 0) {
        if (options_.periodicSync) file_->sync();
        if (options_.statsStore) options_.statsStore->save(stats_);
    }
    ++runCounter_;
    return true;
}

bool TourRecorder::appendAttached(const std::string& symbol, uint32_t nameOffset, uint32_t descOffset,
                                  uint32_t link) {
    std::lock_guard<std::recursive_mutex> lock(tour_.mutex());
    if (!isOpen()) return false;
    syncEnd();
    if (symbol == kTimeStampName) {
        uint32_t words[kTimeStampWords];
        TimeStampRecord{0, now()}.toWords(words);
        put(words, kTimeStampWords);
    } else {
        uint32_t words[kNamedPoiWords];
        NamedPoiRecord{nameOffset, descOffset, link, symbol.substr(0, kSymbolFieldBytes - 1)}.toWords(words);
        put(words, kNamedPoiWords);
    }
    const bool written = writeBuffer();
    file_->sync();
    // Also reports success when the write failed but the record is still buffered for a later
    // retry.
    return written || bufferFill_ > 0;
}

std::optional<uint32_t> TourRecorder::addLivePoi(const std::string& symbol) {
    if (!options_.fix) return std::nullopt;
    const GpsPosition& pos = options_.fix->position;
    // Scaled by 36/100 and capped at 0xFFFF, so 1000 becomes 360.
    const uint16_t speed = uint16_t(std::min<uint32_t>(pos.speed * 36 / 100, 0xFFFF));
    // Held across both appends so nothing else gets between the point and its attached record; the
    // recursive mutex lets the inner methods lock it again.
    std::lock_guard<std::recursive_mutex> lock(tour_.mutex());
    if (!appendPoint(pos.lon, pos.lat, pos.altitude, speed, true, 0, true)) return std::nullopt;
    // Read before appendAttached, which appends more records after the point.
    const uint32_t offset = lastPointOffset_;
    if (!appendAttached(symbol)) return std::nullopt;
    return offset;
}

std::optional<uint32_t> TourRecorder::appendText(int32_t tag, const std::string& utf8, uint32_t backRef) {
    if (tag != kPrimaryData && tag != kSecondaryData) return std::nullopt;
    std::lock_guard<std::recursive_mutex> lock(tour_.mutex());
    if (!isOpen()) return std::nullopt;
    syncEnd();
    const std::string text = EncodeTourText(utf8);
    const uint32_t offset = endOffset();
    // The head is the tag, the back reference and the encoded byte length; the text bytes follow
    // unpadded.
    const uint32_t head[3] = {uint32_t(tag), backRef, uint32_t(text.size())};
    put(head, 3);
    putBytes(text.data(), text.size());
    if (bufferFill_ >= kBufferBytes - kPointBytes) writeBuffer();
    // The offset is returned even if the buffered text has not reached the file yet.
    return offset;
}

bool TourRecorder::appendRawPoint(const TourPoint& p) {
    std::lock_guard<std::recursive_mutex> lock(tour_.mutex());
    if (!isOpen()) return false;
    syncEnd();
    // Unlike appendBuilt, the point goes out as given: no head rebuild, zero-position check, time
    // marks, stats or pending-size limit.
    if (!haveCell_ || !cell_.contains(p.lon, p.lat)) enterCell(p.lon, p.lat);
    uint32_t words[kPointWords];
    p.toWords(words);
    lastPointOffset_ = endOffset();
    put(words, kPointWords);
    ++runCounter_;
    return true;
}

bool TourRecorder::appendWords(const uint32_t* words, size_t count) {
    std::lock_guard<std::recursive_mutex> lock(tour_.mutex());
    if (!isOpen()) return false;
    syncEnd();
    put(words, count);
    return true;
}

bool TourRecorder::appendTimeMark() {
    std::lock_guard<std::recursive_mutex> lock(tour_.mutex());
    if (!isOpen()) return false;
    syncEnd();
    const uint32_t time = now();
    const uint32_t mark[2] = {uint32_t(kTimeMark), time};
    put(mark, 2);
    // The shared mark time advances even if the write below fails.
    gLastTimeMark = time;
    return writeBuffer();
}

bool TourRecorder::closeRun(bool paused) {
    std::lock_guard<std::recursive_mutex> lock(tour_.mutex());
    if (!isOpen()) return false;
    syncEnd();
    writeBuffer();
    // A paused run or an import (no fix) gets no last point.
    if (options_.fix && !paused) {
        const GpsPosition& pos = options_.fix->position;
        appendPoint(pos.lon, pos.lat, pos.altitude, uint16_t(std::min<uint32_t>(pos.speed * 36 / 100, 0xFFFF)),
                    false, 0, true);
    }
    const uint32_t endTime = now();
    // The duration counts from the recording's start when the stats hold one, else from this run's
    // start; a clock that went back gives 0.
    const uint32_t start = stats_.startTime ? stats_.startTime : runStartTime_;
    const uint32_t duration = endTime >= start ? endTime - start : 0;
    const uint32_t end[kRunEndWords] = {uint32_t(kRunEnd), stats_.distance, duration, endTime};
    put(end, kRunEndWords);
    const bool written = writeBuffer();
    file_->sync();
    // Active is cleared and the distance reset even when writing the run end failed.
    stats_.active = 0;
    stats_.distance = 0;
    if (options_.statsStore) options_.statsStore->save(stats_);
    return written;
}

}  // namespace trek
