// Native Wayland surfaces, one per output: overlay layer-shell surfaces where the compositor
// offers that protocol, fullscreen xdg toplevels otherwise. Frames are drawn straight into
// rotating wl_shm buffers, committed with damage only and paced by frame callbacks.
// libwayland-client stays behind this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/raster.hpp"

namespace morrowfen {

struct WaylandInput {
    enum class Kind { Key, Button, Motion, Close };
    Kind kind = Kind::Key;
    int x = 0, y = 0;  // pointer position in the compositor's space, for motion
};

struct WaylandOutput {
    std::uint64_t key = 0;  // stable for this output's life
    int w = 0, h = 0;       // native pixels: the surface's size times the output's scale
    // The buffer the next frame is drawn into. It changes from frame to frame and holds the
    // picture but for what it missed, which present() makes up from the buffer shown last.
    PixelView pixels;
    bool fresh = false;  // new buffers: the next frame is drawn and shown whole
    bool ready = false;  // the previous frame callback is done and a buffer is free
};

// Whether the environment names a Wayland session (WAYLAND_DISPLAY or WAYLAND_SOCKET).
bool wayland_session();

class WaylandDisplay {
  public:
    // The most buffers an output rotates through: two, and a third while the compositor
    // holds both.
    static constexpr std::size_t MAX_BUFFERS = 3;

    // Connects to the compositor the environment names and puts a surface on every output.
    // Throws one line when there is no compositor, or it lacks wl_compositor, wl_shm or both
    // shells. `title` and `app_id` name the xdg toplevels; `app_id` is the layer namespace.
    WaylandDisplay(const std::string& title, const std::string& app_id);
    ~WaylandDisplay();
    WaylandDisplay(const WaylandDisplay&) = delete;
    WaylandDisplay& operator=(const WaylandDisplay&) = delete;

    // Takes every pending event without waiting: input is appended, outputs and surfaces
    // added, removed or resized.
    void poll(std::vector<WaylandInput>& input);
    // The connection to the compositor is lost.
    bool gone() const;
    // The outputs whose surface has been configured, in the order the compositor announced
    // them; valid until the next poll().
    std::size_t outputs() const;
    WaylandOutput output(std::size_t i) const;
    // Shows the buffer output(i) gave, drawn over `rects` since the previous present: what it
    // missed besides is copied from the buffer shown last, and `rects` are damaged and
    // committed at once. Nothing changed: nothing is committed.
    void present(std::size_t i, const std::vector<Rect>& rects);
    // Shows black on every configured output now, and on every output configured later at the
    // moment it is.
    void cover();

    // Whether the surfaces are layer-shell surfaces (else xdg toplevels).
    bool layer_shell() const;

  private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace morrowfen
