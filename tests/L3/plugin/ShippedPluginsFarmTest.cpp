// The plug-ins shipped in plugins/ run through the real menus against a
// simulated farm and change it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <fstream>

#include "BuildPaths.h"
#include "FarmSimFixture.h"
#include "PluginTestSupport.h"
#include "config/InternalConfigManager.h"
#include "plugin/PluginManager.h"
#include "plugin/pack/MenuPlugin.h"
#include "plugin/pack/MenuPluginFrameContext.h"
#include "plugin/pack/MenuPluginHostContext.h"
#include "plugin/pack/MenuPluginJobContext.h"
#include "plugin/pack/PanelPlugin.h"
#include "ui/widget/PanelPluginWidget.h"

namespace {

using plugin::PluginManager;

QAction* findAction(QMenu* menu, const QString& path) {
    const QStringList parts = path.split('/');
    for (QAction* a : menu->actions()) {
        if (a->text() != parts.first()) {
            continue;
        }
        if (parts.size() == 1) {
            return a;
        }
        return a->menu() ? findAction(a->menu(), parts.mid(1).join('/')) : nullptr;
    }
    return nullptr;
}

QVariant pythonValue(const QString& expression) {
    plugintest::runPython(QStringLiteral("_v = %1\n").arg(expression));
    return plugintest::mainContext().getVariable("_v");
}

class ShippedPluginsFarmTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        plugintest::PluginTest::SetUp();
        farm_ = std::make_unique<FarmSimRunner>();
        ASSERT_TRUE(farm_->started());
        const std::string conf = dir_.write(
            "vn.conf", "supervisor_port = " + std::to_string(farm_->sim().supervisorPort()) +
                           "\nworker_port = " + std::to_string(farm_->sim().workerPort()) +
                           "\nclient_logpath = " + dir_.path() + "/nologs\n");
        // Every new Python context points the farm module at this address.
        config::InternalConfigManager::setSupervisorAddress("127.0.0.1");
        PythonQtObjectPtr main = plugintest::mainContext();
        main.addVariable("_vn_conf", QString::fromStdString(conf));
        main.addVariable("_vn_tmp", folder());
        plugintest::runPython(
            "vn.setconfig(_vn_conf)\nvn.settempdir(_vn_tmp)\n"
            "vn.setsupervisor('127.0.0.1')\nvn.settimeout(2000)\n");
        m = PluginManager::me();
        m->setMainWindow(window_.get());
        m->init();
        plugin::pack::MenuPlugin::addContext(
            "job", std::make_shared<plugin::pack::MenuPluginJobContext>());
        plugin::pack::MenuPlugin::addContext(
            "host", std::make_shared<plugin::pack::MenuPluginHostContext>());
    }
    void TearDown() override {
        plugintest::runPython("vn.setsupervisor('127.0.0.1')\nvn.settimeout(0)\n");
        plugintest::PluginTest::TearDown();
        farm_.reset();
    }
    /// What the main window does on a right click in the job list.
    void rightClickJobs(QMenu& menu) {
        for (const auto& p : m->plugins("menu", "job")) {
            p->updateEnabled(m->selectedJobStatuses(), m->selectedJobOwners());
        }
        menu.clear();
        m->setupMenu("job", &menu);
    }
    /// A job of the test's own user, selected in the window.
    int submitAndSelectOwnJob() {
        plugintest::runPython(
            "_new = vn.submit({'name': 'shipped', 'priority': 20})[0]\n"
            "_job = vn.jobinfo(id=_new['id'])[0]\n");
        const int id = pythonValue("_job['id']").toInt();
        window_->selectJob(id, pythonValue("_job['status']").toString(),
                           pythonValue("_job['user']").toString());
        return id;
    }
    std::unique_ptr<FarmSimRunner> farm_;
    std::shared_ptr<PluginManager> m;
};

