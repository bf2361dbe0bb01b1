// Context menus built from the registry, running an action, installers.
#include <gtest/gtest.h>

#include <QMenu>

#include "PluginTestSupport.h"
#include "exception/AssertionFailureError.h"
#include "plugin/PluginManager.h"
#include "plugin/pack/MenuFunctionPlugin.h"
#include "plugin/pack/MenuPluginInstanceContext.h"
#include "plugin/pack/MenuPluginJobContext.h"

namespace {

using plugin::PluginManager;
using plugin::pack::MenuFunctionPlugin;

/// The menu as text: entries by text, "-" for separators, sub-menus as
/// "Title[...]".
QString shape(const QMenu* menu) {
    // Recursion handles sub-menus, so a menu A holding p3 and a separator reads "A[p3 -]".
    QStringList parts;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            parts << QStringLiteral("-");
        } else if (a->menu()) {
            parts << a->text() + QLatin1Char('[') + shape(a->menu()) + QLatin1Char(']');
        } else {
            parts << a->text();
        }
    }
    return parts.join(QLatin1Char(' '));
}

// Tests fill the registry through add, build menus from it and read in runs which entry was run
// with which data, in order.
class PluginMenuTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        plugintest::PluginTest::SetUp();
        m = PluginManager::me();
        m->setMainWindow(window_.get());
        m->init();
    }
    std::shared_ptr<MenuFunctionPlugin> add(const QString& name, const QString& group,
                                            const QStringList& folders = {},
                                            const QString& context = QStringLiteral("job")) {
        // The callback writes into the fixture's runs, so a plug-in made here must not be run once
        // the fixture is gone.
        auto p = std::make_shared<MenuFunctionPlugin>(
            [this, name](const QVariant& data) {
                runs.append({name, data});
            },
            name, context, group, nullptr);
        p->setFolderStructure(folders);
        // The registry shares ownership with the returned pointer, and the null parent above keeps
        // QObject ownership out of it. A name added twice in one context replaces the earlier
        // entry.
        m->plugins("menu", context).insert(name, p);
        return p;
    }
    std::shared_ptr<PluginManager> m;
    QList<QPair<QString, QVariant>> runs;
};

TEST_F(PluginMenuTest, GroupsInCodeOrderEachClosedBySeparator) {
    add("b", "None");
    add("a", "None");
    add("c", "");
    add("Z", "Zeta");
    add("y", "alpha");  // lower case sorts after upper case
    QMenu menu;
    m->setupMenu("job", &menu);
    // The empty group name sorts first, then None, Zeta and alpha. Within None, a precedes b
    // although b was added first.
    EXPECT_EQ(shape(&menu), "c - a b - Z - y -");
    // Not cleared first: a second build appends its separators (an action
    // a menu holds already only moves to the end).
    m->setupMenu("job", &menu);
    // The four separators of the first build stay in front while the entries move behind them,
    // each group followed by a new separator.
    EXPECT_EQ(shape(&menu), "- - - - c - a b - Z - y -");
}

TEST_F(PluginMenuTest, FolderStructuresBecomeSharedNestedSubMenus) {
    add("p1", "None", {"A", "B"});
    add("p2", "None", {"A", "C"});
    add("p3", "None", {"A"});
    add("top", "Other");
    QMenu menu;
    m->setupMenu("job", &menu);
    // The group's closing separator goes into the menu of its last entry.
    EXPECT_EQ(shape(&menu), "A[B[p1] C[p2] p3 -] top -");
}

TEST_F(PluginMenuTest, DisabledEntriesAndEmptyGroupsAndMissingContexts) {
    add("a", "G1");
    auto hidden = add("b", "G2");
    hidden->setUpdateEnabled([](bool) { return false; });
    // The hook takes effect when the flag is recomputed, so the update has to run before the menu
    // is built.
    hidden->updateEnabled({}, {});
    add("c", "G3", {"Sub"});
    QMenu menu;
    m->setupMenu("job", &menu);
    // G2 shows nothing: its separator goes where the last entry went.
    EXPECT_EQ(shape(&menu), "a - - Sub[c -]");
    QMenu untouched;
    m->setupMenu("submission", &untouched);
    EXPECT_TRUE(untouched.actions().isEmpty());
    try {
        m->setupMenu("job", nullptr);
        FAIL();
    } catch (const exception::AssertionFailureError& e) {
        EXPECT_EQ(e.furtherInformation(), "The menu is invalid");
    }
}

TEST_F(PluginMenuTest, RefreshRecomputesEveryFlagForTheSelectionThenRebuilds) {
    // Offered only while the selection is running jobs alone.
    QStringList seen;
    auto runningOnly = add("kill", "None");
    // The hook ignores the verdict and looks at seen by reference, so seen must be set before each
    // refresh. With done and running together the lists differ and the entry drops out.
    runningOnly->setUpdateEnabled([&seen](bool) { return seen == QStringList{"running"}; });
    add("always", "None");
    QMenu menu;
    // An action the registry knows nothing of shows that a refresh empties the menu first, unlike
    // a plain setupMenu.
    menu.addAction("left over");
    seen = QStringList{"running"};
    m->refreshMenu("job", &menu, seen, {"alice"});
    EXPECT_EQ(shape(&menu), "always kill -");
    seen = QStringList{"done", "running"};
    m->refreshMenu("job", &menu, seen, {"alice"});
    EXPECT_EQ(shape(&menu), "always -");
    // A context the registry lacks: the menu is cleared, nothing is added
    // and no registry entry is made.
    m->refreshMenu("submission", &menu);
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_FALSE(m->pluginContexts("menu").contains("submission"));
}

