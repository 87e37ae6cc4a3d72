// The saver in real X servers (Xvfb, and Xephyr for several monitors), driven by xdotool.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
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

// Starts the saver inside private X servers and judges it from outside, by its windows' titles and
// bounds, by pixels grabbed from the screen, and by its exit status and output after input or a
// signal. Most tests go through Running, which returns only once a first frame is visible, so the
// steps after it can count on a painted window. The server has to be declared before Running,
// which keeps a reference to it. Tests with several monitors or changing modes nest a second
// server inside an Xvfb host and poll its window list until a deadline, because windows come and
// go some time after the cause.
const std::string TITLE = "The Morrowfen \xe2\x80\x94 641 Software";

void sleep_s(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// The saver, started and shown in its window.
struct Running {
    Xvfb& x;
    Child child;
    // A snapshot from when the window was first found; later moves and resizes do not update it.
    WindowInfo win;
    // Takes args by value so that the lambda can put the program's path in front of them without
    // touching the caller's list. Either wait running out throws, which fails the test before any
    // of its checks run.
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
    // The top-left corner holds no light and no sway: exactly the cover-cropped backdrop.
    EXPECT_TRUE(support::shows_backdrop(x, 60, 40, 1100, 640, {0, 0, 120, 200}, 10));
    saver.child.signal(SIGTERM);
}

TEST(Saver, WindowedResizedShowsThePaintingAcrossTheNewSize) {
    Xvfb x(1600, 1000);
    Running saver(x, {"--windowed"});
    x.xdotool({"windowsize", std::to_string(saver.win.id), "1400", "900"});
    // The new area is drawn, and it is the backdrop at the new size, not the old one stretched
    // or left black: the top-right corner lies beyond the old window.
    ASSERT_TRUE(x.wait_drawn(60 + 1395, 40 + 895, 20)) << "the new area stays black";
    // Columns 1290 to 1399 of the resized window lie wholly to the right of its old width of 1100.
    EXPECT_TRUE(support::shows_backdrop(x, 60, 40, 1400, 900, {1400 - 110, 0, 110, 200}, 20));
    EXPECT_TRUE(support::shows_backdrop(x, 60, 40, 1400, 900, {0, 0, 120, 200}));
    EXPECT_TRUE(saver.child.running());
    saver.child.signal(SIGTERM);
    // The result is empty if the process outlives the 10 s, so it has to be asserted before it is
    // dereferenced.
    const auto o = saver.child.wait(10);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->status, 0);
    EXPECT_EQ(o->err, "");
}

