// Images, smooth scaling (stb_image_resize) and the small raster builders; PNG files are in
// png.cpp.
#include "platform/image.hpp"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/bands.hpp"
#include "platform/system.hpp"

namespace morrowfen {

namespace {

// Output rows scaled between two looks at the stop request.
constexpr int SCALE_BAND = 64;
// Threads that scale the bands of one picture: at 1920 x 1080 the backdrop took 68 ms on
// four and 49 ms on eight (of sixteen cores); a machine with fewer cores uses them all.
constexpr int SCALE_THREADS = 8;

}  // namespace

Image::Image(int w, int h, bool alpha, std::uint32_t fill)
    : w_(std::max(w, 0)),
      h_(std::max(h, 0)),
      alpha_(alpha),
      pixels_(std::size_t(w_) * std::size_t(h_), fill) {}

AlphaIndex::AlphaIndex(int w, int h, const std::uint8_t* alpha) : h_(h) {
    constexpr int MAX_THRESHOLD = 128;  // threshold(1)
    const std::size_t n = std::size_t(w) * std::size_t(h);
    const int strongest = n == 0 ? 0 : int(*std::max_element(alpha, alpha + n));
    levels_ = std::min(strongest, MAX_THRESHOLD);
    spans_.assign(std::size_t(levels_) * std::size_t(h_) * 2, 0);
    std::vector<int> top(levels_, h_), bottom(levels_, 0), left(levels_, w), right(levels_, 0);
    for (int y = 0; y < h_; ++y) {
        const std::uint8_t* p = alpha + std::size_t(y) * std::size_t(w);
        auto at = [&](int k) {
            return &spans_[(std::size_t(k - 1) * std::size_t(h_) + std::size_t(y)) * 2];
        };
        // A threshold's span starts at the first pixel reaching it and ends after the last:
        // one pass from each side, each threshold set once, whatever the alphas.
        for (int x = 0, reached = 0; x < w && reached < levels_; ++x)
            for (; reached < std::min(int(p[x]), levels_); ++reached)
                at(reached + 1)[0] = std::int16_t(x);
        for (int x = w - 1, reached = 0; x >= 0 && reached < levels_; --x)
            for (; reached < std::min(int(p[x]), levels_); ++reached)
                at(reached + 1)[1] = std::int16_t(x + 1);
        for (int k = 1; k <= levels_; ++k) {
            const auto [first, last] = span(k, y);
            if (last == 0) continue;
            top[k - 1] = std::min(top[k - 1], y);
            bottom[k - 1] = y + 1;
            left[k - 1] = std::min(left[k - 1], first);
            right[k - 1] = std::max(right[k - 1], last);
        }
    }
    bounds_.assign(std::size_t(levels_), Bounds{});
    for (int k = 0; k < levels_; ++k)
        if (bottom[k] > top[k])
            bounds_[k] = {left[k], top[k], right[k] - left[k], bottom[k] - top[k]};
}

void Image::index_alpha() {
    std::vector<std::uint8_t> alpha(pixels_.size());
    std::transform(pixels_.begin(), pixels_.end(), alpha.begin(),
                   [](std::uint32_t p) { return std::uint8_t(p >> 24); });
    index_ = AlphaIndex(w_, h_, alpha.data());
}

void Image::drop_alpha() {
    touch();
    alpha_ = false;
    for (std::uint32_t& p : pixels_) p |= 0xff000000u;
    index_.reset();
}

AlphaSprite::AlphaSprite(const Image& sprite)
    : w_(sprite.width()), h_(sprite.height()), alpha_(std::size_t(w_) * std::size_t(h_)) {
    bool coloured = false;
    for (int y = 0; y < h_; ++y) {
        const std::uint32_t* p = sprite.row(y);
        std::uint8_t* a = alpha_.data() + std::size_t(y) * std::size_t(w_);
        for (int x = 0; x < w_; ++x) {
            a[x] = sprite.has_alpha() ? std::uint8_t(p[x] >> 24) : 255;
            if (a[x] == 0) continue;
            const std::uint32_t c = p[x] & 0xffffffu;
            if (!coloured) {
                colour_ = c;
                coloured = true;
            } else if (c != colour_) {
                throw std::invalid_argument(
                    "a sprite of " + std::to_string(w_) + "x" + std::to_string(h_) +
                    " has more than one colour and cannot be drawn as its alpha alone");
            }
        }
    }
    // A scaled sprite comes indexed already, and the index depends on the alphas alone.
    index_ = sprite.alpha_index() ? *sprite.alpha_index() : AlphaIndex(w_, h_, alpha_.data());
}

Image AlphaSprite::image() const {
    Image out(w_, h_, true);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) out.at(x, y) = std::uint32_t(row(y)[x]) << 24 | colour_;
    out.index_alpha();
    return out;
}

Image opaque(Image src) {
    src.drop_alpha();
    return src;
}

