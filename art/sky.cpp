// The sky: the clear sky and the glow of the break behind everything, thin sunlit strata
// across the break, the storm's decks of cloud seen in perspective and lit from the break, the
// rain under its heavy cell, and the warm veil of air low over the horizon.
#include <algorithm>
#include <array>
#include <atomic>

#include "art/parts.hpp"

namespace morrowfen::art {

namespace {

// Light scattered about the sun: this much colour at the sun, fading over this radius (screen
// heights) as a Gaussian, so no halo has an edge.
struct Halo {
    Col colour;
    float radius;
};

struct SkyParams {
    Col zenith, horizon;        // the clear sky's gradient, top to horizon, away from the sun
    float clear_low;            // the clear blue reaches down this far before the horizon's warmth
    Halo glow;                  // the wide, warm glow over the whole break
    Halo warmth;                // the golden air nearest the sun
    float glow_flatten;         // above the sun the wide glow is squeezed so, to hug the horizon
    float warmth_flatten;       // and the golden air less, so that it stays nearly round
    Halo bloom;                 // the pale gold-white bloom about the disc
    Halo spread;                // and its wide warm skirt, the light the sun throws about it
    Halo inner;                 // and its tight bright heart, so the disc stands out of the bloom
    Halo core;                  // the disc itself, hot enough to whiten
    // Round the disc the light is a deeper gold than the wide glow: this tint thins its green and
    // blue, fading out over the radius, so the white disc stands out of gold rather than cream.
    Halo aureole;
    float rays;                 // how much the glow brightens and dims along broad rays
    float ray_scale;            // the rays' frequency around the sun
    float ray_from, ray_reach;  // they rise out of the bloom and fade with distance
};

constexpr SkyParams SKY{
    .zenith = {0.060f, 0.115f, 0.280f},
    .horizon = {0.46f, 0.28f, 0.21f},
    .clear_low = 0.8f,
    .glow = {{0.52f, 0.33f, 0.12f}, 0.36f},
    .warmth = {{0.40f, 0.21f, 0.05f}, 0.11f},
    .glow_flatten = 3.2f,
    .warmth_flatten = 1.5f,
    .bloom = {{0.50f, 0.38f, 0.16f}, 0.030f},
    .spread = {{0.40f, 0.20f, 0.03f}, 0.085f},
    .inner = {{0.90f, 0.78f, 0.50f}, 0.016f},
    .core = {{5.0f, 4.4f, 3.2f}, 0.0095f},
    .aureole = {{1.0f, 0.85f, 0.69f}, 0.12f},
    .rays = 0.12f,
    .ray_scale = 3.2f,
    .ray_from = 0.05f,
    .ray_reach = 0.5f,
};

// Beyond this distance from the sun (screen heights) its bloom, disc and aureole change the sky
// by less than a float's last place, so they are not worked out there.
constexpr float SUN_REACH = 0.5f;

Col halo(const Halo& h, float d) {
    return h.colour * gauss(d * d / (h.radius * h.radius));
}

// The storm's base: the undersides of broad decks of cloud, each seen in perspective as a
// ceiling, so that its lumps are large overhead and flatten into thin rows as it recedes.
// The deck's far edge is the break's rim: near across the top of the break, receding far on
// the left, where it breaks up into thin pale rows low over the horizon; on the right it runs
// on overhead in front of the storm's heavy cumulus, hiding its upper body, its edge dissolving
// softly across it. Decks are listed far to near.

// The decks are seen through a lens wider than the screen is tall by this much.
constexpr float FOCAL = 0.55f;
// The decks' texture keeps no detail finer than this many pixels.
constexpr float TEXTURE_PX = 3.0f;
// The turbulence along a deck's edge: its octaves, their gain, and how many broad ones may
// cut bays into it.
constexpr int RAGGED_OCTAVES = 6, RAGGED_BROAD = 3;
constexpr float RAGGED_GAIN = 0.56f;
constexpr float NOISE_REACH = 1.7f;   // the fractal sums stay within this
constexpr float LUMP_STEP = 0.02f;    // in depth, to find the slope of a deck's lumps
constexpr float CREASE = 10.0f;       // how sharply neighbouring pouches part
constexpr float DOME_TURN = 2.5f;     // how far a dome's light turns from its dark side to its lit
constexpr float DEEP_PX = 100.0f;     // this far inside a deck's edge its slope is not needed
constexpr float LEVEL_ASPECT = 1.5f;  // how much flatter than round its broad patterns may look
// The rim's pieces are this much longer along the edge than up into the deck, and it reaches
// in at most this many times its usual width: taller pieces would stand up as streaks.
constexpr float RIM_PIECES = 0.5f, RIM_WIDEST = 1.0f;
// The lining's glints are laid on the screen, barely changing across the edge: cut across, a
// glint would end in a bright sliver.
constexpr float GLINT_ACROSS = 0.15f;
constexpr float LINING_FACING_PX = 6.0f;  // the step to find which way the edge faces
constexpr float LOW_SLOPE_STEP = 0.015f;  // across the view, to find the low bellies' slope
constexpr std::size_t BIG_BELLIES = 2;    // the deck's first bellies are its great ones
constexpr float DEEP_FORM = 2.0f;         // in depth, inside the edge, where it is whole
constexpr float OUTLINE_ALPHA = 0.5f;     // a deck's outline, where its cover falls to this
constexpr int OUTLINE_BLUR_PX = 24;       // and smoothed along it over about this many pixels
constexpr float SCUD_CLEAR = 0.9f;        // scud pales and warms to at most this share of the sky

// Rounded domes hanging from a deck's underside, on a jittered grid of its plane.
struct DomeGrid {
    float size;                    // the grid's cells, in units of the deck's height
    float stretch;                 // < 1: wider across the view than deep
    float keep;                    // the share of cells that hold a dome
    float min_radius, max_radius;  // in cells, most of them near the small end
    float depth;                   // how far the largest hang; smaller ones less
    float crowd;                   // how much they gather in patches and leave others bare
    float fade;                    // gone where a pixel is this share of a cell, from a third
    std::uint64_t seed;
};

// Broad rolls across a deck's underside, lying along the storm's motion: each a band of its
// own width and weight, its far side turned to the break and lit, its middle heavy. Laid on
// the drawn-out depth, so perspective makes them broad overhead and narrower far off.
struct Rolls {
    float spacing;             // their mean spacing, in units of the deck's height
    float least, most;         // each this share of the spacing wide, at the least and most
    float tilt;                // they run toward the vanishing point: depth gained per unit across
    float bend, bend_scale;    // and bend this far, so many cycles to a unit across
    float whole, whole_scale;  // along their length they fade in and out, whole in this share
    float weakest;             // the faintest this share of the strongest
    float lit, dark;           // how much their far sides light and their middles darken
    float inside;              // how deep inside the edge they are wholly formed
    float lip;                 // their lit lower lips take this much of the open sky's cool light
    std::uint64_t seed;
};

// A soft shaft of rain falling from the deck's low bellies toward the far horizon.
struct LowShaft {
    float u;        // where it leaves the bellies
    float slant;    // how far it drifts across as it falls, u per screen height
    float width;    // its half-width, screen heights, widening as it falls by
    float spread;   // this share
    float opacity;  // at its thickest
    float bottom;   // it thins out toward this row, above the horizon
    float streaks;  // heavier and lighter falls in it, so many to its half-width
    std::uint64_t seed;
};

// The tiers of the shelf that the storm's leading edge makes on the left, stepping back above
// its low bellies: each a dark band whose lower lip catches the light and whose top lies in
// the shadow of the tier behind it, which overhangs it.
struct Tiers {
    std::array<float, 3> rise;  // each lip above the bellies' tops at `until`, screen fraction
    float far_share;            // and this share of that at the left edge of the frame
    float lip;                  // the lip lit whole this share up its tier's band, fading over more
    float turn, turn_reach;     // but dimmer by this where it turns under, this share up the band
    float soft;                 // its lower edge soft over this many pixels
    float blur;                 // or in stretches, this many times as many
    float crisp;                // and in others this share as many: crisp
    std::size_t crisp_tiers;    // the lowest lips, facing the break, are crisp more often
    float toward_gap;           // and more so toward it, by this much
    float wander, wander_scale;  // each lip wanders this share of its band, cycles per unit across
    float ragged, ragged_scale;  // and is ragged in small lumps along it
    float lobes, lobe_scale;     // and hangs in rounded lobes, this share of its band deep
    float whole_scale;           // it is lit in stretches along it, so many to a unit across
    float shade;                 // the top of each band, under the next lip, darker by this
    Col cool;                    // the open sky's cool light on the lips
    float warm, warm_radius;     // the break's warm light on them, over this distance from the sun
    float until, gone;           // they fade out to the right from `until` to `gone`
    float lump_scale;            // the mass above them hangs in lumps, cycles per screen height
    float lump_stretch;          // this share as many across
    float lump_step;             // their slope found over this step down, screen fraction
    float lump_relief;           // how much their sides' light differs
    float lump_lit;              // and how much of the open sky's light their lower sides take
    float churn;                 // the tiers churn in lumps, their upper sides shaded this much
    float churn_scale;           // cycles per screen height
    float churn_stretch;         // this share as many across
    float churn_step;            // their slope found over this step down, screen fraction
    float churn_round;           // the creases between them rounded off by this, or in stretches
    float churn_lost;            // by this much more: lost rather than drawn
    float churn_lit;             // and their lower sides lit this share of that
    float roll_count;            // each tier is parted into about so many smaller rolls
    float roll_wander;           // whose lips wander this share of a roll up and down
    float roll_scale;            // cycles per unit across
    float roll_lobes;            // and hang in small lobes this share of a roll deep
    float roll_lobe_scale;       // cycles per unit across
    float roll_whole_scale;      // each roll's lip drawn in stretches, so many to a unit across
    float roll_dark;             // the shadow under each roll's lip darker by this
    float roll_shadow_px;        // reaching this many pixels down from it
    float roll_lit;              // and the roll's underside just above it lit this much
    float roll_lit_px;           // over this many pixels
    float roll_soft_px;          // its lip soft over this many pixels, or in stretches
    float roll_lost;             // this many times as many
    float roll_top;              // the top tier's rolls reach only this share up its band
    float roll_least_px;         // rolls this many pixels tall fade out, far off, or they
    float roll_most_px;          // would comb the tiers into rows; from this many they are whole
    std::uint64_t seed;
};

// Torn shreds of cloud hanging under the shelf's dark base on the left, drawn out along the
// wind, darker than the sky behind them, a few lit cool from below by the open sky.
struct Fractus {
    float reach;           // they hang this far below the bellies' outline, screen fraction
    float inside;          // from this far inside it
    float join;            // thinning toward it over this share of their reach
    float trail;           // and away from it from this share of their reach
    float lowest;          // and end above this row
    float scale, stretch;  // cycles per screen height, and this share as many across
    float warp;            // they wander up and down along their length this much
    float follow;          // and lie along the base's outline this much, not level
    float thin;            // the noise must rise this far for a shred
    float hang;            // but near the outline less far, by up to this
    float soft;            // their edges soft over this much of it
    float opacity;         // at their thickest
    Col col;               // their colour, times the sky's
    float lit;             // their lower sides lit this much
    Col lit_col;           // in the open sky's cool light
    float lit_scale;       // in stretches along them, so many to a unit across
    float from, whole;     // they thicken to the right from `from` to `whole`
    float until, gone;     // and thin out from `until` to `gone`
    float tip;             // their thin torn tips this share of the way to the sky's light
    float fray;            // their edges frayed by finer noise this much
    float fray_scale;      // that many times as fine
    float rim;             // their thin sides toward the sun lit this much
    Col rim_col;           // added, warmer, within the same bound as the tips
    float rim_step;        // the side found over this step toward it, screen heights
    std::uint64_t seed;
};

struct Deck {
    std::array<float, 11> edge;       // the screen row of its far edge, at u = -1/8, 0 ... 9/8
    float altitude;                   // above the eye: a lower deck looks nearer and bigger
    float ragged;                     // how far the edge wanders, in units of depth
    float ragged_scale;               // cycles per unit of the plane
    float fray;                       // how much its fine octaves fray it outward
    float ragged_far;                 // and grows as this power of its depth far off
    float ragged_stretch;             // its features are wider than deep
    float ragged_aspect;              // and on screen at most this many times wider than tall
    float ragged_warp;                // its bays crowd in some stretches and spread in others
    float ragged_warp_scale;          // by this many cycles, in stretches so many to a unit across
    float ragged_least, ragged_most;  // and are cut this many times as deep in some as in others
    float breakup;                    // where the deck thins into rows, the edge's depth
    float breakup_from, breakup_to;   // counts for this much, from u here to there
    float gaps;                       // and gaps open in it
    float lump_scale;                 // the underside's lumps, cycles per unit of the plane
    float lump_stretch;               // they are wider across than deep: < 1
    float lump_relief;                // how steeply they slope
    float lump_side;                  // and this share of that far out to the sides
    float lump_hang;                  // how far they push the edge out into lobes
    DomeGrid pouches;                 // small rounded pouches hanging from it
    float dome_hang;                  // how far they push the edge out into scallops
    float dome_aspect;                // far off they look at most this many times wider than deep
    float soft_near, soft_far;        // edge softness in pixels, overhead and far off
    float far_lobes;                  // far off, its lobes hang out past the edge only this much
    float flat_from, flat_to;         // from an edge this deep to this, where they would flatten
    float film;                       // bays cut up into it keep this much of a thin film
    float film_far;                   // and this much where it thins far off
    float film_reach;                 // over this depth inside its edge
    float film_vary;                  // it reaches out this share more or less along the edge
    float film_below;                 // from this depth past its edge, between the lobes
    float bay_soft;                   // where its edge is this many times softer
    float film_whole;                 // and from this depth inside it, none
    float film_torn;                  // it is torn to this share of itself between fibres
    float film_px;                    // nor from this many pixels inside it
    float dissolve;                   // and this many times softer where the edge thins
    float crisp;                      // in stretches near the sun this share as soft, and torn
    float crisp_scale;                // stretches so many cycles to a unit along it
    float feather;                    // how far fine fibres tear the edge, in pixels
    float feather_scale;              // their size: cycles per screen height across
    float feather_stretch;            // and this many times finer up and down
    float feather_soft;               // each fibre soft over this share of their reach
    float fringe_glow, fringe_tone;   // the fringe takes this much of the sky, dimmed to this
    float fringe_lit;                 // but near the sun lit through, this much brighter than it
    float front_from, front_soft;     // from u here, where it crosses the cumulus, this much softer
    float front_clear;                // and its fringe this much less lit through by the sky
    float masses;                     // big masses of thicker and thinner cloud in its value
    Rolls rolls;                      // broad rolls along the storm's motion
    float fine_inside;                // the small bellies model it only this deep inside the edge
    float roll_warm;                  // the break's warm light on the rolls' lit sides
    std::array<DomeGrid, 4> bellies;  // its heavy bellies, at several sizes and in rolls
    float clusters;                   // cycles per unit of the plane of the patches they crowd in
    float billow_relief;              // how strongly their sides are lit and shadowed
    float billow_crease;              // how sharply neighbouring bellies part
    float belly_hang;                 // how far they push the edge out into lobes
    float lobe_torn;                  // whose lips the fine turbulence tears by this share
    float lobe_from;                  // right of this u
    float lobe_wander;                // and whose outlines the broad turbulence shifts this much
    float lobe_notch, notch_scale;    // and notches this deep, this many times finer, cut
    float lip_near, lip_calm;         // all this share as much within this far of the sun
    float lip_rim, lip_radius;        // and faintly rimmed this much, over this far from the sun
    float hang_least, hang_most;      // times as much in some stretches as in others,
    float hang_scale;                 // so many to a unit across the view
    float belly_depth;                // and more beyond this depth,
    float belly_far;                  // as this power of how far beyond it they are
    float belly_dark;                 // their middles darker by this much
    float belly_warm;                 // and their sides turned to the break this warm, everywhere
    float grain, grain_scale;         // fine mottling in its value, cycles per screen height
    float lost;                       // in broad patches the lumps' modelling softens away
    Col sky_fill;                     // the cool light of the open sky on their sides
    Col near, far;                    // its colour overhead and far off, before haze
    float far_depth;                  // the depth at which it is `far`
    float haze_depth;                 // distance fades it toward the sky over this depth
    float glow_depth;                 // the lit land's warm light reaches this far in from its edge
    float bounce;                     // and its strength
    float under_glow;                 // the lobes' sides turned to the break, lit warm near it
    float under_radius;               // over this distance from the sun
    float glow_base;                  // even on sides turned away from the break, this share
    float sun_warmth;                 // the break's light scattered in it, about the sun
    float underlight;                 // the dim light of the shadowed land, everywhere beneath
    float edge_dark;                  // the warm light keeps this many pixels inside its edge
    float rim;                        // the warm glow along its edge near the sun
    float rim_px;                     // about this many pixels wide
    float rim_peak;                   // at most about this bright
    float rim_radius;                 // fading with distance from the sun over this radius
    float rim_tear;                   // and torn into pieces this many cycles per unit along it
    float lining;                     // the sun through its thin edges
    float lining_px;                  // this many pixels wide
    float lining_scale, lining_gaps;
    float glint_scale;            // it glints in short pieces, so many cycles a screen height
    float glint_level;            // lit only where a noise passes this, less so near the sun
    float glint_near;             // and crowd together within this distance of the sun
    float glint_lost;             // between them the edge is this many times softer, lost
    float lining_radius;          // fading with distance from the sun over this radius
    float lining_narrow;          // and narrowing to this share of its width
    Col lining_cool;              // and cooling to this colour
    float lining_peak;            // at most about this bright
    float lining_turned;          // this share of it where the edge turns from the sun
    Col lining_gold;              // nearest the sun it is gold rather than silver
    float lining_margin;          // it reaches this share of the way out into the edge's softness
    float lining_bays;            // and up in the bays between its lobes, this share,
    float lobe_lined;             // short of lobes hanging this far past the edge's usual line
    float torn;                   // torn shreds drifting out past the edge near the sun
    float torn_from, torn_reach;  // from this depth beyond the lobes, over this much more
    float torn_thin;              // the strands are cut this far down: more is fewer
    float torn_clear;             // their middles take this much of the sky's colour
    float torn_scale;             // cycles per unit of the plane
    float torn_stretch;           // and this share of that across
    float torn_radius;            // only this far from the sun
    float low_from, low_to;       // between these depths it gives way to soft, low bellies
    float low_until;              // left of here, fading over the last tenth of the width
    float low_lift;               // whose tops lie this far above its far edge, screen fraction
    float low_hang;               // the deepest hanging this far below them
    float low_width;              // each about this share of its distance across from
    float low_origin;             // this u wide: smaller and flatter far off to the left
    float low_soft;               // their outline soft over this much
    float low_crisp;              // but in some stretches, more toward the break, this share of it
    float low_crisp_scale;        // stretches so many to a unit across the view
    float low_shade;              // darker by this much where they hang lowest
    float low_mottle, low_mottle_scale;  // broad mottling in them, cycles per screen height
    Col low_col;                         // their colour before haze
    float low_lit;                       // their undersides turned to the break lit warm this much
    float low_lit_reach;                 // over this far above their outline, screen fraction
    float low_rain;                      // the rain under them hazes them this much toward
    Col rain_col;                        // this, times the sky's colour
    float rain_reach;                    // and trails below them this far
    float rain_trail;                    // this thick
    std::array<LowShaft, 2> shafts;      // and here and there falls in soft shafts
    float shaft_tone;                    // darker than that colour by this
    float low_base_dark;                 // darker by this much along their base
    float low_base_reach;                // over this far above their outline
    Tiers tiers;                         // the shelf's tiers above its leading edge on the left
    std::array<Fractus, 2> fractus;      // and the shreds hanging under its base
    std::uint64_t seed;
};

constexpr std::array<Deck, 1> DECKS{{
    // The high deck over everything.
    {.edge = {0.390f, 0.374f, 0.312f, 0.272f, 0.168f, 0.122f, 0.112f, 0.092f, 0.100f, 0.115f,
              0.115f},
     .altitude = 1.0f,
     .ragged = 0.70f,
     .ragged_scale = 1.4f,
     .fray = 0.45f,
     .ragged_far = 1.0f,
     .ragged_stretch = 1.6f,
     .ragged_aspect = 1.0f,
     .ragged_warp = 0.55f,
     .ragged_warp_scale = 1.6f,
     .ragged_least = 0.45f,
     .ragged_most = 1.5f,
     .breakup = 0.12f,
     .breakup_from = 0.32f,
     .breakup_to = 0.0f,
     .gaps = 0.0f,
     .lump_scale = 1.0f,
     .lump_stretch = 1.2f,
     .lump_relief = 0.9f,
     .lump_side = 0.2f,
     .lump_hang = 0.25f,
     .pouches = {.size = 0.38f,
                 .stretch = 1.0f,
                 .keep = 0.8f,
                 .min_radius = 0.5f,
                 .max_radius = 0.95f,
                 .depth = 1.0f,
                 .crowd = 0.6f,
                 .fade = 0.35f,
                 .seed = 5},
     .dome_hang = 0.32f,
     .dome_aspect = 1.4f,
     .soft_near = 5.0f,
     .soft_far = 24.0f,
     .far_lobes = 0.35f,
     .flat_from = 4.5f,
     .flat_to = 9.0f,
     .film = 0.7f,
     .film_far = 0.92f,
     .film_reach = 0.15f,
     .film_vary = 0.8f,
     .film_below = 0.3f,
     .bay_soft = 1.5f,
     .film_whole = 1.5f,
     .film_torn = 0.6f,
     .film_px = 90.0f,
     .dissolve = 8.0f,
     .crisp = 0.75f,
     .crisp_scale = 2.5f,
     .feather = 40.0f,
     .feather_scale = 18.0f,
     .feather_stretch = 1.4f,
     .feather_soft = 0.9f,
     .fringe_glow = 0.85f,
     .fringe_tone = 0.85f,
     .fringe_lit = 1.0f,
     .front_from = 0.68f,
     .front_soft = 5.5f,
     .front_clear = 0.85f,
     .masses = 0.35f,
     .rolls = {.spacing = 1.3f,
               .least = 0.35f,
               .most = 1.25f,
               .tilt = 0.12f,
               .bend = 0.45f,
               .bend_scale = 1.1f,
               .whole = 0.5f,
               .whole_scale = 1.0f,
               .weakest = 0.2f,
               .lit = 1.4f,
               .dark = 0.75f,
               .inside = 0.5f,
               .lip = 1.2f,
               .seed = 71},
     .fine_inside = 0.7f,
     .roll_warm = 0.06f,
     // A few great heavy bellies, rolls merged across the view, many smaller ones crowding in
     // patches between them.
     .bellies = {{{.size = 2.1f,
                   .stretch = 0.8f,
                   .keep = 0.5f,
                   .min_radius = 0.55f,
                   .max_radius = 1.0f,
                   .depth = 1.35f,
                   .crowd = 0.0f,
                   .fade = 0.06f,
                   .seed = 7},
                  {.size = 1.2f,
                   .stretch = 0.38f,
                   .keep = 0.3f,
                   .min_radius = 0.6f,
                   .max_radius = 1.0f,
                   .depth = 1.0f,
                   .crowd = 0.5f,
                   .fade = 0.08f,
                   .seed = 17},
                  {.size = 0.8f,
                   .stretch = 1.0f,
                   .keep = 0.7f,
                   .min_radius = 0.4f,
                   .max_radius = 1.0f,
                   .depth = 0.9f,
                   .crowd = 0.8f,
                   .fade = 0.10f,
                   .seed = 27},
                  {.size = 0.45f,
                   .stretch = 0.9f,
                   .keep = 0.75f,
                   .min_radius = 0.45f,
                   .max_radius = 1.0f,
                   .depth = 0.6f,
                   .crowd = 1.0f,
                   .fade = 0.10f,
                   .seed = 37}}},
     .clusters = 0.5f,
     .billow_relief = 2.2f,
     .billow_crease = 5.0f,
     .belly_hang = 0.25f,
     .lobe_torn = 6.0f,
     .lobe_from = 0.40f,
     .lobe_wander = 1.0f,
     .lobe_notch = 0.7f,
     .notch_scale = 4.0f,
     .lip_near = 0.35f,
     .lip_calm = 0.36f,
     .lip_rim = 1.0f,
     .lip_radius = 0.6f,
     .hang_least = 0.35f,
     .hang_most = 2.0f,
     .hang_scale = 4.0f,
     .belly_depth = 3.0f,
     .belly_far = 1.3f,
     .belly_dark = 0.55f,
     .belly_warm = 0.09f,
     .grain = 0.05f,
     .grain_scale = 30.0f,
     .lost = 0.4f,
     .sky_fill = {0.005f, 0.006f, 0.013f},
     .near = {0.025f, 0.023f, 0.046f},
     .far = {0.075f, 0.060f, 0.060f},
     .far_depth = 8.0f,
     .haze_depth = 9.0f,
     .glow_depth = 0.8f,
     .bounce = 0.15f,
     .under_glow = 0.35f,
     .under_radius = 0.4f,
     .glow_base = 0.2f,
     .sun_warmth = 0.006f,
     .underlight = 0.014f,
     .edge_dark = 70.0f,
     .rim = 4.0f,
     .rim_px = 50.0f,
     .rim_peak = 0.6f,
     .rim_radius = 0.32f,
     .rim_tear = 4.0f,
     .lining = 2.6f,
     .lining_px = 10.0f,
     .lining_scale = 3.0f,
     .lining_gaps = 0.42f,
     .glint_scale = 30.0f,
     .glint_level = 0.1f,
     .glint_near = 0.21f,
     .glint_lost = 1.6f,
     .lining_radius = 0.42f,
     .lining_narrow = 0.35f,
     .lining_cool = {0.42f, 0.40f, 0.46f},
     .lining_peak = 1.6f,
     .lining_turned = 0.12f,
     .lining_gold = {1.60f, 0.98f, 0.42f},
     .lining_margin = 0.5f,
     .lining_bays = 0.3f,
     .lobe_lined = 0.1f,
     .torn = 1.0f,
     .torn_from = 0.05f,
     .torn_reach = 0.6f,
     .torn_thin = 0.18f,
     .torn_clear = 0.95f,
     .torn_scale = 4.5f,
     .torn_stretch = 0.4f,
     .torn_radius = 0.3f,
     .low_from = 4.0f,
     .low_to = 6.2f,
     .low_until = 0.27f,
     .low_lift = 0.045f,
     .low_hang = 0.05f,
     .low_width = 0.12f,
     .low_origin = -0.3f,
     .low_soft = 0.012f,
     .low_crisp = 0.08f,
     .low_crisp_scale = 9.0f,
     .low_shade = 0.5f,
     .low_mottle = 0.18f,
     .low_mottle_scale = 7.0f,
     .low_col = {0.050f, 0.044f, 0.052f},
     .low_lit = 0.4f,
     .low_lit_reach = 0.012f,
     .low_rain = 0.22f,
     .rain_col = {0.62f, 0.64f, 0.74f},
     .rain_reach = 0.045f,
     .rain_trail = 0.3f,
     .shafts = {{{.u = 0.075f,
                  .slant = -0.30f,
                  .width = 0.036f,
                  .spread = 0.8f,
                  .opacity = 0.7f,
                  .bottom = 0.462f,
                  .streaks = 2.2f,
                  .seed = 41},
                 {.u = 0.185f,
                  .slant = -0.22f,
                  .width = 0.026f,
                  .spread = 1.0f,
                  .opacity = 0.55f,
                  .bottom = 0.458f,
                  .streaks = 2.2f,
                  .seed = 43}}},
     .shaft_tone = 0.8f,
     .low_base_dark = 0.5f,
     .low_base_reach = 0.03f,
     .tiers = {.rise = {0.045f, 0.10f, 0.17f},
               .far_share = 0.6f,
               .lip = 0.3f,
               .turn = 0.1f,
               .turn_reach = 0.25f,
               .soft = 3.5f,
               .blur = 3.0f,
               .crisp = 0.7f,
               .crisp_tiers = 2,
               .toward_gap = 0.5f,
               .wander = 0.1f,
               .wander_scale = 8.0f,
               .ragged = 0.10f,
               .ragged_scale = 48.0f,
               .lobes = 0.16f,
               .lobe_scale = 40.0f,
               .whole_scale = 5.0f,
               .shade = 0.35f,
               .cool = {0.010f, 0.012f, 0.024f},
               .warm = 0.05f,
               .warm_radius = 0.45f,
               .until = 0.35f,
               .gone = 0.44f,
               .lump_scale = 7.0f,
               .lump_stretch = 0.8f,
               .lump_step = 0.025f,
               .lump_relief = 0.18f,
               .lump_lit = 0.3f,
               .churn = 0.4f,
               .churn_scale = 10.0f,
               .churn_stretch = 0.2f,
               .churn_step = 0.01f,
               .churn_round = 0.01f,
               .churn_lost = 0.3f,
               .churn_lit = 0.25f,
               .roll_count = 2.6f,
               .roll_wander = 0.35f,
               .roll_scale = 6.0f,
               .roll_lobes = 0.25f,
               .roll_lobe_scale = 36.0f,
               .roll_whole_scale = 3.5f,
               .roll_dark = 0.35f,
               .roll_shadow_px = 14.0f,
               .roll_lit = 0.5f,
               .roll_lit_px = 24.0f,
               .roll_soft_px = 1.2f,
               .roll_lost = 5.0f,
               .roll_top = 0.5f,
               .roll_least_px = 30.0f,
               .roll_most_px = 42.0f,
               .seed = 61},
     // Long shreds under the far bellies, and larger torn scud under the base toward the break,
     // where the sky behind is bright.
     .fractus = {{{.reach = 0.05f,
                   .inside = 0.01f,
                   .join = 0.45f,
                   .trail = 0.6f,
                   .lowest = 0.378f,
                   .scale = 34.0f,
                   .stretch = 0.2f,
                   .warp = 0.6f,
                   .follow = 0.0f,
                   .thin = 0.0f,
                   .hang = 0.35f,
                   .soft = 0.22f,
                   .opacity = 0.7f,
                   .col = {0.62f, 0.62f, 0.70f},
                   .lit = 0.2f,
                   .lit_col = {0.10f, 0.12f, 0.18f},
                   .lit_scale = 6.0f,
                   .from = -1.0f,
                   .whole = -0.9f,
                   .until = 0.16f,
                   .gone = 0.22f,
                   .tip = 0.0f,
                   .fray = 0.0f,
                   .fray_scale = 1.0f,
                   .rim = 0.0f,
                   .rim_col = {0.0f, 0.0f, 0.0f},
                   .rim_step = 0.004f,
                   .seed = 71},
                  {.reach = 0.071f,
                   .inside = 0.008f,
                   .join = 0.05f,
                   .trail = 0.7f,
                   .lowest = 0.37f,
                   .scale = 21.0f,
                   .stretch = 0.35f,
                   .warp = 0.25f,
                   .follow = 1.0f,
                   .thin = 0.08f,
                   .hang = 1.6f,
                   .soft = 0.4f,
                   .opacity = 0.9f,
                   .col = {0.50f, 0.48f, 0.54f},
                   .lit = 0.3f,
                   .lit_col = {0.16f, 0.12f, 0.10f},
                   .lit_scale = 6.0f,
                   .from = 0.2f,
                   .whole = 0.24f,
                   .until = 0.28f,
                   .gone = 0.32f,
                   .tip = 0.2f,
                   .fray = 0.2f,
                   .fray_scale = 5.0f,
                   .rim = 0.5f,
                   .rim_col = {0.14f, 0.05f, -0.05f},
                   .rim_step = 0.004f,
                   .seed = 73}}},
     .seed = 909},
}};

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
    float bounce;                  // how much of the break's warm light it takes
    float lining;                  // and lets through its thin edges
    float haze;                    // how much distance fades it toward the sky
    float base_from;               // right of here its underside is the storm's ragged base
    std::uint64_t seed;
};

constexpr std::array<CloudMass, 1> STORM{{
    // The right wing: the heaviest, nearest mass, its belly reaching down toward the mesas.
    {.u0 = float(layout::SHAFT_X.back()) - 0.08f,
     .u1 = 1.22f,
     .base_mid = 0.308f,
     .base_slope = 0.36f,
     .base_sag = -1.25f,
     .billow_min = 0.024f,
     .billow_max = 0.095f,
     .rows = 8,
     .thickness = 1.0f,
     .feather = 0.025f,
     .tear = 0.48f,
     .tear_scale = 2.8f,
     .belly = {0.015f, 0.012f, 0.018f},
     .body = {0.034f, 0.027f, 0.040f},
     .bounce = 1.6f,
     .lining = 1.0f,
     .haze = 0.0f,
     .base_from = 0.79f,
     .seed = 404},
}};

// The cumulus's heads rising in front of the deck's edge where it crosses the mass: rounded
// heads of many sizes in a chain along it, cusped where they meet, their outline frayed.
struct Crown {
    float u0, u1;                // the heads rise between here and there, fading in at each end
    float fade;                  // over this much of the width
    float line;                  // their feet lie this far below the deck's far edge
    float rise_min, rise_max;    // and they rise this high above it, screen heights
    float width_min, width_max;  // their half-widths, screen heights
    float big;                   // this share of them are towers:
    float tower;                 // this many times wider, and its square as many times higher
    float swell, swell_scale;    // their heights swell and sink along the chain by this share,
                                 // at this many cycles per screen height
    float roundest;              // a head rises at most this many of its half-widths
    float lobe_min, lobe_max;    // smaller lobes along their outline: half-widths
    float lobe_rise;             // and heights, as a share of their half-widths
    float fray, fray_scale;      // the outline's fraying, screen heights and cycles per height
    float soft;                  // the outline fades over this many pixels where crisp,
    float lost;                  // and this many times more where it is lost in the dusk,
    float lost_scale;            // changing from one to the other along it at this many cycles
                                 // per screen height
    float rim, rim_px;           // heads turned to the sun catch it this far in from the outline
    float rim_from, rim_to;      // turned this far toward it (0.5 is side-on), the rim grows
    float model_px;              // and their roundness shows in full this far in
    float foot_fade;             // fading out over this far above their feet, screen heights
    float blend;                 // how softly overlapping heads meet, screen heights
    float away_dark;             // the sides turned from the sun darker by this much
    Col away_tint;               // and cooler, toward the grey-blue of the sky above
    float lining;                // and every head a faint lining from the break, all along it
    Col rim_col;
    Col lining_col;  // the lining on the sides turned away: cool, the sky's light, not the sun's
    std::uint64_t seed;
};

// The faces' rims wander, and their hollows darken, only this far inside the billows' outline,
// in the density of the billows alone.
constexpr float CORE_FROM = 0.15f, CORE_TO = 0.6f;

// Cloud this dense is solid enough to be laid in front again without showing the seam.
constexpr float FRONT_SOLID = 0.95f;

constexpr Crown CROWN{
    .u0 = 0.69f,
    .u1 = 1.05f,
    .fade = 0.09f,
    .line = 0.035f,
    .rise_min = 0.014f,
    .rise_max = 0.055f,
    .width_min = 0.040f,
    .width_max = 0.095f,
    .big = 0.2f,
    .tower = 1.8f,
    .swell = 0.7f,
    .swell_scale = 2.2f,
    .roundest = 1.1f,
    .lobe_min = 0.008f,
    .lobe_max = 0.024f,
    .lobe_rise = 0.45f,
    .fray = 0.006f,
    .fray_scale = 40.0f,
    .soft = 8.0f,
    .lost = 3.5f,
    .lost_scale = 5.0f,
    .rim = 1.8f,
    .rim_px = 12.0f,
    .rim_from = 0.55f,
    .rim_to = 0.9f,
    .model_px = 30.0f,
    .foot_fade = 0.035f,
    .blend = 0.016f,
    .away_dark = 0.35f,
    .away_tint = {0.82f, 0.92f, 1.12f},
    .lining = 0.14f,
    .rim_col = {1.00f, 0.62f, 0.34f},
    .lining_col = {0.50f, 0.58f, 0.78f},
    .seed = 502,
};

// Ragged scud torn off the cumulus's shaded upper side where it meets the deck, hanging behind
// the deck's edge, so the one melts into the other through tatters instead of a clean outline.
struct Scud {
    float u0, u1;          // thickening from nothing here to whole there, toward the cumulus
    float v0, v1;          // the rows it hangs across
    float fade;            // fading in and out over this many rows at top and bottom
    float scale, stretch;  // its tatters, cycles per screen height, drawn out this many times
    float lean;            // along this slant, radians from the level, falling to the left
    float tatter;          // how far the tatters reach beyond its thick part
    float opacity;
    Col colour;      // the cumulus's shaded violet-grey
    float sky;       // its thin tatters take this much of the sky behind them
    Col lit;         // and those low toward the break a faint warm light on their undersides
    float lit_from;  // below this row
    std::uint64_t seed;
};

constexpr Scud SCUD{
    .u0 = 0.625f,
    .u1 = 0.715f,
    .v0 = 0.0f,
    .v1 = 0.165f,
    .fade = 0.05f,
    .scale = 9.0f,
    .stretch = 3.0f,
    .lean = 1.0f,
    .tatter = 0.5f,
    .opacity = 0.9f,
    .colour = {0.020f, 0.016f, 0.026f},
    .sky = 0.35f,
    .lit = {0.030f, 0.016f, 0.008f},
    .lit_from = 0.09f,
    .seed = 611,
};

// Rain falling from the right wing: a soft grey-blue veil hanging from its base, slanted by the
// wind, with a few broad denser shafts in it, fading out toward the ground.
struct RainCurtain {
    float u0, u1;          // its width, with soft sides
    float side_fade;       // over which it fades at each side
    float side_rag;        // its sides frayed this far, screen widths
    float side_rag_scale;  // at this frequency across, cycles per screen height
    float top, bottom;     // it hangs from the cloud's base, no higher than here, to here
    float hang;            // starting this far above the base, out of sight behind it
    float base_hang;       // and this much farther under the flat base, which wanders
    float fade_from;       // fading from this share of the way down
    float slant;           // it leans this far sideways per unit fallen
    float veil;            // the thinnest rain, everywhere under the base
    float curtain_scale;   // broad curtains of heavier rain, cycles per screen height
    float curtains;        // and how much they add
    float shaft_scale;     // a few denser shafts, cycles per screen height across
    float shaft_along;     // and along their length: long, broken
    float shaft_width;     // the share of the pattern's ridges they keep
    float shafts;          // and how much they add
    float streak_scale;    // streaks within the shafts, cycles per screen height across
    float streaks;         // and how much of the shafts' rain they take away between them
    float bands_scale;     // whole shafts heavier or lighter along the curtain
    float bands;           // by this share
    float near_base;       // it is this much heavier where it leaves the base
    float opacity;
    Col colour;
    Col base_colour;   // darker just under the base
    float base_reach;  // over this far below its underside
    float front_top;   // below here it also falls in front of the mesas
    float front;       // as strongly as this
};

constexpr RainCurtain RAIN{
    .u0 = 0.71f,
    .u1 = 1.08f,
    .side_fade = 0.07f,
    .side_rag = 0.025f,
    .side_rag_scale = 7.0f,
    .top = 0.17f,
    .bottom = 0.478f,
    .hang = 0.03f,
    .base_hang = 0.05f,
    .fade_from = 0.4f,
    .slant = 0.3f,
    .veil = 0.35f,
    .curtain_scale = 4.5f,
    .curtains = 0.25f,
    .shaft_scale = 9.0f,
    .shaft_along = 1.2f,
    .shaft_width = 0.5f,
    .shafts = 1.5f,
    .streak_scale = 22.0f,
    .streaks = 0.45f,
    .bands_scale = 2.2f,
    .bands = 0.6f,
    .near_base = 2.2f,
    .opacity = 0.95f,
    .colour = {0.040f, 0.056f, 0.125f},
    .base_colour = {0.026f, 0.026f, 0.040f},
    .base_reach = 0.16f,
    .front_top = 0.355f,
    .front = 0.8f,
};

// Thin cloud far behind the storm, seen across the break in layers at different heights, each
// in perspective: broad near the top of the break, finer and flatter toward the horizon. Lit
// through from behind near the sun, they shine brighter than the sky; farther off they stand
// a little darker and cooler against it. Listed far to near.
struct WispLayer {
    float top, bottom;   // the rows it lies across, fading in and out at both
    float vanishing;     // the row where its plane would meet the eye's level
    float across, into;  // its features' frequency on the plane: long across, thin deep
    float warp;          // and how far broad swirls bend them
    float spacing;       // and how far the same swirls crowd and part them in depth
    float converge;      // they run a little obliquely on their plane, by this much in depth per
                         // unit across, so that in perspective they fan from a far point
    float ridges;        // 0: soft banks; 1: thin streaks along the pattern's ridges
    float width;         // the share of the pattern it covers
    float edge;          // and the share of that over which its edges fade: less is crisper
    float broken;        // how much of it is broken away in gaps
    float taper;         // along its length it swells and thins by this share, softer where wide
    float taper_scale;   // so many times along a unit of its plane
    float opacity;
    float shine;         // the sun's light through it, near the sun
    float shine_radius;  // over this distance from the sun (screen heights)
    float dusk;          // how much darker than the sky it stands away from the sun
    Col dusk_tint;       // and the cool tint of its shade
    float reach;         // it thins out beyond this distance from the sun
    float clear_core;    // and leaves the sun's own glow clear within this distance
    std::uint64_t seed;
};

constexpr std::array<WispLayer, 4> WISPS{{
    // High, broad banks of altostratus under the top of the break.
    {.top = 0.12f,
     .bottom = 0.30f,
     .vanishing = 0.62f,
     .across = 1.1f,
     .into = 2.4f,
     .warp = 0.6f,
     .spacing = 0.0f,
     .converge = -0.2f,
     .ridges = 0.2f,
     .width = 0.50f,
     .edge = 0.6f,
     .broken = 0.55f,
     .taper = 0.3f,
     .taper_scale = 1.2f,
     .opacity = 0.85f,
     .shine = 0.30f,
     .shine_radius = 0.27f,
     .dusk = 0.18f,
     .dusk_tint = {0.86f, 0.90f, 1.08f},
     .reach = 0.60f,
     .clear_core = 0.0f,
     .seed = 37},
    // A few long bands at middle height, crossing the sun's glow.
    {.top = 0.23f,
     .bottom = 0.40f,
     .vanishing = 0.56f,
     .across = 0.22f,
     .into = 1.0f,
     .warp = 0.9f,
     .spacing = 0.9f,
     .converge = -0.2f,
     .ridges = 0.8f,
     .width = 0.22f,
     .edge = 0.3f,
     .broken = 0.74f,
     .taper = 0.7f,
     .taper_scale = 1.6f,
     .opacity = 0.75f,
     .shine = 0.45f,
     .shine_radius = 0.16f,
     .dusk = 0.26f,
     .dusk_tint = {0.90f, 0.90f, 1.05f},
     .reach = 0.55f,
     .clear_core = 0.0f,
     .seed = 43},
    // Fine streaks low over the horizon, flattened by distance.
    {.top = 0.34f,
     .bottom = 0.45f,
     .vanishing = 0.52f,
     .across = 0.20f,
     .into = 1.2f,
     .warp = 0.9f,
     .spacing = 0.7f,
     .converge = -0.2f,
     .ridges = 1.0f,
     .width = 0.14f,
     .edge = 0.3f,
     .broken = 0.74f,
     .taper = 0.55f,
     .taper_scale = 1.8f,
     .opacity = 0.5f,
     .shine = 0.35f,
     .shine_radius = 0.18f,
     .dusk = 0.16f,
     .dusk_tint = {0.95f, 0.90f, 1.0f},
     .reach = 0.5f,
     .clear_core = 0.0f,
     .seed = 47},
    // Fine, crisp threads of cirrus high in the break, lit gold where they near the sun.
    {.top = 0.13f,
     .bottom = 0.30f,
     .vanishing = 0.60f,
     .across = 0.45f,
     .into = 3.2f,
     .warp = 2.0f,
     .spacing = 0.4f,
     .converge = -0.2f,
     .ridges = 1.0f,
     .width = 0.15f,
     .edge = 0.6f,
     .broken = 0.85f,
     .taper = 0.85f,
     .taper_scale = 3.5f,
     .opacity = 0.3f,
     .shine = 0.45f,
     .shine_radius = 0.30f,
     .dusk = 0.10f,
     .dusk_tint = {0.92f, 0.94f, 1.04f},
     .reach = 0.55f,
     .clear_core = 0.12f,
     .seed = 53},
}};

// No lit wisp is brighter than this, linear: they never outshine the sun's own bloom.
constexpr float WISP_CEILING = 0.80f;
// Right of the sun, over this many screen heights, the wisps come to crowd, part and fan out.
constexpr float OPEN_WISPS = 0.2f;

// One drift of mist lying in a hollow of the far land: its foot hidden behind the rolling
// crest of the swell in front, its top soft and lumpy, thick in some stretches and gone in
// others.
struct VeilBank {
    float crest;    // the crest's mean row, screen fraction
    float roll;     // how far the crest rolls up and down, screen heights
    float wave;     // and how often, cycles per screen width
    float rise;     // how high the mist stands above the crest, screen heights
    float density;  // its opacity where it lies thickest
    float patch;    // its thick stretches and gaps, cycles per screen width
    float spill;    // how far its foot spreads over the ground before its crest, pixels (0: hidden)
    float seed;
};

constexpr std::size_t VEIL_BANKS = 4;  // drifts of mist on the far land

// The warm, milky veil of lit air low over the horizon, thickest toward the sun: over the
// far sky and the mesas, and lying on the far land in drifts of mist.
struct Veil {
    float centre;                  // the densest row of the veil in the sky, screen fraction
    float above, below;            // how far it reaches up into the sky and down over the land
    float strength;                // its opacity at the centre, far from the sun
    float toward_sun;              // and how much more under the sun
    float sun_reach;               // how far from the sun's column it thickens, screen widths
    Col colour;                    // milky, warm
    Col shade;                     // the mist away from the sun, greyer and cooler
    float glow;                    // light scattered toward the eye near the sun
    float drift, drift_scale;      // it lies thicker in some places than others
    float near_from, near_thin;    // it thins by this share in front of the near buttes
    float buttes_from, buttes_to;  // the near buttes on the right stand before the drifts here
    float crest_soft;              // how soft a drift's foot is at the crest before it, pixels
    float lumps;                   // how lumpy a drift's top is, as a share of its rise
    float heads;                   // a drift's rounded heads, per cycle of its crest's swells
    float head_floor;              // the least a drift stands between heads, share of its rise
    float head_narrow, head_wide;  // a head's half-width, in stretches of land one head to each
    float head_low, head_high;     // and its height, as a share of the drift's rise
    float rise_low, rise_high;     // a drift's rise wanders between these shares along the land
    float rise_wave;               // over stretches this long, in cycles of its crest's swells
    float gap_from, gap_to;        // the noise over which a gap in a drift closes
    float top_break;               // how far its top is eaten into by the thin places in it
    float centre_roll;             // how far the veil's densest row wanders, screen heights
    float top_from;                // the mist thins from here up to its top, share of its height
    float pooled;                  // how much thicker it lies at its foot than near its top
    float under_keep;              // the share of a drift lying on before its crest
    float under_fall;              // and how far it reaches down the slope there, pixels
    float mist_reach;              // how far either side of the sun the mist is lit, screen widths
    float mist_glow;               // the light it scatters toward the eye there
    float top_glow;                // the sun on a drift's top, near the sun
    float top_sky;                 // and the sky's light on it everywhere, as a share of its own
    float crest_swells;            // the smaller swells on a crest, as a share of its roll
    float wisps;                   // how much thicker and thinner the mist lies within a drift
    float wisp_size;               // the size of those thick and thin places, drift rises
    float spill_tongues;           // the tongues of a spilling foot, across a screen height
    float spill_holes;             // the thin places it breaks into near its end, likewise
    float land_thin;        // thinner by this share before the mesas, which hide the air beyond
    float rain_haze;        // how much of the haze's light the rain in front of the land takes
    float rain_dark_thin;   // how much thinner it lies before rock darker than itself
    float rain_dark_reach;  // over this much of a difference in value
    // The haze lit from behind lying over the far land, nearer than the drifts: the sky's
    // light at the horizon scattered toward us, so the drifts melt into one glowing air.
    float lit_depth;          // how far below the veil's densest row it reaches, screen heights
    float lit_sun, lit_side;  // its opacity under the sun and far to the sides
    float lit_reach;          // how far either side of the sun it stays thick, screen widths
    float lit_gain;           // how much brighter than the sky at the horizon it shines
    Col lit_warm;             // the tint it takes under the sun: the dust in it glows gold
    Col lit_cool;             // and far to the sides, away from the sun
    float windows;            // the thin places in it and the drifts, per screen width
    float window_clear;       // and how much of both they clear, showing the land's true line
    std::array<VeilBank, VEIL_BANKS> banks;  // far to near
    // Straight under the sun the mist glows most: the light it scatters bleeds down into it
    // from the bloom above, warm, and is lost before the rock, so the silhouettes hold.
    float column_reach;  // how far either side of the sun's column, screen widths
    float column_row;    // the row it is brightest in, screen fraction
    float column_depth;  // and how far above and below that it reaches, screen heights
    float column_glow;   // the light it adds there
    Col column_tint;     // as a share of the sun's: the dust in it glows gold
};

// On the left, away from the sun, the mist lies over the far plain unevenly: thick stretches
// whose soft tops wander above the land's line, and thin ones where the low far swells show
// through it.
struct FarMist {
    float to_from, to;     // it gives way to the sun's glow between these, screen widths
    float top, top_roll;   // its top's mean row and how far that wanders, screen heights
    float top_wave;        // how often, cycles per screen width
    float soft;            // how soft its top is, screen heights
    float depth;           // how far below its top it thins out, screen heights
    float thin, thick;     // its opacity in the thin stretches and the thick
    float patch;           // those stretches, cycles per screen width
    float lies_at;         // the row of the ground it lies on: nearer landforms stand before it
    std::array<float, 2> swells;  // the rows of the low swells' crests, screen fractions
    float swell_roll;      // how far they roll up and down, screen heights
    float swell_wave;      // how often, cycles per screen width
    float swell_dark;      // how much darker the ground falls just under a crest
    float swell_fall;      // and over how far, screen heights
    float wisps;           // how much thicker and thinner it lies within a stretch
    float seed;
};

constexpr FarMist FAR_MIST{
    .to_from = 0.34f,
    .to = 0.44f,
    .top = 0.4585f,
    .top_roll = 0.009f,
    .top_wave = 9.0f,
    .soft = 0.0055f,
    .depth = 0.030f,
    .thin = 0.0f,
    .thick = 0.85f,
    .patch = 4.0f,
    .lies_at = 0.4725f,
    .swells = {0.4665f, 0.4745f},
    .swell_roll = 0.0028f,
    .swell_wave = 7.0f,
    .swell_dark = 0.35f,
    .swell_fall = 0.0045f,
    .wisps = 0.35f,
    .seed = 141,
};

constexpr Veil VEIL{
    .centre = 0.462f,
    .above = 0.085f,
    .below = 0.012f,
    .strength = 0.07f,
    .toward_sun = 0.17f,
    .sun_reach = 0.22f,
    .colour = {0.68f, 0.50f, 0.27f},
    .shade = {0.32f, 0.30f, 0.32f},
    .glow = 0.14f,
    .drift = 0.6f,
    .drift_scale = 2.2f,
    .near_from = 0.70f,
    .near_thin = 0.8f,
    .buttes_from = 0.68f,
    .buttes_to = 0.74f,
    .crest_soft = 16.0f,
    .lumps = 0.15f,
    .heads = 7.0f,
    .head_floor = 0.45f,
    .head_narrow = 0.45f,
    .head_wide = 1.0f,
    .head_low = 0.3f,
    .head_high = 1.3f,
    .rise_low = 0.45f,
    .rise_high = 1.8f,
    .rise_wave = 0.6f,
    .gap_from = -0.4f,
    .gap_to = 0.3f,
    .top_break = 0.4f,
    .centre_roll = 0.010f,
    .top_from = 0.25f,
    .pooled = 0.35f,
    .under_keep = 0.8f,
    .under_fall = 34.0f,
    .mist_reach = 0.22f,
    .mist_glow = 0.30f,
    .top_glow = 0.6f,
    .top_sky = 0.5f,
    .crest_swells = 0.6f,
    .wisps = 0.4f,
    .wisp_size = 0.8f,
    .spill_tongues = 9.0f,
    .spill_holes = 30.0f,
    .land_thin = 0.8f,
    .rain_haze = 0.12f,
    .rain_dark_thin = 0.9f,
    .rain_dark_reach = 0.04f,
    .lit_depth = 0.034f,
    .lit_sun = 0.7f,
    .lit_side = 0.12f,
    .lit_reach = 0.26f,
    .lit_gain = 1.15f,
    .lit_warm = {1.04f, 0.97f, 0.80f},
    .lit_cool = {0.80f, 0.86f, 1.0f},
    .windows = 7.0f,
    .window_clear = 0.8f,
    .banks = {{
        {.crest = 0.4745f,
         .roll = 0.0060f,
         .wave = 5.0f,
         .rise = 0.018f,
         .density = 0.70f,
         .patch = 2.6f,
         .spill = 0,
         .seed = 101},
        {.crest = 0.4820f,
         .roll = 0.0110f,
         .wave = 4.0f,
         .rise = 0.020f,
         .density = 0.50f,
         .patch = 2.2f,
         .spill = 0,
         .seed = 111},
        {.crest = 0.4900f,
         .roll = 0.0130f,
         .wave = 3.2f,
         .rise = 0.023f,
         .density = 0.55f,
         .patch = 1.8f,
         .spill = 0,
         .seed = 121},
        {.crest = 0.4990f,
         .roll = 0.0200f,
         .wave = 3.6f,
         .rise = 0.025f,
         .density = 0.70f,
         .patch = 2.2f,
         .spill = 48.0f,
         .seed = 131},
    }},
    .column_reach = 0.075f,
    .column_row = 0.468f,
    .column_depth = 0.022f,
    .column_glow = 0.26f,
    .column_tint = {1.0f, 0.78f, 0.36f},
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
    float end_fade;     // the ends of a mass thin out over this width
    float end_billows;  // no billows where the mass has thinned below this
    float end_cut;      // and lose this much density at the very end
    float end_reach;    // nothing is left this far short of its start
    float end_calm;     // toward its thinning end the fine eddies and frays calm by this share
    float end_soft;     // and its edge grows this many times softer, melting like the deck's
    float solid;        // how firmly the billows' insides resist tearing
    float belly_depth;  // the dark belly reaches this many billows up
    float body_rows;    // the body fills in above this many rows
    float lump_scale, lump_step, lump_relief;  // the body's broad lumps, lit as relief
    float edge_band;         // the edge's slope is measured this close to it, in density
    float edge_slope;        // the billows' usual slope across a pixel
    float feather_vary;      // the edge is this many times softer where it frays
    float vary_scale;        // and changes from crisp to frayed over this size
    float fray, fray_scale;  // fine sheared turbulence about the edge
    float fray_stretch;      // its features are longer across than up: < 1
    int fray_octaves;
    float fray_vary;              // and this many times stronger where the edge frays
    float fray_under;             // and stronger still along the ragged underside
    float fray_depth;             // reaching this far in, in density
    float bumps, bump_scale;      // small rounded bumps along the outline
    float bumps_under;            // fewer of them along the underside, by this share
    float scud, scud_scale;       // the underside torn downward into ragged scud
    float scud_stretch;           // its tongues are taller than wide: < 1
    float base_merge;             // the lowest billows merge this much more softly
    float base_soft;              // and their lower edge is this many times softer
    float trail;                  // and trails down this many times farther in streaks of rain
    float trail_scale;            // the streaks' frequency across, cycles per screen height
    float wisp_soft, wisp_clear;  // torn shreds are softer, and this much clearer
    float base_wisp_clear;        // and clearer still under the base
    float texture_scale, texture_step, texture_relief;  // the fine cauliflower texture
    int texture_octaves;
    float detail_px;    // which fades inward from the outline over this many pixels
    float detail_deep;  // and is gone this far inside, in density
    float lit_detail;   // but on the faces turned to the sun this much of it stays
    float lit_deep;     // as far in as this, in density: small billows nested on the big ones
    float swell_scale, swell_step, swell_relief;  // the body's big swelling billows
    int swell_octaves;
    float low_soft;        // low down, nearing its rain, its sunlit edge softens this many
    float low_v0, low_v1;  // times over, from this row to this, over its ragged base
    float lobe_depth;      // billows stand out toward the eye by up to this share of their radius
    float lobe_lift;       // and by up to this much more, screen heights, whatever their size,
                           // so that small billows stand in front of big ones as often as behind
    float lobe_sharpness;  // how sharply the nearest one's surface takes over, per screen height
    float lobe_texture;    // the fine texture's share in the lobes' surface
    float lobe_knots, lobe_knot_scale;  // their outlines wander this far, screen heights, at this
                                        // many cycles per screen height
    float wander, wander_scale;  // each face's rim swells and sinks by this share of its radius,
                                 // at this many cycles per screen height, its own way, so that
                                 // where faces meet the join wanders rather than runs straight
    float valley;  // just beyond the rim of a face standing toward the sun, the face behind
                   // lies in its shade for this far, screen heights: a lost edge, not lit
    int knobs;                          // smaller knobs standing out of each billow's face
    float knob_min, knob_max;           // their radii, in the billow's, most of them small
    float knob_sunk;                    // sunk into the face by this share of their radius
    float knob_relief;                  // and swelling this many radii out of it at their middles
    float knob_deep, knob_depth;        // keeping this share of it deeper than this, in density
    float knob_sunward;                 // and standing out only where turned this far to the sun
    int overlaps;                       // billows of the mass behind a big face bulging forward
    float overlap_big;                  // across its rim turned from the sun: faces this many of
                                        // the largest billows across have them
    float overlap_min, overlap_max;     // their radii, in the face's
    float overlap_arc;                  // spread about the side turned from the sun, radians
    float overlap_at_min, overlap_at_max;  // their middles this far out, in the face's radii
    float overlap_sunk;                    // sunk this many of their radii into the face there,
    float overlap_relief;                  // and rounded this many radii out at their middles
    float shadow_soft;  // the outline turned from the sun is this many times softer: a lost edge
    float cast_reach;   // a billow's shadow falls this many of its radii away from the sun
    float cast_drop;    // sinking this many radii on the way, so it lies on the billows beyond
    float cast_soft;    // its edge soft over this many radii
    float base_level;                   // the flat base lies this many of the largest billows below
    float base_flatten;                 // the underside's line, and cuts off what hangs below it
    float base_wander;                  // that line wanders up and down by this many of the largest
    float base_wander_scale;            // billows, at this many cycles per screen height
    float base_lower;                   // and hangs this many of them lower toward the far right,
    float base_pouch, base_pouch_scale;  // in pouches of many sizes up to this many of them deep,
                                         // at this many cycles per screen height
    float base_teeth, base_teeth_scale;  // and torn along it in short ragged teeth, this deep
    float melt;  // the base melts into the rain over this height, screen heights
    float melt_rag, melt_rag_across, melt_rag_up;  // in streaks hanging down, this much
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
    .eddy = 0.010f,
    .eddy_scale = 24.0f,
    .grain_stretch = 1.3f,
    .grain_gain = 0.6f,
    .grain_octaves = 8,
    .end_fade = 0.16f,
    .end_billows = 0.5f,
    .end_cut = 1.2f,
    .end_reach = 0.04f,
    .end_calm = 0.8f,
    .end_soft = 3.0f,
    .solid = 0.45f,
    .belly_depth = 2.2f,
    .body_rows = 0.3f,
    .lump_scale = 1.1f,
    .lump_step = 0.004f,
    .lump_relief = 0.07f,
    .edge_band = 0.6f,
    .edge_slope = 0.006f,
    .feather_vary = 4.0f,
    .vary_scale = 7.0f,
    .fray = 0.26f,
    .fray_scale = 26.0f,
    .fray_stretch = 0.45f,
    .fray_octaves = 4,
    .fray_vary = 2.2f,
    .fray_under = 1.4f,
    .fray_depth = 0.5f,
    .bumps = 0.22f,
    .bump_scale = 19.0f,
    .bumps_under = 1.0f,
    .scud = 1.8f,
    .scud_scale = 20.0f,
    .scud_stretch = 0.5f,
    .base_merge = 0.5f,
    .base_soft = 3.5f,
    .trail = 3.0f,
    .trail_scale = 25.0f,
    .wisp_soft = 3.0f,
    .wisp_clear = 0.8f,
    .base_wisp_clear = 0.9f,
    .texture_scale = 11.0f,
    .texture_step = 0.0012f,
    .texture_relief = 0.15f,
    .texture_octaves = 4,
    .detail_px = 40.0f,
    .detail_deep = 0.6f,
    .lit_detail = 0.8f,
    .lit_deep = 2.0f,
    .swell_scale = 6.0f,
    .swell_step = 0.003f,
    .swell_relief = 0.5f,
    .swell_octaves = 2,
    .low_soft = 2.5f,
    .low_v0 = 0.2f,
    .low_v1 = 0.3f,
    .lobe_depth = 0.6f,
    .lobe_lift = 0.06f,
    .lobe_sharpness = 50.0f,
    .lobe_texture = 0.04f,
    .lobe_knots = 0.010f,
    .lobe_knot_scale = 30.0f,
    .wander = 0.3f,
    .wander_scale = 14.0f,
    .valley = 0.06f,
    .knobs = 2,
    .knob_min = 0.14f,
    .knob_max = 0.62f,
    .knob_sunk = 0.5f,
    .knob_relief = 0.7f,
    .knob_deep = 0.0f,
    .knob_depth = 0.8f,
    .knob_sunward = 0.5f,
    .overlaps = 6,
    .overlap_big = 0.3f,
    .overlap_min = 0.2f,
    .overlap_max = 0.42f,
    .overlap_arc = 2.8f,
    .overlap_at_min = 0.8f,
    .overlap_at_max = 1.05f,
    .overlap_sunk = 0.45f,
    .overlap_relief = 0.9f,
    .shadow_soft = 3.0f,
    .cast_reach = 0.6f,
    .cast_drop = 0.1f,
    .cast_soft = 1.0f,
    .base_level = 0.1f,
    .base_flatten = 8.0f,
    .base_wander = 0.45f,
    .base_wander_scale = 3.5f,
    .base_lower = 0.15f,
    .base_pouch = 0.3f,
    .base_pouch_scale = 9.0f,
    .base_teeth = 0.22f,
    .base_teeth_scale = 34.0f,
    .melt = 0.040f,
    .melt_rag = 0.9f,
    .melt_rag_across = 22.0f,
    .melt_rag_up = 10.0f,
};

// How the break lights the storm. The sun's light is marched through the masses toward the
// sun on a coarse grid: steps in screen heights, and how quickly cloud swallows it.
struct StormLight {
    int march_steps, march_octaves;
    float march_step, march_absorb;
    int flank_steps;  // and a longer, gentler march for the broad lit flank
    float flank_step, flank_absorb;
    float march_feather;            // the march sees soft edges, so no contours show
    int grid;                       // pixels between the march's samples
    int blur;                       // the light is softened over this many samples
    float reach_radius;             // the break's light fades with distance from the sun
    float reach_floor;              // but never quite to nothing
    Col warm;                       // the light of the break and of the lit land below it
    Col skylight;                   // the storm's own dim, cool light from above
    Col lining_col;                 // silver-gold, through thin edges
    float lump_base, lump_shade;    // the lumps leave this much of the body's colour, and shade it
    float grain_base, grain_shade;  // the turbulence's mottling
    float belly_shade;              // each billow's underside darkens by this much
    float tops;                     // and its top takes this much of the light from above
    float top_dark;                 // the storm keeps this much of its value at the top of the sky
    Col top_cool;                   // and turns toward blue-black there
    float scatter;                  // the break's light scattered inside the masses, about the sun
    float lit_side;                 // the side of a mass that the light reaches
    float bounce;                   // warm light on billows and lumps turned to the break and land
    float shade_floor;              // the bounce reaches a little into the shade
    float inside_from, inside_to;   // and lies this far inside a billow's edge, in radii
    float turrets;                  // the sun on the rims of billows turned to it
    float lobe_shade;               // and their sides turned away from it darker by this much
    float masses, masses_scale;     // broad variations in the masses' value, and their size
    float lining;                   // the sun through thin torn edges
    float lining_scale, lining_gaps;
    Col rim_col;                        // gold, where the edge is thick
    float rim_sky, rim_gold;            // the sky's colour brightened this much, and this much gold
    float rim, rim_px;                  // a thin bright rim inside edges turned to the sun
    float rim_scale;                    // broken along its length at this size
    float rim_floor;                    // keeping this much of it in the breaks
    float wisp_glow;                    // torn shreds there glow through
    float wisp_tint;                    // and all of them take the sky's hue, dimmed this much
    float wisp_warm;                    // and this much of the rim's gold hue: in key with the face
    float wisp_value;                   // keeping this share of their value, no paler than it
    float texture_base, texture_shade;  // the fine texture's light from above
    float crease;                       // and its creases darker by this much
    float texture_bounce;               // and from the break and the land
    float rolls, roll_across, roll_up;  // the underside's rolls, and their frequencies
    float base_flat;                    // the lowest billows lose this much of their own modelling
    float base_dark;                    // and darken by this much, raggedly
    float base_unlit;                   // and lose this much of the break's light on their sides
    float base_rim_dim;                 // the rain-dark base keeps little of the rim
    float base_rag_across, base_rag_up;  // its streaks' frequencies, hanging down
    Col base_grey;                       // torn scud under the base, grey with rain
    Col base_lift;                       // the sunlit prairie's light thrown up on the base
    float flank;                         // the broad light on the flank turned to the sun
    Col flank_col;
    float flank_behind;                  // the sun is this far behind the cloud's face
    float flank_billows;                 // how much the billows' own slant turns it
    float flank_inset;                   // it lies this many pixels inside the edge
    float swell_shade;                   // the big billows darker beneath their heads
    float lobe_behind;                   // the sun stands this far behind the lobes, radians
    float lobe_wrap;                     // their light wraps this far round toward the shade
    float lobe_turn_from, lobe_turn_to;  // and turns to shade between these shares of that
    float lobe_turn_soft;                // that span widened by this much at each end inside
    float lobe_turn_lit;                 // and by this share of it inside the lit flank too
    float lobe_crease_soft;              // where its creases keep this much less of their shade
    float lobe_light;                    // and this much of it falls on the faces turned to the sun
    Col lobe_col;                        // warm: the light of the break and of its glow
    float lobe_core;                     // the shaded sides darker by this much
    float lobe_cast;                     // a billow in another's shadow loses this much of it
    float lobe_deep;                     // deep in the mass the light keeps this share
    float lobe_flank_from, lobe_flank_to;  // and it is whole where the flank's light is this
    Col lobe_sky;                // the clear sky's cool light on the shaded sides turned up
    Col lobe_bounce;             // and the break's warm glow, thrown back up by the lit land and
                                 // the sky, on those turned down and toward it
    float lobe_base_dark;        // the base keeps only the rest of the lobes' light
    float crown_dim;             // the crown's tops under the deck lose this much of their light
    float crown_from, crown_to;  // fading out of the deck's shade between these rows
    float crown_sunward;         // but faces turned this far toward the sun keep theirs
    float hollow_dark;           // the hollow behind a nearer face darker by this much
    float hollow_sky;            // and taking this much of the sky's cool light
    float shade_grain;           // the shaded faces are mottled by a soft grain this strong,
    float shade_grain_scale;     // this many cycles per screen height,
    float shade_grain_stretch;   // drawn out this many times across,
    float shade_grain_cool;      // its lighter flecks taking this much of the sky's cool light
    float dusk_lost;             // where the flank's light does not reach, the faces lose this
                                 // much of their own modelling: their edges are lost in the shade
    float dusk_to;               // fading out as that light grows to this
    float dusk_face;             // and are all turned as far down as this, toward the lit land
    float terminator_at;         // the flank's light ends where it falls to this
    float terminator_band;       // over this much of it either side: a definite step
    float terminator_faces;      // a face turned to the sun holds it this share longer
    float terminator_core;       // beyond it the flank keeps this share of its light
    float terminator_lit;        // and before it no less than this: one broad family of light
    Col core_bounce;             // the lit land's warm light on the core's faces turned down
    float core_bounce_high;      // keeping this share of it high in the body
    float nested;                // the small billows nested on the lit faces: how plainly
    float nested_band;           // their light turns to shade over this much of their slant
    float nested_lit, nested_dark;  // their lit sides this much brighter, the others darker
    float nested_full;              // shown in full where the fine detail reaches this
};

constexpr StormLight STORM_LIGHT{
    .march_steps = 14,
    .march_octaves = 4,
    .march_step = 0.006f,
    .march_absorb = 36.0f,
    .flank_steps = 10,
    .flank_step = 0.016f,
    .flank_absorb = 10.0f,
    .march_feather = 0.22f,
    .grid = 6,
    .blur = 2,
    .reach_radius = 0.55f,
    .reach_floor = 0.25f,
    .warm = {0.70f, 0.30f, 0.12f},
    .skylight = {0.030f, 0.026f, 0.044f},
    .lining_col = {1.30f, 1.00f, 0.66f},
    .lump_base = 0.42f,
    .lump_shade = 0.90f,
    .grain_base = 0.85f,
    .grain_shade = 0.10f,
    .belly_shade = 0.45f,
    .tops = 2.2f,
    .top_dark = 0.36f,
    .top_cool = {0.92f, 0.84f, 1.06f},
    .scatter = 0.045f,
    .lit_side = 0.26f,
    .bounce = 0.26f,
    .shade_floor = 0.15f,
    .inside_from = 0.35f,
    .inside_to = 0.85f,
    .turrets = 0.75f,
    .lobe_shade = 0.5f,
    .masses = 0.15f,
    .masses_scale = 2.0f,
    .lining = 1.7f,
    .lining_scale = 40.0f,
    .lining_gaps = 0.55f,
    .rim_col = {1.30f, 0.78f, 0.36f},
    .rim_sky = 2.2f,
    .rim_gold = 0.75f,
    .rim = 2.4f,
    .rim_px = 7.0f,
    .rim_scale = 9.0f,
    .rim_floor = 0.5f,
    .wisp_glow = 0.30f,
    .wisp_tint = 0.5f,
    .wisp_warm = 1.0f,
    .wisp_value = 0.7f,
    .texture_base = 0.78f,
    .texture_shade = 0.2f,
    .crease = 0.08f,
    .texture_bounce = 0.5f,
    .rolls = 0.5f,
    .roll_across = 3.0f,
    .roll_up = 28.0f,
    .base_flat = 0.9f,
    .base_dark = 0.75f,
    .base_unlit = 1.0f,
    .base_rim_dim = 0.95f,
    .base_rag_across = 16.0f,
    .base_rag_up = 10.0f,
    .base_grey = {0.024f, 0.021f, 0.032f},
    .base_lift = {0.013f, 0.009f, 0.014f},
    .flank = 0.4f,
    .flank_col = {1.0f, 0.62f, 0.28f},
    .flank_behind = 0.5f,
    .flank_billows = 0.8f,
    .flank_inset = 30.0f,
    .swell_shade = 0.3f,
    .lobe_behind = 0.1f,
    .lobe_wrap = 0.45f,
    .lobe_turn_from = 0.2f,
    .lobe_turn_to = 0.8f,
    .lobe_turn_soft = 0.5f,
    .lobe_turn_lit = 0.5f,
    .lobe_crease_soft = 0.6f,
    .lobe_light = 1.5f,
    .lobe_col = {1.0f, 0.58f, 0.22f},
    .lobe_core = 0.55f,
    .lobe_cast = 0.5f,
    .lobe_deep = 0.1f,
    .lobe_flank_from = 0.25f,
    .lobe_flank_to = 0.75f,
    .lobe_sky = {0.028f, 0.026f, 0.048f},
    .lobe_bounce = {0.046f, 0.023f, 0.015f},
    .lobe_base_dark = 1.0f,
    .crown_dim = 0.55f,
    .crown_from = 0.06f,
    .crown_to = 0.17f,
    .crown_sunward = 0.45f,
    .hollow_dark = 0.6f,
    .hollow_sky = 0.3f,
    .shade_grain = 0.14f,
    .shade_grain_scale = 30.0f,
    .shade_grain_stretch = 1.6f,
    .shade_grain_cool = 0.38f,
    .dusk_lost = 0.8f,
    .dusk_to = 0.55f,
    .dusk_face = 0.45f,
    .terminator_at = 0.45f,
    .terminator_band = 0.08f,
    .terminator_faces = 0.35f,
    .terminator_core = 0.3f,
    .terminator_lit = 0.55f,
    .core_bounce = {0.022f, 0.012f, 0.008f},
    .core_bounce_high = 0.25f,
    .nested = 0.5f,
    .nested_band = 0.15f,
    .nested_lit = 0.15f,
    .nested_dark = 0.24f,
    .nested_full = 0.5f,
};

// Before any billow, the cumulus's shaded body is blocked in as a few great masses of unlike
// sizes, as a painter groups it: each a broad swell of value, its top catching a little of the
// break's light and its underside sunk in shade, its rim fading wide so no outline shows.
struct GreatMass {
    float u, v, r;  // its middle, and its radius in screen heights
};

struct GreatMasses {
    std::array<GreatMass, 4> masses;  // far to near: each nearer one laid over those behind
    float rim_fade;                   // each fades out over this outer share of its radius
    float sunward;                    // its light is tilted this far from straight above
    float turn;                       // and turns from its top to its underside this quickly
    Col top_sky;                      // its top takes this much of the cool light from above
    Col top_col;                      // and this much of the break's warm light
    float under_dark;                 // and its underside is darker by this share
    float flank_from, flank_to;       // shown in full where the flank's light is below this,
                                      // gone where it reaches that
};

constexpr GreatMasses GREAT{
    .masses = {{{.u = 0.975f, .v = 0.125f, .r = 0.12f},
                {.u = 0.895f, .v = 0.135f, .r = 0.085f},
                {.u = 0.935f, .v = 0.195f, .r = 0.08f},
                {.u = 1.010f, .v = 0.210f, .r = 0.105f}}},
    .rim_fade = 1.0f,
    .sunward = 0.2f,
    .turn = 1.7f,
    .top_sky = {0.022f, 0.019f, 0.027f},
    .top_col = {0.028f, 0.016f, 0.012f},
    .under_dark = 0.38f,
    .flank_from = 0.15f,
    .flank_to = 0.55f,
};

// The great masses' light at a point: how far up toward the light (> 0) or down into the
// shade (< 0) the nearest of them is turned there, 0 where none lies.
float great_masses(const GreatMasses& g, float u, float v) {
    const float X = u * ASPECT;
    const float sx = LIGHT.u * ASPECT - X, sy = LIGHT.v - v;
    const float sn = 1.0f / (std::sqrt(sx * sx + sy * sy) + 1e-4f);
    const float lx = g.sunward * sx * sn, ly = -1;
    const float ln = 1.0f / std::sqrt(lx * lx + ly * ly);
    float turn = 0;
    for (const GreatMass& m : g.masses) {
        const float dx = (X - m.u * ASPECT) / m.r, dy = (v - m.v) / m.r;
        const float q2 = dx * dx + dy * dy;
        if (q2 >= 1) continue;
        const float here = std::clamp(g.turn * (dx * lx + dy * ly) * ln, -1.0f, 1.0f);
        turn = lerp(turn, here, smooth(0.0f, g.rim_fade, 1 - std::sqrt(q2)));
    }
    return turn;
}

// The storm's heavy cores overhead: darker and cooler toward the top of the sky.
Col top_of_storm(Col c, float v) {
    const float low = smooth(0.0f, 0.3f, v);
    return c * mix(STORM_LIGHT.top_cool, Col{1, 1, 1}, low) * lerp(STORM_LIGHT.top_dark, 1.0f, low);
}

float underside(const CloudMass& m, float u) {
    const float mid = 0.5f * (m.u0 + m.u1), d = u - mid;
    return m.base_mid + m.base_slope * d + m.base_sag * d * d;
}

// A billow: a round lump of cloud, in screen heights.
struct Billow {
    float x, y, r;
    float z;     // how far its face bulges toward the eye, in screen heights
    float lift;  // and how far the whole billow stands in front of the mass's plane
};

std::vector<Billow> make_billows(const CloudMass& m) {
    std::vector<Billow> out;
    Rng rng(m.seed), depth(m.seed + 1);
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
                out.push_back({x, underside(m, u) - lift - r * 0.55f + sag, r,
                               r * depth.uniform(0, FORM.lobe_depth),
                               FORM.lobe_lift * depth.uniform()});
            x += r * rng.uniform(FORM.spacing_min, FORM.spacing_max);
        }
    }
    return out;
}

