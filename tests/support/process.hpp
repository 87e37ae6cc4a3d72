// Running the built program as a child process: its output, status and timing.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace morrowfen::support {

struct Outcome {
    int status = -1;  // exit status, or -1 when killed by a signal
    int signal = 0;   // the signal that ended it, if any
    std::string out, err;
    double seconds = 0;  // wall time until it ended
};

// Environment changes for a child: a value sets the variable, nullopt removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// No display server reachable, and SDL_VIDEODRIVER set to `driver` (nullopt: unset).
inline EnvChanges headless(std::optional<std::string> driver) {
    return {
        {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", driver}};
}

// Runs argv to completion (killing it after `timeout` seconds), in `cwd` if given.
Outcome run(const std::vector<std::string>& argv, const EnvChanges& env = {}, double timeout = 60,
            const std::string& cwd = "");

// A child left running, its output collected into files; killed on destruction.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const EnvChanges& env = {},
          const std::string& cwd = "");
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    void signal(int sig);
    // Waits up to `timeout` seconds; nullopt if still running then.
    std::optional<Outcome> wait(double timeout);
    std::string out() const;
    std::string err() const;

  private:
    pid_t pid_ = -1;
    std::string dir_;
    double started_ = 0;
    std::optional<Outcome> done_;
};

// A fresh temporary directory, removed with its contents on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
double now_seconds();

// The built program, the painter and the painting beside them.
std::string program_path();
std::string painter_path();
std::string plate_path();

}  // namespace morrowfen::support
