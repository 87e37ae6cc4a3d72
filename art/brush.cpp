// The brush: tapered strokes laid over the canvas, each over what lies beneath.
#include <array>
#include <cmath>

#include "art/paint.hpp"

namespace morrowfen::art {

namespace {

constexpr int SEGMENTS = 8;  // straight pieces per blade
// Room left around a blade's reach, far more than the rounding of the distances its cover is
// found from (well under a thousandth of a pixel); and a segment rising less than this per
// pixel is searched over its whole box rather than along the rows it crosses.
constexpr double REACH_SPARE = 0.25;
constexpr float STEEP_RISE = 1e-3f;

// Coverage is gathered per curve segment into a scratch buffer, taking the largest of the
// segments' coverages so that the joints are not laid twice, and then laid once. Each row
// keeps the span of columns its segments reached, so that only those are cleared and laid.
struct Span {
    int lo, hi;  // columns, relative to the blade's box; empty while lo > hi
};

void lay_one(Canvas& cv, const Blade& s, int band0, int band1, std::vector<float>& cover,
             std::vector<float>& where, std::vector<Span>& spans) {
    std::array<Pt, SEGMENTS + 1> p;
    for (int i = 0; i <= SEGMENTS; ++i) p[i] = along(s, float(i) / SEGMENTS);
    const float pad = std::max(s.root_width, s.tip_width) * 0.5f + s.soft + 1;
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Pt& q : p) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    const int xa = std::max(0, int(std::floor(x0 - pad)));
    const int xb = std::min(W - 1, int(std::ceil(x1 + pad)));
    const int ya = std::max(band0, int(std::floor(y0 - pad)));
    const int yb = std::min(band1 - 1, int(std::ceil(y1 + pad)));
    if (xa > xb || ya > yb) return;
    const int bw = xb - xa + 1, bh = yb - ya + 1;
    const std::size_t n = std::size_t(bw) * bh;
    if (cover.size() < n) cover.resize(n), where.resize(n);
    spans.assign(std::size_t(bh), Span{bw, -1});
    // No pixel farther than this from a segment's line gets any cover from it: the widest
    // half width plus the falloff's half, with room to spare for rounding.
    const bool falls_off = 1 + s.soft > 0;
    const double reach =
        0.5 * std::max(s.root_width, s.tip_width) + 0.5 * (1 + s.soft) + REACH_SPARE;
    for (int i = 0; i < SEGMENTS; ++i) {
        const float ex = p[i + 1].x - p[i].x, ey = p[i + 1].y - p[i].y;
        const float len2 = ex * ex + ey * ey + 1e-6f;
        const int sx0 = std::max(xa, int(std::floor(std::min(p[i].x, p[i + 1].x) - pad)));
        const int sx1 = std::min(xb, int(std::ceil(std::max(p[i].x, p[i + 1].x) + pad)));
        const int sy0 = std::max(ya, int(std::floor(std::min(p[i].y, p[i + 1].y) - pad)));
        const int sy1 = std::min(yb, int(std::ceil(std::max(p[i].y, p[i + 1].y) + pad)));
        // A segment that is not near level crosses each row in a short run: the columns
        // within reach of its line, found from the cross product with its direction.
        const bool steep = falls_off && std::abs(ey) > STEEP_RISE;
        const double slope = double(ex) / ey;
        const double across = reach * std::sqrt(double(ex) * ex + double(ey) * ey) / std::abs(ey);
        const float px = p[i].x, py = p[i].y, rw = s.root_width, tw = s.tip_width;
        const float fall = 1 + s.soft, seg = float(i);
        for (int y = sy0; y <= sy1; ++y) {
            const float fy = y + 0.5f;
            int lo = sx0, hi = sx1;
            if (steep) {
                // The line's column at this row's centre, less half a pixel for the centres.
                const double mid = p[i].x + (double(fy) - p[i].y) * slope - 0.5;
                lo = int(std::max(double(sx0), std::floor(mid - across)));
                hi = int(std::min(double(sx1), std::ceil(mid + across)));
                if (lo > hi) continue;
            }
            const std::size_t row = std::size_t(y - ya) * bw - xa;
            Span& sp = spans[std::size_t(y - ya)];
            // Clear what this run adds to the row's span; the span stays one run.
            if (sp.lo > sp.hi) {
                std::fill(&cover[row + lo], &cover[row + hi] + 1, 0.0f);
                sp = {lo - xa, hi - xa};
            } else {
                if (lo - xa < sp.lo) std::fill(&cover[row + lo], &cover[row + xa + sp.lo], 0.0f);
                if (hi - xa > sp.hi)
                    std::fill(&cover[row + xa + sp.hi] + 1, &cover[row + hi] + 1, 0.0f);
                sp = {std::min(sp.lo, lo - xa), std::max(sp.hi, hi - xa)};
            }
            // Every pixel of the run is written, kept or not, so that the loop runs several
            // pixels at a time; each pixel's arithmetic is the same.
            float* const cv_row = cover.data() + row;
            float* const at_row = where.data() + row;
            for (int x = lo; x <= hi; ++x) {
                const float fx = x + 0.5f;
                const float t = clamp01(((fx - px) * ex + (fy - py) * ey) / len2);
                const float dx = fx - px - t * ex, dy = fy - py - t * ey;
                const float at = (seg + t) / SEGMENTS;
                const float half = 0.5f * lerp(rw, tw, at);
                const float c = clamp01((half - std::sqrt(dx * dx + dy * dy)) / fall + 0.5f);
                const bool more = c > cv_row[x];
                const float was_c = cv_row[x], was_at = at_row[x];
                cv_row[x] = more ? c : was_c;
                at_row[x] = more ? at : was_at;
            }
        }
    }
    for (int y = ya; y <= yb; ++y) {
        const Span sp = spans[std::size_t(y - ya)];
        const std::size_t row = std::size_t(y - ya) * bw;
        for (int x = xa + sp.lo; x <= xa + sp.hi; ++x) {
            const float c = cover[row + x - xa];
            if (c <= 0) continue;
            Col& d = cv.at(x, y);
            d = mix(d, mix(s.root_col, s.tip_col, where[row + x - xa]), s.alpha * c);
        }
    }
}

}  // namespace

void lay(Canvas& cv, const std::vector<Blade>& blades) {
    // Each band looks only at the blades that reach it.
    std::vector<std::pair<float, float>> rows(blades.size());
    for (std::size_t i = 0; i < blades.size(); ++i) {
        const Blade& b = blades[i];
        const float pad = std::max(b.root_width, b.tip_width) + b.soft + 2;
        rows[i] = {std::min({b.root.y, b.bend.y, b.tip.y}) - pad,
                   std::max({b.root.y, b.bend.y, b.tip.y}) + pad};
    }
    parallel_rows(0, H, [&](int a, int b) {
        std::vector<float> cover, where;
        std::vector<Span> spans;
        for (std::size_t i = 0; i < blades.size(); ++i)
            if (rows[i].second >= a && rows[i].first < b)
                lay_one(cv, blades[i], a, b, cover, where, spans);
    });
}

}  // namespace morrowfen::art
