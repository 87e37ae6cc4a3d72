// SDL's video services and windows.
#include "platform/display.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/x11_title.hpp"
#include "platform/x11_window.hpp"

namespace morrowfen {

// Opens SDL video and a window, and gives each frame a place to be drawn and a way to be shown. A
// frame starts with surface(), which settles on one of three routes: X11 pieces, the window's own
// surface, or a 32-bit shadow image. present() then follows that choice through the shared
// members, so surface() has to come first. Failed SDL calls that would leave nothing to draw on or
// show become exceptions carrying SDL's message.
void throw_sdl_error(const std::string& what) {
    throw std::runtime_error(what + ": " + SDL_GetError());
}

VideoSession::VideoSession(Uint32 subsystems) {
    if (SDL_Init(subsystems) != 0) throw_sdl_error("cannot open the display");
}

VideoSession::~VideoSession() {
    // A moved-from session has active_ false, so SDL is shut down once, by the last holder.
    if (active_) SDL_Quit();
}

std::string VideoSession::driver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    // SDL returns null when no video driver is initialised, and a std::string must not be built
    // from null.
    return d ? d : "";
}

Window::Window(const std::string& title, int x, int y, int w, int h, Uint32 flags)
    : window_(SDL_CreateWindow(title.c_str(), x, y, w, h, flags)) {
    if (!window_)
        throw_sdl_error("cannot open a " + std::to_string(w) + "x" + std::to_string(h) + " screen");
    rects_.reserve(64);
}

Window::Window(unsigned long foreign_id)
    : window_(SDL_CreateWindowFrom(reinterpret_cast<const void*>(foreign_id))) {
    if (!window_) throw_sdl_error("cannot draw into window " + std::to_string(foreign_id));
    rects_.reserve(64);
}

void Window::set_title(const std::string& title) {
    SDL_SetWindowTitle(window_.get(), title.c_str());
    set_x11_title(window_.get(), title);
}

PixelView Window::surface() {
    // A window surface on X11 is a shared-memory image of the whole window; pieces need a
    // small one only, and the window's own pixels are the picture.
    if (!pieces_tried_) {
        // Set before the attempt, so a window that cannot take pieces is not tried again each
        // frame.
        pieces_tried_ = true;
        pieces_ = X11Pieces::open(window_.get());
    }
    if (pieces_) {
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(window_.get(), &w, &h);
        return {nullptr, w, h, 0};
    }
    surface_ = SDL_GetWindowSurface(window_.get());
    if (!surface_) throw_sdl_error("cannot get the window's surface");
    const Uint32 f = surface_->format->format;
    // The view counts its stride in pixels, so a pitch such as 4098 bytes cannot be expressed and
    // takes the shadow route.
    if ((f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888) &&
        surface_->pitch % 4 == 0) {
        // An empty shadow tells present() that the pixels are already in the surface.
        shadow_ = Image();
        return {static_cast<std::uint32_t*>(surface_->pixels), surface_->w, surface_->h,
                surface_->pitch / 4};
    }
    // Each call replaces the shadow with a black one, so views from an earlier call dangle.
    shadow_ = Image(surface_->w, surface_->h, false, 0xff000000u);
    return view_of(shadow_);
}

void Window::cover() {
    if (!clear_to_black(window_.get())) paint_black();
}

void Window::paint_black() {
    // Must precede pieces(), which stays null until surface() has tried to open them.
    const PixelView px = surface();
    const Rect all{0, 0, px.w, px.h};
    if (PieceSink* sink = pieces()) {
        put_in_pieces(*sink, all, [](PixelView piece, Rect) {
            for (int r = 0; r < piece.h; ++r) std::fill_n(piece.row(r), piece.w, 0xff000000u);
        });
    } else {
        for (int y = 0; y < px.h; ++y) std::fill_n(px.row(y), px.w, 0xff000000u);
    }
    present({all});
}

void Window::present(const std::vector<Rect>& rects) {
    if (pieces_) {
        if (!rects.empty()) pieces_->finish();
        return;
    }
    if (!surface_) return;
    rects_.clear();
    for (const Rect& r : rects) rects_.push_back({r.x, r.y, r.w, r.h});
    if (!shadow_.empty()) {
        SDL_Surface* src =
            SDL_CreateRGBSurfaceWithFormatFrom(shadow_.data(), shadow_.width(), shadow_.height(),
                                               32, shadow_.width() * 4, SDL_PIXELFORMAT_RGB888);
        if (!src) throw_sdl_error("cannot present the frame");
        for (SDL_Rect& r : rects_) {
            // The blit writes the clipped rectangle back into its destination argument; the copy
            // keeps r intact for the update below.
            SDL_Rect d = r;
            SDL_BlitSurface(src, &r, surface_, &d);
        }
        SDL_FreeSurface(src);
    }
    if (rects_.empty()) return;
    if (SDL_UpdateWindowSurfaceRects(window_.get(), rects_.data(), int(rects_.size())) != 0)
        throw_sdl_error("cannot present the frame");
}

}  // namespace morrowfen
