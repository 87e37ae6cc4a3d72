// The install rules, into a temporary prefix, and the installed program run from there; a
// user's plain build without the test packages; the Debian package under lintian.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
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

// The README and the manual quote the program's own version line and the package's name.
TEST(Install, ReadmeAndManualQuoteTheVersionTheProgramPrints) {
    const auto v =
        support::run({support::program_path(), "--version"}, support::headless(std::nullopt));
    ASSERT_EQ(v.status, 0) << v.err;
    ASSERT_FALSE(v.out.empty());
    const std::string line = v.out.substr(0, v.out.size() - 1);
    const std::string readme = support::read_file(MORROWFEN_SOURCE_DIR "/README.md");
    EXPECT_NE(readme.find("prints `" + line + "`"), std::string::npos) << line;
    EXPECT_NE(readme.find("morrowfen_" MORROWFEN_VERSION "_amd64.deb"), std::string::npos);
    const std::string manual = support::read_file(MORROWFEN_BUILD_DIR "/morrowfen.6");
    EXPECT_NE(manual.find("Print \"Morrowfen " MORROWFEN_VERSION " \\(em 641 Software\""),
              std::string::npos);
    EXPECT_EQ(line, "Morrowfen " MORROWFEN_VERSION " \xe2\x80\x94 641 Software");
}

// The packages of an install-deps set, as it would install them.
std::set<std::string> deps_set(const std::string& set) {
    const auto o = support::run(
        {"/usr/bin/env", "bash", MORROWFEN_SOURCE_DIR "/scripts/install-deps", "--list", set});
    EXPECT_EQ(o.status, 0) << o.err;
    std::set<std::string> out;
    std::istringstream lines(o.out);
    for (std::string line; std::getline(lines, line);) out.insert(line);
    return out;
}

// The Debian package that installed a file.
std::string owner(const std::string& path) {
    const auto o = support::run({"/usr/bin/env", "dpkg-query", "-S", path});
    if (o.status != 0) return "(none: " + path + ")";
    return o.out.substr(0, o.out.find_first_of(":"));
}

// The modules of every REQUIRED pkg_check_modules in a CMake file.
std::vector<std::string> required_modules(const std::string& cmake_file) {
    const std::string text = support::read_file(cmake_file);
    const std::string call = "pkg_check_modules(";
    std::vector<std::string> out;
    for (auto at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
        const auto open = at + call.size();
        std::istringstream words(text.substr(open, text.find(')', open) - open));
        std::string prefix, required;
        words >> prefix >> required;
        if (required != "REQUIRED") continue;
        for (std::string w; words >> w;)
            if (w != "IMPORTED_TARGET") out.push_back(w);
    }
    return out;
}

// The value of an entry of this build's CMake cache, "" when it has none.
std::string cache_entry(const std::string& name) {
    std::istringstream lines(support::read_file(MORROWFEN_BUILD_DIR "/CMakeCache.txt"));
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(name + ":")) return line.substr(line.find('=') + 1);
    return "";
}

// `run` holds what the program's build looks up and nothing of the tests'; `test` holds that
// and what the tests look up, lintian, clang and the clang runtime of the same version.
TEST(InstallDeps, EachSetHoldsThePackagesItsBuildLooksUp) {
    if (!fs::exists("/usr/bin/dpkg-query")) GTEST_SKIP() << "not a Debian system";
    const auto run = deps_set("run"), test = deps_set("test");
    ASSERT_FALSE(run.empty());
    for (const std::string& p : run) EXPECT_TRUE(test.count(p)) << p << " is in run, not in test";

    auto pc_owner = [](const std::string& module) {
        const auto dir =
            support::run({"/usr/bin/env", "pkg-config", "--variable=pcfiledir", module});
        return owner(dir.out.substr(0, dir.out.find('\n')) + "/" + module + ".pc");
    };
    const auto program = required_modules(MORROWFEN_SOURCE_DIR "/CMakeLists.txt");
    EXPECT_FALSE(program.empty());
    for (const std::string& m : program)
        EXPECT_TRUE(run.count(pc_owner(m))) << m << ": " << pc_owner(m);
    for (const std::string& m : required_modules(MORROWFEN_SOURCE_DIR "/tests/CMakeLists.txt"))
        EXPECT_TRUE(test.count(pc_owner(m))) << m << ": " << pc_owner(m);

    // The sanitized build looks up neither Google Benchmark nor valgrind.
    std::vector<std::string> test_only = {owner(cache_entry("GTest_DIR") + "/GTestConfig.cmake"),
                                          "libxss-dev", "lintian", "clang"};
    if (!cache_entry("benchmark_DIR").empty())
        test_only.push_back(owner(cache_entry("benchmark_DIR") + "/benchmarkConfig.cmake"));
    if (!cache_entry("VALGRIND").empty()) test_only.push_back(owner(cache_entry("VALGRIND")));
    for (const std::string& p : test_only) {
        EXPECT_TRUE(test.count(p)) << p;
        EXPECT_FALSE(run.count(p)) << p << " is not needed by a plain build";
    }
    const auto clang = support::run({"/usr/bin/env", "clang", "-dumpversion"});
    ASSERT_EQ(clang.status, 0);
    const std::string runtime = "libclang-rt-" + clang.out.substr(0, clang.out.find('.')) + "-dev";
    EXPECT_TRUE(test.count(runtime)) << runtime;
    for (const std::string& p : test)
        if (p.starts_with("libclang-rt-")) {
            EXPECT_EQ(p, runtime) << "a runtime of another clang";
        }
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
