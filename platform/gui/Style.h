#pragma once
// Every size, colour and font of the finger UI in one place: the own menus,
// the menu bar and the dialog kit. A Style is made once per display scale
// (1 up to 120 dpi, 2 above) and every pixel measure in it is already
// multiplied by that scale, so drawing code never multiplies by hand.
#include <cstdint>

#include "platform/gui/Font.h"

namespace trek::platform {

struct Style {
    int scale = 1;

    // ---- the own menus (ui/toolkit) ----
    struct Menus {
        int sideColumn;        // 48: button columns and paging arrows
        int rowHeight;         // 39: one menu row
        int rowMeasure;        // 44: the wider row measure of the icon pages
        int iconCell;          // 35: the icon left of a label
        int iconGap;           // 2: after the icon unless the item asks for none
        int textInset;         // left and right text margin inside a cell
        int groupPull;         // 2: each further item of a group block moves up by this
        int penWidth;          // 2: grey and highlight outlines
        int maxRows;           // 40: never more rows, whatever the height
        Font label;            // -13: labels
        Font small;            // -(39/4): second lines and values
        uint32_t windowBrush;  // 0xE0E0E0: the window class background
        uint32_t background;   // 0xF0F3F7: row background
        uint32_t grey;         // 0xC0C0C0: outlines and the bar
        uint32_t highlight;    // 0xFF8000: the selected item
        uint32_t darkGreen;    // 0x00A000: check marks on
        uint32_t green;        // 0x00FF00
        uint32_t text;         // black
        uint32_t textDisabled; // 0x808080
        uint32_t textHighlighted;  // white
        uint32_t iconKey;      // 0x030303: transparent colour of the menu bitmaps
        uint32_t symbolKey;    // 0xC0C0C0: transparent colour of POI symbols
    } menus;

    // ---- the menu bar (platform/gui/MenuBar) ----
    struct Bar {
        int height;            // 26
        int popupRow;          // 32: a popup menu row
        int separator;         // 9: a separator row
        int popupMinWidth;     // 120
        int popupTextLeft;     // 28: text after the check column
        int popupTextRight;    // 8
        int popupExtra;        // 56: check column plus right margin
        int titleMinWidth;     // 48: a popup title cell
        int titlePadding;      // 20
        int buttonWidth;       // 32: an icon button
        int checkX;            // 14: centre of the check mark / radio dot
        int mark;              // 4..6: check mark and radio dot size unit
        int lineInset;         // 4: separator line inset
        Font font;             // -13 normal
        Font bold;             // -13 bold: the pressed title
        uint32_t background;   // white
        uint32_t line;         // 0xA0A0A0
        uint32_t pressed;      // 0xFF8000
        uint32_t text;         // black
        uint32_t greyText;     // 0x808080
    } bar;

    // ---- the dialog kit (platform/gui/dialog) ----
    struct Dialogs {
        int row;               // 32: list rows, default control height
        int header;            // 26: list-view header
        int border;            // 1: an outline
        int focusBorder;       // 2: the outline of the focused control
        int corner;            // 4: button corners
        int inset;             // 4: text inset in buttons and columns
        int textInset;         // 6: text inset in lists and combos
        int editInset;         // 5: edit field inset (horizontal)
        int small;             // 2: small insets and gaps
        int checkBox;          // 20: check box size
        int checkGap;          // 6: between the box and its text
        int comboArrow;        // 28: combo button width
        int arrow;             // 5: half width of the arrow triangles
        int thumbMin;          // 20: smallest scroll thumb
        int dragSlop;          // 8: movement before a list drag
        int treeIndent;        // 20: per tree level
        int treeBox;           // 24: expand box cell
        int caption;           // 26: the caption bar
        int tick;              // 3: small marks (spinner arrows, separator insets)
        int line;              // 1 x scale: thin strokes that grow with the scale
        int captionInset;      // 6: caption text inset
        Font font;             // -13
        Font bold;             // -13 bold
        uint32_t face;         // 0xE0E0E0
        uint32_t borderColour; // 0x808080
        uint32_t text;         // black
        uint32_t grey;         // 0x808080
        uint32_t highlight;    // 0xFF8000
        uint32_t white;        // 0xFFFFFF
        uint32_t dialog;       // 0xF7F3F0
    } dialogs;

    // ---- the views ----
    struct Views {
        int dragSlop;          // 4: movement before a tap becomes a drag
        Font name;             // -13: the name a view shows before it draws
        Font scaleBar;         // -12 bold: the scale bar's distance
        Font scaleList;        // -12 bold: "entry/entries" of the scale list
        Font northArrow;       // -10 bold: the "N" of the north arrow
        Font targetNumber;     // -11 bold: the number beside a target cross
        Font timeMark;         // -11: time marks along a tour
        int infoRow;           // 18: one row of the info strip
        int centreSquare;      // 32: the square around the screen centre
    } views;

    // The style of a display scale (1 or 2; anything above 1 counts as 2).
    static const Style& forScale(int scale);
    // The style of a resolution (scale 2 above 120 dpi).
    static const Style& forDpi(int dpi) { return forScale(dpi > 120 ? 2 : 1); }

    // Builds a style (forScale() keeps one per scale).
    static Style make(int scale);
};

}  // namespace trek::platform
