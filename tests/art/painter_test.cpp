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
    // The C library picks its maths functions by processor; these tunables make it take the
    // ones a processor without fused multiply-adds gets, whose last bits can differ.
    const char* tunables = nullptr;
};

class PainterThreads : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(PainterThreads, PaintsTheBuiltPlateByteForByte) {
    support::TempDir dir;
    support::EnvChanges env{{"MORROWFEN_PAINTER_THREADS", GetParam().threads}};
    if (GetParam().tunables) env["GLIBC_TUNABLES"] = GetParam().tunables;
    const auto o = support::run({support::painter_path(), dir / "again.png"}, env, PAINT_TIMEOUT);
    ASSERT_EQ(o.status, 0) << o.err;
    // Not EXPECT_EQ: a mismatch would print two 30 MB strings.
    EXPECT_TRUE(support::read_file(dir / "again.png") == plate_bytes());
}

INSTANTIATE_TEST_SUITE_P(Painter, PainterThreads,
                         ::testing::Values(ThreadCase{"OneThread", "1"},
                                           ThreadCase{"ThreeThreads", "3"},
                                           ThreadCase{"ElevenThreadsWithoutFusedMaths", "11",
                                                      "glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4"}),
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
    // Mean channels over a region of screen fractions, every other pixel each way.
    struct Mean {
        double r, g, b;
    };
    static Mean mean_rgb(double u0, double u1, double v0, double v1) {
        Mean m{0, 0, 0};
        long n = 0;
        for (int y = py(v0); y < py(v1); y += 2)
            for (int x = px(u0); x < px(u1); x += 2, ++n) {
                const Rgba c = unpack(plate().at(x, y));
                m.r += c.r, m.g += c.g, m.b += c.b;
            }
        return {m.r / double(n), m.g / double(n), m.b / double(n)};
    }
    // Lit tops down column x from row v0 to v1: rows of a three-row mean that stand more than
    // `rise` above both rows five away and are the brightest within five.
    static int tops_down(int x, double v0, double v1, double rise) {
        constexpr std::size_t SIDE = 5;
        std::vector<double> down;
        for (int y = py(v0); y < py(v1); ++y)
            down.push_back((luma(x, y - 1) + luma(x, y) + luma(x, y + 1)) / 3);
        int tops = 0;
        for (std::size_t i = SIDE; i + SIDE < down.size(); ++i) {
            bool top = down[i] - std::min(down[i - SIDE], down[i + SIDE]) > rise;
            for (std::size_t j = i - SIDE; j <= i + SIDE && top; ++j)
                if (down[j] > down[i]) top = false;
            tops += top;
        }
        return tops;
    }
    // Mean luma over an nx by ny grid of size-pixel blocks from (x0, y0), every other pixel
    // each way, row by row.
    static std::vector<double> block_means(int x0, int y0, int nx, int ny, int size) {
        std::vector<double> out(std::size_t(nx * ny));
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                double sum = 0;
                for (int y = 0; y < size; y += 2)
                    for (int x = 0; x < size; x += 2)
                        sum += luma(x0 + i * size + x, y0 + j * size + y);
                out[std::size_t(j * nx + i)] = sum / (size * size / 4);
            }
        return out;
    }
    // The strongest upright step across columns x0..x1: in each column the median, down rows
    // y0..y1, of the change from `reach` px left of it to `reach` px right. A straight join
    // runs the whole height; a rounded flank crosses any one column in a few rows only.
    struct UprightStep {
        double worst = 0;
        int at = 0;  // the screen column where it is
    };
    static UprightStep upright_step(int x0, int x1, int y0, int y1, int reach) {
        UprightStep out;
        std::vector<double> steps;
        for (int x = x0; x < x1; ++x) {
            steps.clear();
            for (int y = y0; y < y1; ++y) steps.push_back(luma(x + reach, y) - luma(x - reach, y));
            std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
            const double step = std::abs(steps[steps.size() / 2]);
            if (step > out.worst) out.worst = step, out.at = x - MARGIN;
        }
        return out;
    }
    // The deepest fall of a run of values below the lesser of the brightest within `reach`
    // before it and after it, judging only values at least `margin` from either end.
    static double deepest_dip(const std::vector<double>& down, std::size_t reach,
                              std::size_t margin) {
        double dip = 0;
        for (std::size_t i = margin; i + margin < down.size(); ++i) {
            const auto at = down.begin() + long(i);
            const double above = *std::max_element(at - long(std::min(i, reach)), at + 1);
            const double below =
                *std::max_element(at, at + long(std::min(down.size() - 1 - i, reach)) + 1);
            dip = std::max(dip, std::min(above, below) - down[i]);
        }
        return dip;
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

// The storm's heavy cumulus, backlit: where its edge is turned to the sun it is lined with
// light, brighter than the open sky beside it.
TEST_F(Painting, TheCumulusEdgeTurnedToTheSunCatchesABrightRim) {
    int edges = 0, lit = 0;
    // A line of pixels from open sky toward the cloud: where it first leaves the sky's value,
    // brighter or darker, is the outline; is the cloud just inside it brighter than the sky
    // beside it?
    const auto scan = [&](int x, int y, int dx, int dy, int reach) {
        const double sky = luma(x, y);
        for (int i = 0; i < reach; ++i, x += dx, y += dy) {
            if (std::abs(luma(x, y) - sky) < 0.3 * sky) continue;
            ++edges;
            double brightest = 0;
            for (int k = 0; k < 12; ++k)
                brightest = std::max(brightest, luma(x + k * dx, y + k * dy));
            lit += brightest > luma(x - 40 * dx, y - 40 * dy) + 6;
            return;
        }
    };
    // Its lower left edge: across the rows from the break, and up the columns from below.
    for (double v = 0.16; v < 0.26; v += 0.004) scan(px(0.62), py(v), 1, 0, px(0.9) - px(0.62));
    for (double u = 0.72; u < 0.80; u += 0.002) scan(px(u), py(0.33), 0, -1, py(0.33) - py(0.1));
    RecordProperty("edges", edges);
    RecordProperty("lit", lit);
    ASSERT_GE(edges, 40);
    EXPECT_GT(lit * 2, edges);
}

// Where the overhead deck meets the cumulus near the top right no straight upright join runs
// down: in most of those rows the step from column to column stays small everywhere.
TEST_F(Painting, NoUprightJoinWhereTheDeckMeetsTheCumulus) {
    const UprightStep join = upright_step(px(0.64), px(0.8), py(0.0), py(0.09), 2);
    RecordProperty("worst_step", std::to_string(join.worst));
    RecordProperty("at_column", join.at);
    EXPECT_LT(join.worst, 4.0) << "at screen column " << join.at;
}

// The cumulus's flank turned to the sun is lit and its core beyond it is in shadow, so that
// the mass reads as a volume rather than a flat dark shape.
TEST_F(Painting, TheCumulusFlankTurnedToTheSunIsLitAboveItsShadowedCore) {
    const double flank = mean_luma(0.70, 0.77, 0.10, 0.20);
    const double core = mean_luma(0.87, 0.97, 0.13, 0.22);
    RecordProperty("flank", std::to_string(flank));
    RecordProperty("core", std::to_string(core));
    EXPECT_GT(flank, 1.5 * core);
}

// Its base on the right is ragged and dark, not a row of lumps lit from below: just above its
// lower edge it is darker than its body higher up.
TEST_F(Painting, TheCumulusBaseIsDarkerThanItsBody) {
    double base = 0;
    long n = 0;
    for (int x = px(0.84); x < px(0.99); x += 4) {
        // Up from the open sky under it to where the cloud has darkened it to half.
        const double sky = luma(x, py(0.37));
        int y = py(0.37);
        while (y > py(0.2) && luma(x, y) >= 0.5 * sky) --y;
        ASSERT_GT(y, py(0.2)) << "no lower edge at screen column " << x - MARGIN;
        for (int k = 10; k < 60; k += 2, ++n) base += luma(x, y - k);
    }
    base /= double(n);
    const double body = mean_luma(0.87, 0.97, 0.13, 0.22);
    RecordProperty("base", std::to_string(base));
    RecordProperty("body", std::to_string(body));
    EXPECT_LT(base, body);
}

// Rain hangs from the cumulus's base over the lit sky left of the mesas: there the sky is
// greyed and cooled, against the warm clear sky at the same height nearer the sun.
TEST_F(Painting, RainUnderTheCumulusCoolsTheSkyBehindIt) {
    const auto blue_over_red = [&](double u0, double u1) {
        const Mean m = mean_rgb(u0, u1, 0.31, 0.37);
        return m.b / m.r;
    };
    const double rain = blue_over_red(0.77, 0.82), clear = blue_over_red(0.64, 0.70);
    RecordProperty("rain", std::to_string(rain));
    RecordProperty("clear", std::to_string(clear));
    EXPECT_GT(rain, 1.25 * clear);
}

// The rain is a soft veil with a few broad shafts, not a comb of fine stripes: from column to
// column a few pixels apart it hardly changes.
TEST_F(Painting, RainIsASoftVeilNotFineStripes) {
    double step = 0;
    long n = 0;
    for (int y = py(0.31); y < py(0.37); y += 2)
        for (int x = px(0.76); x + 6 < px(0.82); ++x, ++n)
            step += std::abs(luma(x + 6, y) - luma(x, y));
    RecordProperty("step", std::to_string(step / double(n)));
    EXPECT_LT(step / double(n), 2.0);
}

// The rain leans a little with the wind: its streaks lower down lie to the right of where they
// were higher up. The pattern of one band of rows, with its broad shading taken out, matches
// the band below best when shifted sideways by the lean.
TEST_F(Painting, RainLeansWithTheWindAsItFalls) {
    const auto streaks = [&](double v) {
        const int x0 = px(0.72), x1 = px(0.86), y = py(v);
        std::vector<double> raw;
        for (int x = x0; x < x1; ++x) {
            double sum = 0;
            for (int k = -4; k <= 4; ++k) sum += luma(x, y + k);
            raw.push_back(sum / 9);
        }
        constexpr int R = 40;
        std::vector<double> out;
        for (std::size_t i = R; i + R < raw.size(); ++i) {
            double mean = 0;
            for (std::size_t k = i - R; k <= i + R; ++k) mean += raw[k];
            out.push_back(raw[i] - mean / (2 * R + 1));
        }
        return out;
    };
    constexpr double FALL = 0.04;  // screen heights between the two bands
    const std::vector<double> high = streaks(0.32), low = streaks(0.32 + FALL);
    const int reach = 150, n = int(high.size());
    double best = -2;
    int best_shift = 0;
    for (int s = -reach; s <= reach; s += 5) {
        double hl = 0, hh = 0, ll = 0;
        for (int i = reach; i < n - reach; ++i) {
            hl += high[i] * low[i + s], hh += high[i] * high[i], ll += low[i + s] * low[i + s];
        }
        const double c = hl / std::sqrt(hh * ll + 1e-12);
        if (c > best) best = c, best_shift = s;
    }
    RecordProperty("best_shift", best_shift);
    RecordProperty("match", std::to_string(best));
    // Streaks there are, and they lean with the wind, but hang nearly upright: leaning as far
    // as the sun's rays would run there, they read as rays.
    EXPECT_GT(best, 0.6);
    EXPECT_GE(best_shift, int(0.15 * FALL * SCREEN_H));
    EXPECT_LE(best_shift, int(0.5 * FALL * SCREEN_H));
}

// The near grass, seen against the low sun: dark stalks with the light coming through their
// heads and edges, most of it looking toward the sun, least under the heavy storm on the right;
// and the nearest of it soft, out of focus, in front of the sharper grass behind.
class NearGrass : public Painting {
  protected:
    // The luma below which the given share of a rectangle's pixels lie.
    static double quantile(double u0, double u1, double v0, double v1, double share) {
        std::vector<double> l;
        for (int y = py(v0); y < py(v1); ++y)
            for (int x = px(u0); x < px(u1); ++x) l.push_back(luma(x, y));
        const auto at = l.begin() + std::ptrdiff_t(share * double(l.size() - 1));
        std::nth_element(l.begin(), at, l.end());
        return *at;
    }
    // The share of a rectangle's pixels brighter than `level`.
    static double bright_share(double u0, double u1, double v0, double v1, double level) {
        long n = 0, bright = 0;
        for (int y = py(v0); y < py(v1); ++y)
            for (int x = px(u0); x < px(u1); ++x, ++n) bright += luma(x, y) > level;
        return double(bright) / double(n);
    }
};

TEST_F(NearGrass, ItsStalksAreDarkAndItsHeadsGlowLookingTowardTheSun) {
    // Looking toward the sun most of the near grass is in silhouette, far darker than the lit
    // field behind it, while the brightest of its heads and edges, lit through, stand out from
    // it several times brighter.
    const double u = layout::SHAFT_X[2];
    const double field = mean_luma(u - 0.12, u + 0.12, 0.60, 0.66);
    const double median = quantile(u - 0.15, u + 0.15, 0.80, 0.92, 0.5);
    const double glow = quantile(u - 0.15, u + 0.15, 0.80, 0.92, 0.999);
    RecordProperty("field", std::to_string(field));
    RecordProperty("median", std::to_string(median));
    RecordProperty("glow", std::to_string(glow));
    EXPECT_LT(median, 0.45 * field);
    EXPECT_GT(glow, 3 * median);
}

TEST_F(NearGrass, GlowsMoreTowardTheSunThanUnderTheStorm) {
    // The level of the lit field behind it, so that the share counts only real glints.
    const double level = 0.6 * mean_luma(0.35, 0.6, 0.60, 0.66);
    const double toward = bright_share(0.35, 0.6, 0.80, 0.92, level);
    const double storm = bright_share(0.80, 0.98, 0.80, 0.92, level);
    RecordProperty("level", std::to_string(level));
    RecordProperty("toward", std::to_string(toward));
    RecordProperty("storm", std::to_string(storm));
    EXPECT_GT(toward, 0.01);
    EXPECT_GT(toward, 5 * storm);
}

TEST_F(NearGrass, TheNearestIsSofterThanTheGrassBehindIt) {
    // Out of focus, the nearest blades change less from one column to the next.
    const double nearest = detail(0.95, 1.0, 1), behind = detail(0.84, 0.90, 1);
    RecordProperty("nearest", std::to_string(nearest));
    RecordProperty("behind", std::to_string(behind));
    EXPECT_LT(nearest, 0.5 * behind);
}

TEST_F(NearGrass, StandsTallAtTheSidesFramingTheOpenMiddle) {
    // Across the lit field just below the pools the tall grass rises at the sides only: its
    // dark stalks cross the field there, while between them the field lies open.
    const double v0 = 0.66, v1 = 0.74;
    const double dark = 0.4 * mean_luma(0.4, 0.6, v0, v1);
    const auto dark_share = [&](double u0, double u1) {
        return 1 - bright_share(u0, u1, v0, v1, dark);
    };
    const double left = dark_share(0.02, 0.22), right = dark_share(0.80, 0.96);
    const double middle = dark_share(0.4, 0.6);
    RecordProperty("left", std::to_string(left));
    RecordProperty("right", std::to_string(right));
    RecordProperty("middle", std::to_string(middle));
    EXPECT_GT(std::min(left, right), 0.01);
    EXPECT_GT(std::min(left, right), 10 * middle);
}

TEST_F(NearGrass, ABacklitClumpAnchorsTheBottomLeftCorner) {
    // In the left corner a clump stands lit through against the dark grass: many more of its
    // pixels glow there than in the same rows of the right corner, under the storm.
    const double level = 0.5 * mean_luma(0.35, 0.6, 0.60, 0.66);
    const double left = bright_share(0.03, 0.22, 0.86, 0.96, level);
    const double right = bright_share(0.78, 0.97, 0.86, 0.96, level);
    RecordProperty("left", std::to_string(left));
    RecordProperty("right", std::to_string(right));
    EXPECT_GT(left, 0.02);
    EXPECT_GT(left, 4 * right);
}

TEST_F(NearGrass, TheBandBeforeTheForegroundHasMoreContrastThanTheFarField) {
    // Nearer things show more contrast, not less: no haze lies over the grass between the lit
    // field and the foreground, so its light and shade spread further about their mean than
    // the far field's do.
    const auto spread = [](double v0, double v1) {
        double sum = 0, sq = 0;
        long n = 0;
        for (int y = py(v0); y < py(v1); y += 2)
            for (int x = px(0.05); x < px(0.95); x += 2, ++n) {
                const double l = luma(x, y);
                sum += l, sq += l * l;
            }
        const double mean = sum / double(n);
        return std::sqrt(std::max(0.0, sq / double(n) - mean * mean)) / mean;
    };
    const double band = spread(0.66, 0.76), far = spread(0.53, 0.58);
    RecordProperty("band", std::to_string(band));
    RecordProperty("far", std::to_string(far));
    EXPECT_GT(band, 1.05 * far);
}

// The mesas stand back to front on rolling ground: the heavy group on the right is the
// nearest, so its feet reach below the horizon, while the far ones sit on it.
TEST_F(Painting, NearButtesOnTheRightStandBelowTheHorizon) {
    const double talus = mean_luma(0.83, 0.95, 0.465, 0.475);
    const double feet = mean_luma(0.83, 0.95, 0.484, 0.490);
    const double plain = mean_luma(0.02, 0.18, 0.484, 0.490);
    RecordProperty("talus", std::to_string(talus));
    RecordProperty("feet", std::to_string(feet));
    // Still the rock of the talus above them at those rows, not yet the hazy plain in front.
    EXPECT_LT(feet, 1.2 * talus);
    EXPECT_LT(feet, 0.75 * plain) << "plain " << plain;
}

// Seen against the low sun, the faces of the near buttes turned to us lie in their own shadow:
// far darker than the sky beside them, a warm violet-brown: neither a pale blue-grey nor lit
// gold from the front.
TEST_F(Painting, NearButteFacesLieInWarmVioletShadow) {
    const auto [r, g, b] = mean_rgb(0.86, 0.90, 0.41, 0.44);
    const double face = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double sky = mean_luma(0.70, 0.74, 0.41, 0.44);
    RecordProperty("face", std::to_string(face));
    RecordProperty("blue_over_red", std::to_string(b / r));
    RecordProperty("blue_over_green", std::to_string(b / g));
    EXPECT_LT(face, 0.4 * sky) << "sky " << sky;
    EXPECT_LT(b, 0.95 * r);
    EXPECT_GT(b, g);
}

// Dust lies over the far plain along the feet of the mesas in drifts, thick in places and
// clear in others, in a warm grey-gold: not one even band, and not pink.
TEST_F(Painting, DustOverTheFarPlainLiesInDriftsOfGreyGold) {
    constexpr double BLOCK = 0.04;
    double prev = -1, change = 0, r = 0, g = 0;
    int blocks = 0;
    for (double u = 0.02; u + BLOCK <= 0.70; u += BLOCK) {
        const double m = mean_luma(u, u + BLOCK, 0.484, 0.50);
        if (prev >= 0) change += std::abs(m - prev), ++blocks;
        prev = m;
    }
    for (int y = py(0.485); y < py(0.497); y += 2)
        for (int x = px(0); x < px(1); x += 2) {
            const Rgba c = unpack(plate().at(x, y));
            r += c.r, g += c.g;
        }
    RecordProperty("change_between_blocks", std::to_string(change / blocks));
    RecordProperty("green_over_red", std::to_string(g / r));
    EXPECT_GT(change / blocks, 6.0);
    EXPECT_GT(g / r, 0.82);
}

// In shadow, a near cliff still shows its beds: down the face the value steps from stratum to
// stratum and hard ledges catch the sky, so the mean of each row wanders away from a smooth
// run down the face; but faintly, in shade values, not as pale stripes lit from the front.
TEST_F(Painting, NearButteFacesShowTheirStrata) {
    std::vector<double> rows;
    for (int y = py(0.390); y < py(0.445); ++y) {
        double sum = 0;
        int n = 0;
        for (int x = px(0.845); x < px(0.905); x += 2, ++n) sum += luma(x, y);
        rows.push_back(sum / n);
    }
    constexpr int REACH = 12;
    double wander = 0;
    int n = 0;
    for (std::size_t i = REACH; i + REACH < rows.size(); ++i, ++n) {
        double around = 0;
        for (std::size_t j = i - REACH; j <= i + REACH; ++j) around += rows[j];
        wander += std::abs(rows[i] - around / (2 * REACH + 1));
    }
    RecordProperty("row_wander", std::to_string(wander / n));
    EXPECT_GT(wander / n, 0.45);
    EXPECT_LT(wander / n, 0.7);
}

// The debris under the near buttes is rocky talus, not a smooth dark slope: stones, scree
// streaks and gullies make neighbouring pixels differ, across and down.
TEST_F(Painting, TalusUnderTheNearButtesIsRocky) {
    double sum = 0;
    long n = 0;
    for (int y = py(0.455); y < py(0.475); ++y)
        for (int x = px(0.845); x < px(0.905); ++x, ++n)
            sum += std::abs(luma(x + 1, y) - luma(x, y)) + std::abs(luma(x, y + 1) - luma(x, y));
    RecordProperty("talus_detail", std::to_string(sum / n));
    EXPECT_GT(sum / n, 1.15);
}

// Dust at the feet of the near buttes hangs in layers, each with a brighter top: down a
// column it brightens and dims again more than once, instead of one smooth fade.
TEST_F(Painting, DustAtTheFeetOfTheNearButtesLiesInLayers) {
    int peaks = 0, columns = 0;
    for (int x = px(0.80); x < px(0.98); x += 7, ++columns)
        peaks += tops_down(x, 0.472, 0.500, 0.8);
    RecordProperty("layer_tops_per_column", std::to_string(double(peaks) / columns));
    EXPECT_GT(double(peaks) / columns, 1.0);
}

// The far mesas beside the sun are hazy but not flat cut-outs: their faces still show some
// structure from pixel to pixel, and their sunward edges catch the light.
TEST_F(Painting, FarMesasBesideTheSunKeepSomeForm) {
    double sum = 0;
    long n = 0;
    for (int y = py(0.44); y < py(0.465); ++y)
        for (int x = px(0.59); x < px(0.645); ++x, ++n)
            sum += std::abs(luma(x + 3, y) - luma(x, y)) + std::abs(luma(x, y + 3) - luma(x, y));
    RecordProperty("face_detail", std::to_string(sum / n));
    EXPECT_GT(sum / n, 1.3);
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

// Overhead the deck's underside hangs in big lumps: the change from one patch of 64 pixels to
// the next is large beside the fine change from pixel to pixel, as it is not in a fine ripple.
TEST_F(Painting, TheDeckOverheadHangsInBigLumpsNotAFineRipple) {
    constexpr int BLOCK = 64;
    const int x0 = px(0.05), x1 = px(0.55), y0 = py(0.0), y1 = py(0.09);
    const int nx = (x1 - x0) / BLOCK, ny = (y1 - y0) / BLOCK;
    const std::vector<double> block = block_means(x0, y0, nx, ny, BLOCK);
    double coarse = 0;
    long n = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const double b = block[std::size_t(j * nx + i)];
            if (i + 1 < nx) coarse += std::abs(block[std::size_t(j * nx + i + 1)] - b), ++n;
            if (j + 1 < ny) coarse += std::abs(block[std::size_t((j + 1) * nx + i)] - b), ++n;
        }
    coarse /= double(n);
    double fine = 0;
    long m = 0;
    for (int y = y0; y < y1; y += 3)
        for (int x = x0; x + 3 < x1; x += 3, ++m)
            fine += std::abs(luma(x + 3, y) - luma(x, y)) + std::abs(luma(x, y + 3) - luma(x, y));
    fine /= double(m);
    RecordProperty("coarse", std::to_string(coarse));
    RecordProperty("fine", std::to_string(fine));
    EXPECT_GT(coarse, 2.75 * fine);
    EXPECT_GT(coarse, 2.0);
}

// The far mesas on the left are seen against the low sun too: their faces lie in a dusky,
// warm violet-brown shadow darker than the sky behind them, neither bleached pale grey nor
// as dark as the near buttes.
TEST_F(Painting, FarMesasAwayFromTheSunAreDuskyVioletBrown) {
    double r = 0, g = 0, b = 0;
    long n = 0;
    for (int y = py(0.445); y < py(0.465); y += 2)
        for (int x = px(0.05); x < px(0.12); x += 2, ++n) {
            const Rgba c = unpack(plate().at(x, y));
            r += c.r, g += c.g, b += c.b;
        }
    r /= n, g /= n, b /= n;
    const double face = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double sky = mean_luma(0.05, 0.12, 0.405, 0.42);
    RecordProperty("face", std::to_string(face));
    RecordProperty("warmth", std::to_string((r - g) / r));
    RecordProperty("blue_over_green", std::to_string(b / g));
    EXPECT_LT(face, 0.9 * sky) << "sky " << sky;
    EXPECT_GT(face, 0.45 * sky) << "sky " << sky;
    // Warm: red well above green; violet rather than gold: blue not far below green.
    EXPECT_GT((r - g) / r, 0.1);
    EXPECT_GT(b / g, 0.9);
}

// The prairie under the break and the grass in front of it: the sun through the break lands far
// off, wide and thin, while the storm's shadow darkens the sides and the foreground; the near
// grass in that shadow is no single muddy tone but stalks of several hues and lit heads.
class Prairie : public Painting {
  protected:
    static constexpr int BLOCK = 32;  // pixels a side of the blocks the light is judged in
    // Mean luma of the BLOCK-pixel square whose top left corner is (x, y).
    static double block_luma(int x, int y) {
        double sum = 0;
        for (int j = 0; j < BLOCK; j += 2)
            for (int i = 0; i < BLOCK; i += 2) sum += luma(x + i, y + j);
        return sum / double((BLOCK / 2) * (BLOCK / 2));
    }
    // Lumas of the pixels of a rectangle given in screen fractions, in order.
    static std::vector<double> sorted_lumas(double u0, double u1, double v0, double v1) {
        std::vector<double> l;
        for (int y = py(v0); y < py(v1); ++y)
            for (int x = px(u0); x < px(u1); ++x) l.push_back(luma(x, y));
        std::sort(l.begin(), l.end());
        return l;
    }
};

TEST_F(Prairie, SunOnTheGroundIsBrightestFarOffUnderTheBreak) {
    const double far = mean_luma(0.3, 0.65, 0.51, 0.56);
    const double sides =
        std::max(mean_luma(0.0, 0.12, 0.51, 0.56), mean_luma(0.9, 1.0, 0.51, 0.56));
    const double nearer = mean_luma(0.3, 0.65, 0.74, 0.82);
    RecordProperty("far", std::to_string(far));
    RecordProperty("sides", std::to_string(sides));
    RecordProperty("nearer", std::to_string(nearer));
    EXPECT_GT(far, 1.9 * sides);
    EXPECT_GT(far, 2 * nearer);
}

TEST_F(Prairie, TheBrightestGroundIsWideAndThinFarOff) {
    // The blocks of ground lit nearly as brightly as the brightest: their middle lies far off,
    // and they spread far wider across the view than down it, foreshortened.
    double brightest = 0;
    std::vector<std::vector<double>> blocks;
    for (int y = py(0.50); y + BLOCK <= py(layout::SHEAR); y += BLOCK) {
        blocks.emplace_back();
        for (int x = px(0); x + BLOCK <= px(1); x += BLOCK) {
            blocks.back().push_back(block_luma(x, y));
            brightest = std::max(brightest, blocks.back().back());
        }
    }
    double rows = 0, n = 0;
    std::size_t widest = 0, tallest = 0;
    std::vector<std::size_t> down(blocks.front().size(), 0);
    for (std::size_t j = 0; j < blocks.size(); ++j) {
        std::size_t across = 0;
        for (std::size_t i = 0; i < blocks[j].size(); ++i)
            if (blocks[j][i] > 0.8 * brightest) ++across, ++down[i], rows += double(j), ++n;
        widest = std::max(widest, across);
    }
    for (std::size_t d : down) tallest = std::max(tallest, d);
    ASSERT_GT(n, 0);
    const double middle = 0.50 + (rows / n + 0.5) * BLOCK / SCREEN_H;
    RecordProperty("middle_row", std::to_string(middle));
    RecordProperty("widest", std::to_string(widest));
    RecordProperty("tallest", std::to_string(tallest));
    EXPECT_LT(middle, 0.575);
    EXPECT_GT(double(widest), 0.35 * SCREEN_W / BLOCK);
    EXPECT_GT(widest, 6 * tallest);
}

TEST_F(Prairie, TheForegroundMiddleHasNoLargeMuddyDarkArea) {
    // Every stretch of the bottom middle holds something lit, a head or an edge or a lighter blade,
    // standing clearly above its darkest.
    const double cell = 0.05;
    double weakest = 1e9;
    for (double v = 0.78; v + cell <= 1.0; v += cell)
        for (double u = 0.3; u + cell <= 0.7; u += cell) {
            const std::vector<double> l = sorted_lumas(u, u + cell, v, v + cell);
            const double lit = l[std::size_t(0.97 * double(l.size() - 1))];
            const double dark = l[std::size_t(0.1 * double(l.size() - 1))];
            weakest = std::min(weakest, lit - dark);
        }
    RecordProperty("weakest_lift", std::to_string(weakest));
    EXPECT_GT(weakest, 28);
}

TEST_F(Prairie, ShadowedNearGrassShowsSeveralHues) {
    // Among the darker half of the bottom middle's pixels some are russet, red well above green,
    // and some dusky olive or cool, green near red: not one brown.
    const std::vector<double> l = sorted_lumas(0.3, 0.7, 0.86, 1.0);
    const double median = l[l.size() / 2];
    long dark = 0, russet = 0, olive = 0;
    for (int y = py(0.86); y < py(1.0); ++y)
        for (int x = px(0.3); x < px(0.7); ++x) {
            if (luma(x, y) >= median) continue;
            const Rgba c = unpack(plate().at(x, y));
            const double red_over_green = (c.r + 1.0) / (c.g + 1.0);
            ++dark;
            russet += red_over_green > 1.6;
            olive += red_over_green < 1.15;
        }
    RecordProperty("russet_share", std::to_string(double(russet) / double(dark)));
    RecordProperty("olive_share", std::to_string(double(olive) / double(dark)));
    EXPECT_GT(double(russet) / double(dark), 0.06);
    EXPECT_GT(double(olive) / double(dark), 0.05);
}

// The landforms' outline against the sky, column by column: the first row, down from `from`,
// that starts a solid run darker than four fifths of the brightest sky above it; `to` where
// nothing stands. Where the storm's underside hangs below `from`, the sky is only found under
// it, and its ragged lower edge is no run of rock.
class Skyline : public Painting {
  protected:
    static constexpr int SOLID_ROWS = 6;
    static double top_at(int x, double from = 0.36, double to = 0.49) {
        double sky = 0;
        for (int y = py(from); y < py(to); ++y) {
            sky = std::max(sky, luma(x, y));
            int dark = 0;
            while (dark < SOLID_ROWS && luma(x, y + dark) < 0.8 * sky) ++dark;
            if (dark == SOLID_ROWS) return double(y - MARGIN) / SCREEN_H;
        }
        return to;
    }
    struct Stand {
        double highest;  // the highest top, as a row fraction
        double mass;     // the mean height over the columns standing above `base`
    };
    static Stand stand(double u0, double u1, double base = 0.465) {
        Stand s{1, 0};
        int n = 0;
        for (int x = px(u0); x < px(u1); x += 4, ++n) {
            const double t = top_at(x);
            s.highest = std::min(s.highest, t);
            s.mass += std::max(0.0, base - t);
        }
        s.mass /= n;
        return s;
    }
};

// The left holds a group of mesas against the near buttes on the right, clearly subordinate
// to them: much lower and of much less mass, so that one side dominates; but still a group,
// not a bare horizon. The middle stays open and low between them.
TEST_F(Skyline, ALeftGroupAnswersTheRightFromWellBelowItAndTheMiddleStaysOpen) {
    const Stand left = stand(0.02, 0.25), middle = stand(0.30, 0.52), right = stand(0.72, 0.98);
    RecordProperty("left_mass", std::to_string(left.mass));
    RecordProperty("right_mass", std::to_string(right.mass));
    RecordProperty("left_highest", std::to_string(left.highest));
    EXPECT_GT(left.mass, 0.15 * right.mass);
    EXPECT_LT(left.mass, 0.4 * right.mass);
    EXPECT_GT(left.highest, right.highest + 0.04) << "right " << right.highest;
    EXPECT_LT(left.highest, 0.44);
    EXPECT_LT(middle.mass, 0.2 * left.mass) << "middle " << middle.mass;
    EXPECT_GT(middle.highest, 0.44);
}

// Farther off than the near buttes, the left group lies under more air: its faces stand much
// nearer the value of the sky over them than the near buttes' faces do.
TEST_F(Painting, TheLeftGroupIsHazierThanTheNearButtes) {
    const double left = mean_luma(0.05, 0.12, 0.445, 0.465) / mean_luma(0.05, 0.12, 0.405, 0.42);
    const double right = mean_luma(0.86, 0.90, 0.41, 0.44) / mean_luma(0.70, 0.74, 0.41, 0.44);
    RecordProperty("left_face_over_sky", std::to_string(left));
    RecordProperty("right_face_over_sky", std::to_string(right));
    EXPECT_GT(left, right + 0.15);
}

// The low sun behind the break grazes the tops of the near buttes: down each column from the
// sky, just before the rock's dark a pixel or two stand brighter than the sky a few rows
// above them, and warm, deeper in colour than the sky's own light. The rim comes and goes,
// lost where a top turns from the sun: the sun lies far off to their left and hardly above
// them, so most of their level tops stay dark and only a minority of columns is lit. The rock's
// dark is measured against the brightest of the sky and rim above it, so that a storm sky darkening
// overhead does not push the edge down into the face's own shadows.
TEST_F(Painting, NearButteTopsCatchAWarmRimAgainstTheSky) {
    int edges = 0, lit = 0, warm = 0;
    for (int x = px(0.72); x < px(0.98); x += 6) {
        double sky = 0;
        int y = py(0.36);
        for (; y < py(0.47); ++y) {
            sky = std::max(sky, luma(x, y));
            if (luma(x, y) < 0.6 * sky) break;
        }
        if (y >= py(0.47)) continue;
        ++edges;
        int best = y - 1;
        for (int k = 2; k <= 8; ++k)
            if (luma(x, y - k) > luma(x, best)) best = y - k;
        if (luma(x, best) <= luma(x, best - 4) + 6) continue;
        ++lit;
        const Rgba c = unpack(plate().at(x, best));
        warm += c.r > c.b + 25;
    }
    RecordProperty("edges", edges);
    RecordProperty("lit", lit);
    RecordProperty("warm", warm);
    ASSERT_GE(edges, 100);
    EXPECT_GT(10 * lit, 1 * edges);
    EXPECT_LT(100 * lit, 35 * edges);
    EXPECT_GT(10 * warm, 8 * lit);
}

// The haze over the far land lies in drifts at several depths, not one even band: down each
// column through it the light rises to a drift's lit top and falls again, more than twice;
// and the drifts are lit warmer and brighter toward the sun than away from it.
TEST_F(Painting, HazeOverTheFarLandLiesInDriftsAtSeveralDepths) {
    int tops = 0, columns = 0;
    for (int x = px(0.02); x < px(0.70); x += 7, ++columns) tops += tops_down(x, 0.466, 0.506, 1.0);
    RecordProperty("drift_tops_per_column", std::to_string(double(tops) / columns));
    EXPECT_GT(double(tops) / columns, 2.0);

    const auto warmth = [&](double u0, double u1) {
        const Mean m = mean_rgb(u0, u1, 0.47, 0.50);
        return m.r / m.b;
    };
    const double near_sun = mean_luma(0.40, 0.52, 0.47, 0.49);
    const double away = mean_luma(0.26, 0.32, 0.47, 0.49);
    RecordProperty("near_sun", std::to_string(near_sun));
    RecordProperty("away", std::to_string(away));
    EXPECT_GT(near_sun, away + 8);
    EXPECT_GT(warmth(0.40, 0.52), warmth(0.26, 0.32) + 0.05);
}

// Straight up from the sun's glow to the top of the break the clear sky dims and turns from
// pale gold toward a clearer blue, rather than lying as one warm wash.
TEST_F(Sun, TheBreakTurnsBluerAndDimmerAboveTheSunsGlow) {
    constexpr int HALF = 12;
    const Mean glow = mean_at(sun_x(), py(0.25), HALF), high = mean_at(sun_x(), py(0.17), HALF);
    RecordProperty("blue_over_red", std::to_string(glow.b / glow.r) + " in the glow, " +
                                        std::to_string(high.b / high.r) + " high up");
    EXPECT_GT(high.b / high.r, glow.b / glow.r + 0.08);
    EXPECT_LT(high.luma, glow.luma - 20);
    // Nearest the sun it is pale gold: bright in every channel, and warm.
    const Mean near = mean_at(sun_x(), sun_y() - 0.05 * PER_H, HALF);
    EXPECT_GT(near.b, 160);
    EXPECT_GT(near.r, near.b);
}

// Thin wisps lie across the break in soft bands: away from the sun, rows a few pixels apart
// differ clearly more than columns as far apart do, on both sides of the sun.
TEST_F(Painting, WispsLieAcrossTheBreakInBands) {
    constexpr int GAP = 12;
    for (const double u0 : {0.28, 0.55}) {
        double rows = 0, columns = 0;
        for (int y = py(0.30); y < py(0.42); y += 3)
            for (int x = px(u0); x < px(u0 + 0.11); x += 3) {
                rows += std::abs(luma(x, y + GAP) - luma(x, y));
                columns += std::abs(luma(x + GAP, y) - luma(x, y));
            }
        RecordProperty(u0 < 0.5 ? "left_rows_over_columns" : "right_rows_over_columns",
                       std::to_string(rows / columns));
        EXPECT_GT(rows, 1.8 * columns) << "from " << u0;
    }
}

// The cumulus's body is modelled in lobes, not smudged: patches of 32 pixels differ clearly
// in value, and from one point to the next a little farther from the sun the light falls
// more often than it rises, each lobe lit on its side turned to the sun.
TEST_F(Painting, TheCumulusBodyIsModelledInLobesLitTowardTheSun) {
    const double u0 = 0.80, u1 = 0.95, v0 = 0.15, v1 = 0.25;
    constexpr int BLOCK = 32;
    std::vector<double> blocks;
    for (int by = py(v0); by + BLOCK <= py(v1); by += BLOCK)
        for (int bx = px(u0); bx + BLOCK <= px(u1); bx += BLOCK) {
            double sum = 0;
            for (int y = by; y < by + BLOCK; y += 2)
                for (int x = bx; x < bx + BLOCK; x += 2) sum += luma(x, y);
            blocks.push_back(sum / (BLOCK * BLOCK / 4));
        }
    double mean = 0, spread = 0;
    for (const double b : blocks) mean += b / double(blocks.size());
    for (const double b : blocks) spread += (b - mean) * (b - mean) / double(blocks.size());
    spread = std::sqrt(spread);
    // Softened over a few pixels, so that the dither and the finest texture do not count.
    const auto soft = [&](int x, int y) {
        double sum = 0;
        for (int dy = -4; dy <= 4; dy += 4)
            for (int dx = -4; dx <= 4; dx += 4) sum += luma(x + dx, y + dy);
        return sum / 9;
    };
    int falls = 0, rises = 0;
    for (int y = py(v0); y < py(v1); y += 6)
        for (int x = px(u0); x < px(u1); x += 6) {
            const double d = soft(x, y) - soft(x + 16, y);
            falls += d > 2, rises += d < -2;
        }
    RecordProperty("spread", std::to_string(spread));
    RecordProperty("falls", falls);
    RecordProperty("rises", rises);
    EXPECT_GT(spread, 6.0);
    EXPECT_GT(falls, 1.3 * rises);
}

// The storm deck over the left of the break: its edge, its underside and its colour.
class Deck : public Painting {
  protected:
    // Luma down one column of the screen from v0 to v1, a pixel a row.
    static std::vector<double> column(double u, double v0, double v1) {
        std::vector<double> out;
        for (int y = py(v0); y < py(v1); ++y) out.push_back(luma(px(u), y));
        return out;
    }
    // The row where a column first crosses halfway from the deck's darkest to the sky below.
    static int edge_row(const std::vector<double>& c) {
        const auto darkest = std::min_element(c.begin(), c.end());
        const double lo = *darkest, hi = *std::max_element(darkest, c.end());
        const auto at = std::find_if(darkest, c.end(), [&](double l) { return l > (lo + hi) / 2; });
        return int(at - c.begin());
    }
    static double median(std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
};

// The edge toward the break is soft and torn, not cut: in each column the deck gives way to
// the sky over many rows, so no single row's step is a large part of the whole change.
TEST_F(Deck, ItsEdgeTowardTheBreakIsSoftNotCut) {
    std::vector<double> steepest;
    for (double u = 0.2; u < 0.44; u += 0.002) {
        const std::vector<double> c = column(u, 0.05, 0.42);
        const double lo = *std::min_element(c.begin(), c.end());
        const double hi = *std::max_element(c.begin(), c.end());
        double step = 0;
        for (std::size_t i = 1; i < c.size(); ++i) step = std::max(step, std::abs(c[i] - c[i - 1]));
        steepest.push_back(step / (hi - lo));
    }
    const double typical = median(steepest);
    RecordProperty("median_steepest_share", std::to_string(typical));
    EXPECT_LT(typical, 0.07);
}

// The underside hangs in round bellies rather than being combed into long level streaks:
// over the left of the deck the value changes about as much across as it does downward.
TEST_F(Deck, ItsUndersideIsLumpyNotCombed) {
    constexpr int STEP = 16;
    double across = 0, down = 0;
    for (int y = py(0.03); y < py(0.25); y += 2)
        for (int x = px(0.03); x < px(0.3); x += 2) {
            across += std::abs(luma(x + STEP, y) - luma(x, y));
            down += std::abs(luma(x, y + STEP) - luma(x, y));
        }
    RecordProperty("across_over_down", std::to_string(across / down));
    EXPECT_GT(across / down, 0.35);
}

// Deep navy-violet overhead, warmer and lighter on the underside just inside the edge over
// the break, where the break's light reaches it.
TEST_F(Deck, ItIsNavyOverheadAndWarmerNearTheBreak) {
    const auto mean_rgb = [](auto&& each) {
        double r = 0, g = 0, b = 0;
        long n = 0;
        each([&](int x, int y) {
            const Rgba c = unpack(plate().at(x, y));
            r += c.r, g += c.g, b += c.b, ++n;
        });
        return std::array<double, 3>{r / double(n), g / double(n), b / double(n)};
    };
    const auto top = mean_rgb([](auto&& add) {
        for (int y = py(0.0); y < py(0.04); y += 2)
            for (int x = px(0.05); x < px(0.3); x += 2) add(x, y);
    });
    const auto low = mean_rgb([](auto&& add) {
        for (double u = 0.3; u < 0.42; u += 0.002) {
            const int edge = py(0.05) + edge_row(column(u, 0.05, 0.42));
            for (int y = edge - 90; y < edge - 30; ++y) add(px(u), y);
        }
    });
    const auto luma_of = [](const std::array<double, 3>& c) {
        return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    };
    RecordProperty("top_blue_over_red", std::to_string(top[2] / top[0]));
    RecordProperty("low_red_over_blue", std::to_string(low[0] / low[2]));
    RecordProperty("low_over_top_luma", std::to_string(luma_of(low) / luma_of(top)));
    EXPECT_GT(top[2], top[0] * 1.05);
    EXPECT_GT(low[0] / low[2], 1.6 * top[0] / top[2]);
    EXPECT_GT(luma_of(low), 2.0 * luma_of(top));
}

// Well inside the deck no pinhole or slit of the sky shows through: no pixel there stands
// out much brighter than the ring of pixels a few steps around it, as one would in a slit.
TEST_F(Deck, NoSkyShowsThroughWellInsideIt) {
    constexpr int R = 6;
    double worst = 0;
    for (int y = py(0.01); y < py(0.24); ++y)
        for (int x = px(0.005); x < px(0.2); ++x) {
            double ring = 0;
            for (const auto& [dx, dy] :
                 {std::pair{R, 0}, {-R, 0}, {0, R}, {0, -R}, {R, R}, {-R, -R}, {R, -R}, {-R, R}})
                ring += luma(x + dx, y + dy);
            worst = std::max(worst, luma(x, y) - ring / 8);
        }
    RecordProperty("worst_spike", std::to_string(worst));
    EXPECT_LT(worst, 12.0);
}

// The near grass's seed heads gather in knots with calm stretches between, rather than lying
// scattered evenly like confetti: across the middle of the foreground, many squares of 128
// pixels hold hardly any of the pixels lit brighter than the field behind.
TEST_F(NearGrass, ItsHeadsGatherInKnotsWithCalmStretchesBetween) {
    constexpr int CELL = 128;
    const double level = 1.2 * mean_luma(0.35, 0.6, 0.60, 0.66);
    std::vector<long> counts;
    for (int y0 = py(0.80); y0 + CELL <= py(0.92); y0 += CELL)
        for (int x0 = px(0.25); x0 + CELL <= px(0.75); x0 += CELL) {
            long n = 0;
            for (int y = y0; y < y0 + CELL; ++y)
                for (int x = x0; x < x0 + CELL; ++x) n += luma(x, y) > level;
            counts.push_back(n);
        }
    double mean = 0;
    for (long n : counts) mean += double(n);
    mean /= double(counts.size());
    const auto calm = std::count_if(counts.begin(), counts.end(),
                                    [&](long n) { return double(n) < 0.15 * mean; });
    const double calm_share = double(calm) / double(counts.size());
    RecordProperty("mean_lit", std::to_string(mean));
    RecordProperty("calm_share", std::to_string(calm_share));
    ASSERT_GT(mean, 50);
    EXPECT_GT(calm_share, 0.52);
}

// No straight pale strip runs along the far edge of the ground under the near buttes: the dust
// there rolls and breaks, so the rows' mean across the buttes' width shows no sharp ridge.
TEST_F(Painting, NoStraightPaleStripRunsUnderTheNearButtes) {
    std::vector<double> rows;
    for (int y = py(0.490); y < py(0.525); ++y) {
        double sum = 0;
        int n = 0;
        for (int x = px(0.76); x < px(0.99); x += 2, ++n) sum += luma(x, y);
        rows.push_back(sum / n);
    }
    constexpr std::size_t SIDE = 6;
    double ridge = 0;
    for (std::size_t i = SIDE; i + SIDE < rows.size(); ++i)
        ridge = std::max(ridge, rows[i] - 0.5 * (rows[i - SIDE] + rows[i + SIDE]));
    RecordProperty("ridge", std::to_string(ridge));
    EXPECT_LT(ridge, 7.0);
}

// The cumulus on the right: how its base meets the rain, and the light in its shaded body.

// Its flat base under the heavy cell wanders and melts into the rain below it rather than
// ending on a ruled, knife-sharp line: up each column from the sky under it, the row where the
// cloud has darkened the sky to under three fifths wanders well off any straight line, and the
// darkening from the sky's value takes many rows.
TEST_F(Painting, TheCumulusBaseWandersAndMeltsIntoTheRain) {
    std::vector<double> edge;
    double melt = 0;
    for (int x = px(0.86); x < px(0.99); x += 4) {
        int y = py(0.355), begun = -1;
        const double sky = luma(x, y);
        for (; y > py(0.1); --y) {
            const double l = luma(x, y);
            if (begun < 0 && l < 0.85 * sky) begun = y;
            if (l < 0.6 * sky) break;
        }
        ASSERT_GT(y, py(0.1)) << "no base at screen column " << x - MARGIN;
        edge.push_back(y);
        melt += begun - y;
    }
    // The spread about the best straight line through the edge.
    const double n = double(edge.size()), mid = (n - 1) / 2;
    double mean = 0, slope = 0, spread = 0, norm = 0;
    for (double e : edge) mean += e / n;
    for (std::size_t i = 0; i < edge.size(); ++i) {
        slope += (double(i) - mid) * (edge[i] - mean);
        norm += (double(i) - mid) * (double(i) - mid);
    }
    slope /= norm;
    for (std::size_t i = 0; i < edge.size(); ++i) {
        const double off = edge[i] - mean - slope * (double(i) - mid);
        spread += off * off / n;
    }
    RecordProperty("spread_px", std::to_string(std::sqrt(spread)));
    RecordProperty("melt_px", std::to_string(melt / n));
    EXPECT_GT(std::sqrt(spread), 0.005 * SCREEN_H);
    EXPECT_GT(melt / n, 0.01 * SCREEN_H);
}

// Its shaded body beyond the sunlit flank lies in the storm's own dusky violet, lit by the
// sky, neither a slate blue apart from the deck overhead nor a muddy brown: its balance of
// blue and of green to red is near the deck's, its darkest tenth not sunk to near black, and
// it keeps a good range of value between its lit lobes and its shade.
TEST_F(Painting, TheCumulusShadedBodyIsInTheDecksDuskyVioletAndNotMuddy) {
    std::vector<double> values;
    for (int y = py(0.14); y < py(0.30); y += 3)
        for (int x = px(0.80); x < px(0.97); x += 3) values.push_back(luma(x, y));
    std::sort(values.begin(), values.end());
    const double dark = values[values.size() / 10], light = values[values.size() * 9 / 10];
    const Mean body = mean_rgb(0.80, 0.97, 0.14, 0.30), deck = mean_rgb(0.45, 0.62, 0.0, 0.05);
    const double blue = body.b / body.r, deck_blue = deck.b / deck.r;
    const double green = body.g / body.r, deck_green = deck.g / deck.r;
    RecordProperty("blue_over_red", std::to_string(blue));
    RecordProperty("deck_blue_over_red", std::to_string(deck_blue));
    RecordProperty("green_over_red", std::to_string(green));
    RecordProperty("deck_green_over_red", std::to_string(deck_green));
    RecordProperty("darkest_tenth", std::to_string(dark));
    RecordProperty("lightest_tenth", std::to_string(light));
    EXPECT_NEAR(blue, deck_blue, 0.15);
    EXPECT_LT(green, deck_green + 0.15);
    EXPECT_GT(dark, 21.0);
    EXPECT_GT(light - dark, 25.0);
}

// The drifts of mist lie on the ground behind the centre mesa, not over it: the lower half of
// its face is no paler than the upper, and there its buttresses and gullies still stand apart
// from column to column rather than melting into one even wash.
TEST_F(Painting, TheCentreMesasLowerFaceIsNotLostInTheDrifts) {
    const auto face = [&](double v0, double v1) {
        double sum = 0, across = 0;
        long n = 0;
        for (int y = py(v0); y < py(v1); ++y)
            for (int x = px(0.60); x < px(0.64); ++x, ++n) {
                sum += luma(x, y);
                across += std::abs(luma(x + 3, y) - luma(x, y));
            }
        return std::pair{sum / double(n), across / double(n)};
    };
    const auto [upper, upper_detail] = face(0.425, 0.445);
    const auto [lower, lower_detail] = face(0.450, 0.470);
    RecordProperty("upper", std::to_string(upper));
    RecordProperty("lower", std::to_string(lower));
    RecordProperty("lower_detail", std::to_string(lower_detail));
    const double sky = mean_luma(0.53, 0.55, 0.425, 0.445);
    ASSERT_LT(upper, 0.75 * sky) << "no mesa face at the centre";
    EXPECT_LT(lower, upper + 5);
    EXPECT_GT(lower_detail, 1.25);
}

// The storm deck where it hangs over the top of the break.
class DeckOverBreak : public Deck {
  protected:
    static constexpr double U0 = 0.38, U1 = 0.68, V0 = 0.0, V1 = 0.30;
};

// No hairline is drawn in the deck over the break, light or dark (a dome's rim, a lining one
// pixel thin): hardly a pixel stands out from those two rows above and below it, or two
// columns either side, while those two agree.
TEST_F(DeckOverBreak, DrawsNoHairlines) {
    const auto spike = [](double before, double at, double after) {
        return std::abs(at - (before + after) / 2) > 10 && std::abs(after - before) < 4;
    };
    int lines = 0;
    for (int y = py(V0) + 2; y < py(0.2); ++y)
        for (int x = px(U0); x < px(U1); ++x)
            lines += spike(luma(x, y - 2), luma(x, y), luma(x, y + 2)) ||
                     spike(luma(x - 2, y), luma(x, y), luma(x + 2, y));
    RecordProperty("hairline_pixels", lines);
    EXPECT_LT(lines, 20);
}

// The undersides of the lobes nearest the break catch its warm light: just inside the edge
// they are lighter and redder than the deck deeper in, overhead, which stays cool and dark.
TEST_F(DeckOverBreak, ItsLobesGlowWarmNearTheBreakAndCoolDeeperIn) {
    double near_l = 0, deep_l = 0, near_rb = 0, deep_rb = 0;
    int n = 0;
    for (double u = 0.42; u < 0.62; u += 0.002, ++n) {
        const int x = px(u), edge = py(V0) + edge_row(column(u, V0, V1));
        ASSERT_GT(edge - 50, py(0.04)) << "u " << u;
        const auto add = [&](int y0, int y1, double& l, double& rb) {
            double r = 0, b = 0, sum = 0;
            for (int y = y0; y < y1; ++y) {
                const Rgba c = unpack(plate().at(x, y));
                r += c.r, b += c.b, sum += luma(x, y);
            }
            l += sum / (y1 - y0), rb += r / std::max(1.0, b);
        };
        add(edge - 50, edge - 15, near_l, near_rb);
        add(py(0.0), py(0.02), deep_l, deep_rb);
    }
    RecordProperty("near_over_deep_luma", std::to_string(near_l / deep_l));
    RecordProperty("near_red_over_blue", std::to_string(near_rb / n));
    RecordProperty("deep_red_over_blue", std::to_string(deep_rb / n));
    EXPECT_GT(near_l, 2.5 * deep_l);
    EXPECT_GT(near_rb, 1.3 * deep_rb);
    EXPECT_GT(near_rb / n, 1.2);
}

// Before the sun the drifts of mist roll and rise in rounded heads rather than lying in level
// layers: the rows of light and shade down one column turn up again a few pixels higher or
// lower in a column 200 pixels along.
TEST_F(Painting, TheDriftsBeforeTheSunRollRatherThanLieInLevelLayers) {
    constexpr int ALONG = 200, REACH = 16, SMOOTH = 3, PAD = 20;
    const int top = py(0.462) - PAD, bottom = py(0.502) + PAD;
    // How luma changes down a column, a little smoothed across.
    const auto slope = [&](int x) {
        std::vector<double> down;
        for (int y = top; y < bottom; ++y) {
            double sum = 0;
            for (int k = -SMOOTH; k <= SMOOTH; ++k) sum += luma(x + k, y + 1) - luma(x + k, y);
            down.push_back(sum);
        }
        return down;
    };
    double shifts = 0;
    int pairs = 0;
    for (int x = px(0.34); x + ALONG < px(0.52); x += 40, ++pairs) {
        const std::vector<double> a = slope(x), b = slope(x + ALONG);
        double best = 1e30;
        int best_shift = 0;
        for (int s = -REACH; s <= REACH; ++s) {
            double miss = 0;
            for (std::size_t i = PAD; i + PAD < a.size(); ++i)
                miss += std::abs(a[i] - b[std::size_t(int(i) + s)]);
            if (miss < best) best = miss, best_shift = s;
        }
        shifts += std::abs(best_shift);
    }
    RecordProperty("mean_shift", std::to_string(shifts / pairs));
    EXPECT_GT(shifts / pairs, 4.0);
}

// The mist toward the sun is itself warm and bright, not only the lit ground showing under
// its edge: over rows of mist alone it is warmer and brighter than the mist farther off.
TEST_F(Painting, TheMistTowardTheSunIsWarmerAndBrighterThanFarOff) {
    const auto warmth = [&](double u0, double u1) {
        const Mean m = mean_rgb(u0, u1, 0.47, 0.49);
        return m.r / m.b;
    };
    const double near = warmth(0.40, 0.52), away = warmth(0.26, 0.32);
    RecordProperty("warmth", std::to_string(near) + " toward the sun, " + std::to_string(away));
    EXPECT_GT(near, away + 0.06);
    EXPECT_GT(mean_luma(0.40, 0.52, 0.47, 0.49), mean_luma(0.26, 0.32, 0.47, 0.49) + 20);
}

// Far off on the left, low over the horizon, the deck ends in soft bellies rather than thin
// level rows: there the value bends over a few rows downward hardly more than it does over
// as many columns across, where rows would bend it far more downward.
TEST_F(Deck, ItsFarLowerLeftEndsInBelliesNotRows) {
    constexpr int GAP = 4;
    double down = 0, across = 0;
    for (int y = py(0.27); y < py(0.39); y += 2)
        for (int x = px(0.01); x < px(0.22); x += 2) {
            down += std::abs(luma(x, y - GAP) - 2 * luma(x, y) + luma(x, y + GAP));
            across += std::abs(luma(x - GAP, y) - 2 * luma(x, y) + luma(x + GAP, y));
        }
    RecordProperty("down_over_across", std::to_string(down / across));
    EXPECT_LT(down, 2.0 * across);
}

// There the bellies are darker than the low sky beneath them and give way to it softly: in
// each column the change from the deck's darkest to the sky is large, and no row's step is
// more than a small part of it.
TEST_F(Deck, ItsFarLowerLeftBelliesAreDarkAndFadeSoftly) {
    std::vector<double> steepest, contrast;
    for (double u = 0.01; u < 0.2; u += 0.002) {
        const std::vector<double> c = column(u, 0.22, 0.385);
        const auto darkest = std::min_element(c.begin(), c.end());
        const double lo = *darkest, hi = *std::max_element(darkest, c.end());
        double step = 0;
        for (auto it = darkest + 1; it != c.end(); ++it)
            step = std::max(step, std::abs(*it - it[-1]));
        steepest.push_back(step / (hi - lo));
        contrast.push_back(lo / hi);
    }
    RecordProperty("median_steepest_share", std::to_string(median(steepest)));
    RecordProperty("median_dark_over_sky", std::to_string(median(contrast)));
    EXPECT_LT(median(steepest), 0.05);
    EXPECT_LT(median(contrast), 0.6);
}

// Under the storm on the right the near grass is dimmer than in the left corner, but not dead:
// across its columns the brightest pixels, edges and heads catching what light comes through,
// stand well clear of the grass's middle tone.
TEST_F(NearGrass, TheRightForegroundHoldsDimmerBacklitGrass) {
    const auto lift = [](double u0, double u1) {
        double total = 0;
        int n = 0;
        for (double u = u0; u + 0.05 <= u1 + 1e-9; u += 0.05, ++n)
            total +=
                quantile(u, u + 0.05, 0.82, 0.97, 0.99) - quantile(u, u + 0.05, 0.82, 0.97, 0.5);
        return total / n;
    };
    const double right = lift(0.70, 0.95), left = lift(0.03, 0.28);
    RecordProperty("right_lift", std::to_string(right));
    RecordProperty("left_lift", std::to_string(left));
    EXPECT_GT(right, 60);
    EXPECT_LT(right, left);
}

// Seen against the low sun the near grass is lit along its edges and through its heads, not
// over its faces: looking toward the sun, its faces, the tones between the darkest and the
// glints, lie far below the glints.
TEST_F(NearGrass, ItsLightLiesOnEdgesRatherThanOverFaces) {
    const double u = layout::SHAFT_X[2];
    const double faces = quantile(u - 0.15, u + 0.15, 0.80, 0.92, 0.75);
    const double glints = quantile(u - 0.15, u + 0.15, 0.80, 0.92, 0.995);
    RecordProperty("faces", std::to_string(faces));
    RecordProperty("glints", std::to_string(glints));
    EXPECT_LT(faces, 0.4 * glints);
}

// The cumulus's crown of heads standing in front of the deck on the far right.
class Crown : public Painting {
  protected:
    // Down each column from high in the deck, the first row of the crown's outline, where
    // its body stands out from the darker deck, as a screen fraction, or -1 where none is.
    static std::vector<double> tops(double u0, double u1, int step) {
        std::vector<double> out;
        for (int x = px(u0); x < px(u1); x += step) {
            double top = -1;
            for (int y = py(0.02); y < py(0.20); ++y)
                if (luma(x, y) > 24) {
                    top = double(y - MARGIN) / SCREEN_H;
                    break;
                }
            out.push_back(top);
        }
        return out;
    }
};

// Its heads rise in a hierarchy of towers, not an even row: along the far right, the highest
// stands far above the usual height of the outline.
TEST_F(Crown, RisesInTowersAboveTheUsualHeads) {
    std::vector<double> found;
    for (double t : tops(0.85, 0.985, 8))
        if (t >= 0) found.push_back(t);
    ASSERT_GT(found.size(), 15u) << "the crown's outline is lost";
    std::sort(found.begin(), found.end());
    const double highest = found.front(), usual = found[found.size() / 2];
    RecordProperty("highest", std::to_string(highest));
    RecordProperty("usual", std::to_string(usual));
    EXPECT_GT(usual - highest, 0.025);
}

// The crown sits under the dark deck with the sun low at the left: no bright lining runs
// along its tops. Down each column through the crown, the brightest of the outline is no
// brighter than the body a little below it.
TEST_F(Painting, TheCrownsTopsUnderTheDeckStayDull) {
    int columns = 0, glowing = 0;
    for (int x = px(0.78); x < px(0.985); x += 6) {
        double top = 0;
        for (int y = py(0.03); y < py(0.10); ++y) top = std::max(top, luma(x, y));
        std::vector<double> body;
        for (int y = py(0.11); y < py(0.16); ++y) body.push_back(luma(x, y));
        std::nth_element(body.begin(), body.begin() + body.size() / 2, body.end());
        ++columns;
        glowing += top > 1.3 * body[body.size() / 2] + 4;
    }
    RecordProperty("columns", columns);
    RecordProperty("glowing", glowing);
    EXPECT_LT(glowing * 3, columns);
}

// The clouds' shadows on the lit plain are soft, lumpy patches, not ruled bars: down a strip of
// the plain the light rises and falls without sudden steps, yet it does rise and fall.
TEST_F(Prairie, TheCloudShadowsOnTheLitPlainAreSoftPatchesNotBars) {
    constexpr int STRIP = 64, STEP = 4;
    std::vector<double> values, steps;
    double sum = 0;
    for (int x0 = px(0.25); x0 + STRIP <= px(0.65); x0 += STRIP) {
        std::vector<double> down;
        for (int y = py(0.53); y < py(0.66); ++y) {
            double row = 0;
            for (int x = x0; x < x0 + STRIP; ++x) row += luma(x, y);
            down.push_back(row / STRIP);
            sum += down.back();
        }
        for (std::size_t i = STEP; i + STEP < down.size(); ++i)
            steps.push_back(std::abs(down[i + STEP] - down[i - STEP]));
        values.insert(values.end(), down.begin(), down.end());
    }
    const double mean = sum / double(values.size());
    std::sort(steps.begin(), steps.end());
    std::sort(values.begin(), values.end());
    const double sharpest = steps[std::size_t(0.99 * double(steps.size() - 1))] / mean;
    const double spread = values[std::size_t(0.9 * double(values.size() - 1))] /
                          values[std::size_t(0.1 * double(values.size() - 1))];
    RecordProperty("sharpest_step", std::to_string(sharpest));
    RecordProperty("light_spread", std::to_string(spread));
    EXPECT_LT(sharpest, 0.32);
    EXPECT_GT(spread, 1.3);
}

// Out of focus, the nearest stalks spread their colour over their whole width: they stay warm,
// never a grey smear. Hardly any of the bottom rows' visible pixels is near neutral.
TEST_F(NearGrass, ItsBlurredNearestStalksStayWarmNotGrey) {
    long seen = 0, grey = 0;
    for (int y = py(0.90); y < py(1.0); ++y)
        for (int x = px(0); x < px(1); ++x) {
            if (luma(x, y) < 25) continue;
            const Rgba c = unpack(plate().at(x, y));
            const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
            ++seen;
            grey += hi - lo < 0.35 * hi;
        }
    ASSERT_GT(seen, 0);
    RecordProperty("grey_share", std::to_string(double(grey) / double(seen)));
    EXPECT_LT(double(grey) / double(seen), 0.003);
}

// The near grass is no even wall: across the width, just above where it sways, its dark mass
// opens in a few lower stretches where the field beyond shows through.
TEST_F(NearGrass, ItsMassOpensInLowerStretches) {
    const double field = mean_luma(0.35, 0.6, 0.60, 0.66);
    std::vector<double> dark;
    for (double u = 0.02; u + 0.02 <= 0.98 + 1e-9; u += 0.02) {
        long n = 0, d = 0;
        for (int y = py(0.78); y < py(0.84); ++y)
            for (int x = px(u); x < px(u + 0.02); ++x, ++n) d += luma(x, y) < 0.45 * field;
        dark.push_back(double(d) / double(n));
    }
    double mean = 0;
    for (double d : dark) mean += d;
    mean /= double(dark.size());
    const auto open =
        std::count_if(dark.begin(), dark.end(), [&](double d) { return d < 0.5 * mean; });
    RecordProperty("mean_dark", std::to_string(mean));
    RecordProperty("open_strips", std::to_string(open));
    EXPECT_GE(open, 2);
}

// The foot of the horizon fog melts into the field rather than ending on a line: down each
// stretch of columns before the sun, below the fog's last bright rows no few rows take more
// than a small share of the whole fall in light from the fog to the grass.
TEST_F(Painting, TheFogsFootMeltsIntoTheFieldWithoutAnEdge) {
    constexpr int ACROSS = 20, STEP = 4;
    const int top = py(0.475), bottom = py(0.52);
    std::vector<double> shares;
    for (int x = px(0.36); x < px(0.60); x += 24) {
        std::vector<double> down;
        for (int y = top; y < bottom; ++y) {
            double sum = 0;
            for (int k = -ACROSS; k <= ACROSS; ++k) sum += luma(x + k, y);
            down.push_back(sum / (2 * ACROSS + 1));
        }
        const auto [lo, hi] = std::minmax_element(down.begin(), down.end());
        const double fall = *hi - *lo;
        if (fall < 10) continue;  // no fog over this column to melt
        // The foot begins below the lowest rows still near the fog's full light.
        std::size_t foot = down.size();
        while (foot > 0 && down[foot - 1] < *hi - 0.25 * fall) --foot;
        double steepest = 0;
        for (std::size_t i = foot; i + STEP < down.size(); ++i)
            steepest = std::max(steepest, down[i] - down[i + STEP]);
        shares.push_back(steepest / fall);
    }
    ASSERT_GT(shares.size(), 20u) << "no fog lies over the field before the sun";
    std::sort(shares.begin(), shares.end());
    const double usual = shares[shares.size() / 2];
    const double worst = shares[shares.size() * 9 / 10];
    RecordProperty("usual_share", std::to_string(usual));
    RecordProperty("worst_share", std::to_string(worst));
    EXPECT_LT(usual, 0.40);
    EXPECT_LT(worst, 0.55);
}

// The cumulus is modelled in broad soft volumes, not wrinkled all over: deep in its body, well
// inside the outline, the small texture left is a small share of its value and much less than
// along its sunlit outline, where the light grazes its small bumps.
TEST_F(Painting, TheCumulusIsSmoothInsideWithItsDetailAtTheSunlitOutline) {
    constexpr int STEP = 8;
    // Softened over a few pixels, so that the dither does not count.
    const auto soft = [&](int x, int y) {
        double sum = 0;
        for (int dy = -2; dy <= 2; dy += 2)
            for (int dx = -2; dx <= 2; dx += 2) sum += luma(x + dx, y + dy);
        return sum / 9;
    };
    // Each point's departure from the mean of the four points STEP away: wrinkles a few
    // pixels across.
    const auto fine = [&](int x, int y) {
        const double around =
            soft(x - STEP, y) + soft(x + STEP, y) + soft(x, y - STEP) + soft(x, y + STEP);
        return std::abs(soft(x, y) - around / 4);
    };
    double inside = 0, inside_value = 0, outline = 0;
    long n = 0, m = 0;
    for (int y = py(0.16); y < py(0.24); y += 4)
        for (int x = px(0.86); x < px(0.95); x += 4, ++n) {
            inside += fine(x, y);
            inside_value += luma(x, y);
        }
    // Along the lower left outline, turned to the sun: from the open sky rightward to where the
    // cloud first departs from it, then the band just inside.
    for (double v = 0.16; v < 0.26; v += 0.004) {
        const int y = py(v);
        int x = px(0.62);
        const double sky = luma(x, y);
        while (x < px(0.9) && std::abs(luma(x, y) - sky) < 0.3 * sky) ++x;
        for (int k = 0; k < 40; k += 4, ++m) outline += fine(x + k, y);
    }
    inside /= double(n), inside_value /= double(n), outline /= double(m);
    RecordProperty("inside", std::to_string(inside));
    RecordProperty("inside_value", std::to_string(inside_value));
    RecordProperty("outline", std::to_string(outline));
    EXPECT_LT(inside, 0.011 * inside_value);
    EXPECT_LT(inside * 15, outline);
}

// Its base over the rain is a dark underside, unlit by the break: above its melting lower edge
// no lumps catch the warm light, so that even its brightest tenth stays darker than the body's
// middle value higher up.
TEST_F(Painting, TheCumulusBaseHangsDarkAndUnlitOverTheRain) {
    std::vector<double> base, body;
    for (int x = px(0.84); x < px(0.99); x += 4) {
        // Up from the open sky under it to where the cloud has darkened it to half.
        int y = py(0.37);
        const double sky = luma(x, y);
        while (y > py(0.2) && luma(x, y) >= 0.5 * sky) --y;
        ASSERT_GT(y, py(0.2)) << "no lower edge at screen column " << x - MARGIN;
        for (int k = 60; k < 160; k += 4) base.push_back(luma(x, y - k));
    }
    for (int y = py(0.13); y < py(0.22); y += 4)
        for (int x = px(0.87); x < px(0.97); x += 4) body.push_back(luma(x, y));
    std::sort(base.begin(), base.end());
    std::sort(body.begin(), body.end());
    const double brightest = base[base.size() * 9 / 10], middle = body[body.size() / 2];
    RecordProperty("base_brightest_tenth", std::to_string(brightest));
    RecordProperty("base_middle", std::to_string(base[base.size() / 2]));
    RecordProperty("body_middle", std::to_string(middle));
    EXPECT_LT(brightest, middle);
}

// Just under the deck's edge over the break the sky is simply sky, brightening down toward
// the sun: in each column, below the edge, no broad stretch of rows is dimmed in a band that
// follows the edge's outline, darker than the rows above it. (A running median over 21 rows
// passes over thin threads of cloud, but not over a band some tens of rows deep.) The rows
// looked at begin a little below the edge, past the sun's lining in the cloud's own thin edge.
TEST_F(Deck, TheSkyUnderItsEdgeIsNotDimmedInABandAlongIt) {
    constexpr int FROM = 40, REACH = 200, HALF = 10;
    std::vector<double> dips;
    for (double u = 0.36; u < 0.62; u += 0.002) {
        const std::vector<double> c = column(u, 0.02, 0.42);
        const int edge = edge_row(c), last = std::min(int(c.size()) - HALF, edge + REACH);
        double top = 0, dip = 0;
        for (int i = edge + FROM; i < last; ++i) {
            const double m = median({c.begin() + i - HALF, c.begin() + i + HALF + 1});
            top = std::max(top, m);
            dip = std::max(dip, top - m);
        }
        dips.push_back(dip);
    }
    std::sort(dips.begin(), dips.end());
    const double worst = dips[dips.size() * 9 / 10];
    RecordProperty("worst_dip", std::to_string(worst));
    EXPECT_LT(worst, 7.0);
}

// The pouches hanging from the deck at the top left are rounded masses, lit broadly on their
// lower sides, not drawn as thin bright crescents: few pixels there stand out as a thin
// light line above and below, its light mostly gone within half that reach on both sides.
// A lip lit along a roll, fading gradually up into its roll above a sharp step, is not thin.
TEST_F(Deck, ItsPouchesAreLitBroadlyNotInThinCrescents) {
    constexpr int SIDE = 14, HALF = SIDE / 2;
    constexpr double STANDS = 2.5, ENDED = 0.5;
    long thin = 0, n = 0;
    for (int y = py(0.02); y < py(0.30); ++y)
        for (int x = px(0.0); x < px(0.36); x += 2, ++n) {
            const double l = luma(x, y);
            const double up = l - luma(x, y - SIDE), down = l - luma(x, y + SIDE);
            thin += std::min(up, down) > STANDS && l - luma(x, y - HALF) >= ENDED * up &&
                    l - luma(x, y + HALF) >= ENDED * down;
        }
    RecordProperty("thin_light_share", std::to_string(double(thin) / double(n)));
    EXPECT_LT(double(thin) / double(n), 0.005);
}

// Below the deck the break's sky is calm but not blurred: away from the sun's glow, thin
// threads of cirrus give it some crisp detail, a clear change between pixels two rows apart.
TEST_F(Painting, TheBreaksSkyHoldsSomeCrispDetail) {
    long crisp = 0, n = 0;
    for (int y = py(0.20); y < py(0.29); ++y)
        for (int x = px(0.36); x < px(0.66); x += 2, ++n)
            crisp += std::abs(luma(x, y + 1) - luma(x, y - 1)) >= 4;
    RecordProperty("crisp_share", std::to_string(double(crisp) / double(n)));
    EXPECT_GT(double(crisp) / double(n), 0.008);
}

// Far off on the left the deck's underside is not combed into streaks running toward the
// vanishing point: there its value changes along those lines about as much as along their
// mirror image about the level, as it would not if it were drawn out along them.
TEST_F(Deck, FarOnTheLeftItIsNotCombedTowardTheVanishingPoint) {
    constexpr double STEP = 8;
    const double vx = px(art::LIGHT.u), vy = py(art::LIGHT.horizon);
    double along = 0, mirrored = 0;
    for (int y = py(0.255); y < py(0.305); y += 2)
        for (int x = px(0.15); x < px(0.26); x += 2) {
            const double dx = vx - x, dy = vy - y, len = std::hypot(dx, dy);
            const double ax = STEP * dx / len, ay = STEP * dy / len;
            const double l = luma(x, y);
            along += std::abs(luma(int(x + ax), int(y + ay)) - l);
            mirrored += std::abs(luma(int(x + ax), int(y - ay)) - l);
        }
    RecordProperty("mirrored_over_along", std::to_string(mirrored / along));
    EXPECT_LT(mirrored / along, 1.1);
}

// The fog before the sun is one luminous haze, no stack of drifts each edged by a dark line:
// down most columns no row stands much darker than the brightest rows a few pixels above and
// below it.
TEST_F(Painting, TheHorizonFogHasNoDarkTroughsAlongItsDrifts) {
    constexpr int SIDE = 6, ACROSS = 3;
    std::vector<double> worst;
    for (int x = px(0.25); x < px(0.72); x += 5) {
        std::vector<double> down;
        for (int y = py(0.466) - SIDE; y < py(0.50) + SIDE; ++y) {
            double sum = 0;
            for (int k = -ACROSS; k <= ACROSS; ++k) sum += luma(x + k, y);
            down.push_back(sum / (2 * ACROSS + 1));
        }
        worst.push_back(deepest_dip(down, SIDE, SIDE));
    }
    std::sort(worst.begin(), worst.end());
    const double usual = worst[worst.size() / 2];
    RecordProperty("usual_dip", std::to_string(usual));
    EXPECT_LT(usual, 5.5);
}

// The talus under the near mesa and under the left group is built of broad ridges and gullies,
// not smeared into streaks down the slope: once the fine grit is averaged out along each
// direction, its value changes across the slope less than down it.
TEST_F(Painting, TalusIsRidgedNotStreaked) {
    constexpr int STEP = 3, BOX = 4;
    const auto across_over_down = [&](double u0, double u1, double v0, double v1) {
        double across = 0, down = 0;
        for (int y = py(v0); y < py(v1); y += 2)
            for (int x = px(u0); x < px(u1); x += 2) {
                double a = 0, d = 0;
                for (int k = -BOX; k <= BOX; ++k) {
                    a += luma(x + STEP, y + k) - luma(x, y + k);
                    d += luma(x + k, y + STEP) - luma(x + k, y);
                }
                across += std::abs(a), down += std::abs(d);
            }
        return across / down;
    };
    const double near = across_over_down(0.843, 0.973, 0.450, 0.477);
    const double left = across_over_down(0.075, 0.192, 0.457, 0.475);
    RecordProperty("near", std::to_string(near));
    RecordProperty("left", std::to_string(left));
    EXPECT_LT(near, 0.8);
    EXPECT_LT(left, 0.57);
}

// Where the aprons of the near mesas meet on the right, their debris runs on without a seam:
// no column of the lower talus steps from its neighbour by much, taken down many rows.
TEST_F(Painting, TheNearTalusHasNoSeamDownIt) {
    double worst = 0;
    int at = 0;
    for (int x = px(0.82); x < px(0.998); ++x) {
        double step = 0;
        int n = 0;
        for (int y = py(0.473); y < py(0.498); ++y, ++n) step += luma(x + 1, y) - luma(x, y);
        if (std::abs(step / n) > worst) worst = std::abs(step / n), at = x;
    }
    RecordProperty("worst_step", std::to_string(worst));
    RecordProperty("at_column", at);
    EXPECT_LT(worst, 3.0);
}

// The near mesa's strata and ledges are smooth lines however they cross the rows: on its face
// hardly any pixel steps from the one above it by a hard edge, as a ledge cut off in
// stair steps or a dark crack would.
TEST_F(Painting, TheNearMesasStrataHaveNoHardSteps) {
    long hard = 0, n = 0;
    for (int y = py(0.40); y < py(0.445); ++y)
        for (int x = px(0.845); x < px(0.905); ++x, ++n)
            hard += std::abs(luma(x, y + 1) - luma(x, y)) > 6;
    RecordProperty("hard_share", std::to_string(double(hard) / double(n)));
    EXPECT_LT(double(hard) / double(n), 0.01);
}

// Under the sun the fog lying on the far land is lit from behind: it glows nearly as bright as
// the sky just over the horizon, rather than lying as a dull veil before it.
TEST_F(Painting, TheFogUnderTheSunGlowsNearlyAsBrightAsTheSkyOverIt) {
    const double fog = mean_luma(0.42, 0.52, 0.478, 0.50);
    const double sky = mean_luma(0.42, 0.52, 0.445, 0.455);
    RecordProperty("fog_over_sky", std::to_string(fog / sky));
    EXPECT_GT(fog / sky, 0.935);
}

// The plain's grass changes colour in broad patches, some more olive, some more copper: among
// the shaded blocks of the lit plain's depths, the balance of green to red differs widely from
// one block to another, not only as the light does.
TEST_F(Painting, TheShadedPlainChangesColourInBroadPatches) {
    constexpr int SIDE = 64;
    std::vector<std::pair<double, double>> blocks;  // luma, green over red
    for (int y = py(0.56); y + SIDE <= py(0.68); y += SIDE)
        for (int x = px(0.0); x + SIDE <= px(1.0); x += SIDE) {
            double r = 0, g = 0, l = 0;
            for (int j = 0; j < SIDE; j += 2)
                for (int i = 0; i < SIDE; i += 2) {
                    const Rgba c = unpack(plate().at(x + i, y + j));
                    r += c.r, g += c.g, l += luma(x + i, y + j);
                }
            blocks.push_back({l, g / r});
        }
    // The light alone sets a block's hue by its brightness: blocks next in brightness differ
    // in hue only by what grows there.
    std::sort(blocks.begin(), blocks.end());
    double spread = 0;
    for (std::size_t i = 1; i < blocks.size(); ++i)
        spread += std::abs(blocks[i].second - blocks[i - 1].second);
    spread /= double(blocks.size() - 1);
    RecordProperty("green_over_red_spread", std::to_string(spread));
    EXPECT_GT(spread, 0.021);
}

// Under the storm the right wing of the near grass is no even dark mass: the highest tips of
// its clumps catch what light comes through, so a fair share of its pixels, just above where it
// sways, stand well above its dark middle tone.
TEST_F(NearGrass, TheRightWingsClumpsCatchTheLightOnTheirTips) {
    const double field = mean_luma(0.35, 0.6, 0.60, 0.66);
    const double lit = bright_share(0.72, 0.99, 0.76, 0.85, 0.65 * field);
    RecordProperty("lit_share", std::to_string(lit));
    EXPECT_GT(lit, 0.014);
}

// The shadowed band along the bottom holds big soft shapes lit warm where the sun comes through
// them: among its blocks of 24 pixels, some are lit as a whole, well above the band's usual
// block, warm and smooth inside, out of focus, not only crossed by thin bright edges.
TEST_F(NearGrass, TheBottomBandHoldsBigSoftWarmShapes) {
    constexpr int SIDE = 24;
    struct Block {
        double luma, red_over_green, detail;
    };
    std::vector<Block> blocks;
    for (int y = py(0.92); y + SIDE <= py(1.0); y += SIDE)
        for (int x = px(0.05); x + SIDE <= px(0.95); x += SIDE) {
            double l = 0, r = 0, g = 0, d = 0;
            for (int j = 0; j < SIDE; ++j)
                for (int i = 0; i < SIDE; ++i) {
                    const Rgba c = unpack(plate().at(x + i, y + j));
                    l += luma(x + i, y + j), r += c.r, g += c.g;
                    d += std::abs(luma(x + i + 1, y + j) - luma(x + i, y + j));
                }
            blocks.push_back({l / (SIDE * SIDE), (r + 1) / (g + 1), d / (SIDE * SIDE)});
        }
    const auto median = [&](auto field) {
        std::vector<double> v;
        for (const Block& b : blocks) v.push_back(field(b));
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double lit = median([](const Block& b) { return b.luma; });
    const double busy = median([](const Block& b) { return b.detail; });
    const auto soft = std::count_if(blocks.begin(), blocks.end(), [&](const Block& b) {
        return b.luma > 1.4 * lit && b.red_over_green > 1.2 && b.detail < busy;
    });
    const double share = double(soft) / double(blocks.size());
    RecordProperty("median_block", std::to_string(lit));
    RecordProperty("soft_lit_share", std::to_string(share));
    EXPECT_GT(share, 0.012);
}

// The rear mesa at the right is rock all through, seen against the sky: the farther mesa
// hidden behind it leaves no trace. Across its face, just inside and just outside where the
// hidden one's end stands behind it, the mean value is the same within a small margin.
TEST_F(Painting, NoFartherMesaShowsThroughTheRearMesaAtTheRight) {
    const double inside = mean_luma(0.944, 0.952, 0.436, 0.445);
    const double outside = mean_luma(0.957, 0.965, 0.436, 0.445);
    RecordProperty("inside", std::to_string(inside));
    RecordProperty("outside", std::to_string(outside));
    EXPECT_LT(std::abs(inside - outside), 0.08 * outside);
}

// The talus under the big near mesa lies in broad facets with a few streaks of scree down it,
// not combed into dense even streaks, nor one smooth wash: across the slope the value of each
// column, averaged down it, swings back and forth by a clear step only now and then.
TEST_F(Painting, TalusUnderTheNearMesaHasAFewStreaksNotAComb) {
    std::vector<double> cols;
    for (int x = px(0.845); x < px(0.965); ++x) {
        double sum = 0;
        for (int y = py(0.455); y < py(0.475); ++y) sum += luma(x, y);
        cols.push_back(sum / (py(0.475) - py(0.455)));
    }
    // Turns of the profile by more than `step` from its last extreme.
    const auto swings = [&](double step) {
        int turns = 0, dir = 0;
        double last = cols.front();
        for (const double c : cols) {
            if (dir >= 0 && c < last - step) {
                turns += dir > 0, dir = -1, last = c;
            } else if (dir <= 0 && c > last + step) {
                turns += dir < 0, dir = 1, last = c;
            } else if ((dir > 0 && c > last) || (dir < 0 && c < last)) {
                last = c;
            }
        }
        return turns;
    };
    RecordProperty("swings", std::to_string(swings(1.0)));
    RecordProperty("strong_swings", std::to_string(swings(2.0)));
    EXPECT_LT(swings(1.0), int(cols.size()) / 20);
    EXPECT_GE(swings(2.0), 3);
}

// The nearest big mesa on the right stands in the air of its distance like the rest: its face
// is darker than that of the rear mesa beside it, being nearer, but not by a step that would
// set it apart from its neighbours as if pasted on.
TEST_F(Painting, TheNearestMesaSitsInTheAirOfItsDistance) {
    const double nearest = mean_luma(0.85, 0.90, 0.41, 0.44);
    const double rear = mean_luma(0.955, 0.968, 0.425, 0.445);
    RecordProperty("nearest", std::to_string(nearest));
    RecordProperty("rear", std::to_string(rear));
    EXPECT_LT(nearest, rear);
    EXPECT_GT(nearest, 0.6 * rear);
}

// Before the sun the haze over the far land lies in drifts at different rows in different
// places, not in ribbons stacked across the view: the mean of each row over the open middle
// stands out little from the rows a few pixels above and below it.
TEST_F(Painting, TheHorizonFogIsNoStackOfRibbons) {
    constexpr int APART = 6;
    std::vector<double> rows;
    for (int y = py(0.455); y < py(0.51); ++y) {
        double sum = 0;
        int n = 0;
        for (int x = px(0.25); x < px(0.52); x += 2, ++n) sum += luma(x, y);
        rows.push_back(sum / n);
    }
    double banding = 0, worst = 0;
    for (std::size_t i = APART; i + APART < rows.size(); ++i) {
        const double off = std::abs(rows[i] - 0.5 * (rows[i - APART] + rows[i + APART]));
        banding += off, worst = std::max(worst, off);
    }
    banding /= double(rows.size() - 2 * APART);
    RecordProperty("banding", std::to_string(banding));
    RecordProperty("worst", std::to_string(worst));
    EXPECT_LT(banding, 1.8);
    EXPECT_LT(worst, 5.0);
}

// The rain under the cumulus's base falls in shafts of different weight, not as one even haze:
// across the curtain, its value from column to column, softened over a few pixels and with its
// broad shading taken out, still swings well up and down.
TEST_F(Painting, RainUnderTheBaseFallsInShaftsOfVariedWeight) {
    constexpr int SOFT = 6, BROAD = 80;
    std::vector<double> cols;
    for (int x = px(0.78); x < px(0.92); ++x) {
        double sum = 0;
        for (int y = py(0.35); y < py(0.37); ++y) sum += luma(x, y);
        cols.push_back(sum / (py(0.37) - py(0.35)));
    }
    const auto mean = [&](std::size_t i, int r) {
        double sum = 0;
        for (std::size_t k = i - r; k <= i + r; ++k) sum += cols[k];
        return sum / (2 * r + 1);
    };
    double swing = 0;
    long n = 0;
    for (std::size_t i = BROAD; i + BROAD < cols.size(); ++i, ++n) {
        const double off = mean(i, SOFT) - mean(i, BROAD);
        swing += off * off;
    }
    swing = std::sqrt(swing / double(n));
    RecordProperty("swing", std::to_string(swing));
    EXPECT_GT(swing, 2.0);
}

// The base is ragged, not cut along one smooth line: its lower edge, found up each column from
// the rain, stands well off the running mean of its neighbours within a few tens of pixels.
TEST_F(Painting, TheCumulusBaseIsRaggedNotCutAlongOneLine) {
    constexpr int STEP = 4, NEAR = 10;
    std::vector<double> edge;
    for (int x = px(0.84); x < px(0.99); x += STEP) {
        int y = py(0.37);
        const double sky = luma(x, y);
        while (y > py(0.2) && luma(x, y) >= 0.5 * sky) --y;
        ASSERT_GT(y, py(0.2)) << "no lower edge at screen column " << x - MARGIN;
        edge.push_back(y);
    }
    double rag = 0;
    long n = 0;
    for (std::size_t i = NEAR; i + NEAR < edge.size(); ++i, ++n) {
        double around = 0;
        for (std::size_t k = i - NEAR; k <= i + NEAR; ++k) around += edge[k];
        rag += std::abs(edge[i] - around / (2 * NEAR + 1));
    }
    RecordProperty("rag_px", std::to_string(rag / double(n)));
    EXPECT_GT(rag / double(n), 0.0025 * SCREEN_H);
}

// The cumulus's sunlit flank is modelled in billows nested in billows, not crowded with knobs
// some tens of pixels across: its wrinkles grow weaker with every halving of their size, and
// those of 16 and 32 pixels stay well below the swells of its broad forms.
TEST_F(Painting, TheCumulusLitFlankIsInNestedBillowsNotSmallKnobs) {
    const auto soft = [&](int x, int y) {
        double sum = 0;
        for (int dy = -2; dy <= 2; dy += 2)
            for (int dx = -2; dx <= 2; dx += 2) sum += luma(x + dx, y + dy);
        return sum / 9;
    };
    const auto wrinkle = [&](int x, int y, int step) {
        const double around =
            soft(x - step, y) + soft(x + step, y) + soft(x, y - step) + soft(x, y + step);
        return std::abs(soft(x, y) - around / 4);
    };
    const int steps[] = {8, 16, 32, 64};
    double at[4] = {};
    for (int y = py(0.12); y < py(0.18); y += 4)
        for (int x = px(0.72); x < px(0.78); x += 4)
            for (int i = 0; i < 4; ++i) at[i] += wrinkle(x, y, steps[i]);
    for (int i = 0; i < 4; ++i)
        RecordProperty("wrinkle_" + std::to_string(steps[i]), std::to_string(at[i]));
    for (int i = 0; i + 1 < 4; ++i)
        EXPECT_LT(at[i], 0.8 * at[i + 1]) << "wrinkles " << steps[i] << " px across";
    EXPECT_LT(at[1], 0.32 * at[3]);
    EXPECT_LT(at[2], 0.62 * at[3]);
}

// Where the cumulus meets the deck no gap of sky parts them: between the two, most of the rows
// are as dark as cloud, far darker than the open sky a little lower.
TEST_F(Painting, NoGapOfSkyBetweenTheCumulusAndTheDeck) {
    std::vector<double> gap;
    for (int y = py(0.06); y < py(0.11); y += 2)
        for (int x = px(0.69); x < px(0.70); x += 2) gap.push_back(luma(x, y));
    std::nth_element(gap.begin(), gap.begin() + gap.size() * 3 / 4, gap.end());
    const double upper = gap[gap.size() * 3 / 4];
    const double sky = mean_luma(0.66, 0.70, 0.19, 0.21);
    RecordProperty("upper_quarter", std::to_string(upper));
    RecordProperty("sky", std::to_string(sky));
    EXPECT_LT(upper, 0.4 * sky);
}

// Its shaded body takes a little warm light thrown back from the break and the lit land, so
// that its balance of red to blue falls only a little short of that in the deck's own shade
// overhead, which the break's glow warms.
TEST_F(Painting, TheCumulusShadeTakesWarmLightFromTheBreak) {
    const Mean body = mean_rgb(0.86, 0.97, 0.13, 0.28), deck = mean_rgb(0.45, 0.62, 0.0, 0.05);
    RecordProperty("body_red_over_blue", std::to_string(body.r / body.b));
    RecordProperty("deck_red_over_blue", std::to_string(deck.r / deck.b));
    EXPECT_GT(body.r / body.b, 0.91 * deck.r / deck.b);
}

// The sun throws its light wide: its bloom has a tight bright heart about the disc, and beyond
// it a broad warm skirt over which the sky still falls clearly, ring by ring, from a tenth of a
// screen height out, so the disc is no flat coin on an even glow.
TEST_F(Sun, ItsBloomHasABrightHeartAndAWideWarmSkirt) {
    const auto ring = [&](double r) {
        Mean sum{0, 0, 0, 0};
        for (int k = 0; k < 8; ++k) {
            const double a = k * 3.14159265 / 4;
            const Mean m = mean_at(sun_x() + r * std::cos(a), sun_y() + r * std::sin(a), 3);
            sum.r += m.r / 8, sum.b += m.b / 8, sum.luma += m.luma / 8;
        }
        return sum;
    };
    const double centre = mean_at(sun_x(), sun_y(), 3).luma;
    const Mean inner = ring(0.03 * PER_H), skirt = ring(0.07 * PER_H), beyond = ring(0.12 * PER_H);
    RecordProperty("fall_inside", std::to_string(centre - inner.luma));
    RecordProperty("fall_over_skirt", std::to_string(skirt.luma - beyond.luma));
    RecordProperty("skirt_red_over_blue", std::to_string(skirt.r / skirt.b));
    EXPECT_GT(centre - inner.luma, 7);
    EXPECT_GT(skirt.luma - beyond.luma, 17);
    EXPECT_GT(skirt.r / skirt.b, 1.0);
    EXPECT_LT(centre, 250) << "the disc is not clipped white";
}

// The storm's low bellies on the far left are not all one softness: their outline is lost in
// most columns, but drawn crisply in a fair share of them, where the value steps sharply from
// one row to the next below the belly's darkest, several times more than in the soft ones.
TEST_F(Deck, ItsFarLowerLeftOutlineIsCrispInSomeStretches) {
    std::vector<double> steepest;
    for (double u = 0.01; u < 0.24; u += 0.002) {
        const std::vector<double> c = column(u, 0.22, 0.385);
        double step = 0;
        for (auto it = std::min_element(c.begin(), c.end()) + 1; it != c.end(); ++it)
            step = std::max(step, std::abs(*it - it[-1]));
        steepest.push_back(step);
    }
    std::sort(steepest.begin(), steepest.end());
    const double soft = steepest[steepest.size() / 5], crisp = steepest[steepest.size() * 8 / 10];
    RecordProperty("steepest_step_20th", std::to_string(soft));
    RecordProperty("steepest_step_80th", std::to_string(crisp));
    EXPECT_GT(crisp, 2.0 * soft);
}

// Their flanks turned toward the break catch its warm light just inside the outline: there
// the warmest pixels are clearly redder against blue than the belly's body higher up.
TEST_F(Deck, ItsFarLowerLeftBelliesAreLitWarmAlongTheirUndersides) {
    std::vector<double> rim, body;
    for (double u = 0.03; u < 0.17; u += 0.002) {
        const std::vector<double> c = column(u, 0.22, 0.40);
        const int edge = edge_row(c), x = px(u);
        const auto warmth = [&](int y) {
            const Rgba p = unpack(plate().at(x, py(0.22) + y));
            return double(p.r) - double(p.b);
        };
        for (int y = edge - 18; y < edge - 2; ++y) rim.push_back(warmth(y));
        for (int y = edge - 90; y < edge - 60; ++y) body.push_back(warmth(y));
    }
    std::sort(rim.begin(), rim.end());
    const double warm_rim = rim[rim.size() * 9 / 10], warm_body = median(body);
    RecordProperty("rim_red_over_blue_90th", std::to_string(warm_rim));
    RecordProperty("body_red_over_blue", std::to_string(warm_body));
    EXPECT_GT(warm_rim, warm_body + 12);
}

// Under the far left of the storm a soft shaft of rain falls toward the horizon: along rows
// below the bellies some band of columns stands darker than the sky a little way either side,
// and it is not a hard stripe: no column differs sharply from the next.
TEST_F(Deck, ASoftShaftOfRainFallsFromItsFarLeft) {
    constexpr double BAND = 0.015, SIDE = 0.045;
    double deepest = 0, sharpest = 0;
    for (double v = 0.385; v < 0.40; v += 0.005) {
        std::vector<double> row;
        for (int x = px(0.0); x < px(0.30); ++x) {
            double sum = 0;
            for (int y = py(v) - 4; y <= py(v) + 4; ++y) sum += luma(x, y);
            row.push_back(sum / 9);
        }
        for (std::size_t i = 1; i < row.size(); ++i)
            sharpest = std::max(sharpest, std::abs(row[i] - row[i - 1]));
        const auto mean = [&](double u0, double u1) {
            double sum = 0;
            int n = 0;
            for (int x = px(u0); x < px(u1); ++x, ++n) sum += row[std::size_t(x - px(0.0))];
            return sum / n;
        };
        for (double u = SIDE + BAND; u + SIDE + 2 * BAND < 0.30; u += 0.005) {
            const double left = mean(u - SIDE - BAND, u - SIDE),
                         right = mean(u + SIDE, u + SIDE + BAND);
            deepest = std::max(deepest, 0.5 * (left + right) - mean(u, u + BAND));
        }
    }
    RecordProperty("deepest_dip", std::to_string(deepest));
    RecordProperty("sharpest_step", std::to_string(sharpest));
    EXPECT_GT(deepest, 3.0);
    EXPECT_LT(sharpest, 3.0);
}

// The caprock rims of the near buttes, column by column from the sky down: at each top, how
// much the brightest of the few pixels just above the rock's dark stands over the sky a few
// rows higher, and over how many rows it stands out.
class SkylineRims : public Painting {
  protected:
    struct Sample {
        double excess;
        int width;
    };
    static std::vector<Sample> near_rims(int step) {
        std::vector<Sample> out;
        for (int x = px(0.72); x < px(0.98); x += step) {
            double sky = 0;
            int y = py(0.36);
            for (; y < py(0.47); ++y) {
                sky = std::max(sky, luma(x, y));
                if (luma(x, y) < 0.6 * sky) break;
            }
            if (y >= py(0.47)) continue;
            int best = y - 1;
            for (int k = 2; k <= 8; ++k)
                if (luma(x, y - k) > luma(x, best)) best = y - k;
            const double base = luma(x, best - 4);
            int width = 0;
            for (int k = 1; k <= 10; ++k) width += luma(x, y - k) > base + 6;
            out.push_back({luma(x, best) - base, width});
        }
        return out;
    }
};

// Where the near buttes' rims catch the sun they are no even bevel: the lit pieces differ
// widely in how far they stand over the sky and in how many rows they span, from a thread to a
// broad ledge of light.
TEST_F(SkylineRims, TheNearRimsVaryWidelyInWidthAndBrightness) {
    std::vector<double> excess, width;
    for (const Sample& r : near_rims(2))
        if (r.excess > 6) excess.push_back(r.excess), width.push_back(r.width);
    ASSERT_GE(excess.size(), 30u);
    std::sort(excess.begin(), excess.end());
    std::sort(width.begin(), width.end());
    const auto at = [](const std::vector<double>& v, int percent) {
        return v[v.size() * std::size_t(percent) / 100];
    };
    RecordProperty("excess_20th", std::to_string(at(excess, 20)));
    RecordProperty("excess_90th", std::to_string(at(excess, 90)));
    RecordProperty("width_20th", std::to_string(at(width, 20)));
    RecordProperty("width_90th", std::to_string(at(width, 90)));
    EXPECT_GT(at(excess, 90), 6 * at(excess, 20));
    EXPECT_GE(at(width, 90), 5 * at(width, 20));
}

// The cumulus on the right: its underside over the rain.
class PaintingTheCumulus : public Painting {
  protected:
    // Up screen column x from the rain to where the cloud has darkened the sky to half: the
    // lower edge of its base, or -1 where there is none.
    static int base_row(int x) {
        int y = py(0.37);
        const double sky = luma(x, y);
        while (y > py(0.2) && luma(x, y) >= 0.5 * sky) --y;
        return y > py(0.2) ? y : -1;
    }
};

// Its underside is a dark violet-grey lit from the sunlit land below, not crushed to black:
// above its lower edge even its darkest tenth keeps some value, and its blue stays near its
// red, a shadow's colour and not a brown smudge.
TEST_F(PaintingTheCumulus, BaseIsADarkVioletGreyNotBlack) {
    std::vector<double> values;
    double r = 0, b = 0;
    for (int x = px(0.845); x < px(0.99); x += 4) {
        const int edge = base_row(x);
        ASSERT_GE(edge, 0) << "no lower edge at screen column " << x - MARGIN;
        for (int k = 10; k < 110; k += 4) {
            values.push_back(luma(x, edge - k));
            const Rgba c = unpack(plate().at(x, edge - k));
            r += c.r, b += c.b;
        }
    }
    std::sort(values.begin(), values.end());
    const double darkest = values[values.size() / 10];
    RecordProperty("darkest_tenth", std::to_string(darkest));
    RecordProperty("blue_over_red", std::to_string(b / r));
    EXPECT_GT(darkest, 22.0);
    EXPECT_GT(b / r, 0.95);
}

// Its underside is not smeared into upright drags: inside it, just above its ragged lower
// edge, the value changes across the columns less than down the rows, as it would not where
// streaks hang straight down through it.
TEST_F(PaintingTheCumulus, BaseIsNotSmearedIntoUprightDrags) {
    constexpr int STEP = 6;
    double across = 0, down = 0;
    for (int x = px(0.845); x + STEP < px(0.99); x += 2) {
        const int edge = base_row(x);
        ASSERT_GE(edge, 0) << "no lower edge at screen column " << x - MARGIN;
        for (int y = edge - 80; y < edge - 10; y += 2) {
            across += std::abs(luma(x + STEP, y) - luma(x, y));
            down += std::abs(luma(x, y + STEP) - luma(x, y));
        }
    }
    RecordProperty("across", std::to_string(across));
    RecordProperty("down", std::to_string(down));
    EXPECT_LT(across, 0.9 * down);
}

// Its sunlit flank is built of billows standing in front of one another, not one smooth bulb:
// down the columns through it, the light falls into the shade that a nearer billow throws on
// the one beyond and rises again on that one's lit face, well below the brighter of the two.
TEST_F(PaintingTheCumulus, LitFlankIsBuiltOfBillowsInDepth) {
    constexpr int SOFT = 8;
    std::vector<double> dips;
    for (int x = px(0.73); x < px(0.79); x += 4) {
        std::vector<double> down;
        for (int y = py(0.08); y < py(0.25); ++y) {
            double sum = 0;
            for (int k = -SOFT; k <= SOFT; k += 4)
                for (int j = -SOFT; j <= SOFT; j += 4) sum += luma(x + k, y + j);
            down.push_back(sum / 25);
        }
        // The deepest fall below the lesser of the brightest rows anywhere above it and below it.
        dips.push_back(deepest_dip(down, down.size(), 0));
    }
    std::sort(dips.begin(), dips.end());
    const double usual = dips[dips.size() / 2];
    RecordProperty("usual_dip", std::to_string(usual));
    EXPECT_GT(usual, 10.0);
}

// Out of focus close in front, the near grass shows as long soft blades rising from below the
// frame, never as compact bright shapes floating free, which read as leaves or moths. Over 4 x 4
// cells of the bottom band, every big soft lit patch is more than twice as long as it is wide.
TEST_F(NearGrass, ItsNearestLightsAreLongBladesNotFloatingBlobs) {
    constexpr int CELL = 4, LEAST = 8;  // cells: a blob of at least 32 pixels each way
    constexpr double SOFT = 3.0;        // the most a soft cell's luma changes to the next pixel
    const double level = 0.45 * mean_luma(0.35, 0.6, 0.60, 0.66);
    const int x0 = px(0.0), y0 = py(0.88);
    const int w = (px(1.0) - x0) / CELL, h = (py(1.0) - y0) / CELL;
    std::vector<char> lit(std::size_t(w) * std::size_t(h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            double sum = 0, busy = 0;
            for (int y = 0; y < CELL; ++y)
                for (int x = 0; x < CELL; ++x) {
                    const int at_x = x0 + i * CELL + x, at_y = y0 + j * CELL + y;
                    sum += luma(at_x, at_y);
                    busy += std::abs(luma(at_x + 1, at_y) - luma(at_x, at_y));
                }
            // Only the soft light of things out of focus: sharp blades change from pixel to pixel.
            lit[std::size_t(j) * std::size_t(w) + std::size_t(i)] =
                sum / (CELL * CELL) > level && busy / (CELL * CELL) < SOFT;
        }
    int blobs = 0, patches = 0;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (!lit[std::size_t(start)]) continue;
        int x_lo = w, x_hi = -1, y_lo = h, y_hi = -1;
        stack.assign(1, start);
        lit[std::size_t(start)] = 0;
        while (!stack.empty()) {
            const int at = stack.back(), i = at % w, j = at / w;
            stack.pop_back();
            x_lo = std::min(x_lo, i), x_hi = std::max(x_hi, i);
            y_lo = std::min(y_lo, j), y_hi = std::max(y_hi, j);
            const int next[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
            for (const auto& n : next)
                if (n[0] >= 0 && n[0] < w && n[1] >= 0 && n[1] < h &&
                    lit[std::size_t(n[1] * w + n[0])]) {
                    lit[std::size_t(n[1] * w + n[0])] = 0;
                    stack.push_back(n[1] * w + n[0]);
                }
        }
        const int bw = x_hi - x_lo + 1, bh = y_hi - y_lo + 1;
        if (std::min(bw, bh) < LEAST) continue;
        ++patches;
        blobs += std::max(bw, bh) < 2 * std::min(bw, bh);
    }
    RecordProperty("big_lit_patches", patches);
    RecordProperty("compact_blobs", blobs);
    EXPECT_EQ(blobs, 0);
}

// The patches of sun on the plain are torn, not evenly soft ovals: along rows through them, in
// some stretches the light breaks from shade to sun within a few pixels, in others it melts over
// many. Each edge's width is the run of 8-pixel stretches it takes to climb (or fall) from a
// quarter to three quarters of the way between the row's shaded and lit levels.
TEST_F(Prairie, ItsPatchesOfSunHaveCrispAndMeltingEdges) {
    constexpr int RUN = 8;
    std::vector<int> widths;
    for (int y = py(0.57); y < py(0.68); y += 6) {
        std::vector<double> row;
        for (int x = px(0.0); x + RUN <= px(1.0); x += RUN) {
            double sum = 0;
            for (int i = 0; i < RUN; ++i) sum += luma(x + i, y - 1) + luma(x + i, y + 1);
            row.push_back(sum / (2 * RUN));
        }
        std::vector<double> sorted = row;
        std::sort(sorted.begin(), sorted.end());
        const double dull = sorted[sorted.size() / 10], lit = sorted[sorted.size() * 95 / 100];
        if (lit < 1.6 * dull) continue;  // no patch of sun along this row
        const double low = dull + 0.25 * (lit - dull), high = dull + 0.75 * (lit - dull);
        // The last stretch seen below `low` and above `high`: an edge runs from one to the other.
        int last_low = -1, last_high = -1;
        for (int i = 0; i < int(row.size()); ++i) {
            if (row[std::size_t(i)] < low) {
                if (last_high >= 0 && last_high > last_low) widths.push_back(i - last_high);
                last_low = i;
            } else if (row[std::size_t(i)] > high) {
                if (last_low >= 0 && last_low > last_high) widths.push_back(i - last_low);
                last_high = i;
            }
        }
    }
    ASSERT_GT(widths.size(), 30u);
    std::sort(widths.begin(), widths.end());
    const int crisp = widths[widths.size() / 5], melting = widths[widths.size() * 4 / 5];
    RecordProperty("edges", int(widths.size()));
    RecordProperty("crisp_20th", crisp);
    RecordProperty("melting_80th", melting);
    // Under a low sun the penumbra is wide, yet torn: the crispest fifth of the edges still climbs
    // within about a hundred pixels, the melting ones over several times that.
    EXPECT_LT(crisp, 13);
    EXPECT_GT(melting, 3 * crisp);
}

// Far off the plain breaks into clumps, not ruled rows like ploughed ground: over stretches a
// few hundred pixels wide, a row's mean light differs little from that of the rows about it,
// against the light's spread within the row.
TEST_F(Prairie, TheFarPlainIsClumpedNotRuledInRows) {
    constexpr int STRETCH = 480, NEAR = 6;
    double banding = 0, spread = 0;
    long n = 0;
    for (int x0 = px(0.02); x0 + STRETCH <= px(0.98); x0 += STRETCH) {
        std::vector<double> means, devs;
        for (int y = py(0.52); y < py(0.59); ++y) {
            double sum = 0, sq = 0;
            for (int x = x0; x < x0 + STRETCH; x += 2) {
                const double l = luma(x, y);
                sum += l, sq += l * l;
            }
            const double m = sum / (STRETCH / 2);
            means.push_back(m);
            devs.push_back(std::sqrt(std::max(0.0, sq / (STRETCH / 2) - m * m)));
        }
        for (std::size_t i = NEAR; i + NEAR < means.size(); ++i, ++n) {
            double about = 0;
            for (std::size_t k = i - NEAR; k <= i + NEAR; ++k) about += means[k];
            banding += std::abs(means[i] - about / (2 * NEAR + 1));
            spread += devs[i];
        }
    }
    RecordProperty("banding_over_spread", std::to_string(banding / spread));
    EXPECT_LT(banding / spread, 0.1);
}

// The low edge of the far left storm hangs in lobes that merge in rounded turns: no sharp
// pale point stands between two of them, as between a row of like scallops. Down each
// column the edge lies where the value crosses halfway from the deck to the sky; along the
// edge its bend over a short step stays small everywhere.
TEST_F(Deck, ItsFarLeftLowEdgeTurnsRoundlyBetweenLobes) {
    constexpr int TOP = 600, BOTTOM = 860, STEP = 10, SMOOTH = 3;
    std::vector<double> edge;
    for (int x = px(0.0) + SMOOTH; x < px(0.18); ++x) {
        std::vector<double> c;
        for (int y = TOP; y < BOTTOM; ++y) {
            double sum = 0;
            for (int d = -SMOOTH; d <= SMOOTH; ++d) sum += luma(x + d, y);
            c.push_back(sum / (2 * SMOOTH + 1));
        }
        const double lo = *std::min_element(c.begin(), c.end());
        const double hi = *std::max_element(c.begin(), c.end());
        const double half = 0.5 * (lo + hi);
        std::size_t i = 1;
        while (i < c.size() && c[i] < half) ++i;
        edge.push_back(double(i) - (c[i] - half) / std::max(1e-6, c[i] - c[i - 1]));
    }
    std::vector<double> bend;
    for (std::size_t i = STEP; i + STEP < edge.size(); ++i)
        bend.push_back(std::abs(edge[i - STEP] - 2 * edge[i] + edge[i + STEP]));
    std::sort(bend.begin(), bend.end());
    const double sharpest = bend[bend.size() * 99 / 100];
    const double travel =
        *std::max_element(edge.begin(), edge.end()) - *std::min_element(edge.begin(), edge.end());
    RecordProperty("sharpest_bend_px", std::to_string(sharpest));
    RecordProperty("edge_travel_px", std::to_string(travel));
    EXPECT_GT(travel, 40.0);  // the lobes are there, hanging deep in places
    EXPECT_LT(sharpest, 6.0);
}

// Over the left of the storm its lighter and darker parts lie in long bands across it, not
// in small soft ovals stamped evenly over it: with the broad fall of light taken out, the
// value a long way along a row, or along a line leaning as the storm's edge leans, is still
// much like the value here.
TEST_F(Deck, ItsLeftIsLitInLongBandsNotStampedOvals) {
    constexpr int CELL = 8, BROAD = 12, LAG = 30;
    const int x0 = px(0.0), y0 = 350, nx = (1300 - x0) / CELL, ny = (620 - y0) / CELL;
    const std::vector<double> cell = block_means(x0, y0, nx, ny, CELL);
    // What stands out of the value's mean over a couple of hundred pixels about it.
    const auto rest_at = [&](int i, int j) {
        double sum = 0;
        int n = 0;
        for (int b = -BROAD; b <= BROAD; ++b)
            for (int a = -BROAD; a <= BROAD; ++a)
                if (i + a >= 0 && i + a < nx && j + b >= 0 && j + b < ny)
                    sum += cell[std::size_t((j + b) * nx + i + a)], ++n;
        return cell[std::size_t(j * nx + i)] - sum / n;
    };
    std::vector<double> rests;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) rests.push_back(rest_at(i, j));
    const auto rest = [&](int i, int j) { return rests[std::size_t(j * nx + i)]; };
    // The storm's edge leans more steeply toward the break, so each stretch across is
    // followed along its own lean.
    constexpr int STRETCH = 27;
    double along = 0, self = 0;
    for (int i0 = 0; i0 + LAG < nx; i0 += STRETCH) {
        double best = -1e30, best_self = 0;
        for (int rise = 0; rise <= LAG / 2; ++rise) {
            double a = 0, s = 0;
            for (int j = rise; j < ny; ++j)
                for (int i = i0; i < std::min(i0 + STRETCH, nx - LAG); ++i) {
                    const double r = rest(i, j);
                    a += r * rest(i + LAG, j - rise), s += r * r;
                }
            if (a / s > best / std::max(best_self, 1e-9)) best = a, best_self = s;
        }
        along += best, self += best_self;
    }
    const double best = along / self;
    RecordProperty("correlation_along_bands", std::to_string(best));
    EXPECT_GT(best, 0.52);
}

// The thin streaks across the break taper and soften along their length: few places stand
// out as a crisp ridge down a column, and of those few still do so a little farther along
// the streak, as long hard parallel lines would.
TEST_F(Painting, TheBreaksStreaksTaperAlongTheirLength) {
    constexpr int HALF = 3, ALONG = 100, SLACK = 2;
    constexpr double CRISP = 5.0;
    const int x0 = 1300, x1 = 2700, y0 = 350, y1 = 900;
    const auto ridge = [&](int x, int y) {
        return 2 * luma(x, y) - luma(x, y - HALF) - luma(x, y + HALF);
    };
    long crisp = 0, kept = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x + ALONG < x1; x += 4) {
            if (std::abs(ridge(x, y)) < CRISP) continue;
            ++crisp;
            bool still = false;
            for (int d = -SLACK; d <= SLACK && !still; ++d)
                still = std::abs(ridge(x + ALONG, y + d)) >= CRISP &&
                        (ridge(x + ALONG, y + d) > 0) == (ridge(x, y) > 0);
            kept += still;
        }
    RecordProperty("crisp_ridges", std::to_string(crisp));
    RecordProperty("kept_along", std::to_string(double(kept) / double(crisp)));
    EXPECT_GT(crisp, 1000);  // some crisp detail is kept
    EXPECT_LT(crisp, 5500);
    EXPECT_LT(double(kept) / double(crisp), 0.3);
}

// The deck above the cumulus is a dark roof: no belly of it catches the break's light there, so
// no pale oval floats over the cumulus's crown. Over each stretch of a few columns the row's
// brightest stays near its usual value.
TEST_F(Painting, TheDeckOverTheCumulusHoldsNoPaleOvals) {
    constexpr int STRETCH = 40;
    std::vector<double> stretches;
    for (int y = py(0.0); y < py(0.045); y += 3) {
        std::vector<double> row;
        for (int x = px(0.745); x < px(0.895); ++x) row.push_back(luma(x, y));
        std::vector<double> sorted = row;
        std::sort(sorted.begin(), sorted.end());
        const double usual = sorted[sorted.size() / 2];
        for (std::size_t i = 0; i + STRETCH <= row.size(); i += STRETCH) {
            const double most =
                *std::max_element(row.begin() + long(i), row.begin() + long(i + STRETCH));
            stretches.push_back(most - usual);
        }
    }
    std::sort(stretches.begin(), stretches.end());
    const double worst = stretches.back();
    RecordProperty("brightest_over_usual", std::to_string(worst));
    EXPECT_LT(worst, 10.0);
}

// Close in front, the sun through the break falls in one low beam lying flat on the ground:
// seen in perspective it is far wider than tall, and its light melts into the shade about it
// instead of standing in upright shapes with cut-out outlines. On 16-pixel blocks of the near
// ground, the blocks lit well above the usual spread much further across than down: upright
// tufts, even side by side, spread down about as far as a sixth of their spread across.
TEST_F(Prairie, ItsNearBeamOfSunLiesLowAndMeltsIntoTheShade) {
    constexpr int BLOCK = 16;
    const int x0 = px(0.25), x1 = px(0.75), y0 = py(0.69), y1 = py(0.80);
    const int cols = (x1 - x0) / BLOCK, rows = (y1 - y0) / BLOCK;
    const std::vector<double> block = block_means(x0, y0, cols, rows, BLOCK);
    std::vector<double> sorted = block;
    std::sort(sorted.begin(), sorted.end());
    const double usual = sorted[sorted.size() / 2];
    const auto at = [&](int i, int j) { return block[std::size_t(j * cols + i)]; };
    double n = 0, si = 0, sj = 0, sii = 0, sjj = 0;
    for (int j = 1; j + 1 < rows; ++j)
        for (int i = 1; i + 1 < cols; ++i) {
            if (at(i, j) < 1.5 * usual) continue;
            n += 1, si += i, sj += j, sii += double(i) * i, sjj += double(j) * j;
        }
    ASSERT_GT(n, 20);
    const double across = std::sqrt(sii / n - (si / n) * (si / n));
    const double down = std::sqrt(sjj / n - (sj / n) * (sj / n));
    RecordProperty("lit_blocks", int(n));
    RecordProperty("across", std::to_string(across));
    RecordProperty("down", std::to_string(down));
    EXPECT_GT(across, 6 * down);
}

// The near big mesa's end turned to the sun takes its light as a rounded corner does: from the
// bright edge inward the light dies away without a hard inner side, and it is weaker low on
// the end, where it comes through more dust, than high up. Row by row down the end: its rim
// is the brightest pixel standing well over the sky beside it (rows where it is chipped away
// are passed over); past it, no sudden drop, and the mean of the lit rock just inside it.
TEST_F(Painting, TheNearMesasSunwardEndFadesInwardAndDownTheCliff) {
    struct Lit {
        double sum = 0, sharpest = 0;
        int rows = 0;
    };
    const auto down_rows = [&](double v) {
        Lit out;
        for (int y = py(v); y < py(v) + 16; y += 2) {
            const double sky = luma(px(0.809), y);
            int rim = -1;
            for (int x = px(0.809); x < px(0.822); ++x)
                if (luma(x, y) > sky + 15 && (rim < 0 || luma(x, y) > luma(rim, y))) rim = x;
            if (rim < 0) continue;
            double lit = 0;
            for (int x = rim + 4; x < rim + 14; ++x) lit += luma(x, y) / 10;
            for (int x = rim + 4; x < rim + 44; ++x)
                out.sharpest = std::max(out.sharpest, luma(x, y) - luma(x + 2, y));
            out.sum += lit, ++out.rows;
        }
        return out;
    };
    const Lit high = down_rows(0.415), low = down_rows(0.432);
    ASSERT_GE(high.rows, 4);
    ASSERT_GE(low.rows, 4);
    const double sharpest = std::max(high.sharpest, low.sharpest);
    const double high_lit = high.sum / high.rows, low_lit = low.sum / low.rows;
    RecordProperty("sharpest_drop", std::to_string(sharpest));
    RecordProperty("high", std::to_string(high_lit));
    RecordProperty("low", std::to_string(low_lit));
    EXPECT_LT(sharpest, 20.0);
    EXPECT_GT(high_lit, 1.22 * low_lit);
}

// The crumbling far end of the left group's long mesa: its low debris carries fall lines, not
// thin bands lying round the landform like a contour map, which would make the value turn up
// and down again and again down each column.
TEST_F(Painting, TheLeftGroupsSlopesHaveNoContourRings) {
    double turns = 0;
    int columns = 0;
    for (int x = px(0.0406); x < px(0.0693); x += 2, ++columns) {
        int dir = 0;
        double last = luma(x, py(0.4588));
        for (int y = py(0.4588) + 1; y < py(0.4773); ++y) {
            const double c = luma(x, y);
            if (dir >= 0 && c < last - 2) {
                turns += dir > 0, dir = -1, last = c;
            } else if (dir <= 0 && c > last + 2) {
                turns += dir < 0, dir = 1, last = c;
            } else if ((dir > 0 && c > last) || (dir < 0 && c < last)) {
                last = c;
            }
        }
    }
    const double per_column = turns / columns;
    RecordProperty("turns_per_column", std::to_string(per_column));
    EXPECT_LT(per_column, 3.8);
}

// The sun's disc is a body in the sky, not a pinpoint: in every direction its whitened heart
// holds nearly the centre's whiteness for a fair way out before falling into the bloom.
TEST_F(Sun, ItsDiscIsNoPinpoint) {
    const double centre = whiteness(int(sun_x()), int(sun_y()));
    double least = 1e9;
    for (int k = 0; k < 8; ++k) {
        const double a = k * 3.14159265 / 4;
        int r = 0;
        while (r < 0.05 * PER_H &&
               whiteness(int(sun_x() + r * std::cos(a)), int(sun_y() + r * std::sin(a))) >
                   centre - 12)
            ++r;
        least = std::min(least, double(r));
    }
    RecordProperty("least_radius_px", std::to_string(least));
    EXPECT_GT(least, 0.014 * PER_H);
}

// The dust along the far edge of the plain before the right buttes lies in pools of varied
// density with clear gaps between, not in even ruled stripes: along each row there, segments
// stand well apart from the mean of their neighbours either side, in most rows.
TEST_F(Prairie, TheDustAtTheFarEdgeLiesInPoolsNotStripes) {
    constexpr int SEGMENT = 24;
    const auto segment = [](int x, int y) {
        double sum = 0;
        for (int j = -1; j <= 1; ++j)
            for (int i = 0; i < SEGMENT; i += 2) sum += luma(x + i, y + j);
        return sum / (SEGMENT / 2 * 3);
    };
    std::vector<double> rows;
    for (int y = py(0.502); y < py(0.514); ++y) {
        std::vector<double> along;
        for (int x = px(0.765); x + SEGMENT <= px(0.908); x += SEGMENT)
            along.push_back(segment(x, y));
        double mean = 0, wander = 0;
        for (double a : along) mean += a;
        mean /= double(along.size());
        for (std::size_t i = 2; i + 2 < along.size(); ++i) {
            const double off = along[i] - (along[i - 2] + along[i + 2]) / 2;
            wander += off * off;
        }
        rows.push_back(std::sqrt(wander / double(along.size() - 4)) / mean);
    }
    std::nth_element(rows.begin(), rows.begin() + std::ptrdiff_t(rows.size() / 2), rows.end());
    const double median = rows[rows.size() / 2];
    RecordProperty("median_row_wander", std::to_string(median));
    EXPECT_GT(median, 0.058);
}

// The patches of sun on the plain end in the grass's tufts, not in clean spotlight outlines:
// around the farthest pool's patch, the line about its brightest light, found on cells of a
// few pixels, runs much longer than the outline of a smooth patch of the same size.
TEST_F(Prairie, ThePatchesOfSunBreakIntoTuftsAlongTheirEdges) {
    constexpr int CELL_W = 8, CELL_H = 4;
    const double u = layout::POOL_X[2];
    const int x0 = px(u - 0.07), x1 = px(u + 0.06), y0 = py(0.575), y1 = py(0.635);
    const int w = (x1 - x0) / CELL_W, h = (y1 - y0) / CELL_H;
    std::vector<double> cells(std::size_t(w * h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            double sum = 0;
            for (int y = 0; y < CELL_H; ++y)
                for (int x = 0; x < CELL_W; ++x)
                    sum += luma(x0 + i * CELL_W + x, y0 + j * CELL_H + y);
            cells[std::size_t(j * w + i)] = sum / (CELL_W * CELL_H);
        }
    std::vector<double> sorted = cells;
    std::sort(sorted.begin(), sorted.end());
    const double shade = sorted[sorted.size() / 10], sun = sorted[sorted.size() * 98 / 100];
    const double level = shade + 0.65 * (sun - shade);
    const auto lit = [&](int i, int j) { return cells[std::size_t(j * w + i)] > level; };
    long area = 0, edge = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            area += lit(i, j);
            if (i + 1 < w) edge += lit(i, j) != lit(i + 1, j);
            if (j + 1 < h) edge += lit(i, j) != lit(i, j + 1);
        }
    ASSERT_GT(area, 150) << "no patch of sun found";
    // A smooth patch's outline, on the cells, runs about four times the root of its area.
    const double ragged = double(edge) / (4 * std::sqrt(double(area)));
    RecordProperty("lit_cells", std::to_string(area));
    RecordProperty("raggedness", std::to_string(ragged));
    EXPECT_GT(ragged, 2.35);
}

// Under the storm the right foreground stays dark but legible: across its stretch, rims and
// heads lit by what sun comes through pick out its clumps, more than a scatter of glints, while
// most of it stays far below the lit field.
TEST_F(NearGrass, TheRightForegroundsClumpsArePickedOutByRimLight) {
    const double field = mean_luma(0.35, 0.6, 0.60, 0.66);
    const double rims = bright_share(0.64, 0.99, 0.80, 0.92, 0.5 * field);
    const double middle = quantile(0.64, 0.99, 0.80, 0.92, 0.5);
    RecordProperty("rim_share", std::to_string(rims));
    RecordProperty("middle", std::to_string(middle));
    EXPECT_GT(rims, 0.052);
    EXPECT_LT(middle, 0.3 * field);
}

// Near the sun the deck's thin edge is lined with its light: in a fair share of the columns
// there the brightest pixel about the edge outshines the clear sky just beneath by a clear
// margin, as it does in far fewer columns far off to the left, where the lining has narrowed
// and cooled, and where the edge is torn or turns away it is broken.
TEST_F(DeckOverBreak, ItsEdgeNearTheSunIsLinedBrighterThanTheSkyBeneath) {
    constexpr int ABOVE = 30, BELOW = 10, SKY_FROM = 40, SKY_TO = 80;
    const auto lined_share = [&](double u0, double u1) {
        int lined = 0, n = 0;
        for (double u = u0; u < u1; u += 0.002, ++n) {
            const std::vector<double> c = column(u, 0.02, 0.42);
            const int edge = edge_row(c);
            if (edge + SKY_TO > int(c.size())) continue;
            const double peak =
                *std::max_element(c.begin() + std::max(0, edge - ABOVE), c.begin() + edge + BELOW);
            const double sky = median({c.begin() + edge + SKY_FROM, c.begin() + edge + SKY_TO});
            lined += peak > 1.15 * sky;
        }
        return double(lined) / std::max(1, n);
    };
    const double near = lined_share(0.44, 0.58), far = lined_share(0.30, 0.38);
    RecordProperty("lined_share_near_sun", std::to_string(near));
    RecordProperty("lined_share_far_left", std::to_string(far));
    EXPECT_GT(near, 0.25);
    EXPECT_LT(far, 0.5 * near);
}

// Over the left the storm is a shelf of tiers stepping back above its leading edge: down each
// column the value darkens abruptly several times, where the lit lower lip of a tier gives way
// to the shadowed top of the tier below, and between those drops it brightens only gradually.
TEST_F(Deck, ItsLeftStepsBackInTiersEachWithALitLowerLip) {
    constexpr int STEP = 10, APART = 30, ABOVE_EDGE = 40;
    constexpr double DROP = 2.0;
    std::vector<double> drops, fall_over_rise;
    for (double u = 0.03; u < 0.27; u += 0.004) {
        const std::vector<double> c = column(u, 0.03, 0.42);
        const int end = edge_row(c) - ABOVE_EDGE;
        int count = 0, last = -APART;
        double fall = 0, rise = 0;
        for (int i = 0; i + STEP < end; ++i) {
            const double d = c[std::size_t(i + STEP)] - c[std::size_t(i)];
            fall = std::max(fall, -d), rise = std::max(rise, d);
            if (-d > DROP && i - last >= APART) ++count, last = i;
        }
        drops.push_back(count);
        fall_over_rise.push_back(fall / std::max(rise, 0.5));
    }
    RecordProperty("median_drops_down_a_column", std::to_string(median(drops)));
    RecordProperty("median_fall_over_rise", std::to_string(median(fall_over_rise)));
    EXPECT_GE(median(drops), 2.0);
    EXPECT_GT(median(fall_over_rise), 1.5);
}

// The shafts of rain under the left of the storm are streaked with heavier and lighter falls
// a few tens of pixels apart, running down them: along rows under the storm the value bends
// to and fro over that span far more than in the clear sky beside them, yet never sharply.
TEST_F(Deck, ItsRainShaftsAreStreakedWithFalls) {
    constexpr int LAG = 12, ROWS = 4;
    const auto bending = [&](double u0, double u1) {
        double sum = 0;
        long n = 0;
        for (double v = 0.385; v < 0.405; v += 0.004)
            for (int x = px(u0); x < px(u1); ++x, ++n) {
                double d = 0;
                for (int y = py(v) - ROWS; y <= py(v) + ROWS; ++y)
                    d += luma(x - LAG, y) - 2 * luma(x, y) + luma(x + LAG, y);
                sum += std::abs(d) / (2 * ROWS + 1);
            }
        return sum / double(n);
    };
    const double rain = bending(0.01, 0.22), clear = bending(0.26, 0.40);
    RecordProperty("bending_in_rain", std::to_string(rain));
    RecordProperty("bending_in_clear_sky", std::to_string(clear));
    EXPECT_GT(rain, 2.5 * clear);
}

// The mass above the left storm's shelf is darker and plainer than the tiers, but no flat
// airbrushed field: with its broad fall of light taken out, its value still swells and sinks
// in lumps a few hundred pixels across, and it stays well below the tiers' lit lips.
TEST_F(Deck, TheMassAboveItsShelfHangsInSoftLumps) {
    constexpr int CELL = 16, BROAD = 8;
    const int x0 = px(0.02), y0 = py(0.01), nx = (px(0.25) - x0) / CELL,
              ny = (py(0.10) - y0) / CELL;
    const std::vector<double> cell = block_means(x0, y0, nx, ny, CELL);
    std::vector<double> rest;
    for (int j = 0; j < ny; ++j)
        for (int i = BROAD; i + BROAD < nx; ++i) {
            double sum = 0;
            for (int a = -BROAD; a <= BROAD; ++a) sum += cell[std::size_t(j * nx + i + a)];
            rest.push_back(std::abs(cell[std::size_t(j * nx + i)] - sum / (2 * BROAD + 1)));
        }
    const double swell = median(rest);
    const double mass = mean_luma(0.02, 0.25, 0.01, 0.10);
    std::vector<double> tiers;
    for (int y = py(0.12); y < py(0.30); y += 2)
        for (int x = px(0.02); x < px(0.25); x += 2) tiers.push_back(luma(x, y));
    std::sort(tiers.begin(), tiers.end());
    const double lips = tiers[tiers.size() * 9 / 10];
    RecordProperty("median_swell", std::to_string(swell));
    RecordProperty("mass_luma", std::to_string(mass));
    RecordProperty("lips_luma_90th", std::to_string(lips));
    EXPECT_GT(swell, 1.2);
    EXPECT_LT(mass, 0.6 * lips);
}

// Where the billows of the cumulus's lit flank meet the mass behind them, the join wanders and
// is lost in shade: in no column down through the body is there a step in value, the same
// all the way down, that would read as one straight upright seam between a dark flank and a
// lit edge.
TEST_F(PaintingTheCumulus, NoUprightSeamBetweenItsLobes) {
    const UprightStep seam = upright_step(px(0.82), px(0.92), py(0.13), py(0.235), 4);
    RecordProperty("worst_step", std::to_string(seam.worst));
    RecordProperty("at_column", seam.at);
    EXPECT_LT(seam.worst, 3.0) << "at screen column " << seam.at;
}

// The faces of the cumulus in shade are not flat plaster: a soft grain of thinner and thicker
// cloud, some tens of pixels across, mottles them, and its lighter flecks are the cooler ones,
// lit by the sky rather than by the break.
TEST_F(PaintingTheCumulus, ItsShadedFacesHaveASoftCoolGrain) {
    constexpr int STEP = 28;
    // Softened over a dozen pixels, so that the finest texture and the dither do not count.
    const auto soft = [&](int x, int y) {
        double l = 0, cool = 0;
        for (int dy = -6; dy <= 6; dy += 3)
            for (int dx = -6; dx <= 6; dx += 3) {
                const Rgba c = unpack(plate().at(x + dx, y + dy));
                l += 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
                cool += double(c.b) - double(c.r);
            }
        return std::pair{l / 25, cool / 25};
    };
    // Each point's departure from the mean of the four points STEP away, in value and coolness.
    double grain = 0, value = 0, together = 0, spread_l = 0, spread_c = 0;
    long n = 0;
    for (int y = py(0.12); y < py(0.22); y += 6)
        for (int x = px(0.87); x < px(0.95); x += 6, ++n) {
            const auto [l, c] = soft(x, y);
            double al = 0, ac = 0;
            for (const auto& [dx, dy] : {std::pair{-STEP, 0}, {STEP, 0}, {0, -STEP}, {0, STEP}}) {
                const auto [ol, oc] = soft(x + dx, y + dy);
                al += ol / 4, ac += oc / 4;
            }
            grain += std::abs(l - al), value += l;
            together += (l - al) * (c - ac);
            spread_l += (l - al) * (l - al), spread_c += (c - ac) * (c - ac);
        }
    grain /= double(n), value /= double(n);
    const double correlation = together / std::sqrt(spread_l * spread_c + 1e-9);
    RecordProperty("grain", std::to_string(grain));
    RecordProperty("value", std::to_string(value));
    RecordProperty("correlation", std::to_string(correlation));
    EXPECT_GT(grain, 0.022 * value);
    EXPECT_GT(correlation, 0.1);
}

// The haze swallows the feet of the centre mesa and of the left group at heights that wander,
// not along one row: averaged across each span, no row steps sharply from the rock above to
// the paler haze below, as it does where the fog's top runs straight.
TEST_F(Painting, TheFogSwallowsTheMesaFeetAtWanderingHeights) {
    struct Span {
        const char* name;
        double u0, u1, v0, v1;
        double most;  // the largest step allowed between rows, in luma levels
    };
    constexpr std::array<Span, 2> SPANS{{{"centre", 0.564, 0.658, 0.4565, 0.4843, 6.5},
                                         {"left", 0.041, 0.186, 0.4657, 0.4890, 3.0}}};
    for (const Span& s : SPANS) {
        std::vector<double> rows;
        for (int y = py(s.v0); y < py(s.v1); ++y) {
            double sum = 0;
            int n = 0;
            for (int x = px(s.u0); x < px(s.u1); ++x, ++n) sum += luma(x, y);
            rows.push_back(sum / n);
        }
        double step = 0;
        for (std::size_t i = 1; i < rows.size(); ++i)
            step = std::max(step, std::abs(rows[i] - rows[i - 1]));
        RecordProperty(std::string(s.name) + "_step", std::to_string(step));
        EXPECT_LT(step, s.most) << s.name;
    }
}

// Under the far left of the shelf's base torn shreds hang in the sky: just below the bellies'
// outline the rows are broken along their length, darker here and lighter there, where the
// sky under a smooth soft base would change only gently from column to column.
TEST_F(Deck, TornShredsHangUnderItsFarLeftBase) {
    constexpr int GAP = 24;
    std::vector<double> broken;
    for (double u = 0.01; u < 0.15; u += 0.002) {
        const int x = px(u);
        const int edge = py(0.22) + edge_row(column(u, 0.22, 0.40));
        double sum = 0;
        int n = 0;
        for (int y = edge + 8; y < std::min(edge + 70, py(0.375)); ++y, ++n)
            sum += std::abs(luma(x, y) - 0.5 * (luma(x - GAP, y) + luma(x + GAP, y)));
        if (n > 0) broken.push_back(sum / n);
    }
    std::sort(broken.begin(), broken.end());
    const double most = broken[broken.size() * 9 / 10];
    RecordProperty("most_break_along_rows", std::to_string(most));
    EXPECT_GT(most, 2.9);
}

// Those lumps are soft: their rims are not veined like marble. Against the mean of the
// pixels a short way round it, each pixel of the mass differs only a little.
TEST_F(Deck, TheLumpsOverItsShelfAreNotMarbled) {
    constexpr int R = 12;
    std::vector<double> vein;
    for (int y = py(0.01) + R; y < py(0.10) - R; y += 3)
        for (int x = px(0.02) + R; x < px(0.25) - R; x += 3) {
            const double round =
                0.25 * (luma(x - R, y) + luma(x + R, y) + luma(x, y - R) + luma(x, y + R));
            vein.push_back(std::abs(luma(x, y) - round));
        }
    std::sort(vein.begin(), vein.end());
    const double strong = vein[vein.size() * 9 / 10];
    RecordProperty("vein_90th", std::to_string(strong));
    EXPECT_LT(strong, 1.22);
}

// The far left bellies end in a defined dark base: just inside their outline they are darker
// than their bodies higher up, not fading pale into the rain beneath.
TEST_F(Deck, ItsFarLowerLeftBelliesHaveADarkBase) {
    std::vector<double> base, body;
    for (double u = 0.03; u < 0.17; u += 0.002) {
        const std::vector<double> c = column(u, 0.22, 0.40);
        const int edge = edge_row(c);
        base.push_back(*std::min_element(c.begin() + edge - 40, c.begin() + edge - 4));
        body.push_back(median({c.begin() + edge - 120, c.begin() + edge - 80}));
    }
    const double dark = median(base), above = median(body);
    RecordProperty("base_luma", std::to_string(dark));
    RecordProperty("body_luma", std::to_string(above));
    EXPECT_LT(dark, above);
}

// Where the big lit face of the cumulus meets the mass behind it, the mass bulges forward
// across the join here and there, at varied heights: averaged down through the body's middle,
// the face's light falls off into the mass behind gradually, not in one step that holds its
// column all the way down like one long upright contour.
TEST_F(PaintingTheCumulus, TheMassBehindItsLitFaceOverlapsTheJoin) {
    constexpr int REACH = 10;
    std::vector<double> mean;
    for (int x = px(0.82); x < px(0.89); ++x) {
        double sum = 0;
        int n = 0;
        for (int y = py(0.13); y < py(0.20); ++y, ++n) sum += luma(x, y);
        mean.push_back(sum / n);
    }
    double worst = 0;
    int at = 0;
    for (std::size_t i = REACH; i + REACH < mean.size(); ++i) {
        const double step = mean[i - REACH] - mean[i + REACH];
        if (step > worst) worst = step, at = px(0.82) + int(i) - MARGIN;
    }
    RecordProperty("worst_step", std::to_string(worst));
    RecordProperty("at_column", at);
    EXPECT_LT(worst, 2.0) << "at screen column " << at;
}

// Where two of the near mesas' aprons meet on the right, the debris runs on down the floor
// between them: no column of the lower talus stands out paler than those a little way either
// side, as a strip of the plain showing through would.
TEST_F(Painting, NoPaleColumnRunsDownTheFloorBetweenTheNearAprons) {
    constexpr int SIDE = 10;
    const auto column = [&](int x) {
        double sum = 0;
        for (int y = py(0.479); y < py(0.497); ++y) sum += luma(x, y);
        return sum / (py(0.497) - py(0.479));
    };
    double worst = 0;
    int at = 0;
    for (int x = px(0.83); x < px(0.99); ++x) {
        const double rise = column(x) - std::max(column(x - SIDE), column(x + SIDE));
        if (rise > worst) worst = rise, at = x;
    }
    RecordProperty("worst_rise", std::to_string(worst));
    RecordProperty("at_column", at);
    EXPECT_LT(worst, 3.2) << "at column " << at;
}

// Nearest the sun the lining along the deck's edge is gold, not silver: where the edge is lit
// brightest it is much warmer than the sky beneath it.
TEST_F(DeckOverBreak, ItsLiningNearestTheSunIsGold) {
    constexpr int ABOVE = 30, BELOW = 10, SKY_FROM = 40, SKY_TO = 80;
    const auto warmth = [&](int x, int y) {
        const Rgba c = unpack(plate().at(x, y));
        return double(c.r) / std::max(1.0, double(c.b));
    };
    std::vector<double> lining, sky;
    for (double u = 0.44; u < 0.52; u += 0.002) {
        const std::vector<double> c = column(u, 0.02, 0.42);
        const int edge = edge_row(c);
        if (edge + SKY_TO > int(c.size())) continue;
        const auto peak =
            std::max_element(c.begin() + std::max(0, edge - ABOVE), c.begin() + edge + BELOW);
        const int y0 = py(0.02);
        lining.push_back(warmth(px(u), y0 + int(peak - c.begin())));
        std::vector<double> below;
        for (int y = edge + SKY_FROM; y < edge + SKY_TO; ++y)
            below.push_back(warmth(px(u), y0 + y));
        sky.push_back(median(below));
    }
    ASSERT_GE(lining.size(), 20u);
    RecordProperty("lining_red_over_blue", std::to_string(median(lining)));
    RecordProperty("sky_red_over_blue", std::to_string(median(sky)));
    EXPECT_GT(median(lining), 1.2 * median(sky));
}

// Along the top of the break the deck's edge is no row of matching bumps: of the bays it cuts
// up into the deck, no three in a row are cut nearly as deep as each other.
TEST_F(DeckOverBreak, ItsEdgeBaysAreCutToVariedDepths) {
    constexpr double STEP = 2.0 / SCREEN_W, LEAST_DEPTH = 6, ALIKE = 1.15;
    constexpr std::size_t SMOOTH = 4;
    std::vector<double> raw;
    for (double u = 0.48; u < 0.72; u += STEP) raw.push_back(edge_row(column(u, 0.02, 0.25)));
    std::vector<double> e(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::size_t j0 = i >= SMOOTH ? i - SMOOTH : 0,
                          j1 = std::min(raw.size(), i + SMOOTH + 1);
        for (std::size_t j = j0; j < j1; ++j) e[i] += raw[j] / double(j1 - j0);
    }
    // Turning points where the edge has moved at least LEAST_DEPTH rows since the last one:
    // bays (the sky reaching highest, the fewest rows) between cusps.
    struct Turn {
        std::size_t at;
        double row;
        bool bay;
    };
    std::vector<Turn> turns{{0, e[0], false}};
    for (std::size_t i = 1; i < e.size(); ++i) {
        Turn& t = turns.back();
        if (t.bay ? e[i] < t.row : e[i] > t.row)
            t.at = i, t.row = e[i];
        else if (std::abs(e[i] - t.row) >= LEAST_DEPTH)
            turns.push_back({i, e[i], !t.bay});
    }
    std::vector<double> depths;
    for (std::size_t k = 1; k + 1 < turns.size(); ++k)
        if (turns[k].bay)
            depths.push_back(std::min(turns[k - 1].row, turns[k + 1].row) - turns[k].row);
    ASSERT_GE(depths.size(), 4u) << "the edge over the break is cut by too few bays";
    int alike = 0;
    for (std::size_t k = 0; k + 2 < depths.size(); ++k) {
        const auto [lo, hi] = std::minmax({depths[k], depths[k + 1], depths[k + 2]});
        alike += hi < ALIKE * lo;
    }
    RecordProperty("bays", int(depths.size()));
    RecordProperty("alike_runs", alike);
    EXPECT_EQ(alike, 0);
}

// Under the storm the right foreground stands in tiers, not as one even wall: across its nearest
// rows dark clumps alternate with clear gaps, where the lighter rows behind show, so the columns
// there differ widely in value, and the darkest clump stands darker than the rows behind.
TEST_F(NearGrass, TheRightForegroundsNearestClumpsStandApartInDepth) {
    constexpr double STEP = 0.01;
    std::vector<double> front;
    for (double u = 0.66; u + STEP <= 0.98 + 1e-9; u += STEP)
        front.push_back(mean_luma(u, u + STEP, 0.90, 0.97));
    double mean = 0, spread = 0;
    for (double f : front) mean += f;
    mean /= double(front.size());
    for (double f : front) spread += (f - mean) * (f - mean);
    const double variation = std::sqrt(spread / double(front.size())) / mean;
    const double behind = mean_luma(0.66, 0.98, 0.80, 0.86);
    const double darkest = *std::min_element(front.begin(), front.end());
    RecordProperty("column_variation", std::to_string(variation));
    RecordProperty("darkest_over_behind", std::to_string(darkest / behind));
    EXPECT_GT(variation, 0.205);
    EXPECT_LT(darkest, 0.68 * behind);
}

// Near the sun the lining is no even hem round the break but broken into glints: along the edge
// its brightness over the sky beneath changes nearly as much within a few tens of pixels as it
// does over a few hundred, where an even hem changes only slowly.
TEST_F(DeckOverBreak, ItsLiningBreaksIntoShortGlints) {
    constexpr int ABOVE = 30, BELOW = 10, SKY_FROM = 40, SKY_TO = 80, FINE_PX = 20,
                  BROAD_PX = 160;
    std::vector<double> ratio;
    for (int x = px(0.40); x < px(0.60); ++x) {
        const std::vector<double> c = column((x - MARGIN + 0.5) / SCREEN_W, 0.02, 0.42);
        const int edge = edge_row(c);
        if (edge + SKY_TO > int(c.size())) continue;
        const double peak =
            *std::max_element(c.begin() + std::max(0, edge - ABOVE), c.begin() + edge + BELOW);
        const double sky = median({c.begin() + edge + SKY_FROM, c.begin() + edge + SKY_TO});
        ratio.push_back(peak / sky);
    }
    ASSERT_GT(ratio.size(), std::size_t(4 * BROAD_PX));
    double fine = 0, broad = 0;
    for (std::size_t i = 0; i + BROAD_PX < ratio.size(); ++i) {
        fine += std::abs(ratio[i + FINE_PX] - ratio[i]);
        broad += std::abs(ratio[i + BROAD_PX] - ratio[i]);
    }
    RecordProperty("fine_over_broad_change", std::to_string(fine / broad));
    EXPECT_GT(fine, 0.57 * broad);
}

// A seed head bends over from the end of its stem and hangs: none lies level in the near grass
// as a lit rod floating free of its dark stem. Along the rows of the foreground, a stroke of
// light some pixels thick standing well above the rows a few pixels over and under it, a level
// rod, is never long; the fine hairs of a plume are too thin to count.
TEST_F(NearGrass, NoLevelRodOfLightFloatsInIt) {
    constexpr int OFF = 6, BAND = 1, GAP = 3, LONGEST = 64;
    constexpr double RISE = 20;
    const int x0 = px(0.0), x1 = px(1.0), y0 = py(0.60), y1 = py(1.0);
    const int w = x1 - x0, h = y1 - y0;
    const auto thick = [](int x, int y) {
        return (luma(x, y - 1) + luma(x, y) + luma(x, y + 1)) / 3;
    };
    std::vector<char> ridge(std::size_t(w * h));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            ridge[std::size_t((y - y0) * w + x - x0)] =
                thick(x, y) - std::max(thick(x, y - OFF), thick(x, y + OFF)) > RISE;
    // Runs along neighbouring rows that overlap belong to one rod.
    struct Rod {
        int from, to, row;
    };
    std::vector<Rod> rods;
    const auto found = [&](int from, int to, int row) {
        for (Rod& r : rods)
            if (row - r.row <= 2 && from <= r.to && to >= r.from) {
                r = {std::min(from, r.from), std::max(to, r.to), row};
                return;
            }
        rods.push_back({from, to, row});
    };
    for (int y = BAND; y + BAND < h; ++y) {
        int run = 0, miss = 0, from = 0;
        for (int x = 0; x <= w; ++x) {
            bool on = false;
            for (int d = -BAND; d <= BAND && !on && x < w; ++d)
                on = ridge[std::size_t((y + d) * w + x)];
            if (on) {
                if (run == 0) from = x;
                run += 1 + miss, miss = 0;
            } else if (run > 0 && (++miss > GAP || x == w)) {
                if (run > LONGEST) found(x0 + from, x0 + from + run, y0 + y);
                run = 0, miss = 0;
            }
        }
    }
    std::string where;
    for (const Rod& r : rods)
        where += " (" + std::to_string(r.from) + "-" + std::to_string(r.to) + ", " +
                 std::to_string(r.row) + ")";
    RecordProperty("rods", int(rods.size()));
    EXPECT_TRUE(rods.empty()) << "level rods of light at" << where;
}
// The farthest pool's patch of sun is no decal laid on the plain, lit evenly up to a cut edge:
// its light spreads along the plain and melts into the shade, so about it far more ground lies
// in the half light between shade and sun than in its full light. Luma is taken over 8-pixel
// stretches, so the grass's own grain does not count as half light.
TEST_F(Prairie, TheFarPoolMeltsIntoTheShade) {
    const double u = layout::POOL_X[2];
    const double v0 = layout::POOL_TOP + 0.02, v1 = layout::POOL_TOP + 0.09;
    std::vector<double> l;
    for (int y = py(v0); y < py(v1); y += 2)
        for (int x = px(u - 0.09); x + 8 <= px(u + 0.09); x += 8) {
            double sum = 0;
            for (int i = 0; i < 8; ++i) sum += luma(x + i, y);
            l.push_back(sum / 8);
        }
    std::vector<double> sorted = l;
    std::sort(sorted.begin(), sorted.end());
    const double shade = sorted[sorted.size() / 10], lit = sorted[sorted.size() * 98 / 100];
    const double low = shade + 0.25 * (lit - shade), high = shade + 0.75 * (lit - shade);
    const auto half =
        std::count_if(l.begin(), l.end(), [&](double x) { return x > low && x < high; });
    const auto full = std::count_if(l.begin(), l.end(), [&](double x) { return x >= high; });
    RecordProperty("half_light", int(half));
    RecordProperty("full_light", int(full));
    ASSERT_GT(full, 0);
    EXPECT_GT(double(half), 1.9 * double(full));
}

// The talus under the big near mesa lies in the storm's shade with the cliff above it: just
// under the cliff its debris is hardly paler than the cliff's face, not a pale cloth draped
// round the foot of a dark block.
TEST_F(Painting, TheNearTalusLiesInTheShadeOfItsCliff) {
    const double face = mean_luma(0.85, 0.90, 0.41, 0.44);
    const double talus = mean_luma(0.85, 0.90, 0.452, 0.468);
    RecordProperty("face", std::to_string(face));
    RecordProperty("talus", std::to_string(talus));
    EXPECT_LT(talus, 1.3 * face);
    // Still the debris's own slope, not lost in the cliff's shadow.
    EXPECT_GT(talus, 0.85 * face);
}

// The near mesa's face is split into blocks by joints: along each row across it a few narrow
// dark clefts stand clearly below the rock a few pixels either side, where a face smeared
// down its height has only broad, soft hollows.
TEST_F(Painting, TheNearMesasFaceIsCutByJoints) {
    constexpr int SIDE = 5;
    constexpr double DEPTH = 3.0;
    int clefts = 0, rows = 0;
    for (int y = py(0.400); y < py(0.445); y += 3, ++rows) {
        bool in = false;
        for (int x = px(0.845); x < px(0.905); ++x) {
            const double rock = std::min(luma(x - SIDE, y), luma(x + SIDE, y));
            const bool cleft = luma(x, y) < rock - DEPTH;
            clefts += cleft && !in;
            in = cleft;
        }
    }
    RecordProperty("clefts_per_row", std::to_string(double(clefts) / rows));
    EXPECT_GT(double(clefts) / rows, 0.8);
    // A few, not a comb.
    EXPECT_LT(double(clefts) / rows, 8.0);
}

// The near spire is a rounded pinnacle of stacked layers, not a flat cut-out: across it the
// side turned from the sun lies in deeper shade than the side toward it, and its edge toward
// the sun steps in and out down its height instead of running down one straight line.
TEST_F(Painting, TheNearSpireIsRoundAndStacked) {
    const int cx = px(0.800), y0 = py(0.415), y1 = py(0.445);
    double toward = 0, away = 0;
    std::vector<double> edge;
    for (int y = y0; y < y1; ++y) {
        for (int d = 4; d <= 12; ++d) toward += luma(cx - d, y), away += luma(cx + d, y);
        // Its sunward edge: the first pixel out from the middle as pale as halfway to what
        // lies beyond it, the farther mesa behind or the lit rim.
        const double rock = luma(cx, y), beyond = luma(cx - 40, y);
        int x = cx;
        while (x > cx - 40 && luma(x, y) < 0.5 * (rock + beyond)) --x;
        edge.push_back(x);
    }
    // How far the edge strays from the straight line that fits it best.
    const double n = double(edge.size());
    double sy = 0, sxy = 0, sx = 0, sxx = 0;
    for (std::size_t i = 0; i < edge.size(); ++i)
        sx += double(i), sy += edge[i], sxy += double(i) * edge[i], sxx += double(i) * double(i);
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), at0 = (sy - slope * sx) / n;
    double stray = 0;
    for (std::size_t i = 0; i < edge.size(); ++i)
        stray += std::pow(edge[i] - (at0 + slope * double(i)), 2);
    stray = std::sqrt(stray / n);
    RecordProperty("away_over_toward", std::to_string(away / toward));
    RecordProperty("edge_stray_px", std::to_string(stray));
    EXPECT_LT(away, 0.9 * toward);
    EXPECT_GT(stray, 1.0);
    // Stacked, not frayed.
    EXPECT_LT(stray, 6.0);
}

// Each mesa cut by an edge of the frame ends toward the sun in one sheer shoulder: from the
// frame to just short of its end its dark top keeps near one row, not a stair of steps
// climbing out of the frame. At the left the paler mesa behind it stays above the threshold.
TEST_F(Painting, TheMesasCutByTheFrameEndInAShoulder) {
    struct Case {
        const char* edge;
        double from, to;      // the columns searched, as fractions of the width
        double sky_v, top_v;  // where the sky is read, and the row the search starts from
        double dark;          // how much darker than that sky the rock is
        int most;             // the widest spread of the top allowed, in pixels
    };
    for (const Case& c : {Case{"right", 0.984, 0.999, 0.37, 0.37, 0.45, 30},
                          Case{"left", 0.0, 0.016, 0.415, 0.43, 0.62, 10}}) {
        SCOPED_TRACE(c.edge);
        int highest = py(0.47), lowest = py(c.top_v);
        for (int x = px(c.from); x < px(c.to); x += 2) {
            const double sky = luma(x, py(c.sky_v));
            int y = py(c.top_v);
            while (y < py(0.47) && luma(x, y) > c.dark * sky) ++y;
            highest = std::min(highest, y), lowest = std::max(lowest, y);
        }
        RecordProperty(std::string(c.edge) + "_top_spread_px", lowest - highest);
        EXPECT_LT(lowest - highest, c.most);
    }
}

// The left group is no row of boxes of one height: its tallest top stands well over the
// common run of its tops, and beyond its spire a low ridge stands on the open plain, where
// the far plain would otherwise run empty to the middle.
TEST_F(Skyline, TheLeftGroupsHeightsVaryAndALowRidgeLiesBeyondIt) {
    std::vector<double> tops;
    for (int x = px(0.02); x < px(0.25); x += 4)
        if (const double t = top_at(x); t < 0.465) tops.push_back(t);
    ASSERT_GE(tops.size(), 20u);
    std::sort(tops.begin(), tops.end());
    const double tallest = tops.front(), usual = tops[tops.size() / 2];
    int ridge = 0, columns = 0;
    for (int x = px(0.275); x < px(0.31); x += 2, ++columns) ridge += top_at(x, 0.44) < 0.472;
    RecordProperty("tallest_over_usual", std::to_string(usual - tallest));
    RecordProperty("ridge_share", std::to_string(double(ridge) / columns));
    EXPECT_GT(usual - tallest, 0.018);
    EXPECT_GT(double(ridge) / columns, 0.5);
}

// Behind the deck's edge the sky through the break recedes as clear blue, not as a greyed
// lavender that reads as a bank of paler cloud lying under the storm: just beneath the edge,
// across the break's middle, blue outweighs red in most columns.
TEST_F(DeckOverBreak, TheSkyJustBeneathItsEdgeIsClearBlue) {
    constexpr int FROM = 20, TO = 60;
    std::vector<double> blue_over_red;
    for (double u = 0.42; u < 0.62; u += 0.004) {
        const std::vector<double> c = column(u, 0.02, 0.42);
        const int edge = edge_row(c);
        if (edge + TO > int(c.size())) continue;
        double r = 0, b = 0;
        for (int y = py(0.02) + edge + FROM; y < py(0.02) + edge + TO; ++y) {
            const Rgba p = unpack(plate().at(px(u), y));
            r += p.r, b += p.b;
        }
        blue_over_red.push_back(b / r);
    }
    ASSERT_GT(blue_over_red.size(), 30u);
    const double typical = median(blue_over_red);
    RecordProperty("blue_over_red", std::to_string(typical));
    EXPECT_GT(typical, 1.1);
}

// Near the sun the tops of the bays of sky cut up into the deck are only dimly lined: lined
// brightly they round over like a paler cloud's lit top in front of the storm. Where the edge
// reaches highest, its brightest pixel outshines the sky beneath it only a little on average,
// hardly more than where the deck hangs lowest.
TEST_F(DeckOverBreak, TheTopsOfItsBaysAreOnlyDimlyLined) {
    constexpr int ABOVE = 30, BELOW = 10, SKY_FROM = 40, SKY_TO = 80, AROUND = 60, APART = 8;
    std::vector<int> edges;
    std::vector<double> lit;
    for (int x = px(0.42); x < px(0.60); ++x) {
        const std::vector<double> c = column((x - MARGIN + 0.5) / SCREEN_W, 0.02, 0.42);
        const int edge = edge_row(c);
        const bool open = edge + SKY_TO <= int(c.size());
        const double peak = open ? *std::max_element(c.begin() + std::max(0, edge - ABOVE),
                                                     c.begin() + edge + BELOW)
                                 : 0;
        edges.push_back(edge);
        lit.push_back(open ? peak / median({c.begin() + edge + SKY_FROM, c.begin() + edge + SKY_TO})
                           : 0);
    }
    double lobes = 0, bays = 0;
    int n_lobes = 0, n_bays = 0;
    for (std::size_t i = AROUND; i + AROUND < edges.size(); ++i) {
        if (lit[i] <= 0) continue;
        double around = 0;
        for (std::size_t j = i - AROUND; j <= i + AROUND; ++j) around += edges[j];
        around /= 2 * AROUND + 1;
        if (edges[i] > around + APART) lobes += lit[i], ++n_lobes;
        if (edges[i] < around - APART) bays += lit[i], ++n_bays;
    }
    ASSERT_GT(n_lobes, 40);
    ASSERT_GT(n_bays, 40);
    RecordProperty("lobes_over_sky", std::to_string(lobes / n_lobes));
    RecordProperty("bays_over_sky", std::to_string(bays / n_bays));
    EXPECT_LT(bays / n_bays, 1.3);
    EXPECT_LT(bays / n_bays, lobes / n_lobes + 0.33);
}

// Deep in the cumulus's shade its faces meet in lost edges, not in outlined crescents: there,
// softened over a few pixels, its value hardly ever steps by more than a few levels across six
// pixels, as it does all along a face's drawn rim.
TEST_F(PaintingTheCumulus, ItsFacesMeetInLostEdgesInItsShade) {
    constexpr int HALF = 3;
    constexpr double STEP = 3.0;
    // Softened over a few pixels, so that the dither and the finest texture do not count.
    const auto soft = [&](int x, int y) {
        double sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) sum += luma(x + dx, y + dy);
        return sum / 9;
    };
    long n = 0, steps = 0;
    for (int y = py(0.12); y < py(0.24); y += 2)
        for (int x = px(0.84); x < px(0.95); x += 2)
            for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}}) {
                const double d =
                    soft(x + HALF * dx, y + HALF * dy) - soft(x - HALF * dx, y - HALF * dy);
                ++n, steps += std::abs(d) > STEP;
            }
    const double share = double(steps) / double(n);
    RecordProperty("step_share", std::to_string(share));
    EXPECT_LT(share, 4e-4);
}

