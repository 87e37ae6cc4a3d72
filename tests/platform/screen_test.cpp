// Damage tracking: frames drawn only where something changed equal frames drawn whole.
#include "platform/screen.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "scene/scene.hpp"
#include "tests/support/fixtures.hpp"

namespace morrowfen {
namespace {

using support::letter_f;
using support::RED;

TEST(Screen, DrawsNothingUntilTheFrameEndsThenAll) {
    Image target(8, 9, false, 0xff808080u);
    // Without a second argument the frame contract is not checked, so this frame may consist of an
    // F that does not cover the target.
    Screen screen(view_of(target));
    const Image f = letter_f();
    screen.copy(f, 1, 1);
    // copy only records the draw; the pixels are written in finish.
    EXPECT_EQ(target.at(1, 1), 0xff808080u);
    const auto& damage = screen.finish();
    ASSERT_EQ(damage.size(), 1u);
    // A first frame has no earlier one to compare with, so the whole target is damaged, although
    // the F covers just a part of it.
    EXPECT_EQ(damage[0], (Rect{0, 0, 8, 9}));
    // The F was put at (1, 1), so target (2, 2) shows its pixel (1, 1).
    EXPECT_EQ(target.at(2, 2), f.at(1, 1));
}

TEST(Screen, UnchangedFrameDrawsAndReportsNothing) {
    Image target(64, 64, false, 0);
    Screen screen(view_of(target));
    const Image f = letter_f();
    const Image light(10, 10, true, 0x80ffffffu);
    // The deduced return type is a value, so the caller holds its own copy of the damage, which a
    // later finish cannot change.
    auto frame = [&] {
        screen.copy(f, {0, 0, 5, 7}, 0, 0);
        screen.draw(light, 3, 3, 100);
        return screen.finish();
    };
    // This first frame is drawn whole and becomes the one that the next is compared with.
    frame();
    // Scribble on the target: a frame that changes nothing must not repaint it.
    target.at(4, 4) = 0xff123456u;
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(target.at(4, 4), 0xff123456u);
}

TEST(Screen, ChangedDrawDamagesItsOldAndNewPlaceOnly) {
    Image target(256, 96, false, 0);
    Screen screen(view_of(target));
    const Image backdrop = support::gradient(256, 96);
    const Image light(20, 20, true, 0xffffffffu);
    auto frame = [&](int lx, int opacity) {
        screen.copy(backdrop, 0, 0);
        screen.draw(light, lx, 10, opacity);
        screen.draw(light, 200, 60, 50);
        return screen.finish();
    };
    frame(10, 255);
    // The backdrop and the light at (200, 60) are repeated with the same arguments, so only the
    // moved light differs between the two frames.
    const auto damage = frame(100, 255);  // moved from x = 10 to x = 100
    int area = 0;
    for (const Rect& r : damage) area += r.w * r.h;
    // The limit is 12288 pixels, while the light's old and new places cover 800 together. That
    // leaves room for damage rounded outwards, but not for a full redraw.
    EXPECT_LT(area, 256 * 96 / 2);
    // Nothing near the unchanged light at (200, 60) was damaged.
    for (const Rect& r : damage) EXPECT_TRUE(intersect(r, {200, 60, 20, 20}).empty());
    EXPECT_EQ(target.at(15, 15), backdrop.at(15, 15)) << "old place redrawn";
    // Opaque white at opacity 255 has to come out exactly, with nothing of the backdrop left in
    // it.
    EXPECT_EQ(target.at(105, 15), 0xffffffffu) << "new place drawn";
    // Opacity 0 draws nothing, and going to it damages the old place.
    frame(100, 0);
    // The light was here in the frame before; its place must be restored from the backdrop.
    EXPECT_EQ(target.at(105, 15), backdrop.at(105, 15));
}

TEST(Screen, RetargetDrawsTheNextFrameWhole) {
    Image a(16, 16, false, 0), b(16, 16, false, 0);
    Screen screen(view_of(a));
    const Image f = letter_f();
    screen.copy(f, 0, 0);
    screen.finish();
    // retarget drops the damage history. The same F follows at the same place, which would count
    // as no change, yet b is still blank and needs the whole frame.
    screen.retarget(view_of(b));
    screen.copy(f, 0, 0);
    const auto& damage = screen.finish();
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0], (Rect{0, 0, 16, 16}));
    EXPECT_EQ(b.at(1, 1), f.at(1, 1));
}

