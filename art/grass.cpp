// The grass: short strokes over the middle prairie that grow with nearness, a band of taller
// tussocks bridging to the foreground, then the tall foreground grass in big clumps toward the
// sides with a lower gap between, seen against the light: dark stems, their edges and seed
// heads translucent gold where the sun behind them comes through. Every blade takes its
// colour from the ground it grows from.
#include <algorithm>
#include <array>
#include <numeric>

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
    // Nearer, seen against the light, tips in the shade turn darker than their ground and
    // those in the sun brighter, over these depths (0 far to 1 near) of the field:
    float contrast_from, contrast_full;
    float shade_tip, sun_tip;
    float near_root;    // their roots darker, to this share of the ground,
    float near_spread;  // and their tones further apart, by this share
    float hues;         // how far the shaded ones take the near grass's hues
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
    .contrast_from = 0.12f,
    .contrast_full = 0.45f,
    .shade_tip = 0.80f,
    .sun_tip = 1.45f,
    .near_root = 0.42f,
    .near_spread = 0.8f,
    .hues = 0.25f,
    .alpha = 0.85f,
    .seed = 6412,
};

// Taller grass in clumps between the fine midfield and the foreground, so that the scale of
// the blades grows steadily toward the viewer instead of jumping.
struct BridgeGrass {
    int count;
    float top, bottom;              // rows the roots lie in
    float far_length, near_length;  // in pixels
    float far_width, near_width;
    float clump_scale;  // clumps, cycles per screen width
    float sparse;       // the share of blades left out between clumps
    float lean, lean_spread;
    float head_share;  // blades carrying a small seed head
    float far_head, near_head;
    float glow;                // how far their heads light up against the sun
    float root_shade;          // their roots against the ground,
    float shade_tip, sun_tip;  // their tips in the shade and in a patch of sun
    float sun_gold;            // and the gold the sun adds coming through them
    std::uint64_t seed;
};

constexpr BridgeGrass BRIDGE{
    .count = 30000,
    .top = 0.655f,
    .bottom = 0.80f,
    .far_length = 40.0f,
    .near_length = 130.0f,
    .far_width = 1.5f,
    .near_width = 3.2f,
    .clump_scale = 30.0f,
    .sparse = 0.8f,
    .lean = 0.10f,
    .lean_spread = 0.35f,
    .head_share = 0.3f,
    .far_head = 0.45f,
    .near_head = 0.9f,
    .glow = 0.8f,
    .root_shade = 0.32f,
    .shade_tip = 0.78f,
    .sun_tip = 1.45f,
    .sun_gold = 0.25f,
    .seed = 6414,
};

// The kinds of seed head.
enum class Head { none, spike, plume, panicle, sparse };

// A head's hairs and branches spring from at most this many pixels of stem, per unit of its
// size and of the share of the stem they would take.
constexpr float PLUME_SPAN = 70.0f;

// The most an upright spike leans from the vertical, and the least and most a bent one hangs
// from it, radians.
constexpr float SPIKE_LEAN = 0.75f, HANG_LEAST = 1.95f, HANG_MOST = 2.6f;
// Below a spike its stem is lit through for this share of the spike's length, but never from
// lower than this share of the stem.
constexpr float NECK_SHARE = 0.6f, NECK_FROM = 0.6f;

// How far their shapes vary, so that no two read as stamped from one mould.
struct HeadShapes {
    float nodding;             // the share of spikes bent over under their weight,
    float nod_min, nod_max;    // by these angles, radians
    float weeping;             // the share of plumes whose hairs hang down
    float weep_min, weep_max;  // sagging by these shares of their length,
    float weep_scatter;        // their directions this many times further apart
    float open_min, open_max;  // how far a panicle's branches spread, radians
    int branches_min, branches_max;
    float sparse;       // the share of panicles that are small and sparse, a few spikelets
    float sparse_size;  // on bare branches, this much smaller
    float tilt;         // the most a head turns from its stem's line, radians
    float plume_side;   // the share of plumes swept with the wind rather than against it
    float fan_scatter;  // how far a plume's hairs stray from its sweep, at the most
    float hidden;       // the share of heads partly hidden by a blade crossing in front
};

constexpr HeadShapes SHAPES{
    .nodding = 0.3f,
    .nod_min = 1.1f,
    .nod_max = 2.1f,
    .weeping = 0.3f,
    .weep_min = 0.55f,
    .weep_max = 0.85f,
    .weep_scatter = 1.6f,
    .open_min = 0.2f,
    .open_max = 1.7f,
    .branches_min = 3,
    .branches_max = 13,
    .sparse = 0.45f,
    .sparse_size = 0.6f,
    .tilt = 0.45f,
    .plume_side = 0.6f,
    .fan_scatter = 2.2f,
    .hidden = 0.12f,
};

struct ForegroundGrass {
    int tangle;  // the dark, soft strokes at the roots
    int blades;
    float root_top, root_bottom;   // rows the roots lie in
    float edge_wander;             // how far the far edge of the tall grass wanders
    float min_length, max_length;  // in screen heights
    float gap_thinning;            // in the gaps between clumps this share of blades is missing
    float gap_height;              // and those left grow to this share of their height
    float clump_height;            // while in the clumps they grow taller by this factor
    float min_width, max_width;    // in pixels at the root
    float lean, lean_spread;
    Col stalk;                       // the shaded lower stalks
    Col gold;                        // translucent gold where the sun comes through
    float tip_shade;                 // a blade's upper part keeps this much of its ground's colour
    float tip_glow;                  // and turns this far to gold with the sun full behind it
    float far_size, near_growth;     // blades grow toward the viewer
    float tall_share, tall_growth;   // a few stalks stand above the rest
    float far_width, near_width;     // widths grow toward the viewer by these factors
    float far_head, near_head;       // and so do the heads
    float near_blur;                 // the nearest blades are a little out of focus, in pixels
    float value_min, value_max;      // each blade's own brightness
    float near_dark;                 // the storm's shadow deepens toward the bottom
    float glint;                     // the gold along the top of a blade with the sun behind it
    float glint_share;               // the share of sunlit blades showing it
    float glint_from, glint_to;      // from this far along to the tip at the most and the least
    float face_shade;                // a stalk's face turned to the viewer, away from the sun
    float rim_share, rim;            // blades with a lit edge, nearest most, and its brightness
    float rim_widening;              // that edge is this much wider on the nearest blades
    float leaf_share;                // blades beside which a leaf arches over
    float drift_scale;               // seed heads gather in drifts, cycles per screen width
    float knot_scale;                // and within a drift in knots, cycles per screen width
    float head_sparse, head_dense;   // the chance of a head outside and inside a knot
    float head_shade;                // where little light comes through, heads are this much rarer
    float calm;                      // in the calm stretches without heads, rims and glints
                                     // are this much rarer and the grass darker by half as much
    float calm_rims;                 // and this share of the lit edges is missing
    float spike_share, plume_share;  // of the heads; the rest are open panicles
    float glow_min, glow_max;        // how far a head lights up
    float glow_low, glow_high;       // heads lower than the first row are shaded, higher than
                                     // the second stand in the light
    float deep_glow;                 // but where a streak of sun falls, it reaches them too
    std::uint64_t seed;
};

constexpr ForegroundGrass FOREGROUND{
    .tangle = 60000,
    .blades = 52000,
    .root_top = float(layout::SHEAR) - 0.045f,  // rising over the shear line, busy below it
    .root_bottom = 1.10f,
    .edge_wander = 0.05f,
    .min_length = 0.05f,
    .max_length = 0.16f,
    .gap_thinning = 0.72f,
    .gap_height = 0.5f,
    .clump_height = 1.25f,
    .min_width = 1.8f,
    .max_width = 8.0f,
    .lean = 0.08f,
    .lean_spread = 0.40f,
    .stalk = {0.040f, 0.024f, 0.012f},
    .gold = {0.68f, 0.35f, 0.066f},
    .tip_shade = 0.22f,
    .tip_glow = 0.22f,
    .far_size = 0.40f,
    .near_growth = 0.9f,
    .tall_share = 0.05f,
    .tall_growth = 1.8f,
    .far_width = 0.8f,
    .near_width = 1.6f,
    .far_head = 0.8f,
    .near_head = 2.6f,
    .near_blur = 1.2f,
    .value_min = 0.45f,
    .value_max = 1.15f,
    .near_dark = 0.36f,
    .glint = 0.75f,
    .glint_share = 0.5f,
    .glint_from = 0.62f,
    .glint_to = 0.86f,
    .face_shade = 0.82f,
    .rim_share = 0.8f,
    .rim = 1.2f,
    .rim_widening = 0.8f,
    .leaf_share = 0.14f,
    .drift_scale = 3.0f,
    .knot_scale = 11.0f,
    .head_sparse = 0.015f,
    .head_dense = 0.75f,
    .head_shade = 0.7f,
    .calm = 0.3f,
    .calm_rims = 0.6f,
    .spike_share = 0.45f,
    .plume_share = 0.30f,
    .glow_min = 0.8f,
    .glow_max = 1.25f,
    .glow_low = 0.93f,
    .glow_high = 0.76f,
    .deep_glow = 0.8f,
    .seed = 6413,
};

// A few stems taller than the rest, rooted close to the viewer and rising dark just above the
// near grass, each crowned by a head glowing against the field; no higher, so that a head of
// their size never stands among the far grass.
struct EmergentStems {
    int count;
    float root_min, root_max;  // rows the roots lie in
    float top_min, top_max;    // rows the heads reach
    float width_min, width_max;
    float head_min, head_max;
    float pool_clear;  // they keep this far, in screen widths, from the lit pools' middles
    float stem_rim;    // how bright the sunward edge of a stem,
    float stem_lit_from;  // lit from this far up
    std::uint64_t seed;
    float u_min = 0, u_max = 0;  // if given, they stand across these columns, not in the clumps
    float head_share = 1;        // the share crowned by a head
};

constexpr EmergentStems EMERGENT{
    .count = 18,
    .root_min = 0.90f,
    .root_max = 1.06f,
    .top_min = 0.68f,
    .top_max = 0.78f,
    .width_min = 3.5f,
    .width_max = 6.0f,
    .head_min = 1.2f,
    .head_max = 2.0f,
    .pool_clear = 0.06f,
    .stem_rim = 0.35f,
    .stem_lit_from = 0.25f,
    .seed = 6415,
};

// In the shaded middle of the near grass a few bare stems stand a little above the mass, each
// with its sunward edge lit, so that the dark band there is broken by thin lines of light.
constexpr EmergentStems CENTRE_STEMS{
    .count = 30,
    .root_min = 0.86f,
    .root_max = 0.95f,
    .top_min = 0.73f,
    .top_max = 0.80f,
    .width_min = 2.2f,
    .width_max = 3.6f,
    .head_min = 0.8f,
    .head_max = 1.2f,
    .pool_clear = 0.025f,
    .stem_rim = 0.3f,
    .stem_lit_from = 0.15f,
    .seed = 6421,
    .u_min = 0.36f,
    .u_max = 0.66f,
    .head_share = 0.35f,
};

