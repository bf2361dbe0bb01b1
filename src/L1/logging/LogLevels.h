#pragma once

// The names of the log's standard levels. A record is logged at one of
// these (or at a level a program registers loggers for itself); the names
// are also the prefixes the standard-output loggers print.

#include <QString>

namespace logging {

inline const QString logLevelVerbose = QStringLiteral("VERBOSE");
inline const QString logLevelInfo = QStringLiteral("INFO");
inline const QString logLevelWarning = QStringLiteral("WARNING");
inline const QString logLevelError = QStringLiteral("ERROR");
inline const QString logLevelCritical = QStringLiteral("CRITICAL");
inline const QString logLevelFatal = QStringLiteral("FATAL");

}  // namespace logging
