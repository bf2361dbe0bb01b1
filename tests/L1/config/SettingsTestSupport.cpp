/*
 * Gives each settings test a clean start and end. SetUp clears the environment overrides, resets
 * both managers, installs a new in-memory store and supervisor double, and empties the private
 * home; a test then calls startWith to feed a command line to the reset managers. The managers and
 * the installed store and supervisor outlive a single test, so TearDown lets pending events run
 * before it resets and uninstalls them.
 */
#include "SettingsTestSupport.h"

#include <sys/stat.h>

#include <QDirIterator>
#include <QThread>
#include <cstdlib>
#include <string>

#include "EventLoopHelpers.h"
#include "PrivateHome.h"

namespace vntest {

namespace {

// Only these names are unset around a test, so a test that sets another variable must add it here
// or the value reaches the tests after it.
const char* const overrides[] = {
    "VORNUI_UI_FONT_SIZE",     "VORNUI_UI_EXCLUDE_JOB_COLUMNS",  "VORNUI_VORN_IS_ADMIN",
    "VORNUI_UI_LOGFILE_COUNT", "VORNUI_VORN_SUPERVISOR_TIMEOUT", "VORNUI_TEST_SETTING"};

}  // namespace

QString testHome() {
    return privateHome().path;
}

QString userSettingsFile() {
    return testHome() + QStringLiteral("/config/Corvane/vornui.json");
}

QStringList filesBelowHome() {
    QStringList files;
    QDirIterator it(testHome(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(testHome()).relativeFilePath(it.next()));
    }
    return files;
}

void FakeSupervisor::sleepMs(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

void SettingsTest::SetUp() {
    ASSERT_TRUE(privateHomeReady && !testHome().isEmpty());
    for (const char* name : overrides) {
        qunsetenv(name);
    }
    config::InternalConfigManager::resetForTesting();
    config::ConfigManager::resetForTesting();
    config::pack::CentralizedConfig::setCacheTimeout(10000);
    store = std::make_shared<config::pack::MemoryPreferenceStore>();
    supervisor = std::make_shared<FakeSupervisor>();
    config::setPreferenceStore(store);
    config::setSupervisorAccess(supervisor);
    QDir(testHome()).removeRecursively();
    QDir().mkpath(testHome());
}

void SettingsTest::TearDown() {
    for (const char* name : overrides) {
        qunsetenv(name);
    }
    // The linking step of this test must not reach the next one.
    spinFor(120);
    config::ConfigManager::resetForTesting();
    config::InternalConfigManager::resetForTesting();
    config::setPreferenceStore(nullptr);
    config::setSupervisorAccess(nullptr);
}

void SettingsTest::startWith(const QStringList& arguments) {
    config::InternalConfigManager::resetForTesting();
    config::InternalConfigManager::setArguments(arguments);
    config::ConfigManager::resetForTesting();
}

void SettingsTest::wireStoreToSettings() {
    // The answer is looked up when the check is called, not at wiring, so it follows an override
    // made by the error handler below.
    store->setEnabledCheck(
        [] { return config::InternalConfigManager::supportsCentralizedPreferences(); });
    store->setErrorHandler(
        [] { config::InternalConfigManager::overrideSupportsCentralizedPreferences(false); });
}

void SettingsTest::waitForLinking() {
    // Leaves 50 ms of slack over the 100 ms step.
    spinFor(150);
}

}  // namespace vntest
