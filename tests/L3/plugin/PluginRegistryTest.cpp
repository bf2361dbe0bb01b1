// The registry: lookups, enable lists, built-in sets, selection queries.
#include <gtest/gtest.h>

#include "PluginTestSupport.h"
#include "config/IPreferenceStore.h"
#include "config/MemoryPreferenceStore.h"
#include "exception/AssertionFailureError.h"
#include "plugin/PluginManager.h"
#include "plugin/pack/MenuFunctionPlugin.h"
#include "util/SystemUtil.h"

namespace {

using plugin::PluginManager;
using plugin::pack::MenuFunctionPlugin;

// Builds a menu plug-in around a C++ callable, so these tests need no Python file. Called as
// function("Kill", "job") it gives group "None" and a callable that does nothing; the group and
// the callable are set only where a test looks at them.
std::shared_ptr<MenuFunctionPlugin> function(const QString& name, const QString& context,
                                             const QString& group = QStringLiteral("None"),
                                             std::function<void(const QVariant&)> f = nullptr) {
    // An empty std::function throws when it is called, so a do-nothing lambda takes its place and
    // the plug-in holds something that can run.
    if (!f) {
        f = [](const QVariant&) {};
    }
    return std::make_shared<MenuFunctionPlugin>(f, name, context, group, nullptr);
}

// Turns a failed assertion into text that EXPECT_EQ can compare. When f returns normally, the
// fixed text at the end makes the comparison fail with a readable message. Exceptions of other
// types pass through to the test framework.
QString assertionText(const std::function<void()>& f) {
    try {
        f();
    } catch (const exception::AssertionFailureError& e) {
        return e.furtherInformation();
    }
    return QStringLiteral("<no assertion>");
}

class PluginRegistryTest : public plugintest::PluginTest {};

TEST_F(PluginRegistryTest, InitMakesTheMenuContextsAndEntersTheSets) {
    auto m = PluginManager::me();
    EXPECT_EQ(m->mainWindow(), nullptr);
    EXPECT_EQ(assertionText([&] { m->setMainWindow(nullptr); }), "The main window is invalid");
    // Filed before there is a window and before init(). The name list further down shows that
    // init() moves the waiting set into the registry.
    m->addInternalPlugin("Jobs", function("Kill", "job"));
    m->setMainWindow(window_.get());
    EXPECT_EQ(m->mainWindow(), window_.get());
    // FakeWindow is both a QMainWindow and a selection source, so the one setMainWindow() call
    // supplies both roles.
    EXPECT_EQ(m->selection(), window_.get());
    m->init();
    EXPECT_EQ(m->pluginTypes(), QStringList{"menu"});
    // Only "job" has received a plug-in, so init() must have made the other four contexts empty.
    // The expected order is alphabetical.
    EXPECT_EQ(m->pluginContexts("menu"),
              (QStringList{"frame", "host", "instance", "job", "runningInstance"}));
    EXPECT_EQ(m->pluginNames("menu", "job"), QStringList{"Kill"});
    // Listing names under an unknown context or type gives an empty list, whereas plugin() asserts
    // for the same kind of miss.
    EXPECT_TRUE(m->pluginNames("menu", "nothing").isEmpty());
    EXPECT_TRUE(m->pluginNames("panel", "job").isEmpty());
    EXPECT_TRUE(m->pluginContexts("panel").isEmpty());
}

TEST_F(PluginRegistryTest, LookupsAssertAndCreateNothing) {
    auto m = PluginManager::me();
    m->setMainWindow(window_.get());
    m->init();
    EXPECT_EQ(assertionText([&] { m->plugin("menu", "job", "Missing"); }),
              "Invalid plugin menu::job::Missing");
    // Asked again after the failed lookup, because a lookup that inserted a default entry would
    // leave "Missing" in this list.
    EXPECT_TRUE(m->pluginNames("menu", "job").isEmpty());
    EXPECT_EQ(assertionText([&] { m->plugin("menu", "nowhere", "x"); }),
              "No such context 'nowhere' in plugin type 'menu'");
    EXPECT_EQ(assertionText([&] { m->plugin("panel", "panel", "x"); }),
              "No such plugin type 'panel'");
    // The count is still the five contexts from init(), so asking for "nowhere" added no sixth.
    // The type list is checked in the same way for "panel".
    EXPECT_EQ(m->pluginContexts("menu").size(), 5);
    EXPECT_EQ(m->pluginTypes(), QStringList{"menu"});
    EXPECT_EQ(assertionText([&] { m->addInternalPlugin("x", nullptr); }),
              "Invalid internal plugin added to PluginManager");
}

TEST_F(PluginRegistryTest, SetsEnteredTwiceKeepOneEntryAndClearingReplacesThem) {
    auto m = PluginManager::me();
    m->setMainWindow(window_.get());
    auto a = function("Open in A", "job");
    auto b = function("Open in B", "job");
    m->addInternalPlugin("External Viewers", a);
    m->addInternalPlugin("External Viewers", b);
    m->init();
    // init() has already entered this set, so this is the second entry. Names must stay unique,
    // giving two entries and not four.
    m->initInternalPlugins("External Viewers");
    // A set name that was never filed is accepted quietly, both here and when clearing below.
    m->initInternalPlugins("Never filed");
    EXPECT_EQ(m->pluginNames("menu", "job"), (QStringList{"Open in A", "Open in B"}));
    // Compares addresses: the registry hands back the very object that was filed, not a copy.
    EXPECT_EQ(m->plugin("menu", "job", "Open in A").get(), a.get());

    // Clearing has to act in two places. The names leave the registry at once, and the set forgets
    // its old members, or "Open in A" would come back at the next initInternalPlugins().
    m->clearInternalPluginContext("External Viewers");
    m->clearInternalPluginContext("Never filed");
    EXPECT_TRUE(m->pluginNames("menu", "job").isEmpty());
    m->addInternalPlugin("External Viewers", function("Open in C", "job"));
    m->addInternalPlugin("External Viewers", function("Open in B", "job"));
    m->initInternalPlugins("External Viewers");
    EXPECT_EQ(m->pluginNames("menu", "job"), (QStringList{"Open in B", "Open in C"}));
    // The local b keeps the first plug-in alive, so its address cannot be reused and differing
    // pointers do prove that the entry was replaced.
    EXPECT_NE(m->plugin("menu", "job", "Open in B").get(), b.get());
}

TEST_F(PluginRegistryTest, EnableListsByContextKey) {
    auto store = std::make_shared<config::pack::MemoryPreferenceStore>();
    // The store is shared beyond this fixture, so the last line of the test takes it out again;
    // otherwise later tests would read these enable lists.
    config::setPreferenceStore(store);
    auto m = PluginManager::me();
    // No store answer (the key is not even defined): offered.
    EXPECT_TRUE(m->enabled("menu", "job", "Kill"));
    // The key carries the context name in capitals: "job" becomes JOB and "runningInstance"
    // becomes RUNNINGINSTANCE. No list is created for "host".
    for (const char* key : {"UI_ENABLED_JOB_PLUGINS", "UI_ENABLED_RUNNINGINSTANCE_PLUGINS"}) {
        store->createPreference(key, "", "map", 1, 0);
    }
    auto record =
        store->preferenceForUser("UI_ENABLED_JOB_PLUGINS", util::username(), QVariantMap());
    ASSERT_TRUE(record);
    EXPECT_TRUE(m->enabled("menu", "job", "Kill"));  // stored map lacks the name
    // Changing the record is not enough by itself. It gets a value, a level and a user name, and
    // is then handed back to the store, where enabled() finds it.
    record->setValue(QVariantMap{{"Kill", false}, {"Shove", true}});
    record->setLevel("User Defaults");
    record->setUsername(util::username());
    store->setValueForUserPreference(record);
    EXPECT_FALSE(m->enabled("menu", "job", "Kill"));
    EXPECT_TRUE(m->enabled("submission", "job", "Shove"));  // the type takes no part
    EXPECT_TRUE(m->enabled("menu", "host", "Kill"));        // another context's list
    auto running = store->preferenceForUser("UI_ENABLED_RUNNINGINSTANCE_PLUGINS", util::username(),
                                            QVariantMap());
    ASSERT_TRUE(running);
    running->setValue(QVariantMap{{"Kill", false}});
    running->setLevel("User Defaults");
    running->setUsername(util::username());
    store->setValueForUserPreference(running);
    EXPECT_FALSE(m->enabled("menu", "runningInstance", "Kill"));
    config::setPreferenceStore(nullptr);
}

TEST_F(PluginRegistryTest, SelectionQueriesAreDistinctAndSorted) {
    auto m = PluginManager::me();
    // Without a window there is no selection to ask, and the query must answer with an empty list.
    EXPECT_TRUE(m->selectedJobStatuses().isEmpty());  // no window yet
    m->setMainWindow(window_.get());
    EXPECT_TRUE(m->selectedJobStatuses().isEmpty());
    EXPECT_TRUE(m->selectedWorkerStatuses().isEmpty());
    // Even i gives "done" and odd i "running"; multiples of 3 belong to "ann", the rest to "bob".
    // That makes 150 jobs of each status, 100 for ann and 200 for bob, which must shrink to two
    // values per query.
    for (int i = 0; i < 300; ++i) {
        window_->selectJob(i, i % 2 ? "running" : "done", i % 3 ? "bob" : "ann");
    }
    // A null entry in the selection must be skipped by the status and owner queries, which read
    // the job records.
    window_->jobs.append(nullptr);
    window_->selectWorker("w1", "idle");
    window_->selectWorker("w2", "busy");
    window_->selectWorker("w3", "idle");
    // Frame and instance statuses arrive as plain texts with repeats, so the registry has to
    // remove duplicates and sort here too: running, complete, running becomes complete, running.
    window_->frameStatuses = QStringList{"running", "complete", "running"};
    window_->instanceStatuses = QStringList{"pending", "pending"};
    EXPECT_EQ(m->selectedJobStatuses(), (QStringList{"done", "running"}));
    EXPECT_EQ(m->selectedJobOwners(), (QStringList{"ann", "bob"}));
    EXPECT_EQ(m->selectedWorkerStatuses(), (QStringList{"busy", "idle"}));
    EXPECT_EQ(m->selectedFrameStatuses(), (QStringList{"complete", "running"}));
    EXPECT_EQ(m->selectedInstanceStatuses(), QStringList{"pending"});
}

TEST_F(PluginRegistryTest, FunctionPluginsAreValidMenuEntriesAndCopyWhole) {
    plugintest::useFakeFarm();
    int calls = 0;
    auto p = function("Select worker", "instance", "", [&](const QVariant&) { ++calls; });
    EXPECT_TRUE(p->valid());
    EXPECT_TRUE(p->enabled());
    EXPECT_EQ(p->type(), "menu");
    EXPECT_EQ(p->group(), "");
    EXPECT_EQ(p->text(), "Select worker");
    // The plug-in comes from a function and not from a file, so it has no path.
    EXPECT_TRUE(p->path().isEmpty());
    p->setPermission("kill");
    p->setStatuses({"running"});
    p->setFolderStructure({"Tools"});
    // The hook ignores its argument and answers false. The copy can therefore turn disabled only
    // if it received the hook and updateEnabled() called it.
    p->setUpdateEnabled([](bool) { return false; });
    MenuFunctionPlugin copy(*p);
    EXPECT_EQ(copy.permission(), "kill");
    EXPECT_EQ(copy.statuses(), QStringList{"running"});
    EXPECT_EQ(copy.folderStructure(), QStringList{"Tools"});
    EXPECT_EQ(copy.text(), "Select worker");
    copy.updateEnabled({}, {});
    EXPECT_FALSE(copy.enabled());  // the hook travelled too
    // No context object registered: the function runs and nothing else.
    copy.run(QVariantList{"1:2"});
    // The lambda holds calls by reference, so a run of the copy counts in the same variable as a
    // run of the original would.
    EXPECT_EQ(calls, 1);
}

}  // namespace
