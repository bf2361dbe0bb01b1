/*
 * Checks the global hot key from shortcut text to toggle. Parsing is tested on its own; with X11,
 * real key presses are sent by xdotool to a private X server, where the hot key's thread grabs the
 * key and the toggle arrives in a target object on the test's thread. The suite shares one server
 * and the process-wide DISPLAY, so each test has to release its key and put back lock keys and
 * DISPLAY. A press counts only once the grab is in place, which is why tests register, wait for
 * the grab and then press.
 */
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <memory>

#include "EventLoopHelpers.h"
#include "PlatformTestEnvironment.h"
#include "ScreenNeeds.h"
#include "XvfbServer.h"
#include "platform/GlobalHotKeyThread.h"
#include "platform/GlobalShortcut.h"

// Xlib last: its macros clash with Qt names.
#include "platform/Xhk.h"

namespace {

using platform::GlobalHotKeyThread;

// Stands in for the main window: counts the toggles it is asked for.
class ToggleTarget : public QObject {
    Q_OBJECT
public:
    int toggles = 0;
    Qt::HANDLE lastThread = nullptr;
public slots:
    // A plain int is enough as counter because this runs on the thread that also reads it;
    // EachPressTogglesOnceOnTheGuiThread checks that through lastThread.
    void toggleMiniJobView() {
        lastThread = QThread::currentThreadId();
        ++toggles;
    }
};

// One row of the parse table. The keysym and modifiers are compared only when served is true.
struct ShortcutCase {
    const char* text;
    bool served;
    unsigned long keysym;
    unsigned int modifiers;
};

TEST(GlobalHotKeyParse, ShortcutTexts) {
    // The modifier bits are those of X: Shift 1, Control 4, Alt 8. CTRL+SHIFT+J thus gives 1 | 4 =
    // 5 with the key 'J'. Modifier words are found even when run together, as in SHIFTCTRLALT, but
    // at least one is needed.
    const ShortcutCase cases[] = {
        {"CTRL+SHIFT+J", true, 'J', 1u | 4u},
        {"ALT+SHIFT+5", true, '5', 1u | 8u},
        {"CTRL+F1", true, '1', 4u},      // the last character is the key
        {"CTRL+META+J", true, 'J', 4u},  // META is not a modifier here
        {"SHIFTCTRLALT+Z", true, 'Z', 1u | 4u | 8u},
        {"Ctrl+Shift+J", false, 0, 0},  // modifier words are capitals
        {"J", false, 0, 0},
        {"CTRL+j", false, 0, 0},  // lower-case key
        {"META+J", false, 0, 0},
        {"CTRL+SHIFT+", false, 0, 0},
        {"CTRL+SHIFT+\xc3\x84", false, 0, 0},  // not A-Z
        {"", false, 0, 0},
    };
    for (const ShortcutCase& c : cases) {
        unsigned long keysym = 0;
        unsigned int modifiers = 0;
        const bool served =
            GlobalHotKeyThread::parseShortcut(QString::fromUtf8(c.text), &keysym, &modifiers);
        EXPECT_EQ(served, c.served) << c.text;
        if (c.served) {
            EXPECT_EQ(keysym, c.keysym) << c.text;
            EXPECT_EQ(modifiers, c.modifiers) << c.text;
        }
    }
}

#ifdef VORNUI_HAVE_X11

// One X server for the suite; the hot key reaches it through DISPLAY.
class GlobalHotKeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        xdotool_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        server_ = std::make_unique<vntest::XvfbServer>();
        // A server that did not start is reported by SetUp, for each test, and DISPLAY is then
        // left alone.
        if (server_->ok()) {
            qputenv("DISPLAY", server_->display().toLocal8Bit());
        }
    }
    static void TearDownTestSuite() {
        // The hot key's thread is a client of this server, so it is ended before the server goes.
        platform::unregisterGlobalKeyboardShortcut(nullptr);
        server_.reset();
    }
    void SetUp() override {
        if (!server_->ok()) {
            VN_SCREEN_MISSING() << server_->reason().toStdString();
        }
        if (xdotool_.isEmpty()) {
            VN_SCREEN_MISSING() << "xdotool is not installed (scripts/setup installs it)";
        }
        // A second client beside the hot key's own connection, used to read the keyboard state and
        // to play another program.
        observer_ = XOpenDisplay(server_->display().toLocal8Bit().constData());
        ASSERT_NE(observer_, nullptr);
    }
    void TearDown() override {
        // target_ goes with the fixture, so the hot key must let go of it first. TearDown also
        // runs when SetUp gave up early, hence the null check on observer_ below.
        platform::unregisterGlobalKeyboardShortcut(nullptr);
        if (observer_ != nullptr) {
            // Leave the lock keys off for the next test.
            if (lockState() & numLockMask()) {
                key({"Num_Lock"});
            }
            if (lockState() & LockMask) {
                key({"Caps_Lock"});
            }
            XCloseDisplay(observer_);
        }
    }

    static GlobalHotKeyThread& hotKey() { return platform::ShortcutThread::thread(); }

    // Registers and waits until the key is grabbed.
    void registerAndWait(const QString& text) {
        // Registering returns before the key is grabbed, since the grab is made on the hot key's
        // thread; a press sent too early would be lost.
        platform::registerGlobalKeyboardShortcut(text, &target_);
        ASSERT_TRUE(vntest::spinUntil([] { return hotKey().isGrabbing(); }, 5000)) << "no grab";
    }

    void key(const QStringList& args) const {
        QStringList all{QStringLiteral("key")};
        all += args;
        // A failed ASSERT in a helper leaves the helper only; the test that called it goes on.
        ASSERT_EQ(server_->run(xdotool_, all), 0) << all.join(' ').toStdString();
    }
    void xdotool(const QStringList& args) const {
        ASSERT_EQ(server_->run(xdotool_, args), 0) << args.join(' ').toStdString();
    }

    // Waits for `expected` toggles, then a little longer to see no more.
    void expectToggles(int expected) {
        // The count is the total since the test began, so tests pass 1, 2, 3 for successive
        // presses. With 0 this wait ends at once and the 250 ms below are the whole check. A
        // time-out is not tested here because the comparison at the end shows it.
        vntest::spinUntil([&] { return target_.toggles >= expected; }, 3000);
        vntest::spinFor(250);
        EXPECT_EQ(target_.toggles, expected);
    }

    // The lock bits of the keyboard's state, as any client sees them.
    unsigned int lockState() const {
        Window root, child;
        int rx, ry, wx, wy;
        unsigned int mask = 0;
        // Only the mask is of interest; the other results are asked for because the call requires
        // somewhere to put them.
        XQueryPointer(observer_, DefaultRootWindow(observer_), &root, &child, &rx, &ry, &wx, &wy,
                      &mask);
        return mask;
    }
    unsigned int numLockMask() const {
        // Num Lock has no fixed modifier bit in X, unlike Caps Lock with LockMask, so it is looked
        // up. xhkClose must leave the lent connection open, as observer_ is used again afterwards.
        xhkConfig* config = xhkInit(observer_);
        const unsigned int mask = config->lockmasks.numlock;
        xhkClose(config);
        return mask;
    }

    static std::unique_ptr<vntest::XvfbServer> server_;
    static QString xdotool_;
    Display* observer_ = nullptr;
    ToggleTarget target_;
};

