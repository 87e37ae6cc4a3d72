// The cost of a frame: 20 s of scene time at 30 frames a second, at three screen sizes, beside
// one full-frame memcpy and the straightforward full redraw with SDL's alpha-modulated blits;
// the default and the 4K capture, their four PNGs encoded by the frame writer beside libpng
// at its default settings (as the frames were written before), how soon a stop ends a 4K capture,
// and the backdrop of extreme paintings.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/capture.hpp"
#include "platform/composite.hpp"
#include "platform/screen.hpp"
#include "platform/system.hpp"
#include "scene/scene.hpp"

namespace morrowfen {
namespace {

constexpr int FRAMES = 600;  // 20 s at 30 frames a second
constexpr double DT = 1.0 / 30;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Reports the median and 90th percentile of the frame times of every iteration.
void report(benchmark::State& state, std::vector<double>& times) {
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p90_ms"] = times[times.size() * 9 / 10];
}

void damage_tracked(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Scene scene(w, h);
    Image target(w, h, false);
    Screen screen(view_of(target));
    std::vector<double> times;
    for (auto _ : state) {
        for (int i = 0; i < FRAMES; ++i) {
            const auto start = Clock::now();
            scene.step(screen, i * DT, DT);
            benchmark::DoNotOptimize(screen.finish().data());
            times.push_back(ms_since(start));
        }
    }
    report(state, times);
}

void full_memcpy(benchmark::State& state) {
    const std::size_t n = std::size_t(state.range(0)) * std::size_t(state.range(1));
    std::vector<std::uint32_t> a(n, 1), b(n, 2);
    std::vector<double> times;
    for (auto _ : state) {
        for (int i = 0; i < FRAMES; ++i) {
            const auto start = Clock::now();
            std::memcpy(b.data(), a.data(), n * 4);
            benchmark::ClobberMemory();
            times.push_back(ms_since(start));
        }
    }
    report(state, times);
}

SDL_Surface* surface_of(const Image& img) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(img.data()), img.width(), img.height(), 32, img.width() * 4,
        img.has_alpha() ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888);
    SDL_SetSurfaceBlendMode(s, img.has_alpha() ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    return s;
}

void blit(SDL_Surface* src, const SDL_Rect* from, SDL_Surface* dst, int x, int y, int opacity) {
    if (opacity >= 0) SDL_SetSurfaceAlphaMod(src, Uint8(opacity));
    SDL_Rect to{x, y, 0, 0};
    SDL_BlitSurface(src, const_cast<SDL_Rect*>(from), dst, &to);
}

// The same frames drawn whole every time with SDL_BlitSurface and SDL_SetSurfaceAlphaMod.
// The draws' values come from a second scene stepped on a 1 x 1 screen, which costs little.
void sdl_full_redraw(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Scene scene(w, h);
    Image one(1, 1, false);
    Screen tiny(view_of(one));
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* canvas = surface_of(scene.plate().canvas());
    // SDL blits 32-bit sprites: the one-colour lights are expanded to them first.
    std::vector<Image> expanded;
    for (const auto& l : scene.rays().shafts()) expanded.push_back(l.spr->image());
    for (const auto& l : scene.rays().pools()) expanded.push_back(l.spr->image());
    expanded.push_back(scene.grass().pool().image());
    std::vector<SDL_Surface*> lights;
    for (std::size_t i = 0; i + 1 < expanded.size(); ++i) lights.push_back(surface_of(expanded[i]));
    SDL_Surface* pool = surface_of(expanded.back());
    const int m = StillPlate::MARGIN, pw = scene.grass().pool().width(),
              ph = scene.grass().pool().height();
    std::vector<double> times;
    for (auto _ : state) {
        for (int i = 0; i < FRAMES; ++i) {
            const double t = i * DT;
            scene.step(tiny, t, DT);
            tiny.finish();
            const auto at = scene.rays().placements(t);
            const int opacity = int(13 * GrassSway::gust(t));
            const auto start = Clock::now();
            const SDL_Rect central{m, m, w, h};
            blit(canvas, &central, target, 0, 0, -1);
            for (std::size_t k = 0; k < 8; ++k)
                blit(lights[k], nullptr, target, at[k].x, at[k].y, at[k].opacity);
            for (int p = 0; p < 5; ++p)
                blit(pool, nullptr, target, int(scene.grass().pool_x()[p] * w - pw / 2.0),
                     int(scene.grass().pool_y()[p] * h - ph / 2.0), opacity);
            for (int y = GrassSway::shear_line(h); y < h; y += GrassSway::STRIP) {
                const SDL_Rect strip{m, y + m, w, GrassSway::STRIP};
                blit(canvas, &strip, target, GrassSway::strip_offset(h, y, t), y, -1);
            }
            times.push_back(ms_since(start));
        }
    }
    report(state, times);
    for (SDL_Surface* s : lights) SDL_FreeSurface(s);
    SDL_FreeSurface(pool);
    SDL_FreeSurface(canvas);
    SDL_FreeSurface(target);
}

std::string temp_dir() {
    const auto d = std::filesystem::temp_directory_path() / "morrowfen-bench";
    std::filesystem::create_directories(d);
    return d.string();
}

// A whole capture of 26 s, four frames written, at the size given.
void capture(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const std::string dir = temp_dir();
    // The saved lines are not what is measured.
    const int out = dup(1), null = open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        dup2(null, 1);
        run_capture(dir, 26, std::uint64_t(state.range(0)), std::uint64_t(state.range(1)));
        dup2(out, 1);
    }
    close(null);
    close(out);
}

