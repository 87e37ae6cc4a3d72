// The painter's toolbox: noise and threads (the brush is in brush.cpp).
#include "art/paint.hpp"

#include <array>
#include <cstdint>
#include <thread>

namespace morrowfen::art {

namespace {

// Each octave turns by about 34 degrees and grows by a factor that is not a power of two, so
// the octaves' lattices never line up.
constexpr float OCTAVE_COS = 0.829f, OCTAVE_SIN = 0.559f, LACUNARITY = 2.03f;
constexpr float OCTAVE_SHIFT = 17.31f;

int g_threads = 0;

// The gradient noise is stb_perlin's unwrapped noise3, bit for bit: the same permutation, the
// same gradient chosen at each lattice point and the same arithmetic in the same order. It is
// written out here rather than called because the library's copy sits behind a shared-library
// call for every sample, with wrap masks this painting never uses, and cannot be inlined into
// the fractal sums, where most of the painter's time goes; and because this copy is compiled
// with the painter's own flags (no fused multiply-adds), its rounding is the same everywhere.
constexpr std::array<std::uint8_t, 256> PERMUTATION = {
    23, 125, 161, 52, 103, 117, 70, 37, 247, 101, 203, 169, 124, 126, 44, 123,
    152, 238, 145, 45, 171, 114, 253, 10, 192, 136, 4, 157, 249, 30, 35, 72,
    175, 63, 77, 90, 181, 16, 96, 111, 133, 104, 75, 162, 93, 56, 66, 240,
    8, 50, 84, 229, 49, 210, 173, 239, 141, 1, 87, 18, 2, 198, 143, 57,
    225, 160, 58, 217, 168, 206, 245, 204, 199, 6, 73, 60, 20, 230, 211, 233,
    94, 200, 88, 9, 74, 155, 33, 15, 219, 130, 226, 202, 83, 236, 42, 172,
    165, 218, 55, 222, 46, 107, 98, 154, 109, 67, 196, 178, 127, 158, 13, 243,
    65, 79, 166, 248, 25, 224, 115, 80, 68, 51, 184, 128, 232, 208, 151, 122,
    26, 212, 105, 43, 179, 213, 235, 148, 146, 89, 14, 195, 28, 78, 112, 76,
    250, 47, 24, 251, 140, 108, 186, 190, 228, 170, 183, 139, 39, 188, 244, 246,
    132, 48, 119, 144, 180, 138, 134, 193, 82, 182, 120, 121, 86, 220, 209, 3,
    91, 241, 149, 85, 205, 150, 113, 216, 31, 100, 41, 164, 177, 214, 153, 231,
    38, 71, 185, 174, 97, 201, 29, 95, 7, 92, 54, 254, 191, 118, 34, 221,
    131, 11, 163, 99, 234, 81, 227, 147, 156, 176, 17, 142, 69, 12, 110, 62,
    27, 255, 0, 194, 59, 116, 242, 252, 19, 21, 187, 53, 207, 129, 64, 135,
    61, 40, 167, 237, 102, 223, 106, 159, 197, 189, 215, 137, 36, 32, 22, 5,
};
constexpr std::array<std::uint8_t, 256> GRADIENT_OF = {
    7, 9, 5, 0, 11, 1, 6, 9, 3, 9, 11, 1, 8, 10, 4, 7,
    8, 6, 1, 5, 3, 10, 9, 10, 0, 8, 4, 1, 5, 2, 7, 8,
    7, 11, 9, 10, 1, 0, 4, 7, 5, 0, 11, 6, 1, 4, 2, 8,
    8, 10, 4, 9, 9, 2, 5, 7, 9, 1, 7, 2, 2, 6, 11, 5,
    5, 4, 6, 9, 0, 1, 1, 0, 7, 6, 9, 8, 4, 10, 3, 1,
    2, 8, 8, 9, 10, 11, 5, 11, 11, 2, 6, 10, 3, 4, 2, 4,
    9, 10, 3, 2, 6, 3, 6, 10, 5, 3, 4, 10, 11, 2, 9, 11,
    1, 11, 10, 4, 9, 4, 11, 0, 4, 11, 4, 0, 0, 0, 7, 6,
    10, 4, 1, 3, 11, 5, 3, 4, 2, 9, 1, 3, 0, 1, 8, 0,
    6, 7, 8, 7, 0, 4, 6, 10, 8, 2, 3, 11, 11, 8, 0, 2,
    4, 8, 3, 0, 0, 10, 6, 1, 2, 2, 4, 5, 6, 0, 1, 3,
    11, 9, 5, 5, 9, 6, 9, 8, 3, 8, 1, 8, 9, 6, 9, 11,
    10, 7, 5, 6, 5, 9, 1, 3, 7, 0, 2, 10, 11, 2, 6, 1,
    3, 11, 7, 7, 2, 1, 7, 3, 0, 8, 1, 1, 5, 0, 6, 10,
    11, 11, 0, 2, 7, 0, 10, 8, 3, 5, 7, 1, 11, 1, 0, 7,
    9, 0, 11, 5, 10, 3, 2, 3, 5, 9, 7, 9, 8, 4, 6, 5,
};
// Twice over, so that an index plus a lattice coordinate (each below 256) needs no mask.
constexpr std::array<std::uint8_t, 512> twice(const std::array<std::uint8_t, 256>& t) {
    std::array<std::uint8_t, 512> out{};
    for (int i = 0; i < 512; ++i) out[i] = t[i & 255];
    return out;
}
constexpr std::array<std::uint8_t, 512> PERM = twice(PERMUTATION), GRAD = twice(GRADIENT_OF);
// The twelve gradients, the middles of a cube's edges. They are multiplied out, not picked
// by sign, so that every sum rounds (and every zero takes its sign) as it always has.
constexpr float GRADIENTS[12][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0},
                                    {1, 0, 1},  {-1, 0, 1},  {1, 0, -1}, {-1, 0, -1},
                                    {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1}};

// The lattice cell holding a coordinate along one axis: its two lattice indices, the offset
// from the lower one and the eased weight between them. The floor is the truncation stepped
// down for negatives, in unsigned arithmetic so that it wraps as the library's does.
struct Cell {
    int i0, i1;
    float f, ease;
};

inline Cell cell(float a) {
    const int t = int(a);
    const int p = a < float(t) ? int(unsigned(t) - 1u) : t;
    const float f = a - float(p);
    return {int(unsigned(p) & 255u), int((unsigned(p) + 1u) & 255u), f,
            ((f * 6 - 15) * f + 10) * f * f * f};
}

inline float corner(int g, float x, float y, float z) {
    return GRADIENTS[g][0] * x + GRADIENTS[g][1] * y + GRADIENTS[g][2] * z;
}

inline float lattice_noise(float x, float y, const Cell& cz) {
    const Cell cx = cell(x), cy = cell(y);
    const int r0 = PERM[cx.i0], r1 = PERM[cx.i1];
    const int r00 = PERM[r0 + cy.i0], r01 = PERM[r0 + cy.i1];
    const int r10 = PERM[r1 + cy.i0], r11 = PERM[r1 + cy.i1];
    const float x0 = cx.f, x1 = cx.f - 1, y0 = cy.f, y1 = cy.f - 1, z0 = cz.f, z1 = cz.f - 1;
    const float n000 = corner(GRAD[r00 + cz.i0], x0, y0, z0);
    const float n001 = corner(GRAD[r00 + cz.i1], x0, y0, z1);
    const float n010 = corner(GRAD[r01 + cz.i0], x0, y1, z0);
    const float n011 = corner(GRAD[r01 + cz.i1], x0, y1, z1);
    const float n100 = corner(GRAD[r10 + cz.i0], x1, y0, z0);
    const float n101 = corner(GRAD[r10 + cz.i1], x1, y0, z1);
    const float n110 = corner(GRAD[r11 + cz.i0], x1, y1, z0);
    const float n111 = corner(GRAD[r11 + cz.i1], x1, y1, z1);
    const float n00 = lerp(n000, n001, cz.ease), n01 = lerp(n010, n011, cz.ease);
    const float n10 = lerp(n100, n101, cz.ease), n11 = lerp(n110, n111, cz.ease);
    const float n0 = lerp(n00, n01, cy.ease), n1 = lerp(n10, n11, cy.ease);
    return lerp(n0, n1, cx.ease);
}

}  // namespace

