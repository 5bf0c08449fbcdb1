/*
 * Reads a tour file front to back and hands each record to a virtual handler chosen by its tag.
 * The nested Reader keeps a window of the file in memory. walk() holds the tour's lock, loops over
 * records, and handles blocks itself: it can skip a block, enter it, or go back to the last
 * skipped one. Every other record goes through dispatch(), which calls handlePoint() or
 * handleData() for points and data records. The base onPoint() adds up the walk statistics, and
 * CheckTourFile() uses a walk that stops at the first record cut short to decide whether a file is
 * damaged.
 */
#include "tours/TourWalker.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "geo/GeoDistance.h"
#include "platform/core/UserMessage.h"

namespace trek {

using namespace tourfile;

std::atomic<bool> TourWalker::walksAllowed_{true};

void TourWalker::setWalksAllowed(bool allowed) { walksAllowed_ = allowed; }
bool TourWalker::walksAllowed() { return walksAllowed_; }

// A window of 40 960 bytes over the file with a cursor. Records are taken from
// the window; a record that does not fit is made to fit by moving the rest to
// the front and reading on. Seeks within the window move the cursor, others
// drop it.
class TourWalker::Reader {
public:
    // A negative size from the file is taken as 0, so an empty or failed file gives no data and
    // every need() fails.
    explicit Reader(TourFile& file) : file_(file) { fileSize_ = uint64_t(std::max<int64_t>(0, file.size())); }

    uint64_t offset() const { return start_ + pos_; }
    uint64_t fileSize() const { return fileSize_; }
    uint64_t bytesRead() const { return bytesRead_; }

    // True when `words` whole words are available at the cursor.
    bool need(size_t words) {
        const size_t bytes = words * 4;
        // fill_ - pos_ is the count of unread bytes already in the window.
        if (fill_ - pos_ >= bytes) return true;
        // Once the window reaches the end of the file, nothing more can be read, so a record that
        // still does not fit is cut short.
        if (start_ + fill_ >= fileSize_) return false;
        // Slides the unread tail to the front so the window starts at the cursor. For example,
        // with fill_ 40960 and pos_ 40952, the 8 bytes left move to the front, start_ grows by
        // 40952, and up to 40952 new bytes are read behind them.
        std::memmove(buffer_, buffer_ + pos_, fill_ - pos_);
        start_ += pos_;
        fill_ -= pos_;
        pos_ = 0;
        // Reads keep going after a short read until the window is full or a read returns 0 or an
        // error.
        while (fill_ < kChunkBytes) {
            const long n = file_.readAt(start_ + fill_, buffer_ + fill_, kChunkBytes - fill_);
            if (n <= 0) break;
            fill_ += size_t(n);
            bytesRead_ += uint64_t(n);
        }
        return fill_ - pos_ >= bytes;
    }
    uint32_t word(size_t i) const { return LoadLE32(buffer_ + pos_ + 4 * i); }
    const uint8_t* bytes() const { return buffer_ + pos_; }
    size_t available() const { return fill_ - pos_; }
    void advance(size_t words) { pos_ += words * 4; }

    // Moves the cursor to an absolute offset; false at or past the end.
    bool seek(uint64_t target) {
        // A target up to and including the window's end reuses the buffer. Any other target
        // empties the window, so the next need() refills it from the target with a memmove of 0
        // bytes.
        if (target >= start_ && target <= start_ + fill_) {
            pos_ = size_t(target - start_);
        } else {
            start_ = target;
            pos_ = fill_ = 0;
        }
        // Callers ignore this result; at the end of the file, the next need(1) fails instead and
        // ends the loop.
        return target < fileSize_;
    }

