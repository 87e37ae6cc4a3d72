// The embedded saver: the same scene and frames as the standalone saver, drawn into a window
// it does not own. No cursor change, no title; input is left to the daemon.
#include "app/embedded.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "app/constants.hpp"
#include "app/saver.hpp"
#include "app/video.hpp"
#include "platform/display.hpp"
#include "platform/screen.hpp"
#include "platform/system.hpp"
#include "platform/x11_window.hpp"
#include "scene/scene.hpp"

namespace morrowfen {

namespace {

// A foreign window sends no resize events to SDL, so its size is polled.
constexpr int SIZE_POLL_FRAMES = 10;

std::string hex(unsigned long id) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", id);
    return buf;
}

}  // namespace

int run_embedded(unsigned long id) {
    // A software surface: the daemon's window is drawn with the shared-memory image.
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "0");
    VideoSession video = open_video(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    ForeignWindowProbe probe;
    auto size = probe.size(id);
    if (!size) throw std::runtime_error("cannot draw into window " + hex(id) + ": no such window");
    Window window(id);
    Screen screen(window.surface());
    auto scene = std::make_unique<Scene>(std::max(1, size->first), std::max(1, size->second));

    FrameLimiter limiter;
    const double start = monotonic_seconds();
    for (long frame = 0;; ++frame) {
        const double dt = frame_step(limiter.wait(FPS));
        const double t = monotonic_seconds() - start;
        SDL_Event e;
        bool closed = false;
        while (SDL_PollEvent(&e)) {
            closed |= e.type == SDL_QUIT;
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
                screen.retarget(window.surface());
        }
        if (stop_requested() || closed) break;

        if (frame % SIZE_POLL_FRAMES == 0) {
            const auto now = probe.size(id);
            if (!now) break;  // the daemon has destroyed its window
            if (*now != *size && now->first > 0 && now->second > 0) {
                size = now;
                // SDL learns the new size (a no-op resize for X) and makes a new surface.
                SDL_SetWindowSize(window.get(), size->first, size->second);
                screen.retarget(window.surface());
                scene = std::make_unique<Scene>(size->first, size->second);
            }
        }
        scene->step(screen, t, dt);
        window.present(screen.finish());
    }
    return 0;
}

}  // namespace morrowfen
