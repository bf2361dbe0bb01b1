#pragma once

#include <QString>

#include "logging/ILogger.h"

namespace logging {
namespace pack {

/// Prints the prefix and the message as one line on standard output.
class StdoutLogger : public ILogger {
public:
    explicit StdoutLogger(QString prefix);

protected:
    void log_(const QString& level, const QString& message, const QString& file, int line) override;

private:
    QString prefix_;
};

}  // namespace pack
}  // namespace logging
