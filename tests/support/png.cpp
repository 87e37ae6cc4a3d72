// Writes test paintings with libpng, which SDL_image's own writer cannot do in these forms.
#include "tests/support/png.hpp"

#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace morrowfen::support {

void write_png(const std::string& path, int w, int h, PngKind kind) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, with setjmp then giving non-zero; the file and
    // libpng's structures are released before the exception leaves.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        throw std::runtime_error("libpng failed writing " + path);
    }
    png_init_io(png, f);
    // These defaults are Rgb8, so that case changes nothing and Rgb16 changes only the depth. The
    // channels must agree with the type, since the row's size is worked out from them.
    int type = PNG_COLOR_TYPE_RGB, depth = 8, channels = 3;
    switch (kind) {
        case PngKind::Rgb8:
            break;
        case PngKind::Rgba8:
            type = PNG_COLOR_TYPE_RGB_ALPHA, channels = 4;
            break;
        case PngKind::Palette:
            type = PNG_COLOR_TYPE_PALETTE, channels = 1;
            break;
        case PngKind::Grey8:
            type = PNG_COLOR_TYPE_GRAY, channels = 1;
            break;
        case PngKind::Rgb16:
            depth = 16;
            break;
    }
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (kind == PngKind::Palette) {
        png_color palette[4] = {{40, 40, 70}, {200, 150, 80}, {160, 110, 40}, {90, 60, 20}};
        // Both chunks must be set before png_write_info, which writes them. The single tRNS entry
        // makes colour 0, the sky, half transparent; colours without an entry stay opaque.
        png_set_PLTE(png, info, palette, 4);
        png_byte trans[1] = {128};
        png_set_tRNS(png, info, trans, 1, nullptr);
    }
    png_write_info(png, info);
    const int bytes = depth / 8;
    // For a width of 10 this is 60 bytes in Rgb16, 40 in Rgba8 and 10 in Palette.
    std::vector<png_byte> row(std::size_t(w) * channels * bytes);
    for (int y = 0; y < h; ++y) {
        // An odd height gives the extra row to the ground: of 5 rows, 2 are sky.
        const bool sky = y < h / 2;
        for (int x = 0; x < w; ++x) {
            png_byte* p = &row[std::size_t(x) * channels * bytes];
            // Red, green, blue and alpha, all within a byte: sky red runs from 40 to 89, ground
            // green from 150 down to 111, alpha from 100 to 199.
            const int v[4] = {sky ? 40 + x % 50 : 200, sky ? 40 : 150 - y % 40, sky ? 70 : 80,
                              100 + x % 100};
            if (kind == PngKind::Palette) {
                // The ground cycles through colours 1 to 3 in diagonal stripes: x = 4, y = 3 gives
                // 1 + 7 % 3 = 2.
                p[0] = png_byte(sky ? 0 : 1 + (x + y) % 3);
                continue;
            }
            for (int c = 0; c < channels; ++c) {
                const int value = kind == PngKind::Grey8 ? (sky ? 60 : 180) : v[c];
                if (bytes == 2) {
                    // PNG stores the high byte first. The low byte varies with x, so 200 at x = 5
                    // becomes 200 * 256 + 5 = 51205.
                    p[2 * c] = png_byte(value);
                    p[2 * c + 1] = png_byte(x);
                } else {
                    p[c] = png_byte(value);
                }
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

}  // namespace morrowfen::support
