// Rewriting tour files of older versions as version 9.
#include <cstdio>
#include <map>
#include <unistd.h>
#include <vector>

#include "platform/core/Paths.h"
#include "tours/TourRecorder.h"
#include "tours/TourWalker.h"

namespace trek {

using namespace tourfile;

namespace {

// Synthetic times for points that had none: one program-wide counter.
uint32_t gSyntheticTime = 841320537;  // 2006-08-29 12:08:57

// Walks the old file and appends everything to the new one. Offsets that point
// from one record to another (text offsets, back references) are collected and
// re-based once the whole file has been written and every new offset is known.
class ConvertingWalker : public TourWalker {
public:
    // The walker only appends through this reference, so the recorder must outlive the walker.
    explicit ConvertingWalker(TourRecorder& out) : out_(out) {}

    // Counts every point record that reached onPoint, relocated copies included. One dot is
    // printed for each 100 of them.
    uint32_t converted() const { return converted_; }

    // Must run after walk() and before the recorder is flushed: the last point is still held in
    // pending_ together with its trailer words.
    void finish() { flushPoint(); }

    // Writes the re-based offsets into the new file.
    bool applyFixups(TourFile& file) {
        // Each word becomes the distance from the owner's new offset to the target's new offset.
        // For example, owner 200→320 and target 260→400 give 80. If either old offset was never
        // mapped (its record was skipped, such as the old header) or the target does not lie after
        // the owner, 0 is written.
        for (const Fixup& f : fixups_) {
            uint32_t value = 0;
            const auto owner = map_.find(f.oldOwner);
            const auto target = map_.find(f.oldTarget);
            if (owner != map_.end() && target != map_.end() && target->second > owner->second) {
                value = target->second - owner->second;
            }
            if (!file.writeWord(f.at, value)) return false;
        }
        return true;
    }
    // Only point records and the -7/-8 data records that were actually written have an entry in
    // map_.
    std::optional<uint32_t> newOffset(uint32_t oldOffset) const {
        const auto it = map_.find(oldOffset);
        return it == map_.end() ? std::nullopt : std::optional<uint32_t>(it->second);
    }
    uint32_t firstRunStart() const { return firstRunStart_; }

