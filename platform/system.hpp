// Process environment, clocks, the file system and stop signals.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace morrowfen {

std::optional<std::string> get_env(const std::string& name);
void set_env(const std::string& name, const std::string& value);

// Seconds on a clock that never steps backwards, from an arbitrary origin.
double monotonic_seconds();

// The directory holding the program's own file, links resolved.
std::string program_dir();
// Whether the path names an existing entry; a symbolic link counts by its target.
bool path_exists(const std::string& path);
// Creates a directory and its missing parents; an existing directory is fine.
void make_dirs(const std::string& path);

// After this, SIGINT and SIGTERM only set a flag that stop_requested() reports.
void catch_stop_signals();
// After this, SIGUSR1 (xsecurelock's request to reset its saver) is ignored: drawing goes on.
void ignore_reset_signal();
bool stop_requested();

// Long work (decoding, scaling, encoding) calls throw_if_stopped() now and then, so that a stop
// signal abandons it within moments instead of after it; the run mode decides what a stop means.
struct StopRequested : std::exception {
    const char* what() const noexcept override { return "stopped by a signal"; }
};
void throw_if_stopped();

// Paces a loop: each wait() sleeps until at least 1/rate s has passed since the previous one
// and gives the milliseconds since then (since construction, for the first call).
class FrameLimiter {
  public:
    FrameLimiter();
    double wait(int rate);

  private:
    double last_;
};

}  // namespace morrowfen
