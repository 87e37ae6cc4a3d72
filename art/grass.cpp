// The grass: short strokes over the middle prairie that grow with nearness, then the tall
// foreground grass rising in an uneven edge, backlit by the break, with seed heads of several
// kinds. Every blade takes its colour from the ground it grows from.
#include <algorithm>
#include <array>

#include "art/parts.hpp"

namespace morrowfen::art {

namespace {

struct MidfieldGrass {
    int count;
    float top, bottom;              // rows the roots lie in, screen fractions
    float far_length, near_length;  // blade length in pixels at the far and near ends
    float far_width, near_width;
    float lean;  // the wind's mean lean, radians
    float lean_spread;
    float root_shade, tip_light;  // darker roots, lighter tips
    float backlight;              // sunlit tips glow
    float alpha;
    std::uint64_t seed;
};

constexpr MidfieldGrass MIDFIELD{
    .count = 320000,
    .top = 0.530f,
    .bottom = 0.90f,
    .far_length = 3.0f,
    .near_length = 95.0f,
    .far_width = 1.0f,
    .near_width = 4.2f,
    .lean = 0.10f,
    .lean_spread = 0.30f,
    .root_shade = 0.70f,
    .tip_light = 1.22f,
    .backlight = 0.10f,
    .alpha = 0.85f,
    .seed = 6412,
};

// The kinds of seed head on the tall grass.
enum class Head { none, spike, plume, nodding };

struct ForegroundGrass {
    int ground_strokes;  // the dark, soft tangle at the roots
    int blades;
    float root_top, root_bottom;   // rows the roots lie in
    float min_length, max_length;  // in screen heights
    float clump_scale;             // clumps, cycles per screen width: an uneven top edge
    float min_width, max_width;    // in pixels at the root
    float lean, lean_spread;
    Col stalk;  // the shaded lower stalks
    Col lit;    // tips and heads catching the light from behind
    float spike_share, plume_share, nodding_share;
    float edge_wander;              // how far the far edge of the tall grass wanders
    float far_size, near_growth;    // blades shrink with distance: far share, and growth
    float tall_share, tall_growth;  // a few stalks stand well above the rest
    float far_width, near_width;    // blade widths grow toward the viewer by these factors
    float far_head, near_head;      // and so do the heads
    float near_blur;                // the nearest blades are a little out of focus, in pixels
    float value_min, value_max;     // each blade's own brightness
    float near_dark;                // the storm's shadow deepens toward the bottom
    Col tip_tint;                   // tips a little warmer than the ground they stand in
    float tip_backlight;
    float glow_share, head_glow;  // heads standing in the light from behind, and how bright
    float head_lift;              // heads are paler than the ground they stand in
    std::uint64_t seed;
};

constexpr ForegroundGrass FOREGROUND{
    .ground_strokes = 60000,
    .blades = 55000,
    .root_top = float(layout::SHEAR) - 0.04f,  // rising over the shear line, busy below it
    .root_bottom = 1.10f,
    .min_length = 0.05f,
    .max_length = 0.15f,
    .clump_scale = 9.0f,
    .min_width = 2.5f,
    .max_width = 6.5f,
    .lean = 0.08f,
    .lean_spread = 0.40f,
    .stalk = {0.062f, 0.028f, 0.008f},
    .lit = {0.78f, 0.46f, 0.16f},
    .spike_share = 0.20f,
    .plume_share = 0.08f,
    .nodding_share = 0.04f,
    .edge_wander = 0.035f,
    .far_size = 0.35f,
    .near_growth = 0.9f,
    .tall_share = 0.05f,
    .tall_growth = 2.0f,
    .far_width = 0.8f,
    .near_width = 1.6f,
    .far_head = 0.7f,
    .near_head = 1.7f,
    .near_blur = 1.2f,
    .value_min = 0.45f,
    .value_max = 1.15f,
    .near_dark = 0.35f,
    .tip_tint = {1.16f, 1.0f, 0.78f},
    .tip_backlight = 0.05f,
    .glow_share = 0.45f,
    .head_glow = 0.9f,
    .head_lift = 1.5f,
    .seed = 6413,
};

// A blade from a root, `length` pixels long, leaning by `lean` radians and bowing by `bow`
// (a fraction of its length, to the right for positive values).
Blade blade(Pt root, float length, float lean, float bow, float root_width, float tip_width,
            Col root_col, Col tip_col, float alpha, float soft = 0) {
    const Pt tip{root.x + std::sin(lean) * length, root.y - std::cos(lean) * length};
    const Pt bend{(root.x + tip.x) * 0.5f + bow * length, (root.y + tip.y) * 0.5f};
    return {.root = root,
            .bend = bend,
            .tip = tip,
            .root_width = root_width,
            .tip_width = tip_width,
            .root_col = root_col,
            .tip_col = tip_col,
            .alpha = alpha,
            .soft = soft};
}

// The light the break gives grass at screen column u, from the ground just behind it.
float light_behind(float u) {
    return 0.35f + 0.65f * sunlight_on_ground(u, 0.80f);
}

// Seed heads at the tip of a blade: a tight spike, a feathery plume, or spikelets nodding
// from a drooping tip. `size` scales them, `value` their brightness.
void add_head(std::vector<Blade>& out, const Blade& b, Head kind, float size, Col col, Rng& rng) {
    const Pt tip = b.tip, before = along(b, 0.9f);
    const float dx = tip.x - before.x, dy = tip.y - before.y;
    const float len = std::sqrt(dx * dx + dy * dy) + 1e-3f;
    const float ax = dx / len, ay = dy / len;  // along the stem, toward the tip
    const Col dark = col * 0.55f;
    switch (kind) {
        case Head::none:
            return;
        case Head::spike: {
            // A slender spike along the stem's end, lit along one edge, bristling with awns.
            const float l = size * rng.uniform(40, 80), w = size * rng.uniform(1.6f, 2.6f);
            const Pt a{tip.x - ax * l, tip.y - ay * l};
            const Pt m{tip.x - ax * l * 0.5f + rng.uniform(-2, 2), tip.y - ay * l * 0.5f};
            out.push_back({.root = a,
                           .bend = m,
                           .tip = tip,
                           .root_width = w,
                           .tip_width = w * 0.3f,
                           .root_col = dark,
                           .tip_col = col,
                           .alpha = 0.95f,
                           .soft = 0.6f});
            out.push_back({.root = a,
                           .bend = {m.x + w * 0.25f, m.y},
                           .tip = tip,
                           .root_width = w * 0.35f,
                           .tip_width = 0.8f,
                           .root_col = col,
                           .tip_col = col * 1.25f,
                           .alpha = 0.8f,
                           .soft = 0.4f});
            const int awns = 3 + int(rng.uniform(0, 5));
            for (int k = 0; k < awns; ++k) {
                const float t = rng.uniform(0.2f, 1.0f);
                const Pt from{a.x + (tip.x - a.x) * t, a.y + (tip.y - a.y) * t};
                const float turn = (rng.chance(0.5f) ? 1.0f : -1.0f) * rng.uniform(0.15f, 0.45f);
                const float al = size * rng.uniform(10, 24);
                const float c = std::cos(turn), sn = std::sin(turn);
                const Pt end{from.x + (ax * c - ay * sn) * al, from.y + (ax * sn + ay * c) * al};
                out.push_back({.root = from,
                               .bend = {(from.x + end.x) * 0.5f, (from.y + end.y) * 0.5f},
                               .tip = end,
                               .root_width = 0.9f,
                               .tip_width = 0.4f,
                               .root_col = col,
                               .tip_col = col * 1.15f,
                               .alpha = 0.7f});
            }
            return;
        }
        case Head::plume: {
            // Fine hairs swept to one side by the wind, drooping as they go.
            const int n = 4 + int(rng.uniform(0, 6));
            const float side = rng.chance(0.7f) ? 1.0f : -1.0f;
            for (int k = 0; k < n; ++k) {
                const Pt from = along(b, rng.uniform(0.82f, 1.0f));
                const float turn = side * rng.uniform(0.2f, 1.1f);
                const float l = size * rng.uniform(16, 42);
                const float c = std::cos(turn), sn = std::sin(turn);
                const Pt end{from.x + (ax * c - ay * sn) * l,
                             from.y + (ax * sn + ay * c) * l + l * 0.35f};
                out.push_back(
                    {.root = from,
                     .bend = {(from.x + end.x) * 0.5f, (from.y + end.y) * 0.5f - l * 0.15f},
                     .tip = end,
                     .root_width = size * 1.4f,
                     .tip_width = 0.5f,
                     .root_col = col * 0.75f,
                     .tip_col = col * rng.uniform(0.9f, 1.3f),
                     .alpha = 0.75f,
                     .soft = 0.6f});
            }
            return;
        }
        case Head::nodding: {
            // Small oval spikelets hanging from a stem that droops over.
            const float droop = rng.chance(0.5f) ? 1.0f : -1.0f;
            const int n = 4 + int(rng.uniform(0, 5));
            for (int k = 0; k < n; ++k) {
                const float t = float(k) / n;
                const Pt at{tip.x + droop * size * 22 * t, tip.y + size * 14 * t * t};
                const float l = size * rng.uniform(9, 15);
                out.push_back({.root = at,
                               .bend = {at.x + droop * l * 0.3f, at.y + l * 0.5f},
                               .tip = {at.x + droop * l * 0.2f, at.y + l},
                               .root_width = size * 4.5f,
                               .tip_width = size * 1.5f,
                               .root_col = col,
                               .tip_col = dark,
                               .alpha = 0.92f,
                               .soft = 0.5f});
            }
            return;
        }
    }
}

}  // namespace

void paint_midfield_grass(Canvas& cv) {
    const MidfieldGrass& p = MIDFIELD;
    std::vector<Blade> blades;
    blades.reserve(std::size_t(p.count));
    Rng rng(p.seed);
    for (int i = 0; i < p.count; ++i) {
        // More blades nearer, where each covers more of the ground.
        const float v = p.top + std::pow(rng.uniform(), 0.85f) * (p.bottom - p.top);
        const float u = rng.uniform(-0.01f, 1.01f);
        const float d = (v - p.top) / (1 - p.top);
        const float length =
            lerp(p.far_length, p.near_length, std::pow(d, 1.6f)) * rng.uniform(0.6f, 1.35f);
        const float width = lerp(p.far_width, p.near_width, d) * rng.uniform(0.8f, 1.2f);
        const Pt root{x_at(u), y_at(v)};
        const Col ground = cv.sample(root.x, root.y);
        const float sun = sunlight_on_ground(u, v);
        const float tone = rng.uniform(0.75f, 1.25f);
        const Col root_col = ground * (p.root_shade * tone);
        const Col tip_col = ground * (p.tip_light * tone) + LIGHT.sun * (p.backlight * sun * tone);
        const float lean = p.lean + rng.uniform(-p.lean_spread, p.lean_spread);
        blades.push_back(blade(root, length, lean, rng.uniform(-0.05f, 0.2f), width, width * 0.25f,
                               root_col, tip_col, p.alpha));
    }
    lay(cv, blades);
}

void paint_foreground_grass(Canvas& cv) {
    const ForegroundGrass& p = FOREGROUND;
    std::vector<Blade> strokes;
    Rng rng(p.seed);
    // The tangle at the roots: soft, dark, short strokes that hide the ground.
    for (int i = 0; i < p.ground_strokes; ++i) {
        const float u = rng.uniform(-0.01f, 1.01f), v = rng.uniform(p.root_top + 0.04f, 1.04f);
        const float near = clamp01((v - p.root_top) / (1 - p.root_top));
        const Col ground = cv.sample(x_at(u), y_at(v));
        const Col c = mix(ground * 0.7f, p.stalk, 0.4f + 0.4f * near) * rng.uniform(0.7f, 1.3f);
        strokes.push_back(blade({x_at(u), y_at(v)}, rng.uniform(40, 140), rng.uniform(-0.5f, 0.6f),
                                rng.uniform(-0.1f, 0.2f), rng.uniform(6, 12), 2, c, c * 1.3f, 0.85f,
                                1.5f));
    }
    // The tall blades, far to near so the nearer overlap the farther.
    struct Root {
        float u, v;
    };
    std::vector<Root> roots(std::size_t(p.blades));
    for (Root& r : roots) {
        r.u = rng.uniform(-0.02f, 1.02f);
        // The far edge of the tall grass wanders, and thins out toward it.
        const float edge = p.root_top + p.edge_wander * fbm(r.u * 6.0f, 2.5f, float(p.seed) + 1, 3);
        r.v = edge + (p.root_bottom - edge) * std::pow(rng.uniform(), 1.15f);
    }
    std::sort(roots.begin(), roots.end(), [](const Root& a, const Root& b) { return a.v < b.v; });
    for (const Root& r : roots) {
        const float near = clamp01((r.v - p.root_top) / (p.root_bottom - p.root_top));
        // Clumps of taller grass make the top edge rise and fall.
        const float clump = smooth(-0.6f, 0.7f, fbm(r.u * p.clump_scale, 0.7f, float(p.seed), 4));
        // A few stalks stand well above the rest.
        const float tall = rng.chance(p.tall_share) ? p.tall_growth : 1.0f;
        const float length =
            float(SCREEN_H) *
            lerp(p.min_length, p.max_length, clamp01(clump * rng.uniform(0.5f, 1.2f))) *
            (p.far_size + p.near_growth * near) * tall;
        const float width =
            lerp(p.min_width, p.max_width, rng.uniform()) * lerp(p.far_width, p.near_width, near);
        const float light = light_behind(r.u);
        // The storm's shadow deepens toward the bottom of the picture.
        const float value = rng.uniform(p.value_min, p.value_max) * (1 - p.near_dark * near);
        // Each blade takes the colour of the field it stands in, darker and cooler toward the
        // root, its tip lit from behind.
        const Col ground = cv.sample(x_at(r.u), y_at(std::min(r.v, 0.99f)));
        const Col stalk = mix(ground * 0.5f, p.stalk, 0.6f + 0.3f * near) * rng.uniform(0.5f, 1.2f);
        const Col tip = (ground * p.tip_tint + p.lit * (p.tip_backlight * light)) * value;
        const float lean = p.lean + rng.uniform(-p.lean_spread, p.lean_spread);
        const Blade b = blade({x_at(r.u), y_at(r.v)}, length, lean, rng.uniform(-0.15f, 0.25f),
                              width, 0.9f, stalk, tip, 0.95f, near * p.near_blur);
        strokes.push_back(b);
        const float pick = rng.uniform();
        const Head kind = pick < p.spike_share                                     ? Head::spike
                          : pick < p.spike_share + p.plume_share                   ? Head::plume
                          : pick < p.spike_share + p.plume_share + p.nodding_share ? Head::nodding
                                                                                   : Head::none;
        // Some heads stand in the light from behind and glow; most stay in the shade.
        // Heads with the sun behind them glow, translucent gold, most toward the middle under
        // the sun; the rest stay a little paler than the ground they stand in.
        const float centre = gauss((r.u - LIGHT.u) * (r.u - LIGHT.u) / 0.12f);
        const float glow = rng.chance(p.glow_share) ? rng.uniform(0.3f, 1.0f) : 0.0f;
        const Col head = mix(ground * p.head_lift, p.lit * (0.7f + 0.3f * light),
                             clamp01(p.head_glow * glow * (0.4f + 0.6f * centre))) *
                         rng.uniform(0.7f, 1.15f);
        add_head(strokes, b, kind, lerp(p.far_head, p.near_head, near) * rng.uniform(0.7f, 1.3f),
                 head, rng);
    }
    lay(cv, strokes);
}

}  // namespace morrowfen::art
