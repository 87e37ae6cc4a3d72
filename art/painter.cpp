// Paints the backdrop, a golden prairie under a breaking storm with mesas on the horizon, and
// writes it as an opaque RGB PNG. Everything comes from fixed seeds, so every build paints the
// same bytes. Painting runs back to front in linear light: an underpainting of fields (sky,
// clouds, mesas, ground), then layers of brush strokes that sample it, then one conversion to
// 8-bit sRGB with a little dither.
#include <png.h>
#include <stb_perlin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int W = 3840, H = 2160;

// Where the light breaks through, in fractions of the width and height; everything is lit
// from here.
constexpr float SUN_U = 0.47f, SUN_V = 0.27f;
constexpr float HORIZON_V = 0.49f;  // where the ground meets the foot of the mesas
constexpr float SHEAR_V = 0.84f;    // top of the foreground band

struct Col {
    float r, g, b;
};
Col operator+(Col a, Col b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Col operator*(Col a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}
Col operator*(Col a, Col b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}
Col mix(Col a, Col b, float t) {
    return a * (1 - t) + b * t;
}

float clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}
float smooth(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
float fbm(float x, float y, float z, int octaves = 5) {
    return stb_perlin_fbm_noise3(x, y, z, 2.0f, 0.5f, octaves);
}

// A small deterministic generator (SplitMix64), the same on every platform.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (s_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    float uniform(float a = 0, float b = 1) { return a + (b - a) * float(next() >> 40) * 0x1p-24f; }

  private:
    std::uint64_t s_;
};

// Runs body(y0, y1) over bands of rows on all cores. Each pixel depends only on its own
// band's work, so the result does not depend on the number of threads.
void parallel_rows(int y_begin, int y_end, const std::function<void(int, int)>& body) {
    const int n = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    const int rows = y_end - y_begin;
    for (int k = 0; k < n; ++k) {
        const int a = y_begin + rows * k / n, b = y_begin + rows * (k + 1) / n;
        if (a < b) threads.emplace_back(body, a, b);
    }
    for (auto& t : threads) t.join();
}

struct Canvas {
    std::vector<Col> px = std::vector<Col>(std::size_t(W) * H);
    Col& at(int x, int y) { return px[std::size_t(y) * W + x]; }
    Col at(int x, int y) const { return px[std::size_t(y) * W + x]; }
};

// ---- the sky ------------------------------------------------------------------------------

Col sky_background(float u, float v) {
    const Col zenith{0.018f, 0.017f, 0.032f}, horizon{0.50f, 0.30f, 0.16f};
    Col c = mix(zenith, horizon, std::pow(smooth(0.0f, 0.50f, v), 1.8f));
    const float dx = (u - SUN_U) / 0.30f, dy = (v - SUN_V) / 0.20f;
    const float r2 = dx * dx + dy * dy;
    c = c + Col{0.95f, 0.58f, 0.26f} * (0.42f * std::exp(-r2 * 1.6f));
    c = c + Col{1.00f, 0.80f, 0.52f} * (0.26f * std::exp(-r2 * 5.5f));
    return c;
}

// Cloud density: domain-warped noise stretched sideways, denser toward the top and the sides,
// opened where the light breaks through.
float cloud_density(float u, float v) {
    const float qx = fbm(u * 3.0f, v * 5.0f, 0.3f, 4),
                qy = fbm(u * 3.0f + 5.2f, v * 5.0f + 1.3f, 2.1f, 4);
    const float n = fbm(u * 2.6f + 0.9f * qx, v * 6.5f + 0.9f * qy, 1.7f, 6);
    const float dx = (u - SUN_U) / 0.33f, dy = (v - SUN_V - 0.03f) / 0.15f;
    const float hole = std::exp(-(dx * dx + dy * dy) * 1.7f);
    const float top = std::max(0.0f, 1.0f - v / 0.36f);
    const float side = std::pow(std::abs(u - SUN_U) / 0.42f, 2.0f);
    return n * 1.25f + top * 1.0f + side * 0.6f - hole * 1.0f - 0.05f;
}

