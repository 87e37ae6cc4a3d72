// The parts of the picture, painted back to front, and the one light they all share: the sun
// behind the break in the storm, low over the mesas, lighting everything from there.
#pragma once

#include "art/paint.hpp"

namespace morrowfen::art {

struct Light {
    float u, v;     // where the sun stands behind the break, in screen fractions
    Col sun;        // direct light on whatever faces it
    float horizon;  // where the distant ground meets the sky, mean over the width
};

inline constexpr Light LIGHT{
    .u = float(layout::SHAFT_X[2]) + 0.02f,  // just right of the middle shaft
    .v = 0.31f,
    .sun = {1.00f, 0.66f, 0.34f},
    .horizon = 0.482f,
};

// The clear sky and its glow about the sun, without clouds: seen through the break, and the
// colour that distance and dust fade everything toward.
Col sky_behind(float u, float v);
Col haze_at(float u, float v);

// Distance to the sun, in screen heights.
inline float sun_distance(float u, float v) {
    const float dx = (u - LIGHT.u) * ASPECT, dy = v - LIGHT.v;
    return std::sqrt(dx * dx + dy * dy);
}

// The parts, in the order they are painted.
void paint_sky(Canvas& cv);
void paint_break_glow(Canvas& cv);
void paint_storm(Canvas& cv);
void paint_mesas(Canvas& cv);
// The dust lying over the far plain: its colour, a warm grey-gold, and how thick its drifts
// lie across the width (0 in the clear gaps between them, 1 in the thickest).
Col dust_at(float u, float v);
float dust_drift(float u);
// The dust hanging in layers over a line of ground at screen column u, `above` pixels over it,
// its thickest layers reaching `height` pixels: how much it hides there, and the glow along
// the layers' sunlit tops (a share of the sun's light).
struct DustLayers {
    float density, glow;
};
DustLayers dust_layers(float u, float above, float height, float seed);
// Once the mesas are painted: how much of the air behind them they cut off at pixel (x, y),
// and how much of that pixel is landform standing nearer than the ground at row v (0 to 1).
float land_cut(int x, int y);
float land_before(int x, int y, float v);
void paint_ground(Canvas& cv);
// The warm veil of lit air low over the horizon, over the far sky, the mesas and the far land.
void paint_veil(Canvas& cv);
void paint_midfield_grass(Canvas& cv);
void paint_foreground_grass(Canvas& cv);

// How strongly the sun reaches the ground at a point below the horizon (0 in the storm's
// shadow, 1 in full sun): the light patches, shared by the ground and the grass on it.
float sunlight_on_ground(float u, float v);

}  // namespace morrowfen::art