// Close to the viewer the grass grows in tussocks, each a fan of blades from one crown, laid
// over one another with lighter gaps between; and nearest of all a few big stalks, dark and
// out of focus, rise from below the frame.
struct NearTussocks {
    int count;
    float from, to;                // rows their crowns lie in
    float scale_u, scale_v;        // they gather in groups, cycles per screen
    float share;                   // of the blades below `from`, this many grow in the tussocks
    float thinning;                // and of the rest, this many are left out
    float spread_min, spread_max;  // a crown's half width, screen widths
    float fan_min, fan_max;        // how far its blades fan out, radians
    float own_lean;                // each keeps this share of the usual spread of leans
    float fan_shortening;          // and the outer ones shorter, by this share a radian
    float gap_light;               // how much lighter the tangle shows in the gaps
    float fewer, wider, blur;      // toward the bottom edge fewer blades, wider and softer
    float bottom;                  // the row where that is complete
    int stalks;                    // the nearest, biggest stalks
    float stalk_root, stalk_top_min, stalk_top_max;  // rows
    float stalk_width_min, stalk_width_max;          // at the root, pixels
    float stalk_soft;                                // their blur, pixels
    float stalk_leaves;                              // the share arching over as leaves
    float stalk_edge;                                // how bright their edge to the sun
    float stalk_edge_floor;                          // and how much of it in the shade
    float stalk_warmth;                              // how far they take the warm near hue
    float stalk_lit;                                 // the share lit through toward the top
    std::uint64_t seed;
};

constexpr NearTussocks NEAR{
    .count = 110,
    .from = 0.90f,
    .to = 1.08f,
    .scale_u = 11.0f,
    .scale_v = 7.0f,
    .share = 0.75f,
    .thinning = 0.6f,
    .spread_min = 0.003f,
    .spread_max = 0.012f,
    .fan_min = 0.35f,
    .fan_max = 0.85f,
    .own_lean = 0.3f,
    .fan_shortening = 0.3f,
    .gap_light = 0.55f,
    .fewer = 0.5f,
    .wider = 1.2f,
    .blur = 3.6f,
    .bottom = 1.05f,
    .stalks = 50,
    .stalk_root = 1.06f,
    .stalk_top_min = 0.80f,
    .stalk_top_max = 0.93f,
    .stalk_width_min = 12.0f,
    .stalk_width_max = 32.0f,
    .stalk_soft = 10.0f,
    .stalk_leaves = 0.3f,
    .stalk_edge = 0.7f,
    .stalk_edge_floor = 0.2f,
    .stalk_warmth = 0.4f,
    .stalk_lit = 0.35f,
    .seed = 6416,
};

// Close in front of the tall grass, out of focus, a scatter of seed heads on soft stalks, lit
// through from behind: some big and bright, some small and dim, some gone russet.
struct NearHeads {
    int count;
    float root_min, root_max;  // rows their stalks rise from
    float top_min, top_max;    // rows the heads reach
    float size_min, size_max;
    float blur_min, blur_max;  // how far out of focus, pixels
    float glow_min, glow_max;  // how far the light comes through them, before the streaks
    float russet;              // the share gone russet
    float lift;                // the light through them in the shade, as a share of full
    float stalk_width;         // at the root, pixels
    float scatter;             // the chance one stands outside the knots of heads
    std::uint64_t seed;
};

constexpr NearHeads NEAR_HEADS{
    .count = 160,
    .root_min = 1.0f,
    .root_max = 1.07f,
    .top_min = 0.80f,
    .top_max = 0.95f,
    .size_min = 1.0f,
    .size_max = 2.8f,
    .blur_min = 1.5f,
    .blur_max = 5.0f,
    .glow_min = 0.35f,
    .glow_max = 1.1f,
    .russet = 0.12f,
    .lift = 0.3f,
    .stalk_width = 7.0f,
    .scatter = 0.06f,
    .seed = 6418,
};
// Nearest of all, so close and so far out of focus that they show only as long soft shapes:
// blades rising from below the frame, translucent and lit warm toward their tops where the sun
// comes through them, so that the shadowed band along the bottom is no dull mud. Compact soft
// heads there would float free of any stem, so none are drawn; some blades arch over instead.
struct NearGlow {
    int blades;
    float root, top_min, top_max;  // rows their roots lie below and their tips reach
    float width_min, width_max;    // at the root, pixels
    float soft_min, soft_max;      // their blur, pixels
    float alpha_min, alpha_max;
    float lit_from;            // they turn to gold from this far along
    float glow_min, glow_max;  // how bright that gold
    float shade_light;         // in the shade this share of the light still comes through
    float scatter;             // the chance one stands outside the knots of heads behind
    float arching;             // the share arching over as leaves
    std::uint64_t seed;
};

constexpr NearGlow NEAR_GLOW{
    .blades = 76,
    .root = 1.07f,
    .top_min = 0.88f,
    .top_max = 0.96f,
    .width_min = 18.0f,
    .width_max = 40.0f,
    .soft_min = 9.0f,
    .soft_max = 18.0f,
    .alpha_min = 0.45f,
    .alpha_max = 0.75f,
    .lit_from = 0.45f,
    .glow_min = 0.38f,
    .glow_max = 1.15f,
    .shade_light = 0.35f,
    .scatter = 0.15f,
    .arching = 0.3f,
    .seed = 6420,
};

// The colours of seed heads lit through, by the share of heads of each: gold, pale straw,
// deep amber and russet.
struct HeadHue {
    Col col;
    float share;
};
constexpr std::array<HeadHue, 4> LIT_HUES{{
    {.col = {0.68f, 0.35f, 0.066f}, .share = 0.45f},
    {.col = {0.62f, 0.40f, 0.12f}, .share = 0.22f},
    {.col = {0.72f, 0.34f, 0.04f}, .share = 0.2f},
    {.col = {0.56f, 0.24f, 0.02f}, .share = 0.13f},
}};

// Low in the left corner, where a streak of sun reaches down through the storm, two clumps
// stand brightly backlit against the dark grass: their blades rimmed, their heads aglow. On the
// right, under the storm, a few dimmer ones catch what light comes through.
struct LitClump {
    float u, v;    // the crown, screen fractions
    float spread;  // its half width, screen widths
    float top;     // the row its tallest blades reach
    float lean;    // radians
    int blades;
    float light;     // how much of the sun comes through it
    float blur = 0;  // how far out of focus, close to the viewer, pixels
};

constexpr std::array<LitClump, 8> LIT_CLUMPS{{
    {.u = 0.075f,
     .v = 1.01f,
     .spread = 0.018f,
     .top = 0.80f,
     .lean = -0.08f,
     .blades = 60,
     .light = 1.0f},
    {.u = 0.19f,
     .v = 1.03f,
     .spread = 0.008f,
     .top = 0.87f,
     .lean = 0.12f,
     .blades = 30,
     .light = 1.0f},
    {.u = 0.735f,
     .v = 1.02f,
     .spread = 0.012f,
     .top = 0.82f,
     .lean = -0.1f,
     .blades = 40,
     .light = 0.68f},
    {.u = 0.80f,
     .v = 1.04f,
     .spread = 0.008f,
     .top = 0.86f,
     .lean = 0.06f,
     .blades = 26,
     .light = 0.44f},
    {.u = 0.87f,
     .v = 1.03f,
     .spread = 0.010f,
     .top = 0.84f,
     .lean = -0.14f,
     .blades = 30,
     .light = 0.36f},
    // Two smaller ones further back on the right, whose rims and heads stand out against the
    // dark clumps behind and set the nearest apart from them.
    {.u = 0.685f,
     .v = 1.0f,
     .spread = 0.008f,
     .top = 0.785f,
     .lean = 0.06f,
     .blades = 22,
     .light = 0.48f},
    {.u = 0.935f,
     .v = 0.99f,
     .spread = 0.010f,
     .top = 0.775f,
     .lean = -0.12f,
     .blades = 24,
     .light = 0.36f},
    // Low in the left corner, in the storm's shadow, a few rims and heads lift the dark.
    {.u = 0.035f,
     .v = 1.05f,
     .spread = 0.02f,
     .top = 0.885f,
     .lean = 0.08f,
     .blades = 20,
     .light = 0.85f,
     .blur = 2.5f},
}};

struct LitClumpBlades {
    float fan;                   // how far they fan out, radians
    float width_min, width_max;  // at the root, pixels
    float rim;                   // how bright their edges to the sun
    float rims, glints;          // the shares with a lit edge and a lit upper part
    float heads;                 // the share carrying a head
    float head_min, head_max;
    float glow;
    std::uint64_t seed;
};

constexpr LitClumpBlades LIT_CLUMP{
    .fan = 0.75f,
    .width_min = 3.0f,
    .width_max = 9.0f,
    .rim = 1.0f,
    .rims = 0.7f,
    .glints = 0.55f,
    .heads = 0.35f,
    .head_min = 1.8f,
    .head_max = 2.8f,
    .glow = 1.0f,
    .seed = 6417,
};

// The foreground's masses: two big clumps toward the sides framing the view and a smaller
// one, with quieter, lower grass between them leading the eye into the field.
struct Clump {
    float u, half_width;  // screen widths
    float height;         // its share of the tallest grass
};

constexpr std::array<Clump, 3> CLUMPS{{
    {.u = 0.12f, .half_width = 0.10f, .height = 1.0f},
    {.u = 0.84f, .half_width = 0.085f, .height = 1.0f},
    {.u = 0.34f, .half_width = 0.045f, .height = 0.6f},
}};
constexpr float CLUMP_FLOOR = 0.2f;   // how tall and dense the grass is between the clumps
constexpr float CLUMP_WANDER = 0.3f;  // and how much that wanders
// Out of the wings the grass's top edge dips here and there, so it never reads as a hedge:
// cycles a width, and the most it lowers the blades there.
constexpr float DIP_SCALE = 22.0f, DIP_DEPTH = 0.45f;

// Along the width the foreground grows in a rhythm of its own: stands that rise higher against
// the field beyond, lower stretches between, thinner there, so that the farther rows of near
// grass open and the field shows through.
struct Stands {
    float scale;                 // cycles a width
    float seed;                  // of its noise
    float tall_from, tall_full;  // the rhythm's values over which a stand rises
    float growth;                // its blades grow taller by up to this share
    float middle_growth;         // under the open middle, where the pools show, only this share,
    float wing_growth;           // and in the wings, already tall, this share
    float low_from, low_full;    // the values over which a stretch lowers
    float lowering;              // its blades shorter by up to this share
    float thinning;              // and up to this share of its farther blades missing,
    float open_to;               // the gap reaching from the tall grass's far edge to this row
};

constexpr Stands STANDS{
    .scale = 6.5f,
    .seed = 6419,
    .tall_from = 0.05f,
    .tall_full = 0.40f,
    .growth = 0.6f,
    .middle_growth = 0.25f,
    .wing_growth = 0.0f,
    .low_from = 0.0f,
    .low_full = 0.35f,
    .lowering = 0.45f,
    .thinning = 0.6f,
    .open_to = 0.95f,
};

// Toward the sides the near grass stands taller than in the middle, framing the lit field like
// wings: its top edge rises in tufts of different heights, the nearer over the farther, while
// the middle stays low and the lit pools show clear above it.
struct Wings {
    float left_full, left_end;     // the left wing full out to one column, gone by the other
    float right_end, right_full;   // the right one rising from one column to full at the other
    float lift;                    // the near blades there grow taller by up to this share,
    float from, full;              // the more the nearer their roots, over these rows
    float tuft_scale, tuft_depth;  // in tufts, cycles a width, varying by this share
    float upright;                 // the tussocks there fan out by this share less
    float heads;                   // the blades carry heads this much more often
    float crest;                   // and the highest catch this much more of the light
    // Under the storm, rising over these columns, the right wing is dimmer:
    float storm_from, storm_full;
    float storm_crest;            // its highest heads keep this share of that extra light,
    float storm_glow;             // all its heads this share of their glow,
    float storm_rims, storm_rim;  // and this share of them are lit along the sunward edge, so far
    float storm_layers;           // its farther blades show lighter by up to this share,
    float storm_near;             // the nearest darker by this share,
    float storm_patches;          // it grows in lighter and darker patches, by this share,
    float patch_scale;            // cycles a width,
    float storm_edges;            // and only this share of its blades have lit edges
    // There it grows in clumps with lower stretches between, so it is no even dark mass:
    float storm_clumps;    // cycles a width,
    float storm_lowering;  // a stretch's blades shorter by up to this share
    float storm_thinning;  // and up to this share of them missing, down to
    float storm_open;      // this row,
    float storm_tips;      // while a clump's highest tips catch the light, this share
};

