// The painting: made the same every time, and composed for the lights and the sway.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/image.hpp"
#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

TEST(Painter, PaintsTheSameBytesEveryRun) {
    support::TempDir dir;
    const auto o = support::run({support::painter_path(), dir / "again.png"}, {}, 120);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(support::read_file(dir / "again.png") == support::read_file(support::plate_path()));
}

class Painting : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { plate = new Image(load_image(support::plate_path())); }
    static void TearDownTestSuite() { delete plate; }
    static Image* plate;

    static double luma(int x, int y) {
        const Rgba c = unpack(plate->at(x, y));
        return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    }
    // Mean luma over a band of rows and columns given as fractions.
    static double mean_luma(double u0, double u1, double v0, double v1) {
        const int W = plate->width(), H = plate->height();
        double sum = 0;
        long n = 0;
        for (int y = int(v0 * H); y < int(v1 * H); y += 2)
            for (int x = int(u0 * W); x < int(u1 * W); x += 2, ++n) sum += luma(x, y);
        return sum / n;
    }
    // Mean absolute luma difference between pixels two columns apart, over a band of rows.
    static double detail(double v0, double v1) {
        const int W = plate->width(), H = plate->height();
        double sum = 0;
        long n = 0;
        for (int y = int(v0 * H); y < int(v1 * H); ++y)
            for (int x = 0; x + 2 < W; x += 3, ++n) sum += std::abs(luma(x + 2, y) - luma(x, y));
        return sum / n;
    }
};
Image* Painting::plate = nullptr;

TEST_F(Painting, IsAnOpaque4KLandscape) {
    EXPECT_EQ(plate->width(), 3840);
    EXPECT_EQ(plate->height(), 2160);
    EXPECT_FALSE(plate->has_alpha());
}

TEST_F(Painting, StormAboveIsDarkerThanTheBreak) {
    const double storm = mean_luma(0.0, 1.0, 0.0, 0.08);
    const double sides = std::min(mean_luma(0.0, 0.08, 0.0, 0.3), mean_luma(0.92, 1.0, 0.0, 0.3));
    const double brk = mean_luma(0.35, 0.6, 0.2, 0.35);
    RecordProperty("storm", std::to_string(storm));
    RecordProperty("break", std::to_string(brk));
    EXPECT_LT(storm * 2, brk);
    EXPECT_LT(sides * 2, brk);
}

TEST_F(Painting, HorizonLineLiesInTheMesaBand) {
    // The row with the strongest change of mean luma to the row below.
    const int H = plate->height(), W = plate->width();
    std::vector<double> row(H);
    for (int y = 0; y < H; ++y) {
        double s = 0;
        for (int x = 0; x < W; x += 4) s += luma(x, y);
        row[y] = s / (W / 4);
    }
    int best = 0;
    double strongest = 0;
    for (int y = int(0.3 * H); y + 4 < int(0.7 * H); ++y) {
        const double g = std::abs(row[y + 4] - row[y]);
        if (g > strongest) strongest = g, best = y;
    }
    RecordProperty("horizon_row_fraction", std::to_string(double(best) / H));
    EXPECT_GE(best, int(0.42 * H));
    EXPECT_LE(best, int(0.52 * H));
}

TEST_F(Painting, ForegroundHasFarMoreDetailThanTheSky) {
    const double fg = detail(0.84, 1.0), sky = detail(0.05, 0.4);
    RecordProperty("foreground_detail", std::to_string(fg));
    RecordProperty("sky_detail", std::to_string(sky));
    EXPECT_GT(fg, 4 * sky) << fg << " vs " << sky;
}

TEST_F(Painting, LeavesHeadroomForTheLights) {
    int clipped = 0;
    for (int y = 0; y < plate->height(); y += 2)
        for (int x = 0; x < plate->width(); x += 2) {
            const Rgba c = unpack(plate->at(x, y));
            clipped += c.r == 255 || c.g == 255 || c.b == 255;
        }
    EXPECT_EQ(clipped, 0);
}

}  // namespace
}  // namespace morrowfen
