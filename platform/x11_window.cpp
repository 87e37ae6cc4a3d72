// Foreign windows, error trapping and Xinerama on X11.
#include "platform/x11_window.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>

#include <stdexcept>

namespace morrowfen {

namespace {

// Xlib's error handler takes no user pointer, so the result leaves through this flag: attributes()
// and watch() clear it, install note_probe_error, sync, then read it.
bool probe_error_seen = false;

int note_probe_error(Display*, XErrorEvent*) {
    probe_error_seen = true;
    return 0;
}

// The trap's record: the first error since the last take(). Written by Xlib's callback on
// the thread that talks to the server, read by the same thread.
struct Noted {
    bool seen = false;
    int code = 0, request = 0;
    unsigned long resource = 0;
    Display* dpy = nullptr;
};
Noted noted;
XErrorHandler before_trap = nullptr;

int note_trapped_error(Display* dpy, XErrorEvent* e) {
    // The display is kept because take() needs it to turn the code into text.
    if (!noted.seen) noted = {true, e->error_code, e->request_code, e->resourceid, dpy};
    return 0;
}

}  // namespace

ForeignWindowProbe::ForeignWindowProbe() : dpy_(XOpenDisplay(nullptr)) {
    if (!dpy_) throw std::runtime_error("cannot open the X display to find the saver's window");
}

ForeignWindowProbe::~ForeignWindowProbe() {
    XCloseDisplay(dpy_);
}

std::optional<ForeignWindowProbe::Attributes> ForeignWindowProbe::attributes(unsigned long id) {
    // Xlib's default handler ends the process on an error; this one only notes it.
    XSync(dpy_, False);
    // The sync above has already given errors of earlier requests to the handler in place before,
    // so an error noted from here on belongs to this lookup.
    probe_error_seen = false;
    const auto previous = XSetErrorHandler(note_probe_error);
    XWindowAttributes a;
    const Status ok = XGetWindowAttributes(dpy_, Window(id), &a);
    XSync(dpy_, False);
    XSetErrorHandler(previous);
    if (!ok || probe_error_seen) return std::nullopt;
    return Attributes{a.width, a.height, a.c_class == InputOnly};
}

void ForeignWindowProbe::watch(unsigned long id) {
    XSync(dpy_, False);
    probe_error_seen = false;
    const auto previous = XSetErrorHandler(note_probe_error);
    // StructureNotifyMask brings both DestroyNotify and ConfigureNotify, the two events changes()
    // looks for.
    XSelectInput(dpy_, Window(id), StructureNotifyMask);
    // XSelectInput has no reply, so a stale id shows up only through this sync; without it the
    // error could reach the restored handler.
    XSync(dpy_, False);
    XSetErrorHandler(previous);
    watched_ = id;
    // A window gone before it was watched sends nothing: look once more.
    if (probe_error_seen || !attributes(id)) watched_ = 0;
}

ForeignWindowProbe::Changes ForeignWindowProbe::changes() {
    Changes c;
    // Zero stands for no live window: none watched yet, gone by the time of watch(), or already
    // reported destroyed. Every such call says destroyed again.
    if (watched_ == 0) {
        c.destroyed = true;
        return c;
    }
    // XNextEvent blocks on an empty queue, so XPending is asked before each one.
    while (XPending(dpy_) > 0) {
        XEvent e;
        XNextEvent(dpy_, &e);
        if (e.type == DestroyNotify && e.xdestroywindow.window == watched_) c.destroyed = true;
        // A later event overwrites an earlier one: 800x600 then 1024x768 gives 1024x768. A mere
        // move also sends ConfigureNotify, so the size may be unchanged.
        if (e.type == ConfigureNotify && e.xconfigure.window == watched_)
            c.size = std::pair{e.xconfigure.width, e.xconfigure.height};
    }
    if (c.destroyed) watched_ = 0;
    return c;
}

XErrorTrap::XErrorTrap() {
    noted = {};
    before_trap = XSetErrorHandler(note_trapped_error);
}

// Errors still on their way go to the earlier handler, so sync before the trap ends, as
// X11Pieces::open() does.
XErrorTrap::~XErrorTrap() {
    XSetErrorHandler(before_trap);
}

// Does not sync itself: only errors Xlib has already received are seen.
std::optional<std::string> XErrorTrap::take() {
    if (!noted.seen) return std::nullopt;
    char text[256] = "";
    XGetErrorText(noted.dpy, noted.code, text, sizeof text);
    const std::string said = std::string(text) + " (request " + std::to_string(noted.request) +
                             ", resource " + std::to_string(noted.resource) + ")";
    noted = {};
    return said;
}

bool clear_to_black(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* dpy = info.info.x11.display;
    const ::Window w = info.info.x11.window;
    XSetWindowBackground(dpy, w, BlackPixel(dpy, DefaultScreen(dpy)));
    // Setting the background changes no pixels by itself; this clear paints it.
    XClearWindow(dpy, w);
    XFlush(dpy);
    return true;
}

namespace {

std::vector<Rect> heads_of(Display* dpy) {
    std::vector<Rect> heads;
    if (!dpy || !XineramaIsActive(dpy)) return heads;
    int n = 0;
    XineramaScreenInfo* info = XineramaQueryScreens(dpy, &n);
    // Origins share one coordinate space: two 1920x1080 monitors side by side give x 0 and x 1920.
    for (int i = 0; i < n; ++i)
        heads.push_back({info[i].x_org, info[i].y_org, info[i].width, info[i].height});
    if (info) XFree(info);
    return heads;
}

}  // namespace

XineramaHeads::XineramaHeads() : dpy_(XOpenDisplay(nullptr)) {}

XineramaHeads::~XineramaHeads() {
    if (dpy_) XCloseDisplay(dpy_);
}

std::vector<Rect> XineramaHeads::query() const {
    return heads_of(dpy_);
}

}  // namespace morrowfen
