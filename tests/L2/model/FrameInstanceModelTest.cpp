// The frame and instance models of a selected job.
#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <QSignalSpy>
#include <QTreeView>
#include <QWidget>
#include <functional>

#include "EventLoopHelpers.h"
#include "ModelTestSupport.h"
#include "QtPrinters.h"
#include "core/VnTime.h"
#include "exception/AssertionFailureError.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "model/FrameModel.h"
#include "model/InstanceModel.h"
#include "type/VornJob.h"
#include "ui/PlainText.h"
#include "util/DisplayText.h"

using namespace modeltest;

namespace {

const QDateTime kFarmEpoch = QDateTime::fromSecsSinceEpoch(VnTime::kEpoch, Qt::UTC);

type::VornWork work(int id, const QString& status, const QString& result = QString()) {
    type::VornWork w;
    w.id = id;
    w.name = QString("frame%1").arg(id);
    w.status = status;
    w.result = result;
    w.host = "render01";
    w.subId = id % 2 ? 3 : -1;
    w.timeStart = QDateTime::currentDateTime().addSecs(-3725);
    w.timeComplete = w.timeStart.addSecs(65);
    w.done = status == "complete";
    return w;
}

std::shared_ptr<type::VornJob> jobWithFrames() {
    auto job = std::make_shared<type::VornJob>();
    job->id = 42;
    job->agenda = {work(1, "complete", "ok (outputPaths=/r/a.0001.exr,/r/b.0001.exr) more"),
                   work(2, "running", "(outputPaths=/r/a.exr,,/r/b.exr)"), work(3, "pending"),
                   work(4, "failed", "(outputPaths=)"), work(5, "complete")};
    job->agenda[4].timeStart = kFarmEpoch;  // never started, yet not pending
    return job;
}

QStringList rowTexts(const QAbstractItemModel& model, int row) {
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column) {
        texts.append(model.index(row, column).data().toString());
    }
    return texts;
}

