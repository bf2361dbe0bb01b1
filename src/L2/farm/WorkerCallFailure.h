#pragma once
// Why a call to a worker (a ping, its configuration) failed, in words for
// the window: a worker whose name does not resolve says so instead of
// passing for one that did not answer.
#include <QString>

namespace util {

/// This thread's last client error after a failed call to `host`:
/// "timeout" when the worker did not answer in time, "cannot resolve the
/// host name <host>" when its name has no address, else the client's own
/// text ("unable to connect to host", ...).
QString workerCallFailure(const QString& host);
/// Whether this thread's last client error says that `host` has no address.
bool workerNameUnresolved(const QString& host);

}  // namespace util
