// The capture mode run as a process: frame counts, files, lines, failures and signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/image.hpp"
#include "platform/screen.hpp"
#include "scene/scene.hpp"
#include "tests/support/cases.hpp"
#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

namespace fs = std::filesystem;
using support::EnvChanges;
using support::run;
using support::TempDir;

// The base environment of the captures here; a test that needs another value changes a copy of it.
const EnvChanges HEADLESS = support::headless(std::nullopt);

// `args` are the words after --capture: directory, size and seconds, each of which may be left
// out. Tests that give a relative directory, or none, pass `cwd` so that the output lands in their
// temporary directory.
support::Outcome capture(const std::vector<std::string>& args, const EnvChanges& env = HEADLESS,
                         const std::string& cwd = "") {
    std::vector<std::string> argv{support::program_path(), "--capture"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, env, 120, cwd);
}

// Sorted because a directory iterator gives names in no fixed order. The sort is by text, so
// frame_15s.png comes before frame_2s.png, and expected lists must be written that way. A missing
// directory throws.
std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// One run length with its expected output. `out` lists the frames in order of time, while `files`
// is in the text order of files_in.
struct CountCase {
    std::string seconds;
    std::string out;
    std::vector<std::string> files;
};

std::string label(const CountCase& c) {
    return c.seconds + " s";
}
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.seconds << " s, " << c.files.size() << " frames";
}

class FrameCounts : public ::testing::TestWithParam<CountCase> {};

// The directory must exist even when no shot falls inside the run, and it is asserted first
// because files_in throws without it.
TEST_P(FrameCounts, WriteTheShotsThatFallInsideTheRun) {
    TempDir dir;
    const auto c = GetParam();
    const auto o = capture({dir / "frames", "160x90", c.seconds});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, "");
    ASSERT_TRUE(fs::is_directory(dir / "frames"));
    EXPECT_EQ(files_in(dir / "frames"), c.files);
}

// A shot at exactly the run's end is left out. At 30 frames a second frame_2s is frame 60: a 2 s
// run stops just before it, while 2.04 s (61.2 frames) takes it in. In the same way 24 leaves out
// frame_24s and 25 includes it. Zero and negative lengths succeed with an empty directory.
INSTANTIATE_TEST_SUITE_P(
    Seconds, FrameCounts,
    ::testing::Values(
        CountCase{"2", "", {}}, CountCase{"0", "", {}}, CountCase{"-5", "", {}},
        CountCase{"2.04", "saved frame_2s.png\n", {"frame_2s.png"}},
        CountCase{"24",
                  "saved frame_2s.png\nsaved frame_8s.png\nsaved frame_15s.png\n",
                  {"frame_15s.png", "frame_2s.png", "frame_8s.png"}},
        CountCase{
            "25",
            "saved frame_2s.png\nsaved frame_8s.png\nsaved frame_15s.png\nsaved frame_24s.png\n",
            {"frame_15s.png", "frame_24s.png", "frame_2s.png", "frame_8s.png"}}),
    support::ByLabel{});

// With no words after --capture the directory is the relative name "capture", so the child runs
// inside the temporary directory.
TEST(Capture, DefaultsWriteFourFramesAt1280x720IntoCapture) {
    TempDir dir;
    const auto o = capture({}, HEADLESS, dir.path());
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out,
              "saved frame_2s.png\nsaved frame_8s.png\nsaved frame_15s.png\nsaved frame_24s.png\n");
    std::vector<Image> frames;
    for (const char* name : {"frame_2s.png", "frame_8s.png", "frame_15s.png", "frame_24s.png"}) {
        frames.push_back(opaque(load_image(dir / (std::string("capture/") + name))));
        EXPECT_EQ(frames.back().width(), 1280);
        EXPECT_EQ(frames.back().height(), 720);
    }
    // Above 0.45 H only the shafts breathe: every difference between two proof frames there
    // lies inside a shaft's rectangle, and the shafts do show some.
    const RayShimmer rays(1280, 720);
    // One set of rectangles, taken at time 0, serves all four frames, so the test relies on the
    // shafts changing in brightness and not in place.
    const auto at = rays.placements(0);
    auto in_shaft = [&](int x, int y) {
        // The sizes are the layout's fractions at 1280x720: SHAFT_W 0.15 * 1280 = 192 and SHAFT_H
        // 0.6 * 720 = 432. A change to either constant, or to the count of five in SHAFT_X, must
        // be followed here.
        for (int i = 0; i < 5; ++i)
            if (x >= at[i].x && x < at[i].x + 192 && y >= at[i].y && y < at[i].y + 432) return true;
        return false;
    };
    long changed = 0;
    // Four frames make six pairs. Rows 0 to 323 are compared, which stays above the pools, whose
    // top is at 0.545 * 720, about row 392. A pixel counts once for each pair in which it differs.
    for (std::size_t a = 0; a < frames.size(); ++a)
        for (std::size_t b = a + 1; b < frames.size(); ++b)
            for (int y = 0; y < int(0.45 * 720); ++y)
                for (int x = 0; x < 1280; ++x)
                    if (frames[a].at(x, y) != frames[b].at(x, y)) {
                        // ASSERT ends the test at the first stray pixel; EXPECT could print a
                        // failure for each of many thousands.
                        ASSERT_TRUE(in_shaft(x, y))
                            << "frames " << a << "," << b << " differ at " << x << "," << y;
                        ++changed;
                    }
    // Without this the loop would also pass if the shafts did not change at all.
    EXPECT_GT(changed, 1000);
    EXPECT_FALSE(frames[0] == frames[1]);
}

