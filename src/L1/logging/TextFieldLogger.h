#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

#include "logging/ILogger.h"

class QTextEdit;
class QThread;

namespace logging {
namespace pack {

/// Appends records to a text widget of the main window. Only records logged
/// on the thread that made the logger reach the widget; the others are
/// dropped, as widgets belong to their thread. The records of one turn of
/// the event loop go into the widget together, at the next turn.
class TextFieldLogger : public ILogger {
public:
    /// The newest records the widget keeps, a line each; the log file keeps
    /// them all.
    static constexpr int kKeptLines = 10000;

    explicit TextFieldLogger(QTextEdit* textField);

    /// disable(true) switches the logger off for good, before its widget goes.
    void disable(bool disabled);
    bool isEnabled() const { return enabled_.load(); }

protected:
    void log_(const QString& level, const QString& message, const QString& file, int line) override;

private:
    void flush();

    // Guarded: a widget destroyed without disable() is detected instead of
    // being written through a dangling pointer.
    QPointer<QTextEdit> textField_;
    QThread* ownerThread_;
    std::atomic<bool> enabled_{true};
    // The lines waiting for the widget, the newest kKeptLines of them. These
    // and the two below are touched on the logger's thread only.
    QStringList waiting_;
    bool flushAsked_ = false;
    // The view was put at the end and left there.
    bool followEnd_ = false;
    // The context of the queued turn and of the scroll bar's connections,
    // on the logger's thread: gone with the logger, so that neither reaches
    // a logger that is gone.
    std::unique_ptr<QObject> turn_;
};

}  // namespace pack
}  // namespace logging
