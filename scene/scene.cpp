// The scene: three layers at fixed places.
#include "scene/scene.hpp"

namespace morrowfen {

namespace {

// Starts at once on its own thread; get() in the rays_ initializer collects the result and
// rethrows an exception from the build. If the backdrop throws first, the future's destructor
// waits for the thread.
std::future<RayShimmer> build_rays(int w, int h) {
    return std::async(std::launch::async, [w, h] { return RayShimmer(w, h); });
}

}  // namespace

// Delegates so that build_rays runs as an argument, before plate_ is initialized; called from the
// rays_ initializer it would start only after the backdrop was done.
Scene::Scene(int w, int h) : Scene(build_rays(w, h), w, h) {}

Scene::Scene(const Image& painting, int w, int h) : Scene(build_rays(w, h), painting, w, h) {}

Scene::Scene(std::future<RayShimmer> rays, int w, int h)
    : plate_(w, h), rays_(rays.get()), grass_(w, h, plate_.canvas(), StillPlate::MARGIN) {}

Scene::Scene(std::future<RayShimmer> rays, const Image& painting, int w, int h)
    : plate_(painting, w, h),
      rays_(rays.get()),
      grass_(w, h, plate_.canvas(), StillPlate::MARGIN) {}

Scene::Scene(const std::function<Image()>& canvas, int w, int h)
    : Scene(build_rays(w, h), canvas, w, h) {}

Scene::Scene(std::future<RayShimmer> rays, const std::function<Image()>& canvas, int w, int h)
    : plate_(Canvas{canvas()}, w, h),
      rays_(rays.get()),
      grass_(w, h, plate_.canvas(), StillPlate::MARGIN) {}

void Scene::step(Screen& screen, double t, double dt) {
    plate_.step(screen, t);
    rays_.step(screen, t);
    grass_.step(screen, t, dt);
}

}  // namespace morrowfen
