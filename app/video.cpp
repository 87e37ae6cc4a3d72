// Starting SDL's video.
#include "app/video.hpp"

#include "platform/system.hpp"

namespace morrowfen {

VideoSession open_video(Uint32 subsystems) {
    catch_stop_signals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL keeps the screen awake by default; a saver must never hold off blanking or DPMS.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    VideoSession video(subsystems);
    // X11's window surface otherwise goes through OpenGL, on a software renderer where there
    // is no GPU, and re-uploads the whole surface every present: its shared-memory image costs
    // a fraction of that. Wayland has no native framebuffer, so there SDL keeps its default.
    if (video.driver() == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return video;
}

}  // namespace morrowfen
