/*
 * Lays menu labels out into one or two lines using only a caller-supplied width function, so no
 * drawing is needed. LayoutLabel first strips the break marks with LabelOneLine and keeps a single
 * line when it fits or only one line is allowed. Otherwise it breaks at the first mark, at the
 * last separator whose head still fits, or by a hyphenated cut from LongestFit, then passes each
 * line through FitWithEllipsis. LongestFit only ends a piece on a UTF-8 character boundary, so no
 * line is cut inside a character.
 */
#include "platform/gui/TextLayout.h"

namespace trek::platform {
namespace {

constexpr std::string_view kEllipsis = "...";

// UTF-8 continuation bytes have 10 in their top two bits.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// After these a line may end; the blank itself is dropped at the break.
bool IsBreakAfter(char c) {
    switch (c) {
        case ' ': case '-': case '_': case ',': case ';': case '.': case '=': case '\\': case '/': return true;
        default: return false;
    }
}

// The longest start of text (on a character boundary) whose width with the tail is at most width.
size_t LongestFit(std::string_view text, std::string_view tail, int width, const MeasureText& measure) {
    // Prefixes are measured from short to long and the loop stops at the first one that is too
    // wide, so it assumes width grows with length; 0 means not even one character fits with the
    // tail.
    size_t best = 0;
    for (size_t end = 1; end <= text.size(); ++end) {
        // An end that falls on a continuation byte would split a character; for a two-byte letter
        // at the start, end = 1 is skipped and end = 2 is tried.
        if (end < text.size() && IsContinuation(text[end])) continue;
        std::string piece(text.substr(0, end));
        piece += tail;
        if (measure(piece) > width) break;
        best = end;
    }
    return best;
}

std::string TrimLeadingBlanks(std::string_view s) {
    size_t i = s.find_first_not_of(' ');
    return i == std::string_view::npos ? std::string() : std::string(s.substr(i));
}

std::string TrimTrailingBlanks(std::string_view s) {
    size_t i = s.find_last_not_of(' ');
    return i == std::string_view::npos ? std::string() : std::string(s.substr(0, i + 1));
}

}  // namespace

std::string LabelOneLine(std::string_view label) {
    std::string out;
    out.reserve(label.size());
    for (char c : label) {
        if (c == '=') continue;
        out += c == '^' ? ' ' : c;
    }
    return out;
}

std::string FitWithEllipsis(std::string_view text, int width, const MeasureText& measure) {
    if (measure(text) <= width) return std::string(text);
    size_t keep = LongestFit(text, kEllipsis, width, measure);
    // When nothing of the text fits but "..." does, the result is "..." alone; when even "..." is
    // too wide, it is empty.
    if (keep == 0 && measure(kEllipsis) > width) return {};
    // Blanks before the ellipsis are dropped, so "Map view" cut after "Map " gives "Map...".
    return TrimTrailingBlanks(text.substr(0, keep)) + std::string(kEllipsis);
}

TextLines LayoutLabel(std::string_view label, int width, const MeasureText& measure, int maxLines) {
    TextLines out;
    const std::string one = LabelOneLine(label);
    if (one.empty()) return out;
    // maxLines below 2, including 0 or negative values, also forces a single line.
    if (measure(one) <= width || maxLines < 2) {
        out.first = FitWithEllipsis(one, width, measure);
        out.cut = out.first != one;
        out.count = 1;
        return out;
    }

    std::string first, rest;
    size_t mark = label.find_first_of("=^");
    // Only the first mark splits the label; later marks in the rest are turned into nothing or a
    // blank by LabelOneLine. "Route=planner^x" gives "Route-" and "planner x". The first line is
    // not checked here and may still be shortened by FitWithEllipsis below.
    if (mark != std::string_view::npos) {
        // The author's own break point.
        first = LabelOneLine(label.substr(0, mark)) + (label[mark] == '=' ? "-" : "");
        rest = LabelOneLine(label.substr(mark + 1));
    } else {
        // The last separator that leaves a first line that fits.
        size_t breakAt = 0;
        for (size_t i = 0; i < one.size(); ++i) {
            if (!IsBreakAfter(one[i])) continue;
            // A blank break leaves the blank out of the head, other separators stay in it: at the
            // '-' of "a-b" the head is "a-".
            std::string_view head = std::string_view(one).substr(0, one[i] == ' ' ? i : i + 1);
            if (measure(head) > width) break;
            // The break falls after the separator, so a blank starts the rest and is trimmed at
            // the end of the layout.
            breakAt = i + 1;
        }
        bool hyphen = false;
        if (breakAt == 0) {
            // One long word: cut it where a hyphen still fits.
            breakAt = LongestFit(one, "-", width, measure);
            hyphen = breakAt > 0;
        }
        // Not even one character fits with a hyphen: the whole text goes on the first line, the
        // rest stays empty, and the ellipsis pass shrinks it.
        if (breakAt == 0) breakAt = one.size();
        first = TrimTrailingBlanks(std::string_view(one).substr(0, breakAt)) + (hyphen ? "-" : "");
        rest = one.substr(breakAt);
    }
    rest = TrimLeadingBlanks(rest);
    out.first = FitWithEllipsis(first, width, measure);
    // The second line is never broken again; whatever is too wide there is cut with "...".
    out.second = FitWithEllipsis(rest, width, measure);
    out.cut = out.first != first || out.second != rest;
    // The rest can be empty, for example when everything went on the first line, and then only one
    // line counts.
    out.count = out.second.empty() ? 1 : 2;
    return out;
}

}  // namespace trek::platform