TEST_F(PluginMenuTest, ClearingTheMenuLeavesThePluginsAlive) {
    auto p = add("a", "None");
    {
        QMenu menu;
        m->setupMenu("job", &menu);
        // A QMenu deletes the actions it owns when cleared. The plug-in has no parent, so neither
        // this nor the menu's destruction may delete it.
        menu.clear();
    }
    EXPECT_EQ(p.use_count(), 2);  // the test and the registry
    EXPECT_EQ(p->parent(), nullptr);
}

TEST_F(PluginMenuTest, TriggeringRunsWithTheSelectionOfTheMenusContext) {
    auto p = add("Select worker", "None", {}, "instance");
    // The alias lets runningInstance offer the plug-ins registered for instance, while the context
    // added next supplies its own selection.
    m->addPluginContextAlias("menu", "instance", "runningInstance");
    plugin::pack::MenuPlugin::addContext(
        "runningInstance", std::make_shared<plugin::pack::MenuPluginInstanceContext>());
    window_->instanceIds = QStringList{"9:1"};
    window_->runningInstanceIds = QStringList{"5:2"};
    // A rebuild cuts every connection from the plug-in: one made before it
    // hears nothing any more.
    int otherListener = 0;
    QObject::connect(p.get(), &QAction::triggered, [&] { ++otherListener; });
    QMenu instanceMenu;
    QMenu runningMenu;
    // Repeated rebuilds would show up as several runs per trigger if connections piled up.
    for (int i = 0; i < 3; ++i) {
        instanceMenu.clear();
        m->setupMenu("instance", &instanceMenu);
        runningMenu.clear();
        m->setupMenu("runningInstance", &runningMenu);
    }
    // One entry and its closing separator.
    ASSERT_EQ(runningMenu.actions().size(), 2);
    QAction* copy = runningMenu.actions().first();
    // The aliased menu holds a separate action, so triggering it passes the running instance's id
    // 5:2, while the plug-in itself passes 9:1.
    EXPECT_NE(copy, p.get());
    copy->trigger();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].second.toList(), QVariantList{"5:2"});
    EXPECT_EQ(window_->instanceRefreshes, 0);  // nothing asked for a refresh
    // The instance entry runs once per trigger, whatever the rebuilds did.
    p->trigger();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].second.toList(), QVariantList{"9:1"});
    EXPECT_EQ(otherListener, 0);
}

TEST_F(PluginMenuTest, RunActionChecksAndPassesNoDataOutsideTheProviders) {
    auto p = add("Submit me", "None", {}, "submission");
    m->runAction("menu", "submission", "Submit me");
    ASSERT_EQ(runs.size(), 1);
    // No provider serves submission, so the plug-in runs with an invalid QVariant instead of an
    // empty list.
    EXPECT_FALSE(runs[0].second.isValid());
    window_->selectJob(12, "done", "ann");
    window_->selectJob(7, "done", "ann");
    add("Kill", "None");
    m->runAction("menu", "job", "Kill");
    EXPECT_EQ(runs[1].second.toList(), (QVariantList{12, 7}));
    // An unknown action name and an unknown plug-in type both end in the assertion, so a wrong
    // name never passes silently.
    EXPECT_THROW(m->runAction("menu", "job", "Nope"), exception::AssertionFailureError);
    EXPECT_THROW(m->runAction("nope", "job", "Kill"), exception::AssertionFailureError);
}

TEST_F(PluginMenuTest, InstallersBySortedTypeAndLabelWithSeparatorsBetweenGroups) {
    plugintest::runPython(
        "installed = []\n"
        "def _installer(label):\n"
        "    return lambda *a, **k: installed.append((label, len(a), len(k)))\n");
    PythonQtObjectPtr main = plugintest::mainContext();
    auto installer = [&](const QString& label) {
        // _made is overwritten each time, but every lambda keeps its own label because _installer
        // is called anew for each.
        main.evalScript(QStringLiteral("_made = _installer(%1)\n").arg("'" + label + "'"));
        return main.getObject("_made");
    };
    m->addInstaller("submission", "Install B", installer("B"));
    m->addInstaller("submission", "Install A", installer("A"));
    m->addInstaller("alpha", "Install X", installer("X"));
    // A null Python object adds neither an entry nor a separator for its type.
    m->addInstaller("beta", "Ignored", PythonQtObjectPtr());
    QMenu menu;
    m->setupInstallers(&menu);
    EXPECT_EQ(shape(&menu), "Install X - Install A Install B");
    // Index 2 is Install A, after Install X and the separator.
    menu.actions().at(2)->trigger();
    // The recorded zeros show that the callable gets no arguments, not even the checked flag that
    // QAction::triggered carries.
    EXPECT_EQ(main.getVariable("installed").toList(), (QVariantList{QVariantList{"A", 0, 0}}));
}

}  // namespace