TEST(Capture, FramesAreWhatTheSceneDrawsAtThatFrame) {
    TempDir dir;
    // The trailing slash and the leading zero in the width must both be accepted. A run of 8.5 s
    // reaches frame 240, at 8.0 s, but not the shot at 15 s.
    const auto o = capture({dir / "out/", "0160x90", "8.5"});
    ASSERT_EQ(o.status, 0) << o.err;
    Scene scene(160, 90);
    Image target(160, 90, false);
    Screen screen(view_of(target));
    const double dt = 1.0 / 30;
    // Every frame from 0 is stepped, as the scene also receives dt and a layer may carry state
    // from one step to the next. Time is the product i * dt: the comparison below is exact, and a
    // running sum could round differently.
    for (int i = 0; i <= 240; ++i) {
        scene.step(screen, i * dt, dt);
        screen.finish();
        // Frame 60 is at 60 / 30 = 2 s and frame 240 at 240 / 30 = 8 s, the times in the file
        // names.
        if (i == 60 || i == 240) {
            const Image saved =
                opaque(load_image(dir / (i == 60 ? "out/frame_2s.png" : "out/frame_8s.png")));
            ASSERT_EQ(saved.width(), 160);
            ASSERT_EQ(saved.height(), 90);
            EXPECT_TRUE(saved == opaque(target)) << "frame " << i;
        }
    }
}

TEST(Capture, DirectoryKeepsItsCapitalsAndParentsAreCreated) {
    TempDir dir;
    // None of the three nested directories exists beforehand, and the path is relative to the
    // child's working directory.
    const auto o = capture({"Proof/Of/LIGHT", "160x90", "2.04"}, HEADLESS, dir.path());
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(fs::exists(dir / "Proof/Of/LIGHT/frame_2s.png"));
}

TEST(Capture, RewritesOldFramesAndLeavesOthers) {
    TempDir dir;
    fs::create_directory(dir / "f");
    // Neither text is a PNG, so loading frame_2s.png afterwards proves that it was replaced. The
    // run of 2.04 s never reaches the shot at 8 s, so that file must keep its bytes.
    support::write_file(dir / "f/frame_2s.png", "old");
    support::write_file(dir / "f/frame_8s.png", "keep");
    const auto o = capture({dir / "f", "160x90", "2.04"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(load_image(dir / "f/frame_2s.png").width(), 160);
    EXPECT_EQ(support::read_file(dir / "f/frame_8s.png"), "keep");
}

TEST(Capture, PresetVideoDriverIsLeftAsItIs) {
    TempDir dir;
    // A value that names no driver is kept, and so the screen cannot open.
    auto env = HEADLESS;
    env["SDL_VIDEODRIVER"] = "no-such-driver";
    auto o = capture({dir / "b", "160x90", "1"}, env);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err, "");
    // Even a run too short for any shot creates its directory, as the 0 s case of FrameCounts
    // shows, so its absence here means that the screen is opened before anything is created.
    EXPECT_FALSE(fs::exists(dir / "b"));
    // An empty value is kept too: SDL then picks a driver of its own accord.
    env["SDL_VIDEODRIVER"] = "";
    o = capture({dir / "c", "160x90", "2.04"}, env);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(fs::exists(dir / "c/frame_2s.png"));
}

struct FailureCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the temporary directory
    const char* message;            // a part of the diagnostic
};

std::string label(const FailureCase& c) {
    return c.name;
}
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name << ": expects \"" << c.message << "\"";
}

