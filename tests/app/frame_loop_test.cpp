// The frame loop driven by presenters made of plain images: scenes built per output and size
// from the painting read once, whole first frames, and what ends a run.
#include "app/frame_loop.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/support/png.hpp"
#include "tests/support/process.hpp"

namespace morrowfen {
namespace {

using support::TempDir;

// A small painting written to a file, and a source that counts how often the file is read.
struct CountedPainting {
    TempDir dir;
    std::string path = dir / "plate.png";
    int reads = 0;

    CountedPainting() { support::write_png(path, 96, 54, support::PngKind::Rgb8); }
    PaintingSource::Reader reader() {
        return [this] {
            ++reads;
            const std::string bytes = support::read_file(path);
            return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        };
    }
    Image decoded() {
        PaintingSource again(reader(), "plate.png");
        return again.image();
    }
};

double fake_now = 0;
double fake_clock() {
    return fake_now;
}

bool whole(const std::vector<Rect>& rects, int w, int h) {
    return rects.size() == 1 && rects[0] == Rect{0, 0, w, h};
}

TEST(FrameLoop, FollowsFiftyResizesReadingThePaintingOnce) {
    CountedPainting file;
    PaintingSource painting(file.reader(), "plate.png");
    fake_now = 100;
    FrameLoop loop(painting, false, true, fake_clock);
    Image buffer;
    std::vector<OutputState> outputs(1);
    std::vector<std::pair<double, double>> since_last_resize;
    int w = 0, h = 0;
    for (int f = 0; f <= 70; ++f) {
        outputs[0].fresh = false;
        if (f <= 50) {
            // Sizes that grow, shrink and change shape.
            w = 40 + (f * 37) % 90;
            h = 24 + (f * 23) % 61;
            buffer = Image(w, h, false, 0xff123456u);
            outputs[0] = {7, w, h, view_of(buffer), true, true};
            since_last_resize.clear();
        }
        fake_now += 1.0 / 30;
        loop.wait();
        loop.sync(outputs);
        const std::vector<Rect> rects = loop.draw(0);
        if (f <= 50) {
            ASSERT_TRUE(whole(rects, w, h)) << "the first frame at " << w << "x" << h;
        }
        since_last_resize.push_back({loop.time(), loop.step()});
    }
    EXPECT_EQ(file.reads, 1);
    // The last frame is what a scene built at the final size draws for the same steps.
    Scene reference(file.decoded(), w, h);
    Image expected(w, h, false, 0);
    Screen screen(view_of(expected));
    for (auto [t, dt] : since_last_resize) {
        reference.step(screen, t, dt);
        screen.finish();
    }
    EXPECT_TRUE(buffer == expected);
    EXPECT_GT(since_last_resize.back().first, 2.0) << "the clock ran";
}

// Pixels that move from frame to frame without being fresh (rotating buffers, each made up to
// the picture by the presenter) are followed: each frame is drawn there, only where it
// changes, and equals the frame drawn whole.
TEST(FrameLoop, FollowsPixelsThatMoveWithoutDrawingThemWhole) {
    CountedPainting file;
    PaintingSource painting(file.reader(), "plate.png");
    fake_now = 0;
    FrameLoop loop(painting, false, true, fake_clock);
    constexpr int W = 320, H = 180;
    Image buffers[2] = {Image(W, H, false, 0), Image(W, H, false, 0)};
    Scene reference(file.decoded(), W, H);
    Image expected(W, H, false, 0);
    long damaged = 0;
    for (int f = 0; f < 60; ++f) {
        Image& next = buffers[f % 2];
        if (f > 0) next = buffers[(f + 1) % 2];  // made up to the picture
        const std::vector<OutputState> outputs{{4, W, H, view_of(next), f == 0, true}};
        fake_now += 1.0 / 30;
        loop.wait();
        loop.sync(outputs);
        const std::vector<Rect> rects = loop.draw(0);
        if (f > 0)
            for (const Rect& r : rects) damaged += long(r.w) * r.h;
        Screen whole(view_of(expected));
        reference.step(whole, loop.time(), loop.step());
        whole.finish();
        ASSERT_TRUE(next == expected) << "frame " << f;
    }
    EXPECT_LT(damaged, 59L * W * H / 2) << "moved pixels were drawn whole";
}

TEST(FrameLoop, OutputsComeAndGoEachWithItsOwnScene) {
    CountedPainting file;
    PaintingSource painting(file.reader(), "plate.png");
    fake_now = 0;
    FrameLoop loop(painting, true, true, fake_clock);
    Image a(64, 36, false), b(200, 120, false), c(64, 36, false);
    const OutputState first{1, 64, 36, view_of(a), true, true};
    const OutputState second{2, 200, 120, view_of(b), true, true};
    const OutputState third{3, 64, 36, view_of(c), true, true};
    auto frame = [&](std::vector<OutputState> outs) {
        fake_now += 1.0 / 30;
        loop.wait();
        loop.sync(outs);
        std::map<std::uint64_t, std::vector<Rect>> drawn;
        for (std::size_t i = 0; i < outs.size(); ++i) drawn[outs[i].key] = loop.draw(i);
        return drawn;
    };
    auto d = frame({first, second});
    EXPECT_TRUE(whole(d[1], 64, 36));
    EXPECT_TRUE(whole(d[2], 200, 120));
    // Each output shows the painting at its own size: a scene of that size draws the same.
    const Image painting_pixels = file.decoded();
    for (auto [img, w, h] : {std::tuple{&a, 64, 36}, std::tuple{&b, 200, 120}}) {
        Scene ref(painting_pixels, w, h);
        Image expected(w, h, false);
        Screen s(view_of(expected));
        ref.step(s, 0, 0);
        s.finish();
        EXPECT_TRUE(*img == expected) << w << "x" << h;
    }
    OutputState kept = second;
    kept.fresh = false;
    // The first output goes and a third, of the same size, comes: it gets a scene of its own,
    // while the second keeps its scene and its damage.
    for (int i = 0; i < 40; ++i) frame({kept});
    d = frame({kept, third});
    EXPECT_TRUE(whole(d[3], 64, 36));
    EXPECT_FALSE(whole(d[2], 200, 120));
    // Fresh pixels under a known key and size: drawn whole, without a new scene.
    Image moved(200, 120, false, 0);
    OutputState retargeted{2, 200, 120, view_of(moved), true, true};
    OutputState third_kept = third;
    third_kept.fresh = false;
    d = frame({third_kept, retargeted});
    EXPECT_TRUE(whole(d[2], 200, 120));
    EXPECT_EQ(file.reads, 2);  // this source once, and the reference
}

TEST(PaintingSource, CanvasesFollowTheSizesAskedForWhateverWasExpected) {
    CountedPainting file;
    const Image whole = file.decoded();
    // Expected right, expected wrong (the windows came out at other sizes), and not expected.
    const std::vector<std::pair<int, int>> asked{{64, 36}, {150, 40}};
    for (const auto& expected : std::vector<std::optional<std::vector<std::pair<int, int>>>>{
             asked, std::vector<std::pair<int, int>>{{64, 36}}, std::nullopt}) {
        file.reads = 0;
        PaintingSource painting(file.reader(), "plate.png");
        if (expected) painting.expect(*expected);
        for (int round = 0; round < 2; ++round) {
            const std::vector<Image> got = painting.canvases(asked);
            ASSERT_EQ(got.size(), asked.size());
            for (std::size_t i = 0; i < asked.size(); ++i) {
                const auto [w, h] = asked[i];
                EXPECT_TRUE(got[i] == StillPlate(whole, w, h).canvas())
                    << w << "x" << h << (expected ? ", expected " : ", unexpected ") << round;
            }
        }
        EXPECT_EQ(file.reads, 1);
    }
}

// A presenter of plain images that follows a script: what happens at which poll.
struct ScriptedPresenter {
    std::vector<Image> images;
    std::function<void(int poll, ScriptedPresenter&, std::vector<InputEvent>&)> script;
    int polls = 0, presents = 0, covers = 0;
    bool is_gone = false;
    bool presented_before_cover = false;

