#pragma once

// A count of seconds as the lists show durations (run times, estimates).

#include <QString>

namespace type {

/// "45s", "01:01", "01:01:01", "100:00:00".
QString prettyPrintSecondsAsTime(qint64 seconds);

/// The same for a count of seconds with a fraction, which is dropped; NaN
/// counts as 0 and values past the range of whole seconds are held to it.
QString wholeSecondsAsTime(double seconds);

}  // namespace type