class Failures : public ::testing::TestWithParam<FailureCase> {};

// The file written first serves as the target for the path cases and as a witness: it must be the
// only entry left after each failure.
TEST_P(Failures, DiagnoseAndCreateNothing) {
    TempDir dir;
    support::write_file(dir / "file", "x");
    std::vector<std::string> args;
    for (std::string a : GetParam().args) {
        // rfind with position 0 looks only at the start, so this is a prefix test: "@/file/sub"
        // becomes the temporary path plus "/file/sub". The empty directory name has no "@" and is
        // passed on empty.
        if (a.rfind('@', 0) == 0) a = dir.path() + a.substr(1);
        args.push_back(a);
    }
    const auto o = capture(args);
    EXPECT_EQ(o.status, 1) << GetParam().name;
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find(GetParam().message), std::string::npos) << o.err;
    // The first newline must also be the last character. On empty text both sides would be npos
    // and agree, so it is the message check above that demands some output.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"file"}) << GetParam().name;
}

// 1e308 is itself finite, but times 30 frames a second it passes the largest double, about
// 1.8e308. A width of 3000000000 exceeds an int's 2147483647, while each side of 100000x100000
// fits and only the product of 10^10 pixels is too much.
INSTANTIATE_TEST_SUITE_P(
    Cases, Failures,
    ::testing::Values(
        FailureCase{"infinite", {"@/out", "160x90", "inf"}, "finite"},
        FailureCase{"not a number", {"@/out", "160x90", "nan"}, "finite"},
        FailureCase{"product overflows", {"@/out", "160x90", "1e308"}, "finite"},
        FailureCase{"zero width", {"@/out", "0x90", "1"}, "at least 1"},
        FailureCase{"zero height", {"@/out", "160x0", "1"}, "at least 1"},
        FailureCase{"beyond an int", {"@/out", "3000000000x2", "1"}, "3000000000x2"},
        FailureCase{"too large to allocate", {"@/out", "100000x100000", "1"}, "100000x100000"},
        FailureCase{"directory is a file", {"@/file", "160x90", "1"}, "file"},
        FailureCase{"below a file", {"@/file/sub", "160x90", "1"}, "file/sub"},
        FailureCase{"empty directory name", {"", "160x90", "1"}, "directory"}),
    support::ByLabel{});

