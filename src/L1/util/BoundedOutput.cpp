#include "util/BoundedOutput.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <utility>

namespace util {

QString droppedOutputNote(int maxChars) {
    return QStringLiteral("[Earlier output was dropped: the last %1 characters are kept.]")
        .arg(maxChars);
}

void appendBoundedOutput(QPlainTextEdit& edit, const QString& text, const QTextCharFormat& format,
                         int maxChars) {
    maxChars = qMax(1, maxChars);
    QTextDocument* document = edit.document();
    // Each insertion kept for undoing would hold all that was ever printed.
    if (document->isUndoRedoEnabled()) {
        document->setUndoRedoEnabled(false);
    }
    const QString note = droppedOutputNote(maxChars);
    QTextCursor cursor(document);
    if (text.size() >= maxChars) {
        // One piece larger than the box: only its end is kept.
        document->clear();
        cursor = QTextCursor(document);
        cursor.insertText(note + QLatin1Char('\n'));
        cursor.insertText(text.right(maxChars), format);
    } else {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text, format);
        const bool noted = document->firstBlock().text() == note;
        const int start = noted ? note.size() + 1 : 0;
        const int held = document->characterCount() - start;
        // Cut a quarter more than needed at once, so that a stream of small
        // pieces does not shift the whole text at every one of them.
        const int slack = maxChars / 4;
        if (held > maxChars + slack) {
            int end = start + (held - maxChars);
            // Up to the end of that line, when it ends soon after.
            const QTextBlock block = document->findBlock(end);
            const int lineEnd = block.position() + block.length();
            if (block.isValid() && lineEnd - end <= slack && lineEnd < document->characterCount()) {
                end = lineEnd;
            }
            QTextCursor cut(document);
            cut.setPosition(start);
            cut.setPosition(end, QTextCursor::KeepAnchor);
            cut.removeSelectedText();
            if (!noted) {
                cut.setPosition(0);
                cut.insertText(note + QLatin1Char('\n'), QTextCharFormat());
            }
        }
    }
    QTextCursor end = edit.textCursor();
    end.movePosition(QTextCursor::End);
    edit.setTextCursor(end);
}

BatchedOutput::BatchedOutput(QPlainTextEdit* edit, int maxChars)
    : QObject(edit), edit_(edit), maxChars_(qMax(1, maxChars)) {}

void BatchedOutput::append(const QString& text, const QTextCharFormat& format) {
    if (text.isEmpty()) {
        return;
    }
    if (!waiting_.isEmpty() && waiting_.last().format == format) {
        waiting_.last().text += text;
    } else {
        waiting_.append(Piece{text, format});
    }
    waitingChars_ += text.size();
    if (waitingChars_ > 2 * maxChars_) {
        // Only the box's last part will be shown: the rest need not wait.
        dropEarliest(maxChars_);
    }
    if (!flushAsked_) {
        flushAsked_ = true;
        QTimer::singleShot(0, this, [this] { flush(); });
    }
}

void BatchedOutput::flush() {
    flushAsked_ = false;
    if (waiting_.isEmpty()) {
        return;
    }
    if (waitingChars_ >= maxChars_) {
        // A piece as large as the box would be cut anywhere, mid-line.
        dropEarliest(maxChars_ - 1);
    }
    const QVector<Piece> pieces = std::exchange(waiting_, {});
    waitingChars_ = 0;
    if (std::exchange(dropped_, false)) {
        // What the box showed is older than the part kept: the note, then
        // that part, with no older text before it that hides the gap.
        edit_->clear();
        appendBoundedOutput(*edit_, droppedOutputNote(maxChars_) + QLatin1Char('\n'),
                            QTextCharFormat(), maxChars_);
    }
    for (const Piece& piece : pieces) {
        appendBoundedOutput(*edit_, piece.text, piece.format, maxChars_);
    }
    edit_->verticalScrollBar()->setValue(edit_->verticalScrollBar()->maximum());
}

void BatchedOutput::dropEarliest(int keep) {
    int drop = waitingChars_ - keep;
    while (drop > 0 && !waiting_.isEmpty()) {
        Piece& first = waiting_.first();
        if (first.text.size() <= drop) {
            drop -= first.text.size();
            waitingChars_ -= first.text.size();
            waiting_.removeFirst();
            continue;
        }
        // Up to the end of that line, when it ends soon after, so that the
        // first line shown is whole.
        const int lineEnd = first.text.indexOf(QLatin1Char('\n'), drop);
        if (lineEnd >= 0 && lineEnd + 1 - drop <= maxChars_ / 4 &&
            lineEnd + 1 < first.text.size()) {
            drop = lineEnd + 1;
        }
        first.text.remove(0, drop);
        waitingChars_ -= drop;
        drop = 0;
    }
    dropped_ = true;
}

void BatchedOutput::clear() {
    waiting_.clear();
    waitingChars_ = 0;
    dropped_ = false;
    edit_->clear();
}

}  // namespace util
