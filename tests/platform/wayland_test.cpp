// The native Wayland saver in compositors started here: sway on its headless backend (layer
// shell, screenshots by grim, keys by wtype, a virtual pointer) and weston on its headless
// backend (xdg shell only). Screenshots are compared with proof frames of the capture mode.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

#include "scene/scene.hpp"
#include "tests/support/compositor.hpp"
#include "tests/support/process.hpp"
#include "tests/support/scripted_compositor.hpp"
#include "tests/support/xserver.hpp"

namespace morrowfen {
namespace {

using support::Child;
using support::Sway;
using support::TempDir;
using support::VirtualPointer;
using support::Weston;

// Bounds for waits, with room for sanitizer builds on a loaded machine.
constexpr double FIRST_FRAME = 30;
constexpr double ENDS = 10;

#define REQUIRE_PROGRAMS(...)           \
    for (const char* p : {__VA_ARGS__}) \
        if (!support::have_program(p)) GTEST_SKIP() << p << " is not installed";

void sleep_s(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// The capture mode's frame at 2 s for w x h, made once per size.
const Image& capture_at(int w, int h) {
    static std::map<std::pair<int, int>, Image> made;
    auto it = made.find({w, h});
    if (it != made.end()) return it->second;
    TempDir dir;
    const support::Outcome o = support::run({support::program_path(), "--capture", dir / "c",
                                             std::to_string(w) + "x" + std::to_string(h), "2.04"},
                                            support::headless("dummy"), 120);
    if (o.status != 0) throw std::runtime_error("capture failed: " + o.err);
    return made.emplace(std::pair{w, h}, opaque(load_image(dir / "c/frame_2s.png"))).first->second;
}

// Where a frame at w x h shows nothing that moves, whatever its time: above the drifting
// pools and the swaying band, and outside the rectangle of every breathing light.
const std::vector<bool>& still_region(int w, int h) {
    static std::map<std::pair<int, int>, std::vector<bool>> made;
    auto it = made.find({w, h});
    if (it != made.end()) return it->second;
    const Scene scene(w, h);
    int bottom = GrassSway::shear_line(h);
    const int ph = scene.grass().pool().height();
    for (double y : scene.grass().pool_y()) bottom = std::min(bottom, int(y * h - ph / 2) - 1);
    std::vector<bool> still(std::size_t(w) * h, false);
    for (int y = 0; y < std::min(bottom, h); ++y)
        for (int x = 0; x < w; ++x) still[std::size_t(y) * w + x] = true;
    const auto at = scene.rays().placements(0);
    auto clear = [&](const AlphaSprite& spr, int x0, int y0) {
        for (int y = std::max(0, y0); y < std::min(h, y0 + spr.height()); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x0 + spr.width()); ++x)
                still[std::size_t(y) * w + x] = false;
    };
    for (int i = 0; i < 5; ++i) clear(*scene.rays().shafts()[i].spr, at[i].x, at[i].y);
    for (int j = 0; j < 3; ++j) clear(*scene.rays().pools()[j].spr, at[5 + j].x, at[5 + j].y);
    return made.emplace(std::pair{w, h}, std::move(still)).first->second;
}

struct Comparison {
    bool same_size = false;
    long still = 0, still_differing = 0;
    double mean_difference = 255;  // per channel, over the whole frame
};

Comparison compare(const Image& shot, const Image& capture) {
    Comparison c;
    c.same_size = shot.width() == capture.width() && shot.height() == capture.height();
    if (!c.same_size) return c;
    const int w = shot.width(), h = shot.height();
    const std::vector<bool>& still = still_region(w, h);
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba a = unpack(shot.at(x, y)), b = unpack(capture.at(x, y));
            sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            if (!still[std::size_t(y) * w + x]) continue;
            ++c.still;
            c.still_differing += (shot.at(x, y) & 0xffffff) != (capture.at(x, y) & 0xffffff);
        }
    c.mean_difference = sum / (3.0 * w * h);
    return c;
}

// The painting as the capture mode draws it: exactly where nothing moves, and close
// everywhere else (the lights are faint, the grass moves a few pixels).
::testing::AssertionResult shows_capture(const Image& shot, int w, int h) {
    const Comparison c = compare(shot, capture_at(w, h));
    if (!c.same_size)
        return ::testing::AssertionFailure()
               << "shot is " << shot.width() << "x" << shot.height() << ", not " << w << "x" << h;
    if (c.still < long(w) * h / 10)
        return ::testing::AssertionFailure() << "too little still area: " << c.still;
    if (c.still_differing != 0)
        return ::testing::AssertionFailure()
               << c.still_differing << " of " << c.still << " still pixels differ";
    if (c.mean_difference > 6)
        return ::testing::AssertionFailure() << "mean difference " << c.mean_difference;
    return ::testing::AssertionSuccess();
}

// Takes screenshots until `output` shows the capture at w x h, or the time is up.
template <class Shoot>
::testing::AssertionResult comes_to_show_capture(Shoot shoot, int w, int h,
                                                 double timeout = FIRST_FRAME) {
    const double until = support::now_seconds() + timeout;
    ::testing::AssertionResult last = ::testing::AssertionFailure() << "no screenshot";
    while (support::now_seconds() < until) {
        last = shows_capture(shoot(), w, h);
        if (last) return last;
        sleep_s(0.2);
    }
    return last;
}

std::unique_ptr<Child> start_saver(const support::EnvChanges& env,
                                   const support::EnvChanges& extra = {}) {
    support::EnvChanges all = env;
    for (const auto& [k, v] : extra) all[k] = v;
    return std::make_unique<Child>(std::vector<std::string>{support::program_path()}, all);
}

// The saver is still running, and SIGTERM ends it with status 0 and nothing on stderr.
void still_running_then_ends_on_sigterm(Child& saver) {
    EXPECT_TRUE(saver.running()) << saver.err();
    saver.signal(SIGTERM);
    const auto o = saver.wait(ENDS);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->status, 0);
    EXPECT_EQ(o->err, "");
}

