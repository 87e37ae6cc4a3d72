// The saver inside a window of another program's, as xscreensaver and xsecurelock run it.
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
using support::Xvfb;

void sleep_s(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

std::string hex(unsigned long id) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", id);
    return buf;
}

// Top-left corner of the window as the backdrop shows it (no light, no sway there).
void expect_backdrop(Xvfb& x, int wx, int wy, int w, int h) {
    const StillPlate plate(w, h);
    const Image shot = x.grab(wx, wy, 40, 40);
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(shot.at(i, j) & 0xffffff, plate.canvas().at(i + 14, j + 14) & 0xffffff)
                << i << "," << j;
}

struct Launch {
    const char* name;
    std::vector<std::string> args;  // "ID" stands for the window id
    const char* variable;           // XSCREENSAVER_WINDOW's form: "hex", "dec" or ""
};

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
    expect_backdrop(x, 100, 50, 400, 300);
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
    const double sent = support::now_seconds();
    const auto o = saver.wait(3);
    ASSERT_TRUE(o);
    EXPECT_LT(support::now_seconds() - sent, 0.5);
    EXPECT_EQ(o->status, 0);
    EXPECT_EQ(o->err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Daemons, Embedded,
    ::testing::Values(Launch{"xscreensaver", {"--root"}, "hex"},
                      Launch{"xsecurelock", {"-root"}, "dec"},
                      Launch{"preview", {"--root", "--window-id", "ID"}, ""},
                      Launch{"preview over a stale variable", {"--window-id", "ID"}, "hex"}));

TEST(Embedded, StaleIdFailsWithADiagnostic) {
    Xvfb x(640, 480);
    const Window win = x.create_window(0, 0, 100, 100);
    x.destroy_window(win);
    auto env = x.env();
    env["XSCREENSAVER_WINDOW"] = hex(win);
    const auto o = support::run({support::program_path(), "--root"}, env, 30);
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
    auto env = x.env();
    env["XSCREENSAVER_WINDOW"] = hex(win);
    Child saver({support::program_path(), "--root"}, env);
    ASSERT_TRUE(x.wait_drawn(100, 75)) << saver.err();
    x.resize_window(win, 640, 480);
    ASSERT_TRUE(x.wait_drawn(600, 440, 10)) << "the new area is never drawn";
    sleep_s(0.5);
    expect_backdrop(x, 0, 0, 640, 480);
    saver.signal(SIGTERM);
    const auto o = saver.wait(3);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->status, 0);
}

}  // namespace
}  // namespace morrowfen