// A picture that moves to other pixels keeps its damage history: the next frame draws only
// where it changed, and only into the new pixels.
TEST(Screen, RelocateGoesOnDrawingOnlyWhatChanged) {
    const Image backdrop = support::gradient(96, 64);
    const Image f = letter_f();
    Image a(96, 64, false, 0);
    Screen screen(view_of(a));
    auto frame = [&](int x) {
        screen.copy(backdrop, 0, 0);
        screen.copy(f, x, 40);
        return screen.finish();
    };
    frame(2);
    // The new pixels must already hold the last finished frame, because relocate leaves undamaged
    // places as they are.
    Image b = a;                // the picture, held elsewhere now
    b.at(90, 5) = 0xff010203u;  // far from the F: left alone
    screen.relocate(view_of(b));
    const std::vector<Rect> damage = frame(50);
    long drawn = 0;
    for (const Rect& r : damage) drawn += long(r.w) * r.h;
    // Damage is counted in tiles of 32 by 32. The F in rows 40 to 46 moves from columns 2 to 6
    // into columns 50 to 54, so it leaves one tile and enters another: 2048 pixels.
    EXPECT_EQ(drawn, 2 * 32 * 32) << "the F's old tile and its new one";
    EXPECT_EQ(b.at(51, 41), f.at(1, 1));
    EXPECT_EQ(b.at(3, 41), backdrop.at(3, 41)) << "old place redrawn";
    // The mark differs from the backdrop, so a redraw of its tile would have wiped it out.
    EXPECT_EQ(b.at(90, 5), 0xff010203u);
    EXPECT_EQ(a.at(51, 41), backdrop.at(51, 41)) << "the old pixels are not drawn into";
    Image smaller(95, 64, false, 0);
    // The history describes a picture of one size, so even a single missing column is refused.
    EXPECT_THROW(screen.relocate(view_of(smaller)), std::logic_error);
}

struct SizeCase {
    int w, h;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.w << "x" << c.h;
}

class DamageEqualsFullRedraw : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DamageEqualsFullRedraw, ForSixHundredFramesWithAJumpAndAStall) {
    const auto [w, h] = GetParam();
    const Image painting = support::gradient(255, 143);
    // Two scenes, because step advances the scene it is called on. Both get the same sequence of t
    // and dt; skipping a step for one would make them drift apart.
    Scene tracked(painting, w, h), full(painting, w, h);
    Image kept(w, h, false, 0);
    Screen screen(view_of(kept), true);
    for (int i = 0; i < 600; ++i) {
        double t = i / 30.0, dt = 1 / 30.0;
        // Frame 299 is at about 9.97 seconds and frame 300 at 50.
        if (i >= 300) t += 40;    // a jump in t
        // Hits frames 0, 97, 194 and so on up to 582, two of them after the jump.
        if (i % 97 == 0) dt = 0;  // frames that move nothing
        tracked.step(screen, t, dt);
        screen.finish();
        // The same frame drawn whole on a fresh target.
        Image fresh(w, h, false, 0);
        // A new Screen for each frame has no history, so its finish always draws everything. One
        // kept across frames would use damage itself and could repeat the same mistake.
        Screen whole(view_of(fresh));
        full.step(whole, t, dt);
        whole.finish();
        // Stops at the first frame that differs: undamaged pixels are carried over, so one wrong
        // pixel could spoil many later frames.
        ASSERT_TRUE(kept == fresh) << "frame " << i;
    }
}

// 333 by 187 is no multiple of the 32-pixel tile in either direction, and 7 by 5 is smaller than
// one tile.
INSTANTIATE_TEST_SUITE_P(Sizes, DamageEqualsFullRedraw,
                         ::testing::Values(SizeCase{333, 187}, SizeCase{7, 5}, SizeCase{1280, 720}),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" +
                                    std::to_string(info.param.h);
                         });

// A plain TEST can share this name with the fixture, since the instantiated suite is called
// Sizes/DamageEqualsFullRedraw.
TEST(DamageEqualsFullRedraw, MostFramesRedrawOnlyPartOfTheScreen) {
    const Image painting = support::gradient(255, 143);
    Scene scene(painting, 1280, 720);
    Image kept(1280, 720, false, 0);
    Screen screen(view_of(kept));
    long drawn = 0;
    for (int i = 0; i < 300; ++i) {
        scene.step(screen, i / 30.0, 1 / 30.0);
        for (const Rect& r : screen.finish()) drawn += long(r.w) * r.h;
    }
    // The limit equals 150 whole frames out of 300, and the first frame, which is drawn whole,
    // counts towards it.
    EXPECT_LT(drawn, 300L * 1280 * 720 / 2);
}

