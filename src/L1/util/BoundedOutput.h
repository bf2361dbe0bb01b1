#pragma once

// Output boxes that Python's printing fills (the console, a panel's output
// and error boxes) keep the last part of what was printed: a plug-in that
// prints without end would otherwise hold all of it, twice over in the
// text and its layout (a plug-in printing 100 MB three times took more than
// a gigabyte). The box says at its top that earlier output was dropped.

#include <QString>
#include <QTextCharFormat>

class QPlainTextEdit;

namespace util {

/// How many characters an output box keeps.
constexpr int kOutputBoxChars = 200000;

/// The first line of a box whose earlier output was dropped.
QString droppedOutputNote(int maxChars = kOutputBoxChars);

/// Adds `text` at the end of `edit` in `format` and keeps at most about
/// `maxChars` characters of output (beyond the note), the earliest dropped
/// first (whole lines where a line ends near the cut). The box's cursor is
/// left at the end.
void appendBoundedOutput(QPlainTextEdit& edit, const QString& text,
                         const QTextCharFormat& format = QTextCharFormat(),
                         int maxChars = kOutputBoxChars);

}  // namespace util
