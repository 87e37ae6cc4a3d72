// Clipped drawing onto a pixel view: opaque rectangle copies and sprite compositing.
#pragma once

#include <cstdint>

#include "platform/image.hpp"

namespace morrowfen {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const Rect&) const = default;
};

// The intersection of two rectangles; empty when they do not meet.
Rect intersect(Rect a, Rect b);

// Pixels owned elsewhere (a window's surface, an image): `stride` counts pixels, not bytes.
struct PixelView {
    std::uint32_t* pixels = nullptr;
    int w = 0, h = 0, stride = 0;

    std::uint32_t* row(int y) const { return pixels + std::ptrdiff_t(y) * stride; }
};

PixelView view_of(Image& img);

// Copies the `from` rectangle of `src` so that its top-left lands at (x, y), touching only
// target pixels inside `clip` (and inside the target). `from` is clipped to `src` first.
void copy_pixels(PixelView dst, Rect clip, const Image& src, Rect from, int x, int y);

// Composites `sprite` at (x, y) with a whole-sprite opacity 0 to 255, source-over, within
// `clip`.
void composite(PixelView dst, Rect clip, const Image& sprite, int x, int y, int opacity);
void composite(PixelView dst, Rect clip, const AlphaSprite& sprite, int x, int y, int opacity);

}  // namespace morrowfen
