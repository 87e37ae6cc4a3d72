// Marks on a grid of 32-pixel tiles over an area, read back as few rectangles: what the screen
// redraws each frame, and what each of the Wayland saver's buffers has missed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/raster.hpp"

namespace morrowfen {

// Marks on a grid of square tiles over a w x h area, read back as rectangles.
class TileMask {
  public:
    static constexpr int TILE = 32;

    TileMask() = default;
    TileMask(int w, int h);

    void mark(Rect r);
    void mark_all();
    // Clears the tiles whose part inside the area lies wholly within r; a tile r covers only
    // in part stays marked.
    void unmark(Rect r);
    void clear();
    bool empty() const { return count_ == 0; }
    std::size_t count() const { return count_; }
    // The marked area as rectangles clipped to w x h: runs of marked tiles along each tile row,
    // merged downward while a run keeps its columns. Valid until the mask changes.
    const std::vector<Rect>& rects();

  private:
    int w_ = 0, h_ = 0, tiles_x_ = 0, tiles_y_ = 0;
    std::size_t count_ = 0;
    std::vector<std::uint8_t> marks_;
    std::vector<Rect> rects_, open_, next_open_;
};

}  // namespace morrowfen
