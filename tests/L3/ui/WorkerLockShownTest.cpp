// A lock given from the program reaches the farm and comes back to what the
// window shows of the worker: its row's slots, Host Properties and the
// "locked" status filter of the worker list.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDir>
#include <QSpinBox>
#include <QTableWidget>

#include "BuildPaths.h"
#include "EventLoopHelpers.h"
#include "ModalAnswers.h"
#include "QtPrinters.h"
#include "ScreenshotFolder.h"
#include "WindowTestSupport.h"
#include "context/FarmContext.h"
#include "proxy/VornSupervisorProxyClient.h"
#include "ui/ListDocks.h"
#include "ui/dialog/PartialLockWorkerDialog.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/lists/LightToolButton.h"
#include "ui/widget/panels/PropertiesWidget.h"

namespace {

class WorkerLockShownTest : public WindowFarmTest {
protected:
    bool administrator() const override { return true; }
    void configure(FarmSimOptions& o) override {
        o.state.jobs = 4;
        o.state.workers = 6;
    }

    void SetUp() override {
        WindowFarmTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        {
            // An idle worker of 8 slots and 16 cores, the farm's first.
            auto lock = sim().lock();
            VnHost* host = sim().state().hosts().get(0);
            host->state(VnState(VnState::kActive));
            host->resources(VnString("host.processors=0/8,host.cores=0/16,host.memory=512/16000"));
            name_ = QString::fromUtf8(host->name().value());
        }
        window().init();
        window().resize(1400, 900);
        window().show();
        ASSERT_TRUE(vntest::spinUntil([&] { return worker() != nullptr; }, 15000));
        // The farm's changes come by the change feed.
        const auto feed = window().context()->feed();
        ASSERT_TRUE(vntest::spinUntil(
            [&] { return feed->socketState() == QAbstractSocket::ConnectedState; }, 10000));
        // The proxy compares each look at the farm with the last one taken
        // while somebody listened: that first look is taken now, before the
        // lock.
        ASSERT_TRUE(vntest::spinUntil(
            [&] {
                int clients = 0;
                proxy_->call([&](FarmSimProxy& p) {
                    clients = p.clientCount();
                    if (clients > 0) {
                        p.scan();
                    }
                });
                return clients > 0;
            },
            10000));
    }

    ui::widget::CustomModelViewDock* workers() { return window().mainWorkerDock(); }

    // The worker's row as the list holds it now.
    std::shared_ptr<type::VornItem> row() {
        for (const auto& item : workers()->items()) {
            if (item->data(0).toString() == name_) {
                return item;
            }
        }
        return nullptr;
    }
    std::shared_ptr<type::VornWorker> worker() {
        const auto item = row();
        return item ? std::dynamic_pointer_cast<type::VornWorker>(item->element()) : nullptr;
    }

    // Locks `k` of the worker's cores through the partial-lock question.
    void lock(int k) {
        vntest::ModalAnswers answers;
        vntest::ModalAnswers::Answer yes;
        yes.accept = true;
        yes.prepare = [k](QDialog* d) {
            d->findChild<QSpinBox*>(QStringLiteral("lockSlotsSpin"))->setValue(k);
        };
        answers.plan(yes);
        ui::dialog::partiallyLockWorkers({{name_, worker()->cores}});
        ASSERT_EQ(answers.seen().size(), 1);
    }

    // The Host Properties rows of the worker once it is selected.
    QString hostProperty(const QString& key) {
        window().workerSelected(worker());
        vntest::spinFor(20);
        QTableWidget* t = window().form()->hostPropertiesWidget->table();
        for (int r = 0; r < t->rowCount(); ++r) {
            if (t->item(r, 0) != nullptr && t->item(r, 0)->text() == key) {
                return t->item(r, 1) != nullptr ? t->item(r, 1)->text() : QString();
            }
        }
        return QStringLiteral("<no row>");
    }

    // The names the list shows with only the "locked" status button down.
    QStringList lockedShown() {
        workers()->statusButtons().value(QStringLiteral("locked"))->setChecked(true);
        QAbstractItemModel* view = workers()->treeView()->model();
        QStringList names;
        for (int r = 0; r < view->rowCount(); ++r) {
            names << view->index(r, 0).data().toString();
        }
        workers()->statusButtons().value(QStringLiteral("locked"))->setChecked(false);
        return names;
    }

    // What the farm holds of the worker, for failure messages.
    std::string farmSide() {
        auto lock = sim().lock();
        const VnHost* host = sim().state().findHost(VnString(name_.toUtf8().constData()));
        return host ? host->resources().str() + " | " + host->locks().str() : "gone";
    }

