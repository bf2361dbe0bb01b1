/*
 * Tests the X11 hot key functions: how keys and events are put into text, how bindings are made,
 * matched and removed, and what is printed on failure. The display tests share one Xvfb server,
 * but each opens its own connection and configuration. xdotool types the keys; the events wait on
 * the test's connection until pollFor() reads them, and the bound callback then counts them in the
 * Seen object given at binding. Lock keys are state of the shared server, so a test that switches
 * one on switches it off again. Without VORNUI_HAVE_X11 nothing here is compiled.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <memory>
#include <string>

#include "ScreenNeeds.h"
#include "XvfbServer.h"

#ifdef VORNUI_HAVE_X11

// Xlib last: its macros clash with Qt names.
#include "platform/Xhk.h"

namespace {

struct ModifierCase {
    unsigned int modifiers;
    const char* text;
};

TEST(XhkText, ModifierNames) {
    // Known bits are named from the lowest up, and whatever is left over follows as a single hex
    // number. For 0xFFFFFFFF the eight names account for 0xFF, which leaves 0xffffff00. No bits at
    // all give "0x0", not an empty text.
    const ModifierCase cases[] = {
        {0, "0x0"},
        {ShiftMask, "ShiftMask"},
        {ShiftMask | ControlMask, "ShiftMask | ControlMask"},
        {0x100, "0x100"},
        {LockMask | Mod1Mask | Mod5Mask | 0x8000, "LockMask | Mod1Mask | Mod5Mask | 0x8000"},
        {0xFF,
         "ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | "
         "Mod5Mask"},
        {0xFFFFFFFFu,
         "ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | "
         "Mod4Mask | Mod5Mask | 0xffffff00"},
    };
    for (const ModifierCase& c : cases) {
        EXPECT_STREQ(xhkModifiersToString(c.modifiers), c.text) << c.modifiers;
    }
}

TEST(XhkText, KeyNames) {
    EXPECT_STREQ(xhkKeySymToString('J'), "J");
    EXPECT_STREQ(xhkKeySymToString('5'), "5");
    EXPECT_STREQ(xhkKeySymToString(0x1fffffff), "0x1fffffff");  // no such symbol
    EXPECT_STREQ(xhkModsKeyToString(ShiftMask | ControlMask, 'J'), "ShiftMask | ControlMask + J");
    // Without modifiers the key stands alone, with neither "0x0" nor a plus sign before it.
    EXPECT_STREQ(xhkModsKeyToString(0, 'J'), "J");
}

TEST(XhkText, PrintedEvent) {
    xhkEvent event{};
    event.keysym = 'J';
    event.modifiers = ShiftMask | ControlMask;
    // Two bits in one event: the printed type has to name both.
    event.event = xhkKeyPress | xhkKeyRepeat;
    event.xkey.time = 42;
    testing::internal::CaptureStdout();
    xhkPrintEvent(event);
    // Flushed so that text still in the output buffer is part of the capture.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "xhkPrintEvent(): Event type: xhkKeyPress  xhkKeyRepeat, time: 42 ms\n"
              "                   mod: ShiftMask | ControlMask + key: 'J'\n");
}

// What the callbacks of a test saw.
struct Seen {
    int presses = 0;
    int releases = 0;
    int repeats = 0;
    // Collects the lock bits of all the events seen; a bit stays once any event carried it.
    unsigned int lockmods = 0;
};

// The callback for all bindings here. Its first user pointer must be a Seen whenever the key is
// really typed; tests that pass null there never type the key. The repeat bit is looked at first,
// so an event that is both a press and a repeat counts as a repeat only.
void record(xhkEvent event, void* seen, void*, void*) {
    auto* s = static_cast<Seen*>(seen);
    if (event.event & xhkKeyRepeat) {
        ++s->repeats;
    } else if (event.event & xhkKeyPress) {
        ++s->presses;
    } else if (event.event & xhkKeyRelease) {
        ++s->releases;
    }
    s->lockmods |= event.lockmods;
}

class XhkDisplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<vntest::XvfbServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (!server_->ok()) {
            VN_SCREEN_MISSING() << server_->reason().toStdString();
        }
        xdotool_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool_.isEmpty()) {
            VN_SCREEN_MISSING() << "xdotool is not installed (scripts/setup installs it)";
        }
        display_ = XOpenDisplay(server_->display().toLocal8Bit().constData());
        ASSERT_NE(display_, nullptr);
        config_ = xhkInit(display_);
        ASSERT_NE(config_, nullptr);
    }
    // Also runs when SetUp() gave up early, hence the null checks. The configuration is closed
    // before the connection it works on; the connection was opened by the fixture, so the fixture
    // closes it.
    void TearDown() override {
        if (config_ != nullptr) {
            xhkClose(config_);
        }
        if (display_ != nullptr) {
            XCloseDisplay(display_);  // drops every grab of this client
        }
    }
    // A failed assertion leaves only this helper; the calling test is marked as failed but goes
    // on.
    void xdotool(const QStringList& args) const {
        ASSERT_EQ(server_->run(xdotool_, args), 0) << args.join(' ').toStdString();
    }
    // Reads events for a while (no blocking wait, so the test is bounded).
    void pollFor(int ms) {
        // Keys may be typed before this is called: their events wait on the connection and are
        // handled by the first polls.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            xhkPollKeys(config_, 0);
            QThread::msleep(5);
        }
    }

    static std::unique_ptr<vntest::XvfbServer> server_;
    QString xdotool_;
    Display* display_ = nullptr;
    xhkConfig* config_ = nullptr;
};

std::unique_ptr<vntest::XvfbServer> XhkDisplayTest::server_;

TEST_F(XhkDisplayTest, LockMasksComeFromTheModifierMap) {
    EXPECT_EQ(config_->lockmasks.capslock, static_cast<unsigned int>(LockMask));
    // The connection was handed in by the fixture, so the configuration must not count it as its
    // own.
    EXPECT_FALSE(config_->ownDisplay);
    EXPECT_EQ(config_->repeatThreshold, 10u);
    // Xvfb's keyboard carries Num Lock on Mod2.
    EXPECT_EQ(config_->lockmasks.numlock, static_cast<unsigned int>(Mod2Mask));
}

TEST_F(XhkDisplayTest, PressAndReleaseReachTheirBindings) {
    Seen pressSeen, releaseSeen;
    ASSERT_EQ(
        xhkBindKey(config_, 0, 'K', ControlMask, xhkKeyPress, record, &pressSeen, nullptr, nullptr),
        0);
    // Same key, a mask of releases only: a binding of its own.
    ASSERT_EQ(xhkBindKey(config_, 0, 'K', ControlMask, xhkKeyRelease, record, &releaseSeen, nullptr,
                         nullptr),
              0);
    // The key goes up while Ctrl is still held: its release carries Ctrl.
    for (int i = 0; i < 2; ++i) {
        xdotool({"keydown", "ctrl", "keydown", "k", "keyup", "k", "keyup", "ctrl"});
    }
    // Released after Ctrl: the release no longer matches Ctrl+K.
    xdotool({"key", "ctrl+k"});
    pollFor(300);
    // Two rounds with the key let go first, plus one ctrl+k, make three presses. Only the two
    // rounds give a release that still carries Ctrl. Each binding sees just the kind of event in
    // its own mask.
    EXPECT_EQ(pressSeen.presses, 3);
    EXPECT_EQ(pressSeen.releases, 0);
    EXPECT_EQ(releaseSeen.presses, 0);
    EXPECT_EQ(releaseSeen.releases, 2);
}

TEST_F(XhkDisplayTest, LockBitsAreReportedButDoNotPreventAMatch) {
    Seen seen;
    ASSERT_EQ(
        xhkBindKey(config_, 0, 'K', ControlMask, xhkKeyPress, record, &seen, nullptr, nullptr), 0);
    xdotool({"key", "Num_Lock"});
    xdotool({"key", "ctrl+k"});
    // Switches Num Lock off again, since the next test uses the same server.
    xdotool({"key", "Num_Lock"});
    pollFor(300);
    EXPECT_EQ(seen.presses, 1);
    // Compared as a whole, so Num Lock has to be reported and no other lock bit may be.
    EXPECT_EQ(seen.lockmods, config_->lockmasks.numlock);
}

TEST_F(XhkDisplayTest, HeldKeyRepeatsAreMergedIntoRepeatedPresses) {
    Seen seen;
    ASSERT_EQ(xhkBindKey(config_, 0, 'K', ControlMask, xhkKeyPress | xhkKeyRepeat, record, &seen,
                         nullptr, nullptr),
              0);
    xdotool({"keydown", "ctrl+k"});
    // Polls while the key is still down, long enough for the server to begin repeating it.
    pollFor(1200);
    xdotool({"keyup", "ctrl+k"});
    pollFor(200);
    // However long the key is held, only the first event counts as a plain press; the later ones
    // carry the repeat bit.
    EXPECT_EQ(seen.presses, 1);
    EXPECT_EQ(seen.releases, 0);
    EXPECT_GT(seen.repeats, 0);  // the server repeats a held key
}

TEST_F(XhkDisplayTest, AModifierMaskWithALockBitNeverMatches) {
    Seen seen;
    // The grab itself covers Ctrl with any lock state; the match does not.
    ASSERT_EQ(xhkBindKey(config_, 0, 'L', ControlMask | LockMask, xhkKeyPress, record, &seen,
                         nullptr, nullptr),
              0);
    // Tried with Caps Lock on and then off: neither state may match, and the server is left with
    // the lock off.
    xdotool({"key", "Caps_Lock"});
    xdotool({"key", "ctrl+l"});
    xdotool({"key", "Caps_Lock"});
    xdotool({"key", "ctrl+l"});
    pollFor(300);
    EXPECT_EQ(seen.presses, 0);
}

TEST_F(XhkDisplayTest, AKeyGrabbedElsewhereFailsButIsRecorded) {
    // A second connection plays the other program; X grants a given key and modifier grab to one
    // client at a time.
    Display* otherDisplay = XOpenDisplay(server_->display().toLocal8Bit().constData());
    ASSERT_NE(otherDisplay, nullptr);
    xhkConfig* other = xhkInit(otherDisplay);
    ASSERT_EQ(xhkBindKey(other, 0, 'M', ShiftMask | ControlMask, xhkKeyPress, record, nullptr,
                         nullptr, nullptr),
              0);

    testing::internal::CaptureStderr();
    EXPECT_EQ(xhkBindKey(config_, 0, 'M', ShiftMask | ControlMask, xhkKeyPress, record, nullptr,
                         nullptr, nullptr),
              -1);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(message,
              "xhkBindKey(): Warning, unable to fully bind key..\n"
              "                ... already bound by another program?\n"
              "                mod: ShiftMask | ControlMask + key: 'M'\n");
    ASSERT_NE(config_->bindings, nullptr);  // recorded all the same
    EXPECT_EQ(config_->bindings->keysym, static_cast<KeySym>('M'));

    // Once the other program lets go, the key can be had.
    EXPECT_EQ(xhkUnBindKey(other, 0, 'M', ShiftMask | ControlMask, xhkKeyPress), 0);
    xhkClose(other);
    XCloseDisplay(otherDisplay);
    // The binding is already recorded from the failed try, yet binding again is what obtains the
    // grab, now that the other client has released it.
    EXPECT_EQ(xhkBindKey(config_, 0, 'M', ShiftMask | ControlMask, xhkKeyPress, record, nullptr,
                         nullptr, nullptr),
              0);
}

TEST_F(XhkDisplayTest, BindingAgainChangesTheBindingAndUnbindingRemovesIt) {
    Seen first, second;
    // An event mask of 0 stands for presses, and it is stored as xhkKeyPress.
    ASSERT_EQ(xhkBindKey(config_, 0, 'N', ControlMask, 0, record, &first, nullptr, nullptr), 0);
    EXPECT_EQ(config_->bindings->eventMask, static_cast<unsigned int>(xhkKeyPress));
    testing::internal::CaptureStderr();
    // Key, modifiers and stored mask are all the same as before, so the existing binding is
    // changed, with a warning. In PressAndReleaseReachTheirBindings a different mask gave a second
    // binding instead.
    ASSERT_EQ(
        xhkBindKey(config_, 0, 'N', ControlMask, xhkKeyPress, record, &second, nullptr, nullptr),
        0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "xhkBindKey(): Warning, changing existing binding\n"
              "                mod: ControlMask + key: 'N'\n");
    ASSERT_NE(config_->bindings, nullptr);
    EXPECT_EQ(config_->bindings->next, nullptr);  // still one binding
    xdotool({"key", "ctrl+n"});
    pollFor(300);
    // The callback data was replaced as well: the press is counted in `second` alone.
    EXPECT_EQ(first.presses, 0);
    EXPECT_EQ(second.presses, 1);

    EXPECT_EQ(xhkUnBindKey(config_, 0, 'N', ControlMask, xhkKeyPress), 0);
    EXPECT_EQ(config_->bindings, nullptr);
    xdotool({"key", "ctrl+n"});
    pollFor(300);
    // Still the one press from before; the key typed after unbinding reached no callback.
    EXPECT_EQ(second.presses, 1);

    testing::internal::CaptureStderr();
    // Removing a binding twice is an error with a message, not a silent success.
    EXPECT_EQ(xhkUnBindKey(config_, 0, 'N', ControlMask, xhkKeyPress), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "xhkUnBindKey(): Key binding not found\n"
              "                  mod: ControlMask + key: 'N'\n");
}

TEST_F(XhkDisplayTest, ASymbolWithoutKeyIsRefused) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(xhkBindKey(config_, 0, 0x1fffffff, ControlMask, xhkKeyPress, record, nullptr, nullptr,
                         nullptr),
              -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "xhkBindKey(): Error, unable to find keycode for keysym 0x1FFFFFFF\n");
    // Unlike a key held by another client, a symbol without a keycode leaves no binding behind.
    EXPECT_EQ(config_->bindings, nullptr);
}

TEST(XhkInit, NoDisplayGivesNull) {
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":65000");  // no server there
    testing::internal::CaptureStderr();
    // Given no connection, xhkInit() opens the display named by DISPLAY, which is why the variable
    // is changed around this call.
    EXPECT_EQ(xhkInit(nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "xhkInit(): Error, unable to open X display: :65000\n");
    qputenv("DISPLAY", display);
}

}  // namespace

#endif  // VORNUI_HAVE_X11