    // A point is held back instead of written at once. Its extra word and attached record arrive
    // in later callbacks and set head bits on it first. The trailer bits, the relocation bit and
    // the old number are cleared. A relocated copy becomes an ordinary point numbered by
    // converted_, with its flags taken from pointHead().
    void onPoint(const TourPoint& in) override {
        flushPoint();
        TourPoint p = in;
        const uint32_t v = version();
        const uint32_t flags = (in.isRelocatedCopy() ? pointHead() : in.head) &
                               ~(kRelocatedBit | kAttachedBit | kExtraWordBit | kPointNumberMask);
        const uint32_t number = in.isRelocatedCopy() ? converted_ : in.number();
        p.head = flags | (number & kPointNumberMask);
        if (v < 5) p.computeUtm();
        // Converts older units. Altitude goes from metres to cm (250 → 25000). Speed goes from
        // km/h to 0.1 km/h, capped at 0xFFFF (7000 → 65535). Each point gets the next synthetic
        // time, 3 s after the previous one.
        if (v < 7) {
            p.alt = in.alt * 100;
            p.speed = uint16_t(std::min<uint32_t>(uint32_t(in.speed) * 10, 0xFFFF));
            p.time = gSyntheticTime;
            gSyntheticTime += 3;
        }
        // computeUtm above has overwritten word 7, so a copy gets its relocation distance back
        // here.
        if (in.isRelocatedCopy()) p.word7 = in.word7;
        pending_ = p;
        pendingOld_ = pointOffset();
        ++converted_;
        if (converted_ % 100 == 0) std::printf(".");
    }
    // Extra words with no pending point are dropped.
    void onExtraWord(uint32_t word) override {
        if (pending_) {
            pending_->head |= kExtraWordBit;
            trailer_.push_back(word);
        }
    }
    // Before version 6 an attached record has no offset words, so both are taken as 0. The record
    // is rewritten as code word, B word, A word, then the payload, matching the order the old
    // words are read in. The code word always gets both offset bits.
    void onAttachedRecord(const AttachedRecord& r) override {
        if (!pending_) return;
        pending_->head |= kAttachedBit;
        // Always written in the current form: code word with both offset words.
        const bool withOffsets = version() >= 6;
        const bool hasB = withOffsets && (r.codeWord & kAttachedOffsetB);
        const bool hasA = withOffsets && (r.codeWord & kAttachedOffsetA);
        const size_t base = trailer_.size();
        trailer_.push_back(r.code() | kAttachedOffsetA | kAttachedOffsetB);
        size_t next = 1;
        const uint32_t first = hasB ? r.words[next++] : 0;
        const uint32_t second = hasA ? r.words[next++] : 0;
        trailer_.push_back(first);
        trailer_.push_back(second);
        for (; next < r.length; ++next) trailer_.push_back(r.words[next]);
        if (r.isNamedPoi() && trailer_.size() > base + 3) trailer_[base + 3] = 0;  // no relocation any more
        // A nonzero offset is relative to the old point record. pendingOld_ + rel therefore gives
        // the target's old absolute offset, which applyFixups maps later.
        for (int k = 0; k < 2; ++k) {
            const uint32_t rel = k == 0 ? first : second;
            if (rel != 0) pendingFixups_.push_back({base + 1 + size_t(k), pendingOld_ + rel});
        }
    }
    void onTimeMark(uint32_t t) override { copy({uint32_t(kTimeMark), t}); }
    // The run start at offset 0 records when the old file was created. convert() later writes its
    // time into the new file's own first record.
    void onRunStart(uint32_t t) override {
        if (recordOffset() == 0) {
            firstRunStart_ = t;
            return;  // the new file has its own
        }
        copy({uint32_t(kRunStart), t});
    }
    void onRunEnd(uint32_t d, uint32_t s, uint32_t t) override { copy({uint32_t(kRunEnd), d, s, t}); }
    void onFixInfo(uint32_t v) override { copy({uint32_t(kFixInfo), v}); }
    // A version record inside the first 112 bytes belongs to the old header and is dropped. A
    // later one is written as version 9, because every record after it is now written in the
    // current layout.
    void onVersion(uint32_t v) override {
        TourWalker::onVersion(v);  // decoding goes on with the old version
        if (recordOffset() > kNewTourBytes - 8) copy({uint32_t(kVersion), kCurrentVersion});
        else flushPoint();
    }
    void onPrimaryData(const DataRecord& r) override { copyData(kPrimaryData, r); }
    void onSecondaryData(const DataRecord& r) override { copyData(kSecondaryData, r); }
    // Blocks are not copied, but the pending point is written first so that the order of points
    // stays as it was.
    int onBlock(const TourBounds&, uint32_t) override {
        flushPoint();
        return kEnterBlock;  // blocks are rebuilt by the recorder
    }

private:
    struct Fixup {
        uint32_t at;        // new file offset of the word
        uint32_t oldOwner;  // old offsets: the word = target - owner
        uint32_t oldTarget;
    };
    // The point's new offset is unknown until flushPoint writes it, so only the word's index into
    // trailer_ is kept for now.
    struct PendingFixup {
        size_t word;  // index into trailer_
        uint32_t oldTarget;
    };

    // Flushing first keeps the file order: a pending point and its trailer land before the record
    // that followed them.
    void copy(std::initializer_list<uint32_t> words) {
        flushPoint();
        out_.appendWords(words.begin(), words.size());
    }

    // The back reference is the distance from the owner back to this record, so owner = offset -
    // backRef; the fixup rewrites the word at at + 4. The payload is padded to whole words: size
    // 10 is stored as 12, with the last word zero-filled.
    void copyData(int32_t tag, const DataRecord& r) {
        flushPoint();
        if (r.offset < kNewTourBytes - 8) return;  // the old header: the new file has its own
        const uint32_t at = out_.endOffset();
        map_[r.offset] = at;
        if (r.backRef != 0 && r.backRef <= r.offset) fixups_.push_back({at + 4, r.offset - r.backRef, r.offset});
        std::vector<uint32_t> words = {uint32_t(tag), 0, uint32_t((r.size + 3) & ~size_t(3))};
        for (size_t i = 0; i < r.size; i += 4) {
            uint8_t b[4] = {};
            for (size_t k = 0; k < 4 && i + k < r.size; ++k) b[k] = r.data[i + k];
            words.push_back(LoadLE32(b));
        }
        out_.appendWords(words.data(), words.size());
    }

