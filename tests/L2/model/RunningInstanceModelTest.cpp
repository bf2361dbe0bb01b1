// The farm's running instances against farmsim over real sockets.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTreeView>
#include <QWidget>

#include "ClientFarmFixture.h"
#include "EventLoopHelpers.h"
#include "ModelTestSupport.h"
#include "QtPrinters.h"
#include "RecordingLogger.h"
#include "model/RunningInstanceModel.h"
#include "model/VnDuty.h"
#include "model/VnHost.h"
#include "model/VnJobList.h"
#include "model/VnState.h"
#include "ui/PlainText.h"
#include "util/DisplayText.h"

namespace {

enum { kDutyInfo = 112 };

class RunningInstances : public ClientFarmTest {
protected:
    // Running instances of the simulated farm: job id to the number of its
    // work items, one entry per instance.
    QList<QPair<int, int>> farmDuties() {
        QList<QPair<int, int>> duties;
        VnJobList& jobs = sim().state().jobs();
        for (int i = 0; i < jobs.length(); ++i) {
            VnJob* job = jobs.get(i);
            for (int s = 0; job && s < job->subjobs().length(); ++s) {
                // Started instances only: a pending one runs nowhere yet.
                const VnStatus& status = job->subjobs().get(s)->status();
                if (status.active() && !status.pending()) {
                    duties.append({job->id(), sim().state().agenda(*job).length()});
                }
            }
        }
        return duties;
    }
};

TEST_F(RunningInstances, LoadsTheFarmsDutiesOffTheGuiThreadAndEmptiesOnFailure) {
    model::RunningInstanceModel model;
    auto checker = modeltest::tester(&model);
    QSignalSpy loaded(&model, &model::RunningInstanceModel::loaded);
    // Construction does not wait for the farm.
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(loaded.first().first().toBool(), true);
    const auto duties = farmDuties();
    ASSERT_FALSE(duties.isEmpty());
    ASSERT_EQ(model.rowCount(), duties.size());
    EXPECT_EQ(model.columnCount(), 9);
    EXPECT_EQ(model.headerData(5, Qt::Horizontal), QVariant("Instance Run Time"));
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_EQ(model.index(row, 0).data().toInt(), duties.at(row).first) << row;
        // The row's own copy of its duty, as the farm sent it.
        const auto* item =
            static_cast<const model::RunningInstanceItem*>(model.index(row, 0).internalPointer());
        const VnDuty* duty = item->runningInstance();
        EXPECT_EQ(duty->job().id(), duties.at(row).first);
        EXPECT_EQ(model.index(row, 1).data().toInt(), duty->subjob().id()) << row;
        EXPECT_EQ(model.index(row, 2).data().toString(),
                  QString::fromUtf8(duty->host().name().value()))
            << row;
        EXPECT_EQ(model.index(row, 4).data().toInt(), duty->subjob().jobSlots()) << row;
        EXPECT_EQ(model.index(row, 8).data().toInt(), duty->job().agenda().length()) << row;
    }
    // The registry keeps the last row of a job.
    const QString lastJob = model.index(model.rowCount() - 1, 0).data().toString();
    EXPECT_EQ(model::RunningInstanceModel::persistentIndex(lastJob).row(), model.rowCount() - 1);
    EXPECT_FALSE(model::RunningInstanceModel::persistentIndex("no such job").isValid());

    // A farm that is gone: no rows, rather than old ones shown as current.
    sim().stop();
    loaded.clear();
    model.update();
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(loaded.first().first().toBool(), false);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model::RunningInstanceModel::persistentIndex(lastJob).isValid());
}

