// Scaling, the small raster builders and PNG files.
#include "platform/image.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <random>
#include <stdexcept>

#include "platform/system.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/forked.hpp"
#include "tests/support/png.hpp"
#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

namespace fs = std::filesystem;

TEST(AlphaSprite, KeepsEachAlphaAndTheOneColourUnderThem) {
    Image s(3, 2, true, 0);
    s.at(0, 0) = 0x10abcdefu;
    s.at(2, 1) = 0xffabcdefu;
    s.at(1, 0) = 0x00123456u;  // no alpha: its colour does not count
    const AlphaSprite one(s);
    ASSERT_EQ(one.width(), 3);
    ASSERT_EQ(one.height(), 2);
    EXPECT_EQ(one.colour(), 0xabcdefu);
    EXPECT_EQ(one.row(0)[0], 0x10);
    EXPECT_EQ(one.row(0)[1], 0x00);
    EXPECT_EQ(one.row(1)[2], 0xff);
    // Turning the alphas back into an image puts the one colour under every pixel, so (1, 0)
    // returns as 0x00abcdef and its former 0x123456 is gone.
    const Image back = one.image();
    EXPECT_EQ(back.at(0, 0), 0x10abcdefu);
    EXPECT_EQ(back.at(1, 0), 0x00abcdefu);
    // Equality covers the content and not the generation: a sprite rebuilt from the same pixels
    // compares equal, yet the next line wants its generation to differ.
    EXPECT_EQ(AlphaSprite(back), one);
    EXPECT_NE(AlphaSprite(back).generation(), one.generation());
}

TEST(AlphaSprite, RefusesASpriteOfTwoColours) {
    Image s(4, 1, true, 0);
    s.at(0, 0) = 0x20ff0000u;
    // The second colour differs from the first by one step of blue, under an alpha of only 1. Even
    // that has to count as another colour, because any alpha above 0 makes it visible.
    s.at(3, 0) = 0x01ff0001u;
    try {
        // The braces matter: with parentheses this statement would declare a new variable called s
        // instead of building a sprite from the existing one.
        AlphaSprite{s};
        FAIL() << "two colours taken as one";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(),
                     "a sprite of 4x1 has more than one colour and cannot be drawn as its alpha "
                     "alone");
    }
    const Image opaque_red(2, 2, false, 0xffff0000u);
    const AlphaSprite solid(opaque_red);
    EXPECT_EQ(solid.colour(), 0xff0000u);
    EXPECT_EQ(solid.row(1)[1], 255) << "an opaque image is a sprite of full alpha";
}

// Directory iteration has no specified order, so the names are sorted to let tests compare the
// whole list. Leftover temporaries show up as extra names.
std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// An opaque picture of noise, so that a shifted, flipped or mis-strided row shows.
Image noise(int w, int h, unsigned seed) {
    // The generator is seeded from the argument, so equal arguments give the same picture and a
    // failure can be repeated.
    std::mt19937 rng(seed);
    Image img(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.at(x, y) = 0xff000000u | (rng() & 0xffffffu);
    return img;
}

TEST(Scale, GivesExactSizesIncludingEmptyOnes) {
    const Image src(320, 320, true, 0x10ffffffu);
    // The pairs shrink, stretch one side while reducing the other, and go down to a width or
    // height of 0, which must give an empty image of that size and not an error.
    for (auto [w, h] : {std::pair{537, 216}, {192, 432}, {1, 1}, {0, 5}, {5, 0}}) {
        const Image out = scale(src, w, h);
        EXPECT_EQ(out.width(), w);
        EXPECT_EQ(out.height(), h);
        EXPECT_TRUE(out.has_alpha());
    }
}

TEST(Scale, TransparentPixelsLendNoDarkFringe) {
    // A white disc on transparent black: every scaled pixel that shows anything stays white.
    Image disc(64, 64, true, 0);
    fill_disc(disc, 32, 32, 30, {255, 255, 255, 200});
    for (auto [w, h] : {std::pair{17, 40}, {100, 23}}) {
        const Image out = scale(disc, w, h);
        int seen = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba p = unpack(out.at(x, y));
                // A fully transparent pixel shows nothing, so its stored colour is not judged.
                if (p.a == 0) continue;
                ++seen;
                // Averaging colours without weighting them by alpha would mix the black of the
                // transparent pixels into the rim. The margin of 5 leaves room for rounding.
                EXPECT_GE(p.r, 250) << x << "," << y;
                EXPECT_GE(p.b, 250) << x << "," << y;
            }
        // The disc covers about 2827 of 4096 pixels, or 69%, so more than half of the output must
        // show. This also keeps the loop from passing by skipping everything.
        EXPECT_GT(seen, w * h / 2);
    }
}

