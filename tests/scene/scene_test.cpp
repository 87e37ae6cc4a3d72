// The scene: its layers in their order, and frames that repeat for equal steps.
#include "scene/scene.hpp"

#include <gtest/gtest.h>

#include "tests/support/fixtures.hpp"

namespace morrowfen {
namespace {

Image frame_after(Scene& scene, const std::vector<std::pair<double, double>>& steps, int w, int h) {
    Image target(w, h, false, 0);
    Screen screen(view_of(target));
    for (auto [t, dt] : steps) {
        scene.step(screen, t, dt);
        screen.finish();
    }
    return target;
}

TEST(Scene, TwoScenesWithTheSameStepsDrawTheSameFrames) {
    const Image painting = support::gradient(240, 135);
    Scene a(painting, 160, 90), b(painting, 160, 90);
    std::vector<std::pair<double, double>> steps;
    for (int i = 0; i < 90; ++i) steps.push_back({i / 30.0, 1 / 30.0});
    steps.push_back({50.0, 0.05});  // a stall: t jumps, dt is capped
    steps.push_back({50.0, 0.0});
    EXPECT_EQ(frame_after(a, steps, 160, 90), frame_after(b, steps, 160, 90));
}

TEST(Scene, DrawsBackdropThenLightsThenGrass) {
    const Image painting = support::gradient(240, 135);
    Scene scene(painting, 160, 90);
    Image target(160, 90, false, 0);
    Screen screen(view_of(target));
    scene.step(screen, 2, 0);
    screen.finish();
    const Image& canvas = scene.plate().canvas();
    // Top-left corner: no light reaches it, so it is the backdrop.
    EXPECT_EQ(target.at(0, 0), canvas.at(14, 14));
    // The bottom rows come from the sway's strips of the canvas, drawn last.
    const int y = 89, top = GrassSway::shear_line(90) + (89 - GrassSway::shear_line(90)) / 6 * 6;
    const int off = GrassSway::strip_offset(90, top, 2);
    EXPECT_EQ(target.at(80, y), canvas.at(80 - off + 14, y + 14));
    // Under the brightest shaft, the light shows over the backdrop.
    const auto where = scene.rays().placements(2);
    const int sx = where[2].x + scene.rays().shafts()[2].spr->width() / 2, sy = 20;
    EXPECT_NE(target.at(sx, sy), canvas.at(sx + 14, sy + 14));
}

TEST(Scene, EqualLightsShareOneSprite) {
    const Image painting = support::gradient(240, 135);
    Scene scene(painting, 320, 180);
    const auto& shafts = scene.rays().shafts();
    const auto& pools = scene.rays().pools();
    for (const auto& s : shafts) EXPECT_EQ(s.spr.get(), shafts[0].spr.get());
    for (const auto& p : pools) EXPECT_EQ(p.spr.get(), pools[0].spr.get());
    EXPECT_NE(shafts[0].spr.get(), pools[0].spr.get());
    EXPECT_EQ(shafts[0].spr->width(), 48);
    EXPECT_EQ(pools[0].spr->width(), 108);
}

TEST(Scene, ReadsThePaintingBesideTheProgram) {
    Scene scene(64, 36);
    EXPECT_EQ(scene.plate().canvas().width(), 92);
    EXPECT_EQ(scene.plate().canvas().height(), 64);
}

}  // namespace
}  // namespace morrowfen