// A farm may name its jobs with a megabyte: the list fitting its columns
// lays out every shown text whole and held the window for seconds at each
// load. Shown cut in its middle with its length; the row keeps it whole.
TEST_F(RunningInstances, AJobNameOfAMegabyteShowsCutWithItsLength) {
    const QString name =
        QStringLiteral("head") + QString(1 << 20, QLatin1Char('N')) + QStringLiteral("tail");
    {
        auto lock = sim().lock();
        VnJobList& jobs = sim().state().jobs();
        const QByteArray utf8 = name.toUtf8();
        for (int i = 0; i < jobs.length(); ++i) {
            jobs.get(i)->name(utf8.constData(), utf8.size());
        }
    }
    model::RunningInstanceModel model;
    auto checker = modeltest::tester(&model);
    QSignalSpy loaded(&model, &model::RunningInstanceModel::loaded);
    ASSERT_TRUE(loaded.wait(10000));
    ASSERT_GT(model.rowCount(), 0);
    const int column = 7;
    ASSERT_EQ(model.headerData(column, Qt::Horizontal), QVariant("Job Name"));
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString shown = model.index(row, column).data().toString();
        EXPECT_LE(shown.size(), ui::kShownLineChars + 40) << row;
        EXPECT_TRUE(shown.startsWith(QStringLiteral("headNNN"))) << row;
        EXPECT_TRUE(shown.endsWith(QStringLiteral("NNNtail (%1 characters)").arg(name.size())))
            << row;
        EXPECT_EQ(model.index(row, column).data(Qt::EditRole).toString(), name) << row;
    }
}

TEST_F(RunningInstances, WorkerStatesFollowTheFarmsStateAndTheCounts) {
    model::RunningInstanceModel model;
    QSignalSpy loaded(&model, &model::RunningInstanceModel::loaded);
    ASSERT_TRUE(loaded.wait(10000));

    struct Case {
        int state;
        QStringList counts;
        const char* name;
    };
    for (const Case& c :
         {Case{VnState::kActive, {"0", "4"}, "idle"}, Case{VnState::kActive, {"2", "0"}, "locked"},
          Case{VnState::kActive, {"0", "0"}, "locked"},
          Case{VnState::kActive, {"2", "4"}, "running"}, Case{VnState::kDown, {"0", "4"}, "down"},
          Case{VnState::kDown, {"2", "0"}, "down"}, Case{VnState::kPanic, {"2", "4", "x"}, "panic"},
          Case{VnState::kRegistering, {"0", "0"}, "registering"}}) {
        VnHost host;
        host.state(VnState(c.state));
        EXPECT_STREQ(model.getRunningInstanceState(c.counts, &host).value(), c.name)
            << c.state << " " << c.counts.join(',').toStdString();
    }
}

TEST_F(RunningInstances, PendingInstancesAreLeftOutAndAJobWithoutStartHasNoRunTime) {
    int pendingJob = -1;
    int pendingInstance = -1;
    int unstartedJob = -1;
    int instancesAtFarm = 0;
    {
        auto lock = sim().lock();
        sim().tick(30);
        VnJobList& jobs = sim().state().jobs();
        for (int i = 0; i < jobs.length(); ++i) {
            VnJob* job = jobs.get(i);
            for (int s = 0; job && s < job->subjobs().length(); ++s) {
                VnSubjob* sub = job->subjobs().get(s);
                if (!sub->status().running()) {
                    continue;
                }
                ++instancesAtFarm;
                // One started instance goes back to waiting; the job of
                // another one has no start time (the farm's 0).
                if (pendingJob < 0) {
                    pendingJob = job->id();
                    pendingInstance = sub->id();
                    sub->status(VnStatus(VnStatus::kPending));
                } else if (unstartedJob < 0 && job->id() != pendingJob) {
                    unstartedJob = job->id();
                    job->timestart(VnTime(0));
                }
            }
        }
    }
    ASSERT_GE(unstartedJob, 0) << "the farm should run instances of two jobs";
    model::RunningInstanceModel model;
    auto checker = modeltest::tester(&model);
    QSignalSpy loaded(&model, &model::RunningInstanceModel::loaded);
    ASSERT_TRUE(loaded.wait(10000));
    ASSERT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(model.rowCount(), farmDuties().size());
    bool sawUnstarted = false;
    for (int row = 0; row < model.rowCount(); ++row) {
        const int job = model.index(row, 0).data().toInt();
        const int instance = model.index(row, 1).data().toInt();
        const QString runTime = model.index(row, 5).data().toString();
        const auto* item =
            static_cast<const model::RunningInstanceItem*>(model.index(row, 0).internalPointer());
        EXPECT_FALSE(item->runningInstance()->subjob().status().pending())
            << job << "." << instance;
        EXPECT_FALSE(job == pendingJob && instance == pendingInstance);
        if (job == unstartedJob) {
            sawUnstarted = true;
            EXPECT_TRUE(runTime.isEmpty()) << runTime.toStdString();
        } else {
            // Counted from the job's start (this farm's clock starts in
            // 2026), not from the farm's 0 (236,000 hours and more).
            EXPECT_FALSE(runTime.isEmpty()) << job;
            EXPECT_LT(runTime.section(':', 0, 0).toLongLong(), 100000) << runTime.toStdString();
        }
    }
    EXPECT_TRUE(sawUnstarted);
    EXPECT_LT(model.rowCount(), instancesAtFarm);
}

