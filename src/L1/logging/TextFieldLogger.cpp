#include "logging/TextFieldLogger.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTime>

#include "exception/Assert.h"
#include "logging/LogLevels.h"

namespace logging {
namespace pack {

TextFieldLogger::TextFieldLogger(QTextEdit* textField)
    : textField_(textField), ownerThread_(QThread::currentThread()) {
    exception::zavAssert(textField != nullptr, QStringLiteral(__FILE__), __LINE__,
                         QStringLiteral("Invalid text field passed to TextFieldLog"));
    // Every record stayed in the widget for the program's life, with its
    // layout: a plug-in logging 50,000 lines added 115 MB, and a session
    // of days grows without end. The oldest lines go first.
    textField->document()->setMaximumBlockCount(kKeptLines);
}

void TextFieldLogger::disable(bool disabled) {
    enabled_.store(!disabled);
}

void TextFieldLogger::log_(const QString& level, const QString& message, const QString& /*file*/,
                           int /*line*/) {
    if (!enabled_.load() || QThread::currentThread() != ownerThread_) {
        return;
    }
    // A failed check below logs at FATAL; should this logger stand under
    // FATAL too, that record must not come back in here.
    static thread_local bool inside = false;
    if (inside) {
        return;
    }
    inside = true;
    struct Reset {
        ~Reset() { inside = false; }
    } reset;
    exception::zavAssert(!textField_.isNull(), QStringLiteral(__FILE__), __LINE__,
                         QStringLiteral("Invalid text field used in TextFieldLog"));
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    const QString line = level == logging::logLevelInfo
                             ? QStringLiteral("%1  %2").arg(time, message)
                             : QStringLiteral("%1  -- %2 --: %3").arg(time, level, message);
    // A record quotes the farm's names and the plug-ins' words: a paragraph
    // of plain text (QTextEdit::append would guess rich text from them).
    QTextCursor end(textField_->document());
    end.movePosition(QTextCursor::End);
    if (!textField_->document()->isEmpty()) {
        end.insertBlock();
    }
    end.insertText(line);
    QScrollBar* const bar = textField_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

}  // namespace pack
}  // namespace logging
