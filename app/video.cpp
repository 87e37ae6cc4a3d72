// Starting SDL's video.
#include "app/video.hpp"

#include <algorithm>
#include <array>
#include <clocale>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/system.hpp"

namespace morrowfen {

VideoSession open_video(Uint32 subsystems) {
    // Xlib encodes the window title by the character type of the locale; in the C locale the
    // em dash of the title would reach the window manager garbled. Only LC_CTYPE is changed:
    // nothing else here reads it.
    const char* locale = std::setlocale(LC_CTYPE, "");
    if (!locale || std::string(locale) == "C" || std::string(locale) == "POSIX")
        std::setlocale(LC_CTYPE, "C.UTF-8");
    catch_stop_signals();
    ignore_reset_signal();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL keeps the screen awake by default; a saver must never hold off blanking or DPMS.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SDL drops a click that comes within moments of the window gaining focus; a click must
    // always end the saver, also the one that focused it.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    VideoSession video(subsystems);
    // X11's window surface otherwise goes through OpenGL, on a software renderer where there
    // is no GPU, and re-uploads the whole surface every present: its shared-memory image costs
    // a fraction of that. Wayland has no native framebuffer, so there SDL keeps its default.
    if (video.driver() == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return video;
}

namespace {

// The drivers that put pixels in front of someone.
constexpr std::array<std::string_view, 3> VISIBLE{"x11", "wayland", "kmsdrm"};

std::string env_or_unset(const char* name) {
    const auto v = get_env(name);
    return v ? name + ("=" + *v) : std::string(name) + " unset";
}

}  // namespace

VideoSession open_visible_video(Uint32 subsystems, PaintingSource& painting) {
    // Only the drivers that show something are tried, unless the user named one. Wayland is
    // left out where it cannot connect at all (no runtime directory and no socket path), so
    // that its library prints nothing of its own.
    if (!get_env("SDL_VIDEODRIVER")) {
        const auto wayland = get_env("WAYLAND_DISPLAY");
        const bool can_wayland =
            get_env("XDG_RUNTIME_DIR") || (wayland && wayland->starts_with('/'));
        SDL_SetHint(SDL_HINT_VIDEODRIVER, can_wayland ? "x11,wayland,kmsdrm" : "x11,kmsdrm");
    }
    std::optional<VideoSession> video;
    try {
        video.emplace(open_video(subsystems));
        // Only now, with SDL started (and whatever it forked on the way done), the painting's
        // thread; it reads and decodes while the windows are made and covered.
        painting.start();
    } catch (const std::runtime_error&) {
        painting.image();
        throw std::runtime_error("cannot open the display: none answers (" +
                                 env_or_unset("DISPLAY") + ", " + env_or_unset("WAYLAND_DISPLAY") +
                                 "): " + SDL_GetError());
    }
    const std::string driver = video->driver();
    if (std::find(VISIBLE.begin(), VISIBLE.end(), driver) == VISIBLE.end()) {
        painting.image();
        throw std::runtime_error("cannot open the display: no X11 or Wayland display answers (" +
                                 env_or_unset("DISPLAY") + ", " + env_or_unset("WAYLAND_DISPLAY") +
                                 ") and SDL's " + driver + " driver shows nothing");
    }
    return std::move(*video);
}

}  // namespace morrowfen