// The lower body of the cumulus dissolves into the rain rather than ending in a drawn outline:
// up each column through its lower edge, the steepest step of value over four rows is a small
// share of the whole fall from the rain to the cloud.
TEST_F(PaintingTheCumulus, ItsLowerBodyDissolvesIntoTheRain) {
    constexpr int ROWS = 4;
    double steepest = 0;
    int n = 0;
    for (int x = px(0.84); x < px(0.99); x += 4) {
        const int base = base_row(x);
        if (base < 0) continue;
        const double rain = luma(x, py(0.37)), cloud = luma(x, base - py(0.04));
        double step = 0;
        for (int y = base - py(0.03); y < base + py(0.03); ++y)
            step = std::max(step, luma(x, y + ROWS) - luma(x, y));
        steepest += step / std::max(1.0, rain - cloud), ++n;
    }
    ASSERT_GT(n, 0);
    RecordProperty("steepest_share", std::to_string(steepest / n));
    EXPECT_LT(steepest / n, 0.22);
}

// Low on its sunlit side, near the rain, the cumulus's lit bulge melts into the sky instead of
// being cut out: across each row through that edge the steepest step of value over four
// pixels is a modest share of the row's whole range from sky to cloud.
TEST_F(PaintingTheCumulus, ItsLowSunlitBulgeMeltsIntoTheSky) {
    constexpr int COLS = 4;
    std::vector<double> shares;
    for (int y = py(0.245); y < py(0.3); y += 2) {
        double lo = 1e9, hi = -1e9, step = 0;
        for (int x = px(0.82); x < px(0.87); ++x) {
            lo = std::min(lo, luma(x, y)), hi = std::max(hi, luma(x, y));
            step = std::max(step, std::abs(luma(x + COLS, y) - luma(x, y)));
        }
        if (hi - lo > 8) shares.push_back(step / (hi - lo));
    }
    ASSERT_GT(shares.size(), 10u);
    std::sort(shares.begin(), shares.end());
    const double middle = shares[shares.size() / 2];
    RecordProperty("steepest_share", std::to_string(middle));
    RecordProperty("rows", std::to_string(shares.size()));
    EXPECT_LT(middle, 0.5);
}

