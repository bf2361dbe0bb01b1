#include "SettingsTestSupport.h"

#include <sys/stat.h>

#include <QDirIterator>
#include <QThread>
#include <cstdlib>
#include <string>

#include "EventLoopHelpers.h"

namespace vntest {

namespace {

// Made before main: Qt fixes the user's configuration folder of QSettings
// at its first use, so the variables must be in place before anything runs.
struct PrivateHome {
    PrivateHome() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vornui-settings-XXXXXX";
        if (char* made = mkdtemp(&pattern[0])) {
            path = QString::fromLocal8Bit(made);
        }
        const QByteArray home = path.toLocal8Bit();
        setenv("HOME", home.constData(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").constData(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").constData(), 1);
        const QByteArray runtime = home + "-runtime";
        mkdir(runtime.constData(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
        runtimePath = QString::fromLocal8Bit(runtime);
    }
    ~PrivateHome() {
        if (!path.isEmpty()) {
            QDir(path).removeRecursively();
            QDir(runtimePath).removeRecursively();
        }
    }
    QString path;
    QString runtimePath;
};

PrivateHome& privateHome() {
    static PrivateHome home;
    return home;
}

const bool homeReady = (privateHome(), true);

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
    ASSERT_TRUE(homeReady && !testHome().isEmpty());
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
    store->setEnabledCheck(
        [] { return config::InternalConfigManager::supportsCentralizedPreferences(); });
    store->setErrorHandler(
        [] { config::InternalConfigManager::overrideSupportsCentralizedPreferences(false); });
}

void SettingsTest::waitForLinking() {
    spinFor(150);
}

}  // namespace vntest