// Thin, sunlit layers of cloud drifting across the break, below the storm's mass.
float streak_density(float u, float v) {
    const float q = fbm(u * 2.0f, v * 9.0f, 8.2f, 3);
    const float n = fbm(u * 3.5f + 0.6f * q, v * 22.0f, 11.4f, 5);
    const float band = smooth(0.12f, 0.22f, v) * (1 - smooth(0.36f, 0.43f, v));
    return (n + 0.05f) * band;
}

Col sky_at(float u, float v, float density, float streak_dens) {
    Col back = sky_background(u, v);
    const float streak = smooth(0.02f, 0.30f, streak_dens);
    const float gx = (u - SUN_U) / 0.45f, gy = (v - SUN_V) / 0.25f;
    const float glow = std::exp(-(gx * gx + gy * gy) * 1.3f);
    // Lit from behind: bright where the sun stands behind them, duskier away from it.
    const Col streak_col = mix(Col{0.30f, 0.17f, 0.13f}, Col{0.95f, 0.60f, 0.30f}, glow);
    back = mix(back, streak_col, 0.75f * streak);
    const float cover = smooth(-0.12f, 0.22f, density);
    const float thick = smooth(0.10f, 0.75f, density);
    const float dx = (u - SUN_U) / 0.42f, dy = (v - SUN_V) / 0.30f;
    const float near_sun = std::exp(-(dx * dx + dy * dy) * 1.2f);
    // Dark slate and violet in the mass, lighter and warmer underneath, and lit from behind
    // at the thin edges along the break.
    Col mass = mix(Col{0.050f, 0.045f, 0.075f}, Col{0.016f, 0.015f, 0.026f}, thick);
    mass = mix(mass, mass + Col{0.10f, 0.06f, 0.06f}, smooth(0.15f, 0.45f, v) * (1 - thick));
    const Col rim = Col{1.00f, 0.66f, 0.36f} * (0.80f * near_sun + 0.04f);
    const Col cloud = mix(rim, mass, smooth(0.0f, 0.55f, thick + (1 - near_sun) * 0.35f));
    return mix(back, cloud, cover);
}

// ---- the mesas ----------------------------------------------------------------------------

struct Mesa {
    float centre, half_width, height, flank;
};

struct Range {
    float base_v;  // foot of the range
    std::vector<Mesa> mesas;
    Col body, lit;  // the shaded face and the sun-facing flank
    float haze;     // how much of the horizon's haze lies over it
};

std::vector<Range> make_ranges() {
    std::vector<Range> ranges;
    Rng rng(641);
    const struct {
        float base, max_h;
        int count;
        Col body, lit;
        float haze;
    } layout[3] = {
        {0.478f, 0.045f, 8, {0.20f, 0.16f, 0.22f}, {0.55f, 0.36f, 0.26f}, 0.50f},
        {0.486f, 0.060f, 6, {0.11f, 0.07f, 0.08f}, {0.50f, 0.26f, 0.12f}, 0.28f},
        {0.492f, 0.075f, 4, {0.050f, 0.030f, 0.028f}, {0.42f, 0.18f, 0.07f}, 0.08f},
    };
    for (const auto& s : layout) {
        Range r{s.base, {}, s.body, s.lit, s.haze};
        for (int i = 0; i < s.count; ++i) {
            Mesa m;
            m.centre = rng.uniform(-0.05f, 1.05f);
            m.half_width = rng.uniform(0.008f, 0.055f);
            // Flat tops come in a few heights, as layered rock erodes.
            m.height = std::round(rng.uniform(0.35f, 1.0f) * s.max_h / 0.006f) * 0.006f;
            m.flank = rng.uniform(0.004f, 0.012f);
            r.mesas.push_back(m);
        }
        ranges.push_back(r);
    }
    return ranges;
}

