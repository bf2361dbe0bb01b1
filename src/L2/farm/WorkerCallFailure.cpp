#include "farm/WorkerCallFailure.h"

#include "api/VnApi.h"
#include "core/VnError.h"
#include "farm/VnQt.h"

namespace util {

namespace {
// The client's codes: a connection whose name gave no address (32 on the
// way to a worker, 12 for a datagram), and a reply that did not come.
constexpr int kNoAddress = 32;
constexpr int kNotResolved = 12;
constexpr int kTimedOut = 15;
}  // namespace

namespace {
// A conversation that failed keeps its reason apart from the error replies
// of vnerror(): the one that tells, of the two.
const VnError& lastError() {
    const VnError& transport = vnlastfailure().error;
    return transport.integervalue() != VnError::kNone ? transport : vnerror();
}
}  // namespace

bool workerNameUnresolved(const QString& host) {
    const int code = lastError().integervalue();
    return (code == kNoAddress || code == kNotResolved) && !host.isEmpty();
}

QString workerCallFailure(const QString& host) {
    const VnError& error = lastError();
    const int code = error.integervalue();
    if (workerNameUnresolved(host)) {
        return QStringLiteral("cannot resolve the host name %1").arg(host);
    }
    if (code == kTimedOut || code == VnError::kNone) {
        return QStringLiteral("timeout");
    }
    const QString reason = farm::toQString(error.reason());
    return reason.isEmpty() ? QStringLiteral("timeout") : reason;
}

}  // namespace util
