// The tests' own compositor: libwayland-server on a thread of its own, with the shm support
// libwayland brings, surfaces that count their commits and release each buffer at once (as a
// compositor that copies it would), frame callbacks about 60 times a second unless their
// output is held, and layer surfaces configured to their output's size.
#include "tests/support/scripted_compositor.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

// The generated header names an argument `namespace`, a keyword in C++.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-server-protocol.h"
#undef namespace

namespace morrowfen::support {

namespace {
// Gives 1000 / 16 = 62.5 ticks a second.
constexpr int FRAME_MS = 16;
constexpr const char* SOCKET = "wayland-scripted";
}  // namespace

// Once the constructor has started the thread, the surface and output lists belong to that thread:
// client requests reach them through the static handlers during dispatch, and the test's calls are
// carried over by run(). `seen` is the part both threads touch directly, written by note() and
// read by the test under the mutex.
struct ScriptedCompositor::State {
    struct Output {
        std::string name;
        int w = 0, h = 0;
        wl_global* global = nullptr;
        bool held = false;
    };
    struct Surface {
        State* st = nullptr;
        wl_resource* resource = nullptr;
        wl_resource* layer = nullptr;
        Output* output = nullptr;
        bool configured = false;
        wl_resource* buffer = nullptr;  // attached, not yet committed
        wl_listener buffer_gone{};      // clears `buffer` if the client destroys it first
        std::vector<wl_resource*> asked, waiting;  // frame callbacks: before and after commit
    };

    TempDir dir;
    wl_display* display = nullptr;
    wl_event_source* timer = nullptr;
    // Kept to the end: the clients' wl_output resources point at them.
    std::vector<std::unique_ptr<Output>> outputs;
    std::vector<std::unique_ptr<Surface>> surfaces;
    std::thread thread;
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;  // guards `tasks` and `seen`
    std::vector<std::function<void()>> tasks;
    std::map<std::string, Seen> seen;

    // Runs `task` on the compositor's thread and waits for it.
    void run(std::function<void()> task) {
        // The queued lambda can hold `task` and `done` by reference because this frame stays alive
        // until the wait ends. A call from the compositor's own thread would wait for ever, as
        // only that thread empties the queue.
        std::promise<void> done;
        std::future<void> finished = done.get_future();
        {
            std::lock_guard<std::mutex> lock(mutex);
            tasks.push_back([&] {
                task();
                done.set_value();
            });
        }
        finished.wait();
    }

    void loop() {
        wl_event_loop* events = wl_display_get_event_loop(display);
        // Nothing wakes the dispatch when a task is queued or `stop` is set, so either may go
        // unnoticed for up to 10 ms when the clients are quiet. The first flush sends what the
        // tasks queued before that sleep, the second what the handlers queued.
        while (!stop) {
            std::vector<std::function<void()>> now;
            {
                // Taking the whole queue in one swap lets the tasks run with the mutex free; one
                // that reached note() would otherwise lock it twice.
                std::lock_guard<std::mutex> lock(mutex);
                now.swap(tasks);
            }
            for (auto& t : now) t();
            wl_display_flush_clients(display);
            wl_event_loop_dispatch(events, 10);
            wl_display_flush_clients(display);
        }
    }

    Output* find_output(const std::string& name) {
        // A withdrawn output stays in the list with a null global, so the global is tested as well
        // as the name, and a new output may reuse an old one's name.
        for (auto& o : outputs)
            if (o->name == name && o->global) return o.get();
        throw std::runtime_error("no output " + name);
    }

    Surface* find_surface(wl_resource* r) {
        for (auto& s : surfaces)
            if (s->resource == r) return s.get();
        return nullptr;
    }

    void note(Output* o, const std::function<void(Seen&)>& change) {
        if (!o) return;
        // Records are keyed by output name and made on first use, so the commit count carries on
        // if an output is removed and added again under the same name. `change` runs under the
        // mutex and must not call run() or seen().
        std::lock_guard<std::mutex> lock(mutex);
        change(seen[o->name]);
    }

    static State* of(wl_resource* r) { return static_cast<State*>(wl_resource_get_user_data(r)); }

    // --- frame callbacks ---

    static void callback_gone(wl_resource* cb) {
        // Runs after the done event and also when the client goes. Taking the callback off both
        // lists keeps tick() from sending to a freed resource; if its surface went first, there is
        // nothing to find.
        for (auto& s : of(cb)->surfaces) {
            std::erase(s->asked, cb);
            std::erase(s->waiting, cb);
        }
    }