TEST(Generation, ChangesWithEveryWriteAndOnlyThen) {
    Image img = letter_f();
    // Reads go through a const reference: at on the non-const image hands out a writable pixel and
    // counts as a write.
    const Image& view = img;
    const std::uint64_t first = view.generation();
    EXPECT_EQ(view.generation(), first) << "reading keeps it";
    EXPECT_EQ(view.at(1, 1), RED);
    EXPECT_EQ(view.generation(), first);
    img.at(0, 0) = RED;
    const std::uint64_t written = view.generation();
    EXPECT_NE(written, first);
    // touch declares a change that was made without the image noticing, and gives a new number by
    // itself.
    img.touch();
    EXPECT_NE(view.generation(), written);
    const Image copy = img;
    // The number stands for the content, not for the object that holds it.
    EXPECT_EQ(copy.generation(), img.generation()) << "a copy holds the same content";
    // New content moved in at the same address is told apart from what was there.
    const std::uint64_t before = view.generation();
    // view still refers to img, so the address is the same before and after. The number alone
    // tells the new F from the old one.
    img = letter_f();
    EXPECT_NE(view.generation(), before);
}

TEST(Screen, NewContentInAnImageAtTheSameAddressIsRedrawn) {
    Image target(24, 16, false, 0);
    Screen screen(view_of(target), true);
    const Image backdrop = support::gradient(24, 16);
    Image sprite(6, 4, true, 0xff00ff00u);
    // The lambda draws the same object with the same arguments each time, so nothing but the
    // sprite's generation can tell one frame from another.
    auto frame = [&] {
        screen.copy(backdrop, 0, 0);
        screen.draw(sprite, 10, 5, 255);
        return screen.finish();
    };
    frame();
    EXPECT_EQ(target.at(12, 6), 0xff00ff00u);
    ASSERT_TRUE(frame().empty());
    // The same draw of the same image, whose pixels were rewritten in place.
    std::uint32_t* kept = sprite.data();
    std::fill_n(kept, 6 * 4, 0xffff0000u);
    const auto& damage = frame();
    ASSERT_FALSE(damage.empty());
    EXPECT_EQ(target.at(12, 6), 0xffff0000u);
    EXPECT_EQ(target.at(2, 2), backdrop.at(2, 2));
    // Written through a pointer taken earlier, then declared.
    kept[0] = 0xff0000ffu;
    EXPECT_TRUE(frame().empty()) << "not declared yet";
    sprite.touch();
    EXPECT_FALSE(frame().empty());
    // The sprite lies at (10, 5), so its first pixel, the one written through kept, shows there.
    EXPECT_EQ(target.at(10, 5), 0xff0000ffu);
}

struct ContractCase {
    const char* name;
    // Draws one frame's draws on a 20 x 12 screen.
    void (*draws)(Screen&, const Image& backdrop, const Image& light);
    const char* complaint;  // nullptr: the frame keeps the contract
};

void PrintTo(const ContractCase& c, std::ostream* os) {
    *os << c.name;
}

class Contract : public ::testing::TestWithParam<ContractCase> {};

TEST_P(Contract, IsCheckedAtTheEndOfEachFrame) {
    const ContractCase& c = GetParam();
    const Image backdrop = support::gradient(20, 12), light(4, 4, true, 0x80ffffffu);
    Image target(20, 12, false, 0);
    Screen checked(view_of(target), true);
    // Stays outside the try block, because drawing only records; a broken contract is reported by
    // finish.
    c.draws(checked, backdrop, light);
    if (!c.complaint) {
        EXPECT_NO_THROW(checked.finish());
        return;
    }
    try {
        checked.finish();
        ADD_FAILURE() << "no complaint";
    } catch (const std::logic_error& e) {
        // The complaint is matched as a part of the message, which also has to name the size of
        // the screen.
        EXPECT_NE(std::string(e.what()).find(c.complaint), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("20x12"), std::string::npos) << e.what();
    }
    // Unchecked, the same frame is drawn as before.
    Screen unchecked(view_of(target));
    c.draws(unchecked, backdrop, light);
    EXPECT_NO_THROW(unchecked.finish());
}