// The height of a range above its foot at u, and the slope there (for flank lighting).
float range_height(const Range& r, float u, float& slope) {
    float best = 0.003f + 0.002f * fbm(u * 40.0f, r.base_v * 10.0f, 4.0f, 3);
    slope = 0;
    for (const Mesa& m : r.mesas) {
        const float d = std::abs(u - m.centre);
        const float ragged = 0.004f * fbm(u * 90.0f, m.centre * 13.0f, 7.0f, 3);
        // A flat cap worn into small steps, a steep cliff down to about half its height,
        // then a talus skirt.
        const float e = (m.half_width + ragged - d) / m.flank;
        const float worn =
            1.0f - 0.05f * std::round(2 * clamp01(fbm(u * 9.0f, m.centre, 3.0f, 2) + 0.4f));
        const float cliff = m.height * worn * (0.45f + 0.55f * smooth(0.0f, 1.0f, e));
        const float skirt_w = m.half_width * 0.9f + 0.012f;
        const float skirt = m.height * 0.52f *
                            std::pow(clamp01(1 - (d - m.half_width) / skirt_w), 1.4f) *
                            (1 + 0.08f * fbm(u * 120.0f, m.centre * 7.0f, 5.0f, 2));
        const float h = e > 0 ? std::max(cliff, skirt) : skirt;
        if (h > best) {
            best = h;
            slope = (e < 1) ? (u < m.centre ? 1.0f : -1.0f) : 0.0f;
        }
    }
    return best;
}

// ---- the ground ---------------------------------------------------------------------------

// The lit pools under the break, where the sun reaches the ground.
float ground_sun(float u, float v) {
    const float pools[3][2] = {{0.30f, 0.605f}, {0.55f, 0.62f}, {0.78f, 0.605f}};
    float s = 0;
    for (const auto& p : pools) {
        const float dx = (u - p[0]) / 0.17f, dy = (v - p[1]) / 0.065f;
        s += std::exp(-(dx * dx + dy * dy) * 1.4f);
    }
    return std::min(1.0f, s);
}

Col ground_at(float u, float v) {
    const float d = clamp01((v - HORIZON_V) / (1 - HORIZON_V));
    Col c = mix(Col{0.62f, 0.42f, 0.17f}, Col{0.16f, 0.070f, 0.016f}, std::pow(d, 0.6f));
    // Patches of sun and cloud shadow, larger nearer.
    const float z = 1.0f / (d + 0.06f);
    const float patch = fbm((u - 0.5f) * z * 1.3f, z * 0.9f, 3.3f, 4);
    c = c * (0.62f + 0.55f * smooth(-0.25f, 0.35f, patch));
    c = c + Col{0.70f, 0.46f, 0.18f} * (0.55f * ground_sun(u, v));
    // Haze at the horizon.
    return mix(c, sky_background(u, 0.47f) * 0.9f, 0.55f * std::exp(-d * 14.0f));
}

// ---- strokes ------------------------------------------------------------------------------

// A brush stroke: a quadratic curve from p0 to p2 bent toward p1, its width tapering from w0
// to w2, laid with `alpha`. `soft` widens the edge falloff for cloud strokes.
struct Stroke {
    float x0, y0, x1, y1, x2, y2;
    float w0, w2;
    Col c;
    float alpha;
    float soft;
};

