// Rotating buffers drawn into directly: what the compositor is handed equals a frame drawn
// whole, whatever the order in which it gives buffers back; what a buffer missed is copied
// from the buffer shown last, less what the frame drew again.
#include "platform/wayland_buffers.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/screen.hpp"
#include "scene/scene.hpp"
#include "tests/support/fixtures.hpp"

namespace morrowfen {
namespace {

using support::letter_f;

long area(const std::vector<Rect>& rects) {
    long a = 0;
    for (const Rect& r : rects) a += long(r.w) * r.h;
    return a;
}

TEST(BufferLedger, ShowCopiesOnlyWhatTheBufferMissedAndTheFrameDidNotDraw) {
    const Image f = letter_f();
    Image a(96, 64, false, 0), b(96, 64, false, 0);
    BufferLedger ledger(96, 64);
    ledger.add();
    ledger.add();
    // The first frame, drawn whole into a: nothing to copy, and nothing to copy from.
    ASSERT_EQ(ledger.pick(), std::optional<std::size_t>(0));
    a = support::gradient(96, 64);
    ledger.drawn(0, Rect{0, 0, 96, 64});
    EXPECT_EQ(area(ledger.show(0, {}, view_of(a))), 96 * 64);
    EXPECT_EQ(ledger.copied(), 0u);
    EXPECT_EQ(ledger.front(), std::optional<std::size_t>(0));

    // a is held: the next frame goes into b, which missed everything, and draws an F into
    // the top-left tile only. The rest comes from a.
    ASSERT_EQ(ledger.pick(), std::optional<std::size_t>(1));
    Image expected = a;
    copy_pixels(view_of(expected), {0, 0, 96, 64}, f, {0, 0, 5, 7}, 2, 3);
    copy_pixels(view_of(b), {0, 0, 32, 32}, expected, {0, 0, 96, 64}, 0, 0);
    ledger.drawn(1, Rect{0, 0, 32, 32});
    const std::vector<Rect> damage = ledger.show(1, view_of(a), view_of(b));
    EXPECT_TRUE(b == expected);
    EXPECT_EQ(ledger.copied(), 96u * 64u - 32u * 32u) << "the F's tile was drawn, not copied";
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0], (Rect{0, 0, 32, 32})) << "the commit damages only what was drawn";

    // a comes back missing only the F's tile. A frame that draws the bottom-right tile into it
    // copies that one tile from b; a mark elsewhere survives, so nothing else was copied.
    ledger.release(0);
    ASSERT_EQ(ledger.pick(), std::optional<std::size_t>(0));
    a.at(50, 10) = 0xff123456u;
    a.at(80, 50) = 0xffabcdefu;
    ledger.drawn(0, Rect{64, 32, 32, 32});
    const std::uint64_t before = ledger.copied();
    ledger.show(0, view_of(b), view_of(a));
    EXPECT_EQ(ledger.copied() - before, 32u * 32u);
    EXPECT_EQ(a.at(3, 4), f.at(1, 1));
    EXPECT_EQ(a.at(50, 10), 0xff123456u);
    EXPECT_EQ(a.at(80, 50), 0xffabcdefu) << "drawn by the frame, left alone";
    EXPECT_EQ(ledger.missed(1), 1u) << "b misses the tile drawn into a";
}

TEST(BufferLedger, AHeldBufferIsNeverPickedDrawnIntoOrShown) {
    Image a(40, 40, false, 0xff00ff00u);
    BufferLedger ledger(40, 40);
    ledger.add();
    ledger.drawn(0, Rect{0, 0, 40, 40});
    ledger.show(0, {}, view_of(a));
    EXPECT_FALSE(ledger.pick());
    EXPECT_THROW(ledger.drawn(0, Rect{0, 0, 8, 8}), std::logic_error);
    EXPECT_THROW(ledger.show(0, view_of(a), view_of(a)), std::logic_error);
    ledger.release(0);
    EXPECT_EQ(ledger.pick(), std::optional<std::size_t>(0));
}

TEST(BufferLedger, PickTakesTheFreeBufferThatMissedLeast) {
    Image bufs[3] = {Image(64, 64, false, 0), Image(64, 64, false, 0), Image(64, 64, false, 0)};
    BufferLedger ledger(64, 64);
    for (int i = 0; i < 3; ++i) ledger.add();
    // Three whole frames, one into each buffer: each misses what the later ones drew.
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(ledger.pick(), std::optional<std::size_t>(i));
        ledger.drawn(i, Rect{0, 0, 64, 64});
        ledger.show(i, {}, view_of(bufs[i]));
    }
    // Then small frames into buffer 2 alone: 0 and 1 miss one tile, then two.
    ledger.release(2);
    ledger.drawn(2, Rect{0, 0, 32, 32});
    ledger.show(2, view_of(bufs[2]), view_of(bufs[2]));
    ledger.release(2);
    ledger.drawn(2, Rect{32, 32, 32, 32});
    ledger.show(2, view_of(bufs[2]), view_of(bufs[2]));
    EXPECT_EQ(ledger.missed(0), 4u);
    EXPECT_EQ(ledger.missed(1), 4u);
    EXPECT_EQ(ledger.missed(2), 0u);
    ledger.release(0);
    ledger.release(1);
    EXPECT_EQ(ledger.pick(), std::optional<std::size_t>(0)) << "2 is held; 0 and 1 tie";
    ledger.release(2);
    EXPECT_EQ(ledger.pick(), std::optional<std::size_t>(2)) << "the front misses nothing";
}

