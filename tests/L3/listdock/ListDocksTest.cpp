// The window's side of the list docks against the simulated farm: worker
// docks, custom docks, selection access (also from Python), copying ids,
// header menus and the right-click statuses handed to the plug-ins.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "BuildPaths.h"
#include "ListDockTestSupport.h"
#include "RecordingLogger.h"
#include "bridge/ISelectionSource.h"
#include "config/InternalConfigManager.h"
#include "farm/ListRows.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "plugin/PluginManager.h"
#include "plugin/pack/MenuFunctionPlugin.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"
#include "ui/ListDocks.h"
#include "ui/MiniJobsView.h"
#include "ui/widget/lists/LightToolButton.h"
#include "ui/widget/lists/RemovableComboBox.h"
#include "util/TimeUtil.h"

using ui::ListDocks;
using ui::widget::CustomModelViewDock;
using vntest::spinUntil;

namespace {

// A change feed with the client's signals.
class FakeFeed : public QObject {
    Q_OBJECT
signals:
    // The tests emit these signals themselves, in the place of a real client. Because a Q_OBJECT
    // class stands in a .cpp file here, its moc output has to be included at the end of the file.
    void jobsUpdated(const type::VornItemModelData& data);
    void jobsRemoved(const QVariantList& ids);
    void workersUpdated(const type::VornItemModelData& data);
    void workersRemoved(const QVariantList& ids);
    void reconnected();
};

// Records what a right click hands the plug-ins.
class RecordingPlugin : public plugin::pack::MenuFunctionPlugin {
public:
    // The plug-in keeps plain pointers to the test's lists and does not own them, so the lists
    // have to live for as long as right clicks are made.
    RecordingPlugin(const QString& context, QStringList* statuses, QStringList* owners)
        : MenuFunctionPlugin([](const QVariant&) {}, QStringLiteral("Record"), context, QString(),
                             nullptr),
          statuses_(statuses),
          owners_(owners) {}

protected:
    // Overwrites both lists at each call, so they show the latest right click and nothing of
    // earlier ones. The entry is enabled whatever the statuses are, which leaves the test
    // independent of the rules real plug-ins apply.
    void updateEnabled_(const QStringList& statuses, const QStringList& owners) override {
        *statuses_ = statuses;
        *owners_ = owners;
        enabled_ = true;
    }

private:
    QStringList* statuses_;
    QStringList* owners_;
};

// A main window whose selection the list docks answer, as the real one does.
class SelectionWindow : public QMainWindow, public plugin::ISelectionSource {
public:
    // Has to be set before a selection is asked for, as the methods below use it without a check;
    // the fixture does so right after creating the docks. The object is a child of the window,
    // which deletes it.
    ListDocks* docks = nullptr;
    QList<std::shared_ptr<type::VornJob>> selectedJobs() const override {
        return docks->selectedJobs();
    }
    QList<int> selectedJobIds() const override { return docks->selectedJobIds(); }
    QList<std::shared_ptr<type::VornWorker>> selectedWorkers() const override {
        return docks->selectedWorkers();
    }
    QStringList selectedWorkerNames() const override { return docks->selectedWorkerNames(); }
    // Frames and instances play no part in these tests, so their questions are answered with empty
    // lists and their refreshes do nothing.
    QStringList selectedFrameIds() const override { return {}; }
    QStringList selectedFrameStatusTexts() const override { return {}; }
    QStringList selectedInstanceIds(bool) const override { return {}; }
    QStringList selectedInstanceStatusTexts() const override { return {}; }
    void refreshFrames() override {}
    void refreshInstances() override {}
};

// Builds a window with a main job list and a main worker list, both filled from the simulated farm
// and both fed by feed_. Each test starts with finished lists and then changes them through the
// feed, the docks' own methods or the widgets' signals. The window owns the menu and the docks;
// the plain pointers below are for access and are no longer valid once the window is gone.
class ListDocksTest : public ListDockFarmTest {
protected:
    void SetUp() override {
        ListDockFarmTest::SetUp();
        // A switch shared by all docks of the program, hence turned on again in TearDown. With
        // polling off, rows change when a test sends something through the feed or causes a
        // reload, so the tests do not race a timer.
        CustomModelViewDock::setPollEnabled(false);
        window_ = std::make_unique<SelectionWindow>();
        menu_ = new QMenu(window_.get());
        docks_ = new ListDocks(window_.get());
        window_->docks = docks_;
        docks_->setPanelsMenu(menu_);
        docks_->setFeed(&feed_);
        jobs_ = new CustomModelViewDock(window_.get());
        jobs_->setObjectName(QStringLiteral("MainCustomJobDock"));
        docks_->configureCustomJobDock(jobs_, QStringLiteral("Jobs"));
        docks_->setMainJobDock(jobs_);
        workers_ = new CustomModelViewDock(window_.get());
        workers_->setObjectName(QStringLiteral("MainCustomWorkerDock"));
        docks_->configureCustomWorkerDock(workers_, QStringLiteral("Workers"));
        docks_->setMainWorkerDock(workers_);
        // The first fill runs in the background. A failed ASSERT in SetUp keeps the test body from
        // running, so the tests can index into items() without waiting again.
        ASSERT_TRUE(
            spinUntil([&] { return !jobs_->reloading() && !workers_->reloading(); }, 10000));
    }
    void TearDown() override {
        // The window goes first and takes the docks with it, while the farm they query is still
        // there. The plug-in manager, which some tests give this window and plug-ins pointing at
        // their lists, is reset afterwards, and the farm goes last.
        window_.reset();
        CustomModelViewDock::setPollEnabled(true);
        plugin::PluginManager::reset();
        ListDockFarmTest::TearDown();
    }
    // Finds a row by its first column, the job id or the worker name. Tests use it to get from a
    // row of one dock to the row of the same job in another, and null is how they see that a row
    // has gone.
    static std::shared_ptr<type::VornItem> itemWith(CustomModelViewDock* dock, const QVariant& id) {
        for (const auto& item : dock->items()) {
            if (item->data(0) == id)
                return item;
        }
        return nullptr;
    }

