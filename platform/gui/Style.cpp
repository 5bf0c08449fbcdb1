/*
 * Builds the two fixed styles, one per display scale, by multiplying each base pixel measure by
 * the scale factor, while a few strokes, counts and the dialog outline stay the same at both
 * scales. forScale keeps one instance per scale as a function-local static built on first use, so
 * every caller shares it and the returned reference stays valid for the rest of the run.
 */
#include "platform/gui/Style.h"

namespace trek::platform {

namespace {
constexpr const char* kFace = "Arial";  // fontconfig maps it to Liberation Sans
}

Style Style::make(int scale) {
    // Any scale above 1 becomes 2, and zero or negative scales become 1; make(3) therefore gives s
    // = 2 and a rowHeight of 78.
    const int s = scale > 1 ? 2 : 1;
    Style st;
    st.scale = s;

    auto& m = st.menus;
    m.sideColumn = 48 * s;
    m.rowHeight = 39 * s;
    m.rowMeasure = 44 * s;
    m.iconCell = 35 * s;
    m.iconGap = 2 * s;
    m.textInset = 4 * s;
    // These three do not grow with the scale: outlines stay two pixels wide and the cap stays at
    // 40 rows.
    m.groupPull = 2;
    m.penWidth = 2;
    m.maxRows = 40;
    m.label = Font{kFace, -13 * s, 400};
    // Integer division truncates toward zero, so the height is -9 at scale 1 and -19 at scale 2,
    // not twice -9.
    m.small = Font{kFace, -(39 * s) / 4, 400};
    m.windowBrush = 0xE0E0E0;
    m.background = 0xF0F3F7;
    m.grey = 0xC0C0C0;
    m.highlight = 0xFF8000;
    m.darkGreen = 0x00A000;
    m.green = 0x00FF00;
    m.text = 0x000000;
    m.textDisabled = 0x808080;
    m.textHighlighted = 0xFFFFFF;
    m.iconKey = 0x030303;
    m.symbolKey = 0xC0C0C0;

    auto& b = st.bar;
    b.height = 26 * s;
    b.popupRow = 32 * s;
    b.separator = 9 * s;
    b.popupMinWidth = 120 * s;
    b.popupTextLeft = 28 * s;
    b.popupTextRight = 8 * s;
    b.popupExtra = 56 * s;
    b.titleMinWidth = 48 * s;
    b.titlePadding = 20 * s;
    b.buttonWidth = 32 * s;
    b.checkX = 14 * s;
    // mark is the bare scale factor, 1 or 2.
    b.mark = s;
    b.lineInset = 4 * s;
    b.font = Font{kFace, -13 * s, 400};
    b.bold = Font{kFace, -13 * s, 700};
    b.background = 0xFFFFFF;
    b.line = 0xA0A0A0;
    b.pressed = 0xFF8000;
    b.text = 0x000000;
    b.greyText = 0x808080;

    auto& d = st.dialogs;
    d.row = 32 * s;
    d.header = 26 * s;
    // The plain outline stays one pixel at both scales; d.line below is the stroke that grows.
    d.border = 1;
    d.focusBorder = 2 * s;
    d.corner = 4 * s;
    d.inset = 4 * s;
    d.textInset = 6 * s;
    d.editInset = 5 * s;
    d.small = 2 * s;
    d.checkBox = 20 * s;
    d.checkGap = 6 * s;
    d.comboArrow = 28 * s;
    d.arrow = 5 * s;
    d.thumbMin = 20 * s;
    d.dragSlop = 8 * s;
    d.treeIndent = 20 * s;
    d.treeBox = 24 * s;
    d.caption = 26 * s;
    d.tick = 3 * s;
    d.line = s;
    d.captionInset = 6 * s;
    d.font = Font{kFace, -13 * s, 400};
    d.bold = Font{kFace, -13 * s, 700};
    d.face = 0xE0E0E0;
    d.borderColour = 0x808080;
    d.text = 0x000000;
    d.grey = 0x808080;
    d.highlight = 0xFF8000;
    d.white = 0xFFFFFF;
    d.dialog = 0xF7F3F0;

    st.views.dragSlop = 4 * s;
    st.views.name = Font{kFace, -13 * s, 400};
    st.views.scaleBar = Font{kFace, -12 * s, 700};
    st.views.scaleList = Font{kFace, -12 * s, 700};
    st.views.northArrow = Font{kFace, -10 * s, 700};
    st.views.targetNumber = Font{kFace, -11 * s, 700};
    st.views.timeMark = Font{kFace, -11 * s, 400};
    st.views.infoRow = 18 * s;
    st.views.centreSquare = 32 * s;
    return st;
}

const Style& Style::forScale(int scale) {
    // Both statics are built once on the first call and shared by every later caller.
    static const Style one = make(1);
    static const Style two = make(2);
    // Same rule as in make: anything above 1 selects the scale-2 style.
    return scale > 1 ? two : one;
}

}  // namespace trek::platform