// One rounded face of the mass's surface, as the eye sees it: its rim at height `base` above
// the mass's plane, standing out by `relief` radii at its middle.
struct Lobe {
    float x, y, r, base, relief;
    bool knob;     // a low rounded bump on a face, meeting it without an edge
    int owner;     // the billow whose face it is, or which it sits on
    float jx, jy;  // how its rim swells and sinks with the wandering pattern
};

// The faces of the billows, each crowded with smaller knobs standing out of it: the towers
// of cauliflower that the light models.
std::vector<Lobe> make_lobes(const std::vector<Billow>& billows, float largest,
                             std::uint64_t seed) {
    std::vector<Lobe> out;
    Rng rng(seed), lock(seed + 1), over(seed + 3);
    int rear = int(billows.size());
    for (const Billow& b : billows) {
        const float relief = 1 + b.z / b.r;
        const int owner = int(&b - billows.data());
        // Each face takes the wandering pattern along its own direction, so that no two
        // faces swell together and their join never runs straight.
        const float ja = lock.uniform(0, 6.2831853f);
        out.push_back({b.x, b.y, b.r, b.lift, relief, false, owner, std::cos(ja), std::sin(ja)});
        for (int i = 0; i < FORM.knobs; ++i) {
            const float a = rng.uniform(0, 6.2831853f), at = rng.uniform(0.2f, 0.85f);
            const float t = rng.uniform();
            const float r = b.r * lerp(FORM.knob_min, FORM.knob_max, t * t);
            // Sitting on the face below it, half sunk in.
            const float h = b.lift + b.r * relief * std::sqrt(1 - at * at);
            out.push_back({b.x + at * b.r * std::cos(a), b.y + at * b.r * std::sin(a), r,
                           h - FORM.knob_sunk * r, FORM.knob_relief, true, owner, 0, 0});
        }
        // A big face's rim turned from the sun would run on as one long contour against the
        // mass behind: there billows of that mass bulge forward across it, at varied heights,
        // each a face of its own that the light and shadow treat as another billow's.
        if (b.r < FORM.overlap_big * largest) continue;
        const float away = std::atan2(b.y - LIGHT.v, b.x - LIGHT.u * ASPECT);
        for (int i = 0; i < FORM.overlaps; ++i) {
            const float a = away + over.uniform(-0.5f, 0.5f) * FORM.overlap_arc;
            const float at = over.uniform(FORM.overlap_at_min, FORM.overlap_at_max);
            const float r = b.r * over.uniform(FORM.overlap_min, FORM.overlap_max);
            const float ja = over.uniform(0, 6.2831853f);
            // Standing on the face just inside its rim, so that it crosses the rim.
            const float inside = std::min(at, 0.9f);
            const float h = b.lift + b.r * relief * std::sqrt(1 - inside * inside);
            out.push_back({b.x + at * b.r * std::cos(a), b.y + at * b.r * std::sin(a), r,
                           h - FORM.overlap_sunk * r, FORM.overlap_relief, false, rear++,
                           std::cos(ja), std::sin(ja)});
        }
    }
    return out;
}