constexpr Wings WINGS{
    .left_full = 0.17f,
    .left_end = 0.33f,
    .right_end = 0.75f,
    .right_full = 0.88f,
    .lift = 1.1f,
    .from = 0.84f,
    .full = 0.96f,
    .tuft_scale = 14.0f,
    .tuft_depth = 0.85f,
    .upright = 0.5f,
    .heads = 2.5f,
    .crest = 0.8f,
    .storm_from = 0.62f,
    .storm_full = 0.80f,
    .storm_crest = 0.35f,
    .storm_glow = 0.95f,
    .storm_rims = 0.3f,
    .storm_rim = 0.55f,
    .storm_layers = 0.5f,
    .storm_near = 0.35f,
    .storm_patches = 0.75f,
    .patch_scale = 8.0f,
    .storm_edges = 0.4f,
    .storm_clumps = 18.0f,
    .storm_lowering = 0.5f,
    .storm_thinning = 0.65f,
    .storm_open = 0.97f,
    .storm_tips = 0.8f,
};

// Under the storm the right wing stands in tiers: the nearest clumps big and dark, a soft
// rim of light about them, clear gaps between them, and the rows behind lighter and hazier.
struct StormDepth {
    float clumps;                  // the nearest clumps, cycles a width
    float front_from, front_full;  // the depths (0 far, 1 near) over which a blade is in front
    float gaps;                    // this share of the front blades is missing between clumps
    float growth;                  // in a clump they grow wider by this share
    float dark;                    // and darker by this share
    float rims, rim, rim_soft;     // the share with a soft lit edge, its brightness and blur
    float haze;                    // the rows behind show this much lighter
    Col haze_tint;                 // toward the ground's colour times this: warm air, not mud
    float blur;                    // and are softer by up to this many pixels
    float seed;
};

constexpr StormDepth STORM_DEPTH{
    .clumps = 16.0f,
    .front_from = 0.35f,
    .front_full = 0.6f,
    .gaps = 0.85f,
    .growth = 0.3f,
    .dark = 0.5f,
    .rims = 0.2f,
    .rim = 0.2f,
    .rim_soft = 3.0f,
    .haze = 0.15f,
    .haze_tint = {0.52f, 0.40f, 0.26f},
    .blur = 1.5f,
    .seed = 6421,
};

// The storm's shadow closes in at the bottom corners, framing the view.
struct Frame {
    float width;    // screen widths in from each side
    float from;     // the row where it begins
    float depth;    // how much darker the very corner is
    float bottom;   // and how much darker the bottom edge as a whole
    Col darkening;  // how much each channel darkens there, blue most
    // The light that comes through there, on a rim or a head lit from behind, is spared this
    // share of it, the more the brighter it is over these values: a little air in the dark.
    float spare, spare_from, spare_full;
};

constexpr Frame FRAME{.width = 0.22f,
                      .from = 0.78f,
                      .depth = 0.75f,
                      .bottom = 0.15f,
                      .darkening = {0.86f, 0.94f, 1.0f},
                      .spare = 0.55f,
                      .spare_from = 0.05f,
                      .spare_full = 0.25f};

// The near grass is warmer than the greyed field it grows from: less air between.
constexpr Col NEAR_WARMTH{1.16f, 0.95f, 0.70f};
constexpr Col OLIVE_PATCH{0.86f, 1.0f, 0.74f}, COPPER_PATCH{1.26f, 0.82f, 0.62f};
// The hues of the stalks in the storm's shadow and the share of blades of each: dull straw,
// russet, deep olive still, umber, and some turned from the light, a dark warm brown.
struct StalkHue {
    Col col;
    float share;
};
constexpr std::array<StalkHue, 5> SHADOW_HUES{{
    {.col = {0.064f, 0.043f, 0.020f}, .share = 0.18f},
    {.col = {0.076f, 0.026f, 0.010f}, .share = 0.22f},
    {.col = {0.039f, 0.039f, 0.010f}, .share = 0.36f},
    {.col = {0.034f, 0.020f, 0.010f}, .share = 0.10f},
    {.col = {0.036f, 0.024f, 0.014f}, .share = 0.14f},
}};
constexpr float HUE_PATCHES = 0.45f;     // how far the hues gather in patches rather than mix
constexpr float HUE_PATCH_SCALE = 6.0f;  // those patches, cycles a width
constexpr float TIP_TINT = 0.3f;         // how much of its hue a blade's lit upper part keeps
constexpr float TUSSOCK_MIX = 0.35f;     // how far a near tussock's blades stray from its own hue
constexpr Col HOT_RIM{1.0f, 0.56f, 0.15f};        // an edge with the sun straight behind it
constexpr Col WHITE_GOLD{1.05f, 0.80f, 0.45f};    // the brightest hairs, nearly white
constexpr Col HEAD_OCHRE{0.15f, 0.078f, 0.022f};  // a seed head's own colour in the shade
constexpr float HEAD_BLOOM = 0.06f;               // the scattered light about the brightest heads
constexpr Col NEAR_HAIR_WARMTH{1.0f, 0.74f, 0.40f};  // the hairs of the out-of-focus near heads
// Out of focus a head's colour spreads into a soft patch; kept close to pale straw, it reads as
// a head lit through rather than a stray smudge of orange: the share of its hue turned so.
constexpr Col NEAR_STRAW{0.62f, 0.44f, 0.19f};
constexpr float NEAR_STRAW_SHARE = 0.45f;
// Under the open break the cool light of the sky fills the shade of the middle grass a little,
// most just above where it sways, so that its dark band is no flat brown: the most it adds,
// and the screen widths either side of the sun's column over which it reaches.
constexpr Col SKY_FILL{0.0040f, 0.0060f, 0.0095f};
constexpr float SKY_FILL_REACH = 0.16f;
// The nearest soft blades lit through take this share of a deep amber, so that out of focus
// they glow warm rather than turn a dull olive.
constexpr Col GLOW_AMBER{0.78f, 0.30f, 0.035f};
constexpr float GLOW_AMBER_SHARE = 0.5f;
constexpr float NEAR_RIM_DIM = 0.8f;  // and their rims, kept below the encoder's pale shoulder
constexpr float GAP_SHADE = 0.45f, GAP_GOLD = 0.08f;  // the tangle seen between near tussocks
// The sunlit field beyond throws a little warm light back onto the shaded sides of the near
// blades.
constexpr Col SKY_BOUNCE{0.005f, 0.0035f, 0.0015f};
// Out of focus, a stalk's hue spreads over its whole width, so the nearest are never cool
// grey, which would read as a smear across the view: the blurred near grass and the near
// heads' stalks turn their cool hues to a dusky olive, and the big stalks nearest of all,
// which stand against the red-brown mass, take a deeper brown by this share.
constexpr Col NEAR_STALK{0.029f, 0.030f, 0.008f}, BIG_STALK{0.064f, 0.030f, 0.009f};
// How bright a head's body and hairs, and a blade's edge, glow with the sun straight through.
constexpr float BODY_GLOW = 0.55f, HAIR_GLOW = 1.55f, EDGE_GLOW = 1.6f;
constexpr float TOPS_LIGHT_SCALE = 2.6f;  // streaks of sun on the tall grass, cycles a width
constexpr float TOPS_FLOOR = 0.28f;       // the light that reaches its tops outside them
// The near grass seen straight toward the sun glows more: over this many screen widths either
// side of the sun's column, by this share.
constexpr float TOWARD_SUN = 0.4f, TOWARD_SHARE = 0.35f;
// Heads gather where the light reaches most, below the sun: within about this many screen
// widths of its column they are up to so many times more common.
constexpr float HEADS_REACH = 0.10f, HEADS_TOWARD = 0.7f;
// A blade's tip catches the light that lands this many of its lengths nearer, by this share.
constexpr float TIP_CATCH = 0.6f, TIP_CATCH_SHARE = 0.7f;
constexpr float BOW_AGAINST = 0.35f;  // the share of long blades bowing against the wind
// The light caught at a blade's tip runs down it no more than this many pixels: on the
// longest, leaning blades a share of their length would draw a long, straight lit rod. Out of
// focus it shortens further, by this share for each pixel of blur, as its light spreads thin.
constexpr float TIP_LIGHT_PX = 90.0f, TIP_LIGHT_BLUR = 0.3f;

// A long blade is never quite straight: from a uniform pick, a bow of at least `least` and at
// most `most` of its length, most of them bowing with the wind.
// Each blade draws its chances from a seed of its own, so that a change to one chance
// leaves every other blade where it was.
Rng blade_rng(std::uint64_t seed, std::uint64_t index) {
    Rng mixer(seed ^ (index * 0xd1b54a32d192ed03ull));
    return Rng(mixer.next());
}

float bow_of(float pick, float least, float most) {
    if (pick < BOW_AGAINST) return -lerp(least, most, pick / BOW_AGAINST);
    return lerp(least, most, (pick - BOW_AGAINST) / (1 - BOW_AGAINST));
}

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

// A leaf rising from `root` and arching over to droop on one side (`out` is +1 or -1).
Blade arching_leaf(Pt root, float length, float out, float width, Col root_col, Col tip_col,
                   float soft) {
    return {.root = root,
            .bend = {root.x + out * length * 0.45f, root.y - length * 0.95f},
            .tip = {root.x + out * length * 1.0f, root.y - length * 0.35f},
            .root_width = width,
            .tip_width = 0.8f,
            .root_col = root_col,
            .tip_col = tip_col,
            .alpha = 0.95f,
            .soft = soft};
}

// The part of a blade from t to its tip, as a blade of its own (a quadratic curve's end is
// one too), narrowed by `narrow`, its colour running from `from` to `to`.
Blade tip_part(const Blade& b, float t, float narrow, Col from, Col to, float alpha) {
    return {.root = along(b, t),
            .bend = {lerp(b.bend.x, b.tip.x, t), lerp(b.bend.y, b.tip.y, t)},
            .tip = b.tip,
            .root_width = lerp(b.root_width, b.tip_width, t) * narrow,
            .tip_width = b.tip_width * narrow,
            .root_col = from,
            .tip_col = to,
            .alpha = alpha,
            .soft = b.soft};
}

// Where along a blade its lit tip begins: at `t`, or nearer the tip on a long blade.
float lit_tip_from(const Blade& b, float t) {
    const float length = std::hypot(b.tip.x - b.root.x, b.tip.y - b.root.y) + 1;
    return std::max(t, 1 - TIP_LIGHT_PX / ((1 + TIP_LIGHT_BLUR * b.soft) * length));
}

// The column's share of the view under the break's opening, where the grass gets more light.
float under_opening(float u) {
    return smooth(0.12f, 0.35f, u) * smooth(0.92f, 0.70f, u);
}

