// Option matching and the capture mode's tokens. Options are whole arguments compared after
// lower-casing; whatever matches nothing is ignored.
#include "app/command_line.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/constants.hpp"

namespace morrowfen {

namespace {

// Compares against ASCII directly, so the answer doesn't depend on the locale and a negative char
// is simply not a digit.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Only ASCII letters change, so UTF-8 bytes pass through intact and the length stays the same.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::optional<std::uint64_t> parse_side(std::string_view digits) {
    // The empty test is separate because all_of is true for an empty range, which would turn
    // "x720" into a width of 0.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) return std::nullopt;
    std::uint64_t v = 0;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    for (char c : digits) {
        const unsigned d = unsigned(c - '0');
        // The test comes before the multiplication, which could wrap. With v at
        // 1844674407370955161, a 5 still fits and gives exactly the maximum, while a 6 saturates.
        // Once v is the maximum it stays there for all further digits.
        v = v > (max - d) / 10 ? max : v * 10 + d;
    }
    return v;
}

// Consumes digits with single underscores between them, appending the digits to `out`.
bool digit_part(std::string_view s, std::size_t& i, std::string& out) {
    if (i >= s.size() || !is_digit(s[i])) return false;
    out += s[i++];
    while (i < s.size()) {
        if (is_digit(s[i])) {
            out += s[i++];
        } else if (s[i] == '_' && i + 1 < s.size() && is_digit(s[i + 1])) {
            // An underscore is skipped only when a digit follows: "1_000" yields 1000, but "1__0"
            // stops after the 1 and leaves i short of the end, which makes parse_seconds refuse
            // it.
            ++i;
        } else {
            break;
        }
    }
    return true;
}

// The magnitude's power of ten, for telling overflow from underflow.
long long decimal_magnitude(std::string_view mantissa, long long exponent) {
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    for (std::size_t i = 0; i < mantissa.size(); ++i) {
        if (mantissa[i] == '.' || mantissa[i] == '0') continue;
        // Counts places from the point to the first nonzero digit: "123.4" gives 2 and "0.05"
        // gives -2, each shifted by the exponent.
        return exponent + (i < point ? (long long)(point - i) - 1 : -(long long)(i - point));
    }
    return std::numeric_limits<long long>::min();  // all zeros
}

}  // namespace

std::optional<std::pair<std::uint64_t, std::uint64_t>> parse_size(std::string_view token) {
    const std::size_t x = token.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto w = parse_side(token.substr(0, x)), h = parse_side(token.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return std::pair{*w, *h};
}

std::optional<double> parse_seconds(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    bool negative = false;
    // The sign is removed here because from_chars accepts no plus; it is applied again on return.
    // A second sign fails in digit_part.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const std::string word = lower(s);
    if (word == "inf" || word == "infinity")
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    if (word == "nan") return std::numeric_limits<double>::quiet_NaN();

    std::string mantissa, exp_digits;
    std::size_t i = 0;
    const bool whole = digit_part(s, i, mantissa);
    bool fraction = false;
    if (i < s.size() && s[i] == '.') {
        mantissa += s[i++];
        fraction = digit_part(s, i, mantissa);
    }
    // One side of the point may be empty, so "5." and ".5" pass, but "." alone does not.
    if (!whole && !fraction) return std::nullopt;
    bool exp_negative = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp_negative = s[i++] == '-';
        if (!digit_part(s, i, exp_digits)) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;

    // The grammar is checked; from_chars converts without regard to the locale.
    std::string text = mantissa;
    if (!exp_digits.empty()) text += (exp_negative ? "e-" : "e") + exp_digits;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Saturate: a huge exponent is infinite, a tiny one zero.
        long long e = 0;
        // The cap keeps a very long exponent from overflowing e.
        for (char c : exp_digits) e = std::min(e * 10 + (c - '0'), 1000000000LL);
        // from_chars leaves value untouched when out of range, so the direction is worked out from
        // the text: "1e400" has magnitude 400 and becomes infinite, "1e-400" has -400 and becomes
        // zero.
        const bool big = decimal_magnitude(mantissa, exp_negative ? -e : e) > 0;
        value = big ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<unsigned long> parse_window_id(std::string_view text) {
    int base = 10;
    // A bare "0x" stays in base 10 and is refused at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint32_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id, base);
    // Requiring the end of the text rejects trailing characters, and ec reports values beyond 32
    // bits.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return id;
}

std::string version_line() {
    return std::string(APP) + " " + VERSION + " \u2014 641 Software";
}

RunMode read_command_line(const std::vector<std::string>& argv,
                          const std::optional<std::string>& xscreensaver_window) {
    std::vector<std::string> args;
    // The program name is left out, so args[k] is argv[k + 1]. Matching uses the lowered copies;
    // values are read from argv, which keeps the case of a directory name.
    for (std::size_t i = 1; i < argv.size(); ++i) args.push_back(lower(argv[i]));
    auto find = [&](const char* opt) { return std::find(args.begin(), args.end(), opt); };

    // Tested first, so capture wins over the other options wherever they stand.
    if (const auto cap = find("--capture"); cap != args.end()) {
        CaptureMode mode;
        const std::size_t at = std::size_t(cap - args.begin()) + 1;  // index in argv
        // The next argument is taken as the directory even if it looks like an option; without one
        // the default stays.
        if (at + 1 < argv.size()) mode.dir = argv[at + 1];
        // Size and seconds may come in either order, and a later one replaces an earlier:
        // "--capture out 10 640x480" sets 10 seconds at 640 by 480.
        for (std::size_t i = at + 2; i < argv.size(); ++i) {
            const std::string& token = argv[i];
            if (const auto size = parse_size(token)) {
                mode.w = size->first;
                mode.h = size->second;
            } else if (token.find('x') != std::string::npos) {
                continue;
            } else if (const auto secs = parse_seconds(token)) {
                mode.seconds = *secs;
            }
        }
        return mode;
    }
    if (find("--version") != args.end()) return VersionMode{};
    // A daemon's window: the preview's --window-id first, then the variable the daemons set.
    if (const auto opt = find("--window-id"); opt != args.end() && opt + 1 != args.end()) {
        const std::size_t at = std::size_t(opt - args.begin()) + 2;  // index in argv
        // An unreadable id is no error: control falls through to the variable, then to the saver.
        if (const auto id = parse_window_id(argv[at])) return EmbeddedMode{*id};
    }
    if (xscreensaver_window)
        if (const auto id = parse_window_id(*xscreensaver_window)) return EmbeddedMode{*id};
    return SaverMode{find("--windowed") != args.end()};
}

}  // namespace morrowfen
