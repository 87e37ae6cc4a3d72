// The mesas on the horizon, seen against the low sun: ranks of eroded buttes at different
// distances, each a thin caprock over a steep, ledged cliff standing in its own gullied debris,
// flattened toward the haze the nearer they stand to the sun and the farther from the viewer.
// Heavier and nearer on the right; on the left a lower, smaller, hazier group answers them.
#include <array>
#include <span>

#include "art/parts.hpp"

namespace morrowfen::art {

namespace {

// One landform. Its caprock spans `half_width` (screen widths) either side of `u`; its top
// stands `height` (screen heights) above its rank's foot. Shares below are of that height.
struct Form {
    float u, half_width, height;
    float talus = 0.44f;     // the share of the height buried in its own debris
    float apron = 2.4f;      // how far the debris spreads past the cliff, in talus heights
    float batter = 0.13f;    // how far the cliffs lean out per pixel of drop: never plumb
    float tilt = 0.0f;       // the top's rise from its left end to its right
    float saddle_at = 0.0f;  // a saddle worn into the top, -1 to 1 across it
    float saddle = 0.0f;     // and its depth
    float saddle_width = 0.3f;
    float broken = 0.0f;        // -1 or 1: that end has fallen away in steps; 0: whole
    float broken_from = 0.55f;  // where across the top the break begins
    float ledge = 0.45f;        // a ledge part way down the cliff, as a share of the cliff
    float ledge_out = 0.07f;    // how far the cliff below it steps out, in heights
    float spire = 0.0f;         // 1: a pinnacle, hardly any caprock lip, its top rounded
    float skirt = 1.0f;         // how strongly its debris is cut into spurs, gullies, slumps, fans
    float rough = 1.0f;         // how broken its top's line is: notches bitten from its edge
    // How much of its face's modelling is lost in the haze: seen far off with the sun behind
    // it, a face turned to us is one shadow.
    float flat = 0.0f;
    // How much of the soft glow grazing its sunward end and shoulders it takes: a low form far
    // off keeps only the thread of its rim, or its top reads as lit from the front.
    float halo = 1.0f;
    // How much sun its edges catch: a low worn form keeps one thin thread along its top, no
    // glints off its steps.
    float rim = 1.0f;
    float air = 0.0f;  // more haze over it than its rank's: it lies farther back than the rest
    float seed = 1;
};

// A rank of landforms standing at one distance on a low swell of ground.
struct Rank {
    float foot;   // the ground line the rank stands on
    float haze;   // the share of haze laid over it: its distance
    float swell;  // the low rolling ground along its foot, in screen heights
    float grain;  // texture scale: pixels per unit of rock band, grows with nearness
    Col shade;    // rock facing the viewer, in the shadow of its own backlight
    Col lit;      // rock turned toward the sun
    Col debris;   // talus and ground, which face the sky a little more
    float dust;   // how high the dust rises over the foot, in screen heights
    std::uint64_t seed;
    std::span<const Form> forms;
    float rise = 0;  // the height of the faint far rises on its swell, in screen heights
};

// The far rank: a long mesa stepping down on the left and a notched wedge beyond it, a line
// behind the centre broken away toward the sun, and the right.
constexpr std::array<Form, 4> FAR{{
    {.u = 0.060f,
     .half_width = 0.070f,
     .height = 0.034f,
     .tilt = -0.12f,
     .saddle_at = 0.05f,
     .saddle = 0.24f,
     .saddle_width = 0.28f,
     .broken = 1,
     .broken_from = 0.5f,
     .flat = 1.0f,
     .halo = 0.2f,
     .seed = 3},
    // (A worn wedge rising toward the sun, notched: no second block beside the long mesa.)
    {.u = 0.165f,
     .half_width = 0.030f,
     .height = 0.020f,
     .tilt = 0.35f,
     .saddle_at = 0.2f,
     .saddle = 0.3f,
     .saddle_width = 0.18f,
     .broken = -1,
     .broken_from = 0.3f,
     .flat = 1.0f,
     .halo = 0.2f,
     .seed = 61},
    {.u = 0.545f,
     .half_width = 0.050f,
     .height = 0.022f,
     .saddle_at = 0.3f,
     .saddle = 0.22f,
     .broken = -1,
     .broken_from = 0.45f,
     .seed = 5},
    {.u = 0.860f, .half_width = 0.090f, .height = 0.050f, .tilt = 0.08f, .seed = 7},
}};

// The middle rank: in the centre a mesa with an outlier standing off its broken end, toward
// the sun.
constexpr std::array<Form, 2> MIDDLE{{
    {.u = 0.556f,
     .half_width = 0.0035f,
     .height = 0.033f,
     .talus = 0.55f,
     .batter = 0.24f,
     .tilt = 0.05f,
     .ledge_out = 0.0f,
     .spire = 1,
     .seed = 73},
    // (Its debris stays an even, finely gullied skirt, lost softly in the drifts.)
    {.u = 0.612f,
     .half_width = 0.040f,
     .height = 0.052f,
     .tilt = -0.12f,
     .broken = -1,
     .skirt = 0.0f,
     .seed = 17},
}};

// The left group, answering the near buttes on the right from well behind them: lower,
// smaller, fewer and hazier, so that the right holds the weight. Its one large mass is a broad
// mesa stepping down toward the sun, a taller butte rising off its far end; past its broken
// end a thin spire stands before the farther wedge, and beyond a gap of open plain a low
// eroded ridge.
constexpr std::array<Form, 4> LEFT_GROUP{{
    {.u = 0.066f,
     .half_width = 0.013f,
     .height = 0.060f,
     .talus = 0.34f,
     .batter = 0.17f,
     .tilt = -0.06f,
     .broken = -1,
     .broken_from = 0.2f,
     .ledge = 0.55f,
     // (A lone butte's lid is worn smooth: notches along it read as battlements.)
     .rough = 0.0f,
     .flat = 1.0f,
     .halo = 0.2f,
     .seed = 89},
    {.u = 0.110f,
     .half_width = 0.050f,
     .height = 0.045f,
     .talus = 0.36f,
     .tilt = 0.04f,
     .saddle_at = -0.15f,
     .saddle = 0.14f,
     .saddle_width = 0.25f,
     .broken = 1,
     .broken_from = 0.55f,
     .flat = 1.0f,
     .halo = 0.2f,
     .seed = 83},
    {.u = 0.200f,
     .half_width = 0.0024f,
     .height = 0.029f,
     .talus = 0.5f,
     .batter = 0.22f,
     .tilt = -0.05f,
     .ledge_out = 0.0f,
     .spire = 1,
     .flat = 1.0f,
     .halo = 0.2f,
     .air = 0.12f,
     .seed = 97},
    // Out on the open plain beyond it, a low ridge worn down into knobs.
    {.u = 0.292f,
     .half_width = 0.022f,
     .height = 0.013f,
     .talus = 0.5f,
     .apron = 3.0f,
     .tilt = 0.2f,
     .saddle_at = -0.2f,
     .saddle = 0.4f,
     .saddle_width = 0.25f,
     .broken = 1,
     .broken_from = 0.3f,
     .flat = 1.0f,
     .halo = 0.2f,
     .rim = 0.65f,
     .air = 0.4f,
     .seed = 101},
}};

// The nearer middle rank: a notched mesa cut by the left edge; in front of the centre a low
// remnant; the first of the heavy group on the right and a saddled butte behind it.
constexpr std::array<Form, 4> NEAR_MIDDLE{{
    // (Its end toward the sun a whole shoulder, notched short of the frame: not a stair.)
    {.u = -0.008f,
     .half_width = 0.027f,
     .height = 0.043f,
     .talus = 0.5f,
     .tilt = 0.06f,
     .saddle_at = -0.35f,
     .saddle = 0.16f,
     .saddle_width = 0.22f,
     .flat = 1.0f,
     .halo = 0.2f,
     .seed = 71},
    {.u = 0.668f,
     .half_width = 0.011f,
     .height = 0.025f,
     .talus = 0.5f,
     .batter = 0.2f,
     .tilt = -0.2f,
     .seed = 59},
    {.u = 0.755f,
     .half_width = 0.042f,
     .height = 0.071f,
     .tilt = 0.16f,
     .broken = -1,
     .broken_from = 0.4f,
     .seed = 19},
    {.u = 0.955f,
     .half_width = 0.040f,
     .height = 0.095f,
     .talus = 0.30f,
     .saddle_at = 0.25f,
     .saddle = 0.12f,
     .seed = 23},
}};

// The nearest rank, all on the right: a pinnacle, a big mesa broken at its sunward end with a
// saddle at the other, and a mesa cut by the right edge, ending in a sheer shoulder.
constexpr std::array<Form, 3> NEAR{{
    {.u = 0.800f,
     .half_width = 0.0045f,
     .height = 0.095f,
     .talus = 0.46f,
     .apron = 2.0f,
     .batter = 0.19f,
     .tilt = 0.025f,
     .ledge_out = 0.0f,
     .spire = 1,
     .seed = 29},
    {.u = 0.875f,
     .half_width = 0.055f,
     .height = 0.122f,
     .talus = 0.38f,
     .tilt = -0.05f,
     .saddle_at = 0.65f,
     .saddle = 0.10f,
     .saddle_width = 0.2f,
     .broken = -1,
     .broken_from = 0.72f,
     .ledge = 0.4f,
     .skirt = 0.7f,
     .seed = 31},
    // (Its end toward the sun a whole shoulder, so the frame cuts a mesa, not a stair.)
    {.u = 1.020f, .half_width = 0.040f, .height = 0.093f, .talus = 0.30f, .seed = 37},
}};

constexpr std::size_t RANK_COUNT = 5;
constexpr std::array<Rank, RANK_COUNT> RANKS{{
    {.foot = 0.471f,
     .haze = 0.55f,
     .swell = 0.008f,
     .grain = 4,
     .shade = {0.115f, 0.080f, 0.100f},
     .lit = {0.62f, 0.36f, 0.20f},
     .debris = {0.125f, 0.092f, 0.105f},
     .dust = 0.006f,
     .seed = 41,
     .forms = FAR,
     .rise = 0.0045f},
    {.foot = 0.477f,
     .haze = 0.34f,
     .swell = 0.0085f,
     .grain = 6,
     .shade = {0.070f, 0.048f, 0.062f},
     .lit = {0.60f, 0.33f, 0.17f},
     .debris = {0.082f, 0.062f, 0.070f},
     .dust = 0.008f,
     .seed = 43,
     .forms = MIDDLE},
    {.foot = 0.480f,
     .haze = 0.23f,
     .swell = 0.006f,
     .grain = 7,
     .shade = {0.052f, 0.031f, 0.043f},
     .lit = {0.60f, 0.32f, 0.16f},
     .debris = {0.072f, 0.050f, 0.060f},
     .dust = 0.008f,
     .seed = 45,
     .forms = LEFT_GROUP},
    {.foot = 0.489f,
     .haze = 0.24f,
     .swell = 0.008f,
     .grain = 9,
     .shade = {0.044f, 0.030f, 0.040f},
     .lit = {0.58f, 0.30f, 0.14f},
     .debris = {0.046f, 0.033f, 0.042f},
     .dust = 0.007f,
     .seed = 47,
     .forms = NEAR_MIDDLE},
    {.foot = 0.500f,
     .haze = 0.09f,
     .swell = 0.008f,
     .grain = 13,
     .shade = {0.024f, 0.015f, 0.021f},
     .lit = {0.55f, 0.27f, 0.11f},
     .debris = {0.025f, 0.019f, 0.024f},
     .dust = 0.006f,
     .seed = 53,
     .forms = NEAR},
}};

// How every landform is cut and lit; the ranks give the colours and the scale.
struct RockParams {
    float cap;               // the caprock's thickness, as a share of the height
    float cap_min_px;        // but never thinner than this
    float cap_thin;          // each landform's own caprock, from this share of `cap`
    float cap_thick;         // to this
    float overhang;          // how far the caprock juts past the cliff, as a share of its thickness
    float cap_value;         // the caprock's face against the cliff's shade: a harder, paler rock
    float undercut;          // the dark recess under it, as a share of its thickness
    float recess_dark;       // and how dark: the cap's shadow on the cliff
    float edge_rough;        // how far the cliff edges wander, in pixels at the nearest rank
    float top_rough;         // how far the top wanders, as a share of the height
    float broken_step;       // a broken end's sheer step, as a share of the height
    float broken_slope;      // and the crumbling slope below it
    float pinnacle_round;    // how far a pinnacle's top falls to its shoulders
    float spur;              // how far the debris climbs and falls along the cliff foot
    float spur_spacing;      // and how far apart its tongues are, in talus heights
    float swing;             // and how far it rises and falls along the whole landform
    float gully_spacing;     // gullies in the debris, in talus heights apart
    float rib_light;         // how much paler the ribs between the channels are
    float rib_sun;           // and how much of the sun's light their sides take
    float gully_depth;       // how dark the channels' floors are
    float bounce;            // the warm light the plain throws back onto the lower debris
    float valley_width;      // debris slopes meet in a rounded valley this wide, in talus heights
    float bands;             // rock bands on a cliff, about
    float band_step;         // the value step between neighbouring bands
    float buttress_spacing;  // buttresses and chutes across a cliff, in heights apart
    float sky_gradient;      // how much lighter a cliff is at its top than at its foot, about
    float relief_depth;      // how much darker the chutes are than the buttresses
    float far_relief;        // and how much more on the farthest rank, against its haze
    float far_layers;        // how much more the bands and strata stand out far off, likewise
    float face_light;        // how much the buttresses' sides turned to the sun take of its light
    float varnish;           // how dark the streaks hanging from the rim are
    float bed_depth;         // the thin beds within them
    float grit;              // the debris's fine grain
    float flute_depth;       // the vertical erosion grooves
    float ledge_light;       // the skylight a ledge's top catches
    float model_from;        // the sun's side light models a landform from this far off its column
    float model_full;        // fully from here (screen widths)
    float end_light;         // how much a sun-facing end takes of the rock's lit colour
    float end_width;         // and how far in from the edge, in half widths
    float rim_glow;          // the warm rim on edges facing the sun
    float rim_far;           // the rim far from the sun, as a share of the rim near it
    float rim_far_rank;      // the top's rim thins with distance toward this share of the nearest's
    Col rim_tint;            // deeper than the sun's own colour: light grazing warm rock
    float rim_reach;         // only within about this distance of the sun, in screen heights
    float rim_px;            // its width
    float veil_reach;        // how far either side of the sun the veil of air is thick
    float veil_share;        // and how much of the haze it takes over there
    Col air_cool;            // the air's colour over distant rock away from the sun
    float air_cool_share;    // and how much of the haze's colour it takes there
    Col air_dusk;            // the haze seen against shadowed rock: duskier, toward violet-brown
    float haze_foot;         // the haze over a landform's foot, as a share of its rank's
    float haze_top;          // and over its top, where less air lies between
    float toe_px;            // below its foot a rank's debris gives way to the plain over this
    float scrub_px;          // the band of scrub along the feet, its half height at the nearest
    float scrub_dark;        // and how dark it is
    float swell_soft;        // how soft the bare swells' crests are, in pixels
    float plain_haze;        // the haze the bare ground along a rank's foot takes besides
    float dust_share;        // the most the dust can hide
    float end_graze;         // the sun's light on the end turned to it, on landforms near the sun
    float halo;              // the soft glow grazing a landform's sunward end near the sun
    float halo_px;           // and its width on the nearest rank
    float strata_grain;      // the thin strata's thickness, in grains
    float strata_step;       // the value step between neighbouring strata
    float hard_from;         // strata above this value are hard and stand out as broken ledges
    float ledge_catch;       // the skylight a hard stratum's top catches
    float ledge_shadow;      // the shadow under its lip
    float alcove_depth;      // how dark the shallow alcoves weathered into the face are
    float alcove_roof;       // and the shadow of their roofs
    float strata_pinch;      // how far the strata thin, thicken and pinch out, in strata
    float ledge_edge_px;     // how far a ledge's light runs past its edge, in pixels
    float mottle;            // the rock's fine mottling
    float groove;            // the grooves worn down the beds, deepest in the soft ones
    Col near_shadow;         // the nearer faces turned to us, in the shadow of their backlight
    float face_flat;         // how much a face's relief is flattened into its shadow plane
    float base_bounce;       // the warm light the plain throws back low on a cliff
    float base_reach;        // and how far up the cliff, as a share of it over the talus
    float near_clear;        // how much less haze lies over the nearest faces than their rank's
    float talus_clear;       // and the share of that the talus under them takes
    Col talus_shade;         // the nearest talus, lying in the storm's shade with its cliffs
    float foot_warm;         // how much warmer the air over a landform's foot is: lit dust
    float toe_lift;          // how far up its talus the hazed plain swallows the debris, at most
    float toe_lift_wave;     // and how often that height comes and goes, cycles per screen width
    float spire_layers;      // a near pinnacle is stacked of about this many layers
    float spire_steps;       // which stand out and are worn back by this share of its half width
    float spire_lee;         // and on its side turned from the sun by this share of that
    float spire_shade;       // and its side turned from the sun lies in this much deeper shade
    float spire_rim;         // the share of the sunward rim a pinnacle's rounded side keeps
};

constexpr RockParams ROCK{
    .cap = 0.04f,
    .cap_min_px = 1.5f,
    .cap_thin = 0.6f,
    .cap_thick = 2.0f,
    .overhang = 0.7f,
    .cap_value = 1.3f,
    .undercut = 0.6f,
    .recess_dark = 0.6f,
    .edge_rough = 2.5f,
    .top_rough = 0.015f,
    .broken_step = 0.16f,
    .broken_slope = 0.30f,
    .pinnacle_round = 0.03f,
    .spur = 0.45f,
    .spur_spacing = 1.4f,
    .swing = 0.25f,
    .gully_spacing = 0.75f,
    .rib_light = 0.3f,
    .rib_sun = 0.03f,
    .gully_depth = 0.45f,
    .bounce = 0.012f,
    .valley_width = 0.5f,
    .bands = 3.0f,
    .band_step = 0.16f,
    .buttress_spacing = 0.7f,
    .sky_gradient = 0.15f,
    .relief_depth = 0.22f,
    .far_relief = 1.5f,
    .far_layers = 0.55f,
    .face_light = 0.02f,
    .varnish = 0.10f,
    .bed_depth = 0.09f,
    .grit = 0.16f,
    .flute_depth = 0.08f,
    .ledge_light = 0.35f,
    .model_from = 0.10f,
    .model_full = 0.45f,
    .end_light = 0.45f,
    .end_width = 0.11f,
    .rim_glow = 2.0f,
    .rim_far = 0.3f,
    .rim_far_rank = 0.4f,
    .rim_tint = {1.0f, 0.88f, 0.7f},
    .rim_reach = 1.1f,
    .rim_px = 1.4f,
    .veil_reach = 0.22f,
    .veil_share = 0.75f,
    .air_cool = {0.30f, 0.25f, 0.29f},
    .air_cool_share = 0.35f,
    .air_dusk = {0.72f, 0.55f, 0.68f},
    .haze_foot = 1.6f,
    .haze_top = 0.78f,
    .toe_px = 6.0f,
    .scrub_px = 4.0f,
    .scrub_dark = 0.35f,
    .swell_soft = 2.5f,
    .plain_haze = 0.45f,
    .dust_share = 0.62f,
    .end_graze = 0.45f,
    .halo = 0.5f,
    .halo_px = 2.5f,
    .strata_grain = 1.9f,
    .strata_step = 0.28f,
    .hard_from = 0.35f,
    .ledge_catch = 0.6f,
    .ledge_shadow = 0.35f,
    .alcove_depth = 0.22f,
    .alcove_roof = 0.38f,
    .strata_pinch = 0.5f,
    .ledge_edge_px = 1.0f,
    .mottle = 0.14f,
    .groove = 0.08f,
    .near_shadow = {0.72f, 0.70f, 0.88f},
    .face_flat = 0.48f,
    .base_bounce = 0.03f,
    .base_reach = 0.4f,
    .near_clear = 0.7f,
    .talus_clear = 0.8f,
    .talus_shade = {0.62f, 0.60f, 0.74f},
    .foot_warm = 0.25f,
    .toe_lift = 0.45f,
    .toe_lift_wave = 19.0f,
    .spire_layers = 5.0f,
    .spire_steps = 0.5f,
    .spire_lee = 0.0f,
    .spire_shade = 0.55f,
    .spire_rim = 0.45f,
};

// The dust over the far plain: drifts along the feet with clear gaps between them.
struct DustParams {
    float wide, fine;   // its drifts' frequencies, cycles per screen width
    float fine_share;   // and how much the finer ones count
    float from, to;     // the noise's values over which a gap turns to a drift
    float grey;         // how much of the haze's colour it greys
    Col tint;           // and how it turns that toward gold
    float glow;         // the sunlight it scatters toward us under the sun
    float glow_reach;   // and how far either side of the sun, screen widths
    float own;          // how much each rank's drifts wander from the common ones
    float lumps;        // how lumpy a drift's top is
    float low, high;    // its height in a gap and in a drift, in the rank's dust heights
    float thin;         // how thick it is in a gap, as a share of a drift's
    float plain_clear;  // the haze over the bare far plain in a gap
    float plain_drift;  // and how much more in a drift
    float ridge;        // how much clearer the ground just under a swell's crest is
    float ridge_drift;  // and how much of that a drift takes away
    float ridge_fall;   // over how many pixels down the nearest rank's slope it pools again
    float near_clear;   // how much less haze the nearest rank's plain takes than the farthest
    float far_layers;  // the height of the farthest rank's dust layers, as a share of the nearest's
};

constexpr DustParams DUST{
    .wide = 7.0f,
    .fine = 14.0f,
    .fine_share = 0.4f,
    .from = -0.1f,
    .to = 0.45f,
    .grey = 0.35f,
    .tint = {0.97f, 1.04f, 0.85f},
    .glow = 0.05f,
    .glow_reach = 0.12f,
    .own = 0.3f,
    .lumps = 0.35f,
    .low = 0.3f,
    .high = 1.8f,
    .thin = 0.3f,
    .plain_clear = 0.58f,
    .plain_drift = 0.18f,
    .ridge = 0.35f,
    .ridge_drift = 0.6f,
    .ridge_fall = 22.0f,
    .near_clear = 0.75f,
    .far_layers = 0.5f,
};

// Stones lying on the talus: each cell of a grid `cell` grains wide may hold one, placed and
// sized at random; lit on its top toward the sun, its foot in the shadow it casts.
struct Scatter {
    float cell;       // the grid's spacing, in grains
    float chance;     // the share of cells with a stone, at the foot of the slope
    float top_share;  // and that near the top of the slope, as a share of it
    float size;       // its largest radius, as a share of the cell
    float from_near;  // only on ranks at least this near
};

struct TalusParams {
    float concave;      // how much lighter the flat lower talus is than the steep upper
    float fan;          // how much wider the ridges and gullies are at the talus's foot
    float fan_most;     // but they lean out by no more than this many gully spacings
    float ridge_light;  // how much lighter a ridge's flank turned to the sun is
    float ridge_shade;  // and how much darker its flank turned away
    float ridge_round;  // how rounded a ridge's crest is, as a share of its relief
    float even_ribs;    // how much of its ribs' modelling an even, uncut skirt keeps
    float gully_crowd;  // how unevenly the gullies are spaced, in gully spacings
    float lopsided;     // how much farther the debris spreads on one side than the other
    float slope_turn;   // how much lighter a slope turned to the sun is than one turned away
    float stretch;      // how far a ridge runs down its fall line, in gully spacings
    float meander;      // and how far it bends from side to side as it runs, likewise
    float floor_worn;   // how much lower the ridges are worn along a valley's floor
    std::array<Scatter, 1> stones;
    float gather;          // the chance in the thick of a tongue of stones, as a share of the mean
    float stone_sky;       // how much lighter a stone's top is than its face
    float stone_sun;       // the sun on its top toward the sun, as a share of the rock's lit colour
    float stone_shade;     // the shadow at its foot
    float crest_sun;       // the sun along the crest of a slope turned to it
    float contact_soft;    // how soft the join of the talus and the cliff is, in pixels
    float contact_wander;  // how far that join wanders up and down, in pixels
    float contact_dark;    // how dark the shadow lying along the join is
    float contact_reach;   // and how far it reaches down the talus, in talus heights
    float contact_rise;    // and up the cliff, in the same
};

constexpr TalusParams TALUS{
    .concave = 0.6f,
    .fan = 1.2f,
    .fan_most = 1.5f,
    .ridge_light = 0.35f,
    .ridge_shade = 0.3f,
    .ridge_round = 0.25f,
    .even_ribs = 0.3f,
    .gully_crowd = 0.6f,
    .lopsided = 0.35f,
    .slope_turn = 0.2f,
    .stretch = 2.5f,
    .meander = 0.3f,
    .floor_worn = 0.7f,
    // Scree rather than boulders: many small stones, most of them near the cliff's foot, none
    // big enough to stand alone on the slope as a dark speck.
    .stones =
        {{{.cell = 1.1f, .chance = 0.09f, .top_share = 2.0f, .size = 0.36f, .from_near = 0.6f}}},
    .gather = 1.6f,
    .stone_sky = 0.8f,
    .stone_sun = 0.35f,
    .stone_shade = 0.6f,
    .crest_sun = 0.08f,
    .contact_soft = 5.0f,
    .contact_wander = 2.5f,
    .contact_dark = 0.4f,
    .contact_reach = 0.12f,
    .contact_rise = 0.35f,
};

// The dust hangs over the plain in a few layers, one over another, each of its own height,
// density and wave, their tops lit from behind by the sun.
struct DustLayer {
    float height;   // its top, in the dust's heights
    float soft;     // how soft its top is, in the same
    float density;  // how much it hides where it lies thickest
    float wave;     // how its top rises and sinks, cycles per screen width
    float lumps;    // how lumpy its top is
    float seed;
};

constexpr std::array<DustLayer, 3> DUST_LAYERS{{
    {.height = 0.35f, .soft = 0.12f, .density = 0.8f, .wave = 9.0f, .lumps = 0.25f, .seed = 1},
    {.height = 0.75f, .soft = 0.18f, .density = 0.55f, .wave = 6.0f, .lumps = 0.3f, .seed = 11},
    {.height = 1.25f, .soft = 0.3f, .density = 0.35f, .wave = 4.0f, .lumps = 0.35f, .seed = 21},
}};
constexpr float LAYER_GLOW = 0.06f;       // the glow along a layer's top, under the sun
constexpr float LAYER_GLOW_FAR = 0.85f;   // how much of it is lost far from the sun
constexpr float LAYER_SUN_REACH = 0.30f;  // screen widths
constexpr float LAYER_WISPS = 0.1f;       // how much thicker and thinner a layer lies within

// The band of rows the ranks are painted in, and for each pixel there how much of it each
// rank shows, seen through those before it: what the veil over the horizon lies behind.
constexpr float LAND_V0 = 0.35f, LAND_V1 = 0.56f;
// A rank stands before a line of ground whose row is this much above its foot, fully.
constexpr float LAND_BEFORE_SOFT = 0.003f;
struct LandShares {
    int y0 = 0, y1 = 0;
    std::vector<std::array<float, RANK_COUNT>> share;
    // And how much of the pixel is land of any kind, bare ground too: not the sky.
    std::vector<float> land;
    std::array<float, RANK_COUNT>* at(int x, int y) {
        if (y < y0 || y >= y1 || x < 0 || x >= W) return nullptr;
        return &share[std::size_t(y - y0) * W + std::size_t(x)];
    }
    float& land_at(int x, int y) { return land[std::size_t(y - y0) * W + std::size_t(x)]; }
};
LandShares land_shares;

// The sky as it was painted before any rank, over the same rows: the air a rank's rock is
// held no paler than. Measured against the sky alone, not against a farther rank already
// painted there, so no farther silhouette shows through a nearer one as a ghost.
struct SkyBehind {
    int y0 = 0, y1 = 0;
    std::vector<Col> px;
    Col at(int x, int y, Col fallback) const {
        if (y < y0 || y >= y1) return fallback;
        return px[std::size_t(y - y0) * W + std::size_t(x)];
    }
};
SkyBehind sky_behind_land;

// Over what share of its talus's height above the swell a debris apron runs out into the
// plain, and over at least so many pixels.
constexpr float APRON_MERGE = 0.38f, APRON_MERGE_MIN_PX = 8.0f;
// Toward the right edge the storm overhead darkens the rock by up to this share.
constexpr float STORM_DARK = 0.5f, STORM_FROM = 0.9f, STORM_TO = 0.99f;
// The skirt's depth under the debris's surface, as a share of that run.
constexpr float SKIRT_BAND = 2.0f;
// Over the last pixels of its height an apron's debris fades into the plain.
constexpr float APRON_END_PX = 4.0f;

// How much the crests of the nearer ranks' swells melt into the land behind, at most, and
// over how many pixels below the crest.
constexpr float CREST_MELT = 0.9f, CREST_MELT_PX = 14.0f;

// The mist pooled in the hollow behind each nearer swell's crest: it rises from the crest over
// the land behind, so the farther landforms' feet are swallowed by it at heights that wander,
// deepest where the crest dips into low ground, instead of being cut off along the crest.
struct HollowMist {
    float depth;       // its mean height over the crest, screen heights
    float low, high;   // its height wanders between these shares of that along the land
    float wave;        // over stretches this long, cycles per screen width
    float heads;       // and its top rises in lumps this often
    float head_share;  // this much
    float dip;         // how much deeper it lies where the crest dips, per swell height
    float wisps;       // how far its top frays into wisps, as a share of its height
    float wisp_px;     // and their size
};
constexpr HollowMist HOLLOW{.depth = 0.005f,
                            .low = 0.75f,
                            .high = 2.2f,
                            .wave = 13.0f,
                            .heads = 45.0f,
                            .head_share = 0.5f,
                            .dip = 1.2f,
                            .wisps = 0.35f,
                            .wisp_px = 7.0f};

// How the caprock's rim catches the sun: only along edges turned to it, the more the nearer
// they face it, chipped and gapped along its length, its width and brightness wandering widely.
struct RimCatch {
    float facing_from, facing_full;  // the cosine between the edge's outward normal and the sun
    float thin, thick;      // its width, as shares of the rim's, in thin and thick stretches
    float width_px;         // how long those stretches are, about, in pixels
    float spur;             // how much wider it is on a spur
    int spur_px;            // a spur stands above the top this many pixels to either side
    float spur_rise;        // by this many pixels, to count fully
    float dim, bright;      // its brightness in its dim and bright stretches
    float bright_px;        // and how long those are
    float gap_px, chip_px;  // the long gaps in it, and the short chips, about
    float gaps;             // the share of the rim lost in long gaps, about
};
constexpr RimCatch RIM{.facing_from = 0.1f,
                       .facing_full = 0.75f,
                       .thin = 0.3f,
                       .thick = 3.2f,
                       .width_px = 30.0f,
                       .spur = 0.8f,
                       .spur_px = 14,
                       .spur_rise = 3.0f,
                       .dim = 0.25f,
                       .bright = 1.45f,
                       .bright_px = 26.0f,
                       .gap_px = 55.0f,
                       .chip_px = 9.0f,
                       .gaps = 0.35f};

// The caprock's edge is chipped: small notches bitten out of it, so its line is never ruled.
// Only on caprocks at least CHIP_FROM_PX pixels thick, fully from twice that.
constexpr float CHIP_PX = 10.0f, CHIP_DEPTH = 0.8f, CHIP_FROM_PX = 3.0f;

// The skirt under a cliff is never one tent: each landform's debris carries a few features
// of its own at random places along its foot, of random sizes, and its apron its own profile.
struct SkirtParams {
    int fewest, most;   // features under a landform
    float spread;       // placed within this many half widths of its middle (or
                        // talus heights and a half, if more: a spire's cone)
    float spur_rise;    // a buttressed spur climbs this far up the cliff, in talus heights
    float spur_width;   // and is about this wide, in talus heights
    float gully_cut;    // a gully cuts this deep into the debris, in its heights
    float gully_width;  // and is about this wide, in talus heights
    float slump;        // a slumped lobe bulges out of the apron this much, in talus heights
    float slump_width;  // and is about this wide, in talus heights
    float fan_reach;    // a rockfall fan runs out this much farther, as a share of the apron
    float fan_width;    // and is about this wide, in talus heights
    float profile_lo, profile_hi;  // the apron's concavity: the power its fall is raised to
    float tongues, swing;          // the even tongues and swing of the debris, as shares of an
                                   // uncut skirt's: the features take their place
};
constexpr SkirtParams SKIRT{.fewest = 4,
                            .most = 8,
                            .spread = 1.15f,
                            .spur_rise = 0.3f,
                            .spur_width = 0.3f,
                            .gully_cut = 0.55f,
                            .gully_width = 0.35f,
                            .slump = 0.18f,
                            .slump_width = 0.7f,
                            .fan_reach = 0.8f,
                            .fan_width = 0.5f,
                            .profile_lo = 1.3f,
                            .profile_hi = 2.8f,
                            .tongues = 0.35f,
                            .swing = 1.6f};
enum class SkirtKind { spur, gully, slump, fan };
struct SkirtFeature {
    SkirtKind kind;
    float at, width, size;  // its middle and width in pixels from the landform's middle; 0 to 1
};

// How rounded the buttresses' crests are: a crest is never a ruled line of light.
constexpr float CREST_ROUND = 0.12f;

// How far the buttresses below a ledge are offset from those above, in buttress spacings.
constexpr float TIER_SHIFT = 3.7f;

// The value a flattened face takes (see Form::flat).
struct FlatParams {
    Col cast;            // its tint against the rock's shade: cool, the sky's light in the shadow
    float gradient;      // how much lighter at its top than its foot, about
    float chutes;        // how much its chutes and ribs still differ
    float chute_grains;  // how far apart they are, in grains
    float chute_length;  // and how much longer than wide
    float chute_reach;   // how far down the face they run, as a share of its height
    float recess;        // how dark the line under the caprock's lip is
};
constexpr FlatParams FLAT{.cast = {0.76f, 0.80f, 0.94f},
                          .gradient = 0.06f,
                          .chutes = 0.22f,
                          .chute_grains = 3.0f,
                          .chute_length = 6.0f,
                          .chute_reach = 0.8f,
                          .recess = 0.18f};

// Smooth maximum: two slopes meet in a rounded valley `k` wide instead of a sharp V.
float smooth_max(float a, float b, float k) {
    const float h = std::max(k - std::abs(a - b), 0.0f) / k;
    return std::max(a, b) + h * h * k * 0.25f;
}

// A whole number's pseudo-random value in [-1, 1]: one value for each rock band.
float band_value(int k, std::uint64_t seed) {
    return Rng(seed * 7919u + std::uint64_t(k + 1000)).uniform(-1, 1);
}

// A landform laid out in pixels: its cliff edges row by row and its top and debris column by
// column, all measured from its centre column `cx` and its foot.
class Shape {
  public:
    Shape(const Form& f, const Rank& r) : f_(f) {
        cx_ = x_at(f.u);
        foot_y_ = y_at(r.foot);
        hw_ = f.half_width * SCREEN_W;
        h_ = f.height * SCREEN_H;
        // No two caprocks alike: some buttes wear a thin lid, some a heavy slab.
        const float lid =
            Rng(std::uint64_t(f.seed) * 389u + 7u).uniform(ROCK.cap_thin, ROCK.cap_thick);
        cap_ = std::max(ROCK.cap_min_px, ROCK.cap * h_ * lid);
        talus_ = f.talus * h_;
        const float scale = r.grain / RANKS.back().grain;
        rough_ = ROCK.edge_rough * std::max(0.4f, scale);
        steps_ = f.spire * smooth(0.5f, 1.0f, scale);
        // Rows from the foot to a little above the top; each side its own wandering edge.
        rows_ = int(h_ + 4);
        left_.resize(std::size_t(rows_ + 1));
        right_.resize(std::size_t(rows_ + 1));
        for (int e = 0; e <= rows_; ++e) {
            left_[std::size_t(e)] = edge(float(e), -1);
            right_[std::size_t(e)] = edge(float(e), 1);
        }
        Rng g(std::uint64_t(f.seed) * 977u + 13u);
        profile_ = lerp(2.0f, g.uniform(SKIRT.profile_lo, SKIRT.profile_hi), f.skirt);
        const int n_features =
            SKIRT.fewest + int(g.uniform() * float(SKIRT.most - SKIRT.fewest + 1));
        for (int i = 0; i < n_features; ++i) {
            const auto kind = SkirtKind(int(g.uniform() * 4) % 4);
            const float at = g.uniform(-SKIRT.spread, SKIRT.spread) * std::max(hw_, 1.5f * talus_);
            const float w = kind == SkirtKind::spur    ? SKIRT.spur_width
                            : kind == SkirtKind::gully ? SKIRT.gully_width
                            : kind == SkirtKind::slump ? SKIRT.slump_width
                                                       : SKIRT.fan_width;
            features_.push_back({kind, at, w * talus_ * g.uniform(0.7f, 2.2f) + 2.0f,
                                 f.skirt * g.uniform(0.35f, 1.0f)});
        }
        // (Only a fan carries the debris out past its apron's usual reach.)
        float fans = 0;
        for (const SkirtFeature& k : features_)
            if (k.kind == SkirtKind::fan) fans = std::max(fans, SKIRT.fan_reach * k.size);
        reach_ = std::max(left_[0], right_[0]) +
                 f.apron * talus_ * (1 + TALUS.lopsided) * (1 + fans) * 1.3f + 4;
        x0_ = int(std::floor(cx_ - reach_));
        const int n = int(std::ceil(2 * reach_)) + 2;
        top_.resize(std::size_t(n));
        debris_.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            const float x = float(x0_ + i) + 0.5f;
            top_[std::size_t(i)] = top(x);
            debris_[std::size_t(i)] = debris(x);
        }
    }