    // Declared before window_, so it is destroyed after it and the docks do not outlive the feed
    // they were given.
    FakeFeed feed_;
    std::unique_ptr<SelectionWindow> window_;
    QMenu* menu_ = nullptr;
    ListDocks* docks_ = nullptr;
    CustomModelViewDock* jobs_ = nullptr;
    CustomModelViewDock* workers_ = nullptr;
};

TEST_F(ListDocksTest, WorkerDockHasElevenColumnsFiveStatesAndNoPollOrOwnJobsButton) {
    // Lives to the end of the test, so the filtering below is checked for consistent model signals
    // too.
    vntest::DockModelTesters testers(*workers_);
    QAbstractItemModel* view = workers_->treeView()->model();
    ASSERT_EQ(view->columnCount(), 11);
    QStringList titles;
    for (int c = 0; c < 11; ++c)
        titles << view->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Name", "State", "Slots", "Memory", "OS", "Cluster", "Groups",
                                   "Version", "Running Jobs", "Address", "MAC Address"}));
    EXPECT_EQ(workers_->items().size(), 4);
    EXPECT_EQ(workers_->statusColumn(), 1);
    EXPECT_EQ(workers_->statuses(), (QStringList{"idle", "running", "panic", "down", "locked"}));
    // The window is not shown in this test, so isVisible() would be false for whatever button was
    // asked. isVisibleTo() tells whether the button would appear if the dock did.
    EXPECT_FALSE(workers_->findChild<QToolButton*>(QStringLiteral("onlyUsersJobsButton"))
                     ->isVisibleTo(workers_));
    EXPECT_EQ(jobs_->windowTitle(), QStringLiteral("  Jobs   "));
    EXPECT_TRUE(view->index(0, 3).data().toString().contains(QLatin1Char('/')));
    // Workers filter on all eleven columns: the MAC address finds its worker.
    const QString mac = workers_->items().first()->data(10).toString();
    workers_->setFilter(mac);
    // At least one row, not exactly one, since the filter text is free to match in other columns
    // as well.
    EXPECT_GE(view->rowCount(), 1);
}

TEST_F(ListDocksTest, TheFeedUpdatesAndRemovesRowsAndReconnectReloads) {
    const auto first = jobs_->items().first();
    // A copy of the job, because the row shares its element with the list. Renaming that element
    // in place would change what the test compares with, without the feed having done anything.
    auto job = std::make_shared<type::VornJob>(
        *std::dynamic_pointer_cast<type::VornJob>(first->element()));
    job->name = QStringLiteral("renamed by the feed");
    type::VornItemModelData rows;
    rows.insert(job->id, util::jobItemData(job));
    emit feed_.jobsUpdated(rows);
    ASSERT_TRUE(
        spinUntil([&] { return itemWith(jobs_, job->id)->data(3).toString() == job->name; }, 2000));
    emit feed_.jobsRemoved(QVariantList{job->id});
    // The row leaves the list only; the job is still on the farm. That is what lets the reconnect
    // below bring removed rows back.
    ASSERT_TRUE(spinUntil([&] { return itemWith(jobs_, job->id) == nullptr; }, 2000));
    const QString worker = workers_->items().first()->data(0).toString();
    emit feed_.workersRemoved(QVariantList{worker});
    ASSERT_TRUE(spinUntil([&] { return itemWith(workers_, worker) == nullptr; }, 2000));
    // A reconnect reloads both lists: the removed rows come back from the farm.
    emit feed_.reconnected();
    // The worker's return is the real sign of a reload: a check of reloading() alone could also be
    // true before the reload has begun.
    ASSERT_TRUE(spinUntil(
        [&] { return !jobs_->reloading() && itemWith(workers_, worker) != nullptr; }, 10000));
}