// The sun on a blade's upper part: the light falling toward the viewer through a gap reaches
// the ground a little nearer than the tops it passes, so tips just beyond a lit patch catch it.
// `at_root` is the sun on the ground at the root, where it is known already.
float sun_on_tip(float u, float v, float length_px, float at_root) {
    const float below = TIP_CATCH * length_px / float(SCREEN_H);
    return std::max(at_root, TIP_CATCH_SHARE * sunlight_on_ground(u, v + below));
}
float sun_on_tip(float u, float v, float length_px) {
    return sun_on_tip(u, v, length_px, sunlight_on_ground(u, v));
}

// How much of the low sun reaches the tops of the tall grass (0 to 1): the foreground lies in
// the storm's shadow, but through its gaps broad streaks of light catch the highest heads,
// most of them under the opening, so that they glow against the dark stems.
float sun_on_tops(float u, float v) {
    const float streaks = smooth(-0.15f, 0.4f, fbm(u * TOPS_LIGHT_SCALE, v * 3.0f, 79, 3));
    const float field = sunlight_on_ground(u, 0.80f);
    return clamp01(TOPS_FLOOR + (1 - TOPS_FLOOR) *
                                    std::max(streaks * (0.35f + 0.65f * under_opening(u)), field));
}

// How strongly the sun comes through the near grass at (u, v) (0 to 1): the streaks of light
// on its tops, and more of it looking straight toward the sun.
float contre_jour(float u, float v) {
    const float d = (u - LIGHT.u) / TOWARD_SUN;
    return sun_on_tops(u, v) * (1 - TOWARD_SHARE + TOWARD_SHARE * gauss(d * d));
}

// A thin line of light along one edge of a blade (side +1 for its right edge, -1 for its left,
// 0 along its middle), fading to nothing toward the shaded root.
Blade rim(const Blade& b, float side, Col lit, float alpha) {
    const float shift = side * std::max(0.0f, b.root_width * 0.5f - 0.8f);
    const float tip_shift = side * std::max(0.0f, b.tip_width * 0.5f - 0.4f);
    return {.root = {b.root.x + shift, b.root.y},
            .bend = {b.bend.x + 0.5f * (shift + tip_shift), b.bend.y},
            .tip = {b.tip.x + tip_shift, b.tip.y},
            .root_width = 1.1f,
            .tip_width = 0.6f,
            .root_col = lit * 0.1f,
            .tip_col = lit,
            .alpha = alpha};
}

// A stalk's hue in the shade, from a uniform pick mixed with the patches the hues gather in.
Col stalk_hue(float pick, float u, float v) {
    const float patch = 0.5f + 0.5f * fbm(u * HUE_PATCH_SCALE, v * HUE_PATCH_SCALE, 97, 2);
    float at = clamp01(lerp(pick, patch, HUE_PATCHES));
    for (const StalkHue& h : SHADOW_HUES) {
        if (at < h.share) return h.col;
        at -= h.share;
    }
    return SHADOW_HUES.back().col;
}

// A shadow hue seen out of focus by `blur` (0 sharp to 1): the cooler it is, its blue nearer
// its red, the further it turns to the warm near olive.
Col blurred_hue(Col hue, float blur) {
    return mix(hue, NEAR_STALK, blur * smooth(0.5f, 0.85f, hue.b / hue.r));
}

// A lit seed head's colour, from a uniform pick.
Col lit_hue(float pick) {
    for (const HeadHue& h : LIT_HUES) {
        if (pick < h.share) return h.col;
        pick -= h.share;
    }
    return LIT_HUES.front().col;
}

// A shadow hue against the mean of them all, so that a field of mixed hues keeps its colour.
Col hue_against_mean(Col hue) {
    static const Col mean = [] {
        Col m{0, 0, 0};
        for (const StalkHue& h : SHADOW_HUES) m = m + h.col * (h.share / luma(h.col));
        return m;
    }();
    const float k = 1 / luma(hue);
    return {hue.r * k / mean.r, hue.g * k / mean.g, hue.b * k / mean.b};
}

// How much of the sky's cool fill reaches the shaded grass at (u, v), 0 to 1.
float sky_fill(float u, float v) {
    const float d = (u - LIGHT.u) / SKY_FILL_REACH;
    return gauss(d * d) * smooth(0.67f, 0.6f, u) * smooth(0.88f, 0.82f, v);
}

// How tall and dense the foreground grass grows at column u (0 to 1).
float clumping(float u, float seed) {
    float m = 0;
    for (const Clump& c : CLUMPS) {
        const float d = (u - c.u) / c.half_width;
        m = std::max(m, c.height * gauss(d * d));
    }
    return clamp01(CLUMP_FLOOR + (1 - CLUMP_FLOOR) * m +
                   CLUMP_WANDER * fbm(u * 9.0f, 0.7f, seed, 3));
}

// How thickly the seed heads of the near grass gather at (u, v), 0 in the calm stretches
// between their knots to 1: broad drifts, and within them knots of many heads.
float heads_gather(float u, float v) {
    const ForegroundGrass& p = FOREGROUND;
    const float drift =
        smooth(-0.05f, 0.45f, fbm(u * p.drift_scale, v * 4.0f, float(p.seed) + 2, 3));
    const float knots =
        smooth(0.0f, 0.5f, fbm(u * p.knot_scale, v * p.knot_scale * 1.3f, float(p.seed) + 11, 2));
    return drift * knots;
}

// How far the column u lies in one of the wings (0 in the middle to 1), tufted.
float wing(float u) {
    const Wings& w = WINGS;
    const float side =
        std::max(smooth(w.left_end, w.left_full, u), smooth(w.right_end, w.right_full, u));
    const float tufts = smooth(-0.5f, 0.5f, fbm(u * w.tuft_scale, 4.5f, 83, 2));
    return side * (1 - w.tuft_depth + w.tuft_depth * tufts);
}

// The foreground's rhythm at column u: how far a stand rises there (0 to 1) and how far a
// lower stretch sinks (0 to 1); at most one of them is above 0.
struct Rhythm {
    float tall, low;
};
Rhythm rhythm(float u) {
    const Stands& s = STANDS;
    const float f = fbm(u * s.scale, 9.5f, s.seed, 3);
    const float middle = smooth(0.33f, 0.40f, u) * smooth(0.62f, 0.55f, u);
    return {smooth(s.tall_from, s.tall_full, f) * lerp(1.0f, s.middle_growth, middle) *
                lerp(1.0f, s.wing_growth, wing(u)),
            smooth(s.low_from, s.low_full, -f)};
}

// How far the column u lies in a lower stretch between the clumps under the storm (0 to 1).
float storm_stretch(float u) {
    const Wings& w = WINGS;
    return smooth(w.storm_from, w.storm_full, u) *
           smooth(-0.05f, 0.35f, fbm(u * w.storm_clumps, 7.5f, 89, 2));
}

// How thickly the near tussocks gather at (u, v), 0 in the gaps between them to 1.
float tussock_field(float u, float v) {
    const NearTussocks& t = NEAR;
    return smooth(-0.25f, 0.45f, fbm(u * t.scale_u, v * t.scale_v, float(t.seed), 3));
}

// How a seed head is lit: its body, the fine hairs about it where the light comes through,
// and the faint bloom of light scattered about the brightest.
struct HeadTone {
    Col body, hair;
    float hair_alpha;
    float bloom;
    Col rim;  // the edge turned to the sun, where the light comes through thinnest
    float rim_alpha;
};

Pt rotate(Pt d, float turn) {
    const float c = std::cos(turn), s = std::sin(turn);
    return {d.x * c - d.y * s, d.x * s + d.y * c};
}

// A thin stroke from `from` along direction `dir` (unit), `l` pixels long, its end sagging
// down by `sag` of its length, so that it arcs over.
Blade hair(Pt from, Pt dir, float l, float sag, float width, Col a, Col b, float alpha) {
    const Pt end{from.x + dir.x * l, from.y + dir.y * l + sag * l};
    return {.root = from,
            .bend = {from.x + dir.x * l * 0.6f, from.y + dir.y * l * 0.6f},
            .tip = end,
            .root_width = width,
            .tip_width = std::max(0.45f, width * 0.4f),
            .root_col = a,
            .tip_col = b,
            .alpha = alpha,
            .soft = 0.4f};
}

// Where the sun stands, in painting pixels.
Pt sun_at() {
    return {x_at(LIGHT.u), y_at(LIGHT.v)};
}

// A thin bright line along the edge of a head's body that faces the sun.
Blade head_rim(const Blade& body, Pt at, const HeadTone& t) {
    const Pt s = sun_at();
    const float ex = body.tip.x - body.root.x, ey = body.tip.y - body.root.y;
    const float el = std::sqrt(ex * ex + ey * ey) + 1e-3f;
    Pt n{-ey / el, ex / el};
    if (n.x * (s.x - at.x) + n.y * (s.y - at.y) < 0) n = {-n.x, -n.y};
    const float o = body.root_width * 0.38f, ot = body.tip_width * 0.38f;
    return {.root = {body.root.x + n.x * o, body.root.y + n.y * o},
            .bend = {body.bend.x + n.x * (o + ot) * 0.5f, body.bend.y + n.y * (o + ot) * 0.5f},
            .tip = {body.tip.x + n.x * ot, body.tip.y + n.y * ot},
            .root_width = std::max(0.9f, body.root_width * 0.3f),
            .tip_width = 0.6f,
            .root_col = t.rim,
            .tip_col = t.rim * 0.8f,
            .alpha = t.rim_alpha,
            .soft = 0.3f};
}

// A spike's direction kept off the level, where a lit stroke on a dark stem that is lost in
// the mass would read as a fragment floating free: an upright one leans no further than
// SPIKE_LEAN from the vertical, a bent one hangs at least HANG_LEAST down from it, at most
// HANG_MOST.
Pt steeped(Pt dir, bool bent) {
    const float turn = std::atan2(dir.x, -dir.y), side = turn < 0 ? -1.0f : 1.0f;
    const float off = bent ? std::clamp(std::abs(turn), HANG_LEAST, HANG_MOST)
                           : std::min(std::abs(turn), SPIKE_LEAN);
    return {side * std::sin(off), -std::cos(off)};
}

// Where along a blade a head's hairs or branches begin: from `share` of the way up, but on a
// long stem from a stretch the head's own size, so a head never strings out along its stem.
float head_start(const Blade& b, float size, float share) {
    const float stem = std::hypot(b.tip.x - b.root.x, b.tip.y - b.root.y) + 1;
    return std::max(share, 1 - size * PLUME_SPAN * (1 - share) / stem);
}

