// Pixel images owned by the program: 32-bit pixels, 0xAARRGGBB in a uint32_t (B, G, R, A in
// memory on little-endian machines). Opaque images keep A at 255 and never use it.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morrowfen {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

inline constexpr std::uint32_t pack(Rgba c) {
    return std::uint32_t(c.a) << 24 | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
}

inline constexpr Rgba unpack(std::uint32_t p) {
    return {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), std::uint8_t(p >> 24)};
}

// A new number naming a picture's content, never given before in this run.
inline std::uint64_t new_generation() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The alpha index of a sprite: for an opacity, where compositing can change a target at all.
// A pixel with A * opacity <= 127 moves no channel (its effective alpha times any difference
// stays below half a step), so only the columns with A >= threshold(opacity) count.
class AlphaIndex {
  public:
    struct Bounds {
        int x = 0, y = 0, w = 0, h = 0;
    };

    AlphaIndex() = default;
    // From the w x h alphas of a sprite, row by row.
    AlphaIndex(int w, int h, const std::uint8_t* alpha);

    static int threshold(int opacity) { return (128 + opacity - 1) / opacity; }
    // The columns [first, last) of row y whose alpha reaches `threshold`, and the bounding box
    // of all such pixels; both empty where none does.
    std::pair<int, int> span(int threshold, int y) const {
        if (threshold > levels_) return {0, 0};
        const std::size_t i = (std::size_t(threshold - 1) * std::size_t(h_) + std::size_t(y)) * 2;
        return {spans_[i], spans_[i + 1]};
    }
    Bounds bounds(int threshold) const {
        if (threshold > levels_) return {};
        return bounds_[std::size_t(threshold - 1)];
    }

  private:
    int h_ = 0;
    // Thresholds above the strongest alpha find no pixel and are not stored: the soft lights
    // reach an alpha of 54 at most, so their index is well under half the full one.
    int levels_ = 0;
    std::vector<std::int16_t> spans_;
    std::vector<Bounds> bounds_;
};

// A rectangular picture. `alpha` says whether the A channel is per-pixel alpha (a sprite) or
// unused (an opaque surface, copied rather than composited).
class Image {
  public:
    Image() = default;
    Image(int w, int h, bool alpha, std::uint32_t fill = 0);

    int width() const { return w_; }
    int height() const { return h_; }
    bool has_alpha() const { return alpha_; }
    bool empty() const { return w_ == 0 || h_ == 0; }

    // Every non-const access to the pixels counts as a change of content (see generation()).
    std::uint32_t* row(int y) {
        touch();
        return pixels_.data() + std::size_t(y) * std::size_t(w_);
    }
    const std::uint32_t* row(int y) const {
        return pixels_.data() + std::size_t(y) * std::size_t(w_);
    }
    std::uint32_t& at(int x, int y) { return row(y)[x]; }
    std::uint32_t at(int x, int y) const { return row(y)[x]; }
    std::uint32_t* data() {
        touch();
        return pixels_.data();
    }
    const std::uint32_t* data() const { return pixels_.data(); }

    // A number that names this content: it changes whenever the pixels may have changed, and
    // no two different contents share one, so a draw of new content at the same address is
    // told apart from the previous frame's. Copies keep it (same content).
    std::uint64_t generation() const {
        if (generation_ == 0) generation_ = new_generation();
        return generation_;
    }
    // Declares new content written through a pointer kept from earlier.
    void touch() { generation_ = 0; }

    // Pixels equal; the alpha index is derived from them and not compared.
    bool operator==(const Image& o) const {
        return w_ == o.w_ && h_ == o.h_ && alpha_ == o.alpha_ && pixels_ == o.pixels_;
    }

    // The sprite's alpha index (see AlphaIndex), built by index_alpha(); the pixels must not
    // change afterwards. Null until then.
    void index_alpha();
    const AlphaIndex* alpha_index() const { return index_ ? &*index_ : nullptr; }
    // Makes this an opaque image in place: alpha and its index dropped, colours kept.
    void drop_alpha();

  private:
    int w_ = 0, h_ = 0;
    mutable std::uint64_t generation_ = 0;  // 0: to be numbered when next asked
    bool alpha_ = false;
    std::vector<std::uint32_t> pixels_;
    std::optional<AlphaIndex> index_;
};

// A sprite of one colour whose alpha alone varies, as the soft lights are: a quarter of the
// memory of the Image it is made from, and drawn with exactly the same pixels. It never changes
// after it is made.
class AlphaSprite {
  public:
    AlphaSprite() = default;
    // `sprite`'s pixels that have any alpha must share one colour (std::invalid_argument
    // otherwise); those without alpha change nothing when drawn, whatever their colour.
    explicit AlphaSprite(const Image& sprite);

    int width() const { return w_; }
    int height() const { return h_; }
    bool empty() const { return w_ == 0 || h_ == 0; }
    std::uint32_t colour() const { return colour_; }  // 0x00RRGGBB
    const std::uint8_t* row(int y) const {
        return alpha_.data() + std::size_t(y) * std::size_t(w_);
    }
    std::uint64_t generation() const { return generation_; }
    const AlphaIndex& index() const { return index_; }
    // The same sprite as an Image, its colour under every alpha (for tests and benchmarks).
    Image image() const;

