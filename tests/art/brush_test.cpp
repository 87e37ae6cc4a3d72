// The brush: what a blade laid alone covers, and what it leaves bare.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "art/paint.hpp"

namespace morrowfen {
namespace {

// A blade laid alone on black in white paint covers every pixel whose centre lies nearer its
// curve than its half width plus half its edge falloff, at full strength well inside that
// however its pieces meet, and touches none beyond that, whether
// it stands upright, lies level, is soft and wide, runs off the canvas or crosses the bands
// the rows are shared out in.
struct BladeCase {
    const char* name;
    art::Pt root, bend, tip;
    float root_width, tip_width, alpha, soft;
};

class PainterBrush : public ::testing::TestWithParam<BladeCase> {};

TEST_P(PainterBrush, CoversWhatLiesWithinItsReachAndNothingBeyond) {
    const art::Col white{1, 1, 1}, black{0, 0, 0};
    const BladeCase& k = GetParam();
    const art::Blade b{.root = k.root, .bend = k.bend, .tip = k.tip,
                       .root_width = k.root_width, .tip_width = k.tip_width,
                       .root_col = white, .tip_col = white, .alpha = k.alpha, .soft = k.soft};
    auto cv = std::make_unique<art::Canvas>();
    art::set_threads(3);
    art::lay(*cv, {b});
    art::set_threads(0);

    // The curve, finely, and the distance of a point from it.
    std::vector<art::Pt> curve;
    for (int i = 0; i <= 2000; ++i) curve.push_back(art::along(b, float(i) / 2000));
    const auto distance = [&](double x, double y) {
        double best = 1e30;
        for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
            const double ax = curve[i].x, ay = curve[i].y;
            const double ex = curve[i + 1].x - ax, ey = curve[i + 1].y - ay;
            const double t =
                std::clamp(((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey + 1e-12), 0.0, 1.0);
            best = std::min(best, std::hypot(x - ax - t * ex, y - ay - t * ey));
        }
        return best;
    };
    // Room for the curve being laid as straight pieces and for rounding.
    constexpr double SPARE = 0.3;
    const double falloff = 0.5 * (1 + b.soft);
    const double inside = 0.5 * std::min(b.root_width, b.tip_width) + falloff - SPARE;
    const double beyond = 0.5 * std::max(b.root_width, b.tip_width) + falloff + SPARE;
    // Nearer than this to the curve every segment's own falloff is behind it: laid at full
    // strength, whichever segment's cover the pixel kept.
    const double core = 0.5 * std::min(b.root_width, b.tip_width) - falloff - SPARE;
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const art::Pt& q : curve)
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y),
        y1 = std::max(y1, q.y);
    const int margin = int(beyond) + 4;
    long covered = 0, bare = 0, cored = 0;
    for (int y = std::max(0, int(y0) - margin); y <= std::min(art::H - 1, int(y1) + margin); ++y)
        for (int x = std::max(0, int(x0) - margin); x <= std::min(art::W - 1, int(x1) + margin);
             ++x) {
            const double d = distance(x + 0.5, y + 0.5);
            const art::Col c = cv->at(x, y);
            const bool painted = c.r != black.r || c.g != black.g || c.b != black.b;
            if (d < core) {
                ++cored;
                EXPECT_NEAR(c.r, k.alpha, 1e-4) << "weak at " << x << ", " << y << ", " << d;
            }
            if (d < inside) {
                ++covered;
                EXPECT_TRUE(painted) << "bare at " << x << ", " << y << ", " << d << " px in";
            } else if (d > beyond) {
                ++bare;
                EXPECT_FALSE(painted) << "paint at " << x << ", " << y << ", " << d << " px off";
            }
        }
    EXPECT_GT(covered, 20);
    EXPECT_GT(bare, 20);
    if (core > 0.5) {
        EXPECT_GT(cored, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Painter, PainterBrush,
    ::testing::Values(
        // name, root, bend, tip, root and tip widths, alpha, softness
        BladeCase{"UprightAndThin", {1000.3f, 1500.7f}, {1002.2f, 1440.45f}, {1004.1f, 1380.2f},
                  3, 1, 1, 0},
        BladeCase{"LeaningSoftAndWideAcrossBands", {2000, 2150}, {2075, 2025}, {2150, 1900}, 14,
                  4, 0.6f, 12},
        BladeCase{"NearlyLevel", {300, 800.4f}, {360, 800.75f}, {420, 801.1f}, 2, 2, 1, 1},
        BladeCase{"Level", {600.5f, 900}, {650.5f, 900}, {700.5f, 900}, 5, 5, 1, 3},
        BladeCase{"RunningOffTheCorner", {-5, art::H + 3.0f}, {12.5f, art::H - 28.5f},
                  {30, art::H - 60.0f}, 6, 3, 1, 2},
        BladeCase{"Curved", {3000, 1200}, {3012, 1100}, {3010, 1000}, 4, 1.5f, 1, 0.5f},
        BladeCase{"CurvedSoftAndSteep", {1500, 1700}, {1530, 1500}, {1525, 1300}, 10, 2, 0.4f,
                  18}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
}  // namespace morrowfen