TEST(BufferLedger, DamageIsEverythingDrawnSinceTheLastCommit) {
    BufferLedger ledger(128, 128);
    ledger.add();
    EXPECT_FALSE(ledger.pending());
    ledger.drawn(0, Rect{0, 0, 128, 128});
    Image a(128, 128, false, 0xff000000u);
    ledger.show(0, {}, view_of(a));
    ledger.release(0);
    ledger.drawn(0, Rect{0, 0, 10, 10});
    ledger.drawn(0, Rect{100, 100, 10, 10});
    EXPECT_TRUE(ledger.pending());
    const std::vector<Rect> damage = ledger.show(0, view_of(a), view_of(a));
    EXPECT_EQ(area(damage), 2 * 32 * 32);
    EXPECT_FALSE(ledger.pending());
}

// The first frame into a buffer must be drawn whole: there is nothing to make up the rest from.
TEST(BufferLedger, APartFrameWithNothingShownBeforeIsAFault) {
    Image a(64, 64, false, 0);
    BufferLedger ledger(64, 64);
    ledger.add();
    ledger.drawn(0, Rect{0, 0, 32, 64});
    EXPECT_THROW(ledger.show(0, {}, view_of(a)), std::logic_error);
}

// How the compositor gives buffers back.
struct ReleaseCase {
    std::string name;
    std::size_t buffers;  // the buffers in rotation
    int hold;             // frames a buffer stays held after it is shown (0: at once)
    bool random;          // hold a random 0 to `hold` frames instead
    bool until_next;      // held until the next buffer is shown, whenever that is
};

void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << c.name;
}

class RotationEqualsFullRedraw : public ::testing::TestWithParam<ReleaseCase> {};

// The loop's frames drawn with damage tracking straight into whichever buffer is free, shown
// through the rotation, against the same frames drawn whole: every buffer handed over equals
// the whole frame, and the pixels copied between buffers stay below the damaged area. The
// buffers start as magenta, so a tile neither drawn nor copied shows.
TEST_P(RotationEqualsFullRedraw, ForFourHundredFrames) {
    const ReleaseCase c = GetParam();
    constexpr int W = 333, H = 187;
    const Image painting = support::gradient(255, 143);
    Scene tracked(painting, W, H), full(painting, W, H);
    BufferLedger ledger(W, H);
    std::vector<Image> buffers;
    for (std::size_t i = 0; i < c.buffers; ++i) {
        ledger.add();
        buffers.emplace_back(W, H, false, 0xffff00ffu);
    }
    Screen screen(view_of(buffers[0]), true);
    std::vector<int> release_at(c.buffers, -1);
    std::mt19937 rng(7);
    long damaged = 0;
    int shown = 0, skipped = 0;
    for (int i = 0; i < 400; ++i) {
        for (std::size_t b = 0; b < c.buffers; ++b)
            if (ledger.held(b) && release_at[b] >= 0 && release_at[b] <= i) ledger.release(b);
        // As the loop does: no free buffer, no frame.
        const std::optional<std::size_t> b = ledger.pick();
        if (!b) {
            ++skipped;
            continue;
        }
        screen.relocate(view_of(buffers[*b]));
        double t = i / 30.0, dt = 1 / 30.0;
        if (i >= 200) t += 40;    // a jump in t
        if (i % 97 == 0) dt = 0;  // frames that move nothing
        tracked.step(screen, t, dt);
        const std::vector<Rect>& rects = screen.finish();
        damaged += area(rects);

        Image fresh(W, H, false, 0);
        Screen whole(view_of(fresh));
        full.step(whole, t, dt);
        whole.finish();

        if (rects.empty()) continue;  // nothing changed, nothing shown
        ledger.drawn(*b, rects);
        const std::optional<std::size_t> front = ledger.front();
        if (c.until_next && front && *front != *b) release_at[*front] = i;
        ledger.show(*b, front ? view_of(buffers[*front]) : PixelView{}, view_of(buffers[*b]));
        ++shown;
        const int hold = c.random ? std::uniform_int_distribution<int>(0, c.hold)(rng) : c.hold;
        release_at[*b] = c.until_next ? -1 : i + 1 + hold;
        ASSERT_TRUE(buffers[*b] == fresh) << "frame " << i << ", buffer " << *b;
    }
    EXPECT_GT(shown, 100);
    const double copied = double(ledger.copied());
    if (c.hold == 0 && !c.until_next) {
        EXPECT_EQ(copied, 0) << "the buffer shown last was free: drawn into again";
    }
    // A buffer that missed k frames copies at most their damage, and its first show at most
    // the whole frame; never the whole frame over and over.
    const double bound = double(damaged) * double(c.hold + c.buffers) + double(c.buffers) * W * H;
    EXPECT_LE(copied, bound);
    EXPECT_LT(copied, 0.6 * shown * W * H) << "buffers copied whole";
    // With two buffers one misses only the other's frames, which change in much the same
    // places as the frame drawn into it: what is left to copy is a small part of the damage.
    if (c.buffers == 2) {
        EXPECT_LT(copied, 0.5 * double(damaged)) << "skipped " << skipped;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Compositors, RotationEqualsFullRedraw,
    ::testing::Values(ReleaseCase{"TwoReleasedAtOnce", 2, 0, false, false},
                      ReleaseCase{"TwoHeldAFrame", 2, 1, false, false},
                      ReleaseCase{"ThreeHeldTwoFrames", 3, 2, false, false},
                      ReleaseCase{"TwoHeldAtRandom", 2, 3, true, false},
                      ReleaseCase{"ThreeHeldAtRandom", 3, 4, true, false},
                      ReleaseCase{"TwoHeldUntilTheNextIsShown", 2, 0, false, true},
                      ReleaseCase{"ThreeHeldUntilTheNextIsShown", 3, 0, false, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace morrowfen
