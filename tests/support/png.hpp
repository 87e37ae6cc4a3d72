// PNG files of every colour type and depth, written with libpng, for paintings of all kinds.
#pragma once

#include <string>

namespace morrowfen::support {

enum class PngKind { Rgb8, Rgba8, Palette, Grey8, Rgb16 };

// A w x h landscape-like picture (sky above, ground below) of the given kind.
void write_png(const std::string& path, int w, int h, PngKind kind);

}  // namespace morrowfen::support
