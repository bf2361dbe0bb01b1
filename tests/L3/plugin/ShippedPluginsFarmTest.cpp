// The plug-ins shipped in plugins/ run through the real menus against a
// simulated farm and change it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "BuildPaths.h"
#include "EventLoopHelpers.h"
#include "FarmSimFixture.h"
#include "PluginFarmTest.h"
#include "PluginTestSupport.h"
#include "config/InternalConfigManager.h"
#include "core/VnTags.h"
#include "plugin/PluginManager.h"
#include "plugin/pack/MenuPlugin.h"
#include "plugin/pack/MenuPluginFrameContext.h"
#include "plugin/pack/MenuPluginHostContext.h"
#include "plugin/pack/MenuPluginJobContext.h"
#include "plugin/pack/PanelPlugin.h"
#include "ui/pluginview/PanelPluginWidget.h"
#include "ui/pluginview/PanelReader.h"

namespace {

using plugin::PluginManager;

// Follows a menu path one segment at a time. For "Priority/Raise priority" it finds the entry
// "Priority", then calls itself on that entry's submenu with "Raise priority". It returns null
// when a segment has no match, so callers that go on to use the action assert on it first.
QAction* findAction(QMenu* menu, const QString& path) {
    const QStringList parts = path.split('/');
    for (QAction* a : menu->actions()) {
        if (a->text() != parts.first()) {
            continue;
        }
        if (parts.size() == 1) {
            return a;
        }
        // The first entry with the right text decides. If it has no submenu while segments remain,
        // the search ends with null, even if a later entry carries the same text.
        return a->menu() ? findAction(a->menu(), parts.mid(1).join('/')) : nullptr;
    }
    return nullptr;
}

/// Waits until the plug-ins that run on a pool thread, and those queued
/// behind them, have ended.
bool backgroundRunsEnd() {
    // Gives up after 20 s and returns false. The check is static and covers the runs of every menu
    // plug-in, so a test may trigger several actions and wait once.
    return vntest::spinUntil([] { return !plugin::pack::MenuPlugin::backgroundRunActive(); },
                             20000);
}

/// Clicks a button of the next question box once it shows.
void answerWhenAsked(QMessageBox::StandardButton button) {
    // Call this before the action that asks. The timer then fires in whatever event loop runs
    // while the box is open, so the click arrives even if the caller is held up by the modal box.
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    // The counter is shared with the lambda because the timer goes on firing long after this
    // function has returned.
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, button, tries] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Only ticks without a box are counted. At 5 ms each, the 4000th miss comes after about 20
        // s and falls through to the assertion below.
        if (box == nullptr && ++*tries < 4000) {
            return;
        }
        // The timer is stopped before the click, so that no later tick can press a button again,
        // and before the assertion, so that a failure does not leave it polling. deleteLater keeps
        // the lambda and its captures alive until it has returned.
        poll->deleteLater();
        poll->stop();
        ASSERT_NE(box, nullptr);
        box->button(button)->click();
    });
    poll->start();
}

// Evaluates the expression by assigning it to `_v` in Python's main module and reading that back
// as a QVariant. The expression may use names left by earlier scripts, such as `_job`. Each call
// overwrites `_v`.
QVariant pythonValue(const QString& expression) {
    plugintest::runPython(QStringLiteral("_v = %1\n").arg(expression));
    return plugintest::mainContext().getVariable("_v");
}

// Adds the steps a user would take to the farm fixture: a selection is put into `window_`, the
// plug-in manager `m` builds and runs the menus from it, and Python reads the result back from the
// farm.
class ShippedPluginsFarmTest : public plugintest::PluginFarmTest {
protected:
    /// What the main window does on a right click in the job list.
    void rightClickJobs(QMenu& menu) {
        // Each plug-in judges the statuses and owners of the selected jobs first, so its enabled
        // state belongs to the current selection by the time the menu is built.
        for (const auto& p : m->plugins("menu", "job")) {
            p->updateEnabled(m->selectedJobStatuses(), m->selectedJobOwners());
        }
        menu.clear();
        m->setupMenu("job", &menu);
    }
    /// A job of the test's own user, selected in the window.
    int submitAndSelectOwnJob() {
        // Submits at priority 20, the number the priority test counts from, then reads the record
        // back. Status and owner in the selection are therefore the farm's own and not assumed
        // here.
        plugintest::runPython(
            "_new = vn.submit({'name': 'shipped', 'priority': 20})[0]\n"
            "_job = vn.jobinfo(id=_new['id'])[0]\n");
        const int id = pythonValue("_job['id']").toInt();
        window_->selectJob(id, pythonValue("_job['status']").toString(),
                           pythonValue("_job['user']").toString());
        return id;
    }
};

