// The sky: the clear sky and the glow of the break behind everything, thin sunlit strata
// across the break, and the storm's masses built from billows and lit from the break.
#include <array>

#include "art/parts.hpp"

namespace morrowfen::art {

namespace {

struct SkyParams {
    Col zenith, horizon;  // the clear sky's gradient, top to horizon
    Col glow;             // the wide glow about the sun
    float glow_radius;    // screen heights
    Col core;             // the bright heart of the break
    float core_radius;
};

constexpr SkyParams SKY{
    .zenith = {0.08f, 0.065f, 0.08f},
    .horizon = {0.60f, 0.31f, 0.12f},
    .glow = {0.74f, 0.40f, 0.14f},
    .glow_radius = 0.36f,
    .core = {0.55f, 0.45f, 0.28f},
    .core_radius = 0.085f,
};

// One mass of cloud: rows of billows stacked on an underside that slants and sags, with a
// solid body above them, its edges torn by turbulence. Masses are listed far to near.
struct CloudMass {
    float u0, u1;                  // horizontal extent
    float base_mid;                // the underside's height halfway along
    float base_slope;              // its fall per unit of width, left to right
    float base_sag;                // and its sag toward the ends
    float billow_min, billow_max;  // billow radii, in screen heights
    int rows;                      // rows of billows above the underside
    float thickness;               // from the underside up to the top of the mass
    float feather;                 // edge softness, in units of density
    float tear;                    // how far turbulence moves the edges
    float tear_scale;              // its frequency, cycles per screen height
    Col belly, body;               // the heavy dark underside and the upper body
    Col rim;                       // the light caught by edges facing the break
    float rim_gain;                // strength of that rim light
    float under_gain;              // warm light on undersides facing down toward the lit land
    float haze;                    // how much distance fades it toward the sky
    std::uint64_t seed;
};

constexpr std::array<CloudMass, 5> STORM{{
    // The high overcast, far and flat, closing the top of the sky.
    {.u0 = -0.15f,
     .u1 = 1.15f,
     .base_mid = 0.095f,
     .base_slope = 0.02f,
     .base_sag = 0.34f,
     .billow_min = 0.030f,
     .billow_max = 0.070f,
     .rows = 4,
     .thickness = 1.0f,
     .feather = 0.07f,
     .tear = 0.40f,
     .tear_scale = 2.6f,
     .belly = {0.018f, 0.017f, 0.025f},
     .body = {0.032f, 0.029f, 0.040f},
     .rim = {0.95f, 0.62f, 0.34f},
     .rim_gain = 0.8f,
     .under_gain = 0.6f,
     .haze = 0.0f,
     .seed = 101},
    // A shelf of lower cloud under the overcast, across the top of the break.
    {.u0 = 0.10f,
     .u1 = 0.82f,
     .base_mid = 0.150f,
     .base_slope = 0.05f,
     .base_sag = 0.45f,
     .billow_min = 0.020f,
     .billow_max = 0.048f,
     .rows = 2,
     .thickness = 0.10f,
     .feather = 0.08f,
     .tear = 0.45f,
     .tear_scale = 3.6f,
     .belly = {0.022f, 0.018f, 0.024f},
     .body = {0.036f, 0.030f, 0.037f},
     .rim = {1.00f, 0.70f, 0.40f},
     .rim_gain = 1.05f,
     .under_gain = 0.85f,
     .haze = 0.015f,
     .seed = 303},
    // The left wing of the storm, hanging low over the left mesas. It thins out past the first
    // shaft, and the right wing begins past the last, so that the shafts fall through the break.
    {.u0 = -0.20f,
     .u1 = float(layout::SHAFT_X.front()) + 0.13f,
     .base_mid = 0.36f,
     .base_slope = -0.63f,
     .base_sag = 0.3f,
     .billow_min = 0.022f,
     .billow_max = 0.085f,
     .rows = 8,
     .thickness = 1.0f,
     .feather = 0.06f,
     .tear = 0.50f,
     .tear_scale = 3.0f,
     .belly = {0.010f, 0.009f, 0.015f},
     .body = {0.022f, 0.020f, 0.030f},
     .rim = {1.00f, 0.64f, 0.34f},
     .rim_gain = 0.85f,
     .under_gain = 0.45f,
     .haze = 0.0f,
     .seed = 202},
    // The right wing: the heaviest, nearest mass, its belly reaching down toward the mesas.
    {.u0 = float(layout::SHAFT_X.back()) - 0.08f,
     .u1 = 1.22f,
     .base_mid = 0.31f,
     .base_slope = 0.65f,
     .base_sag = 0.0f,
     .billow_min = 0.024f,
     .billow_max = 0.095f,
     .rows = 8,
     .thickness = 1.0f,
     .feather = 0.06f,
     .tear = 0.48f,
     .tear_scale = 2.8f,
     .belly = {0.012f, 0.012f, 0.020f},
     .body = {0.034f, 0.031f, 0.045f},
     .rim = {1.00f, 0.62f, 0.32f},
     .rim_gain = 0.85f,
     .under_gain = 0.40f,
     .haze = 0.0f,
     .seed = 404},
    // Ragged scud drifting low in front of the left wing.
    {.u0 = -0.10f,
     .u1 = 0.16f,
     .base_mid = 0.40f,
     .base_slope = -0.20f,
     .base_sag = 0.0f,
     .billow_min = 0.018f,
     .billow_max = 0.040f,
     .rows = 1,
     .thickness = 0.07f,
     .feather = 0.10f,
     .tear = 0.80f,
     .tear_scale = 4.2f,
     .belly = {0.012f, 0.010f, 0.013f},
     .body = {0.026f, 0.021f, 0.024f},
     .rim = {0.90f, 0.56f, 0.30f},
     .rim_gain = 0.55f,
     .under_gain = 0.35f,
     .haze = 0.03f,
     .seed = 505},
}};

// Rain falling from the right wing: soft slanted streaks, lighter and bluer than the cloud,
// fading out before they reach the ground.
struct RainCurtain {
    float u0, u1;       // its width, with soft sides
    float side_fade;    // over which it fades at each side
    float top, bottom;  // it hangs from the cloud's underside and fades out above the land
    float slant;        // streaks lean this far sideways per unit fallen
    float streak_scale, streak_stretch;
    float opacity;
    Col colour;
};

constexpr RainCurtain RAIN{
    .u0 = 0.84f,
    .u1 = 0.99f,
    .side_fade = 0.04f,
    .top = 0.31f,
    .bottom = 0.475f,
    .slant = 0.22f,
    .streak_scale = 70.0f,
    .streak_stretch = 0.06f,
    .opacity = 0.7f,
    .colour = {0.15f, 0.15f, 0.19f},
};

// Thin sunlit strata drifting across the break, far behind the storm.
struct BreakGlow {
    float strata_top, strata_bottom;  // the band the strata lie in
    float strata_stretch;             // how much wider than tall their features are
    float strata_cover;               // how much of the band they cover
    Col strata_lit, strata_dusk;      // lit from behind near the sun, duskier away from it
    float strata_lit_radius;
};

constexpr BreakGlow BREAK{
    .strata_top = 0.20f,
    .strata_bottom = 0.44f,
    .strata_stretch = 10.0f,
    .strata_cover = 0.55f,
    .strata_lit = {1.00f, 0.72f, 0.42f},
    .strata_dusk = {0.30f, 0.21f, 0.20f},
    .strata_lit_radius = 0.30f,
};

constexpr float SKY_BOTTOM = 0.54f;  // the sky is painted down to here, under the land
// How every storm mass is built from its billows and torn by turbulence (screen heights and
// cycles per screen height).
struct StormForm {
    float union_sharpness;           // how smoothly neighbouring billows merge into one mass
    float form_sharpness;            // how sharply each billow keeps its own slant inside the mass
    float row_lift;                  // rows of billows rise by this share of the largest billow
    float upper_growth;              // billows above the lowest row are this much larger
    float size_bias;                 // > 1: many small billows and a few big ones
    float sag_min, sag_max;          // how far each billow hangs below or rides above its row
    float spacing_min, spacing_max;  // gaps between billows, in radii
    float warp, warp_scale;          // broad swirls in the mass's shape
    float eddy, eddy_scale;          // fine eddies that tear the edges into wisps
    float grain_stretch;             // turbulence is flatter than wide
    float grain_gain;
    int grain_octaves;
    float end_fade;                            // the ends of a mass thin out over this width
    float end_billows;                         // no billows where the mass has thinned below this
    float end_cut;                             // and lose this much density at the very end
    float belly_depth;                         // the dark belly reaches this many billows up
    float lump_scale, lump_step, lump_relief;  // the body's broad lumps, lit as relief
};

constexpr StormForm FORM{
    .union_sharpness = 9.0f,
    .form_sharpness = 15.0f,
    .row_lift = 0.7f,
    .upper_growth = 1.3f,
    .size_bias = 1.6f,
    .sag_min = -0.35f,
    .sag_max = 0.30f,
    .spacing_min = 0.9f,
    .spacing_max = 1.6f,
    .warp = 0.045f,
    .warp_scale = 3.5f,
    .eddy = 0.006f,
    .eddy_scale = 34.0f,
    .grain_stretch = 1.3f,
    .grain_gain = 0.6f,
    .grain_octaves = 7,
    .end_fade = 0.16f,
    .end_billows = 0.5f,
    .end_cut = 1.2f,
    .belly_depth = 2.2f,
    .lump_scale = 1.1f,
    .lump_step = 0.004f,
    .lump_relief = 0.14f,
};

// How the break lights the storm. The sun's light is marched through all the masses toward
// the sun on a coarse grid: steps in screen heights, and how quickly cloud swallows it.
struct StormLight {
    int march_steps, march_octaves;
    float march_step, march_absorb;
    float march_feather;                // the march sees soft edges, so no contours show
    int grid;                           // pixels between the march's samples
    float reach_radius;                 // the break's light fades with distance from the sun
    float reach_floor;                  // but never quite to nothing
    float rim_floor;                    // billow crescents shaded by cloud keep this much
    float under_floor;                  // and so do undersides
    float sky_from_above;               // the storm's dim sky lights the lumps' upper sides
    float sky_slant;                    // slopes turned up catch more of the dim sky
    Col ambient;                        // the storm's own dim light from above
    float lump_base;                    // the lumps leave this much of the body's colour
    float lump_shade;                   // the lumps' shading, as a share of the body's colour
    float grain_shade;                  // the turbulence's mottling
    float grain_base;                   // the mottling leaves this much
    float ambient_lumps, ambient_tops;  // the dim sky on the lumps and on billow tops
    float belly_shade;                  // the underside of each billow darkens by this much
    float belly_lit;                    // light that reaches the bellies lifts them
    float top_dark;        // the storm's body keeps this much of its value at the top edge
    float scatter;         // the break's light scattered inside the storm
    float sunward_lumps;   // lumps turned to the sun catch it
    float sunward_floor;   // even where cloud shades them
    float lit_side;        // the side of a mass that the light reaches
    float crescent;        // billow crescents facing the sun
    float torn_glow;       // thin torn edges glowing through
    float underside_glow;  // undersides lit by the land
};

constexpr StormLight STORM_LIGHT{
    .march_steps = 14,
    .march_octaves = 4,
    .march_step = 0.006f,
    .march_absorb = 36.0f,
    .march_feather = 0.22f,
    .grid = 6,
    .reach_radius = 0.55f,
    .reach_floor = 0.25f,
    .rim_floor = 0.15f,
    .under_floor = 0.2f,
    .sky_from_above = 0.6f,
    .sky_slant = 0.8f,
    .ambient = {0.021f, 0.020f, 0.027f},
    .lump_base = 0.60f,
    .lump_shade = 0.55f,
    .grain_shade = 0.15f,
    .grain_base = 0.9f,
    .ambient_lumps = 0.5f,
    .ambient_tops = 0.9f,
    .belly_shade = 0.35f,
    .belly_lit = 0.5f,
    .top_dark = 0.6f,
    .scatter = 0.06f,
    .sunward_lumps = 0.10f,
    .sunward_floor = 0.1f,
    .lit_side = 0.55f,
    .crescent = 0.18f,
    .torn_glow = 0.45f,
    .underside_glow = 0.10f,
};

float underside(const CloudMass& m, float u) {
    const float mid = 0.5f * (m.u0 + m.u1), d = u - mid;
    return m.base_mid + m.base_slope * d + m.base_sag * d * d;
}

// A billow: a round lump of cloud, in screen heights.
struct Billow {
    float x, y, r;
};

std::vector<Billow> make_billows(const CloudMass& m) {
    std::vector<Billow> out;
    Rng rng(m.seed);
    for (int row = 0; row < m.rows; ++row) {
        // Lower rows are the bellies: bigger lumps hanging below the underside's line.
        float x = m.u0 * ASPECT - rng.uniform(0, m.billow_max);
        const float lift = row * FORM.row_lift * m.billow_max;
        while (x < m.u1 * ASPECT + m.billow_max) {
            // Many small billows and a few big ones.
            const float r =
                lerp(m.billow_min, m.billow_max, std::pow(rng.uniform(), FORM.size_bias)) *
                (row == 0 ? 1.0f : FORM.upper_growth);
            const float u = x / ASPECT;
            // A billow's centre sits about half a radius above its row's line.
            const float sag = rng.uniform(FORM.sag_min, FORM.sag_max) * r;
            // Near the mass's ends, where it thins to nothing, a lone billow would float free
            // as a ball: none is placed there.
            const float ends =
                smooth(m.u0, m.u0 + FORM.end_fade, u) * (1 - smooth(m.u1 - FORM.end_fade, m.u1, u));
            if (ends > FORM.end_billows)
                out.push_back({x, underside(m, u) - lift - r * 0.55f + sag, r});
            x += r * rng.uniform(FORM.spacing_min, FORM.spacing_max);
        }
    }
    return out;
}

// A mass made ready to evaluate: its billows sorted into columns for quick lookup.
class Mass {
  public:
    explicit Mass(const CloudMass& p) : p_(p), billows_(make_billows(p)) {
        for (std::size_t i = 0; i < billows_.size(); ++i) {
            const Billow& b = billows_[i];
            const int c0 = column(b.x - 2 * b.r), c1 = column(b.x + 2 * b.r);
            for (int c = c0; c <= c1; ++c) columns_[c].push_back(int(i));
            lowest_ = std::max(lowest_, b.y + b.r + p.tear * 0.2f);
        }
    }

