// The Wayland connection, its registry, the outputs and their surfaces, shared-memory buffers
// and the seat's keyboard and pointer. Listeners only record what they are told; poll()
// applies it between frames.
#include "platform/wayland.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/wayland_buffers.hpp"
#include "xdg-shell-client-protocol.h"
// The layer-shell header names an argument `namespace`, a keyword in C++: renamed while that
// header alone is read, after everything it includes.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

namespace morrowfen {

namespace {

// The newest version of each global whose events the listeners below handle.
constexpr std::uint32_t COMPOSITOR_VERSION = 4;  // wl_surface.damage_buffer
constexpr std::uint32_t OUTPUT_VERSION = 4;      // wl_output.name
// Version 5 brings wl_seat.release and the pointer's frame and axis detail events, which is why
// pointer_listener fills those entries.
constexpr std::uint32_t SEAT_VERSION = 5;
constexpr std::uint32_t LAYER_SHELL_VERSION = 4;
constexpr std::uint32_t WM_BASE_VERSION = 2;
// Anchoring to all four edges is what lets make_surface() ask for size 0 by 0: the protocol
// accepts a zero dimension only between two opposite anchored edges.
constexpr std::uint32_t ANCHOR_ALL =
    ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
// In XRGB8888 the top byte is ignored and the three colour bytes are zero.
constexpr std::uint32_t BLACK = 0xff000000u;

// The destroy function is a template argument, so the deleter holds no state. unique_ptr skips its
// deleter for a null pointer, so the release functions below are not called with null.
template <class T, void (*Destroy)(T*)>
struct Drop {
    void operator()(T* p) const { Destroy(p); }
};
// A protocol object owned by this client, destroyed with the request its interface names.
template <class T, void (*Destroy)(T*)>
using Owned = std::unique_ptr<T, Drop<T, Destroy>>;

// The release request exists only from a certain interface version, and sending it on an older
// object is a protocol error. The plain destroy frees the client's proxy and tells the compositor
// nothing. The three functions after this one follow the same rule.
void release_output(wl_output* o) {
    if (wl_output_get_version(o) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(o);
    else
        wl_output_destroy(o);
}
void release_pointer(wl_pointer* p) {
    if (wl_pointer_get_version(p) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(p);
    else
        wl_pointer_destroy(p);
}
void release_keyboard(wl_keyboard* k) {
    if (wl_keyboard_get_version(k) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(k);
    else
        wl_keyboard_destroy(k);
}
void release_seat(wl_seat* s) {
    if (wl_seat_get_version(s) >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(s);
    else
        wl_seat_destroy(s);
}
// Here the generated destroy function itself sends a request that old versions lack, so the
// fallback goes to the bare proxy.
void release_layer_shell(zwlr_layer_shell_v1* s) {
    if (zwlr_layer_shell_v1_get_version(s) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
        zwlr_layer_shell_v1_destroy(s);
    else
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(s));
}

// The reason is taken from errno as it stands at the call, so this belongs right after the system
// call that failed.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Serves the error message only: the connection itself is made with a null name and libwayland
// finds the display.
std::string display_name() {
    const char* d = std::getenv("WAYLAND_DISPLAY");
    return d && *d ? d : "wayland-0";
}

// One wl_shm buffer over its own memfd, mapped for drawing.
class ShmBuffer {
  public:
    // Rows lie end to end at four bytes a pixel: 1920 x 1080 takes 8,294,400 bytes. The destructor
    // does not run for a constructor that throws, so the failure paths close the descriptor by
    // hand.
    ShmBuffer(wl_shm* shm, int w, int h) : w_(w), h_(h), bytes_(std::size_t(w) * h * 4) {
        // Seals can be added later only to a memfd created with MFD_ALLOW_SEALING.
        const int fd = memfd_create("morrowfen-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd < 0) fail("cannot create a shared-memory buffer");
        if (ftruncate(fd, off_t(bytes_)) != 0) {
            close(fd);
            fail("cannot size a shared-memory buffer");
        }
        // The compositor maps the same memory: it must never shrink under it.
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
        // MAP_SHARED makes what is drawn here visible through the compositor's own mapping of the
        // descriptor; a private mapping would keep the writes to this process.
        void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            close(fd);
            fail("cannot map a shared-memory buffer");
        }
        pixels_ = static_cast<std::uint32_t*>(p);
        // The pool is needed only to create the buffer, which keeps the memory alive on the
        // compositor's side after the pool is destroyed. libwayland duplicates the descriptor when
        // it queues the request and the mapping outlives it, so it can be closed at once.
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int(bytes_));
        buffer_ = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
    }
    ~ShmBuffer() {
        wl_buffer_destroy(buffer_);
        munmap(pixels_, bytes_);
    }
    // A copy would destroy the same wl_buffer and unmap the same memory twice.
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* get() const { return buffer_; }
    PixelView view() const { return {pixels_, w_, h_, w_}; }

  private:
    int w_, h_;
    std::size_t bytes_;
    std::uint32_t* pixels_ = nullptr;
    wl_buffer* buffer_ = nullptr;
};

}  // namespace

// Looks at the environment without connecting. WAYLAND_SOCKET holds the number of an inherited,
// already connected descriptor, so it counts even where WAYLAND_DISPLAY is unset; an empty value
// counts as unset.
bool wayland_session() {
    const char* d = std::getenv("WAYLAND_DISPLAY");
    const char* s = std::getenv("WAYLAND_SOCKET");
    return (d && *d) || (s && *s);
}

// Everything the listeners point to. libwayland hands them a raw State, Output or BufferSlot
// pointer, so these objects live on the heap and do not move while their protocol objects exist.
// Listeners set flags, sizes and input here; settle() then creates, resizes and drops surfaces.
struct WaylandDisplay::State {
    struct Output;

    // A buffer's release names its output and index through this.
    struct BufferSlot {
        Output* output;
        std::size_t index;
    };

    // An output passes through stages: announced by the registry, described by its first done
    // event, given a surface by make_surface(), and configured once apply_shape() has made its
    // buffers. Only then can it enter the visible list.
    struct Output {
        State* st = nullptr;
        // The registry's number for this output, by which global_remove() finds it.
        std::uint32_t global = 0;
        // Drawn from next_key and not reused, so an output unplugged and plugged in again gets a
        // new key, though its index may be the same.
        std::uint64_t key = 0;
        Owned<wl_output, release_output> wl;
        std::string name;
        int mode_w = 0, mode_h = 0;  // the current mode, in pixels
        int x = 0, y = 0;            // where it lies in the compositor's space
        // A new factor waits in pending_scale until the done event, which ends a group of property
        // changes.
        int scale = 1, pending_scale = 1;
        bool described = false;  // the first done event came

        Owned<wl_surface, wl_surface_destroy> surface;
        Owned<zwlr_layer_surface_v1, zwlr_layer_surface_v1_destroy> layer;
        Owned<xdg_surface, xdg_surface_destroy> xdg;
        Owned<xdg_toplevel, xdg_toplevel_destroy> toplevel;
        int asked_w = 0, asked_h = 0;  // the size the last configure proposed, surface units
        bool configured = false;
        bool reshape = false;  // configured anew, or the scale changed: settle() applies it
        // Stays set once the surface is torn down, which keeps settle() from making another one on
        // this output.
        bool closed = false;
        // Held from a commit until the compositor calls back; while it is set, prepare() chooses
        // no buffer, which paces drawing to the display.
        Owned<wl_callback, wl_callback_destroy> frame;

        // The size of the buffers in pixels, and the scale the surface was last told, which may
        // lag behind `scale` until apply_shape() runs.
        int w = 0, h = 0, buffer_scale = 1;
        BufferLedger ledger;
        std::vector<std::unique_ptr<ShmBuffer>> buffers;
        // One slot for each buffer, at the same index. They are held by pointer because a listener
        // keeps the slot's address while this vector grows.
        std::vector<std::unique_ptr<BufferSlot>> slots;
        std::optional<std::size_t> target;  // the buffer the next frame is drawn into
        // True from the making of new buffers until present() is given something drawn; output()
        // passes it on to the caller.
        bool fresh = true;
        bool shown = false;  // something has been committed to the surface

        // Left to the members' own reverse order, the buffers would be destroyed before the
        // surface that may still show them.
        ~Output() {
            // Roles go before their surface, buffers with it.
            frame.reset();
            toplevel.reset();
            xdg.reset();
            layer.reset();
            surface.reset();
            buffers.clear();
        }
    };

    std::string title, app_id;
    wl_display* display = nullptr;
    Owned<wl_registry, wl_registry_destroy> registry;
    Owned<wl_compositor, wl_compositor_destroy> compositor;
    Owned<wl_shm, wl_shm_destroy> shm;
    Owned<zwlr_layer_shell_v1, release_layer_shell> layer_shell;
    Owned<xdg_wm_base, xdg_wm_base_destroy> wm_base;
    // The registry's number for the bound seat, 0 while there is none.
    std::uint32_t seat_global = 0;
    Owned<wl_seat, release_seat> seat;
    Owned<wl_pointer, release_pointer> pointer;
    Owned<wl_keyboard, release_keyboard> keyboard;
    Output* pointer_on = nullptr;  // the output whose surface the pointer is over

    // Owns the outputs. Held by pointer, they keep their addresses as the vector grows or loses
    // others, which listeners and `visible` rely on.
    std::vector<std::unique_ptr<Output>> all;
    // Points into `all`, and its positions are the indices that output() and present() take. An
    // event can erase an output, so these pointers hold only until events are next dispatched;
    // settle() rebuilds the list afterwards.
    std::vector<Output*> visible;
    std::vector<WaylandInput> input;
    std::uint64_t next_key = 1;
    // Set by cover(): from then on, apply_shape() paints new buffers black without waiting for a
    // frame.
    bool covering = false;
    bool lost = false;
    bool just_closed = false;  // a surface was closed since the last settle()

    // Proxies must be gone before the display is disconnected. As members they would be destroyed
    // after this body, and so after the disconnect, which is why each is reset here by hand.
    // Outputs go first, as their surfaces were made from the globals below.
    ~State() {
        all.clear();
        keyboard.reset();
        pointer.reset();
        seat.reset();
        wm_base.reset();
        layer_shell.reset();
        shm.reset();
        compositor.reset();
        registry.reset();
        if (display) wl_display_disconnect(display);
    }

    // Connection failures: a protocol error is a fault and ends the run with its message; a
    // closed connection means the compositor is gone.
    void check(int result) {
        // Once the connection is lost, further failures are its consequence and are passed over.
        if (result >= 0 || lost) return;
        const int err = wl_display_get_error(display);
        if (err == EPROTO) {
            const wl_interface* iface = nullptr;
            std::uint32_t id = 0;
            const std::uint32_t code = wl_display_get_protocol_error(display, &iface, &id);
            throw std::runtime_error("Wayland protocol error " + std::to_string(code) + " on " +
                                     (iface ? iface->name : "an unknown object"));
        }
        // No exception here: the constructor turns this into one, and later gone() reports it to
        // the caller.
        lost = true;
    }

    // Blocks until the compositor has handled all requests sent so far; the events that arrive
    // meanwhile run their listeners in here.
    void roundtrip() { check(wl_display_roundtrip(display)); }

    // Takes in what has arrived without waiting for more. libwayland wants a read announced first,
    // then either carried out or cancelled, so each way out after the loop does one of the two.
    void dispatch() {
        if (lost) return;
        // Announcing a read fails while events are still queued, so those are dispatched until the
        // queue is empty.
        while (wl_display_prepare_read(display) != 0) {
            const int r = wl_display_dispatch_pending(display);
            check(r);
            if (r < 0) return;
        }
        // EAGAIN means the socket's buffer is full; the rest stays queued for a later flush.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            check(-1);
            return;
        }
        pollfd p{wl_display_get_fd(display), POLLIN, 0};
        // A timeout of 0 returns at once. A hangup also counts as above 0, so the read then runs
        // and reports the closed connection. The leading :: is needed because the plain name finds
        // WaylandDisplay::poll.
        if (::poll(&p, 1, 0) > 0) {
            check(wl_display_read_events(display));
        } else {
            wl_display_cancel_read(display);
        }
        // Reading only queues the events; this runs their listeners.
        check(wl_display_dispatch_pending(display));
    }

    void flush() {
        if (!lost && wl_display_flush(display) < 0 && errno != EAGAIN) check(-1);
    }

    // Null for a surface that belongs to none of the outputs; motion_at() then records nothing.
    Output* find_surface(wl_surface* s) {
        for (auto& o : all)
            if (o->surface.get() == s) return o.get();
        return nullptr;
    }

    // --- the registry ---

    static void global(void* data, wl_registry* reg, std::uint32_t name, const char* iface,
                       std::uint32_t version) {
        // Runs for the globals present at the first round trip and again whenever one appears
        // later, such as a monitor being plugged in.
        auto* st = static_cast<State*>(data);
        // Binding above the announced version is a protocol error, and binding above `newest`
        // could bring events without a listener entry. With a limit of 4, an offer of 6 binds 4
        // and an offer of 3 binds 3.
        auto bind = [&](const wl_interface* i, std::uint32_t newest) {
            return wl_registry_bind(reg, name, i, std::min(version, newest));
        };
        const std::string_view what = iface;
        if (what == wl_compositor_interface.name && version >= 3) {
            // Version 3 is the least accepted because make_surface() sets a buffer scale, a
            // request that came with it.
            st->compositor.reset(
                static_cast<wl_compositor*>(bind(&wl_compositor_interface, COMPOSITOR_VERSION)));
        } else if (what == wl_shm_interface.name) {
            st->shm.reset(static_cast<wl_shm*>(bind(&wl_shm_interface, 1)));
        } else if (what == zwlr_layer_shell_v1_interface.name) {
            st->layer_shell.reset(static_cast<zwlr_layer_shell_v1*>(
                bind(&zwlr_layer_shell_v1_interface, LAYER_SHELL_VERSION)));
        } else if (what == xdg_wm_base_interface.name) {
            st->wm_base.reset(
                static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, WM_BASE_VERSION)));
            xdg_wm_base_add_listener(st->wm_base.get(), &wm_base_listener, st);
        } else if (what == wl_seat_interface.name && !st->seat) {
            // The first seat announced is kept; others are passed over while it lasts.
            st->seat_global = name;
            st->seat.reset(static_cast<wl_seat*>(bind(&wl_seat_interface, SEAT_VERSION)));
            wl_seat_add_listener(st->seat.get(), &seat_listener, st);
        } else if (what == wl_output_interface.name && version >= 2) {
            // Version 2 is required since it brought the done and scale events: without done an
            // output would not count as described and would get no surface.
            auto o = std::make_unique<Output>();
            o->st = st;
            o->global = name;
            o->key = st->next_key++;
            o->wl.reset(static_cast<wl_output*>(bind(&wl_output_interface, OUTPUT_VERSION)));
            // The listener keeps the address of the Output itself, which stays the same when the
            // unique_ptr moves into `all`.
            wl_output_add_listener(o->wl.get(), &output_listener, o.get());
            st->all.push_back(std::move(o));
        }
    }

