// The painting: the same bytes every run and on any number of threads, finished (opaque, no
// text, nothing clipped), and composed so that the lights and the wind land where the layout
// puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "art/parts.hpp"
#include "platform/image.hpp"
#include "scene/layout.hpp"
#include "scene/still_plate.hpp"
#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

// A 3840 x 2160 screen with the backdrop's margin on every side.
constexpr int SCREEN_W = 3840, SCREEN_H = 2160;
constexpr int MARGIN = StillPlate::MARGIN;
constexpr double PAINT_TIMEOUT = 280;

const std::string& plate_bytes() {
    static const std::string bytes = support::read_file(support::plate_path());
    return bytes;
}

// The PNG's chunk types, in file order.
std::vector<std::string> chunk_types(const std::string& png) {
    std::vector<std::string> out;
    std::size_t at = 8;
    while (at + 8 <= png.size()) {
        const auto byte = [&](std::size_t i) { return std::uint32_t(std::uint8_t(png[i])); };
        const std::uint32_t len =
            byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        out.push_back(png.substr(at + 4, 4));
        at += 12 + std::size_t(len);
    }
    return out;
}

struct ThreadCase {
    const char* name;
    const char* threads;
};

class PainterThreads : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(PainterThreads, PaintsTheBuiltPlateByteForByte) {
    support::TempDir dir;
    const auto o = support::run({support::painter_path(), dir / "again.png"},
                                {{"MORROWFEN_PAINTER_THREADS", GetParam().threads}}, PAINT_TIMEOUT);
    ASSERT_EQ(o.status, 0) << o.err;
    // Not EXPECT_EQ: a mismatch would print two 30 MB strings.
    EXPECT_TRUE(support::read_file(dir / "again.png") == plate_bytes());
}

