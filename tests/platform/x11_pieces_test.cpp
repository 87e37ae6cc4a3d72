// Frames put on a real X window in pieces through a small shared-memory image, read back from
// the server; and the windows that cannot take pieces, which keep their window surface.
#include "platform/x11_pieces.hpp"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool) would break its declarations.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

#include "platform/display.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/forked.hpp"
#include "tests/support/xserver.hpp"

namespace morrowfen {
namespace {

using support::Xvfb;

constexpr int W = 96, H = 64;

// What the child found, as its exit status.
enum Found { SAME = 0, NO_PIECES = 2, PIECES_ON_16_BITS = 3, DIFFERENT = 4, NO_SURFACE = 5 };

// The window's pixels as the server holds them.
Image read_back(::Window window) {
    Display* dpy = XOpenDisplay(nullptr);
    XImage* img = XGetImage(dpy, window, 0, 0, W, H, AllPlanes, ZPixmap);
    Image out(W, H, false, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            out.at(x, y) = std::uint32_t(XGetPixel(img, x, y)) | 0xff000000u;
    XDestroyImage(img);
    XCloseDisplay(dpy);
    return out;
}

::Window x11_id(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_GetWindowWMInfo(w, &info);
    return info.info.x11.window;
}

// Two frames, the F moving between them, drawn through `screen`.
void two_frames(Screen& screen, const Image& backdrop, const Image& f, X11Pieces* pieces) {
    for (int x : {30, 61}) {
        screen.copy(backdrop, 0, 0);
        screen.copy(f, x, 20 + x / 10);
        screen.draw(f, 5, 40, 128);
        screen.finish();
        if (pieces) pieces->finish();
    }
}

// Runs `body(window)` in a child of its own (SDL's state is the process's) with SDL's X11 video
// on `display` and one W x H window; gives what it returned.
template <class Body>
int with_window(const std::string& display, Body body) {
    return support::in_child(
        [&] {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            VideoSession video(SDL_INIT_VIDEO);
            Window window("pieces", 0, 0, W, H, SDL_WINDOW_BORDERLESS);
            return int(body(window));
        },
        60);
}

Found draw_through_pieces(Window& window, int capacity) {
    const Image backdrop = support::gradient(W, H), f = support::letter_f();
    Image expected(W, H, false, 0);
    Screen in_memory(view_of(expected));
    two_frames(in_memory, backdrop, f, nullptr);

    auto pieces = X11Pieces::open(window.get(), capacity);
    if (!pieces) return NO_PIECES;
    Screen screen({nullptr, W, H, 0}, true, pieces->sink());
    two_frames(screen, backdrop, f, pieces.get());
    return read_back(x11_id(window.get())) == expected ? SAME : DIFFERENT;
}

struct PieceCase {
    const char* name;
    int capacity;
};

void PrintTo(const PieceCase& c, std::ostream* os) {
    *os << c.name;
}

class PiecesOnXvfb : public ::testing::TestWithParam<PieceCase> {};

TEST_P(PiecesOnXvfb, ShowExactlyTheFramesDrawnInMemory) {
    Xvfb x(320, 200);
    const int capacity = GetParam().capacity;
    EXPECT_EQ(with_window(x.display(), [&](Window& w) { return draw_through_pieces(w, capacity); }),
              SAME);
}

// One piece for the whole window; pieces of a few rows, the segment reused many times a
// frame; pieces of part of a row.
INSTANTIATE_TEST_SUITE_P(Capacities, PiecesOnXvfb,
                         ::testing::Values(PieceCase{"whole", X11Pieces::CAPACITY},
                                           PieceCase{"rows", 500}, PieceCase{"part_rows", 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pieces, AWindowOnA24BitServerTakesPiecesAndHasNoSurface) {
    Xvfb x(320, 200);
    EXPECT_EQ(with_window(x.display(),
                          [](Window& window) {
                              const PixelView px = window.surface();
                              if (!window.pieces()) return NO_PIECES;
                              return !px.pixels && px.w == W && px.h == H ? SAME : DIFFERENT;
                          }),
              SAME);
}

TEST(Pieces, A16BitWindowKeepsItsWindowSurface) {
    Xvfb x(320, 200, 16);
    EXPECT_EQ(with_window(x.display(),
                          [](Window& window) {
                              const PixelView px = window.surface();
                              if (window.pieces() || X11Pieces::open(window.get()))
                                  return PIECES_ON_16_BITS;
                              return px.pixels && px.w == W && px.h == H ? SAME : NO_SURFACE;
                          }),
              SAME);
}

}  // namespace
}  // namespace morrowfen
