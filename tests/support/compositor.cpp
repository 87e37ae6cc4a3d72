// Headless sway and weston started by the tests, each in a runtime directory of its own.
// sway refuses to run as root, so under root it runs as an unprivileged user (nobody, or a
// user made for the tests where there is none) that owns that directory.
#include "tests/support/compositor.hpp"

#include <linux/input-event-codes.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace morrowfen::support {

namespace fs = std::filesystem;

namespace {

// Seconds allowed to each wait, not to a whole start: Sway's constructor makes three waits in
// turn, so a failing start can take about 60 seconds to be reported.
constexpr double START_TIMEOUT = 20;
constexpr const char* TEST_USER = "morrowfen-test";

void sleep_s(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

struct Account {
    uid_t uid;
    gid_t gid;
};

// The unprivileged account a compositor runs as when the tests run as root.
Account unprivileged() {
    // getpwnam answers in storage that its next call may overwrite, so the ids are copied out at
    // once.
    if (const passwd* p = getpwnam("nobody")) return {p->pw_uid, p->pw_gid};
    // The result of useradd is not looked at; the second lookup decides. Once the account exists,
    // later calls find it and skip this step.
    if (!getpwnam(TEST_USER))
        run({"/usr/sbin/useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
             TEST_USER});
    const passwd* p = getpwnam(TEST_USER);
    if (!p) throw std::runtime_error("no unprivileged user to run the compositor as");
    return {p->pw_uid, p->pw_gid};
}

// A private runtime directory (mode 0700) owned by whoever the compositor runs as, and the
// command prefix that runs it so, with a clean environment.
std::vector<std::string> prepare(const std::string& runtime,
                                 const std::vector<std::string>& environment) {
    fs::create_directories(runtime);
    // The mode is set by itself because create_directories follows the umask and leaves an
    // existing directory's mode alone.
    chmod(runtime.c_str(), 0700);
    std::vector<std::string> argv;
    if (geteuid() == 0) {
        const Account a = unprivileged();
        // The directory above must let that user through.
        chmod(fs::path(runtime).parent_path().c_str(), 0755);
        if (chown(runtime.c_str(), a.uid, a.gid) != 0)
            throw std::runtime_error("cannot hand the runtime directory over");
        // setpriv and env each replace themselves with the next command, so the pid that Child
        // holds becomes the compositor's own and signals reach it. The "--" ends setpriv's
        // options.
        argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(a.uid),
                "--regid=" + std::to_string(a.gid), "--clear-groups", "--"};
    }
    // With -i nothing is inherited, so a developer's own DISPLAY or WAYLAND_DISPLAY cannot leak
    // in. Whatever the compositor needs must therefore be listed here, PATH included, since env
    // looks the program up by it.
    argv.push_back("/usr/bin/env");
    argv.push_back("-i");
    argv.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
    argv.push_back("HOME=" + runtime);
    argv.push_back("XDG_RUNTIME_DIR=" + runtime);
    // The result is an unfinished command. The caller appends the program's name, which env
    // recognises as the first word without "=", and then its arguments.
    argv.insert(argv.end(), environment.begin(), environment.end());
    return argv;
}

// The first entry of `dir` whose name starts with `prefix` and is a socket.
std::optional<std::string> find_socket(const std::string& dir, const std::string& prefix) {
    // With an error code, a directory that cannot be opened gives an empty loop and so "not
    // found", not an exception.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        // The type matters as well as the name: libwayland puts a lock file such as
        // "wayland-1.lock" beside the socket "wayland-1", and it has the same prefix.
        if (name.rfind(prefix, 0) == 0 && e.is_socket(ec)) return name;
    }
    return std::nullopt;
}

// Polls every 20 ms and gives the socket's bare name; a caller that needs a path puts the runtime
// directory in front.
std::string wait_socket(Child& child, const std::string& dir, const std::string& prefix,
                        const char* what) {
    const double until = now_seconds() + START_TIMEOUT;
    while (now_seconds() < until) {
        if (auto s = find_socket(dir, prefix)) return *s;
        // A compositor that has died is reported at once with its own error output, without
        // sitting out the timeout.
        if (!child.running())
            throw std::runtime_error(std::string(what) + " ended at start: " + child.err());
        sleep_s(0.02);
    }
    throw std::runtime_error(std::string(what) + " did not start: " + child.err());
}

