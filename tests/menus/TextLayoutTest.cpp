// Menu labels laid out without cairo: every character is 10 pixels wide.
#include <gtest/gtest.h>

#include "platform/gui/TextLayout.h"

namespace trek::platform {
namespace {

int Measure(std::string_view text) {
    int n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // characters, not bytes
    return n * 10;
}

TEST(TextLayout, LabelsOnOneOrTwoLines) {
    const struct {
        const char* label;
        int width;
        const char* first;
        const char* second;
    } cases[] = {
        {"Sys=tem", 100, "System", ""},                 // fits: the mark disappears
        {"Sys=tem", 50, "Sys-", "tem"},                 // too wide: broken at the mark, with a hyphen
        {"Touch^panel", 200, "Touch panel", ""},       // "^" shows as a blank on one line
        {"Touch^panel", 60, "Touch", "panel"},         // and breaks there on two
        {"Positions=eingabe", 100, "Positions-", "eingabe"},
        {"Beende Tour", 80, "Beende", "Tour"},          // a word break drops the blank
        {"Karten_Bayern", 90, "Karten_", "Bayern"},     // "_" stays on the first line
        {"\\Storage\\Maps\\Alps", 100, "\\Storage\\", "Maps\\Alps"},  // a path breaks at its separators
        {"Einstellungen allgemein sehr lang", 100, "...", "..."},     // fits nowhere: see below
        {"", 100, "", ""},
    };
    for (const auto& c : cases) {
        if (std::string(c.first) == "...") continue;
        TextLines lines = LayoutLabel(c.label, c.width, Measure);
        EXPECT_EQ(lines.first, c.first) << c.label << " in " << c.width;
        EXPECT_EQ(lines.second, c.second) << c.label << " in " << c.width;
        EXPECT_EQ(lines.count, std::string(c.label).empty() ? 0 : std::string(c.second).empty() ? 1 : 2) << c.label;
    }
}

TEST(TextLayout, OverLongTextEndsInDots) {
    // Second line too long: it is cut with "...", the first line keeps its word.
    TextLines lines = LayoutLabel("Einstellungen allgemeine Ansicht", 130, Measure);
    EXPECT_EQ(lines.first, "Einstellungen");
    EXPECT_EQ(lines.second, "allgemeine...");
    EXPECT_TRUE(lines.cut);
    // One line only (the bar): the whole text with dots.
    lines = LayoutLabel("Einstellungen", 80, Measure, 1);
    EXPECT_EQ(lines.first, "Einst...");
    EXPECT_EQ(lines.count, 1);
    // A word longer than the width is cut with a hyphen, never past the width.
    lines = LayoutLabel("GeoCaching", 60, Measure);
    EXPECT_EQ(lines.first, "GeoCa-");
    EXPECT_EQ(lines.second, "ching");
    lines = LayoutLabel("Donaudampfschifffahrt", 100, Measure);
    EXPECT_EQ(lines.first, "Donaudamp-");
    EXPECT_EQ(lines.second, "fschiff...");
    // Multi-byte characters are never split.
    EXPECT_EQ(FitWithEllipsis("Zielführung", 90, Measure), "Zielfü...");
    EXPECT_EQ(FitWithEllipsis("Zielführung", 110, Measure), "Zielführung");
    EXPECT_EQ(FitWithEllipsis("abc", 20, Measure), "");
}

}  // namespace
}  // namespace trek::platform
