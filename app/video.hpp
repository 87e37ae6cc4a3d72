// Starting SDL's video the same way in every run mode.
#pragma once

#include "app/frame_loop.hpp"
#include "platform/display.hpp"

namespace morrowfen {

// Initialises SDL with the hints every run mode wants: our own SIGINT/SIGTERM handling, the
// system's blanking and power saving left alone, and on X11 the shared-memory framebuffer.
VideoSession open_video(Uint32 subsystems);

// The same, for the modes that show their frames: a driver that shows nothing (SDL falls back
// to its offscreen one when no display answers) is refused with "cannot open the display".
// A painting that cannot be read or decoded is reported before a display that cannot show it.
// The painting's reading and decoding are started once SDL has started.
VideoSession open_visible_video(Uint32 subsystems, PaintingSource& painting);

}  // namespace morrowfen