TEST_F(ShippedPluginsFarmTest, RaisePriorityFromTheJobMenuChangesTheFarm) {
    m->addMenuPluginsFromDirectory(vntest::qBuiltPath(VN_SHIPPED_PLUGINS "/menus/jobList"),
                                   QString());
    // Fails here if the folder did not yield the plug-in, rather than later with a null menu
    // entry.
    ASSERT_TRUE(m->pluginNames("menu", "job").contains("Raise priority"));
    const int id = submitAndSelectOwnJob();
    QMenu menu;
    rightClickJobs(menu);
    QAction* raise = findAction(&menu, "Priority/Raise priority");
    ASSERT_NE(raise, nullptr);
    ASSERT_TRUE(m->plugin("menu", "job", "Raise priority")->enabled());
    // The farm renders lower priorities first: raised, the job's number
    // goes down, and never below 0.
    const QString priority = QStringLiteral("vn.jobinfo(id=%1)[0]['priority']").arg(id);
    // One raise takes 10 off: 20 becomes 10.
    raise->trigger();
    ASSERT_TRUE(backgroundRunsEnd());
    EXPECT_EQ(pythonValue(priority).toInt(), 10);
    // Two raises without a wait between them: the second queues behind the first. The first takes
    // 10 to 0, and the second has to stop at 0 instead of going to -10.
    raise->trigger();
    raise->trigger();
    ASSERT_TRUE(backgroundRunsEnd());
    EXPECT_EQ(pythonValue(priority).toInt(), 0);
    // The second waits for the first and reads the priority it left.
    findAction(&menu, "Priority/Lower priority")->trigger();
    findAction(&menu, "Priority/Lower priority")->trigger();
    ASSERT_TRUE(backgroundRunsEnd());
    // 0 + 10 + 10. Had both runs read the priority before either wrote it, the result would be 10.
    EXPECT_EQ(pythonValue(priority).toInt(), 20);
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
    // Clears what the settings hold under the plug-in's question key, so that a remembered answer
    // cannot take the place of the box this test waits for. The cast is needed because
    // questionKey() is reached through MenuPlugin, not through the pointer type the manager
    // returns.
    config::InternalConfigManager::settings()->remove(
        std::dynamic_pointer_cast<plugin::pack::MenuPlugin>(
            m->plugin("menu", "host", "Omit from my jobs"))
            ->questionKey());
    // This is only the text of an expression. Each pythonValue(omitted) evaluates it again and so
    // asks the farm for the list as it is then.
    const QString omitted = QStringLiteral("vn.jobinfo(id=%1)[0]['omithosts']").arg(id);
    answerWhenAsked(QMessageBox::No);
    m->runAction("menu", "host", "Omit from my jobs");
    ASSERT_TRUE(backgroundRunsEnd());
    // A plain substring search is the stricter test here: the worker's name must not occur
    // anywhere in the list.
    EXPECT_FALSE(pythonValue(omitted).toString().contains(worker));
    answerWhenAsked(QMessageBox::Yes);
    m->runAction("menu", "host", "Omit from my jobs");
    ASSERT_TRUE(backgroundRunsEnd());
    // Here the list is split at its commas and must hold the exact name, so a longer name that
    // merely contains this one would not pass.
    EXPECT_TRUE(pythonValue(omitted).toString().split(',').contains(worker))
        << pythonValue(omitted).toString().toStdString();
    EXPECT_TRUE(plugintest::logOf("PLUGIN").messages().isEmpty())
        << plugintest::logOf("PLUGIN").messages().join("\n").toStdString();
}