// A mass made ready to evaluate: its billows sorted into columns for quick lookup.
class Mass {
  public:
    explicit Mass(const CloudMass& p)
        : p_(p),
          billows_(make_billows(p)),
          lobes_(make_lobes(billows_, p.billow_max * FORM.upper_growth, p.seed + 2)) {
        for (std::size_t i = 0; i < billows_.size(); ++i) {
            const Billow& b = billows_[i];
            const int c0 = column(b.x - 2 * b.r), c1 = column(b.x + 2 * b.r);
            for (int c = c0; c <= c1; ++c) columns_[c].push_back(int(i));
            lowest_ = std::max(lowest_, b.y + b.r + p.tear * 0.2f);
        }
        // A column's lowest row: that of the billows reaching it, swirled in from either side.
        // The body above them ends where they do.
        const int swirl = int(std::ceil((FORM.warp + FORM.eddy) * NOISE_REACH / ASPECT / 1.6f *
                                        COLUMNS)) + 1;
        std::array<float, COLUMNS> own{};
        for (int c = 0; c < COLUMNS; ++c) {
            const float u = (float(c) / COLUMNS) * 1.6f - 0.3f, next = u + 1.6f / COLUMNS;
            own[c] = std::max(underside(p, u), underside(p, next));
            for (int i : columns_[c]) own[c] = std::max(own[c], billows_[i].y + billows_[i].r);
        }
        for (int c = 0; c < COLUMNS; ++c) {
            float low = 0;
            for (int k = std::max(0, c - swirl); k <= std::min(COLUMNS - 1, c + swirl); ++k)
                low = std::max(low, own[k]);
            column_lowest_[c] = low + p.tear * 0.2f;
        }
        for (std::size_t i = 0; i < lobes_.size(); ++i) {
            const Lobe& l = lobes_[i];
            // Its rim wanders out by at most its share along both patterns together.
            const float rim = l.r * (1 + 1.5f * FORM.wander);
            for (int c = column(l.x - rim); c <= column(l.x + rim); ++c)
                lobe_columns_[c].push_back(int(i));
            // A billow's face is listed again as far as its shadow reaches. The faces of the
            // mass behind that bulge across a rim are small: they throw no shadow worth its cost.
            const float reach =
                l.r * (1 + std::max(FORM.cast_reach, 1.5f * FORM.wander)) + FORM.valley;
            if (!l.knob && l.owner < int(billows_.size()))
                for (int c = column(l.x - reach); c <= column(l.x + reach); ++c)
                    cast_columns_[c].push_back(int(i));
        }
    }

    struct Sample {
        float alpha;       // coverage
        float nx, ny;      // the surface's slant at this point: outward from the billow
        float belly;       // 1 at the underside, 0 high in the body
        float grain;       // the turbulence, for the body's texture
        float core;        // the density of the billows alone, without the turbulence
        float sx, sy;      // the slope of the body's lumps, for the light on them
        float tx, ty;      // the slope of the fine cauliflower texture on them
        float texture;     // and its height: low in its creases
        float edge;        // how many pixels inside the edge
        float soft;        // over how many pixels the edge fades
        float wisp;        // 1 in torn shreds beyond the main edge
        float trail;       // 1 where only its trails of rain hang below the base
        float wx, wy;      // the slope of the big swelling billows of the body
        float ox, oy, oz;  // the outward normal of the lobe nearest the eye
        float crease;      // 0 deep in the creases between lobes, 1 on their round faces
        float detail;      // 1 at the outline, where the fine texture shows, 0 deep inside
        float knobs;       // how strongly the billows' knobs stand out of their faces
        float cast;        // 1 in the shadow that a nearer billow throws on the one behind it
        float valley;      // 1 in the hollow just beyond the rim of a nearer face toward the sun
    };

