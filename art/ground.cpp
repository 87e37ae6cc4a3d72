// The prairie from the horizon to the foreground: golden grass seen in perspective, lying in
// the storm's shadow except for a broad swathe of sun thrown through the break and a few
// smaller patches under other gaps. Far off it compresses into a hazy, faintly broken tone
// crossed by a few low swells.
#include <array>
#include <utility>
#include <vector>

#include "art/parts.hpp"

namespace morrowfen::art {

namespace {

struct GroundParams {
    float top;          // where the prairie's far edge lies, on the left
    float roll;         // how far that edge rolls
    Col sunlit;         // grass in full sun
    Col shade;          // grass in the storm's shadow
    float side_shadow;  // how much darker the shadow grows toward the sides
    float near_shadow;  // and toward the foreground
    float root_dark;    // under the near grass the ground lies darker still, by this share,
    float root_from;    // from this row down to the bottom
    Col near_shade;     // nearer, with less air between, the shade is deeper and warmer
    float haze_depth;   // how far from the horizon the haze reaches, screen heights
    float swath_scale;  // wind-combed swaths, cycles per unit of ground
    float swath_depth;
    float swath_sunlit;  // and how much more they show in the sun
    float stria_scale;   // the fine rows of seed heads
    float stria_depth;
    float open_left, open_right;  // the ground under the break's opening, screen fractions
    float open_lift;              // the open sky's diffuse light lifting the shade there
    float side_reach;             // beyond the opening the shadow darkens over this width
    float left_thinning;          // and more slowly on the left, where the storm thins
    float near_from;              // and deepens from this row down
    float haze;                   // the most haze at the far edge
    float haze_tail;              // a thinner haze that reaches further toward the viewer
    float haze_tail_depth;
    float drift_min, drift_max;  // drifts of dust: the haze's depth varies between these shares
    float far_reach;             // the far field, whose values compress toward the horizon
    float far_compress;          // how much of the light's contrast the far edge keeps
    float far_break;             // how much the far light breaks into lit and dull stretches
    float dash_depth;            // short irregular dashes of grass tone in the far field
    float dash_reach;            // screen heights below the edge that they reach
    float shadow_scale;          // cloud shadows, cycles per unit of ground into the view
    float shadow_stretch;        // on the ground a little longer across than into the view
    float shadow_clouds;         // how much the shadows break up the patches
    float patch_spread;          // how far each patch's opening spreads, inverse
    Col storm_shade;             // the shade under the heavy storm on the right, cooler
    float storm_from, storm_to;  // where the shade turns to it, screen fractions
    float storm_closing;         // and how far the storm closes the gaps there
    float sun_from, sun_to;      // the shadow field's values over which shade turns to sun

