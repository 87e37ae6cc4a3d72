// Image files (SDL2_image), smooth scaling (stb_image_resize) and the small raster builders.
#include "platform/image.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <stb_image_resize.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <utility>

namespace morrowfen {

namespace {

// Decoded paintings are bounded so that a header declaring absurd dimensions is refused before
// the decoder tries to allocate them: 2^28 pixels is 16384 x 16384, a gigabyte at 32 bits.
constexpr std::uint64_t MAX_PIXELS = std::uint64_t(1) << 28;

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Looks at a PNG's header alone and refuses declared sizes beyond MAX_PIXELS.
void check_declared_size(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return;  // the decoder will say
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(head, sig, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return;
    const std::uint64_t w = be32(head + 16), h = be32(head + 20);
    if (w * h > MAX_PIXELS)
        throw std::runtime_error("cannot read " + path + ": image of " + std::to_string(w) + "x" +
                                 std::to_string(h) + " pixels is larger than 16384x16384");
}

// libpng, inside SDL_image, prints its own complaints on standard error. While a file is
// decoded they are caught here, so that a failure is one line that carries them and a success
// prints nothing.
class StderrCatch {
  public:
    StderrCatch() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = file_ ? ::dup(2) : -1;
        if (saved_ >= 0) ::dup2(::fileno(file_), 2);
    }
    ~StderrCatch() { release(); }
    // What was printed, on one line.
    std::string release() {
        std::string text;
        if (saved_ < 0) return text;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) text += c == '\n' ? ' ' : char(c);
        std::fclose(file_);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }

  private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

}  // namespace

Image::Image(int w, int h, bool alpha, std::uint32_t fill)
    : w_(std::max(w, 0)),
      h_(std::max(h, 0)),
      alpha_(alpha),
      pixels_(std::size_t(w_) * std::size_t(h_), fill) {}

void Image::index_alpha() {
    constexpr int MAX_THRESHOLD = 128;  // threshold(1)
    spans_.assign(std::size_t(MAX_THRESHOLD) * std::size_t(h_) * 2, 0);
    std::vector<int> top(MAX_THRESHOLD, h_), bottom(MAX_THRESHOLD, 0), left(MAX_THRESHOLD, w_),
        right(MAX_THRESHOLD, 0);
    for (int y = 0; y < h_; ++y) {
        const std::uint32_t* p = row(y);
        for (int x = 0; x < w_; ++x) {
            const int a = std::min(int(p[x] >> 24), MAX_THRESHOLD);
            for (int k = 1; k <= a; ++k) {
                std::int16_t* s =
                    &spans_[(std::size_t(k - 1) * std::size_t(h_) + std::size_t(y)) * 2];
                if (s[1] == 0) s[0] = std::int16_t(x);
                s[1] = std::int16_t(x + 1);
            }
        }
        for (int k = 1; k <= MAX_THRESHOLD; ++k) {
            const auto [first, last] = span(k, y);
            if (last == 0) continue;
            top[k - 1] = std::min(top[k - 1], y);
            bottom[k - 1] = y + 1;
            left[k - 1] = std::min(left[k - 1], first);
            right[k - 1] = std::max(right[k - 1], last);
        }
    }
    span_bounds_.assign(MAX_THRESHOLD, Bounds{});
    for (int k = 0; k < MAX_THRESHOLD; ++k)
        if (bottom[k] > top[k])
            span_bounds_[k] = {left[k], top[k], right[k] - left[k], bottom[k] - top[k]};
}

Image load_image(const std::string& path) {
    check_declared_size(path);
    StderrCatch library_words;
    SurfacePtr loaded(IMG_Load(path.c_str()));
    const std::string said = library_words.release();
    if (!loaded)
        throw std::runtime_error("cannot read " + path + ": " + IMG_GetError() +
                                 (said.empty() ? "" : " (" + said + ")"));
    if (std::uint64_t(loaded->w) * std::uint64_t(loaded->h) > MAX_PIXELS)
        throw std::runtime_error("cannot read " + path + ": image larger than 16384x16384");
    const bool alpha = SDL_ISPIXELFORMAT_ALPHA(loaded->format->format) ||
                       SDL_HasColorKey(loaded.get()) || loaded->format->palette != nullptr;
    SurfacePtr argb(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb) throw std::runtime_error("cannot convert " + path + ": " + SDL_GetError());
    Image img(argb->w, argb->h, alpha);
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(img.row(y), static_cast<const char*>(argb->pixels) + y * argb->pitch,
                    std::size_t(img.width()) * 4);
    return img;
}

void Image::drop_alpha() {
    touch();
    alpha_ = false;
    for (std::uint32_t& p : pixels_) p |= 0xff000000u;
    spans_.clear();
    span_bounds_.clear();
}

Image opaque(Image src) {
    src.drop_alpha();
    return src;
}

void save_png(const std::string& path, const std::uint32_t* pixels, int w, int h, int pitch) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), w, h, 32,
                                                    pitch, SDL_PIXELFORMAT_RGB888));
    if (!s) throw std::runtime_error("cannot write " + path + ": " + SDL_GetError());
    if (IMG_SavePNG(s.get(), path.c_str()) != 0)
        throw std::runtime_error("cannot write " + path + ": " + IMG_GetError());
}

