// The shortcut recorder: chords pressed with QTest key events, their
// order-insensitive text, the minimum of modifiers, and the keys it keeps
// from its line edit and from the dialog around it.
#include <gtest/gtest.h>

#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "QtPrinters.h"
#include "ui/widget/basics/ShortcutRecorderWidget.h"

namespace {

using ui::widget::ShortcutRecorderWidget;

/// Presses a key with the modifiers and the event text.
void press(QWidget* w, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &down);
}

TEST(ShortcutRecorder, ChordsAreRecordedInTheFixedModifierOrder) {
    struct Case {
        int minimum;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        const char* recorded;  // null: nothing recorded
    };
    const Case cases[] = {
        {2, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier, "\n", "SHIFT+CTRL+J"},
        {2, Qt::Key_J, Qt::ControlModifier, "\n", nullptr},
        {2, Qt::Key_K, Qt::AltModifier | Qt::MetaModifier, "k", "ALT+META+K"},
        {4, Qt::Key_1, Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier,
         "!", "SHIFT+CTRL+ALT+META+1"},
        {1, Qt::Key_J, Qt::ShiftModifier, "J", nullptr},  // Shift alone never
        {0, Qt::Key_J, Qt::ShiftModifier, "J", nullptr},
        {0, Qt::Key_J, Qt::NoModifier, "j", nullptr},
        {1, Qt::Key_F5, Qt::ControlModifier, "", nullptr},  // no event text
        {1, Qt::Key_5, Qt::KeypadModifier, "5", nullptr},
        {0, Qt::Key_5, Qt::KeypadModifier, "5", "+5"},
        {1, Qt::Key_5, Qt::KeypadModifier | Qt::ControlModifier, "5", "CTRL+5"},
        {1, Qt::Key_Z, Qt::ControlModifier, "\x1a", "CTRL+Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recorded ? c.recorded : "nothing");
        ShortcutRecorderWidget recorder(c.minimum, QStringLiteral("CTRL+SHIFT+J"));
        QSignalSpy set(&recorder, &ShortcutRecorderWidget::shortcutSet);
        press(&recorder, c.key, c.modifiers, QString::fromLatin1(c.text));
        if (c.recorded == nullptr) {
            EXPECT_EQ(set.count(), 0);
            EXPECT_EQ(recorder.shortcut(), QStringLiteral("CTRL+SHIFT+J"));
            EXPECT_EQ(recorder.text(),
                      QStringLiteral("CTRL+SHIFT+J"));  // typing never edits the field
            continue;
        }
        ASSERT_EQ(set.count(), 1);
        EXPECT_EQ(set.first().first().toString(), QString::fromLatin1(c.recorded));
        EXPECT_EQ(recorder.shortcut(), QString::fromLatin1(c.recorded));
        EXPECT_EQ(recorder.text(), QString::fromLatin1(c.recorded));
    }
}

TEST(ShortcutRecorder, SettingAndRecordingEmitEveryTimeAndReleaseShowsTheStoredChord) {
    ShortcutRecorderWidget empty(2);
    EXPECT_TRUE(empty.shortcut().isEmpty());
    EXPECT_TRUE(empty.text().isEmpty());

    ShortcutRecorderWidget recorder(2, QStringLiteral("CTRL+SHIFT+J"));
    QSignalSpy set(&recorder, &ShortcutRecorderWidget::shortcutSet);
    EXPECT_EQ(recorder.text(), QStringLiteral("CTRL+SHIFT+J"));
    EXPECT_EQ(set.count(), 0);  // the constructor's shortcut is not announced

    QTest::keyClick(&recorder, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&recorder, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(set.count(), 2);
    EXPECT_EQ(set.at(0).first().toString(), QStringLiteral("SHIFT+CTRL+J"));
    EXPECT_EQ(set.at(1).first().toString(), QStringLiteral("SHIFT+CTRL+J"));

    recorder.setShortcut(QStringLiteral("ALT+META+X"));
    ASSERT_EQ(set.count(), 3);
    EXPECT_EQ(set.last().first().toString(), QStringLiteral("ALT+META+X"));
    EXPECT_EQ(recorder.text(), QStringLiteral("ALT+META+X"));

    // The field shows something else until every key is let go.
    recorder.setText(QStringLiteral("typing"));
    QKeyEvent heldRelease(QEvent::KeyRelease, Qt::Key_J, Qt::ControlModifier);
    QApplication::sendEvent(&recorder, &heldRelease);
    EXPECT_EQ(recorder.text(), QStringLiteral("typing"));
    // The last modifier let go: the window system reports the state before
    // the release, which Qt's modifiers() turns into "none held".
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    ASSERT_EQ(release.modifiers(), Qt::NoModifier);
    QApplication::sendEvent(&recorder, &release);
    EXPECT_EQ(recorder.text(), QStringLiteral("ALT+META+X"));
    EXPECT_EQ(set.count(), 3);
}

TEST(ShortcutRecorder, ReturnAndEscapeNeverReachTheDialog) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* recorder = new ShortcutRecorderWidget(2, QStringLiteral("CTRL+SHIFT+J"), &dialog);
    layout->addWidget(recorder);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    recorder->setFocus();
    QSignalSpy finished(&dialog, &QDialog::finished);
    QTest::keyClick(recorder, Qt::Key_Return);
    QTest::keyClick(recorder, Qt::Key_Escape);
    QTest::keyClick(recorder, Qt::Key_Enter);
    QTest::keyClicks(recorder, "abc");
    QTest::keyClick(recorder, Qt::Key_Backspace);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(recorder->text(), QStringLiteral("CTRL+SHIFT+J"));
    // A chord through the focus: Ctrl+Alt+K at a minimum of 2.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_K,
                    Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(recorder->shortcut(), QStringLiteral("CTRL+ALT+K"));
}

}  // namespace
