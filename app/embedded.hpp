// The saver inside a screensaver daemon's window (its full-screen window, or its settings
// dialog's preview).
#pragma once

namespace morrowfen {

// Draws into the X window `id` at its own size, following its resizes, until SIGTERM or
// SIGINT, or until the window is destroyed (status 0 for all three). Input belongs to the
// daemon and ends nothing.
int run_embedded(unsigned long id);

}  // namespace morrowfen