    const Form& form() const { return f_; }
    float cx() const { return cx_; }
    float foot_y() const { return foot_y_; }
    float half_width() const { return hw_; }
    float height() const { return h_; }
    float cap() const { return cap_; }
    float talus() const { return talus_; }
    int x0() const { return x0_; }
    int x1() const { return x0_ + int(top_.size()); }

    // The top's height over column x, and the debris's, in pixels above the foot; outside
    // the landform's columns there is neither.
    float top_at(int x) const { return in(x) ? top_[std::size_t(x - x0_)] : -1e3f; }
    float debris_at(int x) const { return in(x) ? debris_[std::size_t(x - x0_)] : 0.0f; }
    // How far the cliff edge on one side stands from the centre at height e.
    float edge_at(float e, int side) const {
        const std::vector<float>& a = side < 0 ? left_ : right_;
        const float t = std::clamp(e, 0.0f, float(rows_));
        const int k = std::min(int(t), rows_ - 1);
        return lerp(a[std::size_t(k)], a[std::size_t(k + 1)], t - float(k));
    }
    // Signed distance into the rock body (cap and cliff) at column x, height e, in pixels.
    float body(int x, float e) const {
        const float dx = float(x) + 0.5f - cx_;
        // The distance to the top across its slope, so that steep steps are smooth too.
        const float slope = 0.5f * (top_at(x + 1) - top_at(x - 1));
        const float to_top = (top_at(x) - e) / std::sqrt(1 + std::min(slope * slope, 100.0f));
        // (It stands on its foot: below that there is only the plain.)
        return std::min({to_top, edge_at(e, dx < 0 ? -1 : 1) - std::abs(dx), e});
    }
    // How far below the unbroken top the local top has fallen (a broken end, a saddle).
    float fallen(int x) const { return h_ * (1 + f_.tilt * across(float(x) + 0.5f)) - top_at(x); }
    float across(float x) const { return (x - cx_) / hw_; }
    // The height of the cliff's ledge, in pixels above the foot.
    float ledge_height() const { return h_ - cap_ - f_.ledge * (h_ - cap_ - talus_); }