// Between loads the run time moves on each second from the job's start on
// the model's own clock, without asking the farm, in the run-time column
// only, and only while a view shows the model.
TEST_F(RunningInstances, RunTimeTicksFromTheJobsStartWithoutAskingTheFarm) {
    model::RunningInstanceModel model;
    auto checker = modeltest::tester(&model);
    QSignalSpy loaded(&model, &model::RunningInstanceModel::loaded);
    ASSERT_TRUE(loaded.wait(10000));
    ASSERT_TRUE(loaded.first().first().toBool());
    ASSERT_GT(model.rowCount(), 1);
    QList<qint64> starts;
    qint64 latest = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto* item =
            static_cast<const model::RunningInstanceItem*>(model.index(row, 0).internalPointer());
        starts << item->runningInstance()->job().timestart().value();
        latest = std::max(latest, starts.last());
    }
    ASSERT_GT(latest, 0);
    qint64 farmNow = latest + 3725;
    model.elapsedTicker()->setClock(
        [&farmNow] { return QDateTime::fromSecsSinceEpoch(farmNow + VnTime::kEpoch, Qt::UTC); });
    const int asked = sim().served(kDutyInfo);
    // A view with its first rows on the screen: a beat tells those.
    QTreeView shown;
    shown.setModel(&model);
    shown.resize(1200, 120);
    model.elapsedTicker()->watchView(&shown);
    shown.show();
    const int lastShown = shown.indexAt(QPoint(1, shown.viewport()->height() - 1)).row();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (int step = 0; step < 2; ++step) {
        // Shown at this time already: the next beat moves the texts.
        farmNow += 61;
        changed.clear();
        model.tickElapsed();
        ASSERT_FALSE(changed.isEmpty());
        for (const QList<QVariant>& signal : changed) {
            EXPECT_EQ(signal.at(0).value<QModelIndex>().column(), 5);
            EXPECT_EQ(signal.at(1).value<QModelIndex>().column(), 5);
            if (lastShown >= 0) {
                EXPECT_LE(signal.at(1).value<QModelIndex>().row(), lastShown);
            }
        }
        for (int row = 0; row < model.rowCount(); ++row) {
            EXPECT_EQ(model.index(row, 5).data().toString(),
                      ::util::durationText(static_cast<double>(farmNow - starts.at(row))))
                << row;
        }
    }
    EXPECT_EQ(sim().served(kDutyInfo), asked);
    shown.hide();

    EXPECT_FALSE(model.elapsedTicker()->active());
    QWidget view;
    model.elapsedTicker()->watchView(&view);
    view.show();
    EXPECT_TRUE(model.elapsedTicker()->active());
    view.hide();
    EXPECT_FALSE(model.elapsedTicker()->active());
}

TEST_F(RunningInstances, ALoadAskedForMeanwhileJoinsTheOneOnTheWayAndNoLoadStartsAnother) {
    const int before = sim().served(kDutyInfo);
    model::RunningInstanceModel model;
    auto checker = modeltest::tester(&model);
    QSignalSpy loaded(&model, &model::RunningInstanceModel::loaded);
    EXPECT_TRUE(model.loading());
    model.update();
    model.update();
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_FALSE(model.loading());
    // The end of a load asks for nothing more: the farm stays at one query.
    vntest::spinFor(300);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(sim().served(kDutyInfo) - before, 1);
    // A request after the answer is a load of its own.
    model.update();
    ASSERT_TRUE(loaded.wait(10000));
    vntest::spinFor(100);
    EXPECT_EQ(sim().served(kDutyInfo) - before, 2);
}

