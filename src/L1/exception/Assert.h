#pragma once

#include <QString>

namespace exception {

/// Where a failed assertion puts its lines on record (at FATAL). The log
/// installs itself here when it is linked in; until one is set, nothing is
/// recorded and the error is thrown all the same.
using FailureLog = void (*)(const QString& message, const QString& file, int line);
void setFailureLog(FailureLog log);

/// Returns true when the condition holds. Otherwise puts the place and the
/// message on record (FailureLog) and throws an AssertionFailureError whose message names
/// the place and whose further information is the message.
bool zavAssert(bool condition, const QString& file, int line, const QString& message);

/// Throws an InvariantFailureError naming the place and the message.
[[noreturn]] void failInvariant(const QString& message, const QString& file, int line);

}  // namespace exception

/// zavAssert with the calling source file and line.
#define VN_ASSERT(condition, message)                                                        \
    ::exception::zavAssert(static_cast<bool>(condition), QStringLiteral(__FILE__), __LINE__, \
                           (message))

/// failInvariant with the calling source file and line.
#define VN_FAIL_INVARIANT(message) \
    ::exception::failInvariant((message), QStringLiteral(__FILE__), __LINE__)
