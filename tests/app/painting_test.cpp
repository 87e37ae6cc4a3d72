// Paintings of every kind, damaged ones included, handed to the built program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/image.hpp"
#include "tests/support/png.hpp"
#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

namespace fs = std::filesystem;
using support::PngKind;
using support::TempDir;

// Each test puts a copy of the built program in a temporary directory, has a maker function place
// something at plate.png beside it, runs it without a screen and checks status, output and frames.
// LoneCopy does the setting up, so a test supplies only the maker. Damaged takes its makers and
// expected messages from the DAMAGES table by index, while Kinds writes sound paintings from its
// own parameters. Most broken PNGs start as the bytes of good_png, which are then cut or patched
// before they reach plate.png.
const support::EnvChanges DUMMY = support::headless("dummy");

// A copy of the program with `make` putting something at plate.png beside it.
struct LoneCopy {
    // Has to stay declared before `exe`: members are initialised in this order, and the path of
    // `exe` is built from `dir`.
    TempDir dir;
    std::string exe;
    // `make` also gets the directory, so that it can keep helper files there or name a path in it
    // that does not exist.
    template <class Make>
    explicit LoneCopy(Make make) : exe(dir / "morrowfen") {
        // A link would not do, since the program looks for the painting beside its real file and
        // would miss the plate.png made here.
        fs::copy_file(support::program_path(), exe);
        make(dir / "plate.png", dir);
    }
};

// The sound image goes to good.png, never to plate.png, so the program sees only what the caller
// writes from the returned bytes.
std::string good_png(const TempDir& dir) {
    const std::string p = dir / "good.png";
    support::write_png(p, 96, 54, PngKind::Rgb8);
    return support::read_file(p);
}

// The makers are plain function pointers, so a lambda in the table may not capture; all it needs
// comes through its two parameters.
struct Damage {
    // Becomes part of the test's name once spaces are replaced, so use just letters, digits,
    // underscores and spaces, and keep it unique.
    const char* name;
    void (*make)(const std::string& plate, const TempDir& dir);
    const char* message;  // the diagnostic's line, or its start where it ends in "..."
};

// A file that opens with `head` and declares an absurd size in another format's header.
void write_bytes(const std::string& path, std::initializer_list<int> head,
                 const std::string& tail = "") {
    std::string bytes;
    // The list holds ints because a value such as 0xff in a braced list of char is a narrowing
    // error where char is signed.
    for (int b : head) bytes += char(b);
    support::write_file(path, bytes + tail);
}

