// Tile marks read back as rectangles: clipped to the area, merged downward, and unchanged by
// reading.
#include "platform/tile_mask.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace morrowfen {
namespace {

long area(const std::vector<Rect>& rects) {
    long a = 0;
    for (const Rect& r : rects) a += long(r.w) * r.h;
    return a;
}

TEST(TileMask, RectanglesCoverTheMarkedTilesClippedToTheArea) {
    TileMask mask(100, 70);  // 4 x 3 tiles, the last column and row partial
    mask.mark({5, 5, 1, 1});
    mask.mark({97, 65, 2, 2});
    const std::vector<Rect> rects = mask.rects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (Rect{0, 0, 32, 32}));
    EXPECT_EQ(rects[1], (Rect{96, 64, 4, 6}));
    mask.clear();
    EXPECT_TRUE(mask.empty());
    EXPECT_TRUE(mask.rects().empty());
}

TEST(TileMask, RunsOfTheSameColumnsMergeDownward) {
    TileMask mask(256, 256);
    mask.mark({40, 10, 50, 100});  // tiles x 1..2, y 0..3
    mask.mark({200, 40, 1, 1});    // tile x 6, y 1
    const std::vector<Rect> rects = mask.rects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(area(rects), 2 * 4 * 32 * 32 + 32 * 32);
    EXPECT_NE(std::find(rects.begin(), rects.end(), Rect{32, 0, 64, 128}), rects.end());
    EXPECT_TRUE(mask.rects() == rects) << "reading the rectangles changes nothing";
}

// Unmarking clears only tiles a rectangle covers wholly; a tile cut short by the area's edge
// counts as covered when the rectangle reaches that edge.
TEST(TileMask, UnmarkClearsOnlyTilesItCoversWholly) {
    TileMask mask(100, 70);  // 4 x 3 tiles, the last column 4 px wide, the last row 6 px high
    mask.mark_all();
    ASSERT_EQ(mask.count(), 12u);
    mask.unmark({0, 0, 32, 32});
    EXPECT_EQ(mask.count(), 11u);
    mask.unmark({33, 0, 64, 32});  // tile 1 from its second column, tile 2 whole, tile 3 in part
    EXPECT_EQ(mask.count(), 10u);
    mask.unmark({96, 64, 4, 6});  // the corner tile, whole within the area
    EXPECT_EQ(mask.count(), 9u);
    mask.unmark({0, 32, 32, 31});  // one row short of the tile below
    EXPECT_EQ(mask.count(), 9u);
    const std::vector<Rect> rects = mask.rects();
    EXPECT_EQ(area(rects), 100L * 70 - 2 * 32 * 32 - 4 * 6);
    for (const Rect& r : rects) {
        EXPECT_TRUE(intersect(r, {0, 0, 32, 32}).empty());
        EXPECT_TRUE(intersect(r, {64, 0, 32, 32}).empty());
        EXPECT_TRUE(intersect(r, {96, 64, 4, 6}).empty());
    }
}

}  // namespace
}  // namespace morrowfen
