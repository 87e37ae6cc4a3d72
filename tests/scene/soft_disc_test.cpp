// The soft disc: its rings, rim and centre.
#include "scene/soft_disc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/cases.hpp"

namespace morrowfen {
namespace {

int alpha_at(const Image& img, int x, int y) {
    return unpack(img.at(x, y)).a;
}

// The alpha on the ring row through the centre, at distance r (pixel centre r + 0.5 away
// from the disc's centre at a pixel corner).
int alpha_at_radius(const Image& img, int r) {
    const int c = img.width() / 2;
    return alpha_at(img, c + r, c);
}

struct Ring {
    int i, rho;            // the ring and its radius, for r = 160
    int alpha52, alpha40;  // the alpha just inside it, for peaks 52 and 40
};

std::string label(const Ring& r) {
    return "ring" + std::to_string(r.i);
}

void PrintTo(const Ring& r, std::ostream* os) {
    *os << "ring " << r.i << " (radius " << r.rho << ", alphas " << r.alpha52 << " and "
        << r.alpha40 << ")";
}

// The alphas just inside a ring's radius, unless a smaller ring covers: {peak 52, peak 40}.
std::pair<int, int> alphas_inside(int rho) {
    static const Image d52 = soft_disc(160, {255, 240, 200}, 52);
    static const Image d40 = soft_disc(160, {255, 226, 160}, 40);
    return {alpha_at_radius(d52, rho - 1), alpha_at_radius(d40, rho - 1)};
}

// For r = 160 the ring radii run 160, 154, 148, 142, 137 ... 11, 5. The alphas are golden
// values: scripts/regen-tables (the test Golden.SoftDiscRings) prints them afresh from the
// code; after a deliberate change, run it and review the diff.
const std::vector<Ring> RINGS = {
    // golden soft_disc_rings begin
    Ring{28, 160, 2, 2}, Ring{26, 148, 2, 2}, Ring{25, 142, 3, 3}, Ring{14, 80, 19, 15},
    Ring{7, 40, 34, 27}, Ring{2, 11, 48, 37}, Ring{1, 5, 51, 39},
    // golden soft_disc_rings end
};

class RingTable : public ::testing::TestWithParam<Ring> {};

TEST_P(RingTable, EachRingHasItsRadiusAndAlpha) {
    const Ring ring = GetParam();
    const auto [a52, a40] = alphas_inside(ring.rho);
    EXPECT_EQ(a52, ring.alpha52);
    EXPECT_EQ(a40, ring.alpha40);
}

INSTANTIATE_TEST_SUITE_P(Radius160, RingTable, ::testing::ValuesIn(RINGS), support::ByLabel{});

TEST(Golden, SoftDiscRings) {
    if (!support::printing_tables()) GTEST_SKIP() << support::NOT_PRINTING;
    std::string rows;
    for (const Ring& r : RINGS) {
        const auto [a52, a40] = alphas_inside(r.rho);
        rows += support::format("Ring{%d, %d, %d, %d},\n", r.i, r.rho, a52, a40);
    }
    support::print_table("soft_disc_rings", rows);
}

TEST(SoftDisc, CornersAreTransparentAndCentreHasPeakAndColour) {
    const Image d = soft_disc(160, {255, 240, 200}, 52);
    ASSERT_EQ(d.width(), 320);
    ASSERT_EQ(d.height(), 320);
    EXPECT_EQ(d.at(0, 0), 0u);
    EXPECT_EQ(d.at(319, 319), 0u);
    EXPECT_EQ(d.at(319, 0), 0u);
    const Rgba c = unpack(d.at(160, 160));
    EXPECT_EQ(c.a, 51);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 240);
    EXPECT_EQ(c.b, 200);
    EXPECT_EQ(alpha_at(soft_disc(160, {255, 226, 160}, 40), 159, 159), 39);
}

TEST(SoftDisc, LargestDiscReachesEveryEdge) {
    const Image d = soft_disc(160, {255, 240, 200}, 52);
    EXPECT_EQ(alpha_at(d, 0, 160), 2);
    EXPECT_EQ(alpha_at(d, 319, 159), 2);
    EXPECT_EQ(alpha_at(d, 160, 0), 2);
    EXPECT_EQ(alpha_at(d, 159, 319), 2);
}

TEST(SoftDisc, RimBandIsAlphaTwoAndAlphaNeverFallsInward) {
    const Image d = soft_disc(160, {255, 240, 200}, 52);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 320; ++x) {
            const double r = std::hypot(x + 0.5 - 160, y + 0.5 - 160);
            if (r > 143 && r < 159.5) {
                ASSERT_EQ(alpha_at(d, x, y), 2) << x << "," << y;
            }
        }
    int prev = 255;
    for (int r = 0; r < 160; ++r) {
        const int a = alpha_at_radius(d, r);
        EXPECT_LE(a, prev) << r;
        prev = a;
    }
}

TEST(SoftDisc, ZeroPeakGivesAlphaTwoEverywhereInside) {
    const Image d = soft_disc(160, {1, 2, 3}, 0);
    for (int r = 0; r < 160; ++r) EXPECT_EQ(alpha_at_radius(d, r), 2) << r;
}

TEST(SoftDisc, SmallRadiusStillFillsAndEqualArgumentsGiveEqualSprites) {
    const Image d = soft_disc(3, {9, 8, 7}, 300);
    EXPECT_EQ(d.width(), 6);
    EXPECT_EQ(alpha_at(d, 3, 3), 255);  // limited to 255
    EXPECT_EQ(soft_disc(160, {255, 240, 200}, 52), soft_disc(160, {255, 240, 200}, 52));
}

}  // namespace
}  // namespace morrowfen
