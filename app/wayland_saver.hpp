// The standalone saver on a Wayland session: native surfaces on every output, driven by the
// frame loop.
#pragma once

namespace morrowfen {

// Whether the fullscreen saver uses the native Wayland surfaces: the session is Wayland and
// no SDL video driver other than Wayland's was asked for.
bool native_wayland_chosen();

// Runs the saver on every output until input, a close request or SIGTERM/SIGINT. A session
// that cannot be reached, or lacks what the surfaces need, is an error (one line, status 1).
int run_wayland_saver();

}  // namespace morrowfen
