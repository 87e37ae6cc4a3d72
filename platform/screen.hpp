// The target of a frame: the layers draw through these operations and nothing else. Draws are
// recorded during the frame and carried out when it ends, only where something changed since
// the previous frame; the target keeps the previous frame's pixels everywhere else.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/image.hpp"
#include "platform/raster.hpp"
#include "platform/tile_mask.hpp"

namespace morrowfen {

// Where frames go when the target keeps its own pixels (an X window on the server) and no
// picture of the whole screen is held here: each rectangle drawn again is drawn a few rows at
// a time into pixels that `take` lends (w * h at most `capacity`, valid until the next
// take), and each piece is handed to `put` with its place on the screen.
struct PieceSink {
    std::function<PixelView(int w, int h)> take;
    std::function<void(Rect place, PixelView piece)> put;
    int capacity = 0;
};

// Hands the rectangle `r` to `sink` a piece at a time, each as many whole rows of it as fit
// (or part of a row where one does not): `draw(piece, place)` fills each lent piece before it
// is put at its place.
template <class Draw>
void put_in_pieces(PieceSink& sink, Rect r, Draw draw) {
    const int cols = std::min(r.w, sink.capacity);
    const int rows = std::max(1, sink.capacity / std::max(1, cols));
    for (int y = r.y; y < r.y + r.h; y += rows)
        for (int x = r.x; x < r.x + r.w; x += cols) {
            const Rect place{x, y, std::min(cols, r.x + r.w - x), std::min(rows, r.y + r.h - y)};
            const PixelView piece = sink.take(place.w, place.h);
            draw(piece, place);
            sink.put(place, piece);
        }
}

// The contract a frame keeps: its first draw is an opaque copy that covers the whole screen
// (a damaged rectangle is drawn again from it up), and every image drawn stays alive until the
// next frame ends. A draw is matched against the previous frame's by its image's address and
// content generation, its place and its opacity, in order, so a frame may draw more or fewer
// times than the last: only the places of unmatched draws are drawn again.
class Screen {
  public:
    // `check`: every frame is checked against the contract, and a frame that breaks it throws
    // std::logic_error saying how (for debug builds and the tests).
    explicit Screen(PixelView target, bool check = false, PieceSink* sink = nullptr);

    int width() const { return target_.w; }
    int height() const { return target_.h; }
    PixelView pixels() const { return target_; }
    // Draws from now on into other pixels (a recreated window surface), or in pieces into
    // `sink` where it is given (then only the target's size counts): the next frame is drawn
    // whole.
    void retarget(PixelView target, PieceSink* sink = nullptr);
    // The picture moved to other pixels of the same size (a rotating buffer that holds it, or
    // will have what it misses made up before it is shown): later frames draw there, still
    // only where they change.
    void relocate(PixelView target);

    // Copies an opaque image, or its `from` rectangle, with its top-left at (x, y), clipped.
    void copy(const Image& src, int x, int y) {
        copy(src, {0, 0, src.width(), src.height()}, x, y);
    }
    void copy(const Image& src, Rect from, int x, int y);
    // Composites a sprite with a whole-sprite opacity 0 to 255 at (x, y), clipped.
    void draw(const Image& sprite, int x, int y, int opacity);
    void draw(const AlphaSprite& sprite, int x, int y, int opacity);

    // Ends the frame: afterwards the target holds it, and the result lists the rectangles
    // that were drawn again (empty when nothing changed). The images drawn must stay alive
    // until the next frame ends.
    const std::vector<Rect>& finish();

  private:
    struct Op {
        const Image* image;         // or else
        const AlphaSprite* sprite;  // this
        std::uint64_t generation;
        Rect from;
        int x, y;
        int opacity;  // -1 for an opaque copy
        Rect bounds;  // the screen pixels it can change
        bool operator==(const Op& o) const {
            return image == o.image && sprite == o.sprite && generation == o.generation &&
                   from == o.from && x == o.x && y == o.y && opacity == o.opacity;
        }
    };

    // `index` where only the pixels it names can change anything.
    void record(Op op, int w, int h, const AlphaIndex* index);
    // Carries out the frame's draws within `clip` on `dst`, whose top-left is the screen's
    // (ox, oy).
    void replay(PixelView dst, int ox, int oy, Rect clip) const;
    void replay_in_pieces(Rect r) const;
    void check_frame() const;

    PixelView target_;
    PieceSink* sink_ = nullptr;
    bool check_ = false;
    bool whole_ = true;
    std::vector<Op> ops_, previous_;
    TileMask marked_;
    std::vector<Rect> damage_;
};

}  // namespace morrowfen
