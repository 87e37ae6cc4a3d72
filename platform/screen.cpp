// A screen that draws each operation as it is called.
#include "platform/screen.hpp"

namespace morrowfen {

Screen::Screen(PixelView target) : target_(target) { damage_.reserve(1); }

void Screen::copy(const Image& src, Rect from, int x, int y) {
    copy_pixels(target_, {0, 0, target_.w, target_.h}, src, from, x, y);
}

void Screen::draw(const Image& sprite, int x, int y, int opacity) {
    composite(target_, {0, 0, target_.w, target_.h}, sprite, x, y, opacity);
}

const std::vector<Rect>& Screen::finish() {
    damage_.assign(1, Rect{0, 0, target_.w, target_.h});
    return damage_;
}

}  // namespace morrowfen
