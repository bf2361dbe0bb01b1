// The frame and instance models over the records of the simulated farm: a
// job's work items and instances asked for over real sockets, converted as
// the window does, each row checked against the farm's own record; the
// data-model manager following the selected job.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>

#include "ClientFarmFixture.h"
#include "ModelTestSupport.h"
#include "QtPrinters.h"
#include "api/VnField.h"
#include "api/VnQuery.h"
#include "core/VnTime.h"
#include "farm/FarmRecordConversion.h"
#include "model/DataModelManager.h"
#include "model/FrameModel.h"
#include "model/InstanceModel.h"
#include "model/VnJobList.h"
#include "type/Duration.h"
#include "type/VornJob.h"
#include "util/TimeUtil.h"

namespace {

// Copies the simulated farm's records into plain structs, fetches the same jobs through a client
// query, and compares the models' rows with the copies. SetUp moves the farm on once and the tests
// never tick it again; the comparison needs the farm to stand still between copy and fetch. Rows
// are paired by index, so the models must keep the farm's order of work items and instances. Farm
// times are seconds counted from VnTime::kEpoch, which is added before a time is formatted the way
// the models show it.
QString farmTimeText(int farmSeconds) {
    return ::util::formatDateTimeWithSeconds(
        QDateTime::fromSecsSinceEpoch(farmSeconds + VnTime::kEpoch));
}

QString text(const VnString& value) {
    return QString::fromUtf8(value.value());
}

// What a row of each model must show for the farm's record.
struct FarmWork {
    int id, subId, start, complete;
    QString name, status, host;
};
struct FarmInstance {
    int id, start, complete;
    QString status, host, allocations;
};
// Holds copies, not pointers into the farm, so it can be read after the lock is gone.
struct FarmJob {
    int id;
    QList<FarmWork> work;
    QList<FarmInstance> instances;
};

class FrameInstanceFarm : public ClientFarmTest {
protected:
    void configure(FarmSimOptions& o) override {
        o.state.jobs = 8;
        o.state.workItems = 6;
        o.state.instances = 3;
        o.state.workSeconds = 30;
    }
    // Moves the farm on, so that its jobs hold pending, running and
    // complete work items.
    void SetUp() override {
        ClientFarmTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it must be asked
        // for here before the farm is used.
        if (HasFatalFailure())
            return;
        sim().tick(40);
    }
    QList<FarmJob> farmJobs() {
        QList<FarmJob> out;
        // Held until the return, so all jobs are read in one state of the farm.
        auto lock = sim().lock();
        VnJobList& jobs = sim().state().jobs();
        for (int i = 0; i < jobs.length(); ++i) {
            VnJob* job = jobs.get(i);
            FarmJob j{job->id(), {}, {}};
            const VnWorkList& agenda = sim().state().agenda(*job);
            for (int w = 0; w < agenda.length(); ++w) {
                const VnWork* work = agenda.get(w);
                j.work.append({work->id(), work->subid(), work->timestart().value(),
                               work->timecomplete().value(), text(work->name()),
                               text(work->status().value()), text(work->host())});
            }
            for (int s = 0; s < job->subjobs().length(); ++s) {
                const VnSubjob* sub = job->subjobs().get(s);
                j.instances.append({sub->id(), sub->timestart().value(),
                                    sub->timecomplete().value(), text(sub->status().value()),
                                    text(sub->host()), text(sub->allocations())});
            }
            out.append(j);
        }
        return out;
    }
    // The job with its work items and instances, asked for as the window does.
    static std::shared_ptr<type::VornJob> fetch(int id) {
        VnQuery query;
        query.filters().push(new VnFilter(VnString("id"), VnString(std::to_string(id).c_str())));
        for (const char* field : {"id", "status", "work", "subjobs"}) {
            query.fields().push(new VnField(VnString(field)));
        }
        const auto jobs = ::util::util::doVnjobinfo(query);
        // A failed query, no match and more than one match all come back as null; the id filter
        // should leave exactly one job.
        return jobs && jobs->size() == 1 ? jobs->first() : nullptr;
    }
    static QString cell(const QAbstractItemModel& model, int row, int column) {
        return model.index(row, column).data().toString();
    }
};

TEST_F(FrameInstanceFarm, EveryFrameRowShowsItsFarmWorkItem) {
    model::FrameModel model;
    auto checker = modeltest::tester(&model);
    QSet<QString> statuses;
    const QList<FarmJob> jobs = farmJobs();
    ASSERT_EQ(jobs.size(), 8);
    for (const FarmJob& farm : jobs) {
        const auto job = fetch(farm.id);
        ASSERT_NE(job, nullptr) << farm.id;
        model.update(job);
        // Must stop here on a mismatch, as the loop uses the model's row number to index the
        // farm's list.
        ASSERT_EQ(model.rowCount(), farm.work.size()) << farm.id;
        for (int row = 0; row < model.rowCount(); ++row) {
            const FarmWork& w = farm.work.at(row);
            const std::string where = std::to_string(farm.id) + "." + std::to_string(w.id);
            // Gathered over all jobs, so that the checks at the end can tell whether each status
            // branch was really taken.
            statuses.insert(w.status);
            EXPECT_EQ(model.index(row, 1).data().toInt(), farm.id) << where;
            EXPECT_EQ(model.index(row, 2).data().toInt(), w.id) << where;
            EXPECT_EQ(cell(model, row, 3), w.name) << where;
            EXPECT_EQ(cell(model, row, 4), w.status) << where;
            // The farm writes no output paths for its work: no image.
            EXPECT_EQ(cell(model, row, 0), QString()) << where;
            // Work that has not started has nothing for the columns from start to host, 5 to 9, so
            // the checks further down do not apply.
            if (w.status == QLatin1String("pending") || w.start == 0) {
                for (int c = 5; c < 10; ++c)
                    EXPECT_EQ(cell(model, row, c), QString()) << where << " column " << c;
                continue;
            }
            EXPECT_EQ(cell(model, row, 5), farmTimeText(w.start)) << where;
            EXPECT_EQ(cell(model, row, 9), w.host) << where;
            EXPECT_EQ(cell(model, row, 8), w.subId < 0 ? QString() : QString::number(w.subId))
                << where;
            if (w.status == QLatin1String("running")) {
                // The elapsed time in column 6 is not compared here, since it grows with the clock
                // while the item runs.
                EXPECT_EQ(cell(model, row, 7), QStringLiteral("--")) << where;
            } else if (w.status == QLatin1String("complete")) {
                EXPECT_EQ(cell(model, row, 7), farmTimeText(w.complete)) << where;
                // An item from farm second 5 to 35 must show the text for 30 seconds; both ends
                // count from the same epoch, so it cancels out.
                EXPECT_EQ(cell(model, row, 6),
                          ::type::prettyPrintSecondsAsTime(w.complete - w.start))
                    << where;
            }
        }
        EXPECT_EQ(model.frameNames().size(), farm.work.size());
        EXPECT_TRUE(model.framePaths().isEmpty());
    }
    // The farm's jobs held work items in all three states.
    EXPECT_TRUE(statuses.contains(QStringLiteral("pending")))
        << statuses.values().join(' ').toStdString();
    EXPECT_TRUE(statuses.contains(QStringLiteral("running")))
        << statuses.values().join(' ').toStdString();
    EXPECT_TRUE(statuses.contains(QStringLiteral("complete")))
        << statuses.values().join(' ').toStdString();
}

TEST_F(FrameInstanceFarm, AFarmResultWithOutputPathsGivesTheFramesImages) {
    const int id = farmJobs().first().id;
    {
        // The braces end the lock before the job is fetched, so the request is not made while the
        // test holds the farm's state.
        auto lock = sim().lock();
        VnJob* job = sim().state().findJob(id);
        ASSERT_NE(job, nullptr);
        VnWorkList& agenda = sim().state().agenda(*job);
        // The first result has text on both sides of the list and names two paths; the second
        // lacks its closing bracket, so its path runs to the end of the text.
        agenda.get(0)->result(VnString("done (outputPaths=/r/x.0001.exr,/r/y.0001.exr) 3s"));
        agenda.get(1)->result(VnString("(outputPaths=/r/x.0002.exr"));
    }
    model::FrameModel model;
    auto checker = modeltest::tester(&model);
    model.update(fetch(id));
    EXPECT_EQ(cell(model, 0, 0), QStringLiteral("/r/x.0001.exr"));
    EXPECT_EQ(cell(model, 1, 0), QStringLiteral("/r/x.0002.exr"));
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(model.framePaths(), (QStringList{"/r/x.0001.exr", "/r/y.0001.exr", "/r/x.0002.exr"}));
}

TEST_F(FrameInstanceFarm, EveryInstanceRowShowsItsFarmInstance) {
    model::InstanceModel model;
    auto checker = modeltest::tester(&model);
    bool sawRunning = false;
    for (const FarmJob& farm : farmJobs()) {
        const auto job = fetch(farm.id);
        ASSERT_NE(job, nullptr);
        model.update(job);
        ASSERT_EQ(model.rowCount(), farm.instances.size()) << farm.id;
        for (int row = 0; row < model.rowCount(); ++row) {
            const FarmInstance& s = farm.instances.at(row);
            const std::string where = std::to_string(farm.id) + "." + std::to_string(s.id);
            EXPECT_EQ(cell(model, row, 0), QString::number(farm.id)) << where;
            EXPECT_EQ(cell(model, row, 1), QString::number(s.id)) << where;
            EXPECT_EQ(cell(model, row, 2), s.status) << where;
            EXPECT_EQ(cell(model, row, 3), s.host) << where;
            // This expectation comes from the project's own helper, so the literal "1" for running
            // instances below pins the value independently.
            EXPECT_EQ(cell(model, row, 4), model::util::getAllocationValue(s.allocations)) << where;
            if (s.status == QLatin1String("running")) {
                sawRunning = true;
                EXPECT_EQ(cell(model, row, 4), QStringLiteral("1")) << where;
                EXPECT_EQ(cell(model, row, 5), farmTimeText(s.start)) << where;
            }
        }
        // The lookup is static and takes a job id and an instance id, so it finds the row without
        // the model at hand. last() needs a job with at least one instance.
        EXPECT_TRUE(
            model::InstanceModel::persistentIndex(farm.id, farm.instances.last().id).isValid());
    }
    // Without a running instance the start and allocation checks above would be passed over
    // unnoticed.
    EXPECT_TRUE(sawRunning);
}

TEST_F(FrameInstanceFarm, TheManagerShowsTheJobItIsGiven) {
    using Manager = model::DataModelManager;
    auto frameChecker = modeltest::tester(Manager::frameModel().get());
    auto instanceChecker = modeltest::tester(Manager::instanceModel().get());
    const QList<FarmJob> jobs = farmJobs();
    // The second pass replaces one job by another, so rows of the first left behind would show in
    // the counts or ids.
    for (const FarmJob& farm : {jobs.at(0), jobs.at(3)}) {
        const auto job = fetch(farm.id);
        Manager::updateFrames(job);
        Manager::updateInstances(job);
        ASSERT_EQ(Manager::frameModel()->rowCount(), farm.work.size());
        ASSERT_EQ(Manager::instanceModel()->rowCount(), farm.instances.size());
        EXPECT_EQ(Manager::frameModel()->index(0, 1).data().toInt(), farm.id);
        EXPECT_EQ(Manager::instanceModel()->index(0, 0).data().toString(),
                  QString::number(farm.id));
    }
}

}  // namespace