    bool operator==(const AlphaSprite& o) const {
        return w_ == o.w_ && h_ == o.h_ && colour_ == o.colour_ && alpha_ == o.alpha_;
    }

  private:
    int w_ = 0, h_ = 0;
    std::uint32_t colour_ = 0;
    std::uint64_t generation_ = new_generation();
    std::vector<std::uint8_t> alpha_;
    AlphaIndex index_;
};

// The w x h window at (x, y) of a picture smoothly scaled to sw x sh (see scale_window). The
// window lies inside sw x sh, which may exceed an int on one side.
struct ScaledWindow {
    std::int64_t sw = 0, sh = 0, x = 0, y = 0;
    int w = 0, h = 0;
    bool operator==(const ScaledWindow&) const = default;
};

// The painting's whole file, checked to be a regular file that holds a PNG image within the
// pixel bound; the size is checked from the header before the rest is read. Diagnostics name
// the file by its last component ("plate.png is not a PNG image").
std::vector<std::uint8_t> read_png_file(const std::string& path);
// Decodes PNG bytes straight into an image: a sprite where the file has alpha or a
// transparent colour, opaque otherwise. `name` is used in diagnostics ("plate.png is damaged:
// ..."). A stop request abandons it (StopRequested).
Image decode_png(const std::vector<std::uint8_t>& bytes, const std::string& name);
// Both of the above.
Image load_image(const std::string& path);

// One decoding of PNG bytes, row by row, into windows of the picture scaled (scale_window),
// named while it runs, so that the whole decoded picture is never in memory at once: each row
// is dropped once every window's bands that reach it are made, and until the windows are named
// at most AHEAD bytes of rows are decoded. The windows' pixels are those of scale_window on
// decode_png of the same bytes. An interlaced file, whose rows arrive in seven passes, is
// decoded whole before any band is made.
class StreamedPng {
  public:
    static constexpr std::size_t AHEAD = std::size_t(8) << 20;
    using Choose = std::function<std::vector<ScaledWindow>(int w, int h)>;

    // `bytes` must outlive the decoding. `choose`, if given, names the windows as soon as the
    // picture's size is known.
    StreamedPng(const std::vector<std::uint8_t>& bytes, std::string name, Choose choose = {});
    ~StreamedPng();
    StreamedPng(const StreamedPng&) = delete;
    StreamedPng& operator=(const StreamedPng&) = delete;

    // The decoding, on the calling thread; it returns once every window is made, or on a
    // failure, which is kept for size() and windows(), or once abandoned.
    void run();
    // Ends the decoding without result, and makes the waits below throw StopRequested.
    void abandon();
    // A failure from before the decoding (reading the file) to be given to the waits below.
    void fail(std::exception_ptr error);
    // The picture's size; waits for its header.
    std::pair<int, int> size();
    // Names the windows by `choose` once the size is known, unless they are named already.
    void name_when_known(Choose choose);
    // Names the windows (unless they are named already) and waits for them.
    std::vector<Image> windows(const std::vector<ScaledWindow>& wanted);
    std::vector<Image> windows();

  private:
    struct State;
    std::unique_ptr<State> s_;
};

// The windows that `choose` names for the picture's size, decoded and scaled on the calling
// thread (and its helpers) by one StreamedPng.
std::vector<Image> decode_png_windows(const std::vector<std::uint8_t>& bytes,
                                      const std::string& name, const StreamedPng::Choose& choose);

// The same pixels as an opaque image: alpha is dropped, every colour channel kept as stored.
// Passing an image that is no longer needed (std::move) reuses its pixels.
Image opaque(Image src);

// Writes `w` x `h` opaque pixels (rows `pitch` bytes apart) as a PNG file. The file is written
// beside `path` under a temporary name, flushed to disk and then renamed to `path`, replacing
// whatever entry is there (a link itself, never its target); on any failure the temporary is
// removed and the message names the file and the system's reason. A stop request abandons
// it (StopRequested).
void save_png(const std::string& path, const std::uint32_t* pixels, int w, int h, int pitch);

// Smooth scaling to exactly w x h. Sprites are filtered alpha-weighted, so fully transparent
// pixels lend no colour to their neighbours; a scaled sprite comes with its alpha index.
Image scale(const Image& src, int w, int h);

// The w x h window at (x, y) of `src` smoothly scaled to sw x sh, as an opaque image (any
// alpha is ignored, colours kept as stored): the pixels of copy_rect(scale(opaque(src), sw,
// sh), x, y, w, h) at a cost bounded by the window, not by sw x sh. At sw x sh equal to the
// source size it is a plain copy. It is worked out in bands of rows, and a stop request
// between two bands abandons it (StopRequested). The window lies inside sw x sh, which may
// exceed an int on one side.
Image scale_window(const Image& src, std::int64_t sw, std::int64_t sh, std::int64_t x,
                   std::int64_t y, int w, int h);

// A new image holding the w x h rectangle of `src` at (x, y); the rectangle lies inside `src`.
Image copy_rect(const Image& src, int x, int y, int w, int h);

// Sets every pixel whose centre lies within `radius` of (cx, cy) to `value`, unblended.
void fill_disc(Image& img, double cx, double cy, double radius, Rgba value);

}  // namespace morrowfen
