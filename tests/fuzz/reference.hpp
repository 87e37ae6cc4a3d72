// A straightforward reading of the command line's grammars, to check the real reader against:
// regular expressions for the forms, strtod (in the C locale) for the value.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

namespace morrowfen::reference {

// Three readers and one comparison give the fuzz targets their expected values. Each reader
// matches the whole text against its form first and returns nothing on a mismatch, so the C
// conversion functions get only digits and signs they can read to the end. In seconds, "1_000.5"
// is cleaned to "1000.5", and a number too large, such as 1e999, becomes infinity rather than a
// refusal.
inline std::optional<double> seconds(const std::string& s) {
    static const std::regex number(
        R"(^[ \t\n\r\v\f]*([+-]?)(([0-9](_?[0-9])*)(\.([0-9](_?[0-9])*)?)?|\.[0-9](_?[0-9])*)([eE][+-]?[0-9](_?[0-9])*)?[ \t\n\r\v\f]*$)");
    static const std::regex word(R"(^[ \t\n\r\v\f]*([+-]?)(inf|infinity|nan)[ \t\n\r\v\f]*$)",
                                 std::regex::icase);
    std::smatch m;
    if (std::regex_match(s, m, word)) {
        const bool neg = m[1] == "-";
        const char c = char(std::tolower(static_cast<unsigned char>(m[2].str()[0])));
        if (c == 'n') return std::nan("");
        return neg ? -HUGE_VAL : HUGE_VAL;
    }
    if (!std::regex_match(s, m, number)) return std::nullopt;
    std::string clean;
    for (char c : s)
        if (c != '_' && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
            clean += c;
    return std::strtod(clean.c_str(), nullptr);
}

inline std::optional<std::pair<std::uint64_t, std::uint64_t>> size(const std::string& s) {
    static const std::regex form("^([0-9]+)x([0-9]+)$");
    std::smatch m;
    if (!std::regex_match(s, m, form)) return std::nullopt;
    auto side = [](const std::string& d) {
        // Saturating: any side of more than 19 significant digits is at least 10^19.
        std::size_t i = d.find_first_not_of('0');
        if (i == std::string::npos) return std::uint64_t(0);
        const std::string sig = d.substr(i);
        if (sig.size() > 20) return UINT64_MAX;
        // strtoull leaves errno alone on success, so an old ERANGE would look like overflow.
        // Twenty digits may or may not fit, and only this check tells.
        errno = 0;
        const unsigned long long v = std::strtoull(sig.c_str(), nullptr, 10);
        return errno == ERANGE ? UINT64_MAX : std::uint64_t(v);
    };
    return std::pair{side(m[1]), side(m[2])};
}

inline std::optional<unsigned long> window_id(const std::string& s) {
    static const std::regex form("^(0[xX][0-9a-fA-F]+|[0-9]+)$");
    if (!std::regex_match(s, form)) return std::nullopt;
    const bool hex = s.size() > 1 && (s[1] == 'x' || s[1] == 'X');
    std::string digits = hex ? s.substr(2) : s;
    // For all zeros the search gives npos; min turns that into erasing everything, and "0" stands
    // in below.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    // 4294967295 has ten digits. Ten hex digits still fit 64 bits, so 0x100000000 converts exactly
    // and is refused by the range check.
    if (digits.size() > 10) return std::nullopt;
    const unsigned long long v =
        std::strtoull(digits.empty() ? "0" : digits.c_str(), nullptr, hex ? 16 : 10);
    if (v > 0xffffffffull) return std::nullopt;
    return (unsigned long)v;
}

inline bool same(double a, double b) {
    // NaN equals nothing, itself included, while 0.0 == -0.0 holds, so both need their own test.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace morrowfen::reference
