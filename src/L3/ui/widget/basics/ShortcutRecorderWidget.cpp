/*
 * Turns key presses into a stored chord. A press that passes the checks in keyPressEvent() becomes
 * text in chordText() and goes to setShortcut(), which stores, shows and announces it. The stored
 * text is what counts: releasing the keys puts it back into the field.
 */
#include "ui/widget/basics/ShortcutRecorderWidget.h"

#include <QKeyEvent>
#include <QStringList>

namespace ui {
namespace widget {

namespace {

struct NamedModifier {
    Qt::KeyboardModifier flag;
    const char* name;
};

// The order of this table is the order of the names in a chord, whichever key was pressed first.
constexpr NamedModifier namedModifiers[] = {{Qt::ShiftModifier, "SHIFT"},
                                            {Qt::ControlModifier, "CTRL"},
                                            {Qt::AltModifier, "ALT"},
                                            {Qt::MetaModifier, "META"}};

QStringList modifierNames(Qt::KeyboardModifiers modifiers) {
    QStringList names;
    for (const NamedModifier& m : namedModifiers) {
        if (modifiers.testFlag(m.flag)) {
            names << QString::fromLatin1(m.name);
        }
    }
    return names;
}

}  // namespace

ShortcutRecorderWidget::ShortcutRecorderWidget(int minimumModifiers, QWidget* parent)
    : QLineEdit(parent), minimumModifiers_(minimumModifiers) {}

ShortcutRecorderWidget::ShortcutRecorderWidget(int minimumModifiers, const QString& shortcut,
                                               QWidget* parent)
    : QLineEdit(parent), minimumModifiers_(minimumModifiers), shortcut_(shortcut) {
    setText(shortcut);
}

ShortcutRecorderWidget::~ShortcutRecorderWidget() = default;

void ShortcutRecorderWidget::setShortcut(const QString& shortcut) {
    shortcut_ = shortcut;
    setText(shortcut);
    emit shortcutSet(shortcut);
}

QString ShortcutRecorderWidget::chordText(Qt::KeyboardModifiers modifiers, int key) {
    // Ctrl with key code 0x4A gives "CTRL+J".
    return modifierNames(modifiers).join(QLatin1Char('+')) + QLatin1Char('+') +
           QChar(static_cast<ushort>(key & 0xFFFF));
}

void ShortcutRecorderWidget::keyPressEvent(QKeyEvent* event) {
    // Consumed whatever happens: neither the field's editing nor the
    // dialog around it (Return, Escape) sees the press.
    event->accept();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Modifier keys pressed alone carry no text, and plain or shifted characters are ordinary
    // typing; none of these is a chord.
    if (event->text().isEmpty() || modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
        return;
    }
    // With a minimum of 2, Ctrl+J is ignored and Ctrl+Shift+J is recorded.
    if (modifierNames(modifiers).size() < minimumModifiers_) {
        return;
    }
    // Uses the key code because the event's text may be a control character while Ctrl is held.
    setShortcut(chordText(modifiers, event->key()));
}

void ShortcutRecorderWidget::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    // Waits until no modifier is held, so letting go of the letter first changes nothing.
    if (event->modifiers() == Qt::NoModifier) {
        setText(shortcut_);
    }
}

}  // namespace widget
}  // namespace ui
