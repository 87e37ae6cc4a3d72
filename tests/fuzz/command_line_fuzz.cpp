// The whole command-line reader: any argument vector (and any XSCREENSAVER_WINDOW) gives
// exactly the run mode that the precedence of the options allows, with the right values.
// Input: chunks separated by NUL bytes; the first is the variable's value (unset when empty),
// the rest the argument vector, program name first.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "tests/fuzz/reference.hpp"

namespace {

using namespace morrowfen;

// Cuts the fuzz input into a variable value and an argument vector, runs the real reader on them,
// and works out the expected mode a second time in check. That function tries the modes in order
// of precedence and returns at the first that applies: capture, version, embedded, saver. Options
// are looked up in lower case, while their values come from the untouched argv.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Aborting is what makes the fuzzer report the input; noreturn also lets check dereference its
// pointers after a failed test.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "wrong run mode: %s\n", what);
    std::abort();
}

void check(const std::vector<std::string>& argv, const std::optional<std::string>& env,
           const RunMode& got) {
    std::vector<std::string> args;
    // The program name is dropped, so args[i] is argv[i + 1]: --capture at args[0] has its
    // directory at argv[2], hence the + 2 below.
    for (std::size_t i = 1; i < argv.size(); ++i) args.push_back(lower(argv[i]));
    auto at = [&](const char* o) { return std::find(args.begin(), args.end(), o); };

    if (at("--capture") != args.end()) {
        const auto* m = std::get_if<CaptureMode>(&got);
        if (!m) fail("--capture is present");
        const std::size_t dir = std::size_t(at("--capture") - args.begin()) + 2;
        if (m->dir != (dir < argv.size() ? argv[dir] : "capture")) fail("directory");
        double seconds = 26;
        std::uint64_t w = 1280, h = 720;
        // The last size and the last number win, in either order. Size is tried first, so "0x10"
        // means width 0 and height 10.
        for (std::size_t i = dir + 1; i < argv.size(); ++i) {
            if (const auto s = reference::size(argv[i])) {
                w = s->first;
                h = s->second;
            } else if (argv[i].find('x') == std::string::npos) {
                if (const auto n = reference::seconds(argv[i])) seconds = *n;
            }
        }
        if (!reference::same(m->seconds, seconds)) fail("seconds");
        if (m->w != w || m->h != h) fail("size");
        return;
    }
    if (at("--version") != args.end()) {
        if (!std::holds_alternative<VersionMode>(got)) fail("--version is present");
        return;
    }
    std::optional<unsigned long> id;
    // A last --window-id has no value; a missing or unreadable one falls back to the variable.
    if (auto o = at("--window-id"); o != args.end() && o + 1 != args.end())
        id = reference::window_id(argv[std::size_t(o - args.begin()) + 2]);
    if (!id && env) id = reference::window_id(*env);
    // This tests presence, not value: window 0 still means embedded.
    if (id) {
        const auto* m = std::get_if<EmbeddedMode>(&got);
        if (!m || m->window != *id) fail("embedded window");
        return;
    }
    const auto* m = std::get_if<SaverMode>(&got);
    if (!m || m->windowed != (at("--windowed") != args.end())) fail("saver");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One chunk exists from the start, so empty input still has a chunks[0].
    std::vector<std::string> chunks(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            chunks.emplace_back();
        else
            chunks.back() += char(data[i]);
    }
    std::optional<std::string> env;
    if (!chunks[0].empty()) env = chunks[0];
    std::vector<std::string> argv(chunks.begin() + 1, chunks.end());
    if (argv.empty()) argv.push_back("morrowfen");
    check(argv, env, read_command_line(argv, env));
    return 0;
}