    struct Sample {
        float alpha;   // coverage
        float nx, ny;  // the surface's slant at this point: outward from the billow
        float belly;   // 1 at the underside, 0 high in the body
        float grain;   // the turbulence, for the body's texture
        float sx, sy;  // the slope of the body's lumps, for the light on them
    };

    // The mass at a point; `octaves` of turbulence (fewer for the light's march).
    Sample at(float u, float v, int octaves = FORM.grain_octaves, float feather = 0) const {
        const float X = u * ASPECT, Y = v, seed = float(p_.seed);
        const float ws = FORM.warp_scale, es = FORM.eddy_scale;
        const float wx = FORM.warp * fbm(X * ws, Y * ws, seed, 3);
        const float wy = FORM.warp * fbm(X * ws + 9.1f, Y * ws, seed + 3, 3);
        // Fine eddies tear the edges into wisps.
        const float ex = FORM.eddy * fbm(X * es, Y * es, seed + 5, 3);
        const float ey = FORM.eddy * fbm(X * es + 4.4f, Y * es, seed + 6, 3);
        const float px = X + wx + ex, py = Y + wy + ey;
        // The solid body sits above the top row of billows.
        const float base = underside(p_, px / ASPECT);
        const float body_line =
            base - (p_.rows - 0.2f) * FORM.row_lift * p_.billow_max - p_.billow_min;
        // The body reaches up to the mass's top, and it ends where the billows end.
        const float body =
            std::min({body_line - py, py - (base - p_.thickness), p_.billow_max}) / p_.billow_max;
        float sum = std::exp(FORM.union_sharpness * body);
        // The slant is blended more sharply than the density, so that each billow keeps its
        // own rounded form where it overlaps the others.
        float nx = 0, ny = 0, wn = 1e-20f;
        for (int i : columns_[column(px)]) {
            const Billow& b = billows_[i];
            const float dx = (px - b.x) / b.r, dy = (py - b.y) / b.r;
            const float q2 = dx * dx + dy * dy;
            if (q2 > 4) continue;
            const float q = std::sqrt(q2);
            sum += std::exp(FORM.union_sharpness * (1 - q));
            const float w = std::exp(FORM.form_sharpness * (1 - q));
            wn += w;
            nx += w * dx, ny += w * dy;
        }
        // The ends of the mass thin out.
        const float ends = smooth(p_.u0 - 0.02f, p_.u0 + FORM.end_fade, u) *
                           (1 - smooth(p_.u1 - FORM.end_fade, p_.u1 + 0.02f, u));
        const float grain = fbm(X * p_.tear_scale, Y * p_.tear_scale * FORM.grain_stretch, seed + 7,
                                octaves, FORM.grain_gain);
        // Toward its ends the mass thins and tears apart into wisps rather than lumps.
        const float d = std::log(sum) / FORM.union_sharpness + p_.tear * grain * (2 - ends) -
                        (1 - ends) * FORM.end_cut;
        const float inv = 1.0f / (wn + std::exp(FORM.form_sharpness * body));
        const float f = feather > 0 ? feather : p_.feather;
        Sample s{smooth(-f, f, d),
                 nx * inv,
                 ny * inv,
                 clamp01(1 - (base - py) / (FORM.belly_depth * p_.billow_max)),
                 grain,
                 0,
                 0};
        if (feather == 0 && s.alpha > 0) {
            // The lumps of the body: a height field of the turbulence, sloped where it rises.
            const float k = p_.tear_scale * FORM.lump_scale, e = FORM.lump_step, sd = seed + 11;
            const float h = fbm(px * k, py * k, sd, 3);
            s.sx = (fbm((px + e) * k, py * k, sd, 3) - h) / (e * k);
            s.sy = (fbm(px * k, (py + e) * k, sd, 3) - h) / (e * k);
        }
        return s;
    }

