// The install rules, into a temporary prefix, and the installed program run from there; a
// user's plain build without the test packages; the Debian package under lintian.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

namespace fs = std::filesystem;

// Every file the install lays out, relative to the prefix, but the libexec link.
const std::vector<std::string> INSTALLED = {"bin/morrowfen",
                                            "share/morrowfen/plate.png",
                                            "share/xscreensaver/config/morrowfen.xml",
                                            "share/applications/screensavers/morrowfen.desktop",
                                            "share/man/man6/morrowfen.6.gz",
                                            "share/doc/morrowfen/copyright",
                                            "share/doc/morrowfen/changelog.gz"};

// The link where savers are looked for points at the installed program, and both run.
void expect_runnable_saver(const fs::path& prefix, const std::string& libexec) {
    for (const std::string& f : INSTALLED) EXPECT_TRUE(fs::is_regular_file(prefix / f)) << f;
    const fs::path link = prefix / libexec / "xscreensaver/morrowfen";
    ASSERT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_TRUE(fs::read_symlink(link).is_relative()) << fs::read_symlink(link);
    ASSERT_TRUE(fs::exists(link)) << "dangling: " << link << " -> " << fs::read_symlink(link);
    EXPECT_EQ(fs::canonical(link), fs::canonical(prefix / "bin/morrowfen"));

    const support::EnvChanges headless = support::headless(std::nullopt);
    for (const fs::path& exe : {prefix / "bin/morrowfen", link}) {
        support::TempDir out;
        const auto o = support::run({exe, "--capture", out / "f", "160x90", "2.04"}, headless);
        EXPECT_EQ(o.status, 0) << exe << ": " << o.err;
        EXPECT_EQ(o.out, "saved frame_2s.png\n") << exe;
    }
}

TEST(Install, LaysOutASaverThatFindsItsPainting) {
    support::TempDir prefix;
    const auto inst = support::run(
        {"/usr/bin/env", "cmake", "--install", MORROWFEN_BUILD_DIR, "--prefix", prefix.path()}, {},
        120);
    ASSERT_EQ(inst.status, 0) << inst.err;
    expect_runnable_saver(prefix.path(), "libexec");
}

TEST(Install, DesktopEntryAndSettingsRunTheSaverWithRoot) {
    const std::string desktop = support::read_file(MORROWFEN_SOURCE_DIR "/data/morrowfen.desktop");
    EXPECT_NE(desktop.find("Exec=morrowfen --root\n"), std::string::npos);
    EXPECT_NE(desktop.find("TryExec=morrowfen\n"), std::string::npos);
    EXPECT_NE(desktop.find("Categories=Screensaver;\n"), std::string::npos);
    EXPECT_NE(desktop.find("OnlyShowIn=MATE;XFCE;\n"), std::string::npos);
    // MATE's list of savers skips entries hidden from menus.
    EXPECT_EQ(desktop.find("NoDisplay"), std::string::npos);
    const std::string xml = support::read_file(MORROWFEN_SOURCE_DIR "/data/morrowfen.xml");
    EXPECT_NE(xml.find("<command arg=\"--root\"/>"), std::string::npos);
}

TEST(Install, ManualCarriesTheProjectVersion) {
    const std::string manual = support::read_file(MORROWFEN_BUILD_DIR "/morrowfen.6");
    EXPECT_NE(manual.find("\"Morrowfen " MORROWFEN_VERSION "\""), std::string::npos);
    EXPECT_EQ(manual.find('@'), std::string::npos) << "an unreplaced placeholder";
    // Compressed without name or time, so that two builds give the same bytes.
    const auto gz =
        support::run({"/usr/bin/env", "gzip", "-dc", MORROWFEN_BUILD_DIR "/morrowfen.6.gz"});
    EXPECT_EQ(gz.status, 0) << gz.err;
    EXPECT_EQ(gz.out, manual);
    const std::string bytes = support::read_file(MORROWFEN_BUILD_DIR "/morrowfen.6.gz");
    ASSERT_GT(bytes.size(), 10u);
    EXPECT_EQ(bytes[3] & 0x08, 0) << "the gzip header names the file";
    EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << "the gzip header carries a time";
}

