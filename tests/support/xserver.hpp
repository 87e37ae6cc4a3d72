// A private X server (Xvfb) for the tests that need a display, and a few Xlib queries.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image.hpp"
#include "tests/support/process.hpp"

namespace morrowfen::support {

struct WindowInfo {
    Window id = 0;
    int x = 0, y = 0, w = 0, h = 0;  // position relative to the root window
    std::string title;
};

class Xvfb {
  public:
    Xvfb(int w, int h);
    ~Xvfb();

    const std::string& display() const { return display_; }
    // The environment a child needs to reach this server and no other.
    EnvChanges env() const;
    Display* dpy() const { return dpy_; }

    // Mapped top-level windows that carry a title.
    std::vector<WindowInfo> titled_windows();
    std::optional<WindowInfo> wait_for_window(double timeout);
    // The pixels of a rectangle of the root window, as an opaque image.
    Image grab(int x, int y, int w, int h);
    // Waits until the screen pixel at (x, y) is no longer black (a new window's colour).
    bool wait_drawn(int x, int y, double timeout = 30);
    // xdotool, run against this server.
    void xdotool(const std::vector<std::string>& args);
    // Whether the server's screen saver is active now.
    bool screensaver_on();

    // A plain mapped window of this client's own, as a screensaver daemon would make.
    Window create_window(int x, int y, int w, int h);
    void resize_window(Window w, int width, int height);
    void destroy_window(Window w);

  private:
    pid_t pid_ = -1;
    std::string display_;
    Display* dpy_ = nullptr;
};

}  // namespace morrowfen::support