    static int tick(void* data) {
        auto* st = static_cast<State*>(data);
        const std::uint32_t ms = std::uint32_t(now_seconds() * 1000);
        for (auto& s : st->surfaces) {
            if (s->output && s->output->held) continue;
            std::vector<wl_resource*> due;
            // Destroying a callback calls callback_gone, which erases from `waiting`; looping over
            // a swapped-out list keeps that from invalidating the loop.
            due.swap(s->waiting);
            for (wl_resource* cb : due) {
                wl_callback_send_done(cb, ms);
                wl_resource_destroy(cb);
            }
        }
        // A libwayland timer fires once per arming, so without this the frame callbacks would stop
        // after the first tick.
        wl_event_source_timer_update(st->timer, FRAME_MS);
        return 0;
    }

    // --- surfaces ---

    static void surface_destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
    static void surface_attach(wl_client*, wl_resource* r, wl_resource* buffer, std::int32_t,
                               std::int32_t) {
        Surface* s = of(r)->find_surface(r);
        // The listener can hang on only one buffer's destroy list at a time, so it leaves an
        // uncommitted buffer before joining the next. Throughout, a non-null `buffer` means that
        // the listener is hooked, and a null one that it is not.
        if (s->buffer) wl_list_remove(&s->buffer_gone.link);
        s->buffer = buffer;
        if (buffer) wl_resource_add_destroy_listener(buffer, &s->buffer_gone);
    }
    static void surface_damage(wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t) {}
    static void surface_frame(wl_client* client, wl_resource* r, std::uint32_t id) {
        State* st = of(r);
        wl_resource* cb = wl_resource_create(client, &wl_callback_interface, 1, id);
        wl_resource_set_implementation(cb, nullptr, st, callback_gone);
        st->find_surface(r)->asked.push_back(cb);
    }
    static void surface_region(wl_client*, wl_resource*, wl_resource*) {}
    static void surface_commit(wl_client*, wl_resource* r) {
        State* st = of(r);
        Surface* s = st->find_surface(r);
        // A layer shell client commits once without a buffer and waits for a configure before it
        // draws. That commit is answered here with the output's full size, whatever size the
        // client asked for, and `configured` keeps later commits from causing another.
        if (s->layer && !s->configured && s->output) {
            zwlr_layer_surface_v1_send_configure(s->layer, wl_display_next_serial(st->display),
                                                 std::uint32_t(s->output->w),
                                                 std::uint32_t(s->output->h));
            s->configured = true;
        }
        // Commits without a buffer, such as the one that asks for the configure, are not counted.
        // A buffer that is not shared memory counts with a size of 0 x 0.
        if (s->buffer) {
            wl_shm_buffer* shm = wl_shm_buffer_get(s->buffer);
            const int w = shm ? wl_shm_buffer_get_width(shm) : 0;
            const int h = shm ? wl_shm_buffer_get_height(shm) : 0;
            st->note(s->output, [&](Seen& seen) {
                ++seen.commits;
                seen.w = w;
                seen.h = h;
            });
            // The pixels are never read, so the buffer can go back at once. The listener comes off
            // too, because the buffer lives on and its later destruction must not reach a Surface
            // that has let go of it.
            wl_buffer_send_release(s->buffer);
            wl_list_remove(&s->buffer_gone.link);
            s->buffer = nullptr;
        }
        // Appended rather than assigned, since earlier callbacks may still be waiting: on a held
        // output, two waiting and one newly asked make three, all sent at the first tick after the
        // hold ends.
        s->waiting.insert(s->waiting.end(), s->asked.begin(), s->asked.end());
        s->asked.clear();
    }
    static void surface_transform(wl_client*, wl_resource*, std::int32_t) {}
    static void surface_scale(wl_client*, wl_resource*, std::int32_t) {}
    static void surface_offset(wl_client*, wl_resource*, std::int32_t, std::int32_t) {}
    // Handlers are matched to the protocol's requests by position. surface_region serves both the
    // opaque and the input region, and surface_damage serves damage in surface and in buffer
    // coordinates, as their arguments have the same types.
    static constexpr struct wl_surface_interface surface_impl {
        surface_destroy, surface_attach, surface_damage, surface_frame, surface_region,
            surface_region, surface_commit, surface_transform, surface_scale, surface_damage,
            surface_offset
    };

