// A frame of the saver: the backdrop, the ray shimmer and the grass sway, built and drawn in
// that order.
#pragma once

#include <functional>
#include <future>

#include "layers/grass_sway.hpp"
#include "layers/ray_shimmer.hpp"
#include "scene/still_plate.hpp"

namespace morrowfen {

class Scene {
  public:
    // Reads the painting that find_plate gives.
    Scene(int w, int h);
    Scene(const Image& painting, int w, int h);
    // The backdrop's canvas from `canvas` (see StillPlate::canvas_window), called once while the
    // lights are built beside it.
    Scene(const std::function<Image()>& canvas, int w, int h);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void step(Screen& screen, double t, double dt);

    const StillPlate& plate() const { return plate_; }
    const RayShimmer& rays() const { return rays_; }
    const GrassSway& grass() const { return grass_; }

  private:
    // The lights are built on a thread of their own while the backdrop is scaled.
    Scene(std::future<RayShimmer> rays, int w, int h);
    Scene(std::future<RayShimmer> rays, const Image& painting, int w, int h);
    Scene(std::future<RayShimmer> rays, const std::function<Image()>& canvas, int w, int h);

    // Declaration order is construction order: the grass layer reads the backdrop's canvas.
    StillPlate plate_;
    RayShimmer rays_;
    GrassSway grass_;
};

}  // namespace morrowfen
