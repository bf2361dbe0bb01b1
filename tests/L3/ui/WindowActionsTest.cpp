// What the program's own list actions do to the real main window: the
// built-in entries reach its menus' registry, and the filters land in its
// job and worker lists.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTreeView>

#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "WindowTestSupport.h"
#include "plugin/IWindowActions.h"
#include "plugin/internal/MenuEntries.h"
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

// A right click on the job list reads its selection once for all of the
// menu's entries: every entry's rule read it anew, each reading the cost of
// the whole selection, and 100,000 selected jobs held the menu for seconds.
TEST_F(WindowActionsTest, AJobMenuReadsItsSelectionOnceForAllItsEntries) {
    auto manager = plugin::PluginManager::me();
    manager->addInternalPlugins();
    QList<QList<std::shared_ptr<type::VornJob>>> read;
    for (const QString& label : {QStringLiteral("First reader"), QStringLiteral("Second reader")}) {
        auto reader = plugin::internal::entry(label, "job", [](const QVariant&) {});
        reader->setUpdateEnabled([&read, manager](bool enabled) {
            read << manager->selection()->selectedJobs();
            return enabled;
        });
        manager->addInternalPlugin("Admin", reader);
    }
    auto& w = window();
    w.init();
    w.show();
    QTreeView* tree = w.mainJobDock()->treeView();
    ASSERT_TRUE(vntest::spinUntil([&] { return tree->model()->rowCount() > 1; }));
    tree->selectAll();
    const int selected = int(w.selectedJobs().size());
    ASSERT_GT(selected, 1);
    read.clear();
    emit tree->customContextMenuRequested(QPoint(5, 5));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.at(0).size(), selected);
    EXPECT_TRUE(read.at(0).isSharedWith(read.at(1))) << "the selection was built per entry";
    w.listDocks()->jobContextMenu()->hide();
    // Once the menu is built the selection is read anew.
    tree->clearSelection();
    EXPECT_TRUE(w.selectedJobs().isEmpty());
    plugin::PluginManager::reset();
}

}  // namespace
