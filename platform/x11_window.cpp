// Foreign windows on X11.
#include "platform/x11_window.hpp"

#include <X11/Xlib.h>

#include <stdexcept>

namespace morrowfen {

namespace {

bool x_error_seen = false;

int note_x_error(Display*, XErrorEvent*) {
    x_error_seen = true;
    return 0;
}

}  // namespace

ForeignWindowProbe::ForeignWindowProbe() : dpy_(XOpenDisplay(nullptr)) {
    if (!dpy_) throw std::runtime_error("cannot open the X display to find the saver's window");
}

ForeignWindowProbe::~ForeignWindowProbe() {
    XCloseDisplay(dpy_);
}

std::optional<std::pair<int, int>> ForeignWindowProbe::size(unsigned long id) {
    // Xlib's default handler ends the process on an error; this one only notes it.
    XSync(dpy_, False);
    x_error_seen = false;
    const auto previous = XSetErrorHandler(note_x_error);
    XWindowAttributes a;
    const Status ok = XGetWindowAttributes(dpy_, Window(id), &a);
    XSync(dpy_, False);
    XSetErrorHandler(previous);
    if (!ok || x_error_seen) return std::nullopt;
    return std::pair{a.width, a.height};
}

}  // namespace morrowfen
