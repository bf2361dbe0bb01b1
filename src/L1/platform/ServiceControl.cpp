/*
 * Answers service queries and actions through standIn, which asks the test function when one is
 * set and otherwise returns the platform answer its caller passes, here false. That function is
 * shared by all ServiceControl objects and guarded by one mutex.
 */
#include "platform/ServiceControl.h"

#include <mutex>
#include <utility>

namespace platform {

namespace {
std::mutex standInMutex;
// Hands out a reference to the shared function, so callers must hold standInMutex while they use
// it.
std::function<bool(const QString&, const QString&)>& standInAnswer() {
    static std::function<bool(const QString&, const QString&)> answer;
    return answer;
}
}  // namespace

void ServiceControl::setStandInForTesting(
    std::function<bool(const QString& service, const QString& call)> answer) {
    const std::lock_guard<std::mutex> lock(standInMutex);
    standInAnswer() = std::move(answer);
}

bool ServiceControl::standIn(const char* call, bool platformAnswer) const {
    std::function<bool(const QString&, const QString&)> answer;
    {
        const std::lock_guard<std::mutex> lock(standInMutex);
        answer = standInAnswer();
    }
    return answer ? answer(serviceName_, QString::fromLatin1(call)) : platformAnswer;
}

/// The platform's handle of a service; there is nothing to keep here.
class ServiceControlPrivate {};

ServiceControl::ServiceControl(QString serviceName)
    : serviceName_(std::move(serviceName)), d_(std::make_shared<ServiceControlPrivate>()) {}

bool ServiceControl::start() {
    return standIn("start", false);
}

bool ServiceControl::stop() {
    return standIn("stop", false);
}

bool ServiceControl::restart() {
    return standIn("restart", false);
}

bool ServiceControl::setAutoStart() {
    return standIn("setAutoStart", false);
}

bool ServiceControl::isInstalled() const {
    return standIn("isInstalled", false);
}

bool ServiceControl::isRunning() const {
    return standIn("isRunning", false);
}

bool ServiceControl::isAutoStart() const {
    return standIn("isAutoStart", false);
}

}  // namespace platform
