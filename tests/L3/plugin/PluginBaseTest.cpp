// The plug-in base and the selection providers.
#include <gtest/gtest.h>

#include "PluginTestSupport.h"
#include "exception/AssertionFailureError.h"
#include "plugin/IPlugin.h"
#include "plugin/PluginTypes.h"

namespace {

using plugintest::FakeWindow;

// Exposes what the base passes to its overridable steps: run__ keeps the data, and updateEnabled_
// keeps the statuses and sets enabled_ to a verdict the test chooses.
class RecordingPlugin : public plugin::IPlugin {
public:
    RecordingPlugin() : plugin::IPlugin(QStringLiteral("/p.py"), nullptr) {}
    bool kindVerdict = true;
    QVariant lastRun;
    QStringList lastStatuses;

protected:
    void run__(const QVariant& userData) override { lastRun = userData; }
    void updateEnabled_(const QStringList& statuses, const QStringList&) override {
        lastStatuses = statuses;
        // This is only the starting value: the hook receives it afterwards and its result replaces
        // it.
        enabled_ = kindVerdict;
    }
};

// A new plug-in counts as enabled although it is not yet valid; the two flags are independent at
// the start.
TEST(PluginBase, FreshPluginHasItsDefaults) {
    RecordingPlugin p;
    EXPECT_FALSE(p.valid());
    EXPECT_TRUE(p.enabled());
    EXPECT_EQ(p.group(), "None");
    EXPECT_TRUE(p.name().isEmpty());
    EXPECT_TRUE(p.type().isEmpty());
    EXPECT_TRUE(p.context().isEmpty());
    EXPECT_TRUE(p.folderStructure().isEmpty());
    EXPECT_EQ(p.path(), "/p.py");
    EXPECT_EQ(p.parent(), nullptr);
}

TEST(PluginBase, TheHookHasTheLastWordOverTheKindsVerdict) {
    struct Case {
        bool kind;
        std::function<bool(bool)> hook;
        bool expected;
    };
    // Each row gives the kind's verdict, the hook and the flag expected after the call with lists.
    // In the last row the verdict false is negated to true.
    const std::vector<Case> cases = {
        {true, nullptr, true},                      // default: identity
        {false, nullptr, false},                    // identity keeps a no
        {true, [](bool) { return false; }, false},  // veto
        {false, [](bool) { return true; }, true},   // force
        {true, [](bool e) { return e; }, true},     // keeps the verdict
        {false, [](bool e) { return !e; }, true},
    };
    for (const Case& c : cases) {
        RecordingPlugin p;
        p.kindVerdict = c.kind;
        // Rows with a null hook skip the setter, so they exercise the hook a plug-in is built
        // with.
        if (c.hook) {
            p.setUpdateEnabled(c.hook);
        }
        p.updateEnabled({"running"}, {});
        EXPECT_EQ(p.enabled(), c.expected);
        EXPECT_EQ(p.lastStatuses, QStringList{"running"});
        // The base rule without lists: true, then the hook.
        p.updateEnabled();
        // Without lists kindVerdict plays no part. The second row returns to true, and the
        // negating hook of the last row now gets true and gives false.
        EXPECT_EQ(p.enabled(), c.hook ? c.hook(true) : true);
        // Neither touches the QAction's own enabled state.
        EXPECT_TRUE(p.isEnabled());
    }
    RecordingPlugin p;
    // Calling an empty std::function throws std::bad_function_call, so storing this one would make
    // the next update fail.
    p.setUpdateEnabled(std::function<bool(bool)>());  // empty: the identity stays
    p.updateEnabled();
    EXPECT_TRUE(p.enabled());
    p.run(QVariant(7));
    EXPECT_EQ(p.lastRun.toInt(), 7);
}

TEST(SelectionProviders, GiveEachContextItsForm) {
    FakeWindow w;
    plugin::JobPluginType jobs(&w);
    plugin::HostPluginType hosts(&w);
    plugin::FramePluginType frames(&w);
    // The flag picks the list: false reads the window's instanceIds, true its runningInstanceIds.
    plugin::InstancePluginType instances(&w, false);
    plugin::InstancePluginType running(&w, true);

    // Nothing selected: empty lists of the right kind, never invalid.
    EXPECT_EQ(jobs.getUserData().userType(), QMetaType::QVariantList);
    EXPECT_TRUE(jobs.getUserData().toList().isEmpty());
    EXPECT_EQ(hosts.getUserData().userType(), QMetaType::QStringList);
    EXPECT_TRUE(hosts.getUserData().toStringList().isEmpty());

    // The providers were made before this selection and still report it below, so they ask the
    // window at each call rather than keeping a copy from construction.
    w.selectJob(30, "running", "ann");
    w.selectJob(12, "done", "bob");
    w.selectWorker("render01", "idle");
    w.frameIds = QStringList{"120:7", "120:8"};
    w.instanceIds = QStringList{"120:3"};
    w.runningInstanceIds = QStringList{"5:1", "6:0"};

    const QVariantList ids = jobs.getUserData().toList();
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0].userType(), QMetaType::Int);
    // Ids come as ints in the order of selection: 30 stays ahead of 12, with no sorting.
    EXPECT_EQ(ids[0].toInt(), 30);
    EXPECT_EQ(ids[1].toInt(), 12);
    EXPECT_EQ(hosts.getUserData().toStringList(), QStringList{"render01"});
    EXPECT_EQ(frames.getUserData().toList(), (QVariantList{"120:7", "120:8"}));
    EXPECT_EQ(instances.getUserData().toList(), (QVariantList{"120:3"}));
    EXPECT_EQ(running.getUserData().toList(), (QVariantList{"5:1", "6:0"}));
}

TEST(SelectionProviders, WithoutAWindowFailTheAssertion) {
    plugintest::logOf("FATAL");
    // A try block is used because the message is checked too; FAIL covers the case where the
    // constructor returns normally.
    try {
        plugin::JobPluginType jobs(nullptr);
        FAIL() << "no assertion";
    } catch (const exception::AssertionFailureError& e) {
        EXPECT_EQ(e.furtherInformation(), "The main window is invalid");
    }
    EXPECT_THROW(plugin::InstancePluginType(nullptr, true), exception::AssertionFailureError);
}

}  // namespace
