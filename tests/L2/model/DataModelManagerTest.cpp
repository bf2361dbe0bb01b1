// The data-model manager against farmsim (its running-instance model asks
// the farm from the start).
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ModelTestSupport.h"
#include "QtPrinters.h"
#include "context/FarmContext.h"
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
    QSignalSpy runningLoaded(Manager::runningInstanceModel().get(),
                             &model::RunningInstanceModel::loaded);
    auto frameChecker = modeltest::tester(Manager::frameModel().get());
    auto instanceChecker = modeltest::tester(Manager::instanceModel().get());
    auto runningChecker = modeltest::tester(Manager::runningInstanceModel().get());

    // The first load of the running instances, which the manager made
    // itself, is announced by nobody.
    ASSERT_TRUE(runningLoaded.count() > 0 || Manager::runningInstanceModel()->rowCount() > 0 ||
                runningLoaded.wait(10000));
    EXPECT_GT(Manager::runningInstanceModel()->rowCount(), 0);
    EXPECT_EQ(framesUpdated.count(), 0);
    EXPECT_EQ(instancesUpdated.count(), 0);
    runningLoaded.clear();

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

    // A reload of the running instances is announced as the instances'
    // are, once its answer is in, and not as the frames'; during that
    // announcement the manager says whose it is.
    instancesUpdated.clear();
    QList<bool> running;
    QObject receiver;
    QObject::connect(Manager::me().get(), &Manager::instancesUpdated, &receiver,
                     [&] { running << Manager::announcesRunningInstances(); });
    Manager::updateRunningInstances();
    EXPECT_EQ(instancesUpdated.count(), 0);  // not before the answer
    ASSERT_TRUE(instancesUpdated.wait(10000));
    EXPECT_EQ(runningLoaded.count(), 1);
    EXPECT_EQ(framesUpdated.count(), 1);
    EXPECT_EQ(running, QList<bool>{true});
    EXPECT_FALSE(Manager::announcesRunningInstances());
    Manager::updateInstances(job);
    EXPECT_EQ(running, (QList<bool>{true, false}));

    // A load the running-instances panel starts itself is not announced.
    instancesUpdated.clear();
    runningLoaded.clear();
    Manager::runningInstanceModel()->update();
    ASSERT_TRUE(runningLoaded.wait(10000));
    EXPECT_EQ(instancesUpdated.count(), 0);
}

// The selection operations stand for the attached context's selection and
// announce its changes; without a context the manager keeps its own.
TEST_F(DataModelManagerTest, SelectionIsTheAttachedContextsAndIsAnnounced) {
    QList<std::shared_ptr<type::VornJob>> jobSelected;
    QObject receiver;
    QObject::connect(Manager::me().get(), &Manager::jobSelected, &receiver,
                     [&](std::shared_ptr<type::VornJob> job) { jobSelected << job; });
    QSignalSpy frameSelected(Manager::get(), SIGNAL(frameSelected(const model::FrameItem*)));
    QSignalSpy instanceSelected(Manager::get(), SIGNAL(instanceSelected(qint32)));
    QSignalSpy framesUpdated(Manager::get(), SIGNAL(framesUpdated()));
    const auto frame =
        std::make_shared<model::FrameItem>(QList<QVariant>{"1"}, "1", "/out/a.exr", 7, nullptr);
    const auto instance =
        std::make_shared<model::InstanceItem>(QList<QVariant>{"pending", 4}, 7, nullptr);

    // No context: the manager's own selection.
    const auto own = jobWithWork(7, 2);
    Manager::setCurrentJob(own);
    EXPECT_EQ(Manager::currentJob(), own);
    ASSERT_EQ(jobSelected.count(), 1);
    EXPECT_EQ(jobSelected.at(0), own);
    Manager::updateFrames();
    EXPECT_EQ(framesUpdated.count(), 1);
    EXPECT_EQ(Manager::frameModel()->rowCount(), 2);
    Manager::setCurrentFrame(frame);
    EXPECT_EQ(Manager::currentFrame(), frame);
    ASSERT_EQ(frameSelected.count(), 1);
    EXPECT_EQ(frameSelected.at(0).at(0).value<const model::FrameItem*>(), frame.get());
    Manager::setCurrentInstance(instance);
    EXPECT_EQ(Manager::currentInstance(), instance);
    EXPECT_EQ(instanceSelected.count(), 0);
    EXPECT_THROW(Manager::setCurrentJob(nullptr), exception::AssertionFailureError);
    EXPECT_THROW(Manager::setCurrentFrame(nullptr), exception::AssertionFailureError);
    EXPECT_THROW(Manager::setCurrentInstance(nullptr), exception::AssertionFailureError);
    jobSelected.clear();
    frameSelected.clear();

    {
        context::FarmContext farm;
        Manager::attachContext(&farm);
        EXPECT_EQ(Manager::currentJob(), nullptr);  // the context's: none chosen yet
        // Set through the manager: the context holds it.
        const auto chosen = jobWithWork(8, 1);
        Manager::setCurrentJob(chosen);
        EXPECT_EQ(farm.currentJob(), chosen);
        Manager::setCurrentFrame(frame);
        Manager::setCurrentInstance(instance);
        EXPECT_EQ(farm.currentFrame(), frame);
        EXPECT_EQ(farm.currentInstance(), instance);
        // Set in the context (as the window does): the manager tells it.
        const auto next = jobWithWork(9, 1);
        farm.setCurrentJob(next);
        EXPECT_EQ(Manager::currentJob(), next);
        farm.clearCurrentJob();
        ASSERT_EQ(jobSelected.count(), 3);
        EXPECT_EQ(jobSelected.at(0), chosen);
        EXPECT_EQ(jobSelected.at(1), next);
        EXPECT_EQ(jobSelected.at(2), nullptr);
        EXPECT_EQ(frameSelected.count(), 1);
        ASSERT_EQ(instanceSelected.count(), 1);
        EXPECT_EQ(instanceSelected.at(0).at(0).toInt(), 4);
        EXPECT_THROW(Manager::setCurrentJob(nullptr), exception::AssertionFailureError);
    }
    // The context went: the manager's own selection again.
    EXPECT_EQ(Manager::currentJob(), own);

    // A detached context is no longer followed.
    context::FarmContext other;
    Manager::attachContext(&other);
    Manager::attachContext(nullptr);
    jobSelected.clear();
    other.setCurrentJob(jobWithWork(10, 1));
    EXPECT_EQ(jobSelected.count(), 0);
    EXPECT_EQ(Manager::currentJob(), own);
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