// Coverage is gathered per curve segment into a scratch buffer (the largest of the segments'
// coverages, so that the joints are not laid twice), then laid once.
void lay(Canvas& cv, const Stroke& s, int band0, int band1, std::vector<float>& scratch) {
    constexpr int SEGMENTS = 6;
    std::array<float, SEGMENTS + 1> px, py;
    for (int i = 0; i <= SEGMENTS; ++i) {
        const float t = float(i) / SEGMENTS, a = (1 - t) * (1 - t), b = 2 * (1 - t) * t, c = t * t;
        px[i] = a * s.x0 + b * s.x1 + c * s.x2;
        py[i] = a * s.y0 + b * s.y1 + c * s.y2;
    }
    const float pad = std::max(s.w0, s.w2) * 0.5f + s.soft + 1;
    const auto [xmin, xmax] = std::minmax_element(px.begin(), px.end());
    const auto [ymin, ymax] = std::minmax_element(py.begin(), py.end());
    const int xa = std::max(0, int(std::floor(*xmin - pad)));
    const int xb = std::min(W - 1, int(std::ceil(*xmax + pad)));
    const int ya = std::max(band0, int(std::floor(*ymin - pad)));
    const int yb = std::min(band1 - 1, int(std::ceil(*ymax + pad)));
    if (xa > xb || ya > yb) return;
    const int bw = xb - xa + 1, bh = yb - ya + 1;
    if (scratch.size() < std::size_t(bw) * bh) scratch.resize(std::size_t(bw) * bh);
    std::fill_n(scratch.begin(), std::size_t(bw) * bh, 0.0f);
    for (int i = 0; i < SEGMENTS; ++i) {
        const float ex = px[i + 1] - px[i], ey = py[i + 1] - py[i];
        const float len2 = ex * ex + ey * ey + 1e-6f;
        const int sx0 = std::max(xa, int(std::floor(std::min(px[i], px[i + 1]) - pad)));
        const int sx1 = std::min(xb, int(std::ceil(std::max(px[i], px[i + 1]) + pad)));
        const int sy0 = std::max(ya, int(std::floor(std::min(py[i], py[i + 1]) - pad)));
        const int sy1 = std::min(yb, int(std::ceil(std::max(py[i], py[i + 1]) + pad)));
        for (int y = sy0; y <= sy1; ++y) {
            const float fy = y + 0.5f;
            float* row = &scratch[std::size_t(y - ya) * bw - xa];
            for (int x = sx0; x <= sx1; ++x) {
                const float fx = x + 0.5f;
                const float t = clamp01(((fx - px[i]) * ex + (fy - py[i]) * ey) / len2);
                const float dx = fx - px[i] - t * ex, dy = fy - py[i] - t * ey;
                const float along = (i + t) / SEGMENTS;
                const float half = 0.5f * (s.w0 + (s.w2 - s.w0) * along);
                const float cover =
                    clamp01((half - std::sqrt(dx * dx + dy * dy)) / (1 + s.soft) + 0.5f);
                row[x] = std::max(row[x], cover);
            }
        }
    }
    for (int y = ya; y <= yb; ++y) {
        const float* row = &scratch[std::size_t(y - ya) * bw];
        for (int x = xa; x <= xb; ++x) {
            const float cover = row[x - xa];
            if (cover <= 0) continue;
            Col& p = cv.at(x, y);
            p = mix(p, s.c, s.alpha * cover);
        }
    }
}

void lay_all(Canvas& cv, const std::vector<Stroke>& strokes) {
    parallel_rows(0, H, [&](int a, int b) {
        std::vector<float> scratch;
        for (const Stroke& s : strokes) lay(cv, s, a, b, scratch);
    });
}

Col jitter(Rng& rng, Col c, float amount) {
    return {c.r * (1 + rng.uniform(-amount, amount)), c.g * (1 + rng.uniform(-amount, amount)),
            c.b * (1 + rng.uniform(-amount, amount))};
}

// ---- the painting -------------------------------------------------------------------------