const Damage DAMAGES[] = {
    {"empty file", [](const std::string& p, const TempDir&) { support::write_file(p, ""); },
     "plate.png is not a PNG image"},
    {"truncated",
     [](const std::string& p, const TempDir& d) {
         // Where the half falls depends on how long the encoded file comes out, so the expected
         // message leaves the reason open.
         const std::string png = good_png(d);
         support::write_file(p, png.substr(0, png.size() / 2));
     },
     "plate.png is damaged: ..."},
    {"cut after the header",
     [](const std::string& p, const TempDir& d) {
         // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk: length 4, type 4,
         // data 13, CRC 4.
         support::write_file(p, good_png(d).substr(0, 33));
     },
     "plate.png is damaged: ..."},
    {"signature alone",
     [](const std::string& p, const TempDir& d) {
         // The signature is whole, so this must be reported as a damaged PNG and not as some other
         // kind of file.
         support::write_file(p, good_png(d).substr(0, 8));
     },
     "plate.png is damaged: no image header"},
    {"corrupt checksum",
     [](const std::string& p, const TempDir& d) {
         std::string png = good_png(d);
         // The CRC starts at 8 + 4 + 4 + 13 = 29. XOR with a nonzero value changes the byte
         // whatever it was, so the checksum cannot match by chance.
         png[29] = char(png[29] ^ 0x5a);  // the IHDR chunk's CRC
         support::write_file(p, png);
     },
     "plate.png is damaged: ..."},
    {"text file",
     [](const std::string& p, const TempDir&) { support::write_file(p, "not a painting\n"); },
     "plate.png is not a PNG image"},
    {"svg of 30000x30000",
     [](const std::string& p, const TempDir&) {
         support::write_file(p,
                             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30000\" "
                             "height=\"30000\"><rect width=\"30000\" height=\"30000\" "
                             "fill=\"#c84\"/></svg>\n");
     },
     "plate.png is not a PNG image"},
    {"gif of 65535x65535",
     [](const std::string& p, const TempDir&) {
         write_bytes(p, {'G',  'I',  'F',  '8',  '9',  'a',  0xff, 0xff, 0xff, 0xff, 0x80, 0,
                         0,    0,    0,    0,    0xff, 0xff, 0xff, ',',  0,    0,    0,    0,
                         0xff, 0xff, 0xff, 0xff, 0,    2,    2,    0x44, 1,    0,    ';'});
     },
     "plate.png is not a PNG image"},
    {"jpeg of 20000x20000",
     [](const std::string& p, const TempDir&) {
         // SOI, then a baseline frame header declaring 20000 x 20000, three components.
         write_bytes(p, {0xff, 0xd8, 0xff, 0xc0, 0,    17, 8, 0x4e, 0x20, 0x4e, 0x20, 3,
                         1,    0x22, 0,    2,    0x11, 1,  3, 0x11, 1,    0xff, 0xd9});
     },
     "plate.png is not a PNG image"},
    {"huge header",
     [](const std::string& p, const TempDir& d) {
         std::string png = good_png(d);
         const char big[8] = {0, 1, char(0x86), char(0xa0), 0, 1, char(0x86), char(0xa0)};
         // Width and height are the first eight data bytes of IHDR, at 8 + 4 + 4 = 16. The count
         // is passed because `big` contains zero bytes, and equal lengths keep the rest in place.
         // The CRC is not recomputed, yet the message must be the one about size.
         png.replace(16, 8, big, 8);  // 100000 x 100000
         support::write_file(p, png);
     },
     "cannot read plate.png: image of 100000x100000 pixels is larger than 16384x16384"},
    {"dangling link",
     [](const std::string& p, const TempDir& d) { fs::create_symlink(d / "gone.png", p); },
     "plate.png not found beside the program"},
    {"directory", [](const std::string& p, const TempDir&) { fs::create_directory(p); },
     "plate.png is not a regular file"},
    {"fifo", [](const std::string& p, const TempDir&) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
     "plate.png is not a regular file"},
    {"link to a device",
     [](const std::string& p, const TempDir&) { fs::create_symlink("/dev/zero", p); },
     "plate.png is not a regular file"},
};

// The parameter is an index, so the test body and the name generator both look the row up in
// DAMAGES.
class Damaged : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Damaged, EachModeGivesADiagnosticAndStatusOne) {
    const Damage& d = DAMAGES[GetParam()];
    // "OUT" is a placeholder: the real path is known only once the mode's own copy, and with it
    // the directory, has been made.
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, {"--windowed"}, {"--capture", "OUT", "160x90", "3"}}) {
        LoneCopy s(d.make);
        std::vector<std::string> argv{s.exe};
        for (const auto& a : mode) argv.push_back(a == "OUT" ? s.dir / "out" : a);
        // A FIFO or a device that blocks the reading must fail here, not hang the suite.
        const auto o = support::run(argv, DUMMY, 20);
        EXPECT_EQ(o.signal, 0) << d.name << ": crashed or hung";
        EXPECT_EQ(o.status, 1) << d.name;
        const std::string want = d.message;
        // For "plate.png is damaged: ..." the fixed start is 22 characters. Output must be longer
        // than 23, which leaves at least one character of reason besides the newline.
        if (want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0) {
            const std::string start = want.substr(0, want.size() - 3);
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            EXPECT_EQ(o.err.rfind(start, 0), 0u) << d.name << ": " << o.err;
            EXPECT_GT(o.err.size(), start.size() + 1) << d.name << ": a reason follows";
        } else {
            EXPECT_EQ(o.err, want + "\n") << d.name;
        }
        // The first newline must also be the last character. Empty output is already ruled out by
        // the comparisons above.
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << d.name << ": one line: " << o.err;
        EXPECT_EQ(o.out, "");
        // Holds for the capture mode too: a painting that is refused must not leave even an empty
        // output directory behind.
        EXPECT_FALSE(fs::exists(s.dir / "out")) << d.name << ": nothing written";
    }
}

// The range excludes its end, so the indices are exactly those of the table and a new row is run
// without a change here. "cut after the header" becomes cut_after_the_header.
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
    // The same size twice, as text for the command line and as numbers for the checks; a row that
    // sets one has to set the others to match.
    const char* screen = "160x90";
    int screen_w = 160, screen_h = 90;
};

class Kinds : public ::testing::TestWithParam<Kind> {};