TEST(FrameModel, RowsFromTheJobsWorkItems) {
    model::FrameModel model;
    auto checker = tester(&model);
    model.update(jobWithFrames());
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.columnCount(), 10);
    EXPECT_EQ(model.headerData(8, Qt::Horizontal), QVariant("Instance ID"));
    EXPECT_FALSE(model.headerData(8, Qt::Vertical).isValid());
    EXPECT_FALSE(model.headerData(8, Qt::Horizontal, Qt::EditRole).isValid());
    EXPECT_EQ(rowTexts(model, 0).mid(0, 5),
              QStringList({"/r/a.0001.exr", "42", "1", "frame1", "complete"}));
    EXPECT_EQ(rowTexts(model, 0).at(6), "01:05");
    EXPECT_EQ(rowTexts(model, 0).at(8), "3");
    EXPECT_EQ(rowTexts(model, 1).at(0), "/r/a.exr");
    EXPECT_EQ(rowTexts(model, 1).at(7), "--");  // still running
    EXPECT_EQ(rowTexts(model, 1).at(8), "");    // no instance ran it
    EXPECT_EQ(rowTexts(model, 2).mid(5), QStringList({"", "", "", "", ""}));
    EXPECT_EQ(rowTexts(model, 3).at(0), "");  // "(outputPaths=)" names no path
    EXPECT_EQ(rowTexts(model, 4).at(5), "--");
    EXPECT_EQ(rowTexts(model, 4).at(6), "");  // no start time: no elapsed time
    EXPECT_EQ(model.framePaths(),
              QStringList({"/r/a.0001.exr", "/r/b.0001.exr", "/r/a.exr", "/r/b.exr"}));
    EXPECT_EQ(model.frameNames(), QStringList({"frame1", "frame2", "frame3", "frame4", "frame5"}));
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_FALSE(model.parent(model.index(row, 0)).isValid());
        EXPECT_EQ(model.rowCount(model.index(row, 0)), 0);
        EXPECT_EQ(model.rowCount(model.index(row, 1)), 0);
        EXPECT_FALSE(model.flags(model.index(row, 0)) & Qt::ItemIsEditable);
    }
    // The background follows the status through the installed colours.
    EXPECT_FALSE(model.index(0, 3).data(Qt::BackgroundRole).value<QColor>().isValid());
    model.setStatusColorFunction([](const QString& status) {
        return status == "complete" ? QVariant::fromValue(QColor(Qt::green))
                                    : QVariant::fromValue(QColor());
    });
    EXPECT_EQ(model.index(0, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
    EXPECT_FALSE(model.index(1, 3).data(Qt::BackgroundRole).value<QColor>().isValid());
    EXPECT_FALSE(model.index(0, 3).data(Qt::DecorationRole).isValid());
}

// Work items may carry names and results of any length: the frame list
// shows them cut in their middle with their length (a view fitting its
// columns lays out every shown text whole), the rows keep them whole.
TEST(FrameModel, TextsOfAMegabyteShowCutWithTheirLength) {
    const QString huge =
        QStringLiteral("head") + QString(1 << 20, QLatin1Char('N')) + QStringLiteral("tail");
    auto job = jobWithFrames();
    job->agenda[0].name = huge;
    job->agenda[0].host = huge;
    model::FrameModel model;
    auto checker = tester(&model);
    model.update(job);
    ASSERT_EQ(model.rowCount(), 5);
    int cut = 0;
    for (int column = 0; column < model.columnCount(); ++column) {
        const QModelIndex index = model.index(0, column);
        const QString shown = index.data().toString();
        EXPECT_LE(shown.size(), ui::kShownLineChars + 40) << column;
        if (index.data(Qt::EditRole).toString() == huge) {
            ++cut;
            EXPECT_TRUE(shown.endsWith(QStringLiteral("NNNtail (%1 characters)").arg(huge.size())))
                << column;
        }
    }
    EXPECT_EQ(cut, 2);
    EXPECT_EQ(model.frameNames().first(), huge);
}

TEST(FrameModel, TheRegistryFollowsReloads) {
    model::FrameModel model;
    auto checker = tester(&model);
    model.update(jobWithFrames());
    const QPersistentModelIndex before = model::FrameModel::persistentIndex(42, "2");
    ASSERT_TRUE(before.isValid());
    EXPECT_EQ(before.row(), 1);
    EXPECT_EQ(before.column(), 2);
    EXPECT_FALSE(model::FrameModel::persistentIndex(42, "9").isValid());
    EXPECT_FALSE(model::FrameModel::persistentIndex(7, "2").isValid());
    auto job = jobWithFrames();
    job->agenda.removeFirst();
    model.update(job);
    EXPECT_FALSE(before.isValid());
    EXPECT_EQ(model::FrameModel::persistentIndex(42, "2").row(), 0);
    EXPECT_FALSE(model::FrameModel::persistentIndex(42, "1").isValid());
    model.update(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_THROW(model.setupModelData(nullptr, job), exception::AssertionFailureError);
    EXPECT_THROW(model.setupModelData(model.root(), nullptr), exception::AssertionFailureError);
}

TEST(FrameModel, ItemChecks) {
    auto root = std::make_shared<model::FrameItem>(QList<QVariant>{"a"}, "", "", -1, nullptr);
    EXPECT_THROW(root->child(0), exception::AssertionFailureError);
    EXPECT_THROW(root->child(-1), exception::AssertionFailureError);
    EXPECT_THROW(root->data(1), exception::AssertionFailureError);
    EXPECT_EQ(root->row(), 0);
}

TEST(FrameModel, ANewerRecordOfTheJobShownIsWrittenInPlaceAnythingElseResets) {
    // What each update after jobWithFrames() does: the rows of a newer
    // record with the same keys in the same order keep their items and are
    // announced by runs of changed rows; another job, a frame more or less,
    // or the keys in another order reset the model.
    struct Case {
        const char* what;
        std::function<void(type::VornJob&)> change;
        bool inPlace;
        QList<QPair<int, int>> runs;  // first and last row of each dataChanged
    };
    const QList<Case> cases = {
        {"nothing changed", [](type::VornJob&) {}, true, {}},
        {"two runs of statuses",
         [](type::VornJob& j) {
             j.agenda[0].status = "failed";
             j.agenda[1].status = "failed";
             j.agenda[3].status = "complete";
         },
         true,
         {{0, 1}, {3, 3}}},
        {"an output path that appeared",
         [](type::VornJob& j) { j.agenda[4].result = "(outputPaths=/r/c.exr)"; },
         true,
         {{4, 4}}},
        {"another job", [](type::VornJob& j) { j.id = 43; }, false, {}},
        {"a frame more", [](type::VornJob& j) { j.agenda << work(6, "pending"); }, false, {}},
        {"a frame less", [](type::VornJob& j) { j.agenda.removeLast(); }, false, {}},
        {"another order", [](type::VornJob& j) { std::swap(j.agenda[0], j.agenda[1]); }, false, {}},
    };
    for (const Case& c : cases) {
        model::FrameModel model;
        auto checker = tester(&model);
        const auto shown = jobWithFrames();
        model.update(shown);
        QList<const model::FrameItem*> items;
        for (int row = 0; row < model.rowCount(); ++row) {
            items << static_cast<const model::FrameItem*>(model.index(row, 0).internalPointer());
        }
        auto newer = std::make_shared<type::VornJob>(*shown);
        c.change(*newer);
        int resets = 0;
        QList<QPair<int, int>> runs;
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [&](const QModelIndex& from, const QModelIndex& to) {
                             EXPECT_EQ(from.column(), 0) << c.what;
                             EXPECT_EQ(to.column(), model.columnCount() - 1) << c.what;
                             runs << qMakePair(from.row(), to.row());
                         });
        model.update(newer);
        EXPECT_EQ(resets, c.inPlace ? 0 : 1) << c.what;
        EXPECT_EQ(runs, c.runs) << c.what;
        // The rows show the newer record either way.
        model::FrameModel fresh;
        fresh.update(newer);
        ASSERT_EQ(model.rowCount(), fresh.rowCount()) << c.what;
        for (int row = 0; row < model.rowCount(); ++row) {
            EXPECT_EQ(rowTexts(model, row), rowTexts(fresh, row)) << c.what << " row " << row;
            if (c.inPlace) {
                const auto* item =
                    static_cast<const model::FrameItem*>(model.index(row, 0).internalPointer());
                EXPECT_EQ(item, items.at(row)) << c.what;
                EXPECT_EQ(item->imagePath(), static_cast<const model::FrameItem*>(
                                                 fresh.index(row, 0).internalPointer())
                                                 ->imagePath())
                    << c.what;
                EXPECT_EQ(item->row(), row) << c.what;
            }
        }
    }
}

TEST(InstanceModel, RowsFromTheJobsInstances) {
    auto job = std::make_shared<type::VornJob>();
    job->id = 42;
    type::VornSubJob running;
    running.id = 1;
    running.status = "running";
    running.host = "render01";
    running.allocations = "host.processors=4";
    running.timeStart = QDateTime::currentDateTime().addSecs(-10);
    type::VornSubJob pending;
    pending.id = 2;
    pending.status = "pending";
    pending.allocations = "a=b=c";
    job->subJobs = {running, pending};
    model::InstanceModel model;
    auto checker = tester(&model);
    model.update(job);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 8);
    EXPECT_EQ(rowTexts(model, 0).mid(0, 5), QStringList({"42", "1", "running", "render01", "4"}));
    EXPECT_EQ(rowTexts(model, 1).mid(4), QStringList({"", "", "", ""}));
    EXPECT_EQ(model::InstanceModel::persistentIndex(42, 2).row(), 1);
    struct Case {
        const char* text;
        const char* value;
    };
    for (const Case& c : {Case{"host.processors=4", "4"}, Case{"none", ""}, Case{"a=b=c", ""},
                          Case{"a= 2", " 2"}, Case{"a=", ""}}) {
        EXPECT_EQ(model::util::getAllocationValue(c.text), QString(c.value)) << c.text;
    }
}