    static void global_remove(void* data, wl_registry*, std::uint32_t name) {
        auto* st = static_cast<State*>(data);
        auto it = std::find_if(st->all.begin(), st->all.end(),
                               [&](const auto& o) { return o->global == name; });
        if (it != st->all.end()) {
            // Cleared before the erase, or motion_at() would read an output that has been
            // destroyed.
            if (st->pointer_on == it->get()) st->pointer_on = nullptr;
            st->all.erase(it);
        } else if (name == st->seat_global) {
            // Pointer and keyboard came from the seat and go before it. With `seat` empty again,
            // the next seat announced is bound.
            st->keyboard.reset();
            st->pointer.reset();
            st->pointer_on = nullptr;
            st->seat.reset();
            st->seat_global = 0;
        }
    }

    static constexpr wl_registry_listener registry_listener{global, global_remove};

    // --- outputs ---

    static void output_geometry(void* data, wl_output*, std::int32_t x, std::int32_t y,
                                std::int32_t, std::int32_t, std::int32_t, const char*, const char*,
                                std::int32_t) {
        auto* o = static_cast<Output*>(data);
        o->x = x;
        o->y = y;
    }
    static void output_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t w,
                            std::int32_t h, std::int32_t) {
        auto* o = static_cast<Output*>(data);
        // A compositor may list modes that are not in use; those are passed over.
        if (flags & WL_OUTPUT_MODE_CURRENT) {
            o->mode_w = w;
            o->mode_h = h;
        }
    }
    static void output_done(void* data, wl_output*) {
        auto* o = static_cast<Output*>(data);
        o->described = true;
        // An output not yet configured needs no reshape, since its first configure will read the
        // new scale anyway.
        if (o->pending_scale != o->scale) {
            o->scale = o->pending_scale;
            if (o->configured) o->reshape = true;
        }
    }
    static void output_scale(void* data, wl_output*, std::int32_t factor) {
        // Kept at 1 or more, as apply_shape() and commit() divide by it.
        static_cast<Output*>(data)->pending_scale = std::max(1, factor);
    }
    static void output_name(void* data, wl_output*, const char* name) {
        static_cast<Output*>(data)->name = name;
    }
    static void output_description(void*, wl_output*, const char*) {}

