// The bookkeeping behind an output's rotating shared-memory buffers: which ones the compositor
// still holds, which one was shown last, what each has missed since it was last shown, and
// what the next commit damages. Frames are drawn straight into a free buffer; before it is
// shown, what it missed and the frame did not draw again is copied from the buffer shown last,
// so a frame costs its damaged area and little more.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/raster.hpp"
#include "platform/tile_mask.hpp"

namespace morrowfen {

class BufferLedger {
  public:
    BufferLedger() = default;
    BufferLedger(int w, int h);

    // A new buffer, missing everything; gives its index.
    std::size_t add();
    std::size_t size() const { return buffers_.size(); }
    bool held(std::size_t i) const { return buffers_[i].held; }
    // The buffer the next frame is drawn into: of those the compositor does not hold, the one
    // that missed least (the one shown last, once it is let go of); none while all are held.
    std::optional<std::size_t> pick() const;
    // The buffer shown last, which holds the picture; none before anything was shown.
    std::optional<std::size_t> front() const { return front_; }
    // The tiles buffer i misses.
    std::size_t missed(std::size_t i) const { return buffers_[i].missed.count(); }

    // A frame was drawn into free buffer i over these rectangles and nowhere else: it no
    // longer misses what they wholly cover, every other buffer misses them, and the next
    // commit damages them.
    void drawn(std::size_t i, const std::vector<Rect>& rects);
    void drawn(std::size_t i, Rect r);
    // Whether a change waits for a commit.
    bool pending() const { return !uncommitted_.empty(); }

    // Makes free buffer i whole by copying what it still misses from `front`, the pixels of
    // the buffer shown last, and hands it to the compositor. Gives the rectangles the commit
    // damages, those drawn since the previous commit; valid until the ledger changes.
    const std::vector<Rect>& show(std::size_t i, PixelView front, PixelView buffer);
    // The compositor let go of buffer i.
    void release(std::size_t i) { buffers_[i].held = false; }

    // Pixels copied between buffers by show(), over the ledger's life.
    std::uint64_t copied() const { return copied_; }

  private:
    struct Entry {
        TileMask missed;
        bool held = false;
    };

    Entry& free_entry(std::size_t i, const char* what);

    int w_ = 0, h_ = 0;
    std::vector<Entry> buffers_;
    std::optional<std::size_t> front_;
    TileMask uncommitted_;
    std::uint64_t copied_ = 0;
};

}  // namespace morrowfen
