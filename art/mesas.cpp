// The mesas on the horizon: three distance layers of flat-topped rock, each landform a pale
// caprock over banded, fluted cliffs standing on a concave talus apron, lit from the break
// behind them and faded by distance toward the haze.
#include <array>
#include <span>

#include "art/parts.hpp"

namespace morrowfen::art {

namespace {

// One landform: a caprock `half_width` wide on each side of `u`, its top `height` above the
// layer's foot. Widths are in screen widths, heights in screen heights.
struct Landform {
    float u, half_width, height;
    float cliff = 0.55f;    // the part of the height that is sheer cliff; talus below
    float apron = 0.03f;    // how far the talus spreads beyond the cliffs
    float lean = 0.0f;      // the top's tilt, a lower rim at one end
    float notch_at = 0.0f;  // where a notch is cut into the rim, -1 to 1 across the top
    float notch_depth = 0.0f;
    float notch_width = 0.12f;
    float ragged = 0.3f;  // how broken the rim and cliff edges are
};

struct MesaLayer {
    float foot;       // the ground line the landforms stand on
    float roll;       // how far that ground rolls up and down
    float haze;       // the share of haze laid over it: distance
    float dust;       // how high dust rises over the foot
    Col rock;         // the cliffs' colour in full light
    Col cap;          // the caprock
    Col shadow;       // the cliffs facing away from the light
    Col talus;        // the aprons' scree
    Col ground;       // the plain in front of the layer
    float light;      // how strongly the break lights the faces turned to it
    float foothills;  // the height of the low rolling ground along the foot
    float cap_px, strata_px, flute_px, streak_px;  // texture scales, in pixels
    std::uint64_t seed;
    std::span<const Landform> forms;
};

constexpr std::array<Landform, 7> FAR_FORMS{{
    {.u = 0.05f, .half_width = 0.070f, .height = 0.042f, .cliff = 0.5f},
    {.u = 0.22f, .half_width = 0.045f, .height = 0.032f, .lean = 0.004f},
    {.u = 0.300f, .half_width = 0.030f, .height = 0.046f, .cliff = 0.6f, .apron = 0.02f},
    {.u = 0.54f, .half_width = 0.060f, .height = 0.028f, .notch_at = 0.35f, .notch_depth = 0.008f},
    {.u = 0.735f, .half_width = 0.012f, .height = 0.050f, .cliff = 0.65f, .apron = 0.018f},
    {.u = 0.83f, .half_width = 0.060f, .height = 0.043f, .lean = -0.005f},
    {.u = 0.985f, .half_width = 0.050f, .height = 0.035f},
}};

constexpr std::array<Landform, 7> MID_FORMS{{
    {.u = 0.115f, .half_width = 0.055f, .height = 0.069f, .notch_at = -0.3f, .notch_depth = 0.016f},
    {.u = 0.205f, .half_width = 0.010f, .height = 0.083f, .cliff = 0.62f, .apron = 0.022f},
    {.u = 0.300f, .half_width = 0.055f, .height = 0.054f, .lean = 0.007f, .ragged = 0.45f},
    {.u = 0.545f,
     .half_width = 0.050f,
     .height = 0.030f,
     .cliff = 0.45f,
     .apron = 0.03f,
     .ragged = 0.6f},
    {.u = 0.790f,
     .half_width = 0.068f,
     .height = 0.069f,
     .notch_at = 0.45f,
     .notch_depth = 0.022f,
     .notch_width = 0.2f,
     .ragged = 0.5f},
    {.u = 0.735f, .half_width = 0.020f, .height = 0.048f, .cliff = 0.45f},
    {.u = 0.905f, .half_width = 0.045f, .height = 0.075f, .lean = -0.006f},
}};

constexpr std::array<Landform, 9> NEAR_FORMS{{
    {.u = 0.015f,
     .half_width = 0.060f,
     .height = 0.110f,
     .cliff = 0.6f,
     .apron = 0.04f,
     .notch_at = 0.5f,
     .notch_depth = 0.015f,
     .notch_width = 0.15f},
    // A lower bench stepping down from it, and a spire standing off its end.
    {.u = 0.088f, .half_width = 0.028f, .height = 0.062f, .cliff = 0.45f, .apron = 0.03f},
    {.u = 0.135f, .half_width = 0.006f, .height = 0.075f, .cliff = 0.7f, .apron = 0.018f},
    {.u = 0.290f, .half_width = 0.032f, .height = 0.060f, .cliff = 0.5f, .lean = 0.010f},
    {.u = 0.525f,
     .half_width = 0.045f,
     .height = 0.036f,
     .cliff = 0.4f,
     .apron = 0.035f,
     .ragged = 0.6f},
    {.u = 0.748f, .half_width = 0.034f, .height = 0.052f, .cliff = 0.5f, .apron = 0.04f},
    {.u = 0.800f,
     .half_width = 0.055f,
     .height = 0.094f,
     .cliff = 0.58f,
     .apron = 0.045f,
     .notch_at = -0.35f,
     .notch_depth = 0.020f,
     .notch_width = 0.18f},
    {.u = 0.885f, .half_width = 0.014f, .height = 0.118f, .cliff = 0.68f, .apron = 0.06f},
    {.u = 0.975f, .half_width = 0.035f, .height = 0.078f, .apron = 0.06f, .lean = -0.008f},
}};

constexpr std::array<MesaLayer, 3> MESA_LAYERS{{
    {.foot = 0.470f,
     .roll = 0.004f,
     .haze = 0.46f,
     .dust = 0.008f,
     .rock = {0.62f, 0.36f, 0.22f},
     .cap = {0.70f, 0.52f, 0.40f},
     .shadow = {0.16f, 0.12f, 0.15f},
     .talus = {0.40f, 0.26f, 0.18f},
     .ground = {0.34f, 0.22f, 0.13f},
     .light = 0.7f,
     .foothills = 0.004f,
     .cap_px = 3,
     .strata_px = 9,
     .flute_px = 12,
     .streak_px = 5,
     .seed = 11,
     .forms = FAR_FORMS},
    {.foot = 0.478f,
     .roll = 0.005f,
     .haze = 0.24f,
     .dust = 0.010f,
     .rock = {0.62f, 0.32f, 0.17f},
     .cap = {0.66f, 0.46f, 0.33f},
     .shadow = {0.075f, 0.052f, 0.062f},
     .talus = {0.28f, 0.16f, 0.10f},
     .ground = {0.30f, 0.18f, 0.09f},
     .light = 0.85f,
     .foothills = 0.006f,
     .cap_px = 5,
     .strata_px = 13,
     .flute_px = 18,
     .streak_px = 7,
     .seed = 22,
     .forms = MID_FORMS},
    {.foot = 0.488f,
     .roll = 0.006f,
     .haze = 0.05f,
     .dust = 0.012f,
     .rock = {0.58f, 0.27f, 0.12f},
     .cap = {0.60f, 0.40f, 0.27f},
     .shadow = {0.034f, 0.022f, 0.026f},
     .talus = {0.19f, 0.10f, 0.055f},
     .ground = {0.24f, 0.14f, 0.06f},
     .light = 1.0f,
     .foothills = 0.008f,
     .cap_px = 7,
     .strata_px = 18,
     .flute_px = 26,
     .streak_px = 10,
     .seed = 33,
     .forms = NEAR_FORMS},
}};

// How every landform is shaped and how its rock takes the light: the same in every layer,
// whose own table gives the colours and the texture scales.
struct RockParams {
    float ground_depth;         // each layer's plain reaches this far below its foot
    float foot_roll_scale;      // how quickly the feet roll, cycles per screen width
    float edge_wander;          // the cliff edges wander by this share of the half width
    float cone_scale;           // talus cones climbing into the gullies, per screen width
    float cone_height;          // how high they climb, as a share of the talus
    float batter;               // how far cliffs lean out at their feet, in half widths
    float notch_floor;          // a notch's rounded floor, as a share of its width
    float broken_rim;           // how broken a rim is, as a share of the height (times ragged)
    float shoulder;             // the worn top corners, as a share of the height
    float turn_start;           // the face turns sideways from this far across the top
    float lit_floor;            // the shaded faces still take this much of the rock's colour
    float lit_full;             // and the faces in full light this much
    float bands;                // rock bands on a cliff face, about
    float band_step;            // the value step between neighbouring bands
    float joint_depth;          // how dark the vertical joints are
    float cap_fade;             // the ledge fades out over its last share
    float cap_thin, cap_thick;  // the ledge's thickness varies between these shares
    float cap_dull;             // and its paleness down to this share
    float cap_pale;             // how far the ledge goes from the face's shade to its own colour
    float ledge_shadow;         // how dark the shadow line under the caprock is
    float rim_glow;             // the rim's glow where the light from behind grazes it
    float rim_reach;            // only on landforms within about this distance of the sun
    float talus_fan;            // how far the fall lines fan out, per unit of width outside
    float dust_share;           // the most dust can hide
};

constexpr RockParams ROCK{
    .ground_depth = 0.06f,
    .foot_roll_scale = 9.0f,
    .edge_wander = 0.25f,
    .cone_scale = 60.0f,
    .cone_height = 0.5f,
    .batter = 0.10f,
    .notch_floor = 0.35f,
    .broken_rim = 0.06f,
    .shoulder = 0.015f,
    .turn_start = 0.85f,
    .lit_floor = 0.06f,
    .lit_full = 0.75f,
    .bands = 4.0f,
    .band_step = 0.25f,
    .joint_depth = 0.25f,
    .cap_fade = 0.3f,
    .cap_thin = 0.45f,
    .cap_thick = 1.35f,
    .cap_dull = 0.7f,
    .cap_pale = 0.5f,
    .ledge_shadow = 0.5f,
    .rim_glow = 0.25f,
    .rim_reach = 0.22f,
    .talus_fan = 0.45f,
    .dust_share = 0.55f,
};

// The layer's foot at u: a rolling line, so no two bases sit on one ruler-straight horizon.
float foot_at(const MesaLayer& l, float u) {
    return l.foot + l.roll * fbm(u * ROCK.foot_roll_scale, 0.5f, float(l.seed), 3);
}

// One landform's outline at u: the top of its rock and the top of its talus, as heights
// above the foot (0 where it has none).
struct Profile {
    float top, talus;
    float across;  // -1 to 1 over the caprock, beyond that outside it
};

Profile profile(const Landform& f, float u, std::uint64_t seed) {
    const float id = float(seed) + f.u * 37.0f;
    // The cliff edges wander, so the caprock is never a clean rectangle.
    const float hw = f.half_width * (1 + f.ragged * ROCK.edge_wander * fbm(u * 60.0f, id, 2, 3));
    const float s = (u - f.u) / hw;
    const float talus_h = f.height * (1 - f.cliff);
    // Talus climbs in cones into the gullies between buttresses.
    const float cones = 0.5f + 0.5f * fbm(u * ROCK.cone_scale, id, 5, 3);
    const float talus_top = talus_h * (0.9f + ROCK.cone_height * cones * cones);
    const float out = std::abs(u - f.u) - hw;
    // A concave apron: steep under the cliff, flattening out toward the plain.
    const float t = clamp01(out / f.apron);
    const float apron = out <= 0 ? talus_top : talus_h * (1 - t) * (1 - t);
    float top = 0;
    // The cliffs are not quite sheer: they batter out a little, unevenly, to the talus.
    const float batter = 1 + ROCK.batter * (0.5f + 0.5f * fbm(u * 90.0f, id, 11, 2));
    if (std::abs(s) <= batter) {
        const float sc = std::clamp(s, -1.0f, 1.0f);
        // A notch: a cleft with a rounded floor, worn into the rim.
        const float notch = f.notch_depth * smooth(f.notch_width, f.notch_width * ROCK.notch_floor,
                                                   std::abs(sc - f.notch_at));
        const float broken = f.ragged * ROCK.broken_rim * f.height * fbm(u * 120.0f, id, 9, 3);
        // The cliff's top corners are worn round.
        const float shoulder = f.height * ROCK.shoulder * smooth(0.85f, 1.0f, std::abs(sc));
        top = f.height - f.lean * sc - notch - shoulder + broken;
        const float drop = smooth(1.0f, batter, std::abs(s));
        top = lerp(top, talus_top, drop);
    }
    return {std::max(top, apron), apron, s};
}

// What each column of a layer shows: its foot, its highest rock and talus, and which
// landform owns them.
struct Column {
    float foot = 0, top = 0, talus = 0, across = 9;
    int form = -1;
};

// Columns are laid out SUBCOLUMNS to a pixel, so that steep cliff sides are anti-aliased.
constexpr int SUBCOLUMNS = 4;

std::vector<Column> columns(const MesaLayer& l) {
    std::vector<Column> out(std::size_t(W) * SUBCOLUMNS);
    for (int k = 0; k < W * SUBCOLUMNS; ++k) {
        const float u = (float(k) / SUBCOLUMNS - MARGIN + 0.5f / SUBCOLUMNS) / SCREEN_W;
        Column c;
        c.foot = foot_at(l, u);
        // Low foothills run along the foot, so no gap between aprons falls to a sharp V.
        c.top = c.talus = l.foothills * (0.5f + 0.5f * fbm(u * 14.0f, 4.5f, float(l.seed) + 31, 3));
        for (std::size_t i = 0; i < l.forms.size(); ++i) {
            const Profile p = profile(l.forms[i], u, l.seed);
            if (p.top > c.top) c.top = p.top, c.across = p.across, c.form = int(i);
            c.talus = std::max(c.talus, p.talus);
        }
        out[std::size_t(k)] = c;
    }
    return out;
}

// Where a pixel lies on a landform's face, and which way that face turns.
struct FacePoint {
    int x;
    float u, e;        // screen column, and height above the foot
    float below_top;   // pixels under the rim
    float side;        // -1 to 1: how far the face turns left or right
    float toward_sun;  // 1 where the sun lies to the right of the landform, -1 to the left
};

// A whole number's pseudo-random value in [-1, 1]: one value for each rock band.
float band_value(int k, std::uint64_t seed) {
    return Rng(seed * 7919u + std::uint64_t(k + 1000)).uniform(-1, 1);
}

// A mesa face in the shade of its own backlight: a few broad bands of harder and softer rock
// of unequal thickness, cut by irregular vertical joints, under a thin caprock ledge with a
// dark undercut, and a thin rim of light along the top where the sun grazes it.
Col cliff_face(const MesaLayer& l, const Landform& f, const Column& c, const FacePoint& p) {
    const float px = float(SCREEN_H), sd = float(l.seed);
    const float height_px = std::max(1.0f, c.top * px);
    const float depth = clamp01(p.below_top / std::max(1.0f, (c.top - c.talus) * px));
    // Bands: the face's height in band units, warped so the bands differ in thickness and
    // wander a little along the face; neighbouring bands meet over about a pixel.
    const float t = (p.e / std::max(1e-4f, f.height)) * ROCK.bands +
                    0.45f * fbm_aligned(p.e * 9.0f, f.u * 3.0f, sd + 5, 2) +
                    0.10f * fbm(p.u * 8.0f, 0.3f, sd + 3, 2);
    const int k = int(std::floor(t));
    const float edge = ROCK.bands / height_px * 1.5f;
    const float band = lerp(band_value(k, l.seed), band_value(k + 1, l.seed),
                            smooth(1 - edge, 1.0f, t - float(k)));
    // Joints: thin dark vertical cracks at irregular spacing, fading out down the face.
    const float jx = (float(p.x) - x_at(f.u)) / l.flute_px + 0.1f * fbm(p.e * 8.0f, f.u, sd + 7, 2);
    const float joint = smooth(0.94f, 0.995f, 1 - std::abs(fbm_aligned(jx, p.e * 3.0f, sd + 9, 2)));
    const float lit = clamp01(p.side * p.toward_sun) * l.light * (1 - 0.4f * depth);
    Col col = mix(l.shadow, l.rock, lerp(ROCK.lit_floor, ROCK.lit_full, lit * lit));
    col = col * (1 + ROCK.band_step * band) * (1 - ROCK.joint_depth * joint);
    // The caprock: a thin, harder ledge a little paler than the face, with a dark undercut.
    const float along = 0.5f + 0.5f * fbm(float(p.x) / (l.cap_px * 12), 0.5f, sd + 13, 3);
    const float cap_px = l.cap_px * lerp(ROCK.cap_thin, ROCK.cap_thick, along);
    const float cap = 1 - smooth(cap_px * (1 - ROCK.cap_fade), cap_px, p.below_top);
    const float ledge = smooth(cap_px * 0.8f, cap_px * 1.1f, p.below_top) *
                        (1 - smooth(cap_px * 1.2f, cap_px * 2.8f, p.below_top));
    // The ledge catches the sky's light best near the sun; far out it is barely paler.
    const float sdist = sun_distance(f.u, LIGHT.v);
    const float near_sun = gauss(sdist * sdist / (4 * ROCK.rim_reach * ROCK.rim_reach));
    const Col cap_col =
        mix(l.shadow, l.cap,
            ROCK.cap_pale * lerp(ROCK.cap_dull, 1.0f, along) * lerp(0.4f, 1.0f, near_sun));
    col = mix(col, cap_col, cap) * (1 - ROCK.ledge_shadow * ledge);
    // The rim: 1-3 pixels along the top, only on landforms near the sun.
    const float rim = gauss(p.below_top * p.below_top / 2.0f) *
                      gauss(sdist * sdist / (ROCK.rim_reach * ROCK.rim_reach));
    return col + LIGHT.sun * (ROCK.rim_glow * rim * l.light);
}

// A talus apron: scree streaked down the fall lines, which fan out from under the cliffs.
Col talus_apron(const MesaLayer& l, const Column& c, const FacePoint& p) {
    const float px = float(SCREEN_H), sd = float(l.seed);
    const float below_talus = (c.talus - p.e) * px;
    const float fan = std::clamp(c.across, -2.5f, 2.5f) * ROCK.talus_fan;
    const float w = float(p.x) + below_talus * fan;
    const float streak =
        fbm_aligned(w / l.streak_px, (p.e * px) / (l.streak_px * 10.0f), sd + 17, 3);
    const float rocks =
        fbm(float(p.x) / (l.streak_px * 0.6f), p.e * px / (l.streak_px * 0.6f), sd + 19, 2);
    const float lit = l.light * clamp01(0.25f + 0.5f * p.side * p.toward_sun);
    Col col = mix(l.shadow, l.talus, 0.55f + 0.45f * lit);
    col = col * (0.82f + 0.20f * streak + 0.14f * smooth(0.2f, 0.7f, rocks));
    // Darker near its top, in the cliff's shadow.
    return col * (0.80f + 0.2f * smooth(0.0f, 12.0f, below_talus));
}

Col rock_at(const MesaLayer& l, const Column& c, int x, float u, float e) {
    const Landform& f = l.forms[std::size_t(c.form)];
    // The ends of a landform turn sideways, and the side toward the sun catches its light.
    const float turn = std::clamp(c.across, -1.6f, 1.6f);
    const FacePoint p{
        .x = x,
        .u = u,
        .e = e,
        .below_top = (c.top - e) * float(SCREEN_H),
        .side = smooth(ROCK.turn_start, 1.05f, std::abs(turn)) * (turn > 0 ? 1.0f : -1.0f),
        .toward_sun = LIGHT.u > f.u ? 1.0f : -1.0f,
    };
    // The cliff meets its talus along a line anti-aliased over a pixel.
    const float cliff =
        std::abs(c.across) <= 1.0f ? clamp01((e - c.talus) * float(SCREEN_H) + 0.5f) : 0.0f;
    if (cliff >= 1) return cliff_face(l, f, c, p);
    if (cliff <= 0) return talus_apron(l, c, p);
    return mix(talus_apron(l, c, p), cliff_face(l, f, c, p), cliff);
}

void paint_layer(Canvas& cv, const MesaLayer& l) {
    const std::vector<Column> cols = columns(l);
    float highest = 1;
    for (const Column& c : cols) highest = std::min(highest, c.foot - c.top);
    paint_rows(cv, highest - 0.004f, l.foot + ROCK.ground_depth, [&](int x, int y, Col under) {
        const Column* sub = &cols[std::size_t(x) * SUBCOLUMNS];
        const Column& c = sub[SUBCOLUMNS / 2];
        const float u = u_at(x), v = v_at(y);
        const float e = c.foot - v;  // height above the foot
        const float px = float(SCREEN_H);
        float cover = 0;
        for (int k = 0; k < SUBCOLUMNS; ++k)
            cover += clamp01((sub[k].top - (sub[k].foot - v)) * px + 0.5f);
        cover /= SUBCOLUMNS;
        if (cover <= 0) return under;
        Col col;
        if (c.form < 0 || e <= 0) {
            // The plain in front of the layer and its foothills, fading into the haze.
            const float n = fbm(u * 40.0f, v * 300.0f, float(l.seed) + 23, 3);
            col = l.ground * (0.85f + 0.2f * n) * (0.9f + 0.3f * smooth(0.0f, 0.02f, -e));
        } else {
            col = rock_at(l, c, x, u, e);
        }
        // Aerial perspective, and dust that swallows the foot to a height that wanders.
        const float dust_h =
            l.dust * (0.6f + 0.8f * (0.5f + 0.5f * fbm(u * 6.0f, 1.5f, float(l.seed) + 29, 3)));
        const float dust = smooth(dust_h, -0.004f, e) * ROCK.dust_share;
        const float haze = l.haze + (1 - l.haze) * dust;
        col = mix(col, haze_at(u, v), haze);
        return mix(under, col, cover);
    });
}

}  // namespace

void paint_mesas(Canvas& cv) {
    for (const MesaLayer& l : MESA_LAYERS) paint_layer(cv, l);
}

}  // namespace morrowfen::art
