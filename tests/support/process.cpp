// Child processes for the tests that run the built program.
#include "tests/support/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace morrowfen::support {

namespace fs = std::filesystem;

// The steady clock's zero is arbitrary, so only differences mean anything; setting the system's
// time does not disturb them.
double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A file that cannot be opened reads as an empty string, so a child's output can be asked for
// before the child has created it.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "morrowfen-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable string, and makes the directory with
    // mode 0700.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

Child::Child(const std::vector<std::string>& argv, const EnvChanges& env, const std::string& cwd) {
    char tmpl[] = "/tmp/morrowfen-child-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    // Output goes to files, not pipes: the child cannot block on a full pipe, and the text can be
    // read while it runs.
    const std::string out = dir_ + "/out", err = dir_ + "/err";
    started_ = now_seconds();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int n = open("/dev/null", O_RDONLY);
        dup2(n, 0);
        dup2(o, 1);
        dup2(e, 2);
        for (const auto& [k, v] : env) {
            if (v)
                setenv(k.c_str(), v->c_str(), 1);
            else
                unsetenv(k.c_str());
        }
        // The child leaves through _exit, so the exit handlers and buffered output copied from the
        // test process are not run twice.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so argv[0] has to be a path; a failure shows as status 127.
        execv(args[0], args.data());
        _exit(127);
    }
}

Child::~Child() {
    if (!done_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

bool Child::running() {
    if (done_) return false;
    // A wait of zero seconds still polls once. If the child has ended, this reaps it and stores
    // the outcome for later calls.
    return !wait(0).has_value();
}

void Child::signal(int sig) {
    // After reaping, the pid may belong to another process, so nothing is sent.
    if (!done_) kill(pid_, sig);
}

std::optional<Outcome> Child::wait(double timeout) {
    if (done_) return done_;
    const double until = now_seconds() + timeout;
    for (;;) {
        int st = 0;
        const pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            Outcome o;
            o.seconds = now_seconds() - started_;
            if (WIFEXITED(st)) o.status = WEXITSTATUS(st);
            if (WIFSIGNALED(st)) o.signal = WTERMSIG(st);
            o.out = out();
            o.err = err();
            done_ = o;
            return done_;
        }
        // The deadline is checked after waitpid, so a child that ended in the last pause is still
        // reported.
        if (now_seconds() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string Child::out() const {
    return read_file(dir_ + "/out");
}
std::string Child::err() const {
    return read_file(dir_ + "/err");
}

Outcome run(const std::vector<std::string>& argv, const EnvChanges& env, double timeout,
            const std::string& cwd) {
    Child c(argv, env, cwd);
    if (auto o = c.wait(timeout)) return *o;
    c.signal(SIGKILL);
    auto o = c.wait(10);
    // Marks the timeout, while the output written up to the kill is kept for messages.
    o->status = -1;
    return *o;
}

std::string program_path() {
    return MORROWFEN_BIN;
}
std::string painter_path() {
    return PAINTER_BIN;
}
std::string plate_path() {
    return fs::path(MORROWFEN_BIN).parent_path() / "plate.png";
}

}  // namespace morrowfen::support
