#pragma once

#include <QPointer>
#include <QString>
#include <atomic>

#include "logging/ILogger.h"

class QTextEdit;
class QThread;

namespace logging {
namespace pack {

/// Appends records to a text widget of the main window. Only records logged
/// on the thread that made the logger reach the widget; the others are
/// dropped, as widgets belong to their thread.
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
    // Guarded: a widget destroyed without disable() is detected instead of
    // being written through a dangling pointer.
    QPointer<QTextEdit> textField_;
    QThread* ownerThread_;
    std::atomic<bool> enabled_{true};
};

}  // namespace pack
}  // namespace logging
