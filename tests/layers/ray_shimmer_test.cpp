// The breathing lights: opacities, positions, the level's bounds and the pixels drawn.
#include "layers/ray_shimmer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/cases.hpp"
#include "tests/support/fixtures.hpp"

namespace morrowfen {
namespace {

// Checks RayShimmer in two ways: against stored tables of opacities and positions, and by
// properties that hold over time, such as bounds and repeatable pixels. Both tables rest on the
// order of placements, five shafts and then three pools. The Golden tests are skipped unless
// tables are being printed; then they recompute the rows through the same helpers that the opacity
// checks use or that mirror the geometry checks.
struct OpacityCase {
    double t;
    std::array<int, 8> opacity;  // shafts 0 to 4, then lit pools 0 to 2
};

std::string label(const OpacityCase& c) {
    return support::format("t %g s", c.t);
}

// The comma goes before each element but the first, so the result fits between the braces of a
// table row: "15, 29, 19".
template <class T, std::size_t N>
std::string list(const std::array<T, N>& a) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i) out += ", ";
        out += std::to_string(a[i]);
    }
    return out;
}

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of its
// type.
void PrintTo(const OpacityCase& c, std::ostream* os) {
    *os << "t = " << c.t << " s, opacities {" << list(c.opacity) << "}";
}

std::array<int, 8> opacities_at(double t) {
    // Built on the first call and kept, so the table's times are all read from one object.
    static const RayShimmer rays(1280, 720);
    const auto at = rays.placements(t);
    std::array<int, 8> out{};
    for (std::size_t i = 0; i < 8; ++i) out[i] = at[i].opacity;
    return out;
}

// At 1280 x 720, at t = 0 and the proof frames' times. Golden values: scripts/regen-tables (the
// test Golden.RayShimmerOpacities) prints them afresh from the code; review the diff.
const std::vector<OpacityCase> OPACITIES = {
    // golden ray_shimmer_opacities begin
    OpacityCase{0, {15, 29, 19, 12, 16, 10, 3, 8}}, OpacityCase{2, {22, 21, 11, 17, 13, 6, 3, 11}},
    OpacityCase{8, {10, 25, 21, 17, 8, 14, 11, 4}}, OpacityCase{15, {20, 12, 32, 25, 18, 9, 8, 14}},
    OpacityCase{24, {9, 11, 16, 13, 11, 8, 9, 10}},
    // golden ray_shimmer_opacities end
};

// Empty because it only carries the parameter type. Its instances run under the ProofTimes prefix,
// apart from the plain Opacities test further down.
class Opacities : public ::testing::TestWithParam<OpacityCase> {};

TEST_P(Opacities, MatchTheBreathingCurves) {
    const auto c = GetParam();
    const auto got = opacities_at(c.t);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(got[i], c.opacity[i]) << "light " << i;
}

INSTANTIATE_TEST_SUITE_P(ProofTimes, Opacities, ::testing::ValuesIn(OPACITIES), support::ByLabel{});

TEST(Golden, RayShimmerOpacities) {
    if (!support::printing_tables()) GTEST_SKIP() << support::NOT_PRINTING;
    std::string rows;
    // Only c.t is read from the old row, so a new time can be added with any opacities and then
    // printed.
    for (const OpacityCase& c : OPACITIES)
        rows += support::format("OpacityCase{%g, {%s}},\n", c.t, list(opacities_at(c.t)).c_str());
    support::print_table("ray_shimmer_opacities", rows);
}

// Rows are filled by position, so the field order must match the format in geometry_row. One size
// and one y serve all lights of a kind.
struct GeometryCase {
    int w, h;
    int shaft_w, shaft_h, pool_w, pool_h;
    std::array<int, 5> shaft_x;
    int shaft_y;
    std::array<int, 3> pool_x;
    int pool_y;
};

std::string label(const GeometryCase& c) {
    return std::to_string(c.w) + "x" + std::to_string(c.h);
}

// The row of the table for the code's present values at w x h.
std::string geometry_row(int w, int h) {
    const RayShimmer rays(w, h);
    const auto at = rays.placements(0);
    std::array<int, 5> shaft_x{};
    std::array<int, 3> pool_x{};
    for (std::size_t i = 0; i < 5; ++i) shaft_x[i] = at[i].x;
    // Pools follow the five shafts, so pool j is placement 5 + j.
    for (std::size_t j = 0; j < 3; ++j) pool_x[j] = at[5 + j].x;
    return support::format("GeometryCase{%d, %d, %d, %d, %d, %d, {%s}, %d, {%s}, %d},", w, h,
                           rays.shafts()[0].spr->width(), rays.shafts()[0].spr->height(),
                           rays.pools()[0].spr->width(), rays.pools()[0].spr->height(),
                           list(shaft_x).c_str(), at[0].y, list(pool_x).c_str(), at[5].y);
}

void PrintTo(const GeometryCase& c, std::ostream* os) {
    *os << c.w << "x" << c.h << ": shafts " << c.shaft_w << "x" << c.shaft_h << " at {"
        << list(c.shaft_x) << "}, " << c.shaft_y << "; pools " << c.pool_w << "x" << c.pool_h
        << " at {" << list(c.pool_x) << "}, " << c.pool_y;
}

// The odd pool width 435 at 1280 x 720 halves to 217.5: x = 166, not 167. Golden values:
// scripts/regen-tables (the test Golden.RayShimmerGeometry) prints them afresh from the code.
const std::vector<GeometryCase> GEOMETRY = {
    // golden ray_shimmer_geometry begin
    GeometryCase{
        1280, 720, 192, 432, 435, 93, {160, 326, 480, 646, 812}, -72, {166, 486, 780}, 392},
    GeometryCase{
        1100, 640, 165, 384, 374, 83, {137, 280, 412, 555, 698}, -64, {143, 418, 671}, 348},
    // golden ray_shimmer_geometry end
};

