// The entry point: one run mode chosen from the command line; failures end here as one line
// on standard error and status 1.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "app/capture.hpp"
#include "app/command_line.hpp"
#include "app/embedded.hpp"
#include "app/saver.hpp"
#include "platform/system.hpp"

namespace {

struct Dispatch {
    int operator()(const morrowfen::CaptureMode& m) const {
        return morrowfen::run_capture(m.dir, m.seconds, m.w, m.h);
    }
    int operator()(const morrowfen::VersionMode&) const {
        morrowfen::print_line(morrowfen::version_line());
        return 0;
    }
    int operator()(const morrowfen::SaverMode& m) const { return morrowfen::run_saver(m.windowed); }
    int operator()(const morrowfen::EmbeddedMode& m) const {
        return morrowfen::run_embedded(m.window);
    }
};

}  // namespace

int main(int argc, char** argv) {
    try {
        // Before anything opens a file or a socket that could land on 0, 1 or 2.
        morrowfen::reopen_standard_descriptors();
        morrowfen::return_large_blocks();
        const std::vector<std::string> args(argv, argv + argc);
        return std::visit(Dispatch{}, morrowfen::read_command_line(
                                          args, morrowfen::get_env("XSCREENSAVER_WINDOW")));
    } catch (const morrowfen::StopRequested&) {
        // A saver stopped while it was still starting: the normal end, only earlier.
        return 0;
    } catch (const std::bad_alloc&) {
        std::fputs("out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
