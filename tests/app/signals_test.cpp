// Signals the saver gets from the programs that run it: xsecurelock's SIGUSR1 (a reset request
// when its password prompt closes) leaves it drawing; SIGTERM then ends it with status 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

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

// Waits until the pixels of the rectangle differ from `before`: the saver drew a new frame.
bool changes(Xvfb& x, int wx, int wy, int w, int h, double timeout) {
    const Image before = x.grab(wx, wy, w, h);
    const double until = support::now_seconds() + timeout;
    while (support::now_seconds() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Image now = x.grab(wx, wy, w, h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if ((now.at(i, j) ^ before.at(i, j)) & 0xffffff) return true;
    }
    return false;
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
    ASSERT_TRUE(changes(x, wx, wy, w, h / 2, 20)) << "no new frame before the signal";

    saver.signal(SIGUSR1);
    EXPECT_TRUE(changes(x, wx, wy, w, h / 2, 20)) << "no new frame after SIGUSR1";
    ASSERT_TRUE(saver.running()) << saver.err();

    saver.signal(SIGTERM);
    const auto o = saver.wait(20);
    ASSERT_TRUE(o) << "still running after SIGTERM";
    EXPECT_EQ(o->signal, 0);
    EXPECT_EQ(o->status, 0);
    EXPECT_EQ(o->err, "");
}

INSTANTIATE_TEST_SUITE_P(SaverModes, ResetSignal,
                         ::testing::Values(Mode{"Windowed", false}, Mode{"Embedded", true}),
                         [](const ::testing::TestParamInfo<Mode>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace morrowfen
