// The capture mode: no pacing, no events, no presenting; frames 60, 240, 450 and 720 written
// as PNG files, each encoded on a thread of its own while the following frames are drawn.
#include "app/capture.hpp"

#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <future>
#include <stdexcept>
#include <vector>

#include "app/video.hpp"
#include "platform/display.hpp"
#include "platform/screen.hpp"
#include "platform/system.hpp"
#include "scene/scene.hpp"

namespace morrowfen {

namespace {

constexpr int CAPTURE_FPS = 30;

struct Shot {
    long long frame;
    const char* name;
};
constexpr std::array<Shot, 4> SHOTS{
    {{60, "frame_2s.png"}, {240, "frame_8s.png"}, {450, "frame_15s.png"}, {720, "frame_24s.png"}}};

long long frame_count(double seconds) {
    const double product = seconds * CAPTURE_FPS;
    if (!std::isfinite(product))
        throw std::runtime_error("cannot capture " + std::to_string(seconds) +
                                 " seconds: not a finite length");
    if (product >= 0x1p63) return LLONG_MAX;  // beyond any run; saturate rather than overflow
    return product <= 0 ? 0 : (long long)product;
}

// Writes one proof frame at a time in the background, from a copy of the screen. Its line is
// printed once the file is in place, before the next frame is handed over or at the end, so
// lines keep their order and a frame that fails gets none.
class FrameWriter {
  public:
    FrameWriter() = default;
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;
    // Waits for the frame being written: a stop or a failure there is never silent.
    ~FrameWriter() {
        if (pending_.valid()) pending_.wait();
    }

    void write(const std::string& path, const char* name, const PixelView& px) {
        finish();
        pixels_.resize(std::size_t(px.w) * std::size_t(px.h));
        for (int y = 0; y < px.h; ++y)
            std::memcpy(&pixels_[std::size_t(y) * std::size_t(px.w)],
                        px.pixels + std::size_t(y) * std::size_t(px.stride), std::size_t(px.w) * 4);
        name_ = name;
        pending_ = std::async(std::launch::async, [this, path, w = px.w, h = px.h] {
            save_png(path, pixels_.data(), w, h, w * 4);
        });
    }

    // Announces the frame once it is written, or throws its failure, without waiting for it:
    // a failed frame ends the run at once rather than at the next shot.
    void poll() {
        if (pending_.valid() &&
            pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            finish();
    }

    // Waits for the frame being written and announces it; its failure is thrown here.
    void finish() {
        if (!pending_.valid()) return;
        pending_.get();
        print_line("saved " + name_);
    }

  private:
    std::vector<std::uint32_t> pixels_;
    std::string name_;
    std::future<void> pending_;
};

}  // namespace

int run_capture(const std::string& out_dir, double seconds, std::uint64_t w, std::uint64_t h) {
    const long long count = frame_count(seconds);
    if (w == 0 || h == 0)
        throw std::runtime_error("cannot capture at " + std::to_string(w) + "x" +
                                 std::to_string(h) + ": both sides must be at least 1 pixel");
    if (w > INT_MAX || h > INT_MAX)
        throw std::runtime_error("cannot open a " + std::to_string(w) + "x" + std::to_string(h) +
                                 " screen: larger than the display can address");

    if (!get_env("SDL_VIDEODRIVER")) set_env("SDL_VIDEODRIVER", "dummy");
    VideoSession video = open_video(SDL_INIT_VIDEO);
    // A stop abandons whatever long work is under way (scaling, encoding) and ends the run
    // as a failure; the frames written by then stay.
    try {
        Window window("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(w), int(h), 0);
        Screen screen(window.surface());

        Scene scene{int(w), int(h)};
        make_dirs(out_dir);
        const std::string prefix = out_dir.back() == '/' ? out_dir : out_dir + "/";

        const double dt = 1.0 / CAPTURE_FPS;
        FrameWriter writer;
        std::size_t next = 0;
        for (long long i = 0; i < count; ++i) {
            throw_if_stopped();
            writer.poll();
            scene.step(screen, double(i) * dt, dt);
            screen.finish();
            if (next < SHOTS.size() && SHOTS[next].frame == i) {
                writer.write(prefix + SHOTS[next].name, SHOTS[next].name, screen.pixels());
                ++next;
            }
        }
        writer.finish();
    } catch (const StopRequested&) {
        throw std::runtime_error("capture interrupted");
    }
    return 0;
}

}  // namespace morrowfen