    static void surface_gone(wl_resource* r) {
        State* st = of(r);
        auto it = std::find_if(st->surfaces.begin(), st->surfaces.end(),
                               [&](const auto& s) { return s->resource == r; });
        if (it == st->surfaces.end()) return;
        // The listener sits inside the Surface about to be freed, so it must leave the buffer's
        // list first.
        if ((*it)->buffer) wl_list_remove(&(*it)->buffer_gone.link);
        st->note((*it)->output, [](Seen& seen) { seen.surface = false; });
        st->surfaces.erase(it);
    }

    static void buffer_destroyed(wl_listener* l, void*) {
        // wl_container_of steps back from the listener to the Surface around it, using `s` only
        // for its type. Clearing `buffer` then stops the other handlers from unhooking the
        // listener a second time.
        Surface* s = wl_container_of(l, s, buffer_gone);
        wl_list_remove(&s->buffer_gone.link);
        s->buffer = nullptr;
    }

    // --- regions, the compositor ---

    static void region_destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
    static void region_rect(wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t,
                            std::int32_t) {}
    static constexpr struct wl_region_interface region_impl {
        region_destroy, region_rect, region_rect
    };

    static void create_surface(wl_client* client, wl_resource* r, std::uint32_t id) {
        State* st = of(r);
        auto s = std::make_unique<Surface>();
        s->st = st;
        s->resource =
            wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(r), id);
        s->buffer_gone.notify = buffer_destroyed;
        wl_resource_set_implementation(s->resource, &surface_impl, st, surface_gone);
        st->surfaces.push_back(std::move(s));
    }
    static void create_region(wl_client* client, wl_resource* r, std::uint32_t id) {
        wl_resource* region =
            wl_resource_create(client, &wl_region_interface, wl_resource_get_version(r), id);
        wl_resource_set_implementation(region, &region_impl, nullptr, nullptr);
    }
    static constexpr struct wl_compositor_interface compositor_impl {
        create_surface, create_region
    };
    static void bind_compositor(wl_client* client, void* data, std::uint32_t version,
                                std::uint32_t id) {
        wl_resource* r = wl_resource_create(client, &wl_compositor_interface, int(version), id);
        wl_resource_set_implementation(r, &compositor_impl, data, nullptr);
    }

    // --- the layer shell ---

    static void layer_set_size(wl_client*, wl_resource*, std::uint32_t, std::uint32_t) {}
    static void layer_set_uint(wl_client*, wl_resource*, std::uint32_t) {}
    static void layer_set_zone(wl_client*, wl_resource*, std::int32_t) {}
    static void layer_set_margin(wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t,
                                 std::int32_t) {}
    static void layer_get_popup(wl_client*, wl_resource*, wl_resource*) {}
    static void layer_destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
    static constexpr struct zwlr_layer_surface_v1_interface layer_impl {
        layer_set_size, layer_set_uint, layer_set_zone, layer_set_margin, layer_set_uint,
            layer_get_popup, layer_set_uint, layer_destroy, layer_set_uint
    };
    static void layer_gone(wl_resource* r) {
        // The layer role may end while the surface lives on, and then `layer` must be cleared or
        // remove_output would send to a freed resource. If the surface went first, no entry
        // matches and surface_gone has already made the note.
        for (auto& s : of(r)->surfaces)
            if (s->layer == r) {
                s->layer = nullptr;
                of(r)->note(s->output, [](Seen& seen) { seen.surface = false; });
            }
    }

    static void get_layer_surface(wl_client* client, wl_resource* r, std::uint32_t id,
                                  wl_resource* surface, wl_resource* output, std::uint32_t,
                                  const char*) {
        State* st = of(r);
        Surface* s = st->find_surface(surface);
        s->layer = wl_resource_create(client, &zwlr_layer_surface_v1_interface,
                                      wl_resource_get_version(r), id);
        wl_resource_set_implementation(s->layer, &layer_impl, st, layer_gone);
        s->output = output ? static_cast<Output*>(wl_resource_get_user_data(output))
                           : (st->outputs.empty() ? nullptr : st->outputs.front().get());
        st->note(s->output, [](Seen& seen) { seen.surface = true; });
    }
    static void shell_destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
    static constexpr struct zwlr_layer_shell_v1_interface shell_impl {
        get_layer_surface, shell_destroy
    };
    static void bind_shell(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        wl_resource* r =
            wl_resource_create(client, &zwlr_layer_shell_v1_interface, int(version), id);
        wl_resource_set_implementation(r, &shell_impl, data, nullptr);
    }

    // --- outputs ---

