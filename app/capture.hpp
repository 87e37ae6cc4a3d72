// Proof frames: the scene rendered off-screen on a synthetic 30 fps clock, four frames saved.
#pragma once

#include <cstdint>
#include <string>

namespace morrowfen {

int run_capture(const std::string& out_dir, double seconds = 26, std::uint64_t w = 1280,
                std::uint64_t h = 720);

}  // namespace morrowfen
