#pragma once
// Texts that come from the farm, a file or a plug-in may hold anything. A
// QLabel, a message box, a tool tip or a splash screen guesses rich text
// from a text's first tag (Qt::mightBeRichText) and then lays out its
// markup and loads the pictures it names: a worker named
// x<img src="/path/of/a/fifo"> would stop the GUI thread in open() for
// good, and one named <h1>...</h1> would speak in the program's own big
// type. These helpers show such texts as written.

#include <QMessageBox>
#include <QString>

class QLabel;
class QTextEdit;

namespace ui {

/// `text` in a form that shows as written where Qt guesses the format (tool
/// tips, a splash screen's message): the text itself when Qt takes it for
/// plain text anyway, else its escaped rich form (line breaks and runs of
/// blanks kept).
QString asWritten(const QString& text);

/// `text` escaped to stand inside the program's own markup, its line
/// breaks kept.
QString escapedForRichText(const QString& text);

/// Sets the box's text, informative text and detailed text, all shown as
/// written. Long texts wrap as a rich text would.
void setPlainTexts(QMessageBox& box, const QString& text, const QString& informative = QString(),
                   const QString& details = QString());

/// A modal message box as QMessageBox's static functions show one (the
/// button pressed; Cancel when it was closed otherwise), its text shown as
/// written.
QMessageBox::StandardButton showPlainMessage(
    QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

/// A label that shows `text` as written.
void setPlainLabelText(QLabel& label, const QString& text);

/// The same within a bound, for a text that may be of any length (a name
/// the farm gives): each line no wider than `maxWidth` pixels in the
/// label's font (a longer one is cut in its middle, "..."), at most
/// `maxLines` lines (the last shown says that more follow); a text cut so
/// is whole in the label's tool tip, also as written. A text that fits
/// shows whole and leaves no tool tip.
void setBoundedPlainLabelText(QLabel& label, const QString& text, int maxWidth, int maxLines = 4);

/// The same for a label whose layout gives it its width (a column's): each
/// line is also cut to the label's own width, again whenever that changes,
/// and the label may be made as narrow as its layout needs. A long text held
/// the label, and with it its column, at up to `maxWidth` pixels however
/// narrow the room, pushing what stands beside it out of its window.
void setFittedPlainLabelText(QLabel& label, const QString& text, int maxWidth, int maxLines = 4);

/// The most characters of one line that boundedLines() leaves whole.
constexpr int kShownLineChars = 8192;

/// The same for a message box's details, shown only when asked for: a
/// question naming thousands of workers keeps them all there.
constexpr int kShownDetailLineChars = 65536;

/// `text` with each line longer than `maxChars` characters cut in its
/// middle: its first and last characters either side of " \u2026 " and the
/// line's length in characters after it. Qt lays out and measures a line
/// whole each time a text pane or tool tip shows it, so one name of a
/// megabyte held the GUI thread for minutes; the farm may send any length.
QString boundedLines(const QString& text, int maxChars = kShownLineChars);

/// `text` for a menu entry's text, shown as written: in an entry a '&'
/// marks the next letter as its key and is not drawn (a layout named "R&D"
/// showed as "RD"), and a tab starts the entry's shortcut column.
QString asMenuText(const QString& text);

/// Adds `text` to the end of `edit` as a paragraph of its own, as written
/// (QTextEdit::append guesses rich text).
void appendPlainParagraph(QTextEdit& edit, const QString& text);

}  // namespace ui
