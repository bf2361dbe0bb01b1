#pragma once

// The administration panels' tests: a simulated farm whose worker names
// reach each worker's own address, the settings in a file of the private
// home, Python with the farm's module folder (vnUtils), the default log
// folder a folder of the test, and a small main window offering a worker
// selection. The farm makes this process's user an administrator unless
// the test says otherwise.

#include <QDir>
#include <QMainWindow>
#include <QStringList>
#include <memory>

#include "BuildPaths.h"
#include "ClientFarmFixture.h"
#include "PrivateHome.h"
#include "bridge/ISelectionSource.h"
#include "config/ConfigManager.h"
#include "config/FarmSupervisorAccess.h"
#include "config/ISupervisorAccess.h"
#include "config/InternalConfigManager.h"
#include "platform/ServiceControl.h"
#include "plugin/PluginManager.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"

namespace vntest {

/// A window whose worker selection the test sets.
class SelectionWindow : public QMainWindow, public plugin::ISelectionSource {
public:
    QStringList workers;

    QList<std::shared_ptr<type::VornJob>> selectedJobs() const override { return {}; }
    QList<int> selectedJobIds() const override { return {}; }
    QList<std::shared_ptr<type::VornWorker>> selectedWorkers() const override { return {}; }
    QStringList selectedWorkerNames() const override { return workers; }
    QStringList selectedFrameIds() const override { return {}; }
    QStringList selectedFrameStatusTexts() const override { return {}; }
    QStringList selectedInstanceIds(bool) const override { return {}; }
    QStringList selectedInstanceStatusTexts() const override { return {}; }
    void refreshFrames() override {}
    void refreshInstances() override {}
};

class AdminFarmTest : public ClientFarmTest {
protected:
    virtual bool administrator() const { return true; }

    void SetUp() override {
        ClientFarmTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        if (administrator()) {
            beAdmin();
        }
        resolveWorkersToFarm();
        const QString settings = vntest::privateHomePath() + QStringLiteral("/vornui.json");
        config::InternalConfigManager::setArguments(
            {QStringLiteral("vornui"), QStringLiteral("--config"), settings});
        config::setSupervisorAccess(std::make_shared<config::pack::FarmSupervisorAccess>());
        ::util::setPythonApplicationDirectory(vntest::qBuiltPath(VN_PYTHON_DIR));
        PythonQt::init();
        // The farm's module keeps the automatic starts asked of it for the
        // life of the interpreter, which outlives a test: each test starts
        // with none asked.
        ::util::getMainVornPythonContext().evalScript(
            QStringLiteral("import sys\n"
                           "_vnUtils = sys.modules.get('vnUtils')\n"
                           "if _vnUtils is not None:\n"
                           "    _vnUtils._services.clear()\n"
                           "    _vnUtils._startup_items.clear()\n"),
            Py_file_input);
        config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
        config::ConfigManager::init();
        config::ConfigManager::vornSpecificInit();
        logFolder_ = QString::fromStdString(folder()) + QStringLiteral("/logs");
        ASSERT_TRUE(QDir().mkpath(logFolder_));
        config::InternalConfigManager::setConfig(QStringLiteral("ZAV_VORN_DEFAULT_LOG_PATH"),
                                                 logFolder_);
        window_ = std::make_unique<SelectionWindow>();
        plugin::PluginManager::me()->setMainWindow(window_.get());
    }

    void TearDown() override {
        plugin::PluginManager::reset();
        window_.reset();
        platform::ServiceControl::setStandInForTesting(nullptr);
        config::setSupervisorAccess(nullptr);
        // The settings live for the process: a value a test set (the
        // supervisor's information, held in memory) stayed for the next.
        config::ConfigManager::resetForTesting();
        config::InternalConfigManager::resetForTesting();
        ClientFarmTest::TearDown();
    }

    SelectionWindow& window() { return *window_; }
    QString logFolder_;
    std::unique_ptr<SelectionWindow> window_;
};

}  // namespace vntest
