// Xvfb and Xephyr on display numbers of their own choosing (-displayfd), and Xlib queries.
#include "tests/support/xserver.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "scene/still_plate.hpp"

namespace morrowfen::support {

namespace {

// How many times a server is asked to end, 0.2 s apart, before it is killed.
constexpr int STOP_TRIES = 50;

// Windows come and go while a test looks at them (a saver following its monitors closes and
// opens windows): a request about a window that has just vanished only fails. Xlib's default
// handler would end the test process at once, leaving its servers and saver running.
int note_x_error(Display* dpy, XErrorEvent* e) {
    // The Xlib call that made the request still returns failure, which is how titled_windows knows
    // to skip the window. Other errors are printed and the test goes on.
    if (e->error_code == BadWindow || e->error_code == BadDrawable) return 0;
    char text[256] = {};
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    std::fprintf(stderr, "X error in a test's request %d: %s\n", e->request_code, text);
    return 0;
}

}  // namespace

XServer::XServer(int w, int h, int depth) {
    const std::string screen =
        std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(depth);
    start({"Xvfb", "-screen", "0", screen}, "");
}

XServer::XServer(const XServer& host, const std::vector<Rect>& monitors) {
    // Each monitor becomes one -screen with its size and place: a Rect of 800 x 600 at (800, 0)
    // gives 800x600+800+0. Xephyr is itself a client of `host`, which must therefore outlive it.
    std::vector<std::string> argv{"Xephyr"};
    for (const Rect& m : monitors) {
        argv.push_back("-screen");
        argv.push_back(std::to_string(m.w) + "x" + std::to_string(m.h) + "+" + std::to_string(m.x) +
                       "+" + std::to_string(m.y));
    }
    argv.push_back("+xinerama");
    start(argv, host.display());
}

XServer::XServer(const XServer& host, Resizable screen) {
    start({"Xephyr", "-resizeable", "-screen",
           std::to_string(screen.w) + "x" + std::to_string(screen.h)},
          host.display());
}

void XServer::start(std::vector<std::string> argv, const std::string& host_display) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    // The child has the pipe under the same number, since fork copies the descriptors and a plain
    // pipe stays open across exec. -displayfd makes the server pick a free display and write its
    // number there; -noreset keeps it from resetting when its last client leaves.
    const std::string fd = std::to_string(fds[1]);
    for (const char* a : {"-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset"})
        argv.push_back(a);
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        // In a group of its own, the server misses signals sent to the test's group, such as
        // Ctrl-C at a terminal.
        setpgid(0, 0);
        if (!host_display.empty()) setenv("DISPLAY", host_display.c_str(), 1);
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Unlike exit, _exit does not flush the stdio buffers or run the exit handlers copied from
        // the test process.
        _exit(127);
    }
    // With the parent's write end closed, a server that dies before reporting ends the read below
    // with an empty number instead of leaving it blocked. Otherwise the text up to the newline
    // names the display: 99 gives :99.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) throw std::runtime_error(argv[0] + " did not start");
    display_ = ":" + number;
    dpy_ = XOpenDisplay(display_.c_str());
    if (!dpy_) throw std::runtime_error("cannot connect to " + argv[0] + " " + display_);
    XSetErrorHandler(note_x_error);
}

