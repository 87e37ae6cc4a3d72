// The one frame loop that every presenting mode runs: the standalone saver's own windows, the
// daemon's window in embedded mode, native Wayland surfaces. The loop owns the limiter, the
// clock, the input rule, one Screen and Scene per output, and the presents; a presenter is
// only a source of surfaces, their input, and their changes of size.
//
// A presenter is any class with these members (no base class; run_frames is a template):
//
//   // Takes everything pending without waiting. Appends input to `input` (Key; Button, also
//   // for the wheel; Motion with the pointer in one coordinate space shared by all outputs;
//   // Quit for a close request) and applies output changes (added, removed, resized, exposed)
//   // to its own list of outputs.
//   void poll(std::vector<InputEvent>& input);
//   // Nothing can be shown any more (the daemon's window was destroyed): the run ends with
//   // status 0 before anything else is drawn.
//   bool gone() const;
//   std::size_t outputs() const;
//   // Output i of the list as poll() left it; valid until the next poll().
//   OutputState output(std::size_t i);
//   // Shows the rectangles drawn since the previous present of output i. Empty: nothing
//   // changed, and nothing is sent to the server.
//   void present(std::size_t i, const std::vector<Rect>& rects);
//   // Shows black on every output at once; called before anything else, while the painting
//   // is still being decoded.
//   void cover();
//
// Rules both sides keep:
// - Damage is relative to the previous frame drawn, wherever `pixels` points now. Pixels that
//   are not fresh hold that frame's picture, or will have what they miss made up by the
//   presenter before they are shown: a presenter whose buffers rotate gives the free buffer
//   the next frame goes into, and on present() copies into it what it missed and the frame
//   did not draw again, from the buffer shown last, damaging only `rects` on the server.
// - An output's key stays the same for its whole life; an output that comes back (a monitor
//   plugged in again) gets a new key. A new key, or a new size under a known key, gets a scene
//   built for that size from the painting read at start; fresh pixels are drawn whole.
// - SIGTERM and SIGINT end every presenting mode with status 0 at the next frame, and a
//   StopRequested thrown from long work (decoding, scaling during a rebuild) means the same.
//   SIGUSR1 is not the loop's business: the saver modes ignore it and go on drawing.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/image.hpp"
#include "platform/raster.hpp"
#include "platform/screen.hpp"
#include "platform/system.hpp"
#include "scene/scene.hpp"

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

// One output as the presenter shows it now.
struct OutputState {
    std::uint64_t key = 0;  // stable for this output's life
    int w = 0, h = 0;       // the size the scene for this output is built for
    PixelView pixels;       // where this output's frame is drawn: w x h, valid until poll()
    bool fresh = false;     // pixels are new or were disturbed: the next frame is drawn whole
    bool ready = true;      // a frame may be drawn now (false: hidden, or waiting on the server)
    PieceSink* sink = nullptr;  // set: the frame goes there in pieces; `pixels` gives the size
};

// The painting, read from its file once per run. Its compressed bytes are kept, and every
// scene built later (a new output, a new size) decodes them again from memory, so that a run
// holds a few megabytes for it rather than the decoded painting. The decoding goes row by row
// straight into the canvases wanted, and the whole decoded painting is never held.
class PaintingSource {
  public:
    using Reader = std::function<std::vector<std::uint8_t>()>;

    // Reads the painting that find_plate gives.
    explicit PaintingSource(bool start_now = true);
    // `read` is called exactly once, on a thread of its own started by start(), and the first
    // decoding follows on that thread, so that both overlap with opening the display; it
    // decodes a few megabytes of rows ahead until expect() or canvases() names the canvases.
    PaintingSource(Reader read, std::string name, bool start_now = true);
    ~PaintingSource();
    PaintingSource(const PaintingSource&) = delete;
    PaintingSource& operator=(const PaintingSource&) = delete;