// Inside its sunlit flank, away from the outline, the lit faces meet with their edges lost,
// not each drawn round with a crisp line: a pixel there rarely stands off by more than a few
// levels from the mean of its neighbours three pixels to either side, each way, as it does on
// a thin drawn line. The flank's light may still end in one steep step into its core shadow:
// a step is no line.
TEST_F(PaintingTheCumulus, ItsLitFacesMeetWithoutOutlines) {
    constexpr int STEP = 3;
    constexpr double LINE = 3.0;
    const auto off = [&](int x, int y, int dx, int dy) {
        return std::abs(luma(x, y) - 0.5 * (luma(x - dx, y - dy) + luma(x + dx, y + dy)));
    };
    long n = 0, lines = 0;
    for (int y = py(0.13); y < py(0.19); ++y)
        for (int x = px(0.75); x < px(0.81); ++x, ++n)
            lines += std::max(off(x, y, STEP, 0), off(x, y, 0, STEP)) > LINE;
    const double share = double(lines) / double(n);
    RecordProperty("line_share", std::to_string(share));
    EXPECT_LT(share, 0.013);
}

// The shelf's lips are no airbrushed bands: in many columns above the base some lit lip gives
// way to the shadow beneath it within a few rows, and most steeply in the columns nearest the
// break, where the lowest lips face it.
TEST_F(Deck, ItsShelfLipsAreCrispMostTowardTheBreak) {
    constexpr int ABOVE_EDGE = 40;
    const auto sharpest = [&](double u0, double u1) {
        std::vector<double> out;
        for (double u = u0; u < u1; u += 0.002) {
            const std::vector<double> c = column(u, 0.03, 0.42);
            double fall = 0;
            const int end = edge_row(c) - ABOVE_EDGE;
            for (int i = 0; i + 2 < end; ++i)
                fall = std::max(fall, (c[std::size_t(i)] - c[std::size_t(i + 2)]) / 2);
            out.push_back(fall);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<double> all = sharpest(0.03, 0.29), near = sharpest(0.20, 0.29),
                              far = sharpest(0.03, 0.12);
    const double crisp = all[all.size() * 4 / 5];
    RecordProperty("sharpest_fall_80th", std::to_string(crisp));
    RecordProperty("median_near_break", std::to_string(median(near)));
    RecordProperty("median_far_left", std::to_string(median(far)));
    EXPECT_GT(crisp, 5.0);
    EXPECT_GT(median(near), 1.25 * median(far));
}

// Torn scud hangs under the base toward the break too, as far as its lit edge: just below the
// deck there the rows are broken along their length, darker in the shreds and lighter between
// them, where the sky under a smooth soft edge would change only gently from column to column.
TEST_F(Deck, TornScudHangsUnderItsBaseTowardTheBreak) {
    constexpr int GAP = 24;
    double sum = 0;
    long n = 0;
    for (int y = py(0.28); y < py(0.33); ++y)
        for (int x = px(0.22); x < px(0.30); ++x, ++n)
            sum += std::abs(luma(x, y) - 0.5 * (luma(x - GAP, y) + luma(x + GAP, y)));
    RecordProperty("break_along_rows", std::to_string(sum / double(n)));
    EXPECT_GT(sum / double(n), 1.2);
}

// The torn scud toward the break is no paper cut-out with one crisp outline: its edges are
// frayed and soft, so even its steepest steps between pixels a couple apart stay gentle.
TEST_F(Deck, ItsTornScudTowardTheBreakHasSoftFrayedEdges) {
    std::vector<double> steps;
    for (int y = py(0.285); y < py(0.315); ++y)
        for (int x = px(0.235); x < px(0.285); ++x)
            steps.push_back(std::max(std::abs(luma(x + 2, y) - luma(x, y)),
                                     std::abs(luma(x, y + 2) - luma(x, y))));
    std::sort(steps.begin(), steps.end());
    const double steep = steps[steps.size() * 999 / 1000];
    RecordProperty("steepest_step_999th", std::to_string(steep));
    EXPECT_LT(steep, 9.0);
}

// Where the deck's edge swings down to meet the cumulus its great lobe has a torn lip, not a
// smooth round belly: along it the outline keeps straying from its own running mean.
TEST_F(DeckOverBreak, ItsLobeByTheCumulusHasATornLip) {
    constexpr int AROUND = 6;
    std::vector<int> edges;
    for (int x = px(0.64); x < px(0.68); ++x)
        edges.push_back(edge_row(column((x - MARGIN + 0.5) / SCREEN_W, 0.02, 0.30)));
    double stray = 0;
    int n = 0;
    for (std::size_t i = AROUND; i + AROUND < edges.size(); ++i, ++n) {
        double around = 0;
        for (std::size_t j = i - AROUND; j <= i + AROUND; ++j) around += edges[j];
        stray += std::abs(edges[i] - around / (2 * AROUND + 1));
    }
    RecordProperty("outline_stray_px", std::to_string(stray / n));
    EXPECT_GT(stray / n, 0.75);
}

// Straight under the sun the mist itself glows: over the rows of mist under the sun's column it
// stands well above the same rows a little way to either side, and above the sky over it.
TEST_F(Painting, TheMistStraightUnderTheSunGlowsMost) {
    constexpr double V0 = 0.455, V1 = 0.478, HALF = 0.025, SIDE = 0.10;
    const double u = art::LIGHT.u;
    const double under = mean_luma(u - HALF, u + HALF, V0, V1);
    const double sides = 0.5 * (mean_luma(u - SIDE - HALF, u - SIDE + HALF, V0, V1) +
                                mean_luma(u + SIDE - HALF, u + SIDE + HALF, V0, V1));
    const double above = mean_luma(u - HALF, u + HALF, 0.43, 0.445);
    RecordProperty("under_minus_sides", std::to_string(under - sides));
    RecordProperty("under_minus_above", std::to_string(under - above));
    EXPECT_GT(under - sides, 20.0);
    EXPECT_GT(under - above, 1.2);
}

// On the left, where the open plain meets the sky between the landforms, the mist over it has
// a soft top that wanders: in each column the value falls from the sky to the mist over many
// rows, no three rows taking much of the fall, and the row where it is half fallen moves up
// and down from column to column instead of keeping to one level line.
TEST_F(Painting, TheMistOverTheFarLeftPlainHasASoftWanderingTop) {
    constexpr double U0 = 0.33, U1 = 0.43, V0 = 0.445, V1 = 0.478;
    std::vector<double> steepest, halfway;
    for (int x = px(U0); x < px(U1); x += 3) {
        std::vector<double> c;
        for (int y = py(V0); y < py(V1); ++y) c.push_back(luma(x, y));
        const double sky = c.front(), mist = *std::min_element(c.begin(), c.end());
        if (sky - mist < 4) continue;
        double step = 0;
        for (std::size_t i = 0; i + 3 < c.size(); ++i) step = std::max(step, c[i] - c[i + 3]);
        steepest.push_back(step / (sky - mist));
        std::size_t k = 0;
        while (c[k] > 0.5 * (sky + mist)) ++k;
        halfway.push_back(double(k));
    }
    ASSERT_GT(steepest.size(), 60u);
    std::sort(steepest.begin(), steepest.end());
    double mean = 0, spread = 0;
    for (const double k : halfway) mean += k / double(halfway.size());
    for (const double k : halfway) spread += (k - mean) * (k - mean) / double(halfway.size());
    RecordProperty("median_steepest_share", std::to_string(steepest[steepest.size() / 2]));
    RecordProperty("halfway_spread_px", std::to_string(std::sqrt(spread)));
    EXPECT_LT(steepest[steepest.size() / 2], 0.72);
    EXPECT_GT(std::sqrt(spread), 10.0);
}

// The talus under the mesa standing first in the heavy group on the right lies in the same
// shade as its cliff, not as a pale cone before it: over a stretch of its foot, the debris is
// hardly paler than the cliff just above it.
TEST_F(Painting, TheFirstRightMesasTalusIsNoPalerThanItsCliff) {
    constexpr double U0 = 0.765, U1 = 0.778;
    const double cliff = mean_luma(U0, U1, 0.438, 0.445);
    const double talus = mean_luma(U0, U1, 0.449, 0.461);
    RecordProperty("talus_over_cliff", std::to_string(talus / cliff));
    EXPECT_LT(talus, 1.08 * cliff);
}

// Beyond the left group's tall butte the far landform is no second flat block beside the long
// mesa: its top rises toward the sun, standing well higher near its sunward end than just
// past the butte.
TEST_F(Painting, TheFarFormBeyondTheLeftButteRisesTowardTheSun) {
    const auto top = [&](double u) {
        const int x = px(u);
        const double sky = luma(x, py(0.43));
        int y = py(0.43);
        while (y < py(0.47) && luma(x, y) > 0.85 * sky) ++y;
        return y;
    };
    const int low = top(0.175), high = top(0.192);
    RecordProperty("rise_px", low - high);
    EXPECT_GE(low - high, 10);
}
// The low beam of sun behind the near grass is no glowing smear: its lit ground breaks along
// its edges into tufts of light and gaps of shade. Across the view, the row where the lit
// ground begins on its far side (in boxes, split into lit and shaded at the middle of their
// range) jumps from one column of boxes to the next but one, where a soft oval's edge drifts.
TEST_F(Prairie, ItsNearBeamBreaksIntoTuftsAlongItsEdges) {
    constexpr int BOX = 16, APART = 2;  // boxes, and the columns of boxes compared
    const int x0 = px(0.30), y0 = py(0.68), cols = (px(0.70) - x0) / BOX,
              rows = (py(0.78) - y0) / BOX;
    const std::vector<double> box = block_means(x0, y0, cols, rows, BOX);
    std::vector<double> sorted = box;
    std::sort(sorted.begin(), sorted.end());
    const double mid = (sorted[sorted.size() / 5] + sorted[sorted.size() * 49 / 50]) / 2;
    // In each column of boxes, the first lit one from the far side.
    std::vector<int> edge(std::size_t(cols), -1);
    for (int i = 0; i < cols; ++i)
        for (int j = rows - 1; j >= 0; --j)
            if (box[std::size_t(j * cols + i)] > mid) edge[std::size_t(i)] = j;
    double jump = 0;
    int n = 0;
    for (std::size_t i = 0; i + APART < edge.size(); ++i)
        if (edge[i] >= 0 && edge[i + APART] >= 0)
            jump += BOX * std::abs(edge[i + APART] - edge[i]), ++n;
    ASSERT_GT(n, cols / 2);
    RecordProperty("edge_columns", n);
    RecordProperty("far_edge_jump_px", std::to_string(jump / n));
    EXPECT_GT(jump / n, 9.0);
}

// The bottom left corner lies in the storm's shadow, yet a few blades and heads there still
// catch the light coming through them: bright warm strokes, not a flat dark mass.
TEST_F(NearGrass, ItsBottomLeftCornerKeepsItsShadowButHoldsAFewLitBlades) {
    std::vector<double> corner;
    std::vector<double> above;
    long lit = 0;
    for (int y = py(0.92); y < py(1.0); y += 2)
        for (int x = px(0.0); x < px(0.07); x += 2) {
            const Rgba c = unpack(plate().at(x, y));
            corner.push_back(luma(x, y));
            lit += luma(x, y) > 90 && c.r > 1.6 * c.b;
        }
    for (int y = py(0.80); y < py(0.88); y += 2)
        for (int x = px(0.0); x < px(0.07); x += 2) above.push_back(luma(x, y));
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double dark = median(corner), over = median(above);
    RecordProperty("corner_median", std::to_string(dark));
    RecordProperty("above_median", std::to_string(over));
    RecordProperty("lit_share", std::to_string(double(lit) / double(corner.size())));
    EXPECT_LT(dark, 0.9 * over);
    EXPECT_GT(double(lit) / double(corner.size()), 0.1);
}

// Under the storm the rows of the right foreground behind its nearest clumps stand in warm,
// dim air: their red well over their blue, not greyed toward the ground's cool shade.
TEST_F(NearGrass, TheRowsBehindTheRightForegroundsClumpsAreWarmNotGrey) {
    const Mean behind = mean_rgb(0.66, 0.98, 0.80, 0.88);
    RecordProperty("red_over_blue", std::to_string(behind.r / behind.b));
    EXPECT_GT(behind.r / behind.b, 3.47);
}

// The cumulus's shaded body is grouped in a few great masses, light above and dark below, not
// one even murk: averaged over blocks of some twenty pixels, which the grain and the small
// billows do not survive, its values still spread widely from its dark undersides to its tops.
TEST_F(PaintingTheCumulus, ItsShadedBodyIsGroupedInBroadMasses) {
    constexpr int BLOCK = 24;
    std::vector<double> blocks;
    for (int y = py(0.13); y + BLOCK <= py(0.22); y += BLOCK)
        for (int x = px(0.84); x + BLOCK <= px(0.99); x += BLOCK) {
            double sum = 0;
            for (int dy = 0; dy < BLOCK; ++dy)
                for (int dx = 0; dx < BLOCK; ++dx) sum += luma(x + dx, y + dy);
            blocks.push_back(sum / (BLOCK * BLOCK));
        }
    std::sort(blocks.begin(), blocks.end());
    const double spread = blocks[blocks.size() * 9 / 10] - blocks[blocks.size() / 10];
    RecordProperty("block_spread", std::to_string(spread));
    EXPECT_GT(spread, 7.3);
}

// Toward the break the torn scud hangs dark just beneath the base: in a good share of the
// columns there some row a little below the deck's edge is much darker than the clear sky
// farther down, as pale scraps would not be.
TEST_F(Deck, ItsTornScudTowardTheBreakHangsDarkBeneathTheBase) {
    constexpr int FROM = 8, REACH = 110, SKY_ROWS = 20;
    std::vector<double> depth;
    for (double u = 0.22; u < 0.28; u += 0.002) {
        const std::vector<double> c = column(u, 0.20, 0.37);
        const int edge = edge_row(c), last = std::min(int(c.size()) - SKY_ROWS, edge + REACH);
        if (edge + FROM >= last) continue;
        const double sky = median({c.end() - SKY_ROWS, c.end()});
        const double darkest = *std::min_element(c.begin() + edge + FROM, c.begin() + last);
        depth.push_back((sky - darkest) / sky);
    }
    ASSERT_GT(depth.size(), 20u);
    std::sort(depth.begin(), depth.end());
    const double deep = depth[depth.size() * 3 / 4];
    RecordProperty("dip_under_sky_75th", std::to_string(deep));
    EXPECT_GT(deep, 0.3);
}

// Hazy as it is, the left group's tall butte still reads as rock of its own: its face stands
// well below the value of the sky over it, not melted halfway into it.
TEST_F(Painting, TheLeftGroupsTallButteStandsDarkAgainstItsSky) {
    const double face = mean_luma(0.058, 0.074, 0.44, 0.47);
    const double sky = mean_luma(0.058, 0.074, 0.39, 0.41);
    RecordProperty("face_over_sky", std::to_string(face / sky));
    EXPECT_LT(face / sky, 0.6) << "face " << face << " sky " << sky;
}

// The torn shreds off the cumulus's sunlit flank over the break are in key with its gold face:
// few pixels there are both pale and no warmer than the sky, as cool white wisps pasted on
// beside it would be.
TEST_F(PaintingTheCumulus, ItsTornShredsOffTheLitFlankAreNotPaleAndCool) {
    constexpr double PALE = 140, WARM = 40;
    long n = 0, cool = 0;
    for (int y = py(0.156); y < py(0.237); ++y)
        for (int x = px(0.692); x < px(0.749); ++x, ++n) {
            const Rgba c = unpack(plate().at(x, y));
            cool += luma(x, y) > PALE && double(c.r) - double(c.b) < WARM;
        }
    const double share = double(cool) / double(n);
    RecordProperty("pale_cool_share", std::to_string(share));
    EXPECT_LT(share, 0.07);
}

// The sun reads hot by contrast: its disc is white, and a little way out, in the aureole about
// it, the light is already a deep gold, its blue far below its green and far below the disc's,
// rather than a pale cream the disc hardly stands out of.
TEST_F(Sun, ItsWhiteDiscStandsInADeepGoldAureole) {
    const Mean disc = mean_at(sun_x(), sun_y(), 3);
    Mean ring{0, 0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        const double a = k * 3.14159265 / 4, r = 0.03 * PER_H;
        const Mean m = mean_at(sun_x() + r * std::cos(a), sun_y() + r * std::sin(a), 3);
        ring.r += m.r / 8, ring.g += m.g / 8, ring.b += m.b / 8;
    }
    RecordProperty("aureole_green_minus_blue", std::to_string(ring.g - ring.b));
    RecordProperty("disc_blue_minus_aureole_blue", std::to_string(disc.b - ring.b));
    EXPECT_GT(std::min({disc.r, disc.g, disc.b}), 230);
    EXPECT_GT(ring.g - ring.b, 50);
    EXPECT_GT(disc.b - ring.b, 60);
    EXPECT_GT(ring.r, ring.g);
}

// Right of the sun, open against the blue, the thin streaks slant a little down to the right,
// fanning toward the horizon, while on the left they lie level: a column's pattern of streaks
// matches the one a little to its right best when shifted down there, and unshifted on the left.
TEST_F(Painting, TheStreaksRightOfTheSunFanDownTowardTheHorizon) {
    constexpr int GAP = 48, SHIFT = 6, SMOOTH = 8;
    const auto median_shift = [&](double u0, double u1, double v0, double v1) {
        const int y0 = py(v0), y1 = py(v1);
        // A column's luma, less its own mean over a few rows: the streaks without the gradient.
        const auto streaks = [&](int x) {
            std::vector<double> c, out;
            for (int y = y0 - SHIFT - SMOOTH; y < y1 + SHIFT + SMOOTH; ++y) {
                double sum = 0;
                for (int i = -2; i <= 2; ++i) sum += luma(x + i, y);
                c.push_back(sum / 5);
            }
            for (std::size_t k = SMOOTH; k + SMOOTH < c.size(); ++k) {
                double around = 0;
                for (std::size_t j = k - SMOOTH; j <= k + SMOOTH; ++j) around += c[j];
                out.push_back(c[k] - around / (2 * SMOOTH + 1));
            }
            return out;
        };
        std::vector<double> shifts;
        for (int x = px(u0); x + GAP < px(u1); x += 24) {
            const std::vector<double> a = streaks(x), b = streaks(x + GAP);
            double best = 1e18;
            int best_shift = 0;
            for (int s = -SHIFT; s <= SHIFT; ++s) {
                double miss = 0;
                for (std::size_t k = SHIFT; k + SHIFT < a.size(); ++k)
                    miss += std::abs(a[k] - b[std::size_t(int(k) + s)]);
                if (miss < best) best = miss, best_shift = s;
            }
            shifts.push_back(best_shift);
        }
        std::sort(shifts.begin(), shifts.end());
        return shifts[shifts.size() / 2];
    };
    const double right = median_shift(0.60, 0.75, 0.18, 0.36);
    const double left = median_shift(0.28, 0.40, 0.30, 0.42);
    RecordProperty("right_shift_px", std::to_string(right));
    RecordProperty("left_shift_px", std::to_string(left));
    EXPECT_GE(right, 1.0);
    EXPECT_LE(std::abs(left), 0.5);
}
// The cumulus's sunlit flank ends on a definite terminator, not in a long smoky fade: along
// the rows through it, inside its lit outline, from its brightest lit face in toward the
// core shadow, most of the fall happens within a few tens of pixels.
TEST_F(PaintingTheCumulus, ItsLitFlankEndsOnATerminator) {
    constexpr int SOFT = 3, WINDOW = 40;
    const auto soft = [&](int x, int y) {
        double sum = 0;
        for (int dy = -SOFT; dy <= SOFT; dy += SOFT)
            for (int dx = -SOFT; dx <= SOFT; dx += SOFT) sum += luma(x + dx, y + dy);
        return sum / 9;
    };
    std::vector<double> shares;
    for (int y = py(0.10); y < py(0.16); y += 4) {
        std::vector<double> row;
        for (int x = px(0.735); x < px(0.86); ++x) row.push_back(soft(x, y));
        const auto lit = std::max_element(row.begin(), row.end());
        const double core = *std::min_element(lit, row.end());
        if (*lit - core < 30) continue;
        double steepest = 0;
        for (auto at = lit; at + WINDOW < row.end(); ++at)
            steepest = std::max(steepest, *at - *(at + WINDOW));
        shares.push_back(steepest / (*lit - core));
    }
    ASSERT_GT(shares.size(), 10u);
    std::sort(shares.begin(), shares.end());
    const double middle = shares[shares.size() / 2];
    RecordProperty("steepest_share", std::to_string(middle));
    RecordProperty("rows", std::to_string(shares.size()));
    EXPECT_GT(middle, 0.55);
}

// With the sun low behind them, the left group's faces turned to us lie in one shadow: just
// under the outline the rock is no paler than lower on the face, where a pale caprock would
// make the tops look lit from the front. (The thread of warm rim along the tops turned to the
// sun lifts a few columns' lips, never most of them.)
TEST_F(Skyline, TheLeftGroupsTopsAreNoPalerThanTheirFaces) {
    std::vector<double> lifts;
    for (int x = px(0.03); x < px(0.30); x += 2) {
        const double t = top_at(x);
        if (t > 0.455) continue;
        const int y = py(t);
        double lip = 0, face = 0;
        for (int k = 1; k <= 4; ++k) lip += luma(x, y + k) / 4;
        for (int k = 10; k < 18; ++k) face += luma(x, y + k) / 8;
        lifts.push_back(lip - face);
    }
    ASSERT_GT(lifts.size(), 100u);
    std::sort(lifts.begin(), lifts.end());
    const double median = lifts[lifts.size() / 2], upper = lifts[lifts.size() * 9 / 10];
    RecordProperty("lip_over_face_median", std::to_string(median));
    RecordProperty("lip_over_face_90th", std::to_string(upper));
    EXPECT_LT(median, 1.0);
    EXPECT_LT(upper, 20.0);
}

// The left group is not a row of like slabs: one broad mass, standing clear of the pale far
// row, outweighs each of the other silhouettes there (width times height above the mist) at
// least twice over.
TEST_F(Skyline, TheLeftGroupHasOneBroadMass) {
    constexpr double BASE = 0.462;  // the row the mist at the feet lies up to, about
    constexpr int JOIN_PX = 8;      // a notch narrower than this does not split a silhouette
    struct Run {
        int from, to;
        double area;
    };
    std::vector<Run> runs;
    int last = -1000;
    for (int x = px(0.0); x < px(0.32); ++x) {
        const double t = top_at(x);
        if (t > BASE - 0.004) continue;
        // Only the nearer silhouettes, standing dark; the far row is nearly the sky's value.
        const int y = py(t) + 10;
        if (luma(x, y) > 0.7 * luma(x, py(0.40))) continue;
        if (x - last > JOIN_PX) runs.push_back({x, x, 0});
        runs.back().to = x, runs.back().area += BASE - t;
        last = x;
    }
    ASSERT_GE(runs.size(), 2u);
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.area > b.area; });
    RecordProperty("largest_width_px", runs[0].to - runs[0].from);
    RecordProperty("largest_over_next", std::to_string(runs[0].area / runs[1].area));
    EXPECT_GT(runs[0].to - runs[0].from, px(0.08) - px(0.0));
    EXPECT_GT(runs[0].area, 2.0 * runs[1].area);
}

