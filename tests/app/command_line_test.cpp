// Option matching, the capture tokens, window ids and the number grammar, as tables.
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "tests/support/cases.hpp"

namespace morrowfen {
namespace {

// Puts a program name in front, since read_command_line does not match its first element.
RunMode read(std::vector<std::string> args) {
    args.insert(args.begin(), "morrowfen");
    return read_command_line(args);
}

// Shared by the Dispatch and CaptureArgs tables: the words after the program name, and the mode
// they must give.
struct DispatchCase {
    std::vector<std::string> args;
    RunMode want;
};

// A RunMode holds one alternative at a time, so just one of these tests writes. A mode added to
// the variant needs a line here, or failure messages show it as empty text.
std::string describe(const RunMode& m) {
    std::ostringstream os;
    if (const auto* s = std::get_if<SaverMode>(&m))
        os << (s->windowed ? "windowed" : "fullscreen") << " saver";
    if (std::holds_alternative<VersionMode>(m)) os << "version line";
    if (const auto* c = std::get_if<CaptureMode>(&m))
        os << "capture into '" << c->dir << "' " << c->w << "x" << c->h << " for " << c->seconds
           << " s";
    if (const auto* e = std::get_if<EmbeddedMode>(&m)) os << "embedded in window " << e->window;
    return os.str();
}

// An empty list becomes "nothing", so that the case without arguments still has a readable label.
std::string joined(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args) {
        if (!out.empty()) out += ' ';
        out += a;
    }
    return out.empty() ? "nothing" : out;
}

std::string label(const DispatchCase& c) {
    return joined(c.args);
}

void PrintTo(const DispatchCase& c, std::ostream* os) {
    *os << "[" << joined(c.args) << "] -> " << describe(c.want);
}

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

// Comparing variants checks which mode is held as well as its fields, so a windowed saver does not
// equal a fullscreen one.
TEST_P(Dispatch, ChoosesOneRunMode) {
    EXPECT_EQ(read(GetParam().args), GetParam().want);
}

// The expected capture with its defaults filled in. Seconds come before the size here, the reverse
// of the usual command line: "d 640x360 10" is capture("d", 10, 640, 360).
CaptureMode capture(std::string dir = "capture", double s = 26, std::uint64_t w = 1280,
                    std::uint64_t h = 720) {
    return {dir, s, w, h};
}

// Options match in any letter case but only as whole words. Capture outranks version and version
// outranks windowed, whatever their order, except that the word right after --capture is its
// directory. Unknown words are no error, and --root without a window id leaves the fullscreen
// saver.
INSTANTIATE_TEST_SUITE_P(
    Options, Dispatch,
    ::testing::Values(
        DispatchCase{{}, SaverMode{false}}, DispatchCase{{"--windowed"}, SaverMode{true}},
        DispatchCase{{"--WinDowed", "--windowed"}, SaverMode{true}},
        DispatchCase{{"--version"}, VersionMode{}}, DispatchCase{{"--VeRsIoN"}, VersionMode{}},
        DispatchCase{{"--windowed", "--version"}, VersionMode{}},
        DispatchCase{{"--version", "--windowed"}, VersionMode{}},
        DispatchCase{{"--version", "--capture"}, capture()},
        DispatchCase{{"--capture", "out", "--version"}, capture("out")},
        DispatchCase{{"--windowed", "--capture"}, capture()},
        // Stray words, single dashes, equals forms and help requests are ignored.
        DispatchCase{{"hello", "-windowed", "--windowed=yes", "--help", "-h"}, SaverMode{false}},
        DispatchCase{{"--version=1", "--capture=x", "-version"}, SaverMode{false}},
        DispatchCase{{"--root"}, SaverMode{false}}, DispatchCase{{"--wind"}, SaverMode{false}}),
    support::ByLabel{});

// In the second call --capture stands in the program's place and is passed over, while --windowed
// after it still counts.
TEST(Dispatch, ProgramNameIsNeverMatched) {
    EXPECT_EQ(read_command_line({"--version"}), RunMode(SaverMode{false}));
    EXPECT_EQ(read_command_line({"--capture", "--windowed"}), RunMode(SaverMode{true}));
}

class CaptureArgs : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(CaptureArgs, DirectoryThenSizesAndSeconds) {
    EXPECT_EQ(read(GetParam().args), GetParam().want);
}

// The word after the first --capture is the directory whatever it looks like, even a size or an
// option. In the words after that, a later size or number replaces an earlier one: "10 20" gives
// 20 s. Words that are neither are skipped, among them a size with a capital X and a second
// --capture.
INSTANTIATE_TEST_SUITE_P(
    Tokens, CaptureArgs,
    ::testing::Values(
        DispatchCase{{"--capture"}, capture()},
        DispatchCase{{"--capture", "640x360"}, capture("640x360")},  // the directory's name
        DispatchCase{{"--capture", "--version"}, capture("--version")},
        DispatchCase{{"--CAPTURE", "Proof/Frames"}, capture("Proof/Frames")},
        DispatchCase{{"--capture", "d", "640x360", "10"}, capture("d", 10, 640, 360)},
        DispatchCase{{"--capture", "d", "10", "20"}, capture("d", 20)},
        DispatchCase{{"--capture", "d", "640x360", "0320x0180"}, capture("d", 26, 320, 180)},
        DispatchCase{{"--capture", "d", "1280X720", "12x", "x720", "1x2x3", "x"}, capture("d")},
        DispatchCase{{"--capture", "d", "1x", "inf x", "1 x2"}, capture("d")},
        DispatchCase{{"--capture", "d", "1e1"}, capture("d", 10)},
        DispatchCase{{"--capture", "d", " 10 "}, capture("d", 10)},
        DispatchCase{{"--capture", "d", "1_0"}, capture("d", 10)},
        DispatchCase{{"--capture", "d", "1__0"}, capture("d")},
        DispatchCase{{"--capture", "d", "_1"}, capture("d")},
        DispatchCase{{"--capture", "d", "-5"}, capture("d", -5)},
        DispatchCase{{"--capture", "d", "0"}, capture("d", 0)},
        DispatchCase{{"--capture", "d", "ten", "--windowed", "--version"}, capture("d")},
        DispatchCase{{"--capture", "d", "2.04", "--capture", "e"}, capture("d", 2.04)},
        DispatchCase{{"a", "--capture"}, capture()},
        DispatchCase{{"--capture", "d", "\xd9\xa1\xd9\xa0"}, capture("d")},  // Arabic-Indic digits
        DispatchCase{{"--capture", "d", "\xd9\xa1x\xd9\xa0"}, capture("d")}),
    support::ByLabel{});

// NaN is unequal even to itself, so the table's EXPECT_EQ could not check it. Reading accepts both
// values; it is the capture run that refuses them.
TEST(CaptureArgs, InfinityAndNotANumberAreNumbers) {
    const auto inf = std::get<CaptureMode>(read({"--capture", "d", "Infinity"}));
    EXPECT_TRUE(std::isinf(inf.seconds));
    const auto nan = std::get<CaptureMode>(read({"--capture", "d", "NaN"}));
    EXPECT_TRUE(std::isnan(nan.seconds));
}

// The width of 23 nines is far above 2^64 - 1, about 1.8e19, and wrapping could turn it into a
// believable size. The height is beyond a 32-bit int but fits, so it is kept exactly for the
// capture run to judge.
TEST(CaptureArgs, HugeSidesSaturateInsteadOfWrapping) {
    const auto m =
        std::get<CaptureMode>(read({"--capture", "d", "99999999999999999999999x3000000000"}));
    EXPECT_EQ(m.w, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(m.h, 3000000000u);
}

// `want` is empty where the text must be refused.
struct NumberCase {
    const char* text;
    std::optional<double> want;
};

std::string label(const NumberCase& c) {
    // Signs and points carry meaning here: spelled out, so that "+10" and "10" differ.
    std::string out;
    // For example "-2.5" becomes " minus 2 point 5". Space, tab and newline share one word, so two
    // cases that differ only in the kind of blank would get the same label.
    for (const char ch : std::string(c.text)) {
        if (ch == '+')
            out += " plus ";
        else if (ch == '-')
            out += " minus ";
        else if (ch == '.')
            out += " point ";
        else if (ch == '_')
            out += " underscore ";
        else if (ch == ' ' || ch == '\t' || ch == '\n')
            out += " blank ";
        else
            out += ch;
    }
    return out.empty() ? "empty" : out;
}

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << "\"" << c.text << "\" -> ";
    if (c.want)
        *os << *c.want;
    else
        *os << "no number";
}

class Numbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, FollowTheGrammar) {
    // The assertion on has_value comes first so that both optionals are filled when they are read
    // below. The comparison is exact, which holds for the infinities too.
    const auto got = parse_seconds(GetParam().text);
    ASSERT_EQ(got.has_value(), GetParam().want.has_value()) << GetParam().text;
    if (got) {
        EXPECT_EQ(*got, *GetParam().want) << GetParam().text;
    }
}