    // Entries stand in the order in which the protocol declares its events; libwayland calls them
    // by position.
    static constexpr wl_output_listener output_listener{
        output_geometry, output_mode, output_done, output_scale, output_name, output_description};

    // --- surfaces ---

    // A surface on an output that has described itself: an overlay layer surface covering it,
    // or a toplevel made fullscreen on it. It is configured by a later event.
    void make_surface(Output& o) {
        o.surface.reset(wl_compositor_create_surface(compositor.get()));
        wl_surface_set_buffer_scale(o.surface.get(), o.scale);
        o.buffer_scale = o.scale;
        // The layer shell is preferred where offered. Otherwise wm_base is there, as the
        // constructor refuses a compositor with neither.
        if (layer_shell) {
            o.layer.reset(zwlr_layer_shell_v1_get_layer_surface(
                layer_shell.get(), o.surface.get(), o.wl.get(), ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                app_id.c_str()));
            zwlr_layer_surface_v1_set_anchor(o.layer.get(), ANCHOR_ALL);
            // Zero leaves the size to the compositor, which proposes one in the configure event.
            zwlr_layer_surface_v1_set_size(o.layer.get(), 0, 0);
            // With -1 the surface reaches under panels and bars instead of being moved aside for
            // the space they reserve.
            zwlr_layer_surface_v1_set_exclusive_zone(o.layer.get(), -1);
            zwlr_layer_surface_v1_set_keyboard_interactivity(
                o.layer.get(), ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
            zwlr_layer_surface_v1_add_listener(o.layer.get(), &layer_listener, &o);
        } else {
            o.xdg.reset(xdg_wm_base_get_xdg_surface(wm_base.get(), o.surface.get()));
            xdg_surface_add_listener(o.xdg.get(), &role_listener, &o);
            o.toplevel.reset(xdg_surface_get_toplevel(o.xdg.get()));
            xdg_toplevel_add_listener(o.toplevel.get(), &toplevel_listener, &o);
            xdg_toplevel_set_title(o.toplevel.get(), title.c_str());
            xdg_toplevel_set_app_id(o.toplevel.get(), app_id.c_str());
            xdg_toplevel_set_fullscreen(o.toplevel.get(), o.wl.get());
        }
        // A commit without a buffer asks for the first configure; attaching a buffer before that
        // has been acknowledged is a protocol error.
        wl_surface_commit(o.surface.get());
    }

    // Applies a configure (or a new output scale): the native size is the proposed size times
    // the scale, or the output's mode where the compositor leaves the size to the client.
    void apply_shape(Output& o) {
        // A proposal of 1280 x 720 at scale 2 gives buffers of 2560 x 1440.
        int w = o.asked_w * o.scale, h = o.asked_h * o.scale;
        if (o.asked_w <= 0 || o.asked_h <= 0) {
            w = o.mode_w > 0 ? o.mode_w : 640;
            h = o.mode_h > 0 ? o.mode_h : 480;
            // A buffer's size must be a whole multiple of the scale: a mode of 1366 x 768 at scale
            // 3 becomes 1365 x 768.
            w -= w % o.scale;
            h -= h % o.scale;
        }
        o.configured = true;
        // Compositors may configure again without a change; the buffers and their contents are
        // then kept.
        if (w == o.w && h == o.h && o.scale == o.buffer_scale && !o.buffers.empty()) return;
        o.w = w;
        o.h = h;
        if (o.scale != o.buffer_scale) {
            // Takes effect with the next commit, which also attaches a buffer of the new size, so
            // the two change together.
            wl_surface_set_buffer_scale(o.surface.get(), o.scale);
            o.buffer_scale = o.scale;
        }
        // Buffers, slots, target and ledger share their indices and must be renewed together. The
        // buffers go before the slots that their listeners point to.
        o.buffers.clear();
        o.slots.clear();
        o.target.reset();
        o.ledger = BufferLedger(w, h);
        // With two buffers, one can be drawn while the compositor holds the other; prepare() adds
        // more when both are held.
        for (std::size_t i = 0; i < 2; ++i) add_buffer(o);
        o.fresh = true;
        if (covering) {
            // If an earlier frame callback is still awaited, no buffer is chosen and paint_black()
            // does nothing.
            prepare(o);
            paint_black(o);
        }
    }

    // The ledger, the buffers and the slots grow together here, so that one index names the same
    // buffer in all three.
    std::size_t add_buffer(Output& o) {
        const std::size_t i = o.ledger.add();
        o.buffers.push_back(std::make_unique<ShmBuffer>(shm.get(), o.w, o.h));
        o.slots.push_back(std::make_unique<BufferSlot>(BufferSlot{&o, i}));
        wl_buffer_add_listener(o.buffers[i]->get(), &buffer_listener, o.slots[i].get());
        return i;
    }

    // Chooses the buffer the next frame of o is drawn into: none while the previous frame
    // callback is awaited, or while the compositor holds every buffer and no more may be made.
    void prepare(Output& o) {
        o.target.reset();
        if (!o.configured || o.closed || o.frame) return;
        o.target = o.ledger.pick();
        if (!o.target && o.ledger.size() < MAX_BUFFERS) o.target = add_buffer(o);
    }

    // Where output o's frame is drawn: the chosen buffer, or while there is none, the one
    // shown last (the loop draws nothing then).
    static PixelView pixels_of(const Output& o) {
        // Index 0 serves before anything has been shown. It exists for a visible output, since
        // apply_shape() makes two buffers as it configures one and settle() clears `configured`
        // when it drops them.
        const std::optional<std::size_t> b = o.target ? o.target : o.ledger.front();
        return o.buffers[b.value_or(0)]->view();
    }

    void paint_black(Output& o) {
        if (!o.target) return;
        const PixelView v = o.buffers[*o.target]->view();
        std::fill_n(v.pixels, std::size_t(v.w) * std::size_t(v.h), BLACK);
        // Recording the whole area as drawn is what gives commit() something to show.
        o.ledger.drawn(*o.target, Rect{0, 0, v.w, v.h});
        commit(o);
    }

    // Shows the chosen buffer, once what it missed is made up from the buffer shown last,
    // with the damage since the previous commit, asking for a frame callback; nothing when
    // nothing changed.
    void commit(Output& o) {
        if (!o.target || !o.ledger.pending()) return;
        const std::size_t b = *o.target;
        // Nothing has been shown from these buffers at first, so show() then gets an empty view to
        // copy from.
        const std::optional<std::size_t> front = o.ledger.front();
        const std::vector<Rect>& damage =
            o.ledger.show(b, front ? o.buffers[*front]->view() : PixelView{}, o.buffers[b]->view());
        // From here the compositor may read the buffer, so it is no longer offered for drawing;
        // prepare() chooses the next one.
        o.target.reset();
        wl_surface* s = o.surface.get();
        wl_surface_attach(s, o.buffers[b]->get(), 0, 0);
        const bool by_buffer = wl_surface_get_version(s) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
        for (const Rect& r : damage) {
            if (by_buffer) {
                wl_surface_damage_buffer(s, r.x, r.y, r.w, r.h);
            } else {
                // Surface units, widened to whole units.
                const int k = o.buffer_scale;
                // The left edge rounds down and the right edge up. At scale 2, x 33 and width 30
                // give x0 = 16 and a right edge of (33 + 30 + 1) / 2 = 32, so 16 units cover
                // pixels 32 to 63.
                const int x0 = r.x / k, y0 = r.y / k;
                wl_surface_damage(s, x0, y0, (r.x + r.w + k - 1) / k - x0,
                                  (r.y + r.h + k - 1) / k - y0);
            }
        }
        // The callback request is part of the state a commit applies, so it has to come before it.
        o.frame.reset(wl_surface_frame(s));
        wl_callback_add_listener(o.frame.get(), &frame_listener, &o);
        wl_surface_commit(s);
        o.shown = true;
    }

    static void layer_configure(void* data, zwlr_layer_surface_v1* l, std::uint32_t serial,
                                std::uint32_t w, std::uint32_t h) {
        auto* o = static_cast<Output*>(data);
        // Acknowledged at once, while the size is applied later by settle(), whose commits then
        // count as the answer. If several configures arrive together, the last size wins and the
        // buffers are remade once.
        zwlr_layer_surface_v1_ack_configure(l, serial);
        o->asked_w = int(w);
        o->asked_h = int(h);
        o->reshape = true;
    }
    // A compositor closes the surfaces of an output it is about to remove, perhaps before it
    // withdraws the output: settle() tells that apart from a close request.
    static void layer_closed(void* data, zwlr_layer_surface_v1*) {
        auto* o = static_cast<Output*>(data);
        o->closed = true;
        o->st->just_closed = true;
    }
    static constexpr zwlr_layer_surface_v1_listener layer_listener{layer_configure, layer_closed};

    static void toplevel_configure(void* data, xdg_toplevel*, std::int32_t w, std::int32_t h,
                                   wl_array*) {
        // Sets no reshape flag: the xdg_surface configure event that follows completes the group
        // and sets it in xdg_configure().
        auto* o = static_cast<Output*>(data);
        o->asked_w = w;
        o->asked_h = h;
    }
    static void toplevel_close(void* data, xdg_toplevel*) {
        // A toplevel's close is a request, so it becomes input and the surface stays, unlike a
        // closed layer surface, which settle() tears down.
        static_cast<Output*>(data)->st->input.push_back({WaylandInput::Kind::Close});
    }
    // This event and the next came with later versions than WM_BASE_VERSION binds, so they do not
    // arrive; they fill their places in the listener.
    static void toplevel_bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
    static void toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}
    static constexpr xdg_toplevel_listener toplevel_listener{
        toplevel_configure, toplevel_close, toplevel_bounds, toplevel_capabilities};