struct OutputSpec {
    int w, h;
    double scale;
};

struct LayoutCase {
    std::string name;
    std::vector<OutputSpec> outputs;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class LayerShell : public ::testing::TestWithParam<LayoutCase> {};

// Every output is covered at its own native size: a 2x output gets full native pixels,
// drawn for that size (the exact still area would not survive an upscaled half-size frame).
TEST_P(LayerShell, CoversEveryOutputAtItsOwnSize) {
    REQUIRE_PROGRAMS("sway", "swaymsg", "grim");
    const LayoutCase c = GetParam();
    Sway sway(c.outputs[0].w, c.outputs[0].h);
    std::vector<std::string> names{"HEADLESS-1"};
    if (c.outputs[0].scale != 1) {
        std::ostringstream s;
        s << c.outputs[0].scale;
        sway.msg({"output", "HEADLESS-1", "scale", s.str()});
    }
    for (std::size_t i = 1; i < c.outputs.size(); ++i)
        names.push_back(sway.add_output(c.outputs[i].w, c.outputs[i].h, c.outputs[i].scale));
    auto saver = start_saver(sway.env());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto [w, h, scale] = c.outputs[i];
        EXPECT_TRUE(comes_to_show_capture([&] { return sway.screenshot(names[i]); }, w, h))
            << names[i] << "\n"
            << saver->err();
    }
    still_running_then_ends_on_sigterm(*saver);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayerShell,
    ::testing::Values(LayoutCase{"OneOutput", {{640, 480, 1}}},
                      LayoutCase{"TwoOutputsOfDifferentSizes", {{640, 480, 1}, {1024, 600, 1}}},
                      LayoutCase{"ASecondOutputAtTwiceTheScale", {{480, 320, 1}, {800, 600, 2}}}),
    [](const auto& info) { return info.param.name; });

TEST(LayerShell, AnOutputAddedDuringTheRunIsCovered) {
    REQUIRE_PROGRAMS("sway", "swaymsg", "grim");
    Sway sway(640, 480);
    auto saver = start_saver(sway.env());
    ASSERT_TRUE(comes_to_show_capture([&] { return sway.screenshot("HEADLESS-1"); }, 640, 480))
        << saver->err();
    const std::string added = sway.add_output(720, 400);
    EXPECT_TRUE(comes_to_show_capture([&] { return sway.screenshot(added); }, 720, 400))
        << saver->err();
    // The first output goes on showing the painting.
    EXPECT_TRUE(shows_capture(sway.screenshot("HEADLESS-1"), 640, 480));
    EXPECT_TRUE(saver->running());
}