void underpaint(Canvas& cv, const std::vector<Range>& ranges) {
    // The ranges' outlines depend on the column alone.
    std::vector<float> tops(ranges.size() * W), slopes(ranges.size() * W);
    for (std::size_t r = 0; r < ranges.size(); ++r)
        for (int x = 0; x < W; ++x)
            tops[r * W + x] =
                ranges[r].base_v - range_height(ranges[r], (x + 0.5f) / W, slopes[r * W + x]);
    // Cloud and streak density at half resolution over the sky's rows, then filled in
    // bilinearly: both are smooth at that scale.
    constexpr int CW = W / 2 + 1, CH = int((HORIZON_V + 0.01f) * H / 2) + 2;
    std::vector<float> dens(std::size_t(CW) * CH), streaks(std::size_t(CW) * CH);
    parallel_rows(0, CH, [&](int a, int b) {
        for (int y = a; y < b; ++y)
            for (int x = 0; x < CW; ++x) {
                const float u = 2.0f * x / W, v = 2.0f * y / H;
                dens[std::size_t(y) * CW + x] = cloud_density(u, v);
                streaks[std::size_t(y) * CW + x] = streak_density(u, v);
            }
    });
    parallel_rows(0, H, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            const float v = (y + 0.5f) / H;
            for (int x = 0; x < W; ++x) {
                const float u = (x + 0.5f) / W;
                Col c;
                if (v < HORIZON_V + 0.01f) {
                    const float gx = x * 0.5f, gy = y * 0.5f;
                    const int ix = std::min(CW - 2, int(gx)), iy = std::min(CH - 2, int(gy));
                    const float fx = gx - ix, fy = gy - iy;
                    auto lerp = [&](const std::vector<float>& g) {
                        auto at = [&](int i, int j) { return g[std::size_t(j) * CW + i]; };
                        return (at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx) * (1 - fy) +
                               (at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx) * fy;
                    };
                    c = sky_at(u, v, lerp(dens), lerp(streaks));
                }
                // Mesas, far to near, each over what lies behind it.
                for (std::size_t ri = 0; ri < ranges.size(); ++ri) {
                    const Range& r = ranges[ri];
                    const float top = tops[ri * W + x], slope = slopes[ri * W + x];
                    if (v < top || v > HORIZON_V + 0.01f) continue;
                    const float depth = (v - top) / std::max(1e-4f, r.base_v - top);
                    const bool faces_sun = (u < SUN_U) ? slope < 0 : slope > 0;
                    Col face = r.body;
                    if (faces_sun) face = mix(r.lit, r.body, smooth(0.1f, 1.3f, depth));
                    // Strata, bands of harder rock a little lighter, cut by vertical gullies.
                    const float strata =
                        0.5f + 0.5f * std::sin(v * 900.0f + 3 * fbm(u * 30, v * 60, 9.0f, 2));
                    const float gully = fbm(u * 260.0f, v * 30.0f, 2.0f + ri, 3);
                    face = face * (0.86f + 0.16f * strata) * (0.9f + 0.25f * gully);
                    // The talus below the cliffs catches more light than the cliff faces.
                    face = face * (1 + 0.35f * smooth(0.55f, 1.0f, depth));
                    // The top edges catch the light from the break behind them.
                    const float rim = std::exp(-(v - top) * H / 3.0f);
                    face = face + Col{0.9f, 0.55f, 0.28f} * (0.5f * rim * (1 - r.haze * 0.5f));
                    face = mix(face, sky_background(u, 0.47f) * 0.85f, r.haze);
                    const float edge = clamp01((v - top) * H + 0.5f);  // soft silhouette
                    c = mix(c, face, edge);
                }
                if (v >= HORIZON_V) {
                    const float edge = clamp01((v - HORIZON_V) * H);
                    c = mix(c, ground_at(u, v), edge);
                }
                cv.at(x, y) = c;
            }
        }
    });
}

