// The install rules, into a temporary prefix, and the installed program run from there.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

namespace fs = std::filesystem;

TEST(Install, LaysOutASaverThatFindsItsPainting) {
    support::TempDir prefix;
    const auto inst = support::run(
        {"/usr/bin/env", "cmake", "--install", MORROWFEN_BUILD_DIR, "--prefix", prefix.path()}, {},
        120);
    ASSERT_EQ(inst.status, 0) << inst.err;
    for (const char* f :
         {"bin/morrowfen", "share/morrowfen/plate.png", "share/xscreensaver/config/morrowfen.xml",
          "share/applications/screensavers/morrowfen.desktop", "share/man/man6/morrowfen.6"})
        EXPECT_TRUE(fs::is_regular_file(prefix / f)) << f;
    EXPECT_TRUE(fs::is_symlink(prefix / "libexec/xscreensaver/morrowfen"));
    EXPECT_EQ(fs::canonical(prefix / "libexec/xscreensaver/morrowfen"),
              fs::canonical(prefix / "bin/morrowfen"));

    const support::EnvChanges headless = support::headless(std::nullopt);
    for (const char* exe : {"bin/morrowfen", "libexec/xscreensaver/morrowfen"}) {
        support::TempDir out;
        const auto o =
            support::run({prefix / exe, "--capture", out / "f", "160x90", "2.04"}, headless);
        EXPECT_EQ(o.status, 0) << exe << ": " << o.err;
        EXPECT_EQ(o.out, "saved frame_2s.png\n");
    }
}

TEST(Install, DesktopEntryAndSettingsRunTheSaverWithRoot) {
    const std::string desktop = support::read_file(MORROWFEN_SOURCE_DIR "/data/morrowfen.desktop");
    EXPECT_NE(desktop.find("Exec=morrowfen --root\n"), std::string::npos);
    EXPECT_NE(desktop.find("TryExec=morrowfen\n"), std::string::npos);
    EXPECT_NE(desktop.find("Categories=Screensaver;\n"), std::string::npos);
    EXPECT_NE(desktop.find("OnlyShowIn=MATE;XFCE;\n"), std::string::npos);
    const std::string xml = support::read_file(MORROWFEN_SOURCE_DIR "/data/morrowfen.xml");
    EXPECT_NE(xml.find("<command arg=\"--root\"/>"), std::string::npos);
}

}  // namespace
}  // namespace morrowfen
