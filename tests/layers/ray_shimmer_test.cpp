// The breathing lights: opacities, positions, the level's bounds and the pixels drawn.
#include "layers/ray_shimmer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/layers/ray_shimmer_golden.hpp"
#include "tests/support/fixtures.hpp"

namespace morrowfen {
namespace {

using golden::GeometryCase;
using golden::opacities_at;
using golden::OpacityCase;

class Opacities : public ::testing::TestWithParam<OpacityCase> {};

TEST_P(Opacities, MatchTheBreathingCurves) {
    const auto c = GetParam();
    const auto got = opacities_at(c.t);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(got[i], c.opacity[i]) << "light " << i;
}

INSTANTIATE_TEST_SUITE_P(ProofTimes, Opacities, ::testing::ValuesIn(golden::OPACITIES),
                         support::ByLabel{});

class Geometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, SpriteSizesAndPositions) {
    const auto c = GetParam();
    const RayShimmer rays(c.w, c.h);
    const auto at = rays.placements(0);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(rays.shafts()[i].spr->width(), c.shaft_w);
        EXPECT_EQ(rays.shafts()[i].spr->height(), c.shaft_h);
        EXPECT_EQ(at[i].x, c.shaft_x[i]) << "shaft " << i;
        EXPECT_EQ(at[i].y, c.shaft_y);
    }
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_EQ(rays.pools()[j].spr->width(), c.pool_w);
        EXPECT_EQ(rays.pools()[j].spr->height(), c.pool_h);
        EXPECT_EQ(at[5 + j].x, c.pool_x[j]) << "pool " << j;
        EXPECT_EQ(at[5 + j].y, c.pool_y);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Geometry, ::testing::ValuesIn(golden::GEOMETRY),
                         support::ByLabel{});

TEST(Geometry, ShaftThreeFallsJustShortOfTheWholeNumber) {
    // 0.58 * W in doubles lies just below 464 and 928.
    EXPECT_EQ(RayShimmer(800, 450).placements(0)[3].x, 403);
    EXPECT_EQ(RayShimmer(1600, 900).placements(0)[3].x, 807);
}

TEST(Level, StaysStrictlyInsideItsBoundsOverAWholeRepeat) {
    std::vector<std::pair<double, double>> lights;
    for (std::size_t i = 0; i < 5; ++i)
        lights.push_back({RayShimmer::PERIODS[i], RayShimmer::PHASES[i]});
    for (std::size_t j = 0; j < 3; ++j)
        lights.push_back({RayShimmer::PERIODS[j + 1], RayShimmer::PHASES[j + 1] + 0.9});
    for (auto [period, phase] : lights) {
        double lo = 1, hi = 0;
        // 29 periods make one repeat; a 20th of a second is finer than any frame.
        for (double t = 0; t < 29 * period; t += 0.05) {
            const double lv = RayShimmer::level(t, period, phase);
            lo = std::min(lo, lv);
            hi = std::max(hi, lv);
        }
        EXPECT_GT(lo, 0.2) << period;
        EXPECT_LT(hi, 1.0) << period;
        EXPECT_LT(lo, 0.25) << "the curve reaches near its trough";
        EXPECT_GT(hi, 0.95) << "the curve reaches near its crest";
    }
    EXPECT_DOUBLE_EQ(RayShimmer::level(0, 13.7, 0.0), 0.6);
}

TEST(Opacities, NeverReachPeakNorFallBelowAFifth) {
    const RayShimmer rays(64, 36);
    for (double t = 0; t < 600; t += 0.1) {
        const auto at = rays.placements(t);
        for (std::size_t i = 0; i < 5; ++i) {
            ASSERT_LT(at[i].opacity, RayShimmer::PEAKS[i]);
            ASSERT_GE(at[i].opacity, int(0.2 * RayShimmer::PEAKS[i]));
        }
        for (std::size_t j = 5; j < 8; ++j) ASSERT_LT(at[j].opacity, 15);
    }
}

TEST(Step, SameTimeDrawsSamePixelsWhateverCameBetween) {
    const RayShimmer rays(160, 90);
    const Image base = support::gradient(160, 90);
    auto frame = [&](double t) {
        Image target = base;
        Screen screen(view_of(target));
        rays.step(screen, t);
        screen.finish();
        return target;
    };
    const Image first = frame(8);
    Image scratch = base;
    Screen other(view_of(scratch));
    for (double t : {0.0, 3.0, 21.0}) {
        rays.step(other, t);
        other.finish();
    }
    EXPECT_EQ(frame(8), first);
    EXPECT_NE(frame(8), base) << "the lights show";
    for (const auto& s : rays.shafts())
        EXPECT_EQ(*s.spr, *rays.shafts()[0].spr) << "sprites untouched";
}

TEST(Step, LightsNeverReachRightOrBottomEdge) {
    const RayShimmer rays(320, 180);
    Image target(320, 180, false, 0xff000000u);
    Screen screen(view_of(target));
    rays.step(screen, 2);
    screen.finish();
    for (int y = 0; y < 180; ++y) EXPECT_EQ(target.at(319, y), 0xff000000u);
    for (int x = 0; x < 320; ++x) EXPECT_EQ(target.at(x, 179), 0xff000000u);
}

TEST(Step, TooSmallScreensGiveEmptySpritesThatChangeNothing) {
    const RayShimmer narrow(6, 1);
    EXPECT_EQ(narrow.shafts()[0].spr->width(), 0);
    EXPECT_EQ(narrow.shafts()[0].spr->height(), 0);
    EXPECT_EQ(narrow.pools()[0].spr->height(), 0);
    Image target = support::gradient(6, 1);
    const Image before = target;
    Screen screen(view_of(target));
    narrow.step(screen, 2);
    screen.finish();
    EXPECT_EQ(target, before);
}

}  // namespace
}  // namespace morrowfen