// A list the docks make reads the store's presets once, groups by the first
// one it can, and tells a stored preset of 200,000 levels once however often
// the list is reset: the list read them again to apply the first and told
// the same row at every reading, in the log and the Log pane.
TEST_F(ListDocksTest, ANewListReadsThePresetsOnceAndTellsAFaultyOneOnce) {
    const auto warnings = vntest::recorderFor(logging::logLevelWarning);
    // This run tells a row once: a name of its own, unlike any told before.
    const QString huge =
        QStringLiteral("Huge %1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    QStringList levels;
    for (int i = 0; i < 200000; ++i) {
        levels << QStringLiteral("Status");
    }
    // The faulty preset stands first, so a list grouped by "User" shows that it was passed over
    // and the next one taken.
    vntest::dockStore().presets = {TreeModelPreset(huge, "job", levels),
                                   TreeModelPreset("By user", "job", {"User"})};
    // The store outlives the case: the lists of later cases group by nothing.
    const std::shared_ptr<void> emptied(
        nullptr, [](void*) { vntest::dockStore() = vntest::MemoryDockStore(); });
    // The docks made by the fixture have read the presets already; counting starts from zero for
    // the list created below.
    vntest::dockStore().presetReads = 0;
    warnings->clear();
    // Replaces the question for a name: the answer goes out through the reference, and true stands
    // for a confirmed dialog.
    docks_->setAskText([](QWidget*, const QString&, const QString&, QString& answer) {
        answer = QStringLiteral("Renders");
        return true;
    });
    docks_->askForCustomJobDock();
    CustomModelViewDock* renders = docks_->customDocks().value(QStringLiteral("Jobs (Renders)"));
    ASSERT_NE(renders, nullptr);
    EXPECT_EQ(vntest::dockStore().presetReads, 1);
    EXPECT_EQ(renders->levelState(), QStringList{"User"});
    // One level box for the one level "User".
    EXPECT_EQ(renders->findChildren<ui::widget::RemovableComboBox*>().size(), 1);
    const auto toldOfHuge = [&] {
        // The name is searched with its quotation marks, so the count covers messages about this
        // preset and no other that may be logged meanwhile.
        return warnings->messages().filter(QStringLiteral("'%1'").arg(huge)).size();
    };
    EXPECT_EQ(toldOfHuge(), 1) << warnings->messages().join('\n').toStdString();
    // Each reset reads the presets again: one read at creation and two here make the 3 expected
    // below, while the message count stays at 1.
    for (int i = 0; i < 2; ++i) {
        renders->resetModels();
        ASSERT_TRUE(spinUntil([&] { return !renders->reloading(); }, 10000));
    }
    EXPECT_EQ(vntest::dockStore().presetReads, 3);
    EXPECT_EQ(toldOfHuge(), 1) << warnings->messages().join('\n').toStdString();
    EXPECT_EQ(renders->levelState(), QStringList{"User"});
}

TEST_F(ListDocksTest, CustomDocksAreNamedUniquelyPlacedAndRemoved) {
    // The first call takes "Renders". The second call takes the other four: "Renders" is in use,
    // the empty text is no name, "Renders" is still in use and "Other" is accepted. That makes one
    // first question and three repeats, the four titles checked below. Once the list is empty, the
    // function answers false, as a cancelled dialog does.
    QStringList answers{"Renders", "Renders", "", "Renders", "Other"};
    QStringList titles;
    docks_->setAskText([&](QWidget*, const QString& title, const QString&, QString& answer) {
        titles << title;
        if (answers.isEmpty())
            return false;
        answer = answers.takeFirst();
        return true;
    });
    docks_->askForCustomJobDock();
    ASSERT_TRUE(docks_->customDocks().contains(QStringLiteral("Jobs (Renders)")));
    CustomModelViewDock* renders = docks_->customDocks().value(QStringLiteral("Jobs (Renders)"));
    EXPECT_EQ(window_->dockWidgetArea(renders), Qt::LeftDockWidgetArea);
    EXPECT_EQ(renders->windowTitle(), QStringLiteral("    Jobs (Renders)      "));
    EXPECT_TRUE(
        renders->findChild<QToolButton*>(QStringLiteral("removeDockButton"))->isVisibleTo(renders));
    // The same name again: asked for a unique one (an empty answer asks again).
    docks_->askForCustomJobDock();
    EXPECT_EQ(titles.mid(1), (QStringList{"Enter dock name", "Dock of that name already exists",
                                          "Dock of that name already exists",
                                          "Dock of that name already exists"}));
    EXPECT_TRUE(docks_->customDocks().contains(QStringLiteral("Jobs (Other)")));
    // A worker dock may take the name a job dock has.
    answers = QStringList{"Renders"};
    docks_->askForCustomWorkerDock();
    CustomModelViewDock* workers = docks_->customDocks().value(QStringLiteral("Workers (Renders)"));
    ASSERT_NE(workers, nullptr);
    EXPECT_EQ(window_->dockWidgetArea(workers), Qt::RightDockWidgetArea);
    // Cancel on the first question creates nothing.
    answers.clear();
    docks_->askForCustomJobDock();
    // Still the three made so far: "Jobs (Renders)", "Jobs (Other)" and "Workers (Renders)".
    EXPECT_EQ(docks_->customDocks().size(), 3);

    ASSERT_TRUE(spinUntil([&] { return !renders->reloading(); }, 10000));
    // Selecting rows makes this dock the one used last, which the test needs in order to see the
    // fallback to the main dock after its removal.
    renders->setSelection({renders->items().at(0), renders->items().at(1)});
    EXPECT_EQ(docks_->lastJobDock(), renders);
    // A QPointer turns null when the widget is destroyed, so the test can tell a dock taken out of
    // the window from one really deleted.
    QPointer<CustomModelViewDock> gone(renders);
    int panelEntries = menu_->actions().size();
    // Calls the button's signal directly, which needs no shown window and no mouse position.
    renders->findChild<QToolButton*>(QStringLiteral("removeDockButton"))->released();
    EXPECT_FALSE(docks_->customDocks().contains(QStringLiteral("Jobs (Renders)")));
    EXPECT_EQ(menu_->actions().size(), panelEntries - 1);
    // The remembered selection source falls back to the main dock.
    EXPECT_EQ(docks_->lastJobDock(), jobs_);
    ASSERT_TRUE(spinUntil(
        [&] {
            // Deferred deletions are not carried out by simply processing events from within a
            // test, so they are sent explicitly at each turn of the wait.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return gone.isNull();
        },
        2000));
    // An unknown name has to be harmless. The lines after it show that a removed dock's name is
    // free again: "Renders" is accepted at the first question.
    docks_->removeCustomDock(QStringLiteral("Jobs (Nothing)"));
    answers = QStringList{"Renders"};
    docks_->askForCustomJobDock();
    EXPECT_TRUE(docks_->customDocks().contains(QStringLiteral("Jobs (Renders)")));
}

TEST_F(ListDocksTest, AViewClosedWhileItsLevelsAreRebuiltGoesOnceTheRebuildIsDone) {
    // The click on a custom view's close button is handled while the busy
    // cursor of its level rebuild turns the event loop: waiting in the
    // queue when the rebuild starts, or coming while the tree is built.
    // The view goes from the window at once and is destroyed once the
    // rebuild has ended, never under it.
    enum class When { BeforeTheRebuild, WhileTheTreeIsBuilt };
    // Both moments are tried with a fresh view of the same name, which also requires that the
    // first round has removed its view completely.
    for (const When when : {When::BeforeTheRebuild, When::WhileTheTreeIsBuilt}) {
        SCOPED_TRACE(when == When::BeforeTheRebuild ? "queued before" : "during the build");
        docks_->setAskText([](QWidget*, const QString&, const QString&, QString& answer) {
            answer = QStringLiteral("Closed");
            return true;
        });
        docks_->askForCustomJobDock();
        CustomModelViewDock* view = docks_->customDocks().value(QStringLiteral("Jobs (Closed)"));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(spinUntil([&] { return !view->reloading(); }, 10000));
        auto* close = view->findChild<QToolButton*>(QStringLiteral("removeDockButton"));
        ASSERT_NE(close, nullptr);
        // A timer of zero posts the click instead of making it here, so it runs when the event
        // loop next turns, which is inside the rebuild. The button is the timer's context: if it
        // is destroyed first, the click is dropped.
        const auto click = [close] {
            QTimer::singleShot(0, close, [close] { close->released(); });
        };
        QMetaObject::Connection hook;
        if (when == When::BeforeTheRebuild) {
            click();
        } else {
            // The reset of the grouping model marks a moment at which the tree is being built. The
            // flag limits this to one click, as the model may be reset more than once in a
            // rebuild.
            hook = QObject::connect(view->groupingModel().get(), &QAbstractItemModel::modelReset,
                                    view, [click, fired = false]() mutable {
                                        if (!fired) {
                                            fired = true;
                                            click();
                                        }
                                    });
        }
        QPointer<CustomModelViewDock> gone(view);
        // Nothing turns the event loop between the queued click and this call, so in the first
        // round the click is still waiting when the rebuild starts.
        view->fullRebuildLevels();
        // In the first round no connection was made; disconnecting an empty one does nothing.
        QObject::disconnect(hook);
        // Checked before the event loop turns again: the dock must already be out of customDocks()
        // but still exist. Its destruction is waited for afterwards.
        ASSERT_FALSE(gone.isNull()) << "the view was destroyed under its own rebuild";
        EXPECT_FALSE(docks_->customDocks().contains(QStringLiteral("Jobs (Closed)")))
            << "the click was handled";
        ASSERT_TRUE(spinUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return gone.isNull();
            },
            2000));
    }
}

