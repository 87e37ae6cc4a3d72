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
    if (first_.valid()) first_.wait();
}

void PaintingSource::start() {
    if (started_) return;
    started_ = true;
    first_ = std::async(std::launch::async, [this] {
        bytes_ = read_();
        return decode_png(bytes_, name_);
    });
}

Image PaintingSource::image() {
    start();
    if (first_.valid()) return first_.get();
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
    // One decoding serves every scene built in this frame, and is dropped right after.
    std::optional<Image> decoded;
    next_.clear();
    for (const OutputState& s : outputs) {
        auto old = std::find_if(live_.begin(), live_.end(),
                                [&](const Output& o) { return o.key == s.key && o.scene; });
        if (old != live_.end() && old->w == s.w && old->h == s.h) {
            if (s.fresh)
                old->screen->retarget(s.pixels);
            else
                old->screen->relocate(s.pixels);  // a rotating buffer: damage goes on
            next_.push_back(std::move(*old));
            continue;
        }
        if (old != live_.end()) old->scene.reset();  // its memory is free before the new one
        if (!decoded) decoded = painting_.image();
        const int w = std::max(1, s.w), h = std::max(1, s.h);
        next_.push_back({s.key, s.w, s.h, std::make_unique<Scene>(*decoded, w, h),
                         std::make_unique<Screen>(s.pixels, check_frames_)});
    }
    std::swap(live_, next_);
    next_.clear();
    // The clock starts with the first painted frame, however long its scene took to build.
    if (!drawn_ && decoded) {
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