INSTANTIATE_TEST_SUITE_P(Painter, PainterThreads,
                         ::testing::Values(ThreadCase{"OneThread", "1"},
                                           ThreadCase{"ThreeThreads", "3"},
                                           ThreadCase{"ElevenThreads", "11"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Painter, RefusesANonsenseThreadCount) {
    for (const char* bad : {"0", "-2", "four", "3x"}) {
        support::TempDir dir;
        const auto o = support::run({support::painter_path(), dir / "p.png"},
                                    {{"MORROWFEN_PAINTER_THREADS", bad}}, 30);
        EXPECT_EQ(o.status, 1) << bad;
        EXPECT_NE(o.err.find("MORROWFEN_PAINTER_THREADS"), std::string::npos) << o.err;
    }
}

TEST(Painter, WritesOnlyImageChunks) {
    // No text of any kind: no tEXt, zTXt or iTXt, no time stamp, nothing but the picture.
    const std::vector<std::string> types = chunk_types(plate_bytes());
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");
    for (std::size_t i = 1; i + 1 < types.size(); ++i) EXPECT_EQ(types[i], "IDAT") << i;
}

class Painting : public ::testing::Test {
  protected:
    static const Image& plate() {
        static const Image img = load_image(support::plate_path());
        return img;
    }
    // The painting's pixel under screen fraction (u, v).
    static int px(double u) { return MARGIN + int(u * SCREEN_W); }
    static int py(double v) { return MARGIN + int(v * SCREEN_H); }

    static double luma(int x, int y) {
        const Rgba c = unpack(plate().at(x, y));
        return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    }
    // Mean luma over a rectangle of the screen given in fractions.
    static double mean_luma(double u0, double u1, double v0, double v1) {
        double sum = 0;
        long n = 0;
        for (int y = py(v0); y < py(v1); y += 2)
            for (int x = px(u0); x < px(u1); x += 2, ++n) sum += luma(x, y);
        return sum / double(n);
    }
    // Mean absolute luma difference between pixels `step` columns apart, over screen rows.
    static double detail(double v0, double v1, int step = 2) {
        double sum = 0;
        long n = 0;
        for (int y = py(v0); y < py(v1); ++y)
            for (int x = px(0); x + step < px(1); x += 3, ++n)
                sum += std::abs(luma(x + step, y) - luma(x, y));
        return sum / double(n);
    }
};

TEST_F(Painting, CoversA4KScreenWithItsMarginAndIsOpaque) {
    EXPECT_EQ(plate().width(), SCREEN_W + 2 * MARGIN);
    EXPECT_EQ(plate().height(), SCREEN_H + 2 * MARGIN);
    EXPECT_FALSE(plate().has_alpha());
}

TEST_F(Painting, LeavesHeadroomForTheLights) {
    int clipped = 0, brightest = 0;
    for (int y = 0; y < plate().height(); ++y)
        for (int x = 0; x < plate().width(); ++x) {
            const Rgba c = unpack(plate().at(x, y));
            clipped += c.r == 255 || c.g == 255 || c.b == 255;
            brightest = std::max({brightest, int(c.r), int(c.g), int(c.b)});
        }
    RecordProperty("brightest_channel", brightest);
    EXPECT_EQ(clipped, 0);
}

TEST_F(Painting, StormAboveAndAtTheSidesIsDarkerThanTheBreak) {
    const double storm = mean_luma(0.0, 1.0, 0.0, 0.06);
    const double sides = std::max(mean_luma(0.0, 0.06, 0.05, 0.3), mean_luma(0.94, 1.0, 0.05, 0.3));
    const double brk = mean_luma(0.35, 0.6, 0.22, 0.36);
    RecordProperty("storm", std::to_string(storm));
    RecordProperty("break", std::to_string(brk));
    EXPECT_LT(storm * 2, brk);
    EXPECT_LT(sides * 2, brk);
}

TEST_F(Painting, StormIsHeaviestOnTheRightAndThinsOnTheLeft) {
    // One side dominates: below the overcast the right-hand wing hangs dark, while on the
    // left the storm's base has receded toward the horizon and the sky shows through.
    const double left = mean_luma(0.0, 0.15, 0.2, 0.36);
    const double right = mean_luma(0.85, 1.0, 0.2, 0.36);
    RecordProperty("left", std::to_string(left));
    RecordProperty("right", std::to_string(right));
    EXPECT_LT(right * 1.4, left);
}

// Each shaft falls through the break: somewhere on its way down from the top edge to the
// mesas its middle crosses open, lit sky, much brighter than the storm over it.
class ShaftsFallOnTheBreak : public Painting, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ShaftsFallOnTheBreak, ItsCentreCrossesLitSky) {
    const double u = layout::SHAFT_X[GetParam()];
    const double storm = mean_luma(0.0, 1.0, 0.0, 0.06);
    const double foot = layout::SHAFT_TOP + layout::SHAFT_H;
    double best = 0;
    for (double v = 0.0; v + 0.03 <= foot - 0.08; v += 0.01)
        best = std::max(best, mean_luma(u - 0.015, u + 0.015, v, v + 0.03));
    RecordProperty("brightest", std::to_string(best));
    EXPECT_GT(best, 2.5 * storm) << "storm " << storm;
    EXPECT_GT(best, 120);
}

INSTANTIATE_TEST_SUITE_P(Layout, ShaftsFallOnTheBreak,
                         ::testing::Range<std::size_t>(0, layout::SHAFT_X.size()),
                         [](const auto& info) { return "Shaft" + std::to_string(info.param); });

// Each lit pool lies on sunlit ground: its core is clearly brighter than the prairie around
// it, and than the middle prairie as a whole.
class PoolsLieOnSunlitGround : public Painting,
                               public ::testing::WithParamInterface<std::size_t> {};

TEST_P(PoolsLieOnSunlitGround, ItsCoreIsBrighterThanTheFieldAround) {
    const double u = layout::POOL_X[GetParam()];
    const double v0 = layout::POOL_TOP + 0.3 * layout::POOL_H;
    const double v1 = layout::POOL_TOP + 0.7 * layout::POOL_H;
    const double core = mean_luma(u - 0.04, u + 0.04, v0, v1);
    const double field = mean_luma(0.0, 1.0, 0.52, layout::SHEAR);
    const double beside =
        std::min(mean_luma(std::max(0.0, u - 0.25), std::max(0.02, u - 0.17), v0, v1),
                 mean_luma(std::min(0.98, u + 0.17), std::min(1.0, u + 0.25), v0, v1));
    RecordProperty("core", std::to_string(core));
    RecordProperty("field", std::to_string(field));
    EXPECT_GT(core, 1.3 * field);
    EXPECT_GT(core, 1.15 * beside) << "beside " << beside;
}

INSTANTIATE_TEST_SUITE_P(Layout, PoolsLieOnSunlitGround,
                         ::testing::Range<std::size_t>(0, layout::POOL_X.size()),
                         [](const auto& info) { return "Pool" + std::to_string(info.param); });

TEST_F(Painting, TexturedLandMeetsSmoothSkyNearTheMiddle) {
    // The sky and the hazy mesas are smooth from pixel to pixel; the prairie is grass all the
    // way down. Texture begins a little below the horizon, where the far field comes out of
    // the haze.
    const auto row_detail = [&](int y) {
        double sum = 0;
        for (int x = px(0); x + 1 < px(1); ++x) sum += std::abs(luma(x + 1, y) - luma(x, y));
        return sum / double(px(1) - px(0) - 1);
    };
    constexpr double TEXTURED = 1.8;
    int horizon = -1;
    for (int y = py(0.3); y < py(layout::SHEAR) && horizon < 0; ++y)
        if (row_detail(y) > TEXTURED) horizon = y;
    ASSERT_GE(horizon, 0) << "no textured land at all";
    const double v = double(horizon - MARGIN) / SCREEN_H;
    RecordProperty("horizon_row_fraction", std::to_string(v));
    EXPECT_GE(v, 0.45);
    EXPECT_LE(v, 0.56);
    for (int y = horizon + 8; y < plate().height() - MARGIN; y += 8)
        EXPECT_GT(row_detail(y), TEXTURED) << "smooth land at screen row " << y - MARGIN;
}

TEST_F(Painting, SwayingGrassIsBusyEnoughToShowAFewPixelsOfShift) {
    // Below the shear line a shift of 1 to 3 pixels must change what is seen: neighbouring
    // columns differ there far more than in the sky, and more than in the far field.
    const double grass1 = detail(layout::SHEAR, 1.0, 1), grass3 = detail(layout::SHEAR, 1.0, 3);
    const double sky = detail(0.05, 0.4, 3), far = detail(0.5, 0.56, 3);
    RecordProperty("grass_detail_1px", std::to_string(grass1));
    RecordProperty("grass_detail_3px", std::to_string(grass3));
    EXPECT_GT(grass1, 4.0);
    EXPECT_GT(grass3, 5 * sky) << grass3 << " vs " << sky;
    EXPECT_GT(grass3, 1.5 * far) << grass3 << " vs " << far;
}

TEST_F(Painting, TheDriftingGlowsCrossGrassThatIsNeitherBlackNorWhite) {
    // The glows are faint: over black they vanish, over the brightest field they clip.
    const double band = mean_luma(0.0, 1.0, layout::GLOW_TOP, layout::GLOW_BOTTOM);
    EXPECT_GT(band, 35);
    EXPECT_LT(band, 170);
}

TEST_F(Painting, FarPrairieIsABrokenToneNotLongStreaks) {
    // Grass far off, just below the horizon, is a faintly broken tone. Long ruled horizontal
    // streaks, which read as water, change far more from row to row than along the row.
    double along = 0, down = 0;
    for (int y = py(0.495); y < py(0.535); ++y)
        for (int x = px(0); x + 1 < px(1); x += 2) {
            along += std::abs(luma(x + 1, y) - luma(x, y));
            down += std::abs(luma(x, y + 1) - luma(x, y));
        }
    RecordProperty("down_over_along", std::to_string(down / along));
    EXPECT_LT(down, 2 * along);
}

// The mesas: one side dominant, a heavier, nearer group on the right against a sparse,
// distant, hazy left; and no landform standing under the sun, low behind the middle shaft.
TEST_F(Painting, MesasStandHeavierOnTheRightThanOnTheLeft) {
    const double left = mean_luma(0.02, 0.32, 0.40, 0.46);
    const double right = mean_luma(0.72, 0.98, 0.40, 0.46);
    RecordProperty("left", std::to_string(left));
    RecordProperty("right", std::to_string(right));
    EXPECT_LT(right * 1.45, left);
}

TEST_F(Painting, NoMesaStandsUnderTheSun) {
    // A landform against the sky darkens the band just above the horizon; open sky there is
    // about as bright as the sky over it.
    const double u = layout::SHAFT_X[2];
    const double low = mean_luma(u - 0.03, u + 0.05, 0.445, 0.468);
    const double high = mean_luma(u - 0.03, u + 0.05, 0.40, 0.43);
    RecordProperty("low", std::to_string(low));
    RecordProperty("high", std::to_string(high));
    EXPECT_GT(low, 0.92 * high);
}

// The sun: one small hot core where all the light comes from, softening into its glow, and the
// clear sky about it warm and bright, cooler and duskier toward the edges of the break.
class Sun : public Painting {
  protected:
    // The sun's centre, in painting pixels, and the painting's pixels per screen height.
    static double sun_x() { return MARGIN + art::LIGHT.u * SCREEN_W; }
    static double sun_y() { return MARGIN + art::LIGHT.v * SCREEN_H; }
    static constexpr double PER_H = SCREEN_H;

    // The least of the three channels, over a 3 x 3 patch: high only where light whitens.
    static double whiteness(int x, int y) {
        double sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Rgba c = unpack(plate().at(x + dx, y + dy));
                sum += std::min({c.r, c.g, c.b});
            }
        return sum / 9;
    }
    // The mean colour of a square of `half` pixels either side of a point.
    struct Mean {
        double r, g, b, luma;
    };
    static Mean mean_at(double x, double y, int half) {
        Mean m{0, 0, 0, 0};
        int n = 0;
        for (int j = int(y) - half; j <= int(y) + half; ++j)
            for (int i = int(x) - half; i <= int(x) + half; ++i, ++n) {
                const Rgba c = unpack(plate().at(i, j));
                m.r += c.r;
                m.g += c.g;
                m.b += c.b;
            }
        m.r /= n;
        m.g /= n;
        m.b /= n;
        m.luma = 0.2126 * m.r + 0.7152 * m.g + 0.0722 * m.b;
        return m;
    }
};