  private:
    bool in(int x) const { return x >= x0_ && x < x1(); }

    float edge(float e, int side) const {
        const float sd = f_.seed + (side < 0 ? 0.0f : 50.0f);
        const float drop = std::max(0.0f, h_ - e);
        float w = hw_;
        // Under the caprock the softer cliff is cut back, so the cap juts out over it; below
        // that the cliff leans out as it falls, and steps out at its ledge.
        const float cut = ROCK.overhang * cap_ * (1 - 0.7f * f_.spire);
        w -= cut * smooth(cap_ * 0.9f, cap_ * 1.05f + 0.5f, drop);
        w += f_.batter * std::max(0.0f, drop - cap_);
        const float ledge_drop = h_ - ledge_height();
        const float bench = f_.ledge_out * h_;
        w += bench * std::sqrt(smooth(ledge_drop - 1.0f, ledge_drop + 0.6f * bench, drop));
        // The edges wander, a little in the cap and more down the cliff.
        const float rough =
            rough_ * (0.35f + 0.65f * smooth(cap_, cap_ * 2, drop)) * (1 - 0.5f * f_.spire);
        const float scale = std::min(h_, 3 * hw_);
        w += rough * fbm(drop / 9.0f, sd, 2, 3) + 0.04f * scale * fbm(drop / (0.4f * h_), sd, 4, 2);
        if (steps_ > 0) {
            // A near pinnacle is stacked of harder and softer layers in turn: the harder stand
            // out, the softer are worn back into necks, most on the side the weather comes
            // from, the sun's; its lee side stays nearly sheer.
            const float t = e / (h_ / ROCK.spire_layers) + 0.2f * fbm(e / 15.0f, sd, 30, 2);
            const int k = int(std::floor(t));
            const auto layer = [&](int i) {
                const std::uint64_t own = std::uint64_t(f_.seed) * 17u + (side < 0 ? 1u : 2u);
                const float hard = (i % 2 == 0 ? -0.6f : 0.6f);
                return hard + 0.25f * band_value(i, std::uint64_t(f_.seed) * 17u) +
                       0.15f * band_value(i, own);
            };
            // (Its head keeps to the line of its top, the rim there a ledge of its own.)
            const float lee = (LIGHT.u > f_.u ? 1 : -1) == side ? 1.0f : ROCK.spire_lee;
            w += steps_ * lee * ROCK.spire_steps * hw_ * smooth(2 * cap_, 0.25f * h_, drop) *
                 lerp(layer(k), layer(k + 1), smooth(0.55f, 1.0f, t - float(k)));
        }
        return std::max(w, 1.0f);
    }

    float top(float x) const {
        const float s = across(x);
        float t = h_ * (1 + f_.tilt * s);
        t -= f_.saddle * h_ *
             gauss((s - f_.saddle_at) * (s - f_.saddle_at) / (f_.saddle_width * f_.saddle_width));
        if (f_.broken != 0) {
            // The broken end falls away in a sheer step, then steps down again in two lower
            // benches: each a hard lip, never a rounded shoulder.
            const float k = s * f_.broken, b = f_.broken_from;
            const float step1 = smooth(b, b + 0.025f, k + 0.04f * fbm(x / 30.0f, f_.seed, 6, 2));
            const float step2 =
                0.45f * smooth(b + 0.24f, b + 0.27f, k) + 0.55f * smooth(b + 0.38f, b + 0.42f, k);
            t -= h_ * (ROCK.broken_step * step1 + ROCK.broken_slope * step2);
        }
        if (f_.spire > 0) {
            // A pinnacle's top: rounded shoulders, a little uneven.
            t -= h_ * ROCK.pinnacle_round * (s * s + 0.4f * fbm(x / (1.5f * hw_), f_.seed, 8, 2));
        }
        t += lerp(0.3f, 1.0f, f_.rough) * ROCK.top_rough * h_ *
                 fbm(x / (0.12f * hw_ + 8.0f), f_.seed, 9, 3) +
             0.25f * fbm(x / 5.0f, f_.seed, 10, 2);
        const float chip = smooth(0.4f, 0.75f, fbm(x / CHIP_PX, f_.seed, 22, 2)) *
                           smooth(0.05f, 0.35f, fbm(x / (5 * CHIP_PX), f_.seed, 23, 2));
        // (On a thin far caprock the notches would read as crenellations against the sky.)
        t -= CHIP_DEPTH * cap_ * (1 - f_.spire) * f_.rough *
             smooth(CHIP_FROM_PX, 2 * CHIP_FROM_PX, cap_) * chip;
        return t;
    }

