// Clipped copies and compositing onto pixel views, and the alpha index.
#include "platform/raster.hpp"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/cases.hpp"
#include "tests/support/fixtures.hpp"

namespace morrowfen {
namespace {

using support::BLUE;
using support::letter_f;
using support::RED;

constexpr std::uint32_t GREY = 0xff808080u;

// Where each target pixel came from: the F's pixel, or untouched grey.
void expect_f_at(const Image& target, int ox, int oy, Rect clip) {
    const Image f = letter_f();
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            // A target pixel's place within the F. With the F at (-2, 0), target column 0 shows
            // the F's column 2.
            const int fx = x - ox, fy = y - oy;
            const bool inside_f = fx >= 0 && fy >= 0 && fx < f.width() && fy < f.height();
            // Right and bottom edges are exclusive: the clip {2, 3, 3, 2} admits columns 2 to 4
            // and rows 3 and 4.
            const bool inside_clip =
                x >= clip.x && y >= clip.y && x < clip.x + clip.w && y < clip.y + clip.h;
            // The conditional reads the F just where inside_f holds, so negative or too large
            // coordinates never reach f.at.
            const std::uint32_t want = inside_f && inside_clip ? f.at(fx, fy) : GREY;
            // A failed ASSERT returns from this helper alone: the first wrong pixel is reported
            // and the rest are passed over, but the calling test goes on.
            ASSERT_EQ(target.at(x, y), want) << "at " << x << "," << y;
        }
}

struct CopyCase {
    int x, y;
};

// Spells the minus sign as a word, because GoogleTest names may not contain one: (-2, 0) gives "at
// minus2 0".
std::string label(const CopyCase& c) {
    auto side = [](int v) {
        return std::string(v < 0 ? "minus" : "") + std::to_string(std::abs(v));
    };
    return "at " + side(c.x) + " " + side(c.y);
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CopyCase.
void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << "the F at (" << c.x << ", " << c.y << ")";
}

class CopyClipping : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyClipping, CopiesExactlyTheVisiblePart) {
    Image target(8, 9, false, GREY);
    const auto [x, y] = GetParam();
    const Image f = letter_f();
    copy_pixels(view_of(target), {0, 0, 8, 9}, f, {0, 0, f.width(), f.height()}, x, y);
    expect_f_at(target, x, y, {0, 0, 8, 9});
}

// For an F of 5 by 7 on the 8 by 9 target: (1, 1) fits whole, (5, 4) is cut on the right and
// below, (-4, -6) and (7, 8) each leave a single pixel, and the last three lie just outside, where
// nothing may be written.
INSTANTIATE_TEST_SUITE_P(Positions, CopyClipping,
                         ::testing::Values(CopyCase{1, 1}, CopyCase{-2, 0}, CopyCase{0, -3},
                                           CopyCase{5, 4}, CopyCase{-4, -6}, CopyCase{7, 8},
                                           CopyCase{8, 0}, CopyCase{-5, 0}, CopyCase{0, 9}),
                         support::ByLabel{});

TEST(CopyPixels, SourceRectangleLandsAtThePosition) {
    // Rows 1 to 3 of the F, columns 1 to 3, at (-1, 2): a strip that starts left of the target.
    Image target(6, 6, false, GREY);
    const Image f = letter_f();
    copy_pixels(view_of(target), {0, 0, 6, 6}, f, {1, 1, 3, 3}, -1, 2);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            // Source column 1 lands at x = -1, so the column is 1 + (x + 1) = x + 2; source row 1
            // lands at y = 2, so the row is 1 + (y - 2) = y - 1.
            const int sx = x + 2, sy = y - 1;
            // The strip spans x from -1 to 1, and its first column is lost to the left of the
            // target. Two columns remain, in rows 2 to 4.
            const bool in = x < 2 && y >= 2 && y < 5;
            EXPECT_EQ(target.at(x, y), in ? f.at(sx, sy) : GREY) << x << "," << y;
        }
}

TEST(CopyPixels, ClipRectangleLimitsWhatIsWritten) {
    Image target(8, 9, false, GREY);
    const Image f = letter_f();
    const Rect clip{2, 3, 3, 2};
    // The F covers more than the clip on each side, so just the clip's 3 by 2 pixels may change.
    copy_pixels(view_of(target), clip, f, {0, 0, 5, 7}, 1, 1);
    expect_f_at(target, 1, 1, clip);
}

TEST(Composite, ClipsOnEverySideAndBlendsInside) {
    Image sprite(3, 3, true, 0xffff0000u);  // opaque red sprite
    Image target(4, 4, false, BLUE);
    // The sprite spans columns -1 to 1 and rows 2 to 4; a 2 by 2 block in the lower left corner
    // stays visible. Full alpha at opacity 255 has to give exactly the sprite's colour.
    composite(view_of(target), {0, 0, 4, 4}, sprite, -1, 2, 255);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(target.at(x, y), (x < 2 && y >= 2) ? RED : BLUE) << x << "," << y;
}