// Where the left group's tall butte rises off its broad mesa the two run together as one
// shadow: across the face, below both tops and above the mist, no line runs down it where
// one landform's rock gives way to the other's.
TEST_F(Painting, TheLeftGroupsButteAndMesaMeetWithoutASeam) {
    std::vector<double> profile;
    for (int x = px(0.062); x < px(0.135); ++x) {
        double sum = 0;
        int n = 0;
        for (int y = py(0.445); y < py(0.46); ++y, ++n) sum += luma(x, y);
        profile.push_back(sum / n);
    }
    double step = 0;
    for (std::size_t i = 0; i + 2 < profile.size(); ++i)
        step = std::max(step, std::abs(profile[i + 2] - profile[i]));
    RecordProperty("largest_step", std::to_string(step));
    EXPECT_LT(step, 2.5);
}

// The plain is no level floor: a low rise lies across its shaded left, and the near slope under
// its crest, turned from the low sun, lies clearly darker than the crest and the rows just beyond
// it. Row means over the shaded left, smoothed over nine rows.
TEST_F(Prairie, ARiseAcrossItsShadedLeftHasADarkNearSlopeUnderALitCrest) {
    std::vector<double> rows;
    const int y0 = py(0.545), y1 = py(0.665);
    for (int y = y0; y < y1; ++y) {
        double sum = 0;
        int n = 0;
        for (int x = px(0.02); x < px(0.22); x += 2, ++n) sum += luma(x, y);
        rows.push_back(sum / n);
    }
    const auto at = [&](int i) {
        double sum = 0;
        for (int k = i - 4; k <= i + 4; ++k) sum += rows[std::size_t(k)];
        return sum / 9;
    };
    int darkest = -1;
    for (int i = py(0.57) - y0; i < py(0.64) - y0; ++i)
        if (darkest < 0 || at(i) < at(darkest)) darkest = i;
    double crest = 0;
    for (int i = std::max(4, darkest - 100); i < darkest; ++i) crest = std::max(crest, at(i));
    RecordProperty("slope_over_crest", std::to_string(at(darkest) / crest));
    EXPECT_LT(at(darkest) / crest, 0.65);
}