// The "done in" of a run counts the run, not the seconds its question
// stood open waiting for the user.
TEST_F(ShippedPluginsFarmTest, ARunsTimeLeavesOutItsQuestion) {
    m->addMenuPluginsFromDirectory(vntest::qBuiltPath(VN_SHIPPED_PLUGINS "/menus/workerList"),
                                   QString());
    submitAndSelectOwnJob();
    const QString worker = pythonValue("vn.hostinfo()[0]['name']").toString();
    window_->selectWorker(worker, "idle");
    config::InternalConfigManager::settings()->remove(
        std::dynamic_pointer_cast<plugin::pack::MenuPlugin>(
            m->plugin("menu", "host", "Omit from my jobs"))
            ->questionKey());
    // Long compared with the 60 ms of slack in the final check, so a run time that included the
    // question would clearly exceed the limit.
    constexpr int kOpenMs = 1500;
    QElapsedTimer whole;
    QElapsedTimer open;
    // Stays -1 if no box was ever answered, which the check against kOpenMs further down turns
    // into a failure.
    qint64 askedMs = -1;
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [&, poll, tries] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Without a box the tick only counts a miss. After more than 4000 of them, about 20 s, the
        // timer removes itself and `askedMs` keeps its -1.
        if (box == nullptr) {
            if (++*tries > 4000) {
                poll->deleteLater();
                poll->stop();
            }
            return;
        }
        // The clock starts at the first tick that sees the box, so it can lag the real opening by
        // about one 5 ms interval. Later ticks find it running and leave it alone.
        if (!open.isValid()) {
            open.start();
        }
        if (open.elapsed() < kOpenMs) {
            return;
        }
        poll->deleteLater();
        poll->stop();
        // Read before the click, so that nothing the run does after the answer counts as question
        // time.
        askedMs = open.elapsed();
        box->button(QMessageBox::Yes)->click();
    });
    poll->start();
    // Started before the action, so the whole covers the question, the run and the wait for its
    // end.
    whole.start();
    m->runAction("menu", "host", "Omit from my jobs");
    ASSERT_TRUE(backgroundRunsEnd());
    const qint64 wholeMs = whole.elapsed();
    ASSERT_GE(askedMs, kOpenMs) << "the question was asked";
    const QString message = window_->statusBar()->currentMessage();
    const QRegularExpressionMatch done =
        QRegularExpression(QStringLiteral("^Omit from my jobs: done in ([0-9.]+) s$"))
            .match(message);
    // The limit below adds 50 ms (1000 / 20) for rounding to a tenth of a second and 10 ms for the
    // polling. With a whole of 1700 ms and a question of 1500 ms it is 260 ms: "0.2 s" passes,
    // while "1.7 s", the question included, fails.
    ASSERT_TRUE(done.hasMatch()) << message.toStdString();
    // The question stood open at least kOpenMs of the whole; what is left is
    // the run's (rounded to a tenth of a second).
    EXPECT_LE(done.captured(1).toDouble() * 1000, wholeMs - askedMs + 1000 / 20 + 10)
        << message.toStdString() << " whole " << wholeMs << " ms, asked " << askedMs << " ms";
}