class Geometry : public ::testing::TestWithParam<GeometryCase> {};

// The table holds one size and one y for each kind, and geometry_row takes them from the first
// light; the loops here check that the other lights agree.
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

INSTANTIATE_TEST_SUITE_P(Screens, Geometry, ::testing::ValuesIn(GEOMETRY), support::ByLabel{});

TEST(Golden, RayShimmerGeometry) {
    if (!support::printing_tables()) GTEST_SKIP() << support::NOT_PRINTING;
    std::string rows;
    for (const GeometryCase& c : GEOMETRY) rows += geometry_row(c.w, c.h) + "\n";
    support::print_table("ray_shimmer_geometry", rows);
}

// At the table's ratio of 192 to 1280, a shaft is 120 wide on an 800 screen. Half of that taken
// from 464 would give 404, but from a value just below 464 it is cut to 403.
TEST(Geometry, ShaftThreeFallsJustShortOfTheWholeNumber) {
    // 0.58 * W in doubles lies just below 464 and 928.
    EXPECT_EQ(RayShimmer(800, 450).placements(0)[3].x, 403);
    EXPECT_EQ(RayShimmer(1600, 900).placements(0)[3].x, 807);
}

TEST(Level, StaysStrictlyInsideItsBoundsOverAWholeRepeat) {
    std::vector<std::pair<double, double>> lights;
    for (std::size_t i = 0; i < 5; ++i)
        lights.push_back({RayShimmer::PERIODS[i], RayShimmer::PHASES[i]});
    // Pool j is tested with the period of shaft j + 1 and that shaft's phase plus 0.9, so pool 2
    // goes with shaft 3.
    for (std::size_t j = 0; j < 3; ++j)
        lights.push_back({RayShimmer::PERIODS[j + 1], RayShimmer::PHASES[j + 1] + 0.9});
    for (auto [period, phase] : lights) {
        // Each starts at the far end of the range, so the samples must pull it across for the
        // reach checks to pass.
        double lo = 1, hi = 0;
        // 29 periods make one repeat; a 20th of a second is finer than any frame.
        for (double t = 0; t < 29 * period; t += 0.05) {
            const double lv = RayShimmer::level(t, period, phase);
            lo = std::min(lo, lv);
            hi = std::max(hi, lv);
        }
        EXPECT_GT(lo, 0.2) << period;
        EXPECT_LT(hi, 1.0) << period;
        // A flat curve at 0.6 would pass the two bounds above; these two make it fail.
        EXPECT_LT(lo, 0.25) << "the curve reaches near its trough";
        EXPECT_GT(hi, 0.95) << "the curve reaches near its crest";
    }
    // With no time and no phase the level is midway between its bounds: (0.2 + 1.0) / 2 = 0.6.
    EXPECT_DOUBLE_EQ(RayShimmer::level(0, 13.7, 0.0), 0.6);
}

TEST(Opacities, NeverReachPeakNorFallBelowAFifth) {
    const RayShimmer rays(64, 36);
    for (double t = 0; t < 600; t += 0.1) {
        const auto at = rays.placements(t);
        for (std::size_t i = 0; i < 5; ++i) {
            ASSERT_LT(at[i].opacity, RayShimmer::PEAKS[i]);
            // The bound is cut to a whole number as the opacity is: a peak of 33 would give 6.6,
            // so 6 is allowed.
            ASSERT_GE(at[i].opacity, int(0.2 * RayShimmer::PEAKS[i]));
        }
        // One limit covers the three pools; the highest pool opacity in the table is 14.
        for (std::size_t j = 5; j < 8; ++j) ASSERT_LT(at[j].opacity, 15);
    }
}

TEST(Step, SameTimeDrawsSamePixelsWhateverCameBetween) {
    const RayShimmer rays(160, 90);
    const Image base = support::gradient(160, 90);
    // Each frame starts from a fresh copy of base, because lights drawn over an earlier frame
    // would add up. finish comes before the pixels are compared.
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
    // These frames pile up on a separate image and share only rays with frame, so a difference
    // afterwards would mean that step keeps state.
    for (double t : {0.0, 3.0, 21.0}) {
        rays.step(other, t);
        other.finish();
    }
    EXPECT_EQ(frame(8), first);
    // Without this, a step that drew nothing would pass the comparison above.
    EXPECT_NE(frame(8), base) << "the lights show";
    for (const auto& s : rays.shafts())
        EXPECT_EQ(*s.spr, *rays.shafts()[0].spr) << "sprites untouched";
}

// On black, light that reaches an edge pixel shows. In the 1280 x 720 row the furthest pool ends
// at 780 + 435 = 1215 across and 392 + 93 = 485 down, well short of both edges.
TEST(Step, LightsNeverReachRightOrBottomEdge) {
    const RayShimmer rays(320, 180);
    Image target(320, 180, false, 0xff000000u);
    Screen screen(view_of(target));
    rays.step(screen, 2);
    screen.finish();
    for (int y = 0; y < 180; ++y) EXPECT_EQ(target.at(319, y), 0xff000000u);
    for (int x = 0; x < 320; ++x) EXPECT_EQ(target.at(x, 179), 0xff000000u);
}

// By the table's ratios a shaft on a 6 x 1 screen would be 0.9 wide and 0.6 high, both cut to 0.
// The sprite pointers must still be valid, as they are dereferenced here.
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