// The elapsed time of running instances moves on by itself between the
// farm's reports: each tick rewrites the Elapsed cells of running rows only,
// counted from each one's start, and the beat runs only while the model has
// running rows and a view of it is shown.
TEST(InstanceModel, RunningInstancesElapsedTimeTicksFromTheirStartWhileShown) {
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1900000000, Qt::UTC);
    QDateTime now = t0;
    const auto instance = [&](int id, const QString& status, int startedAgo, bool done) {
        type::VornSubJob s;
        s.id = id;
        s.status = status;
        s.host = "render01";
        s.timeStart = status == "pending" ? QDateTime() : t0.addSecs(-startedAgo);
        s.timeComplete = done ? t0.addSecs(-1) : kFarmEpoch;
        s.done = done;
        return s;
    };
    auto job = std::make_shared<type::VornJob>();
    job->id = 42;
    // Rows 0, 1 and 3 run; 2 is done, 4 pending.
    job->subJobs = {instance(1, "running", 10, false), instance(2, "running", 70, false),
                    instance(3, "complete", 30, true), instance(4, "running", 5, false),
                    instance(5, "pending", 0, false)};
    model::InstanceModel model;
    model.elapsedTicker()->setClock([&now] { return now; });
    auto checker = tester(&model);
    model.update(job);
    const int elapsed = model::InstanceColumn::kElapsed;
    const auto column = [&](int c) {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row) {
            texts << model.index(row, c).data().toString();
        }
        return texts;
    };
    const auto d = [](double seconds) { return ::util::durationText(seconds); };
    EXPECT_EQ(column(elapsed), QStringList({d(10), d(70), d(29), d(5), ""}));

    // A view that shows every row: each beat tells what it shows.
    QTreeView shown;
    shown.setModel(&model);
    shown.resize(900, 400);
    model.elapsedTicker()->watchView(&shown);
    shown.show();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QStringList before = rowTexts(model, 2) + rowTexts(model, 4) + column(5) + column(7);
    now = t0.addSecs(50);
    model.tickElapsed();
    shown.hide();
    EXPECT_EQ(column(elapsed), QStringList({d(60), d(120), d(29), d(5 + 50), ""}));
    EXPECT_EQ(rowTexts(model, 2) + rowTexts(model, 4) + column(5) + column(7), before);
    // Rows 0-1 as one range, row 3 as another; the Elapsed column alone.
    ASSERT_EQ(changed.size(), 2);
    const QList<QPair<int, int>> ranges = {{0, 1}, {3, 3}};
    for (int i = 0; i < changed.size(); ++i) {
        const auto top = changed.at(i).at(0).value<QModelIndex>();
        const auto bottom = changed.at(i).at(1).value<QModelIndex>();
        EXPECT_EQ(qMakePair(top.row(), bottom.row()), ranges.at(i)) << i;
        EXPECT_EQ(top.column(), elapsed);
        EXPECT_EQ(bottom.column(), elapsed);
    }
    // Nothing has moved within the same second: nothing is announced.
    changed.clear();
    model.tickElapsed();
    EXPECT_EQ(changed.size(), 0);

    // Shown by no view, a beat tells nothing; a row read is counted on.
    changed.clear();
    now = t0.addSecs(70);
    model.tickElapsed();
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(model.index(0, elapsed).data().toString(), d(80));

    // The beat: off until a view shows the model, off again when it hides.
    EXPECT_FALSE(model.elapsedTicker()->active());
    QWidget view;
    model.elapsedTicker()->watchView(&view);
    EXPECT_FALSE(model.elapsedTicker()->active());
    view.show();
    EXPECT_TRUE(model.elapsedTicker()->active());
    // The running timer itself moves the cells (this view shows no rows:
    // nothing is told).
    now = t0.addSecs(100);
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return model.index(0, elapsed).data().toString() == d(110); }, 5000));
    view.hide();
    EXPECT_FALSE(model.elapsedTicker()->active());
    view.show();
    EXPECT_TRUE(model.elapsedTicker()->active());
    // A job without running instances, written in place or rebuilt: no beat.
    for (auto& s : job->subJobs) {
        s.done = true;
        s.status = "complete";
    }
    model.update(job);
    EXPECT_FALSE(model.elapsedTicker()->active());
    model.update(nullptr);
    EXPECT_FALSE(model.elapsedTicker()->active());
}

