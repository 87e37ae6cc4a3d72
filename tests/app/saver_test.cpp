// The saver's input rule and frame step, driven by synthetic events and times.
#include "app/saver.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace morrowfen {
namespace {

// Feeds made-up events with their times to an InputRule and checks whether the run goes on, then
// checks the conversion done by frame_step. A key, a button or a quit ends the run at once. Motion
// is ignored up to time 0.6; the first motion after that sets an anchor, and a later one ends the
// run if it is more than 6 pixels from the anchor on either axis. Times are passed in as numbers,
// so no clock or window is involved.
struct Step {
    InputEvent e;
    double t;
};

struct RuleCase {
    const char* name;
    std::vector<Step> steps;
    // The state expected after the last step; the states in between are not checked.
    bool running;
};

// gtest finds this by argument type, so it must stay in the namespace of RuleCase. Failures then
// show the case's name instead of raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name << (c.running ? " (goes on)" : " (ends)");
}

class Rule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rule, DecidesWhetherTheRunGoesOn) {
    InputRule rule;
    // Later steps are fed in even after the run has ended, which is how "stays ended" shows that
    // nothing revives it.
    for (const Step& s : GetParam().steps) rule.take(s.e, s.t);
    EXPECT_EQ(rule.running(), GetParam().running) << GetParam().name;
}

InputEvent motion(int x, int y) {
    return {InputKind::Motion, x, y};
}
// These leave the position at its default, as it plays no part for events other than motion.
const InputEvent key{InputKind::Key}, button{InputKind::Button}, quit{InputKind::Quit},
    other{InputKind::Other};

// The limit is probed from both sides: 6 off on both axes goes on, though the diagonal is about
// 8.5, and 7 on one axis ends it. In the slow drift no step exceeds 2, but 57 - 50 = 7. The cases
// at the origin show that (0, 0) is a real anchor, not a sign that none is set.
INSTANTIATE_TEST_SUITE_P(
    Events, Rule,
    ::testing::Values(
        RuleCase{"nothing", {}, true}, RuleCase{"key before the first frame", {{key, 0.0}}, false},
        RuleCase{"button", {{button, 3}}, false}, RuleCase{"quit", {{quit, 0.1}}, false},
        RuleCase{"other types", {{other, 1}, {other, 5}}, true},
        RuleCase{"motion in the grace time, however far",
                 {{motion(0, 0), 0.1}, {motion(900, 900), 0.6}},
                 true},
        RuleCase{"first motion after grace sets the anchor only",
                 {{motion(0, 0), 0.2}, {motion(800, 500), 0.7}},
                 true},
        RuleCase{"6 px on both axes", {{motion(100, 100), 1}, {motion(106, 94), 2}}, true},
        RuleCase{"7 px on x", {{motion(100, 100), 1}, {motion(107, 100), 2}}, false},
        RuleCase{"7 px on y", {{motion(100, 100), 1}, {motion(100, 93), 2}}, false},
        RuleCase{"slow drift adds up against the anchor",
                 {{motion(50, 50), 1},
                  {motion(52, 50), 2},
                  {motion(54, 50), 3},
                  {motion(56, 50), 4},
                  {motion(57, 50), 5}},
                 false},
        RuleCase{"anchor at the origin", {{motion(0, 0), 0.61}, {motion(7, 0), 0.7}}, false},
        RuleCase{"anchor at the origin within tolerance",
                 {{motion(0, 0), 0.61}, {motion(6, 6), 0.7}},
                 true},
        RuleCase{"stays ended", {{key, 1}, {motion(0, 0), 2}, {other, 3}}, false}),
    [](const auto& info) {
        // gtest names allow letters, digits and underscores only.
        std::string name = info.param.name;
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(Rule, AnchorIsSetOnceAndNeverMoves) {
    InputRule rule;
    rule.take(motion(10, 10), 0.6);
    // The grace time includes 0.6 itself, so this motion leaves no anchor and the next, just
    // later, sets it.
    EXPECT_FALSE(rule.anchor());
    rule.take(motion(20, 30), 0.6000001);
    ASSERT_TRUE(rule.anchor());
    EXPECT_EQ(*rule.anchor(), (std::pair{20, 30}));
    // Five pixels off on both axes is within the tolerance: the run goes on and the anchor stays
    // at (20, 30).
    rule.take(motion(25, 35), 1);
    EXPECT_EQ(*rule.anchor(), (std::pair{20, 30}));
    EXPECT_TRUE(rule.running());
}

// Milliseconds go in and seconds come out, at most 0.05. So 33 gives 0.033, 50 just reaches the
// cap, and a stall of 500 still advances the picture by only 0.05.
TEST(FrameStep, IsTheLimitersTimeCappedAtAFifthOfATenth) {
    EXPECT_DOUBLE_EQ(frame_step(33.0), 0.033);
    EXPECT_DOUBLE_EQ(frame_step(50.0), 0.05);
    EXPECT_DOUBLE_EQ(frame_step(500.0), 0.05);
    EXPECT_DOUBLE_EQ(frame_step(0.0), 0.0);
}

}  // namespace
}  // namespace morrowfen
