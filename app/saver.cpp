// The saver loop: one scene step and one present a frame, at most FPS frames a second, until
// a key, a button, a clear pointer movement, a close request or SIGTERM/SIGINT.
#include "app/saver.hpp"

#include <algorithm>
#include <cstdlib>

#include "app/constants.hpp"
#include "app/video.hpp"
#include "platform/display.hpp"
#include "platform/screen.hpp"
#include "platform/system.hpp"
#include "scene/scene.hpp"

namespace morrowfen {

namespace {

constexpr int WINDOW_W = 1100, WINDOW_H = 640;
constexpr int WINDOW_X = 60, WINDOW_Y = 40;
constexpr const char* WINDOW_POS = "60,40";

InputEvent translate(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
            return {InputKind::Key};
        // A turn of the wheel wakes the screen like a click.
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL:
            return {InputKind::Button};
        case SDL_MOUSEMOTION:
            return {InputKind::Motion, e.motion.x, e.motion.y};
        case SDL_QUIT:
            return {InputKind::Quit};
        default:
            return {};
    }
}

// Events after which the window's surface must be fetched again and shown whole.
bool invalidates_surface(const SDL_Event& e) {
    if (e.type != SDL_WINDOWEVENT) return false;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            return true;
        default:
            return false;
    }
}

}  // namespace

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

int run_saver(bool windowed) {
    VideoSession video = open_video(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    SDL_ShowCursor(SDL_DISABLE);

    int w = WINDOW_W, h = WINDOW_H;
    Uint32 flags = 0;
    int x = WINDOW_X, y = WINDOW_Y;
    if (windowed) {
        set_env("SDL_VIDEO_WINDOW_POS", WINDOW_POS);
    } else {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) throw_sdl_error("cannot query the display");
        w = mode.w;
        h = mode.h;
        x = y = SDL_WINDOWPOS_UNDEFINED;
        flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    Window window(TITLE, x, y, w, h, flags);
    window.set_title(TITLE);
    Screen screen(window.surface());

    Scene scene(w, h);
    FrameLimiter limiter;
    const double start = monotonic_seconds();
    InputRule input;

    for (;;) {
        const double dt = frame_step(limiter.wait(FPS));
        const double t = monotonic_seconds() - start;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            input.take(translate(e), t);
            if (invalidates_surface(e)) screen.retarget(window.surface());
        }
        if (stop_requested()) input.take({InputKind::Quit}, t);

        scene.step(screen, t, dt);
        // The first frame, and the first after the surface was recreated, comes back whole.
        window.present(screen.finish());
        if (!input.running()) break;
    }
    return 0;
}

}  // namespace morrowfen