// Broad, soft strokes over the sky that follow the flow of the clouds.
std::vector<Stroke> sky_strokes(const Canvas& cv) {
    std::vector<Stroke> out;
    Rng rng(6411);
    for (int i = 0; i < 40000; ++i) {
        const float u = rng.uniform(), v = rng.uniform(0.0f, 0.385f);
        const float x = u * W, y = v * H;
        const float len = rng.uniform(30, 90), wid = rng.uniform(8, 18);
        const float ang = 0.35f * fbm(u * 4, v * 8, 5.5f, 3) + rng.uniform(-0.12f, 0.12f);
        const float cx = std::cos(ang) * len * 0.5f, cy = std::sin(ang) * len * 0.5f;
        const float bend = rng.uniform(-0.2f, 0.2f) * len;
        const Col c = jitter(rng, cv.at(int(x), int(y)), 0.05f);
        out.push_back({x - cx, y - cy, x - cy * bend / len, y + cx * bend / len, x + cx, y + cy,
                       wid, wid * 0.7f, c, 0.45f, wid * 0.35f});
    }
    return out;
}

// Grass from the horizon to the shear line: short tapered strokes growing with nearness.
std::vector<Stroke> field_strokes(const Canvas& cv) {
    std::vector<Stroke> out;
    Rng rng(6412);
    const Col hues[4] = {
        {1.10f, 0.95f, 0.70f}, {1.0f, 1.0f, 1.0f}, {0.85f, 0.90f, 0.60f}, {1.05f, 0.78f, 0.60f}};
    for (int i = 0; i < 250000; ++i) {
        const float v =
            HORIZON_V + 0.004f + std::pow(rng.uniform(), 0.8f) * (SHEAR_V + 0.02f - HORIZON_V);
        const float u = rng.uniform(-0.01f, 1.01f);
        const float d = (v - HORIZON_V) / (1 - HORIZON_V);
        const float len = 3 + 70 * std::pow(d, 1.7f) * rng.uniform(0.6f, 1.3f);
        const float wid = 0.9f + 3.2f * d;
        const float lean = 0.12f + rng.uniform(-0.35f, 0.35f);
        const float x = u * W, y = v * H;
        const float tx = x + std::sin(lean) * len, ty = y - std::cos(lean) * len;
        const float bend = rng.uniform(0.0f, 0.25f) * len;
        const Col base = cv.at(std::clamp(int(x), 0, W - 1), std::min(H - 1, int(y)));
        Col c = base * hues[rng.next() % 4];
        // Backlit tips: the light comes from beyond the grass.
        c = c * rng.uniform(0.6f, 1.3f);
        out.push_back({x, y, (x + tx) * 0.5f + bend, (y + ty) * 0.5f, tx, ty, wid, wid * 0.25f, c,
                       0.85f, 0.0f});
    }
    return out;
}

