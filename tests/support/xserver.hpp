// A private X server (Xvfb, or Xephyr nested in one) for the tests that need a display, a few
// Xlib queries, and the check that the screen shows the saver's backdrop.
#pragma once

// gtest first: Xlib's None macro would break its headers.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image.hpp"
#include "platform/raster.hpp"
#include "tests/support/process.hpp"

namespace morrowfen::support {

struct WindowInfo {
    ::Window id = 0;
    int x = 0, y = 0, w = 0, h = 0;  // position relative to the root window
    std::string title;
};

class XServer {
  public:
    // Xvfb with one w x h screen of `depth` bits.
    XServer(int w, int h, int depth = 24);
    // Xephyr shown on `host`, with one screen per monitor joined by Xinerama into one desktop,
    // as a desktop with several monitors looks to its clients.
    XServer(const XServer& host, const std::vector<Rect>& monitors);
    // Xephyr shown on `host`, with one w x h screen whose size RandR may change (xrandr -s),
    // and whose monitors Xinerama reports as RandR sees them (xrandr --setmonitor).
    struct Resizable {
        int w, h;
    };
    XServer(const XServer& host, Resizable screen);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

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
    // xrandr, run against this server.
    void xrandr(const std::vector<std::string>& args);
    // Whether the server's screen saver is active now.
    bool screensaver_on();

    // A plain mapped window of this client's own, as a screensaver daemon would make.
    ::Window create_window(int x, int y, int w, int h);
    void resize_window(::Window w, int width, int height);
    void destroy_window(::Window w);

  private:
    void start(std::vector<std::string> argv, const std::string& host_display);

    pid_t pid_ = -1;
    std::string display_;
    Display* dpy_ = nullptr;
};

using Xvfb = XServer;

// Whether the `area` of a window whose top-left is at (wx, wy) on the screen shows exactly the
// backdrop of a scene_w x scene_h scene (where no light and no sway reach). Polls for up to
// `timeout` seconds for a frame that is still to come; the failure names the first pixel off.
::testing::AssertionResult shows_backdrop(XServer& x, int wx, int wy, int scene_w, int scene_h,
                                          Rect area, double timeout = 0);

}  // namespace morrowfen::support