TEST(Scale, SameSizeKeepsThePicture) {
    const Image f = support::letter_f();
    EXPECT_EQ(scale(f, 5, 7), f);
}

TEST(Opaque, DropsAlphaAndKeepsStoredColours) {
    Image img(2, 1, true);
    img.at(0, 0) = 0x00123456u;
    img.at(1, 0) = 0x80abcdefu;
    const Image o = opaque(img);
    EXPECT_FALSE(o.has_alpha());
    EXPECT_EQ(o.at(0, 0), 0xff123456u);
    EXPECT_EQ(o.at(1, 0), 0xffabcdefu);
}

TEST(CopyRect, IsIndependentOfItsSource) {
    Image src = support::gradient(10, 8);
    const Image part = copy_rect(src, 3, 2, 4, 5);
    // Changing the source after the copy would turn part's (0, 0) into 0 if the two shared pixels.
    // The expected values therefore come from a fresh gradient; part's (3, 4) is the source's (3 +
    // 3, 2 + 4) = (6, 6).
    src.at(3, 2) = 0;
    EXPECT_EQ(part.width(), 4);
    EXPECT_EQ(part.height(), 5);
    EXPECT_EQ(part.at(0, 0), support::gradient(10, 8).at(3, 2));
    EXPECT_EQ(part.at(3, 4), support::gradient(10, 8).at(6, 6));
}

// pw and ph are the painting's size, sw and sh the size it is scaled to as a whole, and x, y, w, h
// the window, counted in pixels of the scaled picture. Each window below lies inside its scaled
// picture.
struct WindowCase {
    const char* name;
    int pw, ph, sw, sh, x, y, w, h;
};

class ScaleWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ScaleWindow, IsTheWindowOfTheWholeScaledPicture) {
    const WindowCase c = GetParam();
    Image painting = noise(c.pw, c.ph, 11);
    // Alpha the window must ignore: the colours count as stored.
    Image with_alpha(c.pw, c.ph, true);
    // The mask keeps all 24 colour bits and leaves a top byte of 0x3f. Code that weighted by alpha
    // or copied it through would give a different picture from the opaque one.
    for (int y = 0; y < c.ph; ++y)
        for (int x = 0; x < c.pw; ++x) with_alpha.at(x, y) = painting.at(x, y) & 0x3fffffffu;
    // This is the definition being tested: scale everything, then cut. scale_window has to reach
    // the same pixels exactly, for the opaque and the translucent source alike.
    const Image want = copy_rect(scale(painting, c.sw, c.sh), c.x, c.y, c.w, c.h);
    for (const Image* src : {&painting, &with_alpha}) {
        const Image got = scale_window(*src, c.sw, c.sh, c.x, c.y, c.w, c.h);
        EXPECT_FALSE(got.has_alpha());
        EXPECT_TRUE(got == want) << c.name << (src == &with_alpha ? ", with alpha" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ScaleWindow,
    ::testing::Values(WindowCase{"reduced", 301, 173, 131, 75, 10, 0, 110, 75},
                      WindowCase{"reduced_tall", 120, 400, 60, 200, 0, 61, 60, 77},
                      WindowCase{"enlarged", 41, 23, 170, 95, 31, 0, 108, 95},
                      WindowCase{"enlarged_one_way", 60, 200, 70, 233, 0, 100, 70, 40},
                      WindowCase{"more_rows_than_a_band", 90, 300, 95, 316, 2, 3, 90, 310},
                      WindowCase{"same_size", 37, 29, 37, 29, 4, 6, 30, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScaleWindow, PaintingTooWideToHandOverWholeMatchesAWindowOfItsMiddle) {
    // 70000 columns are narrowed to the ones the window reaches. At the scale of 16 exactly, a
    // slice of the painting scaled whole gives the same window up to float rounding.
    const Image painting = noise(70000, 4, 5);
    // Scaled columns 559950 to 560050 come from painting columns of about 34997 to 35003, right in
    // the middle of the 70000.
    const Image got = scale_window(painting, 70000 * 16, 64, 559950, 0, 100, 64);
    const Image slice = copy_rect(painting, 34000, 0, 2000, 4);
    // The slice begins at column 34000, so its window moves left by 34000 * 16 = 544000, to 15950.
    // Almost 1000 spare columns on either side keep the slice's own edges from influencing the
    // result.
    const Image want = scale_window(slice, 2000 * 16, 64, 559950 - 34000 * 16, 0, 100, 64);
    ASSERT_EQ(got.width(), 100);
    ASSERT_EQ(got.height(), 64);
    int worst = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 100; ++x) {
            const Rgba a = unpack(got.at(x, y)), b = unpack(want.at(x, y));
            // Tracks the largest difference in a single channel over the whole window, which may
            // be one step at most.
            worst =
                std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    EXPECT_LE(worst, 1);
}

TEST(FillDisc, WritesTheValueUnblendedInsideOnly) {
    // The background has an alpha of its own, so blending the disc over it would not leave the
    // plain 0x04010203 expected inside. Pixels are judged by their centres: (4, 4) has its centre
    // at (4.5, 4.5), 0.71 from the middle.
    Image img(10, 10, true, 0x40ffffffu);
    fill_disc(img, 5, 5, 3, {1, 2, 3, 4});
    EXPECT_EQ(img.at(5, 5), 0x04010203u);
    EXPECT_EQ(img.at(4, 4), 0x04010203u);
    EXPECT_EQ(img.at(0, 0), 0x40ffffffu);
    EXPECT_EQ(img.at(8, 8), 0x40ffffffu);  // centre (8.5, 8.5) lies 4.9 away
    EXPECT_EQ(img.at(7, 5), 0x04010203u);  // centre (7.5, 5.5) lies 2.55 away
}

TEST(Png, SavedPixelsReadBackExactly) {
    support::TempDir dir;
    const Image f = support::letter_f();
    // The last argument is the distance between rows in bytes, not pixels: 5 * 4 = 20 for this
    // picture.
    save_png(dir / "f.png", f.data(), f.width(), f.height(), f.width() * 4);
    const Image back = load_image(dir / "f.png");
    EXPECT_FALSE(back.has_alpha());
    EXPECT_EQ(back, f);
}

TEST(Png, RowsAreTakenPitchApartAndTheUnusedByteIsIgnored) {
    // A 13 x 9 window of a 20-pixel-wide noise picture whose unused top bytes are not 0xff.
    Image wide = noise(20, 9, 7);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 20; ++x) wide.at(x, y) &= 0x3fffffffu;
    support::TempDir dir;
    // Starts at column 4 while the pitch stays at the full 80 bytes. Of those, 13 * 4 = 52 are
    // written per row and the other 28 skipped; a pitch taken from the width would slant the
    // picture.
    save_png(dir / "n.png", wide.row(0) + 4, 13, 9, 20 * 4);
    const Image back = load_image(dir / "n.png");
    ASSERT_EQ(back.width(), 13);
    ASSERT_EQ(back.height(), 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(back.at(x, y), wide.at(x + 4, y) | 0xff000000u) << x << "," << y;
}

TEST(Png, UnwritablePlaceNamesTheFileAndTheSystemsReason) {
    const Image f = support::letter_f();
    try {
        save_png("/nonexistent-dir/f.png", f.data(), 5, 7, 20);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // Only the file's name appears in the message, without its directory, followed by the text
        // for the system's error.
        EXPECT_STREQ(e.what(), "cannot write f.png: No such file or directory");
    }
}

TEST(Png, FailedRenameLeavesTheEntryAndNoTemporary) {
    // A directory where the file should go: everything is written, and the rename fails.
    support::TempDir dir;
    fs::create_directory(dir / "f.png");
    const Image f = support::letter_f();
    try {
        save_png(dir / "f.png", f.data(), 5, 7, 20);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "cannot write f.png: Is a directory");
    }
    // The listing would show a temporary left behind. The directory that blocked the rename must
    // be the only entry, and still a directory.
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"f.png"});
    EXPECT_TRUE(fs::is_directory(dir / "f.png"));
}

TEST(Png, WriteBeyondTheFileSizeLimitFailsAndRemovesTheTemporary) {
    // EFBIG where SIGXFSZ is ignored: in a child, whose limit goes with it.
    support::TempDir dir;
    // An earlier file stands at the destination, to show that a failed save leaves it untouched.
    support::write_file(dir / "n.png", "the earlier frame");
    const Image big = noise(300, 200, 3);
    // The child's result tells the outcomes apart: 0 for the expected message, 2 for another
    // runtime error, 1 if the save went through.
    const int code = support::in_child([&] {
        // By default SIGXFSZ ends the process. Once it is ignored, the write past the limit
        // returns EFBIG and save_png can report it.
        signal(SIGXFSZ, SIG_IGN);
        // Noise hardly compresses, so the 300 * 200 * 3 = 180000 bytes of colour go far beyond
        // 4096 bytes.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            save_png(dir / "n.png", big.data(), 300, 200, 1200);
        } catch (const std::runtime_error& e) {
            return std::string(e.what()) == "cannot write n.png: File too large" ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"n.png"});
    EXPECT_EQ(support::read_file(dir / "n.png"), "the earlier frame");
}

TEST(Png, ReplacesALinkAndLeavesItsTarget) {
    support::TempDir dir;
    support::write_file(dir / "target", "precious");
    fs::create_symlink(dir / "target", dir / "f.png");
    const Image f = support::letter_f();
    // The save has to replace the link itself. Opening the path for writing would follow it and
    // overwrite the target.
    save_png(dir / "f.png", f.data(), 5, 7, 20);
    EXPECT_FALSE(fs::is_symlink(dir / "f.png"));
    EXPECT_EQ(load_image(dir / "f.png"), f);
    EXPECT_EQ(support::read_file(dir / "target"), "precious");
}

TEST(Png, NewFileIsReadableByAllWithinTheUmask) {
    support::TempDir dir;
    // The umask belongs to the whole process. It is set to a known value so that the result does
    // not depend on the caller's, and put back before the assertions, which may leave the test
    // early.
    const mode_t old = umask(022);
    const Image f = support::letter_f();
    save_png(dir / "f.png", f.data(), 5, 7, 20);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat((dir / "f.png").c_str(), &st), 0);
    // 0666 without the bits of 022 is 0644. Masking with 0777 drops the file type bits that
    // st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The expected pixel of support::write_png's picture at (x, y) for a kind: sky above half the
// height, ground below.
std::uint32_t expected_pixel(support::PngKind kind, int x, int y, int h) {
    using support::PngKind;
    // Integer division sets the border: with h 12, rows 0 to 5 are sky and 6 to 11 ground.
    const bool sky = y < h / 2;
    switch (kind) {
        case PngKind::Grey8:
            return sky ? 0xff3c3c3cu : 0xffb4b4b4u;
        case PngKind::Palette: {
            const Rgba colours[4] = {
                {40, 40, 70, 128}, {200, 150, 80, 255}, {160, 110, 40, 255}, {90, 60, 20, 255}};
            // Sky is entry 0, the one translucent colour. Ground cycles through entries 1 to 3
            // along x + y: at (4, 7), 11 % 3 = 2 gives entry 3.
            return pack(colours[sky ? 0 : 1 + (x + y) % 3]);
        }
        default: {
            // The remaining kinds share one picture, and Rgba8 alone adds an alpha, running from
            // 100 to 199 with x. Sixteen-bit files are expected to come down to the same 8-bit
            // values.
            const std::uint8_t a =
                kind == PngKind::Rgba8 ? std::uint8_t(100 + x % 100) : std::uint8_t(255);
            return sky ? pack({std::uint8_t(40 + x % 50), 40, 70, a})
                       : pack({200, std::uint8_t(150 - y % 40), 80, a});
        }
    }
}

// alpha says whether the decoded image must report an alpha channel. The palette kind does,
// because one of its entries is translucent.
struct DecodeKind {
    const char* name;
    support::PngKind kind;
    bool alpha;
};

class Decode : public ::testing::TestWithParam<DecodeKind> {};

TEST_P(Decode, EveryColourTypeGivesItsPixelsAndItsAlpha) {
    const DecodeKind k = GetParam();
    support::TempDir dir;
    support::write_png(dir / "k.png", 61, 12, k.kind);
    const Image img = decode_png(read_png_file(dir / "k.png"), "k.png");
    ASSERT_EQ(img.width(), 61);
    ASSERT_EQ(img.height(), 12);
    EXPECT_EQ(img.has_alpha(), k.alpha);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 61; ++x)
            ASSERT_EQ(img.at(x, y), expected_pixel(k.kind, x, y, 12)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Decode,
                         ::testing::Values(DecodeKind{"rgb", support::PngKind::Rgb8, false},
                                           DecodeKind{"rgba", support::PngKind::Rgba8, true},
                                           DecodeKind{"palette", support::PngKind::Palette, true},
                                           DecodeKind{"grey", support::PngKind::Grey8, false},
                                           DecodeKind{"sixteen_bit", support::PngKind::Rgb16,
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Writes `img` as an Adam7-interlaced RGBA PNG with libpng's whole-image interface.
void write_interlaced(const std::string& path, const Image& img) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT_NE returns from this helper only, so a calling test carries on and then fails when it
    // reads the file.
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, img.width(), img.height(), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // A 32-bit pixel 0xAARRGGBB lies in little-endian memory as blue, green, red, alpha, while PNG
    // stores red first. libpng swaps them on writing; without this call red and blue would change
    // places.
    png_set_bgr(png);
    std::vector<png_bytep> rows;
    for (int y = 0; y < img.height(); ++y)
        rows.push_back(reinterpret_cast<png_bytep>(const_cast<std::uint32_t*>(img.row(y))));
    // libpng goes over the rows once for each of the seven passes here, so all row pointers must
    // be ready beforehand.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

TEST(Decode, InterlacedFileGivesEveryPixelInPlace) {
    Image img(23, 17, true);
    const Image colours = noise(23, 17, 9);
    // Alpha depends on the position too, so a misplaced pixel differs in more than colour. At (22,
    // 16) the sum is 258; the unsigned shift drops the bit beyond 32 and leaves an alpha of 2.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
            img.at(x, y) = (colours.at(x, y) & 0x00ffffffu) | std::uint32_t(x * 11 + y) << 24;
    support::TempDir dir;
    write_interlaced(dir / "i.png", img);
    EXPECT_TRUE(load_image(dir / "i.png") == img);
}

// PNG's CRC-32 of `n` bytes.
std::uint32_t crc32_of(const std::uint8_t* p, std::size_t n) {
    // Works bit by bit, lowest bit first, with the reflected polynomial, starting from all ones
    // and inverting at the end. It needs no table for the few bytes hashed here.
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xffffffffu;
}

TEST(Decode, HugeDeclaredSizeInBytesIsRefusedBeforeDecoding) {
    // Bytes that never went through read_png_file: a well-formed header declaring too much.
    support::TempDir dir;
    support::write_png(dir / "k.png", 4, 4, support::PngKind::Rgb8);
    std::vector<std::uint8_t> bytes = read_png_file(dir / "k.png");
    const std::uint8_t big[8] = {0, 1, 0x86, 0xa0, 0, 0, 0x27, 0x10};  // 100000 x 10000
    // Width and height start at byte 16, after the 8-byte signature, the 4-byte chunk length and
    // the 4-byte type. Both are stored highest byte first.
    std::copy(big, big + 8, bytes.begin() + 16);
    // The checksum covers the type and the 13 data bytes, not the length, so it runs over 17 bytes
    // from offset 12. It is stored at 16 + 13 = 29, highest byte first. With the old checksum the
    // header could be refused as damaged, and the size limit would go untested.
    const std::uint32_t crc = crc32_of(bytes.data() + 12, 17);  // "IHDR" and its data
    for (int i = 0; i < 4; ++i) bytes[29 + i] = std::uint8_t(crc >> (24 - 8 * i));
    try {
        decode_png(bytes, "k.png");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "cannot read k.png: image of 100000x10000 pixels is larger than 16384x16384");
    }
}

TEST(ReadPngFile, FileFarLargerThanItsImageIsRefusedFromItsSize) {
    // A 4 x 4 image followed by 200 MB of nothing (a sparse file): refused before reading.
    support::TempDir dir;
    support::write_png(dir / "k.png", 4, 4, support::PngKind::Rgb8);
    // 200 << 20 is 209715200, the figure the message must quote. Growing the file this way leaves
    // a hole, so the test needs hardly any disk space.
    fs::resize_file(dir / "k.png", std::uintmax_t(200) << 20);
    try {
        read_png_file(dir / "k.png");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // rfind with position 0 looks only at the start, so this is a starts-with test, and the
        // rest of the message is left open.
        EXPECT_EQ(std::string(e.what()).rfind("k.png is damaged: 209715200 bytes", 0), 0u)
            << e.what();
    }
}

TEST(Decode, FromMemoryOnceReadNeedsNoFile) {
    support::TempDir dir;
    support::write_png(dir / "k.png", 40, 30, support::PngKind::Rgb8);
    const std::vector<std::uint8_t> bytes = read_png_file(dir / "k.png");
    fs::remove(dir / "k.png");
    // Decoding the same bytes twice must give equal pictures; nothing may be used up by the first
    // call, and the file is already gone.
    const Image a = decode_png(bytes, "k.png"), b = decode_png(bytes, "k.png");
    EXPECT_EQ(a.at(39, 29), expected_pixel(support::PngKind::Rgb8, 39, 29, 30));
    EXPECT_EQ(a, b);
}

TEST(Decode, DamageIsReportedUnderTheGivenName) {
    support::TempDir dir;
    support::write_png(dir / "k.png", 40, 30, support::PngKind::Rgb8);
    const std::vector<std::uint8_t> whole = read_png_file(dir / "k.png");
    // The closing IEND chunk takes 12 bytes, so cutting 20 also removes 8 bytes of the chunk
    // before it.
    const std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 20);
    try {
        // The name passed here differs from the file's on purpose: the message has to use the
        // argument, as decode_png sees only bytes.
        decode_png(cut, "painting.png");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("painting.png is damaged: ", 0), 0u) << e.what();
    }
    EXPECT_THROW(decode_png({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, "x.png"), std::runtime_error);
}

// work is a plain function pointer, so the lambdas below can capture nothing and get the temporary
// directory as their argument.
struct StopCase {
    const char* name;
    void (*work)(const std::string& dir);
};

const StopCase STOPS[] = {
    {"decoding",
     [](const std::string& dir) {
         support::write_png(dir + "/k.png", 64, 64, support::PngKind::Rgb8);
         const auto bytes = read_png_file(dir + "/k.png");
         // The test wants an empty directory afterwards, so the input has to go before decode_png,
         // which is expected to throw and would skip a later removal.
         fs::remove(dir + "/k.png");
         decode_png(bytes, "k.png");
     }},
    {"encoding",
     [](const std::string& dir) {
         const Image img = noise(64, 64, 1);
         save_png(dir + "/f.png", img.data(), 64, 64, 256);
     }},
    {"scaling",
     [](const std::string&) { scale_window(noise(64, 64, 1), 128, 128, 3, 5, 100, 90); }},
};

// The parameter is an index into STOPS, so a case added to that table is run and named without
// further changes.
class Stop : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Stop, PendingRequestAbandonsTheWorkAndLeavesNoFile) {
    support::TempDir dir;
    // The signal handling and the pending request last as long as the process, so they are
    // confined to a child and cannot stop later tests.
    const int code = support::in_child([&] {
        // This has to come before raise, since an uncaught SIGTERM would end the child at once.
        // The request is then already pending when the work begins, and work that never checks for
        // it finishes and returns 1.
        catch_stop_signals();
        raise(SIGTERM);
        try {
            STOPS[GetParam()].work(dir.path());
        } catch (const StopRequested&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(code, 0) << STOPS[GetParam()].name;
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Work, Stop, ::testing::Range<std::size_t>(0, std::size(STOPS)),
                         [](const auto& info) { return std::string(STOPS[info.param].name); });

TEST(Png, HugeDeclaredSizeIsRefusedBeforeDecoding) {
    // A PNG signature and an IHDR chunk declaring 100000 x 100000, and nothing else.
    std::string png = "\x89PNG\r\n\x1a\n";
    // The explicit lengths are needed because the bytes contain zeros, at which a plain literal
    // would end. The first four give the chunk's data length, 0x0d = 13.
    png += std::string(
        "\0\0\0\x0d"
        "IHDR",
        8);
    // Width and height, 0x000186a0 = 100000 each, then 8 bits per channel, colour type 2 (RGB) and
    // zeros for compression, filter and interlacing.
    png += std::string("\x00\x01\x86\xa0\x00\x01\x86\xa0\x08\x02\x00\x00\x00", 13);
    png += std::string("\0\0\0\0", 4);
    support::TempDir dir;
    support::write_file(dir / "big.png", png);
    try {
        load_image(dir / "big.png");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("100000x100000"), std::string::npos) << e.what();
    }
}

// A painting for the streamed decoding: noise saved as RGB, one of the support kinds, or
// noise with alpha, interlaced.
enum class Source { Noise, Rgba, Palette, Grey, Rgb16, Interlaced };

// Writes the painting to p.png in `dir`, replacing an earlier one, and returns the file's bytes,
// so callers decode from memory.
std::vector<std::uint8_t> painting_bytes(const std::string& dir, Source source, int w, int h) {
    const std::string path = dir + "/p.png";
    switch (source) {
        case Source::Noise: {
            const Image n = noise(w, h, 21);
            save_png(path, n.data(), w, h, w * 4);
            break;
        }
        case Source::Rgba:
            support::write_png(path, w, h, support::PngKind::Rgba8);
            break;
        case Source::Palette:
            support::write_png(path, w, h, support::PngKind::Palette);
            break;
        case Source::Grey:
            support::write_png(path, w, h, support::PngKind::Grey8);
            break;
        case Source::Rgb16:
            support::write_png(path, w, h, support::PngKind::Rgb16);
            break;
        case Source::Interlaced: {
            // The mask in the loop leaves the colours whole and the alpha at 0x7f, so the streamed
            // windows must ignore an alpha here as well.
            Image img = noise(w, h, 23);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) img.at(x, y) &= 0x7fffffffu;
            write_interlaced(path, img);
            break;
        }
    }
    return read_png_file(path);
}

// pw and ph are the painting's size. Each window lists sw, sh, x, y, w, h in the order
// scale_window takes them.
struct StreamCase {
    const char* name;
    Source source;
    int pw, ph;
    std::vector<ScaledWindow> windows;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class Streamed : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Streamed, WindowsAreThoseOfTheWholeDecodingScaled) {
    const StreamCase& c = GetParam();
    support::TempDir dir;
    const std::vector<std::uint8_t> bytes = painting_bytes(dir.path(), c.source, c.pw, c.ph);
    const Image whole = decode_png(bytes, "p.png");
    std::pair<int, int> seen;
    // The callback gets the painting's size and answers with the windows wanted from it. Recording
    // the size shows both that it was called and that it was told the truth.
    const std::vector<Image> got = decode_png_windows(bytes, "p.png", [&](int w, int h) {
        seen = {w, h};
        return c.windows;
    });
    EXPECT_EQ(seen, std::pair(c.pw, c.ph));
    ASSERT_EQ(got.size(), c.windows.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const ScaledWindow& win = c.windows[i];
        // The reference decodes everything first and scales afterwards. The ScaleWindow tests tie
        // scale_window in turn to cutting from the fully scaled picture, so equality here covers
        // the whole chain.
        const Image want = scale_window(whole, win.sw, win.sh, win.x, win.y, win.w, win.h);
        EXPECT_FALSE(got[i].has_alpha());
        EXPECT_TRUE(got[i] == want) << c.name << ", window " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paintings, Streamed,
    ::testing::Values(
        StreamCase{"reduced", Source::Noise, 301, 173, {{131, 75, 10, 0, 110, 75}}},
        // Many bands, so that rows are dropped while later bands still wait for theirs.
        StreamCase{"reduced_tall", Source::Noise, 120, 900, {{60, 450, 0, 61, 60, 300}}},
        StreamCase{"enlarged", Source::Noise, 41, 23, {{170, 95, 31, 0, 108, 95}}},
        StreamCase{"enlarged_one_way", Source::Noise, 60, 200, {{70, 233, 0, 100, 70, 90}}},
        StreamCase{"odd_scale_many_bands", Source::Noise, 97, 389, {{101, 405, 3, 7, 95, 397}}},
        StreamCase{"plain_copy_whole", Source::Noise, 37, 229, {{37, 229, 0, 0, 37, 229}}},
        StreamCase{"plain_copy_window", Source::Noise, 37, 229, {{37, 229, 4, 90, 30, 131}}},
        StreamCase{
            "several_windows_one_decoding",
            Source::Noise,
            150,
            170,
            {{75, 85, 3, 0, 70, 85}, {150, 170, 5, 9, 140, 150}, {301, 341, 0, 30, 301, 200}}},
        StreamCase{"empty_window", Source::Noise, 30, 20, {{60, 40, 0, 0, 0, 0}}},
        StreamCase{"alpha_ignored", Source::Rgba, 90, 150, {{45, 75, 2, 0, 40, 75}}},
        StreamCase{"palette", Source::Palette, 90, 150, {{100, 167, 0, 10, 100, 140}}},
        StreamCase{"grey", Source::Grey, 90, 150, {{45, 75, 2, 0, 40, 75}}},
        StreamCase{"sixteen_bits", Source::Rgb16, 90, 150, {{45, 75, 2, 0, 40, 75}}},
        // Rows that come in seven passes are decoded whole first.
        StreamCase{"interlaced", Source::Interlaced, 83, 211, {{41, 105, 0, 2, 40, 100}}},
        StreamCase{
            "interlaced_plain_copy", Source::Interlaced, 83, 211, {{83, 211, 1, 2, 80, 200}}},
        // Too wide to hand over whole: the narrowed input, from rows as they are decoded.
        StreamCase{"narrowed", Source::Noise, 70000, 4, {{70000 * 16, 64, 559950, 0, 100, 64}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Streamed, WindowsNamedLateStillComeWhole) {
    // More than StreamedPng::AHEAD bytes of rows: the decoding stops ahead and waits for the
    // names given from another thread.
    support::TempDir dir;
    const int w = 1500, h = 1500;
    // The rows take 1500 * 1500 * 4 = 9000000 bytes. If AHEAD were raised to that or more, the
    // decoding could finish without waiting and the test would lose its point, so it fails here
    // instead.
    ASSERT_GT(std::size_t(w) * h * 4, StreamedPng::AHEAD);
    const std::vector<std::uint8_t> bytes = painting_bytes(dir.path(), Source::Noise, w, h);
    StreamedPng stream(bytes, "p.png");
    // run() needs a thread of its own: it waits for windows that this thread names further down,
    // so calling it directly here would block for good.
    std::future<void> decoding = std::async(std::launch::async, [&] { stream.run(); });
    EXPECT_EQ(stream.size(), std::pair(w, h));
    // The first window starts at row 0, so the rows decoded before it was named must still be
    // there. The second is unscaled and takes the last 100 rows.
    const std::vector<ScaledWindow> wanted{{700, 700, 10, 0, 680, 700}, {w, h, 0, 1400, 1500, 100}};
    const std::vector<Image> got = stream.windows(wanted);
    // Waits for run() to return and rethrows here whatever it threw, so a failure in the other
    // thread is not lost.
    decoding.get();
    const Image whole = decode_png(bytes, "p.png");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0] == scale_window(whole, 700, 700, 10, 0, 680, 700));
    EXPECT_TRUE(got[1] == copy_rect(whole, 0, 1400, 1500, 100));
}

TEST(Streamed, FailuresReachTheWaitsAndAbandonStopsThem) {
    support::TempDir dir;
    const std::vector<std::uint8_t> whole = painting_bytes(dir.path(), Source::Noise, 200, 300);
    const std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 200);
    auto one = std::vector{ScaledWindow{100, 150, 0, 0, 100, 150}};
    try {
        decode_png_windows(cut, "painting.png", [&](int, int) { return one; });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("painting.png is damaged: ", 0), 0u) << e.what();
    }
    // A failure from before the decoding (the file could not be read) is what the waits give.
    StreamedPng unread(whole, "p.png");
    // run() is never called on this stream. The stored exception alone has to end the wait in
    // size(), which would otherwise have nothing to wake it.
    unread.fail(std::make_exception_ptr(std::runtime_error("plate.png not found")));
    EXPECT_THROW(unread.size(), std::runtime_error);
    // Abandoned while it waits for names: the decoding returns, the waits stop.
    const std::vector<std::uint8_t> big = painting_bytes(dir.path(), Source::Noise, 1500, 1500);
    StreamedPng waiting(big, "p.png");
    std::future<void> decoding = std::async(std::launch::async, [&] { waiting.run(); });
    // Waiting for the size makes sure that the decoding has got past the header before it is
    // abandoned. No windows are named, so with 9000000 bytes of rows it cannot run to its end.
    waiting.size();
    waiting.abandon();
    // get() must return without an exception: abandoning ends run() quietly, while the side that
    // waits for windows receives StopRequested.
    decoding.get();
    EXPECT_THROW(waiting.windows(), StopRequested);
}

}  // namespace
}  // namespace morrowfen