TEST_F(RunningInstances, AFarmThatStaysAwayIsLoggedOnceThenCounted) {
    const auto errors = vntest::recorderFor(logging::logLevelError);
    model::RunningInstanceModel model;
    QSignalSpy loaded(&model, &model::RunningInstanceModel::loaded);
    ASSERT_TRUE(loaded.wait(10000));
    sim().stop();
    errors->clear();
    for (int attempt = 0; attempt < 5; ++attempt) {
        loaded.clear();
        model.update();
        ASSERT_TRUE(loaded.wait(30000)) << attempt;
        EXPECT_FALSE(loaded.first().first().toBool());
    }
    int told = 0;
    for (const QString& message : errors->messages()) {
        told +=
            message.startsWith(QStringLiteral("The running instances could not be read")) ? 1 : 0;
    }
    EXPECT_EQ(told, 1) << errors->messages().join('\n').toStdString();
}

// The list's rules; the farm fills the model the status filters are tried on.
class RunningInstanceRules : public RunningInstances {};

TEST_F(RunningInstanceRules, RunTime) {
    EXPECT_EQ(model::RunningInstanceModel::runTimeText(0, 850000000), QString());
    EXPECT_EQ(model::RunningInstanceModel::runTimeText(1000, 1090), QStringLiteral("01:30"));
    EXPECT_EQ(model::RunningInstanceModel::runTimeText(1000, 1000), QStringLiteral("0s"));
    // A start after the farm's now (clocks apart) counts no time.
    EXPECT_EQ(model::RunningInstanceModel::runTimeText(1000, 990), QStringLiteral("0s"));
}

TEST_F(RunningInstances, TheWorkerStateOfAnInstance) {
    model::RunningInstanceModel model;
    QSignalSpy loaded(&model, &model::RunningInstanceModel::loaded);
    ASSERT_TRUE(loaded.wait(10000));
    struct Case {
        const char* state;
        QStringList counts;
        const char* expected;
    };
    for (const Case& c : {Case{"active", {"0", "4"}, "idle"}, Case{"active", {"2", "0"}, "locked"},
                          Case{"active", {"2", "4"}, "running"}, Case{"down", {"2", "4"}, "down"},
                          Case{"down", {"0", "0"}, "down"}}) {
        VnHost host;
        host.state(VnState(VnString(c.state)));
        EXPECT_EQ(QString::fromUtf8(model.getRunningInstanceState(c.counts, &host).value()),
                  QString::fromLatin1(c.expected))
            << c.state << " " << c.counts.join(',').toStdString();
    }
}

TEST_F(RunningInstanceRules, SlotsRequestedAndStatusFilters) {
    struct Case {
        const char* reservations;
        int count;
    };
    for (const Case& c : {Case{"host.processors=4", 4}, Case{"host.processors=4+", 4}, Case{"", 0},
                          Case{"host.memory=2", 0}, Case{"hostXprocessors=2", 2},
                          Case{"a=1,host.processors=16", 16}}) {
        EXPECT_EQ(model::RunningInstanceModel::slotsRequested(c.reservations), c.count)
            << c.reservations;
    }

    // A status filter is kept but hides no row, and with no reference
    // statuses (nothing sets them) no filter differs from them.
    model::RunningInstanceModel model;
    auto checker = modeltest::tester(&model);
    QSignalSpy loaded(&model, &model::RunningInstanceModel::loaded);
    ASSERT_TRUE(loaded.wait(10000));
    const auto rows = [&model] {
        QStringList keys;
        for (int row = 0; row < model.rowCount(); ++row) {
            keys << model.index(row, 0).data().toString() + '.' +
                        model.index(row, 1).data().toString();
        }
        return keys;
    };
    const QStringList before = rows();
    ASSERT_FALSE(before.isEmpty());
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy laidOut(&model, &QAbstractItemModel::layoutChanged);
    for (const QStringList& statuses :
         {QStringList{"running"}, QStringList{"idle", "locked", "down"}, QStringList{"Running"},
          QStringList{"no such status"}, QStringList()}) {
        EXPECT_FALSE(model.applyStatusFilters(statuses)) << statuses.join(',').toStdString();
        EXPECT_EQ(rows(), before) << statuses.join(',').toStdString();
    }
    EXPECT_EQ(reset.count() + removed.count() + laidOut.count(), 0);
}

}  // namespace