    // The mass at a point; `octaves` of turbulence (fewer for the light's march, which sees
    // soft edges, `feather` wide, and no frays).
    Sample at(float u, float v, int octaves = FORM.grain_octaves, float feather = 0) const {
        // Left of where its end has thinned to nothing, even swirled, the mass is empty.
        if (u < p_.u0 - FORM.end_reach) return {};
        const Form f = form(u, v, octaves);
        Sample s{};
        if (feather > 0) {
            s.alpha = smooth(-feather, feather, f.d);
            return s;
        }
        // Near the edge its slope across a pixel smooths it over at least that pixel, so no
        // stair steps show, and measures the rim's width in pixels.
        float grad = 0, gx = 0, gy = 0;
        if (std::abs(f.d) < FORM.edge_band) {
            gx = form(u + 1.0f / SCREEN_W, v, octaves).d - f.d;
            gy = form(u, v + 1.0f / SCREEN_H, octaves).d - f.d;
            grad = std::sqrt(gx * gx + gy * gy) + 1e-5f;
        }
        // Which way the billows here are turned, toward the sun or away from it.
        const float sx = (LIGHT.u - u) * ASPECT, sy = LIGHT.v - v;
        const float nq = std::sqrt(f.nx * f.nx + f.ny * f.ny) + 1e-4f;
        const float sunward = (f.nx * sx + f.ny * sy) /
                              (nq * (std::sqrt(sx * sx + sy * sy) + 1e-4f)) *
                              smooth(0.05f, 0.35f, nq);
        // In some places the edge is crisp, in others it frays out softly; torn shreds are
        // thinner still; on the side turned from the sun it is lost in the dusk.
        const float fe = p_.feather * lerp(1.0f, FORM.feather_vary, f.vary) *
                         lerp(1.0f, FORM.shadow_soft, clamp01(-sunward)) *
                         lerp(1.0f, FORM.wisp_soft, f.wisp) * lerp(1.0f, FORM.end_soft, f.end) *
                         lerp(1.0f, FORM.base_soft, smooth(0.5f, 1.0f, f.belly) * ragged_base(u)) *
                         lerp(1.0f, FORM.low_soft,
                              smooth(FORM.low_v0, FORM.low_v1, v) * ragged_base(u) *
                                  smooth(0.0f, 0.5f, sunward));
        const float soft = std::max(fe, 0.8f * grad);
        // Under the ragged base the cloud trails down into the rain in soft streaks.
        // Torn shreds hanging free under the base would read as smoke: there only the trails
        // of rain reach down out of it.
        const float flat = ragged_base(u), under = flat * smooth(0.5f, 1.0f, f.belly);
        const float ts = FORM.trail_scale;
        const float trail = under > 0
                                ? under * smooth(-0.2f, 0.6f,
                                                 fbm((f.px - f.py * RAIN.slant) * ts,
                                                     f.py * ts * 0.35f, float(p_.seed) + 59, 3))
                                : 0.0f;
        // Above the flat base the cloud thins into the rain in soft streaks hanging down,
        // rather than ending on a cut edge.
        float melt = 0;
        if (flat > 0) {
            const float rag =
                FORM.melt_rag * FORM.melt *
                fbm(f.px * FORM.melt_rag_across, f.py * FORM.melt_rag_up, float(p_.seed) + 73, 3);
            const float level = f.level;
            melt = flat * smooth(level - FORM.melt, level + 0.2f * FORM.melt, f.py + rag);
        }
        s.alpha = smooth(-soft * (1 + FORM.trail * trail), soft, f.d) *
                  (1 - lerp(FORM.wisp_clear, FORM.base_wisp_clear, under) * f.wisp) * (1 - melt);
        if (s.alpha <= 0) return s;
        s.trail = trail * (1 - smooth(-soft, soft, f.d));
        s.nx = f.nx, s.ny = f.ny, s.belly = f.belly, s.grain = f.grain, s.core = f.core;
        s.wisp = f.wisp;
        // Where the density is nearly flat its slope flickers: the rim's width is measured by
        // no less than the billows' own steady slope.
        const float steady = std::max(grad, FORM.edge_slope);
        s.edge = grad > 0 ? std::max(0.0f, f.d) / steady : 1e3f;
        s.soft = soft / steady;
        // The fine eddies that tear the edge would fold the body's surface into fibrous
        // streaks: inside, its lumps and lobes are laid out by the broad swirls alone, and
        // the fine texture, which the broad swirls would stretch into stripes, by neither.
        const float inner = smooth(0.0f, FORM.fray_depth, f.d);
        const float cx = lerp(f.px, f.qx, inner), cy = lerp(f.py, f.qy, inner);
        const float tcx = lerp(f.px, u * ASPECT, inner), tcy = lerp(f.py, v, inner);
        // The lumps of the body: a height field of folded turbulence, rounded lumps between
        // creases, sloped where it rises; and on them a fine cauliflower texture.
        const float seed = float(p_.seed);
        const float k = p_.tear_scale * FORM.lump_scale, e = FORM.lump_step, sd = seed + 11;
        const auto lump = [&](float x, float y) { return std::abs(fbm(x * k, y * k, sd, 4)); };
        const float h = lump(cx, cy);
        s.sx = (lump(cx + e, cy) - h) / (e * k);
        s.sy = (lump(cx, cy + e) - h) / (e * k);
        const float kt = FORM.texture_scale, et = FORM.texture_step;
        const auto cauli = [&](float x, float y) {
            return billows(x * kt, y * kt, seed + 31, FORM.texture_octaves);
        };
        // Small bumps crowd the outline; inside, only the faces turned to the sun are broken
        // into smaller billows nested on the big ones, while the shaded side stays broad.
        s.detail = std::max(std::exp(-s.edge / FORM.detail_px) *
                                (1 - smooth(0.5f * FORM.detail_deep, FORM.detail_deep, f.d)),
                            FORM.lit_detail * smooth(0.0f, FORM.knob_sunward, sunward) *
                                (1 - smooth(0.5f * FORM.lit_deep, FORM.lit_deep, f.d)));
        // Knobs stand out only along the lit silhouette: elsewhere the faces are broad.
        s.knobs = lerp(FORM.knob_deep, 1.0f, 1 - smooth(0.0f, FORM.knob_depth, f.d)) *
                  smooth(0.0f, FORM.knob_sunward, sunward);
        s.texture = 1;
        if (s.detail > 1e-3f) {
            const float t = cauli(tcx, tcy);
            s.texture = lerp(1.0f, t, s.detail);
            s.tx = s.detail * (cauli(tcx + et, tcy) - t) / (et * kt);
            s.ty = s.detail * (cauli(tcx, tcy + et) - t) / (et * kt);
        }
        // The body's big swelling billows: rounded heads between soft creases.
        const float kw = FORM.swell_scale, ew = FORM.swell_step;
        const auto swell = [&](float x, float y) {
            const float n = fbm(x * kw, y * kw, seed + 61, FORM.swell_octaves);
            return 2 * std::sqrt(n * n + 0.04f);
        };
        const float w0 = swell(cx, cy);
        s.wx = (swell(cx + ew, cy) - w0) / (ew * kw);
        s.wy = (swell(cx, cy + ew) - w0) / (ew * kw);
        // The lobes' outlines are knotted, not drawn with a compass.
        const float kk = FORM.lobe_knot_scale;
        lobes(cx + FORM.lobe_knots * fbm(cx * kk, cy * kk, seed + 81, 3),
              cy + FORM.lobe_knots * fbm(cx * kk, cy * kk, seed + 82, 3), s);
        return s;
    }

    Col shade(float u, float v, const Sample& in, float light, float flank_in) const {
        // The flank's light ends on a terminator, not in a long smoky fade: where the light
        // reaching into the flank falls below a level it turns to core shadow over a narrow
        // band, which wanders with the faces turned toward the sun or away from it.
        const StormLight& L = STORM_LIGHT;
        const float sx = (LIGHT.u - u) * ASPECT, sy = LIGHT.v - v;
        const float sd = std::sqrt(sx * sx + sy * sy) + 1e-4f;
        float flank = flank_in, shadowed = 0, sunlit = 0;
        {
            const float facing = (in.ox * sx + in.oy * sy) / sd;
            const float past =
                smooth(L.terminator_at - L.terminator_band, L.terminator_at + L.terminator_band,
                       flank * (1 + L.terminator_faces * facing));
            // Over the rain-dark base the light fades as it did: no upright step hangs there.
            const float kept = smooth(0.2f, 0.9f, in.belly) * ragged_base(u);
            const float stepped =
                lerp(L.terminator_core * flank, std::max(flank, L.terminator_lit), past);
            flank = lerp(stepped, flank, kept);
            shadowed = (1 - past) * (1 - kept), sunlit = past * (1 - kept);
        }
        // Deep in the shade the faces melt together: only the light draws their edges.
        Sample s = in;
        {
            const float lost =
                STORM_LIGHT.dusk_lost * (1 - smooth(0.0f, STORM_LIGHT.dusk_to, flank));
            s.ox *= 1 - lost, s.oy = lerp(s.oy, STORM_LIGHT.dusk_face, lost);
            s.oz = std::sqrt(std::max(0.0f, 1 - s.ox * s.ox - s.oy * s.oy));
            s.crease = lerp(s.crease, 1.0f, lost);
        }
        // Seen against the light the mass is dark, lit dimly and coolly from above. The warm
        // light of the break and of the lit land below it falls on the billows and lumps
        // turned down and toward the sun, a little inside each billow's edge. Only thin torn
        // edges let the sun through.
        const float near_sun = gauss(sd * sd / (L.reach_radius * L.reach_radius));
        const float reach = lerp(L.reach_floor, 1, near_sun);
        // The bounce comes from below and from the sun's side.
        const float bx0 = sx / sd, by0 = sy / sd + 1;
        const float bl = std::sqrt(bx0 * bx0 + by0 * by0) + 1e-4f;
        const float bx = bx0 / bl, by = by0 / bl;
        const float lx = -s.sx * FORM.lump_relief, ly = -s.sy * FORM.lump_relief;
        const float nl = 1.0f / std::sqrt(lx * lx + ly * ly + 1);
        const float from_above = clamp01((0.6f - 0.8f * ly) * nl);
        const float lump_lit = clamp01((lx * bx + ly * by) * nl + 0.1f);
        const float q = std::sqrt(std::min(1.0f, s.nx * s.nx + s.ny * s.ny));
        // Near a billow's middle its slant has no direction: there it takes half the light,
        // so no dark or bright speck marks the middle of a small billow.
        const float settled = smooth(0.05f, 0.35f, q);
        // The lowest billows have run together into one ragged base: their own rounded forms
        // hardly show in its light, which hangs in dark streaks instead.
        const float base_low = smooth(0.2f, 0.9f, s.belly) * ragged_base(u);
        const float modelled = settled * (1 - L.base_flat * base_low);
        const float rag = base_low > 0 ? fbm(u * ASPECT * L.base_rag_across, v * L.base_rag_up,
                                             float(p_.seed) + 53, 3)
                                       : 0.0f;
        const float toward = lerp(0.5f, clamp01((s.nx * bx + s.ny * by) / (q + 1e-4f)), modelled);
        const float inside = lerp(0.5f, smooth(L.inside_from, L.inside_to, q), modelled) *
                             (1 - 0.7f * (1 - L.base_flat * base_low) * smooth(0.9f, 1.0f, q));
        const float qm = q * (1 - L.base_flat * base_low);
        const float up = clamp01(-s.ny) * qm, down = clamp01(s.ny) * qm;
        // The bounce inside the edge is strongest on undersides, and comes and goes along it.
        const float facing_down = lerp(0.65f, 0.3f + 0.7f * clamp01(s.ny / (q + 1e-4f)), modelled);
        const float patchy =
            0.4f + 0.6f * smooth(-0.3f, 0.4f, fbm(u * ASPECT * 9, v * 9, float(p_.seed) + 17, 2));
        // The fine cauliflower texture: its bumps lit from above and from the break.
        const float tr = FORM.texture_relief,
                    tl = 1.0f / std::sqrt(1 + tr * tr * (s.tx * s.tx + s.ty * s.ty));
        const float tnx = -s.tx * tr * tl, tny = -s.ty * tr * tl;
        const float tex_above = clamp01(0.5f - 0.7f * tny);
        const float tex_lit = clamp01(0.5f + 0.7f * (tnx * bx + tny * by));
        // Its underside, like the deck's, lies in soft rolls across the view.
        const float rolls =
            s.belly > 0 ? fbm(u * ASPECT * L.roll_across, v * L.roll_up, float(p_.seed) + 43, 3)
                        : 0.0f;
        Col c = mix(p_.body, p_.belly, s.belly) * (1 + L.rolls * s.belly * rolls);
        c = c * (L.lump_base + L.lump_shade * from_above) *
            (L.grain_base + L.grain_shade * s.grain) *
            (L.texture_base + L.texture_shade * tex_above) *
            (1 - L.crease * (1 - smooth(-0.2f, 0.6f, s.texture)));
        c = c * (1 - L.belly_shade * down) + L.skylight * (0.5f * from_above + L.tops * up);
        c = c * (1 - L.base_dark * base_low * smooth(-0.6f, 0.4f, rag));
        // The big billows of the body are darker beneath their heads, away from the light above.
        float swell_under = 0;
        {
            const float wr = FORM.swell_relief;
            const float hx = -s.wx * wr, hy = -s.wy * wr;
            const float head =
                (0.25f * hx - hy + 0.6f) / (std::sqrt(hx * hx + hy * hy + 1) * 1.19f);
            swell_under = 1 - clamp01(0.5f + 0.5f * head);
            c = c * (1 - L.swell_shade * (1 - 0.7f * base_low) * swell_under);
        }
        // Broad masses of thicker and thinner cloud: mid-tone cores among darker parts.
        c = c * (1 + L.masses * fbm(u * ASPECT * L.masses_scale, v * L.masses_scale,
                                    float(p_.seed) + 19, 3));
        c = top_of_storm(c, v);
        // The rain-dark base takes little of it.
        const float bounce = L.bounce * p_.bounce * reach * lerp(L.shade_floor, 1, light) *
                             (0.65f * toward * inside * facing_down * patchy + 0.35f * lump_lit) *
                             (1 - L.base_dark * base_low);
        // The rain-dark base is lit by neither: it hangs flat and dark over the rain.
        c = c +
            L.warm *
                (bounce + (L.lit_side * light * light * reach * patchy * (0.4f + 0.6f * lump_lit) +
                           L.scatter * near_sun * near_sun) *
                              (1 - L.base_unlit * base_low)) *
                lerp(1 - 0.5f * L.texture_bounce, 1 + 0.5f * L.texture_bounce, tex_lit) *
                (1 + L.rolls * s.belly * rolls);
        // The flank turned to the sun is lit broadly, fading into the shadowed core: each big
        // swelling billow and each billow of the edge brighter on its side turned to the sun.
        {
            const float wr = FORM.swell_relief;
            const float bq = std::sqrt(std::max(0.0f, 1 - q * q));
            float fx = -s.wx * wr + L.flank_billows * modelled * s.nx,
                  fy = -s.wy * wr + L.flank_billows * modelled * s.ny,
                  fz = 1 + L.flank_billows * modelled * (bq - 1);
            const float fn = 1.0f / std::sqrt(fx * fx + fy * fy + fz * fz);
            const float ln = 1.0f / std::sqrt(1 + L.flank_behind * L.flank_behind);
            const float facing = ((fx * sx + fy * sy) / sd - fz * L.flank_behind) * fn * ln;
            const float lit = smooth(-0.35f, 0.6f, facing);
            const float deep = smooth(0.0f, L.flank_inset, s.edge);
            c = c + L.flank_col * (L.flank * flank * std::sqrt(flank) * reach * lit * deep *
                                   (1 - base_low) * (1 - L.lobe_cast * s.cast));
        }
        // Each lobe's face turned to the sun is lit warm, its other side and the creases
        // between lobes in shade; deep in the mass, far from the sunward flank, the light
        // hardly reaches, and the core stays dark.
        {
            const float ce = std::cos(L.lobe_behind), se = std::sin(L.lobe_behind);
            const float facing = (s.ox * sx + s.oy * sy) / sd * ce - s.oz * se;
            // Its light turns to shade over a narrow band, so each lit face stands out crisply.
            // Deep inside, away from the outline, it turns broadly: no lobe is outlined there.
            // Within the lit flank, away from its outline, the faces meet with their edges lost.
            const float turn =
                1 - s.detail * lerp(1 - L.lobe_turn_lit, 1.0f, std::exp(-s.edge / FORM.detail_px));
            const float lit = smooth(L.lobe_turn_from - L.lobe_turn_soft * turn,
                                     L.lobe_turn_to + L.lobe_turn_soft * turn,
                                     (facing + L.lobe_wrap) / (1 + L.lobe_wrap)) *
                              lerp(s.crease, 1.0f, L.lobe_crease_soft * turn) *
                              (1 - L.lobe_cast * s.cast);
            // The rain-dark base hardly takes it: it stays a flat, dark underside.
            const float base = smooth(0.0f, 0.7f, s.belly) * ragged_base(u);
            const float depth =
                lerp(L.lobe_deep, 1.0f, smooth(L.lobe_flank_from, L.lobe_flank_to, flank)) *
                (1 - L.lobe_base_dark * base);
            // The shaded sides take the cool light of the clear sky, most where turned up.
            const float shade = (1 - lit) * clamp01(0.4f - 0.6f * s.oy) * s.crease * (1 - base_low);
            const float turned = clamp01(0.5f * (s.ox * sx + s.oy * sy) / sd + 0.6f * s.oy + 0.3f);
            const float bounced = (1 - lit) * turned * (1 - base_low) * reach;
            c = c * lerp(1 - L.lobe_core, 1.0f, lit * depth) +
                L.lobe_col * (L.lobe_light * lit * lit * depth * reach) + L.lobe_sky * shade +
                L.lobe_bounce * bounced;
            // The faces in shade are not plaster: a soft, cool grain of thinner and thicker
            // cloud mottles them.
            const float shaded = (1 - lit * depth) * (1 - base_low);
            if (shaded > 0.01f) {
                const float gs = L.shade_grain_scale;
                const float g =
                    fbm(u * ASPECT * gs / L.shade_grain_stretch, v * gs, float(p_.seed) + 97, 2);
                c = c * (1 + L.shade_grain * shaded * g) +
                    L.lobe_sky * (L.shade_grain_cool * shaded * clamp01(g));
            }
        }
        // On the lit faces, toward the rim, small billows nest on the big ones, each lit on
        // its side turned to the sun and shaded crisply on the other: cauliflower, not clay.
        if (s.detail > 1e-3f && sunlit > 0) {
            const float toward_sun = -(tnx * sx + tny * sy) / sd;
            const float side = smooth(-L.nested_band, L.nested_band, toward_sun);
            const float shown = L.nested * sunlit * std::min(1.0f, s.detail / L.nested_full);
            c = c * (1 + shown * lerp(-L.nested_dark, L.nested_lit, side));
        }
        // The great masses of the shaded body: broad light tops over dark undersides.
        {
            const float shown = (1 - smooth(GREAT.flank_from, GREAT.flank_to, flank)) *
                                (1 - base_low) * smooth(CORE_FROM, CORE_TO, s.core);
            const float turn = shown > 0 ? shown * great_masses(GREAT, u, v) : 0.0f;
            const float top = clamp01(turn), under = clamp01(-turn);
            c = c * (1 - GREAT.under_dark * under) + (GREAT.top_sky + GREAT.top_col * reach) * top;
        }
        // Billows turned to the sun and open to it catch it on their rims: lit turrets, crisp
        // against the shade beside them.
        const float facing_sun = (s.nx * sx + s.ny * sy) / (sd * (q + 1e-4f));
        // Each billow's side turned away from the sun lies in its own shade, so that the lobes
        // stand apart from one another rather than melting into one lump.
        c = c * (1 - L.lobe_shade * clamp01(-facing_sun) * smooth(0.3f, 0.9f, q) * modelled);
        // The lobes stand out toward the sun, so the broad light of the flank reaches them.
        c = c + LIGHT.sun * (L.turrets * smooth(0.1f, 0.7f, facing_sun) * modelled *
                             smooth(0.7f, 0.98f, q) * std::max(light, std::sqrt(flank)) * reach *
                             (1 - s.cast));
        // Where the edge is turned to the sun a thin rim just inside it catches the light,
        // broken along its length, and the torn shreds beyond it glow through.
        // Which way the edge faces is taken from the billows' steady slant: the density's own
        // slope flips across every shred and would draw hard lines.
        const float to_sun =
            smooth(0.05f, 0.6f, (s.nx * sx + s.ny * sy) / (sd * (q + 1e-4f))) * settled;
        const float rs = L.rim_scale;
        const float rim_pieces =
            lerp(L.rim_floor, 1.0f,
                 smooth(-0.35f, 0.35f, fbm(u * ASPECT * rs, v * rs, float(p_.seed) + 41, 3)));
        const float rim =
            std::exp(-std::max(0.0f, s.edge - 0.5f * s.soft) / L.rim_px) * to_sun * rim_pieces;
        // Both take the sky's own warm hue, brightened: the sun's light scattered forward.
        const Col glow = mix(sky_behind(u, v) * L.rim_sky, L.rim_col, L.rim_gold);
        // The lining: only where the cloud is thin, in broken pieces, brightest nearest the sun.
        const float thin = 1 - smooth(-0.35f, 0.05f, s.core);
        const float ls = L.lining_scale;
        const float pieces =
            s.alpha < 1 && thin > 0
                ? smooth(L.lining_gaps - 0.5f, L.lining_gaps,
                         0.5f + 0.5f * fbm(u * ASPECT * ls, v * ls, float(p_.seed) + 13, 3))
                : 0.0f;
        // The ragged base is thick with rain: no light comes through its trails.
        c = c + glow * (L.lining * p_.lining * (1 - s.alpha) * thin * pieces * near_sun * near_sun *
                        light * (1 - base_low));
        // Torn shreds take the sky's hue; under the base they are grey scud, thick with rain.
        const Col shred = mix(sky_behind(u, v) * L.wisp_tint, L.base_grey, base_low * (1 - to_sun));
        c = mix(c, shred, 0.5f * s.wisp) +
            glow * ((L.rim * rim * (1 - L.base_rim_dim * base_low) +
                     L.wisp_glow * s.wisp * lerp(0.3f, 1.0f, to_sun) * (1 - base_low)) *
                    light * reach);
        // Lit shreds keep their value but take the rim's gold hue, so they hang off the lit
        // face in its own light rather than lie pale and cool on it.
        c = mix(c, L.rim_col * (L.wisp_value * luma(c) / luma(L.rim_col)),
                L.wisp_warm * s.wisp * (1 - base_low));
        // Under the base its torn scud and trails are dark with rain, lit by nothing.
        c = mix(c, L.base_grey, std::max(s.trail, base_low * s.wisp));
        // Beyond the terminator the undersides of the body's big billows, turned down toward
        // the sunlit land, take a little of its warm light back, most low in the body, so the
        // core shadow is not one flat value; the rain-dark base takes none of it.
        {
            const float down_face = smooth(0.2f, 0.8f, swell_under);
            const float low = lerp(L.core_bounce_high, 1.0f, smooth(0.0f, 0.8f, s.belly));
            c = c + L.core_bounce * (shadowed * down_face * low * (1 - base_low));
        }
        // The hollow behind a nearer face is in its shade: the join is lost there, not lit.
        {
            const float hollow = s.valley * (1 - base_low) * smooth(CORE_FROM, CORE_TO, s.core);
            c = c * (1 - L.hollow_dark * hollow) + L.lobe_sky * (L.hollow_sky * hollow);
        }
        // The deck overhead shades the crown: its tops go dull and cool, and only the faces
        // turned to the low sun keep their light.
        {
            const float sunward = smooth(0.0f, L.crown_sunward, (s.ox * sx + s.oy * sy) / sd);
            const float under_deck = 1 - smooth(L.crown_from, L.crown_to, v);
            const float upturned = 0.5f + 0.5f * clamp01(-s.oy - 0.5f * s.ny);
            const float dim = L.crown_dim * under_deck * (1 - sunward) * upturned;
            c = mix(c * (1 - dim), L.base_grey, 0.3f * dim);
        }
        // The base is lit from below by the sunlit prairie: a dark violet-grey, not black,
        // its rolls and rags catching more of it where they turn down toward the land.
        c = c + L.base_lift * (base_low * (0.55f + 0.45f * smooth(-0.5f, 0.6f, rag)) *
                               (0.6f + 0.4f * clamp01(s.oy + 0.5f)) * (1 + L.rolls * rolls));
        return mix(c, haze_at(u, v), p_.haze);
    }

    // The lowest row the mass reaches, in screen heights: anywhere, and at column u.
    float lowest() const { return lowest_; }
    float lowest(float u) const { return column_lowest_[column(u * ASPECT)]; }

    // The row of the flat base under the heavy cell at X (screen heights across), wandering so
    // that it never runs straight.
    float base_line(float X) const {
        const float ws = FORM.base_wander_scale;
        const float wander = fbm(X * ws, 3.7f, float(p_.seed) + 71, 3) +
                             0.35f * fbm(X * ws * 4, 5.1f, float(p_.seed) + 72, 2);
        const float teeth = fbm(X * FORM.base_teeth_scale, 6.3f, float(p_.seed) + 76, 2);
        // A lowering base: it sags toward the heaviest rain, in rounded pouches, never a ruler.
        const float ps = FORM.base_pouch_scale;
        const float pouch = std::max(0.0f, billows(X * ps, 1.9f, float(p_.seed) + 74, 3));
        const float lower = smooth(p_.base_from, 1.0f, X / ASPECT);
        return underside(p_, X / ASPECT) +
               (FORM.base_level + FORM.base_wander * wander +
                lower * (FORM.base_lower + FORM.base_pouch * pouch * pouch) +
                FORM.base_teeth * teeth) *
                   p_.billow_max;
    }

    // 1 where its underside is the storm's ragged base, 0 toward its end near the sun.
    float ragged_base(float u) const { return smooth(p_.base_from, p_.base_from + 0.08f, u); }

