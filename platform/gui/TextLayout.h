#pragma once
// Text layout of the finger UI as pure functions of the text, the width and
// a measuring callback, so that it is tested without any drawing.
//
// Menu labels carry two break marks: "=" is a hyphenation point and "^" a
// line-break point. A label is first tried on one line with every "=" left
// out and every "^" shown as a blank. When that is too wide it takes two
// lines, broken at the first mark ("=" shows as "-"); a label without marks
// breaks after a word separator (blank, "-", "_", ",", ";", ".") or a path
// separator ("\", "/"); a single word longer than the line is cut with a
// hyphen. A line that is still too wide ends in "...".
#include <functional>
#include <string>
#include <string_view>

namespace trek::platform {

// Width in pixels of a piece of UTF-8 text in the font being laid out.
using MeasureText = std::function<int(std::string_view)>;

struct TextLines {
    std::string first;
    std::string second;  // empty on one line
    int count = 0;       // 0 (empty text), 1 or 2
    bool cut = false;    // a line ends in "..." because it did not fit
};

// The label on one line as it reads: "=" removed, "^" as a blank.
std::string LabelOneLine(std::string_view label);

// Lays a label out into at most maxLines (1 or 2) lines of at most width pixels.
TextLines LayoutLabel(std::string_view label, int width, const MeasureText& measure, int maxLines = 2);

// The text itself when it fits, else its longest start that fits with "..." after it.
std::string FitWithEllipsis(std::string_view text, int width, const MeasureText& measure);

}  // namespace trek::platform
