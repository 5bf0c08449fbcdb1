/*
 * Replays a recorded log as a GPS byte source, paced by the time fields of its NMEA sentences.
 * fill() loads pending_ with the next 64 KiB block when speed is 0, or with one line otherwise,
 * and sets the log time at which that line is due. read() and waitForData() refill only once the
 * buffer is used up. They then sleep on the interrupt through waitFd until dueInMs() reaches 0,
 * and only then hand out bytes. Wall time is counted from the first timed sentence, and a line is
 * due once elapsed wall seconds times speed reach its log time.
 */
#include "platform/io/FileReplaySource.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace trek::platform {

std::unique_ptr<FileReplaySource> FileReplaySource::open(const std::string& path, double speed,
                                                         std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<FileReplaySource>(new FileReplaySource(f, speed));
}

FileReplaySource::~FileReplaySource() { std::fclose(file_); }

// Bytes 3..5 name the sentence type after the two-letter talker. The check n >= 14 keeps p[0..6]
// inside the line. For example, "$GPGGA,123519.50," gives 12*3600 + 35*60 + 19 + 0.5 = 45319.5.
double FileReplaySource::sentenceTime(const char* line, size_t n) {
    // "$ttGGA,hhmmss.ss," and the like: the sentences whose first field is the UTC time.
    if (n < 14 || line[0] != '$') return -1;
    static constexpr const char* kTimed[] = {"GGA", "RMC", "GNS", "ZDA", "GBS", "GST"};
    bool timed = false;
    for (const char* t : kTimed) timed = timed || std::memcmp(line + 3, t, 3) == 0;
    if (!timed || line[6] != ',') return -1;
    const char* p = line + 7;
    for (int i = 0; i < 6; ++i)
        if (p[i] < '0' || p[i] > '9') return -1;
    double h = (p[0] - '0') * 10 + (p[1] - '0');
    double m = (p[2] - '0') * 10 + (p[3] - '0');
    double s = (p[4] - '0') * 10 + (p[5] - '0');
    double frac = 0;
    if (p[6] == '.') frac = std::strtod(p + 6, nullptr);
    // strtod from the '.' reads ".50" as 0.5. An exponent such as ".5e3" would give 500, so such
    // values are dropped.
    if (frac < 0 || frac >= 1) frac = 0;
    return h * 3600 + m * 60 + s + frac;
}

bool FileReplaySource::fill() {
    pending_.clear();
    pendingPos_ = 0;
    if (eof_) return false;
    if (speed_ == 0) {
        pending_.resize(64 * 1024);
        size_t got = std::fread(pending_.data(), 1, pending_.size(), file_);
        pending_.resize(got);
        if (got == 0) return endOfFile();
        lastByte_ = pending_.back();
        return true;
    }
    // Paced: one line at a time, so that each waits for its own time. A line
    // ends in LF, CR LF or a CR alone.
    int c;
    while ((c = std::fgetc(file_)) != EOF) {
        pending_.push_back(static_cast<uint8_t>(c));
        // A CR LF pair stays in one line. After a lone CR, the byte read ahead is pushed back for
        // the next line.
        if (c == '\r') {
            int next = std::fgetc(file_);
            if (next == '\n') pending_.push_back('\n');
            else if (next != EOF) std::ungetc(next, file_);
        }
        // A line longer than 4096 bytes is split. The rest comes in the next fill with no time of
        // its own, so it is due at once.
        if (c == '\n' || c == '\r' || pending_.size() >= 4096) break;
    }
    if (pending_.empty()) return endOfFile();
    lastByte_ = pending_.back();
    double t = sentenceTime(reinterpret_cast<const char*>(pending_.data()), pending_.size());
    if (t >= 0) {
        // The first timed sentence anchors the wall clock. Until then dueInMs() returns 0, so
        // untimed lines at the start of the log flow out at once.
        if (!started_) {
            started_ = true;
            lastTime_ = t;
            start_ = std::chrono::steady_clock::now();
        }
        double step = t - lastTime_;
        // Example: a last time of 86399 followed by a time of 1 gives -86398, plus 86400, which is
        // a step of 2 s.
        if (step < -43200) step += 86400;  // past midnight
        if (step > 0) elapsedLog_ += step;  // times going back are not waited for
        lastTime_ = t;
    }
    // Untimed lines inherit the latest timed line's due time, so they follow it without waiting.
    lineDue_ = elapsedLog_;
    return true;
}

bool FileReplaySource::endOfFile() {
    eof_ = true;
    // The last sentence of a log often has no line end after it: give it one,
    // so that it is read like the others.
    if (lastByte_ < 0 || lastByte_ == '\n' || lastByte_ == '\r') return false;
    lastByte_ = '\n';
    pending_.assign({'\r', '\n'});
    pendingPos_ = 0;
    return true;
}

int FileReplaySource::dueInMs() const {
    if (speed_ == 0 || !started_) return 0;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    double wait = lineDue_ / speed_ - wall;
    if (wait <= 0) return 0;
    // Example: with speed 10, lineDue_ 50 and 4 s of wall time, the wait is 1 s and the result is
    // 1001 ms. The +1 rounds up so that the check after waking finds the line due. Waits are
    // capped at one hour.
    return wait > 3600 ? 3600 * 1000 : static_cast<int>(wait * 1000) + 1;
}

int FileReplaySource::read(uint8_t* buffer, size_t n, int timeoutMs) {
    if (ended() || interrupted()) return -1;
    if (pendingPos_ >= pending_.size() && !fill()) {
        setEnded();
        return -1;
    }
    int due = dueInMs();
    if (due > 0) {
        int wait = timeoutMs < 0 ? due : std::min(due, timeoutMs);
        // With fd -1, only an interrupt can end the wait early. The caller's timeout bounds the
        // sleep, and 0 is returned if the line is still not due.
        if (waitFd(-1, 0, wait) < 0) return -1;
        if (dueInMs() > 0) return 0;
    }
    // A paced read never goes past the current line, so bytes that are not yet due stay back.
    size_t count = std::min(n, pending_.size() - pendingPos_);
    std::memcpy(buffer, pending_.data() + pendingPos_, count);
    pendingPos_ += count;
    return static_cast<int>(count);
}

bool FileReplaySource::waitForData(int timeoutMs) {
    if (ended() || interrupted()) return false;
    if (pendingPos_ >= pending_.size() && !fill()) {
        setEnded();
        return false;
    }
    int due = dueInMs();
    if (due == 0) return true;
    int wait = timeoutMs < 0 ? due : std::min(due, timeoutMs);
    if (waitFd(-1, 0, wait) < 0) return false;
    return dueInMs() == 0;
}

}  // namespace trek::platform
