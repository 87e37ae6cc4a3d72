// SDL's video services and windows, owned by RAII handles, for the run modes.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/image.hpp"
#include "platform/raster.hpp"
#include "platform/x11_pieces.hpp"

namespace morrowfen {

// Throws a runtime_error carrying SDL's own message after `what`.
[[noreturn]] void throw_sdl_error(const std::string& what);

// SDL initialised for the whole run; shut down when it ends.
class VideoSession {
  public:
    explicit VideoSession(Uint32 subsystems);
    ~VideoSession();
    VideoSession(VideoSession&& other) noexcept : active_(other.active_) { other.active_ = false; }
    VideoSession& operator=(VideoSession&&) = delete;

    std::string driver() const;

  private:
    bool active_ = true;
};

// A window whose surface is the screen the frames are drawn on.
class Window {
  public:
    Window(const std::string& title, int x, int y, int w, int h, Uint32 flags);
    // Draws into a window that another program owns.
    explicit Window(unsigned long foreign_id);

    SDL_Window* get() const { return window_.get(); }
    Uint32 id() const { return SDL_GetWindowID(window_.get()); }
    void set_title(const std::string& title);

    // The pixels of the window's surface; valid until the surface is recreated. On an X11
    // window that can take pieces() there is no surface: the view has the window's size and
    // no pixels.
    PixelView surface();
    // Where frames go in pieces instead of onto surface(), or nullptr.
    PieceSink* pieces() { return pieces_ ? pieces_->sink() : nullptr; }
    // Shows the given rectangles of what was drawn on surface(), or ends a frame sent in
    // pieces.
    void present(const std::vector<Rect>& rects);
    // Shows black all over. On X11 the server clears the window itself, so the window surface
    // (a screen's worth of memory) need not exist before the first real frame.
    void cover();
    // Shows black all over by drawing it, leaving the window's attributes as they are.
    void paint_black();

  private:
    struct Destroy {
        void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    };
    std::unique_ptr<SDL_Window, Destroy> window_;
    SDL_Surface* surface_ = nullptr;
    std::unique_ptr<X11Pieces> pieces_;
    bool pieces_tried_ = false;
    // Drawn on when the surface's pixels are not 32-bit XRGB; converted into it on present.
    Image shadow_;
    std::vector<SDL_Rect> rects_;
};

}  // namespace morrowfen
