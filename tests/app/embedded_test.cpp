// The saver inside a window of another program's, as xscreensaver and xsecurelock run it.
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
using support::Xvfb;

void sleep_s(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

std::string hex(unsigned long id) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", id);
    return buf;
}

// The server's environment with the daemon's variable naming `win`, as xscreensaver sets it.
support::EnvChanges daemon_env(const Xvfb& x, unsigned long win) {
    auto env = x.env();
    env["XSCREENSAVER_WINDOW"] = hex(win);
    return env;
}

struct Launch {
    const char* name;
    std::vector<std::string> args;  // "ID" stands for the window id
    const char* variable;           // XSCREENSAVER_WINDOW's form: "hex", "dec" or ""
};

void PrintTo(const Launch& l, std::ostream* os) {
    *os << l.name;
}

class Embedded : public ::testing::TestWithParam<Launch> {};

TEST_P(Embedded, DrawsIntoTheWindowThroughInputUntilSigterm) {
    Xvfb x(800, 600);
    const Window win = x.create_window(100, 50, 400, 300);
    auto env = x.env();
    const Launch l = GetParam();
    if (std::string(l.variable) == "hex") env["XSCREENSAVER_WINDOW"] = hex(win);
    if (std::string(l.variable) == "dec") env["XSCREENSAVER_WINDOW"] = std::to_string(win);
    std::vector<std::string> argv{support::program_path()};
    for (const std::string& a : l.args) argv.push_back(a == "ID" ? hex(win) : a);
    Child saver(argv, env);
    ASSERT_TRUE(x.wait_drawn(300, 200)) << l.name << ": " << saver.err();
    // Top-left corner of the window: no light and no sway reach it.
    EXPECT_TRUE(support::shows_backdrop(x, 100, 50, 400, 300, {0, 0, 40, 40}, 10));
    EXPECT_EQ(x.titled_windows().size(), 0u) << "no window of its own";
    // The daemon owns input: nothing of it ends the saver.
    x.xdotool({"mousemove", "200", "200"});
    sleep_s(1.0);
    x.xdotool({"mousemove", "400", "300"});
    x.xdotool({"key", "space"});
    x.xdotool({"click", "1"});
    sleep_s(0.5);
    EXPECT_TRUE(saver.running()) << l.name;
    saver.signal(SIGTERM);
    // Ends at the next frame; the bound leaves room for a sanitizer build on a busy machine.
    const auto o = saver.wait(10);
    ASSERT_TRUE(o) << "still running after SIGTERM";
    EXPECT_EQ(o->status, 0);
    EXPECT_EQ(o->err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Daemons, Embedded,
    ::testing::Values(Launch{"xscreensaver", {"--root"}, "hex"},
                      Launch{"xsecurelock", {"-root"}, "dec"},
                      Launch{"preview", {"--root", "--window-id", "ID"}, ""},
                      Launch{"preview over a stale variable", {"--window-id", "ID"}, "hex"}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(Embedded, StaleIdFailsWithADiagnostic) {
    Xvfb x(640, 480);
    const Window win = x.create_window(0, 0, 100, 100);
    x.destroy_window(win);
    const auto o = support::run({support::program_path(), "--root"}, daemon_env(x, win), 30);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(hex(win)), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
}

TEST(Embedded, UnparseableIdRunsTheStandaloneSaver) {
    Xvfb x(1280, 800);
    auto env = x.env();
    env["XSCREENSAVER_WINDOW"] = "not-a-window";
    Child saver({support::program_path(), "--windowed"}, env);
    const auto w = x.wait_for_window(20);
    ASSERT_TRUE(w) << saver.err();
    EXPECT_EQ(w->w, 1100);
    saver.signal(SIGTERM);
    EXPECT_TRUE(saver.wait(3));
}

TEST(Embedded, FollowsTheWindowsNewSize) {
    Xvfb x(800, 600);
    const Window win = x.create_window(0, 0, 200, 150);
    Child saver({support::program_path(), "--root"}, daemon_env(x, win));
    ASSERT_TRUE(x.wait_drawn(100, 75)) << saver.err();
    x.resize_window(win, 640, 480);
    ASSERT_TRUE(x.wait_drawn(600, 440, 20)) << "the new area is never drawn";
    EXPECT_TRUE(support::shows_backdrop(x, 0, 0, 640, 480, {0, 0, 40, 40}, 10));
    EXPECT_TRUE(support::shows_backdrop(x, 0, 0, 640, 480, {640 - 50, 0, 50, 50}));
    saver.signal(SIGTERM);
    const auto o = saver.wait(10);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->status, 0);
}

TEST(Embedded, ResizeToAnExtremeAspectNeitherStallsNorHoldsOffAStop) {
    Xvfb x(800, 600);
    const Window win = x.create_window(0, 0, 320, 240);
    Child saver({support::program_path(), "--root"}, daemon_env(x, win));
    ASSERT_TRUE(x.wait_drawn(160, 120)) << saver.err();
    // 16384 x 16: the scene for it costs about one canvas of that size, so the first frame at
    // the new size comes soon; then a stop ends the run.
    x.resize_window(win, 16384, 16);
    ASSERT_TRUE(support::shows_backdrop(x, 0, 0, 16384, 16, {700, 0, 90, 2}, 20))
        << "the new size is never drawn";
    saver.signal(SIGTERM);
    auto o = saver.wait(10);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->status, 0);
    EXPECT_EQ(o->err, "");
}

TEST(Embedded, AResizeToAnExtremeAspectDoesNotHoldOffAStop) {
    Xvfb x(800, 600);
    const Window win = x.create_window(0, 0, 320, 240);
    Child saver({support::program_path(), "--root"}, daemon_env(x, win));
    ASSERT_TRUE(x.wait_drawn(160, 120)) << saver.err();
    x.resize_window(win, 16384, 16);
    // Past the moment the new size is seen (within a third of a second), inside what used to
    // be a rebuild of seconds.
    sleep_s(0.6);
    saver.signal(SIGTERM);
    // Building a scene for the whole painting's width at that aspect took seconds; bounded by
    // the canvas, the stop lands long before. (A generous bound: sanitizer builds are slow.)
    const auto o = saver.wait(3);
    ASSERT_TRUE(o) << "the rebuild held off the stop";
    EXPECT_EQ(o->status, 0);
    EXPECT_EQ(o->err, "");
}

struct VanishCase {
    const char* name;
    bool owner_killed;  // the owner's connection closes (the server destroys its windows)
    double after;       // seconds after the first frame
};

void PrintTo(const VanishCase& c, std::ostream* os) {
    *os << c.name;
}

class Vanish : public ::testing::TestWithParam<VanishCase> {};

TEST_P(Vanish, EndsTheRunAtOnceWithStatusZeroAndNoOutput) {
    const VanishCase& c = GetParam();
    Xvfb x(640, 480);
    // The daemon: a client of its own, so that killing it is closing its connection.
    Display* daemon = XOpenDisplay(x.display().c_str());
    ASSERT_TRUE(daemon);
    const Window win =
        XCreateSimpleWindow(daemon, DefaultRootWindow(daemon), 0, 0, 320, 240, 0, 0, 0);
    XMapWindow(daemon, win);
    XSync(daemon, False);
    Child saver({support::program_path(), "--root"}, daemon_env(x, win));
    const bool drawn = x.wait_drawn(160, 120);
    sleep_s(c.after);
    if (c.owner_killed) {
        XCloseDisplay(daemon);
    } else {
        XDestroyWindow(daemon, win);
        XCloseDisplay(daemon);
    }
    ASSERT_TRUE(drawn) << saver.err();
    const auto o = saver.wait(10);
    ASSERT_TRUE(o) << "still running with its window gone";
    EXPECT_EQ(o->status, 0) << o->err;
    EXPECT_EQ(o->err, "");
    EXPECT_EQ(o->out, "");
}

INSTANTIATE_TEST_SUITE_P(Windows, Vanish,
                         ::testing::Values(VanishCase{"destroyed_early", false, 0.6},
                                           VanishCase{"owner_killed_early", true, 0.6},
                                           VanishCase{"owner_killed_later", true, 2.5},
                                           VanishCase{"destroyed_later", false, 4.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Embedded, InputOnlyWindowIsRefusedWithOneLine) {
    Xvfb x(640, 480);
    XSetWindowAttributes attrs{};
    const Window win = XCreateWindow(x.dpy(), DefaultRootWindow(x.dpy()), 0, 0, 300, 200, 0, 0,
                                     InputOnly, CopyFromParent, 0, &attrs);
    XMapWindow(x.dpy(), win);
    XSync(x.dpy(), False);
    const auto o = support::run({support::program_path(), "--root"}, daemon_env(x, win), 30);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(hex(win)), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("input-only"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    EXPECT_EQ(o.out, "");
}

}  // namespace
}  // namespace morrowfen
