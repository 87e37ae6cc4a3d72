// The environment, the file system and the frame limiter.
#include "platform/system.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <stdexcept>

#include "tests/support/forked.hpp"
#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

namespace fs = std::filesystem;

TEST(PathExists, LinksCountByTheirTarget) {
    support::TempDir dir;
    support::write_file(dir / "file", "x");
    fs::create_symlink(dir / "file", dir / "good");
    // Creating a link does not need its target, so this one exists while the file it names does
    // not.
    fs::create_symlink(dir / "missing", dir / "dangling");
    fs::create_directory(dir / "sub");
    EXPECT_TRUE(path_exists(dir / "file"));
    EXPECT_TRUE(path_exists(dir / "good"));
    EXPECT_TRUE(path_exists(dir / "sub"));
    EXPECT_FALSE(path_exists(dir / "dangling"));
    EXPECT_FALSE(path_exists(dir / "missing"));
}

TEST(MakeDirs, CreatesParentsAndAcceptsExisting) {
    support::TempDir dir;
    make_dirs(dir / "a/b/c");
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    // A directory that is already there counts as success, so callers need not check first.
    make_dirs(dir / "a/b/c");
    // The trailing slash must not be taken for one more, empty component.
    make_dirs(dir / "a/b/d/");
    EXPECT_TRUE(fs::is_directory(dir / "a/b/d"));
}

TEST(MakeDirs, FailsOnEmptyNameAndOnFiles) {
    support::TempDir dir;
    support::write_file(dir / "file", "x");
    EXPECT_THROW(make_dirs(""), std::runtime_error);
    // What exists under the name is a file, so the tolerance for existing directories does not
    // apply.
    EXPECT_THROW(make_dirs(dir / "file"), std::runtime_error);
    EXPECT_THROW(make_dirs(dir / "file/below"), std::runtime_error);
}

struct SpecialCase {
    const char* name;
    // Returns void because ASSERT_EQ can be used only in functions that return nothing.
    void (*make)(const std::string& path);
};

