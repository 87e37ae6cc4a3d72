// Source-over compositing, written by hand: SDL's alpha-modulated blit rounds the effective
// alpha to 8 bits first, which wipes out lights only a few 255ths strong, and it is slow.
// The loop is plain float arithmetic that the compiler vectorises: SSE2 always, and an AVX2
// clone picked at run time on processors that have it.
#include "platform/composite.hpp"

namespace morrowfen {

namespace {

// Adding and subtracting 1.5 * 2^23 rounds a float of magnitude below 2^22 to the nearest
// whole number, halves to even, in the default rounding mode, and vectorises unlike lrintf.
constexpr float ROUNDER = 12582912.0f;

inline std::uint32_t blend(std::uint32_t d, int sr, int sg, int sb, float a) {
    const int dr = int((d >> 16) & 255), dg = int((d >> 8) & 255), db = int(d & 255);
    const int r = dr + int((float(sr - dr) * a + ROUNDER) - ROUNDER);
    const int g = dg + int((float(sg - dg) * a + ROUNDER) - ROUNDER);
    const int b = db + int((float(sb - db) * a + ROUNDER) - ROUNDER);
    return (d & 0xff000000u) | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

inline void composite_loop(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src,
                           int n, int opacity) {
    const float scale = float(opacity) * (1.0f / 65025.0f);
    for (int i = 0; i < n; ++i) {
        const std::uint32_t s = src[i];
        dst[i] = blend(dst[i], int((s >> 16) & 255), int((s >> 8) & 255), int(s & 255),
                       float(int(s >> 24)) * scale);
    }
}

inline void composite_alpha_loop(std::uint32_t* __restrict dst,
                                 const std::uint8_t* __restrict alpha, std::uint32_t colour, int n,
                                 int opacity) {
    const float scale = float(opacity) * (1.0f / 65025.0f);
    const int sr = int((colour >> 16) & 255), sg = int((colour >> 8) & 255), sb = int(colour & 255);
    for (int i = 0; i < n; ++i) dst[i] = blend(dst[i], sr, sg, sb, float(int(alpha[i])) * scale);
}

}  // namespace

__attribute__((target_clones("avx2", "default"))) void composite_row(std::uint32_t* dst,
                                                                     const std::uint32_t* src,
                                                                     int n, int opacity) {
    composite_loop(dst, src, n, opacity);
}

void composite_row_baseline(std::uint32_t* dst, const std::uint32_t* src, int n, int opacity) {
    composite_loop(dst, src, n, opacity);
}

__attribute__((target_clones("avx2", "default"))) void composite_alpha_row(
    std::uint32_t* dst, const std::uint8_t* alpha, std::uint32_t colour, int n, int opacity) {
    composite_alpha_loop(dst, alpha, colour, n, opacity);
}

void composite_alpha_row_baseline(std::uint32_t* dst, const std::uint8_t* alpha,
                                  std::uint32_t colour, int n, int opacity) {
    composite_alpha_loop(dst, alpha, colour, n, opacity);
}

}  // namespace morrowfen