XServer::~XServer() {
    // Closed while the server still answers: XCloseDisplay makes a last round trip, and on a
    // broken connection Xlib's I/O error handler would end the test process.
    if (dpy_) XCloseDisplay(dpy_);
    // A SIGTERM that lands just before the server goes to sleep is only seen when it wakes,
    // which with no clients can be ten minutes on: it is sent again until the server ends, and
    // a server that will not end is killed.
    for (int i = 0; i < STOP_TRIES; ++i) {
        // Each SIGTERM is followed by ten looks 20 ms apart, so 50 tries give the server about 10
        // seconds. waitpid also reaps it, leaving no zombie.
        kill(pid_, SIGTERM);
        for (int k = 0; k < 10; ++k) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

EnvChanges XServer::env() const {
    // No session bus: libdbus would try to autolaunch one, which the tests' servers never need.
    return {{"DISPLAY", display_},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"SDL_VIDEODRIVER", std::nullopt},
            {"XAUTHORITY", std::nullopt},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/morrowfen-test-bus"},
            // Every frame the program draws is checked against the screen's contract.
            {"MORROWFEN_CHECK_FRAMES", "1"}};
}

namespace {

std::string window_title(Display* dpy, Window w) {
    const Atom net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so 1024 allows 4096 bytes of title. A missing property is
    // still a Success, with null data, hence both tests.
    if (XGetWindowProperty(dpy, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
    }
    if (!title.empty()) return title;
    // Without a window manager the title may only be in WM_NAME, in any text encoding.
    XTextProperty prop;
    if (XGetWMName(dpy, w, &prop) && prop.value) {
        char** list = nullptr;
        int count = 0;
        // A positive result counts characters that could not be converted and still yields text;
        // only negative ones are errors, hence `>=`.
        if (Xutf8TextPropertyToTextList(dpy, &prop, &list, &count) >= Success && count > 0) {
            title = list[0];
            XFreeStringList(list);
        }
        XFree(prop.value);
    }
    return title;
}

}  // namespace

std::vector<WindowInfo> XServer::titled_windows() {
    std::vector<WindowInfo> out;
    Window root = DefaultRootWindow(dpy_), parent, *children = nullptr;
    unsigned n = 0;
    XSync(dpy_, False);
    // Lists only the root's direct children, in stacking order with the lowest first.
    if (!XQueryTree(dpy_, root, &root, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy_, children[i], &a) || a.map_state != IsViewable) continue;
        WindowInfo info;
        info.id = children[i];
        info.title = window_title(dpy_, children[i]);
        if (info.title.empty()) continue;
        Window child;
        // a.x and a.y would give the outer corner of the border; translating (0, 0) gives the
        // corner of the contents in root coordinates, which is where a.width and a.height are
        // measured from.
        if (!XTranslateCoordinates(dpy_, children[i], root, 0, 0, &info.x, &info.y, &child))
            continue;
        info.w = a.width;
        info.h = a.height;
        out.push_back(info);
    }
    if (children) XFree(children);
    return out;
}

std::optional<WindowInfo> XServer::wait_for_window(double timeout) {
    // Of several titled windows, the lowest in the stack is returned. A timeout of zero gives
    // nullopt without looking.
    const double until = now_seconds() + timeout;
    while (now_seconds() < until) {
        auto ws = titled_windows();
        if (!ws.empty()) return ws.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

Image XServer::grab(int x, int y, int w, int h) {
    XImage* img = XGetImage(dpy_, DefaultRootWindow(dpy_), x, y, unsigned(w), unsigned(h),
                            AllPlanes, ZPixmap);
    if (!img) throw std::runtime_error("XGetImage failed");
    Image out(w, h, false);
    // The alpha byte is forced to opaque: a pixel 0x00336699 is stored as 0xff336699, so callers
    // comparing colours mask it off.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out.at(i, j) = std::uint32_t(XGetPixel(img, i, j)) | 0xff000000u;
    XDestroyImage(img);
    return out;
}

bool XServer::wait_drawn(int x, int y, double timeout) {
    const double until = now_seconds() + timeout;
    while (now_seconds() < until) {
        // The mask drops the alpha that grab() sets, which would make every pixel non-zero. A
        // pixel drawn black counts as not drawn.
        if ((grab(x, y, 1, 1).at(0, 0) & 0xffffff) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void XServer::xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    // A tool killed after 10 seconds has status -1 and so throws like one that failed.
    const Outcome o = run(argv, env(), 10);
    if (o.status != 0) throw std::runtime_error("xdotool failed: " + o.err);
}

void XServer::xrandr(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/xrandr"};
    argv.insert(argv.end(), args.begin(), args.end());
    const Outcome o = run(argv, env(), 10);
    if (o.status != 0) throw std::runtime_error("xrandr failed: " + o.err);
}

bool XServer::screensaver_on() {
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    XScreenSaverQueryInfo(dpy_, DefaultRootWindow(dpy_), info);
    const bool on = info->state == ScreenSaverOn;
    XFree(info);
    return on;
}

Window XServer::create_window(int x, int y, int w, int h) {
    const Window win =
        XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), x, y, unsigned(w), unsigned(h), 0, 0, 0);
    XMapWindow(dpy_, win);
    // Waits until the server has handled the requests, so another client can use the window at
    // once. It is given no title, so titled_windows leaves it out.
    XSync(dpy_, False);
    return win;
}

void XServer::resize_window(Window w, int width, int height) {
    XResizeWindow(dpy_, w, unsigned(width), unsigned(height));
    XSync(dpy_, False);
}

void XServer::destroy_window(Window w) {
    XDestroyWindow(dpy_, w);
    XSync(dpy_, False);
}

::testing::AssertionResult shows_backdrop(XServer& x, int wx, int wy, int scene_w, int scene_h,
                                          Rect area, double timeout) {
    const StillPlate plate(scene_w, scene_h);
    // The canvas is shifted by m against the window: window pixel (x, y) is compared with canvas
    // pixel (x + m, y + m).
    const int m = StillPlate::MARGIN;
    const double until = now_seconds() + timeout;
    // Compares before it looks at the clock, so even a zero timeout gets one check. Both loops
    // stop at the first wrong pixel, and a failure reports the one from the last shot.
    for (;;) {
        const Image shot = x.grab(wx + area.x, wy + area.y, area.w, area.h);
        std::string off;
        for (int j = 0; j < area.h && off.empty(); ++j)
            for (int i = 0; i < area.w && off.empty(); ++i) {
                const std::uint32_t got = shot.at(i, j) & 0xffffff;
                const std::uint32_t want =
                    plate.canvas().at(area.x + i + m, area.y + j + m) & 0xffffff;
                if (got != want) {
                    char text[160];
                    std::snprintf(
                        text, sizeof text,
                        "pixel (%d, %d) of the window is %06x, the %dx%d backdrop has %06x",
                        area.x + i, area.y + j, got, scene_w, scene_h, want);
                    off = text;
                }
            }
        if (off.empty()) return ::testing::AssertionSuccess();
        if (now_seconds() >= until) return ::testing::AssertionFailure() << off;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace morrowfen::support