    float debris(float x) const {
        const float dx = x - cx_;
        const int side = dx < 0 ? -1 : 1;
        // The debris climbs into the gullies between the cliff's buttresses, and falls back
        // around them, so its top never keeps to one line.
        const float spur = fbm(x / (ROCK.spur_spacing * talus_ + 6.0f), f_.seed, 12, 3);
        const float swing = fbm(x / (0.8f * std::max(hw_, 2 * talus_) + 10.0f), f_.seed, 13, 2);
        // Under each chute a small cone of fresh scree, so the line where debris meets the
        // cliff is ragged.
        const float cones = fbm(x / (0.18f * talus_ + 3.0f), f_.seed, 14, 2);
        const float tongues = ROCK.spur * lerp(1.0f, SKIRT.tongues, f_.skirt);
        const float swings = ROCK.swing * lerp(1.0f, SKIRT.swing, f_.skirt);
        float top = talus_ * (1 + tongues * spur + swings * swing + 0.07f * cones);
        // Its own spurs buttressing the cliff, gullies cut into it, slumped lobes and fans of
        // fresh rockfall running out farther onto the plain.
        // A spur is flat along its crest with rounded shoulders, no tent; a slump a low round
        // hummock; a gully lets the cliff come down nearly to the plain.
        float reach = 1, cut = 1, lobe = 0;
        for (const SkirtFeature& k : features_) {
            const float q = std::abs(dx - k.at) / k.width;
            if (q > 3) continue;
            switch (k.kind) {
                case SkirtKind::spur:
                    top += SKIRT.spur_rise * talus_ * k.size * smooth(1.4f, 0.4f, q);
                    break;
                case SkirtKind::gully:
                    cut *= 1 - SKIRT.gully_cut * k.size * gauss(q * q);
                    break;
                case SkirtKind::slump:
                    lobe += SKIRT.slump * talus_ * k.size * gauss(q * q);
                    break;
                case SkirtKind::fan:
                    reach += SKIRT.fan_reach * k.size * gauss(q * q);
                    break;
            }
        }
        top = (top + lobe) * cut;
        const float out = std::abs(dx) - edge_at(top, side);
        if (out <= 0) return top;
        // A concave apron: steep under the cliff, flattening out into the plain, its
        // outline lumpy with the blocks lying on it.
        // It spreads farther on one side than the other, as the runoff took it.
        const float lean = Rng(std::uint64_t(f_.seed) * 131u + 5u).uniform(-1, 1);
        const float spread = (1 + TALUS.lopsided * lean * float(side)) * reach;
        const float t = clamp01(out / (f_.apron * talus_ * spread));
        // (Low lumps: taller ones would fray the outline into a jagged fringe.)
        const float lumps =
            (0.015f * talus_ + 0.6f) * fbm(x / (0.05f * talus_ + 2.5f), f_.seed, 19, 2);
        // A slump bulges out of the slope's middle; a fan keeps more of its height as it runs.
        const float fall = std::pow(1 - t, profile_ / reach);
        return top * fall + lumps * (1 - t) * smooth(0.0f, 0.1f, t) + lobe * 4 * t * (1 - t);
    }

