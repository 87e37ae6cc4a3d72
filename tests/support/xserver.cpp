// Xvfb on a display number of its own choosing (-displayfd), and Xlib queries against it.
#include "tests/support/xserver.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace morrowfen::support {

Xvfb::Xvfb(int w, int h) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
        setpgid(0, 0);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    display_ = ":" + number;
    dpy_ = XOpenDisplay(display_.c_str());
    if (!dpy_) throw std::runtime_error("cannot connect to Xvfb " + display_);
}

Xvfb::~Xvfb() {
    if (dpy_) XCloseDisplay(dpy_);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

EnvChanges Xvfb::env() const {
    // No session bus: libdbus would autolaunch one through the X display, forking while the
    // painting decodes on another thread, and under ASan that child can deadlock for good.
    return {{"DISPLAY", display_},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"SDL_VIDEODRIVER", std::nullopt},
            {"XAUTHORITY", std::nullopt},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/morrowfen-test-bus"}};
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
        if (Xutf8TextPropertyToTextList(dpy, &prop, &list, &count) >= Success && count > 0) {
            title = list[0];
            XFreeStringList(list);
        }
        XFree(prop.value);
    }
    return title;
}

}  // namespace

std::vector<WindowInfo> Xvfb::titled_windows() {
    std::vector<WindowInfo> out;
    Window root = DefaultRootWindow(dpy_), parent, *children = nullptr;
    unsigned n = 0;
    XSync(dpy_, False);
    if (!XQueryTree(dpy_, root, &root, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy_, children[i], &a) || a.map_state != IsViewable) continue;
        WindowInfo info;
        info.id = children[i];
        info.title = window_title(dpy_, children[i]);
        if (info.title.empty()) continue;
        Window child;
        XTranslateCoordinates(dpy_, children[i], root, 0, 0, &info.x, &info.y, &child);
        info.w = a.width;
        info.h = a.height;
        out.push_back(info);
    }
    if (children) XFree(children);
    return out;
}

std::optional<WindowInfo> Xvfb::wait_for_window(double timeout) {
    const double until = now_seconds() + timeout;
    while (now_seconds() < until) {
        auto ws = titled_windows();
        if (!ws.empty()) return ws.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

Image Xvfb::grab(int x, int y, int w, int h) {
    XImage* img = XGetImage(dpy_, DefaultRootWindow(dpy_), x, y, unsigned(w), unsigned(h),
                            AllPlanes, ZPixmap);
    if (!img) throw std::runtime_error("XGetImage failed");
    Image out(w, h, false);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out.at(i, j) = std::uint32_t(XGetPixel(img, i, j)) | 0xff000000u;
    XDestroyImage(img);
    return out;
}

bool Xvfb::wait_drawn(int x, int y, double timeout) {
    const double until = now_seconds() + timeout;
    while (now_seconds() < until) {
        if ((grab(x, y, 1, 1).at(0, 0) & 0xffffff) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void Xvfb::xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const Outcome o = run(argv, env(), 10);
    if (o.status != 0) throw std::runtime_error("xdotool failed: " + o.err);
}

bool Xvfb::screensaver_on() {
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    XScreenSaverQueryInfo(dpy_, DefaultRootWindow(dpy_), info);
    const bool on = info->state == ScreenSaverOn;
    XFree(info);
    return on;
}

Window Xvfb::create_window(int x, int y, int w, int h) {
    const Window win =
        XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), x, y, unsigned(w), unsigned(h), 0, 0, 0);
    XMapWindow(dpy_, win);
    XSync(dpy_, False);
    return win;
}

void Xvfb::resize_window(Window w, int width, int height) {
    XResizeWindow(dpy_, w, unsigned(width), unsigned(height));
    XSync(dpy_, False);
}

void Xvfb::destroy_window(Window w) {
    XDestroyWindow(dpy_, w);
    XSync(dpy_, False);
}

}  // namespace morrowfen::support