// How a person wakes the screen.
struct WakeCase {
    std::string name;
    void (*act)(Sway&, VirtualPointer&);
};

void PrintTo(const WakeCase& c, std::ostream* os) {
    *os << c.name;
}

class Wake : public ::testing::TestWithParam<WakeCase> {};

TEST_P(Wake, EndsTheRunWithStatusZero) {
    REQUIRE_PROGRAMS("sway", "swaymsg", "grim", "wtype");
    Sway sway(640, 480);
    VirtualPointer pointer(sway.env());
    pointer.move(300, 200);
    auto saver = start_saver(sway.env());
    ASSERT_TRUE(comes_to_show_capture([&] { return sway.screenshot("HEADLESS-1"); }, 640, 480))
        << saver->err();
    sleep_s(1.0);  // past the grace time
    ASSERT_TRUE(saver->running()) << saver->err();
    GetParam().act(sway, pointer);
    const auto o = saver->wait(ENDS);
    ASSERT_TRUE(o) << "still running";
    EXPECT_EQ(o->status, 0);
    EXPECT_EQ(o->err, "");
    EXPECT_EQ(o->out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Input, Wake,
    ::testing::Values(WakeCase{"Key", [](Sway& s, VirtualPointer&) { s.key(); }},
                      WakeCase{"Button", [](Sway&, VirtualPointer& p) { p.click(); }},
                      WakeCase{"Wheel", [](Sway&, VirtualPointer& p) { p.wheel(); }},
                      WakeCase{"MotionOfSevenPixels",
                               [](Sway&, VirtualPointer& p) {
                                   p.move(2, 2);  // sets the anchor
                                   sleep_s(0.3);
                                   p.move(7, 0);
                               }}),
    [](const auto& info) { return info.param.name; });

TEST(Wake, MotionWithinSixPixelsOrDuringTheGraceTimeEndsNothing) {
    REQUIRE_PROGRAMS("sway", "swaymsg", "grim");
    Sway sway(640, 480);
    VirtualPointer pointer(sway.env());
    pointer.move(300, 200);
    auto saver = start_saver(sway.env());
    // Far moves at the start come before the connection or within the grace time.
    for (int i = 0; i < 5; ++i) {
        pointer.move(40, 30);
        pointer.move(-40, -30);
    }
    ASSERT_TRUE(comes_to_show_capture([&] { return sway.screenshot("HEADLESS-1"); }, 640, 480))
        << saver->err();
    sleep_s(1.0);
    pointer.move(1, 1);  // the anchor
    sleep_s(0.3);
    pointer.move(6, -6);  // 6 px on both axes from it
    sleep_s(1.0);
    EXPECT_TRUE(saver->running()) << saver->err();
    pointer.move(0, 7);  // now 1 px below the anchor, 6 px to its right: still within
    sleep_s(0.5);
    EXPECT_TRUE(saver->running());
    pointer.move(1, 0);  // 7 px to the right
    const auto o = saver->wait(ENDS);
    ASSERT_TRUE(o) << "still running after a 7 px move";
    EXPECT_EQ(o->status, 0);
}

class StopSignal : public ::testing::TestWithParam<int> {};

// No input device at all (a seat without capabilities) is no error: only signals end the run.
TEST_P(StopSignal, EndsTheRunAtOnceWithStatusZero) {
    REQUIRE_PROGRAMS("sway", "swaymsg", "grim");
    Sway sway(640, 480);
    auto saver = start_saver(sway.env());
    ASSERT_TRUE(comes_to_show_capture([&] { return sway.screenshot("HEADLESS-1"); }, 640, 480))
        << saver->err();
    sleep_s(1.5);
    ASSERT_TRUE(saver->running()) << saver->err();
    saver->signal(GetParam());
    const double sent = support::now_seconds();
    const auto o = saver->wait(ENDS);
    ASSERT_TRUE(o);
    EXPECT_LT(support::now_seconds() - sent, 5.0);
    EXPECT_EQ(o->status, 0);
    EXPECT_EQ(o->err, "");
}

INSTANTIATE_TEST_SUITE_P(StopSignals, StopSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Int"; });

// One surface's requests and events, read from libwayland's debug log.
struct SurfaceLog {
    std::string output;
    long commits = 0, damaged = 0, whole_commits = 0;
    long waited = 0;  // commits made while the previous frame callback was not yet done
    int w = 0, h = 0;
};

std::map<std::string, SurfaceLog> read_debug_log(const std::string& log) {
    std::map<int, std::string> outputs;          // wl_output id to name
    std::map<int, SurfaceLog> surfaces;          // by wl_surface id
    std::map<int, std::pair<int, int>> buffers;  // wl_buffer id to size
    std::map<int, int> awaiting;                 // surface id to its unfinished frame callback
    std::map<int, int> requested;  // surface id to the callback its next commit asks for
    std::map<int, long> damage;    // surface id to the area damaged since its last commit
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t stamp = line.find("] ");
        if (line.empty() || line[0] != '[' || stamp == std::string::npos) continue;
        const char* l = line.c_str() + stamp + 2;
        int a = 0, b = 0, c = 0;
        long x = 0, y = 0, w = 0, h = 0;
        char name[64] = {};
        if (std::sscanf(l, "wl_output@%d.name(\"%63[^\"]", &a, name) == 2) {
            outputs[a] = name;
        } else if (std::sscanf(l,
                               " -> zwlr_layer_shell_v1@%*d.get_layer_surface(new id "
                               "zwlr_layer_surface_v1@%*d, wl_surface@%d, wl_output@%d",
                               &a, &b) == 2) {
            surfaces[a].output = outputs[b];
        } else if (std::sscanf(l,
                               " -> wl_shm_pool@%*d.create_buffer(new id wl_buffer@%d, 0, %d, %d",
                               &a, &b, &c) == 3) {
            buffers[a] = {b, c};
        } else if (std::sscanf(l, " -> wl_surface@%d.attach(wl_buffer@%d", &a, &b) == 2) {
            std::tie(surfaces[a].w, surfaces[a].h) = buffers[b];
        } else if (std::sscanf(l, " -> wl_surface@%d.damage_buffer(%ld, %ld, %ld, %ld)", &a, &x, &y,
                               &w, &h) == 5) {
            damage[a] += w * h;
        } else if (std::sscanf(l, " -> wl_surface@%d.frame(new id wl_callback@%d)", &a, &b) == 2) {
            requested[a] = b;
        } else if (std::sscanf(l, " -> wl_surface@%d.commi%c", &a, name) == 2 && name[0] == 't') {
            if (!damage.count(a)) continue;  // the first commit, before any buffer
            SurfaceLog& s = surfaces[a];
            ++s.commits;
            s.damaged += damage[a];
            if (damage[a] >= long(s.w) * s.h) ++s.whole_commits;
            damage.erase(a);
            if (awaiting.count(a)) ++s.waited;
            if (requested.count(a)) {
                awaiting[a] = requested[a];
                requested.erase(a);
            }
        } else if (std::sscanf(l, "wl_callback@%d.done(", &a) == 1) {
            // Callback ids are reused once done, so a done clears the surface that awaits it.
            for (auto it = awaiting.begin(); it != awaiting.end(); ++it)
                if (it->second == a) {
                    awaiting.erase(it);
                    break;
                }
        }
    }
    std::map<std::string, SurfaceLog> by_output;
    for (const auto& [id, s] : surfaces) by_output[s.output] = s;
    return by_output;
}

// Read from the requests the saver sends: every commit waits for the previous frame
// callback, comes at most 30 times a second, and damages only part of the surface, except
// the cover and the first painted frame.
TEST(Commits, ArePacedByFrameCallbacksAndDamageOnlyWhatChanged) {
    REQUIRE_PROGRAMS("sway", "swaymsg", "grim");
    Sway sway(640, 480);
    const std::string second = sway.add_output(800, 600);
    auto saver = start_saver(sway.env(), {{"WAYLAND_DEBUG", "client"}});
    ASSERT_TRUE(comes_to_show_capture([&] { return sway.screenshot(second); }, 800, 600));
    const double started = support::now_seconds();
    sleep_s(4);
    saver->signal(SIGTERM);
    const auto o = saver->wait(ENDS);
    ASSERT_TRUE(o);
    const double ran = o->seconds;
    const auto surfaces = read_debug_log(o->err);
    ASSERT_EQ(surfaces.size(), 2u);
    for (const auto& [name, s] : surfaces) {
        SCOPED_TRACE(name);
        EXPECT_EQ(s.w * s.h, name == second ? 800 * 600 : 640 * 480);
        EXPECT_EQ(s.waited, 0) << "commits before the previous frame was done";
        EXPECT_GT(s.commits, 20) << "frames while it ran " << support::now_seconds() - started;
        EXPECT_LE(s.commits, ran * 30 + 2);
        // The cover, the first painted frame, and the odd frame whose lights span it all.
        EXPECT_LE(s.whole_commits, 2 + s.commits / 10);
        EXPECT_LT(double(s.damaged), 0.5 * double(s.commits) * s.w * s.h);
    }
}

// The commits the saver has sent so far, from libwayland's debug log on its stderr.
long commits_so_far(const Child& saver) {
    std::istringstream lines(saver.err());
    long n = 0;
    for (std::string line; std::getline(lines, line);)
        n += line.find(" -> wl_surface@") != std::string::npos && line.ends_with(".commit()");
    return n;
}

// An output that is not shown gets no frame callbacks, and no frames: once weston has put its
// idle output to sleep the saver commits nothing more, and goes on running.
TEST(Commits, StopWhileTheCompositorSendsNoFrameCallbacks) {
    REQUIRE_PROGRAMS("weston");
    Weston weston(640, 480, 8);  // long enough for frames first, even under sanitizers
    auto saver = start_saver(weston.env(), {{"WAYLAND_DEBUG", "client"}});
    // Frames until the output sleeps: the count stops growing for 2 s.
    const double until = support::now_seconds() + 60;
    long seen = commits_so_far(*saver), at_rest = -1;
    double since = support::now_seconds();
    while (support::now_seconds() < until && saver->running()) {
        sleep_s(0.25);
        const long now = commits_so_far(*saver);
        if (now != seen) {
            seen = now;
            since = support::now_seconds();
        } else if (support::now_seconds() - since > 2) {
            at_rest = now;
            break;
        }
    }
    ASSERT_GE(at_rest, 10) << "frames before the output slept\n" << weston.log();
    sleep_s(3);
    EXPECT_EQ(commits_so_far(*saver), at_rest) << "frames drawn without frame callbacks";
    ASSERT_TRUE(saver->running());
    saver->signal(SIGTERM);
    const auto o = saver->wait(ENDS);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->status, 0);
}

