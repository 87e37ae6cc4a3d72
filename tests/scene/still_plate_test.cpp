// The backdrop: the cover crop, the canvas and the search for the painting.
#include "scene/still_plate.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/system.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

struct CropCase {
    int pw, ph, w, h;
    Crop want;
};

std::string label(const CropCase& c) {
    return support::format("%dx%d at %dx%d", c.pw, c.ph, c.w, c.h);
}
void PrintTo(const CropCase& c, std::ostream* os) {
    *os << label(c) << ": " << c.want.vw << "x" << c.want.vh << " from " << c.want.cx << ","
        << c.want.cy;
}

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
                      CropCase{3840, 2160, 1100, 640, {1187, 668, 29, 0}}),
    support::ByLabel{});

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

TEST(StillPlate, PaintingOfTheCanvasSizeIsCopiedUnscaled) {
    // 128 x 78 is the canvas of a 100 x 50 screen: the cover scale is exactly 1.
    const Image painting = support::gradient(128, 78);
    const StillPlate plate(painting, 100, 50);
    EXPECT_TRUE(plate.canvas() == painting);
}

struct AspectCase {
    const char* name;
    int pw, ph, w, h;
};

// The painting's pixel (x, y): a colour that says where it lies, so that the canvas shows
// which part of the painting was cropped.
std::uint32_t where(int x, int y) {
    return pack({std::uint8_t(x * 255 / 16384), std::uint8_t(y * 255 / 20000), 128, 255});
}

class ExtremeAspect : public ::testing::TestWithParam<AspectCase> {};

TEST_P(ExtremeAspect, CanvasIsTheCentreOfThePaintingScaled) {
    const AspectCase c = GetParam();
    Image painting(c.pw, c.ph, false);
    for (int y = 0; y < c.ph; ++y)
        for (int x = 0; x < c.pw; ++x) painting.at(x, y) = where(x, y);
    const StillPlate plate(painting, c.w, c.h);
    const Image& canvas = plate.canvas();
    ASSERT_EQ(canvas.width(), c.w + 28);
    ASSERT_EQ(canvas.height(), c.h + 28);
    // The centre of the canvas shows the centre of the painting, its corners the parts of the
    // painting that cover them: within a pixel of the painting, on the side the crop keeps.
    const Crop crop = cover_crop(c.pw, c.ph, c.w + 28, c.h + 28);
    for (auto [cx, cy] :
         {std::pair{0, 0}, {c.w + 27, c.h + 27}, {(c.w + 28) / 2, (c.h + 28) / 2}}) {
        const double px = (crop.cx + cx + 0.5) * c.pw / double(crop.vw) - 0.5;
        const double py = (crop.cy + cy + 0.5) * c.ph / double(crop.vh) - 0.5;
        const Rgba got = unpack(canvas.at(cx, cy));
        const Rgba lo = unpack(where(std::max(0, int(px) - 1), std::max(0, int(py) - 1)));
        const Rgba hi =
            unpack(where(std::min(c.pw - 1, int(px) + 2), std::min(c.ph - 1, int(py) + 2)));
        EXPECT_GE(got.r + 1, lo.r) << c.name << " at " << cx << "," << cy;
        EXPECT_LE(got.r, hi.r + 1) << c.name << " at " << cx << "," << cy;
        EXPECT_GE(got.g + 1, lo.g) << c.name << " at " << cx << "," << cy;
        EXPECT_LE(got.g, hi.g + 1) << c.name << " at " << cx << "," << cy;
        EXPECT_EQ(got.b, 128);
    }
}

INSTANTIATE_TEST_SUITE_P(Paintings, ExtremeAspect,
                         ::testing::Values(AspectCase{"strip_4000x8", 4000, 8, 1920, 1080},
                                           AspectCase{"strip_16384x32", 16384, 32, 1920, 1080},
                                           AspectCase{"needle_1x20000", 1, 20000, 64, 36},
                                           AspectCase{"column_3x20000", 3, 20000, 1920, 1080}),
                         [](const auto& info) { return std::string(info.param.name); });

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
