#include "util/BoundedOutput.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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

}  // namespace util
