// Place-search answers come from any server: the parser must survive any
// bytes, and every place it gives has a position inside the world and bounded,
// whole-character texts.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "geo/GeoUnits.h"
#include "web/PlaceAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const trek::PlaceAnswer answer = trek::ParsePlaceAnswer(text);
    for (const trek::Place& p : answer.places) {
        if (p.lat < -trek::geo::kQuarterTurn - 1 || p.lat > trek::geo::kQuarterTurn + 1) std::abort();
        if (p.lon < -trek::geo::kHalfTurn - 1 || p.lon > trek::geo::kHalfTurn + 1) std::abort();
        for (const std::string* s : {&p.name, &p.country}) {
            size_t characters = 0;
            for (unsigned char c : *s) characters += (c & 0xC0) != 0x80;
            if (characters > trek::kPlaceTextCharacters) std::abort();
        }
        (void)trek::PlaceLabel(p);
    }
    return 0;
}
