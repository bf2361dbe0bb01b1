#pragma once

// The farm client library's own messages in the program's log: its errors
// and warnings at ERROR or WARNING (by the word they begin with; a text the
// library repeats is logged once and then counted, RepeatedFailureLog), the text
// of its display helpers at VERBOSE, each as one record whose source is the
// client library. The line end the library writes is dropped; the text is
// otherwise kept as it is (UTF-8).

#include <QString>
#include <string>

namespace logging {

/// From now on the client library's messages go to the log instead of the
/// standard streams. Called once at start-up, after the log is set up.
void routeFarmClientDiagnostics();

/// The library's messages back on the standard streams (tests, shut-down).
void unrouteFarmClientDiagnostics();

/// The level a message of the library is logged at: `display` for the
/// display helpers, else by the word it begins with.
QString farmClientDiagnosticLevel(bool display, const std::string& text);

}  // namespace logging