float noise(float x, float y, float z) {
    return lattice_noise(x, y, cell(z));
}

float fbm(float x, float y, float seed, int octaves, float gain) {
    float sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * lattice_noise(x, y, cell(seed + OCTAVE_SHIFT * i));
        norm += amp;
        const float nx = OCTAVE_COS * x - OCTAVE_SIN * y, ny = OCTAVE_SIN * x + OCTAVE_COS * y;
        x = nx * LACUNARITY + 3.7f;
        y = ny * LACUNARITY - 1.9f;
        amp *= gain;
    }
    return sum / norm * 1.6f;
}

float fbm_filtered(float x, float y, float seed, int octaves, float footprint, float gain) {
    return fbm_filtered_split(x, y, seed, octaves, octaves, footprint, gain).all;
}

FbmSplit fbm_filtered_split(float x, float y, float seed, int octaves, int broad, float footprint,
                            float gain) {
    // The sum is scaled as though every octave were there, so fading fine ones only
    // smooths it.
    float norm = 0, broad_norm = 0, a = 1;
    for (int i = 0; i < octaves; ++i) {
        norm += a;
        if (i < broad) broad_norm += a;
        a *= gain;
    }
    float sum = 0, broad_sum = 0, amp = 1, period = 1;
    for (int i = 0; i < octaves; ++i) {
        // An octave fades out as its period shrinks from four pixels to two.
        const float keep = smooth(2 * footprint, 4 * footprint, period);
        if (keep <= 0) break;
        sum += amp * keep * lattice_noise(x, y, cell(seed + OCTAVE_SHIFT * i));
        if (i < broad) broad_sum = sum;
        const float nx = OCTAVE_COS * x - OCTAVE_SIN * y, ny = OCTAVE_SIN * x + OCTAVE_COS * y;
        x = nx * LACUNARITY + 3.7f;
        y = ny * LACUNARITY - 1.9f;
        amp *= gain;
        period /= LACUNARITY;
    }
    return {sum / norm * 1.6f, broad_sum / broad_norm * 1.6f};
}

