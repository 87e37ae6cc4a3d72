// Process environment, clocks, the file system and stop signals, on POSIX.
#include "platform/system.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace morrowfen {

namespace fs = std::filesystem;

// A variable set to nothing gives an empty string, while an unset one gives nullopt. The value is
// copied out because a later set_env may invalidate the pointer getenv returned.
std::optional<std::string> get_env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

// The last argument, 1, makes setenv replace a value that already exists.
void set_env(const std::string& name, const std::string& value) {
    if (::setenv(name.c_str(), value.c_str(), 1) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot set " + name);
}

// The clock's zero point is arbitrary, so only differences between two results mean anything.
double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string program_dir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw std::runtime_error("cannot find the program's own file: " + ec.message());
    return exe.parent_path().string();
}

// stat follows symbolic links, so a dangling link counts as absent, as does a path that cannot be
// examined.
bool path_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void make_dirs(const std::string& path) {
    std::error_code ec;
    if (path.empty()) throw std::runtime_error("cannot create directory '': empty name");
    fs::create_directories(path, ec);
    // A path can exist as something other than a directory without create_directories reporting
    // it, so the result is looked at again.
    if (!ec && !fs::is_directory(path, ec)) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) throw std::runtime_error("cannot create directory " + path + ": " + ec.message());
}

void reopen_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        // Only EBADF means the descriptor is closed; an open one is left as it is.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower descriptors are open by now, so open() gives `fd` itself.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened < 0)
            throw std::runtime_error(std::string("cannot open /dev/null: ") + std::strerror(errno));
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void return_large_blocks() {
    constexpr int LARGE_BLOCK = 1 << 20;
    // Blocks of 1 MiB (1 << 20 bytes) and up are mapped on their own, so freeing one hands its
    // pages straight back to the system.
    mallopt(M_MMAP_THRESHOLD, LARGE_BLOCK);
    // One arena for every thread: the few threads that decode and build allocate little but
    // large blocks, and each arena of its own would keep its padding resident for the run.
    mallopt(M_ARENA_MAX, 1);
}

void trim_free_memory() {
    malloc_trim(0);
}

void print_line(const std::string& line) {
    // Flushing each line makes a write error show up here rather than at exit.
    if (std::fputs((line + "\n").c_str(), stdout) < 0 || std::fflush(stdout) != 0)
        throw std::runtime_error(std::string("cannot write to standard output: ") +
                                 std::strerror(errno));
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& o) noexcept {
    if (this != &o) {
        // The descriptor held so far is closed first, and an error from that is dropped because
        // the operator is noexcept.
        close();
        fd_ = o.release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    close();
}

// Returns 0 or the errno value instead of throwing, so the destructor can call it; a caller that
// cares about the failure must call it directly.
int FileDescriptor::close() {
    if (fd_ < 0) return 0;
    // Linux releases the descriptor even when close() fails, so it is never closed twice.
    const int r = ::close(release());
    return r == 0 ? 0 : errno;
}

FileDescriptor open_regular_file(const std::string& path, const std::string& name) {
    // O_NONBLOCK: opening a FIFO without a writer, or a device, must not wait.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) throw std::runtime_error("cannot read " + name + ": " + std::strerror(errno));
    struct stat st;
    // Examining the open descriptor rather than the path ensures that the file checked is the one
    // that will be read.
    if (::fstat(fd.get(), &st) != 0)
        throw std::runtime_error("cannot read " + name + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw std::runtime_error(name + " is not a regular file");
    return fd;
}

// A failed fstat also gives 0, the same as an empty file.
std::uint64_t file_size(const FileDescriptor& fd) {
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return 0;
    return std::uint64_t(st.st_size);
}

// Reads without moving the descriptor's own offset. The result is shorter than n when the file
// ends early: with n = 100 and 60 bytes left, one read may give 60, the next gives 0, and 60 bytes
// are returned.
std::vector<std::uint8_t> read_at(const FileDescriptor& fd, std::uint64_t offset, std::size_t n,
                                  const std::string& name) {
    std::vector<std::uint8_t> bytes(n);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd.get(), bytes.data() + got, n - got, off_t(offset + got));
        if (r < 0 && errno == EINTR) {
            // An interrupted read is retried unless the signal asked for a stop, which leaves by
            // StopRequested.
            throw_if_stopped();
            continue;
        }
        if (r < 0) throw std::runtime_error("cannot read " + name + ": " + std::strerror(errno));
        if (r == 0) break;
        got += std::size_t(r);
    }
    bytes.resize(got);
    return bytes;
}

// A path ending in a slash gives an empty string: "a/b" gives "b", "a/b/" gives "".
std::string base_name(const std::string& path) {
    return fs::path(path).filename().string();
}

namespace {

// Atomic rather than volatile: the frame writer's thread reads it too.
std::atomic<int> stop_flag = 0;
// A lock inside the handler could deadlock against the very thread it interrupted.
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void on_stop_signal(int) {
    stop_flag = 1;
}

}  // namespace

void catch_stop_signals() {
    // Zeroed flags leave SA_RESTART off, so a blocked read returns EINTR and read_at gets to see
    // the stop.
    struct sigaction sa = {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void ignore_reset_signal() {
    // Left at its default action, SIGUSR1 would end the process.
    signal(SIGUSR1, SIG_IGN);
}

bool stop_requested() {
    return stop_flag != 0;
}

// The flag is never cleared, so once a stop is requested every later call throws too.
void throw_if_stopped() {
    if (stop_flag) throw StopRequested{};
}

FrameLimiter::FrameLimiter() : last_(monotonic_seconds()) {}

// Sleeps out the rest of the frame and returns the milliseconds since the previous call. At rate
// 50 a frame is 20 ms: after 5 ms of work it sleeps about 15, after 30 it returns at once with 30.
// The rate must be above zero.
double FrameLimiter::wait(int rate) {
    const double due = last_ + 1.0 / rate;
    double now = monotonic_seconds();
    if (now < due) {
        std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
        now = monotonic_seconds();
    }
    const double ms = (now - last_) * 1000.0;
    // The next frame is timed from now, not from `due`, so a late frame is not made up by shorter
    // ones.
    last_ = now;
    return ms;
}

}  // namespace morrowfen
