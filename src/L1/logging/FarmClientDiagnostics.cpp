#include "logging/FarmClientDiagnostics.h"

#include <QHash>
#include <memory>
#include <mutex>

#include "core/VnDiagnostics.h"
#include "logging/LogLevels.h"
#include "logging/LogManager.h"
#include "logging/RepeatedFailureLog.h"

namespace logging {

namespace {

const QString kSource = QStringLiteral("farmclient");

// The library writes the same error for every call that fails the same way
// ("ERROR: unable to contact supervisor." for each request while the
// supervisor is down): each text is logged once, then counted.
class RepeatedMessages {
public:
    std::shared_ptr<RepeatedFailureLog> of(const QString& level, const QString& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (logs_.size() >= kMaxTexts) {
            logs_.clear();
        }
        auto& log = logs_[level + QLatin1Char('\n') + text];
        if (!log) {
            log = std::make_shared<RepeatedFailureLog>(level);
        }
        return log;
    }

private:
    static constexpr int kMaxTexts = 256;
    std::mutex mutex_;
    QHash<QString, std::shared_ptr<RepeatedFailureLog>> logs_;
};

RepeatedMessages& repeatedMessages() {
    static RepeatedMessages* messages = new RepeatedMessages();  // lives until exit
    return *messages;
}

void toLog(VnDiagnostics::Channel channel, const std::string& text) {
    std::size_t length = text.size();
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) {
        --length;
    }
    const QString message = QString::fromUtf8(text.data(), static_cast<int>(length));
    // The library calls from any thread and is no place for an exception
    // of a logger to unwind through; a failing logger is on record already.
    try {
        const bool display = channel == VnDiagnostics::kDisplay;
        const QString level = farmClientDiagnosticLevel(display, text);
        if (display) {
            LogManager::log(level, message, kSource, 0);
        } else {
            repeatedMessages().of(level, message)->failed(message, kSource, 0);
        }
    } catch (...) {
    }
}

}  // namespace

void routeFarmClientDiagnostics() {
    VnDiagnostics::setSink(&toLog);
}

void unrouteFarmClientDiagnostics() {
    VnDiagnostics::setSink(nullptr);
}

QString farmClientDiagnosticLevel(bool display, const std::string& text) {
    if (display) {
        return logging::logLevelVerbose;
    }
    return text.compare(0, 7, "WARNING") == 0 ? logging::logLevelWarning : logging::logLevelError;
}

}  // namespace logging