    static void xdg_configure(void* data, xdg_surface* s, std::uint32_t serial) {
        auto* o = static_cast<Output*>(data);
        xdg_surface_ack_configure(s, serial);
        o->reshape = true;
    }
    static constexpr xdg_surface_listener role_listener{xdg_configure};

    // A compositor may treat a client that leaves pings unanswered as hung. The answer goes out
    // only when events are dispatched and flushed, so poll() has to be called regularly.
    static void ping(void*, xdg_wm_base* base, std::uint32_t serial) {
        xdg_wm_base_pong(base, serial);
    }
    static constexpr xdg_wm_base_listener wm_base_listener{ping};

    // Destroys the finished callback and so lets prepare() choose a buffer again at the next
    // settle().
    static void frame_done(void* data, wl_callback*, std::uint32_t) {
        static_cast<Output*>(data)->frame.reset();
    }
    static constexpr wl_callback_listener frame_listener{frame_done};

    static void buffer_release(void* data, wl_buffer*) {
        // The compositor no longer reads this buffer, so the ledger may offer it again.
        auto* slot = static_cast<BufferSlot*>(data);
        slot->output->ledger.release(slot->index);
    }
    static constexpr wl_buffer_listener buffer_listener{buffer_release};

    // --- the seat ---

    static void seat_capabilities(void* data, wl_seat* seat, std::uint32_t caps) {
        // Sent again whenever a device kind comes or goes, so objects are made only if missing and
        // dropped when their capability is gone.
        auto* st = static_cast<State*>(data);
        const bool has_pointer = caps & WL_SEAT_CAPABILITY_POINTER;
        const bool has_keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
        if (has_pointer && !st->pointer) {
            st->pointer.reset(wl_seat_get_pointer(seat));
            wl_pointer_add_listener(st->pointer.get(), &pointer_listener, st);
        } else if (!has_pointer) {
            st->pointer.reset();
            st->pointer_on = nullptr;
        }
        if (has_keyboard && !st->keyboard) {
            st->keyboard.reset(wl_seat_get_keyboard(seat));
            wl_keyboard_add_listener(st->keyboard.get(), &keyboard_listener, st);
        } else if (!has_keyboard) {
            st->keyboard.reset();
        }
    }
    static void seat_name(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener seat_listener{seat_capabilities, seat_name};

    // Adds the output's position to the place on its surface, giving one space across all outputs:
    // on an output at x 1920, a surface x of 100.5 is reported as 2020, the fraction being
    // dropped.
    void motion_at(wl_fixed_t sx, wl_fixed_t sy) {
        if (!pointer_on) return;
        input.push_back({WaylandInput::Kind::Motion, pointer_on->x + wl_fixed_to_int(sx),
                         pointer_on->y + wl_fixed_to_int(sy)});
    }

    static void pointer_enter(void* data, wl_pointer* p, std::uint32_t serial, wl_surface* s,
                              wl_fixed_t sx, wl_fixed_t sy) {
        // Entering a surface already counts as motion, with the position the event carries.
        auto* st = static_cast<State*>(data);
        wl_pointer_set_cursor(p, serial, nullptr, 0, 0);  // no cursor over the picture
        st->pointer_on = st->find_surface(s);
        st->motion_at(sx, sy);
    }
    static void pointer_leave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
        static_cast<State*>(data)->pointer_on = nullptr;
    }
    static void pointer_motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t sx,
                               wl_fixed_t sy) {
        static_cast<State*>(data)->motion_at(sx, sy);
    }
    static void pointer_button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                               std::uint32_t state) {
        // The release is passed over, so one click gives one input.
        if (state == WL_POINTER_BUTTON_STATE_PRESSED)
            static_cast<State*>(data)->input.push_back({WaylandInput::Kind::Button});
    }
    // A turn of the wheel wakes the screen like a click.
    static void pointer_axis(void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {
        static_cast<State*>(data)->input.push_back({WaylandInput::Kind::Button});
    }
    // Events are recorded one by one as they come, so their grouping into frames is not needed.
    static void pointer_frame(void*, wl_pointer*) {}
    static void pointer_axis_source(void*, wl_pointer*, std::uint32_t) {}
    static void pointer_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
    static void pointer_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
    // Newer than SEAT_VERSION binds, so it does not arrive; it fills its place in the listener.
    static void pointer_axis_value120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
    static constexpr wl_pointer_listener pointer_listener{
        pointer_enter,         pointer_leave,        pointer_motion,      pointer_button,
        pointer_axis,          pointer_frame,        pointer_axis_source, pointer_axis_stop,
        pointer_axis_discrete, pointer_axis_value120};

    // The descriptor that comes with a keymap belongs to the client, and leaving it open would
    // leak one for each keymap sent.
    static void keyboard_keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd,
                                std::uint32_t) {
        close(fd);  // keys are not told apart
    }
    static void keyboard_enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
    static void keyboard_leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
    static void keyboard_key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                             std::uint32_t state) {
        // Repeating a held key is left to the client under this protocol version, and none is done
        // here: holding a key gives a single input.
        if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
            static_cast<State*>(data)->input.push_back({WaylandInput::Kind::Key});
    }
    static void keyboard_modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                                   std::uint32_t, std::uint32_t) {}
    static void keyboard_repeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
    static constexpr wl_keyboard_listener keyboard_listener{keyboard_keymap,    keyboard_enter,
                                                            keyboard_leave,     keyboard_key,
                                                            keyboard_modifiers, keyboard_repeat};

    // Surfaces for outputs that have described themselves, closed ones dropped, and the list
    // of configured outputs rebuilt.
    void settle() {
        // Carries out what the listeners recorded. It runs after a dispatch and outside the
        // listeners, and each pass moves an output as far as the events so far allow.
        if (just_closed) {
            // Whatever the compositor sent with the close has arrived after a round trip: an
            // output withdrawn by then is gone with its surface, and a surface closed on an
            // output that remains is a close request.
            just_closed = false;
            // Listeners run in here and may erase outputs from `all`, so this stands before the
            // loops over it.
            roundtrip();
            for (auto& o : all)
                if (o->closed && o->surface) input.push_back({WaylandInput::Kind::Close});
        }
        for (auto& o : all) {
            if (o->described && !o->surface && !o->closed) make_surface(*o);
            // Buffers are made here rather than in a listener, so that a failure unwinds
            // through this program's frames only.
            if (o->reshape && o->surface && !o->closed) {
                o->reshape = false;
                apply_shape(*o);
            }
            if (o->closed && o->surface) {
                // The same order as in ~Output: callback and roles, then the surface, then its
                // buffers. The Output itself stays until the registry withdraws it, and its
                // `closed` flag prevents a new surface.
                o->frame.reset();
                o->layer.reset();
                o->toplevel.reset();
                o->xdg.reset();
                o->surface.reset();
                o->buffers.clear();
                o->slots.clear();
                o->target.reset();
                o->configured = false;
            }
        }
        // An output may take a different index after this; its key stays the same.
        visible.clear();
        for (auto& o : all)
            if (o->configured && !o->closed) visible.push_back(o.get());
        for (Output* o : visible) prepare(*o);
        // Sends the acknowledgements, commits and pongs queued during this pass.
        flush();
    }
};

