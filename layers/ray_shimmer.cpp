// Breathing light: the shafts and lit pools, all scaled from one soft disc at construction;
// each frame only their opacities change.
#include "layers/ray_shimmer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "scene/soft_disc.hpp"

namespace morrowfen {

namespace {

constexpr int DISC_RADIUS = 160;
constexpr Rgb DISC_COLOR{255, 240, 200};
constexpr int DISC_PEAK = 52;
constexpr int POOL_PEAK = 15;
constexpr double POOL_PHASE_SHIFT = 0.9;

}  // namespace

RayShimmer::RayShimmer(int w, int h) : w_(w), h_(h) {
    const Image disc = soft_disc(DISC_RADIUS, DISC_COLOR, DISC_PEAK);
    // The five shafts are equal, and so are the three pools: each is scaled once and shared.
    const auto shaft = std::make_shared<const AlphaSprite>(
        scale(disc, int(w * layout::SHAFT_W), int(h * layout::SHAFT_H)));
    const auto pool = std::make_shared<const AlphaSprite>(
        scale(disc, int(w * layout::POOL_W), int(h * layout::POOL_H)));
    for (std::size_t i = 0; i < shafts_.size(); ++i)
        shafts_[i] = {shaft, SHAFT_X[i], PERIODS[i], PHASES[i], PEAKS[i]};
    // Lit pool j borrows the rhythm of shaft j + 1, shifted in phase.
    for (std::size_t j = 0; j < pools_.size(); ++j)
        pools_[j] = {pool, layout::POOL_X[j], PERIODS[j + 1], PHASES[j + 1] + POOL_PHASE_SHIFT,
                     POOL_PEAK};
}

double RayShimmer::level(double t, double period, double phase) {
    constexpr double pi = std::numbers::pi;
    const double s1 = std::sin(((2 * pi) * t) / period + phase);
    const double s2 = std::sin(((2 * pi) * t) / (period * 2.9) + phase * 2);
    return 0.6 + (0.4 * s1) * (0.72 + 0.28 * s2);
}

std::array<RayShimmer::Placement, 8> RayShimmer::placements(double t) const {
    std::array<Placement, 8> out;
    auto place = [&](const BreathingLight& l, int y) {
        const double lv = std::max(0.0, level(t, l.period, l.phase));
        const int x = int(l.nx * w_ - l.spr->width() / 2.0);
        return Placement{x, y, int(l.peak * lv)};
    };
    for (std::size_t i = 0; i < shafts_.size(); ++i)
        out[i] = place(shafts_[i], int(h_ * layout::SHAFT_TOP));
    for (std::size_t j = 0; j < pools_.size(); ++j)
        out[5 + j] = place(pools_[j], int(h_ * layout::POOL_TOP));
    return out;
}

void RayShimmer::step(Screen& screen, double t) const {
    const auto where = placements(t);
    for (std::size_t i = 0; i < shafts_.size(); ++i)
        screen.draw(*shafts_[i].spr, where[i].x, where[i].y, where[i].opacity);
    for (std::size_t j = 0; j < pools_.size(); ++j)
        screen.draw(*pools_[j].spr, where[5 + j].x, where[5 + j].y, where[5 + j].opacity);
}

}  // namespace morrowfen
