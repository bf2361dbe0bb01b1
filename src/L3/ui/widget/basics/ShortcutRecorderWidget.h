#pragma once
// A one-line field that records a key chord by pressing it and shows it as
// text such as "SHIFT+CTRL+J": the held modifiers in the fixed order SHIFT,
// CTRL, ALT, META, each followed by "+", then the key as one character.
// Every key press is consumed; only Tab and Shift+Tab (handled by Qt before
// the field sees them) move the focus.

#include <QLineEdit>
#include <QString>

namespace ui {
namespace widget {

class ShortcutRecorderWidget : public QLineEdit {
    Q_OBJECT
public:
    /// `minimumModifiers`: how many of the four named modifiers a chord
    /// must hold to be recorded.
    ShortcutRecorderWidget(int minimumModifiers, QWidget* parent = nullptr);
    /// Shows `shortcut` and holds it, without a signal.
    ShortcutRecorderWidget(int minimumModifiers, const QString& shortcut,
                           QWidget* parent = nullptr);
    ~ShortcutRecorderWidget() override;

    /// Stores and shows the text, then emits shortcutSet with it.
    void setShortcut(const QString& shortcut);
    QString shortcut() const { return shortcut_; }

    /// The text of a chord: modifier names joined by "+", then "+" and the
    /// character of the key code taken to 16 bits.
    static QString chordText(Qt::KeyboardModifiers modifiers, int key);

signals:
    void shortcutSet(QString shortcut);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    int minimumModifiers_;
    QString shortcut_;
};

}  // namespace widget
}  // namespace ui
