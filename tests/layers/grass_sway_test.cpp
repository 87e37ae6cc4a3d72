// The sway's gust, pools and strips: the tables of its values and the pixels it draws.
#include "layers/grass_sway.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/cases.hpp"
#include "tests/support/fixtures.hpp"

namespace morrowfen {
namespace {

constexpr int MARGIN = 14;

struct SwayCase {
    double t;
    double gust;
    int opacity;                  // the pools' opacity, as drawn
    std::array<int, 20> offsets;  // the 20 strips at H = 720, from the top
};

std::string label(const SwayCase& c) {
    return support::format("t %g s", c.t);
}

template <class T, std::size_t N>
std::string list(const std::array<T, N>& a) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i) out += ", ";
        out += std::to_string(a[i]);
    }
    return out;
}

void PrintTo(const SwayCase& c, std::ostream* os) {
    *os << "t = " << c.t << " s: gust " << c.gust << ", opacity " << c.opacity << ", offsets {"
        << list(c.offsets) << "}";
}

std::array<int, 20> offsets_at(double t) {
    std::array<int, 20> out{};
    for (int k = 0; k < 20; ++k) out[k] = GrassSway::strip_offset(720, 604 + 6 * k, t);
    return out;
}

constexpr std::uint32_t DARK = 0xff303030u;

// The opacity the pools were drawn with at t on a 1280 x 720 screen, read from the pixels: the
// lowest opacity at which the five pool sprites, composited at their places over the same dark
// ground, give the frame's rows above the shear line; -1 if none does.
int drawn_pool_opacity(double t) {
    constexpr int W = 1280, H = 720;
    const Image canvas(W + 2 * MARGIN, H + 2 * MARGIN, false, DARK);
    GrassSway grass(W, H, canvas, MARGIN);
    Image frame(W, H, false, DARK);
    Screen screen(view_of(frame));
    grass.step(screen, t, 0);
    screen.finish();
    const int rows = GrassSway::shear_line(H);
    const double pw = grass.pool().width(), ph = grass.pool().height();
    for (int opacity = 0; opacity < 256; ++opacity) {
        Image ref(W, H, false, DARK);
        Screen rs(view_of(ref));
        for (int i = 0; i < 5; ++i)
            rs.draw(grass.pool(), int(grass.pool_x()[i] * W - pw / 2),
                    int(grass.pool_y()[i] * H - ph / 2), opacity);
        rs.finish();
        bool same = true;
        for (int y = 0; y < rows && same; ++y)
            for (int x = 0; x < W && same; ++x) same = ref.at(x, y) == frame.at(x, y);
        if (same) return opacity;
    }
    return -1;
}

// At H = 720, at t = 0 and the proof frames' times. Golden values: scripts/regen-tables (the
// test Golden.GrassSwayTable) prints them afresh from the code; review the diff.
const std::vector<SwayCase> SWAY = {
    // golden grass_sway_table begin
    SwayCase{0, 0.9564, 12, {0, 0, 0, 0, -1, -1, -1, -1, -1, 0, 0, 1, 2, 2, 2, 2, 2, 1, 0, -1}},
    SwayCase{2, 0.9787, 12, {0, 0, 0, 0, 1, 0, 0, 0, -1, -1, -1, -2, -2, -2, -1, -1, 0, 1, 2, 3}},
    SwayCase{8, 0.4532, 5, {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, -1, -1, -1, -2, -2, -1, -1, 0, 0, 1}},
    SwayCase{15, 0.9787, 12, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 1, 1, 0, 0, -1, -2, -3, -3, -3}},
    SwayCase{24, 0.7341, 9, {0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -2, -2, -2, -1, -1, 0, 1, 2, 2}},
    // golden grass_sway_table end
};

class SwayTable : public ::testing::TestWithParam<SwayCase> {};

TEST_P(SwayTable, GustDrawnPoolOpacityAndStripOffsets) {
    const auto c = GetParam();
    EXPECT_NEAR(GrassSway::gust(c.t), c.gust, 1e-4);
    EXPECT_EQ(drawn_pool_opacity(c.t), c.opacity);
    const auto got = offsets_at(c.t);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(got[k], c.offsets[k]) << "strip " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(H720, SwayTable, ::testing::ValuesIn(SWAY), support::ByLabel{});

TEST(Golden, GrassSwayTable) {
    if (!support::printing_tables()) GTEST_SKIP() << support::NOT_PRINTING;
    std::string rows;
    for (const SwayCase& c : SWAY)
        // The gust cut to four decimals, as it is written: 0.4532... stays 0.4532.
        rows += support::format("SwayCase{%g, %.4f, %d, {%s}},\n", c.t,
                                std::floor(GrassSway::gust(c.t) * 1e4) / 1e4,
                                drawn_pool_opacity(c.t), list(offsets_at(c.t)).c_str());
    support::print_table("grass_sway_table", rows);
}

struct SizeCase {
    int w, h, pool_w, pool_h, y0;
};

std::string label(const SizeCase& c) {
    return std::to_string(c.w) + "x" + std::to_string(c.h);
}

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.w << "x" << c.h << ": pool " << c.pool_w << "x" << c.pool_h << ", shear line " << c.y0;
}

