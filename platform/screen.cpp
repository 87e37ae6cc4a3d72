// Damage tracking. Every value that reaches the pixels is a whole number (positions,
// opacities, strip offsets), so a draw whose values equal last frame's, on an unchanged image,
// changes no pixel; only the places of the draws that changed are drawn again.
//
// Damage is gathered on a TileMask of 32-pixel tiles and handed out as its rectangles. Counted with
// callgrind over the frame benchmark's 600 frames at 1920 x 1080, 32-pixel tiles took the
// fewest instructions: 828M, against 837M for 16, 882M for 64 and 953M for 8 (smaller tiles
// make more rectangles, each replaying every draw; larger ones redraw more around a change).
#include "platform/screen.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace morrowfen {

namespace {
// Room for a frame's draws and damage without allocating during frames.
constexpr std::size_t RESERVE = 256;
}  // namespace

Screen::Screen(PixelView target, bool check, PieceSink* sink) : check_(check) {
    ops_.reserve(RESERVE);
    previous_.reserve(RESERVE);
    damage_.reserve(RESERVE);
    retarget(target, sink);
}

void Screen::retarget(PixelView target, PieceSink* sink) {
    if (sink && sink->capacity < 1)
        throw std::logic_error("a piece sink must hold at least one pixel");
    target_ = target;
    sink_ = sink;
    whole_ = true;
    marked_ = TileMask(target.w, target.h);
}

void Screen::relocate(PixelView target) {
    if (target.w != target_.w || target.h != target_.h)
        throw std::logic_error("a picture of " + std::to_string(target_.w) + "x" +
                               std::to_string(target_.h) + " cannot move to pixels of " +
                               std::to_string(target.w) + "x" + std::to_string(target.h));
    target_ = target;
}

void Screen::record(Op op, int w, int h, const AlphaIndex* index) {
    op.from = intersect(op.from, {0, 0, w, h});
    Rect bounds{op.x + op.from.x, op.y + op.from.y, op.from.w, op.from.h};
    if (op.opacity > 0 && index) {
        // Only where this opacity can change a pixel.
        const AlphaIndex::Bounds b = index->bounds(AlphaIndex::threshold(op.opacity));
        bounds = {op.x + b.x, op.y + b.y, b.w, b.h};
    }
    if (op.opacity == 0) bounds = {};
    op.bounds = intersect(bounds, {0, 0, target_.w, target_.h});
    ops_.push_back(op);
}

void Screen::copy(const Image& src, Rect from, int x, int y) {
    // Callers place the rectangle's top-left at (x, y); held as where the origin lands.
    record({&src, nullptr, src.generation(), from, x - from.x, y - from.y, -1, {}}, src.width(),
           src.height(), nullptr);
}

void Screen::draw(const Image& sprite, int x, int y, int opacity) {
    record({&sprite,
            nullptr,
            sprite.generation(),
            {0, 0, sprite.width(), sprite.height()},
            x,
            y,
            std::clamp(opacity, 0, 255),
            {}},
           sprite.width(), sprite.height(), sprite.alpha_index());
}

void Screen::draw(const AlphaSprite& sprite, int x, int y, int opacity) {
    record({nullptr,
            &sprite,
            sprite.generation(),
            {0, 0, sprite.width(), sprite.height()},
            x,
            y,
            std::clamp(opacity, 0, 255),
            {}},
           sprite.width(), sprite.height(), &sprite.index());
}

void Screen::replay(PixelView dst, int ox, int oy, Rect clip) const {
    const Rect local{clip.x - ox, clip.y - oy, clip.w, clip.h};
    for (const Op& op : ops_) {
        if (intersect(op.bounds, clip).empty()) continue;
        if (op.sprite)
            composite(dst, local, *op.sprite, op.x - ox, op.y - oy, op.opacity);
        else if (op.opacity < 0)
            copy_pixels(dst, local, *op.image, op.from, op.x + op.from.x - ox,
                        op.y + op.from.y - oy);
        else
            composite(dst, local, *op.image, op.x - ox, op.y - oy, op.opacity);
    }
}

void Screen::replay_in_pieces(Rect r) const {
    put_in_pieces(*sink_, r,
                  [this](PixelView piece, Rect place) { replay(piece, place.x, place.y, place); });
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
        marked_.clear();
        bool any = false;
        std::size_t p = 0;
        for (const Op& op : ops_) {
            std::size_t q = p;
            while (q < previous_.size() && !(previous_[q] == op)) ++q;
            if (q == previous_.size()) {
                marked_.mark(op.bounds);
                any = true;
                continue;
            }
            any |= q > p;
            for (; p < q; ++p) marked_.mark(previous_[p].bounds);
            p = q + 1;
        }
        for (; p < previous_.size(); ++p) {
            marked_.mark(previous_[p].bounds);
            any = true;
        }
        if (any) {
            const std::vector<Rect>& rects = marked_.rects();
            damage_.assign(rects.begin(), rects.end());
        }
    }
    for (const Rect& r : damage_) {
        if (sink_)
            replay_in_pieces(r);
        else
            replay(target_, 0, 0, r);
    }
    whole_ = false;
    std::swap(ops_, previous_);
    ops_.clear();
    return damage_;
}

}  // namespace morrowfen