// A pkg-config that knows nothing of the given modules, and asks the real one for the rest.
std::string pkg_config_without(const support::TempDir& dir, const std::string& modules) {
    const std::string path = dir / "pkg-config";
    support::write_file(path,
                        "#!/bin/sh\nfor a in \"$@\"; do case \" " + modules +
                            " \" in *\" $a \"*) exit 1;; esac; done\nexec pkg-config \"$@\"\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// A user's build from the README's three commands, on a machine without GoogleTest, Google
// Benchmark or libXss, into a libexec directory two levels deep, installed under DESTDIR.
TEST(Install, PlainBuildNeedsNoTestPackagesAndLinksAtAnyLibexecDepth) {
#ifdef MORROWFEN_SANITIZED
    GTEST_SKIP() << "the plain build is checked by the unsanitized suite";
#endif
    support::TempDir tmp;
    const std::string build = tmp / "build", dest = tmp / "dest";
    const auto conf = support::run(
        {"/usr/bin/env", "cmake", "-S", MORROWFEN_SOURCE_DIR, "-B", build,
         "-DCMAKE_INSTALL_PREFIX=/usr", "-DCMAKE_INSTALL_LIBEXECDIR=lib/x86_64-linux-gnu",
         "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON",
         "-DPKG_CONFIG_EXECUTABLE=" + pkg_config_without(tmp, "xscrnsaver gtest gmock benchmark")},
        {}, 300);
    ASSERT_EQ(conf.status, 0) << conf.out << conf.err;
    const std::string cache = support::read_file(build + "/CMakeCache.txt");
    EXPECT_NE(cache.find("BUILD_TESTING:BOOL=OFF"), std::string::npos);

    const auto make = support::run({"/usr/bin/env", "cmake", "--build", build, "-j", "2"}, {}, 900);
    ASSERT_EQ(make.status, 0) << make.out << make.err;
    EXPECT_FALSE(fs::exists(build + "/unit_tests"));
    EXPECT_FALSE(fs::exists(build + "/frame_bench"));

    const auto inst =
        support::run({"/usr/bin/env", "cmake", "--install", build}, {{"DESTDIR", dest}}, 120);
    ASSERT_EQ(inst.status, 0) << inst.err;
    expect_runnable_saver(dest + "/usr", "lib/x86_64-linux-gnu");
}

// The mode column of the line of `dpkg-deb --contents` that ends with `entry`.
std::string mode_of(const std::string& listing, const std::string& entry) {
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line))
        if (line.ends_with(" " + entry)) return line.substr(0, line.find(' '));
    return "absent";
}

// The package, packed from this build into a directory of its own, and every tag lintian gives
// at the error and warning levels.
TEST(Package, LintianReportsNoErrorOrWarning) {
#ifdef MORROWFEN_SANITIZED
    GTEST_SKIP() << "a sanitized build is no package";
#endif
    if (!fs::exists("/usr/bin/lintian")) GTEST_SKIP() << "lintian is not installed";
    support::TempDir out;
    const auto pack = support::run({"/usr/bin/env", "cpack", "-G", "DEB", "--config",
                                    MORROWFEN_BUILD_DIR "/CPackConfig.cmake", "-B", out.path()},
                                   {}, 300);
    ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
    const std::string deb = out / "morrowfen_" MORROWFEN_VERSION "_amd64.deb";
    ASSERT_TRUE(fs::exists(deb)) << pack.out;

    const auto lint = support::run({"/usr/bin/lintian", "--tag-display-limit", "0", deb}, {}, 300);
    std::istringstream lines(lint.out + lint.err);
    std::string line, tags;
    while (std::getline(lines, line))
        if (line.starts_with("E: ") || line.starts_with("W: ")) tags += line + "\n";
    EXPECT_EQ(tags, "");
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;

    // The contents: the link, and the modes of what is run, what is read and the directories.
    const auto list = support::run({"/usr/bin/env", "dpkg-deb", "--contents", deb});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(mode_of(list.out, "./usr/libexec/xscreensaver/morrowfen -> ../../bin/morrowfen"),
              "lrwxrwxrwx");
    EXPECT_EQ(mode_of(list.out, "./usr/bin/morrowfen"), "-rwxr-xr-x");
    EXPECT_EQ(mode_of(list.out, "./usr/share/morrowfen/plate.png"), "-rw-r--r--");
    EXPECT_EQ(mode_of(list.out, "./usr/share/doc/morrowfen/"), "drwxr-xr-x");
    const auto info = support::run({"/usr/bin/env", "dpkg-deb", "--field", deb, "Maintainer"});
    EXPECT_EQ(info.out, "Morrowfen maintainers <morrowfen@641software.example>\n");
}

}  // namespace
}  // namespace morrowfen
