// Damage tracking. Every value that reaches the pixels is a whole number (positions,
// opacities, strip offsets), so a draw whose values equal last frame's, on an unchanged image,
// changes no pixel; only the places of the draws that changed are drawn again.
//
// Damage is gathered on a grid of 32-pixel tiles and handed out as rectangles: runs of marked
// tiles along a tile row, merged downward while the runs keep their extent. Counted with
// callgrind over the frame benchmark's 600 frames at 1920 x 1080, 32-pixel tiles took the
// fewest instructions: 828M, against 837M for 16, 882M for 64 and 953M for 8 (smaller tiles
// make more rectangles, each replaying every draw; larger ones redraw more around a change).
#include "platform/screen.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace morrowfen {

namespace {
constexpr int TILE = 32;
// Room for a frame's draws and damage without allocating during frames.
constexpr std::size_t RESERVE = 256;
}  // namespace

Screen::Screen(PixelView target, bool check) : check_(check) {
    ops_.reserve(RESERVE);
    previous_.reserve(RESERVE);
    damage_.reserve(RESERVE);
    open_.reserve(RESERVE);
    next_open_.reserve(RESERVE);
    retarget(target);
}

void Screen::retarget(PixelView target) {
    target_ = target;
    whole_ = true;
    tiles_x_ = (target.w + TILE - 1) / TILE;
    tiles_y_ = (target.h + TILE - 1) / TILE;
    marked_.assign(std::size_t(tiles_x_) * std::size_t(tiles_y_), 0);
}

void Screen::record(const Image& img, Rect from, int x, int y, int opacity) {
    from = intersect(from, {0, 0, img.width(), img.height()});
    Rect bounds{x + from.x, y + from.y, from.w, from.h};
    if (opacity > 0 && img.indexed()) {
        // Only where this opacity can change a pixel.
        const Image::Bounds& b = img.span_bounds(Image::threshold(opacity));
        bounds = {x + b.x, y + b.y, b.w, b.h};
    }
    if (opacity == 0) bounds = {};
    bounds = intersect(bounds, {0, 0, target_.w, target_.h});
    ops_.push_back({&img, img.generation(), from, x, y, opacity, bounds});
}

void Screen::copy(const Image& src, Rect from, int x, int y) {
    // Callers place the rectangle's top-left at (x, y); held as where the origin lands.
    record(src, from, x - from.x, y - from.y, -1);
}

void Screen::draw(const Image& sprite, int x, int y, int opacity) {
    record(sprite, {0, 0, sprite.width(), sprite.height()}, x, y, std::clamp(opacity, 0, 255));
}

void Screen::mark(Rect r) {
    if (r.empty()) return;
    const int tx0 = r.x / TILE, tx1 = (r.x + r.w - 1) / TILE;
    const int ty0 = r.y / TILE, ty1 = (r.y + r.h - 1) / TILE;
    for (int ty = ty0; ty <= ty1; ++ty)
        std::fill_n(marked_.begin() + std::ptrdiff_t(ty) * tiles_x_ + tx0, tx1 - tx0 + 1, 1);
}

void Screen::collect_damage() {
    damage_.clear();
    open_.clear();
    for (int ty = 0; ty < tiles_y_; ++ty) {
        next_open_.clear();
        const std::uint8_t* row = &marked_[std::size_t(ty) * tiles_x_];
        for (int tx = 0; tx < tiles_x_;) {
            if (!row[tx]) {
                ++tx;
                continue;
            }
            int end = tx;
            while (end < tiles_x_ && row[end]) ++end;
            const int x0 = tx * TILE, x1 = std::min(end * TILE, target_.w);
            const int y0 = ty * TILE, y1 = std::min(y0 + TILE, target_.h);
            // Extend the rectangle above when it spans the same columns.
            auto above = std::find_if(open_.begin(), open_.end(),
                                      [&](const Rect& r) { return r.x == x0 && r.w == x1 - x0; });
            if (above != open_.end()) {
                above->h = y1 - above->y;
                next_open_.push_back(*above);
                *above = {};
            } else {
                next_open_.push_back({x0, y0, x1 - x0, y1 - y0});
            }
            tx = end;
        }
        for (const Rect& r : open_)
            if (!r.empty()) damage_.push_back(r);
        std::swap(open_, next_open_);
    }
    for (const Rect& r : open_)
        if (!r.empty()) damage_.push_back(r);
}

void Screen::replay(Rect clip) const {
    for (const Op& op : ops_) {
        if (intersect(op.bounds, clip).empty()) continue;
        if (op.opacity < 0)
            copy_pixels(target_, clip, *op.image, op.from, op.x + op.from.x, op.y + op.from.y);
        else
            composite(target_, clip, *op.image, op.x, op.y, op.opacity);
    }
}

void Screen::check_frame() const {
    const Rect all{0, 0, target_.w, target_.h};
    if (ops_.empty() || ops_[0].opacity >= 0 || ops_[0].bounds != all) {
        const std::string size = std::to_string(target_.w) + "x" + std::to_string(target_.h);
        throw std::logic_error(
            ops_.empty() ? "a frame drew nothing: its first draw must be an opaque copy covering "
                           "the whole " +
                               size + " screen"
                         : "a frame's first draw must be an opaque copy covering the whole " +
                               size + " screen, so that redrawn places do not pile up light");
    }
}

const std::vector<Rect>& Screen::finish() {
    if (check_) check_frame();
    damage_.clear();
    if (whole_) {
        damage_.push_back({0, 0, target_.w, target_.h});
    } else {
        // The draws are matched in order against the previous frame's. A pixel that no
        // unmatched draw of either frame can reach sees the same draws in the same order as
        // last frame, so it keeps its value.
        std::fill(marked_.begin(), marked_.end(), 0);
        bool any = false;
        std::size_t p = 0;
        for (const Op& op : ops_) {
            std::size_t q = p;
            while (q < previous_.size() && !(previous_[q] == op)) ++q;
            if (q == previous_.size()) {
                mark(op.bounds);
                any = true;
                continue;
            }
            any |= q > p;
            for (; p < q; ++p) mark(previous_[p].bounds);
            p = q + 1;
        }
        for (; p < previous_.size(); ++p) {
            mark(previous_[p].bounds);
            any = true;
        }
        if (any) collect_damage();
    }
    for (const Rect& r : damage_) replay(r);
    whole_ = false;
    std::swap(ops_, previous_);
    ops_.clear();
    return damage_;
}

}  // namespace morrowfen