  private:
    // The surface of the billows nearest the eye: each a sphere standing out by its own
    // depth, the nearest taking over smoothly where they overlap, with the fine texture on
    // it. Where two meet, their normals cancel: a crease.
    void lobes(float px, float py, Sample& s) const {
        const float k = FORM.lobe_sharpness;
        float w0 = 1, nx = 0, ny = 0, nz = 1, top = 0, wtop = 0;
        int owner = -1;
        // Two patterns of rounded swellings; each face's rim takes its own blend of them.
        // The rain-dark base has no faces of its own to wander, and along the outline the
        // faces keep their round rims, which a wandering one would cut into the light there.
        const float ws = FORM.wander_scale, seed = float(p_.seed);
        const float wander = FORM.wander *
                             (1 - smooth(0.2f, 0.9f, s.belly) * ragged_base(px / ASPECT)) *
                             smooth(CORE_FROM, CORE_TO, s.core);
        const float n1 = wander > 0 ? wander * billows(px * ws, py * ws, seed + 91, 2) : 0.0f;
        const float n2 =
            wander > 0 ? wander * billows(px * ws + 5.3f, py * ws, seed + 92, 2) : 0.0f;
        const auto reach = [&](const Lobe& b) { return b.r * (1 + n1 * b.jx + n2 * b.jy); };
        for (int i : lobe_columns_[column(px)]) {
            const Lobe& b = lobes_[i];
            const float br = reach(b);
            const float dx = (px - b.x) / br, dy = (py - b.y) / br;
            const float q2 = dx * dx + dy * dy;
            if (q2 >= 1) continue;
            // A billow's face stands out from its rim like half an egg, some farther than
            // others, so that the surface stays whole where one face's edge crosses another;
            // a knob swells gently out of the face beneath it.
            const float c = b.relief;
            float h, gx, gy, gz;
            if (b.knob) {
                h = 1 - q2, gx = 2 * c * dx, gy = 2 * c * dy, gz = 1;
            } else {
                h = std::sqrt(1 - q2), gx = c * dx, gy = c * dy, gz = h;
            }
            // The knobs stand out most about the outline: deeper in, the faces are broader.
            const float height = b.base + b.r * c * h;
            const float w =
                std::exp(k * height) * smooth(0.0f, 0.7f, h) * (b.knob ? s.knobs : 1.0f);
            const float l = w / std::sqrt(gx * gx + gy * gy + gz * gz);
            w0 += w, nx += l * gx, ny += l * gy, nz += l * gz;
            top = std::max(top, height);
            if (w > wtop) wtop = w, owner = b.owner;
        }
        // A billow standing nearer the sun than the surface here throws its shadow on it, so
        // that the billows beyond it stand back in depth instead of all bulging alike.
        const float tx = LIGHT.u * ASPECT - px, ty = LIGHT.v - py;
        const float tn = 1.0f / (std::sqrt(tx * tx + ty * ty) + 1e-4f);
        float cast = 0, valley = 0;
        for (int i : cast_columns_[column(px)]) {
            const Lobe& b = lobes_[i];
            // Just beyond the rim of a face toward the sun that stands over the surface here,
            // that surface lies in the hollow behind it, deepening from the rim outward and
            // fading in as the face stands higher and lies more toward the sun, with no step.
            // A small face leaves only a narrow hollow: no dark ring about it.
            // Only a face whose rim lies near can leave a hollow here.
            const float ox = px - b.x, oy = py - b.y;
            const float wide = std::min(FORM.valley, 0.5f * b.r);
            const float near = b.r * (1 + 1.5f * FORM.wander) + wide;
            if (ox * ox + oy * oy < near * near) {
                const float stand = smooth(-0.01f, 0.01f, b.base + 0.3f * b.r * b.relief - top);
                const float toward =
                    smooth(0.0f, 0.5f * b.r, ((b.x - px) * tx + (b.y - py) * ty) * tn);
                if (stand * toward > 0) {
                    const float out = std::hypot(px - b.x, py - b.y) - reach(b);
                    if (out > 0 && out < wide)
                        valley = std::max(valley, stand * toward * smooth(0.0f, 0.25f * wide, out) *
                                                      (1 - smooth(0.0f, wide, out)));
                }
            }
            // Lower everywhere than the surface here, it can throw no shadow on it.
            if (b.owner == owner || b.base + b.r * (b.relief - FORM.cast_drop) <= top) continue;
            const float dx = (px - b.x) / b.r + FORM.cast_reach * tx * tn;
            const float dy = (py - b.y) / b.r + FORM.cast_reach * ty * tn;
            const float q2 = dx * dx + dy * dy;
            if (q2 >= 1) continue;
            const float h = std::sqrt(1 - q2);
            const float over = b.base + b.r * (b.relief * h - FORM.cast_drop) - top;
            if (over > 0)
                cast = std::max(cast,
                                smooth(0.0f, FORM.cast_soft * b.r, over) * smooth(0.0f, 0.7f, h));
        }
        s.valley = valley;
        s.cast = cast;
        nx = nx / w0 - FORM.lobe_texture * s.tx;
        ny = ny / w0 - FORM.lobe_texture * s.ty;
        nz /= w0;
        const float n = std::sqrt(nx * nx + ny * ny + nz * nz) + 1e-5f;
        s.ox = nx / n, s.oy = ny / n, s.oz = nz / n;
        s.crease = smooth(0.35f, 0.9f, n);
    }

    // The mass's density at a point (> 0 inside) and the parts its light depends on.
    struct Form {
        float d;       // density
        float core;    // of the billows alone
        float grain;   // the turbulence
        float nx, ny;  // the billows' slant
        float belly;   // 1 at the underside
        float px, py;  // the point, moved by the swirls
        float qx, qy;  // and by the broad swirls alone
        float vary;    // 0 where the edge is crisp, 1 where it frays softly
        float wisp;    // 1 where only frays remain
        float end;     // 1 where the mass has thinned away toward its end near the sun
        float level;   // the row of the flat base under the heavy cell, where there is one
    };

    Form form(float u, float v, int octaves) const {
        const float X = u * ASPECT, Y = v, seed = float(p_.seed);
        const float ws = FORM.warp_scale, es = FORM.eddy_scale;
        const float end = 1 - smooth(p_.u0 - 0.02f, p_.u0 + FORM.end_fade, u);
        const float calm = 1 - FORM.end_calm * end;
        const float wx = FORM.warp * fbm(X * ws, Y * ws, seed, 3);
        const float wy = FORM.warp * fbm(X * ws + 9.1f, Y * ws, seed + 3, 3);
        // Fine eddies tear the edges into curls and wisps.
        const float ex = calm * FORM.eddy * fbm(X * es, Y * es, seed + 5, 3);
        const float ey = calm * FORM.eddy * fbm(X * es + 4.4f, Y * es, seed + 6, 3);
        const float px = X + wx + ex, py = Y + wy + ey;
        // The solid body sits behind the billows above the lowest rows, so that no gap between
        // them shows the sky.
        const float base = underside(p_, px / ASPECT);
        const float body_line =
            base - FORM.body_rows * FORM.row_lift * p_.billow_max - p_.billow_min;
        // The body reaches up to the mass's top, and it ends where the billows end.
        const float body =
            std::min({body_line - py, py - (base - p_.thickness), p_.billow_max}) / p_.billow_max;
        // The lowest billows run together into one ragged base rather than a row of lumps.
        const float belly = clamp01(1 - (base - py) / (FORM.belly_depth * p_.billow_max));
        const float at_base = belly * belly * ragged_base(u);
        const float ks = FORM.union_sharpness * (1 - FORM.base_merge * at_base);
        float sum = std::exp(ks * body);
        // The slant is blended more sharply than the density, so that each billow keeps its
        // own rounded form where it overlaps the others.
        float nx = 0, ny = 0, wn = 1e-20f;
        for (int i : columns_[column(px)]) {
            const Billow& b = billows_[i];
            const float dx = (px - b.x) / b.r, dy = (py - b.y) / b.r;
            const float q2 = dx * dx + dy * dy;
            if (q2 > 4) continue;
            const float q = std::sqrt(q2);
            sum += std::exp(ks * (1 - q));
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
        const float core = std::log(sum) / ks;
        // Inside the billows turbulence tears no holes: a pinhole would show what lies behind
        // as a speck.
        float d = core + p_.tear * grain * (2 - ends) - (1 - ends) * FORM.end_cut +
                  FORM.solid * p_.tear * smooth(0.0f, 0.3f, core);
        // Under the heavy cell the bellies are cut off along a nearly level line: a flat base.
        const float flat = ragged_base(u);
        const float level = flat > 0 ? base_line(px) : 0.0f;
        if (flat > 0) d -= FORM.base_flatten * flat * std::max(0.0f, py - level) / p_.billow_max;
        const float inv = 1.0f / (wn + std::exp(FORM.form_sharpness * body));
        Form f{d, core, grain, nx * inv, ny * inv, belly, px, py, X + wx, Y + wy, 0, 0, end, level};
        if (octaves < FORM.grain_octaves) return f;
        // About the edge, fine sheared turbulence frays it into shreds and small rounded
        // bumps break its outline; deep inside neither shows.
        const float near_edge = 1 - smooth(0.0f, FORM.fray_depth, d);
        f.vary = smooth(-0.25f, 0.45f, fbm(X * FORM.vary_scale, Y * FORM.vary_scale, seed + 37, 2));
        if (near_edge <= 0) return f;
        const float fs = FORM.fray_scale;
        const float fray =
            fbm(px * fs * FORM.fray_stretch, py * fs, seed + 23, FORM.fray_octaves, 0.55f);
        const float cs = FORM.bump_scale;
        const float bumps = billows(px * cs, py * cs, seed + 29, 3);
        const float amount =
            lerp(1.0f, FORM.fray_vary, f.vary) * (1 + FORM.fray_under * belly) * calm;
        // Along the underside the edge is torn downward into tongues of scud, not rounded.
        const float ss = FORM.scud_scale;
        const float scud = fbm(px * ss, py * ss * FORM.scud_stretch, seed + 47, 4, 0.6f);
        f.d = d + near_edge * (FORM.fray * amount * fray +
                               FORM.bumps * (1 - FORM.bumps_under * belly) * (bumps - 0.3f) +
                               FORM.scud * at_base * scud);
        f.wisp = 1 - smooth(-0.04f, 0.06f, d);
        return f;
    }

    static constexpr int COLUMNS = 256;
    static int column(float X) {
        const float t = (X / ASPECT + 0.3f) / 1.6f;
        return std::clamp(int(t * COLUMNS), 0, COLUMNS - 1);
    }

    const CloudMass& p_;
    std::vector<Billow> billows_;
    float lowest_ = 0;
    std::array<std::vector<int>, COLUMNS> columns_;
    std::array<float, COLUMNS> column_lowest_{};
    std::vector<Lobe> lobes_;
    std::array<std::vector<int>, COLUMNS> lobe_columns_, cast_columns_;
};

// The distance to the sun for its wide glow, which above the sun is flattened toward the
// horizon, so that high in the break the clear blue shows.
float glow_distance(float u, float v, float flatten = SKY.glow_flatten) {
    const float dx = (u - LIGHT.u) * ASPECT, dy = (v - LIGHT.v) * (v < LIGHT.v ? flatten : 1);
    return std::sqrt(dx * dx + dy * dy);
}

// The wide glow over the break and the golden air nearest the sun: the light its broad rays
// brighten and dim.
Col wide_glow(float u, float v) {
    // The golden air nearest the sun is nearly round about it, a bloom rather than an oval.
    return halo(SKY.glow, glow_distance(u, v)) +
           halo(SKY.warmth, glow_distance(u, v, SKY.warmth_flatten));
}

// The clear sky with that glow already found, and the sun's bloom, disc and aureole about it.
Col sky_with(float u, float v, Col wide) {
    const float t = smooth(0.0f, LIGHT.horizon, v);
    const Col clear = mix(SKY.zenith, SKY.horizon, std::pow(t, 1 + SKY.clear_low)) + wide;
    const float d = sun_distance(u, v);
    if (d > SUN_REACH) return clear;
    const Col glow = clear + halo(SKY.bloom, d) + halo(SKY.spread, d) + halo(SKY.inner, d);
    // The disc itself keeps its whiteness: the tint gives way to it over the heart's radius.
    const float tinted = gauss(d * d / (SKY.aureole.radius * SKY.aureole.radius)) *
                         (1 - gauss(d * d / (SKY.inner.radius * SKY.inner.radius)));
    return glow * mix(Col{1, 1, 1}, SKY.aureole.colour, tinted) + halo(SKY.core, d);
}

}  // namespace

Col sky_behind(float u, float v) {
    return sky_with(u, v, wide_glow(u, v));
}

Col haze_at(float u, float v) {
    // The haze takes the sky's colour at the horizon, a little greyed by dust.
    const Col h = sky_behind(u, std::min(v, LIGHT.horizon));
    return mix(h, Col{0.30f, 0.25f, 0.24f}, 0.25f);
}

