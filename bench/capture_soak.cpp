// Soak of the capture mode: 200 captures of 2 s at 320 x 180 in one process, counting the
// open file descriptors before and after, and the resident set; either growing fails it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/capture.hpp"
#include "platform/system.hpp"

namespace {

int open_fds() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

long rss_pages() {
    long size = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    morrowfen::return_large_blocks();  // as the program's main does
    const auto dir = std::filesystem::temp_directory_path() / "morrowfen-capture-soak";
    morrowfen::run_capture(dir.string(), 2, 320, 180);  // the first run loads the libraries
    const int fds0 = open_fds();
    const long rss0 = rss_pages();
    for (int i = 0; i < runs; ++i) morrowfen::run_capture(dir.string(), 2, 320, 180);
    std::printf("%d captures: open descriptors %d -> %d, resident %ld -> %ld pages\n", runs, fds0,
                open_fds(), rss0, rss_pages());
    std::filesystem::remove_all(dir);
    // A little slack for the allocator's bookkeeping; a leak of one frame would be far more.
    constexpr long RSS_SLACK_PAGES = 256;
    return open_fds() == fds0 && rss_pages() <= rss0 + RSS_SLACK_PAGES ? 0 : 1;
}