// The cases cover a backdrop drawn first, a larger canvas, a wrong order, a copy at (1, 0) that
// leaves column 0 bare, and an empty frame. Their names also become test names, so they use only
// letters and underscores.
INSTANTIATE_TEST_SUITE_P(
    Frames, Contract,
    ::testing::Values(ContractCase{"whole_backdrop_first",
                                   [](Screen& s, const Image& b, const Image& l) {
                                       s.copy(b, 0, 0);
                                       s.draw(l, 3, 3, 200);
                                   },
                                   nullptr},
                      ContractCase{"canvas_larger_than_the_screen",
                                   [](Screen& s, const Image&, const Image& l) {
                                       // Static, because the copy is carried out in finish, after
                                       // this lambda has returned; a local image would be gone by
                                       // then. At (-5, -4) it spans columns -5 to 24 and rows -4
                                       // to 15, more than the 20 by 12 screen.
                                       static const Image canvas = support::gradient(30, 20);
                                       s.copy(canvas, -5, -4);
                                       s.draw(l, 3, 3, 200);
                                   },
                                   nullptr},
                      ContractCase{"light_first",
                                   [](Screen& s, const Image& b, const Image& l) {
                                       s.draw(l, 3, 3, 200);
                                       // The backdrop covers the screen here too, but as the
                                       // second draw, and the rule is about the first.
                                       s.copy(b, 0, 0);
                                   },
                                   "first draw must be an opaque copy covering the whole"},
                      ContractCase{"backdrop_one_pixel_short",
                                   [](Screen& s, const Image& b, const Image&) { s.copy(b, 1, 0); },
                                   "first draw must be an opaque copy covering the whole"},
                      ContractCase{"nothing_drawn", [](Screen&, const Image&, const Image&) {},
                                   "drew nothing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Screen, DrawsVaryingInNumberKeepFramesEqualToFullRedraws) {
    const Image backdrop = support::gradient(96, 64);
    const Image light(12, 10, true, 0xc0ffe0a0u), other(7, 9, true, 0x90a0ffffu);
    Image kept(96, 64, false, 0);
    Screen screen(view_of(kept), true);
    // How many lights each frame draws, and where: fewer, more, the same again.
    const std::vector<int> counts{3, 3, 1, 0, 2, 4, 4, 1, 3, 0, 0, 2};
    long redrawn = 0;
    // Takes the screen as an argument, so that the tracked and the whole one get exactly the same
    // draws.
    auto draw = [&](Screen& s, int frame, int count) {
        s.copy(backdrop, 0, 0);
        for (int k = 0; k < count; ++k) s.draw(k % 2 ? other : light, 8 + 20 * k, 10 + k, 150);
        // Comes after the varying lights, so its place in the list of draws shifts with their
        // number, while its place on the screen stays the same.
        if (frame % 5 == 0) s.draw(other, 80, 50, 255);
    };
    for (std::size_t f = 0; f < counts.size(); ++f) {
        draw(screen, int(f), counts[f]);
        for (const Rect& r : screen.finish()) redrawn += long(r.w) * r.h;
        Image fresh(96, 64, false, 0);
        Screen whole(view_of(fresh));
        draw(whole, int(f), counts[f]);
        whole.finish();
        ASSERT_TRUE(kept == fresh) << "frame " << f;
    }
    // Only the places of the lights that came or went were drawn again, not whole frames.
    EXPECT_LT(redrawn, long(counts.size()) * 96 * 64 / 2);
}

// A sink like an X window's: pieces lent from a small buffer that each take may overwrite,
// put onto a picture of the screen kept elsewhere.
struct KeptPieces {
    Image screen;
    std::vector<std::uint32_t> buffer;
    // Pixels lent since the last wrap, which is also where the next piece starts.
    std::size_t used = 0;
    long put_area = 0;
    // Counted rather than asserted, so that the drawing can go on and the test reads the total at
    // its end.
    int too_big = 0;
    PieceSink sink;

    // The callbacks capture this, so the object has to stay where it was built: in a copy or a
    // moved one they would still work on the old object.
    KeptPieces(int w, int h, int capacity)
        : screen(w, h, false, 0), buffer(std::size_t(capacity), 0xff00ff00u) {
        sink.capacity = capacity;
        sink.take = [this](int pw, int ph) {
            if (std::size_t(pw) * ph > buffer.size()) ++too_big;
            const std::size_t n = std::size_t(pw) * ph;
            // With a capacity of 100, a piece of 60 followed by one of 50 wraps: 110 does not fit,
            // so the buffer is filled with green and the second piece starts at 0. A screen that
            // puts the first piece only afterwards shows green.
            if (used + n > buffer.size()) {
                // The lender wraps and what it lent before is scribbled over.
                std::fill(buffer.begin(), buffer.end(), 0xff00ff00u);
                used = 0;
            }
            // The stride equals the width, so the rows of a piece follow each other without a gap.
            const PixelView piece{buffer.data() + used, pw, ph, pw};
            used += n;
            return piece;
        };
        // Copies at once, because the lent pixels may be overwritten by the next take.
        sink.put = [this](Rect place, PixelView piece) {
            put_area += long(place.w) * place.h;
            for (int y = 0; y < piece.h; ++y)
                for (int x = 0; x < piece.w; ++x)
                    screen.at(place.x + x, place.y + y) = piece.row(y)[x];
        };
    }
};

struct PieceCase {
    int w, h, capacity;
};

void PrintTo(const PieceCase& c, std::ostream* os) {
    *os << c.w << "x" << c.h << " in pieces of " << c.capacity;
}

class PiecesEqualFullRedraw : public ::testing::TestWithParam<PieceCase> {};

TEST_P(PiecesEqualFullRedraw, ForFourHundredFramesWithAJump) {
    const auto [w, h, capacity] = GetParam();
    const Image painting = support::gradient(255, 143);
    Scene pieced(painting, w, h), full(painting, w, h);
    KeptPieces kept(w, h, capacity);
    // The view has a size but no pixels: what is drawn can reach the picture only through the
    // sink.
    Screen screen({nullptr, w, h, 0}, true, &kept.sink);
    Image fresh(w, h, false, 0);
    // Unlike in DamageEqualsFullRedraw, this screen is kept across frames, so the reference is
    // drawn by damage too, directly into its pixels.
    Screen whole(view_of(fresh));
    for (int i = 0; i < 400; ++i) {
        const double t = i / 30.0 + (i >= 200 ? 40 : 0);
        pieced.step(screen, t, 1 / 30.0);
        long damaged = 0;
        for (const Rect& r : screen.finish()) damaged += long(r.w) * r.h;
        full.step(whole, t, 1 / 30.0);
        whole.finish();
        ASSERT_TRUE(kept.screen == fresh) << "frame " << i;
        // Equal pictures alone would hide a pixel put twice; the summed areas show it.
        ASSERT_EQ(kept.put_area, damaged) << "frame " << i << ": each damaged pixel put once";
        kept.put_area = 0;
    }
    EXPECT_EQ(kept.too_big, 0);
}

// 100 pixels are fewer than one row of 333, so wide damage has to be split across as well as down.
// A capacity of 1 makes each pixel a piece, and 1 << 18 is still below the 921600 pixels of a
// whole frame.
INSTANTIATE_TEST_SUITE_P(Sizes, PiecesEqualFullRedraw,
                         ::testing::Values(PieceCase{333, 187, 4096}, PieceCase{333, 187, 100},
                                           PieceCase{64, 40, 1}, PieceCase{1280, 720, 1 << 18}),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" +
                                    std::to_string(info.param.h) + "_in_" +
                                    std::to_string(info.param.capacity);
                         });

TEST(Screen, RetargetedToPiecesDrawsTheNextFrameWholeThroughThem) {
    const Image backdrop = support::gradient(96, 64), f = letter_f();
    Image kept(96, 64, false, 0);
    Screen screen(view_of(kept));
    screen.copy(backdrop, 0, 0);
    screen.finish();
    KeptPieces pieces(96, 64, 500);
    screen.retarget({nullptr, 96, 64, 0}, &pieces.sink);
    screen.copy(backdrop, 0, 0);
    screen.copy(f, 30, 20);
    screen.finish();
    // The backdrop is the same as in the frame before, but it went to other pixels, so all 6144
    // have to be put.
    EXPECT_EQ(pieces.put_area, 96L * 64);
    EXPECT_EQ(pieces.screen.at(31, 21), f.at(1, 1));
    EXPECT_EQ(pieces.screen.at(90, 60), backdrop.at(90, 60));
    EXPECT_EQ(kept.at(31, 21), backdrop.at(31, 21)) << "the old pixels are left alone";
    // Neither take nor put is set here, and retarget refuses such a sink at once instead of
    // failing later in finish.
    PieceSink empty;
    EXPECT_THROW(screen.retarget({nullptr, 96, 64, 0}, &empty), std::logic_error);
}

}  // namespace
}  // namespace morrowfen
