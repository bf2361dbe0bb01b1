// What the program's own list actions do to the real main window: the
// built-in entries reach its menus' registry, and the filters land in its
// job and worker lists.
#include <gtest/gtest.h>

#include "WindowTestSupport.h"
// clang-format off
#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "plugin/IWindowActions.h"
#include "ui/widget/CustomModelViewDock.h"
// clang-format on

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

}  // namespace
