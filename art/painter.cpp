// Paints the backdrop, a golden prairie under a breaking storm with mesas on the horizon, and
// writes it as an opaque RGB PNG. Everything comes from fixed seeds and is computed pixel by
// pixel in the same order whatever the number of threads, so every run paints the same bytes.
// Painting runs back to front in linear light, then converts once to 8-bit sRGB.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "art/parts.hpp"

namespace {

using namespace morrowfen::art;

// The brightest linear value kept as it is; above it a soft shoulder rolls off toward
// SHOULDER_CEILING, so nothing clips to white and the lights over the painting have headroom.
constexpr float SHOULDER_START = 0.55f, SHOULDER_SPAN = 0.30f;
constexpr const char* THREADS_VARIABLE = "MORROWFEN_PAINTER_THREADS";
constexpr int PNG_COMPRESSION_LEVEL = 6;

std::uint8_t encode(float x, float dither) {
    x = std::max(0.0f, x);
    if (x > SHOULDER_START)
        x = SHOULDER_START + SHOULDER_SPAN * (1 - std::exp(-(x - SHOULDER_START) / SHOULDER_SPAN));
    const float s = x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1 / 2.4f) - 0.055f;
    return std::uint8_t(std::clamp(s * 255.0f + dither, 0.0f, 254.0f));
}

std::vector<std::uint8_t> to_srgb(const Canvas& cv) {
    std::vector<std::uint8_t> out(std::size_t(W) * H * 3);
    parallel_rows(0, H, [&](int a, int b) {
        for (int y = a; y < b; ++y)
            for (int x = 0; x < W; ++x) {
                // A hash of the position, so the dither is the same whatever the threads. One
                // value serves the three channels: the grain is in brightness alone, and the
                // file, which the saver keeps in memory, is 4 % smaller than with three.
                Rng h(std::uint64_t(y) * W + x);
                const float d = h.uniform();
                const Col c = cv.at(x, y);
                std::uint8_t* p = &out[(std::size_t(y) * W + x) * 3];
                p[0] = encode(c.r, d);
                p[1] = encode(c.g, d);
                p[2] = encode(c.b, d);
            }
    });
    return out;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng choosing each row's filter, at zlib's default level: the saver keeps the file's bytes
// in memory for the whole run, and this makes them a fifth smaller than one fixed filter at a
// light level, for about two seconds more of painting.
void write_png(const std::string& path, const std::vector<std::uint8_t>& rgb) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) throw std::runtime_error("cannot start libpng");
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write " + path);
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, W, H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_compression_level(png, PNG_COMPRESSION_LEVEL);
    png_write_info(png, info);
    for (int y = 0; y < H; ++y) png_write_row(png, &rgb[std::size_t(y) * W * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f.release()) != 0) throw std::runtime_error("cannot write " + path);
}

// The thread count: from the environment if set (a whole number from 1 up), else all cores.
int thread_count() {
    const char* s = std::getenv(THREADS_VARIABLE);
    if (!s || !*s) return 0;
    char* end = nullptr;
    const long n = std::strtol(s, &end, 10);
    if (*end || n < 1 || n > 1024)
        throw std::runtime_error(std::string(THREADS_VARIABLE) + " is not a thread count: " + s);
    return int(n);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: painter OUTPUT.png\n");
        return 2;
    }
    try {
        set_threads(thread_count());
        // unique_ptr: the canvas is 100 MB, too big for the stack.
        auto cv = std::make_unique<Canvas>();
        paint_sky(*cv);
        paint_break_glow(*cv);
        paint_storm(*cv);
        paint_mesas(*cv);
        paint_ground(*cv);
        paint_veil(*cv);
        paint_midfield_grass(*cv);
        paint_foreground_grass(*cv);
        write_png(argv[1], to_srgb(*cv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "painter: %s\n", e.what());
        return 1;
    }
    return 0;
}