// Seed heads at the tip of a blade: a slender bristling spike, a feathery plume swept by the
// wind, or an open panicle of fine branches hung with spikelets. `size` scales them; `nodding`
// is the share of spikes bent over.
void add_head(std::vector<Blade>& out, const Blade& b, Head kind, float size, const HeadTone& t,
              Rng& rng, float nodding = SHAPES.nodding) {
    const Pt tip = b.tip, before = along(b, 0.9f);
    const float dx = tip.x - before.x, dy = tip.y - before.y;
    const float len = std::sqrt(dx * dx + dy * dy) + 1e-3f;
    // Along the stem, toward the tip, each head turned its own way from it.
    const Pt ax = rotate({dx / len, dy / len}, rng.uniform(-SHAPES.tilt, SHAPES.tilt));
    if (kind != Head::none && t.bloom > 0) {
        const float r = size * 15;
        // Round about the head whatever the stem's length.
        out.push_back({.root = {tip.x - ax.x * r * 0.5f, tip.y - ax.y * r * 0.5f},
                       .bend = {tip.x - ax.x * r * 0.2f, tip.y - ax.y * r * 0.2f},
                       .tip = {tip.x + ax.x * r * 0.25f, tip.y + ax.y * r * 0.25f},
                       .root_width = r,
                       .tip_width = r * 0.6f,
                       .root_col = t.hair,
                       .tip_col = t.hair,
                       .alpha = t.bloom,
                       .soft = r * 0.5f});
    }
    switch (kind) {
        case Head::none:
            return;
        case Head::sparse:
            size *= SHAPES.sparse_size;
            [[fallthrough]];
        case Head::spike: {
            // A slender spike carried on from the stem's end, some upright, some nodding, a
            // little darker in its heart, its bristles and awns catching the light all round it
            // and its edge toward the sun lit where the light comes through thinnest.
            const float l = size * rng.uniform(20, 64);
            const float w = size * rng.uniform(1.2f, 2.8f) * std::sqrt(l / (size * 40));
            // Some bend right over from the stem's end and hang, heavy with seed.
            const float away = ax.x < 0 ? -1.0f : 1.0f;
            const bool bent = rng.chance(nodding);
            const float nod =
                (bent ? rng.uniform(SHAPES.nod_min, SHAPES.nod_max) : rng.uniform(-0.25f, 0.75f)) *
                away;
            const Pt dir = steeped(rotate(ax, nod), bent);
            const float carried = bent ? 0.0f : rng.uniform(0.0f, 0.6f);
            // Its base lies on the stem whichever way it turns: an upright one runs on down the
            // stem's own line, a bent one springs from the stem's end, so none floats beside it.
            const Pt stem{dx / len, dy / len};
            const float back = bent ? 0.0f : l * (1 - carried);
            const Pt a{tip.x - stem.x * back, tip.y - stem.y * back};
            const Pt e{a.x + dir.x * l,
                       a.y + dir.y * l + std::min(std::abs(nod), 0.75f) * 0.25f * l};
            const float curl = rng.uniform(-0.18f, 0.18f) * l;
            // A bent head arcs over: its curve first carries on the way the stem grew.
            const Pt m = bent ? Pt{a.x + stem.x * l * 0.45f + curl * 0.3f, a.y + stem.y * l * 0.45f}
                              : Pt{lerp(a.x, e.x, 0.45f) + curl, lerp(a.y, e.y, 0.45f)};
            const Blade core{.root = a,
                             .bend = m,
                             .tip = e,
                             .root_width = w,
                             .tip_width = w * rng.uniform(0.2f, 0.5f),
                             .root_col = t.body * 0.8f,
                             .tip_col = t.body,
                             .alpha = 0.95f,
                             .soft = 0.5f};
            out.push_back({.root = a,
                           .bend = m,
                           .tip = e,
                           .root_width = w * 1.3f,
                           .tip_width = w * 0.5f,
                           .root_col = t.hair,
                           .tip_col = t.hair,
                           .alpha = t.hair_alpha * 0.3f,
                           .soft = 1.2f + w * 0.4f});
            // The light that comes through a head comes through the top of its stem too, so
            // the head stands on a stem that shows, not on nothing.
            const float stem_px = std::hypot(tip.x - b.root.x, tip.y - b.root.y) + 1;
            const float neck = std::max(NECK_FROM, 1 - (back + NECK_SHARE * l) / stem_px);
            out.push_back(
                tip_part(b, neck, 1.0f, mix(b.root_col, b.tip_col, neck), t.body * 0.8f, 0.9f));
            out.push_back(core);
            out.push_back(head_rim(core, tip, t));
            const int awns = 2 + int(rng.uniform(0, 7));
            for (int k = 0; k < awns; ++k) {
                const Pt from = along(core, rng.uniform(0.1f, 1.0f));
                const float side = rng.chance(0.5f) ? 1.0f : -1.0f;
                const Pt d = rotate(dir, side * rng.uniform(0.2f, 0.6f));
                out.push_back(hair(from, d, size * rng.uniform(8, 22), 0, 0.8f, t.hair * 0.8f,
                                   t.hair, t.hair_alpha));
            }
            return;
        }
        case Head::plume: {
            // Fine hairs swept to one side by the wind, drooping as they go: translucent, so
            // brightest where they cross. Some plumes are thin wisps, some full and heavy.
            // The hairs lengthen toward the tip, each arching its own way, a few blown back.
            const int n = 5 + int(rng.uniform(0, 15));
            const float side = rng.chance(SHAPES.plume_side) ? 1.0f : -1.0f;
            const float sweep = rng.uniform(0.05f, 1.1f), reach = rng.uniform(0.45f, 1.5f);
            // A weeping plume's hairs hang every way from its top, finer, not as one swept fan.
            const bool weeping = rng.chance(SHAPES.weeping);
            const float droop =
                weeping ? rng.uniform(SHAPES.weep_min, SHAPES.weep_max) : rng.uniform(0.05f, 0.45f);
            // Some fans are loose, their hairs straying every way, some tight.
            const float scatter =
                weeping ? SHAPES.weep_scatter : rng.uniform(0.6f, SHAPES.fan_scatter);
            const float start = head_start(b, size, rng.uniform(0.76f, 0.9f));
            for (int k = 0; k < n; ++k) {
                const float at = rng.uniform(start, 1.0f);
                const Pt from = along(b, at);
                const float own = rng.chance(0.2f) ? -side : side;
                const Pt d = rotate(ax, own * (sweep + scatter * rng.uniform(-0.35f, 0.45f)));
                const float toward_tip = (at - start) / (1 - start);
                const float l = size * reach * lerp(14, 46, toward_tip) * rng.uniform(0.7f, 1.2f);
                // The longer hairs toward the tip hang the most, so a plume tapers as it droops.
                out.push_back(hair(
                    from, d, l, droop * lerp(0.45f, 1.25f, toward_tip) + rng.uniform(0.0f, 0.25f),
                    size * rng.uniform(0.8f, 1.4f) / std::max(1.0f, scatter), t.body,
                    t.hair * rng.uniform(0.85f, 1.15f), t.hair_alpha * 0.75f));
            }
            // The sun catches the outer hairs of the fullest, brightest.
            if (n > 9) {
                const Pt from = along(b, lerp(start, 1.0f, 0.7f));
                out.push_back(hair(from, rotate(ax, side * sweep * 0.7f), size * reach * 30,
                                   droop + 0.1f, size * 0.9f, t.rim * 0.5f, t.rim, t.rim_alpha));
            }
            return;
        }
        case Head::panicle: {
            // Branches spreading from the tip, each hung with a few small spikelets: some
            // panicles narrow and upright, some wide open, some nodding under their weight.
            // A sparse one carries a few bare branches, a spikelet or two at their ends.
            const bool sparse = kind == Head::sparse;
            const float open = rng.uniform(SHAPES.open_min, SHAPES.open_max);
            const int n =
                sparse ? 2 + int(rng.uniform(0, 4))
                       : SHAPES.branches_min +
                             int(rng.uniform(0, float(SHAPES.branches_max - SHAPES.branches_min) *
                                                    open / SHAPES.open_max));
            const float sag = rng.uniform(0.1f, 0.5f);
            const float branch_from = head_start(b, size, 0.8f);
            const float lean = rng.uniform(-0.4f, 0.4f), reach = rng.uniform(0.6f, 1.3f);
            for (int k = 0; k < n; ++k) {
                const Pt from = along(b, rng.uniform(branch_from, 1.0f));
                const Pt d = rotate(ax, lean + rng.uniform(-open, open));
                const float l = size * reach * rng.uniform(14, 34);
                const Blade branch = hair(from, d, l, sag, 0.7f, t.body * 0.7f, t.body, 0.85f);
                out.push_back(branch);
                const int m = sparse ? 1 + int(rng.uniform(0, 2)) : 2 + int(rng.uniform(0, 3));
                for (int j = 0; j < m; ++j) {
                    const Pt at = along(branch, rng.uniform(sparse ? 0.8f : 0.35f, 1.0f));
                    const Pt sd = rotate(d, rng.uniform(-0.5f, 0.5f));
                    const bool lit = rng.chance(0.3f);
                    out.push_back(hair(at, sd, size * rng.uniform(3.5f, 7.0f), 0.1f,
                                       size * rng.uniform(1.3f, 2.2f), t.body, lit ? t.rim : t.hair,
                                       std::min(1.0f, (lit ? t.rim_alpha : t.hair_alpha) + 0.2f)));
                }
            }
            return;
        }
    }
}

Head pick_head(Rng& rng, float spike_share, float plume_share) {
    const float pick = rng.uniform();
    if (pick < spike_share) return Head::spike;
    if (pick < spike_share + plume_share) return Head::plume;
    const float rest = (pick - spike_share - plume_share) / (1 - spike_share - plume_share);
    return rest < SHAPES.sparse ? Head::sparse : Head::panicle;
}

// A head's tone from the ground it stands in, and how far the sun comes through it (0 to 1):
// a dark silhouette in the shade, translucent gold with the light behind it, its edges
// turned to the sun brightest; `edge`, if more than `glow`, lights that edge alone.
HeadTone head_tone(Col ground, Col gold, float glow, float edge = 0) {
    const float through = smooth(0.15f, 0.85f, glow);
    const float rim_through = smooth(0.15f, 0.85f, std::max(glow, edge));
    const Col dim = mix(ground, HEAD_OCHRE, 0.6f) * 0.32f;
    return {
        .body = mix(dim * 0.6f, gold * BODY_GLOW, 0.75f * through * through),
        .hair = mix(dim * 0.9f, mix(gold * HAIR_GLOW, WHITE_GOLD, 0.15f * glow * glow), through),
        .hair_alpha = 0.45f + 0.5f * glow,
        .bloom = HEAD_BLOOM * smooth(0.45f, 1.0f, glow),
        .rim = mix(gold * 1.7f, WHITE_GOLD, 0.25f * glow) * (0.25f + 0.75f * rim_through),
        .rim_alpha = 0.45f + 0.5f * rim_through};
}

// Each stroke laid goes with a key of its own, the row of the root of the blade it belongs to,
// so that a blade's head is laid after the blade and over it.
void lay_bridge(Canvas& cv, std::vector<Blade>& out, std::vector<float>& keys) {
    const BridgeGrass& p = BRIDGE;
    Rng rng(p.seed);
    for (int i = 0; i < p.count; ++i) {
        const float u = rng.uniform(-0.01f, 1.01f);
        const float v = p.top + std::pow(rng.uniform(), 0.7f) * (p.bottom - p.top);
        // Clumps: between them most blades are missing and the rest are short.
        const float clump =
            smooth(-0.1f, 0.5f, fbm(u * p.clump_scale, v * p.clump_scale * 1.4f, 71, 3));
        const bool kept = rng.uniform() < 1 - p.sparse * (1 - clump);
        const float r1 = rng.uniform(), r2 = rng.uniform(), r3 = rng.uniform(), r4 = rng.uniform();
        if (!kept) continue;
        const float d = (v - p.top) / (p.bottom - p.top);
        const float length =
            lerp(p.far_length, p.near_length, d) * lerp(0.4f, 1.2f, clump) * (0.6f + 0.7f * r1);
        const float width = lerp(p.far_width, p.near_width, d) * (0.8f + 0.4f * r2);
        const Pt root{x_at(u), y_at(v)};
        const Col ground = cv.sample(root.x, root.y);
        const float sun = sun_on_tip(u, v, length);
        const float tone = 0.7f + 0.5f * r3;
        // Seen against the light they are darker than the ground in the shade, and glow where
        // a patch of sun falls, so the field's light and shadow carry on across them.
        const Col root_col = ground * (p.root_shade * tone);
        const Col tip_col = ground * (lerp(p.shade_tip, p.sun_tip, sun) * tone) +
                            LIGHT.sun * (p.sun_gold * sun * tone);
        const float lean = p.lean + p.lean_spread * (2 * r4 - 1);
        const Blade b = blade(root, length, lean, bow_of(rng.uniform(), 0.03f, 0.18f), width,
                              width * 0.25f, root_col, tip_col, 0.9f);
        out.push_back(b);
        if (rng.uniform() < p.head_share * (0.3f + clump)) {
            const float glow = p.glow * (0.45f + 0.55f * sun) * rng.uniform(0.5f, 1.0f);
            add_head(out, b, pick_head(rng, 0.5f, 0.3f),
                     lerp(p.far_head, p.near_head, d) * rng.uniform(0.7f, 1.4f),
                     head_tone(ground, FOREGROUND.gold, glow), rng);
        }
        keys.resize(out.size(), root.y);
    }
}

