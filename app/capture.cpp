// The capture mode: no pacing, no events, no presenting; frames 60, 240, 450 and 720 written
// as PNG files.
#include "app/capture.hpp"

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <stdexcept>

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
    Window window("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(w), int(h), 0);
    Screen screen(window.surface());

    Scene scene{int(w), int(h)};
    make_dirs(out_dir);
    const std::string prefix = out_dir.back() == '/' ? out_dir : out_dir + "/";

    const double dt = 1.0 / CAPTURE_FPS;
    std::size_t next = 0;
    for (long long i = 0; i < count; ++i) {
        if (stop_requested()) throw std::runtime_error("capture interrupted");
        scene.step(screen, double(i) * dt, dt);
        screen.finish();
        if (next < SHOTS.size() && SHOTS[next].frame == i) {
            const PixelView px = screen.pixels();
            save_png(prefix + SHOTS[next].name, px.pixels, px.w, px.h, px.stride * 4);
            std::printf("saved %s\n", SHOTS[next].name);
            std::fflush(stdout);
            ++next;
        }
    }
    return 0;
}

}  // namespace morrowfen