    const Form& f_;
    float cx_, foot_y_, hw_, h_, cap_, talus_, rough_, reach_;
    float steps_ = 0;  // how far a near pinnacle's layers stand out and are worn back
    float profile_;
    int rows_, x0_;
    std::vector<float> left_, right_, top_, debris_;
    std::vector<SkirtFeature> features_;
};

// What each column of a rank shows: the debris of all its landforms run together, and the
// landform whose debris it is.
struct Column {
    float debris = 0, slope = 0;  // height above the foot, and its steepness
    float swell = 0;              // the bare ground's share of that height
    float own = 0;                // the debris of the landform whose debris it is
    float joined = 0;             // and that of all its landforms run together, over no swell
    float valley = 0;             // 1 along the floor where two debris slopes meet
    int form = -1;
    // Near that floor, the other landform whose debris meets it there, and how much of that
    // one's face it shows: a half at the floor itself, so the two faces meet without a seam.
    int second = -1;
    float second_share = 0;
};

// The thin strata of a cliff and what weathering makes of them: each of its own value, the
// hard ones standing out as broken ledges whose tops catch the sky with a shadow under the
// lip, and shallow alcoves hollowed out of the soft ones, darkest under their roofs.
float soft_bed(float value) {
    return smooth(0.1f, -0.4f, value);
}

Col strata(const Rank& r, const Shape& s, Col c, float fx, float e, float near) {
    const float g = r.grain;
    const float sd = float(r.seed) + s.form().seed + 40;
    const float thick = ROCK.strata_grain * g + 2;
    // Beds wander gently across the face, thin and thicken along it and pinch out, each
    // of its own thickness: no two run evenly parallel for long. (Their finest wobble is a
    // single octave: a finer one would move them by less than a pixel.)
    const float t = e / thick + 0.35f * fbm_aligned(fx / (g * 25.0f), e / (g * 8.0f), sd, 2) +
                    ROCK.strata_pinch * fbm(fx / (g * 45.0f), e / (3.0f * thick), sd + 11, 2) +
                    0.08f * fbm(fx / (g * 1.5f), e / thick, sd + 3, 1);
    const int k = int(std::floor(t));
    const float f = t - float(k);
    const std::uint64_t bs = r.seed * 31u + std::uint64_t(s.form().seed) + 7u;
    const float here = band_value(k, bs), above = band_value(k + 1, bs),
                beneath = band_value(k - 1, bs);
    // A hard bed's edge is broken along the face: here it juts, there it has fallen away.
    const auto whole_at = [&](int bed) {
        return smooth(-0.15f, 0.35f, fbm(fx / (g * 7.0f), float(bed), sd + 1, 3));
    };
    const auto whole = [&](int bed) {
        return whole_at(bed) * (0.75f + 0.25f * fbm(fx / (g * 1.2f), float(bed) + 0.5f, sd + 5, 2));
    };
    const float px = f * thick;  // pixels above the bed's foot
    // Where a hard bed overhangs a softer one their meeting is a crisp line, where it has
    // weathered back it blurs over a few pixels.
    const float crisp = above > ROCK.hard_from ? whole_at(k + 1) : 0.0f;
    const float meet = lerp(0.15f * thick, 0.9f, crisp);
    const float value = lerp(here, above, smooth(thick - meet, thick, px));
    const float depth = 0.8f + 0.2f * near;
    const float layers = 1 + ROCK.far_layers * (1 - near);
    c = c * (1 + ROCK.strata_step * depth * layers * value);
    // A hard bed's top catches the sky up to its edge, and the light runs on over the pixel
    // or so past it, so the line is smooth wherever it crosses the rows. Far off the ledges'
    // thin lines of light are lost in the air.
    const Col sky = r.shade * 1.6f + r.lit * 0.02f;
    // (Past a few widths of its line a ledge's light is nothing: it is not worked out there.)
    constexpr float LEDGE_LIT_WIDTHS = 4.0f;
    const float top = (thick - px) / (0.10f * g + 0.8f), past = px / ROCK.ledge_edge_px;
    if (here > ROCK.hard_from && top < LEDGE_LIT_WIDTHS)
        c = c + sky * (ROCK.ledge_catch * near * whole(k) * gauss(top * top));
    if (beneath > ROCK.hard_from && past < LEDGE_LIT_WIDTHS)
        c = c + sky * (ROCK.ledge_catch * near * whole(k - 1) * gauss(past * past));
    if (above > ROCK.hard_from) {
        const float lip = smooth(thick, thick - (0.5f * g + 1.5f), px);
        const float under = smooth(thick - 0.3f * g - 3.0f, thick - 1.0f, px);
        c = c * (1 - ROCK.ledge_shadow * depth * crisp * lip * under);
    }
    // The rock within a bed is mottled.
    const float mottle = fbm(fx / (0.4f * g + 1.0f), e / (0.3f * g + 1.0f), sd + 7, 2);
    c = c * (1 + ROCK.mottle * depth * mottle);
    // Shallow grooves worn down the softer beds by the runoff, soft and wandering.
    const float groove = fbm_aligned(fx / (g * 0.9f) + 0.3f * mottle, e / (g * 7.0f), sd + 9, 2);
    c = c * (1 + ROCK.groove * near * (0.4f + 0.6f * soft_bed(value)) * groove);
    // Alcoves hollowed out of the soft beds, a few times wider than tall, their roofs in
    // deeper shadow and their floors catching a little of the sky.
    const float soft = soft_bed(value);
    const auto hollow = [&](float at) {
        return soft * smooth(0.12f, 0.26f, fbm(fx / (g * 5.0f), at / (g * 1.6f), sd + 2, 3));
    };
    const float a = hollow(e), up = hollow(e + 0.6f * g + 1.0f);
    const float roof = std::max(0.0f, a - up), floor = std::max(0.0f, up - a);
    c = c * (1 - near * (ROCK.alcove_depth * a + ROCK.alcove_roof * roof)) +
        r.shade * (0.25f * near * floor);
    return c;
}

// A near cliff is split into layers: a few clear breaks between them, where a layer juts over
// the one below and shadows it, and the joints that split the layers into blocks: dark clefts
// running down one layer and stopping short of the breaks, never down the whole face.
struct JointParams {
    float from_near;    // only on ranks at least this near
    float layers;       // the layers a face is split into, about
    float breaks;       // the share of them that jut over the one below
    float break_dark;   // how dark the recess under the jutting layer is
    float break_px;     // and how deep it reaches, pixels at the nearest rank
    float break_lip;    // how much of the sky the jutting layer's lip catches
    float break_whole;  // the share of the face's width along which a break is whole, about
    float spacing;      // joints across the face, about this many grains apart
    float chance;       // the share of them that cut through any one layer
    float dark;         // how dark a joint's cleft is
    float width_px;     // and how wide, at the nearest rank
    float core;         // how much paler its sides are than its depth
    float to_foot;      // the share of them that run to the layer's foot, not to a bed above it
    float lean;         // how far one leans off plumb, at most, in pixels across per pixel down
    float lip;          // how much lighter the rock along its edge toward the sun is
    float waver_px;     // how far a joint wavers to either side as it runs down, at most
    float waver_period; // over about this many pixels down (times 2 pi), at the nearest rank
};
constexpr JointParams JOINT{.from_near = 0.55f,
                            .layers = 6.5f,
                            .breaks = 0.6f,
                            .break_dark = 0.5f,
                            .break_px = 7.0f,
                            .break_lip = 0.28f,
                            .break_whole = 0.7f,
                            .spacing = 4.5f,
                            .chance = 0.45f,
                            .dark = 0.6f,
                            .width_px = 2.8f,
                            .core = 0.35f,
                            .to_foot = 0.55f,
                            .lean = 0.06f,
                            .lip = 0.3f,
                            .waver_px = 0.9f,
                            .waver_period = 7.0f};

// Which of a cliff's layers (fx, e) lies in, counted up from the foot, and how far up it.
float layer_at(const Rank& r, const Shape& s, float fx, float e) {
    const float g = r.grain, sd = float(r.seed) + s.form().seed + 70;
    // The layers bend gently across the face with the bands.
    return e / (s.height() / JOINT.layers) +
           0.3f * fbm_aligned(fx / (g * 30.0f), e / (g * 3.0f), sd, 2);
}

// The breaks and joints over a near cliff's face at column fx, `t` its layer_at there, and
// `reach` how far they show on a rank this near.
Col joints(const Rank& r, const Shape& s, Col c, float fx, float t, float reach, float near) {
    if (reach <= 0) return c;
    const float g = r.grain, sd = float(r.seed) + s.form().seed + 70;
    const std::uint64_t bs = r.seed * 53u + std::uint64_t(s.form().seed) + 11u;
    const float layer_h = s.height() / JOINT.layers;
    const int k = int(std::floor(t));
    const float f = t - float(k);
    const float scale = 0.4f + 0.6f * near;
    // Where the layer over the k-th juts (if it does), how deep its break is, broken off along
    // the face in places.
    const auto jut = [&](int at) {
        Rng brk(std::uint64_t(at + 1000) * 7717u + bs);
        if (!brk.chance(JOINT.breaks)) return 0.0f;
        const float deep = brk.uniform(0.6f, 1.0f);
        return deep *
               smooth(-0.35f, 0.05f,
                      fbm(fx / (g * 14.0f), float(at) + 0.5f, sd, 2) + JOINT.break_whole - 0.5f);
    };
    // Under the foot of the layer above: a crisp line, its shadow fading downward; over it the
    // lip of that layer catches a little of the sky.
    const float below = (1 - f) * layer_h, above = f * layer_h;
    const float reach_px = JOINT.break_px * scale * 1.6f;
    if (below < reach_px + 2) {
        if (const float deep = jut(k); deep > 0) {
            const float recess = smooth(0.0f, 1.0f, below) * smooth(reach_px * deep, 0.3f, below);
            c = c * (1 - reach * deep * JOINT.break_dark * recess);
        }
    }
    if (above < 2) {
        if (const float deep = jut(k - 1); deep > 0)
            c = c * (1 + reach * deep * JOINT.break_lip * smooth(1.6f, 0.3f, above));
    }
    // The joints: in each cell across the face at most one, cutting this layer or not. Each
    // is a sharp-sided cleft of one width, darkest in its depth, its edge on the sun's side
    // catching a little light; it runs down from the break over its layer and ends square at
    // a bed, at the layer's foot or partway down.
    const float cell = JOINT.spacing * g;
    const int i0 = int(std::floor(fx / cell));
    const int sun = LIGHT.u > s.form().u ? 1 : -1;
    float crack = 0, lip = 0;
    for (int i = i0 - 1; i <= i0 + 1; ++i) {
        Rng h(std::uint64_t(std::int64_t(i) * 92821 + std::int64_t(k) * 68917) + bs);
        if (!h.chance(JOINT.chance)) continue;
        const float at = cell * (float(i) + h.uniform(0.15f, 0.85f));
        const float half = 0.5f * JOINT.width_px * scale * h.uniform(0.7f, 1.4f);
        const float lean = h.uniform(-JOINT.lean, JOINT.lean) * (above - 0.5f * layer_h);
        const float foot = h.chance(JOINT.to_foot) ? 1.0f : h.uniform(0.3f, 1.0f) * layer_h;
        const float strength = h.uniform(0.6f, 1.0f);
        // A cleft follows the rock's own weaknesses: it wavers a little as it runs down, never
        // a ruled line.
        const float waver = JOINT.waver_px * scale * h.uniform(0.5f, 1.0f) *
                            std::sin(above / (JOINT.waver_period * scale) + h.uniform(0.0f, 6.3f));
        const float d = fx - at - lean - waver;
        if (std::abs(d) > half + 4) continue;
        const float ends = smooth(foot - 0.6f, foot + 0.6f, above) *
                           smooth(layer_h - 0.4f, layer_h - 1.6f, above) * strength;
        const float cleft = smooth(half + 0.6f, half - 0.6f, std::abs(d));
        const float depth = 1 - JOINT.core * smooth(0.0f, half, std::abs(d));
        crack = std::max(crack, ends * cleft * depth);
        const float edge = (float(sun) * d - half - 0.8f) / 0.7f;
        lip = std::max(lip, ends * gauss(edge * edge));
    }
    return c * (1 - reach * (JOINT.dark * crack - JOINT.lip * lip));
}

// The sunward end's light: how it softens inward, cools and weakens toward the foot, and
// how much of the face's own texture shows through it.
struct EndLight {
    float fade;       // how far in from its edge the light dies, as a share of its width
    float falloff;    // how much of it dies off inward, rather than holding to its inner side
    Col foot_tint;    // its colour at the foot, as a share of the lit rock's at the top
    float foot_dim;   // and its strength there
    float texture;    // how much of the face's beds and grooves show through it
    // A broken step's light is looked for this many times ahead, toward the sun, from this
    // near to this far, in the end's widths: full at the nearest, none at the farthest.
    int step_looks;
    float step_near, step_far;
    float layer_step;  // how far the corner steps in and out from layer to layer, as a share
};
constexpr EndLight END{.fade = 0.35f,
                       .falloff = 0.4f,
                       .foot_tint = {0.82f, 0.8f, 0.92f},
                       .foot_dim = 0.55f,
                       .texture = 0.8f,
                       .step_looks = 10,
                       .step_near = 0.3f,
                       .step_far = 1.7f,
                       .layer_step = 0.45f};

// A face of rock in the shadow of its own backlight: buttresses rising to crests between
// hollows, a few bands of unequal thickness, varnish hanging from the rim, a thin caprock with
// its shadow under it, a broken ledge catching the sky; the end and the broken steps toward
// the sun lit by it when it stands well off to that side.
Col cliff_face(const Rank& r, const Shape& s, int x, float e) {
    const Form& f = s.form();
    const float model = smooth(ROCK.model_from, ROCK.model_full, std::abs(f.u - LIGHT.u));
    const float sd = float(r.seed) + f.seed;
    const float fx = float(x) + 0.5f;
    const float below = s.top_at(x) - e;
    const float g = r.grain;
    const int sun_side = LIGHT.u > f.u ? 1 : -1;
    // Buttresses: the face's relief across it, wandering a little down the face. Their sides
    // turned to the sun are lit, the chutes between them deepest.
    const float spacing = ROCK.buttress_spacing * s.height() + 3;
    // The ledge keeps to its bed, wandering a little; the joints above and below it do not
    // line up.
    const float lh = s.ledge_height() +
                     0.012f * s.height() * fbm(fx / (0.3f * s.half_width() + 8), sd + 11, 1, 2);
    const float lower =
        f.ledge_out > 0 ? smooth(lh + 0.02f * s.height(), lh - 0.03f * s.height(), e) : 0.0f;
    const float bx = fx + 0.05f * spacing * fbm(e / spacing, sd + 8, 1, 2);
    // Folded noise: each buttress rises to a narrow, rounded crest between broad hollows.
    const auto crest = [&](float at) {
        const float n = fbm_aligned(at / spacing, e / (spacing * 5.0f), sd + 9, 3);
        return 0.5f - 1.5f * std::sqrt(n * n + CREST_ROUND * CREST_ROUND);
    };
    // Above and below the ledge the buttresses are offset; across it one fades into the other.
    const auto tiers = [&](float at) {
        const float shift = TIER_SHIFT * spacing;
        if (lower <= 0) return crest(at);
        if (lower >= 1) return crest(at + shift);
        return lerp(crest(at), crest(at + shift), lower);
    };
    const float relief = tiers(bx), next = tiers(bx + float(sun_side));
    const float turn = std::clamp((next - relief) * spacing * 0.6f, -1.0f, 1.0f);
    // Runoff from the rim cuts the chutes and flutes: each reaches its own way down the face
    // and dies out there, so none runs the full height as a ruled stripe.
    const float reach_down =
        s.height() * (0.25f + 0.7f * (0.5f + 0.5f * fbm(fx / (spacing * 0.7f), sd + 16, 1, 2)));
    const float taper = smooth(reach_down, 0.15f * reach_down, below);
    // Chutes are cut back sharply between the buttresses' rounded faces.
    const float chute = smooth(-0.30f, -0.42f, relief) * taper;
    // Higher up the face sees more of the sky and is a little lighter.
    const float sky = lerp(1 - ROCK.sky_gradient, 1 + ROCK.sky_gradient, clamp01(e / s.height()));
    // Far off the buttresses and chutes are what is left of the face's form: they keep more
    // of their relief against the haze.
    const float relief_depth =
        ROCK.relief_depth * (1 + ROCK.far_relief * (1 - clamp01(r.grain / RANKS.back().grain)));
    Col c = r.shade * (sky * (1 + relief_depth * (0.5f * relief * (0.4f + 0.6f * taper) - chute)));
    // Bands of harder and softer rock, of unequal thickness, wandering a little.
    const float bt = e / std::max(4.0f, s.height() / ROCK.bands) +
                     0.4f * fbm_aligned(fx / (g * 30.0f), e / (g * 3.0f), sd + 1, 2);
    const int k = int(std::floor(bt));
    const float band =
        lerp(band_value(k, r.seed + std::uint64_t(f.seed)),
             band_value(k + 1, r.seed + std::uint64_t(f.seed)), smooth(0.9f, 1.0f, bt - float(k)));
    // The flutes meander and thin as they fall.
    const float wander = g * 1.2f * fbm(e / (g * 5.0f), fx / (g * 7.0f), sd + 17, 2);
    const float flute =
        fbm_aligned((fx + wander) / (g * (1.2f + 0.8f * taper)), e / (g * 6.0f), sd + 2, 2) * taper;
    // Far off the grooves and joints merge into the bands: the nearer the rank, the more of them.
    const float near_rank = clamp01(r.grain / RANKS.back().grain);
    const float layers = 1 + ROCK.far_layers * (1 - near_rank);
    c = c * (1 + ROCK.band_step * layers * band) * (1 + ROCK.flute_depth * near_rank * flute);
    // Thin beds within the bands, a few pixels apart, fading in and out along the face.
    const float bed = fbm_aligned(fx / (g * 40.0f), e / (0.6f * g + 2.0f), sd + 12, 2);
    const float beds = smooth(-0.2f, 0.5f, fbm(fx / (g * 20.0f), e / (g * 4.0f), sd + 13, 2));
    c = c * (1 + ROCK.bed_depth * bed * beds);
    c = strata(r, s, c, fx, e, near_rank);
    // Dark streaks of varnish hang from the rim where runoff stains the rock, each of its
    // own length, broken where the runoff spread: unbroken, they would rule the face.
    // (Past three of its lengths down the face a streak is nothing: it is not worked out there.)
    const float reach =
        s.height() * (0.15f + 0.5f * (0.5f + 0.5f * fbm(fx / (g * 3.0f), sd, 15, 2)));
    if (const float hang = below * below / (reach * reach); hang < 9) {
        const float streak =
            smooth(0.15f, 0.6f, fbm_aligned(fx / (g * 1.3f), e / (g * 12.0f), sd + 14, 2));
        c = c * (1 - ROCK.varnish * streak * gauss(hang));
    }
    // Turned from the sun, the face lies in one shadow plane: its relief and beds show, but
    // flattened toward the shade's own value.
    c = mix(c, r.shade * sky, ROCK.face_flat * near_rank);
    // But its breaks and joints are cut deep into it, and show clearly. On a near cliff the
    // sunward corner keeps to the same layers (below).
    const float stepped = smooth(JOINT.from_near, 1.0f, near_rank);
    const float lt = stepped > 0 ? layer_at(r, s, fx, e) : 0.0f;
    c = joints(r, s, c, fx, lt, stepped, near_rank);
    // The nearer the face turned to us, the less air lies over its shadow: darker and cooler.
    c = c * mix(Col{1, 1, 1}, ROCK.near_shadow, near_rank * near_rank);
    // Low on the cliff, just over its talus, the sunlit plain throws back a little warm light.
    const float base = s.talus() + ROCK.base_reach * (s.height() - s.talus());
    c = c + r.lit * (ROCK.base_bounce * near_rank * smooth(base, s.talus(), e));
    // The end turned toward the sun: a face of its own, met at a corner that wanders.
    const float dx = fx - s.cx();
    if (f.spire > 0) {
        // A pinnacle is round: across it the side turned from the sun falls into deeper shade.
        const float away = -dx * float(sun_side) / std::max(2.0f, s.edge_at(e, -sun_side));
        c = c * (1 - ROCK.spire_shade * f.spire * smooth(-0.3f, 0.8f, away));
    }
    const float to_edge = s.edge_at(e, sun_side) - dx * float(sun_side);
    // On a near cliff the corner keeps to each layer and steps at its breaks, layer by layer;
    // far off it only wanders.
    float layer_w = 0;
    if (stepped > 0) {
        const int layer = int(std::floor(lt));
        layer_w = lerp(band_value(layer, std::uint64_t(sd) + 5u),
                       band_value(layer + 1, std::uint64_t(sd) + 5u),
                       smooth(0.93f, 1.0f, lt - float(layer)));
    }
    const float end_w =
        ROCK.end_width * s.half_width() *
            (0.5f + 0.5f * (0.5f + 0.5f * fbm(e / (0.3f * s.height() + 4), sd + 10, 1, 2))) *
            (1 + END.layer_step * stepped * layer_w) +
        1.5f;
    // A broken end's steps face the sun too: lit where the top ahead, toward the sun, has
    // fallen below this point, softly as the step is steep, so its light has no stair steps.
    // The nearer the step's edge, the more light: looked for at a few distances ahead, each
    // the dimmer the farther, so the step's light fades inward instead of ending in a line.
    // Once a look finds a step, every column out to the farthest look is looked at, so the
    // light fades with the true distance to the edge: left to the looks alone it would stand
    // in strips a look apart, a comb down the step's face and along its foot.
    const auto open_at = [&](int d) {
        const int xa = x + sun_side * d;
        const float ahead = s.top_at(xa) - e;
        const float soft = 0.5f * (1 + std::abs(s.top_at(xa + 1) - s.top_at(xa)));
        return smooth(soft, -soft, ahead);
    };
    const auto nearness = [&](float d) { return smooth(END.step_far, END.step_near, d / end_w); };
    bool found = false;
    for (int k = 0; k < END.step_looks && !found; ++k) {
        const float d = end_w * lerp(END.step_near, END.step_far,
                                     (float(k) + 0.5f + 0.4f * flute) / float(END.step_looks));
        found = open_at(int(d + 0.5f)) > 0;
    }
    float step = 0;
    // (Past the point where even a fully open column would be dimmer, none is looked at.)
    for (int d = 1; found && nearness(float(d)) > step; ++d)
        step = std::max(step, open_at(d) * nearness(float(d)));
    // The end's light turns away from the sun round its corner: brightest at the edge, dying
    // off inward over a wandering width, never a strip with a ruled inner side.
    // The fade's width wanders only where some of it can reach.
    const float widest = END.fade * end_w * 1.4f;
    float on_end = 0;
    if (to_edge < end_w + widest) {
        const float fade_in =
            END.fade * end_w *
            (0.6f + 0.8f * (0.5f + 0.5f * fbm(fx / (g * 2.0f), e / (g * 1.5f), sd + 24, 2)));
        on_end = smooth(end_w + fade_in, end_w - fade_in, to_edge) *
                 lerp(1.0f, smooth(end_w + fade_in, 0.0f, to_edge), END.falloff);
    }
    const float end = std::max(on_end, step);
    const float side_lit = ROCK.end_light * end + ROCK.face_light * std::max(0.0f, turn);
    // Even off to the side of the sun its light grazes the end turned to it, a little.
    const float graze = ROCK.end_graze * smooth(0.0f, 0.15f, std::abs(f.u - LIGHT.u));
    // Low on the end the light comes through more dust and is cooler and weaker than at the top,
    // and the face's own beds and grooves show through it.
    const float up = smooth(s.talus(), s.height(), e);
    const Col end_col = mix(r.lit * END.foot_tint, r.lit, up) *
                        (lerp(END.foot_dim, 1.0f, up) * (0.9f + 0.2f * flute));
    const float own = luma(c) / std::max(1e-4f, luma(r.shade) * sky);
    const float texture = std::clamp(lerp(1.0f, own, END.texture), 0.6f, 1.4f);
    c = mix(c, end_col * texture, std::max(model, graze) * side_lit);
    // The ledge: its top catches the sky, the rock just under it lies in its shadow. It
    // breaks off along the face.
    if (f.ledge_out > 0 && lh > s.talus()) {
        const float broken = smooth(0.05f, 0.45f, fbm(fx / (g * 6.0f), sd + 3, 1, 3));
        const float d = e - lh;
        c = c * (1 + ROCK.ledge_light * broken * gauss(d * d / 1.5f)) *
            (1 - 0.3f * broken * smooth(0.0f, -1.5f, d) * smooth(-g * 0.8f, -1.0f, d));
    }
    // The caprock, its thickness varying along it; gone where the top has fallen away.
    const float present = smooth(s.cap() * 1.5f, s.cap() * 0.5f, s.fallen(x));
    const float cap = s.cap() * (0.7f + 0.6f * (0.5f + 0.5f * fbm(fx / (g * 8.0f), sd + 4, 3, 2)));
    // Its foot is a crisp line: the lip breaks off sharply over the recess under it.
    const float in_cap = (1 - smooth(cap - 0.4f, cap + 0.4f, below)) * present;
    c = mix(c, r.shade * ROCK.cap_value, in_cap);
    const float recess = smooth(cap - 0.3f, cap + 0.3f, below) *
                         (1 - smooth(cap + 0.5f, cap * (1 + ROCK.undercut) + 1.5f, below));
    c = c * (1 - ROCK.recess_dark * recess * present);
    return c;
}

// A stone lying on the talus, lit on its top toward the sun, its foot in the shadow it casts.
Col stones(Col col, const Rank& r, const Scatter& k, float fx, float e, float fall, float talus,
           float fade, float sun_side, float sun, float seed) {
    const float cell = k.cell * r.grain;
    const float gx = fx / cell, gy = -e / cell;  // down the screen
    const int ix = int(std::floor(gx)), iy = int(std::floor(gy));
    float best = -1, best_y = -1e9f, shadow = 0;
    Col stone{};
    const float down = smooth(0.0f, 0.12f * talus, fall) * fade;
    for (int j = iy - 1; j <= iy + 1; ++j)
        for (int i = ix - 1; i <= ix + 1; ++i) {
            Rng g(std::uint64_t(std::int64_t(i) * 73856093 ^ std::int64_t(j) * 19349663) +
                  std::uint64_t(seed * 1000.0f + k.cell * 10.0f));
            const float draw = g.uniform();
            if (draw >= k.chance * TALUS.gather) continue;
            const float cx = float(i) + g.uniform(0.15f, 0.85f);
            const float cy = float(j) + g.uniform(0.15f, 0.85f);
            // Whether a stone lies here is decided at its middle, so that none is cut off.
            // They gather in tongues down the fall lines, with bare scree between, and the
            // big ones roll farther down.
            const float ec = -cy * cell;
            const float tongues =
                smooth(-0.35f, 0.4f, fbm(cx / 5.0f, ec / (cell * 12.0f), seed + 3, 2));
            const float down_c = smooth(0.0f, talus, fall + e - ec);
            if (draw >= k.chance * TALUS.gather * lerp(k.top_share, 1, down_c) * tongues) continue;
            // The biggest lie just under the cliff they fell from; farther down they are smaller.
            const float rad = k.size * g.uniform(0.45f, 1.0f) * lerp(1.0f, 0.55f, down_c);
            const float rx = rad * g.uniform(1.1f, 1.5f), ry = rad * g.uniform(0.6f, 0.85f);
            // A worn boulder: a lumpy rounded outline, turned a little.
            const float turn = g.uniform(-0.4f, 0.4f), ct = std::cos(turn), st = std::sin(turn);
            const float ox = gx - cx, oy = gy - cy;
            const float nx = (ct * ox + st * oy) / rx, ny = (ct * oy - st * ox) / ry;
            const float lobe = g.uniform(0.0f, 6.2832f);
            const float d = std::sqrt(nx * nx + ny * ny) *
                            (1 + 0.12f * std::sin(3.0f * std::atan2(ny, nx) + lobe));
            // Its shadow falls toward us and away from the sun.
            const float sx = (ox + sun_side * 0.35f * rx) / (1.3f * rx);
            const float sy = (oy - 0.5f * ry) / (0.9f * ry);
            shadow = std::max(shadow, gauss(2.0f * (sx * sx + sy * sy)));
            if (d >= 1 || cy < best_y) continue;
            // Soft at its edge, and its lower half sunk in the scree that has built up round it.
            const float px_r = std::min(rx, ry) * cell;
            const float cover =
                smooth(1.0f, 1.0f - std::min(1.0f, 2.5f / px_r), d) * smooth(0.95f, 0.25f, ny);
            // Rounded: its top sees the sky, the side toward the sun takes its light, the face
            // turned to us lies in its own shade.
            const float top = smooth(0.3f, -0.6f, ny);
            const float end = smooth(0.1f, 0.8f, sun_side * nx) * (1 - top);
            const float tone = 0.85f + 0.25f * g.uniform();
            const Col face = r.debris * (tone * (0.7f + TALUS.stone_sky * top));
            stone = face + r.lit * (TALUS.stone_sun * sun * (0.08f * top + 0.14f * end));
            best = cover, best_y = cy;
        }
    col = col * (1 - TALUS.stone_shade * down * shadow);
    return best > 0 ? mix(col, stone, best * down) : col;
}

// Debris: a few ridges and gullies running down the fall lines from under the cliff, which
// spread apart and widen down the slope as they come toward us, the ridges' flanks lit toward
// the sun and shaded away from it, the gullies' floors dark; darker under the cliff.
Col debris_face(const Rank& r, const Shape& s, const Column& c, int x, float e) {
    const float sd = float(r.seed) + s.form().seed;
    const float fx = float(x) + 0.5f;
    const float dx = fx - s.cx();
    const float side = dx < 0 ? -1.0f : 1.0f;
    const float out = std::max(0.0f, std::abs(dx) - s.edge_at(s.talus(), int(side)));
    const float fall = c.debris - e;  // how far down the slope
    const float spacing = ROCK.gully_spacing * s.talus() + 4;
    // The fall lines fan out from under the cliff: measured across them, a point's place
    // shrinks toward the landform's middle the farther down it lies, so each ridge and gully
    // widens and leans outward as it runs down. They are unevenly spaced, crowding here and
    // spreading there.
    const float spread =
        1 + TALUS.fan * clamp01(fall / s.talus()) + 0.5f * TALUS.fan * smooth(0.0f, s.talus(), out);
    // However wide the landform, they lean out by no more than a few gullies: were they to lean
    // farther on a low, wide slope, the relief would sweep through many gullies down each column
    // and lie in rings round the landform.
    const float fanned =
        std::abs(dx) - std::min(std::abs(dx) * (1 - 1 / spread), TALUS.fan_most * spacing);
    const float q = s.cx() + side * fanned + 0.12f * spacing * fbm(e / spacing, sd + 5, 5, 2) +
                    TALUS.gully_crowd * spacing * fbm(fx / (2.7f * spacing), sd + 22, 3, 2);
    // Channels run down the fall lines where the relief crosses zero: dark, widest near the
    // top, with ribs between them whose sides turned to the sun are paler.
    // The ridges and gullies bend as they run down, each its own way, and break up within a
    // few spacings: drawn out far down the fall line they would read as stretched streaks.
    const float stretch = spacing * TALUS.stretch;
    const float qm =
        q + TALUS.meander * spacing * fbm(e / (1.5f * spacing), q / (3.0f * spacing), sd + 24, 1);
    const float relief = fbm_aligned(qm / spacing, e / stretch, sd + 6, 3);
    const int sun_side = LIGHT.u > s.form().u ? 1 : -1;
    const float toward =
        fbm_aligned((qm + 2.0f * float(sun_side)) / spacing, e / stretch, sd + 6, 3);
    // (Down the floor where two slopes meet, the ridges are worn low by the gully they share,
    // so no lit flank stands beside it as a pale stripe.)
    // (On an even skirt the flanks of its fine ribs, drawn down the fall lines, would read as
    // streaks combed down the slope.)
    const float worn =
        (1 - TALUS.floor_worn * c.valley) * lerp(TALUS.even_ribs, 1.0f, s.form().skirt);
    const float facing = clamp01((relief - toward) * spacing * 0.25f) * worn;
    const float fade = smooth(-2.0f, 0.6f * s.talus(), e);
    const float width = 0.08f + 0.18f * clamp01(e / s.talus());
    // Each gully runs its own way down the slope before it silts up.
    const float runs =
        s.talus() * (0.3f + 0.9f * (0.5f + 0.5f * fbm(q / (spacing * 0.8f), sd + 18, 2, 2)));
    // Some are cut deep, others hardly at all.
    const float cut = 0.35f + 0.65f * smooth(-0.4f, 0.4f, fbm(q / (1.7f * spacing), sd + 23, 4, 2));
    const float channel =
        (1 - smooth(0.0f, width, std::abs(relief))) * smooth(runs, 0.2f * runs, fall) * cut;
    const float detail = fade * (0.3f + 0.7f * clamp01(r.grain / RANKS.back().grain)) *
                         (0.4f + 0.6f * smooth(1.4f * runs, 0.3f * runs, fall));
    Col col = r.debris * (1 + ROCK.rib_light * facing * detail);
    // Well off the sun's column its low light grazes the ribs' sides turned to it.
    const float model = smooth(ROCK.model_from, ROCK.model_full, std::abs(s.form().u - LIGHT.u));
    col = mix(col, r.lit, ROCK.rib_sun * model * facing * facing * detail);
    col = col * (1 - ROCK.gully_depth * detail * channel);
    // Where two slopes meet they share one gully.
    col = col * (1 - ROCK.gully_depth * c.valley * smooth(0.0f, 0.4f * s.talus(), e));
    // A soft warm bounce from the plain on the lower slopes.
    col = col + r.lit * (ROCK.bounce * smooth(0.7f * s.talus(), 0.0f, e));
    // In the cliff's shadow just under it.
    col = col * (0.78f + 0.22f * smooth(0.0f, 0.2f * s.talus() + 3, fall));
    // The talus is concave: its flatter lower reaches face more of the sky than the steep
    // slope under the cliff, and fine streaks of scree run down its fall lines.
    const float near = clamp01(r.grain / RANKS.back().grain);
    col = col *
          (1 + TALUS.concave * near * (smooth(0.2f * s.talus(), 0.9f * s.talus(), fall) - 0.5f));
    // The ridges between the gullies are rounded spurs: a flank turned to the sun is lit, the
    // other in shade, over the whole width of the spur, which widens down the slope with the
    // fall lines; sharp only in their gullies.
    const float sway = std::clamp((relief - toward) * spacing * 0.35f, -1.0f, 1.0f);
    const float round = std::sqrt(relief * relief + TALUS.ridge_round * TALUS.ridge_round);
    const float flank = sway * smooth(0.0f, 0.5f, round) * worn;
    col = col * (1 + fade * (0.8f + 0.2f * near) *
                         (flank > 0 ? TALUS.ridge_light * flank : TALUS.ridge_shade * flank));
    // The slopes turned to the sun are lighter, those turned from it darker, and the ones
    // turned to it catch it along their crests.
    const float turned = std::clamp(-float(sun_side) * c.slope * 1.5f, -1.0f, 1.0f);
    col = col * (1 + TALUS.slope_turn * turned * smooth(0.0f, 0.3f * s.talus(), out + 1.0f));
    const float toward_sun = std::max(turned, 0.0f);
    const float crest = gauss((fall - 1.0f) * (fall - 1.0f) / 2.0f) *
                        smooth(-0.2f, 0.4f, fbm(fx / (r.grain * 3.0f), sd, 21, 2));
    col = col + r.lit * (TALUS.crest_sun * near * toward_sun * crest);
    const float grit = fbm(fx / 2.5f, e / 2.5f, sd + 7, 2);
    col = col * (1 + ROCK.grit * grit);
    // A few boulders fallen from the cliff, most still lying near its foot.
    const float off_sun = smooth(0.0f, ROCK.model_full, std::abs(s.form().u - LIGHT.u));
    for (const Scatter& k : TALUS.stones) {
        if (near < k.from_near) continue;
        col = stones(col, r, k, fx, e, fall, s.talus(), fade, float(sun_side),
                     0.4f + 0.6f * off_sun, sd);
    }
    return col;
}

// Every column of a rank: the low swell, and the debris of all its landforms run together.
std::vector<Column> columns(const Rank& r, const std::vector<Shape>& shapes) {
    std::vector<Column> cols(static_cast<std::size_t>(W));
    const float swell_px = r.swell * SCREEN_H;
    for (int x = 0; x < W; ++x) {
        Column& c = cols[std::size_t(x)];
        // Long low rises with smaller bumps on them, so no rank's foot is a ruled line.
        const float u = u_at(x);
        c.swell = swell_px * (0.9f + 0.35f * fbm(u * 16.0f, 4.5f, float(r.seed), 3) +
                              0.6f * fbm(u * 6.0f, 5.5f, float(r.seed) + 1, 2) +
                              0.7f * fbm(u * 2.5f, 7.5f, float(r.seed) + 3, 2));
        // A faint far rise or two, long and low, with a gentle wobble along the crest.
        const float a = (u - 0.37f) / 0.045f, b = (u - 0.61f) / 0.07f;
        c.swell += r.rise * SCREEN_H *
                   (gauss(a * a) + 0.6f * gauss(b * b) +
                    0.35f * (0.5f + 0.5f * fbm(u * 11.0f, 2.5f, float(r.seed) + 5, 3)));
        c.swell = std::max(c.swell, 0.0f);
        float second = 0;
        int second_form = -1;
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const float d = shapes[i].debris_at(x);
            if (d > c.own)
                second = c.own, second_form = c.form, c.own = d, c.form = int(i);
            else if (d > second)
                second = d, second_form = int(i);
        }
        // Slopes meet in a rounded valley as wide as a share of the debris's height; only
        // where both slopes stand, since two bare columns meet in nothing. Its width is the
        // same on both sides of the floor, so the two slopes join without a step.
        const auto talus = [&](int i) { return i >= 0 ? shapes[std::size_t(i)].talus() : 0.0f; };
        const float k = c.form >= 0
                            ? ROCK.valley_width * (second_form >= 0
                                                       ? 0.5f * (talus(c.form) + talus(second_form))
                                                       : talus(c.form))
                            : 1;
        c.valley = second > 1 ? std::max(0.0f, 1 - (c.own - second) / k) : 0;
        c.second = second_form;
        c.second_share = second_form >= 0 ? 0.5f * std::max(0.0f, 1 - (c.own - second) / k) : 0;
        const float joined = lerp(c.own, smooth_max(c.own, second, k), smooth(0.0f, k, second));
        c.joined = joined;
        c.debris = smooth_max(joined, c.swell, 3.0f);
    }
    for (int x = 0; x < W; ++x) {
        const float a = cols[std::size_t(std::max(0, x - 1))].debris;
        const float b = cols[std::size_t(std::min(W - 1, x + 1))].debris;
        cols[std::size_t(x)].slope = 0.5f * (b - a);
    }
    return cols;
}