TEST_F(Sun, OneHotCoreStandsWhereTheLightComesFrom) {
    // The whitest spot of the sky is the sun itself, and nowhere else in the sky, not even a
    // little way above or below it, comes near it: the light has one clear source.
    double peak = -1, peak_x = 0, peak_y = 0, elsewhere = 0;
    for (int y = py(0.02); y < py(art::LIGHT.horizon); y += 2)
        for (int x = px(0.02); x < px(0.98); x += 2) {
            const double w = whiteness(x, y);
            if (w > peak) peak = w, peak_x = x, peak_y = y;
            if (std::hypot(x - sun_x(), y - sun_y()) > 0.04 * PER_H)
                elsewhere = std::max(elsewhere, w);
        }
    RecordProperty("core", std::to_string(peak));
    RecordProperty("elsewhere", std::to_string(elsewhere));
    EXPECT_LT(std::hypot(peak_x - sun_x(), peak_y - sun_y()), 0.01 * PER_H)
        << "whitest at " << peak_x << ", " << peak_y;
    EXPECT_GT(peak, elsewhere + 30);
    EXPECT_GT(peak, 200);
}

TEST_F(Sun, CoreFadesIntoItsGlowWithoutAnEdge) {
    // Out from the centre along eight directions the light only falls, and smoothly: no ring
    // where it drops at once, and no brighter ring further out.
    const double reach = 0.07 * PER_H;
    double steepest = 0, rise = 0;
    for (int k = 0; k < 8; ++k) {
        const double a = k * 3.14159265 / 4, cx = std::cos(a), cy = std::sin(a);
        double last = mean_at(sun_x(), sun_y(), 1).luma;
        const double centre = last;
        for (double r = 2; r <= reach; r += 2) {
            const double l = mean_at(sun_x() + r * cx, sun_y() + r * cy, 1).luma;
            steepest = std::max(steepest, last - l);
            rise = std::max(rise, l - last);
            last = l;
        }
        EXPECT_GT(centre, last + 15) << "direction " << k;
    }
    RecordProperty("steepest_per_2px", std::to_string(steepest));
    EXPECT_LT(steepest, 4.0);
    EXPECT_LT(rise, 2.5);
}

TEST_F(Sun, ClearSkyDimsAndCoolsAwayFromTheSun) {
    // Along the sun's row on either side, the sky darkens step by step toward the edges of the
    // break and turns from gold toward a cooler, bluer dusk.
    constexpr int HALF = 12;
    for (const double side : {-1.0, 1.0}) {
        double last = 1e9;
        for (double d = 0.06; d <= 0.33; d += 0.09) {
            const Mean m = mean_at(sun_x() + side * d * PER_H, sun_y(), HALF);
            EXPECT_LT(m.luma, last - 5) << "side " << side << " at " << d;
            last = m.luma;
        }
        const Mean near = mean_at(sun_x() + side * 0.06 * PER_H, sun_y(), HALF);
        const Mean far = mean_at(sun_x() + side * 0.33 * PER_H, sun_y(), HALF);
        RecordProperty(
            side < 0 ? "left_blue_over_green" : "right_blue_over_green",
            std::to_string(near.b / near.g) + " near, " + std::to_string(far.b / far.g) + " far");
        EXPECT_GT(far.b / far.g, near.b / near.g + 0.05) << "side " << side;
        EXPECT_GT(near.r, far.r + 20) << "side " << side;
    }
}

}  // namespace
}  // namespace morrowfen
