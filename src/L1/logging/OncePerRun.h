#pragma once

// A warning about stored data that every reading of that data would give
// again (each list of a type and each reset read the same store rows): told
// the first time in the run, not again in the log and the Log pane.
//
//   if (logging::firstTimeInRun(text)) VN_LOG_WARNING(text);
//
// Any thread may call it.

#include <QString>

namespace logging {

/// True the first time `text` is asked about in this run, false after.
bool firstTimeInRun(const QString& text);

}  // namespace logging
