// Rotating buffers fed from a shadow image: each buffer keeps a tile mask of what it missed.
// The tiles are the Screen's own (the same TileMask), so the damage the loop reports maps onto
// whole tiles and a buffer copies no pixel more than what changed.
#include "platform/wayland_buffers.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace morrowfen {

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