TEST_F(ListDocksTest, SelectionComesFromTheDockUsedLastAndIdsAreCopied) {
    CustomModelViewDock* other = docks_->addCustomJobDock(QStringLiteral("Jobs (Mine)"), true);
    ASSERT_TRUE(spinUntil([&] { return !other->reloading(); }, 10000));
    // Kept from the main list as the common reference: rows of the other dock are looked up by
    // these ids, since a dock selects its own items.
    const auto items = jobs_->items();
    jobs_->setSelection({items.at(0)});
    EXPECT_EQ(docks_->selectedJobIds(), QList<int>{items.at(0)->data(0).toInt()});
    QVector<std::shared_ptr<type::VornItem>> picks;
    QList<int> wanted;
    // Deliberately not in row order. The ids must come back as 4, 1, 6 were chosen, and the
    // clipboard text keeps that order too.
    for (int i : {4, 1, 6}) {
        picks << itemWith(other, items.at(i)->data(0));
        wanted << items.at(i)->data(0).toInt();
    }
    other->setSelection(picks);
    EXPECT_EQ(docks_->lastJobDock(), other);
    EXPECT_EQ(docks_->selectedJobIds(), wanted);
    docks_->copyJobIdsToClipboard();
    const QString expected =
        QStringLiteral("%1 %2 %3").arg(wanted[0]).arg(wanted[1]).arg(wanted[2]);
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Clipboard), expected);
    // Group rows only: nothing.
    other->setLevelState({QStringLiteral("Status")});
    // With the list grouped by status, row 0 at the top level is a group and stands for no job.
    other->treeView()->selectionModel()->select(
        other->treeView()->model()->index(0, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_TRUE(docks_->selectedJobs().isEmpty());
    docks_->copyJobIdsToClipboard();
    // The copy replaces the earlier text with an empty one; leaving the three ids there would let
    // a user paste jobs that are no longer selected.
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Clipboard), QString());

    // Workers alike; selectWorker and setJobFilter act on the main docks.
    const QString name = workers_->items().at(2)->data(0).toString();
    docks_->selectWorker(name);
    EXPECT_EQ(docks_->selectedWorkerNames(), QStringList{name});
    // A name that is not in the list leaves the selection as it was instead of clearing it.
    docks_->selectWorker(QStringLiteral("no such worker"));
    EXPECT_EQ(docks_->selectedWorkerNames(), QStringList{name});
    docks_->setJobFilter(QStringLiteral("id:==%1").arg(wanted[0]));
    // Ids are unique, so an exact match on one id leaves a single row of the main list, which is
    // not grouped here.
    EXPECT_EQ(docks_->jobProxyModel()->rowCount(), 1);
}