// The frame drawn at 8 s at the size given, the same for both writers.
Image frame_at_8s(int w, int h) {
    Scene scene(w, h);
    Image target(w, h, false);
    Screen screen(view_of(target));
    scene.step(screen, 8, DT);
    screen.finish();
    return target;
}

void encode_four_pngs(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const Image frame = frame_at_8s(w, h);
    const std::string dir = temp_dir();
    for (auto _ : state)
        for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
            save_png(dir + "/" + name, frame.data(), w, h, w * 4);
    state.counters["bytes"] = double(std::filesystem::file_size(dir + "/a.png"));
}

// The frames as they were written before: libpng at zlib's default level and its adaptive
// filters, through stdio, unchecked.
void encode_four_pngs_default_settings(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const Image frame = frame_at_8s(w, h);
    const std::string dir = temp_dir();
    for (auto _ : state)
        for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
            std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
            png_structp png =
                png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
            png_infop info = png_create_info_struct(png);
            png_init_io(png, f);
            png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB,
                         PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            png_set_bgr(png);
            png_set_filler(png, 0, PNG_FILLER_AFTER);
            for (int y = 0; y < h; ++y)
                png_write_row(png, reinterpret_cast<png_const_bytep>(frame.row(y)));
            png_write_end(png, info);
            png_destroy_write_struct(&png, &info);
            std::fclose(f);
        }
    state.counters["bytes"] = double(std::filesystem::file_size(dir + "/a.png"));
}

// How long a 4K capture takes to end after SIGTERM, sent `delay` ms after its start (0: as
// soon as its first frame is being written). It runs in a child: a stop cannot be taken back.
void stop_4k_capture(benchmark::State& state) {
    const int delay = int(state.range(0));
    const std::string dir = temp_dir() + "/stop";
    std::vector<double> times;
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            try {
                run_capture(dir, 1e6, 3840, 2160);
            } catch (...) {
            }
            _exit(0);
        }
        if (delay > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        } else {
            // The writer's temporary file is the sign that an encoding is under way.
            auto writing = [&] {
                std::error_code ec;
                for (const auto& e : std::filesystem::directory_iterator(dir, ec))
                    if (e.path().filename().string().front() == '.') return true;
                return false;
            };
            while (!writing()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const auto sent = Clock::now();
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        times.push_back(ms_since(sent));
    }
    std::sort(times.begin(), times.end());
    state.counters["stop_ms_median"] = times[times.size() / 2];
    state.counters["stop_ms_max"] = times.back();
}

// The backdrop of a painting of extreme aspect: only the part shown is scaled.
void extreme_plate(benchmark::State& state) {
    const int pw = int(state.range(0)), ph = int(state.range(1));
    Image painting(pw, ph, false);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            painting.at(x, y) = pack({std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y), 255});
    for (auto _ : state) {
        const StillPlate plate(painting, int(state.range(2)), int(state.range(3)));
        benchmark::DoNotOptimize(plate.canvas().data());
    }
}

// The compositing loop alone, on one 1920-pixel row of a soft light: the dispatched path
// (AVX2 where the processor has it) and the SSE2 baseline.
template <void (*Row)(std::uint32_t*, const std::uint32_t*, int, int)>
void composite_loop(benchmark::State& state) {
    std::vector<std::uint32_t> src(1920), dst(1920, 0xff406080u);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = std::uint32_t(i % 52) << 24 | 0xfff0c8u;
    for (auto _ : state) {
        Row(dst.data(), src.data(), int(src.size()), 30);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(src.size()));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720})
        ->Args({1920, 1080})
        ->Args({3840, 2160})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(damage_tracked)->Apply(sizes);
BENCHMARK(full_memcpy)->Apply(sizes);
BENCHMARK(sdl_full_redraw)->Apply(sizes);
BENCHMARK(composite_loop<composite_row>)->Name("composite_row/dispatched");
BENCHMARK(composite_loop<composite_row_baseline>)->Name("composite_row/sse2_baseline");
BENCHMARK(capture)
    ->Args({1280, 720})
    ->Args({3840, 2160})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(encode_four_pngs)
    ->Args({1280, 720})
    ->Args({3840, 2160})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(encode_four_pngs_default_settings)
    ->Args({1280, 720})
    ->Args({3840, 2160})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(stop_4k_capture)
    ->Arg(0)
    ->Arg(150)
    ->Arg(400)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(extreme_plate)
    ->Args({4000, 8, 1920, 1080})
    ->Args({16384, 32, 1920, 1080})
    ->Args({1, 20000, 64, 36})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morrowfen

BENCHMARK_MAIN();