// An underscore must stand between two digits: "1_000.2_5" is 1000.25, but "1._5" is refused.
// Blanks are allowed around the number and not within it. Too large an exponent gives infinity and
// too small a one gives 0, neither being an error. Hexadecimal and "nan(1)" are refused although
// strtod would take them, so a bare strtod cannot replace the parser.
INSTANTIATE_TEST_SUITE_P(
    Grammar, Numbers,
    ::testing::Values(
        NumberCase{"10", 10}, NumberCase{"+10", 10}, NumberCase{"-2.5", -2.5}, NumberCase{"1.", 1},
        NumberCase{".5", 0.5}, NumberCase{"007", 7}, NumberCase{"1e1", 10}, NumberCase{"1E+2", 100},
        NumberCase{"25e-1", 2.5}, NumberCase{"1_000.2_5", 1000.25}, NumberCase{"1e1_0", 1e10},
        NumberCase{" \t2.04\n", 2.04}, NumberCase{"1e999", std::numeric_limits<double>::infinity()},
        NumberCase{"-1e999", -std::numeric_limits<double>::infinity()}, NumberCase{"1e-999", 0.0},
        NumberCase{"0.000e999", 0.0}, NumberCase{"inf", std::numeric_limits<double>::infinity()},
        NumberCase{"-INF", -std::numeric_limits<double>::infinity()}, NumberCase{".", std::nullopt},
        NumberCase{"e5", std::nullopt}, NumberCase{"", std::nullopt}, NumberCase{" ", std::nullopt},
        NumberCase{"1e", std::nullopt}, NumberCase{"1e+", std::nullopt},
        NumberCase{"0x10", std::nullopt}, NumberCase{"0X1P3", std::nullopt},
        NumberCase{"nan(1)", std::nullopt}, NumberCase{"10s", std::nullopt},
        NumberCase{"1,5", std::nullopt}, NumberCase{"1_", std::nullopt},
        NumberCase{"_1", std::nullopt}, NumberCase{"1__0", std::nullopt},
        NumberCase{"1._5", std::nullopt}, NumberCase{"1_.5", std::nullopt},
        NumberCase{"+-1", std::nullopt}, NumberCase{"- 1", std::nullopt},
        NumberCase{"1 0", std::nullopt}, NumberCase{"infinit", std::nullopt},
        NumberCase{"in f", std::nullopt}, NumberCase{"1e1.5", std::nullopt}),
    support::ByLabel{});