// Ctrl+C in a job list copies the selected jobs' ids, as "Copy IDs to
// clipboard" does, from the list it was pressed in (not the current cell's
// text, and not another list's selection); in a worker list the selected
// workers' names.
TEST_F(ListDocksTest, CopyKeyCopiesTheSelectedIdsOfThatList) {
    CustomModelViewDock* other = docks_->addCustomJobDock(QStringLiteral("Jobs (Mine)"), true);
    ASSERT_TRUE(spinUntil([&] { return !other->reloading(); }, 10000));
    const auto items = jobs_->items();
    ASSERT_GE(items.size(), 6);
    // The order of the two selections matters: the main list is chosen last, so a copy in the
    // other list can only be right if it goes by where the key was pressed.
    other->setSelection({itemWith(other, items.at(5)->data(0))});
    jobs_->setSelection({items.at(2), items.at(0)});
    const QString expected =
        QStringLiteral("%1 %2").arg(items.at(2)->data(0).toInt()).arg(items.at(0)->data(0).toInt());
    QStringList wanted = expected.split(' ');
    // A known text, so that a key press that does nothing fails the comparison instead of meeting
    // the result of an earlier copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    window_->show();
    jobs_->treeView()->setFocus();
    QTest::keySequence(jobs_->treeView(), QKeySequence::Copy);
    QStringList copied = QGuiApplication::clipboard()->text().split(' ');
    // Both sides are sorted, because this test is about which ids are copied and not about their
    // order.
    copied.sort();
    wanted.sort();
    EXPECT_EQ(copied, wanted);
    EXPECT_EQ(docks_->lastJobDock(), jobs_);

    QTest::keySequence(other->treeView(), QKeySequence::Copy);
    // One id alone, with no separator around it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), items.at(5)->data(0).toString());

    // In the worker list: the selected workers' names, not the current one's.
    const auto workers = workers_->items();
    ASSERT_GE(workers.size(), 3);
    workers_->setSelection({workers.at(2), workers.at(0), workers.at(1)});
    QTest::keySequence(workers_->treeView(), QKeySequence::Copy);
    QStringList names = QGuiApplication::clipboard()->text().split(' ');
    names.sort();
    QStringList chosen{workers.at(0)->data(0).toString(), workers.at(1)->data(0).toString(),
                       workers.at(2)->data(0).toString()};
    chosen.sort();
    EXPECT_EQ(names, chosen);
    // The job list's selection stays its own.
    EXPECT_EQ(docks_->lastJobDock(), other);
}

// The list shows its date-times in the lists' one form, and at a first
// start its columns are widened to what the first rows show.
TEST_F(ListDocksTest, DatesInTheListFormAndColumnsWidenedToTheirContents) {
    QTreeView* view = jobs_->treeView();
    const QModelIndex submitted = view->model()->index(0, 7);
    const QVariant value = submitted.data(Qt::DisplayRole);
    // The model hands out the date itself and not a text, so sorting can go by time. Turning it
    // into text is the delegate's part, checked next.
    ASSERT_EQ(value.userType(), QMetaType::QDateTime);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->displayText(value, QLocale()),
              ::util::formatDateTimeWithSeconds(value.toDateTime()));

    // Measures the width each column should get: what its contents need, capped at the dock's
    // limit. The column is then made narrow, so that the widening has something to do.
    QMap<int, int> fitted;
    for (int column : {3, 7}) {
        view->resizeColumnToContents(column);
        fitted[column] =
            qMin(view->columnWidth(column), CustomModelViewDock::maxWidenedColumnWidth);
        view->setColumnWidth(column, 12);
    }
    // Read back instead of taking 12, because the header may enforce a larger minimum width.
    const int least = view->columnWidth(3);
    // Column 4 starts 50 pixels wider than it was, to show that widening does not shrink a column
    // that has more room than it needs.
    const int wide = view->columnWidth(4) + 50;
    view->setColumnWidth(4, wide);
    jobs_->widenColumnsAtFirstLoad();
    for (int column : {3, 7}) {
        EXPECT_EQ(view->columnWidth(column), fitted[column]) << column;
        EXPECT_GT(view->columnWidth(column), least) << column;
    }
    EXPECT_EQ(view->columnWidth(4), wide) << "never narrower than it was";
    // Once: a later narrowing by the user stays.
    view->setColumnWidth(3, 12);
    const int narrowed = view->columnWidth(3);  // the header's least width
    // An update without rows still passes through the code that handles new data, where a repeated
    // widening would show.
    jobs_->updateData({});
    EXPECT_EQ(view->columnWidth(3), narrowed);
}

TEST_F(ListDocksTest, ScriptsReadAndSetTheSelectionThroughTheInterpreter) {
    // The interpreter exists once per process, so it is initialised only if no earlier test did
    // so. The directory is set before init().
    if (!PythonQt::self()) {
        util::setPythonApplicationDirectory(vntest::qBuiltPath(VN_PYTHON_DIR));
        PythonQt::init();
    }
    PythonQtObjectPtr main = util::getMainVornPythonContext();
    main.addObject(QStringLiteral("lists"), docks_);
    const int id = jobs_->items().at(3)->data(0).toInt();
    // Py_file_input lets the text hold several statements. The result goes into a variable of the
    // script, from which the test reads it back.
    main.evalScript(
        QStringLiteral("lists.selectJob(%1)\nids = list(lists.selectedJobIds())\n").arg(id),
        Py_file_input);
    const QVariantList ids = main.getVariable(QStringLiteral("ids")).toList();
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(ids.first().toInt(), id);
    main.evalScript(QStringLiteral("lists.copyJobIdsToClipboard()\n"), Py_file_input);
    // The script's selection is the docks' own selection: the copy finds the same id without being
    // given it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::number(id));
}

