// The target of a frame: the layers draw through these operations and nothing else.
#pragma once

#include <vector>

#include "platform/image.hpp"
#include "platform/raster.hpp"

namespace morrowfen {

class Screen {
public:
    explicit Screen(PixelView target);

    int width() const { return target_.w; }
    int height() const { return target_.h; }
    PixelView pixels() const { return target_; }
    // Draws from now on into other pixels of the same role (a recreated window surface).
    void retarget(PixelView target) { target_ = target; }

    // Copies an opaque image, or its `from` rectangle, with its top-left at (x, y), clipped.
    void copy(const Image& src, int x, int y) { copy(src, {0, 0, src.width(), src.height()}, x, y); }
    void copy(const Image& src, Rect from, int x, int y);
    // Composites a sprite with a whole-sprite opacity 0 to 255 at (x, y), clipped.
    void draw(const Image& sprite, int x, int y, int opacity);

    // Ends the frame: afterwards the target holds it, and the result lists the rectangles
    // that may differ from the previous frame.
    const std::vector<Rect>& finish();

private:
    PixelView target_;
    std::vector<Rect> damage_;
};

}  // namespace morrowfen