// What of the rim is the same all down one column of a landform, worked out once for each:
// how far its top faces the sun, how wide and bright its lit ledge is there and where it is
// broken; and what is the same all along one row of its sunward end.
struct RimColumn {
    float wide_by, turned, end_turned, broken, gaps, bright;
};
struct RimRow {
    float chips, width;
};
struct RimCache {
    std::vector<RimColumn> cols;  // from the landform's first column
    std::vector<RimRow> rows;     // from its foot
};

RimCache rim_cache(const Shape& s) {
    RimCache c;
    const float seed = s.form().seed;
    for (int x = s.x0(); x < s.x1(); ++x) {
        const float fx = float(x) + 0.5f;
        // Toward the sun from the top, on the screen, up positive; and the top's outward normal.
        const float sx = x_at(LIGHT.u) - fx, sy = s.foot_y() - y_at(LIGHT.v) - s.top_at(x);
        const float sl = std::sqrt(sx * sx + sy * sy);
        const float slope = 0.25f * (s.top_at(x + 2) - s.top_at(x - 2));
        const float facing = (-slope * sx + sy) / (sl * std::sqrt(1 + slope * slope));
        const float turned = smooth(RIM.facing_from, RIM.facing_full, facing);
        // The end's face looks straight out to the side: it takes the sun as that lies level.
        const float end_turned = smooth(RIM.facing_from, RIM.facing_full, std::abs(sx) / sl);
        // The lit ledge is of very uneven width: thick in stretches and on the spurs that stand
        // out above the top beside them, a thread in others; wider where it faces the sun more.
        const float ledge = 0.5f + 0.5f * fbm(fx / RIM.width_px, seed, 16, 2);
        const float spur =
            clamp01((s.top_at(x) - 0.5f * (s.top_at(x - RIM.spur_px) + s.top_at(x + RIM.spur_px))) /
                    RIM.spur_rise);
        const float wide_by = lerp(RIM.thin, RIM.thick, smooth(0.2f, 0.8f, ledge)) *
                              (1 + RIM.spur * spur) * (0.5f + 0.5f * turned) *
                              lerp(0.4f, 1.0f, s.form().rim);
        // Long gaps where the edge has crumbled back, short chips between the lit pieces, and
        // the light itself coming and going in brightness.
        const float gaps =
            smooth(RIM.gaps - 0.55f, RIM.gaps - 0.25f, fbm(fx / RIM.gap_px, seed, 14, 2));
        const float chips = smooth(-0.55f, -0.1f,
                                   fbm(fx / RIM.chip_px, seed, 19, 2) +
                                       0.6f * fbm(fx / (2.7f * RIM.chip_px), seed, 21, 2));
        const float bright =
            lerp(RIM.dim, RIM.bright, smooth(-0.4f, 0.4f, fbm(fx / RIM.bright_px, seed, 20, 2)));
        c.cols.push_back({wide_by, turned, end_turned, gaps * chips * bright, gaps, bright});
    }
    // The end's rim is chipped down its height as the top's is along it.
    for (int e = 0; e <= int(s.height()) + 4; ++e)
        c.rows.push_back({smooth(-0.45f, 0.1f, fbm(float(e) / (2 * RIM.chip_px), seed, 17, 2)),
                          0.6f + 0.8f * (0.5f + 0.5f * fbm(float(e) / RIM.width_px, seed, 18, 2))});
    return c;
}

