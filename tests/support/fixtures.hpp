// Small asymmetric pictures: an "F" in red on blue shows flips, offsets and channel swaps.
#pragma once

#include <string>

#include "platform/image.hpp"

namespace morrowfen::support {

inline constexpr std::uint32_t RED = 0xffff0000u, BLUE = 0xff0000ffu;

// A 5 x 7 opaque image with a red F: the stem at column 1, bars on rows 1 and 3.
inline Image letter_f() {
    const char* rows[7] = {".....", ".###.", ".#...", ".##..", ".#...", ".#...", "....."};
    Image img(5, 7, false, BLUE);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
            if (rows[y][x] == '#') img.at(x, y) = RED;
    return img;
}

// A w x h opaque image whose every pixel is distinct: R = x, G = y, B = (x * 7 + y * 13).
inline Image gradient(int w, int h) {
    Image img(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.at(x, y) =
                pack({std::uint8_t(x), std::uint8_t(y), std::uint8_t(x * 7 + y * 13), 255});
    return img;
}

}  // namespace morrowfen::support