Image scale(const Image& src, int w, int h) {
    // The filter smooths even at scale 1; a picture of the right size is kept as it is.
    if (w == src.width() && h == src.height()) {
        Image same = src;
        if (same.has_alpha() && !same.alpha_index()) same.index_alpha();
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

namespace {

// The input pixels [first, last) that output pixels [from, from + n) can reach: the filter's
// support (2 input pixels, or 2 / scale where it reduces) and a few more for float rounding.
std::pair<int, int> reach(std::int64_t from, int n, float scale, int size) {
    const double margin = 3 + std::ceil(2 / std::min(1.0, double(scale)));
    const int first = int(std::clamp(std::floor(from / double(scale) - margin), 0.0, double(size)));
    const int last =
        int(std::clamp(std::ceil((from + n) / double(scale) + margin), 0.0, double(size)));
    return {first, std::max(last, first + 1)};
}

}  // namespace

BandPlan plan_bands(int src_w, int src_h, const ScaledWindow& win) {
    BandPlan p;
    p.win = win;
    p.src_w = src_w;
    p.src_h = src_h;
    p.plain_copy = win.sw == src_w && win.sh == src_h;
    if (win.w <= 0 || win.h <= 0 || src_w <= 0 || src_h <= 0) return p;
    p.bands = (win.h + SCALE_BAND - 1) / SCALE_BAND;
    // The scale factors stbir itself derives from the full output size, so that each output
    // pixel gets the weights it would get in the whole scaled picture.
    p.xs = float(double(win.sw) / src_w);
    p.ys = float(double(win.sh) / src_h);
    p.filter = win.sw < src_w && win.sh < src_h ? STBIR_FILTER_BOX : STBIR_FILTER_DEFAULT;
    // An ordinary painting is handed over whole with the window's offset, which gives exactly
    // the pixels of scaling it whole. Beyond these bounds the offsets lose precision as floats
    // and stbir's row buffers (as wide as its input) grow large, so the input is narrowed to the
    // columns and rows the window needs, plus the filter's reach, with offsets local to them.
    constexpr std::int64_t EXACT_OFFSET = std::int64_t(1) << 22;
    constexpr int WHOLE_WIDTH = 1 << 16;
    p.whole = win.x + win.w < EXACT_OFFSET && win.y + win.h < EXACT_OFFSET && src_w <= WHOLE_WIDTH;
    std::tie(p.x0, p.x1) = p.whole ? std::pair{0, src_w} : reach(win.x, win.w, p.xs, src_w);
    p.x_shift = float(p.whole ? double(win.x) : double(win.x) - p.x0 * double(p.xs));
    return p;
}

std::pair<int, int> band_rows(const BandPlan& p, int b) {
    const int from = b * SCALE_BAND, rows = std::min(SCALE_BAND, p.win.h - from);
    if (p.plain_copy) return {int(p.win.y) + from, int(p.win.y) + from + rows};
    return reach(p.win.y + from, rows, p.ys, p.src_h);
}

void scale_band(const BandPlan& p, const std::uint32_t* src, int b, std::uint32_t* out) {
    const int from = b * SCALE_BAND, rows = std::min(SCALE_BAND, p.win.h - from);
    const std::size_t w = std::size_t(p.win.w), stride = std::size_t(p.src_w);
    std::uint32_t* const to = out + std::size_t(from) * w;
    if (p.plain_copy) {
        for (int r = 0; r < rows; ++r)
            std::memcpy(to + std::size_t(r) * w,
                        src + std::size_t(p.win.y + from + r) * stride + std::size_t(p.win.x),
                        w * 4);
        return;
    }
    const auto [y0, y1] = p.whole ? std::pair{0, p.src_h} : band_rows(p, b);
    const float y_shift =
        float(p.whole ? double(p.win.y + from) : double(p.win.y + from) - y0 * double(p.ys));
    const auto filter = stbir_filter(p.filter);
    const int ok = stbir_resize_subpixel(
        src + std::size_t(y0) * stride + std::size_t(p.x0), p.x1 - p.x0, y1 - y0, int(stride * 4),
        to, p.win.w, rows, p.win.w * 4, STBIR_TYPE_UINT8, 4, STBIR_ALPHA_CHANNEL_NONE, 0,
        STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, filter, filter, STBIR_COLORSPACE_LINEAR, nullptr, p.xs,
        p.ys, p.x_shift, y_shift);
    if (!ok)
        throw std::runtime_error("cannot scale an image to " + std::to_string(p.win.w) + "x" +
                                 std::to_string(p.win.h) + ": out of memory");
}

int scale_threads(int bands) {
    return std::clamp(int(std::thread::hardware_concurrency()), 1,
                      std::max(1, std::min(SCALE_THREADS, bands)));
}

Image scale_window(const Image& src, std::int64_t sw, std::int64_t sh, std::int64_t x,
                   std::int64_t y, int w, int h) {
    if (sw == src.width() && sh == src.height())
        return opaque(copy_rect(src, int(x), int(y), w, h));
    Image out(w, h, false);
    if (out.empty() || src.empty()) return out;
    const BandPlan plan = plan_bands(src.width(), src.height(), {sw, sh, x, y, w, h});
    // Each band is scaled on its own, so the bands are shared among a few threads; every
    // output pixel comes out the same whichever thread makes it.
    std::uint32_t* const pixels = out.data();  // taken once: row() would touch from each thread
    auto bands = [&](int first_band, int step) {
        for (int b = first_band; b < plan.bands; b += step) {
            throw_if_stopped();
            scale_band(plan, src.data(), b, pixels);
        }
    };
    const int threads = scale_threads(plan.bands);
    std::vector<std::future<void>> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.push_back(std::async(std::launch::async, bands, t, threads));
    bands(0, threads);
    for (auto& f : helpers) f.get();
    return opaque(std::move(out));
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