TEST_P(Kinds, EveryColourTypeAndAspectWorks) {
    const Kind k = GetParam();
    LoneCopy s(
        [&](const std::string& p, const TempDir&) { support::write_png(p, k.w, k.h, k.kind); });
    // A last argument of 2.04 yields a single picture, frame_2s.png.
    const auto o = support::run({s.exe, "--capture", s.dir / "out", k.screen, "2.04"}, DUMMY, 60);
    // These two stop the test on failure, because there may be no frame to load after a failed
    // run.
    ASSERT_EQ(o.signal, 0) << k.name << ": crashed";
    ASSERT_EQ(o.status, 0) << k.name << ": " << o.err;
    EXPECT_EQ(o.err, "") << k.name;
    const Image frame = load_image(s.dir / "out/frame_2s.png");
    EXPECT_EQ(frame.width(), k.screen_w);
    EXPECT_EQ(frame.height(), k.screen_h);
    // Sky above, ground below, whatever the form of the file.
    const Rgba top = unpack(frame.at(5, 2)), bottom = unpack(frame.at(5, k.screen_h - 3));
    // Comparing channel sums asks only that the two spots differ in brightness, not which is
    // lighter, so a frame of one flat colour fails.
    EXPECT_NE(top.r + top.g + top.b, bottom.r + bottom.g + bottom.b) << k.name;
}

// The first rows vary the pixel format at one size, the others the aspect. Filling 1080 rows from
// a strip 8 high takes a factor of 135, which would make all 4000 columns 540000 wide. The needle
// shows that a height above 16384 is not by itself a reason to refuse a painting.
INSTANTIATE_TEST_SUITE_P(
    Paintings, Kinds,
    ::testing::Values(Kind{"alpha", PngKind::Rgba8, 96, 54},
                      Kind{"palette", PngKind::Palette, 96, 54},
                      Kind{"grey", PngKind::Grey8, 96, 54},
                      Kind{"sixteen_bit", PngKind::Rgb16, 96, 54},
                      Kind{"tall", PngKind::Rgb8, 30, 400}, Kind{"wide", PngKind::Rgb8, 900, 20},
                      // Scaled whole before cropping, these crashed.
                      Kind{"strip_4000x8", PngKind::Rgb8, 4000, 8, "1920x1080", 1920, 1080},
                      Kind{"strip_16384x32", PngKind::Rgb8, 16384, 32, "1920x1080", 1920, 1080},
                      Kind{"needle_1x20000", PngKind::Rgb8, 1, 20000, "64x36", 64, 36}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PaintingFile, LibraryWarningsStayOffStandardError) {
    // A text chunk with a broken checksum after the header: libpng warns and reads on.
    LoneCopy s([](const std::string& p, const TempDir& d) {
        std::string png = good_png(d);
        // Offset 33 is just past IHDR. The length is given because the chunk begins with zero
        // bytes, where a C string would end: 4 + 4 + 3 + 4 = 15.
        png.insert(33, std::string("\0\0\0\x03tEXta\0b\x12\x34\x56\x78", 15));
        support::write_file(p, png);
    });
    const auto o = support::run({s.exe, "--capture", s.dir / "out", "160x90", "2.04"}, DUMMY);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "saved frame_2s.png\n");
}

#ifndef __SANITIZE_ADDRESS__
// libpng and zlib must never read memory they were not given: valgrind's memcheck over a run
// with a painting cut short. (Not in the sanitizer build: the two do not mix.)
TEST(Memcheck, TruncatedPaintingIsReadCleanly) {
    if (system("command -v valgrind >/dev/null 2>&1") != 0) GTEST_SKIP() << "no valgrind";
    // Zero stands for two thirds of the file, as its size is known only inside the maker; 33
    // leaves the signature and header alone.
    for (std::size_t cut : {std::size_t(33), std::size_t(0)}) {
        LoneCopy s([&](const std::string& p, const TempDir& d) {
            const std::string png = good_png(d);
            support::write_file(p, png.substr(0, cut ? cut : png.size() * 2 / 3));
        });
        // env finds valgrind on the PATH. A memory error turns the status into 3, distinct from
        // the 1 expected for a damaged painting, and -q keeps valgrind silent unless it has
        // something to report. The long limit allows for its slowness.
        const auto o = support::run({"/usr/bin/env", "valgrind", "--error-exitcode=3", "-q", s.exe,
                                     "--capture", s.dir / "out", "160x90", "2.04"},
                                    DUMMY, 240);
        EXPECT_EQ(o.status, 1) << "cut at " << cut << ": " << o.err;
        EXPECT_EQ(o.err.rfind("plate.png is damaged: ", 0), 0u) << o.err;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "nothing from valgrind: " << o.err;
    }
}
#endif

}  // namespace
}  // namespace morrowfen
