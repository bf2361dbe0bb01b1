// What the program's own list actions do to the real main window: the
// built-in entries reach its menus' registry, and the filters land in its
// job and worker lists.
#include <gtest/gtest.h>

#include <QTreeView>

#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "WindowTestSupport.h"
#include "plugin/IWindowActions.h"
#include "ui/widget/lists/CustomModelViewDock.h"

namespace {

class WindowActionsTest : public WindowFarmTest {};

TEST_F(WindowActionsTest, TheWindowTakesTheActionsFiltersAndOffersTheEntries) {
    auto manager = plugin::PluginManager::me();
    // Start-up makes the built-in sets before the window exists.
    manager->addInternalPlugins();
    auto& w = window();
    w.init();
    EXPECT_EQ(manager->windowActions(), static_cast<plugin::IWindowActions*>(&w));
    EXPECT_TRUE(manager->pluginNames("menu", "job").contains("Remove"));
    EXPECT_TRUE(manager->pluginNames("menu", "host").contains("Ping"));
    EXPECT_TRUE(manager->pluginNames("menu", "instance").contains("Select worker"));

    w.setJobFilter("id:==1005");
    EXPECT_EQ(w.mainJobDock()->filterText(),
              ui::widget::CustomModelViewDock::normaliseFilterText("id:==1005"));
    w.setWorkerFilter("render02");
    EXPECT_EQ(w.mainWorkerDock()->filterText(),
              ui::widget::CustomModelViewDock::normaliseFilterText("render02"));
    // Nothing selected: no instance, so no worker is selected.
    EXPECT_TRUE(w.selectedInstanceHosts().isEmpty());
    EXPECT_TRUE(w.selectedRunningInstances().isEmpty());
    w.selectWorkerFromCurrentInstance();
    EXPECT_TRUE(w.selectedWorkerNames().isEmpty());
    plugin::PluginManager::reset();
}

TEST_F(WindowActionsTest, TheWindowSelectsAJobOrWorkerByValueAndLendsItsJobList) {
    auto& w = window();
    w.init();
    auto* jobs = w.mainJobDock();
    auto* workers = w.mainWorkerDock();
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return jobs->items().size() >= 5 && workers->items().size() >= 3; }, 15000));
    const int id = std::dynamic_pointer_cast<type::VornJob>(jobs->items().at(3)->element())->id;
    w.selectJob(id);
    EXPECT_EQ(w.selectedJobIds(), QList<int>{id});
    EXPECT_EQ(jobs->treeView()->currentIndex().data().toInt(), id);
    // A value no row holds selects nothing more.
    w.selectJob(99999999);
    EXPECT_EQ(w.selectedJobIds(), QList<int>{id});

    const QString name =
        std::dynamic_pointer_cast<type::VornWorker>(workers->items().at(2)->element())->name;
    w.selectWorker(name);
    EXPECT_EQ(w.selectedWorkerNames(), QStringList{name});
    w.selectWorker(QStringLiteral("no such worker"));
    EXPECT_EQ(w.selectedWorkerNames(), QStringList{name});
    // Scripts reach both by name.
    EXPECT_TRUE(QMetaObject::invokeMethod(&w, "selectWorker", Q_ARG(QString, name)));

    EXPECT_EQ(w.jobProxyModel(), jobs->treeView()->model());
    ASSERT_NE(w.jobProxyModel(), nullptr);

    // A linked dock shows the main job list's list.
    ui::widget::CustomModelViewDock other;
    w.linkJobDock(&other);
    EXPECT_EQ(other.name(), jobs->name());
    EXPECT_EQ(other.columns(), jobs->columns());
    w.linkJobDock(nullptr);
}

}  // namespace