std::unique_ptr<vntest::XvfbServer> GlobalHotKeyTest::server_;
QString GlobalHotKeyTest::xdotool_;

TEST_F(GlobalHotKeyTest, EachPressTogglesOnceOnTheGuiThread) {
    registerAndWait(QStringLiteral("CTRL+SHIFT+J"));
    key({"ctrl+shift+j"});
    expectToggles(1);
    EXPECT_EQ(target_.lastThread, QThread::currentThreadId());
    key({"ctrl+shift+j"});
    expectToggles(2);
}

// X matches a key grab against the exact modifier state, lock keys included. With Caps Lock on
// (bit 2), Ctrl+Shift arrives as 7 instead of 5, so a grab for 5 alone would miss it. The three
// steps cover Num Lock, both locks and Caps Lock.
TEST_F(GlobalHotKeyTest, TogglesWithNumLockOrCapsLockOn) {
    registerAndWait(QStringLiteral("CTRL+SHIFT+J"));
    const unsigned int num = numLockMask();
    ASSERT_NE(num, 0u) << "the server's keyboard has no Num Lock modifier";

    key({"Num_Lock"});
    ASSERT_NE(lockState() & num, 0u) << "Num Lock did not turn on";
    key({"ctrl+shift+j"});
    expectToggles(1);

    key({"Caps_Lock"});  // both locks on
    ASSERT_NE(lockState() & LockMask, 0u) << "Caps Lock did not turn on";
    key({"ctrl+shift+j"});
    expectToggles(2);

    key({"Num_Lock"});  // Caps Lock alone
    ASSERT_EQ(lockState() & num, 0u);
    key({"ctrl+shift+j"});
    expectToggles(3);
}