// The farm renders lower priorities first: a job behind 1000 is brought to
// it, one already ahead of it keeps its place.
TEST_F(ShippedPluginsFarmTest, RenderTheseFirstFromTheFrameMenuTopsThePriority) {
    // The "frame" context is registered before the folder is loaded and before any frame action
    // runs.
    plugin::pack::MenuPlugin::addContext("frame",
                                         std::make_shared<plugin::pack::MenuPluginFrameContext>());
    m->addMenuPluginsFromDirectory(vntest::qBuiltPath(VN_SHIPPED_PLUGINS "/menus/frameList"),
                                   QString());
    // The expected result is the smaller of the old priority and 1000: 5000 comes down to 1000,
    // 1000 itself stays, and 5 and 0 are not pushed back to 1000.
    const struct {
        int priority;
        int after;
    } cases[] = {{5000, 1000}, {1000, 1000}, {5, 5}, {0, 0}};
    int refreshes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.priority);
        // Each case submits a job of its own, so no case starts from a priority that an earlier
        // one changed.
        plugintest::runPython(QStringLiteral("_new = vn.submit({'name': 'frames', 'priority': %1, "
                                             "'agenda': vn.genframes('1-3')})[0]\n")
                                  .arg(c.priority));
        const int id = pythonValue("_new['id']").toInt();
        // Two frames of the same job are selected, written as job id, colon, number. The priority
        // belongs to the job, which is why the result is read from the job's record.
        window_->frameIds =
            QStringList{QStringLiteral("%1:2").arg(id), QStringLiteral("%1:3").arg(id)};
        m->runAction("menu", "frame", "Render these first");
        ASSERT_TRUE(backgroundRunsEnd());
        EXPECT_EQ(pythonValue(QStringLiteral("vn.jobinfo(id=%1)[0]['priority']").arg(id)).toInt(),
                  c.after);
        // Each run must refresh the frame list exactly once, also in the three cases where the
        // priority stays as it was.
        EXPECT_EQ(window_->frameRefreshes, ++refreshes);
    }
    EXPECT_TRUE(plugintest::logOf("PLUGIN").messages().isEmpty())
        << plugintest::logOf("PLUGIN").messages().join("\n").toStdString();
}

// Many selected jobs: the window goes on answering while the plug-in waits
// on the farm, shows the busy cursor and then the outcome, and the farm
// gets one modify request per new priority, not one per job.
TEST_F(ShippedPluginsFarmTest, RaisePriorityOfManyJobsLeavesTheWindowAnswering) {
    m->addMenuPluginsFromDirectory(vntest::qBuiltPath(VN_SHIPPED_PLUGINS "/menus/jobList"),
                                   QString());
    // `i % 7` spreads the 600 jobs over seven priorities, 100 to 700 in steps of 100. `_before`
    // keeps each job's starting value for the comparison at the end.
    plugintest::runPython(
        "_new = vn.submit([{'name': 'many%d' % i, 'priority': 100 + 100 * (i % 7)}\n"
        "                  for i in range(600)])\n"
        "_ids = [j['id'] for j in _new]\n"
        "_before = dict((j['id'], j['priority']) for j in vn.jobinfo(id=_ids))\n"
        "_user = vn.jobinfo(id=_ids[0])[0]['user']\n");
    const QVariantList ids = pythonValue("_ids").toList();
    ASSERT_EQ(ids.size(), 600);
    const QString user = pythonValue("_user").toString();
    for (const QVariant& id : ids) {
        window_->selectJob(id.toInt(), QStringLiteral("pending"), user);
    }
    QMenu menu;
    rightClickJobs(menu);
    QAction* raise = findAction(&menu, "Priority/Raise priority");
    ASSERT_NE(raise, nullptr);
    // The counters are read after all the setup requests, so the differences below belong to the
    // plug-in's run alone.
    const int modifiesBefore = farm_->sim().served(kVnModify);
    const int queriesBefore = farm_->sim().served(kVnJobInfo);
    // These ticks need the GUI thread's event loop. If the plug-in blocked that thread, they would
    // stop.
    QTimer ticker;
    ticker.setInterval(10);
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    {
        // Every request waits for the farm's state, which this thread holds:
        // the menu's action returns all the same.
        auto held = farm_->sim().lock();
        ticker.start();
        raise->trigger();
        EXPECT_TRUE(plugin::pack::MenuPlugin::backgroundRunActive());
        // An assertion rather than an expectation, because the next line dereferences the cursor.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        // In 300 ms a 10 ms timer can tick about 30 times; asking for more than 10 leaves room for
        // a slow machine.
        vntest::spinFor(300);
        EXPECT_GT(ticks, 10);
        EXPECT_TRUE(plugin::pack::MenuPlugin::backgroundRunActive());
    }
    // The wait has to come after the block has released the farm's state. Inside it the run could
    // not finish and the wait would time out.
    ASSERT_TRUE(backgroundRunsEnd());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window_->statusBar()->currentMessage().startsWith("Raise priority: done"))
        << window_->statusBar()->currentMessage().toStdString();
    // Seven old priorities give seven new ones, 90 to 690, with one modify request each. A request
    // per job would make 600.
    EXPECT_EQ(farm_->sim().served(kVnModify) - modifiesBefore, 7);
    // One query fetches all 600 records.
    EXPECT_EQ(farm_->sim().served(kVnJobInfo) - queriesBefore, 1);
    // This query comes after the counters were compared, as it would otherwise be counted too.
    // Every job is held against its own old value, so 100 must have become 90.
    plugintest::runPython(
        "_wrong = [j['id'] for j in vn.jobinfo(id=_ids)\n"
        "          if j['priority'] != _before[j['id']] - 10]\n");
    EXPECT_TRUE(pythonValue("_wrong").toList().isEmpty());
    EXPECT_TRUE(plugintest::logOf("PLUGIN").messages().isEmpty())
        << plugintest::logOf("PLUGIN").messages().join("\n").toStdString();
}

