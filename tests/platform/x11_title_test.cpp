// The window title on X11: WM_NAME in an encoding ICCCM defines, _NET_WM_NAME in UTF-8, read
// back with Xlib and found by xdotool, for a plain window and for the running saver.
#include "platform/x11_title.hpp"

#include <gtest/gtest.h>
#include <signal.h>

// After gtest: Xlib's macros (None, Bool) would break its declarations.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <clocale>
#include <memory>
#include <optional>
#include <thread>

#include "tests/support/process.hpp"
#include "tests/support/xserver.hpp"

namespace morrowfen {
namespace {

using support::Xvfb;

const std::string TITLE = "The Morrowfen \xe2\x80\x94 641 Software";

struct Property {
    std::string type;   // the type atom's name, "" when the property is absent
    std::string bytes;  // its value as stored
};

Property read_property(Display* dpy, ::Window w, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 4096, False, AnyPropertyType,
                       &type, &format, &n, &after, &data);
    Property p;
    if (type != None) {
        char* atom = XGetAtomName(dpy, type);
        p.type = atom;
        XFree(atom);
    }
    if (data) {
        p.bytes.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
    }
    return p;
}

// WM_NAME decoded the way a window manager that reads only WM_NAME would, into UTF-8.
std::string decoded_wm_name(Display* dpy, ::Window w) {
    XTextProperty prop{};
    if (!XGetWMName(dpy, w, &prop) || !prop.value) return "(none)";
    char** list = nullptr;
    int count = 0;
    std::string out = "(undecodable)";
    if (Xutf8TextPropertyToTextList(dpy, &prop, &list, &count) == Success && count <= 1)
        out = count == 1 ? list[0] : "";
    if (list) XFreeStringList(list);
    XFree(prop.value);
    return out;
}

struct Case {
    const char* name;
    std::string utf8;
    const char* wm_name_type;
    std::optional<std::string> wm_name_bytes;  // when the encoding is fixed byte for byte
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Title : public ::testing::TestWithParam<Case> {
  protected:
    static void SetUpTestSuite() {
        // The saver's run modes choose a UTF-8 character type when the locale has none.
        std::setlocale(LC_CTYPE, "C.UTF-8");
        x = std::make_unique<Xvfb>(320, 240);
    }
    static void TearDownTestSuite() { x.reset(); }
    static std::unique_ptr<Xvfb> x;
};
std::unique_ptr<Xvfb> Title::x;

TEST_P(Title, WmNameIsIcccmTextAndNetWmNameIsUtf8) {
    const Case& c = GetParam();
    const ::Window w = x->create_window(10, 10, 100, 80);
    set_x11_title(x->dpy(), w, c.utf8);
    XSync(x->dpy(), False);

    const Property wm_name = read_property(x->dpy(), w, "WM_NAME");
    EXPECT_EQ(wm_name.type, c.wm_name_type);
    if (c.wm_name_bytes) {
        EXPECT_EQ(wm_name.bytes, *c.wm_name_bytes);
    }
    EXPECT_EQ(decoded_wm_name(x->dpy(), w), c.utf8);

    const Property net = read_property(x->dpy(), w, "_NET_WM_NAME");
    EXPECT_EQ(net.type, "UTF8_STRING");
    EXPECT_EQ(net.bytes, c.utf8);
    x->destroy_window(w);
}

TEST_F(Title, ASecondTitleReplacesTheFirst) {
    const ::Window w = x->create_window(10, 10, 100, 80);
    set_x11_title(x->dpy(), w, TITLE);
    set_x11_title(x->dpy(), w, "Morrowfen");
    XSync(x->dpy(), False);
    EXPECT_EQ(read_property(x->dpy(), w, "WM_NAME").bytes, "Morrowfen");
    EXPECT_EQ(read_property(x->dpy(), w, "WM_NAME").type, "STRING");
    EXPECT_EQ(read_property(x->dpy(), w, "_NET_WM_NAME").bytes, "Morrowfen");
    x->destroy_window(w);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, Title,
    ::testing::Values(Case{"Ascii", "Morrowfen", "STRING", "Morrowfen"},
                      // Latin-1 fits STRING, one byte a character.
                      Case{"Latin1", "Caf\xc3\xa9 \xc2\xbb", "STRING", "Caf\xe9 \xbb"},
                      // The em dash is outside Latin-1: compound text, whose bytes Xlib chooses.
                      Case{"EmDash", TITLE, "COMPOUND_TEXT", std::nullopt},
                      Case{"Empty", "", "STRING", ""}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The saver's own window, as tools and window managers see it.
TEST(SaverTitle, XdotoolFindsTheWindowByNameAndItsPropertiesAreTyped) {
    Xvfb x(1280, 800);
    support::Child saver({support::program_path(), "--windowed"}, x.env());
    const auto win = x.wait_for_window(20);
    ASSERT_TRUE(win) << saver.err();
    // The title is set just after the window appears: poll for its final form.
    const double until = support::now_seconds() + 20;
    Property wm_name;
    while (support::now_seconds() < until) {
        wm_name = read_property(x.dpy(), win->id, "WM_NAME");
        if (wm_name.type == "COMPOUND_TEXT") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(wm_name.type, "COMPOUND_TEXT");
    EXPECT_EQ(decoded_wm_name(x.dpy(), win->id), TITLE);
    const Property net = read_property(x.dpy(), win->id, "_NET_WM_NAME");
    EXPECT_EQ(net.type, "UTF8_STRING");
    EXPECT_EQ(net.bytes, TITLE);

    const auto found =
        support::run({"/usr/bin/xdotool", "search", "--name", "Morrowfen"}, x.env(), 20);
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, std::to_string(win->id) + "\n");
    saver.signal(SIGTERM);
    const auto o = saver.wait(20);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->status, 0);
}

}  // namespace
}  // namespace morrowfen
