// The environment, the file system and the frame limiter.
#include "platform/system.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

namespace fs = std::filesystem;

TEST(PathExists, LinksCountByTheirTarget) {
    support::TempDir dir;
    support::write_file(dir / "file", "x");
    fs::create_symlink(dir / "file", dir / "good");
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
    make_dirs(dir / "a/b/c");
    make_dirs(dir / "a/b/d/");
    EXPECT_TRUE(fs::is_directory(dir / "a/b/d"));
}

TEST(MakeDirs, FailsOnEmptyNameAndOnFiles) {
    support::TempDir dir;
    support::write_file(dir / "file", "x");
    EXPECT_THROW(make_dirs(""), std::runtime_error);
    EXPECT_THROW(make_dirs(dir / "file"), std::runtime_error);
    EXPECT_THROW(make_dirs(dir / "file/below"), std::runtime_error);
}

TEST(ProgramDir, IsTheDirectoryOfTheRunningExecutable) {
    EXPECT_EQ(fs::path(program_dir()), fs::canonical("/proc/self/exe").parent_path());
}

TEST(Env, SetReplacesAndGetSeesEmptyValues) {
    set_env("MORROWFEN_TEST_VAR", "");
    EXPECT_EQ(get_env("MORROWFEN_TEST_VAR"), std::optional<std::string>(""));
    set_env("MORROWFEN_TEST_VAR", "60,40");
    EXPECT_EQ(get_env("MORROWFEN_TEST_VAR"), std::optional<std::string>("60,40"));
    unsetenv("MORROWFEN_TEST_VAR");
    EXPECT_FALSE(get_env("MORROWFEN_TEST_VAR"));
}

TEST(FrameLimiter, WaitsAtLeastOneFrameBetweenCalls) {
    FrameLimiter limiter;
    limiter.wait(30);
    const double ms = limiter.wait(30);
    EXPECT_GE(ms, 1000.0 / 30 - 0.01);
}

}  // namespace
}  // namespace morrowfen
