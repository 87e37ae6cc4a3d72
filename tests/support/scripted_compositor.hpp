// A Wayland compositor of the tests' own, run on a thread of the test process, for what the
// headless compositors cannot do: outputs withdrawn while a client runs, and outputs that get
// no frame callbacks (hidden). It offers wl_compositor, wl_shm, the wlr layer shell and the
// outputs the test adds, and counts each layer surface's commits.
#pragma once

#include <memory>
#include <string>

#include "tests/support/process.hpp"

namespace morrowfen::support {

class ScriptedCompositor {
  public:
    ScriptedCompositor();
    ~ScriptedCompositor();
    ScriptedCompositor(const ScriptedCompositor&) = delete;
    ScriptedCompositor& operator=(const ScriptedCompositor&) = delete;

    // The environment a client needs to reach this compositor and no display server.
    EnvChanges env() const;

    // Announces an output of w x h pixels named `name`.
    void add_output(const std::string& name, int w, int h);
    // Closes the layer surfaces on the output and withdraws it, as a compositor does when a
    // monitor is unplugged.
    void remove_output(const std::string& name);
    // While held, the surfaces on the output get no frame callbacks, as on an output that is
    // not shown; letting go sends those that waited.
    void hold_frames(const std::string& name, bool hold);

    // What the layer surface on an output has done so far.
    struct Seen {
        bool surface = false;  // a layer surface lives on it
        long commits = 0;      // commits with a buffer attached, over every surface it had
        int w = 0, h = 0;      // the size of the last buffer committed
    };
    Seen seen(const std::string& name) const;

  private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace morrowfen::support
