// The prairie from the horizon to the foreground: golden grass seen in perspective, lying in
// the storm's shadow except for a few irregular patches of sun under the gaps in the clouds.
#include <array>

#include "art/parts.hpp"

namespace morrowfen::art {

namespace {

struct GroundParams {
    float top;          // where the prairie's far edge lies, mean over the width
    float roll;         // how far that edge rolls
    Col sunlit;         // grass in full sun
    Col shade;          // grass in the storm's shadow
    float side_shadow;  // how much darker the shadow grows toward the sides
    float near_shadow;  // and toward the foreground
    float haze_depth;   // how far from the horizon the haze reaches, screen heights
    float swath_scale;  // wind-combed swaths, cycles per unit of ground
    float swath_depth;
    float stria_scale;  // the fine rows of seed heads
    float stria_depth;
    float side_reach;            // the shadow darkens from the sun's column out to here
    float near_from;             // and deepens from this row down
    float haze;                  // the most haze at the far edge
    float drift_min, drift_max;  // drifts of dust: the haze's depth varies between these shares
    float shadow_scale;          // cloud shadows, cycles per unit of ground
    float shadow_stretch;        // they are longer across than into the view
    float shadow_clouds;         // how much the shadows break up the patches
    float shadow_edge;           // and how ragged their edges are
    float patch_spread;          // how far each patch's opening spreads, inverse
    float sun_from, sun_to;      // the shadow field's values over which shade turns to sun
};

constexpr GroundParams GROUND{
    .top = 0.491f,
    .roll = 0.007f,
    .sunlit = {0.80f, 0.43f, 0.09f},
    .shade = {0.152f, 0.088f, 0.046f},
    .side_shadow = 0.55f,
    .near_shadow = 0.45f,
    .haze_depth = 0.022f,
    .swath_scale = 0.9f,
    .swath_depth = 0.30f,
    .stria_scale = 14.0f,
    .stria_depth = 0.22f,
    .side_reach = 0.55f,
    .near_from = 0.62f,
    .haze = 0.5f,
    .drift_min = 0.6f,
    .drift_max = 1.4f,
    .shadow_scale = 0.22f,
    .shadow_stretch = 2.2f,
    .shadow_clouds = 0.6f,
    .shadow_edge = 0.15f,
    .patch_spread = 1.3f,
    .sun_from = 0.12f,
    .sun_to = 0.88f,
};

// A patch of sun on the ground, under a gap in the clouds: an ellipse (screen fractions)
// torn by noise laid on the ground plane, so that its edges foreshorten with distance.
struct SunPatch {
    float u, v, half_width, half_height;
    float gain;
    float seed;
};

// The lit pools of the lights lie on the three patches under them.
constexpr float POOL_MID = float(layout::POOL_TOP + layout::POOL_H / 2);

constexpr std::array<SunPatch, 7> LIGHT_PATCHES{{
    // Far off under the break, where the sun falls most fully.
    {.u = 0.47f, .v = 0.522f, .half_width = 0.20f, .half_height = 0.022f, .gain = 1.15f, .seed = 1},
    {.u = float(layout::POOL_X[0]),
     .v = POOL_MID + 0.014f,
     .half_width = 0.125f,
     .half_height = 0.044f,
     .gain = 0.85f,
     .seed = 2},
    {.u = float(layout::POOL_X[1]),
     .v = POOL_MID - 0.004f,
     .half_width = 0.085f,
     .half_height = 0.036f,
     .gain = 1.0f,
     .seed = 3},
    {.u = float(layout::POOL_X[2]),
     .v = POOL_MID - 0.006f,
     .half_width = 0.062f,
     .half_height = 0.032f,
     .gain = 0.8f,
     .seed = 4},
    {.u = 0.12f,
     .v = 0.545f,
     .half_width = 0.070f,
     .half_height = 0.014f,
     .gain = 0.45f,
     .seed = 5},
    {.u = 0.68f, .v = 0.545f, .half_width = 0.090f, .half_height = 0.012f, .gain = 0.6f, .seed = 6},
    {.u = 0.44f,
     .v = 0.715f,
     .half_width = 0.140f,
     .half_height = 0.040f,
     .gain = 0.35f,
     .seed = 7},
}};

constexpr float TRUE_HORIZON = 0.482f;  // where the ground plane would meet the sky

// Ground-plane coordinates of a screen point below the horizon: across and into the view.
struct GroundPt {
    float x, z;
};
GroundPt on_ground(float u, float v) {
    const float z = 1.0f / std::max(v - TRUE_HORIZON, 0.002f);
    return {(u - 0.5f) * ASPECT * z, z};
}

float top_at(float u) {
    return GROUND.top + GROUND.roll * fbm(u * 4.5f, 3.5f, 41, 3);
}

}  // namespace

float sunlight_on_ground(float u, float v) {
    // Where the clouds' gaps let the sun through: a field of cloud shadow laid on the ground
    // plane, so that it foreshortens with distance, pushed open around each patch.
    const GroundParams& q = GROUND;
    const GroundPt g = on_ground(u, v);
    float open = 0;
    for (const SunPatch& p : LIGHT_PATCHES) {
        const float dx = (u - p.u) / p.half_width, dy = (v - p.v) / p.half_height;
        open = std::max(open, p.gain * gauss(q.patch_spread * (dx * dx + dy * dy)));
    }
    const float k = q.shadow_scale, kz = q.shadow_scale * q.shadow_stretch;
    const float clouds = fbm(g.x * k, g.z * kz, 53, 5);
    const float edge = fbm(g.x * k * 4, g.z * kz * 4, 59, 3);
    return smooth(q.sun_from, q.sun_to, open + q.shadow_clouds * clouds + q.shadow_edge * edge);
}

void paint_ground(Canvas& cv) {
    const GroundParams& p = GROUND;
    paint_rows(cv, p.top - 2 * p.roll - 0.004f, 1.01f, [&](int x, int y, Col under) {
        const float u = u_at(x), v = v_at(y);
        const float top = top_at(u);
        const float cover = clamp01((v - top) * SCREEN_H + 0.5f);
        if (cover <= 0) return under;
        const GroundPt g = on_ground(u, v);
        const float sun = sunlight_on_ground(u, v);
        // The storm's shadow deepens toward the sides and the foreground.
        const float sides = std::abs(u - LIGHT.u) / p.side_reach;
        const float near = smooth(p.near_from, 1.0f, v);
        const float shadow = (1 - p.side_shadow * sides * sides) * (1 - p.near_shadow * near);
        Col c = mix(p.shade * shadow, p.sunlit, sun);
        // Grass texture in perspective: broad swaths combed by the wind, fine rows of heads.
        const float swath = fbm(g.x * p.swath_scale, g.z * p.swath_scale * 2.5f, 43, 4);
        const float stria = fbm(g.x * p.stria_scale * 0.25f, g.z * p.stria_scale, 47, 4);
        // Near the horizon the rows of heads blur into smooth value.
        const float rows = smooth(top + 0.02f, top + 0.08f, v);
        c = c * (1 + p.swath_depth * swath) * (1 + p.stria_depth * stria * rows);
        // Haze and dust swallow the far field, in drifts thicker in some places than others.
        const float drift =
            lerp(p.drift_min, p.drift_max, 0.5f + 0.5f * fbm(u * 5.0f, 7.5f, 61, 3));
        const float depth = p.haze_depth * drift;
        const float haze = gauss((v - top) * (v - top) / (depth * depth)) * p.haze;
        c = mix(c, haze_at(u, v), haze);
        return mix(under, c, cover);
    });
}

}  // namespace morrowfen::art
