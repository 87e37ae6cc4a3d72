// The soft disc: its rings, rim and centre.
#include "scene/soft_disc.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/scene/soft_disc_golden.hpp"

namespace morrowfen {
namespace {

using golden::alpha_at;
using golden::alpha_at_radius;
using golden::alphas_inside;
using golden::Ring;

class RingTable : public ::testing::TestWithParam<Ring> {};

TEST_P(RingTable, EachRingHasItsRadiusAndAlpha) {
    const Ring ring = GetParam();
    const auto [a52, a40] = alphas_inside(ring.rho);
    EXPECT_EQ(a52, ring.alpha52);
    EXPECT_EQ(a40, ring.alpha40);
}

INSTANTIATE_TEST_SUITE_P(Radius160, RingTable, ::testing::ValuesIn(golden::RINGS),
                         support::ByLabel{});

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
