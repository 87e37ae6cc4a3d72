// Process environment, clocks, the file system and stop signals, on POSIX.
#include "platform/system.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace morrowfen {

namespace fs = std::filesystem;

std::optional<std::string> get_env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

void set_env(const std::string& name, const std::string& value) {
    if (::setenv(name.c_str(), value.c_str(), 1) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot set " + name);
}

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

bool path_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void make_dirs(const std::string& path) {
    std::error_code ec;
    if (path.empty()) throw std::runtime_error("cannot create directory '': empty name");
    fs::create_directories(path, ec);
    if (!ec && !fs::is_directory(path, ec)) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) throw std::runtime_error("cannot create directory " + path + ": " + ec.message());
}

namespace {

volatile sig_atomic_t stop_flag = 0;

extern "C" void on_stop_signal(int) {
    stop_flag = 1;
}

}  // namespace

void catch_stop_signals() {
    struct sigaction sa = {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void ignore_reset_signal() {
    signal(SIGUSR1, SIG_IGN);
}

bool stop_requested() {
    return stop_flag != 0;
}

void throw_if_stopped() {
    if (stop_flag) throw StopRequested{};
}

FrameLimiter::FrameLimiter() : last_(monotonic_seconds()) {}

double FrameLimiter::wait(int rate) {
    const double due = last_ + 1.0 / rate;
    double now = monotonic_seconds();
    if (now < due) {
        std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
        now = monotonic_seconds();
    }
    const double ms = (now - last_) * 1000.0;
    last_ = now;
    return ms;
}

}  // namespace morrowfen
