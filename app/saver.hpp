// The interactive saver: fullscreen or windowed, ended by input.
#pragma once

#include <optional>
#include <utility>

namespace morrowfen {

enum class InputKind { Key, Button, Motion, Quit, Other };

struct InputEvent {
    InputKind kind = InputKind::Other;
    int x = 0, y = 0;  // pointer position, for motion
};

// Decides from the events of each frame whether the run goes on. Motion is ignored during a
// grace time, then the first motion sets an anchor once; the run ends when the pointer is
// reported more than TOLERANCE pixels from it on either axis.
class InputRule {
  public:
    static constexpr double GRACE = 0.6;
    static constexpr int TOLERANCE = 6;

    // `t` is the scene time of the frame in which the event is taken.
    void take(const InputEvent& e, double t);
    bool running() const { return running_; }
    const std::optional<std::pair<int, int>>& anchor() const { return anchor_; }

  private:
    std::optional<std::pair<int, int>> anchor_;
    bool running_ = true;
};

// The frame step: the limiter's milliseconds as seconds, at most MAX_DT.
inline constexpr double MAX_DT = 0.05;
double frame_step(double elapsed_ms);

int run_saver(bool windowed = false);

}  // namespace morrowfen
