// Rotating buffers drawn into directly: each buffer keeps a tile mask of what it missed. The
// tiles are the Screen's own (the same TileMask), so a frame's damage clears whole tiles of
// the buffer it is drawn into, and what is left to copy is only what an earlier frame changed
// and this one did not draw again.
#include "platform/wayland_buffers.hpp"

#include <cstring>
#include <stdexcept>
#include <string>

namespace morrowfen {

BufferLedger::BufferLedger(int w, int h) : w_(w), h_(h), uncommitted_(w, h) {}

std::size_t BufferLedger::add() {
    Entry e{TileMask(w_, h_)};
    e.missed.mark_all();
    buffers_.push_back(std::move(e));
    return buffers_.size() - 1;
}

std::optional<std::size_t> BufferLedger::pick() const {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < buffers_.size(); ++i)
        if (!buffers_[i].held && (!best || missed(i) < missed(*best))) best = i;
    return best;
}

BufferLedger::Entry& BufferLedger::free_entry(std::size_t i, const char* what) {
    Entry& e = buffers_.at(i);
    if (e.held) throw std::logic_error(std::string("a buffer the compositor holds was ") + what);
    return e;
}

void BufferLedger::drawn(std::size_t i, const std::vector<Rect>& rects) {
    for (const Rect& r : rects) drawn(i, r);
}

void BufferLedger::drawn(std::size_t i, Rect r) {
    free_entry(i, "drawn into").missed.unmark(r);
    for (std::size_t j = 0; j < buffers_.size(); ++j)
        if (j != i) buffers_[j].missed.mark(r);
    uncommitted_.mark(r);
}

const std::vector<Rect>& BufferLedger::show(std::size_t i, PixelView front, PixelView buffer) {
    Entry& e = free_entry(i, "shown again");
    if (!e.missed.empty()) {
        if (!front_ || *front_ == i)
            throw std::logic_error(
                "a buffer missing part of the picture was shown with no "
                "other buffer to take it from");
        for (const Rect& r : e.missed.rects()) {
            for (int y = r.y; y < r.y + r.h; ++y)
                std::memcpy(buffer.row(y) + r.x, front.row(y) + r.x, std::size_t(r.w) * 4);
            copied_ += std::uint64_t(r.w) * std::uint64_t(r.h);
        }
        e.missed.clear();
    }
    e.held = true;
    front_ = i;
    const std::vector<Rect>& damage = uncommitted_.rects();
    // The rectangles stay valid: clearing the marks does not touch the list just built.
    uncommitted_.clear();
    return damage;
}

}  // namespace morrowfen
