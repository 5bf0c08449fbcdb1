/*
 * Paints a view by rendering it whole into its own bitmap, which is reallocated only when the
 * requested size changes, then copying that bitmap onto the canvas at the view's pane.
 */
#include "ui/views/BufferedView.h"

namespace trek {

void BufferedView::paint(platform::Canvas& canvas) {
    const platform::Rect r = rect();
    if (r.width() <= 0 || r.height() <= 0) return;
    render(r.width(), r.height());
    canvas.copyFrom(bitmap_, {0, 0, r.width(), r.height()}, {r.left, r.top});
}

const platform::Bitmap& BufferedView::render(int width, int height) {
    if (bitmap_.width() != width || bitmap_.height() != height) bitmap_ = platform::Bitmap(width, height);
    platform::Canvas c(bitmap_);
    draw(c, width, height);
    return bitmap_;
}

}  // namespace trek
