// The built program run as a process, without a display.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

namespace fs = std::filesystem;
using support::EnvChanges;
using support::run;
using support::TempDir;

// No display of any kind reachable, and a video driver that cannot start.
const EnvChanges NO_DISPLAY = support::headless("no-such-driver");
const EnvChanges DUMMY = support::headless("dummy");

const std::string VERSION_LINE = "Morrowfen " MORROWFEN_VERSION " \xe2\x80\x94 641 Software\n";

// A copy of the program (not a link: it looks beside its real file) in a directory of its own.
std::string lone_copy(const TempDir& dir) {
    const std::string exe = dir / "morrowfen";
    fs::copy_file(support::program_path(), exe);
    return exe;
}

class VersionLine : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(VersionLine, PrintsExactlyTheLineWithoutOpeningADisplay) {
    std::vector<std::string> argv{support::program_path()};
    argv.insert(argv.end(), GetParam().begin(), GetParam().end());
    const auto o = run(argv, NO_DISPLAY);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, VERSION_LINE);
    EXPECT_EQ(o.err, "");
}

INSTANTIATE_TEST_SUITE_P(Forms, VersionLine,
                         ::testing::Values(std::vector<std::string>{"--version"},
                                           std::vector<std::string>{"--VERSION"},
                                           std::vector<std::string>{"--vErSiOn", "--windowed"},
                                           std::vector<std::string>{"--windowed", "--version"},
                                           std::vector<std::string>{"stray", "--Version", "-x"}));

TEST(VersionLine, NeedsNoPainting) {
    TempDir dir;
    const auto o = run({lone_copy(dir), "--version"}, NO_DISPLAY);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, VERSION_LINE);
}

class MissingPainting : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(MissingPainting, ReportsItsOwnMessageAndStatusOne) {
    TempDir dir;
    std::vector<std::string> argv{lone_copy(dir)};
    argv.insert(argv.end(), GetParam().begin(), GetParam().end());
    const auto o = run(argv, DUMMY, 60, dir.path());
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "plate.png not found beside the program\n");
    EXPECT_EQ(o.out, "");
}

INSTANTIATE_TEST_SUITE_P(Modes, MissingPainting,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--windowed"},
                                           std::vector<std::string>{"--capture", "frames"}));

TEST(MissingPainting, DanglingLinkCountsAsNoPainting) {
    TempDir dir;
    const std::string exe = lone_copy(dir);
    fs::create_symlink(dir / "gone.png", dir / "plate.png");
    const auto o = run({exe, "--windowed"}, DUMMY);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "plate.png not found beside the program\n");
}

TEST(UnreadablePainting, DirectoryGivesTheReadersDiagnostic) {
    TempDir dir;
    const std::string exe = lone_copy(dir);
    fs::create_directory(dir / "plate.png");
    const auto o = run({exe, "--windowed"}, DUMMY);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("plate.png"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("not found beside"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.back(), '\n');
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line";
    EXPECT_EQ(o.out, "");
}

TEST(UnreadablePainting, LinkedProgramLooksBesideItsRealFile) {
    // A link to the program elsewhere finds the painting beside the real program.
    TempDir dir;
    fs::create_symlink(support::program_path(), dir / "morrowfen");
    const auto o = run({dir / "morrowfen", "--capture", dir / "out", "160x90", "0"}, DUMMY);
    EXPECT_EQ(o.status, 0) << o.err;
}

class NoDisplay : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(NoDisplay, SaverGivesTheDisplaysDiagnostic) {
    std::vector<std::string> argv{support::program_path()};
    argv.insert(argv.end(), GetParam().begin(), GetParam().end());
    const auto o = run(argv, NO_DISPLAY);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("display"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line";
    EXPECT_EQ(o.out, "");
}

INSTANTIATE_TEST_SUITE_P(Modes, NoDisplay,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--windowed"}));

}  // namespace
}  // namespace morrowfen
