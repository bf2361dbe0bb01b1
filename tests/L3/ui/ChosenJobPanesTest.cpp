// The panes show the job the user chose, and no other by themselves: when
// its row leaves the filtered list they keep it and say so, and when the
// farm no longer has it (a reload of a farm without it) they are emptied
// and say that.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeView>

#include "EventLoopHelpers.h"
#include "WindowTestSupport.h"
#include "context/FarmContext.h"
#include "context/JobStore.h"
#include "farm/CachedFarmQueries.h"
#include "farm/JobColumns.h"
#include "farm/ListRows.h"
#include "model/DataModelManager.h"
#include "model/FrameModel.h"
#include "model/VornItemCustomTreeProxyModel.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "util/DisplayText.h"

namespace {

class ChosenJobPanesTest : public WindowFarmTest {
protected:
    void configure(FarmSimOptions& o) override {
        o.state.jobs = 16;
        o.state.instances = 2;
        o.state.workItems = 4;
    }
    void SetUp() override {
        WindowFarmTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ::util::resetQueryCachesForTesting();
        window().init();
        window().resize(1400, 900);
        window().show();
        dock("jobPropertiesDock")->show();
        ASSERT_TRUE(vntest::spinUntil([&] { return jobs()->items().size() >= 16; }, 15000));
    }

    ui::widget::CustomModelViewDock* jobs() { return window().mainJobDock(); }
    QString propertiesText() { return window().form()->jobPropertiesText->toPlainText(); }
    bool propertiesOf(int id) {
        return propertiesText().startsWith(QStringLiteral("Job ID: %1\n").arg(id));
    }
    // The list's item of the job.
    std::shared_ptr<type::VornItem> rowOf(int id) {
        for (const auto& item : jobs()->items()) {
            if (item->data(0).toInt() == id) {
                return item;
            }
        }
        return nullptr;
    }
    QList<int> shownIds() {
        QList<int> ids;
        QAbstractItemModel* model = jobs()->treeView()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            ids << model->index(r, 0).data().toInt();
        }
        return ids;
    }
    // The job's row as the feed would bring it, with another status.
    QMap<QVariant, type::VornItemData> withStatus(int id, const QString& status) {
        auto job = std::make_shared<type::VornJob>(
            *std::dynamic_pointer_cast<type::VornJob>(rowOf(id)->element()));
        job->status = status;
        return {{QVariant(id), util::jobItemData(job)}};
    }
    void choose(int id) {
        // The window tells its listeners of the choice once the farm's
        // re-read of the job is in, a moment after the panes show it: a
        // choice is made once that is told.
        bool told = false;
        const QMetaObject::Connection telling =
            QObject::connect(&window(), &ui::VornUIMainWindow::jobSelectionChanged, &window(),
                             [&](std::shared_ptr<type::VornJob> job) { told |= job->id == id; });
        jobs()->setSelection({rowOf(id)});
        const bool chosen = vntest::spinUntil(
            [&] {
                return told && propertiesOf(id) && window().shownJob() &&
                       window().shownJob()->id == id;
            },
            15000);
        QObject::disconnect(telling);
        ASSERT_TRUE(chosen) << propertiesText().toStdString();
    }
};

TEST_F(ChosenJobPanesTest, BeforeAJobIsChosenThePanesSayWhyTheyAreEmpty) {
    EXPECT_EQ(window().jobPanesNote(),
              QStringLiteral("No job chosen: choose one in a job list to see it here"));
    EXPECT_TRUE(propertiesText().isEmpty());
    const QList<int> ids = shownIds();
    ASSERT_FALSE(ids.isEmpty());
    choose(ids.first());
    EXPECT_TRUE(window().jobPanesNote().isEmpty());
}

