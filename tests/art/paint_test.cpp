// The painter's toolbox: its gradient noise against the library's.
#include "art/paint.hpp"

#include <gtest/gtest.h>
#include <stb_perlin.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace morrowfen {
namespace {

// The painter's gradient noise is its own copy of the library's unwrapped noise and must give
// the very same floats, or the painting would change: on lattice points and the floats either
// side of them, signed zeros, the smallest and the largest magnitudes, and on many random
// points at every scale the painting uses and far beyond.
TEST(PainterNoise, GivesTheLibrarysNoiseBitForBit) {
    long checked = 0, differing = 0;
    const auto check = [&](float x, float y, float z) {
        const float mine = art::noise(x, y, z), theirs = stb_perlin_noise3(x, y, z, 0, 0, 0);
        ++checked;
        if (std::bit_cast<std::uint32_t>(mine) != std::bit_cast<std::uint32_t>(theirs)) {
            if (++differing <= 5)
                ADD_FAILURE() << "noise(" << x << ", " << y << ", " << z << ") = " << mine
                              << ", the library's " << theirs;
        }
    };
    const float awkward[] = {0.0f,        -0.0f,         1.0f,          -1.0f,
                             0.5f,        -0.5f,         0x1p-149f,     -0x1p-149f,
                             0x1p-126f,   255.0f,        256.0f,        -256.0f,
                             257.75f,     -1000.25f,     8388607.5f,    8388608.0f,
                             16777216.0f, -16777216.0f,  1.0e9f,        -1.0e9f,
                             2147483520.0f, -2147483648.0f};
    for (float x : awkward)
        for (float y : awkward)
            for (float z : awkward) check(x, y, z);
    // Each side of the lattice lines, where the floor steps and the weights reach 0 and 1.
    for (int i = -260; i <= 260; i += 3)
        for (int j = -3; j <= 3; ++j) {
            const float a = float(i), b = float(j) + 0.25f;
            for (float x : {a, std::nextafter(a, -1e30f), std::nextafter(a, 1e30f)})
                for (float z : {b, float(j), std::nextafter(float(j), -1e30f)}) {
                    check(x, b, z);
                    check(b, x, z);
                    check(z, b, x);
                }
        }
    art::Rng rng(0x5eed);
    for (float scale : {1e-3f, 1.0f, 40.0f, 5000.0f, 3e6f, 2e9f})
        for (int i = 0; i < 300000; ++i)
            check(rng.uniform(-scale, scale), rng.uniform(-scale, scale),
                  rng.uniform(-scale, scale));
    EXPECT_EQ(differing, 0) << "of " << checked;
}
}  // namespace
}  // namespace morrowfen
