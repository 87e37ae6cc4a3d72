// The number of seconds, checked against the reference reading of its grammar.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/command_line.hpp"
#include "tests/fuzz/reference.hpp"

// Reads the raw bytes as one string, both with parse_seconds and with the reference, and aborts
// unless both refuse it or both give the same double.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string s(reinterpret_cast<const char*>(data), size);
    const auto got = morrowfen::parse_seconds(s);
    const auto want = morrowfen::reference::seconds(s);
    // Presence is compared first, so want holds a value whenever got is dereferenced.
    if (got.has_value() != want.has_value() || (got && !morrowfen::reference::same(*got, *want))) {
        std::fprintf(stderr, "mismatch on [%s]: got %s %.17g, reference %s %.17g\n", s.c_str(),
                     got ? "number" : "none", got.value_or(0), want ? "number" : "none",
                     want.value_or(0));
        std::abort();
    }
    return 0;
}