// Polls `what` until it holds, or the time is up.
template <class Condition>
bool comes_true(Condition what, double timeout = FIRST_FRAME) {
    const double until = support::now_seconds() + timeout;
    while (!what()) {
        if (support::now_seconds() > until) return false;
        sleep_s(0.1);
    }
    return true;
}

// Outputs withdrawn during the run, and outputs that are not shown, on a compositor of the
// tests' own: the headless compositors can do neither.
class ScriptedOutputs : public ::testing::Test {
  protected:
    void SetUp() override {
        compositor.add_output("LEFT", 320, 200);
        compositor.add_output("RIGHT", 256, 160);
        saver = start_saver(compositor.env());
        ASSERT_TRUE(drawing("LEFT") && drawing("RIGHT")) << saver->err();
    }

    // The output's surface commits frames: ten more within the bound.
    bool drawing(const std::string& name) {
        const long before = compositor.seen(name).commits;
        return comes_true([&] { return compositor.seen(name).commits >= before + 10; });
    }

    support::ScriptedCompositor compositor;
    std::unique_ptr<Child> saver;
};

TEST_F(ScriptedOutputs, ARemovedOutputLosesItsSurfaceAndAnOutputAddedLaterIsCovered) {
    compositor.remove_output("RIGHT");
    ASSERT_TRUE(comes_true([&] { return !compositor.seen("RIGHT").surface; }, ENDS))
        << "the withdrawn output's surface stayed";
    const long at_removal = compositor.seen("RIGHT").commits;
    EXPECT_TRUE(drawing("LEFT"));
    EXPECT_EQ(compositor.seen("RIGHT").commits, at_removal);
    ASSERT_TRUE(saver->running()) << saver->err();
    // A monitor plugged in again comes back as a new output.
    compositor.add_output("RIGHT-AGAIN", 288, 180);
    EXPECT_TRUE(drawing("RIGHT-AGAIN"));
    const auto again = compositor.seen("RIGHT-AGAIN");
    EXPECT_EQ(again.w, 288);
    EXPECT_EQ(again.h, 180);
    EXPECT_TRUE(drawing("LEFT"));
    still_running_then_ends_on_sigterm(*saver);
}