// The foreground: a darker base, then tall blades of varied slant and tone with seed heads.
std::vector<Stroke> foreground_strokes(const Canvas& cv) {
    std::vector<Stroke> out;
    Rng rng(6413);
    // Dark underlayer: dense short strokes.
    for (int i = 0; i < 40000; ++i) {
        const float x = rng.uniform(-0.01f, 1.01f) * W, y = rng.uniform(SHEAR_V - 0.03f, 1.04f) * H;
        const float len = rng.uniform(40, 120), lean = rng.uniform(-0.5f, 0.6f);
        const Col c = Col{0.05f, 0.024f, 0.008f} * rng.uniform(0.5f, 1.8f);
        out.push_back({x, y, x + std::sin(lean) * len * 0.5f + 6, y - len * 0.5f,
                       x + std::sin(lean) * len, y - std::cos(lean) * len, 8, 2.0f, c, 0.85f, 0});
    }
    // Mostly shadowed stems, a few catching the light: the band in front reads darker and
    // deeper than the sunlit field behind it.
    const Col tones[6] = {{0.66f, 0.45f, 0.18f}, {0.30f, 0.18f, 0.06f}, {0.14f, 0.07f, 0.025f},
                          {0.42f, 0.30f, 0.12f}, {0.06f, 0.03f, 0.012f}, {0.20f, 0.11f, 0.04f}};
    for (int i = 0; i < 26000; ++i) {
        const float x = rng.uniform(-0.02f, 1.02f) * W;
        const float v = rng.uniform(SHEAR_V - 0.01f, 1.06f), y = v * H;
        const float near = clamp01((v - SHEAR_V) / (1 - SHEAR_V));
        const float len = rng.uniform(90, 240) * (0.7f + 0.6f * near);
        const float lean = rng.uniform(-0.45f, 0.55f);
        const float wid = rng.uniform(2.5f, 6.5f) * (0.8f + 0.5f * near);
        const float tx = x + std::sin(lean) * len, ty = y - std::cos(lean) * len;
        const float bend = rng.uniform(-0.15f, 0.3f) * len;
        const Col sun = cv.at(std::clamp(int(x), 0, W - 1), int(SHEAR_V * H));
        Col c = tones[rng.next() % 6] * rng.uniform(0.75f, 1.2f);
        c = mix(c, c * (sun * 2.2f), 0.25f);
        out.push_back(
            {x, y, (x + tx) * 0.5f + bend, (y + ty) * 0.5f, tx, ty, wid, 0.8f, c, 0.92f, 0});
        if (rng.uniform() < 0.22f) {
            // A seed head: a spray of small grains along the blade's tip.
            const Col head = Col{0.72f, 0.50f, 0.24f} * rng.uniform(0.5f, 1.1f);
            for (int k = 0; k < 7; ++k) {
                const float t = 0.80f + 0.03f * k;
                const float a = (1 - t) * (1 - t), b = 2 * (1 - t) * t, cc = t * t;
                const float hx = a * x + b * ((x + tx) * 0.5f + bend) + cc * tx;
                const float hy = a * y + b * ((y + ty) * 0.5f) + cc * ty;
                const float side = (k % 2 ? 1.0f : -1.0f) * rng.uniform(4, 9);
                out.push_back({hx, hy, hx + side * 0.5f, hy - 4, hx + side, hy - 9, 3.2f, 1.2f,
                               head, 0.9f, 0});
            }
        }
    }
    return out;
}

// Linear light to 8-bit sRGB, with a soft shoulder so that nothing clips to white and the
// lights laid over the painting keep some headroom.
std::uint8_t encode(float x, float dither) {
    x = std::max(0.0f, x);
    if (x > 0.55f) x = 0.55f + 0.30f * (1 - std::exp(-(x - 0.55f) / 0.30f));
    const float s = x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1 / 2.4f) - 0.055f;
    return std::uint8_t(std::clamp(s * 255.0f + dither, 0.0f, 255.0f));
}

std::vector<std::uint8_t> to_srgb(const Canvas& cv) {
    std::vector<std::uint8_t> out(std::size_t(W) * H * 3);
    parallel_rows(0, H, [&](int a, int b) {
        for (int y = a; y < b; ++y)
            for (int x = 0; x < W; ++x) {
                // A hash of the position, so the dither is the same whatever the threads.
                Rng h(std::uint64_t(y) * W + x);
                const Col c = cv.at(x, y);
                std::uint8_t* p = &out[(std::size_t(y) * W + x) * 3];
                p[0] = encode(c.r, h.uniform());
                p[1] = encode(c.g, h.uniform());
                p[2] = encode(c.b, h.uniform());
            }
    });
    return out;
}

// libpng with a light zlib level and one fixed filter: a fraction of the time of the default
// adaptive filtering for a file a little larger.
bool write_png(const char* path, const std::vector<std::uint8_t>& rgb) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, W, H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_compression_level(png, 3);
        png_write_info(png, info);
        for (int y = 0; y < H; ++y) png_write_row(png, &rgb[std::size_t(y) * W * 3]);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: painter OUTPUT.png\n");
        return 2;
    }
    Canvas cv;
    const std::vector<Range> ranges = make_ranges();
    underpaint(cv, ranges);
    lay_all(cv, sky_strokes(cv));
    lay_all(cv, field_strokes(cv));
    lay_all(cv, foreground_strokes(cv));
    const std::vector<std::uint8_t> rgb = to_srgb(cv);
    if (!write_png(argv[1], rgb)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