TEST_F(ListDocksTest, HeaderMenusFlipColumnsOfTheMainDocks) {
    QTreeView* tree = jobs_->treeView();
    // The entries get their text when the menu is filled, so it is filled again after each change
    // before the text is read. Filling replaces the old entries: index 1 is the same column each
    // time.
    ListDocks::fillHeaderMenu(docks_->jobHeaderMenu(), tree, jobs_->itemModel().get());
    QList<QAction*> actions = docks_->jobHeaderMenu()->actions();
    // One entry for each of the job list's 12 columns.
    ASSERT_EQ(actions.size(), 12);
    EXPECT_EQ(actions.at(1)->text(), QStringLiteral("Hide Progress"));
    actions.at(1)->trigger();
    EXPECT_TRUE(tree->isColumnHidden(1));
    ListDocks::fillHeaderMenu(docks_->jobHeaderMenu(), tree, jobs_->itemModel().get());
    EXPECT_EQ(docks_->jobHeaderMenu()->actions().at(1)->text(), QStringLiteral("Show Progress"));
    docks_->jobHeaderMenu()->actions().at(1)->trigger();
    EXPECT_FALSE(tree->isColumnHidden(1));
    // A column without title reads Thumbnail.
    jobs_->itemModel()->setHeaderData(0, Qt::Horizontal, QString());
    // The function takes any menu, view and model, so the workers' menu can be filled from the job
    // list here.
    ListDocks::fillHeaderMenu(docks_->workerHeaderMenu(), tree, jobs_->itemModel().get());
    EXPECT_EQ(docks_->workerHeaderMenu()->actions().at(0)->text(),
              QStringLiteral("Hide Thumbnail"));
}

TEST(TreeModels, FramesAndInstancesSortAsTheirTreesNeed) {
    QStandardItemModel frames(3, 3);
    // Values whose order as text differs from their order as frame numbers: text would give 1.10,
    // 1.2, 1.9, while the tree has to show 1.2, 1.9, 1.10.
    const QStringList orders{"1.10", "1.9", "1.2"};
    for (int r = 0; r < 3; ++r) {
        // The names run f3, f2, f1, against the order expected below, so the first check fails if
        // configureTreeModels leaves the rows unsorted.
        frames.setData(frames.index(r, 1), QStringLiteral("f%1").arg(3 - r));
        frames.setData(frames.index(r, 2), orders.at(r));
    }
    frames.setHorizontalHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Frame")});
    QStandardItemModel instances(3, 1);
    // As text these would sort as 10, 100, 9; the expected order 9, 10, 100 is that of the
    // numbers.
    const QStringList ids{"10", "9", "100"};
    for (int r = 0; r < 3; ++r)
        instances.setData(instances.index(r, 0), ids.at(r));
    model::CustomFieldFilterProxyModel framesProxy({0, 1, 2});
    model::CustomFieldFilterProxyModel instancesProxy({0});
    QTreeView framesTree;
    QTreeView instancesTree;
    framesTree.setSortingEnabled(true);
    instancesTree.setSortingEnabled(true);
    ListDocks::configureTreeModels(&framesProxy, &framesTree, &frames, &instancesProxy,
                                   &instancesTree, &instances);
    EXPECT_EQ(framesTree.model(), &framesProxy);
    EXPECT_EQ(vntest::rowTexts(&framesProxy, QModelIndex(), 1), (QStringList{"f1", "f2", "f3"}));
    framesTree.sortByColumn(2, Qt::AscendingOrder);
    EXPECT_EQ(vntest::rowTexts(&framesProxy, QModelIndex(), 2),
              (QStringList{"1.2", "1.9", "1.10"}));
    EXPECT_EQ(vntest::rowTexts(&instancesProxy), (QStringList{"9", "10", "100"}));

    // The frames header menu: the first column has no title; the frame
    // model is rebuilt once the menu closed.
    QMenu menu;
    ListDocks::fillHeaderMenu(&menu, &framesTree, &frames);
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("Hide Thumbnail"));
    int rebuilt = 0;
    // Set before the call below, which returns only once the menu has closed; without the timer
    // the test would hang there.
    QTimer::singleShot(50, &menu, [&menu] { menu.close(); });
    ListDocks::displayHeaderMenu(&menu, &framesTree, &frames, [&] { ++rebuilt; });
    EXPECT_EQ(rebuilt, 1);
}