    Col shade(float u, float v, const Sample& s, float light) const {
        // Lit from the break: the side of the mass turned to the sun and not shaded by the
        // rest of it glows warm, the crescents of billows facing the sun catch it, undersides
        // take the light of the lit land, and thin torn edges glow through.
        const StormLight& L = STORM_LIGHT;
        const float sx = (LIGHT.u - u) * ASPECT, sy = LIGHT.v - v;
        const float sd = std::sqrt(sx * sx + sy * sy) + 1e-4f;
        const float facing = clamp01((s.nx * sx + s.ny * sy) / sd);
        const float edge = std::sqrt(std::min(1.0f, s.nx * s.nx + s.ny * s.ny));
        const float near_sun = gauss(sd * sd / (L.reach_radius * L.reach_radius));
        const float reach = lerp(L.reach_floor, 1, near_sun);
        const float rim = facing * edge * edge * edge * reach * lerp(L.rim_floor, 1, light);
        // Thin, torn parts glow; thick bulbous edges stay dark right up to the sky.
        const float thin = smooth(-0.15f, 0.45f, s.grain);
        const float glow = (1 - s.alpha) * facing * reach * thin;
        const float under = clamp01(s.ny) * edge * edge * edge * edge * p_.under_gain * reach *
                            lerp(L.under_floor, 1, light);
        // The lumps take the storm's dim light from above, and the sun's on their sunward side.
        const float lx = -s.sx * FORM.lump_relief, ly = -s.sy * FORM.lump_relief;
        const float nl = 1.0f / std::sqrt(lx * lx + ly * ly + 1);
        const float from_above = clamp01((-ly * L.sky_slant + L.sky_from_above) * nl);
        const float from_sun = clamp01((lx * sx + ly * sy) / sd * nl);
        Col c = mix(p_.body, p_.belly, s.belly * (1 - L.belly_lit * light));
        c = c * (L.lump_base + L.lump_shade * from_above) *
            (L.grain_base + L.grain_shade * s.grain);
        // Each billow is lit dimly from the storm's sky above and darker beneath.
        const float top = clamp01(-s.ny) * edge, bottom = clamp01(s.ny) * edge;
        c = c * (1 - L.belly_shade * bottom) +
            L.ambient * (L.ambient_lumps * from_above + L.ambient_tops * top);
        // Darker and cooler toward the top of the sky, away from the break.
        c = c * lerp(L.top_dark, 1.0f, smooth(0.0f, 0.3f, v));
        // The break's light, scattered inside the storm, warms the sides turned to it.
        c = c + p_.rim * (L.scatter * near_sun * near_sun);
        c = c + p_.rim * (p_.rim_gain * L.sunward_lumps * from_sun * reach *
                          lerp(L.sunward_floor, 1, light));
        c = c +
            p_.rim * (p_.rim_gain * (L.lit_side * light * light * reach + L.crescent * rim +
                                     L.torn_glow * glow)) +
            LIGHT.sun * (L.underside_glow * under);
        return mix(c, haze_at(u, v), p_.haze);
    }