// The thin warm rim where the sun grazes the top and the end turned toward it: strongest on
// landforms near the sun, and only where the edge faces the sun, broken along its length;
// its strength at column x, height e.
float rim_light(const Shape& s, const RimCache& cache, int x, float e, float near_rank) {
    const float sdist = sun_distance(s.form().u, LIGHT.v);
    const float near = gauss(sdist * sdist / (ROCK.rim_reach * ROCK.rim_reach));
    const int sun_side = LIGHT.u > s.form().u ? 1 : -1;
    const float to_edge = s.edge_at(e, sun_side) - (float(x) + 0.5f - s.cx()) * float(sun_side);
    const RimColumn& c = cache.cols[std::size_t(x - s.x0())];
    const RimRow& row = cache.rows[std::size_t(std::clamp(int(e), 0, int(cache.rows.size()) - 1))];
    const float w2 = ROCK.rim_px * ROCK.rim_px;
    const float rb = s.top_at(x) - e - 0.8f * c.wide_by, re = to_edge - 0.8f;
    const float top = gauss(rb * rb / (w2 * c.wide_by * c.wide_by));
    // (A pinnacle's rounded side takes it less sharply than a mesa's sheer end.)
    const float side = gauss(re * re / (w2 * row.width * row.width)) * c.end_turned * row.chips *
                       lerp(1.0f, ROCK.spire_rim, s.form().spire);
    // Behind it, a softer glow of light grazing the sunward end and shoulders, wider on the
    // far ranks, whose forms would otherwise be lost in the haze.
    const float wide = ROCK.halo_px * (1 + 2.0f * (1 - near_rank));
    const float hs = std::max(to_edge, 0.0f) / wide, ht = std::max(rb + 0.8f, 0.0f) / wide;
    const float halo = ROCK.halo * s.form().halo * near *
                       std::max(c.end_turned * gauss(hs * hs), 0.5f * c.turned * gauss(ht * ht)) *
                       (0.5f + 0.5f * c.gaps);
    // Far off, the top's rim thins to a thread: the ends turned to the sun keep theirs.
    const float far_top = top * c.turned * c.broken * lerp(ROCK.rim_far_rank, 1.0f, near_rank);
    const float own = s.form().rim;
    return ROCK.rim_glow * std::max(near, ROCK.rim_far) * own *
               std::max(far_top, own * side * c.gaps * c.bright) +
           halo * lerp(ROCK.rim_far_rank, 1.0f, near_rank);
}

// A face flattened into the haze: its shade, the little lighter toward its top that sees more
// of the sky, a cooler cast than its rock's own, and of its relief only the faint chutes the
// runoff cut down from the rim and the dark line under the caprock's lip. `flat_h` is the
// height of the rank's tallest flattened form: measured against one height, landforms run
// together show no seam.
Col flat_face(const Rank& r, const Shape& s, int x, float e, float flat_h) {
    const float up = clamp01(e / flat_h), below = s.top_at(x) - e;
    const float w = FLAT.chute_grains * r.grain;
    const float chutes =
        fbm_aligned((float(x) + 0.5f) / w, e / (FLAT.chute_length * w), float(r.seed) + 77, 2) *
        smooth(FLAT.chute_reach * s.height(), 0.0f, below);
    const float lip = s.cap() + 0.5f, recess = (below - lip) / (0.5f * s.cap() + 1.0f);
    return r.shade * FLAT.cast *
           (lerp(1 - FLAT.gradient, 1 + FLAT.gradient, up) * (1 + FLAT.chutes * chutes) *
            (1 - FLAT.recess * gauss(recess * recess)));
}

// A face or its debris `flat` of the way into the haze's one shadow, from its full modelling
// and its flattened value. Wholly flattened, its own modelling is lost: it is not worked out.
template <class Full, class Flat>
Col flattened(float flat, const Full& full, const Flat& flat_value) {
    if (flat >= 1) return flat_value();
    const Col c = full();
    return flat > 0 ? mix(c, flat_value(), flat) : c;
}

// The bare plain between and before the ranks at screen point (u, v): a dark olive-umber
// fading into the haze with distance, the haze drifting in long swathes, pooling at the feet
// of the landforms and thinning in front of the lit ground under the break. Just under each
// swell's crest the ground shows a little clearer than in the hollow behind the next.
Col plain_at(float u, float v, const Column& c, float e, float near) {
    constexpr Col GROUND_SHADE{0.105f, 0.066f, 0.034f};
    constexpr float FAR_V = 0.462f, DEPTH = 0.016f;
    const float drift = 0.5f + 0.5f * fbm(u * 6.0f, v * 12.0f, 71, 3);
    const float du = (u - LIGHT.u) / 0.10f;
    const float thin = 0.25f * gauss(du * du);
    const float pool = 0.12f * smooth(2.0f, 30.0f, c.own) * smooth(-30.0f, -4.0f, e - c.swell);
    const float dist = std::exp(-std::max(v - FAR_V, 0.0f) / (DEPTH * (0.75f + 0.5f * drift)));
    // Long patches where the fog lies thicker or thinner, a few times wider than tall.
    const float patch = 0.06f * fbm(u * 5.0f, v * 10.0f, 79, 3);
    const float drifts = dust_drift(u);
    // Just under a swell's crest its near slope shows clearer; the dust pools in the hollow
    // farther down, behind the next crest.
    const float under = e - c.swell;
    const float fall = DUST.ridge_fall * (0.4f + 0.6f * near);
    const float broken = smooth(-0.3f, 0.3f, fbm(u * 11.0f, near * 7.0f, 97, 2));
    const float clear = DUST.ridge * (1 - DUST.ridge_drift * drifts) * broken *
                        smooth(1.0f, -2.0f, under) * std::exp(std::min(under, 0.0f) / fall);
    // The nearest ranks' plain lies under less air.
    const float haze = clamp01(DUST.plain_clear + DUST.plain_drift * drifts + 0.26f * dist + pool -
                               thin + patch * (1 - dist) - clear) *
                       (1 - DUST.near_clear * near * near);
    // On a swell's crest the low sun catches the grass; its near face lies in shade.
    const float crest = smooth(-6.0f, 0.0f, e - c.swell) * smooth(3.0f, 0.0f, e - c.swell);
    const float face = smooth(0.0f, -10.0f, e - c.swell) * smooth(-26.0f, -10.0f, e - c.swell);
    const Col ground = GROUND_SHADE * (1 + 0.25f * crest - 0.2f * face);
    return mix(ground, dust_at(u, v), haze);
}

// How much a rank's bare crest melts into the land behind it at column u, and over how many
// pixels below the crest. The farthest crest is lost in the haze in places, melting into the
// sky; the nearer crests melt less and less into the land behind them, each in its own places,
// so no swell's crest runs on as one ruled line.
struct CrestMelt {
    float share, reach;
};
CrestMelt crest_melt(const Rank& r, float u) {
    const bool farthest = &r == &RANKS.front();
    const float melt = farthest ? 1.0f : CREST_MELT * (1 - r.grain / RANKS.back().grain);
    if (melt <= 0) return {0, 1};
    const float lost = smooth(-0.15f, 0.35f, fbm(u * 6.0f, 9.5f, 73 + float(r.seed), 3));
    return {melt * (0.5f + 0.45f * lost), farthest ? 16.0f : CREST_MELT_PX * (0.4f + 0.6f * lost)};
}

// The hollow mist behind one column's crest: its colour, that of the crest it rises from; how
// the crest melts into the land behind it there, the mist lying as thick as the crest is left
// whole; and how high the mist stands over it, in pixels.
struct HollowColumn {
    Col col;
    CrestMelt melt;
    float height;
};
std::vector<HollowColumn> hollow_mist(const Rank& r, const std::vector<Column>& cols) {
    std::vector<HollowColumn> out(static_cast<std::size_t>(W));
    const float near = r.grain / RANKS.back().grain, foot_y = y_at(r.foot);
    const float swell_px = r.swell * SCREEN_H;
    for (int x = 0; x < W; ++x) {
        const Column& c = cols[std::size_t(x)];
        const float u = u_at(x), sd = float(r.seed) + 61;
        const float wander =
            lerp(HOLLOW.low, HOLLOW.high, smooth(-0.4f, 0.4f, fbm(u * HOLLOW.wave, 0.5f, sd, 3)));
        const float heads = 1 + HOLLOW.head_share * fbm(u * HOLLOW.heads, 1.5f, sd + 1, 2);
        // (Where the crest dips, the hollow behind it lies low and the mist deep.)
        const float dip = 1 + HOLLOW.dip * std::max(0.0f, 1 - c.swell / std::max(swell_px, 1.0f));
        const float e = c.swell;
        out[std::size_t(x)] = {plain_at(u, v_at(int(foot_y - e)), c, e, near), crest_melt(r, u),
                               HOLLOW.depth * SCREEN_H * wander * heads * dip};
    }
    return out;
}