    // Reads at an absolute offset without moving the window.
    long readAt(uint64_t at, void* out, size_t size) {
        // Bypasses the window but still counts toward bytesRead().
        const long n = file_.readAt(at, out, size);
        if (n > 0) bytesRead_ += uint64_t(n);
        return n;
    }

private:
    TourFile& file_;
    uint8_t buffer_[kChunkBytes];
    uint64_t start_ = 0;  // file offset of buffer_[0]
    size_t pos_ = 0;
    size_t fill_ = 0;
    uint64_t fileSize_ = 0;
    uint64_t bytesRead_ = 0;
};

bool TourWalker::walk(Tour* tour, std::optional<uint32_t> stopValue, bool stopOnFirstWord) {
    if (!tour) {
        platform::ShowUserMessage("tourmap==NULL", "Error");
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(tour->mutex());
    tour->flushPending();
    TourFile file;
    if (!file.open(tour->path(), TourFile::Mode::Read) && !file.open(tour->path(), TourFile::Mode::Read)) {
        return false;
    }
    tour_ = tour;
    // All walk state is reset here, so one walker can run several walks.
    stats_ = WalkStatistics{};
    version_ = 5;
    bytesRead_ = 0;
    continue_ = true;
    handedPoints_ = 0;
    // The Reader holds a 40 960-byte buffer, so it lives on the heap and not on the stack.
    auto reader = std::make_unique<Reader>(file);
    Reader& in = *reader;
    // Only checks the header; nothing is consumed, so the loop below hands the opening run start
    // to onRunStart as its first record.
    if (!in.need(kRunStartWords) || int32_t(in.word(0)) != kRunStart) {
        bytesRead_ = in.bytesRead();
        return false;
    }
    // If the loop stops at once, the complete part is the header run start.
    completeEnd_ = kRunStartWords * 4;
    // skippedBlock > lastBack allows going back only to a block later than the last one revisited.
    // A handler that keeps returning kBackToSkipped therefore cannot loop forever.
    uint64_t skippedBlock = 0;  // offset of the last skipped block, 0 = none
    uint64_t lastBack = 0;
    while (continue_ && walksAllowed_ && in.need(1)) {
        recordOffset_ = uint32_t(in.offset());
        const uint32_t w0 = in.word(0);
        const int32_t tag = int32_t(w0);
        bool ok = true;
        if (tag == kBlock) {
            if (!in.need(kBlockWords)) break;
            const TourBounds box{int32_t(in.word(1)), int32_t(in.word(2)), int32_t(in.word(3)), int32_t(in.word(4))};
            const uint32_t length = in.word(5);
            const uint64_t blockAt = in.offset();
            in.advance(kBlockWords);
            const int result = onBlock(box, length);
            // A block of length 0 has nothing to skip, so it is read on as if entered.
            if (result == kSkipBlock && length != 0) {
                skippedBlock = blockAt;
                in.seek(blockAt + kBlockBytes + length);
            } else if (result == kBackToSkipped && skippedBlock != 0 && skippedBlock > lastBack) {
                lastBack = skippedBlock;
                in.seek(skippedBlock + kBlockBytes);
                skippedBlock = 0;
            }
        } else {
            const uint32_t before = handedPoints_;
            ok = dispatch(in);
            // The stop test runs only when this record handed out a point. With stopValue 3 and a
            // point count as the probe, the walk ends after the third point and its extra word and
            // attached record.
            if (ok && stopValue && handedPoints_ != before) {
                const uint32_t probe = stopOnFirstWord ? lastHead_ : handedPoints_;
                if (probe == *stopValue) break;
            }
        }
        if (!ok) break;  // the file ended inside a record: all before it is delivered
        // Clamped because a skip or a data record may seek past the end of the file. A break at
        // the block header check leaves the previous value.
        completeEnd_ = uint32_t(std::min<uint64_t>(in.offset(), in.fileSize()));
    }
    bytesRead_ = in.bytesRead();
    return true;
}

// One record other than a block. False when the file ends inside it.
bool TourWalker::dispatch(Reader& in) {
    const uint32_t w0 = in.word(0);
    switch (int32_t(w0)) {
    case kRunEnd:
        if (!in.need(kRunEndWords)) return false;
        onRunEnd(in.word(1), in.word(2), in.word(3));
        in.advance(kRunEndWords);
        return true;
    case kTimeMark:
        if (!in.need(2)) return false;
        onTimeMark(in.word(1));
        in.advance(2);
        return true;
    case kRunStart:
        if (!in.need(2)) return false;
        onRunStart(in.word(1));
        in.advance(2);
        return true;
    case kFixInfo:
        if (!in.need(2)) return false;
        onFixInfo(in.word(1));
        in.advance(2);
        return true;
    case kVersion:
        if (!in.need(2)) return false;
        onVersion(in.word(1));
        in.advance(2);
        return true;
    case kPrimaryData:
    case kSecondaryData: return handleData(in, int32_t(w0));
    case kRelocatedCopy: {
        // Met in sequence it was already handed out through its original.
        const size_t words = PointWordsForVersion(version_);
        if (!in.need(words)) return false;
        in.advance(words);
        return skipAttached(in);
    }
    default: break;
    }
    // Deleted points are stepped over with their extra word and attached record, and no handler is
    // called.
    if (IsDeletedMarker(w0)) {
        const size_t words = PointWordsForVersion(version_);
        if (!in.need(words)) return false;
        in.advance(words);
        if (w0 & kExtraWordBit) {
            if (!in.need(1)) return false;
            in.advance(1);
        }
        return (w0 & kAttachedBit) ? skipAttached(in) : true;
    }
    return handlePoint(in, w0);
}

bool TourWalker::handleData(Reader& in, int32_t tag) {
    if (!in.need(kDataHeadWords)) return false;
    DataRecord record;
    record.offset = uint32_t(in.offset());
    record.backRef = in.word(1);
    // n is the stored byte length. Records are padded to whole words, so n = 5 puts the next
    // record 8 bytes after the data.
    const uint64_t n = in.word(2);
    const uint64_t start = in.offset() + kDataHeadWords * 4;
    const uint64_t next = start + ((n + 3) & ~uint64_t(3));
    const uint64_t present = start < in.fileSize() ? std::min<uint64_t>(n, in.fileSize() - start) : 0;
    in.advance(kDataHeadWords);
    // The data is taken in place when it is already in the window; otherwise it goes into
    // dataBuffer_. Either buffer is reused by later reads, so a handler must copy data it keeps.
    if (present <= in.available()) {
        record.data = in.bytes();
        record.size = size_t(present);
    } else {
        dataBuffer_.resize(size_t(present));
        const long got = in.readAt(start, dataBuffer_.data(), size_t(present));
        record.data = dataBuffer_.data();
        record.size = got > 0 ? size_t(got) : 0;
    }
    if (tag == kPrimaryData) {
        onPrimaryData(record);
    } else {
        onSecondaryData(record);
    }
    // A record cut short by the end of the file is incomplete.
    in.seek(next);
    // The handler has already seen the part that exists; false then ends the walk before
    // completeEnd covers this record.
    return next <= in.fileSize();
}

bool TourWalker::readAttached(Reader& in, AttachedRecord& record) {
    if (!in.need(1)) return false;
    record.codeWord = in.word(0);
    record.length = AttachedRecordWords(record.codeWord, version_);
    if (!in.need(record.length)) return false;
    // Only the first kNamedPoiWords words are kept, while the cursor still moves past the whole
    // record.
    for (size_t i = 0; i < record.length && i < kNamedPoiWords; ++i) record.words[i] = in.word(i);
    in.advance(record.length);
    return true;
}

bool TourWalker::skipAttached(Reader& in) {
    AttachedRecord record;
    return readAttached(in, record);
}

bool TourWalker::handlePoint(Reader& in, uint32_t w0) {
    const size_t words = PointWordsForVersion(version_);
    if (!in.need(words)) return false;
    uint32_t raw[kPointWords];
    for (size_t i = 0; i < words; ++i) raw[i] = in.word(i);
    // Taken before advance(): both the relocation distance and pointOffset() refer to the start of
    // the original record.
    const uint32_t originalOffset = uint32_t(in.offset());
    TourPoint point = TourPoint::fromWords(raw, words);
    in.advance(words);
    uint32_t extra = 0;
    const bool hasExtra = w0 & kExtraWordBit;
    // The extra word and attached record are read even for a relocated point, so the cursor ends
    // past the whole record in sequence.
    if (hasExtra) {
        if (!in.need(1)) return false;
        extra = in.word(0);
        in.advance(1);
    }
    AttachedRecord attached;
    const bool hasAttached = w0 & kAttachedBit;
    if (hasAttached && !readAttached(in, attached)) return false;

    pointOffset_ = originalOffset;
    if (w0 & kRelocatedBit) {
        // The valid record is the copy; its own attached record replaces the one here.
        const uint64_t copyAt = uint64_t(originalOffset) + point.word7;
        uint8_t copy[(kPointWords + kNamedPoiWords) * 4];
        // Reads up to a point plus the longest attached record; -1 when the copy's point words
        // would run past the end of the file.
        const long got = copyAt + words * 4 <= in.fileSize() ? in.readAt(copyAt, copy, sizeof copy) : -1;
        if (got >= long(words * 4)) {
            uint32_t cw[kPointWords + kNamedPoiWords] = {};
            const size_t have = size_t(got) / 4;
            for (size_t i = 0; i < have; ++i) cw[i] = LoadLE32(copy + 4 * i);
            // A deleted copy means the point is gone: nothing is handed out and it is not counted.
            if (IsDeletedMarker(cw[0])) return true;
            pointOffset_ = uint32_t(copyAt);
            lastHead_ = w0;
            ++handedPoints_;
            onPoint(TourPoint::fromWords(cw, words));
            // The copy's attached record is handed out only if it was read whole. The extra word
            // and attached record of the original are not handed out.
            if (have > words) {
                AttachedRecord reloc;
                reloc.codeWord = cw[words];
                reloc.length = AttachedRecordWords(reloc.codeWord, version_);
                if (have >= words + reloc.length) {
                    for (size_t i = 0; i < reloc.length; ++i) reloc.words[i] = cw[words + i];
                    if (!reloc.removed()) onAttachedRecord(reloc);
                }
            }
            return true;
        }
        // An unreadable copy: the original record is still a valid track point.
    }
    lastHead_ = w0;
    ++handedPoints_;
    onPoint(point);
    if (hasExtra) onExtraWord(extra);
    if (hasAttached && !attached.removed()) onAttachedRecord(attached);
    return true;
}

// ---- base handlers

void TourWalker::onPoint(const TourPoint& p) {
    WalkStatistics& s = stats_;
    // The first point is measured from itself, so its step is 0.
    if (!s.havePrevious) {
        s.previous = p;
        s.havePrevious = true;
    }
    // A segment start, other than a relocated copy, is not joined to the point before it, and
    // lastStep keeps its earlier value.
    if (p.isRelocatedCopy() || !p.isSegmentStart()) {
        const double step = GeoDistance(GeoPoint{s.previous.lon, s.previous.lat}, GeoPoint{p.lon, p.lat});
        s.distance += step;
        s.lastStep = step;
    }
    s.previous = p;
    // A point without a measured altitude takes no part in the altitude figures.
    if (p.hasAltitude()) {
        // In 64 bits: a damaged file may hold altitudes near the ends of the range.
        const int64_t threshold = version_ < 7 ? 25 : 2500;
        const int64_t alt = p.alt;
        auto add = [](int32_t sum, int64_t step) {
            return static_cast<int32_t>(std::min<int64_t>(int64_t{sum} + step, INT32_MAX));
        };
        // The reference altitude moves only when a climb or drop exceeds the threshold, which is
        // 25 in both units (m or cm). From a reference of 100 m, 120 changes nothing, while 130
        // adds 30 to the ascent and becomes the new reference.
        if (!s.haveReference) {
            s.referenceAltitude = p.alt;
            s.haveReference = true;
        } else if (alt > int64_t{s.referenceAltitude} + threshold) {
            s.ascent = add(s.ascent, alt - s.referenceAltitude);
            s.referenceAltitude = p.alt;
        } else if (alt < int64_t{s.referenceAltitude} - threshold) {
            s.descent = add(s.descent, int64_t{s.referenceAltitude} - alt);
            s.referenceAltitude = p.alt;
        }
        s.minAltitude = std::min(s.minAltitude, p.alt);
        s.maxAltitude = std::max(s.maxAltitude, p.alt);
    }
    // Speed limits include points without an altitude.
    s.minSpeed = std::min<uint32_t>(s.minSpeed, p.speed);
    s.maxSpeed = std::max<uint32_t>(s.maxSpeed, p.speed);
    ++s.points;
}

void TourWalker::onTimeMark(uint32_t) {}
void TourWalker::onRunStart(uint32_t) {}
void TourWalker::onRunEnd(uint32_t, uint32_t, uint32_t) {}
void TourWalker::onVersion(uint32_t version) {
    version_ = version;
    if (tour_) tour_->setVersion(version);
}
void TourWalker::onFixInfo(uint32_t) {}
void TourWalker::onAttachedRecord(const AttachedRecord&) {}
void TourWalker::onExtraWord(uint32_t) {}
void TourWalker::onPrimaryData(const DataRecord&) {}
void TourWalker::onSecondaryData(const DataRecord&) {}
// By default every block is entered, so the whole file is walked.
int TourWalker::onBlock(const TourBounds&, uint32_t) { return kEnterBlock; }

// ---- integrity

namespace {
// The smallest header: run start and the -7 record of 48 bytes.
constexpr uint64_t kSmallestHeader = kRunStartWords * 4 + kDataHeadWords * 4 + 48;
}  // namespace

TourCheck CheckTourFile(Tour& tour) {
    TourCheck check;
    struct Counter : TourWalker {
        // An empty point handler leaves the statistics untouched, while pointCount() still counts
        // the points handed out.
        void onPoint(const TourPoint&) override {}
    } walker;
    std::lock_guard<std::recursive_mutex> lock(tour.mutex());
    tour.flushPending();
    {
        TourFile file;
        // This separate open tells an unreadable file apart from one that is not a tour, and gives
        // the size.
        if (!file.open(tour.path(), TourFile::Mode::Read)) {
            check.state = TourCheck::State::Unreadable;
            return check;
        }
        check.size = uint64_t(std::max<int64_t>(0, file.size()));
    }
    if (!walker.walk(&tour)) {
        check.state = TourCheck::State::NotATour;
        return check;
    }
    check.wholePoints = walker.pointCount();
    check.completeEnd = walker.completeEnd();
    // For example, a 1000-byte file whose last whole record ends at 988 is Damaged with
    // completeEnd 988.
    if (check.size < kSmallestHeader || check.completeEnd < check.size) check.state = TourCheck::State::Damaged;
    return check;
}

std::string TourCheckText(const TourCheck& check, const std::string& path) {
    // snprintf cuts the message at 1399 characters, so a very long path gives a shortened text.
    char text[1400];
    switch (check.state) {
    case TourCheck::State::Intact: return {};
    case TourCheck::State::Unreadable: std::snprintf(text, sizeof text, "%s cannot be opened!", path.c_str()); break;
    case TourCheck::State::NotATour: std::snprintf(text, sizeof text, "%s is not a tour file!", path.c_str()); break;
    case TourCheck::State::Damaged:
        if (check.size < kSmallestHeader) {
            std::snprintf(text, sizeof text, "%s is damaged: %llu bytes are too short for a tour header (0 whole points).",
                          path.c_str(), static_cast<unsigned long long>(check.size));
        } else {
            std::snprintf(text, sizeof text,
                          "%s is damaged: it ends inside a record after %u whole points (%u of %llu bytes readable).",
                          path.c_str(), check.wholePoints, check.completeEnd,
                          static_cast<unsigned long long>(check.size));
        }
        break;
    }
    return text;
}

}  // namespace trek
