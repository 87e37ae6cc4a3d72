// Rotating buffers fed from the shadow: what the compositor is handed equals a frame drawn
// whole, whatever the order in which it gives buffers back; only the damage is copied.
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

TEST(BufferLedger, ShowCopiesOnlyWhatThatBufferMissed) {
    Image shadow(96, 64, false, 0xff000000u);
    Image a(96, 64, false, 0), b(96, 64, false, 0);
    BufferLedger ledger(96, 64);
    ledger.add();
    ledger.add();
    ledger.changed(Rect{0, 0, 96, 64});
    ledger.show(0, view_of(shadow), view_of(a));
    EXPECT_TRUE(a == shadow) << "a new buffer misses everything";
    EXPECT_TRUE(ledger.held(0));
    EXPECT_EQ(ledger.free_buffer(), std::optional<std::size_t>(1));

    // An F drawn into the top-left tile of the shadow.
    const Image f = letter_f();
    copy_pixels(view_of(shadow), {0, 0, 96, 64}, f, {0, 0, 5, 7}, 2, 3);
    ledger.changed(Rect{0, 0, 32, 32});
    const std::vector<Rect> damage = ledger.show(1, view_of(shadow), view_of(b));
    EXPECT_TRUE(b == shadow);
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0], (Rect{0, 0, 32, 32})) << "the commit damages only what changed";

    // Buffer a comes back: it missed only the F's tile. A mark outside that tile survives,
    // which shows nothing else was copied.
    ledger.release(0);
    a.at(80, 50) = 0xff123456u;
    const std::uint64_t before = ledger.copied();
    ledger.changed(std::vector<Rect>{});
    ledger.show(0, view_of(shadow), view_of(a));
    EXPECT_EQ(ledger.copied() - before, 32u * 32u);
    EXPECT_EQ(a.at(3, 4), f.at(1, 1));
    EXPECT_EQ(a.at(80, 50), 0xff123456u);
}

TEST(BufferLedger, AHeldBufferIsNeverFreeAndNeverDrawnInto) {
    Image shadow(40, 40, false, 0xff00ff00u), a(40, 40, false, 0);
    BufferLedger ledger(40, 40);
    ledger.add();
    ledger.changed(Rect{0, 0, 40, 40});
    ledger.show(0, view_of(shadow), view_of(a));
    EXPECT_FALSE(ledger.free_buffer());
    a.at(1, 1) = 0;
    EXPECT_THROW(ledger.show(0, view_of(shadow), view_of(a)), std::logic_error);
    EXPECT_EQ(a.at(1, 1), 0u);
}

TEST(BufferLedger, DamageAccumulatesOverPresentsThatCouldNotCommit) {
    BufferLedger ledger(128, 128);
    ledger.add();
    EXPECT_FALSE(ledger.pending());
    ledger.changed(Rect{0, 0, 10, 10});
    ledger.changed(Rect{100, 100, 10, 10});
    EXPECT_TRUE(ledger.pending());
    Image shadow(128, 128, false, 0xff000000u), a(128, 128, false, 0);
    const std::vector<Rect> damage = ledger.show(0, view_of(shadow), view_of(a));
    EXPECT_EQ(area(damage), 2 * 32 * 32);
    EXPECT_FALSE(ledger.pending());
}

// How the compositor gives buffers back.
struct ReleaseCase {
    std::string name;
    std::size_t buffers;  // the buffers in rotation
    int hold;             // frames a buffer stays held after it is shown (0: at once)
    bool random;          // hold a random 0 to `hold` frames instead
};

void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << c.name;
}

class RotationEqualsFullRedraw : public ::testing::TestWithParam<ReleaseCase> {};

// The loop's frames drawn with damage tracking into the shadow, shown through the rotation,
// against the same frames drawn whole: every buffer handed over equals the whole frame, and
// the pixels copied stay near the damaged area rather than the screen.
TEST_P(RotationEqualsFullRedraw, ForFourHundredFrames) {
    const ReleaseCase c = GetParam();
    constexpr int W = 333, H = 187;
    const Image painting = support::gradient(255, 143);
    Scene tracked(painting, W, H), full(painting, W, H);
    Image shadow(W, H, false, 0xff000000u);
    Screen screen(view_of(shadow));
    BufferLedger ledger(W, H);
    std::vector<Image> buffers;
    for (std::size_t i = 0; i < c.buffers; ++i) {
        ledger.add();
        buffers.emplace_back(W, H, false, 0xffff00ffu);
    }
    std::vector<int> release_at(c.buffers, -1);
    std::mt19937 rng(7);
    long damaged = 0;
    int shown = 0;
    for (int i = 0; i < 400; ++i) {
        for (std::size_t b = 0; b < c.buffers; ++b)
            if (ledger.held(b) && release_at[b] <= i) ledger.release(b);
        double t = i / 30.0, dt = 1 / 30.0;
        if (i >= 200) t += 40;    // a jump in t
        if (i % 97 == 0) dt = 0;  // frames that move nothing
        tracked.step(screen, t, dt);
        const std::vector<Rect>& rects = screen.finish();
        ledger.changed(rects);
        damaged += area(rects);

        Image fresh(W, H, false, 0);
        Screen whole(view_of(fresh));
        full.step(whole, t, dt);
        whole.finish();

        const std::optional<std::size_t> b = ledger.free_buffer();
        if (!b || !ledger.pending()) continue;  // the change waits for a free buffer
        ledger.show(*b, view_of(shadow), view_of(buffers[*b]));
        ++shown;
        const int hold = c.random ? std::uniform_int_distribution<int>(0, c.hold)(rng) : c.hold;
        release_at[*b] = i + 1 + hold;
        ASSERT_TRUE(buffers[*b] == fresh) << "frame " << i << ", buffer " << *b;
    }
    EXPECT_GT(shown, 100);
    // A buffer that missed k frames copies up to k frames' damage, and the first shows of
    // each buffer copy it whole.
    const double bound = double(damaged) * double(c.hold + c.buffers) + double(c.buffers) * W * H;
    EXPECT_LE(double(ledger.copied()), bound);
    EXPECT_LT(double(ledger.copied()), 0.6 * shown * W * H) << "buffers copied whole";
}

INSTANTIATE_TEST_SUITE_P(Compositors, RotationEqualsFullRedraw,
                         ::testing::Values(ReleaseCase{"TwoReleasedAtOnce", 2, 0, false},
                                           ReleaseCase{"TwoHeldAFrame", 2, 1, false},
                                           ReleaseCase{"ThreeHeldTwoFrames", 3, 2, false},
                                           ReleaseCase{"TwoHeldAtRandom", 2, 3, true},
                                           ReleaseCase{"ThreeHeldAtRandom", 3, 4, true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace morrowfen