/// The supervisor's own refusal of every job query.
void refuseJobInfo(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    // The text comes back in the panel's state line after "jobinfo failed: ", where the failure
    // test looks for it.
    sim.errorReply(reply, "the farm is being serviced");
}

/// The Farm Summary docked in the shown window, its first read shown.
class FarmSummaryTest : public ShippedPluginsFarmTest {
protected:
    // The order matters: the base fixture provides the window and the manager, then the panel is
    // loaded, docked and shown. Waiting for "As of" at the end means each test starts with counts
    // on display and not in the middle of the first read.
    void SetUp() override {
        ShippedPluginsFarmTest::SetUp();
        m->addPanelPluginsFromDirectory(vntest::qBuiltPath(VN_SHIPPED_PLUGINS "/panels"),
                                        QString());
        panel_ = std::dynamic_pointer_cast<plugin::pack::PanelPlugin>(
            m->plugin("panel", "panel", "Farm Summary"));
        ASSERT_TRUE(panel_);
        // The tests make the panel read again by emitting farmRefreshed, which relies on the panel
        // following farm changes.
        ASSERT_TRUE(panel_->updateOnFarmChange());
        window_->addDockWidget(Qt::RightDockWidgetArea, panel_->dock());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        ASSERT_TRUE(vntest::spinUntil([&] { return state().startsWith("As of"); }, 10000))
            << state().toStdString() << " / "
            << plugintest::logOf("PLUGIN").messages().join("\n").toStdString();
    }
    // Lets go of the panel first, so that this fixture does not keep it alive while the base takes
    // down the rest.
    void TearDown() override {
        panel_.reset();
        ShippedPluginsFarmTest::TearDown();
    }
    // Finds a widget of the plug-in's content by type and object name, and returns null if there
    // is no content or no match. It searches anew on each call instead of keeping a pointer to a
    // widget the plug-in owns.
    template <typename T>
    T* part(const char* name) {
        QWidget* content = panel_->widget()->content();
        return content ? content->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    QString state() {
        auto* label = part<QLabel>("farmSummaryState");
        // The substitute text starts with none of the prefixes the tests wait for, so a missing
        // label keeps a wait going and then shows in the failure message.
        return label ? label->text() : QStringLiteral("<no state>");
    }
    /// The table as "label=count" lines.
    QStringList shownRows() {
        QStringList rows;
        auto* table = part<QTableWidget>("farmSummaryCounts");
        // The table is tested in the loop condition, so a missing table gives an empty list.
        for (int r = 0; table && r < table->rowCount(); ++r) {
            // The label is not trimmed: the two spaces farmRows() puts before each status have to
            // match as well.
            rows << table->item(r, 0)->text() + "=" + table->item(r, 1)->text();
        }
        return rows;
    }
    bool countsEnabled() {
        auto* table = part<QTableWidget>("farmSummaryCounts");
        return table && table->isEnabled();
    }
    /// What the farm holds, counted here from its whole records.
    QStringList farmRows() {
        // Gives a total line per kind, then its counts sorted by name. Three jobs with the
        // statuses b, a, b become "Jobs=3", "  a=1", "  b=2".
        plugintest::runPython(
            "from collections import Counter as _Counter\n"
            "def _lines(title, records, key):\n"
            "    counts = sorted(_Counter(r[key] for r in records).items())\n"
            "    return ['%s=%d' % (title, len(records))] + "
            "['  %s=%d' % c for c in counts]\n"
            "_rows = _lines('Jobs', vn.jobinfo(), 'status') + "
            "_lines('Workers', vn.hostinfo(), 'state')\n");
        return plugintest::mainContext().getVariable("_rows").toStringList();
    }
    std::shared_ptr<plugin::pack::PanelPlugin> panel_;
};

TEST_F(FarmSummaryTest, ThePanelCountsTheFarm) {
    const QStringList rows = farmRows();
    EXPECT_EQ(shownRows(), rows);
    EXPECT_TRUE(rows.first().startsWith("Jobs=")) << rows.join(" ").toStdString();
    EXPECT_TRUE(rows.join(" ").contains("Workers=4")) << rows.join(" ").toStdString();
    EXPECT_TRUE(plugintest::logOf("PLUGIN").messages().isEmpty())
        << plugintest::logOf("PLUGIN").messages().join("\n").toStdString();
    // Every count shows without scrolling, however short the dock was made.
    auto* table = part<QTableWidget>("farmSummaryCounts");
    ASSERT_TRUE(table);
    // Asks for a dock only 60 pixels high, and lets the pending layout events run before the last
    // row is measured.
    panel_->dock()->resize(panel_->dock()->width(), 60);
    QApplication::processEvents();
    const QRect last = table->visualItemRect(table->item(table->rowCount() - 1, 0));
    EXPECT_TRUE(table->viewport()->rect().contains(last))
        << "last row at " << last.y() << "+" << last.height() << ", viewport "
        << table->viewport()->height();
}

TEST_F(FarmSummaryTest, AHeldSupervisorLeavesTheWindowAnsweringAndItsAnswerShowsAfterwards) {
    const QStringList before = shownRows();
    // The extra job makes the farm differ from what the panel shows, so old and new counts can be
    // told apart.
    plugintest::runPython("vn.settimeout(20000)\nvn.submit({'name': 'held', 'priority': 20})\n");
    const QStringList after = farmRows();
    ASSERT_NE(before, after);
    // Taken after farmRows() has made its own queries, so the later difference counts only the
    // panel's requests.
    const int servedBefore = farm_->sim().servedTotal();

    // A timer of the GUI thread: how late its ticks come is how long the
    // window would take to answer.
    QTimer ticker;
    ticker.setInterval(10);
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // restart() returns the time since the previous tick and starts the clock again in one
        // step, so the maximum is the longest stretch without a tick.
        longestGap = std::max(longestGap, sinceTick.restart());
        ++ticks;
    });
    qint64 longestRefresh = 0;
    QElapsedTimer sinceContinued;
    {
        // Every request waits for the farm's state, which this thread holds.
        auto held = farm_->sim().lock();
        sinceTick.start();
        ticker.start();
        // The poll and reloads bring the list up to date again and again.
        for (int i = 0; i < 10; ++i) {
            // The emit returns once the directly connected slots have run, so this clock shows how
            // long a refresh keeps the GUI thread busy.
            QElapsedTimer clock;
            clock.start();
            emit window_->farmRefreshed();
            longestRefresh = std::max(longestRefresh, clock.elapsed());
            // Ten rounds of 150 ms make up the 1.5 s of the hold.
            vntest::spinFor(150);
        }
        // 1.5 s later, the read still waits for the farm.
        EXPECT_TRUE(panel_->widget()->reader()->reading());
        EXPECT_TRUE(state().startsWith("Reading the farm...")) << state().toStdString();
        EXPECT_TRUE(state().contains("The counts below are from")) << state().toStdString();
        EXPECT_EQ(shownRows(), before);
        // Started as the last step before the lock is released, so it measures from the moment the
        // farm can answer again.
        sinceContinued.start();
    }
    // Matching rows alone are not enough: a follow-up read could still be under way, and its
    // requests would be missing from the count below.
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return shownRows() == after && !panel_->widget()->reader()->reading(); }, 15000))
        << shownRows().join(" ").toStdString() << " / " << state().toStdString();
    const qint64 shownAfter = sinceContinued.elapsed();
    ticker.stop();
    EXPECT_TRUE(state().startsWith("As of")) << state().toStdString();
    // Ten refreshes during the hold: the read that was held and one more
    // (a job and a worker query each).
    EXPECT_LE(farm_->sim().servedTotal() - servedBefore, 4);
    // About 150 ticks are possible during the hold. A read on the GUI thread would leave a gap of
    // up to the full 1.5 s, three times the 500 ms allowed.
    EXPECT_GT(ticks, 50);
    EXPECT_LT(longestGap, 500);
    EXPECT_LT(longestRefresh, 500);
    std::printf(
        "[ figures  ] supervisor held 1.5 s: %d GUI ticks of 10 ms, longest gap %lld ms, "
        "longest refresh %lld ms; new counts shown %lld ms after it continued\n",
        ticks, static_cast<long long>(longestGap), static_cast<long long>(longestRefresh),
        static_cast<long long>(shownAfter));
}