void paint_sky(Canvas& cv) {
    const SkyParams& p = SKY;
    paint_rows(cv, -0.01f, SKY_BOTTOM, [&](int x, int y, Col) {
        const float u = u_at(x), v = v_at(y);
        const float dx = (u - LIGHT.u) * ASPECT, dy = v - LIGHT.v;
        const float d = std::sqrt(dx * dx + dy * dy);
        // Broad rays: the glow sampled round a circle of noise, so it varies smoothly with the
        // direction from the sun alone, rising out of the bloom and fading far off.
        const float k = p.ray_scale / std::max(d, 1e-4f);
        const float ray = noise(dx * k, dy * k, 53) * smooth(p.ray_from, 3 * p.ray_from, d) *
                          gauss(d * d / (p.ray_reach * p.ray_reach));
        const Col wide = wide_glow(u, v);
        return sky_with(u, v, wide) + wide * (p.rays * ray);
    });
}
namespace {

// A separable box blur of `radius` samples, run twice, over a grid of gw x gh values.
void blur_grid(std::vector<float>& g, int gw, int gh, int radius) {
    std::vector<float> t(g.size());
    const auto pass = [&](const std::vector<float>& from, std::vector<float>& to, int step,
                          int count, int lines, int stride) {
        for (int l = 0; l < lines; ++l)
            for (int k = 0; k < count; ++k) {
                float sum = 0;
                for (int d = -radius; d <= radius; ++d)
                    sum += from[std::size_t(l) * stride +
                                std::size_t(std::clamp(k + d, 0, count - 1)) * step];
                to[std::size_t(l) * stride + std::size_t(k) * step] = sum / float(2 * radius + 1);
            }
    };
    for (int round = 0; round < 2; ++round) {
        pass(g, t, 1, gw, gh, gw);  // along rows
        pass(t, g, gw, gh, gw, 1);  // along columns
    }
}

// How much of the sun's light reaches a point through all the storm's masses, marching from
// the point toward the sun: each mass shades the others as well as itself.
float transmittance(const std::vector<Mass>& masses, float u, float v, int steps, float max_step,
                    float absorb) {
    const float sx = (LIGHT.u - u) * ASPECT, sy = LIGHT.v - v;
    const float sd = std::sqrt(sx * sx + sy * sy) + 1e-4f;
    const StormLight& L = STORM_LIGHT;
    const float step = std::min(max_step, sd / steps);
    float depth = 0;
    for (int i = 1; i <= steps; ++i) {
        const float t = step * (float(i) - 0.5f) / sd;
        const float mu = u + sx * t / ASPECT, mv = v + sy * t;
        float a = 0;
        for (const Mass& m : masses)
            if (mv <= m.lowest()) a += m.at(mu, mv, L.march_octaves, L.march_feather).alpha;
        depth += std::min(1.0f, a) * step;
    }
    return std::exp(-absorb * depth);
}

// A deck's far edge at u: a smooth curve through its rows.
float deck_edge(const Deck& p, float u) {
    const auto& e = p.edge;
    const float t = std::clamp((u + 0.125f) * 8.0f, 0.0f, float(e.size() - 1) - 1e-3f);
    const int i = int(t);
    const float f = t - i;
    const float p0 = e[std::max(0, i - 1)], p1 = e[i], p2 = e[i + 1];
    const float p3 = e[std::min(int(e.size()) - 1, i + 2)];
    return 0.5f * (2 * p1 + (p2 - p0) * f + (2 * p0 - 5 * p1 + 4 * p2 - p3) * f * f +
                   (3 * p1 - p0 - 3 * p2 + p3) * f * f * f);
}

// The height of a deck's domes (0 between them, about a dome's depth at its lowest point) and
// its slope across and into the view, in units of each dome's own radius.
struct Dome {
    float h, sx, sz;
};

// Domes of several grids blended where they meet into soft creases: a running sum of their
// weights, `crease` telling how sharply neighbours part.
struct DomeSum {
    float crease;
    float sum = 1, sx = 0, sz = 0;
    Dome dome() const { return {std::log(sum) / crease, sx / sum, sz / sum}; }
};

// What a dome's cell draws from its seed: where in the cell it stands, its size (already
// biased toward small ones) and the draw that keeps it or not.
struct DomeDraws {
    std::uint64_t seed;
    float x, z, size, keep;
};

DomeDraws draw_dome(std::uint64_t seed) {
    Rng r(seed);
    const float x = r.uniform(), z = r.uniform(), size = r.uniform(), keep = r.uniform();
    return {seed, x, z, std::pow(size, 1.6f), keep};
}

// The draws of a cell, kept per thread: each pixel looks at nine cells that its neighbours
// looked at too, and the generator and the power cost more than the look-up.
const DomeDraws& dome_draws(std::uint64_t seed) {
    constexpr std::size_t SLOTS = 4096;
    thread_local std::array<DomeDraws, SLOTS> kept{};
    thread_local std::array<bool, SLOTS> filled{};
    const std::size_t slot = std::size_t((seed ^ (seed >> 23) ^ (seed >> 41)) & (SLOTS - 1));
    if (!filled[slot] || kept[slot].seed != seed) kept[slot] = draw_dome(seed), filled[slot] = true;
    return kept[slot];
}

// The grid lies across the view by angle, `a` (distance across over depth), each row at its
// own mean depth, so no dome is sheared by perspective where the view looks out to the side.
// Each row is also narrowed across by `widen` times its depth (when that is above 1), so that
// far domes are not squeezed into flat streaks. `fp`: a pixel's size on the plane; `crowd`:
// where the domes gather (above 0) or thin out.
void add_domes(DomeSum& s, const DomeGrid& g, float a, float z, float fp, float widen,
               float crowd) {
    const float fade = 1 - smooth(g.fade / 3, g.fade, fp / g.size);
    const float amount = g.depth * fade * lerp(1.0f, smooth(-0.35f, 0.3f, crowd), g.crowd);
    if (amount <= 1e-3f) return;
    a *= g.stretch;
    const float gz = z / g.size;
    const int iz = int(std::floor(gz));
    for (int j = -1; j <= 1; ++j) {
        const float row = float(iz + j), depth = (row + 0.5f) * g.size;
        const float narrow = std::max(1.0f, widen * depth);
        const float gx = a * depth * narrow / g.size;
        const int ix = int(std::floor(gx));
        for (int i = -1; i <= 1; ++i) {
            const DomeDraws& r =
                dome_draws(g.seed * 0xD6E8FEB86659FD93ull +
                           std::uint64_t(std::int64_t(ix + i)) * 0x9E3779B97F4A7C15ull +
                           std::uint64_t(std::int64_t(iz + j)) * 0xC2B2AE3D27D4EB4Full);
            const float cx = float(ix + i) + r.x, cz = row + r.z;
            if (!(r.keep < g.keep)) continue;
            const float ox = gx - cx, oz = gz - cz;
            if (ox * ox + oz * oz >= g.max_radius * g.max_radius) continue;
            // Most are small, a few large; a radius within a cell keeps each whole.
            const float rad = lerp(g.min_radius, g.max_radius, r.size);
            const float dx = ox / rad, dz = oz / rad;
            const float q = 1 - dx * dx - dz * dz;
            if (q <= 0) continue;
            // A rounded profile that meets the deck without a rim: no hard arc at its edge.
            // Their slopes are kept whatever their depth, so that small ones are modelled too.
            const float deep = amount * rad / g.max_radius;
            // Their light turns across the whole dome, from its dark side to its lit one, and
            // fades to nothing at the rim: a slope gathered in a ring would light only a thin
            // crescent, and one ending abruptly would draw the rim as an arc.
            const float h = deep * q * q * (3 - 2 * q), dh = amount / g.depth * DOME_TURN * q * q;
            // Each adds nothing at its rim, so no step shows where one begins.
            const float w = std::exp(s.crease * h);
            s.sum += w - 1, s.sx += w * dh * dx, s.sz += w * dh * dz;
        }
    }
}

// A deck over a point of the sky: its colour and coverage.
struct DeckSample {
    Col colour;
    float alpha;
};

// The deck's plane under a point of the sky: depth into the view and distance across, in
// units of the deck's height, and the size of a pixel there.
struct DeckPoint {
    float X, Z, fp;
    // The depth drawn out far off, where perspective would squeeze a texture more than
    // `LEVEL_ASPECT` times flatter, and a pixel's size in it: broad patterns of the deck's
    // value laid on it stay round instead of combing into level streaks.
    float L, lfp;
    // The distance across at that drawn-out depth: far off, a pattern laid on (LX, L) is
    // neither squeezed nor sheared along the lines running to the vanishing point.
    float LX;
};

// A depth that runs on as `Z` up to `z0` and beyond it ever more slowly, so that a texture
// laid on it is squeezed no further by perspective than it is at `z0`.
float drawn_out(float Z, float z0) {
    return Z <= z0 ? Z : z0 * (1 + std::log(Z / z0));
}

DeckPoint deck_point(const Deck& p, float u, float v) {
    // A wide lens: overhead the deck's lumps look round, toward the horizon they flatten.
    const float above = LIGHT.horizon - v;
    const float Z = p.altitude / above, X = (u - LIGHT.u) * ASPECT * p.altitude / (above * FOCAL);
    const float fp = std::max(Z * Z / p.altitude, Z / FOCAL) / SCREEN_H;
    const float z0 = LEVEL_ASPECT * p.altitude / FOCAL;
    const float L = drawn_out(Z, z0);
    return {X, Z, fp, L, fp * std::min(1.0f, z0 / Z), X / Z * L};
}

// How much the pouches' rows narrow with depth to keep their look far off.
float widen(const Deck& p) {
    return FOCAL / (p.altitude * p.dome_aspect);
}

// How far the bellies push out an edge that lies this deep.
float belly_hang(const Deck& p, float ze) {
    return p.belly_hang * std::max(1.0f, std::pow(ze / p.belly_depth, p.belly_far));
}

// How far the edge wanders where it lies this deep: farther in depth far off, so that on
// screen its bays and headlands do not flatten into a straight line.
float ragged(const Deck& p, float ze) {
    return p.ragged * std::max(1.0f, std::pow(ze / p.belly_depth, p.ragged_far));
}

// 1 where the deck's plane is seen nearly square on, falling to 0 where perspective squeezes
// its texture three times flatter: small lumps fade there, or they would comb it into streaks.
float unsqueezed(const Deck& p, const DeckPoint& q) {
    return 1 - smooth(1.1f, 2.2f, q.Z * FOCAL / p.altitude);
}

// What a deck's coverage is made of at a point: its density (positive inside) and the parts
// the light depends on.
struct DeckForm {
    float dens;    // > 0 inside the deck
    float h;       // the underside's lumps
    float pouch;   // how far a pouch hangs here
    Dome dome;     // and its slope
    Dome belly;    // the heavy bellies, faded out where they shrink toward a few pixels
    Dome shown;    // and as their light models them: only the great ones deep inside
    float wisp;    // 1 where only frayed shreds remain past the main edge
    float beyond;  // how far past the main edge, in depth
    float lobe;    // 1 in a lobe hanging out past the main edge
};

// How far the lobes hang along the edge above screen column u, as a share of their usual
// hang: some stretches hang in deep lobes, others barely below it.
float lobe_hang(const Deck& p, float u) {
    const float a = (u - LIGHT.u) * ASPECT / FOCAL;
    const float n = fbm_filtered(a * p.hang_scale, 0.0f, float(p.seed) + 13, 2, 0.0f);
    return lerp(p.hang_least, p.hang_most, smooth(-0.3f, 0.3f, n));
}

// What shapes the edge above a screen column: how far its lobes hang, and how far its bays are
// shifted along it and how deep they are cut there.
struct EdgeColumn {
    float hang, warp, depth;
};

// Along the edge its bays crowd together in some stretches and spread apart in others,
// and are cut deep in some and barely in others, so no two neighbours match.
EdgeColumn edge_column(const Deck& p, float u) {
    const float a = (u - LIGHT.u) * ASPECT / FOCAL, kw = p.ragged_warp_scale, seed = float(p.seed);
    const float warp = p.ragged_warp * fbm(a * kw, 0.5f, seed + 40, 2);
    const float depth =
        lerp(p.ragged_least, p.ragged_most, smooth(-0.3f, 0.3f, fbm(a * kw, 2.5f, seed + 41, 2)));
    return {lobe_hang(p, u), warp, depth};
}

// `ec`: what shapes the edge above the point's column.
DeckForm deck_form(const Deck& p, float u, const DeckPoint& q, float ze, const EdgeColumn& ec) {
    const float hang = ec.hang;
    const float broken = smooth(p.breakup_from, p.breakup_to, u);
    const float thin = lerp(1.0f, p.breakup, broken);
    const float seed = float(p.seed);
    const float k = p.ragged_scale, kl = p.lump_scale;
    // The edge's turbulence: its broad octaves may cut bays into the deck, its fine ones only
    // fray the edge outward, so no pinhole or slit opens inside the deck.
    // Far off its features are drawn out in depth, so that perspective does not squeeze them
    // into flat teeth along the edge.
    const float zr = p.ragged_aspect * p.altitude / FOCAL;
    const float rz = drawn_out(q.Z, zr), rfp = q.fp * std::min(1.0f, zr / q.Z);
    const float a = q.X / q.Z;
    const auto [all, broad] =
        fbm_filtered_split(a * rz * k * p.ragged_stretch + ec.warp, rz * k, seed, RAGGED_OCTAVES,
                           RAGGED_BROAD, rfp * k, RAGGED_GAIN);
    const float share = (1 - std::pow(RAGGED_GAIN, float(RAGGED_BROAD))) /
                        (1 - std::pow(RAGGED_GAIN, float(RAGGED_OCTAVES)));
    const float n = broad * share * ec.depth + p.fray * std::max(all - broad * share, -0.02f);
    // Folded noise: rounded lumps hanging between creases.
    // Texture finer than a few pixels is left out: squeezed by distance it would comb the
    // far deck into streaks.
    const float f =
        fbm_filtered(q.X * kl * p.lump_stretch, q.Z * kl, seed + 1, 4, TEXTURE_PX * q.fp * kl);
    const float h = 2 * std::sqrt(f * f + 0.05f) - 0.6f;
    // The pouches, faded out where they shrink toward a pixel's size. Along the edge they
    // hang below it, but none is left hanging on its own beyond it.
    const float crowd =
        fbm_filtered(q.LX * p.clusters * 0.6f, q.L * p.clusters, seed + 9, 2, q.lfp * p.clusters);
    DomeSum pouches{CREASE};
    add_domes(pouches, p.pouches, a, q.Z, q.fp, widen(p), crowd);
    const Dome dm = pouches.dome();
    const float beyond = q.Z - ze;
    const float attached = 1 - smooth(0.15f, 0.55f, beyond / p.pouches.size);
    const float pouch = dm.h;
    // The bellies, large enough that along the edge they hang out past it in rounded lobes:
    // the small ones crowd where the medium ones thin out.
    // Only the great ones model it deep inside: the small ones, all of a size, would be
    // stamped over it evenly; near the edge they shape its lobes and their light.
    // Deep inside, where the deck is whole whatever they do, they are not made at all.
    DomeSum bellies{p.billow_crease};
    Dome great{};
    const bool deep = ze - q.Z > std::max(DEEP_FORM, 2 * DEEP_PX * q.fp);
    for (std::size_t i = 0; i < p.bellies.size(); ++i) {
        if (i == BIG_BELLIES) great = bellies.dome();
        if (i >= BIG_BELLIES && deep) break;
        add_domes(bellies, p.bellies[i], a, q.Z, q.fp, widen(p), i % 2 ? -crowd : crowd);
    }
    const Dome bl = bellies.dome();
    const float near_edge = smooth(-p.fine_inside, -0.3f * p.fine_inside, q.Z - ze);
    const Dome shown = {lerp(great.h, bl.h, near_edge), lerp(great.sx, bl.sx, near_edge),
                        lerp(great.sz, bl.sz, near_edge)};
    // Gaps open only in the far part of the deck, never overhead.
    const float gaps = p.gaps * broken * smooth(0.45f, 0.85f, q.Z / ze);
    // Past the main edge the deck only frays, and soon to nothing: no island floats free.
    // Far off, where perspective would squeeze the lobes into flat shingles, they hang less
    // and the edge rounds off into the sky instead.
    const float lobes = lerp(1.0f, p.far_lobes, smooth(p.flat_from, p.flat_to, ze));
    const float bhang = belly_hang(p, ze) * lobes * hang;
    const float wisp = smooth(0.0f, -0.22f - bhang, -beyond * thin);
    // Pouches only add: a crease between two would otherwise thin to a bright slit.
    // A little inside the main edge the deck closes up, so no thin spot glows there as a fleck.
    const float close =
        0.14f * lerp(1.0f, 0.6f, broken) * ragged(p, ze) / p.ragged * smooth(0.0f, 0.25f, -beyond);
    // Far off they hang deeper in depth, so that on screen the lobes along the edge stay big.
    // Their outline is steep at the rim, so a lobe meets the edge in a crease rather than
    // tapering along it into a spike.
    const float battached = 1 - smooth(0.6f * bhang, 1.1f * bhang, beyond);
    // Deeper in than the lobes reach the gaps between bellies do not thin it.
    // The lobes hanging out past the edge have torn lips, not smooth round bellies: turbulence
    // tears them by a share of their own hang, however steeply their rim falls. Left of the
    // break the shelf's lips are drawn their own way.
    const float lobe = smooth(0.0f, 0.5f * bhang, beyond) * battached *
                       smooth(p.lobe_from - 0.05f, p.lobe_from, u);
    // Their outlines wander and are notched, so that no lobe hangs in a perfect arc; the fine
    // tears are slight either way, so no fleck of sky opens inside a lobe, no blob hangs off it.
    const float notch =
        lobe > 0 ? fbm_filtered(a * rz * k * p.ragged_stretch * p.notch_scale + ec.warp,
                                rz * k * p.notch_scale, seed + 50, 2, rfp * k * p.notch_scale)
                 : 0.0f;
    // Near the sun the edge is already broken by its lining and shreds: there the lips are
    // torn less, or their lit tatters would draw hairlines.
    const float sun_d = lobe > 0 ? sun_distance(u, LIGHT.horizon - p.altitude / q.Z) : 1.0f;
    const float tearing = lerp(p.lip_near, 1.0f, smooth(0.6f * p.lip_calm, p.lip_calm, sun_d));
    const float lip = bhang * lobe * tearing *
                      (p.lobe_torn * std::clamp(all - broad * share, -0.05f, 0.04f) +
                       p.lobe_wander * broad + p.lobe_notch * std::min(notch, 0.1f));
    const float dens = -beyond * thin + ragged(p, ze) * n + lip +
                       p.lump_hang * h * (1 - wisp) * unsqueezed(p, q) +
                       p.dome_hang * hang * (lerp(1.0f, pouch * attached, lobes) - 0.25f) - gaps +
                       close + bhang * std::sqrt(bl.h) * battached - 0.3f * p.belly_hang +
                       0.8f * bhang * smooth(0.4f * bhang, 1.2f * bhang, -beyond);
    return {dens, h, pouch, dm, bl, shown, wisp, beyond, lobe};
}

// A few torn wisps of the deck drifting out into the clear sky past its lobes near the sun:
// thin enough for the sun to come through, so they glow at their edges and are only a
// little duskier in their middles (dark middles read as specks from afar).
DeckSample deck_shreds(const Deck& p, float u, float v, const DeckPoint& q, float ze, Col behind) {
    const float from = p.torn_from + 0.5f * belly_hang(p, ze), to = from + p.torn_reach;
    const float beyond = q.Z - ze;
    if (beyond < from || beyond > to) return {{}, 0};
    const float d = sun_distance(u, v), rd = d / p.torn_radius;
    const float near_sun = gauss(rd * rd);
    if (near_sun < 0.02f) return {{}, 0};
    const float band = smooth(from, from + 0.1f, beyond) * (1 - smooth(to - 0.25f, to, beyond));
    const float k = p.torn_scale;
    const float n = fbm_filtered(q.LX * k * p.torn_stretch, q.L * k, float(p.seed) + 11, 3,
                                 q.lfp * k, RAGGED_GAIN);
    // Thicker and more of them close to the edge that they were torn from.
    const float dens = n - p.torn_thin + 0.3f * (1 - smooth(from, to, beyond)) * near_sun;
    const float alpha = p.torn * smooth(-0.15f, 0.45f, dens) * band * near_sun;
    if (alpha <= 0) return {{}, 0};
    const StormLight& L = STORM_LIGHT;
    const float glow = 1 - smooth(0.0f, 0.4f, dens);
    return {mix(mix(p.far, behind, p.torn_clear), behind * 1.1f + L.warm * 0.12f, glow), alpha};
}

// How deep into the view a deck's far edge lies above screen column u.
float edge_depth(const Deck& p, float u) {
    const float ve = std::min(deck_edge(p, u), LIGHT.horizon - 0.02f);
    return p.altitude / (LIGHT.horizon - ve);
}

// Whether a deck reaches a point at all: not below the horizon, nor so far past its edge that
// even its longest lobes and fraying cannot.
bool deck_reaches(const Deck& p, float u, float v, const DeckPoint& q, float ze) {
    if (v >= LIGHT.horizon - 0.01f) return false;
    const float thin = lerp(1.0f, p.breakup, smooth(p.breakup_from, p.breakup_to, u));
    return (q.Z - ze) * thin <= NOISE_REACH * (ragged(p, ze) + p.lump_hang) +
                                    (p.dome_hang + belly_hang(p, ze)) * p.hang_most;
}

// The rolls under a point of a deck: how heavy their middles are there, and how much of their
// lit far side faces the break.
struct RollLight {
    float core, lit;
};

RollLight rolls_at(const Rolls& r, const DeckPoint& q) {
    const float seed = float(r.seed), a = q.X / q.Z;
    const float bend = fbm_filtered(q.LX * r.bend_scale, seed, seed, 2, q.lfp * r.bend_scale);
    const float s = q.L * (1 + r.tilt * a) + r.bend * bend;
    const int k = int(std::floor(s / r.spacing));
    RollLight out{0, 0};
    for (int j = -1; j <= 1; ++j) {
        Rng g(r.seed * 0x9E3779B97F4A7C15ull +
              std::uint64_t(std::int64_t(k + j)) * 0xC2B2AE3D27D4EB4Full);
        const float c = (float(k + j) + 0.5f + 0.5f * (g.uniform() - 0.5f)) * r.spacing;
        const float hw = 0.5f * r.spacing * lerp(r.least, r.most, g.uniform());
        const float weight = lerp(r.weakest, 1.0f, std::pow(g.uniform(), 0.7f));
        const float t = (s - c) / hw;
        if (t <= -1 || t >= 1) continue;
        // Too narrow to model with a few pixels, they fade out rather than comb the deck.
        const float shown = smooth(3.0f, 9.0f, hw / q.lfp);
        if (shown <= 0) continue;
        const float along = fbm_filtered(q.LX * r.whole_scale, float(k + j) * 3.7f, seed + 1, 2,
                                         q.lfp * r.whole_scale);
        const float whole = smooth(-0.35f, 0.35f, along + r.whole - 0.5f);
        const float w = weight * shown * whole;
        const float body = (1 - t * t) * (1 - t * t);
        out.core = std::max(out.core, w * body * (1 - smooth(-0.3f, 0.6f, t)));
        out.lit = std::max(out.lit, w * smooth(-0.2f, 0.65f, t) * (1 - t * t));
    }
    return out;
}

// The deck's colour and coverage at a point it reaches, from its form there and the change of
// its density to the next pixel across and down, asked only near the edge; `behind`: what the
// sky already holds there, which its thin fringe and shreds are lit through with.
template <typename Slope>
DeckSample deck_shade(const Deck& p, float u, float v, const DeckPoint& q, float ze,
                      const DeckForm& m, Slope&& edge_slope, Col behind);

// The row of the tops of the deck's low bellies, where its far edge lies at depth ze.
float low_tops(const Deck& p, float ze) { return LIGHT.horizon - p.altitude / ze - p.low_lift; }

// The most the deck's low bellies can hang below their tops at u, screen fraction: more
// nearer, less far off to the left.
float low_deepest(const Deck& p, float u) {
    return p.low_hang * std::max(u - p.low_origin, 0.05f) / -p.low_origin;
}

// How far below their tops the deck's low bellies hang at u, screen fraction: a chain of
// rounded arcs of varied width and depth along the deck's far edge, narrower and flatter
// farther off.
float low_bellies(const Deck& p, float u) {
    constexpr float LOW_BLEND = 16.0f;  // how softly neighbouring lobes merge
    const float span = std::max(u - p.low_origin, 0.05f);
    const float g = std::log(span) / p.low_width;
    const int i = int(std::floor(g));
    // Lobes of very different width and depth, blended where they meet so that no pale
    // point is left between two of them.
    float sum = 1;
    for (int j = -2; j <= 2; ++j) {
        Rng r(p.seed * 0x94D049BB133111EBull +
              std::uint64_t(std::int64_t(i + j)) * 0x9E3779B97F4A7C15ull);
        const float c = float(i + j) + r.uniform(0.2f, 0.8f);
        const float rad = r.uniform(0.5f, 1.5f), deep = r.uniform(0.2f, 1.0f);
        const float d = (g - c) / rad;
        if (d * d < 1) sum += std::exp(LOW_BLEND * deep * std::pow(1 - d * d, 0.75f)) - 1;
    }
    const float drop = std::log(sum) / LOW_BLEND;
    return std::min(drop, 1.0f) * low_deepest(p, u);
}

// How crisply the low bellies' outline is drawn at u, 0 (lost) to 1: in stretches along it,
// more of them toward the break.
float low_crispness(const Deck& p, float u) {
    const float n = fbm(u * p.low_crisp_scale, 0.5f, float(p.seed) + 22, 2);
    return smooth(0.0f, 0.3f, n + 0.25f * (u / p.low_until - 0.6f));
}

// Where the deck's low bellies hang lowest above column u, screen fraction.
float low_base(const Deck& p, float u) {
    return low_tops(p, edge_depth(p, u)) + low_bellies(p, u);
}

// The lines of the shelf's lips above a screen column, from the bellies' tops upward, each
// wandering along its length, and how softly and how brightly each is drawn there.
struct TierLines {
    static constexpr std::size_t N = std::tuple_size_v<decltype(Tiers::rise)>;
    std::array<float, N + 1> line{};
    std::array<float, N> blur{}, whole{};
    std::array<float, N> roll{};  // how far the smaller rolls' lips are shifted up each tier
    float fade = 0;
};

TierLines tier_lines(const Tiers& t, float base, float u) {
    TierLines out;
    out.fade = 1 - smooth(t.until, t.gone, u);
    if (out.fade <= 0) return out;
    const float scale = lerp(t.far_share, 1.0f, clamp01(u / t.until)), seed = float(t.seed);
    out.line[0] = base;
    for (std::size_t i = 0; i < TierLines::N; ++i) {
        const float gap = (t.rise[i] - (i ? t.rise[i - 1] : 0.0f)) * scale;
        // Rounded lobes hang from it, parted by notches, deep in some stretches and barely
        // there in others.
        const float sc = fbm(u * t.lobe_scale, float(i) * 7.3f, seed + 4, 3),
                    deep =
                        smooth(-0.3f, 0.5f, fbm(u * t.wander_scale, float(i) * 4.7f, seed + 5, 2));
        const float n = t.wander * fbm(u * t.wander_scale, float(i) * 7.3f, seed, 3) +
                        t.ragged * fbm(u * t.ragged_scale, float(i) * 7.3f, seed + 3, 2) +
                        t.lobes * deep * std::sqrt(sc * sc + 0.01f);
        out.line[i + 1] = base - t.rise[i] * scale + gap * n;
        // Crisp in some stretches of a lip, lost in others, and lit in stretches along it. The
        // lowest lips, where they face the break, are drawn crisp most often.
        const float gap_pull = i < t.crisp_tiers ? t.toward_gap * smooth(0.0f, t.until, u) : 0.0f;
        out.blur[i] =
            lerp(t.crisp, t.blur,
                 smooth(-0.2f, 0.4f,
                        fbm(u * 2 * t.whole_scale, float(i) * 3.1f, seed + 2, 2) - gap_pull));
        const float whole = fbm(u * t.whole_scale, float(i + 1) * 5.1f, seed + 1, 2);
        out.whole[i] = lerp(0.25f, 1.0f, smooth(-0.3f, 0.3f, whole));
        out.roll[i] = t.roll_wander * fbm(u * t.roll_scale, float(i) * 6.1f, seed + 13, 2);
    }
    return out;
}

// The shelf's tiers over a point of the deck: how deep it lies in the shadow under a tier's
// overhang, and how much light a tier's lip catches there.
struct TierLight {
    float shade, lip;
    float mass;   // how far into the mass above the top tier
    float churn;  // how much the tiers' churning shows: most low in each, near its lip
    float under;  // how much a lip turns under there, away from the open sky below
    float roll_dark, roll_lit;  // the shadow under a smaller roll's lip, and the light on it
};

// A smaller roll's lip in band k of a tier, at the point `s` rolls up it: the shadow hanging
// under the lip and the light on the roll's underside just above it. Each lip hangs in small
// lobes of its own, and is drawn in stretches, crisply in some, lost in others.
struct RollLip {
    float dark, lit;
};

RollLip roll_lip(const Tiers& t, std::size_t k, float shift, float band, float u, float h) {
    const float s = h * t.roll_count + shift, n = std::round(s);
    // The tier's own lip and the one above it are drawn already: only the lips between them.
    const float at = (n - shift) / t.roll_count;
    const float roll_px = band * SCREEN_H / t.roll_count;
    const float inner = smooth(0.12f, 0.25f, at) * (1 - smooth(0.8f, 0.92f, at)) *
                        smooth(t.roll_least_px, t.roll_most_px, roll_px);
    if (inner <= 0) return {0, 0};
    const float seed = float(t.seed), id = n * 3.7f + float(k) * 11.3f;
    const float whole = smooth(-0.3f, 0.2f, fbm(u * t.roll_whole_scale, id, seed + 15, 2));
    if (whole <= 0) return {0, 0};
    const float lobe = fbm(u * t.roll_lobe_scale, id, seed + 14, 2);
    // Pixels above the lip, which hangs lower in its lobes.
    const float x = (s - n + t.roll_lobes * std::sqrt(lobe * lobe + 0.01f)) * roll_px;
    const float e = t.roll_soft_px * lerp(t.roll_lost, 1.0f, whole);
    const float over = smooth(-e, e, x);
    const float w = inner * whole;
    return {w * (1 - over) * smooth(-t.roll_shadow_px, 0.0f, x),
            w * over * (1 - smooth(0.0f, t.roll_lit_px, x))};
}

TierLight tiers_at(const Tiers& t, const TierLines& l, float u, float v) {
    constexpr std::size_t N = TierLines::N;
    if (l.fade <= 0 || v >= l.line[0]) return {};
    const float soft = t.soft / SCREEN_H;
    // How far above each line the point lies, smoothed over a few pixels.
    std::array<float, N + 1> band{}, above{};
    above[0] = 1;
    for (std::size_t i = 0; i < N; ++i) {
        band[i] = l.line[i] - l.line[i + 1];
        above[i + 1] = smooth(-soft * l.blur[i], soft * l.blur[i], l.line[i + 1] - v);
    }
    // The top band has no tier over it: the mass above is shaded as the top of the last band.
    band[N] = band[N - 1];
    TierLight out{};
    for (std::size_t k = 0; k <= N; ++k) {
        const float in = above[k] - (k < N ? above[k + 1] : 0.0f);
        if (in <= 0) continue;
        const float h = std::max(0.0f, l.line[k] - v) / std::max(band[k], 1e-4f);
        out.shade += in * smooth(0.2f, 1.0f, h);
        if (k == N) out.mass = in * smooth(0.8f, 2.0f, h);
        // The lowest band's churning fades in above the bellies' tops, where they take over.
        if (k < N)
            out.churn += in * (1 - 0.6f * smooth(0.0f, 1.0f, h)) * (k ? 1 : smooth(0.0f, 0.5f, h));
        if (k == 0) continue;
        // Lit broadly across its rounded underside, then fading up into the tier's shadow.
        const float lit = 1 - smooth(t.lip, 2.5f * t.lip, h);
        out.lip += in * lit * l.whole[k - 1];
        out.under += in * (1 - smooth(0.0f, t.turn_reach, h));
        // Within the tier it rolls in smaller rolls, each lipped like the tier itself.
        // The mass above the top tier is plainer: only the first of its rolls is drawn.
        if (h < (k < N ? 1.0f : t.roll_top)) {
            const RollLip r = roll_lip(t, k, l.roll[k - 1], band[k], u, h);
            out.roll_dark += in * r.dark, out.roll_lit += in * r.lit;
        }
    }
    return {out.shade * l.fade, out.lip * l.fade,       out.mass * l.fade,    out.churn * l.fade,
            out.under * l.fade, out.roll_dark * l.fade, out.roll_lit * l.fade};
}

// A deck's colour with the shelf's tiers over it: shadowed under each overhang, lit along each
// lip, cool from the open sky and warmer toward the break.
Col shelf_tiers(const Tiers& t, const TierLines& l, float u, float v, Col c) {
    const TierLight tl = tiers_at(t, l, u, v);
    if (tl.shade <= 0 && tl.lip <= 0) return c;
    const float d = sun_distance(u, v);
    const Col lip_col =
        t.cool + STORM_LIGHT.warm * (t.warm * gauss(d * d / (t.warm_radius * t.warm_radius)));
    // The mass above the shelf is plainer, but hangs in soft broad lumps, their lower sides
    // lit faintly by the open sky and their upper sides in shadow.
    float lump = 0;
    if (tl.mass > 0) {
        const float k = t.lump_scale, x = u * ASPECT * k * t.lump_stretch, seed = float(t.seed);
        // Broad octaves only: finer ones vein the lumps' rims like marble.
        const float f0 = fbm(x, v * k, seed + 5, 2),
                    f1 = fbm(x, (v + t.lump_step) * k, seed + 5, 2);
        lump = std::clamp((f0 - f1) / (t.lump_step * k) * tl.mass, -1.0f, 1.0f);
    }
    // The tiers themselves churn: rounded lumps drawn out along them, parted by creases that
    // are sharp in some stretches and rounded away in others, shaded on their upper sides.
    // Mostly shade: lit lower sides would run as thin pale crescents above each crease.
    if (tl.churn > 0) {
        const float k = t.churn_scale, x = u * ASPECT * k * t.churn_stretch, seed = float(t.seed);
        const float round =
            t.churn_round +
            t.churn_lost * smooth(-0.2f, 0.4f, fbm(u * 6.0f, v * 6.0f, seed + 9, 2));
        const auto lumps = [&](float y) {
            const float n0 = noise(x, y, seed + 7), n1 = noise(2.1f * x + 5.1f, 2.1f * y, seed + 8);
            return std::sqrt(n0 * n0 + round) + 0.4f * std::sqrt(n1 * n1 + round);
        };
        // Measured up from the shelf's base, so that they lean with its tiers.
        const float up = v - l.line[0];
        const float churn = std::clamp(
            (lumps(up * k) - lumps((up + t.churn_step) * k)) / (t.churn_step * k) * tl.churn,
            -1.0f, 1.0f);
        c = c * (1 + t.churn * (churn < 0 ? churn : t.churn_lit * churn));
    }
    c = c * (1 - t.roll_dark * tl.roll_dark);
    return (c * (1 - t.shade * tl.shade) * (1 + t.lump_relief * lump) +
            lip_col * (tl.lip + t.roll_lit * tl.roll_lit) +
            t.cool * (t.lump_lit * std::max(0.0f, lump))) *
           (1 - t.turn * tl.under);
}

// How much of a shaft of rain from the low bellies lies over a point of the sky: thickest
// just under them, drifting across as it falls and widening, thinning out above the horizon.
// `from`: the row where it begins, under the bellies' outline.
float shaft_cover(const LowShaft& s, float from, float u, float v) {
    if (v < from || v > s.bottom) return 0;
    const float fall = (v - from) / (s.bottom - from);
    const float off = (u - s.u - s.slant * (v - from)) * ASPECT;
    const float t = off / (s.width * (1 + s.spread * fall));
    if (t * t > 9) return 0;
    // Heavier and lighter falls run down it, drawn out along it, softly: never a stripe. Finer
    // streaks within them show the rain falling.
    const float falls = 0.6f + 0.4f * fbm(off / s.width * 0.9f, v * 3.0f, float(s.seed), 2);
    const float streaks = 0.5f + 0.5f * fbm(t * s.streaks, v * 2.5f, float(s.seed) + 1, 2);
    const float fade = smooth(0.0f, 0.08f, fall) * (1 - smooth(0.3f, 1.0f, fall));
    return s.opacity * gauss(t * t) * falls * streaks * fade;
}

// The fractus under the shelf's base over a point of the sky: `base`, the bellies' outline
// above its column.
Col fractus_over(const Fractus& f, float base, float u, float v, Col c) {
    // They reach up a little into the bellies' soft outline, so that none floats free of it.
    const float below = v - base + f.inside;
    if (below <= 0 || below >= f.reach || v >= f.lowest) return c;
    const float fade = smooth(f.from, f.whole, u) * (1 - smooth(f.until, f.gone, u)) *
                       (1 - smooth(f.lowest - 0.015f, f.lowest, v));
    if (fade <= 0) return c;
    // Drawn out along the wind, thicker and more of them just under the base, ragged below.
    const float k = f.scale, x = u * ASPECT * k * f.stretch, seed = float(f.seed);
    const float down = below / f.reach;
    const float need = f.thin + f.hang * (down - 0.35f);
    // Torn: the shreds wander up and down along their length and fray at their ends.
    const float along = v - f.follow * (base - f.inside);
    const float y = along * k + f.warp * fbm(x * 2, along * k, seed + 2, 2);
    const float n = fbm(x, y, seed, 4), n_below = fbm(x, y + 0.004f * k, seed, 4);
    // Frayed: finer noise tears their edges into wisps.
    const float fray =
        f.fray > 0 ? f.fray * fbm(x * f.fray_scale, y * f.fray_scale, seed + 3, 3) : 0.0f;
    const float dens = n - need + fray;
    // They thin toward the base, where the bellies' own soft outline takes over, so that it
    // still turns roundly between lobes.
    const float alpha = f.opacity * fade * smooth(0.0f, f.soft, dens) * smooth(0.0f, f.join, down) *
                        (1 - smooth(f.trail, 1.0f, down));
    if (alpha <= 0) return c;
    // Their lower sides, where the shred thins downward, catch the open sky's cool light, in
    // some stretches only.
    const float turned = smooth(0.0f, 0.08f, n - n_below);
    const float some = smooth(0.0f, 0.3f, fbm(u * f.lit_scale, 0.5f, seed + 1, 2));
    // Only ever darker than what lies behind: over the bellies' own dark base they vanish
    // into it instead of laying a pale band along it.
    const Col behind = haze_at(u, v), sky = behind * f.col;
    Col shred = Col{std::min(sky.r, c.r), std::min(sky.g, c.g), std::min(sky.b, c.b)};
    if (f.tip > 0 || f.rim > 0) {
        // Dark where they hang thick from the base, paling toward their thin torn tips.
        const float tip = smooth(0.25f, 1.0f, down) * (1 - 0.5f * smooth(0.0f, 3 * f.soft, dens));
        shred = mix(shred, behind * SCUD_CLEAR, f.tip * tip);
        // The thin sides facing the sun catch its warm light, in some stretches only.
        const float du = LIGHT.u - u, dv = LIGHT.v - v;
        const float len = std::max(std::sqrt(du * du * ASPECT * ASPECT + dv * dv), 1e-4f);
        const float sx = x + du * ASPECT / len * f.rim_step * k * f.stretch,
                    sy = y + dv / len * f.rim_step * k;
        const float facing =
            smooth(0.0f, 0.06f, n - fbm(sx, sy, seed, 4)) * (1 - smooth(0.0f, 2 * f.soft, dens));
        shred = shred + f.rim_col * (f.rim * facing * some);
        shred =
            Col{std::min(shred.r, behind.r * SCUD_CLEAR), std::min(shred.g, behind.g * SCUD_CLEAR),
                std::min(shred.b, behind.b * SCUD_CLEAR)};
    }
    return mix(c, shred + f.lit_col * (f.lit * turned * some), alpha);
}

// The deck's body and its torn shreds together over a point it reaches.
template <typename Slope>
DeckSample deck_over(const Deck& p, float u, float v, const DeckPoint& q, float ze,
                     const DeckForm& m, Slope&& edge_slope, Col behind) {
    const DeckSample body = deck_shade(p, u, v, q, ze, m, edge_slope, behind);
    const DeckSample shred = deck_shreds(p, u, v, q, ze, behind);
    if (shred.alpha <= 0) return body;
    const float a = body.alpha + shred.alpha * (1 - body.alpha);
    return {mix(shred.colour * shred.alpha, body.colour, body.alpha) * (1 / a), a};
}

// A deck over one point of the sky, on its own.
DeckSample deck_at(const Deck& p, float u, float v, Col behind) {
    const float ze = edge_depth(p, u);
    const DeckPoint q = deck_point(p, u, v);
    if (!deck_reaches(p, u, v, q, ze)) return {{}, 0};
    const EdgeColumn ec = edge_column(p, u);
    const DeckForm m = deck_form(p, u, q, ze, ec);
    const auto slope = [&] {
        const float du = 1.0f / SCREEN_W, dv = 1.0f / SCREEN_H;
        const float gx =
            deck_form(p, u + du, deck_point(p, u + du, v), ze, edge_column(p, u + du)).dens -
            m.dens;
        const float gy = deck_form(p, u, deck_point(p, u, v + dv), ze, ec).dens - m.dens;
        return std::sqrt(gx * gx + gy * gy) + 1e-6f;
    };
    return deck_over(p, u, v, q, ze, m, slope, behind);
}

// What a deck's edge is above each screen column, and one past the last: its depth, what
// shapes it there and where its shelf's lips lie.
struct DeckColumns {
    std::vector<float> ze;
    std::vector<EdgeColumn> shape;
    std::vector<TierLines> tiers;
    explicit DeckColumns(const Deck& p) {
        for (int x = 0; x <= W; ++x) {
            ze.push_back(edge_depth(p, u_at(x))), shape.push_back(edge_column(p, u_at(x)));
            tiers.push_back(tier_lines(p.tiers, low_tops(p, ze.back()), u_at(x)));
        }
    }
};

// One row of a deck's forms, kept so that each pixel's slope comes from its neighbours' forms,
// made once for their own pixels, rather than from two more of its own.
struct DeckRow {
    std::vector<DeckPoint> q;
    std::vector<DeckForm> m;
    std::vector<char> reached;