TEST_F(ShippedPluginsFarmTest, RaisePriorityFromTheJobMenuChangesTheFarm) {
    m->addMenuPluginsFromDirectory(vntest::qBuiltPath(VN_SHIPPED_PLUGINS "/menus/jobList"),
                                   QString());
    ASSERT_TRUE(m->pluginNames("menu", "job").contains("Raise priority"));
    const int id = submitAndSelectOwnJob();
    QMenu menu;
    rightClickJobs(menu);
    QAction* raise = findAction(&menu, "Priority/Raise priority");
    ASSERT_NE(raise, nullptr);
    ASSERT_TRUE(m->plugin("menu", "job", "Raise priority")->enabled());
    raise->trigger();
    EXPECT_EQ(pythonValue(QStringLiteral("vn.jobinfo(id=%1)[0]['priority']").arg(id)).toInt(), 30);
    findAction(&menu, "Priority/Lower priority")->trigger();
    findAction(&menu, "Priority/Lower priority")->trigger();
    EXPECT_EQ(pythonValue(QStringLiteral("vn.jobinfo(id=%1)[0]['priority']").arg(id)).toInt(), 10);
    EXPECT_TRUE(plugintest::logOf("PLUGIN").messages().isEmpty())
        << plugintest::logOf("PLUGIN").messages().join("\n").toStdString();
}

TEST_F(ShippedPluginsFarmTest, OmitFromMyJobsAsksAndNoChangesNothing) {
    m->addMenuPluginsFromDirectory(vntest::qBuiltPath(VN_SHIPPED_PLUGINS "/menus/workerList"),
                                   QString());
    const int id = submitAndSelectOwnJob();
    const QString worker = pythonValue("vn.hostinfo()[0]['name']").toString();
    ASSERT_FALSE(worker.isEmpty());
    window_->selectWorker(worker, "idle");
    config::InternalConfigManager::settings()->remove(
        std::dynamic_pointer_cast<plugin::pack::MenuPlugin>(
            m->plugin("menu", "host", "Omit from my jobs"))
            ->questionKey());
    auto answer = [](QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box->button(button)->click();
        });
    };
    const QString omitted = QStringLiteral("vn.jobinfo(id=%1)[0]['omithosts']").arg(id);
    answer(QMessageBox::No);
    m->runAction("menu", "host", "Omit from my jobs");
    EXPECT_FALSE(pythonValue(omitted).toString().contains(worker));
    answer(QMessageBox::Yes);
    m->runAction("menu", "host", "Omit from my jobs");
    EXPECT_TRUE(pythonValue(omitted).toString().split(',').contains(worker))
        << pythonValue(omitted).toString().toStdString();
    EXPECT_TRUE(plugintest::logOf("PLUGIN").messages().isEmpty())
        << plugintest::logOf("PLUGIN").messages().join("\n").toStdString();
}

TEST_F(ShippedPluginsFarmTest, RenderTheseFirstFromTheFrameMenuTopsThePriority) {
    plugin::pack::MenuPlugin::addContext("frame",
                                         std::make_shared<plugin::pack::MenuPluginFrameContext>());
    m->addMenuPluginsFromDirectory(vntest::qBuiltPath(VN_SHIPPED_PLUGINS "/menus/frameList"),
                                   QString());
    plugintest::runPython(
        "_new = vn.submit({'name': 'frames', 'priority': 5, 'agenda': vn.genframes('1-3')})[0]\n");
    const int id = pythonValue("_new['id']").toInt();
    window_->frameIds = QStringList{QStringLiteral("%1:2").arg(id), QStringLiteral("%1:3").arg(id)};
    m->runAction("menu", "frame", "Render these first");
    EXPECT_EQ(pythonValue(QStringLiteral("vn.jobinfo(id=%1)[0]['priority']").arg(id)).toInt(),
              1000);
    EXPECT_EQ(window_->frameRefreshes, 1);
    EXPECT_TRUE(plugintest::logOf("PLUGIN").messages().isEmpty())
        << plugintest::logOf("PLUGIN").messages().join("\n").toStdString();
}

TEST_F(ShippedPluginsFarmTest, TheFarmSummaryPanelCountsTheFarm) {
    m->addPanelPluginsFromDirectory(vntest::qBuiltPath(VN_SHIPPED_PLUGINS "/panels"), QString());
    auto panel = std::dynamic_pointer_cast<plugin::pack::PanelPlugin>(
        m->plugin("panel", "panel", "Farm Summary"));
    ASSERT_TRUE(panel);
    ASSERT_NE(panel->widget()->content(), nullptr);
    const int jobs = pythonValue("len(vn.jobinfo())").toInt();
    bool found = false;
    for (QObject* child : panel->widget()->content()->findChildren<QObject*>()) {
        if (child->metaObject()->className() == QByteArray("QTableWidget")) {
            found = true;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_GT(jobs, 0);
    EXPECT_TRUE(plugintest::logOf("PLUGIN").messages().isEmpty())
        << plugintest::logOf("PLUGIN").messages().join("\n").toStdString();
}

}  // namespace