    // The trailer follows the 36-byte point directly, so a trailer word index becomes an absolute
    // offset. A point at 1000 with trailer word 1 gives 1040.
    void flushPoint() {
        if (!pending_) return;
        out_.appendRawPoint(*pending_);
        const uint32_t at = out_.lastPointOffset();
        map_[pendingOld_] = at;
        const uint32_t trailerAt = at + uint32_t(kPointBytes);
        for (const PendingFixup& f : pendingFixups_) {
            fixups_.push_back({trailerAt + uint32_t(4 * f.word), pendingOld_, f.oldTarget});
        }
        if (!trailer_.empty()) out_.appendWords(trailer_.data(), trailer_.size());
        pending_.reset();
        trailer_.clear();
        pendingFixups_.clear();
    }

    TourRecorder& out_;
    std::optional<TourPoint> pending_;
    uint32_t pendingOld_ = 0;
    std::vector<uint32_t> trailer_;
    std::vector<PendingFixup> pendingFixups_;
    std::vector<Fixup> fixups_;
    // Old offset → new offset, for points and data records.
    std::map<uint32_t, uint32_t> map_;
    uint32_t converted_ = 0;
    uint32_t firstRunStart_ = 0;
};

}  // namespace

// Moves the file to "_old", walks it and rewrites everything at the original path as version 9,
// then patches offsets. The result is the number of points converted. Any failure after the rename
// restores the old file and returns nullopt.
std::optional<uint32_t> TourRecorder::convert(const std::string& path) {
    const std::string oldPath = path + "_old";
    if (::access(oldPath.c_str(), F_OK) == 0) return std::nullopt;  // never overwrite an earlier original
    {
        // A damaged file would come out as a good tour of fewer points.
        Tour original("original", path);
        if (!CheckTourFile(original).intact()) return std::nullopt;
    }
    // The rename comes first so that the new file can take the original path.
    if (::rename(path.c_str(), oldPath.c_str()) != 0) return std::nullopt;
    Tour oldTour("old", oldPath);
    // Without a readable header the new tour keeps the defaults and kind kTour.
    const bool haveHeader = oldTour.readHeader();
    Tour tour(platform::PathStem(path), path);
    if (haveHeader) {
        tour.setColour(oldTour.colour());
        tour.setDateText(oldTour.dateText());
        tour.setVisible(oldTour.visible());
    }
    // Removes the partial new file and puts the original back under its name.
    auto restore = [&] {
        ::unlink(path.c_str());
        ::rename(oldPath.c_str(), path.c_str());
    };
    std::printf("Converting");
    std::optional<uint32_t> result;
    {
        Options options;
        options.timeMarks = false;
        options.kind = haveHeader ? oldTour.kind() : Tour::kTour;
        TourRecorder out(tour, options);
        ConvertingWalker walker(out);
        const bool started = out.start();
        if (started && haveHeader) {
            // The file keeps the date it had, not the day of the conversion.
            tour.setDateText(oldTour.dateText());
            tour.writeHeader(false);
        }
        if (!started || !walker.walk(&oldTour)) {
            std::printf("\r\n");
            restore();
            return std::nullopt;
        }
        // Order matters: finish() writes the last point, flush() writes buffered data, and only
        // then are all new offsets known for the fixups.
        walker.finish();
        bool ok = out.flush();
        TourFile* file = tour.handle();
        ok = ok && file && walker.applyFixups(*file);
        // Overwrites the time word of the run start record at offset 0 with the old file's
        // creation time.
        if (ok && walker.firstRunStart()) ok = file->writeWord(4, walker.firstRunStart());
        // The header's description offset is absolute. When the old -7 record was not mapped, the
        // word stays as written.
        if (ok && haveHeader && oldTour.descriptionOffset()) {
            if (const auto desc = walker.newOffset(oldTour.descriptionOffset())) {
                ok = file->writeWord(kHeaderDescOffset, *desc);
            }
        }
        ok = ok && file->sync();
        if (!ok) {
            std::printf("\r\n");
            restore();
            return std::nullopt;
        }
        result = walker.converted();
    }
    std::printf("\r\n%ld points converted.\r\n", long(*result));
    return result;
}

}  // namespace trek
