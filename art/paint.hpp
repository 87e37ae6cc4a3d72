// The painter's toolbox: colour in linear light, the canvas and its mapping from screen
// fractions, gradient noise without a visible lattice, a seeded generator, row-parallel loops
// and the one tapered brush stroke from which every blade of grass is laid.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "scene/layout.hpp"

namespace morrowfen::art {

// The painting covers a 3840 x 2160 screen with the backdrop's 14-pixel margin on every side,
// so that a 4K screen shows its pixels unscaled. Layout fractions refer to the screen.
inline constexpr int MARGIN = 14;
inline constexpr int SCREEN_W = 3840, SCREEN_H = 2160;
inline constexpr int W = SCREEN_W + 2 * MARGIN, H = SCREEN_H + 2 * MARGIN;
inline constexpr float ASPECT = float(SCREEN_W) / SCREEN_H;

// Screen fractions of a pixel's centre, and painting pixels of screen fractions.
inline float u_at(int x) {
    return (float(x - MARGIN) + 0.5f) / SCREEN_W;
}
inline float v_at(int y) {
    return (float(y - MARGIN) + 0.5f) / SCREEN_H;
}
inline float x_at(float u) {
    return MARGIN + u * SCREEN_W;
}
inline float y_at(float v) {
    return MARGIN + v * SCREEN_H;
}

struct Col {
    float r, g, b;
};
inline Col operator+(Col a, Col b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Col operator-(Col a, Col b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b};
}
inline Col operator*(Col a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}
inline Col operator*(Col a, Col b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}
inline Col mix(Col a, Col b, float t) {
    return a * (1 - t) + b * t;
}
inline float luma(Col c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

// std::clamp's result to the bit (NaN and -0 included), written as two selects so that loops
// over it can run several values at a time.
inline float clamp01(float x) {
    const float up = x < 0.0f ? 0.0f : x;
    return 1.0f < up ? 1.0f : up;
}
inline float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float smooth(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
inline float gauss(float d2) {
    return std::exp(-d2);
}

// Gradient noise in [-1, 1] roughly, and its fractal sum. Each octave is rotated and offset so
// that no lattice direction survives the sum: no grid shows at any scale.
float noise(float x, float y, float z);
float fbm(float x, float y, float seed, int octaves, float gain = 0.5f);
// The fractal sum with the octaves finer than `footprint` (the size of a pixel, in the noise's
// units) faded out: for textures seen in steep perspective, where a pixel covers much of one.
float fbm_filtered(float x, float y, float seed, int octaves, float footprint, float gain = 0.5f);
// The same sum, and from the same noise the sum of its first `broad` octaves alone, each as
// fbm_filtered would give it: one pass for a pattern whose broad part is also used apart.
struct FbmSplit {
    float all, broad;
};
FbmSplit fbm_filtered_split(float x, float y, float seed, int octaves, int broad, float footprint,
                            float gain = 0.5f);
// Rounded, cauliflower-like lumps: the fractal sum of folded noise.
float billows(float x, float y, float seed, int octaves);
// A fractal sum whose octaves keep their axes: for patterns that must stay aligned, such as
// rock strata (bands along x) and erosion flutes (ribs along y).
float fbm_aligned(float x, float y, float seed, int octaves);

// SplitMix64: a small generator with the same sequence on every platform.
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
    bool chance(float p) { return uniform() < p; }

  private:
    std::uint64_t s_;
};

// How many threads the loops below use: set once, before painting. The result never depends
// on it, since each pixel is computed by one thread from what came before.
void set_threads(int n);
int threads();

// Runs body(y0, y1) over bands of rows [y_begin, y_end) on the painter's threads.
void parallel_rows(int y_begin, int y_end, const std::function<void(int, int)>& body);

struct Canvas {
    std::vector<Col> px = std::vector<Col>(std::size_t(W) * H);
    Col& at(int x, int y) { return px[std::size_t(y) * W + x]; }
    Col at(int x, int y) const { return px[std::size_t(y) * W + x]; }
    // The colour at a point, clamped to the canvas.
    Col sample(float x, float y) const {
        return at(std::clamp(int(x), 0, W - 1), std::clamp(int(y), 0, H - 1));
    }
};

// Paints every pixel of rows [v0, v1) (screen fractions) with f(x, y, current colour).
void paint_rows(Canvas& cv, float v0, float v1, const std::function<Col(int, int, Col)>& f);

struct Pt {
    float x, y;
};

// One tapered brush stroke along a quadratic curve from root to tip, bent toward `bend`, its
// colour running from the root's to the tip's. `soft` widens the edge falloff, in pixels.
struct Blade {
    Pt root, bend, tip;
    float root_width, tip_width;
    Col root_col, tip_col;
    float alpha = 1;
    float soft = 0;
};

// Lays the blades in order, each over what lies beneath, on all threads.
void lay(Canvas& cv, const std::vector<Blade>& blades);

// The point at t along a blade's curve.
inline Pt along(const Blade& b, float t) {
    const float p = (1 - t) * (1 - t), q = 2 * (1 - t) * t, r = t * t;
    return {p * b.root.x + q * b.bend.x + r * b.tip.x, p * b.root.y + q * b.bend.y + r * b.tip.y};
}

}  // namespace morrowfen::art
