// Frames shown on an X11 window a piece at a time through one small shared-memory image,
// rather than through a window surface as large as the screen: the X server keeps the
// window's pixels, so only what changed needs to pass through here.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/screen.hpp"

struct SDL_Window;

namespace morrowfen {

class X11Pieces {
  public:
    // Pixels a piece may hold: 17 rows of a 4K screen, 256 KiB. Four times as many pieces cost
    // no measurable time, and the segment is resident for the whole run.
    static constexpr int CAPACITY = 1 << 16;

    // Pieces for the X11 window behind `window`, or nullptr where they cannot be shown: not
    // an X11 window, a server without the shared-memory extension or one that cannot share
    // memory with this process (a remote one), or a window whose pixels are not 32-bit xRGB
    // in this machine's byte order.
    static std::unique_ptr<X11Pieces> open(SDL_Window* window, int capacity = CAPACITY);
    ~X11Pieces();
    X11Pieces(const X11Pieces&) = delete;
    X11Pieces& operator=(const X11Pieces&) = delete;

    PieceSink* sink() { return &sink_; }
    // Waits until the server has taken every piece put since the last call: the memory they
    // lie in is drawn into again after this.
    void finish();

  private:
    struct State;
    explicit X11Pieces(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
    PieceSink sink_;
};

}  // namespace morrowfen
