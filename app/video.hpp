// Starting SDL's video the same way in every run mode.
#pragma once

#include "platform/display.hpp"

namespace morrowfen {

// Initialises SDL with the hints every run mode wants: our own SIGINT/SIGTERM handling, the
// system's blanking and power saving left alone, and on X11 the shared-memory framebuffer.
VideoSession open_video(Uint32 subsystems);

}  // namespace morrowfen