// Out of focus, the near heads over the shaded middle are lit through in straw and gold: few of
// the pixels there are a saturated rust orange, red far above green, which reads as a smudge.
TEST_F(NearGrass, ItsSoftHeadsOverTheShadedMiddleAreStrawNotRust) {
    long lit = 0, rust = 0;
    for (int y = py(0.79); y < py(0.85); ++y)
        for (int x = px(0.40); x < px(0.52); ++x) {
            if (luma(x, y) < 60) continue;
            const Rgba c = unpack(plate().at(x, y));
            ++lit;
            rust += double(c.g) < 0.6 * double(c.r);
        }
    ASSERT_GT(lit, 0);
    RecordProperty("rust_share", std::to_string(double(rust) / double(lit)));
    EXPECT_LT(double(rust) / double(lit), 0.02);
}

// Under the open break the sky's cool light fills the shade of the middle grass, above where it
// sways: its darker half there is bluer against its red than the same rows' at the left, which
// lie under the storm.
TEST_F(Prairie, TheShadeOfTheMiddleGrassTakesTheSkysCoolFill) {
    const auto blue_over_red = [](double u0, double u1) {
        const std::vector<double> l = sorted_lumas(u0, u1, 0.74, 0.84);
        const double median = l[l.size() / 2];
        double r = 0, b = 0;
        for (int y = py(0.74); y < py(0.84); ++y)
            for (int x = px(u0); x < px(u1); ++x) {
                if (luma(x, y) >= median) continue;
                const Rgba c = unpack(plate().at(x, y));
                r += c.r, b += c.b;
            }
        return b / r;
    };
    const double middle = blue_over_red(0.40, 0.54), left = blue_over_red(0.08, 0.20);
    RecordProperty("middle_blue_over_red", std::to_string(middle));
    RecordProperty("left_blue_over_red", std::to_string(left));
    EXPECT_GT(middle, 1.15 * left);
}

