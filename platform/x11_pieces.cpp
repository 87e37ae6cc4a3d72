// Pieces of frames put on an X11 window from one shared-memory segment.
#include "platform/x11_pieces.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <stdexcept>

#include "platform/x11_window.hpp"

namespace morrowfen {

struct X11Pieces::State {
    Display* dpy = nullptr;
    ::Window window = 0;
    GC gc = nullptr;
    XShmSegmentInfo shm{};
    XImage* image = nullptr;
    bool attached = false;
    std::size_t used = 0;  // pixels of the segment lent since the server last caught up
    int capacity = 0;

    ~State() {
        if (image) {
            image->data = nullptr;  // the segment is not Xlib's to free
            XDestroyImage(image);
        }
        if (attached) {
            XShmDetach(dpy, &shm);
            XSync(dpy, False);
        }
        if (shm.shmaddr && shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm.shmaddr);
        if (gc) XFreeGC(dpy, gc);
    }

    // The server reads a piece when it handles the put, not when it is sent: before a piece
    // is drawn over, every put sent so far must have been handled.
    void catch_up() {
        XSync(dpy, False);
        used = 0;
    }

    PixelView take(int w, int h) {
        const std::size_t n = std::size_t(w) * std::size_t(h);
        if (w < 1 || h < 1 || n > std::size_t(capacity))
            throw std::logic_error("a piece of " + std::to_string(w) + "x" + std::to_string(h) +
                                   " does not fit " + std::to_string(capacity) + " pixels");
        if (used + n > std::size_t(capacity)) catch_up();
        auto* base = reinterpret_cast<std::uint32_t*>(shm.shmaddr);
        const PixelView piece{base + used, w, h, w};
        used += n;
        return piece;
    }

    void put(Rect place, PixelView piece) {
        // The image's size and start say where in the segment the piece lies and its rows'
        // length; a 32-bit row needs no padding.
        image->width = piece.w;
        image->height = piece.h;
        image->bytes_per_line = piece.w * 4;
        image->data = reinterpret_cast<char*>(piece.pixels);
        XShmPutImage(dpy, window, gc, image, 0, 0, place.x, place.y, unsigned(piece.w),
                     unsigned(piece.h), False);
    }
};

namespace {

// 32-bit pixels with red, green and blue where this program's 0xAARRGGBB keeps them. SDL may
// give its window a DirectColor visual, with a colormap it keeps linear: the same pixels.
bool xrgb_window(Display* dpy, ::Window window, Visual*& visual, int& depth) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, window, &a) || !a.visual) return false;
    const int kind = a.visual->c_class;
    if ((kind != TrueColor && kind != DirectColor) || a.visual->red_mask != 0xff0000 ||
        a.visual->green_mask != 0xff00 || a.visual->blue_mask != 0xff)
        return false;
    if (ImageByteOrder(dpy) != LSBFirst) return false;
    int n = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(dpy, &n);
    bool bpp32 = false;
    for (int i = 0; i < n; ++i)
        if (formats[i].depth == a.depth) bpp32 = formats[i].bits_per_pixel == 32;
    if (formats) XFree(formats);
    visual = a.visual;
    depth = a.depth;
    return bpp32;
}

}  // namespace

std::unique_ptr<X11Pieces> X11Pieces::open(SDL_Window* window, int capacity) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    auto s = std::make_unique<State>();
    s->dpy = info.info.x11.display;
    s->window = info.info.x11.window;
    s->capacity = capacity;
    if (!XShmQueryExtension(s->dpy)) return nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    if (!xrgb_window(s->dpy, s->window, visual, depth)) return nullptr;

    s->shm.shmid = shmget(IPC_PRIVATE, std::size_t(capacity) * 4, IPC_CREAT | 0600);
    if (s->shm.shmid < 0) return nullptr;
    s->shm.shmaddr = static_cast<char*>(shmat(s->shm.shmid, nullptr, 0));
    s->shm.readOnly = True;
    if (s->shm.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(s->shm.shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    {
        // A server on another machine refuses the segment with an error, not a status.
        XErrorTrap trap;
        XSync(s->dpy, False);
        XErrorTrap::take();
        s->attached = XShmAttach(s->dpy, &s->shm) != 0;
        XSync(s->dpy, False);
        if (XErrorTrap::take()) s->attached = false;
    }
    // Gone once both sides have let go of it, however this process ends.
    shmctl(s->shm.shmid, IPC_RMID, nullptr);
    if (!s->attached) return nullptr;
    s->image =
        XShmCreateImage(s->dpy, visual, unsigned(depth), ZPixmap, s->shm.shmaddr, &s->shm, 1, 1);
    s->gc = XCreateGC(s->dpy, s->window, 0, nullptr);
    if (!s->image || !s->gc) return nullptr;
    return std::unique_ptr<X11Pieces>(new X11Pieces(std::move(s)));
}

X11Pieces::X11Pieces(std::unique_ptr<State> state) : state_(std::move(state)) {
    State* s = state_.get();
    sink_.capacity = s->capacity;
    sink_.take = [s](int w, int h) { return s->take(w, h); };
    sink_.put = [s](Rect place, PixelView piece) { s->put(place, piece); };
}

X11Pieces::~X11Pieces() = default;

void X11Pieces::finish() {
    state_->catch_up();
}

}  // namespace morrowfen
