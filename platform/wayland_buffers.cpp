// Rotating buffers fed from a shadow image: each buffer keeps a tile mask of what it missed.
// The tiles are the Screen's own 32 pixels, so the damage the loop reports maps onto whole
// tiles and a buffer copies no pixel more than what changed.
#include "platform/wayland_buffers.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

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

BufferLedger::BufferLedger(int w, int h) : w_(w), h_(h), uncommitted_(w, h) {}

std::size_t BufferLedger::add() {
    Entry e{TileMask(w_, h_)};
    e.missed.mark_all();
    buffers_.push_back(std::move(e));
    return buffers_.size() - 1;
}

std::optional<std::size_t> BufferLedger::free_buffer() const {
    for (std::size_t i = 0; i < buffers_.size(); ++i)
        if (!buffers_[i].held) return i;
    return std::nullopt;
}

void BufferLedger::changed(const std::vector<Rect>& rects) {
    for (const Rect& r : rects) changed(r);
}

void BufferLedger::changed(Rect r) {
    for (Entry& e : buffers_) e.missed.mark(r);
    uncommitted_.mark(r);
}

const std::vector<Rect>& BufferLedger::show(std::size_t i, PixelView shadow, PixelView buffer) {
    Entry& e = buffers_[i];
    if (e.held) throw std::logic_error("a buffer the compositor holds was drawn into");
    for (const Rect& r : e.missed.rects()) {
        for (int y = r.y; y < r.y + r.h; ++y)
            std::memcpy(buffer.row(y) + r.x, shadow.row(y) + r.x, std::size_t(r.w) * 4);
        copied_ += std::uint64_t(r.w) * std::uint64_t(r.h);
    }
    e.missed.clear();
    e.held = true;
    const std::vector<Rect>& damage = uncommitted_.rects();
    // The rectangles stay valid: clearing the marks does not touch the list just built.
    uncommitted_.clear();
    return damage;
}

}  // namespace morrowfen