    // Row y, and one pixel past its end.
    void fill(const Deck& p, const DeckColumns& col, int y) {
        q.resize(W + 1), m.resize(W + 1), reached.resize(W + 1);
        const float v = v_at(y);
        for (int x = 0; x <= W; ++x) {
            const float u = u_at(x);
            q[x] = deck_point(p, u, v);
            reached[x] = deck_reaches(p, u, v, q[x], col.ze[x]);
            if (reached[x]) m[x] = deck_form(p, u, q[x], col.ze[x], col.shape[x]);
        }
    }
    // The density at column x; past the deck's reach, made only now.
    float dens(const Deck& p, const DeckColumns& col, int x) const {
        return reached[x] ? m[x].dens : deck_form(p, u_at(x), q[x], col.ze[x], col.shape[x]).dens;
    }
};

template <typename Slope>
DeckSample deck_shade(const Deck& p, float u, float v, const DeckPoint& q, float ze,
                      const DeckForm& m, Slope&& edge_slope, Col behind) {
    const float broken = smooth(p.breakup_from, p.breakup_to, u);
    const float thin = lerp(1.0f, p.breakup, broken);
    // The rim and the lining are measured in pixels from the edge by the steady fall of the
    // deck's depth, not by the turbulence's slope, which flickers from pixel to pixel.
    const float edge_grad = q.fp * thin;
    const float far = smooth(2.5f, p.far_depth, q.Z);
    // In some places along it the edge is thick and crisp, in others it thins and dissolves.
    const float ls = p.lining_scale, seed = float(p.seed);
    const float vary = 0.5f + 0.5f * fbm_filtered(q.LX * ls, q.L * ls, seed + 2, 3, q.lfp * ls);
    // A lobe's torn lip is drawn, not dissolved.
    const float dissolve = lerp(1.0f, p.dissolve, smooth(0.3f, 0.65f, vary) * (1 - m.lobe));
    const float over_cumulus = smooth(p.front_from, p.front_from + 0.06f, u);
    const float front = lerp(1.0f, p.front_soft, over_cumulus);
    // Near the sun, where the low light catches it, some stretches of the edge are drawn crisp
    // and barely torn, the rest left soft: the edge's hardness varies along it.
    const float d = sun_distance(u, v);
    const float rd = d / p.rim_radius, rim_sun = gauss(rd * rd);
    const float kc = p.crisp_scale;
    const float hard =
        rim_sun > 0.1f && over_cumulus < 1
            ? smooth(0.05f, 0.3f,
                     fbm_filtered(q.LX * kc * RIM_PIECES, q.L * kc, seed + 30, 2, q.lfp * kc)) *
                  smooth(0.1f, 0.5f, rim_sun) * (1 - over_cumulus)
            : 0.0f;
    const float crisp = lerp(1.0f, p.crisp, hard);
    const float soft_px = lerp(p.soft_near, p.soft_far, far) * dissolve * front * q.fp * crisp;
    // The edge is smoothed over at least a pixel, from the density's change to the next
    // pixel across and down: no stair steps however steeply the edge runs. Deep inside, far
    // from any edge, that change cannot matter.
    const float grad = m.dens < 3 * std::max(soft_px, p.feather * edge_grad) + DEEP_PX * edge_grad
                           ? edge_slope()
                           : 0;
    const float soft = std::max(soft_px, 0.8f * grad);
    // Within that softness the edge is torn into fine fibres, so it feathers out rather than
    // blurring.
    const float kf = p.feather_scale;
    // Folded noise, its creases rounded: a sharp crease would draw hairlines.
    // They run along the edge's curve, not level, so no steps climb the edge where it slants.
    const float below = v - (LIGHT.horizon - p.altitude / ze);
    const float fold = fbm_filtered(u * ASPECT * kf, below * kf * p.feather_stretch, seed + 12, 3,
                                    kf * p.feather_stretch / SCREEN_H);
    const float fibres = 1 - std::sqrt(fold * fold + 0.02f);
    // Measured by the steady fall of the deck's depth: the density's own slope flickers.
    const float tear_px = p.feather * edge_grad * crisp;
    // Up in the bays, behind the lobes, the edge is lost in softness rather than drawn.
    const float bay = smooth(0.0f, p.film_reach + p.film_below, -m.beyond * thin);
    // The lining glints in short pieces with long gaps between; in the gaps, near the sun, the
    // edge is lost into soft veil rather than cut clean, so no even hem outlines the break.
    const float ld = d / p.lining_radius,
                lining_sun = gauss(ld * ld) * (1 - smooth(1.4f, 1.8f, ld));
    const float kgl = p.glint_scale;
    // Nearest the sun the glints crowd into an almost whole gold lining.
    const float glint_at =
        p.glint_level - 0.45f * (1 - smooth(p.glint_near, 1.25f * p.glint_near, d));
    const float glint = lining_sun > 0
                            ? smooth(glint_at, glint_at + 0.35f,
                                     fbm_filtered(u * ASPECT * kgl, v * GLINT_ACROSS * kgl,
                                                  seed + 41, 3, kgl / SCREEN_H))
                            : 0.0f;
    const float lost = lerp(1.0f, p.glint_lost,
                            (1 - glint) * smooth(0.05f, 0.4f, lining_sun) * (1 - over_cumulus));
    const float fsoft =
        std::max(soft, p.feather_soft * tear_px) * lerp(1.0f, p.bay_soft, bay) * lost;
    // Where a bay reaches up into it a thin film of cloud remains, no hole to the clear sky.
    // Deeper in, it is whole. How far out it thins varies along the edge with the edge's own
    // softness, so that its fading does not draw the edge's outline again lower down.
    // Over the cumulus the deck only thins away: a film there would grey it.
    const float film_out = p.film_below * lerp(1 - p.film_vary, 1 + p.film_vary, vary);
    // The film is torn along the same fibres as the edge, so it thins in wisps toward the
    // gap rather than lying as one smooth pale lobe.
    const float film = std::max({lerp(p.film, p.film_far, broken) * (1 - over_cumulus) *
                                     smooth(-film_out, p.film_reach, -m.beyond * thin) *
                                     lerp(p.film_torn, 1.0f, fibres),
                                 smooth(p.film_whole, 2 * p.film_whole, -m.beyond),
                                 smooth(p.film_px, 2 * p.film_px, -m.beyond / q.fp)});
    const float solid = smooth(-fsoft, fsoft, m.dens + tear_px * (fibres - 0.55f)) * (1 - m.wisp);
    // Far off, low over the horizon, perspective would squeeze the deck into thin rows: there
    // it ends instead in soft, heavy bellies drawn on the screen, hazed by the rain beneath.
    const float low =
        smooth(p.low_from, p.low_to, q.Z) * (1 - smooth(p.low_until - 0.1f, p.low_until, u));
    const float top = low_tops(p, ze);
    const float drop = low > 0 ? low_bellies(p, u) : 0;
    const float into = v - top - drop;  // > 0 below the bellies
    // Their outline is lost in some stretches and drawn crisply in others, most often nearer
    // the break, where the light catches it.
    const float low_crisp = low > 0 ? low_crispness(p, u) : 0;
    const float low_soft = p.low_soft * lerp(1.0f, p.low_crisp, low_crisp);
    const float low_solid = 1 - smooth(-low_soft, low_soft, into);
    const float trail =
        p.rain_trail * smooth(-low_soft, 0.0f, into) * (1 - smooth(0.0f, p.rain_reach, into));
    const float low_alpha = std::max(low_solid, trail);
    const float alpha = lerp(std::max(film, solid), low_alpha, low);
    // The rim and lining belong to the cloud's own edge, not to the film between its lobes.
    const float own_edge = solid * (1 - low) / std::max(alpha, 1e-6f);
    if (alpha <= 0) return {{}, 0};
    // The underside's lumps: the sides turned away from the eye face the break and the lit
    // land beyond, the sides turned toward it face the shadowed land beneath.
    // The fine lumps and mottling fade where perspective would squeeze them into streaks; there
    // their slope is not needed.
    const float fine = unsqueezed(p, q);
    const float kl = p.lump_scale;
    const float fz = fine > 0 ? fbm_filtered(q.X * kl * p.lump_stretch, (q.Z + LUMP_STEP) * kl,
                                             seed + 1, 4, TEXTURE_PX * q.fp * kl)
                              : 0.0f;
    // Far out to the sides perspective draws their slopes out toward the vanishing point into
    // diagonal streaks: there they are modelled more gently.
    const float side = lerp(1.0f, p.lump_side, smooth(0.6f, 1.1f, std::abs(q.X / q.Z)));
    const float slope = fine > 0 ? (2 * std::sqrt(fz * fz + 0.05f) - 0.6f - m.h) /
                                       (LUMP_STEP * kl) * p.lump_relief * side
                                 : 0.0f;
    // Heavy bellies hanging from the base, large overhead and shrinking with distance: dark and
    // thick in their middles, their sides turned to the break (the lower ones on screen, and
    // those toward the sun) catching its light. In broad patches they melt into soft cloud.
    const Dome& bl = m.shown;
    const float lost_n = fbm_filtered(q.LX * 0.45f, q.L * 0.6f, seed + 6, 2, q.lfp * 0.6f);
    // Where the low bellies take over, the squeezed modelling of the deck above fades first.
    const float model = (1 - p.lost * smooth(-0.15f, 0.3f, lost_n)) * (1 - low);
    const float sun_side = -q.X / std::sqrt(q.X * q.X + 1);
    const float bh = bl.h * model;
    // Over the cumulus the deck is a roof seen past its crown: lit bellies there would float
    // as pale ovals over it.
    const float b_lit =
        clamp01(p.billow_relief * (bl.sz + 0.6f * bl.sx * sun_side)) * model * (1 - over_cumulus);
    const float b_dark = clamp01(-p.billow_relief * bl.sz) * model;
    // The smaller pouches on them, modelled the same way but more gently.
    const float p_lit = clamp01(m.dome.sz + 0.6f * m.dome.sx * sun_side) * (1 - low);
    const float p_dark = clamp01(-m.dome.sz) * (1 - low);
    // The rolls, formed only a little inside the edge, their far sides lit most where the
    // storm faces the break.
    const float formed = smooth(0.0f, p.rolls.inside, -m.beyond) * (1 - low);
    const RollLight rl = formed > 0 ? rolls_at(p.rolls, q) : RollLight{0, 0};
    const float r_lit = p.rolls.lit * rl.lit * formed * lerp(0.3f, 1.0f, gauss(d * d / 0.5f)) *
                        smooth(0.0f, 0.12f, v);
    const float r_core = p.rolls.dark * rl.core * formed;
    const float toward_break =
        clamp01(0.1f * fine * -slope + 0.45f * p_lit + 0.15f * m.pouch + 0.9f * b_lit + r_lit);
    const float toward_eye = clamp01(0.1f * fine * slope + 0.4f * p_dark + 0.8f * b_dark + r_core);
    const StormLight& L = STORM_LIGHT;
    // Fine turbulence mottles it, down to a few pixels.
    // Laid on the screen rather than the deck's plane, so perspective cannot comb it.
    const float kg = p.grain_scale;
    const float grain =
        fbm_filtered(u * ASPECT * kg, v * kg, seed + 3, 3, TEXTURE_PX * kg / SCREEN_H);
    // Big masses: the deck thicker and darker in some places than others.
    const float mass = fbm_filtered(q.LX * 0.35f, q.L * 0.5f, seed + 4, 3, q.lfp * 0.5f);
    Col c = mix(p.near, p.far, far) * (0.92f + 0.1f * fine * m.h) * (1 - 0.45f * toward_eye) *
            (1 + p.grain * grain) * (1 + p.masses * mass) * (1 - p.belly_dark * bh) * (1 - r_core) *
            (1 + 0.5f * toward_break + 1.5f * r_lit);
    c = top_of_storm(c, v);
    // The lit land's warm light, strongest near the edge and under the sun.
    const float near_sun = gauss(d * d / (L.reach_radius * L.reach_radius));
    const float reach = lerp(L.reach_floor, 1, near_sun);
    // It fades toward the top of the sky: the storm overhead stays dark. And it lies a little
    // inside the edge: a thick edge darkens right up to the sky.
    const float inside = 0.55f + 0.45f * smooth(0.0f, p.edge_dark * q.fp, -m.beyond * thin);
    const float glow =
        std::exp(-std::max(0.0f, -m.beyond) / p.glow_depth) * smooth(0.0f, 0.13f, v) * inside;
    // Deep in the deck only the bellies' sides turned to the break keep a faint warm light.
    const float lit = toward_break * std::sqrt(toward_break);
    // The lobes nearest the break, their sides turned to it, glow with its warm light.
    const float facing = gauss(d * d / (p.under_radius * p.under_radius));
    c = c +
        L.warm * (p.bounce * reach * glow * (p.glow_base + 1.6f * lit) +
                  p.under_glow * facing * glow * glow * lit + p.sun_warmth * near_sun * near_sun +
                  p.roll_warm * r_lit * reach * glow + p.underlight * (0.2f + toward_break) +
                  p.belly_warm * reach * b_lit * smooth(0.0f, 0.2f, v) * (1 - glow));
    // Overhead, far from the break's warm light, the bellies' sides turned to the open sky
    // beyond take a little of its cool light, so their round forms still read in the dark.
    c = c + p.sky_fill * (b_lit * (1 - glow));
    // The rolls' lower lips catch it too, far from the break, so each reads as a rolled shape
    // over the dark field rather than melting into it.
    c = c + p.sky_fill * (p.rolls.lip * rl.lit * formed);
    // Near the sun the edge glows warm where the low light skims it, wider and brighter in
    // some places than others; thin places, torn wisps and the edge between pouches and
    // lumps let the sun through as a broken silver-gold lining.
    // The rim is brightest and most broken nearest the sun, torn into pieces along the edge,
    // and lost farther off.
    const float rim_px = lerp(p.rim_px * 0.4f, p.rim_px * RIM_WIDEST, vary);
    // It is brightest where the cloud is just whole, not in the soft margin outside it: there
    // it would light the sky's side of the cut, and the gap would read as a pale cloud's top.
    // Toward the cumulus the deck's edge is only a soft thinning, with no cut to light.
    const float whole = m.dens - soft * (1 - smooth(p.front_from - 0.04f, p.front_from, u));
    const float rim = std::exp(-std::max(0.0f, whole) / (rim_px * edge_grad));
    const float kt = p.rim_tear;
    const float tear = smooth(
        -0.05f, 0.3f, fbm_filtered(q.LX * kt * RIM_PIECES, q.L * kt, seed + 8, 3, q.lfp * kt));
    // Where it would flare brightest it saturates softly, so no hot spot burns like a flame.
    // Over the cumulus the deck's edge is a roof's soft underside, turned from the sun.
    // The lobes' lips catch a faint warm rim farther from the sun than the rest of the edge.
    const float ll = d / p.lip_radius;
    const float lit_from = std::max(rim_sun, p.lip_rim * m.lobe * gauss(ll * ll));
    const float rim_glow =
        p.rim * rim * vary * lerp(0.1f, 1.0f, tear) * lit_from * own_edge * (1 - over_cumulus);
    c = c + mix(L.warm, L.lining_col, 0.3f * rim) * (rim_glow / (1 + rim_glow / p.rim_peak));
    // The sun through the cloud's own thin edge: a silver-gold lining in its outer pixels,
    // widest and hottest nearest the sun, narrowing and cooling to a dim silver with distance,
    // broken into pieces along the edge and lost where the edge turns away from the sun.
    // Both end a little way off, so that the edge's facing need only be found where they are.
    const float width =
        p.lining_px * lerp(p.lining_narrow, 1.0f, lining_sun) * lerp(0.8f, 2.0f, vary) * edge_grad;
    const float through = std::max(0.0f, m.dens) / width;
    const float trans = std::exp(-through) * (1 - smooth(1.5f, 2.5f, through));
    // It lies in the cloud, not in the soft margin beside it, or it reads as a pale halo.
    const float inside_edge = smooth(-p.lining_margin * fsoft, fsoft, m.dens) * (1 - m.wisp);
    const float pieces = smooth(p.lining_gaps - 0.3f, p.lining_gaps + 0.3f, vary);
    // The sun shines through the lobes hanging out into the gap, not round the tops of the bays
    // between them: a lined bay would round over like the lit top of a paler cloud.
    const float up_bay = 1 - smooth(0.0f, p.lobe_lined, m.beyond * thin);
    const float shine = p.lining * lining_sun * trans * inside_edge * (1 - over_cumulus) *
                        (1 - low) * glint * lerp(0.7f, 1.2f, tear * pieces) *
                        lerp(1.0f, p.lining_bays, up_bay);
    if (shine > 0) {
        // Whether the edge faces the sun: how much the density falls a few pixels toward it,
        // against its steady fall straight out of the deck. The turbulence's slope from pixel
        // to pixel flickers, and would draw hairlines.
        const float tx = (LIGHT.u - u) * ASPECT, ty = LIGHT.v - v;
        const float step = LINING_FACING_PX / (SCREEN_H * std::sqrt(tx * tx + ty * ty) + 1e-6f);
        const float us = u + tx * step / ASPECT, vs = v + ty * step;
        const float ahead =
            deck_form(p, us, deck_point(p, us, vs), edge_depth(p, us), edge_column(p, us)).dens;
        const float facing = (m.dens - ahead) / (LINING_FACING_PX * edge_grad);
        const float lit = shine * lerp(p.lining_turned, 1.0f, smooth(-0.2f, 0.6f, facing));
        const Col tint = mix(mix(p.lining_cool, L.lining_col, lining_sun), p.lining_gold,
                             smooth(0.55f, 0.95f, lining_sun));
        c = c + tint * (lit / (1 + lit / p.lining_peak));
    }
    // The thin torn fringe is lit through from behind: it takes the glowing sky's colour, and
    // near the sun it is a little brighter than the sky.
    const float fringe = 1 - alpha;
    // Over the cumulus what lies behind it is cloud, not the glowing sky.
    c = mix(c, behind * lerp(p.fringe_tone, p.fringe_lit, rim_sun),
            p.fringe_glow * fringe * (1 - p.front_clear * over_cumulus));
    const float haze = 1 - std::exp(-std::max(0.0f, q.Z - 2.5f) / p.haze_depth);
    c = mix(c, haze_at(u, v), haze);
    if (low <= 0) return {c, alpha};
    // The low bellies: darkest where they hang lowest, broadly mottled, greyed toward the
    // rain's colour as they near the horizon and in the rain trailing beneath them.
    const float km = p.low_mottle_scale;
    const float mottle =
        fbm_filtered(u * ASPECT * km * 0.5f, v * km, seed + 21, 3, km * TEXTURE_PX / SCREEN_H);
    // Each belly is darkest low in its middle, the creases between them lighter.
    const float hung = smooth(0.0f, p.low_hang, drop) * smooth(0.0f, drop + p.low_soft, v - top);
    Col lc = p.low_col * (1 - p.low_shade * hung) * (1 + p.low_mottle * mottle);
    // Their undersides are lit warm just above the outline where they turn toward the break:
    // on the flanks sloping up toward the sun, and most near it; crisp stretches catch more.
    // The slope is taken over a wide step, so that the light fades out toward a crease
    // between two bellies rather than stopping short at it.
    const float rise = (low_bellies(p, u - LOW_SLOPE_STEP) - low_bellies(p, u + LOW_SLOPE_STEP)) /
                       (2 * LOW_SLOPE_STEP);
    // Only their low undersides are lit: where two bellies meet in a crease high up, no light
    // runs up it.
    const float deepest = low_deepest(p, u);
    const float turned = lerp(0.35f, 1.0f, smooth(-0.1f, 0.3f, rise)) *
                         lerp(0.5f, 1.0f, smooth(0.0f, p.low_until - 0.1f, u)) *
                         smooth(0.25f, 0.6f, (v - top) / deepest);
    // In a band just inside the outline, with no long tail up into the belly: its flanks meet
    // the next belly in a crease, where the light ends, and that must not climb into the deck.
    const float band = (into + 0.4f * p.low_lit_reach) / p.low_lit_reach;
    const float under = gauss(band * band) * low_solid;
    lc = mix(lc, haze_at(u, v), haze);
    const float rain = p.low_rain * smooth(-0.08f, 0.02f, into) + (1 - low_solid);
    lc = mix(lc, haze_at(u, v) * p.rain_col, std::min(1.0f, rain));
    // Along their base, just inside the outline, they darken into one defined dark edge, the
    // rain's haze notwithstanding.
    lc = lc * (1 - p.low_base_dark * smooth(-p.low_base_reach, -0.2f * p.low_base_reach, into) *
                       low_solid);
    lc = lc + L.warm * (p.low_lit * turned * under * lerp(0.6f, 1.4f, low_crisp));
    // Its colour takes over sooner than its coverage, so no streak of the deck above lingers.
    return {mix(c, lc, smooth(0.0f, 0.6f, low)), alpha};
}

}  // namespace

namespace {

// 1 just under the storm's ragged base, where the rain leaves it, fading below.
float under_base(const RainCurtain& r, float u, float v) {
    const CloudMass& m = STORM[0];
    return smooth(m.base_from, m.base_from + 0.08f, u) *
           (1 - smooth(0.0f, r.base_reach, v - underside(m, u)));
}

// The rain at a point: a soft veil under the storm's base, leaning with the wind, heavier in
// broad curtains and a few denser shafts, thinning out as it falls.
float rain_at(const RainCurtain& r, float u, float v) {
    // Across the slant: w stays the same down each streak, and the sides lean with it too,
    // frayed so that no straight edge shows.
    const float w = u * ASPECT - (v - r.top) * r.slant;
    const float ws = w / ASPECT;
    const float ragged = r.side_rag * fbm(w * r.side_rag_scale, v * 2.0f, 79, 3);
    const float sides = smooth(r.u0, r.u0 + r.side_fade, ws + ragged) *
                        (1 - smooth(r.u1 - r.side_fade, r.u1, ws + ragged));
    if (sides <= 0) return 0;
    const CloudMass& m = STORM[0];
    const float flat = smooth(m.base_from, m.base_from + 0.08f, u);
    const float top = std::max(r.top, underside(m, u) - r.hang - r.base_hang * flat);
    const float fall = (v - top) / (r.bottom - top);
    if (fall <= 0 || fall >= 1) return 0;
    const float fade = smooth(0.0f, 0.2f, fall) * (1 - smooth(r.fade_from, 1.0f, fall));
    const float k = r.curtain_scale;
    const float curtains = smooth(-0.3f, 0.5f, fbm(w * k, v * k * 0.25f, 73, 3));
    const float ks = r.shaft_scale;
    const float ridge = 1 - std::abs(fbm(w * ks, v * r.shaft_along, 71, 2));
    // The shafts come and go in density along the curtain, each streaked down its length.
    const float bands = 1 + r.bands * fbm(w * r.bands_scale, 3.3f, 75, 2);
    const float streaks =
        1 - r.streaks * smooth(-0.2f, 0.6f, fbm(w * r.streak_scale, v * 1.5f, 77, 2));
    const float shafts = smooth(1 - r.shaft_width, 1.0f, ridge) * std::max(0.0f, bands) * streaks;
    // Heaviest where it leaves the base, thinning as it falls.
    const float heavy = 1 + r.near_base * under_base(r, u, v);
    // Thick rain closes over slowly, so its shafts still show where it is heaviest.
    return r.opacity * sides * fade *
           (1 - std::exp(-heavy * (r.veil + r.curtains * curtains + r.shafts * shafts)));
}

// How much of the scud covers a point, and its colour there over what lies behind.
Col scud_over(const Scud& p, float u, float v, Col behind) {
    const float X = u * ASPECT, ca = std::cos(p.lean), sa = std::sin(p.lean);
    const float along = X * ca + v * sa, across = -X * sa + v * ca;
    const float n = fbm(along * p.scale / p.stretch, across * p.scale, float(p.seed), 4);
    const float body = smooth(p.u0, p.u1, u) * smooth(p.v0, p.v0 + p.fade, v) *
                       (1 - smooth(p.v1 - p.fade, p.v1, v));
    const float a = p.opacity * smooth(0.35f, 0.85f, body + p.tatter * n);
    if (a <= 0) return behind;
    const float thin = 1 - smooth(0.35f, 0.85f, body);
    const Col c =
        mix(p.colour, sky_behind(u, v), p.sky * thin) + p.lit * smooth(p.lit_from, p.v1, v);
    return mix(behind, c, a);
}

// One head of the crown: its middle, half-width and height, in screen heights.
struct Head {
    float x, r, h;
};

// A chain of heads along the crown, neighbours always overlapping, so that the outline dips
// between them in a cusp, never down to the line of their feet.
std::vector<Head> head_chain(const Crown& c, Rng& rng, const std::function<Head()>& size) {
    std::vector<Head> out;
    Head h = size();
    for (float x = c.u0 * ASPECT - h.r; x < c.u1 * ASPECT + h.r;) {
        out.push_back({x, h.r, h.h});
        const Head next = size();
        x += (h.r + next.r) * rng.uniform(0.45f, 0.72f);
        h = next;
    }
    return out;
}

// The crown's big heads, and the smaller lobes that ride on their outline.
struct Heads {
    std::vector<Head> big, small;
};

Heads make_heads(const Crown& c) {
    Rng rng(c.seed);
    Heads out;
    out.big = head_chain(c, rng, [&] {
        const float grow = rng.chance(c.big) ? c.tower : 1.0f, t = rng.uniform();
        const float r = lerp(c.width_min, c.width_max, t * t) * grow;
        const float rise = lerp(c.rise_min, c.rise_max, rng.uniform()) * grow * grow;
        // No head stands taller than it is wide: it would come to a point.
        return Head{0, r, std::min(c.roundest * r, rise)};
    });
    // Groups of heads rise together toward a few high towers and sink between them, so the
    // crown's top never runs level.
    for (Head& h : out.big)
        h.h = std::min(c.roundest * h.r,
                       h.h * (1 + c.swell * fbm(h.x * c.swell_scale, 1.3f, float(c.seed) + 2, 2)));
    out.small = head_chain(c, rng, [&] {
        const float r = lerp(c.lobe_min, c.lobe_max, rng.uniform());
        return Head{0, r, r * c.lobe_rise * rng.uniform(0.6f, 1.0f)};
    });
    return out;
}

// The highest of a chain of rounded heads at X, screen heights.
float chain_rise(const std::vector<Head>& heads, float X) {
    float rise = 0;
    for (const Head& h : heads) {
        const float d = (X - h.x) / h.r;
        if (d * d < 1) rise = std::max(rise, h.h * std::sqrt(1 - d * d));
    }
    return rise;
}

// The crown's outline at u: the row above which the deck shows, screen fraction.
float crown_top(const Crown& c, const Heads& heads, float u) {
    const float X = u * ASPECT;
    const float rise = chain_rise(heads.big, X) + chain_rise(heads.small, X);
    const float ends = smooth(c.u0, c.u0 + c.fade, u) * (1 - smooth(c.u1 - c.fade, c.u1, u));
    return deck_edge(DECKS.back(), u) + c.line - ends * rise;
}

struct CrownPoint {
    float cover;   // 1 inside the heads, where the cumulus stands in front of the deck
    float rim;     // the sun's light along the outline
    float shade;   // the heads' sides turned from the sun darker
    float away;    // and how far turned from it, for their cooler hue
    float lining;  // the cool lining along the outline on the sides turned away
};

CrownPoint crown_at(const Crown& c, const Heads& heads, float u, float v) {
    const float X = u * ASPECT;
    const float top = crown_top(c, heads, u);
    const float fs = c.fray_scale;
    const float fray = c.fray * fbm(X * fs, v * fs * 0.7f, float(c.seed) + 1, 3);
    // How far inside the outline, in pixels.
    const float in = (v - top + fray) * SCREEN_H;
    // The outline is crisp in some stretches and lost in the dark of the deck in others.
    const float lost = smooth(-0.2f, 0.5f, fbm(X * c.lost_scale, 2.9f, float(c.seed) + 3, 2));
    const float soft = c.soft * lerp(1.0f, c.lost, lost);
    if (in < -soft) return {};
    const float sx = (LIGHT.u - u) * ASPECT, sy = LIGHT.v - v;
    const float sd = std::sqrt(sx * sx + sy * sy) + 1e-4f;
    const float near = std::exp(-std::max(0.0f, in) / c.rim_px);
    // Each big head is rounded like half an egg standing on the line of its feet; where they
    // overlap the highest takes over smoothly.
    const float foot = deck_edge(DECKS.back(), u) + c.line;
    float w0 = 1e-6f, nx = 0, ny = 0;
    for (const Head& h : heads.big) {
        const float ex = (X - h.x) / h.r, ey = (foot - v) / h.h;
        const float q = ex * ex + ey * ey;
        if (q >= 1 || ey <= 0) continue;
        // Fading to nothing at its rim, so that no line shows where it begins to count.
        const float w = std::exp(h.h * std::sqrt(1 - q) / c.blend) * smooth(0.0f, 0.3f, 1 - q);
        w0 += w, nx += w * ex, ny -= w * ey;
    }
    const float turned =
        clamp01(0.5f + 0.5f * std::min(1.0f, w0) * (nx * sx + ny * sy) / (w0 * sd));
    // Down toward their feet the heads merge into the body and their roundness fades.
    const float round =
        smooth(-c.soft, c.model_px, in) * smooth(-0.3f * c.foot_fade, c.foot_fade, foot - v);
    const float away = round * (1 - turned);
    // Where the heads have faded out toward the crown's ends its outline is only the line of
    // their feet: no rim is drawn along it.
    const float ends = smooth(c.u0, c.u0 + c.fade, u) * (1 - smooth(c.u1 - c.fade, c.u1, u));
    const float edge = near * ends;
    // Under the deck with the sun low, only the sides turned well toward it catch its rim;
    // the tops facing up and away stay dull.
    const float sunlit = smooth(c.rim_from, c.rim_to, turned);
    return {smooth(-soft, soft, in), edge * sunlit * (c.rim * sunlit + c.lining),
            1 - c.away_dark * away, away, edge * (1 - turned) * c.lining};
}

// What the nearest mass laid at a pixel, kept to be laid again over the deck.
struct Laid {
    float alpha = 0, edge = 0, soft = 0;
    Col colour{0, 0, 0};
};

// The box of pixels over which the crown's heads may stand: rows v0 to v1, columns of its width.
struct CrownBox {
    float v0, v1;
    int x0, x1, y0, y1;
    CrownBox(const Crown& k, float top, float bottom)
        : v0(top),
          v1(bottom),
          x0(std::clamp(int(std::floor(x_at(k.u0))), 0, W)),
          x1(std::clamp(int(std::ceil(x_at(k.u1))) + 1, 0, W)),
          y0(std::clamp(int(std::floor(y_at(top))), 0, H)),
          y1(std::clamp(int(std::ceil(y_at(bottom))), 0, H)) {}
    bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    std::size_t index(int x, int y) const {
        return std::size_t(y - y0) * std::size_t(x1 - x0) + std::size_t(x - x0);
    }
    std::size_t size() const { return std::size_t(std::max(0, y1 - y0)) * std::max(0, x1 - x0); }
};

}  // namespace