    static void output_release(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
    static constexpr struct wl_output_interface output_impl { output_release };
    static void bind_output(wl_client* client, void* data, std::uint32_t version,
                            std::uint32_t id) {
        auto* o = static_cast<Output*>(data);
        wl_resource* r = wl_resource_create(client, &wl_output_interface, int(version), id);
        wl_resource_set_implementation(r, &output_impl, o, nullptr);
        wl_output_send_geometry(r, 0, 0, 0, 0, WL_OUTPUT_SUBPIXEL_UNKNOWN, "scripted", "output",
                                WL_OUTPUT_TRANSFORM_NORMAL);
        wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT, o->w, o->h, 60000);
        // An event newer than the version the client bound must not be sent: a client bound at
        // version 3 gets scale and done but no name. done comes last, as it marks the description
        // complete.
        if (version >= WL_OUTPUT_SCALE_SINCE_VERSION) wl_output_send_scale(r, 1);
        if (version >= WL_OUTPUT_NAME_SINCE_VERSION) wl_output_send_name(r, o->name.c_str());
        if (version >= WL_OUTPUT_DONE_SINCE_VERSION) wl_output_send_done(r);
    }
};

ScriptedCompositor::ScriptedCompositor() : s_(std::make_unique<State>()) {
    State& st = *s_;
    st.display = wl_display_create();
    if (!st.display) throw std::runtime_error("cannot make a Wayland display");
    const std::string path = st.dir / SOCKET;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // `>=` keeps room for the terminating null that is copied too: with the 108 bytes Linux gives
    // sun_path, the longest path is 107 characters.
    if (fd < 0 || path.size() >= sizeof addr.sun_path)
        throw std::runtime_error("cannot make the compositor's socket");
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
        wl_display_add_socket_fd(st.display, fd) != 0) {
        close(fd);
        throw std::runtime_error("cannot listen on " + path);
    }
    wl_display_init_shm(st.display);
    wl_global_create(st.display, &wl_compositor_interface, 4, &st, State::bind_compositor);
    wl_global_create(st.display, &zwlr_layer_shell_v1_interface, 4, &st, State::bind_shell);
    st.timer = wl_event_loop_add_timer(wl_display_get_event_loop(st.display), State::tick, &st);
    wl_event_source_timer_update(st.timer, FRAME_MS);
    st.thread = std::thread([&st] { st.loop(); });
}

ScriptedCompositor::~ScriptedCompositor() {
    s_->stop = true;
    s_->thread.join();
    // This runs surface_gone, layer_gone and callback_gone on the calling thread, so the
    // compositor's thread must have ended and the State must still be whole. The display goes
    // last, after the clients and the timer that depend on it.
    wl_display_destroy_clients(s_->display);
    wl_event_source_remove(s_->timer);
    wl_display_destroy(s_->display);
}

EnvChanges ScriptedCompositor::env() const {
    // libwayland-client joins the first two into the socket's path. WAYLAND_SOCKET would take
    // precedence over them, so it is removed.
    return {{"XDG_RUNTIME_DIR", s_->dir.path()},
            {"WAYLAND_DISPLAY", SOCKET},
            {"WAYLAND_SOCKET", std::nullopt},
            {"DISPLAY", std::nullopt},
            {"SDL_VIDEODRIVER", std::nullopt}};
}

void ScriptedCompositor::add_output(const std::string& name, int w, int h) {
    s_->run([&] {
        auto o = std::make_unique<State::Output>();
        o->name = name;
        o->w = w;
        o->h = h;
        o->global =
            wl_global_create(s_->display, &wl_output_interface, 4, o.get(), State::bind_output);
        s_->outputs.push_back(std::move(o));
    });
}

void ScriptedCompositor::remove_output(const std::string& name) {
    s_->run([&] {
        State::Output* o = s_->find_output(name);
        // The closed event only asks: the client still has to destroy its layer surface, and
        // `Seen::surface` stays true until it does. The Output is kept with a null global, since
        // surfaces and wl_output resources may still point at it.
        for (auto& s : s_->surfaces)
            if (s->output == o && s->layer) zwlr_layer_surface_v1_send_closed(s->layer);
        wl_global_destroy(o->global);
        o->global = nullptr;
    });
}

void ScriptedCompositor::hold_frames(const std::string& name, bool hold) {
    s_->run([&] { s_->find_output(name)->held = hold; });
}

ScriptedCompositor::Seen ScriptedCompositor::seen(const std::string& name) const {
    // Reads the record without going through run(), so a commit still on its way is not in it and
    // a test has to poll for changes. A name with no record gives zeros and false.
    std::lock_guard<std::mutex> lock(s_->mutex);
    auto it = s_->seen.find(name);
    return it == s_->seen.end() ? Seen{} : it->second;
}

}  // namespace morrowfen::support
