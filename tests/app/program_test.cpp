// The built program run as a process, without a display.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "tests/support/cases.hpp"
#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

namespace fs = std::filesystem;
using support::EnvChanges;
using support::run;
using support::TempDir;

// No display of any kind reachable, and a video driver that cannot start.
const EnvChanges NO_DISPLAY = support::headless("no-such-driver");
// This driver starts without a screen, so a failure in the tests that use it comes from the
// painting or the output, not from the display.
const EnvChanges DUMMY = support::headless("dummy");

// The bytes are a dash in UTF-8. The space after \x94 matters: a hex escape takes in every hex
// digit that follows, so the 6 would join it. MORROWFEN_VERSION must be a string literal for the
// pieces to be joined.
const std::string VERSION_LINE = "Morrowfen " MORROWFEN_VERSION " \xe2\x80\x94 641 Software\n";

// A copy of the program (not a link: it looks beside its real file) in a directory of its own.
std::string lone_copy(const TempDir& dir) {
    // Nothing but the program is copied, so there is no plate.png in the directory until a test
    // makes one.
    const std::string exe = dir / "morrowfen";
    fs::copy_file(support::program_path(), exe);
    return exe;
}

class VersionLine : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(VersionLine, PrintsExactlyTheLineWithoutOpeningADisplay) {
    std::vector<std::string> argv{support::program_path()};
    argv.insert(argv.end(), GetParam().begin(), GetParam().end());
    // With a driver that cannot start, an attempt to open the display would show up in the status
    // or on standard error.
    const auto o = run(argv, NO_DISPLAY);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, VERSION_LINE);
    EXPECT_EQ(o.err, "");
}

// The option counts in any mix of capitals and at any position, and it wins over other arguments,
// even ones such as "stray" and "-x".
INSTANTIATE_TEST_SUITE_P(Forms, VersionLine,
                         ::testing::Values(std::vector<std::string>{"--version"},
                                           std::vector<std::string>{"--VERSION"},
                                           std::vector<std::string>{"--vErSiOn", "--windowed"},
                                           std::vector<std::string>{"--windowed", "--version"},
                                           std::vector<std::string>{"stray", "--Version", "-x"}),
                         support::ByArgs{});

// The option has to be dealt with before the painting is looked for, as this directory has none.
TEST(VersionLine, NeedsNoPainting) {
    TempDir dir;
    const auto o = run({lone_copy(dir), "--version"}, NO_DISPLAY);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, VERSION_LINE);
}

class MissingPainting : public ::testing::TestWithParam<std::vector<std::string>> {};

// Every mode must give the same message, and none may print anything on standard output before it
// finds the painting missing.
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
                                           std::vector<std::string>{"--capture", "frames"}),
                         support::ByArgs{});

// The link itself exists, so the program has to judge by what it leads to; a check of the
// directory entry alone would find something there.
TEST(MissingPainting, DanglingLinkCountsAsNoPainting) {
    TempDir dir;
    const std::string exe = lone_copy(dir);
    fs::create_symlink(dir / "gone.png", dir / "plate.png");
    const auto o = run({exe, "--windowed"}, DUMMY);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "plate.png not found beside the program\n");
}

// Something is there but cannot be read as a painting, so the message must name the file without
// claiming that it was not found.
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
    // Relies on a usable plate.png beside the built program, since the directory of the link has
    // none.
    fs::create_symlink(support::program_path(), dir / "morrowfen");
    const auto o = run({dir / "morrowfen", "--capture", dir / "out", "160x90", "0"}, DUMMY);
    EXPECT_EQ(o.status, 0) << o.err;
}

// The program run through the shell with its descriptors redirected by `redirections`.
std::vector<std::string> redirected(const std::string& redirections,
                                    const std::vector<std::string>& args) {
    // After -c and the script, sh takes the next argument as $0 and the rest as "$@", so arguments
    // with spaces survive. `redirections` is pasted into the script as shell syntax. exec replaces
    // the shell with the program under the same process id, which the tests that send signals or
    // read /proc depend on.
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirections,
                                  support::program_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

struct FullOutputCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the temporary directory
};

class FullOutput : public ::testing::TestWithParam<FullOutputCase> {};

// /dev/full opens normally and fails each write with "no space left". With buffered output that
// may surface only at the flush, so the program has to check that as well, even for --version.
TEST_P(FullOutput, LineThatCannotBeWrittenIsAFailure) {
    TempDir dir;
    std::vector<std::string> args;
    // The directory differs from run to run, so a static table of cases can hold only a marker for
    // it.
    for (std::string a : GetParam().args) args.push_back(a == "@" ? dir / "out" : a);
    const auto o = run(redirected(">/dev/full", args), DUMMY);
    EXPECT_EQ(o.status, 1) << GetParam().name;
    EXPECT_EQ(o.err, "cannot write to standard output: No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(Lines, FullOutput,
                         ::testing::Values(FullOutputCase{"saved_line",
                                                          {"--capture", "@", "160x90", "2.04"}},
                                           FullOutputCase{"version_line", {"--version"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing standard output is not an error, unlike one that refuses the line: the frame is still
// written and the status is 0.
TEST(ClosedDescriptors, CaptureWithoutStandardOutputStillSucceeds) {
    TempDir dir;
    const auto o = run(redirected("<&- >&-", {"--capture", dir / "out", "160x90", "2.04"}), DUMMY);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(fs::is_regular_file(dir / "out/frame_2s.png"));
}

// A newly opened file gets the lowest free descriptor. With 0 and 1 closed, a frame could land on
// 1 and have the program's own messages written into it.
TEST(ClosedDescriptors, AreReopenedOnDevNullFirst) {
    // While a long capture runs, what its descriptors 0 and 1 are: /dev/null, not the painting,
    // a frame or a library's socket.
    TempDir dir;
    // The huge time keeps the capture going until the test ends it, so the descriptors can be
    // looked at while it works.
    support::Child child(redirected("<&- >&-", {"--capture", dir / "out", "160x90", "1e6"}), DUMMY);
    // Once the first frame exists, the painting has been read and a file written, so anything
    // wrongly given descriptor 0 or 1 has had its chance.
    const double until = support::now_seconds() + 60;
    while (!fs::exists(dir / "out/frame_2s.png") && support::now_seconds() < until) usleep(10000);
    // Stops here if the process is gone, since its /proc entries would be of no use.
    ASSERT_TRUE(child.running()) << child.err();
    for (int fd : {0, 1}) {
        char target[PATH_MAX] = {};
        const std::string link =
            "/proc/" + std::to_string(child.pid()) + "/fd/" + std::to_string(fd);
        // readlink adds no terminating zero, so the string is built from the returned length. A
        // failed call gives -1, reported as "closed".
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        EXPECT_EQ(n > 0 ? std::string(target, std::size_t(n)) : "closed", "/dev/null") << fd;
    }
    // Reaches the program and not a shell around it, because of the exec in redirected().
    child.signal(SIGTERM);
    const auto o = child.wait(20);
    // An empty result means that the process did not end within the 20 seconds.
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->err, "capture interrupted\n");
}

class NoDisplay : public ::testing::TestWithParam<std::vector<std::string>> {};

// Only the word "display" is required, so the rest of the wording may change, but it must stay a
// single line with nothing on standard output.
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
                                           std::vector<std::string>{"--windowed"}),
                         support::ByArgs{});

}  // namespace
}  // namespace morrowfen