    // The far edge lies lower on the right, where the nearer buttes stand before the rest.
    float lean;                // how much lower, screen heights
    float lean_from, lean_to;  // where it drops to that, screen fractions
    float edge_haze_min;       // the far edge's haze in a clear gap between drifts of dust
    float edge_near_clear;     // and how much less where it lies nearer, before the buttes
    // On the left, away from the buttes, the far plain rolls in broad low swells, and the mist
    // lies deeper over it in some stretches than in others, so its edge is no level ruled band:
    float left_to;          // out to this column, fading over the next tenth of a width,
    float left_roll;        // the far edge rises and falls by up to this many screen heights,
    float left_roll_scale;  // cycles a width,
    float left_mist;        // and the haze lies up to this many times deeper,
    float left_mist_scale;  // in stretches, cycles a width
};

constexpr GroundParams GROUND{
    .top = 0.486f,
    .roll = 0.006f,
    .sunlit = {0.80f, 0.40f, 0.07f},
    .shade = {0.125f, 0.076f, 0.032f},
    .side_shadow = 0.72f,
    .near_shadow = 0.45f,
    .root_dark = 0.55f,
    .root_from = 0.80f,
    .near_shade = {0.95f, 0.76f, 0.48f},
    .haze_depth = 0.009f,
    .swath_scale = 0.9f,
    .swath_depth = 0.30f,
    .swath_sunlit = 0.25f,
    .stria_scale = 14.0f,
    .stria_depth = 0.22f,
    .open_left = 0.24f,
    .open_right = 0.82f,
    .open_lift = 0.35f,
    .side_reach = 0.24f,
    .left_thinning = 0.75f,
    .near_from = 0.62f,
    .haze = 0.72f,
    .haze_tail = 0.12f,
    .haze_tail_depth = 0.05f,
    .drift_min = 0.35f,
    .drift_max = 1.8f,
    .far_reach = 0.075f,
    .far_compress = 0.8f,
    .far_break = 0.6f,
    .dash_depth = 0.28f,
    .dash_reach = 0.125f,
    .shadow_scale = 0.30f,
    .shadow_stretch = 1.4f,
    .shadow_clouds = 0.45f,
    .patch_spread = 1.3f,
    .storm_shade = {0.080f, 0.060f, 0.036f},
    .storm_from = 0.64f,
    .storm_to = 0.95f,
    .storm_closing = 0.3f,
    .sun_from = 0.06f,
    .sun_to = 0.94f,
    .lean = 0.015f,
    .lean_from = 0.62f,
    .lean_to = 0.80f,
    .edge_haze_min = 0.6f,
    .edge_near_clear = 0.5f,
    .left_to = 0.38f,
    .left_roll = 0.006f,
    .left_roll_scale = 2.6f,
    .left_mist = 1.6f,
    .left_mist_scale = 5.0f,
};

// A patch of sun on the ground, under a gap in the clouds: an ellipse (screen fractions)
// torn by noise, slanted along the sun's rays as perspective draws them on the plain, its edge
// crisp in some stretches and melting in others, as light through a ragged gap falls.
struct SunPatch {
    float u, v, half_width, half_height;
    float gain;
    float seed;
    float spread = 1;  // how quickly its light falls off toward its edges, against the rest
    float warp = 1;    // and how far its outline is pushed into lobes and bays
    float slant = 1;   // how far its sides run along the rays toward the point below the sun
    float far_melt = 0;  // how far its edge melts on its far side, away from the viewer
    float tufts = 1;     // how deeply the grass's tufts break its edges, against the rest
};

// The lit pools of the lights lie on the three patches under them.
constexpr float POOL_MID = float(layout::POOL_TOP + layout::POOL_H / 2);

constexpr float PATCH_WARP = 0.7f;   // how far a patch's outer parts are pushed, in its sizes
// Beyond so many of its sizes a patch gives no light (further for one whose light falls off
// slowly), nor where less than this share of it is left.
constexpr float PATCH_REACH = 2.4f, PATCH_LEAST = 0.03f;
constexpr float PATCH_LOBES = 6.0f;  // the lobes' frequency, cycles per screen width
// The patches are torn apart by a field laid on the ground plane, so that the tears flatten with
// distance: cycles per unit of ground, how deeply they cut in from the edges, and how crisp
// or melting the edge they leave, as shares of a patch's full light.
constexpr float TEAR_SCALE = 0.9f, TEAR_DEPTH = 1.8f, TEAR_LEVEL = 0.5f;
constexpr float TEAR_CRISP = 0.2f, TEAR_MELT = 0.8f;
// A patch whose far side melts has there an edge this soft, as a share of its light, torn
// less deeply and without the grain, from this share of its height beyond its middle on; and
// on its near side this share of that.
constexpr float FAR_MELT = 1.8f, FAR_MELT_FROM = 0.2f, NEAR_MELT = 0.25f, MELT_TEARS = 0.5f;
// Across its penumbra the light is broken by the grass: a fine upright grain a few pixels wide,
// its reach as a share of the patch's light.
constexpr float TEAR_GRAIN = 0.18f, TEAR_GRAIN_W = 3.0f, TEAR_GRAIN_H = 14.0f;
// And by the tufts the grass grows in, laid on the ground so that they flatten with distance:
// cycles per unit of ground and their reach, as a share of the patch's light.
constexpr float TEAR_TUFTS = 0.5f, TEAR_TUFT_SCALE = 7.0f;
// A patch broken more deeply by them keeps this share of that in its middle.
constexpr float TUFTED_MIDDLE = 0.35f;

constexpr std::array<SunPatch, 8> LIGHT_PATCHES{{
    {.u = float(layout::POOL_X[0]),
     .v = POOL_MID + 0.016f,
     .half_width = 0.10f,
     .half_height = 0.034f,
     .gain = 0.78f,
     .seed = 2},
    {.u = float(layout::POOL_X[1]),
     .v = POOL_MID - 0.010f,
     .half_width = 0.09f,
     .half_height = 0.034f,
     .gain = 1.1f,
     .seed = 3,
     .warp = 1.3f},
    // The farthest pool's patch stands apart from the swathe, under a gap of its own.
    // Laid along the plain like the others, much wider than tall, melting into the shade on
    // its far side.
    {.u = float(layout::POOL_X[2]),
     .v = POOL_MID - 0.004f,
     .half_width = 0.085f,
     .half_height = 0.024f,
     .gain = 0.8f,
     .seed = 4,
     .warp = 1.2f,
     .far_melt = 1.0f},
    // Smaller, broken patches at other depths.
    {.u = 0.11f, .v = 0.548f, .half_width = 0.050f, .half_height = 0.010f, .gain = 0.5f, .seed = 5},
    {.u = 0.87f,
     .v = 0.527f,
     .half_width = 0.05f,
     .half_height = 0.011f,
     .gain = 0.45f,
     .seed = 6,
     .spread = 0.7f,
     .far_melt = 1.0f},
    // A sliver of lit ground far off on the horizon under the break.
    {.u = 0.52f,
     .v = 0.4985f,
     .half_width = 0.10f,
     .half_height = 0.0035f,
     .gain = 1.0f,
     .seed = 8,
     .slant = 0},
    // Nearer, one low beam through a gap in the deck overhead, dimmer than the light far off:
    // laid flat on the ground, so far wider than tall, its light fading slowly at the edges.
    {.u = 0.48f,
     .v = 0.733f,
     .half_width = 0.22f,
     .half_height = 0.02f,
     .gain = 0.7f,
     .seed = 7,
     .spread = 0.5f,
     .warp = 1.7f,
     .slant = 0,
     .tufts = 2.5f},
    {.u = 0.22f,
     .v = 0.674f,
     .half_width = 0.055f,
     .half_height = 0.022f,
     .gain = 0.5f,
     .seed = 9,
     .spread = 0.6f,
     .warp = 1.5f},
}};

// The broad swathe of light thrown through the break onto the plain beyond it: the sun stands
// low behind the gap, so its light lands far off, wide and thin, brightest at its far end and
// fading toward the viewer as the deck overhead closes; its edges in lobes, broken up inside by
// the shadows of the clouds between, lumpy patches that perspective alone flattens far off.
struct Swathe {
    float v_far, v_near;          // the rows of its far and near ends
    float far_left, far_right;    // its edges at the far end, screen fractions
    float near_left, near_right;  // and at the near end
    float soft;                   // edge softness, screen widths
    float lobes, lobe_depth;      // its edges' wander down its length, and how far
    float far_gain, near_gain;    // its light at either end, before the cloud shadows
    float shadows;                // how deeply the cloud shadows darken it, 0 to 1
    float shadow_scale;           // those shadows, cycles per unit of ground
    float shadow_stretch;         // how much longer across than into the view, on the ground
    float shadow_storm;           // how much more of it they cover toward the storm on the right
    float end_wander;             // how far its near end wanders, screen heights
    float far_wander;             // and its far end
};

constexpr Swathe SWATHE{
    .v_far = 0.500f,
    .v_near = 0.665f,
    .far_left = 0.21f,
    .far_right = 0.76f,
    .near_left = 0.20f,
    .near_right = 0.66f,
    .soft = 0.05f,
    .lobes = 9.0f,
    .lobe_depth = 0.12f,
    .far_gain = 0.85f,
    .near_gain = 0.35f,
    .shadows = 0.6f,
    .shadow_scale = 0.42f,
    .shadow_stretch = 1.3f,
    .shadow_storm = 0.55f,
    .end_wander = 0.035f,
    .far_wander = 0.004f,
};

// A low swell of the distant plain: its crest undulates across part of the width, a little
// darker on the near slope that turns from the sun, its grass lit along the crest from behind.
struct GroundLine {
    float u0, u1;  // where it rises out of the plain and sinks back, screen fractions
    float v;       // its crest's mean row
    float swell;   // how far the crest undulates, screen heights
    float fall;    // how far down the near slope's shade reaches
    float shade;   // how much darker the near slope is
    float rim;     // and how much its crest glows
    float seed;
};

constexpr std::array<GroundLine, 6> GROUND_LINES{{
    // A faint far rise on the left, under the fog.
    {.u0 = 0.02f,
     .u1 = 0.36f,
     .v = 0.4965f,
     .swell = 0.003f,
     .fall = 0.004f,
     .shade = 0.25f,
     .rim = 0.15f,
     .seed = 87},
    {.u0 = -0.10f,
     .u1 = 0.40f,
     .v = 0.5020f,
     .swell = 0.004f,
     .fall = 0.005f,
     .shade = 0.20f,
     .rim = 0.10f,
     .seed = 81},
    {.u0 = 0.27f,
     .u1 = 0.68f,
     .v = 0.5090f,
     .swell = 0.005f,
     .fall = 0.006f,
     .shade = 0.18f,
     .rim = 0.14f,
     .seed = 82},
    {.u0 = 0.58f,
     .u1 = 1.10f,
     .v = 0.5030f,
     .swell = 0.004f,
     .fall = 0.005f,
     .shade = 0.22f,
     .rim = 0.08f,
     .seed = 83},
    {.u0 = -0.05f,
     .u1 = 0.34f,
     .v = 0.5190f,
     .swell = 0.006f,
     .fall = 0.008f,
     .shade = 0.18f,
     .rim = 0.10f,
     .seed = 84},
    {.u0 = 0.66f,
     .u1 = 1.05f,
     .v = 0.5210f,
     .swell = 0.006f,
     .fall = 0.008f,
     .shade = 0.20f,
     .rim = 0.08f,
     .seed = 85},
}};
constexpr float LINE_END_FADE = 0.06f;  // screen widths over which a swell sinks back
constexpr float SWELL_STRENGTH = 1.8f;  // all the swells' shade and glow together
constexpr float MIST_POOL = 0.6f;       // how much thicker the mist lies in a swell's hollow
constexpr float MIST_CREST = 0.6f;      // and how much thinner over its crest
constexpr float MIST_HOLLOW = 2.5f;     // the hollow's depth below the crest, in slope falls

// The plain is no level floor: it rises and falls in broad, gentle swells laid on the ground
// plane, so they shorten with distance, a little lighter and finer-grained on their crests,
// with a shallow draw winding into the view between the pools; and its grass changes colour
// in broad patches, some more olive, some more copper, that shrink with distance too.
struct Plain {
    float swell_across, swell_into;  // the swells, cycles per unit of ground
    float swell_value;               // how far they lift and lower the ground's value
    float swell_grain;               // and how much finer and stronger its rows show on a crest
    // The draw's course: the columns its line lies under at its near and far ends, where it
    // lies at these depths on the ground plane, and how far it winds from that, screen widths.
    float draw_near_u, draw_far_u;
    float draw_near_z, draw_far_z;
    float draw_wander;
    float draw_width;                // its half width,
    float draw_depth;                // how much darker it lies,
    float draw_soft;                 // and how much of the grass's texture it loses, lower
    float draw_far;                  // the depth by which it has faded into the plain
    float draw_near;                 // and the depth nearer than which it has too
    // Its far bank's lip, seen across it, catches the light: where it lies, in half widths
    // beyond its line, how wide, in the same, and how much lighter it is.
    float lip_at, lip_width, lip_light;
    float patch_across, patch_into;  // the colour patches, cycles per unit of ground
    float patch_share;               // how far a patch takes its colour
    Col olive, copper;               // the two patch colours, as factors on the ground
    float from;                      // the row from which all this shows, below the far edge,
    float to;                        // and the row by which it has gone
    float seed;
    // Nearer, under the open break, the cool light of the sky fills the storm's shade a little,
    // so the band before the tall grass is no flat brown: the most it adds, the screen widths
    // either side of the sun's column it reaches, and the rows over which it rises and goes.
    Col sky_fill;
    float fill_reach;
    float fill_from, fill_full, fill_to;
};

constexpr Plain PLAIN{
    .swell_across = 0.07f,
    .swell_into = 0.22f,
    .swell_value = 0.20f,
    .swell_grain = 0.35f,
    .draw_near_u = 0.40f,
    .draw_far_u = 0.465f,
    .draw_near_z = 9.0f,
    .draw_far_z = 18.0f,
    .draw_wander = 0.03f,
    .draw_width = 0.45f,
    .draw_depth = 0.30f,
    .draw_soft = 0.5f,
    .draw_far = 15.0f,
    .draw_near = 7.5f,
    .lip_at = 1.25f,
    .lip_width = 0.35f,
    .lip_light = 0.35f,
    .patch_across = 0.30f,
    .patch_into = 0.55f,
    .patch_share = 0.55f,
    .olive = {0.84f, 1.0f, 0.70f},
    .copper = {1.16f, 0.90f, 0.80f},
    .from = 0.012f,
    .to = 0.86f,
    .seed = 171,
    .sky_fill = {0.0035f, 0.0052f, 0.0085f},
    .fill_reach = 0.16f,
    .fill_from = 0.66f,
    .fill_full = 0.74f,
    .fill_to = 0.88f,
};

// Two low rises of the plain, each a long ridge lying across the view: the grass on its near
// slope, turned from the low sun, lies darker and seen more fully; on its crest and far slope,
// turned to the sun and seen end on, it compresses into a soft lit line. The ground's height is
// in the eye's heights above the plain, its depth in the ground plane's units into the view.
struct Rise {
    float u0, u1;        // the columns it rises from and sinks back into
    float z;             // its crest's mean depth
    float height;        // how high its crest stands
    float breadth;       // how far its slopes reach to either side, in depth
    float wander;        // how far its crest wanders nearer and farther, as a share of its depth
    float wander_scale;  // cycles a width
    float seed;
};
constexpr std::array<Rise, 2> RISES{{
    {.u0 = -0.15f,
     .u1 = 0.40f,
     .z = 9.0f,
     .height = 0.17f,
     .breadth = 2.2f,
     .wander = 0.18f,
     .wander_scale = 2.6f,
     .seed = 191},
    {.u0 = 0.83f,
     .u1 = 1.25f,
     .z = 9.5f,
     .height = 0.15f,
     .breadth = 2.5f,
     .wander = 0.18f,
     .wander_scale = 2.4f,
     .seed = 193},
}};
constexpr float RISE_END_FADE = 0.14f;  // screen widths over which a rise sinks into the plain
constexpr float RISE_REACH = 4.0f;      // its breadths from its crest a rise is followed
// The sun's elevation, as a slope: a slope as steep facing it doubles the sun on the grass, one
// facing away takes it all; the storm's shade, lit from the whole sky, changes by this share.
constexpr float SUN_SLOPE = 0.085f, SKY_SLOPE = 0.7f;
// Where a far slope is seen so end on that its rows crowd to this many times their usual, and
// more, its grass glows against the light, by up to this share, in stretches this many times
// a width: no ruled line.
constexpr float CREST_CROWD = 1.3f, CREST_FULL = 3.0f, CREST_GLOW = 0.22f, CREST_BREAKS = 9.0f;
// The most a slope facing the sun multiplies its light, and the least one facing away keeps:
// the grass on it still stands up into the light.
constexpr float SLOPE_MOST = 1.12f, SLOPE_LEAST = 0.8f;

// The far field's dashes: two sizes in pixels, the smaller far off, the larger nearer.
struct DashSize {
    float w, h;
};
constexpr DashSize FAR_DASH{6.5f, 1.6f}, NEAR_DASH{15.0f, 3.2f};
constexpr DashSize GRAIN{1.1f, 3.5f};  // the upright grain under them
constexpr float GRAIN_SHARE = 0.8f;    // and how strong it is beside them

// Dust hanging low over the far plain in layers, each lying at its own distance and so
// swallowing the ground behind it down to its own row, its top lit from behind.
struct EdgeDust {
    float at;       // the row it lies on, in haze depths below the far edge
    float height;   // how high it rises from there, in the same
    float soft;     // how soft its top and its foot are, in pixels
    float density;  // how much it hides where it lies thickest
    float wave;     // how its rows rise and sink along the plain, cycles per screen width
    float seed;
};
constexpr std::array<EdgeDust, 3> EDGE_DUST{{
    {.at = 0.9f, .height = 0.8f, .soft = 4.0f, .density = 0.35f, .wave = 7.0f, .seed = 151},
    {.at = 1.9f, .height = 1.1f, .soft = 6.0f, .density = 0.28f, .wave = 5.0f, .seed = 157},
    {.at = 3.2f, .height = 1.4f, .soft = 9.0f, .density = 0.2f, .wave = 3.5f, .seed = 163},
}};
constexpr float EDGE_BASE = 0.65f;     // the share of the smooth haze the layers leave
constexpr float EDGE_GLOW = 0.05f;     // the glow along their tops, under the sun
constexpr float EDGE_GLOW_FAR = 0.7f;  // how much of it is lost far from the sun
constexpr float EDGE_SUN_REACH = 0.3f;
// Before the near buttes the layers' rows roll by up to this many haze depths, so many times a
// width, and their thickness breaks by up to this share.
constexpr float DUST_ROLL = 1.6f, DUST_ROLL_SCALE = 11.0f, DUST_BREAK = 0.85f;
// Within a layer the dust lies in pools, lens-shaped, some dense, some thin, with clear gaps
// between, never one ruled stripe: their size in pixels across and down, the thinnest share
// of a layer between them and the most a dense pool gathers.
constexpr float DUST_POOL_W = 90.0f, DUST_POOL_H = 20.0f;
constexpr float DUST_POOL_GAP = 0.05f, DUST_POOL_DENSE = 1.45f;

// How much the layers of dust hide at a point of the far plain `below` pixels under its far
// edge, and the glow along their tops.
std::pair<float, float> edge_dust(int x, float below, float drifts) {
    const float u = u_at(x);
    const float depth = GROUND.haze_depth * SCREEN_H;
    const float du = (u - LIGHT.u) / EDGE_SUN_REACH;
    const float sun = EDGE_GLOW * (1 - EDGE_GLOW_FAR * (1 - gauss(du * du)));
    // Below the nearest layer's foot there is none.
    if (below > EDGE_DUST.back().at * depth * 1.6f + EDGE_DUST.back().soft) return {0.0f, 0.0f};
    // Before the near buttes, where the plain lies nearer, the layers roll and break apart.
    const float near = smooth(GROUND.lean_from, GROUND.lean_to, u);
    float clear = 1, glow = 0;
    for (const EdgeDust& l : EDGE_DUST) {
        const float at =
            l.at * depth * (0.6f + 0.8f * (0.5f + 0.5f * fbm(u * l.wave, 1.5f, l.seed, 2))) +
            near * DUST_ROLL * depth * fbm(u * DUST_ROLL_SCALE, 5.5f, l.seed, 2);
        const float top =
            at - l.height * depth * (0.65f + 0.5f * fbm(u * l.wave * 4, 2.5f, l.seed, 3));
        // Above its top, or below its foot, this layer hides nothing and has no lit top.
        if (below < top - 2 * l.soft || below > at + l.soft) continue;
        // The pools' rows wander up and down along the plain, so each lens tilts its own way
        // and none lines up with the next.
        const float pool_y =
            (below + 8.0f * noise(float(x) / 400.0f, 0.5f, l.seed + 13)) / DUST_POOL_H;
        const float pool =
            lerp(DUST_POOL_GAP, DUST_POOL_DENSE,
                 smooth(-0.3f, 0.45f, fbm(float(x) / DUST_POOL_W, pool_y, l.seed + 11, 2)));
        const float thick =
            pool * l.density * lerp(0.5f, 1.4f, drifts) *
            smooth(-0.4f, 0.4f, fbm(u * l.wave * 2.6f, 3.5f, l.seed, 3)) *
            (1 - near * DUST_BREAK * smooth(-0.3f, 0.3f, fbm(u * l.wave * 5, 6.5f, l.seed, 2)));
        const float a = thick * smooth(at + l.soft, at - l.soft, below) *
                        smooth(top - l.soft, top + l.soft, below);
        const float rim = (below - top - 0.4f * l.soft) / (0.6f * l.soft);
        // The lit top comes and goes along the layer, no ruled line.
        const float lit = smooth(-0.3f, 0.5f, fbm(u * l.wave * 6.0f, 4.5f, l.seed, 2));
        glow += clear * thick * lit * gauss(rim * rim) * sun;
        clear *= 1 - a;
    }
    return {1 - clear, glow};
}

constexpr float TRUE_HORIZON = 0.482f;  // where the ground plane would meet the sky
constexpr float TOP_BLEND = 0.004f;     // screen heights over which the far edge melts
constexpr float SHADOW_FINEST = 0.15f;  // cloud shadows no finer than about seven rows a cycle
constexpr float SHADOW_PUSH = 0.3f;     // how far their outlines are pushed, in their cycles
// A cloud's lumps no finer than about twelve rows a cycle: far off, where perspective flattens
// them, finer lumps would thin into ruled dark lines.
constexpr float SHADOW_LUMPS = 0.08f;

// Ground-plane coordinates of a screen point below the horizon: across and into the view,
// and how far they move from one pixel to the next, across and down.
struct GroundPt {
    float x, z;
    float px_x;          // ground x per pixel across
    float row_x, row_z;  // ground x and z per row down
};
GroundPt on_ground(float u, float v) {
    const float z = 1.0f / std::max(v - TRUE_HORIZON, 0.002f);
    const float across = (u - 0.5f) * ASPECT;
    return {.x = across * z,
            .z = z,
            .px_x = ASPECT * z / SCREEN_W,
            .row_x = across * z * z / SCREEN_H,
            .row_z = z * z / SCREEN_H};
}

// Grass stands up off the plain, so far off its clumps keep some height on the screen where
// marks on flat ground would thin into ruled rows: for the grass's own texture, the coordinate
// into the view grows, row by row, no faster than TUFT_ASPECT times the one across.
constexpr float TUFT_ASPECT = 7.0f;
constexpr float TUFT_FROM = 0.022f;  // screen heights under the far edge where they begin to show
constexpr float TUFT_FAR = 0.6f;     // the share of the swaths' contrast kept far off
GroundPt tufted(GroundPt g) {
    const float s = 1 / g.z, cap = 1 / TUFT_ASPECT;
    if (s >= cap) return g;
    // Below the cap's row the depth runs on as a logarithm, meeting it smoothly there.
    g.z = TUFT_ASPECT * (1 - std::log(s * TUFT_ASPECT));
    g.row_z = TUFT_ASPECT / (s * SCREEN_H);
    return g;
}

// A rise where it crosses a column: how high its crest stands there, and at what depth. Along a
// column's line of sight the view's across coordinate is fixed, so this is found once a column.
struct RiseAt {
    float height, z;
};
RiseAt rise_at(const Rise& r, float u) {
    const float ends =
        smooth(r.u0, r.u0 + RISE_END_FADE, u) * smooth(r.u1, r.u1 - RISE_END_FADE, u);
    return {r.height * ends, r.z * (1 + r.wander * fbm(u * r.wander_scale, 0.5f, r.seed, 2))};
}
using RisesAt = std::array<RiseAt, RISES.size()>;

// The ground seen at a screen point over the rises: the point on it, as on the ground plane;
// its slope up into the view, rising toward the viewer above 0; and how many times more
// crowded its rows are than on level ground.
struct OnRises {
    GroundPt g, level;  // and the point the level plain would show there
    float slope, crowd;
};
OnRises on_rises(float u, float v, const RisesAt& col) {
    const GroundPt level = on_ground(u, v);
    GroundPt g = level;
    const float s = v - TRUE_HORIZON;
    if (s <= 0.002f) return {g, level, 0.0f, 1.0f};
    // The eye's ray meets the ground where its drop over the depth equals the eye's height
    // over the ground there: z s = 1 - h(z). Its slopes are gentler than the rays, so one
    // root, found by a few of Newton's steps from the level plain's.
    // Beyond so many of its breadths from its crest a rise lifts the ground by nothing a pixel
    // would show: there the plain is level.
    bool near = false;
    for (std::size_t k = 0; k < RISES.size(); ++k)
        near = near || (col[k].height > 0 &&
                        std::abs(g.z - col[k].z) < (RISE_REACH + 0.5f) * RISES[k].breadth);
    if (!near) return {g, level, 0.0f, 1.0f};
    float z = g.z, slope = 0;
    for (int i = 0; i < 3; ++i) {
        float h = 0;
        slope = 0;
        for (std::size_t k = 0; k < RISES.size(); ++k) {
            const float b = RISES[k].breadth, d = (z - col[k].z) / b;
            if (col[k].height <= 0 || std::abs(d) > RISE_REACH) continue;
            const float e = col[k].height * gauss(d * d);
            h += e, slope -= 2 * e * d / b;
        }
        z -= (z * s - 1 + h) / std::max(s + slope, 0.3f * s);
    }
    const float rate = std::max(s + slope, 0.3f * s);  // drop of the ray per unit of depth
    const float across = g.x / g.z;
    g.z = z, g.x = across * z;
    g.px_x = ASPECT * z / SCREEN_W;
    g.row_z = z / rate / SCREEN_H, g.row_x = across * g.row_z;
    return {g, level, slope, s / rate};
}

// Fractal noise on the ground plane, kx and kz cycles per unit across and into the view. Each
// octave fades out as its detail shrinks toward a pixel, so that the far field, where many
// cycles fall into one row, turns to its mean instead of into streaks.
float ground_fbm(const GroundPt& g, float kx, float kz, float seed, int octaves,
                 float finest = 0.6f) {
    constexpr float C = 0.829f, S = 0.559f, LAC = 2.03f;  // as the shared fractal sum turns
    float x = g.x * kx, y = g.z * kz;
    float ax = g.px_x * kx, ay = 0, bx = g.row_x * kx, by = g.row_z * kz;
    float sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        const float step = std::max(std::sqrt(ax * ax + ay * ay), std::sqrt(bx * bx + by * by));
        const float keep = 1 - smooth(0.4f * finest, finest, step);
        if (keep <= 0) break;
        sum += amp * keep * noise(x, y, seed + 17.31f * i);
        norm += amp;
        const auto turn = [](float& p, float& q) {
            const float np = C * p - S * q, nq = S * p + C * q;
            p = np * LAC, q = nq * LAC;
        };
        turn(x, y);
        x += 3.7f, y -= 1.9f;
        turn(ax, ay);
        turn(bx, by);
        amp *= 0.5f;
    }
    return norm > 0 ? sum / norm * 1.6f : 0.0f;
}

// A cloud's shadow on the ground plane, k cycles per unit into the view and `stretch` times
// longer across: its outline pushed about by a finer field, so that it follows the cloud's
// lumps in bays and tongues instead of a smooth contour. About -1 to 1, shadow above 0.
float cloud_shadow(const GroundPt& g, float k, float stretch, float seed) {
    const float push = SHADOW_PUSH / k;
    GroundPt w = g;
    w.x += push * ground_fbm(g, k * 1.9f, k * 1.9f, seed + 1, 2, SHADOW_LUMPS);
    w.z += push * ground_fbm(g, k * 1.9f, k * 1.9f, seed + 2, 2, SHADOW_LUMPS);
    return ground_fbm(w, k / stretch, k, seed, 4, SHADOW_LUMPS);
}

// The plain's broad forms at a pixel: its swell (about -1 to 1), the draw's line across the
// ground plane in that row, and the kind of grass (0 olive to 1 copper). They change so slowly
// that they are found once every few columns, at the first of them, and kept for the rest.
constexpr int PLAIN_STEP = 4;
// How far a swell's crest lifts the sun on it and its hollow lowers it, and the screen heights
// under the far edge by which that shows in full.
constexpr float SUN_ON_RISE = 0.25f, FAR_RISES = 0.04f;
struct PlainAt {
    float rise, bed, kind;
};
PlainAt plain_at(int x, int y) {
    thread_local int at_x = -1, at_y = -1;
    thread_local PlainAt kept{};
    const int ax = x - x % PLAIN_STEP;
    if (ax == at_x && y == at_y) return kept;
    const Plain& q = PLAIN;
    const GroundPt g = on_ground(u_at(ax), v_at(y));
    kept = {.rise = ground_fbm(g, q.swell_across, q.swell_into, q.seed, 2),
            .bed = (lerp(q.draw_near_u, q.draw_far_u,
                         clamp01((g.z - q.draw_near_z) / (q.draw_far_z - q.draw_near_z))) +
                    q.draw_wander * noise(g.z * 0.3f, 1.5f, q.seed + 3) - 0.5f) *
                   ASPECT * g.z,
            // Kinds of grass grow in clumps that, like its tufts, keep some height far off.
            .kind = smooth(-0.35f, 0.35f,
                           ground_fbm(tufted(g), q.patch_across, q.patch_into, q.seed + 5, 1))};
    at_x = ax, at_y = y;
    return kept;
}

// How far the column u lies in the rolling left of the far plain (0 to 1).
float far_left(float u) {
    return smooth(GROUND.left_to + 0.1f, GROUND.left_to, u);
}

float top_at(float u) {
    return GROUND.top + GROUND.lean * smooth(GROUND.lean_from, GROUND.lean_to, u) +
           GROUND.roll * fbm(u * 4.5f, 3.5f, 41, 3) +
           GROUND.left_roll * far_left(u) * fbm(u * GROUND.left_roll_scale, 7.5f, 43, 2);
}

// How much deeper the haze lies over the far edge at column u, as a factor.
float mist_deepening(float u) {
    const GroundParams& p = GROUND;
    const float stretch = smooth(-0.1f, 0.4f, fbm(u * p.left_mist_scale, 9.5f, 45, 2));
    return 1 + p.left_mist * far_left(u) * stretch;
}

// How much of the swathe's light falls at a point (0 to 1).
float swathe_at(float u, float v) {
    const Swathe& w = SWATHE;
    const float t = clamp01((v - w.v_far) / (w.v_near - w.v_far));
    // Its edges' lobes change only from row to row: found once for a row, kept along it.
    thread_local float lobes_v = -1, lobe_left = 0, lobe_right = 0;
    if (v != lobes_v) {
        lobe_left = fbm(v * w.lobes * 3, 1.5f, 141, 3);
        lobe_right = fbm(v * w.lobes * 3, 4.5f, 143, 3);
        lobes_v = v;
    }
    const float left = lerp(w.far_left, w.near_left, t) + w.lobe_depth * (0.3f + t) * lobe_left;
    const float right = lerp(w.far_right, w.near_right, t) + w.lobe_depth * (0.3f + t) * lobe_right;
    const float soft = w.soft * (0.4f + t);
    const float across =
        smooth(left - soft, left + soft, u) * smooth(right + soft, right - soft, u);
    if (across <= 0) return 0;
    // Its near end, where the deck closes, runs in bays and tongues, no ruled line.
    const float near_end = w.v_near + w.end_wander * fbm(u * 7.0f, 8.5f, 147, 3);
    // Its far end too wanders, under the dust, so no level line of shade lies along the dust's
    // foot.
    const float far_end = w.v_far + w.far_wander * fbm(u * 9.0f, 2.5f, 145, 3);
    const float along = smooth(far_end - 0.007f, far_end + 0.010f, v) *
                        smooth(near_end + 0.025f, near_end - 0.045f, v);
    // Cloud shadows laid on the ground plane, thin and flat far off, taller nearer, more of
    // them toward the storm.
    const float cloud = cloud_shadow(on_ground(u, v), w.shadow_scale, w.shadow_stretch, 149) +
                        w.shadow_storm * (u - LIGHT.u);
    // Far off, where a shadow would thin to a ruled line, they fade and the light lies whole.
    const float shaded =
        1 - w.shadows * smooth(w.v_far + 0.03f, w.v_far + 0.08f, v) * smooth(-0.1f, 0.6f, cloud);
    return lerp(w.far_gain, w.near_gain, t) * across * along * shaded;
}

// The light through the gaps alone, before cloud shadows break it up: the swathe, and the
// patches, each an ellipse whose outer parts are pushed about by noise, so that it spreads in
// lobes and bays like light through a ragged gap, while its middle stays where it is.
float patch_opening(float u, float v) {
    float open = 0, shape = 0, far = 0, tufted_by = 1;
    for (const SunPatch& p : LIGHT_PATCHES) {
        // Along a ray of the low sun the patch's sides run toward the point under it.
        const float along_ray = p.slant * (p.u - LIGHT.u) / (p.v - TRUE_HORIZON);
        float dx = (u - p.u - along_ray * (v - p.v)) / p.half_width, dy = (v - p.v) / p.half_height;
        const float r2 = dx * dx + dy * dy;
        if (r2 * p.spread > PATCH_REACH * PATCH_REACH) continue;
        const float push = PATCH_WARP * p.warp * std::min(1.0f, std::sqrt(r2));
        const float nx = (u - p.u) * PATCH_LOBES + p.seed * 7.1f, ny = (v - p.v) * PATCH_LOBES * 3;
        dx += push * fbm(nx, ny, 101 + p.seed, 2);
        dy += push * 0.7f * fbm(nx, ny, 131 + p.seed, 2);
        const float s = gauss(GROUND.patch_spread * p.spread * (dx * dx + dy * dy));
        if (p.gain * s > open)
            open = p.gain * s, shape = s, tufted_by = p.tufts,
            far = p.far_melt *
                  lerp(NEAR_MELT, 1.0f, smooth(-FAR_MELT_FROM, -1.0f, (v - p.v) / p.half_height));
    }
    // So far out, the tears leave none of its light.
    if (shape < PATCH_LEAST) open = 0;
    if (open > 0) {
        // Torn: toward its edges the patch breaks into tongues and islands of light, each edge
        // crisp in some stretches and melting in others; its middle holds.
        const GroundPt g = on_ground(u, v);
        const float tear = ground_fbm(g, TEAR_SCALE, TEAR_SCALE, 171, 2, 0.35f);
        const float crisp = smooth(-0.3f, 0.4f, ground_fbm(g, 0.5f, 0.5f, 173, 1));
        const float w = lerp(lerp(TEAR_MELT, TEAR_CRISP, crisp), FAR_MELT, far);
        const float grain = TEAR_GRAIN * (1 - far) *
                            noise(u * SCREEN_W / TEAR_GRAIN_W, v * SCREEN_H / TEAR_GRAIN_H, 175);
        // A patch broken more deeply by them than the rest is so most toward its edges, while
        // its middle keeps a few gaps of shade.
        const float tufts =
            TEAR_TUFTS *
            lerp(1.0f, tufted_by, lerp(TUFTED_MIDDLE, 1.0f, smooth(0.9f, 0.3f, shape))) *
            ground_fbm(tufted(g), TEAR_TUFT_SCALE, TEAR_TUFT_SCALE, 179, 2, 0.35f);
        open *=
            smooth(-w, w,
                   shape - TEAR_LEVEL +
                       TEAR_DEPTH * (1 - MELT_TEARS * far) * (1.1f - shape) * tear + grain + tufts);
    }
    return std::max(open, swathe_at(u, v));
}

// How the swells of the far plain change the light at a point: a factor about 1.
// How far a swell's ends sink into the plain at u, and the row of its crest there.
std::pair<float, float> swell_crest(const GroundLine& l, float u) {
    const float ends =
        smooth(l.u0, l.u0 + LINE_END_FADE, u) * smooth(l.u1, l.u1 - LINE_END_FADE, u);
    // The crest rises and falls across the swell, highest in its middle.
    const float hump = 4 * (u - l.u0) * (l.u1 - u) / ((l.u1 - l.u0) * (l.u1 - l.u0));
    return {ends, l.v - 1.5f * l.swell * hump + 1.6f * l.swell * fbm(u * 7.0f, 0.5f, l.seed, 3)};
}

// The swells where they cross one column: how far each has sunk there, the row of its crest,
// and how far its crest's grass glows. They change only across the view, so they are found
// once a column.
struct SwellAt {
    float ends, crest, broken;
};
using SwellsAt = std::array<SwellAt, GROUND_LINES.size()>;
SwellsAt swells_across(float u) {
    SwellsAt at{};
    for (std::size_t i = 0; i < GROUND_LINES.size(); ++i) {
        const GroundLine& l = GROUND_LINES[i];
        if (u < l.u0 || u > l.u1) continue;
        const auto [ends, crest] = swell_crest(l, u);
        at[i] = {ends, crest, smooth(-0.1f, 0.5f, fbm(u * 40.0f, l.seed, 7, 2))};
    }
    return at;
}

// How the mist lies over the swells at a point: thinner over a crest, thicker in the hollow
// at the foot of its near slope, as a factor on the haze.
float mist_on_swells(float u, float v, const SwellsAt& at) {
    float k = 1;
    for (std::size_t i = 0; i < GROUND_LINES.size(); ++i) {
        const GroundLine& l = GROUND_LINES[i];
        if (u < l.u0 || u > l.u1) continue;
        const float ends = at[i].ends, crest = at[i].crest;
        const float d = (v - crest) * SCREEN_H;
        const float fall = l.fall * SCREEN_H;
        const float on_crest = gauss((d + 1.0f) * (d + 1.0f) / (fall * fall));
        const float h = (d - MIST_HOLLOW * fall) / (1.2f * fall);
        k *= 1 + ends * (MIST_POOL * gauss(h * h) - MIST_CREST * on_crest);
    }
    return k;
}

float swells_at(float u, float v, const SwellsAt& at) {
    float k = 1;
    for (std::size_t i = 0; i < GROUND_LINES.size(); ++i) {
        const GroundLine& l = GROUND_LINES[i];
        if (u < l.u0 || u > l.u1) continue;
        const auto [ends, crest, broken] = at[i];
        const float d = (v - crest) * SCREEN_H;  // pixels below the crest
        const float fall = l.fall * SCREEN_H;
        // Soft on both sides: a few pixels into the crest, then the slope's shade fading down;
        // the crest's grass glows only here and there.
        const float below = smooth(-2.0f, 3.0f, d) * std::exp(-std::max(d, 0.0f) / fall);
        const float rim = gauss((d + 1.5f) * (d + 1.5f) / 6.0f) * broken;
        k *= 1 + ends * SWELL_STRENGTH * (l.rim * rim - l.shade * below);
    }
    return k;
}

// Short, irregular dashes of lighter and darker tone: far grass seen as broken strokes.
float dashes_at(int x, int y, float near) {
    const auto layer = [&](DashSize s, float seed) {
        const float lit = smooth(0.2f, 0.55f, noise(x / s.w, y / s.h, seed));
        const float dull = smooth(0.25f, 0.6f, noise(x / s.w + 41.3f, y / s.h + 17.9f, seed + 1));
        return lit - 0.8f * dull;
    };
    // Under the dashes, a fine upright grain: stems, which water never shows.
    const float grain = noise(x / GRAIN.w, y / GRAIN.h, 95);
    return lerp(layer(FAR_DASH, 91), layer(NEAR_DASH, 93), near) + GRAIN_SHARE * grain;
}

// The sun on the ground, given the light through the gaps there.
float sunlight_through(float u, float v, float opening) {
    // Where the clouds' gaps let the sun through: a field of cloud shadow laid on the ground
    // plane, so that it foreshortens with distance, pushed open around each patch.
    const GroundParams& q = GROUND;
    const GroundPt g = on_ground(u, v);
    // Far off, where a shadow would thin into a streak a few rows tall, it fades to its mean.
    const float clouds = cloud_shadow(g, q.shadow_scale, q.shadow_stretch, 151);
    // Under the heavy storm on the right few gaps let the sun through.
    const float storm = q.storm_closing * smooth(q.storm_from + 0.16f, q.storm_to, u);
    return smooth(q.sun_from, q.sun_to, opening + q.shadow_clouds * clouds - storm);
}

}  // namespace