TEST_F(ChosenJobPanesTest, AChosenJobThatLeavesTheFilteredListStaysInThePanesWithANote) {
    context::JobStore* store = window().context()->jobs();
    // Every job running, as far as the list knows.
    for (const auto& item : jobs()->items()) {
        store->applyUpdates(withStatus(item->data(0).toInt(), QStringLiteral("running")));
    }
    ASSERT_TRUE(vntest::spinUntil([&] { return !jobs()->changesWaiting(); }));
    jobs()->setFilter(QStringLiteral("status:==running"));
    const QList<int> before = shownIds();
    ASSERT_GE(before.size(), 3);
    const int chosen = before.at(1);
    choose(chosen);
    // The choice read the job again from the farm, whose record has the
    // farm's own status: running again, as far as the list knows.
    store->applyUpdates(withStatus(chosen, QStringLiteral("running")));
    ASSERT_TRUE(vntest::spinUntil([&] { return shownIds().contains(chosen); }));
    QList<int> announced;
    QObject::connect(&window(), &ui::VornUIMainWindow::jobSelectionChanged, &window(),
                     [&](std::shared_ptr<type::VornJob> job) { announced << job->id; });
    EXPECT_TRUE(window().jobPanesNote().isEmpty());

    store->applyUpdates(withStatus(chosen, QStringLiteral("complete")));
    ASSERT_TRUE(vntest::spinUntil([&] { return !shownIds().contains(chosen); }));
    EXPECT_TRUE(jobs()->selectedItems().isEmpty());
    EXPECT_EQ(window().jobPanesNote(),
              QStringLiteral("Job %1 is not in the filtered list").arg(chosen));
    // Its neighbours change as the farm goes on; the panes stay.
    store->applyUpdates(withStatus(before.at(0), QStringLiteral("running")));
    store->applyUpdates(withStatus(before.at(2), QStringLiteral("running")));
    ASSERT_TRUE(vntest::spinUntil([&] { return !jobs()->changesWaiting(); }));
    EXPECT_TRUE(announced.isEmpty()) << "the panes went to job " << announced.value(0);
    ASSERT_TRUE(window().shownJob());
    EXPECT_EQ(window().shownJob()->id, chosen);
    EXPECT_EQ(window().context()->currentJob()->id, chosen);
    EXPECT_TRUE(propertiesOf(chosen)) << propertiesText().toStdString();
    EXPECT_TRUE(window().form()->jobPanesNote->isVisible());

    // Back in the list: the note goes; another choice: the panes follow it.
    store->applyUpdates(withStatus(chosen, QStringLiteral("running")));
    ASSERT_TRUE(vntest::spinUntil([&] { return shownIds().contains(chosen); }));
    EXPECT_TRUE(window().jobPanesNote().isEmpty());
    store->applyUpdates(withStatus(chosen, QStringLiteral("complete")));
    ASSERT_TRUE(vntest::spinUntil([&] { return !window().jobPanesNote().isEmpty(); }));
    choose(before.at(2));
    EXPECT_TRUE(window().jobPanesNote().isEmpty());
}

TEST_F(ChosenJobPanesTest, AReloadWithoutTheShownJobEmptiesThePanesAndSaysSo) {
    const int chosen = jobs()->items().at(3)->data(0).toInt();
    choose(chosen);
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return model::DataModelManager::me()->instanceModel()->rowCount() > 0; }));
    // Another farm on the same ports: it has every job but that one.
    {
        auto lock = sim().lock();
        ASSERT_TRUE(sim().state().removeJob(chosen));
    }
    ::util::resetQueryCachesForTesting();
    jobs()->resetModels();
    ASSERT_TRUE(vntest::spinUntil([&] { return !jobs()->reloading(); }, 15000));

    ASSERT_TRUE(vntest::spinUntil([&] { return !window().jobPanesNote().isEmpty(); }));
    EXPECT_EQ(window().jobPanesNote(),
              QStringLiteral("Job %1 is no longer on the farm").arg(chosen));
    EXPECT_FALSE(window().shownJob());
    EXPECT_FALSE(window().context()->currentJob());
    EXPECT_TRUE(propertiesText().isEmpty()) << propertiesText().toStdString();
    EXPECT_EQ(model::DataModelManager::me()->instanceModel()->rowCount(), 0);
    EXPECT_EQ(model::DataModelManager::me()->frameModel()->rowCount(), 0);
    EXPECT_FALSE(rowOf(chosen));

    // A job chosen afterwards shows as ever, without the note.
    choose(jobs()->items().at(0)->data(0).toInt());
    EXPECT_TRUE(window().jobPanesNote().isEmpty());
}

// The Frames pane of a chosen job moves a running frame's elapsed time on
// each second between the job's records, as the instance lists do.
TEST_F(ChosenJobPanesTest, ARunningFramesElapsedTimeMovesOnInTheFramesPane) {
    int running = -1;
    for (const auto& item : jobs()->items()) {
        if (item->data(0).isValid() &&
            std::dynamic_pointer_cast<type::VornJob>(item->element())->status == "running") {
            running = item->data(0).toInt();
            break;
        }
    }
    ASSERT_GE(running, 0) << "no running job on the farm";
    dock("framesDock")->show();
    dock("framesDock")->raise();
    choose(running);
    auto frames = model::DataModelManager::me()->frameModel();
    ASSERT_TRUE(vntest::spinUntil([&] { return frames->rowCount() > 0; }));
    QDateTime since;
    for (int row = 0; row < frames->rowCount() && !since.isValid(); ++row) {
        since = frames->root()->child(row)->runningSince();
    }
    ASSERT_TRUE(since.isValid()) << "the running job has no running frame";
    // The beat's clock, 4,000 s after the frame's start: the pane shows
    // that time without a newer record of the job.
    frames->elapsedTicker()->setClock([since] { return since.addSecs(4000); });
    const QString moved = ::util::durationText(4000);
    auto* tree = window().form()->framesTree;
    const auto shownElapsed = [&] {
        QAbstractItemModel* shown = tree->model();
        for (int row = 0; row < shown->rowCount(); ++row) {
            if (shown->index(row, model::FrameColumn::kElapsed).data().toString() == moved) {
                return true;
            }
        }
        return false;
    };
    const bool seen = vntest::spinUntil(shownElapsed, 5000);
    frames->elapsedTicker()->setClock({});
    EXPECT_TRUE(seen);
    EXPECT_TRUE(frames->elapsedTicker()->active());
}

}  // namespace
