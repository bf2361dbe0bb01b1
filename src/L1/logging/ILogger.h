#pragma once

#include <QString>

namespace logging {

/// Something that writes log records somewhere. The log manager hands each
/// record to the loggers registered for its level.
class ILogger {
public:
    virtual ~ILogger() = default;

    void log(const QString& level, const QString& message, const QString& file, int line) {
        log_(level, message, file, line);
    }

protected:
    virtual void log_(const QString& level, const QString& message, const QString& file,
                      int line) = 0;
};

}  // namespace logging
