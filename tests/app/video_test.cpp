// The saver modes refuse to run where nothing they draw can be seen.
#include <gtest/gtest.h>

#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

using support::EnvChanges;
using support::TempDir;

// Runs the program once per case in an environment that leads to no usable display, and expects a
// refusal: status 1, one line on the error stream and nothing on standard output. The test lays
// each case's settings over a common base of display variables, so a case lists only what differs
// from that base.
struct InvisibleCase {
    const char* name;
    EnvChanges env;
    std::vector<std::string> args;
};

void PrintTo(const InvisibleCase& c, std::ostream* os) {
    *os << c.name;
}

class Invisible : public ::testing::TestWithParam<InvisibleCase> {};

TEST_P(Invisible, IsRefusedWithOneLineAndStatusOne) {
    const InvisibleCase& c = GetParam();
    // No compositor can be found through a runtime directory of the user's either.
    TempDir runtime;
    EnvChanges env{{"DISPLAY", std::nullopt},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"SDL_VIDEODRIVER", std::nullopt},
                   {"XSCREENSAVER_WINDOW", std::nullopt},
                   {"XDG_RUNTIME_DIR", runtime.path()}};
    // Assignment replaces a base entry of the same name, so no_runtime_directory puts nullopt in
    // place of the temporary directory's path.
    for (const auto& [k, v] : c.env) env[k] = v;
    std::vector<std::string> argv{support::program_path()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto o = support::run(argv, env, 30);
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_EQ(o.err.rfind("cannot open the display: ", 0), 0u) << o.err;
    // Must come before the newline check: on empty text find() gives npos and size() - 1 wraps
    // round to the same value, so that check would pass.
    ASSERT_FALSE(o.err.empty());
    // The first newline must also be the last character, which rules out both a second line and an
    // unfinished one.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
    EXPECT_EQ(o.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Saver, Invisible,
    ::testing::Values(
        InvisibleCase{"no_server_at_display_299", {{"DISPLAY", ":299"}}, {}},
        InvisibleCase{"no_server_windowed", {{"DISPLAY", ":299"}}, {"--windowed"}},
        InvisibleCase{"no_display_variables", {}, {}},
        InvisibleCase{"no_runtime_directory", {{"XDG_RUNTIME_DIR", std::nullopt}}, {}},
        InvisibleCase{"offscreen_driver_named", {{"SDL_VIDEODRIVER", "offscreen"}}, {}},
        InvisibleCase{"dummy_driver_named", {{"SDL_VIDEODRIVER", "dummy"}}, {"--windowed"}},
        InvisibleCase{"embedded_without_a_server",
                      {{"DISPLAY", ":299"}, {"XSCREENSAVER_WINDOW", "0x400001"}},
                      {"--root"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morrowfen
