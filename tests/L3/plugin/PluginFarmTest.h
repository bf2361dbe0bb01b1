#pragma once

// Plug-ins run against a simulated farm: a farm on free ports, the farm
// module of the main Python context pointed at it, the plug-in manager
// made for the test's window with the job and worker menus' contexts.

#include <memory>
#include <string>

#include "FarmSimFixture.h"
#include "PluginTestSupport.h"
#include "config/InternalConfigManager.h"
#include "plugin/PluginManager.h"
#include "plugin/pack/MenuPlugin.h"
#include "plugin/pack/MenuPluginHostContext.h"
#include "plugin/pack/MenuPluginJobContext.h"

namespace plugintest {

class PluginFarmTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        farm_ = std::make_unique<FarmSimRunner>();
        ASSERT_TRUE(farm_->started());
        const std::string conf = dir_.write(
            "vn.conf", "supervisor_port = " + std::to_string(farm_->sim().supervisorPort()) +
                           "\nworker_port = " + std::to_string(farm_->sim().workerPort()) +
                           "\nclient_logpath = " + dir_.path() + "/nologs\n");
        // Every new Python context points the farm module at this address.
        config::InternalConfigManager::setSupervisorAddress("127.0.0.1");
        PythonQtObjectPtr main = mainContext();
        main.addVariable("_vn_conf", QString::fromStdString(conf));
        main.addVariable("_vn_tmp", folder());
        runPython(
            "vn.setconfig(_vn_conf)\nvn.settempdir(_vn_tmp)\n"
            "vn.setsupervisor('127.0.0.1')\nvn.settimeout(2000)\n");
        m = plugin::PluginManager::me();
        m->setMainWindow(window_.get());
        m->init();
        plugin::pack::MenuPlugin::addContext(
            "job", std::make_shared<plugin::pack::MenuPluginJobContext>());
        plugin::pack::MenuPlugin::addContext(
            "host", std::make_shared<plugin::pack::MenuPluginHostContext>());
    }
    void TearDown() override {
        runPython("vn.setsupervisor('127.0.0.1')\nvn.settimeout(0)\n");
        PluginTest::TearDown();
        farm_.reset();
    }

    std::unique_ptr<FarmSimRunner> farm_;
    std::shared_ptr<plugin::PluginManager> m;
};

}  // namespace plugintest
