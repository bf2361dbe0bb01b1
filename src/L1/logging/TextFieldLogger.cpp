#include "logging/TextFieldLogger.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTime>
#include <utility>

#include "exception/Assert.h"
#include "logging/LogLevels.h"

namespace logging {
namespace pack {

TextFieldLogger::TextFieldLogger(QTextEdit* textField)
    : textField_(textField),
      ownerThread_(QThread::currentThread()),
      turn_(std::make_unique<QObject>()) {
    exception::zavAssert(textField != nullptr, QStringLiteral(__FILE__), __LINE__,
                         QStringLiteral("Invalid text field passed to TextFieldLog"));
    // Every record stayed in the widget for the program's life, with its
    // layout: a plug-in logging 50,000 lines added 115 MB, and a session
    // of days grows without end. The oldest lines go first.
    textField->document()->setMaximumBlockCount(kKeptLines);
    // A large insertion is laid out over later turns of the event loop, the
    // scroll bar's range growing as it goes: a view put at the end follows.
    QScrollBar* const bar = textField->verticalScrollBar();
    QObject::connect(bar, &QAbstractSlider::rangeChanged, turn_.get(),
                     [this, bar](int /*minimum*/, int maximum) {
                         if (followEnd_) {
                             bar->setValue(maximum);
                         }
                     });
    // Scrolled back by the user, the view stays where it was put.
    QObject::connect(bar, &QAbstractSlider::valueChanged, turn_.get(),
                     [this, bar](int value) { followEnd_ = value == bar->maximum(); });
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
    // Each insertion lays the widget's text out again: a plug-in logging
    // 50,000 lines held the window for minutes. The lines wait for the next
    // turn of the event loop and go in together; no more than the widget
    // keeps need wait.
    if (waiting_.size() == kKeptLines) {
        waiting_.removeFirst();
    }
    waiting_.append(line);
    if (!flushAsked_) {
        flushAsked_ = true;
        // Queued to an object of the logger's own: a logger gone before
        // that turn takes the call with it.
        QMetaObject::invokeMethod(
            turn_.get(), [this] { flush(); }, Qt::QueuedConnection);
    }
}

void TextFieldLogger::flush() {
    flushAsked_ = false;
    QStringList lines = std::exchange(waiting_, {});
    // Switched off, or its widget gone: what waited is dropped (the log
    // file has it).
    if (lines.isEmpty() || !enabled_.load() || textField_.isNull()) {
        return;
    }
    QTextDocument* const document = textField_->document();
    // A record quotes the farm's names and the plug-ins' words: paragraphs
    // of plain text (QTextEdit::append would guess rich text from them).
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    QString text = lines.join(QChar::ParagraphSeparator);
    if (!document->isEmpty()) {
        text.prepend(QChar::ParagraphSeparator);
    }
    end.insertText(text);
    QScrollBar* const bar = textField_->verticalScrollBar();
    followEnd_ = true;
    bar->setValue(bar->maximum());
}

}  // namespace pack
}  // namespace logging
