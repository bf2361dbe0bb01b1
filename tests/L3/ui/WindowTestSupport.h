#pragma once

// A main window in-process (offscreen) against the simulated farm: the
// settings in a file of the test's private home, the application directory
// a folder of the test (plugins/themes filled by the test), the resources
// registered, Python started.

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QThreadPool>
#include <memory>

#include "ClientFarmFixture.h"
#include "PrivateHome.h"
#include "config/ConfigManager.h"
#include "config/FarmSupervisorAccess.h"
#include "config/ISupervisorAccess.h"
#include "config/InternalConfigManager.h"
#include "farmsim/proxy/FarmSimProxy.h"
#include "farmsim/proxy/FarmSimProxyRunner.h"
#include "plugin/PluginManager.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"
#include "ui/VornUIMainWindow.h"
#include "ui_VornUIMainWindow.h"

inline void vnInitResources() {
    Q_INIT_RESOURCE(resources);
}

class WindowFarmTest : public ClientFarmTest {
protected:
    // Extra command-line arguments (--nostate ...).
    virtual QStringList arguments() const { return {}; }
    // Whether the farm makes this process's user an administrator.
    virtual bool administrator() const { return false; }

    void SetUp() override {
        ClientFarmTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        if (administrator()) {
            beAdmin();
        }
        vnInitResources();
        // The farm's change feed on free ports of its own.
        FarmSimProxyOptions proxyOptions;
        proxyOptions.feedPort = 0;
        proxyOptions.catchUpPort = 0;
        proxyOptions.scanIntervalMs = 200;
        proxy_ = std::make_unique<FarmSimProxyRunner>(sim(), proxyOptions);
        std::string error;
        ASSERT_TRUE(proxy_->start(error)) << error;
        ui::util::setChangeFeedPorts(proxy_->feedPort(), proxy_->catchUpPort());
        // What the supervisor contact of start-up announces.
        config::InternalConfigManager::setSupervisorAddress(QStringLiteral("127.0.0.1"));
        appDir_ = QString::fromStdString(folder()) + QStringLiteral("/app");
        ASSERT_TRUE(QDir().mkpath(appDir_ + QStringLiteral("/plugins/themes")));
        // The test's own settings file: each test is the program's first
        // start, whatever the tests before it in this process saved.
        settingsFile_ = QString::fromStdString(folder()) + QStringLiteral("/vornui.json");
        QStringList args{QStringLiteral("vornui"), QStringLiteral("--config"), settingsFile_};
        args << arguments();
        config::InternalConfigManager::setArguments(args);
        config::setSupervisorAccess(std::make_shared<config::pack::FarmSupervisorAccess>());
        ::util::setPythonApplicationDirectory(appDir_);
        PythonQt::init();
        // No central store in these tests: local settings only.
        config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
        config::ConfigManager::init();
        config::ConfigManager::vornSpecificInit();
        followFarmInPython();
    }

    void TearDown() override {
        window_.reset();
        // The farm calls the window left on the global pool end against this
        // test's farm, before it stops: on a loaded machine one could still
        // be on its way, and the process-wide running-instance list would
        // have the next test's refresh join a call to a farm that is gone.
        QThreadPool::globalInstance()->waitForDone(60000);
        if (proxy_) {
            proxy_->stop();
        }
        config::setSupervisorAccess(nullptr);
        ClientFarmTest::TearDown();
    }

    // The farm's Python module keeps its settings for the life of the
    // process: a test before this one that loaded it and pointed it at its
    // own farm leaves it reading a settings file that is gone, and the job
    // details would then be asked of this machine's default supervisor port,
    // where another process's farm may listen. Once loaded, it follows the
    // farm of each test.
    void followFarmInPython() {
        PythonQtObjectPtr main = PythonQt::self()->getMainModule();
        main.addVariable(QStringLiteral("_vn_test_conf"), QString::fromStdString(confPath()));
        main.addVariable(QStringLiteral("_vn_test_dir"), QString::fromStdString(folder()));
        main.evalScript(QStringLiteral("import sys\n"
                                       "if 'vn' in sys.modules:\n"
                                       "    sys.modules['vn'].setconfig(_vn_test_conf)\n"
                                       "    sys.modules['vn'].settempdir(_vn_test_dir)\n"),
                        Py_file_input);
    }

    void writeTheme(const QString& relative, const QByteArray& text) {
        const QString path = appDir_ + QStringLiteral("/plugins/themes/") + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    ui::VornUIMainWindow& window() {
        if (!window_) {
            window_ = std::make_unique<ui::VornUIMainWindow>(nullptr);
        }
        return *window_;
    }
    void dropWindow() { window_.reset(); }
    QDockWidget* dock(const QString& name) { return window().findChild<QDockWidget*>(name); }

    QString appDir_;
    QString settingsFile_;
    std::unique_ptr<ui::VornUIMainWindow> window_;
    std::unique_ptr<FarmSimProxyRunner> proxy_;
};
