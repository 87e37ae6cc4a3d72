// X11 services SDL does not give: a window that another program owns, watched through a
// connection of our own so that a stale id is an error here rather than a fatal X error inside
// SDL; a trap for the X errors of SDL's own connection; and the monitors Xinerama joins.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/raster.hpp"

struct _XDisplay;
struct SDL_Window;

namespace morrowfen {

class ForeignWindowProbe {
  public:
    ForeignWindowProbe();  // connects to $DISPLAY; throws when it cannot
    ~ForeignWindowProbe();
    ForeignWindowProbe(const ForeignWindowProbe&) = delete;
    ForeignWindowProbe& operator=(const ForeignWindowProbe&) = delete;

    struct Attributes {
        int w = 0, h = 0;
        bool input_only = false;  // a window that can hold no pixels
    };
    // The window's size and class, or nullopt where no such window exists.
    std::optional<Attributes> attributes(unsigned long id);

    // From now on the window's resizes and its destruction are reported by changes().
    void watch(unsigned long id);
    struct Changes {
        bool destroyed = false;
        std::optional<std::pair<int, int>> size;  // the latest new size, if any
    };
    // What happened to the watched window since the last call, without waiting.
    Changes changes();

  private:
    _XDisplay* dpy_;
    unsigned long watched_ = 0;
};

// While one lives, X errors on any connection of the process (SDL's among them) are noted
// here instead of ending the process the way Xlib's default handler does.
class XErrorTrap {
  public:
    XErrorTrap();
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // The first error noted since the last call, in words; nullopt when none was.
    static std::optional<std::string> take();
};

// Gives an SDL window on X11 a black background and clears it to that, so that it shows black
// without a single pixel sent from here. False where the window is not an X11 one.
bool clear_to_black(SDL_Window* window);

// The monitors of the X display $DISPLAY as Xinerama reports them (empty where it is off),
// asked again and again on one connection kept open: the server's answer is live (a monitor
// changing mode, added or removed), where SDL's list of displays may not follow.
class XineramaHeads {
  public:
    XineramaHeads();  // connects to $DISPLAY; without a connection every query is empty
    ~XineramaHeads();
    XineramaHeads(const XineramaHeads&) = delete;
    XineramaHeads& operator=(const XineramaHeads&) = delete;

    std::vector<Rect> query() const;

  private:
    _XDisplay* dpy_ = nullptr;
};

}  // namespace morrowfen