float sunlight_on_ground(float u, float v) {
    return sunlight_through(u, v, patch_opening(u, v));
}

void paint_ground(Canvas& cv) {
    const GroundParams& p = GROUND;
    // The far edge and the drifts of dust over it change only across the view: found once for
    // each column.
    std::vector<float> tops(W), drift(W), deeper(W);
    std::vector<RisesAt> rises(W);
    std::vector<SwellsAt> swells(W);
    std::vector<float> fills(W);
    for (int x = 0; x < W; ++x) {
        const Plain& q = PLAIN;
        const float fill_d = (u_at(x) - LIGHT.u) / q.fill_reach;
        fills[std::size_t(x)] = gauss(fill_d * fill_d) *
                                smooth(LIGHT.u + 2 * q.fill_reach, LIGHT.u + q.fill_reach, u_at(x));
        swells[std::size_t(x)] = swells_across(u_at(x));
        tops[std::size_t(x)] = top_at(u_at(x)), drift[std::size_t(x)] = dust_drift(u_at(x)),
        deeper[std::size_t(x)] = mist_deepening(u_at(x));
        for (std::size_t k = 0; k < RISES.size(); ++k)
            rises[std::size_t(x)][k] = rise_at(RISES[k], u_at(x));
    }
    const float from = p.top - 2 * (p.roll + p.left_roll) - TOP_BLEND;
    paint_rows(cv, from, 1.01f, [&](int x, int y, Col under) {
        const float u = u_at(x), v = v_at(y);
        const float top = tops[std::size_t(x)];
        // The far edge melts into the land beyond over a few rows: no ruled line.
        const float cover = smooth(top - TOP_BLEND, top + TOP_BLEND, v);
        if (cover <= 0) return under;
        // The ground's texture lies on the rises: stretched on their near slopes, crowded
        // on their crests and far slopes.
        const OnRises ground = on_rises(u, v, rises[std::size_t(x)]);
        const GroundPt& g = ground.g;
        // Far off the light's contrast compresses, and it breaks into lit and dull stretches
        // a few times wider than tall, never into long ruled streaks.
        const float far = 1 - smooth(top, top + p.far_reach, v);
        const float opening = patch_opening(u, v);
        float sun = sunlight_through(u, v, opening);
        if (far > 0) {
            const float soft = smooth(p.sun_from, p.sun_to, opening);
            const float broken =
                1 -
                p.far_break * smooth(-0.15f, 0.3f, fbm(float(x) / 220.0f, float(y) / 26.0f, 67, 3));
            sun = lerp(sun, soft * broken, far * p.far_compress);
        }
        // The storm's shadow: lifted under the opening by light from the open sky, deepening
        // beyond it toward the sides, and toward the foreground.
        // The storm is heaviest on the right, thinning on the left.
        const float beyond =
            std::max({(p.open_left - u) * p.left_thinning, u - p.open_right, 0.0f}) / p.side_reach;
        const float inside = smooth(p.open_left - 0.08f, p.open_left + 0.12f, u) *
                             smooth(p.open_right + 0.08f, p.open_right - 0.12f, u);
        const float near = smooth(p.near_from, 1.0f, v);
        const float shadow = (1 + p.open_lift * inside * (1 - near)) *
                             (1 - p.side_shadow * std::min(beyond * beyond, 1.0f)) *
                             (1 - p.near_shadow * near) *
                             (1 - p.root_dark * smooth(p.root_from, 1.0f, v));
        // Under the heavy storm on the right the shade turns cool and grey.
        const Col shade = mix(p.shade, p.storm_shade, smooth(p.storm_from, p.storm_to, u)) *
                          mix(Col{1, 1, 1}, p.near_shade, near);
        // The plain's swells, its draw and its patches of other grass, fading in below the
        // far edge, where the dust and the far swells take over.
        const Plain& q = PLAIN;
        // Under the tall near grass, which takes its colour from the ground, they fade out.
        const float shows =
            smooth(top + q.from, top + 3 * q.from, v) * smooth(q.to, q.to - 0.1f, v);
        const PlainAt at = shows > 0 ? plain_at(x, y) : PlainAt{};
        // A patch of sun lying across a swell climbs its crest and leaves its hollow in shade,
        // so its edge bends with the ground.
        sun = clamp01(sun + SUN_ON_RISE * shows * at.rise * smooth(0.0f, 0.3f, sun) *
                                smooth(1.0f, 0.6f, sun) * smooth(top, top + FAR_RISES, v));
        const float fill = fills[std::size_t(x)] * smooth(q.fill_from, q.fill_full, v) *
                           smooth(q.fill_to, q.fill_full, v);
        // A slope facing the low sun takes more of it, one facing the viewer less; the shade,
        // lit from the whole sky, changes less.
        // The edges of the patches of sun keep their own light: only where the sun lies full
        // does the slope change it.
        const float facing = ground.slope / SUN_SLOPE;
        const float on_slope =
            lerp(1.0f, std::clamp(1 - facing, SLOPE_LEAST, SLOPE_MOST), smooth(0.7f, 0.95f, sun));
        Col c = mix((shade * shadow) * (1 - SKY_SLOPE * std::clamp(facing, -1.0f, 1.0f)) +
                        q.sky_fill * fill,
                    p.sunlit * on_slope, sun);
        // On a crest seen end on against the light the grass glows, here and there.
        if (ground.crowd > CREST_CROWD)
            c = c * (1 + CREST_GLOW * smooth(CREST_CROWD, CREST_FULL, ground.crowd) *
                             smooth(-0.2f, 0.5f, fbm(u * CREST_BREAKS, 3.5f, 197, 2)));
        // Grass texture in perspective: broad swaths combed by the wind, fine rows of heads.
        // Just under the far edge, in the haze, they melt into flat ground's smooth value.
        // The broad swaths, lying across the rises, are left as they fall on the level plain;
        // the fine rows crowd on a crest.
        const auto texture = [&](const GroundPt& broad, const GroundPt& fine) {
            return std::pair{ground_fbm(broad, p.swath_scale, p.swath_scale * 2.5f, 43, 4),
                             ground_fbm(fine, p.stria_scale * 0.25f, p.stria_scale, 47, 4)};
        };
        const float tufts = smooth(top + TUFT_FROM, top + 2 * TUFT_FROM, v);
        const GroundPt& level = ground.level;
        auto [swath, stria] = tufts > 0 ? texture(tufted(level), tufted(g)) : texture(level, g);
        if (tufts > 0 && tufts < 1) {
            const auto [flat_swath, flat_stria] = texture(level, g);
            swath = lerp(flat_swath, swath, tufts), stria = lerp(flat_stria, stria, tufts);
        }
        // Near the horizon the rows of heads blur into smooth value.
        const float rows = smooth(top + 0.02f, top + 0.08f, v);
        float rise = 0, soft = 1;
        if (shows > 0) {
            rise = shows * at.rise;
            const float dx = (g.x - at.bed) / q.draw_width;
            // Far off, where it would narrow to a ruled line, it fades into the plain; nearer,
            // it has run out of the rise it drains.
            const float course = shows * smooth(q.draw_far, 0.7f * q.draw_far, g.z) *
                                 smooth(q.draw_near, q.draw_near + 2.0f, g.z);
            const float draw = course > 0 && std::abs(dx) < 4 ? course * gauss(dx * dx) : 0.0f;
            // The far bank lies on the side away from the middle of the view.
            const float beyond = (dx * (at.bed < 0 ? -1.0f : 1.0f) - q.lip_at) / q.lip_width;
            const float lip =
                course > 0 && std::abs(beyond) < 4 ? course * gauss(beyond * beyond) : 0.0f;
            const Col tint = mix(Col{1, 1, 1}, mix(q.olive, q.copper, at.kind),
                                 shows * q.patch_share * std::abs(2 * at.kind - 1));
            c = c * tint *
                ((1 + q.swell_value * rise) * (1 - q.draw_depth * draw) *
                 (1 + q.lip_light * lip * (0.4f + 0.6f * sun)));
            soft = 1 - q.draw_soft * draw;
        }
        // In the sun the combed swaths show more, the light catching some and not others.
        // Far off, where their tufts crowd together, the swaths' light and shade compress.
        const float swaths = lerp(TUFT_FAR, 1.0f, smooth(top + 0.04f, top + 0.14f, v));
        c = c * (1 + (p.swath_depth + p.swath_sunlit * sun) * swaths * swath * soft) *
            (1 + p.stria_depth * (1 + q.swell_grain * rise) * stria * rows * soft);
        // Far off: a few low swells, and the grass seen as short broken dashes.
        if (v < top + p.dash_reach) {
            c = c * swells_at(u, v, swells[std::size_t(x)]);
            const float dash_fade = smooth(top, top + 0.025f, v) *
                                    smooth(top + p.dash_reach, top + 0.6f * p.dash_reach, v);
            c = c * (1 + p.dash_depth * dash_fade * dashes_at(x, y, 1 - far));
        }
        // Haze and dust swallow the far field, in drifts thicker in some places than others,
        // and a thinner veil of it lies further toward the viewer.
        // The drifts are the ones that lie along the feet of the mesas beyond; between them
        // the far edge shows through clearer.
        const float drifts = drift[std::size_t(x)];
        const float depth =
            p.haze_depth * lerp(p.drift_min, p.drift_max, drifts) * deeper[std::size_t(x)];
        const float dv = v - top;
        // It pools in the swells' hollows and thins over their crests.
        const float lie =
            v < top + p.dash_reach ? mist_on_swells(u, v, swells[std::size_t(x)]) : 1.0f;
        const float haze =
            clamp01(lie * std::max(std::exp(-dv / depth) * lerp(p.edge_haze_min, p.haze, drifts) *
                                       (1 - p.edge_near_clear * smooth(p.lean_from, p.lean_to, u)),
                                   std::exp(-dv / p.haze_tail_depth) * p.haze_tail));
        auto [layered, glow] = edge_dust(x, dv * SCREEN_H, drifts);
        layered = clamp01(layered * lie);
        c = mix(c, dust_at(u, v), 1 - (1 - EDGE_BASE * haze) * (1 - layered)) + LIGHT.sun * glow;
        return mix(under, c, cover);
    });
}

}  // namespace morrowfen::art
