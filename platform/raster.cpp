// Clipped rectangle copies and compositing onto pixel views.
#include "platform/raster.hpp"

#include <algorithm>
#include <cstring>

#include "platform/composite.hpp"

namespace morrowfen {

Rect intersect(Rect a, Rect b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelView view_of(Image& img) {
    return {img.data(), img.width(), img.height(), img.width()};
}

namespace {

// Where the source rectangle lands once clipped to the target, the clip and the source.
struct Placement {
    Rect target;  // in target coordinates
    int sx, sy;   // the source pixel that lands at target.x, target.y
};

// (ox, oy) is where the source's own origin lands on the target; `from` is clipped to the
// source's w x h.
Placement place(PixelView dst, Rect clip, int w, int h, Rect from, int ox, int oy) {
    from = intersect(from, {0, 0, w, h});
    Rect landing{ox + from.x, oy + from.y, from.w, from.h};
    landing = intersect(intersect(landing, clip), {0, 0, dst.w, dst.h});
    return {landing, landing.x - ox, landing.y - oy};
}

}  // namespace

void copy_pixels(PixelView dst, Rect clip, const Image& src, Rect from, int x, int y) {
    const Placement p = place(dst, clip, src.width(), src.height(), from, x - from.x, y - from.y);
    if (p.target.empty()) return;
    for (int r = 0; r < p.target.h; ++r)
        std::memcpy(dst.row(p.target.y + r) + p.target.x, src.row(p.sy + r) + p.sx,
                    std::size_t(p.target.w) * 4);
}

namespace {

// Composites the sprite's rows through `row(target, sprite_row, first_column, n)`: all of each
// row where there is no index, else only the columns that can change anything at this opacity.
template <class Sprite, class Row>
void composite_rows(PixelView dst, Rect clip, const Sprite& sprite, const AlphaIndex* index, int x,
                    int y, int opacity, Row row) {
    if (opacity == 0) return;
    const Placement p = place(dst, clip, sprite.width(), sprite.height(),
                              {0, 0, sprite.width(), sprite.height()}, x, y);
    if (p.target.empty()) return;
    const int k = AlphaIndex::threshold(opacity);
    for (int r = 0; r < p.target.h; ++r) {
        const auto [first, last] = index ? index->span(k, p.sy + r) : std::pair{0, sprite.width()};
        const int a = std::max(first, p.sx), b = std::min(last, p.sx + p.target.w);
        if (a < b) row(dst.row(p.target.y + r) + p.target.x + (a - p.sx), p.sy + r, a, b - a);
    }
}

}  // namespace

void composite(PixelView dst, Rect clip, const Image& sprite, int x, int y, int opacity) {
    opacity = std::clamp(opacity, 0, 255);
    composite_rows(dst, clip, sprite, sprite.alpha_index(), x, y, opacity,
                   [&](std::uint32_t* to, int sy, int sx, int n) {
                       composite_row(to, sprite.row(sy) + sx, n, opacity);
                   });
}

void composite(PixelView dst, Rect clip, const AlphaSprite& sprite, int x, int y, int opacity) {
    opacity = std::clamp(opacity, 0, 255);
    composite_rows(dst, clip, sprite, &sprite.index(), x, y, opacity,
                   [&](std::uint32_t* to, int sy, int sx, int n) {
                       composite_alpha_row(to, sprite.row(sy) + sx, sprite.colour(), n, opacity);
                   });
}

}  // namespace morrowfen
