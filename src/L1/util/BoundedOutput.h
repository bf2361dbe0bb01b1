#pragma once

// Output boxes that Python's printing fills (the console, a panel's output
// and error boxes) keep the last part of what was printed: a plug-in that
// prints without end would otherwise hold all of it, twice over in the
// text and its layout (a plug-in printing 100 MB three times took more than
// a gigabyte). The box says at its top that earlier output was dropped.

#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <QVector>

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

/// Printed text on its way into an output box. Python writes a piece per
/// write, a print being two, and each insertion lays the box's text out
/// again: a plug-in printing 200,000 lines line by line spent more than 20 s
/// in the box, holding every other plug-in and panel off all that time. The
/// pieces wait for the next turn of the event loop (a watched Python run
/// turns it every tenth of a second) or for flush(), and go in together, in
/// one insertion per run of one format. Of what waits, no more than the box
/// keeps is held. Made as a child of the box, which it fills.
class BatchedOutput : public QObject {
public:
    explicit BatchedOutput(QPlainTextEdit* edit, int maxChars = kOutputBoxChars);

    void append(const QString& text, const QTextCharFormat& format = QTextCharFormat());
    /// Puts what waits into the box now.
    void flush();
    /// Drops what waits and empties the box.
    void clear();

private:
    /// Drops the earliest waiting text, keeping at most `keep` characters.
    void dropEarliest(int keep);

    struct Piece {
        QString text;
        QTextCharFormat format;
    };
    QPlainTextEdit* edit_;
    int maxChars_;
    QVector<Piece> waiting_;
    int waitingChars_ = 0;
    bool dropped_ = false;  ///< the earliest waiting text was dropped
    bool flushAsked_ = false;
};

}  // namespace util
