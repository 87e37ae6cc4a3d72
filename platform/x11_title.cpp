// A window's title on X11: Xlib's own encoding of WM_NAME follows the locale, and in a UTF-8
// locale gives a property type ("UTF-8") that ICCCM does not know and tools cannot match.
#include "platform/x11_title.hpp"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace morrowfen {

void set_x11_title(Display* dpy, unsigned long window, const std::string& utf8) {
    // XStdICCTextStyle: STRING (Latin-1) when every character fits, COMPOUND_TEXT otherwise.
    char* list[] = {const_cast<char*>(utf8.c_str())};
    XTextProperty prop{};
    const int status = Xutf8TextListToTextProperty(dpy, list, 1, XStdICCTextStyle, &prop);
    if (status < Success)
        throw std::runtime_error("cannot encode the window title for X11 (error " +
                                 std::to_string(status) + ")");
    XSetWMName(dpy, window, &prop);
    XFree(prop.value);

    const Atom net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8_string = XInternAtom(dpy, "UTF8_STRING", False);
    XChangeProperty(dpy, window, net_wm_name, utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
    XFlush(dpy);
}

void set_x11_title(SDL_Window* window, const std::string& utf8) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    set_x11_title(info.info.x11.display, info.info.x11.window, utf8);
}

}  // namespace morrowfen