TEST(Capture, UnwritableFrameKeepsEarlierFilesAndLines) {
    TempDir dir;
    fs::create_directories(dir / "f/frame_8s.png");  // a directory where the file should go
    // A run of 9 s covers the shots at 2 s and 8 s. The first is finished and announced before the
    // second fails, and the failure must not undo it.
    const auto o = capture({dir / "f", "160x90", "9"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "saved frame_2s.png\n");
    EXPECT_NE(o.err.find("frame_8s.png"), std::string::npos) << o.err;
    EXPECT_TRUE(fs::is_regular_file(dir / "f/frame_2s.png"));
}

// The command line of a capture run through the shell with `setup` done first, for limits and
// descriptors that the child must start with.
std::vector<std::string> through_shell(const std::string& setup,
                                       const std::vector<std::string>& args) {
    // The shell takes the program's path as $0 and the other words as "$@", so they need no
    // quoting of their own, while `setup` is run as shell code. Limits and ignored signals survive
    // exec, and since exec replaces the shell, a fatal signal is reported as the program's own.
    std::vector<std::string> argv{"/bin/sh", "-c", setup + "; exec \"$0\" \"$@\"",
                                  support::program_path(), "--capture"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// An earlier capture's good frame, written at another size so that it differs from any new one.
std::string earlier_frame(const TempDir& dir, const std::string& into) {
    const auto o = capture({dir / "earlier", "200x100", "2.04"});
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_EQ(o.status, 0) << o.err;
    fs::create_directories(into);
    fs::copy_file(dir / "earlier/frame_2s.png", into + "/frame_2s.png");
    return support::read_file(into + "/frame_2s.png");
}

TEST(FullDisk, FileSizeLimitFailsTheFrameAndKeepsTheEarlierOne) {
    // `ulimit -f` with SIGXFSZ ignored: every write beyond 8 KiB fails with EFBIG.
    TempDir dir;
    const std::string before = earlier_frame(dir, dir / "f");
    // The limit is counted in blocks of 512 bytes: 16 * 512 = 8192. The 320x180 frame must encode
    // to more than that for the write to fail.
    const auto o =
        run(through_shell("ulimit -f 16; trap '' XFSZ", {dir / "f", "320x180", "2.04"}), HEADLESS);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "cannot write frame_2s.png: File too large\n");
    EXPECT_EQ(files_in(dir / "f"), std::vector<std::string>{"frame_2s.png"}) << "no temporary";
    EXPECT_TRUE(support::read_file(dir / "f/frame_2s.png") == before)
        << "the earlier frame changed";
}

// A killed process cannot tidy up, so unlike the test above this one does not look for a leftover
// temporary file, only at the earlier frame.
TEST(FullDisk, FileSizeSignalDuringAWriteLeavesTheEarlierFrameWhole) {
    // `ulimit -f` with SIGXFSZ left to kill: the process dies inside the write.
    TempDir dir;
    const std::string before = earlier_frame(dir, dir / "f");
    const auto o = run(through_shell("ulimit -f 16", {dir / "f", "320x180", "2.04"}), HEADLESS);
    EXPECT_EQ(o.signal, SIGXFSZ);
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(support::read_file(dir / "f/frame_2s.png") == before)
        << "the earlier frame changed";
}

// A small tmpfs mounted for one test, unmounted on destruction.
class SmallFilesystem {
  public:
    // Mounting needs privileges, so a failure is kept in mounted_ for the test to skip on, not
    // thrown.
    SmallFilesystem(const std::string& dir, std::uint64_t bytes) : dir_(dir) {
        fs::create_directories(dir);
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    // Declare the object after the TempDir that holds its mount point: locals are destroyed in
    // reverse order, so the unmount then comes before the directory's removal.
    ~SmallFilesystem() {
        if (mounted_) umount(dir_.c_str());
    }
    bool mounted() const { return mounted_; }

  private:
    std::string dir_;
    bool mounted_ = false;
};

TEST(FullDisk, NoSpaceLeftFailsTheFrameWithoutItsLine) {
    TempDir dir;
    // Room for the first frame and half of the second, measured from the same capture.
    const auto sized = capture({dir / "sized", "640x360", "9"});
    ASSERT_EQ(sized.status, 0) << sized.err;
    // tmpfs hands out whole pages, taken here as 4096 bytes: 5000 becomes 8192 and 4096 stays
    // 4096.
    const auto round_up = [](std::uint64_t n) { return (n + 4095) / 4096 * 4096; };
    // With two files of 100000 bytes this gives 102400 + 53248 = 155648 bytes: the first frame
    // fits, and the second runs out about halfway.
    const std::uint64_t room = round_up(fs::file_size(dir / "sized/frame_2s.png")) +
                               round_up(fs::file_size(dir / "sized/frame_8s.png") / 2);
    SmallFilesystem small(dir / "small", room);
    if (!small.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    const auto o = capture({dir / "small/c", "640x360", "9"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "saved frame_2s.png\n");
    EXPECT_EQ(o.err, "cannot write frame_8s.png: No space left on device\n");
    // Neither a partial frame_8s.png nor its temporary file may remain.
    EXPECT_EQ(files_in(dir / "small/c"), std::vector<std::string>{"frame_2s.png"});
    EXPECT_TRUE(support::read_file(dir / "small/c/frame_2s.png") ==
                support::read_file(dir / "sized/frame_2s.png"));
}

// Writing through the link would destroy the target's text, so the new frame has to take the place
// of the link itself.
TEST(Capture, FrameNameThatIsALinkIsReplacedAndItsTargetKept) {
    TempDir dir;
    fs::create_directory(dir / "f");
    support::write_file(dir / "target", "precious");
    fs::create_symlink(dir / "target", dir / "f/frame_2s.png");
    const auto o = capture({dir / "f", "160x90", "2.04"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_FALSE(fs::is_symlink(dir / "f/frame_2s.png"));
    EXPECT_EQ(load_image(dir / "f/frame_2s.png").width(), 160);
    EXPECT_EQ(support::read_file(dir / "target"), "precious");
}

// Entries of `dir` besides the frame names: the writer's temporary files.
std::vector<std::string> others_in(const std::string& dir) {
    // Temporary names start with a dot, as in ".frame_2s.png.", so the prefix test does not take
    // them for frames.
    std::vector<std::string> names;
    for (const std::string& n : files_in(dir))
        if (n.rfind("frame_", 0) != 0) names.push_back(n);
    return names;
}

// Waits until a capture into `dir` has a file under way beside its frames.
bool wait_for_temporary(support::Child& child, const std::string& dir) {
    // Returns false if the child ends or 120 s pass first. The directory is tested before it is
    // listed because the capture may not have created it yet. The 1 ms poll has to be short beside
    // the time one frame takes to encode.
    const double until = support::now_seconds() + 120;
    while (support::now_seconds() < until && child.running()) {
        if (fs::is_directory(dir) && !others_in(dir).empty()) return true;
        usleep(1000);
    }
    return false;
}

TEST(Capture, KilledDuringAWriteLeavesTheEarlierFrameWhole) {
    // A 4K frame takes long enough to encode for the kill to land inside the write.
    TempDir dir;
    const std::string before = earlier_frame(dir, dir / "f");
    support::Child child({support::program_path(), "--capture", dir / "f", "3840x2160", "2.04"},
                         HEADLESS);
    ASSERT_TRUE(wait_for_temporary(child, dir / "f")) << child.err();
    child.signal(SIGKILL);
    ASSERT_TRUE(child.wait(20).has_value());
    EXPECT_TRUE(support::read_file(dir / "f/frame_2s.png") == before)
        << "the earlier frame changed";
    const auto left = others_in(dir / "f");
    // SIGKILL cannot be caught, so the file under way stays behind. Finding exactly one shows that
    // the kill landed inside the write, and its name ties it to the frame it was meant to become.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".frame_2s.png.", 0), 0u) << left[0];
}

// The parameter is the signal to send.
class StopInsideAWrite : public ::testing::TestWithParam<int> {};

TEST_P(StopInsideAWrite, AbandonsTheFrameAndRemovesItsTemporary) {
    TempDir dir;
    // At 1e6 s the run cannot end by itself within the test, so the exit must come from the
    // signal.
    support::Child child({support::program_path(), "--capture", dir / "f", "3840x2160", "1e6"},
                         HEADLESS);
    ASSERT_TRUE(wait_for_temporary(child, dir / "f")) << child.err();
    child.signal(GetParam());
    const auto o = child.wait(20);
    ASSERT_TRUE(o.has_value());
    // An ordinary exit with status 1, not death by the signal: the program has to catch it to
    // remove the temporary file, and the empty listing below proves that it did.
    EXPECT_EQ(o->status, 1);
    EXPECT_EQ(o->out, "") << "the frame under way is not announced";
    EXPECT_EQ(o->err, "capture interrupted\n");
    EXPECT_EQ(files_in(dir / "f"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, StopInsideAWrite, ::testing::Values(SIGTERM, SIGINT),
                         support::BySignal{});

TEST(Capture, MissingPaintingCreatesNoDirectory) {
    TempDir dir;
    // The copy stands alone in a fresh directory, so find_plate meets no painting beside it, nor
    // in a data directory looked up relative to it.
    fs::copy_file(support::program_path(), dir / "morrowfen");
    const auto o = run({dir / "morrowfen", "--capture", dir / "out", "160x90", "3"}, HEADLESS);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "plate.png not found beside the program\n");
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// Unlike StopInsideAWrite, the frames are small and the signal follows a finished one, so
// completed files must survive. The parameter is again the signal.
class Stop : public ::testing::TestWithParam<int> {};

TEST_P(Stop, SignalEndsALongCapturePromptlyKeepingItsFiles) {
    TempDir dir;
    support::Child child({support::program_path(), "--capture", dir / "f", "160x90", "1e6"},
                         HEADLESS);
    // Wait for the first proof frame, then stop it.
    const double until = support::now_seconds() + 60;
    // The line for the 8 s frame is the second to be printed, so both files checked below are
    // complete before the signal goes out.
    while (child.out().find("saved frame_8s.png") == std::string::npos &&
           support::now_seconds() < until)
        usleep(10000);
    ASSERT_TRUE(child.running());
    child.signal(GetParam());
    const double sent = support::now_seconds();
    const auto o = child.wait(5);
    ASSERT_TRUE(o.has_value());
    // The limit of 5 s on the wait only catches a hang; promptness is this stricter bound of one
    // second.
    EXPECT_LT(support::now_seconds() - sent, 1.0);
    EXPECT_EQ(o->status, 1);
    EXPECT_EQ(o->err, "capture interrupted\n");
    EXPECT_TRUE(fs::is_regular_file(dir / "f/frame_2s.png"));
    EXPECT_TRUE(fs::is_regular_file(dir / "f/frame_8s.png"));
}

INSTANTIATE_TEST_SUITE_P(Signals, Stop, ::testing::Values(SIGTERM, SIGINT), support::BySignal{});

}  // namespace
}  // namespace morrowfen
