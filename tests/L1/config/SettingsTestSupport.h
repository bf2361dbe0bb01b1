#pragma once

// Shared pieces of the settings tests: a private home and configuration
// folder for the whole binary (set before main, before Qt fixes its
// settings paths), a supervisor double, and a fixture that starts every
// test from fresh managers with an in-memory central store.

#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

#include "config/CentralizedConfig.h"
#include "config/ConfigManager.h"
#include "config/IPreferenceStore.h"
#include "config/ISupervisorAccess.h"
#include "config/InternalConfigManager.h"
#include "config/MemoryPreferenceStore.h"

namespace vntest {

/// The binary's private home; HOME and XDG_CONFIG_HOME point into it.
QString testHome();
/// Where the user's JSON settings file lives below the private home.
QString userSettingsFile();
/// Every file below the private home, relative to it.
QStringList filesBelowHome();

/// Counts the emissions of a setting's signal.
class SignalCount {
public:
    template <typename Sender, typename Signal>
    SignalCount(Sender* sender, Signal signal) {
        connection_ = QObject::connect(sender, signal, [this](auto&&...) { ++count_; });
    }
    ~SignalCount() { QObject::disconnect(connection_); }
    SignalCount(const SignalCount&) = delete;
    SignalCount& operator=(const SignalCount&) = delete;
    int count() const { return count_; }

private:
    QMetaObject::Connection connection_;
    int count_ = 0;
};

/// Answers for the farm. Thread-safe: the capability question runs on a
/// pool thread.
class FakeSupervisor : public config::ISupervisorAccess {
public:
    int timeout() const override { return timeout_.load(); }
    void setTimeout(int milliseconds) override {
        timeout_.store(milliseconds);
        ++timeoutSets;
    }
    bool supervisorConfig(QMap<QString, QString>& options, int callTimeoutMs) override {
        ++configCalls;
        lastCallTimeout.store(callTimeoutMs);
        timeoutDuringCall.store(timeout_.load());
        if (delayMs > 0) {
            sleepMs(delayMs);
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (!reachable) {
            return false;
        }
        options = configuration;
        return true;
    }
    bool isAdmin(const QString& user) override {
        ++adminCalls;
        std::lock_guard<std::mutex> lock(mutex);
        askedUser = user;
        return admin;
    }
    void setSupervisor(const QString& address) override {
        std::lock_guard<std::mutex> lock(mutex);
        supervisors.append(address);
    }

    static void sleepMs(int ms);

    std::mutex mutex;
    QMap<QString, QString> configuration;
    bool reachable = true;
    bool admin = false;
    int delayMs = 0;
    QString askedUser;
    QStringList supervisors;
    std::atomic<int> timeout_{30000};
    std::atomic<int> timeoutSets{0};
    std::atomic<int> configCalls{0};
    std::atomic<int> adminCalls{0};
    std::atomic<int> lastCallTimeout{-1};
    std::atomic<int> timeoutDuringCall{-1};
};

/// Fresh managers, a fresh central store and supervisor for every test; the
/// environment overrides used by the tests are cleared.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Parses a command line (program name first) into a fresh internal
    /// configuration.
    void startWith(const QStringList& arguments);
    /// The central store follows the supervisor's answer and reports
    /// database errors as the real one does.
    void wireStoreToSettings();
    /// Processes events long enough for the 100 ms linking step.
    void waitForLinking();

    std::shared_ptr<config::pack::MemoryPreferenceStore> store;
    std::shared_ptr<FakeSupervisor> supervisor;
};

}  // namespace vntest