// Changes that keep both totals move counts between statuses and states:
// the next refresh shows them.
TEST_F(FarmSummaryTest, ARefreshShowsJobsAndWorkersMovedBetweenStatuses) {
    const QStringList before = shownRows();
    ASSERT_EQ(before, farmRows());
    {
        // The records are changed in place, so the state is locked meanwhile. The block ends
        // before farmRows(), whose queries need that state.
        auto held = farm_->sim().lock();
        VnJob* job = farm_->sim().state().jobs().get(0);
        ASSERT_NE(job, nullptr);
        // Picks a status the job does not have: a killed job becomes suspended, any other becomes
        // killed. The worker below is switched in the same way, so the counts move whatever the
        // farm started with.
        job->status(VnStatus(job->status().killed() ? VnStatus::kSuspended : VnStatus::kKilled));
        VnHost* host = farm_->sim().state().hosts().get(0);
        ASSERT_NE(host, nullptr);
        host->state(VnState(host->state().down() ? VnState::kActive : VnState::kDown));
    }
    const QStringList after = farmRows();
    ASSERT_NE(after, before);
    ASSERT_EQ(after.first(), before.first()) << "the same number of jobs";
    emit window_->farmRefreshed();
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return shownRows() == after && !panel_->widget()->reader()->reading(); }, 10000))
        << shownRows().join(" ").toStdString() << " / " << after.join(" ").toStdString();
    // The time in the lists' form of a time of today.
    EXPECT_TRUE(QRegularExpression("^As of \\d\\d:\\d\\d:\\d\\d [ap]m$").match(state()).hasMatch())
        << state().toStdString();
}