    QString name_;
};

TEST_F(WorkerLockShownTest, APartialAndAWholeLockShowInTheRowHostPropertiesAndTheLockedFilter) {
    dock("hostPropertiesDock")->show();
    ASSERT_EQ(worker()->cores, 16);
    EXPECT_EQ(row()->data(2).toString(), QStringLiteral("0/16"));

    // Four cores of sixteen: the row reads them taken, the worker still
    // idle with four of its eight slots.
    lock(4);
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return row() && row()->data(2).toString() == QStringLiteral("4/16"); }, 15000))
        << (row() ? row()->data(2).toString().toStdString() : std::string("no row")) << "; farm "
        << farmSide();
    EXPECT_EQ(row()->data(1).toString(), QStringLiteral("idle"));
    EXPECT_EQ(worker()->processors, 4);
    EXPECT_EQ(worker()->cores, 16);
    EXPECT_EQ(worker()->locks.count(QStringLiteral("=1")), 4) << worker()->locks.toStdString();
    EXPECT_EQ(hostProperty(QStringLiteral("State")), QStringLiteral("idle"));
    EXPECT_FALSE(lockedShown().contains(name_));

    // Every slot: "locked" in the row, in Host Properties and under the
    // "locked" button, which shows this worker alone.
    lock(16);
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return row() && row()->data(1).toString() == QStringLiteral("locked"); }, 15000))
        << (row() ? row()->data(1).toString().toStdString() : std::string("no row"));
    EXPECT_EQ(row()->data(2).toString(), QStringLiteral("16/16"));
    EXPECT_EQ(hostProperty(QStringLiteral("State")), QStringLiteral("locked"));
    EXPECT_EQ(lockedShown(), QStringList{name_});

    // Unlocked again: every slot back.
    lock(0);
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return row() && row()->data(2).toString() == QStringLiteral("0/16"); }, 15000));
    EXPECT_EQ(row()->data(1).toString(), QStringLiteral("idle"));
    EXPECT_TRUE(lockedShown().isEmpty());
}

// Host Properties follow the chosen worker's newer records without another
// click, and say when the farm no longer has it: a worker banned while it
// was shown stayed "running" in them with nothing to say it was gone.
TEST_F(WorkerLockShownTest, HostPropertiesFollowTheChosenWorkerUntilItLeavesTheFarm) {
    dock("hostPropertiesDock")->show();
    window().workerSelected(worker());
    auto shownState = [&] {
        QTableWidget* t = window().form()->hostPropertiesWidget->table();
        for (int r = 0; r < t->rowCount(); ++r) {
            if (t->item(r, 0) != nullptr && t->item(r, 0)->text() == QStringLiteral("State")) {
                return t->item(r, 1) != nullptr ? t->item(r, 1)->text() : QString();
            }
        }
        return QStringLiteral("<no row>");
    };
    ASSERT_TRUE(vntest::spinUntil([&] { return shownState() == QStringLiteral("idle"); }))
        << shownState().toStdString();
    EXPECT_TRUE(window().hostPanesNote().isEmpty());

    lock(16);
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return row() && row()->data(1).toString() == QStringLiteral("locked"); }, 15000));
    EXPECT_TRUE(vntest::spinUntil([&] { return shownState() == QStringLiteral("locked"); }))
        << shownState().toStdString();

    // Hidden, the dock is left alone; shown again, it has the newest record.
    dock("hostPropertiesDock")->hide();
    lock(0);
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return row() && row()->data(1).toString() == QStringLiteral("idle"); }, 15000));
    dock("hostPropertiesDock")->show();
    EXPECT_TRUE(vntest::spinUntil([&] { return shownState() == QStringLiteral("idle"); }))
        << shownState().toStdString();

    // Banned: gone from the farm, the list and the pane, which says so.
    {
        auto lock = sim().lock();
        VnHostList& hosts = sim().state().hosts();
        for (int i = 0; i < hosts.length(); ++i) {
            if (QString::fromUtf8(hosts.get(i)->name().value()) == name_) {
                delete hosts.remove(i);
                break;
            }
        }
    }
    proxy_->call([](FarmSimProxy& p) { p.scan(); });
    ASSERT_TRUE(vntest::spinUntil([&] { return row() == nullptr; }, 15000));
    ASSERT_TRUE(vntest::spinUntil([&] { return !window().hostPanesNote().isEmpty(); }));
    EXPECT_EQ(window().hostPanesNote(),
              QStringLiteral("Worker %1 is no longer on the farm").arg(name_));
    EXPECT_TRUE(window().hostPropertiesSections().isEmpty());
    EXPECT_EQ(shownState(), QStringLiteral("<no row>"));
    window().resize(1400, 900);
    const QString dir = vntest::screenshotFolder();
    QDir().mkpath(dir);
    EXPECT_TRUE(dock("hostPropertiesDock")->grab().save(dir + "/host-properties-gone.png"));
}

}  // namespace