// Takes the strokes from `from` on out of focus by `blur` pixels.
void defocus(std::vector<Blade>& strokes, std::size_t from, float blur) {
    for (std::size_t i = from; i < strokes.size(); ++i) {
        Blade& b = strokes[i];
        b.soft += blur;
        b.root_width += 0.5f * blur, b.tip_width += 0.5f * blur;
        b.alpha *= 0.85f;
    }
}

// The backlit clumps in the left corner: dark stalks fanning from a crown below the frame,
// their upper parts gold with the light through them, a hot line along the sunward edge.
void lay_lit_clumps(const Canvas& cv, std::vector<Blade>& out) {
    const LitClumpBlades& p = LIT_CLUMP;
    const ForegroundGrass& f = FOREGROUND;
    Rng rng(p.seed);
    for (const LitClump& c : LIT_CLUMPS) {
        const std::size_t from = out.size();
        for (int i = 0; i < c.blades; ++i) {
            const float o = rng.uniform(-1, 1);
            const Pt root{x_at(c.u + o * c.spread), y_at(c.v + rng.uniform(-0.01f, 0.01f))};
            // The middle blades tallest, the outer fanning out lower.
            const float length =
                (root.y - y_at(c.top)) * (1 - 0.3f * o * o) * rng.uniform(0.4f, 1.1f);
            const float lean = c.lean + o * p.fan * rng.uniform(0.6f, 1.1f);
            const float width = rng.uniform(p.width_min, p.width_max);
            const Col ground = cv.sample(root.x, std::min(root.y, float(H - 1))) * NEAR_WARMTH;
            const Col dark = f.stalk * rng.uniform(0.6f, 1.1f) + SKY_BOUNCE * 0.5f;
            const Col upper =
                mix(ground * f.tip_shade, f.gold * 0.5f, c.light * rng.uniform(0.05f, 0.5f));
            const Blade b = blade(root, length, lean, bow_of(rng.uniform(), 0.04f, 0.18f), width,
                                  0.9f, dark, upper, 0.96f, 0.6f);
            out.push_back(b);
            if (rng.chance(p.glints))
                out.push_back(tip_part(b, rng.uniform(0.55f, 0.8f), 0.4f, upper,
                                       f.gold * (f.glint * c.light * rng.uniform(0.6f, 1.0f)),
                                       0.8f));
            if (rng.chance(p.rims))
                out.push_back(rim(b, c.u < LIGHT.u ? 1.0f : -1.0f,
                                  HOT_RIM * (EDGE_GLOW * p.rim * c.light * rng.uniform(0.5f, 1.0f)),
                                  0.9f));
            if (rng.chance(p.heads))
                add_head(out, b, pick_head(rng, 0.4f, 0.4f), rng.uniform(p.head_min, p.head_max),
                         head_tone(ground, lit_hue(rng.uniform()),
                                   p.glow * c.light * rng.uniform(0.8f, 1.0f)),
                         rng);
        }
        if (c.blur > 0) defocus(out, from, c.blur);
    }
}

// The soft heads close in front: a dark stalk rising from below, crowned by a head whose light
// varies with the streaks of sun on the grass and from one head to the next.
void lay_near_heads(const Canvas& cv, std::vector<Blade>& out) {
    const NearHeads& p = NEAR_HEADS;
    const ForegroundGrass& f = FOREGROUND;
    Rng rng(p.seed);
    for (int i = 0; i < p.count; ++i) {
        // They stand in the knots of heads behind them, most where the light comes through.
        float u = rng.uniform(0.0f, 1.0f), top = rng.uniform(p.top_min, p.top_max);
        while (!rng.chance(p.scatter + heads_gather(u, top) * contre_jour(u, top)))
            u = rng.uniform(0.0f, 1.0f), top = rng.uniform(p.top_min, p.top_max);
        const Pt root{x_at(u), y_at(rng.uniform(p.root_min, p.root_max))};
        const float blur = rng.uniform(p.blur_min, p.blur_max);
        const Col ground = cv.sample(root.x, std::min(root.y, float(H - 1))) * NEAR_WARMTH;
        const Col hue = blurred_hue(stalk_hue(rng.uniform(), u, top), 1);
        const Col upper = mix(hue, ground * f.tip_shade, 0.5f) * rng.uniform(0.8f, 1.6f);
        const std::size_t from = out.size();
        const Blade b =
            blade(root, root.y - y_at(top), rng.uniform(-0.2f, 0.25f),
                  bow_of(rng.uniform(), 0.03f, 0.12f), p.stalk_width * rng.uniform(0.6f, 1.3f),
                  1.4f, hue * 0.8f, upper, 0.95f, blur);
        out.push_back(b);
        // Close as they are, some light comes through them even outside the streaks of sun,
        // except under the heavy storm.
        const float storm = smooth(WINGS.storm_from, WINGS.storm_full, u);
        const float light = lerp(p.lift * (1 - storm), 1.0f, contre_jour(u, top));
        const float glow = clamp01(light * rng.uniform(p.glow_min, p.glow_max) *
                                   lerp(0.35f, 1.0f, heads_gather(u, top)) *
                                   lerp(1.0f, WINGS.storm_glow * 0.7f, storm));
        // Those standing high over the shaded middle are toned toward straw; the lowest, against
        // the dark bottom edge, and those before the storm's warm rows stay a deep warm gold.
        const Col gold = mix(rng.chance(p.russet) ? LIT_HUES.back().col : lit_hue(rng.uniform()),
                             NEAR_STRAW,
                             NEAR_STRAW_SHARE * smooth(0.93f, 0.87f, top) * smooth(0.7f, 0.62f, u));
        // Out of focus a spike bent over loses its curve and lies across the grass as a flat,
        // bright blade: this close the spikes stand up on their stalks.
        // Out of focus their hairs' light spreads and pales; kept warm, it does not read as a
        // pale wisp hanging in front of the grass.
        HeadTone tone = head_tone(ground, gold, glow);
        tone.hair = tone.hair * NEAR_HAIR_WARMTH, tone.body = tone.body * NEAR_HAIR_WARMTH;
        tone.rim = tone.rim * NEAR_HAIR_WARMTH * NEAR_RIM_DIM;
        add_head(out, b, pick_head(rng, 0.15f, 0.45f), rng.uniform(p.size_min, p.size_max), tone,
                 rng, 0.0f);
        defocus(out, from + 1, blur);
    }
}

// The long soft blades nearest of all, most where the sun comes through the grass.
void lay_near_glow(std::vector<Blade>& out) {
    const NearGlow& p = NEAR_GLOW;
    Rng rng(p.seed);
    const auto where = [&] {
        float u = rng.uniform(-0.02f, 1.02f);
        while (!rng.chance(p.scatter +
                           heads_gather(u, 0.9f) * lerp(p.shade_light, 1.0f, contre_jour(u, 0.9f))))
            u = rng.uniform(-0.02f, 1.02f);
        return u;
    };
    for (int i = 0; i < p.blades; ++i) {
        const float u = where(), top = rng.uniform(p.top_min, p.top_max);
        const Pt root{x_at(u), y_at(p.root + rng.uniform(0.0f, 0.03f))};
        const float soft = rng.uniform(p.soft_min, p.soft_max);
        const Col dark = BIG_STALK * rng.uniform(0.5f, 0.8f);
        const float storm = smooth(WINGS.storm_from, WINGS.storm_full, u);
        const float light = lerp(p.shade_light, 1.0f, contre_jour(u, 0.9f)) *
                            lerp(1.0f, WINGS.storm_glow * 0.6f, storm);
        const Col gold = mix(lit_hue(rng.uniform()), GLOW_AMBER, GLOW_AMBER_SHARE) *
                         (light * rng.uniform(p.glow_min, p.glow_max));
        const float width = rng.uniform(p.width_min, p.width_max);
        Blade b = blade(root, root.y - y_at(top), 0.4f * (u - 0.5f) + rng.uniform(-0.3f, 0.3f),
                        bow_of(rng.uniform(), 0.05f, 0.2f), width, 2.0f, dark, dark, 0.0f, soft);
        // An arching leaf droops away from the middle of the view, its tip well below its top.
        if (rng.chance(p.arching)) {
            b = arching_leaf(root, b.root.y - b.tip.y, u < 0.5f ? -1.0f : 1.0f, width, dark, dark,
                             soft);
            b.tip_width = 2.0f;
        }
        out.push_back(
            tip_part(b, p.lit_from, 1.0f, dark, gold, rng.uniform(p.alpha_min, p.alpha_max)));
    }
}

