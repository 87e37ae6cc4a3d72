// The backdrop and the search for its painting.
#include "scene/still_plate.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/system.hpp"

#ifndef MORROWFEN_DATA_FROM_BIN
#define MORROWFEN_DATA_FROM_BIN ""
#endif

namespace morrowfen {

namespace {

constexpr const char* PLATE = "plate.png";

Canvas read_canvas(int w, int h) {
    const auto path = find_plate();
    if (!path) throw std::runtime_error("plate.png not found beside the program");
    auto canvases = decode_png_windows(read_png_file(*path), PLATE, [w, h](int pw, int ph) {
        return std::vector{StillPlate::canvas_window(pw, ph, w, h)};
    });
    return {std::move(canvases.front())};
}

}  // namespace

std::optional<std::string> first_existing(const std::vector<std::string>& candidates) {
    for (const std::string& c : candidates)
        if (path_exists(c)) return c;
    return std::nullopt;
}

std::optional<std::string> find_plate() {
    const std::string dir = program_dir();
    std::vector<std::string> candidates{dir + "/" + PLATE};
    // The installed data directory, found from the installed program so that a package or a
    // prefix moved elsewhere still finds its painting.
    const std::string data_from_bin = MORROWFEN_DATA_FROM_BIN;
    if (!data_from_bin.empty()) candidates.push_back(dir + "/" + data_from_bin + "/" + PLATE);
    return first_existing(candidates);
}

Crop cover_crop(int pw, int ph, int cw, int ch) {
    const double s = std::max(double(cw) / pw, double(ch) / ph);
    // pw * s can come out a hair below cw (1080 * (748 / 1080) is 747.99...), so the scaled
    // size is held to at least the canvas size.
    const std::int64_t vw = std::max(std::int64_t(cw), std::int64_t(pw * s));
    const std::int64_t vh = std::max(std::int64_t(ch), std::int64_t(ph * s));
    return {vw, vh, (vw - cw) / 2, (vh - ch) / 2};
}

ScaledWindow StillPlate::canvas_window(int pw, int ph, int w, int h) {
    const int cw = w + 2 * MARGIN, ch = h + 2 * MARGIN;
    const Crop crop = cover_crop(pw, ph, cw, ch);
    return {crop.vw, crop.vh, crop.cx, crop.cy, cw, ch};
}

StillPlate::StillPlate(int w, int h) : StillPlate(read_canvas(w, h), w, h) {}

StillPlate::StillPlate(const Image& painting, int w, int h) {
    const ScaledWindow c = canvas_window(painting.width(), painting.height(), w, h);
    // Only the part that shows is scaled, so that a painting of any aspect costs about one
    // canvas; at a cover scale of exactly 1 the canvas is a plain copy.
    canvas_ = scale_window(painting, c.sw, c.sh, c.x, c.y, c.w, c.h);
}

StillPlate::StillPlate(Canvas canvas, int w, int h) : canvas_(std::move(canvas.pixels)) {
    if (canvas_.width() != w + 2 * MARGIN || canvas_.height() != h + 2 * MARGIN ||
        canvas_.has_alpha())
        throw std::logic_error("a canvas of the wrong size or kind for " + std::to_string(w) + "x" +
                               std::to_string(h));
}

void StillPlate::step(Screen& screen, double) const {
    screen.copy(canvas_, -MARGIN, -MARGIN);
}

}  // namespace morrowfen
