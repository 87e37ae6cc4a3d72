// Signals the saver gets from the programs that run it: xsecurelock's SIGUSR1 (a reset request
// when its password prompt closes) leaves it drawing, on X11 and on Wayland alike; SIGTERM then
// ends it with status 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "tests/support/compositor.hpp"
#include "tests/support/process.hpp"
#include "tests/support/xserver.hpp"

namespace morrowfen {
namespace {

using support::Child;
using support::Xvfb;

// Where the saver draws: a window of its own, or one that the test makes as a daemon would.
struct Mode {
    const char* name;
    bool embedded;
};

void PrintTo(const Mode& m, std::ostream* os) {
    *os << m.name;
}

// Whether two pictures differ in the colour of a pixel of their top `rows` rows.
bool differ(const Image& a, const Image& b, int rows) {
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < a.width(); ++i)
            if ((a.at(i, j) ^ b.at(i, j)) & 0xffffff) return true;
    return false;
}

// Waits until a picture taken by `grab` differs from the first one in its top `rows` rows:
// the saver drew a new frame there.
template <class Grab>
bool changes(Grab grab, int rows, double timeout) {
    const Image before = grab();
    const double until = support::now_seconds() + timeout;
    while (support::now_seconds() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (differ(grab(), before, rows)) return true;
    }
    return false;
}

// The saver draws new frames (in the top `rows` rows of what `grab` takes) before and after a
// SIGUSR1, is still running, and then ends with status 0 and nothing on stderr on SIGTERM.
template <class Grab>
void drawing_goes_on_through_a_reset(Grab grab, int rows, Child& saver) {
    ASSERT_TRUE(changes(grab, rows, 20)) << "no new frame before the signal";

    saver.signal(SIGUSR1);
    EXPECT_TRUE(changes(grab, rows, 20)) << "no new frame after SIGUSR1";
    ASSERT_TRUE(saver.running()) << saver.err();

    saver.signal(SIGTERM);
    const auto o = saver.wait(20);
    ASSERT_TRUE(o) << "still running after SIGTERM";
    EXPECT_EQ(o->signal, 0);
    EXPECT_EQ(o->status, 0);
    EXPECT_EQ(o->err, "");
}

class ResetSignal : public ::testing::TestWithParam<Mode> {};

TEST_P(ResetSignal, SigusrOneLeavesTheSaverDrawingAndSigtermEndsItCleanly) {
    Xvfb x(1280, 800);
    auto env = x.env();
    std::vector<std::string> argv{support::program_path()};
    int wx = 60, wy = 40, w = 1100, h = 640;
    if (GetParam().embedded) {
        wx = 100, wy = 50, w = 640, h = 400;
        env["XSCREENSAVER_WINDOW"] = std::to_string(x.create_window(wx, wy, w, h));
        argv.push_back("--root");
    } else {
        argv.push_back("--windowed");
    }
    Child saver(argv, env);
    ASSERT_TRUE(x.wait_drawn(wx + w / 2, wy + h / 2)) << saver.err();
    // The upper half holds the breathing shafts of light: it changes from frame to frame.
    drawing_goes_on_through_a_reset([&] { return x.grab(wx, wy, w, h / 2); }, h / 2, saver);
}

INSTANTIATE_TEST_SUITE_P(SaverModes, ResetSignal,
                         ::testing::Values(Mode{"Windowed", false}, Mode{"Embedded", true}),
                         [](const ::testing::TestParamInfo<Mode>& i) {
                             return std::string(i.param.name);
                         });

// The fullscreen saver on a Wayland compositor, on its own surfaces.
TEST(ResetSignal, SigusrOneLeavesTheWaylandSaverDrawing) {
    for (const char* p : {"sway", "swaymsg", "grim"})
        if (!support::have_program(p)) GTEST_SKIP() << p << " is not installed";
    support::Sway sway(640, 480);
    Child saver({support::program_path()}, sway.env());
    auto shot = [&] { return sway.screenshot("HEADLESS-1"); };
    // The first frame: the painting's pale sky where the screen was black.
    const double until = support::now_seconds() + 30;
    bool shown = false;
    while (!shown && support::now_seconds() < until && saver.running()) {
        const Image s = shot();
        shown = s.width() > 0 && (s.at(s.width() / 2, s.height() / 4) & 0xffffff) != 0;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(shown) << saver.err() << sway.log();
    drawing_goes_on_through_a_reset(shot, 240, saver);
}

}  // namespace
}  // namespace morrowfen
