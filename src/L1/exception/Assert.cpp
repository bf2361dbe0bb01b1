#include "exception/Assert.h"

#include <atomic>

#include "exception/AssertionFailureError.h"
#include "exception/InvariantFailureError.h"

namespace exception {

namespace {
std::atomic<FailureLog> failureLog{nullptr};
}  // namespace

void setFailureLog(FailureLog log) {
    failureLog.store(log);
}

bool zavAssert(bool condition, const QString& file, int line, const QString& message) {
    if (condition) {
        return true;
    }
    const QString place =
        QStringLiteral("Assert failure at %1:%2").arg(file, QString::number(line));
    // Both lines go out before the throw so that the failure is on record
    // even when somebody swallows the error or the program dies on it.
    if (const FailureLog log = failureLog.load()) {
        log(place, file, line);
        log(QStringLiteral("    Further information: '%1'").arg(message), file, line);
    }
    AssertionFailureError error(place);
    error.setFurtherInformation(message);
    throw error;
}

void failInvariant(const QString& message, const QString& file, int line) {
    // One arg() call: a '%' in the file name must not be taken for a place
    // holder of the line or the message.
    throw InvariantFailureError(QStringLiteral("Invariant failure at:\n%1:%2\n\nError:  '%3'")
                                    .arg(file, QString::number(line), message));
}

}  // namespace exception
