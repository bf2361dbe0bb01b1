#include "logging/StdoutLogger.h"

#include <QByteArray>
#include <cstdio>
#include <utility>

namespace logging {
namespace pack {

StdoutLogger::StdoutLogger(QString prefix) : prefix_(std::move(prefix)) {}

void StdoutLogger::log_(const QString& /*level*/, const QString& message, const QString& /*file*/,
                        int /*line*/) {
    // One write per record: stdio locks the stream per call, so lines of
    // two threads do not mix within a line.
    QByteArray line = prefix_.toUtf8();
    line += message.toUtf8();
    line += '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

}  // namespace pack
}  // namespace logging
