// Scaling, the small raster builders and PNG files.
#include "platform/image.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/fixtures.hpp"
#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

TEST(Scale, GivesExactSizesIncludingEmptyOnes) {
    const Image src(320, 320, true, 0x10ffffffu);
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
                if (p.a == 0) continue;
                ++seen;
                EXPECT_GE(p.r, 250) << x << "," << y;
                EXPECT_GE(p.b, 250) << x << "," << y;
            }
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
    src.at(3, 2) = 0;
    EXPECT_EQ(part.width(), 4);
    EXPECT_EQ(part.height(), 5);
    EXPECT_EQ(part.at(0, 0), support::gradient(10, 8).at(3, 2));
    EXPECT_EQ(part.at(3, 4), support::gradient(10, 8).at(6, 6));
}

TEST(FillDisc, WritesTheValueUnblendedInsideOnly) {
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
    save_png(dir / "f.png", f.data(), f.width(), f.height(), f.width() * 4);
    const Image back = load_image(dir / "f.png");
    EXPECT_EQ(opaque(back), f);
}

TEST(Png, UnwritablePathThrowsWithThePath) {
    const Image f = support::letter_f();
    try {
        save_png("/nonexistent-dir/f.png", f.data(), 5, 7, 20);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-dir/f.png"), std::string::npos);
    }
}

TEST(Png, HugeDeclaredSizeIsRefusedBeforeDecoding) {
    // A PNG signature and an IHDR chunk declaring 100000 x 100000, and nothing else.
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string(
        "\0\0\0\x0d"
        "IHDR",
        8);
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

}  // namespace
}  // namespace morrowfen
