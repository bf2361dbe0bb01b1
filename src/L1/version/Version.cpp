/*
 * Builds the program's version texts and adds what is known about the supervisor. The supervisor's
 * data sits in a replaceable store; buildVersionString reads it, resolves the address to a host
 * name and writes the result back to the same store. A static State holds the current store and
 * look-up function under one mutex, while the in-memory store guards its map with its own.
 */
#include "version/Version.h"

#include <QHostInfo>
#include <mutex>
#include <utility>

#include "config/Constants.h"
#include "logging/LongTaskRunner.h"
#include "util/DisplayText.h"

namespace version {

namespace {

constexpr unsigned long long lookupThresholdMs = 3000;
const QString keyHostname = QStringLiteral("hostname");
const QString keyReleaseString = QStringLiteral("releaseString");

class MemorySupervisorInformation : public ISupervisorInformation {
public:
    QVariantMap value() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return info_;
    }
    void setValueSilently(const QVariantMap& info) override {
        std::lock_guard<std::mutex> lock(mutex_);
        info_ = info;
    }

private:
    mutable std::mutex mutex_;
    QVariantMap info_;
};

// Given an IP address, QHostInfo does a reverse look-up, and it blocks until that ends.
QString systemLookup(const QString& address) {
    return QHostInfo::fromName(address).hostName();
}

struct State {
    std::mutex mutex;
    std::shared_ptr<ISupervisorInformation> store = std::make_shared<MemorySupervisorInformation>();
    util::HostLookup lookup = systemLookup;
};

State& state() {
    static State s;
    return s;
}

// Copies the function so that a slow look-up runs without the mutex, and setHostLookup need not
// wait for it.
util::HostLookup currentLookup() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().lookup;
}

}  // namespace

QString programVersion() {
    return QStringLiteral("%1-%2").arg(releaseString, buildNumber);
}

QString versionString() {
    return util::buildVersionString();
}

// Lists only the entries present, with the address as stored; no look-up happens here.
QList<QPair<QString, QString>> versionInformation() {
    const QVariantMap info = util::supervisorInformation()->value();
    QList<QPair<QString, QString>> pairs;
    if (info.contains(config::constants::supervisorAddress)) {
        pairs.append({QStringLiteral("Supervisor"),
                      ::util::cutLine(info.value(config::constants::supervisorAddress).toString(),
                                      kShownSupervisorChars)});
    }
    if (info.contains(config::constants::supervisorVersion)) {
        pairs.append({QStringLiteral("Supervisor Version"),
                      ::util::cutLine(info.value(config::constants::supervisorVersion).toString(),
                                      kShownSupervisorChars)});
    }
    return pairs;
}

namespace util {

// With no address stored, no look-up runs and the host stays empty. The combined arg() call fills
// its places in one pass, so a "%1" in the supervisor's version stays as it is.
QString buildVersionString() {
    const std::shared_ptr<ISupervisorInformation> store = supervisorInformation();
    QVariantMap info = store->value();
    const QString supervisorVersion = info.value(config::constants::supervisorVersion).toString();
    QString host;
    if (info.contains(config::constants::supervisorAddress)) {
        const QString address = info.value(config::constants::supervisorAddress).toString();
        const HostLookup lookup = currentLookup();
        QString found;
        // The look-up may block for seconds; the interface keeps running.
        logging::runLongTask(lookupThresholdMs, [&] { found = lookup(address); });
        host = found.isEmpty() ? address : found;
    }
    // The supervisor's word and the name it goes by, of any length: a
    // megabyte of them made a title the window manager and the error report
    // carried whole.
    const QString text =
        QStringLiteral("%1 [Supervisor %2: %3]")
            .arg(programVersion(), ::util::cutLine(supervisorVersion, kShownSupervisorChars),
                 ::util::cutLine(host, kShownSupervisorChars));
    // The store receives the full host; only the returned text is cut.
    info.insert(keyHostname, host);
    info.insert(keyReleaseString, releaseString);
    store->setValueSilently(info);
    return text;
}

// A null store installs a fresh, empty in-memory one, so supervisorInformation() never returns
// null.
void setSupervisorInformation(std::shared_ptr<ISupervisorInformation> store) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().store = store ? std::move(store) : std::make_shared<MemorySupervisorInformation>();
}

std::shared_ptr<ISupervisorInformation> supervisorInformation() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().store;
}

// An empty function restores systemLookup, so the look-up can be called without a check.
void setHostLookup(HostLookup lookup) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().lookup = lookup ? std::move(lookup) : HostLookup(systemLookup);
}

}  // namespace util
}  // namespace version
