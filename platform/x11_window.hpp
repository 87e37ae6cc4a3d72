// Looks at a window that another program owns on the X display, through a connection of its
// own, so that a stale id is an error here rather than a fatal X error inside SDL.
#pragma once

#include <optional>
#include <utility>

struct _XDisplay;

namespace morrowfen {

class ForeignWindowProbe {
  public:
    ForeignWindowProbe();  // connects to $DISPLAY; throws when it cannot
    ~ForeignWindowProbe();
    ForeignWindowProbe(const ForeignWindowProbe&) = delete;
    ForeignWindowProbe& operator=(const ForeignWindowProbe&) = delete;

    // The window's size, or nullopt where no such window exists.
    std::optional<std::pair<int, int>> size(unsigned long id);

  private:
    _XDisplay* dpy_;
};

}  // namespace morrowfen
