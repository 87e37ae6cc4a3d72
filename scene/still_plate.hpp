// The backdrop: the painting, cover-cropped once onto a canvas MARGIN pixels larger than the
// screen on every side, and copied unchanged onto every frame. Only the cropped part of the
// painting is ever scaled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/image.hpp"
#include "platform/screen.hpp"

namespace morrowfen {

// The painting's path: beside the program first, then in the installed data directory.
std::optional<std::string> find_plate();
// The first of `candidates` that names an existing entry.
std::optional<std::string> first_existing(const std::vector<std::string>& candidates);

// How a pw x ph painting is scaled (to vw x vh) and cropped (at cx, cy) to cover cw x ch. A
// painting of extreme aspect scales to far more than an int holds in one direction.
struct Crop {
    std::int64_t vw, vh, cx, cy;
    bool operator==(const Crop&) const = default;
};
Crop cover_crop(int pw, int ph, int cw, int ch);

// A canvas made elsewhere (from the painting's bytes, see canvas_window), for StillPlate.
struct Canvas {
    Image pixels;
};

class StillPlate {
  public:
    static constexpr int MARGIN = 14;

    // Reads the painting that find_plate gives.
    StillPlate(int w, int h);
    StillPlate(const Image& painting, int w, int h);
    // `canvas` must be the canvas_window of the painting for w x h.
    StillPlate(Canvas canvas, int w, int h);

    // The window of a pw x ph painting, scaled, that is the canvas for a w x h screen.
    static ScaledWindow canvas_window(int pw, int ph, int w, int h);

    void step(Screen& screen, double t) const;
    const Image& canvas() const { return canvas_; }

  private:
    Image canvas_;
};

}  // namespace morrowfen
