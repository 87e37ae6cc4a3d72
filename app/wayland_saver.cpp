// The native Wayland surfaces as a presenter for the frame loop: the platform's outputs and
// input turned into the loop's own types.
#include "app/wayland_saver.hpp"

#include <algorithm>

#include "app/constants.hpp"
#include "app/frame_loop.hpp"
#include "platform/system.hpp"
#include "platform/wayland.hpp"

namespace morrowfen {

namespace {

constexpr const char* APP_ID = "morrowfen";

class WaylandSurfaces {
  public:
    WaylandSurfaces() : display_(TITLE, APP_ID) { events_.reserve(64); }

    void poll(std::vector<InputEvent>& input) {
        events_.clear();
        display_.poll(events_);
        for (const WaylandInput& e : events_) input.push_back(translate(e));
    }
    bool gone() const { return display_.gone(); }
    std::size_t outputs() const { return display_.outputs(); }
    OutputState output(std::size_t i) {
        const WaylandOutput o = display_.output(i);
        return {o.key, o.w, o.h, o.pixels, o.fresh, o.ready};
    }
    void present(std::size_t i, const std::vector<Rect>& rects) { display_.present(i, rects); }
    void cover() { display_.cover(); }

  private:
    static InputEvent translate(const WaylandInput& e) {
        switch (e.kind) {
            case WaylandInput::Kind::Key:
                return {InputKind::Key};
            case WaylandInput::Kind::Button:
                return {InputKind::Button};
            case WaylandInput::Kind::Motion:
                return {InputKind::Motion, e.x, e.y};
            case WaylandInput::Kind::Close:
                return {InputKind::Quit};
        }
        return {};
    }

    WaylandDisplay display_;
    std::vector<WaylandInput> events_;
};

}  // namespace

bool native_wayland_chosen() {
    const auto driver = get_env("SDL_VIDEODRIVER");
    return wayland_session() && (!driver || *driver == "wayland");
}

int run_wayland_saver() {
    catch_stop_signals();
    ignore_reset_signal();
    // Read and decoded while the compositor is reached.
    PaintingSource painting;
    std::optional<WaylandSurfaces> surfaces;
    try {
        surfaces.emplace();
    } catch (const std::runtime_error&) {
        painting.image();  // a missing painting is told first
        throw;
    }
    // The outputs configured so far: their canvases are made while the rows are decoded.
    std::vector<std::pair<int, int>> sizes;
    for (std::size_t i = 0; i < surfaces->outputs(); ++i) {
        const OutputState o = surfaces->output(i);
        sizes.push_back({std::max(1, o.w), std::max(1, o.h)});
    }
    if (!sizes.empty()) painting.expect(sizes);
    return run_frames(*surfaces, painting, true);
}

}  // namespace morrowfen