TEST_F(FarmSummaryTest, AFarmThatFailsIsNamedAndTheCountsStayMarkedOld) {
    const QStringList before = shownRows();
    // Only job queries are refused; worker queries are still answered. One failing half must be
    // enough to mark all the counts as old.
    farm_->sim().handle(kVnJobInfo, refuseJobInfo);
    emit window_->farmRefreshed();
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return state().startsWith("The supervisor did not answer: "); }, 10000))
        << state().toStdString();
    EXPECT_TRUE(state().contains("jobinfo failed: the farm is being serviced"))
        << state().toStdString();
    EXPECT_TRUE(state().contains("The counts below are from")) << state().toStdString();
    // Compared with the rows saved earlier, since farmRows() itself uses jobinfo and would be
    // refused now.
    EXPECT_EQ(shownRows(), before);
    EXPECT_FALSE(countsEnabled());
    EXPECT_EQ(plugintest::logOf("PLUGIN").messages().size(), 1);

    // With a null handler the simulated farm answers job queries itself again, and the next
    // refresh has to clear the error and enable the table.
    farm_->sim().handle(kVnJobInfo, nullptr);
    emit window_->farmRefreshed();
    ASSERT_TRUE(vntest::spinUntil([&] { return state().startsWith("As of"); }, 10000))
        << state().toStdString();
    EXPECT_TRUE(countsEnabled());
    EXPECT_EQ(shownRows(), farmRows());
}

}  // namespace
