// The compositing loop on both paths against a double-precision reference.
#include "platform/composite.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace morrowfen {
namespace {

// The compositing rule in double precision: d + (s - d) * A * O / 65025.
double reference(int s, int d, int alpha, int opacity) {
    // The cast keeps the division in floating point, where integer division would cut nearly every
    // fraction to 0. With s 255, d 0, alpha 128 and opacity 255 the result is 128.
    return d + (s - d) * (double(alpha) * opacity / 255.0 / 255.0);
}

using RowFn = void (*)(std::uint32_t*, const std::uint32_t*, int, int);

struct Path {
    const char* name;
    RowFn row;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Path.
// Without it a failing case would be listed as the raw bytes of two pointers.
void PrintTo(const Path& p, std::ostream* os) {
    *os << p.name;
}

class CompositeReference : public ::testing::TestWithParam<Path> {
  protected:
    void composite(std::uint32_t* dst, const std::uint32_t* src, int n, int opacity) {
        GetParam().row(dst, src, n, opacity);
    }
};

TEST_P(CompositeReference, MatchesDoublePrecisionOverRandomPixels) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::uint32_t> any;
    // Lengths up to 67 reach every remainder after groups of 4, 8 or 16 pixels, so a loop's
    // leftover pixels are tested along with its full groups.
    std::uniform_int_distribution<int> op(0, 255), len(1, 67);
    for (int round = 0; round < 3000; ++round) {
        const int n = len(rng), opacity = op(rng);
        std::vector<std::uint32_t> src(n), dst(n);
        for (auto& p : src) p = any(rng);
        for (auto& p : dst) p = any(rng);
        // Many lights are a few 255ths strong: give small alphas their share of cases.
        for (int i = 0; i < n; i += 3) src[i] = (src[i] & 0x00ffffffu) | (any(rng) % 8) << 24;
        // The row is composited in place, so the old target has to be copied first for the
        // reference to start from.
        const std::vector<std::uint32_t> before = dst;
        composite(dst.data(), src.data(), n, opacity);
        for (int i = 0; i < n; ++i) {
            const int a = int(src[i] >> 24);
            EXPECT_EQ(dst[i] >> 24, before[i] >> 24) << "target's A byte kept";
            for (int shift : {0, 8, 16}) {
                const int s = int(src[i] >> shift & 255), d = int(before[i] >> shift & 255);
                const int got = int(dst[i] >> shift & 255);
                const double exact = reference(s, d, a, opacity);
                // One step away from the rounded exact value is allowed, since the integer
                // arithmetic may round a near-half the other way.
                ASSERT_LE(std::abs(got - std::nearbyint(exact)), 1)
                    << "s=" << s << " d=" << d << " a=" << a << " o=" << opacity;
                // Here the tolerance of 1 is withdrawn: a change under half a step must leave the
                // channel alone. With s 255, d 254, alpha 100 and opacity 255 the exact move is
                // 0.39, so 255 would pass the check above but fails this one.
                if (std::abs(exact - d) < 0.5) {
                    ASSERT_EQ(got, d) << "s=" << s << " d=" << d << " a=" << a << " o=" << opacity;
                }
            }
        }
    }
}

TEST_P(CompositeReference, FaintLightStillShowsWhereAn8BitAlphaWouldDropIt) {
    // Alpha 39 at opacity 5 is 0.76/255 effective: 8-bit rounding makes it 1/255, or 0 for
    // alpha 2; exact compositing moves a dark pixel under white by round(255 * 0.003) = 1.
    std::uint32_t src[2] = {0x27ffffffu, 0x02ffffffu};
    std::uint32_t dst[2] = {0xff000000u, 0xff000000u};
    composite(dst, src, 2, 5);
    EXPECT_EQ(dst[0], 0xff010101u);
    EXPECT_EQ(dst[1], 0xff000000u);  // 2 * 5 / 65025 * 255 = 0.04: unchanged
}

TEST_P(CompositeReference, OpaqueFullOpacityReplacesAndZeroAlphaKeeps) {
    std::uint32_t src[3] = {0xff123456u, 0x00abcdefu, 0x80ff0000u};
    std::uint32_t dst[3] = {0xff654321u, 0xff654321u, 0xff0000ffu};
    // At opacity 255 the source's alpha alone decides: 255 replaces, 0 keeps, and 128 takes red to
    // 128 (0x80) and leaves blue at 127 (0x7f).
    composite(dst, src, 3, 255);
    EXPECT_EQ(dst[0], 0xff123456u);
    EXPECT_EQ(dst[1], 0xff654321u);
    EXPECT_EQ(dst[2], 0xff80007fu);  // 128/255 of red over blue
}

INSTANTIATE_TEST_SUITE_P(Paths, CompositeReference,
                         ::testing::Values(Path{"dispatched", &composite_row},
                                           Path{"sse2_baseline", &composite_row_baseline}),
                         [](const ::testing::TestParamInfo<Path>& i) {
                             // The name becomes part of the test's name, where GoogleTest accepts
                             // only letters, digits and underscores and wants no duplicates.
                             return std::string(i.param.name);
                         });

using AlphaRowFn = void (*)(std::uint32_t*, const std::uint8_t*, std::uint32_t, int, int);

struct AlphaPath {
    const char* name;
    AlphaRowFn row;
};

void PrintTo(const AlphaPath& p, std::ostream* os) {
    *os << p.name;
}

class CompositeAlpha : public ::testing::TestWithParam<AlphaPath> {};

TEST_P(CompositeAlpha, GivesThePixelsOfTheSpriteItsColourMakes) {
    // A one-colour sprite held as its alphas must composite exactly as the 32-bit sprite of
    // that colour under the same alphas does.
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::uint32_t> any;
    std::uniform_int_distribution<int> op(0, 255), len(1, 67);
    for (int round = 0; round < 3000; ++round) {
        const int n = len(rng), opacity = op(rng);
        const std::uint32_t colour = any(rng) & 0x00ffffffu;
        std::vector<std::uint8_t> alpha(n);
        std::vector<std::uint32_t> sprite(n), dst(n);
        for (int i = 0; i < n; ++i) {
            // Every third alpha is drawn from 0 to 7, so faint pixels turn up in each row.
            alpha[i] = std::uint8_t(i % 3 == 0 ? any(rng) % 8 : any(rng) % 256);
            sprite[i] = std::uint32_t(alpha[i]) << 24 | colour;
            dst[i] = any(rng);
        }
        // Both results must start from the same target, so it is copied before either function
        // writes.
        std::vector<std::uint32_t> expected = dst;
        // The 32-bit baseline row is the yardstick for both alpha paths, and the comparison below
        // is exact, with no tolerance of 1. CompositeReference is what ties that baseline to the
        // double-precision rule.
        composite_row_baseline(expected.data(), sprite.data(), n, opacity);
        GetParam().row(dst.data(), alpha.data(), colour, n, opacity);
        ASSERT_EQ(dst, expected) << "colour " << std::hex << colour << " opacity " << opacity;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CompositeAlpha,
    ::testing::Values(AlphaPath{"dispatched", &composite_alpha_row},
                      AlphaPath{"sse2_baseline", &composite_alpha_row_baseline}),
    [](const ::testing::TestParamInfo<AlphaPath>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace morrowfen