SizeCase size_of(int w, int h) {
    const Image canvas(w + 2 * MARGIN, h + 2 * MARGIN, false);
    const GrassSway grass(w, h, canvas, MARGIN);
    return {w, h, grass.pool().width(), grass.pool().height(), GrassSway::shear_line(h)};
}

// Golden values: scripts/regen-tables (the test Golden.GrassSwaySizes) prints them afresh.
const std::vector<SizeCase> SIZES = {
    // golden grass_sway_sizes begin
    SizeCase{1280, 720, 537, 216, 604}, SizeCase{1920, 1080, 806, 324, 907},
    SizeCase{1100, 640, 462, 192, 537},
    // golden grass_sway_sizes end
};

class Sizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Sizes, PoolSpriteAndShearLine) {
    const auto c = GetParam();
    const SizeCase got = size_of(c.w, c.h);
    EXPECT_EQ(got.pool_w, c.pool_w);
    EXPECT_EQ(got.pool_h, c.pool_h);
    EXPECT_EQ(got.y0, c.y0);
}

INSTANTIATE_TEST_SUITE_P(Screens, Sizes, ::testing::ValuesIn(SIZES), support::ByLabel{});

TEST(Golden, GrassSwaySizes) {
    if (!support::printing_tables()) GTEST_SKIP() << support::NOT_PRINTING;
    std::string rows;
    for (const SizeCase& c : SIZES) {
        const SizeCase g = size_of(c.w, c.h);
        rows +=
            support::format("SizeCase{%d, %d, %d, %d, %d},\n", g.w, g.h, g.pool_w, g.pool_h, g.y0);
    }
    support::print_table("grass_sway_sizes", rows);
}

TEST(Offset, SmallScreensBarelySway) {
    for (double t = 0; t < 20; t += 0.25) {
        for (int y = GrassSway::shear_line(37); y < 37; y += 6)
            EXPECT_EQ(GrassSway::strip_offset(37, y, t), 0);
        for (int y = GrassSway::shear_line(100); y < 100; y += 6)
            EXPECT_LE(std::abs(GrassSway::strip_offset(100, y, t)), 2);
    }
}

TEST(PoolField, IsFixedBySeedAndInRange) {
    const Image canvas(128 + 28, 72 + 28, false);
    const GrassSway a(128, 72, canvas, MARGIN), b(128, 72, canvas, MARGIN);
    EXPECT_EQ(a.pool_x(), b.pool_x());
    EXPECT_EQ(a.pool_y(), b.pool_y());
    EXPECT_EQ(a.pool_v(), b.pool_v());
    for (int i = 0; i < 5; ++i) {
        EXPECT_GE(a.pool_x()[i], -0.2);
        EXPECT_LT(a.pool_x()[i], 1.2);
        EXPECT_GE(a.pool_y()[i], 0.6);
        EXPECT_LT(a.pool_y()[i], 0.8);
        EXPECT_GE(a.pool_v()[i], 14);
        EXPECT_LT(a.pool_v()[i], 30);
    }
}

// The pools' own colour: light of that colour composited over it changes nothing, so what
// the strips leave uncovered must still hold it.
constexpr std::uint32_t POOL_COLOUR = 0xffffe2a0u;

// A canvas whose pixels all differ, and a screen of the pools' colour.
struct Bench {
    int w, h;
    Image canvas;
    Image target;
    Bench(int w_, int h_)
        : w(w_),
          h(h_),
          canvas(support::gradient(w_ + 28, h_ + 28)),
          target(w_, h_, false, POOL_COLOUR) {}
};

