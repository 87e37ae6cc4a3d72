// The scene: three layers at fixed places.
#include "scene/scene.hpp"

namespace morrowfen {

Scene::Scene(int w, int h)
    : plate_(w, h), rays_(w, h), grass_(w, h, plate_.canvas(), StillPlate::MARGIN) {}

Scene::Scene(const Image& painting, int w, int h)
    : plate_(painting, w, h), rays_(w, h), grass_(w, h, plate_.canvas(), StillPlate::MARGIN) {}

void Scene::step(Screen& screen, double t, double dt) {
    plate_.step(screen, t);
    rays_.step(screen, t);
    grass_.step(screen, t, dt);
}

}  // namespace morrowfen
