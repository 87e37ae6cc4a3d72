// The saver in a real X server (Xvfb), driven by xdotool.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "scene/still_plate.hpp"
#include "tests/support/process.hpp"
#include "tests/support/xserver.hpp"

namespace morrowfen {
namespace {

using support::Child;
using support::WindowInfo;
using support::Xvfb;

const std::string TITLE = "The Morrowfen \xe2\x80\x94 641 Software";

void sleep_s(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// The saver, started and shown in its window.
struct Running {
    Xvfb& x;
    Child child;
    WindowInfo win;
    Running(Xvfb& x_, std::vector<std::string> args)
        : x(x_),
          child(
              [&] {
                  args.insert(args.begin(), support::program_path());
                  return args;
              }(),
              x_.env()) {
        const auto w = x.wait_for_window(20);
        if (!w) throw std::runtime_error("no window appeared: " + child.err());
        win = *w;
        // The window is black until the first frame is presented, which starts the clock.
        if (!x.wait_drawn(win.x + win.w / 2, win.y + win.h / 2))
            throw std::runtime_error("no frame was drawn");
    }
};

TEST(Saver, WindowedOpens1100x640At60x40WithItsTitleAndThePainting) {
    Xvfb x(1600, 1000);
    Running saver(x, {"--windowed"});
    EXPECT_EQ(saver.win.title, TITLE);
    EXPECT_EQ(saver.win.x, 60);
    EXPECT_EQ(saver.win.y, 40);
    EXPECT_EQ(saver.win.w, 1100);
    EXPECT_EQ(saver.win.h, 640);
    sleep_s(0.5);
    // The top-left corner holds no light and no sway: exactly the cover-cropped backdrop.
    const StillPlate plate(1100, 640);
    const Image shot = x.grab(60, 40, 120, 200);
    for (int y = 0; y < 200; ++y)
        for (int yx = 0; yx < 120; ++yx)
            ASSERT_EQ(shot.at(yx, y) & 0xffffff, plate.canvas().at(yx + 14, y + 14) & 0xffffff)
                << yx << "," << y;
    saver.child.signal(SIGTERM);
}

TEST(Saver, KeyPressEndsItWithinASecond) {
    Xvfb x(1280, 800);
    Running saver(x, {"--windowed"});
    x.xdotool({"mousemove", "400", "300"});
    sleep_s(0.3);
    x.xdotool({"key", "space"});
    const double sent = support::now_seconds();
    const auto o = saver.child.wait(5);
    ASSERT_TRUE(o) << "still running";
    EXPECT_LT(support::now_seconds() - sent, 1.0);
    EXPECT_EQ(o->status, 0);
    EXPECT_EQ(o->err, "");
    EXPECT_EQ(o->out, "");
}

TEST(Saver, WheelAndButtonEndIt) {
    for (const char* b : {"4", "1"}) {
        Xvfb x(1280, 800);
        Running saver(x, {"--windowed"});
        x.xdotool({"mousemove", "400", "300"});
        sleep_s(0.3);
        x.xdotool({"click", b});
        const auto o = saver.child.wait(3);
        ASSERT_TRUE(o) << "button " << b;
        EXPECT_EQ(o->status, 0);
    }
}

TEST(Saver, PointerMotionBeyondSixPixelsEndsItAfterTheGraceTime) {
    Xvfb x(1280, 800);
    Running saver(x, {"--windowed"});
    x.xdotool({"mousemove", "300", "300"});
    sleep_s(1.0);                            // past the grace time
    x.xdotool({"mousemove", "302", "302"});  // sets the anchor
    sleep_s(0.3);
    x.xdotool({"mousemove", "308", "296"});  // 6 px on both axes from the anchor
    sleep_s(0.5);
    EXPECT_TRUE(saver.child.running());
    x.xdotool({"mousemove", "309", "302"});  // 7 px
    const auto o = saver.child.wait(3);
    ASSERT_TRUE(o) << "still running after a 7 px move";
    EXPECT_EQ(o->status, 0);
}

TEST(Saver, MotionDuringTheGraceTimeIsIgnored) {
    Xvfb x(1280, 800);
    Running saver(x, {"--windowed"});
    x.xdotool({"mousemove", "100", "100"});
    x.xdotool({"mousemove", "900", "600"});
    sleep_s(1.2);
    EXPECT_TRUE(saver.child.running());
    saver.child.signal(SIGTERM);
}

TEST(Saver, FullscreenFillsTheWholeScreen) {
    Xvfb x(1024, 600);
    Running saver(x, {});
    sleep_s(0.8);
    const auto w = x.wait_for_window(5);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->x, 0);
    EXPECT_EQ(w->y, 0);
    EXPECT_EQ(w->w, 1024);
    EXPECT_EQ(w->h, 600);
    const StillPlate plate(1024, 600);
    const Image shot = x.grab(0, 0, 100, 150);
    for (int y = 0; y < 150; ++y)
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(shot.at(i, y) & 0xffffff, plate.canvas().at(i + 14, y + 14) & 0xffffff)
                << i << "," << y;
    // The bottom-right corner is drawn too: it shows the swaying band, moved at most 3 px.
    const std::uint32_t corner = x.grab(1023, 599, 1, 1).at(0, 0) & 0xffffff;
    bool found = false;
    for (int off = -3; off <= 3; ++off)
        found |= corner == (plate.canvas().at(1023 - off + 14, 599 + 14) & 0xffffff);
    EXPECT_TRUE(found);
    saver.child.signal(SIGTERM);
}

TEST(Saver, SignalsEndItLikeAQuitRequest) {
    for (int sig : {SIGTERM, SIGINT}) {
        Xvfb x(1280, 800);
        Running saver(x, {"--windowed"});
        sleep_s(0.3);
        saver.child.signal(sig);
        const auto o = saver.child.wait(2);
        ASSERT_TRUE(o) << "signal " << sig;
        EXPECT_EQ(o->status, 0);
        EXPECT_EQ(o->err, "");
    }
}

TEST(Saver, SystemBlankingStillFiresWhileItRuns) {
    Xvfb x(1280, 800);
    Running saver(x, {"--windowed"});
    support::run({"/usr/bin/xset", "s", "1", "1"}, x.env());
    bool on = false;
    for (int i = 0; i < 40 && !on; ++i) {
        sleep_s(0.1);
        on = x.screensaver_on();
    }
    EXPECT_TRUE(on) << "the X screen saver never activated";
    EXPECT_TRUE(saver.child.running());
    saver.child.signal(SIGTERM);
}

}  // namespace
}  // namespace morrowfen