TEST(Composite, OpacityZeroAndEmptySpriteChangeNothing) {
    Image target = support::gradient(6, 6);
    const Image before = target;
    // The sprite is opaque white, so the opacity of 0 alone keeps the target as it was.
    composite(view_of(target), {0, 0, 6, 6}, Image(3, 3, true, 0xffffffffu), 1, 1, 0);
    composite(view_of(target), {0, 0, 6, 6}, Image(0, 3, true), 1, 1, 255);
    EXPECT_EQ(target, before);
}

TEST(Intersect, DisjointIsEmpty) {
    // Edges that touch do not overlap: the first rectangle ends after column 1 and the second
    // begins at column 2.
    EXPECT_TRUE(intersect({0, 0, 2, 2}, {2, 0, 2, 2}).empty());
    // Columns 2 to 6 are cut at 4, which leaves a width of 2. The parentheses keep the commas
    // within the braces from splitting the macro's arguments.
    EXPECT_EQ(intersect({0, 0, 4, 4}, {2, 1, 5, 1}), (Rect{2, 1, 2, 1}));
}

}  // namespace
}  // namespace morrowfen

namespace morrowfen {
namespace {

TEST(Composite, AlphaIndexSkipsOnlyPixelsThatCannotChange) {
    // A soft sprite, drawn indexed and unindexed at every opacity, gives identical targets.
    Image sprite(40, 30, true, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            sprite.at(x, y) = std::uint32_t((x * 7 + y * 3) % 60) << 24 | 0x00f0e0c0u;
    Image indexed = sprite;
    // Indexed after the pixels are written and on a copy, so that the other sprite stays without
    // an index for the comparison.
    indexed.index_alpha();
    ASSERT_NE(indexed.alpha_index(), nullptr);
    for (int opacity = 1; opacity <= 255; opacity += 3) {
        Image a = support::gradient(48, 40), b = a;
        composite(view_of(a), {0, 0, 48, 40}, sprite, -3, 5, opacity);
        // At x = -3 the sprite loses its three left columns, so the indexed path has to combine
        // its spans with clipping.
        composite(view_of(b), {0, 0, 48, 40}, indexed, -3, 5, opacity);
        ASSERT_TRUE(a == b) << "opacity " << opacity;
    }
}

TEST(AlphaIndex, SpansAndBoundsFollowTheThreshold) {
    Image s(6, 3, true, 0);
    s.at(1, 1) = 0x05000000u;
    s.at(4, 1) = 0x40000000u;
    s.at(2, 2) = 0x80000000u;
    s.index_alpha();
    // A row with nothing at the threshold answers {0, 0}.
    EXPECT_EQ(s.alpha_index()->span(1, 0), (std::pair{0, 0}));
    // A span is half open and runs from the first to the last pixel that reaches the threshold.
    // The clear pixels 2 and 3 between alphas 5 and 0x40 are inside it.
    EXPECT_EQ(s.alpha_index()->span(1, 1), (std::pair{1, 5}));
    // Threshold 6 drops the alpha of 5 at x = 1, which leaves x = 4 alone.
    EXPECT_EQ(s.alpha_index()->span(6, 1), (std::pair{4, 5}));
    // The threshold is inclusive: alpha 0x80 is 128 and still counts.
    EXPECT_EQ(s.alpha_index()->span(128, 2), (std::pair{2, 3}));
    // Bounds join the rows' spans: {4, 5} in row 1 and {2, 3} in row 2 give columns 2 to 4, hence
    // a width of 3 and a height of 2.
    const auto& b = s.alpha_index()->bounds(6);
    EXPECT_EQ((Rect{b.x, b.y, b.w, b.h}), (Rect{2, 1, 3, 2}));
    EXPECT_EQ(AlphaIndex::threshold(13), 10);  // 9 * 13 = 117 cannot move a channel, 10 * 13 can
    EXPECT_EQ(AlphaIndex::threshold(255), 1);
    // The expected values fit the smallest alpha whose product with the opacity reaches 128: 128 *
    // 1 here, 1 * 255 above.
    EXPECT_EQ(AlphaIndex::threshold(1), 128);
}

// An F of one colour, its alpha rising to the right and down, so that a flip, an offset or a
// swapped channel shows.
Image tinted_f() {
    Image f = support::letter_f();
    Image s(f.width(), f.height(), true, 0x0000ff00u);  // green where there is no alpha
    // Pixels that are not red keep alpha 0. The red one at (1, 1) gets alpha 30 + 40 + 20 = 90.
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x)
            if (f.at(x, y) == support::RED)
                s.at(x, y) = std::uint32_t(30 + 40 * x + 20 * y) << 24 | 0x00f0a030u;
    s.index_alpha();
    return s;
}

TEST(AlphaSprite, DrawsThePixelsOfTheSpriteItWasMadeFrom) {
    struct Case {
        const char* what;
        Image sprite;
    };
    // Rings of rising alpha, stretched: scaling must keep their one colour.
    Image rings(80, 80, true, 0);
    // Goes from radius 40 with alpha 6 down to radius 5 with alpha 48; in the reverse order the
    // large faint discs would be drawn over the small strong ones.
    for (int i = 8; i >= 1; --i)
        fill_disc(rings, 40, 40, 5 * i, {255, 240, 200, std::uint8_t(54 - 6 * i)});
    const Image soft = scale(rings, 37, 83);
    const Case cases[] = {{"the F", tinted_f()}, {"a soft light", soft}};
    for (const Case& c : cases) {
        const AlphaSprite one(c.sprite);
        const int w = c.sprite.width(), h = c.sprite.height();
        // Inside, and cut by every edge of the target and by a clip.
        const Rect places[] = {{3, 2}, {-2, -3}, {40 - w + 2, 30 - h + 3}, {5, 4}};
        // The third place puts the sprite's right edge at 42 and its lower edge at 33, so it
        // overhangs the 40 by 30 target by 2 columns and 3 rows.
        for (const Rect& at : places)
            for (const int opacity : {1, 9, 13, 60, 128, 255}) {
                // The narrow clip reaches down to row 46, below the target's 30 rows, so the
                // target's own size has to limit the drawing as well.
                const Rect clip = at.x == 5 ? Rect{7, 6, 3, 40} : Rect{0, 0, 40, 30};
                Image a = support::gradient(40, 30), b = a;
                composite(view_of(a), clip, c.sprite, at.x, at.y, opacity);
                composite(view_of(b), clip, one, at.x, at.y, opacity);
                ASSERT_TRUE(a == b)
                    << c.what << " at " << at.x << "," << at.y << " opacity " << opacity;
            }
    }
}

TEST(AlphaIndex, SpansAreTheFirstAndLastPixelsReachingEachThreshold) {
    // The fixed seed gives the same alphas in each run, so a failure can be repeated.
    std::mt19937 rng(5);
    for (const auto& [w, h] : {std::pair{37, 11}, std::pair{1, 6}, std::pair{64, 3}}) {
        Image s(w, h, true, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                s.at(x, y) = std::uint32_t(rng() % 3 == 0 ? 0 : rng() % 200) << 24 | 0x00102030u;
        s.index_alpha();
        // 1 to 128 is the range from the threshold of opacity 255 to that of opacity 1.
        for (int k = 1; k <= 128; ++k)
            for (int y = 0; y < h; ++y) {
                int first = 0, last = 0;
                for (int x = 0; x < w; ++x)
                    if (int(s.at(x, y) >> 24) >= k) {
                        // last is one past the pixel found, so 0 can only mean that none was found
                        // yet, even when the first hit is at x = 0.
                        if (last == 0) first = x;
                        last = x + 1;
                    }
                ASSERT_EQ(s.alpha_index()->span(k, y), (std::pair{first, last}))
                    << w << "x" << h << " threshold " << k << " row " << y;
            }
    }
}

TEST(AlphaIndex, ThresholdsAboveTheStrongestAlphaFindNothing) {
    // Only the levels up to the strongest alpha are kept; those above must still answer empty.
    Image s(6, 3, true, 0);
    s.at(1, 1) = 0x05000000u;
    s.at(4, 2) = 0x40000000u;
    s.index_alpha();
    ASSERT_NE(s.alpha_index(), nullptr);
    EXPECT_EQ(s.alpha_index()->span(0x40, 2), (std::pair{4, 5}));
    const auto top = s.alpha_index()->bounds(0x40);
    EXPECT_EQ((Rect{top.x, top.y, top.w, top.h}), (Rect{4, 2, 1, 1}));
    // 0x41 is one above the strongest alpha, the nearest level that must find nothing.
    for (const int k : {0x41, 100, 128}) {
        EXPECT_EQ(s.alpha_index()->span(k, 2), (std::pair{0, 0})) << k;
        EXPECT_EQ(s.alpha_index()->bounds(k).w, 0) << k;
    }
    Image clear(4, 4, true, 0);
    clear.index_alpha();
    // An image without any alpha still gets an index, one that answers empty, rather than a null
    // pointer.
    ASSERT_NE(clear.alpha_index(), nullptr);
    EXPECT_EQ(clear.alpha_index()->span(1, 0), (std::pair{0, 0}));
    EXPECT_EQ(clear.alpha_index()->bounds(1).h, 0);
}

}  // namespace
}  // namespace morrowfen
