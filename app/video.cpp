// Starting SDL's video.
#include "app/video.hpp"

#include <clocale>
#include <string>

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

}  // namespace morrowfen