TEST_F(ScriptedOutputs, AnOutputThatIsNotShownIsNotDrawnUntilItIsShownAgain) {
    compositor.hold_frames("RIGHT", true);
    sleep_s(0.5);  // a frame committed before the hold still waits for its callback
    const long hidden = compositor.seen("RIGHT").commits;
    EXPECT_TRUE(drawing("LEFT"));
    EXPECT_EQ(compositor.seen("RIGHT").commits, hidden) << "drawn while not shown";
    compositor.hold_frames("RIGHT", false);
    EXPECT_TRUE(drawing("RIGHT"));
    EXPECT_TRUE(drawing("LEFT"));
    still_running_then_ends_on_sigterm(*saver);
}

TEST(XdgFallback, WestonShowsItFullscreen) {
    REQUIRE_PROGRAMS("weston", "weston-screenshooter");
    Weston weston(640, 480);
    auto saver = start_saver(weston.env());
    EXPECT_TRUE(comes_to_show_capture([&] { return weston.screenshot(); }, 640, 480))
        << saver->err() << "\n"
        << weston.log();
    still_running_then_ends_on_sigterm(*saver);
}

// No compositor behind WAYLAND_DISPLAY: one line and status 1, and no other driver tried.
TEST(NativeWayland, NoCompositorIsOneLineAndStatusOne) {
    TempDir run;
    const support::Outcome o = support::run({support::program_path()},
                                            {{"XDG_RUNTIME_DIR", run.path()},
                                             {"WAYLAND_DISPLAY", "wayland-nothing"},
                                             {"WAYLAND_SOCKET", std::nullopt},
                                             {"DISPLAY", std::nullopt},
                                             {"SDL_VIDEODRIVER", std::nullopt}},
                                            30);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find("cannot connect to the Wayland compositor at wayland-nothing"),
              std::string::npos)
        << o.err;
}