    // Starts the reading and the first decoding, once. A mode whose display library may fork
    // while it starts (libdbus does, inside SDL's start) calls this after that, since a child
    // forked beside a running thread can deadlock on a lock that thread held.
    void start();
    // Names the screen sizes that the first canvases() will most likely ask for, as soon as a
    // mode knows them, so that the first decoding makes their canvases as its rows arrive
    // rather than stopping a few megabytes in to wait. Only the first call counts.
    void expect(const std::vector<std::pair<int, int>>& sizes);
    // The canvases (StillPlate::canvas_window) for screens of these sizes, from one decoding:
    // the first call finishes the decoding that start() began (starting it if need be, and
    // rethrowing its failure); every later call decodes the kept bytes again.
    std::vector<Image> canvases(const std::vector<std::pair<int, int>>& sizes);
    // The whole decoded painting, from the kept bytes (once they are read).
    Image image();

  private:
    std::string name_;
    Reader read_;
    std::vector<std::uint8_t> bytes_;
    bool started_ = false;
    std::unique_ptr<StreamedPng> first_;
    std::optional<std::vector<std::pair<int, int>>> expected_;
    std::future<void> thread_;
};

// The non-template part of the loop: the clock, the input rule, and one Screen and Scene per
// output key.
class FrameLoop {
  public:
    // Seconds on a clock that never steps back; the scene time starts at the first frame.
    using Clock = double (*)();

    FrameLoop(PaintingSource& painting, bool ends_on_input, bool check_frames,
              Clock clock = monotonic_seconds);

    // Paces the frame and advances the clock.
    void wait();
    double time() const { return t_; }
    double step() const { return dt_; }
    // Feeds the frame's input to the rule (it ends nothing unless ends_on_input); true while
    // the run goes on.
    bool take(const std::vector<InputEvent>& input);
    // Brings the scenes in line with the presenter's outputs: builds the missing ones and
    // those whose size changed (from one decoding of the painting), points the screens at
    // their pixels (drawn whole when fresh, else only where they change), and drops the
    // scenes of outputs that are gone.
    void sync(const std::vector<OutputState>& outputs);
    // Draws the frame of output `i` of the last sync() and gives the rectangles to present.
    const std::vector<Rect>& draw(std::size_t i);

  private:
    struct Output {
        std::uint64_t key;
        int w, h;
        std::unique_ptr<Scene> scene;
        std::unique_ptr<Screen> screen;
    };

    PaintingSource& painting_;
    bool ends_on_input_, check_frames_;
    Clock clock_;
    FrameLimiter limiter_;
    double start_ = 0, last_ = 0, t_ = 0, dt_ = 0;
    InputRule rule_;
    bool drawn_ = false;
    std::vector<Output> live_, next_;
};

// Whether frames are checked against the damage contract (see Screen) unless told otherwise:
// on in debug builds, and when MORROWFEN_CHECK_FRAMES is set in the environment.
bool check_frames_by_default();

// Runs frames until input (when ends_on_input), a stop signal, or gone(); returns the exit
// status (0 for all of these).
template <class Presenter>
int run_frames(Presenter& p, PaintingSource& painting, bool ends_on_input,
               FrameLoop::Clock clock = monotonic_seconds) {
    p.cover();
    try {
        FrameLoop loop(painting, ends_on_input, check_frames_by_default(), clock);
        std::vector<InputEvent> input;
        std::vector<OutputState> outputs;
        input.reserve(64);
        outputs.reserve(16);
        for (;;) {
            loop.wait();
            input.clear();
            p.poll(input);
            if (p.gone() || stop_requested()) return 0;
            const bool running = loop.take(input);
            outputs.clear();
            for (std::size_t i = 0; i < p.outputs(); ++i) outputs.push_back(p.output(i));
            loop.sync(outputs);
            for (std::size_t i = 0; i < outputs.size(); ++i)
                if (outputs[i].ready) p.present(i, loop.draw(i));
            if (!running || p.gone()) return 0;
        }
    } catch (const StopRequested&) {
        return 0;
    }
}

}  // namespace morrowfen
