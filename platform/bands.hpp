// The banded scaler behind scale_window, shared with the streamed decoding of PNG files: a
// window of a smoothly scaled picture is made in bands of output rows, each band from only the
// source rows it reaches, so that a band can be made as soon as those rows exist.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/image.hpp"

namespace morrowfen {

// How the window `win` of a src_w x src_h picture is scaled, band by band.
struct BandPlan {
    ScaledWindow win;
    int src_w = 0, src_h = 0;
    int bands = 0;            // of SCALE_BAND output rows; 0 for an empty window
    bool plain_copy = false;  // sw x sh is the source size: the window is copied, not scaled
    float xs = 1, ys = 1;     // the scale factors, as the scaler derives them
    int filter = 0;           // the scaler's filter for both directions
    bool whole = true;        // each band is handed the whole source, not a narrowed part
    int x0 = 0, x1 = 0;       // the source columns handed over
    float x_shift = 0;
};

BandPlan plan_bands(int src_w, int src_h, const ScaledWindow& win);
// The source rows [first, last) that band b reads (with room for the filter's rounding).
std::pair<int, int> band_rows(const BandPlan& p, int b);
// Makes band b of the window into `out` (the window's w x h pixels) from `src`, the source's
// row 0, rows src_w pixels apart. Only the rows band_rows(p, b) are read. Alpha is carried as a
// fourth colour channel (the caller makes the result opaque).
void scale_band(const BandPlan& p, const std::uint32_t* src, int b, std::uint32_t* out);
// How many threads share the bands of one window.
int scale_threads(int bands);

}  // namespace morrowfen
