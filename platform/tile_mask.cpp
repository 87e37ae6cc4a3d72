// Tile marks and their merging into rectangles: runs of marked tiles along a tile row, merged
// downward while a run keeps its columns.
#include "platform/tile_mask.hpp"

#include <algorithm>

namespace morrowfen {

namespace {
// Room for a frame's rectangles without allocating during frames.
constexpr std::size_t RESERVE = 256;
}  // namespace

TileMask::TileMask(int w, int h)
    : w_(w),
      h_(h),
      tiles_x_((w + TILE - 1) / TILE),
      tiles_y_((h + TILE - 1) / TILE),
      marks_(std::size_t(tiles_x_) * std::size_t(tiles_y_), 0) {
    rects_.reserve(RESERVE);
    open_.reserve(RESERVE);
    next_open_.reserve(RESERVE);
}

void TileMask::mark(Rect r) {
    r = intersect(r, {0, 0, w_, h_});
    if (r.empty()) return;
    const int tx0 = r.x / TILE, tx1 = (r.x + r.w - 1) / TILE;
    const int ty0 = r.y / TILE, ty1 = (r.y + r.h - 1) / TILE;
    for (int ty = ty0; ty <= ty1; ++ty) {
        std::uint8_t* row = &marks_[std::size_t(ty) * std::size_t(tiles_x_)];
        for (int tx = tx0; tx <= tx1; ++tx) {
            count_ += !row[tx];
            row[tx] = 1;
        }
    }
}

void TileMask::unmark(Rect r) {
    r = intersect(r, {0, 0, w_, h_});
    if (r.empty() || count_ == 0) return;
    // The first tile starting at or after r's left edge, up to the last one ending within its
    // right edge, or at the area's edge, where the tile is cut short.
    const int tx0 = (r.x + TILE - 1) / TILE, ty0 = (r.y + TILE - 1) / TILE;
    const int tx1 = r.x + r.w == w_ ? tiles_x_ : (r.x + r.w) / TILE;
    const int ty1 = r.y + r.h == h_ ? tiles_y_ : (r.y + r.h) / TILE;
    for (int ty = ty0; ty < ty1; ++ty) {
        std::uint8_t* row = &marks_[std::size_t(ty) * std::size_t(tiles_x_)];
        for (int tx = tx0; tx < tx1; ++tx) {
            count_ -= row[tx];
            row[tx] = 0;
        }
    }
}

void TileMask::mark_all() {
    std::fill(marks_.begin(), marks_.end(), 1);
    count_ = marks_.size();
}

void TileMask::clear() {
    if (count_ == 0) return;
    std::fill(marks_.begin(), marks_.end(), 0);
    count_ = 0;
}

const std::vector<Rect>& TileMask::rects() {
    rects_.clear();
    open_.clear();
    if (count_ == 0) return rects_;
    for (int ty = 0; ty < tiles_y_; ++ty) {
        next_open_.clear();
        const std::uint8_t* row = &marks_[std::size_t(ty) * std::size_t(tiles_x_)];
        for (int tx = 0; tx < tiles_x_;) {
            if (!row[tx]) {
                ++tx;
                continue;
            }
            int end = tx;
            while (end < tiles_x_ && row[end]) ++end;
            const int x0 = tx * TILE, x1 = std::min(end * TILE, w_);
            const int y0 = ty * TILE, y1 = std::min(y0 + TILE, h_);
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
            if (!r.empty()) rects_.push_back(r);
        std::swap(open_, next_open_);
    }
    for (const Rect& r : open_)
        if (!r.empty()) rects_.push_back(r);
    return rects_;
}

}  // namespace morrowfen