// An empty `variable` means unset, which is a different case from a variable set to empty text.
struct EmbedCase {
    std::vector<std::string> args;
    std::optional<std::string> variable;
    RunMode want;
};

std::string label(const EmbedCase& c) {
    return joined(c.args) + (c.variable ? " variable " + *c.variable : " no variable");
}

void PrintTo(const EmbedCase& c, std::ostream* os) {
    *os << "[" << joined(c.args) << "] with XSCREENSAVER_WINDOW "
        << (c.variable ? "'" + *c.variable + "'" : "unset") << " -> " << describe(c.want);
}

class Embedding : public ::testing::TestWithParam<EmbedCase> {};

// Builds the whole list itself, since read() passes no variable.
TEST_P(Embedding, WindowIdAndVariableChooseTheEmbeddedSaver) {
    std::vector<std::string> argv{"morrowfen"};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    EXPECT_EQ(read_command_line(argv, GetParam().variable), GetParam().want);
}

// A valid --window-id beats the variable, an unreadable one falls back to it, and with neither the
// ordinary saver runs. Ids may be decimal or hexadecimal: 44040199 is 0x2a00007. The whole text
// must be a number, so "12abc" and a bare "0x" are no ids, and 0x1ffffffff exceeds the limit of
// 4294967295. Version and capture still outrank embedding.
INSTANTIATE_TEST_SUITE_P(
    Daemons, Embedding,
    ::testing::Values(
        EmbedCase{{"--root"}, "0x2a00007", EmbeddedMode{0x2a00007}},
        EmbedCase{{"-root"}, "44040199", EmbeddedMode{44040199}},
        EmbedCase{{"--root", "--window-id", "0x1c"}, std::nullopt, EmbeddedMode{0x1c}},
        EmbedCase{{"--Window-ID", "0X1C"}, "0x99", EmbeddedMode{0x1c}},  // the preview's id wins
        EmbedCase{{"--window-id", "junk"}, "0x99", EmbeddedMode{0x99}},
        EmbedCase{{"--window-id", "junk"}, std::nullopt, SaverMode{false}},
        EmbedCase{{"--window-id"}, std::nullopt, SaverMode{false}},
        EmbedCase{{"--windowed"}, "not-an-id", SaverMode{true}},
        EmbedCase{{}, "", SaverMode{false}}, EmbedCase{{}, "0x", SaverMode{false}},
        EmbedCase{{}, "12abc", SaverMode{false}}, EmbedCase{{}, "-5", SaverMode{false}},
        EmbedCase{{}, "0x1ffffffff", SaverMode{false}},  // beyond an X id's 32 bits
        EmbedCase{{"-window-id", "5"}, std::nullopt, SaverMode{false}},
        EmbedCase{{"--version"}, "0x5", VersionMode{}},
        EmbedCase{{"--window-id", "5", "--capture", "d"}, "0x5", CaptureMode{"d", 26, 1280, 720}}),
    support::ByLabel{});

// The dash is spelled as its three UTF-8 bytes, so the check does not depend on the encoding of
// the source. MORROWFEN_VERSION must be a string literal for the pieces to join.
TEST(Version, LineUsesTheEmDash) {
    EXPECT_EQ(version_line(), "Morrowfen " MORROWFEN_VERSION " \xe2\x80\x94 641 Software");
}

}  // namespace
}  // namespace morrowfen