// The tests may write this file as root while the compositor reads it as another user, so it is
// made readable to all whatever the umask.
void write_config(const std::string& path, const std::string& text) {
    write_file(path, text);
    chmod(path.c_str(), 0644);
}

}  // namespace

bool have_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to two usual directories; one that is set but empty yields no
    // directories, and the answer is false.
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string d; std::getline(dirs, d, ':');)
        if (access((d + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// The order is fixed: prepare makes the directory, the configuration goes into it, and only then
// does sway start and read it. If a later step throws, ~Sway does not run, but the members already
// built are destroyed, and Child's destructor kills the process.
Sway::Sway(int w, int h) {
    runtime_ = dir_ / "run";
    std::vector<std::string> argv =
        prepare(runtime_, {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                           "WLR_LIBINPUT_NO_DEVICES=1", "WLR_HEADLESS_OUTPUTS=1"});
    const std::string config = runtime_ + "/config";
    write_config(config, "output HEADLESS-1 mode " + std::to_string(w) + "x" + std::to_string(h) +
                             " position 0 0\nxwayland disable\n");
    argv.insert(argv.end(), {"sway", "-c", config});
    sway_ = std::make_unique<Child>(argv);
    // Clients get the display as a name inside XDG_RUNTIME_DIR, whereas swaymsg takes a full path,
    // hence the different forms of socket_ and ipc_.
    socket_ = wait_socket(*sway_, runtime_, "wayland-", "sway");
    ipc_ = runtime_ + "/" + wait_socket(*sway_, runtime_, "sway-ipc.", "sway");
    // The IPC socket answers once the configuration has been applied.
    const double until = now_seconds() + START_TIMEOUT;
    // A probe that hangs is killed after 10 seconds and comes back with status -1, so it counts as
    // one more failure. The deadline is looked at only between probes and can be overrun by one of
    // them.
    while (run({"/usr/bin/swaymsg", "-s", ipc_, "-t", "get_version"}, {}, 10).status != 0) {
        if (now_seconds() > until) throw std::runtime_error("sway does not answer: " + log());
        sleep_s(0.05);
    }
}

// SIGTERM gives sway 10 seconds to end by itself. After a SIGKILL the process is reaped by Child's
// destructor; dir_ is declared before sway_, so the directory goes only after the process has.
Sway::~Sway() {
    sway_->signal(SIGTERM);
    if (!sway_->wait(10)) sway_->signal(SIGKILL);
}

EnvChanges Sway::env() const {
    // An entry of nullopt removes the variable in the client. WAYLAND_SOCKET has to go because
    // libwayland prefers it to WAYLAND_DISPLAY, and DISPLAY so that no client falls back to X11.
    return {{"XDG_RUNTIME_DIR", runtime_},     {"WAYLAND_DISPLAY", socket_},
            {"WAYLAND_SOCKET", std::nullopt},  {"DISPLAY", std::nullopt},
            {"SDL_VIDEODRIVER", std::nullopt}, {"SWAYSOCK", ipc_}};
}

// The socket option is already in place, so callers pass only what follows it. A swaymsg still
// running after 20 seconds has status -1 and throws like any other failure.
std::string Sway::msg(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/swaymsg", "-s", ipc_};
    argv.insert(argv.end(), args.begin(), args.end());
    const Outcome o = run(argv, env(), 20);
    if (o.status != 0) throw std::runtime_error("swaymsg failed: " + o.out + o.err);
    return o.out;
}

std::string Sway::add_output(int w, int h, double scale) {
    // The new output is found by comparing the names before and after: with HEADLESS-1 known and
    // HEADLESS-1 and HEADLESS-2 listed afterwards, the second is the one to configure.
    std::vector<std::string> before;
    for (const SwayOutput& o : outputs()) before.push_back(o.name);
    msg({"create_output"});
    for (const SwayOutput& o : outputs()) {
        if (std::find(before.begin(), before.end(), o.name) != before.end()) continue;
        // A stream writes 1.5 as "1.5" and 2 as "2", where std::to_string would pad them with
        // zeros.
        std::ostringstream s;
        s << scale;
        msg({"output", o.name, "mode", std::to_string(w) + "x" + std::to_string(h), "scale",
             s.str()});
        return o.name;
    }
    throw std::runtime_error("sway made no new output");
}

// Reads the plain listing: an "Output NAME ..." line, then indented fields.
std::vector<SwayOutput> Sway::outputs() {
    std::vector<SwayOutput> out;
    std::istringstream lines(msg({"-p", "-t", "get_outputs"}));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Output ", 0) == 0) {
            SwayOutput o;
            // The name starts at column 7 and runs to the next space: in "Output HEADLESS-1 ..."
            // that space is at 17, so 10 characters are taken. Without a space the rest of the
            // line is the name.
            o.name = line.substr(7, line.find(' ', 7) - 7);
            out.push_back(o);
        } else if (!out.empty()) {
            SwayOutput& o = out.back();
            // Each line is tried against all three patterns; one that does not match leaves its
            // fields alone, so a missing line keeps SwayOutput's defaults. The leading blanks of a
            // pattern match any amount of indentation.
            std::sscanf(line.c_str(), "  Current mode: %dx%d", &o.w, &o.h);
            std::sscanf(line.c_str(), "  Position: %d,%d", &o.x, &o.y);
            std::sscanf(line.c_str(), "  Scale factor: %lf", &o.scale);
        }
    }
    return out;
}

Image Sway::screenshot(const std::string& output) {
    TempDir shots;
    const std::string path = shots / "shot.png";
    const Outcome o = run({"/usr/bin/grim", "-o", output, path}, env(), 20);
    if (o.status != 0) throw std::runtime_error("grim failed: " + o.err);
    // The picture is in memory before shots is destroyed and takes the file with it.
    return opaque(load_image(path));
}

void Sway::key(int delay_ms) {
    // The delay counts against the 20 seconds that run allows, so delay_ms has to stay well below
    // 20000.
    const Outcome o = run({"/usr/bin/wtype", "-s", std::to_string(delay_ms), "a"}, env(), 20);
    if (o.status != 0) throw std::runtime_error("wtype failed: " + o.err);
}

// The connection and its objects, kept out of the header so that its users need no Wayland
// headers. The seat and manager are filled in by global() while the constructor waits in its first
// round trip.
struct VirtualPointer::State {
    wl_display* display = nullptr;
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;

    static void global(void* data, wl_registry* reg, std::uint32_t name, const char* iface,
                       std::uint32_t) {
        auto* s = static_cast<State*>(data);
        // The first seat announced is kept and later ones are ignored. With none, seat stays null,
        // which the protocol permits when the pointer is created.
        if (std::string(iface) == wl_seat_interface.name && !s->seat)
            s->seat = static_cast<wl_seat*>(wl_registry_bind(reg, name, &wl_seat_interface, 1));
        if (std::string(iface) == zwlr_virtual_pointer_manager_v1_interface.name)
            s->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(reg, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
    // Nothing to do, but the entry must exist: libwayland aborts on an event whose listener is
    // null.
    static void global_remove(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener listener{global, global_remove};

    std::uint32_t now_ms() const { return std::uint32_t(now_seconds() * 1000); }
    // Ends every action: the frame groups the events sent before it, and the round trip returns
    // once the compositor has handled them, so a test can look for the effect straight away.
    void send() {
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0)
            throw std::runtime_error("the compositor closed the virtual pointer's connection");
    }
};

VirtualPointer::VirtualPointer(const EnvChanges& env) : s_(std::make_unique<State>()) {
    // An absolute path makes libwayland ignore XDG_RUNTIME_DIR, so the test process's own
    // environment need not be changed. Both variables must have values in env, or this throws.
    const std::string path =
        env.at("XDG_RUNTIME_DIR").value() + "/" + env.at("WAYLAND_DISPLAY").value();
    s_->display = wl_display_connect(path.c_str());
    if (!s_->display) throw std::runtime_error("cannot connect to " + path);
    wl_registry* reg = wl_display_get_registry(s_->display);
    wl_registry_add_listener(reg, &State::listener, s_.get());
    // The globals are announced during this round trip; before it, manager and seat are still
    // null.
    wl_display_roundtrip(s_->display);
    wl_registry_destroy(reg);
    if (!s_->manager) throw std::runtime_error("the compositor has no virtual pointers");
    s_->pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(s_->manager, s_->seat);
    wl_display_roundtrip(s_->display);
}

VirtualPointer::~VirtualPointer() {
    if (s_->pointer) zwlr_virtual_pointer_v1_destroy(s_->pointer);
    if (s_->manager) zwlr_virtual_pointer_manager_v1_destroy(s_->manager);
    if (s_->seat) wl_seat_destroy(s_->seat);
    // Disconnecting does not flush, so this round trip delivers the destroy requests first. The
    // objects go before the connection they belong to.
    wl_display_roundtrip(s_->display);
    wl_display_disconnect(s_->display);
}

void VirtualPointer::move(int dx, int dy) {
    // The motion is relative to the present position. Wayland's fixed-point numbers have 8
    // fractional bits, so a dx of 10 travels as 2560.
    zwlr_virtual_pointer_v1_motion(s_->pointer, s_->now_ms(), wl_fixed_from_int(dx),
                                   wl_fixed_from_int(dy));
    s_->send();
}

void VirtualPointer::click() {
    // Press and release go in frames of their own, each confirmed, so the compositor has handled
    // the press before the release is sent.
    zwlr_virtual_pointer_v1_button(s_->pointer, s_->now_ms(), BTN_LEFT,
                                   WL_POINTER_BUTTON_STATE_PRESSED);
    s_->send();
    zwlr_virtual_pointer_v1_button(s_->pointer, s_->now_ms(), BTN_LEFT,
                                   WL_POINTER_BUTTON_STATE_RELEASED);
    s_->send();
}

void VirtualPointer::wheel() {
    // The source belongs to the same frame as the scroll, so it is sent without a round trip
    // between. The scroll carries both a distance, 15, and a count of wheel steps, 1; positive is
    // down.
    zwlr_virtual_pointer_v1_axis_source(s_->pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
    zwlr_virtual_pointer_v1_axis_discrete(
        s_->pointer, s_->now_ms(), WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_int(15), 1);
    s_->send();
}

Weston::Weston(int w, int h, int idle_seconds) {
    runtime_ = dir_ / "run";
    // A fixed name cannot clash between tests, as each instance has its own runtime directory. It
    // is also why the result of wait_socket is not kept below.
    socket_ = "wayland-test";
    std::vector<std::string> argv = prepare(runtime_, {});
    // --debug lets the screenshooter client take the screen.
    argv.insert(argv.end(), {"weston", "--backend=headless-backend.so", "--use-pixman",
                             "--width=" + std::to_string(w), "--height=" + std::to_string(h),
                             "--socket=" + socket_, "--no-config",
                             "--idle-time=" + std::to_string(idle_seconds), "--debug"});
    weston_ = std::make_unique<Child>(argv);
    wait_socket(*weston_, runtime_, socket_, "weston");
    // The desktop shell's panel and background come up as clients of their own.
    const double until = now_seconds() + START_TIMEOUT;
    // Running out of time here is not an error, unlike in the wait for the socket: the constructor
    // just returns.
    while (weston_->err().find("launching '") == std::string::npos && now_seconds() < until)
        sleep_s(0.05);
}

Weston::~Weston() {
    weston_->signal(SIGTERM);
    if (!weston_->wait(10)) weston_->signal(SIGKILL);
}

EnvChanges Weston::env() const {
    return {{"XDG_RUNTIME_DIR", runtime_},
            {"WAYLAND_DISPLAY", socket_},
            {"WAYLAND_SOCKET", std::nullopt},
            {"DISPLAY", std::nullopt},
            {"SDL_VIDEODRIVER", std::nullopt}};
}

Image Weston::screenshot() {
    TempDir shots;
    // The screenshooter picks its own file name and writes to the current directory, so it runs in
    // an empty one and the picture is found by its extension.
    const Outcome o = run({"/usr/bin/weston-screenshooter"}, env(), 20, shots.path());
    if (o.status != 0) throw std::runtime_error("weston-screenshooter failed: " + o.err);
    for (const auto& e : fs::directory_iterator(shots.path()))
        if (e.path().extension() == ".png") return opaque(load_image(e.path().string()));
    throw std::runtime_error("weston-screenshooter wrote no picture: " + o.out + o.err);
}

}  // namespace morrowfen::support