// Each tier of the shelf on the left rolls in smaller rolls, each with its own lit lip over the
// shadow it casts: down a column through the tiers toward the break the value steps up sharply,
// going upward, clearly more often than at the tiers' own three lips alone.
TEST_F(Deck, ItsTiersRollInSmallerLippedRolls) {
    constexpr int ABOVE_EDGE = 40, STEP = 3, APART = 12;
    constexpr double RISE = 2.0;
    double lips = 0;
    int columns = 0;
    for (double u = 0.18; u < 0.34; u += 0.002, ++columns) {
        const std::vector<double> c = column(u, 0.03, 0.42);
        const int end = edge_row(c) - ABOVE_EDGE;
        int last = -APART;
        for (int i = 0; i + STEP < end; ++i)
            if (c[std::size_t(i)] - c[std::size_t(i + STEP)] > RISE && i - last >= APART)
                ++lips, last = i;
    }
    RecordProperty("mean_lips_down_a_column", std::to_string(lips / columns));
    EXPECT_GT(lips / columns, 3.6);
}

// The near mesa's broken step toward the sun is lit across its face by a light that fades
// steadily inward from the step's edge: along each of its rows the value changes smoothly,
// with no comb of strips a few pixels apart, and the face is lit well above the shaded cliff
// beside it.
TEST_F(Painting, TheNearMesasBrokenStepIsLitWithoutAComb) {
    const int x0 = px(0.8354), x1 = px(0.8432), y0 = py(0.3861), y1 = py(0.3935);
    double worst = 0, lit = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        double bends = 0;
        for (int x = x0; x < x1; ++x, ++n) {
            bends += std::abs(luma(x - 1, y) - 2 * luma(x, y) + luma(x + 1, y));
            lit += luma(x, y);
        }
        worst = std::max(worst, bends / double(x1 - x0));
    }
    const double face = mean_luma(0.8600, 0.8678, 0.3861, 0.3935);
    RecordProperty("worst_row_bend", std::to_string(worst));
    RecordProperty("lit_over_face", std::to_string(lit / n / face));
    EXPECT_LT(worst, 4.0);
    EXPECT_GT(lit / n, 1.4 * face);
}