    void poll(std::vector<InputEvent>& input) {
        ++polls;
        if (script) script(polls, *this, input);
    }
    bool gone() const { return is_gone; }
    std::size_t outputs() const { return images.size(); }
    OutputState output(std::size_t i) {
        return {i + 1, images[i].width(), images[i].height(), view_of(images[i]), polls == 1, true};
    }
    void present(std::size_t, const std::vector<Rect>&) {
        presented_before_cover |= covers == 0;
        ++presents;
    }
    void cover() { ++covers; }
};

struct EndCase {
    const char* name;
    bool ends_on_input;
    InputEvent event;  // given at the third poll
    int last_poll;     // the poll after which the run ended
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class Ends : public ::testing::TestWithParam<EndCase> {};

TEST_P(Ends, ByInputOnlyWhereTheModeSaysSo) {
    const EndCase& c = GetParam();
    CountedPainting file;
    PaintingSource painting(file.reader(), "plate.png");
    ScriptedPresenter p;
    p.images.emplace_back(48, 27, false);
    p.script = [&](int poll, ScriptedPresenter& self, std::vector<InputEvent>& input) {
        if (poll == 3) input.push_back(c.event);
        if (poll == 8) self.is_gone = true;  // the daemon's window is destroyed
    };
    EXPECT_EQ(run_frames(p, painting, c.ends_on_input), 0);
    EXPECT_EQ(p.polls, c.last_poll);
    EXPECT_EQ(p.covers, 1);
    EXPECT_FALSE(p.presented_before_cover);
    // Gone: nothing is drawn after it. Input: the frame that took it is still shown.
    EXPECT_EQ(p.presents, c.last_poll == 8 ? 7 : 3);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Ends,
    ::testing::Values(
        EndCase{"standalone_key", true, {InputKind::Key}, 3},
        EndCase{"standalone_button", true, {InputKind::Button}, 3},
        EndCase{"standalone_motion_in_the_grace_time", true, {InputKind::Motion, 500, 500}, 8},
        EndCase{"embedded_key", false, {InputKind::Key}, 8},
        EndCase{"embedded_button", false, {InputKind::Button}, 8},
        EndCase{"embedded_close_request", false, {InputKind::Quit}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunFrames, AStopThrownFromLongWorkEndsTheRunWithStatusZero) {
    PaintingSource painting([]() -> std::vector<std::uint8_t> { throw StopRequested{}; },
                            "plate.png");
    ScriptedPresenter p;
    p.images.emplace_back(16, 9, false);
    EXPECT_EQ(run_frames(p, painting, true), 0);
    EXPECT_EQ(p.presents, 0);
}

TEST(RunFrames, AFailureToDecodeIsNotHidden) {
    PaintingSource painting(
        [] {
            const std::string text = "not a painting";
            return std::vector<std::uint8_t>(text.begin(), text.end());
        },
        "plate.png");
    ScriptedPresenter p;
    p.images.emplace_back(16, 9, false);
    try {
        run_frames(p, painting, true);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("plate.png"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace morrowfen
