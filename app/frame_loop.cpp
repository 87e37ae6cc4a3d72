// The frame loop's clock, input rule and scenes, and the painting read once per run.
#include "app/frame_loop.hpp"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "app/constants.hpp"
#include "scene/still_plate.hpp"

namespace morrowfen {

void InputRule::take(const InputEvent& e, double t) {
    switch (e.kind) {
        case InputKind::Key:
        case InputKind::Button:
        case InputKind::Quit:
            running_ = false;
            break;
        case InputKind::Motion:
            if (!anchor_) {
                if (t > GRACE) anchor_ = std::pair{e.x, e.y};
            } else if (std::abs(e.x - anchor_->first) > TOLERANCE ||
                       std::abs(e.y - anchor_->second) > TOLERANCE) {
                running_ = false;
            }
            break;
        case InputKind::Other:
            break;
    }
}

double frame_step(double elapsed_ms) {
    return std::min(MAX_DT, elapsed_ms / 1000.0);
}

bool check_frames_by_default() {
#ifdef NDEBUG
    return get_env("MORROWFEN_CHECK_FRAMES").has_value();
#else
    return true;
#endif
}

PaintingSource::PaintingSource(bool start_now)
    : PaintingSource(
          [] {
              const auto path = find_plate();
              if (!path) throw std::runtime_error("plate.png not found beside the program");
              return read_png_file(*path);
          },
          "plate.png", start_now) {}

PaintingSource::PaintingSource(Reader read, std::string name, bool start_now)
    : name_(std::move(name)), read_(std::move(read)) {
    if (start_now) start();
}

PaintingSource::~PaintingSource() {
    // The decoding thread writes bytes_: it must end before they do.
    if (first_) first_->abandon();
    if (thread_.valid()) thread_.wait();
}

void PaintingSource::start() {
    if (started_) return;
    started_ = true;
    first_ = std::make_unique<StreamedPng>(bytes_, name_);
    thread_ = std::async(std::launch::async, [this] {
        try {
            bytes_ = read_();
        } catch (...) {
            first_->fail(std::current_exception());
            return;
        }
        first_->run();
    });
}

namespace {

std::vector<ScaledWindow> canvas_windows(const std::vector<std::pair<int, int>>& sizes, int pw,
                                         int ph) {
    std::vector<ScaledWindow> out;
    for (auto [w, h] : sizes) out.push_back(StillPlate::canvas_window(pw, ph, w, h));
    return out;
}

}  // namespace

void PaintingSource::expect(const std::vector<std::pair<int, int>>& sizes) {
    start();
    if (expected_ || !first_) return;
    expected_ = sizes;
    // The windows need the painting's size: named from the decoding thread once it has read
    // the header, without waiting here.
    first_->name_when_known([sizes](int pw, int ph) { return canvas_windows(sizes, pw, ph); });
}

std::vector<Image> PaintingSource::canvases(const std::vector<std::pair<int, int>>& sizes) {
    start();
    if (first_) {
        // Whatever happens, the first decoding is over after this, and its thread with it.
        struct Done {
            PaintingSource& p;
            ~Done() {
                p.first_->abandon();
                p.thread_.wait();
                p.first_.reset();
            }
        } done{*this};
        const auto [pw, ph] = first_->size();
        std::vector<Image> made = first_->windows(canvas_windows(sizes, pw, ph));
        // Other sizes than expected: the bytes are decoded again for the ones asked for.
        if (!expected_ || *expected_ == sizes) return made;
    }
    return decode_png_windows(bytes_, name_,
                              [&](int pw, int ph) { return canvas_windows(sizes, pw, ph); });
}

Image PaintingSource::image() {
    start();
    // Waits for the bytes, and gives the first decoding's failure if it had one.
    if (first_) first_->size();
    return decode_png(bytes_, name_);
}

FrameLoop::FrameLoop(PaintingSource& painting, bool ends_on_input, bool check_frames, Clock clock)
    : painting_(painting),
      ends_on_input_(ends_on_input),
      check_frames_(check_frames),
      clock_(clock) {
    live_.reserve(16);
    next_.reserve(16);
    start_ = last_ = clock_();
}

void FrameLoop::wait() {
    limiter_.wait(FPS);
    const double now = clock_();
    dt_ = frame_step((now - last_) * 1000.0);
    last_ = now;
    t_ = now - start_;
}

bool FrameLoop::take(const std::vector<InputEvent>& input) {
    for (const InputEvent& e : input)
        if (ends_on_input_ || e.kind == InputKind::Quit) rule_.take(e, t_);
    return rule_.running();
}

void FrameLoop::sync(const std::vector<OutputState>& outputs) {
    // The outputs that need a new scene; their canvases come from one decoding, made when the
    // first of them is built (its lights meanwhile built beside it) and dropped right after.
    std::vector<std::pair<int, int>> sizes;
    for (const OutputState& s : outputs) {
        auto old = std::find_if(live_.begin(), live_.end(),
                                [&](const Output& o) { return o.key == s.key && o.scene; });
        if (old != live_.end() && old->w == s.w && old->h == s.h) continue;
        if (old != live_.end()) old->scene.reset();  // its memory is free before the new one
        sizes.push_back({std::max(1, s.w), std::max(1, s.h)});
    }
    std::vector<Image> canvases;
    std::size_t built = 0;
    next_.clear();
    for (const OutputState& s : outputs) {
        auto old = std::find_if(live_.begin(), live_.end(),
                                [&](const Output& o) { return o.key == s.key && o.scene; });
        if (old != live_.end()) {
            if (s.fresh)
                old->screen->retarget(s.pixels, s.sink);
            else
                old->screen->relocate(s.pixels);  // a rotating buffer: damage goes on
            next_.push_back(std::move(*old));
            continue;
        }
        const auto [w, h] = sizes[built];
        auto canvas = [&, i = built] {
            if (canvases.empty()) canvases = painting_.canvases(sizes);
            return std::move(canvases[i]);
        };
        ++built;
        next_.push_back({s.key, s.w, s.h, std::make_unique<Scene>(canvas, w, h),
                         std::make_unique<Screen>(s.pixels, check_frames_, s.sink)});
    }
    std::swap(live_, next_);
    next_.clear();
    if (built > 0) trim_free_memory();
    // The clock starts with the first painted frame, however long its scene took to build.
    if (!drawn_ && built > 0) {
        start_ = last_ = clock_();
        t_ = dt_ = 0;
    }
}

const std::vector<Rect>& FrameLoop::draw(std::size_t i) {
    Output& o = live_[i];
    drawn_ = true;
    o.scene->step(*o.screen, t_, dt_);
    return o.screen->finish();
}

}  // namespace morrowfen
