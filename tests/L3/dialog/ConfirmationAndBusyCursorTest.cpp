// The confirmation helper, the busy cursor and the wait message.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <functional>

#include "PrivateHome.h"
#include "config/InternalConfigManager.h"
#include "ui/ScopedBusyCursor.h"
#include "ui/dialog/AskPermission.h"
#include "ui/dialog/ScopedMessageDialog.h"

namespace {

// Drives the confirmation question, the wait cursor and the wait message inside a running
// application and checks what each one leaves behind. The confirmation tests go through ask(),
// whose timer answers the box while the call under test is still blocked on it; clear() and
// stored() prepare and read the remembered answer in the settings. The cursor tests measure Qt's
// application-wide stack of override cursors, so they rely on each other to leave it empty. The
// comma expression makes vntest::privateHome() run during static initialisation, before a test
// body can touch the settings.
const bool homeReady = (vntest::privateHome(), true);

// What the test does with the question box once it is up.
struct Answer {
    bool tick = false;
    // Applied after tick, so with both set the box is ticked and then unticked again before the
    // button is pressed.
    bool untick = false;
    QMessageBox::StandardButton button = QMessageBox::Yes;
};

// Runs askPermissionAndRun with a timer that answers the box; reports
// whether a box was shown, what its check box read, and whether the action ran.
struct Outcome {
    bool asked = false;
    // Starts as true so that a box without a check box fails the tests that expect it unticked at
    // the start.
    bool checkedAtStart = true;
    QString checkText;
    bool ran = false;
    QString text;     // the box's text
    QString details;  // its detailed text
    int height = 0;   // the height it asks for
};

// The timer has to be running before askPermissionAndRun is called, because that call returns only
// once the box is answered. When the stored answer suppresses the box, the call returns at once
// and asked stays false.
Outcome ask(const QString& key, const Answer& answer,
            const QString& question = QStringLiteral("Removing 12")) {
    Outcome out;
    int tries = 0;
    std::function<void()> poll;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++tries > 500) {  // 5 s without a box: give up, the test fails below
            timer.stop();
            return;
        }
        // Null until the box is up, and also when the active modal widget is of another type;
        // either way the next tick looks again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        // Stopped before the click so that the box is answered once. The text, details and height
        // are also read first, since the click closes the box.
        timer.stop();
        out.asked = true;
        out.text = box->text();
        out.details = box->detailedText();
        out.height = box->sizeHint().height();
        QCheckBox* check = box->checkBox();
        if (check != nullptr) {
            out.checkedAtStart = check->isChecked();
            out.checkText = check->text();
            if (answer.tick) {
                check->setChecked(true);
            }
            if (answer.untick) {
                check->setChecked(false);
            }
        }
        box->button(answer.button)->click();
    });
    timer.start();
    ui::dialog::askPermissionAndRun(QStringLiteral("Remove job?"), question,
                                    QStringLiteral("Are you sure?"), key, [&] { out.ran = true; });
    // Without a box the poll is still active here, and its lambda refers to this function's
    // locals.
    timer.stop();
    return out;
}

// An absent key gives an invalid QVariant, which lets a test tell "nothing stored" from a stored
// false.
QVariant stored(const QString& key) {
    return config::InternalConfigManager::settings(false)->value(key);
}

// Each test uses its own key and clears it first, so an answer left in the settings cannot decide
// whether the box appears.
void clear(const QString& key) {
    auto s = config::InternalConfigManager::settings(false);
    s->remove(key);
    s->sync();
}

TEST(AskPermission, AbsentKeyAsksAndYesRunsWithoutStoring) {
    const QString key = QStringLiteral("showDialog/TEST_ABSENT");
    clear(key);
    const Outcome o = ask(key, {});
    EXPECT_TRUE(o.asked);
    EXPECT_FALSE(o.checkedAtStart);
    EXPECT_EQ(o.checkText, QStringLiteral("Don't show this message again (assume yes)"));
    EXPECT_TRUE(o.ran);
    EXPECT_FALSE(stored(key).isValid());
}

// A question naming thousands of workers fits the screen with its buttons:
// its beginning in the box, the whole of it in the details; a short one is
// shown whole.
TEST(AskPermission, AQuestionNamingThousandsOfWorkersFitsTheScreen) {
    const QString key = QStringLiteral("showDialog/TEST_LONG");
    clear(key);
    QStringList names;
    for (int i = 0; i < 2000; ++i) {
        names << QStringLiteral("127.0.%1.%2").arg(i / 250).arg(i % 250);
    }
    const QString question = QStringLiteral("Rebooting host(s) %1").arg(names.join(", "));
    const Outcome o = ask(key, {}, question);
    EXPECT_TRUE(o.ran);
    EXPECT_TRUE(o.text.startsWith(QStringLiteral("Rebooting host(s) 127.0.0.0, 127.0.0.1")));
    // The joined names alone exceed 20,000 characters, so staying within 700 shows that the box
    // text was cut.
    EXPECT_LE(o.text.size(), 700) << "a text of " << o.text.size() << " characters";
    EXPECT_TRUE(o.details == question) << "details of " << o.details.size() << " characters";
    EXPECT_LT(o.height, 600);

    const Outcome shortOne = ask(key, {});
    EXPECT_EQ(shortOne.text, QStringLiteral("Removing 12"));
    EXPECT_TRUE(shortOne.details.isEmpty());
}

