// Prints every golden table of the unit tests from the code's present values, each between the
// markers that scripts/regen-tables (make tables) writes in place of the table's old rows.
#include <cstdio>
#include <string>

#include "tests/layers/grass_sway_golden.hpp"
#include "tests/layers/ray_shimmer_golden.hpp"
#include "tests/scene/soft_disc_golden.hpp"

namespace {

void print_table(const char* name, const std::string& rows) {
    std::printf("@@golden %s\n%s@@end\n", name, rows.c_str());
}

}  // namespace

int main() {
    using namespace morrowfen::golden;
    print_table("soft_disc_rings", soft_disc_rings_rows());
    print_table("ray_shimmer_opacities", ray_shimmer_opacities_rows());
    print_table("ray_shimmer_geometry", ray_shimmer_geometry_rows());
    print_table("grass_sway_table", grass_sway_table_rows());
    print_table("grass_sway_sizes", grass_sway_sizes_rows());
    return 0;
}