// Each entry creates its special file at the path given. The two links check that the type is
// taken from the target and not from the link itself.
const SpecialCase SPECIALS[] = {
    {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
    {"directory", [](const std::string& p) { fs::create_directory(p); }},
    {"device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
    {"link_to_fifo",
     [](const std::string& p) {
         ASSERT_EQ(mkfifo((p + ".fifo").c_str(), 0644), 0);
         fs::create_symlink(p + ".fifo", p);
     }},
};

// The parameter is an index into SPECIALS.
class OpenRegularFile : public ::testing::TestWithParam<std::size_t> {};

TEST_P(OpenRegularFile, RefusesWhatIsNoRegularFileWithoutBlocking) {
    support::TempDir dir;
    const std::string path = dir / "plate.png";
    SPECIALS[GetParam()].make(path);
    // In a child with an alarm: a FIFO opened for reading without a writer blocks for ever.
    const int code = support::in_child([&] {
        try {
            open_regular_file(path, "plate.png");
        } catch (const std::runtime_error& e) {
            return std::string(e.what()) == "plate.png is not a regular file" ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(code, 0) << SPECIALS[GetParam()].name << " (14 is SIGALRM: it blocked)";
}

// The end of the range is exclusive and follows the array's size, so a new entry in SPECIALS gets
// its own test.
INSTANTIATE_TEST_SUITE_P(Kinds, OpenRegularFile,
                         ::testing::Range<std::size_t>(0, std::size(SPECIALS)),
                         [](const auto& info) { return std::string(SPECIALS[info.param].name); });

TEST(OpenRegularFile, FollowsLinksToFilesAndReadsAtOffsets) {
    support::TempDir dir;
    support::write_file(dir / "file", "0123456789");
    fs::create_symlink(dir / "file", dir / "link");
    const FileDescriptor fd = open_regular_file(dir / "link", "link");
    EXPECT_EQ(file_size(fd), 10u);
    // The arguments are the offset and then the count: four bytes from offset 3.
    EXPECT_EQ(read_at(fd, 3, 4, "link"), (std::vector<std::uint8_t>{'3', '4', '5', '6'}));
    // Only two bytes are left after offset 8; a read past the end comes back short instead of
    // failing.
    EXPECT_EQ(read_at(fd, 8, 100, "link"), (std::vector<std::uint8_t>{'8', '9'}));
    // With this flag the descriptor is closed on exec and does not leak into programs started
    // later.
    EXPECT_EQ(fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
}

TEST(OpenRegularFile, MissingFileGivesTheSystemsReasonUnderItsName) {
    try {
        open_regular_file("/nonexistent-dir/plate.png", "plate.png");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The message carries the name given as the second argument and not the full path.
        EXPECT_STREQ(e.what(), "cannot read plate.png: No such file or directory");
    }
}

TEST(FileDescriptor, ClosesOnceWhenMovedAndDestroyed) {
    const int raw = open("/dev/null", O_RDONLY);
    ASSERT_GE(raw, 0);
    {
        FileDescriptor a(raw);
        FileDescriptor b(std::move(a));
        // The source of a move is left with -1, so its destructor has nothing to close.
        EXPECT_EQ(a.get(), -1);
        EXPECT_EQ(b.get(), raw);
        // F_GETFD fails on a closed descriptor, which makes it a test for being open that changes
        // nothing.
        EXPECT_NE(fcntl(raw, F_GETFD), -1);
    }
    EXPECT_EQ(fcntl(raw, F_GETFD), -1);
}

TEST(ReopenStandardDescriptors, ClosedOnesComeBackOnDevNullAndOpenOnesStay) {
    support::TempDir dir;
    const std::string keep = dir / "stderr";
    // Runs in a child, because the test gives up its own standard descriptors.
    const int code = support::in_child([&] {
        const int err = open(keep.c_str(), O_WRONLY | O_CREAT, 0644);
        // Descriptor 2 now points to a named file, so readlink can later tell that it was left
        // alone.
        dup2(err, 2);
        close(err);
        close(0);
        close(1);
        reopen_standard_descriptors();
        // The next file opened takes a descriptor above 2.
        const int next = open("/dev/null", O_RDONLY);
        char target[PATH_MAX] = {};
        for (int fd : {0, 1}) {
            const std::string link = "/proc/self/fd/" + std::to_string(fd);
            // readlink adds no terminating zero, so the string is built from the length returned.
            const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            // Codes 10 and 11 name the descriptor that is wrong, 12 stands for a changed standard
            // error and 13 for a low number still free.
            if (n <= 0 || std::string(target, std::size_t(n)) != "/dev/null") return 10 + fd;
        }
        const ssize_t n = readlink("/proc/self/fd/2", target, sizeof target - 1);
        if (n <= 0 || std::string(target, std::size_t(n)) != keep) return 12;
        return next > 2 ? 0 : 13;
    });
    EXPECT_EQ(code, 0);
}

TEST(PrintLine, FullDeviceIsAFailureWithTheSystemsReason) {
    const int code = support::in_child([] {
        // Writes to /dev/full fail for lack of space. print_line has to push its text out before
        // it returns, or buffering would hide the failure.
        const int full = open("/dev/full", O_WRONLY);
        dup2(full, 1);
        try {
            print_line("saved frame_2s.png");
        } catch (const std::runtime_error& e) {
            return std::string(e.what()) ==
                           "cannot write to standard output: No space left on device"
                       ? 0
                       : 2;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
}

TEST(BaseName, IsTheLastComponent) {
    EXPECT_EQ(base_name("out/frame_2s.png"), "frame_2s.png");
    EXPECT_EQ(base_name("/a/b/plate.png"), "plate.png");
    EXPECT_EQ(base_name("plate.png"), "plate.png");
}

TEST(ProgramDir, IsTheDirectoryOfTheRunningExecutable) {
    // canonical resolves the /proc link to the real path of the executable.
    EXPECT_EQ(fs::path(program_dir()), fs::canonical("/proc/self/exe").parent_path());
}

TEST(Env, SetReplacesAndGetSeesEmptyValues) {
    // A variable set to nothing is not the same as an unset one: the first gives an empty string,
    // the second no value, as the last check shows.
    set_env("MORROWFEN_TEST_VAR", "");
    EXPECT_EQ(get_env("MORROWFEN_TEST_VAR"), std::optional<std::string>(""));
    set_env("MORROWFEN_TEST_VAR", "60,40");
    EXPECT_EQ(get_env("MORROWFEN_TEST_VAR"), std::optional<std::string>("60,40"));
    unsetenv("MORROWFEN_TEST_VAR");
    EXPECT_FALSE(get_env("MORROWFEN_TEST_VAR"));
}

TEST(FrameLimiter, WaitsAtLeastOneFrameBetweenCalls) {
    FrameLimiter limiter;
    // Gives the limiter a first call to measure from; the second follows at once and has to wait.
    limiter.wait(30);
    const double ms = limiter.wait(30);
    // A frame at 30 per second lasts 33.33 ms; 0.01 ms is allowed for rounding.
    EXPECT_GE(ms, 1000.0 / 30 - 0.01);
}

}  // namespace
}  // namespace morrowfen