TEST_F(ListDocksTest, RightClickHandsDistinctStatusesAndUsersToThePlugins) {
    // The owners of the worker click start with a filler, so that finding the list empty proves
    // that the plug-in was called with no owners, and not that it was never called.
    QStringList statuses, owners, hostStates, hostOwners{"unset"};
    auto manager = plugin::PluginManager::me();
    // Two recorders, one for each context, so that a click in the job list and one in the worker
    // list fill separate lists.
    manager->addInternalPlugin(
        QStringLiteral("Test"),
        std::make_shared<RecordingPlugin>(QStringLiteral("job"), &statuses, &owners));
    manager->addInternalPlugin(
        QStringLiteral("Test"),
        std::make_shared<RecordingPlugin>(QStringLiteral("host"), &hostStates, &hostOwners));
    manager->setMainWindow(window_.get());
    manager->init();

    QVector<std::shared_ptr<type::VornItem>> picks;
    QStringList wantStatuses, wantUsers;
    for (const auto& item : jobs_->items()) {
        picks << item;
        ui::listdock::appendDistinct(wantStatuses, item->data(2).toString());
        ui::listdock::appendDistinct(wantUsers, item->data(5).toString());
    }
    jobs_->setSelection(picks);
    QVector<std::shared_ptr<type::VornItem>> order = jobs_->selectedItems();
    // Worked out again from selectedItems(), because the order of distinct values depends on the
    // order of the rows: run, wait, run gives run, wait, but wait, run, run gives wait, run.
    wantStatuses.clear();
    wantUsers.clear();
    for (const auto& item : order) {
        ui::listdock::appendDistinct(wantStatuses, item->data(2).toString());
        ui::listdock::appendDistinct(wantUsers, item->data(5).toString());
    }
    // Emitting the signal stands for the right click. The call comes back while the menu is open,
    // so the test hides the menu itself.
    emit jobs_->treeView()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(statuses, wantStatuses);
    EXPECT_EQ(owners, wantUsers);
    EXPECT_FALSE(docks_->jobContextMenu()->isEmpty());
    docks_->jobContextMenu()->hide();

    workers_->setSelection({workers_->items().at(0), workers_->items().at(1)});
    emit workers_->treeView()->customContextMenuRequested(QPoint(5, 5));
    QStringList wantStates;
    for (const auto& item : workers_->selectedItems())
        ui::listdock::appendDistinct(wantStates, item->data(1).toString());
    EXPECT_EQ(hostStates, wantStates);
    EXPECT_TRUE(hostOwners.isEmpty());
    docks_->workerContextMenu()->hide();

    // Only group rows selected: no menu.
    statuses.clear();
    // Grouping makes the first top-level row a group. The recorded statuses and the menu are both
    // emptied beforehand, so that anything found in them later comes from this click.
    jobs_->setLevelState({QStringLiteral("Status")});
    jobs_->treeView()->selectionModel()->select(
        jobs_->treeView()->model()->index(0, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    docks_->jobContextMenu()->clear();
    emit jobs_->treeView()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_TRUE(docks_->jobContextMenu()->isEmpty());
}

// A right click on a list's current row, after a choice in another list of
// the same kind, changes neither selection: the menu's entries still act on
// the right-clicked list's selection, and the panes follow its current row.
TEST_F(ListDocksTest, MenuEntriesActOnTheSelectionOfTheListRightClicked) {
    auto manager = plugin::PluginManager::me();
    // Filled when an entry is run, not when the menu is built: the plug-ins ask the window for its
    // selection at that moment, as real ones do through ISelectionSource.
    QList<int> ranOnJobs;
    QStringList ranOnWorkers;
    manager->addInternalPlugin(
        QStringLiteral("Test"),
        std::make_shared<plugin::pack::MenuFunctionPlugin>(
            [&](const QVariant&) { ranOnJobs = window_->selectedJobIds(); },
            QStringLiteral("Record jobs"), QStringLiteral("job"), QString(), nullptr));
    manager->addInternalPlugin(
        QStringLiteral("Test"),
        std::make_shared<plugin::pack::MenuFunctionPlugin>(
            [&](const QVariant&) { ranOnWorkers = window_->selectedWorkerNames(); },
            QStringLiteral("Record workers"), QStringLiteral("host"), QString(), nullptr));
    manager->setMainWindow(window_.get());
    manager->init();
    // Each choice the panes followed, as "list: row".
    QStringList chosen;
    // The reactions are set before the custom views are added, and both kinds write to one list,
    // so a reaction from the wrong list or the wrong kind would show up in it.
    docks_->setJobSelectionReaction(
        [&](CustomModelViewDock* dock, const std::shared_ptr<type::VornJob>& job) {
            chosen << QStringLiteral("%1: %2").arg(dock->name()).arg(job->id);
        });
    docks_->setWorkerSelectionReaction(
        [&](CustomModelViewDock* dock, const std::shared_ptr<type::VornWorker>& worker) {
            chosen << QStringLiteral("%1: %2").arg(dock->name(), worker->name);
        });
    CustomModelViewDock* jobView = docks_->addCustomJobDock(QStringLiteral("Jobs (Mine)"), true);
    CustomModelViewDock* workerView =
        docks_->addCustomWorkerDock(QStringLiteral("Workers (Mine)"), true);
    ASSERT_TRUE(
        spinUntil([&] { return !jobView->reloading() && !workerView->reloading(); }, 10000));
    const auto jobRows = jobs_->items();
    const auto workerRows = workers_->items();
    ASSERT_GE(jobRows.size(), 4);
    ASSERT_GE(workerRows.size(), 3);

    // One situation: `clicked` is selected first and then right-clicked, `other` is selected in
    // between and so is the list used last. The picks belong to their own dock's items, hence the
    // itemWith calls for the custom views.
    struct Case {
        const char* what;
        CustomModelViewDock* clicked;
        CustomModelViewDock* other;
        QVector<std::shared_ptr<type::VornItem>> clickedPicks;
        QVector<std::shared_ptr<type::VornItem>> otherPicks;
        QMenu* menu;
        QString entry;
    };
    const QList<Case> cases{
        {"main job list after the custom view",
         jobs_,
         jobView,
         {jobRows.at(2), jobRows.at(0)},
         {itemWith(jobView, jobRows.at(3)->data(0))},
         docks_->jobContextMenu(),
         "Record jobs"},
        {"custom job view after the main list",
         jobView,
         jobs_,
         {itemWith(jobView, jobRows.at(1)->data(0))},
         {jobRows.at(3), jobRows.at(2)},
         docks_->jobContextMenu(),
         "Record jobs"},
        {"main worker list after the custom view",
         workers_,
         workerView,
         {workerRows.at(1), workerRows.at(0)},
         {itemWith(workerView, workerRows.at(2)->data(0))},
         docks_->workerContextMenu(),
         "Record workers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool jobsCase = c.menu == docks_->jobContextMenu();
        c.clicked->setSelection(c.clickedPicks);
        c.other->setSelection(c.otherPicks);
        // Makes sure that the starting point is the hard one: without the right click, the
        // window's selection would be that of the other list.
        ASSERT_EQ(jobsCase ? docks_->lastJobDock() : docks_->lastWorkerDock(), c.other);
        QStringList wanted;
        for (const auto& item : c.clicked->selectedItems())
            wanted << item->data(0).toString();
        // The row the panes are expected to follow. It is read before the click, so a click that
        // moved the current row would be noticed.
        const QVariant current =
            c.clicked->itemOfIndex(c.clicked->treeView()->currentIndex())->data(0);
        // The two setSelection calls above have caused reactions of their own; from here on, only
        // what the right click and the entry do is recorded.
        chosen.clear();
        ranOnJobs.clear();
        ranOnWorkers.clear();
        emit c.clicked->treeView()->customContextMenuRequested(QPoint(5, 5));
        QAction* entry = nullptr;
        // Searches the menu level by level: submenus are added to the end of the list while it is
        // being walked. The limit of 100 menus keeps the loop finite.
        QList<QMenu*> menus{c.menu};
        for (int i = 0; i < menus.size() && i < 100 && entry == nullptr; ++i) {
            for (QAction* action : menus.at(i)->actions()) {
                if (action->menu() != nullptr)
                    menus << action->menu();
                else if (action->text() == c.entry)
                    entry = action;
            }
        }
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        c.menu->hide();
        // One of the two results is empty in each case, since both were cleared and a single entry
        // was run, so joining them needs no choice by kind.
        QStringList ran = ranOnWorkers;
        for (int id : qAsConst(ranOnJobs))
            ran << QString::number(id);
        EXPECT_EQ(ran.join(QLatin1Char(' ')).toStdString(),
                  wanted.join(QLatin1Char(' ')).toStdString());
        // Exactly one reaction is expected, naming the clicked list and its current row. A
        // reaction for each selected row, or none at all, would fail the comparison.
        const QStringList follows{
            QStringLiteral("%1: %2").arg(c.clicked->name(), current.toString())};
        EXPECT_EQ(chosen.join(QLatin1Char('|')).toStdString(),
                  follows.join(QLatin1Char('|')).toStdString());
        // A second right click on the same list chooses nothing anew.
        emit c.clicked->treeView()->customContextMenuRequested(QPoint(5, 5));
        c.menu->hide();
        EXPECT_EQ(chosen.join(QLatin1Char('|')).toStdString(),
                  follows.join(QLatin1Char('|')).toStdString());
    }
}

TEST_F(ListDocksTest, MiniJobViewFollowsTheMainListAndKeepsItsGeometry) {
    auto settings = config::InternalConfigManager::settings();
    // Geometry stored by an earlier run would make the view open differently and would spoil the
    // check below that hiding stores nothing.
    settings->remove(QStringLiteral("mini_geometry"));
    settings->remove(QStringLiteral("mini_windowState"));
    // Grouped before the mini view is made, because the mini view is expected to start with the
    // main list's levels.
    jobs_->setLevelState({QStringLiteral("Status")});
    auto mini = std::make_unique<ui::MiniJobsView>(docks_);
    mini->init();
    CustomModelViewDock* dock = mini->jobsDock();
    EXPECT_EQ(dock->objectName(), QStringLiteral("MiniCustomJobDock"));
    EXPECT_EQ(mini->centralWidget(), nullptr);
    EXPECT_EQ(dock->features(), QDockWidget::NoDockWidgetFeatures);
    EXPECT_TRUE(mini->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt keeps the opacity in steps of 1/255, so 0.95 becomes 242/255, about 0.949; an exact
    // comparison would fail.
    EXPECT_NEAR(mini->windowOpacity(), 0.95, 0.005);
    EXPECT_EQ(mini->windowTitle(), QStringLiteral("Mini VornUI"));
    ASSERT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
    EXPECT_EQ(dock->items().size(), jobs_->items().size());
    EXPECT_EQ(dock->levelState(), QStringList{QStringLiteral("Status")});
    EXPECT_EQ(dock->statuses(), jobs_->statuses());

    // A job removed through the feed leaves both lists.
    const QVariant id = jobs_->items().first()->data(0);
    // One signal for both: the mini view's dock hangs on the same feed through docks_, without a
    // feed of its own.
    emit feed_.jobsRemoved(QVariantList{id});
    ASSERT_TRUE(spinUntil(
        [&] { return itemWith(jobs_, id) == nullptr && itemWith(dock, id) == nullptr; }, 2000));

    // Shown and hidden by the toggle; hiding stores nothing, closing does.
    mini->toggle();
    EXPECT_TRUE(mini->isVisible());
    // Set while the view is visible. These are the values that closing has to store, and the size
    // is what the second view is compared with.
    mini->setGeometry(40, 50, 700, 300);
    mini->toggle();
    EXPECT_FALSE(mini->isVisible());
    EXPECT_FALSE(settings->contains(QStringLiteral("mini_geometry")));
    mini->toggle();
    mini->close();
    EXPECT_TRUE(
        config::InternalConfigManager::settings()->contains(QStringLiteral("mini_geometry")));
    EXPECT_TRUE(
        config::InternalConfigManager::settings()->contains(QStringLiteral("mini_windowState")));
    // The first view is gone before the second is made, so the size can only come from the
    // settings. The position is left out of the check, as the platform may place windows
    // differently.
    mini.reset();
    auto again = std::make_unique<ui::MiniJobsView>(docks_);
    again->init();
    EXPECT_EQ(again->size(), QSize(700, 300));
}

}  // namespace

#include "ListDocksTest.moc"
