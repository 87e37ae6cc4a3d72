// The backdrop: the cover crop, the canvas and the search for the painting.
#include "scene/still_plate.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/system.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

struct CropCase {
    int pw, ph, w, h;
    Crop want;
};

class CoverCrop : public ::testing::TestWithParam<CropCase> {};

TEST_P(CoverCrop, ScalesToCoverAndCentresTheCrop) {
    const CropCase c = GetParam();
    const int cw = c.w + 2 * StillPlate::MARGIN, ch = c.h + 2 * StillPlate::MARGIN;
    const Crop got = cover_crop(c.pw, c.ph, cw, ch);
    EXPECT_EQ(got, c.want);
    EXPECT_GE(got.vw, cw);
    EXPECT_GE(got.vh, ch);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, CoverCrop,
    ::testing::Values(CropCase{2400, 1350, 1920, 1080, {1969, 1108, 10, 0}},
                      CropCase{3000, 2000, 1280, 720, {1308, 872, 0, 62}},
                      // 1080 * (748 / 1080) is 747.99...: the canvas must still be covered.
                      CropCase{1920, 1080, 1280, 720, {1329, 748, 10, 0}},
                      CropCase{1308, 748, 1280, 720, {1308, 748, 0, 0}},  // same aspect
                      CropCase{100, 50, 1100, 640, {1336, 668, 104, 0}},  // scaled up
                      CropCase{3840, 2160, 1100, 640, {1187, 668, 29, 0}}));

TEST(CoverCrop, NoShortfallOverManySizes) {
    for (int pw : {1920, 1366, 2400, 3840, 1000, 333})
        for (int ph : {1080, 768, 1350, 2160, 997})
            for (int w = 1; w < 2000; w += 37) {
                const int h = w * 9 / 16 + 1;
                const Crop c = cover_crop(pw, ph, w + 28, h + 28);
                ASSERT_GE(c.vw, w + 28);
                ASSERT_GE(c.vh, h + 28);
                ASSERT_TRUE(c.vw == w + 28 || c.vh == h + 28) << pw << "x" << ph << " " << w;
            }
}

TEST(StillPlate, CanvasHasMarginAndCoversWithAnOpaqueCopy) {
    // A 2:1 painting with a transparent pixel, on a 100 x 50 screen: the canvas is 128 x 78.
    Image painting = support::gradient(256, 128);
    Image with_alpha(256, 128, true);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) with_alpha.at(x, y) = painting.at(x, y) & 0x00ffffffu;
    const StillPlate plate(with_alpha, 100, 50);
    ASSERT_EQ(plate.canvas().width(), 128);
    ASSERT_EQ(plate.canvas().height(), 78);
    EXPECT_FALSE(plate.canvas().has_alpha());
    // Stored colours survive though the painting was fully transparent.
    EXPECT_NE(plate.canvas().at(64, 39) & 0x00ffffffu, 0u);
}

TEST(StillPlate, StepShowsTheCanvasCentreWhateverT) {
    const StillPlate plate(support::gradient(200, 120), 40, 20);
    for (double t : {0.0, 3.5, 1000.0}) {
        Image target(40, 20, false, 0);
        Screen screen(view_of(target));
        plate.step(screen, t);
        screen.finish();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(target.at(x, y), plate.canvas().at(x + 14, y + 14)) << x << "," << y;
    }
}

TEST(FirstExisting, TakesTheFirstCandidateThatExists) {
    namespace fs = std::filesystem;
    support::TempDir a, b;
    support::write_file(b / "plate.png", "b");
    EXPECT_EQ(first_existing({a / "plate.png", b / "plate.png"}), b / "plate.png");
    support::write_file(a / "plate.png", "a");
    EXPECT_EQ(first_existing({a / "plate.png", b / "plate.png"}), a / "plate.png");
    fs::create_directory(a / "dir.png");
    EXPECT_EQ(first_existing({a / "dir.png", b / "plate.png"}), a / "dir.png");
    fs::create_symlink(a / "gone", a / "link.png");
    EXPECT_EQ(first_existing({a / "link.png", b / "plate.png"}), b / "plate.png");
    EXPECT_FALSE(first_existing({a / "none", b / "none"}));
}

TEST(FindPlate, FindsThePaintingBesideTheTests) {
    // The test programs are built beside the painting.
    EXPECT_EQ(find_plate(), program_dir() + "/plate.png");
}

}  // namespace
}  // namespace morrowfen