TEST_F(GlobalHotKeyTest, HoldingTheKeyDownTogglesOnce) {
    // The hot key's own connection lets the server tell held keys apart, so
    // a late read of the events cannot split a repeat into release and press;
    // a connection lent by a caller keeps its setting.
    xhkConfig* own = xhkInit(nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->detectableRepeat);
    xhkClose(own);
    xhkConfig* lent = xhkInit(observer_);
    ASSERT_NE(lent, nullptr);
    EXPECT_FALSE(lent->detectableRepeat);
    xhkClose(lent);

    registerAndWait(QStringLiteral("CTRL+SHIFT+J"));
    xdotool({"keydown", "ctrl+shift+j"});
    // Longer than the server's auto-repeat delay, so repeats would arrive.
    vntest::spinFor(1200);
    xdotool({"keyup", "ctrl+shift+j"});
    expectToggles(1);
}

// The grab is for Ctrl+Shift exactly: one modifier more, one fewer or none must not match.
TEST_F(GlobalHotKeyTest, OtherModifiersDoNotToggle) {
    registerAndWait(QStringLiteral("CTRL+SHIFT+J"));
    key({"ctrl+shift+alt+j"});
    key({"ctrl+j"});
    key({"shift+j"});
    key({"j"});
    expectToggles(0);
}

