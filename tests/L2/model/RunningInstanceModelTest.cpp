// The farm's running instances against farmsim over real sockets.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ModelTestSupport.h"
#include "QtPrinters.h"
#include "model/RunningInstanceModel.h"

// The client library's members include names that Qt defines as macros
// (slots): its headers are read with those macros set aside.
#pragma push_macro("slots")
#undef slots
#include "ClientFarmFixture.h"
#include "model/VnDuty.h"
#include "model/VnJobList.h"
#pragma pop_macro("slots")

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
            const VnJob* job = jobs.get(i);
            for (int s = 0; job && s < job->subjobs().length(); ++s) {
                if (job->subjobs().get(s)->status().active()) {
                    duties.append({job->id(), job->agenda().length()});
                }
            }
        }
        return duties;
    }
};

TEST_F(RunningInstances, LoadsTheFarmsDutiesOffTheGuiThreadAndKeepsThemOnFailure) {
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

    // A farm that is gone: the list stays as it was.
    const int rows = model.rowCount();
    sim().stop();
    loaded.clear();
    model.update();
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(loaded.first().first().toBool(), false);
    EXPECT_EQ(model.rowCount(), rows);
}

TEST(RunningInstanceRules, SlotsRequestedAndStatusFilters) {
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
}

}  // namespace
