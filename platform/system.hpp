// Process environment, clocks, the file system and stop signals.
#pragma once

#include <cstdint>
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

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null, so that the next file or
// socket opened cannot take their place and receive the program's output.
void reopen_standard_descriptors();

// Large blocks (1 MiB and more) are mapped on their own and given back to the system as soon
// as they are freed. glibc's default raises that bound to the largest block freed so far (the
// painting's file, once decoded), after which every large temporary of a run stays resident.
// Every thread also shares one arena. Called before any thread starts.
void return_large_blocks();
// Hands the allocator's free pages back to the system, in every thread's arena: after a
// costly build whose scratch memory would otherwise stay resident.
void trim_free_memory();

// Writes a line and its line end to standard output at once; a write that fails (a full
// disk, a closed pipe) throws with the system's reason.
void print_line(const std::string& line);

// An open file descriptor, closed on destruction.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& o) noexcept : fd_(o.release()) {}
    FileDescriptor& operator=(FileDescriptor&& o) noexcept;
    ~FileDescriptor();
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now and reports what close() said (0 or an errno value).
    int close();

  private:
    int fd_ = -1;
};

// Opens a file for reading without ever blocking: links are followed, and anything that is not
// a regular file (a FIFO, a directory, a device) is refused, checked on the open descriptor.
// Diagnostics name the file by `name`.
FileDescriptor open_regular_file(const std::string& path, const std::string& name);
// The size of an open regular file.
std::uint64_t file_size(const FileDescriptor& fd);
// Reads `n` bytes at `offset`; fewer where the file ends first.
std::vector<std::uint8_t> read_at(const FileDescriptor& fd, std::uint64_t offset, std::size_t n,
                                  const std::string& name);

// The last component of a path: "frame_2s.png" of "out/frame_2s.png".
std::string base_name(const std::string& path);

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