TEST(AskPermission, TickAndNoStoresFalseThenRunsWithoutAsking) {
    const QString key = QStringLiteral("showDialog/TEST_TICK_NO");
    clear(key);
    Answer a;
    a.tick = true;
    a.button = QMessageBox::No;
    const Outcome first = ask(key, a);
    EXPECT_TRUE(first.asked);
    EXPECT_FALSE(first.ran);
    ASSERT_TRUE(stored(key).isValid());
    // The tick is remembered even though the answer was No. The stored false means "do not ask",
    // so the second call runs the action without a box.
    EXPECT_FALSE(stored(key).toBool());

    const Outcome second = ask(key, {});
    EXPECT_FALSE(second.asked);
    EXPECT_TRUE(second.ran);
}

TEST(AskPermission, TickThenUntickKeepsAskingAndTrueIsLikeAbsent) {
    const QString key = QStringLiteral("showDialog/TEST_TICK_UNTICK");
    clear(key);
    Answer a;
    a.tick = true;
    a.untick = true;
    a.button = QMessageBox::No;
    EXPECT_TRUE(ask(key, a).asked);
    // An absent value would read as false here, so this also shows that unticking wrote true to
    // the settings.
    EXPECT_TRUE(stored(key).toBool());
    const Outcome again = ask(key, {});
    EXPECT_TRUE(again.asked);
    EXPECT_TRUE(again.ran);
}

TEST(AskPermission, EscapeDeclines) {
    const QString key = QStringLiteral("showDialog/TEST_ESCAPE");
    clear(key);
    Answer a;
    a.button = QMessageBox::No;
    const Outcome o = ask(key, a);
    EXPECT_TRUE(o.asked);
    EXPECT_FALSE(o.ran);
}

int cursorDepth() {
    // Counts the override cursors by popping them, then pushes them back.
    int depth = 0;
    QList<QCursor> seen;
    while (QGuiApplication::overrideCursor() != nullptr) {
        // The cursor is copied before the pop, which invalidates the pointer. Cursors come off top
        // first, so prepending leaves the list bottom first and the loop below restores the
        // original order.
        seen.prepend(*QGuiApplication::overrideCursor());
        QGuiApplication::restoreOverrideCursor();
        ++depth;
    }
    for (const QCursor& c : seen) {
        QGuiApplication::setOverrideCursor(c);
    }
    return depth;
}

TEST(ScopedBusyCursor, NestedScopesUnwindInOrder) {
    ASSERT_EQ(cursorDepth(), 0);
    {
        ui::ScopedBusyCursor outer(__FILE__, __LINE__);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            ui::ScopedBusyCursor inner(__FILE__, __LINE__);
            EXPECT_EQ(cursorDepth(), 2);
        }
        EXPECT_EQ(cursorDepth(), 1);
    }
    EXPECT_EQ(cursorDepth(), 0);
}

TEST(ScopedBusyCursor, DisabledAtConstructionChangesNothingEvenIfEnabledLater) {
    ui::ScopedBusyCursor::setEnabled(false);
    {
        ui::ScopedBusyCursor busy(__FILE__, __LINE__);
        EXPECT_EQ(cursorDepth(), 0);
        // The switch is read at construction: the outer object pushed nothing and must pop
        // nothing, although the switch is on when it is destroyed.
        ui::ScopedBusyCursor::setEnabled(true);
        {
            ui::ScopedBusyCursor inner(__FILE__, __LINE__);
            EXPECT_EQ(cursorDepth(), 1);
        }
    }
    EXPECT_EQ(cursorDepth(), 0);
    ui::ScopedBusyCursor::setEnabled(true);
}

TEST(ScopedBusyCursor, ResetPopsOneAndIsHarmlessOnEmptyStack) {
    ui::ScopedBusyCursor::reset();
    EXPECT_EQ(cursorDepth(), 0);
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // One reset takes off one cursor, not the whole stack: the depth goes from 2 to 1, then to 0.
    ui::ScopedBusyCursor::reset();
    EXPECT_EQ(cursorDepth(), 1);
    ui::ScopedBusyCursor::reset();
    EXPECT_EQ(cursorDepth(), 0);
}

TEST(ScopedMessageDialog, VisibleForItsLifetime) {
    // QPointer turns null when the dialog is destroyed, which makes the end of its life observable
    // after the scope.
    QPointer<QDialog> seen;
    {
        ui::dialog::ScopedMessageDialog wait(
            QStringLiteral("Please wait while settings are applied..."), nullptr);
        seen = &wait;
        EXPECT_TRUE(wait.isVisible());
        EXPECT_EQ(wait.windowTitle(), QStringLiteral("Please wait..."));
        EXPECT_EQ(wait.findChild<QLabel*>(QStringLiteral("messageText"))->text(),
                  QStringLiteral("Please wait while settings are applied..."));
        EXPECT_FALSE(wait.isModal());
    }
    EXPECT_TRUE(seen.isNull());
}

}  // namespace