float billows(float x, float y, float seed, int octaves) {
    float sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * (1 - 2 * std::abs(lattice_noise(x, y, cell(seed + OCTAVE_SHIFT * i))));
        norm += amp;
        const float nx = OCTAVE_COS * x - OCTAVE_SIN * y, ny = OCTAVE_SIN * x + OCTAVE_COS * y;
        x = nx * LACUNARITY + 5.1f;
        y = ny * LACUNARITY + 2.3f;
        amp *= 0.5f;
    }
    return sum / norm;
}

float fbm_aligned(float x, float y, float seed, int octaves) {
    float sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * lattice_noise(x, y, cell(seed + OCTAVE_SHIFT * i));
        norm += amp;
        x = x * LACUNARITY + 3.7f;
        y = y * LACUNARITY - 1.9f;
        amp *= 0.5f;
    }
    return sum / norm * 1.6f;
}

void set_threads(int n) {
    g_threads = n;
}

int threads() {
    return g_threads > 0 ? g_threads : int(std::max(1u, std::thread::hardware_concurrency()));
}

void parallel_rows(int y_begin, int y_end, const std::function<void(int, int)>& body) {
    // Many more bands than threads, handed out in turn, so that a slow band (a cloud's rim,
    // a row of grass heads) does not hold the rest up.
    const int n = threads();
    const int rows = y_end - y_begin;
    if (rows <= 0) return;
    const int bands = std::min(rows, n * 8);
    std::vector<std::thread> pool;
    for (int k = 0; k < n; ++k)
        pool.emplace_back([&, k] {
            for (int b = k; b < bands; b += n) {
                const int a = y_begin + rows * b / bands, e = y_begin + rows * (b + 1) / bands;
                if (a < e) body(a, e);
            }
        });
    for (auto& t : pool) t.join();
}

void paint_rows(Canvas& cv, float v0, float v1, const std::function<Col(int, int, Col)>& f) {
    const int y0 = std::clamp(int(std::floor(y_at(v0))), 0, H);
    const int y1 = std::clamp(int(std::ceil(y_at(v1))), 0, H);
    parallel_rows(y0, y1, [&](int a, int b) {
        for (int y = a; y < b; ++y)
            for (int x = 0; x < W; ++x) cv.at(x, y) = f(x, y, cv.at(x, y));
    });
}

}  // namespace morrowfen::art