void paint_storm(Canvas& cv) {
    // The rain curtain, behind the wing that it falls from.
    const RainCurtain& r = RAIN;
    paint_rows(cv, r.top, r.bottom, [&](int x, int y, Col c) {
        const float u = u_at(x), v = v_at(y);
        const float a = rain_at(r, u, v);
        if (a <= 0) return c;
        // Just under the base the rain is dark with the cloud it falls from.
        const Col rain =
            mix(mix(r.colour, haze_at(u, v), 0.12f), r.base_colour, under_base(r, u, v));
        return mix(c, rain, a);
    });
    // The scud between the cumulus and the deck, behind both.
    const Scud& sc = SCUD;
    paint_rows(cv, sc.v0, sc.v1, [&](int x, int y, Col c) {
        const float u = u_at(x);
        return u > sc.u0 ? scud_over(sc, u, v_at(y), c) : c;
    });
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
    // Two marches: the light just inside the edges, and the broad light that reaches deep
    // into the flank turned to the sun.
    const StormLight& L = STORM_LIGHT;
    std::vector<float> light(std::size_t(gw) * gh), flank(light.size());
    parallel_rows(0, gh, [&](int a, int b) {
        for (int j = a; j < b; ++j)
            for (int i = 0; i < gw; ++i) {
                const float u = u_at(i * L.grid), v = v_at(j * L.grid);
                light[std::size_t(j) * gw + i] =
                    transmittance(masses, u, v, L.march_steps, L.march_step, L.march_absorb);
                flank[std::size_t(j) * gw + i] =
                    transmittance(masses, u, v, L.flank_steps, L.flank_step, L.flank_absorb);
            }
    });
    // Softened over a few samples: the shadow of a small tuft of cloud would otherwise fall
    // as a dark speck on the mass behind it.
    blur_grid(light, gw, gh, L.blur);
    blur_grid(flank, gw, gh, L.blur);
    // The marches' light at a pixel, interpolated from their grid.
    const auto lerp_grid = [&](const std::vector<float>& g, int x, int y) {
        const float gx = float(x) / L.grid, gy = float(y) / L.grid;
        const int i = std::min(gw - 2, int(gx)), j = std::min(gh - 2, int(gy));
        const float fx = gx - i, fy = gy - j;
        const float* g0 = &g[std::size_t(j) * gw + i];
        const float* g1 = g0 + gw;
        return (g0[0] * (1 - fx) + g0[1] * fx) * (1 - fy) + (g1[0] * (1 - fx) + g1[1] * fx) * fy;
    };
    // The nearest mass's heads rise in front of the deck's edge, where it is laid again over
    // the deck: what it lays there is kept from this pass, over the heads' box of pixels.
    const Crown& k = CROWN;
    const Heads heads = make_heads(k);
    float k0 = 1;
    for (int i = 0; i <= 64; ++i)
        k0 = std::min(k0, crown_top(k, heads, lerp(k.u0, k.u1, i / 64.0f)) - 2 * k.fray);
    const Mass& front = masses.back();
    float deck_low = 0;
    for (const Deck& d : DECKS)
        deck_low = std::max(deck_low, *std::max_element(d.edge.begin(), d.edge.end()));
    const CrownBox box(k, k0, std::min(deck_low + 0.06f, front.lowest()));
    std::vector<Laid> kept(box.size());
    parallel_rows(0, y1, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            for (int x = 0; x < W; ++x) {
                const float u = u_at(x), v = v_at(y);
                const float l = lerp_grid(light, x, y), fl = lerp_grid(flank, x, y);
                // Far to near, each mass over what lies behind it.
                Col& c = cv.at(x, y);
                for (const Mass& m : masses) {
                    if (v > m.lowest(u)) continue;
                    const Mass::Sample s = m.at(u, v);
                    if (s.alpha <= 0) continue;
                    const Col shaded = m.shade(u, v, s, l, fl);
                    c = mix(c, shaded, s.alpha);
                    if (&m == &front && box.holds(x, y))
                        kept[box.index(x, y)] = {s.alpha, s.edge, s.soft, shaded};
                }
            }
        }
    });
    // Soft shafts of rain falling from the decks' low bellies, behind the bellies themselves.
    for (const Deck& p : DECKS) {
        std::array<float, std::tuple_size_v<decltype(p.shafts)>> from{};
        float top = 1, bottom = 0;
        for (std::size_t i = 0; i < from.size(); ++i) {
            from[i] = low_base(p, p.shafts[i].u) - p.low_soft;
            top = std::min(top, from[i]), bottom = std::max(bottom, p.shafts[i].bottom);
        }
        paint_rows(cv, top, bottom, [&](int x, int y, Col c) {
            const float u = u_at(x), v = v_at(y);
            float a = 0;
            for (std::size_t i = 0; i < from.size(); ++i)
                a = 1 - (1 - a) * (1 - shaft_cover(p.shafts[i], from[i], u, v));
            return a > 0 ? mix(c, haze_at(u, v) * p.rain_col * p.shaft_tone, a) : c;
        });
    }
    // The decks overhead, far to near, over the masses: nearer than the cumulus's distant upper
    // body, they hide it, and their edges cross in front of it.
    // Each band of rows keeps the deck's forms for the row it paints and the next, from which
    // the edge's slope at each pixel is found.
    std::vector<DeckColumns> columns;
    for (const Deck& d : DECKS) columns.emplace_back(d);
    // The lowest row each deck covers above each column, where the shreds under its base hang
    // from. The rows are painted in parallel; the deepest is the same in any order.
    std::vector<std::vector<std::atomic<int>>> outline;
    for (std::size_t d = 0; d < DECKS.size(); ++d) {
        outline.emplace_back(std::size_t(W));
        for (auto& o : outline.back()) o.store(-1, std::memory_order_relaxed);
    }
    const int d0 = std::clamp(int(std::floor(y_at(-0.01f))), 0, H);
    const int d1 =
        std::clamp(int(std::ceil(y_at(std::min(LIGHT.horizon, deck_low + 0.06f)))), 0, H);
    parallel_rows(d0, d1, [&](int a, int b) {
        std::array<DeckRow, DECKS.size()> row, next;
        for (std::size_t d = 0; d < DECKS.size(); ++d) next[d].fill(DECKS[d], columns[d], a);
        for (int y = a; y < b; ++y) {
            for (std::size_t d = 0; d < DECKS.size(); ++d) {
                std::swap(row[d], next[d]);
                next[d].fill(DECKS[d], columns[d], y + 1);
            }
            const float v = v_at(y);
            for (int x = 0; x < W; ++x) {
                const float u = u_at(x);
                Col& c = cv.at(x, y);
                for (std::size_t d = 0; d < DECKS.size(); ++d) {
                    const DeckRow& r = row[d];
                    if (!r.reached[x]) continue;
                    const Deck& p = DECKS[d];
                    const auto slope = [&] {
                        const float gx = r.dens(p, columns[d], x + 1) - r.m[x].dens;
                        const float gy = next[d].dens(p, columns[d], x) - r.m[x].dens;
                        return std::sqrt(gx * gx + gy * gy) + 1e-6f;
                    };
                    const DeckSample s =
                        deck_over(p, u, v, r.q[x], columns[d].ze[x], r.m[x], slope, c);
                    if (s.alpha > 0)
                        c = mix(c, shelf_tiers(p.tiers, columns[d].tiers[x], u, v, s.colour),
                                s.alpha);
                    if (s.alpha >= OUTLINE_ALPHA) {
                        std::atomic<int>& o = outline[d][std::size_t(x)];
                        int was = o.load(std::memory_order_relaxed);
                        while (was < y && !o.compare_exchange_weak(was, y)) {
                        }
                    }
                }
            }
        }
    });
    // Torn shreds hanging under the shelf's base, in front of it.
    for (std::size_t d = 0; d < DECKS.size(); ++d) {
        const Deck& p = DECKS[d];
        // Where the low bellies end the deck's own edge is their base, wherever it lies,
        // smoothed along it: a lobe's end would cut them off short.
        std::vector<float> edge(static_cast<std::size_t>(W)), base(edge.size());
        for (int x = 0; x < W; ++x) {
            const int o = outline[d][std::size_t(x)].load(std::memory_order_relaxed);
            base[std::size_t(x)] = low_base(p, u_at(x));
            edge[std::size_t(x)] = o < 0 ? base[std::size_t(x)] : v_at(o);
        }
        blur_grid(edge, W, 1, OUTLINE_BLUR_PX);
        for (int x = 0; x < W; ++x) {
            const float low = smooth(p.low_until - 0.1f, p.low_until, u_at(x));
            base[std::size_t(x)] = lerp(base[std::size_t(x)], edge[std::size_t(x)], low);
        }
        for (const Fractus& f : p.fractus) {
            float top = 1;
            for (int x = 0; x < W; ++x)
                if (u_at(x) > f.from && u_at(x) < f.gone) top = std::min(top, base[std::size_t(x)]);
            paint_rows(cv, top, f.lowest, [&](int x, int y, Col c) {
                const float u = u_at(x);
                return u > f.from && u < f.gone
                           ? fractus_over(f, base[std::size_t(x)], u, v_at(y), c)
                           : c;
            });
        }
    }
    // The nearest mass's heads rise in front of the deck's edge: there it is laid again over
    // the deck, as far as the deck had hidden it.
    paint_rows(cv, box.v0, box.v1, [&](int x, int y, Col c) {
        const float u = u_at(x), v = v_at(y);
        if (u < k.u0 || u > k.u1 || !box.holds(x, y)) return c;
        const CrownPoint p = crown_at(k, heads, u, v);
        if (p.cover <= 0) return c;
        const Laid& s = kept[box.index(x, y)];
        if (s.alpha <= 0) return c;
        // Solid cloud stands wholly in front, even of the deck's faintest fringe, which glows;
        // a thin edge is laid again only as far as the deck had covered it.
        float over = 1;
        if (s.alpha < 1) {
            float hidden = 0;
            for (const Deck& d : DECKS)
                hidden = 1 - (1 - hidden) * (1 - deck_at(d, u, v, c).alpha);
            // Where no deck hides it and the heads' own light has faded out, the mass already
            // painted is what would be laid again.
            const bool plain = p.shade > 0.999f && p.rim + p.lining < 0.002f;
            if (hidden <= 0 && plain) return c;
            over = std::max(smooth(0.0f, 0.03f, hidden), smooth(FRONT_SOLID, 1.0f, s.alpha));
        }
        const float fl = lerp_grid(flank, x, y);
        // The heads' rim and lining lie only where their outline is the cloud's own edge, not
        // where the mass's frayed outline stands beyond them.
        const float at_edge = std::exp(-std::max(0.0f, s.edge - 0.5f * s.soft) / k.rim_px);
        const Col lit = s.colour * p.shade * mix(Col{1, 1, 1}, k.away_tint, p.away) +
                        (k.rim_col * p.rim + k.lining_col * p.lining) * std::sqrt(fl) * at_edge;
        return mix(c, lit, s.alpha * p.cover * over);
    });
}

namespace {

// How much of a wisp layer covers a point of the sky, 0 to 1.
float wisp_cover(const WispLayer& w, float u, float v) {
    const float band =
        smooth(w.top, w.top + 0.05f, v) * (1 - smooth(w.bottom - 0.06f, w.bottom, v));
    if (band <= 0) return 0;
    const float d = sun_distance(u, v);
    const float reach = gauss(d * d / (w.reach * w.reach)) *
                        (w.clear_core > 0 ? smooth(0.6f * w.clear_core, w.clear_core, d) : 1);
    if (reach < 0.01f) return 0;
    const float z = 1.0f / (w.vanishing - v);
    // Right of the sun, where they lie open against the blue beside the storm, they run a
    // little obliquely: each keeps to one depth on a line across that slants down to the right.
    // Toward the sun and on the left they lie level as before.
    const float dx = (u - LIGHT.u) * ASPECT, open = smooth(0.0f, OPEN_WISPS, dx);
    const float slant = 1 + w.converge * open * dx;
    const float lx = dx * z * w.across, lz = z * slant * w.into;
    const float fp = w.into * slant * z * z / SCREEN_H;  // a pixel's height in the plane's units
    const float seed = float(w.seed);
    const float swirl = fbm_filtered(lx * 0.7f, lz * 0.3f, seed, 3, fp * 0.3f);
    // The swirls that bend them also crowd them together in some places and part them in
    // others, so they lie at uneven spacings rather than as the teeth of a comb.
    const float n =
        fbm_filtered(lx + w.warp * swirl, lz + open * w.spacing * swirl, seed + 1, 4, fp);
    // Soft banks follow the pattern's highs, streaks its ridges.
    const float shape = lerp(n + 0.5f, 1 - std::abs(n), w.ridges);
    // Each swells and thins along its length, soft where it swells and tapering out to
    // nothing, so few stay thin and hard for long.
    // Where even its widest swell would not reach, nothing of it is made.
    if (shape <= 1 - w.width * (1 + w.taper)) return 0;
    const float ts = w.taper_scale;
    const float swell =
        clamp01(0.5f + 0.8f * fbm_filtered(lx * ts, lz * 0.3f, seed + 3, 2, fp * 0.3f));
    const float width = w.width * lerp(1 - w.taper, 1 + w.taper, swell);
    const float edge = lerp(w.edge, std::min(1.0f, w.edge + 0.5f), swell);
    const float body = smooth(1 - width, 1 - (1 - edge) * width, shape) *
                       lerp(1.0f, smooth(0.0f, 0.35f, swell), w.taper);
    if (body <= 0) return 0;  // outside this stretch's own width: its gaps are not needed
    const float gaps =
        smooth(w.broken - 0.75f, w.broken - 0.25f,
               0.5f + 0.5f * fbm_filtered(lx * 1.3f, lz * 0.9f, seed + 2, 3, fp * 0.9f));
    return w.opacity * body * gaps * band * reach;
}

}  // namespace

void paint_break_glow(Canvas& cv) {
    paint_rows(cv, -0.01f, SKY_BOTTOM, [&](int x, int y, Col c) {
        const float u = u_at(x), v = v_at(y);
        const float d = sun_distance(u, v);
        for (const WispLayer& w : WISPS) {
            const float a = wisp_cover(w, u, v);
            if (a <= 0) continue;
            // Near the sun lit through, farther off a little duskier than the sky behind.
            const float near = gauss(d * d / (w.shine_radius * w.shine_radius));
            Col shine = c * (1 - w.dusk * (1 - near)) * mix(w.dusk_tint, Col{1, 1, 1}, near) +
                        LIGHT.sun * (w.shine * near);
            shine = {std::min(shine.r, std::max(c.r, WISP_CEILING)),
                     std::min(shine.g, std::max(c.g, WISP_CEILING)),
                     std::min(shine.b, std::max(c.b, WISP_CEILING))};
            c = mix(c, shine, a);
        }
        return c;
    });
}

// One drift of mist over one column: where the crest before it stands, how thick it lies
// there (0 in a gap) and how high it stands over the crest, screen fractions.
struct DriftColumn {
    float crest, stretch, height;
};

// How high a drift's top stands over one column as a share of its rise: it rises in rounded
// heads of their own widths and heights, one to a stretch, the lower ones meeting in dips.
float drift_heads(const Veil& p, const VeilBank& b, float u) {
    const float s = u * b.wave * p.heads;
    const int cell = int(std::floor(s));
    float top = 0;
    for (int i = cell - 1; i <= cell + 1; ++i) {
        Rng rng(std::uint64_t(b.seed) * 7919u + std::uint64_t(i + 4096));
        const float centre = float(i) + rng.uniform(0.2f, 0.8f);
        const float half = rng.uniform(p.head_narrow, p.head_wide);
        const float high = rng.uniform(p.head_low, p.head_high);
        const float t = (s - centre) / half;
        if (std::abs(t) < 1) top += high * high * (1 - t * t) * (1 - t * t);
    }
    // Heads that overlap merge into one wider, softer than a crease between them.
    return p.head_floor + (1 - p.head_floor) * std::sqrt(top);
}

DriftColumn drift_column(const Veil& p, const VeilBank& b, float u) {
    // The crest rolls in long swells with smaller ones on them; the mist's top is lumpy.
    const float crest =
        b.crest + b.roll * (fbm(u * b.wave, 0.5f, b.seed, 3) +
                            p.crest_swells * fbm(u * b.wave * 4, 1.5f, b.seed + 1, 2));
    const float stretch =
        smooth(p.gap_from, p.gap_to, fbm(u * b.patch, 4.5f, b.seed + 4, 2)) *
        (0.55f + 0.45f * smooth(-0.3f, 0.3f, fbm(u * b.patch * 3, 5.5f, b.seed + 6, 2))) *
        (1 - smooth(p.buttes_from, p.buttes_to, u));
    const float lumps = 1 + p.lumps * fbm(u * b.wave * 7, 2.5f, b.seed + 2, 2);
    // Its top stands high in some stretches and lies low in others, each drift its own way,
    // so no two drifts' tops run level together.
    const float rise =
        lerp(p.rise_low, p.rise_high,
             smooth(-0.5f, 0.5f, fbm(u * b.wave * p.rise_wave, 8.5f, b.seed + 8, 2)));
    const float height = b.rise * rise * drift_heads(p, b, u) * lumps;
    return {crest, stretch, height};
}

// How thick one drift of mist lies at screen point (u, v), 0 to its density, and how near the
// point is to its top, where the sun catches it (0 to 1).
struct Mist {
    float density, top;
};

Mist mist_at(const Veil& p, const VeilBank& b, const DriftColumn& d, float u, float v) {
    if (d.stretch <= 0) return {0, 0};
    const float soft = p.crest_soft / SCREEN_H;
    // The crest before the drift hides its foot, or the foot spills over the ground before it.
    float foot;
    if (b.spill > 0) {
        // The foot creeps out over the ground in uneven tongues and thins to nothing, in
        // patches that let the grass show through well before its end.
        const float reach =
            b.spill / SCREEN_H *
            (0.35f +
             0.65f * smooth(-0.5f, 0.5f, fbm(u * ASPECT * p.spill_tongues, v * 40, b.seed + 7, 3)));
        const float out = (v - d.crest) / reach;
        if (out > 1) return {0, 0};
        const float holes =
            smooth(-0.35f, 0.35f,
                   fbm(u * ASPECT * p.spill_holes, v * p.spill_holes * 2.5f, b.seed + 9, 3) + 0.6f -
                       1.4f * clamp01(out));
        foot = (1 - smooth(-0.6f, 1.0f, out)) * (1 + (holes - 1) * smooth(-0.6f, 0.2f, out));
    } else {
        // Some of it lies on over the ground before the crest too, thinning down the slope,
        // so no dark trough runs under each drift's foot.
        const float beyond = std::max(0.0f, v - d.crest) * SCREEN_H / p.under_fall;
        if (beyond > 3) return {0, 0};
        const float hidden = smooth(d.crest - soft, d.crest + soft, v);
        foot = 1 - hidden + hidden * p.under_keep * std::exp(-beyond) * smooth(3.0f, 2.0f, beyond);
    }
    // Over the crest the mist thins upward to its lumpy top.
    const float up = std::max(0.0f, d.crest - v) / d.height;
    // Past this the mist and its lit top are gone however thin the place its top is eaten.
    constexpr float GONE = 1.25f;
    if (up * (1 - 0.5f * p.top_break) > GONE) return {0, 0};
    // Thicker and thinner places within it, rounded like the heads; the thin ones eat into
    // its top, so that breaks into wisps and holes instead of running on as one soft line.
    const float size = p.wisp_size * b.rise;
    const float billow = 0.5f + 0.5f * billows(u * ASPECT / size, v / size, b.seed + 5, 2);
    const float wisps = 1 - p.wisps + p.wisps * billow;
    const float eaten = up * (1 + p.top_break * (0.5f - billow));
    if (eaten > GONE) return {0, 0};
    const float body = foot * (1 - smooth(p.top_from, 1.05f, eaten)) * (1 - p.pooled * clamp01(up));
    const float t = (eaten - 0.8f) / 0.15f;
    return {b.density * d.stretch * body * wisps, d.stretch * foot * gauss(t * t)};
}

// The far mist over one column on the left: where its top stands, how thick it lies there,
// and where the swells it lies over crest, screen fractions.
struct FarMistColumn {
    float top, density, show;  // show: how clearly the swells show through it
    std::array<float, 2> swells;
    Col sky;  // the sky its top melts into
};

FarMistColumn far_mist_column(const FarMist& f, float u) {
    const float top = f.top + f.top_roll * (fbm(u * f.top_wave, 0.5f, f.seed, 3) +
                                            0.4f * fbm(u * f.top_wave * 5, 1.5f, f.seed + 1, 2));
    const float stretch = smooth(-0.25f, 0.25f, fbm(u * f.patch, 2.5f, f.seed + 2, 2));
    const float away = 1 - smooth(f.to_from, f.to, u);
    FarMistColumn out{top,
                      lerp(f.thin, f.thick, stretch) * away,
                      (1 - stretch) * away,
                      {},
                      sky_behind(u, top - f.soft)};
    for (std::size_t i = 0; i < f.swells.size(); ++i)
        out.swells[i] =
            f.swells[i] + f.swell_roll * fbm(u * f.swell_wave, 3.5f + float(i), f.seed + 3, 3);
    return out;
}

// The far mist at screen point (u, v) over what lies there: under a thin stretch the ground
// falls darker just under each swell's crest, so the swells show through; over it all the
// mist takes the colour of the sky its top melts into.
Col far_mist(const FarMist& f, const FarMistColumn& m, float u, float v, float seen, Col c) {
    if (m.show + m.density <= 0 || v < m.top - 2 * f.soft || v > m.top + f.depth) return c;
    float shade = 0;
    for (const float crest : m.swells) {
        const float below = (v - crest) / f.swell_fall;
        if (below > -0.3f && below < 4) shade += smooth(-0.3f, 0.3f, below) * std::exp(-below);
    }
    c = c * (1 - f.swell_dark * m.show * std::min(shade, 1.0f) * seen);
    const float size = 0.01f;
    const float billow = 0.5f + 0.5f * billows(u * ASPECT / size, v / size, f.seed + 5, 2);
    const float a = m.density * (1 - f.wisps + f.wisps * billow) *
                    smooth(m.top - f.soft, m.top + f.soft, v) *
                    (1 - smooth(m.top + 0.2f * f.depth, m.top + f.depth, v)) * seen;
    return mix(c, m.sky, a);
}

void paint_veil(Canvas& cv) {
    const Veil& p = VEIL;
    const RainCurtain& r = RAIN;
    // The drifts change along the land only, so each column's are worked out once.
    std::vector<std::array<DriftColumn, VEIL_BANKS>> drifts(static_cast<std::size_t>(W));
    for (int x = 0; x < W; ++x)
        for (std::size_t i = 0; i < p.banks.size(); ++i)
            drifts[std::size_t(x)][i] = drift_column(p, p.banks[i], u_at(x));
    // So are the thin places in the air, the colour of the air lit from behind, and the veil's
    // densest row, which wanders along the horizon: no ruled line cuts the land at one height.
    std::vector<float> windows(static_cast<std::size_t>(W)), centres(static_cast<std::size_t>(W));
    std::vector<Col> lit_air(static_cast<std::size_t>(W));
    for (int x = 0; x < W; ++x) {
        const float u = u_at(x), side = (u - LIGHT.u) / p.lit_reach;
        centres[std::size_t(x)] = p.centre + p.centre_roll * fbm(u * 6.0f, 9.5f, 87, 2);
        windows[std::size_t(x)] =
            1 - p.window_clear * smooth(0.0f, 0.4f, fbm(u * p.windows, 3.5f, 89, 2));
        lit_air[std::size_t(x)] = sky_behind(u, LIGHT.horizon) *
                                  mix(p.lit_cool, p.lit_warm, gauss(side * side)) * p.lit_gain;
    }
    const FarMist& f = FAR_MIST;
    std::vector<FarMistColumn> far(static_cast<std::size_t>(W));
    for (int x = 0; x < W; ++x) far[std::size_t(x)] = far_mist_column(f, u_at(x));
    paint_rows(cv, p.centre - 3 * p.above, p.banks.back().crest + 0.06f, [&](int x, int y, Col c) {
        const float u = u_at(x), v = v_at(y);
        // The lower part of the rain falls in front of the mesas under the cell and softens
        // them, thinning out before it reaches the ground.
        if (v > r.front_top && v < r.bottom) {
            const float fall = smooth(r.front_top, r.front_top + 0.04f, v) *
                               (1 - smooth(r.bottom - 0.05f, r.bottom, v));
            const float falls = r.front * fall * rain_at(r, u, v);
            if (falls > 0) {
                // Before dark rock it is a thin grey veil and no brighter than a little over it.
                const Col rain = mix(r.colour, haze_at(u, v), p.rain_haze);
                const float over = smooth(0.0f, p.rain_dark_reach, luma(rain) - luma(c));
                c = mix(c, rain, falls * (1 - p.rain_dark_thin * over));
            }
        }
        const float centre = centres[std::size_t(x)];
        const float dv = (v - centre) / (v < centre ? p.above : p.below);
        const float du = (u - LIGHT.u) / p.sun_reach;
        const float sun = gauss(du * du);
        // Banks of different density; thinner in front of the near buttes on the right.
        const float drift =
            1 + p.drift * fbm(u * p.drift_scale * ASPECT, v * p.drift_scale * 6, 83, 3);
        const float near = 1 - p.near_thin * smooth(p.near_from, p.near_from + 0.08f, u);
        const float a = clamp01((p.strength + p.toward_sun * sun) * gauss(dv * dv) * drift * near) *
                        (1 - p.land_thin * land_cut(x, y));
        c = mix(c, p.colour, a) + LIGHT.sun * (p.glow * sun * a);
        // The drifts of mist on the far land, far to near, each over what lies behind it:
        // warm and bright toward the sun, greyer away from it.
        const float dm = (u - LIGHT.u) / p.mist_reach;
        const float lit = gauss(dm * dm);
        const Col mist = mix(p.shade, p.colour, lit);
        // In a few places the air thins and the land's own line shows through it.
        const float window = windows[std::size_t(x)];
        for (std::size_t i = 0; i < p.banks.size(); ++i) {
            const Mist m = mist_at(p, p.banks[i], drifts[std::size_t(x)][i], u, v);
            if (m.density <= 0) continue;
            // A landform standing nearer than the drift's crest hides it.
            const float seen = 1 - land_before(x, y, drifts[std::size_t(x)][i].crest);
            const float k = clamp01(m.density * (0.45f + 0.55f * lit)) * seen * window;
            c = mix(c, mist, k) + LIGHT.sun * (k * lit * (p.mist_glow + p.top_glow * m.top)) +
                mist * (k * p.top_sky * m.top);
        }
        c = far_mist(f, far[std::size_t(x)], u, v, 1 - land_before(x, y, f.lies_at), c);
        // Under the sun's column the mist glows, warm, but not over the rock standing in it.
        const float dc = (u - LIGHT.u) / p.column_reach, dr = (v - p.column_row) / p.column_depth;
        const float air = 1 - land_cut(x, y);
        c = c + LIGHT.sun * p.column_tint *
                    (p.column_glow * gauss(dc * dc) * gauss(dr * dr) * air * air);
        // Nearest, the air over the far land lit from behind: it takes the sky's own light at
        // the horizon, brightest under the sun and cooler and thinner to the sides; it fades
        // down over the land from the veil's densest row, and is thin before the mesas.
        const float side = (u - LIGHT.u) / p.lit_reach;
        const float toward = gauss(side * side);
        const float below = std::max(0.0f, v - centre) / p.lit_depth;
        const float lit_a = lerp(p.lit_side, p.lit_sun, toward) *
                            smooth(-0.002f, 0.010f, v - centre) * gauss(below * below) * window *
                            (1 - land_cut(x, y));
        if (lit_a > 0) c = mix(c, lit_air[std::size_t(x)], lit_a);
        return c;
    });
}

}  // namespace morrowfen::art
