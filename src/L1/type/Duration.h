#pragma once

// A count of seconds as the lists show durations (run times, estimates).

#include <QString>

namespace type {

/// "45s", "01:01", "01:01:01", "100:00:00".
QString prettyPrintSecondsAsTime(qint64 seconds);

}  // namespace type
