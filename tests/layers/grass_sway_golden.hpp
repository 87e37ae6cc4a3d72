// The grass sway's golden tables, shared by its test and by the program that prints them
// afresh from the code (tests/support/print_tables.cpp, run by scripts/regen-tables).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "layers/grass_sway.hpp"
#include "platform/screen.hpp"
#include "tests/support/cases.hpp"

namespace morrowfen::golden {

inline constexpr int MARGIN = 14;

struct SwayCase {
    double t;
    double gust;
    int opacity;                  // the pools' opacity, as drawn
    std::array<int, 20> offsets;  // the 20 strips at H = 720, from the top
};

inline std::string label(const SwayCase& c) {
    return support::format("t %g s", c.t);
}

inline void PrintTo(const SwayCase& c, std::ostream* os) {
    *os << "t = " << c.t << " s: gust " << c.gust << ", opacity " << c.opacity << ", offsets {"
        << support::list(c.offsets) << "}";
}

inline std::array<int, 20> offsets_at(double t) {
    std::array<int, 20> out{};
    for (int k = 0; k < 20; ++k) out[k] = GrassSway::strip_offset(720, 604 + 6 * k, t);
    return out;
}

inline constexpr std::uint32_t DARK = 0xff303030u;

// The opacity the pools were drawn with at t on a 1280 x 720 screen, read from the pixels: the
// lowest opacity at which the five pool sprites, composited at their places over the same dark
// ground, give the frame's rows above the shear line; -1 if none does.
inline int drawn_pool_opacity(double t) {
    constexpr int W = 1280, H = 720;
    const Image canvas(W + 2 * MARGIN, H + 2 * MARGIN, false, DARK);
    GrassSway grass(W, H, canvas, MARGIN);
    Image frame(W, H, false, DARK);
    Screen screen(view_of(frame));
    grass.step(screen, t, 0);
    screen.finish();
    const int rows = GrassSway::shear_line(H);
    const double pw = grass.pool().width(), ph = grass.pool().height();
    for (int opacity = 0; opacity < 256; ++opacity) {
        Image ref(W, H, false, DARK);
        Screen rs(view_of(ref));
        for (int i = 0; i < 5; ++i)
            rs.draw(grass.pool(), int(grass.pool_x()[i] * W - pw / 2),
                    int(grass.pool_y()[i] * H - ph / 2), opacity);
        rs.finish();
        bool same = true;
        for (int y = 0; y < rows && same; ++y)
            for (int x = 0; x < W && same; ++x) same = ref.at(x, y) == frame.at(x, y);
        if (same) return opacity;
    }
    return -1;
}

// At H = 720, at t = 0 and the proof frames' times. Golden values, printed from the code by
// scripts/regen-tables (make tables): after a deliberate change, run it and review the diff.
inline const std::vector<SwayCase> SWAY = {
    // golden grass_sway_table begin
    SwayCase{0, 0.9564, 12, {0, 0, 0, 0, -1, -1, -1, -1, -1, 0, 0, 1, 2, 2, 2, 2, 2, 1, 0, -1}},
    SwayCase{2, 0.9787, 12, {0, 0, 0, 0, 1, 0, 0, 0, -1, -1, -1, -2, -2, -2, -1, -1, 0, 1, 2, 3}},
    SwayCase{8, 0.4532, 5, {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, -1, -1, -1, -2, -2, -1, -1, 0, 0, 1}},
    SwayCase{15, 0.9787, 12, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 1, 1, 0, 0, -1, -2, -3, -3, -3}},
    SwayCase{24, 0.7341, 9, {0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -2, -2, -2, -1, -1, 0, 1, 2, 2}},
    // golden grass_sway_table end
};

// The rows of SWAY for the code's present values, one a line; the gust cut to four decimals,
// as it is written (0.4532... stays 0.4532).
inline std::string grass_sway_table_rows() {
    std::string rows;
    for (const SwayCase& c : SWAY)
        rows += support::format("SwayCase{%g, %.4f, %d, {%s}},\n", c.t,
                                std::floor(GrassSway::gust(c.t) * 1e4) / 1e4,
                                drawn_pool_opacity(c.t), support::list(offsets_at(c.t)).c_str());
    return rows;
}

struct SizeCase {
    int w, h, pool_w, pool_h, y0;
};

inline std::string label(const SizeCase& c) {
    return std::to_string(c.w) + "x" + std::to_string(c.h);
}

inline void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.w << "x" << c.h << ": pool " << c.pool_w << "x" << c.pool_h << ", shear line " << c.y0;
}

inline SizeCase size_of(int w, int h) {
    const Image canvas(w + 2 * MARGIN, h + 2 * MARGIN, false);
    const GrassSway grass(w, h, canvas, MARGIN);
    return {w, h, grass.pool().width(), grass.pool().height(), GrassSway::shear_line(h)};
}

// Golden values, printed from the code by scripts/regen-tables (make tables).
inline const std::vector<SizeCase> SIZES = {
    // golden grass_sway_sizes begin
    SizeCase{1280, 720, 537, 216, 604}, SizeCase{1920, 1080, 806, 324, 907},
    SizeCase{1100, 640, 462, 192, 537},
    // golden grass_sway_sizes end
};

// The rows of SIZES for the code's present values, one a line.
inline std::string grass_sway_sizes_rows() {
    std::string rows;
    for (const SizeCase& c : SIZES) {
        const SizeCase g = size_of(c.w, c.h);
        rows +=
            support::format("SizeCase{%d, %d, %d, %d, %d},\n", g.w, g.h, g.pool_w, g.pool_h, g.y0);
    }
    return rows;
}

}  // namespace morrowfen::golden