// A filter proxy that counts the rows it is asked about.
class CountingProxy : public model::CustomFieldFilterProxyModel {
public:
    explicit CountingProxy(const QList<int>& columns) : CustomFieldFilterProxyModel(columns) {}
    mutable int asked = 0;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        ++asked;
        return CustomFieldFilterProxyModel::filterAcceptsRow(row, parent);
    }
};

// A beat over a long list of running rows costs what the screen shows: it
// tells only the rows a shown view has on the screen (through a sorted
// filter proxy), asks the filter of no other row, tells nothing while the
// elapsed column is hidden, and every other row is counted on when read.
template <typename Model>
void beatTellsOnlyTheRowsOnTheScreen(const std::shared_ptr<type::VornJob>& job, int key,
                                     int elapsed, const std::function<QDateTime(int)>& startOf,
                                     QDateTime& now) {
    Model model;
    model.elapsedTicker()->setClock([&now] { return now; });
    auto checker = tester(&model);
    model.update(job);
    const int rows = model.rowCount();
    ASSERT_GT(rows, 1000);
    CountingProxy proxy({1, 2});
    proxy.setNumericalSorting(key);
    proxy.setSourceModel(&model);
    QTreeView view;
    view.setModel(&proxy);
    view.setSortingEnabled(true);
    // Newest key first: the rows on the screen are the source's last ones.
    view.sortByColumn(key, Qt::DescendingOrder);
    view.resize(1200, 240);
    model.elapsedTicker()->watchView(&view);
    view.show();
    const auto d = [](qint64 seconds) {
        return ::util::durationText(static_cast<double>(seconds));
    };
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (const int step : {13, 61, 3600}) {
        now = now.addSecs(step);
        changed.clear();
        proxy.asked = 0;
        model.tickElapsed();
        ASSERT_FALSE(changed.isEmpty()) << step;
        int told = 0;
        for (const QList<QVariant>& signal : changed) {
            const auto top = signal.at(0).value<QModelIndex>();
            const auto bottom = signal.at(1).value<QModelIndex>();
            EXPECT_EQ(top.column(), elapsed);
            EXPECT_EQ(bottom.column(), elapsed);
            // The screen shows the last rows of the source.
            EXPECT_GE(top.row(), rows - 40) << top.row();
            told += bottom.row() - top.row() + 1;
        }
        EXPECT_LE(told, 40) << step;
        EXPECT_LE(proxy.asked, 40) << step;
        // The rows told are the ones on the screen, at the beat's time.
        const QModelIndex first = proxy.mapToSource(proxy.index(0, elapsed));
        EXPECT_EQ(first.row(), rows - 1);
        EXPECT_EQ(changed.last().at(1).value<QModelIndex>().row(), rows - 1);
        EXPECT_EQ(proxy.index(0, elapsed).data().toString(), d(startOf(rows - 1).secsTo(now)));
        // A row off the screen, read, is counted up to the beat too.
        EXPECT_EQ(model.index(7, elapsed).data().toString(), d(startOf(7).secsTo(now)));
    }
    // The elapsed column hidden: nothing is told.
    view.setColumnHidden(elapsed, true);
    now = now.addSecs(5);
    changed.clear();
    model.tickElapsed();
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(model.index(rows - 1, elapsed).data().toString(), d(startOf(rows - 1).secsTo(now)));
}

