// Private Wayland compositors for the tests: sway on its headless backend (layer shell, with
// grim for screenshots, wtype for keys and a virtual pointer), and weston on its headless
// backend (xdg shell only). Both run as an unprivileged user when the tests run as root.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image.hpp"
#include "tests/support/process.hpp"

namespace morrowfen::support {

// Whether an executable of that name is on the PATH.
bool have_program(const std::string& name);

struct SwayOutput {
    std::string name;
    int w = 0, h = 0;  // the mode, in pixels
    int x = 0, y = 0;  // the place in the layout, in surface units
    double scale = 1;
};

class Sway {
  public:
    // Starts sway with one headless output of w x h.
    Sway(int w, int h);
    ~Sway();
    Sway(const Sway&) = delete;
    Sway& operator=(const Sway&) = delete;

    // The environment a client needs to reach this compositor and no display server.
    EnvChanges env() const;
    // swaymsg against this compositor; throws when it fails.
    std::string msg(const std::vector<std::string>& args);
    // Adds a headless output of w x h at `scale` and gives its name.
    std::string add_output(int w, int h, double scale = 1);
    std::vector<SwayOutput> outputs();
    // The output's pixels now, as grim takes them.
    Image screenshot(const std::string& output);
    // Presses and releases a key through wtype; its virtual keyboard waits `delay_ms` first,
    // so that clients can bind the keyboard it brings.
    void key(int delay_ms = 700);
    // What sway wrote on its standard error, for failure messages.
    std::string log() const { return sway_->err(); }

  private:
    TempDir dir_;
    std::string runtime_, socket_, ipc_;
    std::unique_ptr<Child> sway_;
};

// A pointer device on a compositor (the wlr virtual-pointer protocol), from a connection of
// the test's own. Each call is sent and confirmed by a round trip.
class VirtualPointer {
  public:
    explicit VirtualPointer(const EnvChanges& env);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    void move(int dx, int dy);
    void click();  // the left button
    void wheel();  // one step down

  private:
    struct State;
    std::unique_ptr<State> s_;
};

class Weston {
  public:
    // Starts weston with one headless output of w x h and its desktop shell. With
    // `idle_seconds`, weston puts the output to sleep after that long without input: it is
    // no longer repainted, and no frame callbacks come (it has no input to wake it).
    Weston(int w, int h, int idle_seconds = 0);
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    EnvChanges env() const;
    // The whole screen now, through weston's screenshooter.
    Image screenshot();
    std::string log() const { return weston_->err(); }

  private:
    TempDir dir_;
    std::string runtime_, socket_;
    std::unique_ptr<Child> weston_;
};

}  // namespace morrowfen::support
