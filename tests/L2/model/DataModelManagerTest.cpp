// The data-model manager against farmsim (its running-instance model asks
// the farm from the start).
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ModelTestSupport.h"
#include "QtPrinters.h"
#include "exception/AssertionFailureError.h"
#include "model/DataModelManager.h"
#include "type/VornJob.h"

#pragma push_macro("slots")
#undef slots
#include "ClientFarmFixture.h"
#pragma pop_macro("slots")

namespace {

using Manager = model::DataModelManager;

class DataModelManagerTest : public ClientFarmTest {};

std::shared_ptr<type::VornJob> jobWithWork(int id, int items) {
    auto job = std::make_shared<type::VornJob>();
    job->id = id;
    for (int i = 1; i <= items; ++i) {
        type::VornWork work;
        work.id = i;
        work.name = QString::number(i);
        work.status = "pending";
        job->agenda.append(work);
        type::VornSubJob instance;
        instance.id = i;
        instance.status = "pending";
        job->subJobs.append(instance);
    }
    return job;
}

TEST_F(DataModelManagerTest, ModelsAndAnnouncements) {
    QSignalSpy framesUpdated(Manager::get(), SIGNAL(framesUpdated()));
    QSignalSpy instancesUpdated(Manager::get(), SIGNAL(instancesUpdated()));
    QSignalSpy runningUpdated(Manager::get(), SIGNAL(runningInstancesUpdated()));
    auto frameChecker = modeltest::tester(Manager::frameModel().get());
    auto instanceChecker = modeltest::tester(Manager::instanceModel().get());
    auto runningChecker = modeltest::tester(Manager::runningInstanceModel().get());

    // The first load of the running instances has its own announcement
    // (the refresh of the instance views asks for running instances).
    ASSERT_TRUE(runningUpdated.wait(10000));
    EXPECT_GT(Manager::runningInstanceModel()->rowCount(), 0);
    EXPECT_EQ(framesUpdated.count(), 0);
    EXPECT_EQ(instancesUpdated.count(), 0);
    runningUpdated.clear();

    // Nothing to reload without a job.
    Manager::updateFrames(nullptr);
    Manager::updateInstances(nullptr);
    EXPECT_EQ(framesUpdated.count(), 0);
    EXPECT_EQ(instancesUpdated.count(), 0);

    const auto job = jobWithWork(7, 3);
    Manager::updateFrames(job);
    Manager::updateInstances(job);
    EXPECT_EQ(framesUpdated.count(), 1);
    EXPECT_EQ(instancesUpdated.count(), 1);
    EXPECT_EQ(Manager::frameModel()->rowCount(), 3);
    EXPECT_EQ(Manager::instanceModel()->rowCount(), 3);

    // A reload of the running instances announces itself, not frames or
    // the selected job's instances.
    instancesUpdated.clear();
    Manager::updateRunningInstances();
    ASSERT_TRUE(runningUpdated.wait(10000));
    EXPECT_EQ(framesUpdated.count(), 1);
    EXPECT_EQ(instancesUpdated.count(), 0);
}

TEST_F(DataModelManagerTest, ColumnCatalogues) {
    const auto& jobs = Manager::model("JobModel");
    ASSERT_TRUE(jobs);
    EXPECT_EQ(jobs->rowCount(), 0);
    QStringList titles;
    for (int column = 0; column < jobs->columnCount(); ++column) {
        titles.append(jobs->headerData(column, Qt::Horizontal).toString());
    }
    EXPECT_EQ(titles, QStringList({"ID", "Progress", "Status", "Name", "Priority", "User", "ETA",
                                   "Submitted", "Started", "Average", "Complete", "Slots"}));
    EXPECT_EQ(Manager::model("WorkerModel")->columnCount(), 11);
    EXPECT_THROW(Manager::model("Other"), exception::AssertionFailureError);
}

}  // namespace