TEST(FrameModel, ABeatTellsOnlyTheRowsOnTheScreen) {
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1900000000, Qt::UTC);
    QDateTime now = t0;
    const auto startOf = [&](int row) { return t0.addSecs(-10 - row); };
    auto job = std::make_shared<type::VornJob>();
    job->id = 42;
    for (int row = 0; row < 3000; ++row) {
        type::VornWork w = work(row + 1, "running");
        w.timeStart = startOf(row);
        w.timeComplete = kFarmEpoch;
        w.done = false;
        job->agenda.append(w);
    }
    beatTellsOnlyTheRowsOnTheScreen<model::FrameModel>(job, model::FrameColumn::kOrder,
                                                       model::FrameColumn::kElapsed, startOf, now);
}

TEST(InstanceModel, ABeatTellsOnlyTheRowsOnTheScreen) {
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1900000000, Qt::UTC);
    QDateTime now = t0;
    const auto startOf = [&](int row) { return t0.addSecs(-10 - 3 * row); };
    auto job = std::make_shared<type::VornJob>();
    job->id = 42;
    for (int row = 0; row < 3000; ++row) {
        type::VornSubJob s;
        s.id = row + 1;
        s.status = "running";
        s.host = "render01";
        s.timeStart = startOf(row);
        s.timeComplete = kFarmEpoch;
        s.done = false;
        job->subJobs.append(s);
    }
    beatTellsOnlyTheRowsOnTheScreen<model::InstanceModel>(
        job, model::InstanceColumn::kId, model::InstanceColumn::kElapsed, startOf, now);
}

}  // namespace