// The near mesa's joints are straight, sharp clefts of one width: each cleft crossing a row
// is only a few pixels wide at half its depth, none widening into a drip toward the top of its
// layer, and it runs on down the rows below within a pixel of its line.
TEST_F(Painting, TheNearMesasJointsAreNarrowStraightClefts) {
    constexpr int SIDE = 8, DOWN = 3, WIDEST = 5;
    constexpr double DEPTH = 3.0;
    const int x0 = px(0.845), x1 = px(0.905);
    struct Cleft {
        int at, width;
    };
    const auto clefts = [&](int y) {
        std::vector<Cleft> found;
        for (int x = x0; x < x1; ++x) {
            const double l = luma(x, y), rock = std::min(luma(x - SIDE, y), luma(x + SIDE, y));
            if (l > luma(x - 1, y) || l >= luma(x + 1, y) || l > rock - DEPTH) continue;
            const double half = 0.5 * (l + rock);
            int a = x, b = x;
            while (a > x - SIDE && luma(a - 1, y) < half) --a;
            while (b < x + SIDE && luma(b + 1, y) < half) ++b;
            found.push_back({x, b - a + 1});
        }
        return found;
    };
    // (A cleft is one that runs on both up and down the face: the ends of the shallow
    // alcoves, lying across it, do not.)
    const auto runs_on = [](const std::vector<Cleft>& row, const Cleft& c) {
        return std::any_of(row.begin(), row.end(),
                           [&](const Cleft& d) { return std::abs(d.at - c.at) <= 1; });
    };
    int n = 0, wide = 0, carried = 0;
    for (int y = py(0.400); y < py(0.445); ++y) {
        const auto above = clefts(y - DOWN), below = clefts(y + DOWN);
        for (const Cleft& c : clefts(y)) {
            ++n;
            const bool on = runs_on(below, c);
            carried += on;
            wide += on && runs_on(above, c) && c.width > WIDEST;
        }
    }
    ASSERT_GT(n, 50);
    RecordProperty("wide_share", std::to_string(double(wide) / n));
    RecordProperty("carried_share", std::to_string(double(carried) / n));
    EXPECT_LT(double(wide) / n, 0.05);
    EXPECT_GT(double(carried) / n, 0.6);
}