// Each round trip waits for answers that the next step needs, so the order is fixed. An output
// that is configured later than the second settle() is taken up by poll(). If anything throws,
// ~State releases what was made so far.
WaylandDisplay::WaylandDisplay(const std::string& title, const std::string& app_id)
    : s_(std::make_unique<State>()) {
    State& st = *s_;
    st.title = title;
    st.app_id = app_id;
    st.input.reserve(64);
    // With a null name libwayland reads the environment itself, WAYLAND_SOCKET included.
    st.display = wl_display_connect(nullptr);
    if (!st.display) fail("cannot connect to the Wayland compositor at " + display_name());
    st.registry.reset(wl_display_get_registry(st.display));
    wl_registry_add_listener(st.registry.get(), &State::registry_listener, &st);
    st.roundtrip();  // the globals
    if (!st.compositor) throw std::runtime_error("the Wayland compositor offers no wl_compositor");
    if (!st.shm) throw std::runtime_error("the Wayland compositor offers no wl_shm");
    if (!st.layer_shell && !st.wm_base)
        throw std::runtime_error(
            "the Wayland compositor offers neither zwlr_layer_shell_v1 nor xdg_wm_base");
    st.roundtrip();  // the outputs describe themselves, the seat its capabilities
    st.settle();
    st.roundtrip();  // the surfaces are configured
    st.settle();
    if (st.lost) throw std::runtime_error("the Wayland compositor closed the connection");
}