Image scale(const Image& src, int w, int h) {
    // The filter smooths even at scale 1; a picture of the right size is kept as it is.
    if (w == src.width() && h == src.height()) {
        Image same = src;
        if (same.has_alpha() && !same.indexed()) same.index_alpha();
        return same;
    }
    Image out(w, h, src.has_alpha());
    if (out.empty() || src.empty()) return out;
    const int alpha_channel = src.has_alpha() ? 3 : STBIR_ALPHA_CHANNEL_NONE;
    // A painting reduced to a screen is averaged over each target pixel's area (the box
    // filter): as crisp as the default Mitchell filter at such reductions, at half the cost.
    const bool reduces = w < src.width() && h < src.height();
    const stbir_filter filter =
        !src.has_alpha() && reduces ? STBIR_FILTER_BOX : STBIR_FILTER_DEFAULT;
    const int ok = stbir_resize_uint8_generic(
        reinterpret_cast<const unsigned char*>(src.data()), src.width(), src.height(),
        src.width() * 4, reinterpret_cast<unsigned char*>(out.data()), w, h, w * 4, 4,
        alpha_channel, 0, STBIR_EDGE_CLAMP, filter, STBIR_COLORSPACE_LINEAR, nullptr);
    if (!ok)
        throw std::runtime_error("cannot scale an image to " + std::to_string(w) + "x" +
                                 std::to_string(h) + ": out of memory");
    if (!src.has_alpha()) return opaque(std::move(out));
    out.index_alpha();
    return out;
}

Image copy_rect(const Image& src, int x, int y, int w, int h) {
    Image out(w, h, src.has_alpha());
    for (int r = 0; r < out.height(); ++r)
        std::memcpy(out.row(r), src.row(y + r) + x, std::size_t(out.width()) * 4);
    return out;
}

void fill_disc(Image& img, double cx, double cy, double radius, Rgba value) {
    const std::uint32_t v = pack(value);
    const double r2 = radius * radius;
    const int y_lo = std::max(0, int(std::floor(cy - radius)));
    const int y_hi = std::min(img.height() - 1, int(std::ceil(cy + radius)));
    for (int y = y_lo; y <= y_hi; ++y) {
        const double dy = y + 0.5 - cy;
        const double rem = r2 - dy * dy;
        if (rem < 0) continue;
        const double half = std::sqrt(rem);
        // Pixel centres x + 0.5 within [cx - half, cx + half].
        int x_lo = std::max(0, int(std::ceil(cx - half - 0.5)));
        int x_hi = std::min(img.width() - 1, int(std::floor(cx + half - 0.5)));
        for (int x = x_lo; x <= x_hi; ++x) img.at(x, y) = v;
    }
}

}  // namespace morrowfen
