// The soft disc's golden ring table, shared by its test and by the program that prints the
// table afresh from the code (tests/support/print_tables.cpp, run by scripts/regen-tables).
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "scene/soft_disc.hpp"
#include "tests/support/cases.hpp"

namespace morrowfen::golden {

inline int alpha_at(const Image& img, int x, int y) {
    return unpack(img.at(x, y)).a;
}

// The alpha on the ring row through the centre, at distance r (pixel centre r + 0.5 away
// from the disc's centre at a pixel corner).
inline int alpha_at_radius(const Image& img, int r) {
    const int c = img.width() / 2;
    return alpha_at(img, c + r, c);
}

struct Ring {
    int i, rho;            // the ring and its radius, for r = 160
    int alpha52, alpha40;  // the alpha just inside it, for peaks 52 and 40
};

inline std::string label(const Ring& r) {
    return "ring" + std::to_string(r.i);
}

inline void PrintTo(const Ring& r, std::ostream* os) {
    *os << "ring " << r.i << " (radius " << r.rho << ", alphas " << r.alpha52 << " and "
        << r.alpha40 << ")";
}

// The alphas just inside a ring's radius, unless a smaller ring covers: {peak 52, peak 40}.
inline std::pair<int, int> alphas_inside(int rho) {
    static const Image d52 = soft_disc(160, {255, 240, 200}, 52);
    static const Image d40 = soft_disc(160, {255, 226, 160}, 40);
    return {alpha_at_radius(d52, rho - 1), alpha_at_radius(d40, rho - 1)};
}

// For r = 160 the ring radii run 160, 154, 148, 142, 137 ... 11, 5. The alphas are golden
// values, printed from the code by scripts/regen-tables (make tables): after a deliberate
// change, run it and review the diff.
inline const std::vector<Ring> RINGS = {
    // golden soft_disc_rings begin
    Ring{28, 160, 2, 2}, Ring{26, 148, 2, 2}, Ring{25, 142, 3, 3}, Ring{14, 80, 19, 15},
    Ring{7, 40, 34, 27}, Ring{2, 11, 48, 37}, Ring{1, 5, 51, 39},
    // golden soft_disc_rings end
};

// The rows of RINGS for the code's present values, one a line.
inline std::string soft_disc_rings_rows() {
    std::string rows;
    for (const Ring& r : RINGS) {
        const auto [a52, a40] = alphas_inside(r.rho);
        rows += support::format("Ring{%d, %d, %d, %d},\n", r.i, r.rho, a52, a40);
    }
    return rows;
}

}  // namespace morrowfen::golden
