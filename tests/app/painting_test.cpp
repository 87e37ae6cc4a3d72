// Paintings of every kind, damaged ones included, handed to the built program.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/image.hpp"
#include "tests/support/png.hpp"
#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

namespace fs = std::filesystem;
using support::PngKind;
using support::TempDir;

const support::EnvChanges DUMMY = support::headless("dummy");

// A copy of the program with `make` putting something at plate.png beside it.
struct LoneCopy {
    TempDir dir;
    std::string exe;
    template <class Make>
    explicit LoneCopy(Make make) : exe(dir / "morrowfen") {
        fs::copy_file(support::program_path(), exe);
        make(dir / "plate.png", dir);
    }
};

std::string good_png(const TempDir& dir) {
    const std::string p = dir / "good.png";
    support::write_png(p, 96, 54, PngKind::Rgb8);
    return support::read_file(p);
}

struct Damage {
    const char* name;
    void (*make)(const std::string& plate, const TempDir& dir);
    const char* message;  // a part of the diagnostic
};

const Damage DAMAGES[] = {
    {"empty file", [](const std::string& p, const TempDir&) { support::write_file(p, ""); },
     "plate.png"},
    {"truncated",
     [](const std::string& p, const TempDir& d) {
         const std::string png = good_png(d);
         support::write_file(p, png.substr(0, png.size() / 2));
     },
     "plate.png"},
    {"corrupt checksum",
     [](const std::string& p, const TempDir& d) {
         std::string png = good_png(d);
         png[29] = char(png[29] ^ 0x5a);  // the IHDR chunk's CRC
         support::write_file(p, png);
     },
     "plate.png"},
    {"text file",
     [](const std::string& p, const TempDir&) { support::write_file(p, "not a painting\n"); },
     "plate.png"},
    {"huge header",
     [](const std::string& p, const TempDir& d) {
         std::string png = good_png(d);
         const char big[8] = {0, 1, char(0x86), char(0xa0), 0, 1, char(0x86), char(0xa0)};
         png.replace(16, 8, big, 8);  // 100000 x 100000
         support::write_file(p, png);
     },
     "16384x16384"},
    {"dangling link",
     [](const std::string& p, const TempDir& d) { fs::create_symlink(d / "gone.png", p); },
     "plate.png not found beside the program"},
    {"directory", [](const std::string& p, const TempDir&) { fs::create_directory(p); },
     "plate.png"},
};

class Damaged : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Damaged, EachModeGivesADiagnosticAndStatusOne) {
    const Damage& d = DAMAGES[GetParam()];
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, {"--windowed"}, {"--capture", "OUT", "160x90", "3"}}) {
        LoneCopy s(d.make);
        std::vector<std::string> argv{s.exe};
        for (const auto& a : mode) argv.push_back(a == "OUT" ? s.dir / "out" : a);
        const auto o = support::run(argv, DUMMY, 60);
        EXPECT_EQ(o.signal, 0) << d.name << ": crashed";
        EXPECT_EQ(o.status, 1) << d.name;
        EXPECT_NE(o.err.find(d.message), std::string::npos) << d.name << ": " << o.err;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << d.name << ": one line: " << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_FALSE(fs::exists(s.dir / "out")) << d.name << ": nothing written";
    }
}

INSTANTIATE_TEST_SUITE_P(Paintings, Damaged, ::testing::Range<std::size_t>(0, std::size(DAMAGES)),
                         [](const auto& info) {
                             std::string n = DAMAGES[info.param].name;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

struct Kind {
    const char* name;
    PngKind kind;
    int w, h;
};

class Kinds : public ::testing::TestWithParam<Kind> {};

TEST_P(Kinds, EveryColourTypeAndAspectWorks) {
    const Kind k = GetParam();
    LoneCopy s(
        [&](const std::string& p, const TempDir&) { support::write_png(p, k.w, k.h, k.kind); });
    const auto o = support::run({s.exe, "--capture", s.dir / "out", "160x90", "2.04"}, DUMMY, 60);
    ASSERT_EQ(o.status, 0) << k.name << ": " << o.err;
    const Image frame = load_image(s.dir / "out/frame_2s.png");
    EXPECT_EQ(frame.width(), 160);
    // Sky above, ground below, whatever the form of the file.
    const Rgba top = unpack(frame.at(5, 2)), bottom = unpack(frame.at(5, 87));
    EXPECT_NE(top.r + top.g + top.b, bottom.r + bottom.g + bottom.b) << k.name;
}

INSTANTIATE_TEST_SUITE_P(Paintings, Kinds,
                         ::testing::Values(Kind{"alpha", PngKind::Rgba8, 96, 54},
                                           Kind{"palette", PngKind::Palette, 96, 54},
                                           Kind{"grey", PngKind::Grey8, 96, 54},
                                           Kind{"sixteen_bit", PngKind::Rgb16, 96, 54},
                                           Kind{"tall", PngKind::Rgb8, 30, 400},
                                           Kind{"wide", PngKind::Rgb8, 900, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morrowfen
