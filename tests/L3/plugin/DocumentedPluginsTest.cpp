// The examples of the plug-in writer's guide (docs/plugins.md), taken from
// the document as they stand, are loaded by the real plug-in manager and
// run against a simulated farm: an example that no longer works fails here.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "BuildPaths.h"
#include "DocumentedExamples.h"
#include "EventLoopHelpers.h"
#include "FarmSimFixture.h"
#include "PluginFarmTest.h"
#include "PluginTestSupport.h"
#include "config/InternalConfigManager.h"
#include "plugin/PluginManager.h"
#include "plugin/pack/MenuPlugin.h"
#include "plugin/pack/MenuPluginJobContext.h"
#include "plugin/pack/PanelPlugin.h"
#include "ui/pluginview/PanelPluginWidget.h"
#include "util/SystemUtil.h"

namespace {

using plugin::PluginManager;

// Evaluates an expression in the main Python context by way of the global _v, which each call
// overwrites. A Python list comes back as a QVariant list, which lets the tests compare the farm's
// values directly.
QVariant farmValue(const QString& expression) {
    plugintest::runPython(QStringLiteral("_v = %1\n").arg(expression));
    return plugintest::mainContext().getVariable("_v");
}

// Each test installs one example at the path the guide gives it and then loads the matching
// directory, so the path in the guide is tested along with the code.
class DocumentedPluginsTest : public plugintest::PluginFarmTest {
protected:
    void SetUp() override {
        plugintest::PluginFarmTest::SetUp();
        examples_ = vntest::documentedExamples(vntest::qBuiltPath(VN_DOCS_DIR "/plugins.md"));
    }
    /// Writes the guide's example for this path into the test's plug-in
    /// folder; false when the guide has none.
    bool install(const QString& path) {
        if (!examples_.contains(path)) {
            return false;
        }
        // The key is a path relative to the plug-in folder, for example "panels/my_jobs.py", which
        // is why loading folder() + "/panels" finds the file.
        writePlugin(path, examples_.value(path));
        return true;
    }
    // vn.submit returns a list; its first entry is the new job, whose id is handed back for later
    // selection and queries.
    int submitOwnJob(int priority) {
        plugintest::runPython(
            QStringLiteral("_new = vn.submit({'name': 'documented', 'priority': %1})[0]\n")
                .arg(priority));
        return farmValue("_new['id']").toInt();
    }
    // Serves both as a check, where empty means that nothing was logged, and as the explanation
    // printed when another check fails.
    QString plugInErrors() { return plugintest::logOf("PLUGIN").messages().join("\n"); }

    QMap<QString, QString> examples_;
};

// QMap returns its keys sorted, so the list must be in that order. The comparison is exact: an
// example added to the guide fails here until it is listed.
TEST_F(DocumentedPluginsTest, TheGuideHoldsItsExamples) {
    EXPECT_EQ(examples_.keys(), (QStringList{"menus/jobList/Priority/park_jobs.py",
                                             "panels/my_jobs.py", "submission/preview_render.py"}));
}

TEST_F(DocumentedPluginsTest, TheMenuExampleParksEverySelectedJobInOneCallAfterAsking) {
    ASSERT_TRUE(install("menus/jobList/Priority/park_jobs.py"));
    m->addMenuPluginsFromDirectory(folder() + "/menus/jobList", QString());
    ASSERT_TRUE(m->pluginNames("menu", "job").contains("Park")) << plugInErrors().toStdString();
    const QString me = ::util::username();
    const QList<int> ids{submitOwnJob(40), submitOwnJob(60)};
    // The selection adds up, so both jobs are selected and the question speaks of 2 jobs.
    for (int id : ids) {
        window_->selectJob(id, "pending", me);
    }
    auto plugin =
        std::dynamic_pointer_cast<plugin::pack::MenuPlugin>(m->plugin("menu", "job", "Park"));
    ASSERT_TRUE(plugin);
    // An answer stored under this key by an earlier run could otherwise take the place of the
    // question.
    config::InternalConfigManager::settings()->remove(plugin->questionKey());
    // Has to be called before runAction, which blocks in the question's own event loop; the queued
    // click fires inside that loop. The button is captured by value because this lambda has
    // returned by then.
    auto answer = [](QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), "Give 2 job(s) the lowest priority?");
            box->button(button)->click();
        });
    };
    const QString priorities =
        QStringLiteral("[j['priority'] for j in vn.jobinfo(id=[%1, %2])]").arg(ids[0]).arg(ids[1]);
    answer(QMessageBox::No);
    m->runAction("menu", "job", "Park");
    // Answering No must leave 40 and 60 untouched; the Yes that follows turns both into 1.
    EXPECT_EQ(farmValue(priorities).toList(), (QVariantList{40, 60}));
    answer(QMessageBox::Yes);
    m->runAction("menu", "job", "Park");
    EXPECT_EQ(farmValue(priorities).toList(), (QVariantList{1, 1}));
    EXPECT_TRUE(plugInErrors().isEmpty()) << plugInErrors().toStdString();
}

TEST_F(DocumentedPluginsTest, ThePanelExampleCountsTheUsersJobsReadInTheBackground) {
    ASSERT_TRUE(install("panels/my_jobs.py"));
    submitOwnJob(10);
    submitOwnJob(11);
    m->addPanelPluginsFromDirectory(folder() + "/panels", QString());
    auto panel = std::dynamic_pointer_cast<plugin::pack::PanelPlugin>(
        m->plugin("panel", "panel", "My Jobs"));
    ASSERT_TRUE(panel) << plugInErrors().toStdString();
    window_->addDockWidget(Qt::RightDockWidgetArea, panel->dock());
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    // The content or the label may not exist yet while the panel is still reading; an empty text
    // then lets the caller go on polling.
    auto shown = [&] {
        QWidget* content = panel->widget()->content();
        auto* label = content ? content->findChild<QLabel*>("myJobsText") : nullptr;
        return label ? label->text() : QString();
    };
    // The farm's own count of this user's jobs by status, as the panel words it.
    plugintest::mainContext().addVariable("_me", ::util::username());
    // Builds the text independently of the panel: statuses in sorted order, each with its count,
    // so two jobs that are both pending give "pending 2".
    plugintest::runPython(
        "_c = {}\n"
        "for _j in vn.jobinfo(fields=['status', 'user']):\n"
        "    if _j['user'] == _me:\n"
        "        _c[_j['status']] = _c.get(_j['status'], 0) + 1\n"
        "_expected = ', '.join('%s %d' % c for c in sorted(_c.items()))\n");
    const QString expected = plugintest::mainContext().getVariable("_expected").toString();
    // An empty expectation would equal the empty text returned for a missing label, and the wait
    // below would succeed without any panel.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_TRUE(vntest::spinUntil([&] { return shown() == expected; }, 10000))
        << shown().toStdString() << " / " << expected.toStdString() << " / "
        << plugInErrors().toStdString();
    EXPECT_TRUE(plugInErrors().isEmpty()) << plugInErrors().toStdString();
}

}  // namespace
