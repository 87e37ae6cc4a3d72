// The painter's toolbox: noise, threads and the brush.
#include "art/paint.hpp"

#include <stb_perlin.h>

#include <array>
#include <thread>

namespace morrowfen::art {

namespace {

// Each octave turns by about 34 degrees and grows by a factor that is not a power of two, so
// the octaves' lattices never line up.
constexpr float OCTAVE_COS = 0.829f, OCTAVE_SIN = 0.559f, LACUNARITY = 2.03f;
constexpr float OCTAVE_SHIFT = 17.31f;
constexpr int SEGMENTS = 8;  // straight pieces per blade

int g_threads = 0;

}  // namespace

float noise(float x, float y, float z) {
    return stb_perlin_noise3(x, y, z, 0, 0, 0);
}

float fbm(float x, float y, float seed, int octaves, float gain) {
    float sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * noise(x, y, seed + OCTAVE_SHIFT * i);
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
        sum += amp * keep * noise(x, y, seed + OCTAVE_SHIFT * i);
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
        sum += amp * (1 - 2 * std::abs(noise(x, y, seed + OCTAVE_SHIFT * i)));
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
        sum += amp * noise(x, y, seed + OCTAVE_SHIFT * i);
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

namespace {

// Coverage is gathered per curve segment into a scratch buffer, taking the largest of the
// segments' coverages so that the joints are not laid twice, and then laid once.
void lay_one(Canvas& cv, const Blade& s, int band0, int band1, std::vector<float>& cover,
             std::vector<float>& where) {
    std::array<Pt, SEGMENTS + 1> p;
    for (int i = 0; i <= SEGMENTS; ++i) p[i] = along(s, float(i) / SEGMENTS);
    const float pad = std::max(s.root_width, s.tip_width) * 0.5f + s.soft + 1;
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Pt& q : p) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    const int xa = std::max(0, int(std::floor(x0 - pad)));
    const int xb = std::min(W - 1, int(std::ceil(x1 + pad)));
    const int ya = std::max(band0, int(std::floor(y0 - pad)));
    const int yb = std::min(band1 - 1, int(std::ceil(y1 + pad)));
    if (xa > xb || ya > yb) return;
    const int bw = xb - xa + 1, bh = yb - ya + 1;
    const std::size_t n = std::size_t(bw) * bh;
    if (cover.size() < n) cover.resize(n), where.resize(n);
    std::fill_n(cover.begin(), n, 0.0f);
    for (int i = 0; i < SEGMENTS; ++i) {
        const float ex = p[i + 1].x - p[i].x, ey = p[i + 1].y - p[i].y;
        const float len2 = ex * ex + ey * ey + 1e-6f;
        const int sx0 = std::max(xa, int(std::floor(std::min(p[i].x, p[i + 1].x) - pad)));
        const int sx1 = std::min(xb, int(std::ceil(std::max(p[i].x, p[i + 1].x) + pad)));
        const int sy0 = std::max(ya, int(std::floor(std::min(p[i].y, p[i + 1].y) - pad)));
        const int sy1 = std::min(yb, int(std::ceil(std::max(p[i].y, p[i + 1].y) + pad)));
        for (int y = sy0; y <= sy1; ++y) {
            const float fy = y + 0.5f;
            const std::size_t row = std::size_t(y - ya) * bw - xa;
            for (int x = sx0; x <= sx1; ++x) {
                const float fx = x + 0.5f;
                const float t = clamp01(((fx - p[i].x) * ex + (fy - p[i].y) * ey) / len2);
                const float dx = fx - p[i].x - t * ex, dy = fy - p[i].y - t * ey;
                const float at = (i + t) / SEGMENTS;
                const float half = 0.5f * lerp(s.root_width, s.tip_width, at);
                const float c =
                    clamp01((half - std::sqrt(dx * dx + dy * dy)) / (1 + s.soft) + 0.5f);
                if (c > cover[row + x]) cover[row + x] = c, where[row + x] = at;
            }
        }
    }
    for (int y = ya; y <= yb; ++y) {
        const std::size_t row = std::size_t(y - ya) * bw;
        for (int x = xa; x <= xb; ++x) {
            const float c = cover[row + x - xa];
            if (c <= 0) continue;
            Col& d = cv.at(x, y);
            d = mix(d, mix(s.root_col, s.tip_col, where[row + x - xa]), s.alpha * c);
        }
    }
}

}  // namespace

void lay(Canvas& cv, const std::vector<Blade>& blades) {
    // Each band looks only at the blades that reach it.
    std::vector<std::pair<float, float>> rows(blades.size());
    for (std::size_t i = 0; i < blades.size(); ++i) {
        const Blade& b = blades[i];
        const float pad = std::max(b.root_width, b.tip_width) + b.soft + 2;
        rows[i] = {std::min({b.root.y, b.bend.y, b.tip.y}) - pad,
                   std::max({b.root.y, b.bend.y, b.tip.y}) + pad};
    }
    parallel_rows(0, H, [&](int a, int b) {
        std::vector<float> cover, where;
        for (std::size_t i = 0; i < blades.size(); ++i)
            if (rows[i].second >= a && rows[i].first < b)
                lay_one(cv, blades[i], a, b, cover, where);
    });
}

}  // namespace morrowfen::art