// Which way the saver goes when both an X display and a Wayland name are in the environment:
// the Wayland name here leads nowhere, so a window on the X display shows that SDL was used,
// and status 1 that the native surfaces were tried.
struct ChoiceCase {
    std::string name;
    std::vector<std::string> args;
    std::optional<std::string> driver;  // SDL_VIDEODRIVER
    bool native;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class Choice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Choice, OfSurfacesFollowsTheSessionAndTheNamedDriver) {
    const ChoiceCase c = GetParam();
    support::Xvfb x(800, 600);
    TempDir run;
    support::EnvChanges env = x.env();
    env["XDG_RUNTIME_DIR"] = run.path();
    env["WAYLAND_DISPLAY"] = "wayland-nothing";
    env["SDL_VIDEODRIVER"] = c.driver;
    std::vector<std::string> argv{support::program_path()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Child saver(argv, env);
    if (c.native) {
        const auto o = saver.wait(ENDS);
        ASSERT_TRUE(o) << "still running";
        EXPECT_EQ(o->status, 1);
        EXPECT_NE(o->err.find("Wayland compositor"), std::string::npos) << o->err;
        EXPECT_TRUE(x.titled_windows().empty());
    } else {
        EXPECT_TRUE(x.wait_for_window(FIRST_FRAME)) << saver.err();
        saver.signal(SIGTERM);
        const auto o = saver.wait(ENDS);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->status, 0) << o->err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, Choice,
    ::testing::Values(ChoiceCase{"FullscreenOnWaylandIsNative", {}, std::nullopt, true},
                      ChoiceCase{"NamedWaylandDriverIsNative", {}, "wayland", true},
                      ChoiceCase{"WindowedStaysWithSdl", {"--windowed"}, std::nullopt, false},
                      ChoiceCase{"NamedX11DriverStaysWithSdl", {}, "x11", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace morrowfen
