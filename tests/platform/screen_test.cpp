// Damage tracking: frames drawn only where something changed equal frames drawn whole.
#include "platform/screen.hpp"

#include <gtest/gtest.h>

#include "scene/scene.hpp"
#include "tests/support/fixtures.hpp"

namespace morrowfen {
namespace {

using support::letter_f;

TEST(Screen, DrawsNothingUntilTheFrameEndsThenAll) {
    Image target(8, 9, false, 0xff808080u);
    Screen screen(view_of(target));
    const Image f = letter_f();
    screen.copy(f, 1, 1);
    EXPECT_EQ(target.at(1, 1), 0xff808080u);
    const auto& damage = screen.finish();
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0], (Rect{0, 0, 8, 9}));
    EXPECT_EQ(target.at(2, 2), f.at(1, 1));
}

TEST(Screen, UnchangedFrameDrawsAndReportsNothing) {
    Image target(64, 64, false, 0);
    Screen screen(view_of(target));
    const Image f = letter_f();
    const Image light(10, 10, true, 0x80ffffffu);
    auto frame = [&] {
        screen.copy(f, {0, 0, 5, 7}, 0, 0);
        screen.draw(light, 3, 3, 100);
        return screen.finish();
    };
    frame();
    // Scribble on the target: a frame that changes nothing must not repaint it.
    target.at(4, 4) = 0xff123456u;
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(target.at(4, 4), 0xff123456u);
}

TEST(Screen, ChangedDrawDamagesItsOldAndNewPlaceOnly) {
    Image target(256, 96, false, 0);
    Screen screen(view_of(target));
    const Image backdrop = support::gradient(256, 96);
    const Image light(20, 20, true, 0xffffffffu);
    auto frame = [&](int lx, int opacity) {
        screen.copy(backdrop, 0, 0);
        screen.draw(light, lx, 10, opacity);
        screen.draw(light, 200, 60, 50);
        return screen.finish();
    };
    frame(10, 255);
    const auto damage = frame(100, 255);  // moved from x = 10 to x = 100
    int area = 0;
    for (const Rect& r : damage) area += r.w * r.h;
    EXPECT_LT(area, 256 * 96 / 2);
    // Nothing near the unchanged light at (200, 60) was damaged.
    for (const Rect& r : damage) EXPECT_TRUE(intersect(r, {200, 60, 20, 20}).empty());
    EXPECT_EQ(target.at(15, 15), backdrop.at(15, 15)) << "old place redrawn";
    EXPECT_EQ(target.at(105, 15), 0xffffffffu) << "new place drawn";
    // Opacity 0 draws nothing, and going to it damages the old place.
    frame(100, 0);
    EXPECT_EQ(target.at(105, 15), backdrop.at(105, 15));
}

TEST(Screen, RetargetDrawsTheNextFrameWhole) {
    Image a(16, 16, false, 0), b(16, 16, false, 0);
    Screen screen(view_of(a));
    const Image f = letter_f();
    screen.copy(f, 0, 0);
    screen.finish();
    screen.retarget(view_of(b));
    screen.copy(f, 0, 0);
    const auto& damage = screen.finish();
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0], (Rect{0, 0, 16, 16}));
    EXPECT_EQ(b.at(1, 1), f.at(1, 1));
}

struct SizeCase {
    int w, h;
};

class DamageEqualsFullRedraw : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DamageEqualsFullRedraw, ForSixHundredFramesWithAJumpAndAStall) {
    const auto [w, h] = GetParam();
    const Image painting = support::gradient(255, 143);
    Scene tracked(painting, w, h), full(painting, w, h);
    Image kept(w, h, false, 0);
    Screen screen(view_of(kept));
    for (int i = 0; i < 600; ++i) {
        double t = i / 30.0, dt = 1 / 30.0;
        if (i >= 300) t += 40;    // a jump in t
        if (i % 97 == 0) dt = 0;  // frames that move nothing
        tracked.step(screen, t, dt);
        screen.finish();
        // The same frame drawn whole on a fresh target.
        Image fresh(w, h, false, 0);
        Screen whole(view_of(fresh));
        full.step(whole, t, dt);
        whole.finish();
        ASSERT_TRUE(kept == fresh) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DamageEqualsFullRedraw,
                         ::testing::Values(SizeCase{333, 187}, SizeCase{7, 5},
                                           SizeCase{1280, 720}));

TEST(DamageEqualsFullRedraw, MostFramesRedrawOnlyPartOfTheScreen) {
    const Image painting = support::gradient(255, 143);
    Scene scene(painting, 1280, 720);
    Image kept(1280, 720, false, 0);
    Screen screen(view_of(kept));
    long drawn = 0;
    for (int i = 0; i < 300; ++i) {
        scene.step(screen, i / 30.0, 1 / 30.0);
        for (const Rect& r : screen.finish()) drawn += long(r.w) * r.h;
    }
    EXPECT_LT(drawn, 300L * 1280 * 720 / 2);
}

}  // namespace
}  // namespace morrowfen