// Defined here because State is a complete type only in this file, and destroying it needs that.
WaylandDisplay::~WaylandDisplay() = default;

// Call between frames: it may add, resize or drop outputs, so indices and pixel views from before
// it no longer hold. Input is appended, and whatever the caller's vector already held stays.
void WaylandDisplay::poll(std::vector<WaylandInput>& input) {
    State& st = *s_;
    st.dispatch();
    st.settle();
    // Taken after settle(), so that closes found there and input from its round trip are included.
    input.insert(input.end(), st.input.begin(), st.input.end());
    st.input.clear();
}

// A protocol error is not reported here but thrown from check().
bool WaylandDisplay::gone() const {
    return s_->lost;
}

std::size_t WaylandDisplay::outputs() const {
    return s_->visible.size();
}

// The last value tells whether a buffer is ready to draw into. Without one the pixels are those
// shown last, and present() refuses a frame.
WaylandOutput WaylandDisplay::output(std::size_t i) const {
    State::Output& o = *s_->visible[i];
    return {o.key, o.w, o.h, State::pixels_of(o), o.fresh, o.target.has_value()};
}

void WaylandDisplay::present(std::size_t i, const std::vector<Rect>& rects) {
    State::Output& o = *s_->visible[i];
    // With nothing drawn, the chosen buffer and the fresh mark are kept for a later frame.
    if (rects.empty()) return;
    if (!o.target) throw std::logic_error("a frame was drawn on an output that was not ready");
    // The ledger must know of the drawing before commit(), which shows nothing when none is
    // pending.
    o.ledger.drawn(*o.target, rects);
    o.fresh = false;
    s_->commit(o);
    // Sends the frame now instead of at the next poll().
    s_->flush();
}

// Outputs that already show something are left as they are. Those configured from now on are
// painted by apply_shape(), through the `covering` flag.
void WaylandDisplay::cover() {
    State& st = *s_;
    st.covering = true;
    for (State::Output* o : st.visible)
        if (!o->shown) st.paint_black(*o);
    st.flush();
}

// False means the surfaces are fullscreen toplevels instead.
bool WaylandDisplay::layer_shell() const {
    return bool(s_->layer_shell);
}

}  // namespace morrowfen
