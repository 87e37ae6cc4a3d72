// The standalone saver: fullscreen on every display, or one window, ended by input.
#pragma once

#include "app/frame_loop.hpp"

namespace morrowfen {

int run_saver(bool windowed = false);

}  // namespace morrowfen
