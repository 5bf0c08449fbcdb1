#pragma once
// KML (Google Earth and others): placemarks with points become POIs, LineStrings
// and Polygons become track segments, gx:Track becomes a timed track segment.
#include "tours/exchange/Importer.h"

namespace trek {

class KmlImporter : public Importer {
public:
    ImportOutcome run(InputSource& input, ImportSink& sink, ProgressMeter* progress) override;
};

// The symbol name a KML style reference stands for ("#msn_Hotel_0" -> "Hotel").
std::string KmlStyleToSymbol(std::string_view styleUrl);
// Turns the HTML line breaks and typographic characters of a KML description
// into plain text.
std::string CleanKmlDescription(std::string_view text);

// Cuts KML coordinate text, which may arrive in pieces, into tuples
// "lon,lat[,alt]" separated by white space; blanks around the commas are
// allowed. Some writers separate everything by commas ("lon,lat,alt,lon,lat,
// alt"): there, as in Google Earth, every three numbers make a tuple.
class KmlTupleReader {
public:
    struct Tuple {
        double lon = 0, lat = 0, alt = 0;
    };
    // Feeds a piece of text; calls onTuple for each complete tuple. Returns
    // false once a tuple failed to parse (everything after it is ignored).
    template <class F>
    bool feed(std::string_view text, F&& onTuple);
    template <class F>
    bool finish(F&& onTuple);
    void reset() {
        number_.clear();
        count_ = 0;
        pendingBlank_ = afterComma_ = failed_ = false;
    }

private:
    // The number just read joins the tuple; a fourth one in a row of commas
    // first completes the tuple before it. False when it is not a number.
    bool endNumber(Tuple& done, bool& have);
    // The tuple is complete: false when it has a single number.
    bool endTuple(Tuple& done, bool& have);

    std::string number_;
    double values_[3] = {};
    int count_ = 0;
    bool pendingBlank_ = false;
    bool afterComma_ = false;
    bool failed_ = false;
};

template <class F>
bool KmlTupleReader::feed(std::string_view text, F&& onTuple) {
    Tuple t;
    bool have = false;
    auto step = [&](bool ok) {
        if (have) onTuple(t);
        have = false;
        failed_ = failed_ || !ok;
        return ok;
    };
    for (char c : text) {
        if (failed_) return false;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!number_.empty() && !step(endNumber(t, have))) return false;
            pendingBlank_ = true;
        } else if (c == ',') {
            if (!number_.empty()) {
                if (!step(endNumber(t, have))) return false;
            } else if (count_ == 0 || afterComma_) {
                failed_ = true;  // an empty value
                return false;
            }
            afterComma_ = true;
            pendingBlank_ = false;
        } else {
            if (number_.empty() && pendingBlank_ && !afterComma_ && count_ > 0 && !step(endTuple(t, have)))
                return false;
            pendingBlank_ = afterComma_ = false;
            if (number_.size() >= 64) {
                failed_ = true;
                return false;
            }
            number_.push_back(c);
        }
    }
    return !failed_;
}

template <class F>
bool KmlTupleReader::finish(F&& onTuple) {
    Tuple t;
    bool have = false;
    bool ok = !failed_;
    if (ok && !number_.empty()) {
        ok = endNumber(t, have);
        if (have) onTuple(t);
        have = false;
    }
    if (ok) {
        ok = endTuple(t, have);
        if (have) onTuple(t);
    }
    reset();
    return ok;
}

}  // namespace trek
