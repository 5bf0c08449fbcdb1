#pragma once
// A view that draws itself whole into a bitmap of its own and copies it to
// its pane: every view but the moving map, which keeps a bitmap of its own
// kind. The bitmap follows the view's size.
#include "platform/core/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "ui/View.h"

namespace trek {

class BufferedView : public View {
public:
    using View::View;
    void paint(platform::Canvas& canvas) override;
    // The view drawn at that size (tests and benchmarks draw without a window).
    const platform::Bitmap& render(int width, int height);

protected:
    virtual void draw(platform::Canvas& canvas, int width, int height) = 0;
    platform::Bitmap bitmap_;
};

}  // namespace trek
