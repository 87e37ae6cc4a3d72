// The embedded saver: the same scene and frames as the standalone saver, drawn by the frame
// loop into a window it does not own. No cursor change, no title; input is left to the daemon.
#include "app/embedded.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "app/frame_loop.hpp"
#include "app/video.hpp"
#include "platform/display.hpp"
#include "platform/system.hpp"
#include "platform/x11_window.hpp"

namespace morrowfen {

namespace {

std::string hex(unsigned long id) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", id);
    return buf;
}

// The daemon's window as the frame loop's one output. Its resizes and its destruction are
// watched through a connection of our own; an X error on SDL's connection that comes from
// the window vanishing between that look and a present ends the run like the destruction.
class DaemonWindow {
  public:
    explicit DaemonWindow(unsigned long id) : id_(id) {
        const auto a = probe_.attributes(id);
        if (!a) throw std::runtime_error("cannot draw into window " + hex(id) + ": no such window");
        if (a->input_only)
            throw std::runtime_error("cannot draw into window " + hex(id) +
                                     ": it is an input-only window, which holds no pixels");
        probe_.watch(id);
        w_ = std::max(1, a->w);
        h_ = std::max(1, a->h);
        window_ = std::make_unique<Window>(id);
        check_errors();
    }

    void poll(std::vector<InputEvent>& input) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) input.push_back({InputKind::Quit});
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
                fresh_ = true;
        }
        check_errors();
        const auto c = probe_.changes();
        if (c.destroyed) gone_ = true;
        if (gone_) return;
        if (c.size && c.size->first > 0 && c.size->second > 0 &&
            (c.size->first != w_ || c.size->second != h_)) {
            w_ = c.size->first;
            h_ = c.size->second;
            // SDL learns the new size (a no-op resize for X) and makes a new surface.
            SDL_SetWindowSize(window_->get(), w_, h_);
            fresh_ = true;
        }
    }

    bool gone() const { return gone_; }
    std::size_t outputs() const { return 1; }
    std::pair<int, int> size() const { return {w_, h_}; }

    OutputState output(std::size_t) {
        const bool fresh = fresh_;
        if (fresh) pixels_ = window_->surface();
        fresh_ = false;
        check_errors();
        return {1, pixels_.w, pixels_.h, pixels_, fresh, !gone_, window_->pieces()};
    }

    void present(std::size_t, const std::vector<Rect>& rects) {
        if (gone_) return;
        window_->present(rects);
        check_errors();
    }

    // Black drawn through the surface: the daemon's window keeps its own attributes.
    void cover() {
        window_->paint_black();
        pixels_ = window_->surface();
        fresh_ = false;
        check_errors();
    }

  private:
    // An X error from SDL's drawing: the window has vanished (the run ends quietly), or
    // something else went wrong (a failure, with the server's words).
    void check_errors() {
        const auto error = XErrorTrap::take();
        if (!error) return;
        if (!probe_.attributes(id_)) {
            gone_ = true;
            return;
        }
        throw std::runtime_error("cannot draw into window " + hex(id_) + ": " + *error);
    }

    unsigned long id_;
    ForeignWindowProbe probe_;
    std::unique_ptr<Window> window_;
    int w_ = 0, h_ = 0;
    PixelView pixels_;
    bool fresh_ = true, gone_ = false;
};

}  // namespace

int run_embedded(unsigned long id) {
    // Started once SDL has, by open_visible_video.
    PaintingSource painting(false);
    // A software surface: the daemon's window is drawn with the shared-memory image.
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "0");
    // The daemon's window is an X window, whatever else the session offers.
    if (!get_env("SDL_VIDEODRIVER")) set_env("SDL_VIDEODRIVER", "x11");
    // Declared before the video so that it outlives it: SDL's last requests, sent as it
    // closes, may still meet a window that is gone.
    std::optional<XErrorTrap> trap;
    VideoSession video =
        open_visible_video(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER, painting);
    if (video.driver() != "x11")
        throw std::runtime_error("cannot draw into window " + hex(id) +
                                 ": the display is not an X11 server");
    // After SDL's start, which puts a handler of its own in place.
    trap.emplace();
    DaemonWindow window(id);
    painting.expect({window.size()});
    return run_frames(window, painting, false);
}

}  // namespace morrowfen