TEST(Shear, StripsShowTheShiftedCanvasAndLeaveUncoveredColumns) {
    Bench b(200, 150);
    GrassSway grass(b.w, b.h, b.canvas, MARGIN);
    Screen screen(view_of(b.target));
    const double t = 2;
    grass.step(screen, t, 0);
    screen.finish();
    const int y0 = GrassSway::shear_line(b.h);
    bool moved = false;
    for (int y = y0; y < b.h; ++y) {
        const int top = y0 + (y - y0) / 6 * 6;
        const int off = GrassSway::strip_offset(b.h, top, t);
        moved |= off != 0;
        for (int x = 0; x < b.w; ++x) {
            const bool covered = x - off >= 0 && x - off < b.w;
            if (covered)
                ASSERT_EQ(b.target.at(x, y), b.canvas.at(x - off + MARGIN, y + MARGIN))
                    << x << "," << y;
            else
                ASSERT_EQ(b.target.at(x, y), POOL_COLOUR) << "uncovered " << x << "," << y;
        }
    }
    EXPECT_TRUE(moved);
}

TEST(Pools, AdvanceWrapAndStandStillAtZeroDt) {
    Bench b(1280, 720);
    GrassSway grass(b.w, b.h, b.canvas, MARGIN);
    Screen screen(view_of(b.target));
    const auto x0 = grass.pool_x();
    grass.step(screen, 5, 0);
    EXPECT_EQ(grass.pool_x(), x0);
    grass.step(screen, 5, 0.05);
    const double g = GrassSway::gust(5);
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(grass.pool_x()[i], x0[i] + grass.pool_v()[i] * g * 0.05 / 1280);
    // Run until every pool has wrapped once; none ever lies beyond 1.35 after a step.
    std::array<bool, 5> wrapped{};
    for (int n = 0;
         n < 20000 && !std::all_of(wrapped.begin(), wrapped.end(), [](bool w) { return w; }); ++n) {
        const auto before = grass.pool_x();
        grass.step(screen, n * 0.05, 0.05);
        screen.finish();
        for (int i = 0; i < 5; ++i) {
            ASSERT_LE(grass.pool_x()[i], 1.35);
            if (grass.pool_x()[i] < before[i]) {
                EXPECT_EQ(grass.pool_x()[i], -0.35);
                wrapped[i] = true;
            }
        }
    }
    EXPECT_TRUE(std::all_of(wrapped.begin(), wrapped.end(), [](bool w) { return w; }));
}

TEST(Pools, TooSmallScreenGivesAnEmptyPoolThatChangesNothing) {
    const Image canvas = support::gradient(2 + 28, 3 + 28);
    GrassSway tiny(2, 3, canvas, MARGIN);
    EXPECT_EQ(tiny.pool().width(), 0);
    EXPECT_EQ(tiny.pool().height(), 0);
    Image target(2, 3, false, 0xff000000u);
    Screen screen(view_of(target));
    tiny.step(screen, 1, 0.05);
    screen.finish();
    // Rows above the shear line (row 2) stay; the one strip copies the canvas unmoved.
    for (int x = 0; x < 2; ++x) {
        EXPECT_EQ(target.at(x, 0), 0xff000000u);
        EXPECT_EQ(target.at(x, 1), 0xff000000u);
        EXPECT_EQ(target.at(x, 2), canvas.at(x + MARGIN, 2 + MARGIN));
    }
}

TEST(Pools, PoolLightShowsAboveTheShearLine) {
    Bench b(320, 180);
    b.target = Image(b.w, b.h, false, 0xff000000u);
    GrassSway grass(b.w, b.h, b.canvas, MARGIN);
    Screen screen(view_of(b.target));
    grass.step(screen, 1.181, 0);  // near the gust's peak
    screen.finish();
    int lit = 0;
    for (int y = 0; y < GrassSway::shear_line(b.h); ++y)
        for (int x = 0; x < b.w; ++x) lit += b.target.at(x, y) != 0xff000000u;
    EXPECT_GT(lit, 0);
    for (int x = 0; x < b.w; ++x)
        EXPECT_EQ(b.target.at(x, 0), 0xff000000u) << "pools start below 0.45 H";
}

TEST(Shear, SameTimeSameShearWhateverCameBetween) {
    Bench b(160, 90);
    GrassSway grass(b.w, b.h, b.canvas, MARGIN);
    Screen screen(view_of(b.target));
    grass.step(screen, 7, 0);
    screen.finish();
    const Image first = b.target;
    for (double t : {1.0, 2.0, 30.0}) {
        grass.step(screen, t, 0);
        screen.finish();
    }
    b.target = Image(b.w, b.h, false, POOL_COLOUR);
    Screen again(view_of(b.target));
    grass.step(again, 7, 0);
    again.finish();
    EXPECT_EQ(b.target, first);
}

}  // namespace
}  // namespace morrowfen