TEST(FrameModel, AJobOfMoreWorkItemsThanRowsGivesRowsToItsFirstOnesAndSaysSo) {
    // The first items of the agenda get rows, the rest none; the note
    // counts both, grouped in threes in any locale.
    const auto jobOf = [](int items) {
        auto job = std::make_shared<type::VornJob>();
        job->id = 7;
        for (int i = 0; i < items; ++i) {
            job->agenda << work(i + 1, i % 3 ? "complete" : "running");
        }
        return job;
    };
    struct Case {
        int items;
        int mostRows;  // 0: the model's own bound
        int rows;
        QString note;
    };
    const int most = model::FrameModel::kMostRows;
    const QList<Case> cases = {
        {0, 5, 0, ""},
        {5, 5, 5, ""},
        {6, 5, 5, "Showing the first 5 of 6 work items"},
        {most + 1, 0, most,
         QStringLiteral("Showing the first %1 of %2 work items")
             .arg(QLocale(QLocale::English).toString(most),
                  QLocale(QLocale::English).toString(most + 1))},
    };
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German));
    for (const Case& c : cases) {
        model::FrameModel model;
        auto checker = tester(&model);
        if (c.mostRows > 0) {
            model.setMostRows(c.mostRows);
        }
        QSignalSpy shown(&model, &model::FrameModel::rowsShown);
        model.update(jobOf(c.items));
        ASSERT_EQ(model.rowCount(), c.rows) << c.items;
        EXPECT_EQ(model.workItemCount(), c.items);
        EXPECT_EQ(model.shownNote(), c.note) << c.items;
        EXPECT_EQ(shown.count(), 1);
        for (int row = 0; row < c.rows; row += std::max(1, c.rows / 7)) {
            EXPECT_EQ(model.index(row, model::FrameColumn::kOrder).data().toInt(), row + 1);
        }
    }
    QLocale::setDefault(before);

    // A newer record with more items beyond the rows writes the rows in
    // place and the note counts them; no job, no note.
    model::FrameModel model;
    auto checker = tester(&model);
    model.setMostRows(4);
    model.update(jobOf(10));
    const auto* first = model.index(0, 0).internalPointer();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy shown(&model, &model::FrameModel::rowsShown);
    auto newer = jobOf(12);
    newer->agenda[1].status = "failed";
    model.update(newer);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(model.index(0, 0).internalPointer(), first);
    EXPECT_EQ(model.index(1, model::FrameColumn::kStatus).data().toString(), "failed");
    EXPECT_EQ(model.shownNote(), "Showing the first 4 of 12 work items");
    model.update(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.shownNote(), "");
    EXPECT_EQ(model.workItemCount(), 0);
}
