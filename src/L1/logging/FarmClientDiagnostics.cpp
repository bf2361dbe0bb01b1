#include "logging/FarmClientDiagnostics.h"

#include "core/VnDiagnostics.h"
#include "logging/LogLevels.h"
#include "logging/LogManager.h"

namespace logging {

namespace {

const QString kSource = QStringLiteral("farmclient");

void toLog(VnDiagnostics::Channel channel, const std::string& text) {
    std::size_t length = text.size();
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) {
        --length;
    }
    const QString message = QString::fromUtf8(text.data(), static_cast<int>(length));
    // The library calls from any thread and is no place for an exception
    // of a logger to unwind through; a failing logger is on record already.
    try {
        LogManager::log(farmClientDiagnosticLevel(channel == VnDiagnostics::kDisplay, text),
                        message, kSource, 0);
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
