// Reads the command line into exactly one run mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace morrowfen {

struct SaverMode {
    bool windowed = false;
    bool operator==(const SaverMode&) const = default;
};

struct VersionMode {
    bool operator==(const VersionMode&) const = default;
};

struct CaptureMode {
    std::string dir = "capture";
    double seconds = 26;
    // Held wide so that a side no screen can have still reaches the run mode to be refused.
    std::uint64_t w = 1280, h = 720;
    bool operator==(const CaptureMode&) const = default;
};

// Drawing into a window that a screensaver daemon (or its preview) owns.
struct EmbeddedMode {
    unsigned long window = 0;
    bool operator==(const EmbeddedMode&) const = default;
};

using RunMode = std::variant<SaverMode, VersionMode, CaptureMode, EmbeddedMode>;

// `argv` is the whole argument vector, program name first (never examined);
// `xscreensaver_window` the value of XSCREENSAVER_WINDOW, if set.
RunMode read_command_line(const std::vector<std::string>& argv,
                          const std::optional<std::string>& xscreensaver_window = std::nullopt);

// A window id: decimal digits, or 0x and hexadecimal digits, within 32 bits.
std::optional<unsigned long> parse_window_id(std::string_view text);

// A capture size: ASCII digits, a small x, ASCII digits, nothing else. Sides too large for
// 64 bits saturate.
std::optional<std::pair<std::uint64_t, std::uint64_t>> parse_size(std::string_view token);

// A number of seconds: blanks around, a sign, digits with a point and fraction, an exponent,
// single underscores between digits, or the words inf, infinity and nan in any case.
std::optional<double> parse_seconds(std::string_view token);

// The version line, without its line end.
std::string version_line();

}  // namespace morrowfen
