// The standalone saver: one fullscreen window on every display (or one window with
// --windowed), each with its own scene at its own size, run by the frame loop until a key, a
// button, a clear pointer movement, a close request or SIGTERM/SIGINT.
#include "app/saver.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "app/constants.hpp"
#include "app/video.hpp"
#include "app/wayland_saver.hpp"
#include "platform/display.hpp"
#include "platform/system.hpp"
#include "platform/x11_window.hpp"

namespace morrowfen {

namespace {

constexpr int WINDOW_W = 1100, WINDOW_H = 640;
constexpr int WINDOW_X = 60, WINDOW_Y = 40;
constexpr const char* WINDOW_POS = "60,40";
// Frames between two looks at the monitors' layout (a round trip to the X server): SDL tells
// of some changes by its display events, but not of a monitor changing mode.
constexpr int WATCH_FRAMES = 15;

// Events after which the window's surface must be fetched again and shown whole.
bool invalidates_surface(const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            return true;
        default:
            return false;
    }
}

// The standalone saver's windows, as a source of surfaces for the frame loop.
class SaverWindows {
  public:
    // The painting is told the windows' sizes before the windows are made, which takes a
    // while, so that its decoding makes their canvases meanwhile.
    SaverWindows(VideoSession& video, bool windowed, PaintingSource& painting)
        : video_(video), windowed_(windowed) {
        outs_.reserve(8);
        if (!windowed_ && video_.driver() == "x11") heads_.emplace();
        if (windowed_) {
            painting.expect({{WINDOW_W, WINDOW_H}});
            add({WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H}, -1);
        } else {
            std::vector<std::pair<int, int>> sizes;
            for (const auto& d : displays()) sizes.push_back({d.first.w, d.first.h});
            painting.expect(sizes);
            follow_displays();
        }
    }

    void poll(std::vector<InputEvent>& input) {
        SDL_Event e;
        bool displays_changed = false;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_KEYDOWN:
                    input.push_back({InputKind::Key});
                    break;
                // A turn of the wheel wakes the screen like a click.
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEWHEEL:
                    input.push_back({InputKind::Button});
                    break;
                case SDL_MOUSEMOTION: {
                    // One space for all windows: each window's origin on the desktop added.
                    const Out* o = find(e.motion.windowID);
                    const int ox = o ? o->bounds.x : 0, oy = o ? o->bounds.y : 0;
                    input.push_back({InputKind::Motion, e.motion.x + ox, e.motion.y + oy});
                    break;
                }
                case SDL_QUIT:
                    input.push_back({InputKind::Quit});
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                        input.push_back({InputKind::Quit});
                    } else if (invalidates_surface(e.window)) {
                        if (Out* o = find(e.window.windowID)) o->fresh = true;
                    }
                    break;
                case SDL_DISPLAYEVENT:
                    displays_changed = true;
                    break;
                default:
                    break;
            }
        }
        if (!windowed_ && (displays_changed || ++frames_ % WATCH_FRAMES == 0)) follow_displays();
    }

    bool gone() const { return false; }
    std::size_t outputs() const { return outs_.size(); }

    OutputState output(std::size_t i) {
        Out& o = outs_[i];
        const bool fresh = o.fresh;
        if (fresh) o.pixels = o.window->surface();
        o.fresh = false;
        return {o.key, o.pixels.w, o.pixels.h, o.pixels, fresh, true, o.window->pieces()};
    }

    void present(std::size_t i, const std::vector<Rect>& rects) { outs_[i].window->present(rects); }

    void cover() {
        for (Out& o : outs_) o.window->cover();
    }

  private:
    struct Out {
        std::uint64_t key;
        Rect bounds;  // the display it covers
        std::unique_ptr<Window> window;
        PixelView pixels;
        bool fresh = true;
    };

    Out* find(Uint32 window_id) {
        for (Out& o : outs_)
            if (o.window->id() == window_id) return &o;
        return nullptr;
    }

    // The displays to cover, each with SDL's index for it or -1. On X11 the monitors are the
    // server's heads as Xinerama reports them now (a nested server, an older driver, a monitor
    // that changed mode or was added: SDL's list may not have followed); a head is SDL's
    // display where their bounds agree.
    std::vector<std::pair<Rect, int>> displays() const {
        std::vector<std::pair<Rect, int>> out;
        const int n = SDL_GetNumVideoDisplays();
        if (n < 1) throw_sdl_error("cannot query the displays");
        for (int i = 0; i < n; ++i) {
            SDL_Rect r;
            if (SDL_GetDisplayBounds(i, &r) != 0) throw_sdl_error("cannot query the display");
            out.push_back({{r.x, r.y, r.w, r.h}, i});
        }
        const std::vector<Rect> heads = heads_ ? heads_->query() : std::vector<Rect>{};
        if (heads.empty()) return out;
        std::vector<std::pair<Rect, int>> by_heads;
        for (const Rect& h : heads) {
            const auto sdl =
                std::find_if(out.begin(), out.end(), [&](const auto& d) { return d.first == h; });
            by_heads.push_back({h, sdl != out.end() ? sdl->second : -1});
        }
        return by_heads;
    }

    // A window for every display without one; the windows of displays that are gone, or
    // changed their bounds, are closed.
    void follow_displays() {
        const auto now = displays();
        std::erase_if(outs_, [&](const Out& o) {
            return std::none_of(now.begin(), now.end(),
                                [&](const auto& d) { return d.first == o.bounds; });
        });
        for (const auto& [bounds, index] : now)
            if (std::none_of(outs_.begin(), outs_.end(),
                             [&](const Out& o) { return o.bounds == bounds; }))
                add(bounds, index);
    }

    void add(Rect bounds, int display) {
        std::unique_ptr<Window> w;
        if (windowed_) {
            set_env("SDL_VIDEO_WINDOW_POS", WINDOW_POS);
            w = std::make_unique<Window>(TITLE, bounds.x, bounds.y, bounds.w, bounds.h, 0);
        } else if (display >= 0) {
            w = std::make_unique<Window>(TITLE, int(SDL_WINDOWPOS_UNDEFINED_DISPLAY(display)),
                                         int(SDL_WINDOWPOS_UNDEFINED_DISPLAY(display)), bounds.w,
                                         bounds.h, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            // A monitor SDL does not know as a display: a borderless window over its bounds,
            // kept above the others.
            w = std::make_unique<Window>(TITLE, bounds.x, bounds.y, bounds.w, bounds.h,
                                         SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
        }
        w->set_title(TITLE);
        outs_.push_back({++last_key_, bounds, std::move(w), {}, true});
    }

    VideoSession& video_;
    bool windowed_;
    std::optional<XineramaHeads> heads_;
    int frames_ = 0;
    std::vector<Out> outs_;
    std::uint64_t last_key_ = 0;
};

}  // namespace

int run_saver(bool windowed) {
    // On Wayland the fullscreen saver covers every output natively; a window stays with SDL.
    if (!windowed && native_wayland_chosen()) return run_wayland_saver();
    // Read and decoded while the windows are made: started once SDL has, by open_visible_video.
    PaintingSource painting(false);
    VideoSession video =
        open_visible_video(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER, painting);
    SDL_ShowCursor(SDL_DISABLE);
    SaverWindows windows(video, windowed, painting);
    return run_frames(windows, painting, true);
}

}  // namespace morrowfen
