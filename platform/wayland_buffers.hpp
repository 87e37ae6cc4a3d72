// The bookkeeping behind an output's rotating shared-memory buffers: which ones the compositor
// still holds, what each has missed since it was last shown, and what the next commit damages.
// The frames are drawn into one stable shadow image; a buffer is brought up to date from it
// by copying only what that buffer missed, so a frame costs its damaged area.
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
    // A buffer the compositor does not hold, if any.
    std::optional<std::size_t> free_buffer() const;

    // The shadow changed in these rectangles: every buffer misses them, and the next commit
    // damages them.
    void changed(const std::vector<Rect>& rects);
    void changed(Rect r);
    // Whether a change waits for a commit.
    bool pending() const { return !uncommitted_.empty(); }

    // Brings free buffer i up to date from `shadow` (the same size), copying only what it
    // missed, and hands it to the compositor. Gives the rectangles the commit damages, those
    // changed since the previous commit; valid until the ledger changes.
    const std::vector<Rect>& show(std::size_t i, PixelView shadow, PixelView buffer);
    // The compositor let go of buffer i.
    void release(std::size_t i) { buffers_[i].held = false; }

    // Pixels copied into buffers by show(), over the ledger's life.
    std::uint64_t copied() const { return copied_; }

  private:
    struct Entry {
        TileMask missed;
        bool held = false;
    };

    int w_ = 0, h_ = 0;
    std::vector<Entry> buffers_;
    TileMask uncommitted_;
    std::uint64_t copied_ = 0;
};

}  // namespace morrowfen