struct InputCase {
    const char* name;
    std::vector<std::string> xdotool;
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

class Input : public ::testing::TestWithParam<InputCase> {};

TEST_P(Input, EndsTheSaverWithStatusZeroAndNoOutput) {
    Xvfb x(1280, 800);
    Running saver(x, {"--windowed"});
    // Puts the pointer inside the window, which spans (60, 40) to (1160, 680), so that the click
    // cases land on it.
    x.xdotool({"mousemove", "400", "300"});
    sleep_s(0.3);
    x.xdotool(GetParam().xdotool);
    const auto o = saver.child.wait(10);
    ASSERT_TRUE(o) << "still running";
    EXPECT_EQ(o->status, 0);
    EXPECT_EQ(o->err, "");
    EXPECT_EQ(o->out, "");
}

// X reports a wheel turn as a press of button 4, so the wheel and button cases differ only in the
// button number.
INSTANTIATE_TEST_SUITE_P(Kinds, Input,
                         ::testing::Values(InputCase{"key", {"key", "space"}},
                                           InputCase{"wheel", {"click", "4"}},
                                           InputCase{"button", {"click", "1"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Saver, PointerMotionBeyondSixPixelsEndsItAfterTheGraceTime) {
    Xvfb x(1280, 800);
    Running saver(x, {"--windowed"});
    x.xdotool({"mousemove", "300", "300"});
    sleep_s(1.0);                            // past the grace time
    x.xdotool({"mousemove", "302", "302"});  // sets the anchor
    sleep_s(0.3);
    x.xdotool({"mousemove", "308", "296"});  // 6 px on both axes from the anchor
    // Leaves time for a wrong exit to happen before the process is checked. The move was about 8.5
    // px along the diagonal, so surviving it shows that the limit applies to each axis separately.
    sleep_s(0.5);
    EXPECT_TRUE(saver.child.running());
    // From the last position this is only 1 px across and 6 px down; it is the distance from the
    // anchor, 309 - 302 = 7, that exceeds the limit.
    x.xdotool({"mousemove", "309", "302"});  // 7 px
    const auto o = saver.child.wait(3);
    ASSERT_TRUE(o) << "still running after a 7 px move";
    EXPECT_EQ(o->status, 0);
}

TEST(Saver, MotionDuringTheGraceTimeIsIgnored) {
    Xvfb x(1280, 800);
    Running saver(x, {"--windowed"});
    // Both moves must follow Running at once: the clock started with the first frame, and a pause
    // here could carry them past the grace time.
    x.xdotool({"mousemove", "100", "100"});
    x.xdotool({"mousemove", "900", "600"});
    // Outlasts the grace time, so that an exit merely put off until its end would be seen too.
    sleep_s(1.2);
    EXPECT_TRUE(saver.child.running());
    saver.child.signal(SIGTERM);
}

TEST(Saver, FullscreenFillsTheWholeScreen) {
    Xvfb x(1024, 600);
    Running saver(x, {});
    // Asks again instead of using saver.win, whose bounds date from the window's first appearance.
    const auto w = x.wait_for_window(5);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->x, 0);
    EXPECT_EQ(w->y, 0);
    EXPECT_EQ(w->w, 1024);
    EXPECT_EQ(w->h, 600);
    EXPECT_TRUE(support::shows_backdrop(x, 0, 0, 1024, 600, {0, 0, 100, 150}, 10));
    // The bottom-right corner is drawn too: it shows the swaying band, moved at most 3 px.
    const StillPlate plate(1024, 600);
    const std::uint32_t corner = x.grab(1023, 599, 1, 1).at(0, 0) & 0xffffff;
    bool found = false;
    // The sway at the moment of the grab is unknown, so any whole shift from -3 to 3 may match. A
    // shift of 3 to the right brings the plate's pixel for column 1020 to column 1023, hence the
    // subtraction.
    for (int off = -3; off <= 3; ++off)
        found |= corner == (plate.canvas().at(1023 - off + 14, 599 + 14) & 0xffffff);
    EXPECT_TRUE(found);
    saver.child.signal(SIGTERM);
}

TEST(Saver, CoversTheScreenWithBlackBeforeThePaintingIsReady) {
    Xvfb x(2560, 1440);
    // A white desktop, so that black is the saver's and not the server's.
    XSetWindowBackground(x.dpy(), DefaultRootWindow(x.dpy()), WhitePixel(x.dpy(), 0));
    XClearWindow(x.dpy(), DefaultRootWindow(x.dpy()));
    XSync(x.dpy(), False);
    // Started without Running, whose constructor returns only after a frame is drawn, when the
    // black phase is already over.
    Child saver({support::program_path()}, x.env());
    const std::vector<std::pair<int, int>> points{{5, 5}, {1280, 720}, {2550, 1430}, {40, 1400}};
    bool black_first = false, painted = false;
    // Polls without sleeping, since the black phase may be short and a pause could step over it.
    for (const double until = support::now_seconds() + 20;
         !painted && support::now_seconds() < until;) {
        int black = 0, drawn = 0;
        for (auto [px, py] : points) {
            const std::uint32_t c = x.grab(px, py, 1, 1).at(0, 0) & 0xffffff;
            // Pure black counts as the cover and pure white as the bare desktop; any other colour
            // counts as painting. A pass counts only if all four points agree, so a half-covered
            // screen is neither black nor painted.
            black += c == 0;
            drawn += c != 0 && c != 0xffffff;
        }
        if (black == int(points.size()) && !painted) black_first = true;
        painted = drawn == int(points.size());
    }
    ASSERT_TRUE(painted) << saver.err();
    EXPECT_TRUE(black_first) << "the desktop showed until the painting was ready";
    saver.signal(SIGTERM);
    EXPECT_TRUE(saver.wait(10));
}

// Two monitors of different sizes, joined into one desktop as Xinerama does.
const std::vector<Rect> MONITORS{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};

struct MonitorCase {
    const char* name;
    int px, py;  // where the pointer is when the key is pressed
};

void PrintTo(const MonitorCase& c, std::ostream* os) {
    *os << c.name;
}

class Monitors : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(Monitors, EachIsCoveredAtItsOwnSizeAndAKeyOnEitherEndsBoth) {
    // The host has to hold both monitors side by side: 1920 + 1280 = 3200 columns and 1080 rows.
    Xvfb host(3300, 1200);
    support::XServer desktop(host, MONITORS);
    Running saver(desktop, {});
    std::vector<WindowInfo> windows;
    // Running waits for one window only, so the second may still be on its way.
    for (double until = support::now_seconds() + 20;
         windows.size() < 2 && support::now_seconds() < until; sleep_s(0.05))
        windows = desktop.titled_windows();
    ASSERT_EQ(windows.size(), 2u) << saver.child.err();
    // Left to right is also the order of MONITORS, so index i pairs each window with its monitor
    // whatever order the server lists them in.
    std::sort(windows.begin(), windows.end(),
              [](const WindowInfo& a, const WindowInfo& b) { return a.x < b.x; });
    for (std::size_t i = 0; i < 2; ++i) {
        const Rect& m = MONITORS[i];
        EXPECT_EQ((Rect{windows[i].x, windows[i].y, windows[i].w, windows[i].h}), m)
            << "monitor " << i;
        EXPECT_EQ(windows[i].title, TITLE);
        EXPECT_TRUE(support::shows_backdrop(desktop, m.x, m.y, m.w, m.h, {0, 0, 60, 60}, 20))
            << "monitor " << i;
        // The far corner of the sky is drawn for this monitor's size too.
        EXPECT_TRUE(support::shows_backdrop(desktop, m.x, m.y, m.w, m.h, {m.w - 60, 0, 60, 60}))
            << "monitor " << i;
    }
    const MonitorCase& c = GetParam();
    // The pointer's place chooses the monitor: column 960 is on the first, and column 2500 is on
    // the second, which begins at 1920.
    desktop.xdotool({"mousemove", std::to_string(c.px), std::to_string(c.py)});
    sleep_s(0.3);
    desktop.xdotool({"key", "space"});
    const auto o = saver.child.wait(10);
    ASSERT_TRUE(o) << "still running";
    EXPECT_EQ(o->status, 0);
    EXPECT_EQ(o->err, "");
    // A key on one monitor has to take the windows off both.
    EXPECT_TRUE(desktop.titled_windows().empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, Monitors,
                         ::testing::Values(MonitorCase{"key_on_the_first", 960, 540},
                                           MonitorCase{"key_on_the_second", 2500, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

// The saver's windows on `x`, left to right, once there are `n` of them (or after 20 s).
std::vector<WindowInfo> windows_when(support::XServer& x, std::size_t n) {
    std::vector<WindowInfo> windows;
    // Waits for exactly n, so it serves for a window being removed as well as for one being added.
    // On a timeout the caller gets whatever is there and has to check the count itself.
    for (double until = support::now_seconds() + 20;
         windows.size() != n && support::now_seconds() < until; sleep_s(0.05))
        windows = x.titled_windows();
    std::sort(windows.begin(), windows.end(),
              [](const WindowInfo& a, const WindowInfo& b) { return a.x < b.x; });
    return windows;
}

Rect bounds(const WindowInfo& w) {
    return {w.x, w.y, w.w, w.h};
}

TEST(Saver, FollowsAMonitorThatChangesMode) {
    Xvfb host(1700, 1200);
    support::XServer desktop(host, support::XServer::Resizable{1280, 720});
    Running saver(desktop, {});
    ASSERT_EQ(bounds(saver.win), (Rect{0, 0, 1280, 720}));
    ASSERT_TRUE(support::shows_backdrop(desktop, 0, 0, 1280, 720, {1220, 0, 60, 60}, 20));
    // The monitor's new mode: one window over all of it, showing the painting at that size
    // also where the old screen did not reach.
    desktop.xrandr({"-s", "1400x1050"});
    std::vector<WindowInfo> windows;
    // Waits for the bounds as well as the count: one window is there from the start, so
    // windows_when(desktop, 1) would return at once with the old size.
    for (double until = support::now_seconds() + 20; support::now_seconds() < until;
         sleep_s(0.05)) {
        windows = desktop.titled_windows();
        if (windows.size() == 1 && bounds(windows[0]) == Rect{0, 0, 1400, 1050}) break;
    }
    ASSERT_EQ(windows.size(), 1u) << saver.child.err();
    EXPECT_EQ(bounds(windows[0]), (Rect{0, 0, 1400, 1050}));
    // Columns 1340 to 1399 lie beyond the old width of 1280.
    EXPECT_TRUE(support::shows_backdrop(desktop, 0, 0, 1400, 1050, {1340, 0, 60, 60}, 20));
    EXPECT_TRUE(support::shows_backdrop(desktop, 0, 0, 1400, 1050, {0, 0, 60, 60}));
    desktop.xdotool({"key", "space"});
    const auto o = saver.child.wait(10);
    ASSERT_TRUE(o) << "still running";
    EXPECT_EQ(o->status, 0);
    EXPECT_EQ(o->err, "");
}

TEST(Saver, AMonitorAddedGetsAWindowAndOneRemovedLosesIt) {
    Xvfb host(1700, 1200);
    support::XServer desktop(host, support::XServer::Resizable{1280, 720});
    Running saver(desktop, {});
    // The geometry reads width/mm x height/mm + x + y, so this is 400 x 300 pixels at (1000, 0),
    // tied to no output. It overlaps the first monitor from column 1000 to 1279, and the patch
    // checked below lies within that overlap.
    desktop.xrandr({"--setmonitor", "extra", "400/100x300/100+1000+0", "none"});
    std::vector<WindowInfo> windows = windows_when(desktop, 2);
    ASSERT_EQ(windows.size(), 2u) << saver.child.err();
    EXPECT_EQ(bounds(windows[0]), (Rect{0, 0, 1280, 720}));
    EXPECT_EQ(bounds(windows[1]), (Rect{1000, 0, 400, 300}));
    EXPECT_EQ(windows[1].title, TITLE);
    // The new monitor's window, above the other, shows a scene of its own size.
    EXPECT_TRUE(support::shows_backdrop(desktop, 1000, 0, 400, 300, {0, 0, 40, 40}, 20));
    desktop.xrandr({"--delmonitor", "extra"});
    windows = windows_when(desktop, 1);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(bounds(windows[0]), (Rect{0, 0, 1280, 720}));
    // This patch was under the removed window, so the remaining one has to show its own painting
    // there again.
    EXPECT_TRUE(support::shows_backdrop(desktop, 0, 0, 1280, 720, {1000, 0, 60, 60}, 20));
    saver.child.signal(SIGTERM);
    const auto o = saver.child.wait(10);
    ASSERT_TRUE(o) << "still running";
    EXPECT_EQ(o->status, 0);
}

TEST(Saver, WindowedStaysOneWindowOnSeveralMonitors) {
    Xvfb host(3300, 1200);
    support::XServer desktop(host, MONITORS);
    Running saver(desktop, {"--windowed"});
    // Gives a wrongly opened second window time to appear; waiting for a count of one would
    // succeed too early.
    sleep_s(1.0);
    const auto windows = desktop.titled_windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].w, 1100);
    EXPECT_EQ(windows[0].h, 640);
    saver.child.signal(SIGTERM);
    EXPECT_TRUE(saver.child.wait(10));
}

TEST(Saver, SignalsEndItLikeAQuitRequest) {
    // Each signal ends the saver, so each gets a fresh server and process.
    for (int sig : {SIGTERM, SIGINT}) {
        Xvfb x(1280, 800);
        Running saver(x, {"--windowed"});
        sleep_s(0.3);
        saver.child.signal(sig);
        const auto o = saver.child.wait(10);
        ASSERT_TRUE(o) << "signal " << sig;
        EXPECT_EQ(o->status, 0);
        EXPECT_EQ(o->err, "");
    }
}

TEST(Saver, SystemBlankingStillFiresWhileItRuns) {
    Xvfb x(1280, 800);
    Running saver(x, {"--windowed"});
    // Sets the server's own blanking to start after one second without input; the loop below
    // allows about four.
    support::run({"/usr/bin/xset", "s", "1", "1"}, x.env());
    bool on = false;
    for (int i = 0; i < 40 && !on; ++i) {
        sleep_s(0.1);
        on = x.screensaver_on();
    }
    EXPECT_TRUE(on) << "the X screen saver never activated";
    // The server's blanking must not end the saver either.
    EXPECT_TRUE(saver.child.running());
    saver.child.signal(SIGTERM);
}

}  // namespace
}  // namespace morrowfen