void paint_rank(Canvas& cv, const Rank& r) {
    std::vector<Shape> shapes;
    shapes.reserve(r.forms.size());
    for (const Form& f : r.forms) shapes.emplace_back(f, r);
    std::vector<RimCache> rims;
    for (const Shape& s : shapes) rims.push_back(rim_cache(s));
    const std::vector<Column> cols = columns(r, shapes);
    const std::vector<HollowColumn> hollow = hollow_mist(r, cols);
    const float foot_y = y_at(r.foot);
    float tallest = r.swell * SCREEN_H;
    for (const Shape& s : shapes) tallest = std::max(tallest, s.height() * 1.1f);
    float flat_h = 1;
    for (const Shape& s : shapes)
        if (s.form().flat > 0) flat_h = std::max(flat_h, s.height());
    const float v0 = r.foot - tallest / SCREEN_H - 0.004f;
    paint_rows(cv, v0, r.foot + 0.03f, [&](int x, int y, Col under) {
        const Column& c = cols[std::size_t(x)];
        const float e = foot_y - (float(y) + 0.5f);
        // Signed distances into the debris and into the nearest rock body, in pixels: the
        // rank is opaque wherever either covers the pixel.
        const float d_debris = (c.debris - e) / std::sqrt(1 + c.slope * c.slope);
        float d_body = -1e3f;
        int best = -1;
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            if (x < shapes[i].x0() || x >= shapes[i].x1()) continue;
            const float d = shapes[i].body(x, e);
            if (d > d_body) d_body = d, best = int(i);
        }
        // The bare swells' crests are soft with distance; rock and debris edges are crisp.
        const float bare_edge = c.form >= 0 ? 1 - smooth(-4.0f, 16.0f, c.own - c.swell) : 1.0f;
        const float soft = 1 + (ROCK.swell_soft - 1) * bare_edge;
        const float cover = clamp01(std::max(d_body + 0.5f, d_debris / soft + 0.5f));
        // Over the land behind the crest, the mist pooled in the hollow there. (The crest
        // itself melts into the land as it was, so the two meet at the crest without a step.)
        const Col beyond = under;
        const HollowColumn& h = hollow[std::size_t(x)];
        const float over = e - c.swell;
        if (over > -1 && over < h.height * (1 + HOLLOW.wisps)) {
            if (std::array<float, RANK_COUNT>* shares = land_shares.at(x, y)) {
                const float behind = land_shares.land_at(x, y);
                if (behind > 0) {
                    const float fray = HOLLOW.wisps * h.height *
                                       fbm(float(x) / HOLLOW.wisp_px, over / HOLLOW.wisp_px,
                                           float(r.seed) + 67, 2);
                    const float rise = clamp01(over / std::max(h.height + fray, 1.0f));
                    // It lies thickest at the crest, thinning upward.
                    const float pooled = behind * (1 - rise) * (1 - rise);
                    under = mix(under, h.col, (1 - h.melt.share) * pooled);
                    // Swallowed, the feet behind count as air for the veil laid over it all, as
                    // the bare crest before them does.
                    for (std::size_t j = 0; j < std::size_t(&r - RANKS.data()); ++j)
                        (*shares)[j] *= 1 - pooled;
                }
            }
        }
        if (cover <= 0) return under;
        const float u = u_at(x), v = v_at(y);
        const float near = r.grain / RANKS.back().grain;
        // Bare ground, a landform's debris where it stands above that ground, and the cliff
        // where it stands above its debris.
        const float on_debris = clamp01(d_debris + 0.5f);
        Col col = r.debris * (0.9f + 0.1f * fbm(u * 60.0f, e / 6.0f, float(r.seed) + 2, 2));
        // A low dark band of scrub along the foot, broken into clumps, ties the rank to the land.
        const float clumps = smooth(-0.1f, 0.5f, fbm(u * r.grain * 40.0f, 0.5f, r.seed + 31.0f, 3));
        const float band_h = ROCK.scrub_px * r.grain / RANKS.back().grain + 1.0f;
        const float scrub = clumps * smooth(-band_h, 0.0f, e) * smooth(band_h, 0.0f, e);
        col = col * (1 - ROCK.scrub_dark * scrub);
        // Below the foot it is the plain again, whichever landform stands above: no block of
        // debris colour hangs under a mesa.
        // The toe wanders: here the debris runs out a way onto the plain, there it stops short.
        const float toe = 0.5f + 0.5f * fbm(u * 45.0f, 3.5f, r.seed + 37.0f, 3);
        float own = 0;
        if (c.form >= 0) {
            // Where two landforms' debris meet, the run is shared between them, so it does not
            // change in a step at the floor between them.
            const auto run = [&](int i) {
                return std::max(APRON_MERGE_MIN_PX, APRON_MERGE * shapes[std::size_t(i)].talus());
            };
            const float merge =
                c.second_share > 0 ? lerp(run(c.form), run(c.second), c.second_share) : run(c.form);
            // Where the apron thins out, its upper surface still runs on a way as a skirt
            // tapering to the plain, the mist lying over its lower reaches.
            const float skirt = smooth(-merge, 0.0f, c.own - c.swell) *
                                smooth(SKIRT_BAND * merge + 1.0f, 0.0f, d_debris);
            // It fades out with the debris itself at the apron's end: no edge where the
            // column passes from the plain to the landform. The hazed plain swallows its
            // lowest reaches to a height that wanders, so the foot is no ruled row.
            // (The nearer the rank, the less air lies over its feet: the less it swallows.)
            // Its talus is shared near a valley floor like the run, so the height does not
            // jump in a column where one landform's debris gives way to the next's.
            const auto talus = [&](int i) { return shapes[std::size_t(i)].talus(); };
            const float shared_talus = c.second_share > 0
                                           ? lerp(talus(c.form), talus(c.second), c.second_share)
                                           : talus(c.form);
            const float lift =
                ROCK.toe_lift * (1 - 0.6f * near) * shared_talus *
                smooth(-0.25f, 0.55f, fbm(u * ROCK.toe_lift_wave, 4.5f, r.seed + 39.0f, 3));
            // The apron stands as high as the debris run together, so it does not sink toward
            // the plain down the floor where two landforms' slopes meet.
            own = std::max(smooth(-4.0f, merge, c.joined - c.swell), skirt) *
                  smooth(0.4f * lift - ROCK.toe_px * (0.3f + 2.4f * toe), lift + 1.0f + 4.0f * toe,
                         e) *
                  smooth(0.0f, APRON_END_PX, c.own);
        }
        if (own > 0) {
            // (A flattened form's debris lies in the same one shadow as its face.)
            const auto talus_face = [&](int i) {
                const Shape& s = shapes[std::size_t(i)];
                return flattened(
                    s.form().flat, [&] { return debris_face(r, s, c, x, e); },
                    [&] { return r.debris * FLAT.cast; });
            };
            Col face = talus_face(c.form);
            if (c.second_share > 0) face = mix(face, talus_face(c.second), c.second_share);
            // The nearer the talus, the less air lies over it: it keeps the storm's shade that
            // its cliffs lie in, instead of standing out paler than they.
            face = face * mix(Col{1, 1, 1}, ROCK.talus_shade, near * near);
            col = mix(col, face, own);
        }
        float cliff = 0;  // how much of the pixel is the cliff above its debris
        // The talus's shade under a cliff spreads a way past the cliff's sides, fading: no
        // pale column stands in the gap where two landforms' feet nearly meet.
        const float spread =
            best >= 0 ? TALUS.contact_reach * shapes[std::size_t(best)].talus() + 2.0f : 0.0f;
        if (best >= 0 && d_body > -spread) {
            // The talus runs up into the cliff's shadow: their join wanders and is lost in the
            // dark there, not drawn as a line.
            const float talus = shapes[std::size_t(best)].talus();
            const float join = d_debris + TALUS.contact_wander * near *
                                              fbm(u * 220.0f, e / 5.0f, r.seed + 41.0f, 2);
            const float lost = clamp01(join / (1 + (TALUS.contact_soft - 1) * near) + 0.5f);
            const float w =
                (e > c.debris ? TALUS.contact_rise : TALUS.contact_reach) * talus + 2.0f;
            const float gap = (e - c.debris) / w;
            const float beside = smooth(-spread, -0.5f, d_body);
            const float in_shade = 1 - TALUS.contact_dark * near * gauss(gap * gap) * beside;
            if (d_body > -0.5f) {
                cliff = 1 - std::min(on_debris, lost);
                if (cliff > 0) {
                    const Shape& s = shapes[std::size_t(best)];
                    const Col face = flattened(
                        s.form().flat, [&] { return cliff_face(r, s, x, e); },
                        [&] { return flat_face(r, s, x, e, flat_h); });
                    col = mix(col, face, cliff);
                }
            }
            col = col * in_shade;
        }
        // Dust swallows the foot to a height that wanders; the haze flattens it all.
        // In the drifts it lies deep, in the gaps between them hardly at all, its top in
        // soft lumps.
        const float drift =
            clamp01(dust_drift(u) + DUST.own * fbm(u * 7.0f, 1.5f, r.seed + 29.0f, 2));
        const float lumps = 1 + DUST.lumps * fbm(u * 40.0f, 2.5f, r.seed + 23.0f, 2);
        const float dust_h = r.dust * SCREEN_H * lerp(DUST.low, DUST.high, drift) * lumps;
        // Over the farther, smaller landforms the layers lie lower, leaving their faces clear.
        const DustLayers layers =
            dust_layers(u, e, dust_h * lerp(DUST.far_layers, 1, near), r.seed + 3.0f);
        const float dust = layers.density * ROCK.dust_share * lerp(DUST.thin, 1, drift);
        // Toward the sun the veil of lit air over the horizon already does much of the haze's
        // work, so the rock keeps more of its own cool shade there.
        const float du = (u - LIGHT.u) / ROCK.veil_reach;
        // More air lies over a landform's foot than over its top, so the bases fade first.
        // (Flattened forms run together, so theirs is measured against one height.)
        const Shape* on = best >= 0 ? &shapes[std::size_t(best)] : nullptr;
        const float up = on ? clamp01(e / (on->form().flat > 0 ? flat_h : on->height())) : 0.0f;
        // The nearest faces are clearest: only the nearest rank's cliffs lose much of it.
        const float near4 = near * near * near * near;
        float own_haze =
            std::min(1.0f, r.haze * lerp(ROCK.haze_foot, ROCK.haze_top, smooth(0.0f, 0.7f, up))) *
            (1 - ROCK.veil_share * gauss(du * du)) *
            (1 - ROCK.near_clear * near4 * std::max(cliff, ROCK.talus_clear * own));
        if (on) own_haze = 1 - (1 - own_haze) * (1 - on->form().air * std::max(cliff, own));
        // Bare ground, seen at a grazing angle through more air, fades further than the rock.
        // (Under its debris the cliff is hidden: where the debris runs out, the plain shows.)
        const float open = (1 - own) * (1 - cliff);
        const float bare = ROCK.plain_haze * open * (1 - DUST.near_clear * near * near);
        const float air = 1 - (1 - own_haze) * (1 - bare);
        // The air over distant rock in its own shadow is a dusky violet-brown, cooler away
        // from the sun.
        const Col dust_col = dust_at(u, v);
        const Col dusk = mix(dust_col * ROCK.air_dusk, ROCK.air_cool,
                             ROCK.air_cool_share * (1 - gauss(du * du)));
        // Low over the plain the air holds the dust lit from behind, warmer than the air
        // higher up: the feet melt into it.
        const Col hazed = mix(dusk, dust_col, ROCK.foot_warm * (1 - smooth(0.0f, 0.45f, up)));
        // Under the storm the air behind is darker than the haze: no rock stands out paler
        // than the sky it is seen against.
        const Col sky = sky_behind_land.at(x, y, under);
        const Col air_col{std::min(hazed.r, sky.r), std::min(hazed.g, sky.g),
                          std::min(hazed.b, sky.b)};
        // Under the heavy storm at the right edge the light is poorer: rock and air darker.
        const float storm = 1 - STORM_DARK * smooth(STORM_FROM, STORM_TO, u);
        col = mix(mix(col, air_col, air) * storm, dust_col, dust);
        col = col + LIGHT.sun * (layers.glow * lerp(DUST.thin, 1, drift));
        const float haze = 1 - (1 - air) * (1 - dust);
        // The bare plain is one land from rank to rank: its tone follows the row and the
        // drifts of haze, not whichever rank's foot it lies before, so no strip shows.
        const float bare_w = open;
        if (bare_w > 0) {
            Col plain = plain_at(u, v, c, e, near);
            // The farthest crest is lost in the haze in places, melting into the sky; the
            // nearer crests melt less and less into the land behind them, each in its own
            // places, so no swell's crest runs on as one ruled line.
            const CrestMelt& m = h.melt;
            if (m.share > 0)
                plain = mix(plain, beyond, m.share * smooth(-m.reach, 0.0f, e - c.swell));
            // Down the floor between two aprons the ground lies in their shade as they do.
            plain = plain * mix(Col{1, 1, 1}, ROCK.talus_shade,
                                near * near * smooth(0.0f, 1.0f, c.valley) *
                                    smooth(4.0f, 30.0f, c.joined - c.swell));
            col = mix(col, plain, bare_w);
        }
        if (best >= 0 && d_body > -1) {
            const float rim =
                rim_light(shapes[std::size_t(best)], rims[std::size_t(best)], x, e, near);
            // Far off, the rim is lost in the air.
            col = col + LIGHT.sun * ROCK.rim_tint *
                            (rim * (1 - on_debris) * (1 - 0.5f * haze) * (0.4f + 0.6f * near));
        }
        // A nearer rank hides what lies behind it, its bare ground too.
        if (std::array<float, RANK_COUNT>* shares = land_shares.at(x, y)) {
            const std::size_t k = std::size_t(&r - RANKS.data());
            for (std::size_t j = 0; j < k; ++j) (*shares)[j] *= 1 - cover;
            (*shares)[k] = cover * (1 - bare_w);
            float& land = land_shares.land_at(x, y);
            land = 1 - (1 - land) * (1 - cover);
        }
        return mix(under, col, cover);
    });
}

}  // namespace

Col dust_at(float u, float v) {
    const Col h = haze_at(u, v);
    const float g = luma(h);
    // Toward the sun the dust scatters its light on to us and glows.
    const float du = (u - LIGHT.u) / DUST.glow_reach;
    return mix(h, Col{g, g, g}, DUST.grey) * DUST.tint + LIGHT.sun * (DUST.glow * gauss(du * du));
}

DustLayers dust_layers(float u, float above, float height, float seed) {
    // No layer's top, however lumpy, reaches this high.
    if (above > DUST_LAYERS.back().height * 2.6f * height + DUST_LAYERS.back().soft * height + 2)
        return {0, 0};
    float clear = 1, glow = 0;
    const float du = (u - LIGHT.u) / LAYER_SUN_REACH;
    const float sun = LAYER_GLOW * (1 - LAYER_GLOW_FAR * (1 - gauss(du * du)));
    for (const DustLayer& l : DUST_LAYERS) {
        const float sd = seed + l.seed;
        // Each layer rises and sinks along the plain, lies thick in some stretches and
        // hardly at all in others, and its top is lumpy.
        const float rise = 0.5f + 0.5f * fbm(u * l.wave, sd, 1, 2);
        const float lumps = 1 + l.lumps * fbm(u * l.wave * 6.0f, sd, 2, 2);
        const float top = height * l.height * (0.55f + 0.9f * rise) * lumps;
        const float soft = l.soft * height + 1.0f;
        const float thick = l.density * smooth(-0.45f, 0.35f, fbm(u * l.wave * 0.8f, sd, 3, 2));
        // Within it, long wisps a little thicker or thinner.
        const float wisps = 1 - LAYER_WISPS +
                            LAYER_WISPS * fbm(u * l.wave * 5.0f, above / (3.0f * soft), sd + 4, 2);
        const float a = thick * wisps * smooth(top + soft, top - soft, above);
        // Its top, lit from behind by the low sun, glows a little.
        const float rim = (above - top + 0.4f * soft) / (0.6f * soft);
        const float lit = smooth(-0.3f, 0.5f, fbm(u * l.wave * 6.0f, sd, 5, 2));
        glow += clear * thick * lit * gauss(rim * rim) * sun;
        clear *= 1 - a;
    }
    return {1 - clear, glow};
}

float dust_drift(float u) {
    const float n =
        fbm(u * DUST.wide, 5.5f, 97, 2) + DUST.fine_share * fbm(u * DUST.fine, 6.5f, 99, 2);
    return smooth(DUST.from, DUST.to, n);
}

float land_cut(int x, int y) {
    const std::array<float, RANK_COUNT>* shares = land_shares.at(x, y);
    if (shares == nullptr) return 0;
    float cut = 0;
    for (std::size_t k = 0; k < RANKS.size(); ++k) cut += (*shares)[k] * (1 - RANKS[k].haze);
    return cut;
}

float land_before(int x, int y, float v) {
    const std::array<float, RANK_COUNT>* shares = land_shares.at(x, y);
    if (shares == nullptr) return 0;
    float before = 0;
    for (std::size_t k = 0; k < RANKS.size(); ++k)
        before += (*shares)[k] * smooth(v - LAND_BEFORE_SOFT, v + LAND_BEFORE_SOFT, RANKS[k].foot);
    return before;
}

void paint_mesas(Canvas& cv) {
    land_shares.y0 = std::clamp(int(std::floor(y_at(LAND_V0))), 0, H);
    land_shares.y1 = std::clamp(int(std::ceil(y_at(LAND_V1))), 0, H);
    land_shares.share.assign(std::size_t(land_shares.y1 - land_shares.y0) * W, {});
    land_shares.land.assign(std::size_t(land_shares.y1 - land_shares.y0) * W, 0.0f);
    sky_behind_land.y0 = land_shares.y0, sky_behind_land.y1 = land_shares.y1;
    sky_behind_land.px.assign(cv.px.begin() + std::ptrdiff_t(land_shares.y0) * W,
                              cv.px.begin() + std::ptrdiff_t(land_shares.y1) * W);
    for (const Rank& r : RANKS) paint_rank(cv, r);
}

}  // namespace morrowfen::art