    // The lowest row the mass reaches, in screen heights.
    float lowest() const { return lowest_; }

  private:
    static constexpr int COLUMNS = 256;
    static int column(float X) {
        const float t = (X / ASPECT + 0.3f) / 1.6f;
        return std::clamp(int(t * COLUMNS), 0, COLUMNS - 1);
    }

    const CloudMass& p_;
    std::vector<Billow> billows_;
    float lowest_ = 0;
    std::array<std::vector<int>, COLUMNS> columns_;
};

}  // namespace

Col sky_behind(float u, float v) {
    const float t = smooth(0.0f, LIGHT.horizon, v);
    Col c = mix(SKY.zenith, SKY.horizon, t * t);
    const float d = sun_distance(u, v);
    c = c + SKY.glow * gauss(d * d / (SKY.glow_radius * SKY.glow_radius));
    c = c + SKY.core * gauss(d * d / (SKY.core_radius * SKY.core_radius));
    return c;
}

Col haze_at(float u, float v) {
    // The haze takes the sky's colour at the horizon, a little greyed by dust.
    const Col h = sky_behind(u, std::min(v, LIGHT.horizon));
    return mix(h, Col{0.30f, 0.25f, 0.24f}, 0.25f);
}

void paint_sky(Canvas& cv) {
    paint_rows(cv, -0.01f, SKY_BOTTOM,
               [](int x, int y, Col) { return sky_behind(u_at(x), v_at(y)); });
}

namespace {

// How much of the sun's light reaches a point through all the storm's masses, marching from
// the point toward the sun: each mass shades the others as well as itself.
float transmittance(const std::vector<Mass>& masses, float u, float v) {
    const float sx = (LIGHT.u - u) * ASPECT, sy = LIGHT.v - v;
    const float sd = std::sqrt(sx * sx + sy * sy) + 1e-4f;
    const StormLight& L = STORM_LIGHT;
    const float step = std::min(L.march_step, sd / L.march_steps);
    float depth = 0;
    for (int i = 1; i <= L.march_steps; ++i) {
        const float t = step * (float(i) - 0.5f) / sd;
        const float mu = u + sx * t / ASPECT, mv = v + sy * t;
        float a = 0;
        for (const Mass& m : masses)
            if (mv <= m.lowest()) a += m.at(mu, mv, L.march_octaves, L.march_feather).alpha;
        depth += std::min(1.0f, a) * step;
    }
    return std::exp(-L.march_absorb * depth);
}

}  // namespace

void paint_storm(Canvas& cv) {
    std::vector<Mass> masses;
    masses.reserve(STORM.size());
    float lowest = 0;
    for (const CloudMass& p : STORM) {
        masses.emplace_back(p);
        lowest = std::max(lowest, masses.back().lowest());
    }
    const int y1 = std::min(H, int(std::ceil(y_at(std::min(SKY_BOTTOM, lowest)))));
    // The light's march is smooth at the scale of a few pixels: it is made on a coarse grid
    // and interpolated, while the masses themselves are evaluated at every pixel.
    const int gw = W / STORM_LIGHT.grid + 2, gh = y1 / STORM_LIGHT.grid + 2;
    std::vector<float> light(std::size_t(gw) * gh);
    parallel_rows(0, gh, [&](int a, int b) {
        for (int j = a; j < b; ++j)
            for (int i = 0; i < gw; ++i)
                light[std::size_t(j) * gw + i] =
                    transmittance(masses, u_at(i * STORM_LIGHT.grid), v_at(j * STORM_LIGHT.grid));
    });
    parallel_rows(0, y1, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            const float gy = float(y) / STORM_LIGHT.grid;
            const int j = std::min(gh - 2, int(gy));
            const float fy = gy - j;
            for (int x = 0; x < W; ++x) {
                const float u = u_at(x), v = v_at(y);
                const float gx = float(x) / STORM_LIGHT.grid;
                const int i = std::min(gw - 2, int(gx));
                const float fx = gx - i;
                const float* l0 = &light[std::size_t(j) * gw + i];
                const float* l1 = l0 + gw;
                const float l = (l0[0] * (1 - fx) + l0[1] * fx) * (1 - fy) +
                                (l1[0] * (1 - fx) + l1[1] * fx) * fy;
                // Far to near, each mass over what lies behind it.
                Col& c = cv.at(x, y);
                for (const Mass& m : masses) {
                    if (v > m.lowest()) continue;
                    const Mass::Sample s = m.at(u, v);
                    if (s.alpha > 0) c = mix(c, m.shade(u, v, s, l), s.alpha);
                }
            }
        }
    });
    // The rain curtain, over the sky and under the wing's belly.
    const RainCurtain& r = RAIN;
    paint_rows(cv, r.top, r.bottom, [&](int x, int y, Col c) {
        const float u = u_at(x), v = v_at(y);
        const float sides =
            smooth(r.u0, r.u0 + r.side_fade, u) * (1 - smooth(r.u1 - r.side_fade, r.u1, u));
        if (sides <= 0) return c;
        const float fall = (v - r.top) / (r.bottom - r.top);
        const float fade = smooth(0.0f, 0.15f, fall) * (1 - smooth(0.45f, 1.0f, fall));
        const float w = u * ASPECT - (v - r.top) * r.slant;
        const float streaks =
            0.5f +
            0.5f * fbm_aligned(w * r.streak_scale, v * r.streak_scale * r.streak_stretch, 71, 3);
        const float veil = 0.5f + 0.5f * fbm(w * 6.0f, v * 3.0f, 73, 3);
        const float a = r.opacity * sides * fade * veil * (0.45f + 0.55f * streaks);
        return mix(c, mix(r.colour, haze_at(u, v), 0.35f), a);
    });
}

void paint_break_glow(Canvas& cv) {
    const BreakGlow& g = BREAK;
    paint_rows(cv, -0.01f, SKY_BOTTOM, [&](int x, int y, Col c) {
        const float u = u_at(x), v = v_at(y);
        const float X = u * ASPECT;
        const float band = smooth(g.strata_top, g.strata_top + 0.06f, v) *
                           (1 - smooth(g.strata_bottom - 0.08f, g.strata_bottom, v));
        const float d = sun_distance(u, v);
        if (band > 0) {
            const float warp = fbm(X * 1.5f, v * 6.0f, 31, 3);
            const float n = fbm(X * 2.2f + 0.5f * warp, v * 2.2f * g.strata_stretch, 37, 6);
            const float cover = smooth(0.05f, 0.40f, n + g.strata_cover - 0.5f) * band;
            const float lit = gauss(d * d / (g.strata_lit_radius * g.strata_lit_radius));
            const Col strata = mix(g.strata_dusk, g.strata_lit, lit) * (0.85f + 0.3f * n);
            c = mix(c, strata, 0.8f * cover);
        }
        return c;
    });
}

}  // namespace morrowfen::art