TEST_F(GlobalHotKeyTest, UnregisteringReleasesTheKey) {
    registerAndWait(QStringLiteral("CTRL+SHIFT+J"));
    platform::unregisterGlobalKeyboardShortcut(&target_);
    // Checked without waiting: the thread must have ended by the time unregistering returns.
    EXPECT_FALSE(hotKey().isRunning());
    EXPECT_FALSE(hotKey().isGrabbing());
    key({"ctrl+shift+j"});
    expectToggles(0);

    // Another program can take the key now.
    xhkConfig* other = xhkInit(observer_);
    // X lets one client at a time grab a given key and modifier combination, so a successful bind
    // (0) from another connection proves the first grab is gone.
    EXPECT_EQ(xhkBindKey(
                  other, 0, 'J', ShiftMask | ControlMask, xhkKeyPress,
                  [](xhkEvent, void*, void*, void*) {}, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(xhkUnBindKey(other, 0, 'J', ShiftMask | ControlMask, xhkKeyPress), 0);
    xhkClose(other);
}

// The second registration has to replace the first: still one toggle for a press, not two and not
// none.
TEST_F(GlobalHotKeyTest, RegisteringTheSameTextTwiceLeavesOneWorkingKey) {
    registerAndWait(QStringLiteral("CTRL+SHIFT+J"));
    registerAndWait(QStringLiteral("CTRL+SHIFT+J"));
    key({"ctrl+shift+j"});
    expectToggles(1);
}

TEST_F(GlobalHotKeyTest, ANewTextReplacesTheOldKey) {
    registerAndWait(QStringLiteral("CTRL+SHIFT+J"));
    registerAndWait(QStringLiteral("ALT+SHIFT+5"));
    key({"ctrl+shift+j"});
    expectToggles(0);
    key({"alt+shift+5"});
    expectToggles(1);
}

TEST_F(GlobalHotKeyTest, OddTextsBindWhatTheirCharactersSay) {
    registerAndWait(QStringLiteral("CTRL+F1"));  // Ctrl with the key 1
    key({"ctrl+F1"});
    key({"ctrl+1"});
    // Two presses but one toggle: Ctrl+F1 does nothing, Ctrl+1 is the key that was bound.
    expectToggles(1);

    registerAndWait(QStringLiteral("CTRL+META+J"));  // META is ignored: Ctrl+J
    key({"ctrl+j"});
    expectToggles(2);
}

TEST_F(GlobalHotKeyTest, UnservableTextsEndTheThreadWithoutAKey) {
    for (const char* text : {"", "Ctrl+Shift+J", "J", "CTRL+j", "META+J"}) {
        platform::registerGlobalKeyboardShortcut(QString::fromLatin1(text), &target_);
        EXPECT_TRUE(hotKey().wait(5000)) << text;
        EXPECT_FALSE(hotKey().isGrabbing()) << text;
    }
    // The reverse case: a text that can be served, but no target to call.
    platform::registerGlobalKeyboardShortcut(QStringLiteral("CTRL+SHIFT+J"), nullptr);
    EXPECT_TRUE(hotKey().wait(5000));
    EXPECT_FALSE(hotKey().isGrabbing());
    key({"ctrl+shift+j"});
    expectToggles(0);
}

TEST_F(GlobalHotKeyTest, NoDisplayEndsTheThread) {
    // DISPLAY belongs to the whole process, so it is kept and put back for the tests that follow.
    // The checks in between are EXPECT, not ASSERT, so that a failure still reaches that line.
    const QByteArray display = qgetenv("DISPLAY");
    // No server listens on this display number.
    qputenv("DISPLAY", ":65000");
    GlobalHotKeyThread thread;
    thread.start(QStringLiteral("CTRL+SHIFT+J"), &target_);
    EXPECT_TRUE(thread.wait(5000));
    EXPECT_FALSE(thread.isGrabbing());
    qputenv("DISPLAY", display);
}

TEST_F(GlobalHotKeyTest, ALostServerEndsTheThreadNotTheProgram) {
    // A server of its own, because stopping the shared one would break the other tests. By default
    // Xlib exits the process when a connection is lost, so getting past the stop is itself part of
    // the check.
    vntest::XvfbServer lone;
    ASSERT_TRUE(lone.ok()) << lone.reason().toStdString();
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", lone.display().toLocal8Bit());
    GlobalHotKeyThread thread;
    thread.start(QStringLiteral("CTRL+SHIFT+J"), &target_);
    EXPECT_TRUE(vntest::spinUntil([&] { return thread.isGrabbing(); }, 5000));
    // Put back only after the wait for the grab, by which time the thread has opened its
    // connection to the lone server.
    qputenv("DISPLAY", display);
    lone.stop();
    EXPECT_TRUE(thread.wait(5000));
    EXPECT_FALSE(thread.isGrabbing());
}

TEST_F(GlobalHotKeyTest, AKeyHeldByAnotherProgramIsNotServed) {
    xhkConfig* other = xhkInit(observer_);
    ASSERT_EQ(xhkBindKey(
                  other, 0, 'J', ShiftMask | ControlMask, xhkKeyPress,
                  [](xhkEvent, void*, void*, void*) {}, nullptr, nullptr, nullptr),
              0);
    platform::registerGlobalKeyboardShortcut(QStringLiteral("CTRL+SHIFT+J"), &target_);
    // A fixed wait, as registerAndWait would wait for a grab that must not come.
    vntest::spinFor(300);
    EXPECT_TRUE(hotKey().isRunning());  // it goes on, without the key
    EXPECT_FALSE(hotKey().isGrabbing());
    platform::unregisterGlobalKeyboardShortcut(&target_);
    xhkClose(other);
}

#endif  // VORNUI_HAVE_X11

}  // namespace

#include "GlobalHotKeyTest.moc"