// The nearest stalks, rising from below the frame: big, dark and out of focus, the edge
// turned to the sun softly lit.
void lay_near_stalks(const Canvas& cv, std::vector<Blade>& out) {
    const NearTussocks& p = NEAR;
    const ForegroundGrass& f = FOREGROUND;
    Rng rng(p.seed + 1);
    for (int i = 0; i < p.stalks; ++i) {
        const float u = rng.uniform(-0.03f, 1.03f),
                    top = rng.uniform(p.stalk_top_min, p.stalk_top_max);
        const Pt root{x_at(u), y_at(p.stalk_root + rng.uniform(0.0f, 0.05f))};
        const float length = root.y - y_at(top);
        // They lean out from the middle of the view, as if the eye stood among them.
        const float lean = 0.5f * (u - 0.5f) + rng.uniform(-0.3f, 0.3f);
        const float width = rng.uniform(p.stalk_width_min, p.stalk_width_max);
        const float soft = p.stalk_soft * rng.uniform(0.7f, 1.4f);
        const float light = contre_jour(u, top);
        const Col ground = cv.sample(root.x, std::min(root.y, float(H - 1))) * NEAR_WARMTH;
        // Most dark, some of them lit through toward the top, translucent straw.
        const Col dark =
            mix(blurred_hue(stalk_hue(rng.uniform(), u, top), 1), BIG_STALK, p.stalk_warmth) *
            rng.uniform(0.45f, 0.85f);
        const float through = rng.chance(p.stalk_lit) ? rng.uniform(0.15f, 0.45f) * light : 0.0f;
        const Col upper = mix(mix(dark, ground * 0.3f, 0.15f), f.gold * 0.6f, through);
        // Some are leaves arching over rather than stalks standing up.
        Blade b = blade(root, length, lean, bow_of(rng.uniform(), 0.08f, 0.22f), width,
                        width * rng.uniform(0.1f, 0.25f), dark, upper, 0.97f, soft);
        if (rng.chance(p.stalk_leaves)) {
            b = arching_leaf(root, length * rng.uniform(0.6f, 0.9f), u < 0.5f ? -1.0f : 1.0f, width,
                             dark, upper, soft);
            b.tip_width = width * 0.15f;
        }
        out.push_back(b);
        // Even in the shade the light behind warms their sunward edge a little.
        const float edge_light = lerp(p.stalk_edge_floor, 1.0f, light);
        Blade edge = rim(b, u < LIGHT.u ? 1.0f : -1.0f, f.gold * (p.stalk_edge * edge_light),
                         0.5f * edge_light);
        edge.root_width = width * 0.15f, edge.tip_width = 1.5f, edge.soft = soft * 0.5f;
        out.push_back(tip_part(edge, 0.35f, 1.0f, edge.root_col, edge.tip_col, edge.alpha));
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
        const float contrast = smooth(p.contrast_from, p.contrast_full, d);
        const float tone = 1 + rng.uniform(-0.25f, 0.25f) * (1 + p.near_spread * contrast);
        // Nearer, where single blades show, those in the shade take the hues of the near grass.
        const Col hue = stalk_hue(rng.uniform(), u, v);
        const Col tint = mix(Col{1, 1, 1}, hue_against_mean(hue), p.hues * contrast * (1 - sun));
        const Col root_col = ground * tint * (lerp(p.root_shade, p.near_root, contrast) * tone);
        const float tip_sun = sun_on_tip(u, v, length, sun);
        const float tip = lerp(p.tip_light, lerp(p.shade_tip, p.sun_tip, tip_sun), contrast);
        const Col tip_col =
            ground * tint * (tip * tone) + LIGHT.sun * (p.backlight * tip_sun * tone);
        const float lean = p.lean + rng.uniform(-p.lean_spread, p.lean_spread);
        blades.push_back(blade(root, length, lean, rng.uniform(-0.05f, 0.2f), width, width * 0.25f,
                               root_col, tip_col, p.alpha));
    }
    // The bridging clumps stand among the nearer midfield blades, laid in order of distance.
    std::vector<float> keys(blades.size());
    for (std::size_t i = 0; i < blades.size(); ++i) keys[i] = blades[i].root.y;
    std::vector<Blade> bridge;
    lay_bridge(cv, bridge, keys);
    blades.insert(blades.end(), bridge.begin(), bridge.end());
    std::vector<std::size_t> order(blades.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<Blade> laid;
    laid.reserve(blades.size());
    for (std::size_t i : order) laid.push_back(blades[i]);
    lay(cv, laid);
}

void paint_foreground_grass(Canvas& cv) {
    const ForegroundGrass& p = FOREGROUND;
    std::vector<Blade> strokes;
    Rng rng(p.seed);
    // The tangle at the roots: soft, dark, short strokes that hide the ground.
    for (int i = 0; i < p.tangle; ++i) {
        const float u = rng.uniform(-0.01f, 1.01f), v = rng.uniform(p.root_top + 0.04f, 1.04f);
        // In a lower stretch the tangle opens too, in its farther rows.
        if (rng.chance(STANDS.thinning * rhythm(u).low * smooth(STANDS.open_to, p.root_top, v)))
            continue;
        const float near = clamp01((v - p.root_top) / (1 - p.root_top));
        const Col ground = cv.sample(x_at(u), y_at(v)) * NEAR_WARMTH;
        Col c = mix(ground * 0.7f, stalk_hue(rng.uniform(), u, v), 0.45f + 0.45f * near) *
                rng.uniform(0.6f, 1.5f);
        const float opening = (1 - tussock_field(u, v)) * smooth(NEAR.from - 0.04f, NEAR.from, v);
        // Between the near tussocks the grass further off shows through, finer, dark in the
        // shade of the nearer, warmed a little where the sun comes through.
        c = mix(c, p.stalk * GAP_SHADE + p.gold * (GAP_GOLD * contre_jour(u, v)),
                NEAR.gap_light * opening);
        const float length = rng.uniform(40, 140), lean = rng.uniform(-0.5f, 0.6f);
        const float bow = rng.uniform(-0.1f, 0.2f);
        const float width = rng.uniform(6, 12) * (1 - 0.3f * opening);
        strokes.push_back(blade({x_at(u), y_at(v)}, length, lean, bow, width, 2, c,
                                c * (1.3f + 0.2f * opening), 0.85f, 1.5f));
    }
    // The tall blades and the few emergent stems, far to near so the nearer overlap the farther.
    struct Root {
        float u, v;
        bool emergent;
        bool centre = false;      // an emergent stem of the shaded middle
        bool tussock = false;     // a tussock's blades fan out from its crown,
        float fan = 0, tone = 1;  // each tussock its own tone
        float hue = -1;           // and its own hue, a pick among the shadow hues
        std::uint32_t id = 0;     // the blade's own seed
    };
    struct Tussock {
        float u, v, spread, fan, tone, hue;
    };
    const NearTussocks& nt = NEAR;
    Rng trng(nt.seed);
    std::vector<Tussock> tussocks;
    while (int(tussocks.size()) < nt.count) {
        const float u = trng.uniform(-0.02f, 1.02f), v = trng.uniform(nt.from, nt.to);
        const float spread = trng.uniform(nt.spread_min, nt.spread_max);
        const float fan = trng.uniform(nt.fan_min, nt.fan_max) * (1 - WINGS.upright * wing(u));
        const float tone = trng.uniform(0.55f, 1.5f), hue = trng.uniform();
        if (trng.chance(tussock_field(u, v))) tussocks.push_back({u, v, spread, fan, tone, hue});
    }
    std::vector<Root> roots;
    for (int i = 0; i < p.blades; ++i) {
        Rng rng = blade_rng(p.seed, std::uint64_t(i));
        const auto id = std::uint32_t(i);
        const float u = rng.uniform(-0.02f, 1.02f);
        // The far edge of the tall grass wanders, and thins out toward it.
        const float edge = p.root_top + p.edge_wander * fbm(u * 9.0f, 2.5f, float(p.seed) + 1, 3);
        const float v = edge + (p.root_bottom - edge) * std::pow(rng.uniform(), 1.15f);
        if (v < nt.from) {
            roots.push_back({.u = u, .v = v, .emergent = false, .id = id});
        } else if (rng.chance(nt.fewer * smooth(nt.from, nt.bottom, v))) {
            continue;
        } else if (rng.chance(nt.share)) {
            const Tussock& t =
                tussocks[std::size_t(rng.uniform() * float(nt.count)) % tussocks.size()];
            const float o = rng.uniform(-1, 1);
            roots.push_back({.u = t.u + o * t.spread,
                             .v = t.v + rng.uniform(-0.003f, 0.003f),
                             .emergent = false,
                             .tussock = true,
                             .fan = o * t.fan,
                             .tone = t.tone,
                             .hue = t.hue,
                             .id = id});
        } else if (!rng.chance(nt.thinning)) {
            roots.push_back({.u = u, .v = v, .emergent = false, .id = id});
        }
    }
    Rng stems_rng(EMERGENT.seed), crng(CENTRE_STEMS.seed);
    for (const bool centre : {false, true}) {
        const EmergentStems& e = centre ? CENTRE_STEMS : EMERGENT;
        Rng& er = centre ? crng : stems_rng;
        for (int i = 0; i < e.count; ++i) {
            float u = 0;
            if (centre) {
                u = er.uniform(e.u_min, e.u_max);
            } else {
                // They rise in the clumps, in twos and threes, not in a row across the view.
                const Clump& c = CLUMPS[er.chance(0.88f) ? (er.chance(0.5f) ? 0 : 1) : 2];
                u = c.u + c.half_width * er.uniform(-1.1f, 1.1f);
            }
            for (double pool : layout::POOL_X)
                if (std::abs(u - float(pool)) < e.pool_clear)
                    u = float(pool) + (u < pool ? -e.pool_clear : e.pool_clear);
            roots.push_back({.u = u,
                             .v = er.uniform(e.root_min, e.root_max),
                             .emergent = true,
                             .centre = centre});
        }
    }
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Root& a, const Root& b) { return a.v < b.v; });
    for (const Root& r : roots) {
        const float near = clamp01((r.v - p.root_top) / (p.root_bottom - p.root_top));
        // Patches of different grasses: some turned copper, some still olive.
        const float kind = smooth(-0.4f, 0.4f, fbm(r.u * 3.5f, r.v * 2.5f, float(p.seed) + 3, 3));
        const Col ground = cv.sample(x_at(r.u), y_at(std::min(r.v, 0.99f))) * NEAR_WARMTH *
                           mix(OLIVE_PATCH, COPPER_PATCH, kind);
        const float light = contre_jour(r.u, r.v);
        if (r.emergent) {
            const EmergentStems& e = r.centre ? CENTRE_STEMS : EMERGENT;
            Rng& erng = r.centre ? crng : stems_rng;
            // Dark against the lit field, gold only near the top, crowned by a glowing head.
            const float top = erng.uniform(e.top_min, e.top_max);
            const Pt root{x_at(r.u), y_at(r.v)};
            const float length = root.y - y_at(top);
            const float lean = erng.uniform(-0.12f, 0.16f);
            const float width = erng.uniform(e.width_min, e.width_max);
            const Col dark = p.stalk * erng.uniform(0.8f, 1.3f);
            const Col upper = mix(ground * 0.6f, p.stalk, 0.5f);
            const Blade b = blade(root, length, lean, bow_of(erng.uniform(), 0.03f, 0.10f), width,
                                  1.6f, dark, upper, 1.0f, 0.3f);
            strokes.push_back(b);
            strokes.push_back(tip_part(b, 0.8f, 0.6f, upper, p.gold * (0.8f * light), 0.85f));
            // They stand above everything else, in the light, and so does the edge of the stem
            // toward the sun: a head never hangs over the grass without what carries it. Under
            // the storm both take less of it.
            const float storm = smooth(WINGS.storm_from, WINGS.storm_full, r.u);
            const float lit = std::max(0.85f, light) * lerp(1.0f, WINGS.storm_glow, storm);
            Blade edge = rim(b, r.u < LIGHT.u ? 1.0f : -1.0f,
                             HOT_RIM * (e.stem_rim * EDGE_GLOW * lit), 0.8f);
            edge.root_width = 1.2f, edge.tip_width = 0.9f;
            strokes.push_back(tip_part(edge, e.stem_lit_from, 1.0f, edge.root_col * 0.3f,
                                       edge.tip_col, edge.alpha));
            const float glow = p.glow_max * lit;
            if (e.head_share >= 1 || erng.chance(e.head_share))
                add_head(strokes, b, pick_head(erng, 0.15f, 0.55f),
                         erng.uniform(e.head_min, e.head_max), head_tone(ground, p.gold, glow),
                         erng);
            continue;
        }
        // Clumps of taller, denser grass make the top edge rise and fall; between them fewer,
        // shorter blades.
        Rng rng = blade_rng(p.seed + 1, r.id);
        const float clump = clumping(r.u, float(p.seed));
        const float gap = 1 - clump;
        const float storm = smooth(WINGS.storm_from, WINGS.storm_full, r.u);
        const float keep = rng.uniform(), r1 = rng.uniform(), r2 = rng.uniform();
        const float r3 = rng.uniform(), r4 = rng.uniform(), r5 = rng.uniform(), r6 = rng.uniform();
        if (near < 0.5f && keep < p.gap_thinning * gap * (1 - near)) continue;
        // A few stalks stand well above the rest; in the wings all the near ones rise.
        const float lifted = wing(r.u) * smooth(WINGS.from, WINGS.full, r.v);
        const float tall =
            std::max(r1 < p.tall_share ? p.tall_growth : 1.0f, 1 + WINGS.lift * lifted);
        const float dip = DIP_DEPTH * (1 - wing(r.u)) *
                          smooth(0.0f, 0.5f, fbm(r.u * DIP_SCALE, 6.5f, float(p.seed) + 7, 3));
        const Rhythm rh = rhythm(r.u);
        if (rng.chance(STANDS.thinning * rh.low * smooth(STANDS.open_to, p.root_top, r.v)))
            continue;
        const float stretch = storm_stretch(r.u);
        if (rng.chance(WINGS.storm_thinning * stretch * smooth(WINGS.storm_open, p.root_top, r.v)))
            continue;
        const StormDepth& sd = STORM_DEPTH;
        const float front = storm * smooth(sd.front_from, sd.front_full, near);
        const float front_clump =
            smooth(-0.1f, 0.3f, fbm(r.u * sd.clumps, 3.5f, sd.seed, 2)) * front;
        // Drawn apart from the blade's other chances, so the grass away from the storm keeps them.
        Rng depth_rng = blade_rng(std::uint64_t(sd.seed), r.id);
        if (depth_rng.chance(sd.gaps * (front - front_clump))) continue;
        const float height = lerp(p.gap_height, p.clump_height, clump) * (1 - dip) *
                             (1 + STANDS.growth * rh.tall) * (1 - STANDS.lowering * rh.low) *
                             (1 - WINGS.storm_lowering * stretch);
        const float length =
            float(SCREEN_H) *
            lerp(p.min_length, p.max_length, clamp01((0.15f + clump) * (0.3f + 1.1f * r2))) *
            (p.far_size + p.near_growth * near) * tall * height;
        const float deep = smooth(nt.from, nt.bottom, r.v);
        const float width = lerp(p.min_width, p.max_width, r3 * r3) *
                            lerp(p.far_width, p.near_width, near) * (1 + nt.wider * deep) *
                            (1 + sd.growth * front_clump);
        // The storm's shadow deepens toward the bottom of the picture. Under the storm the grass
        // grows in lighter and darker patches, and its layers stand apart: the farther show
        // lighter, with the dim light between them and the viewer.
        const float patch =
            fbm(r.u * WINGS.patch_scale, r.v * WINGS.patch_scale * 0.6f, float(p.seed) + 5, 2);
        const float gather = heads_gather(r.u, r.v), calm = 1 - smooth(0.0f, 0.3f, gather);
        const float value = lerp(p.value_min, p.value_max, r4) * (1 - p.near_dark * near) * r.tone *
                            (1 - p.calm * calm) *
                            (1 + WINGS.storm_patches * storm * std::clamp(2 * patch, -1.0f, 1.0f)) *
                            (1 - WINGS.storm_near * storm * near) * (1 - sd.dark * front_clump);
        const float behind = storm * (1 - near) * (1 - near);
        const float layer = (WINGS.storm_layers + sd.haze) * behind;
        // Each blade takes the colour of the field it stands in, dark at the root, its upper
        // part lit from behind: gold where the light comes through, brightest under the break.
        // Straw, russet, olive, umber and cool stalks, in patches: all dark in the storm's shadow.
        const float pick = rng.uniform();
        const float fill = sky_fill(r.u, r.v) * (1 - storm);
        const Col hue = blurred_hue(
            stalk_hue(r.hue < 0 ? pick : lerp(r.hue, pick, TUSSOCK_MIX), r.u, r.v), deep);
        const Col stalk = mix(mix(ground * 0.45f, hue, 0.75f + 0.2f * near) * (0.55f + 0.8f * r5),
                              ground * sd.haze_tint, layer) *
                              (1 - sd.dark * front_clump) +
                          SKY_BOUNCE * (1 - light) + SKY_FILL * fill;
        const Col tip = mix(mix(ground * p.tip_shade, p.gold * 0.5f, p.tip_glow * light) * value,
                            ground * 0.65f, layer) *
                            mix(Col{1, 1, 1}, hue * (1 / luma(hue)), TIP_TINT * (1 - light)) +
                        SKY_FILL * fill;
        const float spread = r.tussock ? nt.own_lean : 1.0f;
        const float lean = p.lean + r.fan + spread * p.lean_spread * (2 * r6 - 1);
        const Blade b =
            blade({x_at(r.u), y_at(r.v)}, length * (1 - nt.fan_shortening * std::abs(r.fan)), lean,
                  bow_of(rng.uniform(), 0.04f, 0.22f), width, 0.9f,
                  stalk * (p.face_shade * (1 - 0.5f * p.calm * calm)), tip * p.face_shade, 0.95f,
                  near * p.near_blur + deep * nt.blur + sd.blur * behind);
        strokes.push_back(b);
        // The nearest clumps under the storm, dark against the hazier rows, are set off by a
        // soft line of light along their sunward edge.
        if (depth_rng.chance(sd.rims * front_clump)) {
            Blade edge = rim(b, r.u < LIGHT.u ? 1.0f : -1.0f,
                             HOT_RIM * (EDGE_GLOW * sd.rim * std::sqrt(light)), 0.7f);
            edge.root_width = 0.25f * width, edge.tip_width = 1.5f, edge.soft = sd.rim_soft;
            strokes.push_back(tip_part(edge, 0.3f, 1.0f, edge.root_col, edge.tip_col, edge.alpha));
        }
        // Some clumps throw out a leaf that arches over and droops, its top edge lit.
        if (rng.chance(p.leaf_share)) {
            const float out = rng.chance(0.5f) ? 1.0f : -1.0f;
            const Blade l = arching_leaf(b.root, length / tall * rng.uniform(0.35f, 0.7f), out,
                                         width * rng.uniform(1.0f, 1.6f), stalk, tip * 0.8f,
                                         near * p.near_blur);
            strokes.push_back(l);
            strokes.push_back(rim(l, 0, p.gold * (0.6f * p.rim * light), 0.6f));
        }
        const float sunlit = light * value;
        const float edges = lerp(1.0f, WINGS.storm_edges, storm);
        // Under the storm a clump's highest tips still catch the little light over it.
        const float crest_tip = storm * (1 - stretch) * smooth(0.84f, 0.72f, v_at(int(b.tip.y)));
        if (rng.chance(WINGS.storm_tips * crest_tip))
            strokes.push_back(tip_part(b, lit_tip_from(b, rng.uniform(0.7f, 0.85f)), 0.5f, tip,
                                       p.gold * (0.85f * p.glint * std::sqrt(light)), 0.8f));
        if (rng.chance(p.glint_share * sunlit * edges))
            strokes.push_back(tip_part(b, lit_tip_from(b, rng.uniform(p.glint_from, p.glint_to)),
                                       0.35f, tip, p.gold * (p.glint * sunlit * light), 0.7f));
        // The light from behind comes through along a blade's edge as a thin bright line, the
        // more of them where the heads gather.
        // Nearer, the line is wider, so it still reads as the blade's edge.
        if (rng.chance(p.rim_share * (0.25f + near) * (0.4f + 0.6f * clump) * edges *
                       (1 - p.calm_rims * calm))) {
            Blade edge = rim(b, r.u < LIGHT.u ? 1.0f : -1.0f,
                             HOT_RIM * (EDGE_GLOW * p.rim * light * std::sqrt(light)), 0.85f);
            edge.root_width *= 1 + p.rim_widening * near,
                edge.tip_width *= 1 + p.rim_widening * near;
            // Close to the viewer, out of focus, the lit edge blurs with its blade.
            edge.soft = deep * nt.blur;
            strokes.push_back(edge);
        }
        // Seed heads gather in knots, most where the light comes through; the higher they
        // stand the more light comes through them.
        // Below the sun more of them, standing high where the light reaches them, and only
        // where they gather already: the calm stretches between stay calm.
        const float sun_d = (r.u - LIGHT.u) / HEADS_REACH;
        const float high_tip = smooth(p.glow_low, p.glow_high, v_at(int(b.tip.y)));
        const float below_sun =
            gauss(sun_d * sun_d) * smooth(0.1f, 0.4f, gather) * high_tip * high_tip;
        if (!rng.chance(lerp(p.head_sparse, p.head_dense, gather) * (1 - 0.6f * near) *
                        (1 - p.head_shade * (1 - light)) * (0.15f + 0.85f * clump) *
                        (1 + WINGS.heads * lifted) * (1 + HEADS_TOWARD * below_sun)))
            continue;
        // Heads standing high, seen against the lit field, catch the most light; those down
        // in the mass are shaded by the grass in front of them.
        // In the wings the highest stand up into the light, except under the storm, where only
        // some catch it along their sunward edge.
        const float high = smooth(p.glow_low, p.glow_high, v_at(int(b.tip.y)));
        const float crest = WINGS.crest * lifted * high * lerp(1.0f, WINGS.storm_crest, storm);
        const float edge = rng.chance(WINGS.storm_rims * storm) ? WINGS.storm_rim * high : 0.0f;
        const float glow =
            clamp01(lerp(p.glow_min, p.glow_max, rng.uniform()) *
                    lerp(light, std::sqrt(light), std::min(1.0f, 0.35f * high + crest)) *
                    (0.7f + 0.7f * std::max(high, p.deep_glow * light)) *
                    std::exp(rng.uniform(-0.9f, 0.25f)) * lerp(1.0f, WINGS.storm_glow, storm));
        const float head_size =
            lerp(p.far_head, p.near_head, near) * std::exp(rng.uniform(-0.75f, 0.75f));
        add_head(strokes, b, pick_head(rng, p.spike_share, p.plume_share), head_size,
                 head_tone(ground * value, lit_hue(rng.uniform()), glow, edge), rng);
        // Some are half hidden behind a blade of the same grass crossing in front of them.
        if (rng.chance(SHAPES.hidden)) {
            const float reach = head_size * rng.uniform(25, 60);
            const Pt from{b.tip.x + rng.uniform(-0.6f, 0.6f) * reach, b.tip.y + reach};
            strokes.push_back(
                blade(from, reach * rng.uniform(1.3f, 1.9f), p.lean + rng.uniform(-0.5f, 0.5f),
                      bow_of(rng.uniform(), 0.04f, 0.2f), width * 0.8f, 0.9f, stalk * p.face_shade,
                      tip * (0.8f * p.face_shade), 0.95f, b.soft));
        }
    }
    lay_lit_clumps(cv, strokes);
    lay_near_heads(cv, strokes);
    lay_near_glow(strokes);
    lay_near_stalks(cv, strokes);
    lay(cv, strokes);
    // The bottom corners sink into the storm's shadow, framing the view.
    const Frame& f = FRAME;
    paint_rows(cv, f.from, 1.01f, [&](int x, int y, Col c) {
        const float u = u_at(x), v = v_at(y);
        const float side = std::max(smooth(f.width, 0.0f, u), smooth(1 - f.width, 1.0f, u));
        const float down = smooth(f.from, 1.0f, v);
        const float wander = 0.85f + 0.3f * fbm(u * 6.0f, v * 4.0f, 77, 2);
        // Deep in the storm's shadow the grass stays warm: blue goes most, as the gold it holds.
        const float d = clamp01((f.depth * side * side + f.bottom) * down * down * wander) *
                        (1 - f.spare * smooth(f.spare_from, f.spare_full, luma(c)));
        return c * (Col{1, 1, 1} - f.darkening * d);
    });
}

}  // namespace morrowfen::art
