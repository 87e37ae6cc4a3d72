// The ray shimmer's golden tables, shared by its test and by the program that prints them
// afresh from the code (tests/support/print_tables.cpp, run by scripts/regen-tables).
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "layers/ray_shimmer.hpp"
#include "tests/support/cases.hpp"

namespace morrowfen::golden {

struct OpacityCase {
    double t;
    std::array<int, 8> opacity;  // shafts 0 to 4, then lit pools 0 to 2
};

inline std::string label(const OpacityCase& c) {
    return support::format("t %g s", c.t);
}

inline void PrintTo(const OpacityCase& c, std::ostream* os) {
    *os << "t = " << c.t << " s, opacities {" << support::list(c.opacity) << "}";
}

inline std::array<int, 8> opacities_at(double t) {
    static const RayShimmer rays(1280, 720);
    const auto at = rays.placements(t);
    std::array<int, 8> out{};
    for (std::size_t i = 0; i < 8; ++i) out[i] = at[i].opacity;
    return out;
}

// At 1280 x 720, at t = 0 and the proof frames' times. Golden values, printed from the code by
// scripts/regen-tables (make tables): after a deliberate change, run it and review the diff.
inline const std::vector<OpacityCase> OPACITIES = {
    // golden ray_shimmer_opacities begin
    OpacityCase{0, {15, 29, 19, 12, 16, 10, 3, 8}}, OpacityCase{2, {22, 21, 11, 17, 13, 6, 3, 11}},
    OpacityCase{8, {10, 25, 21, 17, 8, 14, 11, 4}}, OpacityCase{15, {20, 12, 32, 25, 18, 9, 8, 14}},
    OpacityCase{24, {9, 11, 16, 13, 11, 8, 9, 10}},
    // golden ray_shimmer_opacities end
};

// The rows of OPACITIES for the code's present values, one a line.
inline std::string ray_shimmer_opacities_rows() {
    std::string rows;
    for (const OpacityCase& c : OPACITIES)
        rows += support::format("OpacityCase{%g, {%s}},\n", c.t,
                                support::list(opacities_at(c.t)).c_str());
    return rows;
}

struct GeometryCase {
    int w, h;
    int shaft_w, shaft_h, pool_w, pool_h;
    std::array<int, 5> shaft_x;
    int shaft_y;
    std::array<int, 3> pool_x;
    int pool_y;
};

inline std::string label(const GeometryCase& c) {
    return std::to_string(c.w) + "x" + std::to_string(c.h);
}

// The row of the table for the code's present values at w x h.
inline std::string geometry_row(int w, int h) {
    const RayShimmer rays(w, h);
    const auto at = rays.placements(0);
    std::array<int, 5> shaft_x{};
    std::array<int, 3> pool_x{};
    for (std::size_t i = 0; i < 5; ++i) shaft_x[i] = at[i].x;
    for (std::size_t j = 0; j < 3; ++j) pool_x[j] = at[5 + j].x;
    return support::format("GeometryCase{%d, %d, %d, %d, %d, %d, {%s}, %d, {%s}, %d},", w, h,
                           rays.shafts()[0].spr->width(), rays.shafts()[0].spr->height(),
                           rays.pools()[0].spr->width(), rays.pools()[0].spr->height(),
                           support::list(shaft_x).c_str(), at[0].y, support::list(pool_x).c_str(),
                           at[5].y);
}

inline void PrintTo(const GeometryCase& c, std::ostream* os) {
    *os << c.w << "x" << c.h << ": shafts " << c.shaft_w << "x" << c.shaft_h << " at {"
        << support::list(c.shaft_x) << "}, " << c.shaft_y << "; pools " << c.pool_w << "x"
        << c.pool_h << " at {" << support::list(c.pool_x) << "}, " << c.pool_y;
}

// The odd pool width 435 at 1280 x 720 halves to 217.5: x = 166, not 167. Golden values,
// printed from the code by scripts/regen-tables (make tables).
inline const std::vector<GeometryCase> GEOMETRY = {
    // golden ray_shimmer_geometry begin
    GeometryCase{
        1280, 720, 192, 432, 435, 93, {160, 326, 480, 646, 812}, -72, {166, 486, 780}, 392},
    GeometryCase{
        1100, 640, 165, 384, 374, 83, {137, 280, 412, 555, 698}, -64, {143, 418, 671}, 348},
    // golden ray_shimmer_geometry end
};

// The rows of GEOMETRY for the code's present values, one a line.
inline std::string ray_shimmer_geometry_rows() {
    std::string rows;
    for (const GeometryCase& c : GEOMETRY) rows += geometry_row(c.w, c.h) + "\n";
    return rows;
}

}  // namespace morrowfen::golden
