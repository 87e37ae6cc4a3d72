// The inner loops of drawing: source-over compositing of sprite rows with an opacity.
#pragma once

#include <cstdint>

namespace morrowfen {

// Composites n sprite pixels (0xAARRGGBB, straight alpha) over n opaque pixels, in place:
// each channel becomes d + round((s - d) * a) with a = A * opacity / 65025 taken exactly, so
// a light a few 255ths strong keeps its soft rim instead of being rounded away. The target's
// A byte is kept.
void composite_row(std::uint32_t* dst, const std::uint32_t* src, int n, int opacity);

// The same loop without run-time dispatch, for tests and benchmarks of each path.
void composite_row_baseline(std::uint32_t* dst, const std::uint32_t* src, int n, int opacity);

// The same compositing for a sprite of one colour (0x00RRGGBB) given by its n alphas: the
// pixels of composite_row over that colour under each alpha.
void composite_alpha_row(std::uint32_t* dst, const std::uint8_t* alpha, std::uint32_t colour, int n,
                         int opacity);
void composite_alpha_row_baseline(std::uint32_t* dst, const std::uint8_t* alpha,
                                  std::uint32_t colour, int n, int opacity);

}  // namespace morrowfen