// The pools of dust along the far edge before the right buttes are soft puffs, not thin flat
// streaks: down the rows there the value bends (over and above the haze's steady fall toward
// the horizon) not much more than it does along them, as it would across a sliver of pale
// dust a few rows thick.
TEST_F(Painting, TheDustAtTheFarEdgeLiesInPuffsNotThinStreaks) {
    constexpr int STEP = 2;
    double down = 0, along = 0;
    for (int y = py(0.5005); y < py(0.5097); ++y)
        for (int x = px(0.7516); x < px(0.9078); ++x) {
            down += std::abs(luma(x, y + STEP) - 2 * luma(x, y) + luma(x, y - STEP));
            along += std::abs(luma(x + STEP, y) - 2 * luma(x, y) + luma(x - STEP, y));
        }
    RecordProperty("down_over_along", std::to_string(down / along));
    EXPECT_LT(down / along, 2.8);
}

// The left group's tall butte wears a worn lid: its top's line against the sky wanders a
// little and steps once, not bitten into a row of notches that read as battlements. Its
// length, column by column across the top, is not much more than its fall from end to end.
TEST_F(Painting, TheLeftGroupsTallButteHasAWornLidNotBattlements) {
    const int y0 = py(0.4079), y1 = py(0.4357);
    std::vector<double> top;
    for (int x = px(0.0641); x < px(0.0771); ++x) {
        double rock = 255;
        for (int y = y0; y < y1; ++y) rock = std::min(rock, luma(x, y));
        const double half = 0.5 * (luma(x, y0) + rock);
        int y = y0 + 1;
        while (y < y1 && luma(x, y) >= half) ++y;
        ASSERT_LT(y, y1);
        // (Where between the rows the edge crosses the mid value, so a pixel's step is no jump.)
        top.push_back(y - 1 + (luma(x, y - 1) - half) / (luma(x, y - 1) - luma(x, y)));
    }
    double length = 0;
    for (std::size_t i = 1; i < top.size(); ++i) length += std::abs(top[i] - top[i - 1]);
    const double fall = std::abs(top.back() - top.front());
    RecordProperty("top_length", std::to_string(length));
    RecordProperty("top_fall", std::to_string(fall));
    EXPECT_LT(length, 26.0);
    EXPECT_LT(length, fall + 20.0);
}

// The low worn ridge out on the plain nearest the sun lies far back in the haze: its face
// keeps close to the sky's value, and the sun catches its top in one thin thread, with no
// glints off its steps standing out paler than the sky beside it.
TEST_F(Painting, TheWornRidgeNearestTheSunIsHazyWithNoGlints) {
    std::vector<double> sky, ridge;
    for (int y = py(0.4519); y < py(0.4565); ++y)
        for (int x = px(0.2672); x < px(0.3193); ++x) sky.push_back(luma(x, y));
    for (int y = py(0.4634); y < py(0.4773); ++y)
        for (int x = px(0.2672); x < px(0.3193); ++x) ridge.push_back(luma(x, y));
    std::sort(sky.begin(), sky.end());
    std::sort(ridge.begin(), ridge.end());
    const double over = sky[sky.size() / 2];
    const auto glints =
        std::count_if(ridge.begin(), ridge.end(), [&](double l) { return l > over + 15; });
    const double face = ridge[ridge.size() / 10];
    RecordProperty("glints", std::to_string(glints));
    RecordProperty("darkest_tenth_over_sky", std::to_string(face / over));
    EXPECT_LT(glints, 15);
    EXPECT_GT(face / over, 0.6);
}

// The centre mesa's even skirt, just above the mist at its foot, is no comb of fine pale
// streaks down its fall lines: averaged down the rows there, the columns' values hardly
// stand off those of their neighbours.
TEST_F(Painting, TheCentreMesasSkirtIsNotCombedIntoStreaks) {
    const int x0 = px(0.5823), x1 = px(0.6578), y0 = py(0.4542), y1 = py(0.4611);
    std::vector<double> cols;
    for (int x = x0; x < x1; ++x) {
        double sum = 0;
        for (int y = y0; y < y1; ++y) sum += luma(x, y);
        cols.push_back(sum / (y1 - y0));
    }
    constexpr int HALF = 4;
    double off = 0;
    for (std::size_t i = HALF; i + HALF < cols.size(); ++i) {
        double mean = 0;
        for (std::size_t k = i - HALF; k <= i + HALF; ++k) mean += cols[k];
        off += std::abs(cols[i] - mean / (2 * HALF + 1));
    }
    off /= double(cols.size() - 2 * HALF);
    RecordProperty("mean_offset_from_neighbours", std::to_string(off));
    EXPECT_LT(off, 0.31);
}
}  // namespace
}  // namespace morrowfen
