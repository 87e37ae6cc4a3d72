// A window's title on X11 in the encodings window managers and tools can read.
#pragma once

#include <SDL.h>

#include <string>

struct _XDisplay;

namespace morrowfen {

// Sets WM_NAME as STRING when the title fits Latin-1, else as COMPOUND_TEXT (the encodings
// ICCCM defines), and _NET_WM_NAME as UTF8_STRING. `utf8` is the title in UTF-8.
void set_x11_title(_XDisplay* display, unsigned long window, const std::string& utf8);

// The same for an SDL window on X11; nothing for a window of another video driver.
void set_x11_title(SDL_Window* window, const std::string& utf8);

}  // namespace morrowfen
