// The job and worker stores: batches applied in the order they come, each
// announced once as what it changed (ids added, removed, changed and which
// columns), unknown removals ignored, reloads replacing the rows, a
// change of one row among 100,000 announced as that one row, and job
// records held without their work items and instances but for the shown job.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <random>

#include "QtPrinters.h"
#include "context/JobStore.h"
#include "context/WorkerStore.h"
#include "type/VornJob.h"
#include "type/VornWorker.h"

namespace {

using context::JobStore;
using context::RowStore;
using context::StoreChange;
using context::WorkerStore;
using Rows = RowStore::Rows;

type::VornItemData jobRow(int id, const QString& status, int priority = 50) {
    auto job = std::make_shared<type::VornJob>();
    job->id = id;
    type::VornItemData row;
    row.values = {{0, id}, {1, priority}, {2, status}};
    row.element = job;
    row.kind = type::VornItemData::kJob;
    return row;
}

Rows jobRows(std::initializer_list<int> ids, const QString& status = QStringLiteral("running")) {
    Rows rows;
    for (int id : ids) {
        rows.insert(id, jobRow(id, status));
    }
    return rows;
}

QList<int> ints(const QVector<QVariant>& ids) {
    QList<int> out;
    for (const QVariant& id : ids) {
        out << id.toInt();
    }
    std::sort(out.begin(), out.end());
    return out;
}

QList<int> changedIds(const StoreChange& change) {
    QVector<QVariant> ids;
    for (const StoreChange::Changed& c : change.changed) {
        ids << c.id;
    }
    return ints(ids);
}

// Every change a store announces, in order.
struct Recorder {
    explicit Recorder(RowStore& store) {
        QObject::connect(&store, &RowStore::changed, &store,
                         [this](const StoreChange& change) { changes << change; });
    }
    QVector<StoreChange> changes;
};

TEST(RowStore, AppliesBatchesInTheOrderTheyComeAndAnnouncesEachOnce) {
    JobStore store;
    Recorder told(store);
    store.applyUpdates(jobRows({1, 2, 3}));
    store.applyRemovals({2});
    store.applyUpdates(jobRows({2}, QStringLiteral("done")));
    store.applyRemovals({3, 1});

    ASSERT_EQ(told.changes.size(), 4);
    EXPECT_EQ(ints(told.changes.at(0).added), (QList<int>{1, 2, 3}));
    EXPECT_EQ(ints(told.changes.at(1).removed), QList<int>{2});
    EXPECT_EQ(ints(told.changes.at(2).added), QList<int>{2}) << "removed, then back";
    // Removals keep the order in which they were asked.
    EXPECT_EQ(told.changes.at(3).removed, (QVector<QVariant>{3, 1}));
    for (const StoreChange& change : told.changes) {
        EXPECT_FALSE(change.reload);
    }
    EXPECT_EQ(store.size(), 1);
    ASSERT_TRUE(store.job(2));
    EXPECT_EQ(store.row(2)->values.value(2).toString(), QStringLiteral("done"));
    EXPECT_EQ(store.job(2)->id, 2);
    EXPECT_EQ(store.job(1), nullptr);
    EXPECT_EQ(store.jobs({1, 2, 3}).size(), 1);
}

TEST(RowStore, IgnoresRemovalsOfIdsItDoesNotHold) {
    JobStore store;
    store.applyUpdates(jobRows({1, 2}));
    Recorder told(store);
    store.applyRemovals({99, QStringLiteral("1"), QVariant()});
    EXPECT_TRUE(told.changes.isEmpty()) << "nothing held went: nothing told";
    EXPECT_EQ(store.size(), 2);
    // A known id among unknown ones goes alone; a number of another type is
    // the same id.
    store.applyRemovals({99, qlonglong(1), 98});
    ASSERT_EQ(told.changes.size(), 1);
    EXPECT_EQ(ints(told.changes.first().removed), QList<int>{1});
    EXPECT_FALSE(store.contains(1));
    EXPECT_TRUE(store.contains(2));
}

TEST(RowStore, AnUpdateAnnouncesOnlyTheColumnsThatChanged) {
    JobStore store;
    store.applyUpdates(jobRows({1, 2}));
    Recorder told(store);

    // The same values without a record: nothing changed.
    Rows same;
    type::VornItemData bare = jobRow(1, QStringLiteral("running"));
    bare.element = nullptr;
    same.insert(1, bare);
    store.applyUpdates(same);
    EXPECT_TRUE(told.changes.isEmpty());

    // The same values with a newer record: the row changed, no column did.
    const auto before = store.job(1);
    store.applyUpdates(jobRows({1}));
    ASSERT_EQ(told.changes.size(), 1);
    ASSERT_EQ(told.changes.at(0).changed.size(), 1);
    EXPECT_EQ(told.changes.at(0).changed.first().columns, 0u);
    EXPECT_NE(store.job(1), before);

    // A new status and priority for one row: columns 1 and 2 of that row.
    Rows moved;
    moved.insert(2, jobRow(2, QStringLiteral("done"), 70));
    store.applyUpdates(moved);
    ASSERT_EQ(told.changes.size(), 2);
    const StoreChange& change = told.changes.at(1);
    EXPECT_TRUE(change.added.isEmpty());
    EXPECT_TRUE(change.removed.isEmpty());
    ASSERT_EQ(change.changed.size(), 1);
    EXPECT_EQ(change.changed.first().id.toInt(), 2);
    EXPECT_EQ(change.changed.first().columns,
              StoreChange::columnBit(1) | StoreChange::columnBit(2));

    // An update that lists one column keeps the others.
    Rows partial;
    type::VornItemData one;
    one.values = {{1, 90}};
    partial.insert(2, one);
    store.applyUpdates(partial);
    EXPECT_EQ(told.changes.at(2).changed.first().columns, StoreChange::columnBit(1));
    EXPECT_EQ(store.row(2)->values.value(2).toString(), QStringLiteral("done"));
    EXPECT_EQ(store.job(2)->id, 2) << "the record stays without a newer one";
}

// A row brought with every column the store holds of it is held as it came:
// its map is shared, not copied cell by cell (a copy of every map a batch
// touched, while the reload's rows still shared them), and what the batch
// changed is announced as before; a row listing fewer columns keeps the rest.
TEST(RowStore, ARowBroughtWholeIsHeldWithoutCopyingItsCells) {
    RowStore store;
    const Rows first = jobRows({1, 2, 3});
    store.applyReload(first);
    Recorder told(store);

    Rows whole;
    whole.insert(1, jobRow(1, QStringLiteral("done"), 70));
    type::VornItemData wider = jobRow(2, QStringLiteral("running"));
    wider.values.insert(5, QStringLiteral("ann"));
    whole.insert(2, wider);
    store.applyUpdates(whole);
    ASSERT_EQ(told.changes.size(), 1);
    const StoreChange& change = told.changes.at(0);
    ASSERT_EQ(change.changed.size(), 2);
    EXPECT_EQ(change.changed.at(0).columns, StoreChange::columnBit(1) | StoreChange::columnBit(2));
    EXPECT_EQ(change.changed.at(1).columns, StoreChange::columnBit(5));
    EXPECT_TRUE(store.row(1)->values.isSharedWith(whole.value(1).values));
    EXPECT_TRUE(store.row(2)->values.isSharedWith(whole.value(2).values));
    EXPECT_EQ(store.row(1)->values.value(2).toString(), QStringLiteral("done"));
    EXPECT_EQ(store.row(2)->values.value(5).toString(), QStringLiteral("ann"));

    // The same values again, a newer record: the held cells stay.
    Rows same;
    same.insert(1, jobRow(1, QStringLiteral("done"), 70));
    store.applyUpdates(same);
    ASSERT_EQ(told.changes.size(), 2);
    EXPECT_EQ(told.changes.at(1).changed.first().columns, 0u);
    EXPECT_TRUE(store.row(1)->values.isSharedWith(whole.value(1).values));

    // Fewer columns than held: merged into the held cells, the rest kept.
    Rows narrower;
    narrower.insert(2, jobRow(2, QStringLiteral("failed")));
    store.applyUpdates(narrower);
    ASSERT_EQ(told.changes.size(), 3);
    EXPECT_EQ(told.changes.at(2).changed.first().columns, StoreChange::columnBit(2));
    EXPECT_EQ(store.row(2)->values.value(2).toString(), QStringLiteral("failed"));
    EXPECT_EQ(store.row(2)->values.value(5).toString(), QStringLiteral("ann"));
    EXPECT_EQ(first.value(2).values.value(2).toString(), QStringLiteral("running"))
        << "the reload's rows keep their own cells";
}

// A cell whose value becomes one of another type that QVariant calls equal
// ("b" and true, "1" and 1) changed: its lists show it and sort it anew. A
// value of the same type changed exactly when it differs: a text is
// another text however it begins and whichever buffer it lies in.
TEST(RowStore, AValueOfAnotherTypeIsAChangeEvenWhenQVariantCallsThemEqual) {
    const QString kBuffer = QStringLiteral("lighting_v012");
    struct Case {
        const char* name;
        QVariant before;
        QVariant after;
        bool changed;
    } cases[] = {
        {"a text for a bool", true, QStringLiteral("b"), true},
        {"a number's text for the number", 1, QStringLiteral("1"), true},
        {"a double for an int", 2, 2.0, true},
        {"the same text", QStringLiteral("x"), QStringLiteral("x"), false},
        {"the same number", 7, 7, false},
        {"another number", 7, 8, true},
        {"another long number", Q_INT64_C(1) << 40, (Q_INT64_C(1) << 40) + 1, true},
        {"the other bool", true, false, true},
        {"the same text in another buffer", QString::fromLatin1("shot010_comp_v003"),
         QString::fromLatin1("shot010_comp_v003"), false},
        {"a text of the same length that differs at its end",
         QString::fromLatin1("shot010_comp_v003"), QString::fromLatin1("shot010_comp_v004"), true},
        {"a text that differs in letter case", QStringLiteral("render01"),
         QStringLiteral("Render01"), true},
        {"a longer text with the same beginning", QStringLiteral("comp"), QStringLiteral("comp_v2"),
         true},
        {"the same text in the same buffer", kBuffer, kBuffer, false},
        {"the beginning of the text in the same buffer", kBuffer,
         QString::fromRawData(kBuffer.constData(), 4), true},
        {"an empty text for no text", QString(), QString::fromLatin1(""), false},
        {"a text for no text", QString(), QStringLiteral("x"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool reload : {false, true}) {
            JobStore store;
            Rows first;
            type::VornItemData row = jobRow(1, QStringLiteral("running"));
            row.values.insert(3, c.before);
            row.element = nullptr;
            first.insert(1, row);
            store.applyUpdates(first);
            Recorder told(store);
            Rows second = first;
            second[1].values.insert(3, c.after);
            if (reload) {
                store.applyReload(second);
            } else {
                store.applyUpdates(second);
            }
            const bool announced =
                !told.changes.isEmpty() && !told.changes.first().changed.isEmpty();
            EXPECT_EQ(announced, c.changed) << (reload ? "reload" : "update");
            if (announced) {
                EXPECT_EQ(told.changes.first().changed.first().columns, StoreChange::columnBit(3));
            }
            EXPECT_EQ(store.row(1)->values.value(3).userType(), c.after.userType());
        }
    }
}

TEST(RowStore, AReloadReplacesTheRowsInOneAnnouncement) {
    JobStore store;
    store.applyUpdates(jobRows({1, 2, 3}));
    Recorder told(store);
    Rows farm = jobRows({2, 4});
    farm.insert(3, jobRow(3, QStringLiteral("done")));
    // A column the farm no longer sends for a row goes with the reload.
    farm[2].values.remove(1);
    store.applyReload(farm);

    ASSERT_EQ(told.changes.size(), 1);
    const StoreChange& change = told.changes.first();
    EXPECT_TRUE(change.reload);
    EXPECT_EQ(ints(change.added), QList<int>{4});
    EXPECT_EQ(ints(change.removed), QList<int>{1});
    EXPECT_EQ(changedIds(change), (QList<int>{2, 3}));
    for (const StoreChange::Changed& c : change.changed) {
        EXPECT_EQ(c.columns, StoreChange::columnBit(c.id.toInt() == 2 ? 1 : 2));
    }
    EXPECT_EQ(store.size(), 3);
    EXPECT_FALSE(store.row(2)->values.contains(1));
    EXPECT_FALSE(store.reloading());

    // An empty reload empties the store.
    store.applyReload(Rows());
    EXPECT_EQ(store.size(), 0);
    EXPECT_EQ(ints(told.changes.at(1).removed), (QList<int>{2, 3, 4}));
}

TEST(RowStore, AReloadInSlicesKeepsWhatTheFeedBroughtMeanwhile) {
    JobStore store;
    store.applyUpdates(jobRows({1, 2, 3, 4}));
    Recorder told(store);
    const int reload = store.beginReload();
    EXPECT_TRUE(store.reloading());
    store.applyReloadSlice(reload, jobRows({1}));
    // Between the slices the feed updates job 3, adds job 9 and removes 4.
    store.applyUpdates(jobRows({3, 9}, QStringLiteral("done")));
    store.applyRemovals({4});
    store.applyReloadSlice(reload, jobRows({5}));
    store.endReload(reload);
    EXPECT_FALSE(store.reloading());

    QList<int> held;
    for (const QVariant& id : store.rows().keys()) {
        held << id.toInt();
    }
    EXPECT_EQ(held, (QList<int>{1, 3, 5, 9})) << "2 alone was neither reloaded nor updated";
    ASSERT_EQ(told.changes.size(), 5);
    EXPECT_TRUE(told.changes.at(0).reload);
    EXPECT_FALSE(told.changes.at(1).reload);
    EXPECT_EQ(ints(told.changes.at(4).removed), QList<int>{2});
    // An ended reload ends once.
    store.endReload(reload);
    EXPECT_EQ(told.changes.size(), 5);
}

// A row of the feed or the poll that comes while a reload is on its way may
// have been read from the farm before the reload asked it: it does not keep
// a job that the reload's answer no longer has, nor add one for good, unless
// the job changed after the reload began. A value worked out on this side
// says nothing of the farm and keeps nothing either.
TEST(RowStore, ARowOlderThanAReloadUnderWayDoesNotKeepAJobItsAnswerLacks) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        const char* what;
        QDateTime changed;
        bool computed;
        bool kept;
    };
    const Case cases[] = {
        {"changed before the reload began", now.addSecs(-60), false, false},
        {"changed after the reload began", now.addSecs(60), false, true},
        {"without its time", QDateTime(), false, true},
        {"worked out on this side", QDateTime(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobStore store;
        store.applyReload(jobRows({1, 2, 3}));
        const int reload = store.beginReload();
        store.applyReloadSlice(reload, jobRows({1}));
        if (c.computed) {
            type::VornItemData computed;
            computed.kind = type::VornItemData::kJob;
            computed.values.insert(1, 70);
            store.applyUpdatesToHeld({{QVariant(2), computed}});
        } else {
            Rows late = jobRows({2, 9});
            for (auto it = late.begin(); it != late.end(); ++it) {
                it.value().element->lastUpdate = c.changed;
                it.value().values[1] = 70;
            }
            store.applyUpdates(late);
        }
        ASSERT_EQ(store.row(QVariant(2))->values.value(1).toInt(), 70) << "held meanwhile";
        store.applyReloadSlice(reload, jobRows({3}));
        store.endReload(reload);
        EXPECT_EQ(store.contains(QVariant(2)), c.kept);
        if (!c.computed) {
            EXPECT_EQ(store.contains(QVariant(9)), c.kept) << "a job the feed added meanwhile";
        }
        EXPECT_TRUE(store.contains(QVariant(1)));
        EXPECT_TRUE(store.contains(QVariant(3)));
    }
}

// The farm answers a reload some time after it was asked, and the feed
// goes on meanwhile: what the feed told since the reload began is as new as
// the answer or newer (and whatever changed after it the feed tells next),
// so the answer's row does not undo it. The answer brought back a job the
// feed had removed, and a worker the feed had told down showed running, for
// good: the feed had told them once already. A row the feed did not touch,
// or one whose record is older than the reload, is the answer's.
TEST(RowStore, AReloadsAnswerDoesNotUndoWhatTheFeedToldSinceItBegan) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        const char* what;
        bool removed;       // the feed removed job 2 (else told it priority 90)
        QDateTime changed;  // the time of the feed's record of job 2
        bool held;          // job 2 is held once the reload ended
        int priority;       // and its priority then
    };
    const Case cases[] = {
        {"removed", true, now.addSecs(60), false, -1},
        {"changed after the reload began", false, now.addSecs(60), true, 90},
        {"changed without its time", false, QDateTime(), true, 90},
        {"changed before the reload began", false, now.addSecs(-60), true, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobStore store;
        store.applyReload(jobRows({1, 2, 3}));
        const int reload = store.beginReload();
        if (c.removed) {
            store.applyRemovals({2});
        } else {
            Rows told{{2, jobRow(2, QStringLiteral("running"), 90)}};
            told[2].element->lastUpdate = c.changed;
            store.applyUpdates(told);
        }
        // The answer, read before the feed's word: job 2 at priority 50.
        store.applyReloadSlice(reload, jobRows({1, 2}));
        store.applyReloadSlice(reload, jobRows({3}));
        store.endReload(reload);
        EXPECT_EQ(store.contains(QVariant(2)), c.held);
        if (c.held) {
            EXPECT_EQ(store.row(QVariant(2))->values.value(1).toInt(), c.priority);
        }
        EXPECT_TRUE(store.contains(QVariant(1)));
        EXPECT_TRUE(store.contains(QVariant(3)));
        // The next reload takes the farm's word again.
        store.applyReload(jobRows({1, 2, 3}));
        EXPECT_EQ(store.row(QVariant(2))->values.value(1).toInt(), 50);
    }
}

// A row of the feed or the poll that comes after a reload's answer may have
// been read from the farm before the reload asked it: one of a job that the
// reload found gone does not bring it back, unless the job changed after
// the reload began (the farm has it again).
TEST(RowStore, ARowOlderThanAReloadThatFoundItsJobGoneDoesNotBringItBack) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        const char* what;
        QDateTime changed;
        bool back;
    };
    const Case cases[] = {
        {"changed before the reload", now.addSecs(-60), false},
        {"changed after the reload began", now.addSecs(60), true},
        {"without its time", QDateTime(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobStore store;
        store.applyReload(jobRows({1, 2, 3}));
        const int reload = store.beginReload();
        store.applyReloadSlice(reload, jobRows({1, 3}));
        store.endReload(reload);
        ASSERT_FALSE(store.contains(QVariant(2)));
        Rows late = jobRows({1, 2});
        for (auto it = late.begin(); it != late.end(); ++it) {
            it.value().element->lastUpdate = c.changed;
            it.value().values[1] = 70;
        }
        store.applyUpdates(late);
        EXPECT_EQ(store.contains(QVariant(2)), c.back);
        EXPECT_EQ(store.row(QVariant(1))->values.value(1).toInt(), 70) << "a held row takes it";
        // A reload that brings the job has it back whatever the row's time.
        const int again = store.beginReload();
        store.applyReloadSlice(again, jobRows({1, 2, 3}));
        store.endReload(again);
        store.applyUpdates(late);
        EXPECT_EQ(store.row(QVariant(2))->values.value(1).toInt(), 70);
    }
}

// The change feed tells a job at the first of its looks at the farm that
// finds it: a job the farm had only between two looks is never told, nor
// its removal, and a reload that read the farm then kept it listed for
// good. The store names the jobs that only a reload over held rows brought
// and the feed did not speak of since, and a reload of those ids alone
// takes out the ones the farm no longer has, and nothing else.
TEST(RowStore, AJobOnlyAReloadBroughtGoesWhenTheFarmNoLongerHasIt) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        const char* what;
        bool onFarm;   // the farm still has job 3 when read again
        bool toldNew;  // the feed tells job 3 while the farm is read again
        bool kept;
    };
    const Case cases[] = {
        {"gone from the farm", false, false, false},
        {"still on the farm", true, false, true},
        {"told by the feed meanwhile", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobStore store;
        // A first fill: every job is new to the store, none of them alone.
        store.applyReload(jobRows({1, 2}));
        EXPECT_TRUE(store.takeBroughtAlone().isEmpty());
        const int reload = store.beginReload();
        store.applyReloadSlice(reload, jobRows({1, 2, 3, 4, 5}));
        store.endReload(reload);
        // The feed tells job 4 and removes job 5: it knows them.
        store.applyUpdates(jobRows({4}, QStringLiteral("done")));
        store.applyRemovals({5});
        const QVariantList alone = store.takeBroughtAlone();
        ASSERT_EQ(ints(alone.toVector()), QList<int>{3});
        EXPECT_TRUE(store.takeBroughtAlone().isEmpty()) << "taken once";

        const int check = store.beginReloadOf(alone + QVariantList{QVariant(9)});
        // The feed adds job 7 from a look before the check asked the farm.
        Rows added = jobRows({7});
        added[7].element->lastUpdate = now.addSecs(-60);
        store.applyUpdates(added);
        if (c.toldNew) {
            Rows told = jobRows({3}, QStringLiteral("done"));
            told[3].element->lastUpdate = now.addSecs(60);
            store.applyUpdates(told);
        }
        store.applyReloadSlice(check, c.onFarm ? jobRows({3}) : Rows());
        store.endReload(check);
        EXPECT_EQ(store.contains(QVariant(3)), c.kept);
        QList<int> others;
        for (const QVariant& id : store.rows().keys()) {
            if (id.toInt() != 3) {
                others << id.toInt();
            }
        }
        EXPECT_EQ(others, (QList<int>{1, 2, 4, 7})) << "a check of job 3 takes out no other";
        EXPECT_FALSE(store.reloading());
    }
}

TEST(RowStore, TwoListsReloadingAtOnceEachRemoveOnlyWhatTheyDidNotSee) {
    JobStore store;
    store.applyUpdates(jobRows({1, 2, 3}));
    // The second list's reload begins while the first one's is on its way,
    // after job 4 came: job 4 is not the first reload's to remove.
    const int first = store.beginReload();
    store.applyUpdates(jobRows({4}));
    const int second = store.beginReload();
    store.applyReloadSlice(first, jobRows({1, 2}));
    store.endReload(first);
    EXPECT_FALSE(store.contains(3));
    EXPECT_TRUE(store.contains(4));
    EXPECT_TRUE(store.reloading());
    store.applyReloadSlice(second, jobRows({1, 4}));
    store.endReload(second);
    QList<int> held;
    for (const QVariant& id : store.rows().keys()) {
        held << id.toInt();
    }
    // Job 2 came with the first reload after the second one began: the
    // second does not remove it.
    EXPECT_EQ(held, (QList<int>{1, 2, 4}));

    // A dropped reload removes nothing.
    const int dropped = store.beginReload();
    store.dropReload(dropped);
    store.endReload(dropped);
    EXPECT_EQ(store.size(), 3);
    EXPECT_FALSE(store.reloading());
}

TEST(RowStore, OneChangedRowAmongAHundredThousandIsAnnouncedAsThatRow) {
    constexpr int kRows = 100000;
    JobStore store;
    Rows farm;
    for (int id = 1; id <= kRows; ++id) {
        farm.insert(id, jobRow(id, QStringLiteral("running")));
    }
    store.applyReload(farm);
    ASSERT_EQ(store.size(), kRows);
    Recorder told(store);

    Rows one;
    one.insert(54321, jobRow(54321, QStringLiteral("done")));
    store.applyUpdates(one);
    ASSERT_EQ(told.changes.size(), 1);
    const StoreChange& change = told.changes.first();
    EXPECT_TRUE(change.added.isEmpty());
    EXPECT_TRUE(change.removed.isEmpty());
    ASSERT_EQ(change.changed.size(), 1);
    EXPECT_EQ(change.changed.first().id.toInt(), 54321);
    EXPECT_EQ(change.changed.first().columns, StoreChange::columnBit(2));

    // A reload of the same farm with that one row changed back announces the
    // row's column, and the other rows only as newer records.
    farm.insert(54321, jobRow(54321, QStringLiteral("running")));
    store.applyReload(farm);
    ASSERT_EQ(told.changes.size(), 2);
    int withColumns = 0;
    for (const StoreChange::Changed& c : told.changes.at(1).changed) {
        withColumns += c.columns != 0 ? 1 : 0;
    }
    EXPECT_EQ(withColumns, 1);
    EXPECT_TRUE(told.changes.at(1).added.isEmpty());
    EXPECT_TRUE(told.changes.at(1).removed.isEmpty());
}

// A batch of many rows, held and new, whole and partial, changed and not,
// in any order: each row is announced with exactly the columns that changed
// and held as merged, whichever rows come before and after it in the batch.
TEST(RowStore, EveryRowOfALongMixedBatchIsAnnouncedWithItsOwnColumns) {
    constexpr int kHeld = 400;
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        RowStore store;
        Rows farm;
        for (int id = 1; id <= kHeld; ++id) {
            type::VornItemData row = jobRow(id, QStringLiteral("running"), id % 90);
            row.values.insert(3, QStringLiteral("shot%1_comp").arg(id % 17));
            farm.insert(id, row);
        }
        store.applyReload(farm);
        Recorder told(store);

        // Each row of the batch: held unchanged with a newer record, a cell
        // or two changed, fewer columns, a column more, or a new id.
        Rows batch;
        QMap<int, quint64> expected;
        QList<int> added;
        for (int n = 0; n < 300; ++n) {
            const int id = 1 + static_cast<int>(random() % (kHeld + 100));
            if (batch.contains(id)) {
                continue;
            }
            type::VornItemData row =
                id <= kHeld ? farm.value(id) : jobRow(id, QStringLiteral("pending"));
            row.element = std::make_shared<type::VornJob>();
            quint64 columns = 0;
            switch (id <= kHeld ? random() % 4 : 4) {
                case 0:
                    break;
                case 1:
                    row.values.insert(1, 100 + static_cast<int>(random() % 50));
                    row.values.insert(3, QStringLiteral("shot%1_comp").arg(17 + id));
                    columns = StoreChange::columnBit(1) | StoreChange::columnBit(3);
                    break;
                case 2:
                    row.values.remove(3);
                    row.values.insert(2, QStringLiteral("done"));
                    columns = StoreChange::columnBit(2);
                    break;
                case 3:
                    row.values.insert(6, id);
                    columns = StoreChange::columnBit(6);
                    break;
                default:
                    added << id;
                    break;
            }
            if (id <= kHeld) {
                expected.insert(id, columns);
            }
            batch.insert(id, row);
        }
        store.applyUpdates(batch);
        ASSERT_EQ(told.changes.size(), 1);
        const StoreChange& change = told.changes.first();
        std::sort(added.begin(), added.end());
        EXPECT_EQ(ints(change.added), added);
        QMap<int, quint64> announced;
        for (const StoreChange::Changed& c : change.changed) {
            announced.insert(c.id.toInt(), c.columns);
        }
        EXPECT_EQ(announced, expected);
        for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
            const type::VornItemData* held = store.row(it.key());
            ASSERT_NE(held, nullptr);
            EXPECT_EQ(held->element, it.value().element);
            for (auto cell = it.value().values.cbegin(); cell != it.value().values.cend(); ++cell) {
                EXPECT_EQ(held->values.value(cell.key()), cell.value()) << it.key().toInt();
            }
            if (!it.value().values.contains(3) && it.key().toInt() <= kHeld) {
                EXPECT_EQ(held->values.value(3), farm.value(it.key()).values.value(3))
                    << "a column the row did not list stays";
            }
        }
    }
}

// A record as the change feed and the poll bring it: with its work items,
// instances, callbacks and packages.
type::VornItemData wholeJobRow(int id, const QString& status) {
    type::VornItemData row = jobRow(id, status);
    auto job = std::static_pointer_cast<type::VornJob>(row.element);
    job->label = QStringLiteral("label %1").arg(id);
    job->reservations.insert(QStringLiteral("host.processors"), QStringLiteral("1"));
    for (int i = 0; i < 24; ++i) {
        type::VornWork work;
        work.name = QString::number(i);
        job->agenda.append(work);
    }
    job->subJobs.resize(4);
    job->callbacks.resize(2);
    job->packages.resize(1);
    return row;
}

const type::VornJob& heldJob(const JobStore& store, int id) {
    static const type::VornJob none;
    const auto job = store.job(id);
    return job ? *job : none;
}

TEST(JobStore, HoldsJobsWithoutWorkItemsAndInstancesButTheShownOneWhole) {
    JobStore store;
    store.holdWhole(2);
    Rows first;
    for (int id : {1, 2, 3}) {
        first.insert(id, wholeJobRow(id, QStringLiteral("running")));
    }
    store.applyUpdates(first);  // new rows
    // Another job's record is a copy without the collections, its fields
    // kept; the batch's record, which others may hold, stays whole.
    for (int id : {1, 3}) {
        SCOPED_TRACE(id);
        const type::VornJob& job = heldJob(store, id);
        EXPECT_TRUE(job.agenda.isEmpty());
        EXPECT_TRUE(job.subJobs.isEmpty());
        EXPECT_TRUE(job.callbacks.isEmpty());
        EXPECT_TRUE(job.packages.isEmpty());
        // Without their memory too: a cleared list keeps its capacity.
        EXPECT_EQ(job.agenda.capacity(), 0);
        EXPECT_EQ(job.subJobs.capacity(), 0);
        EXPECT_EQ(job.callbacks.capacity(), 0);
        EXPECT_EQ(job.packages.get().capacity(), 0);
        EXPECT_EQ(job.id, id);
        EXPECT_EQ(job.label, QStringLiteral("label %1").arg(id));
        EXPECT_EQ(job.reservations.value(QStringLiteral("host.processors")), QStringLiteral("1"));
        EXPECT_EQ(std::static_pointer_cast<type::VornJob>(first.value(id).element)->agenda.size(),
                  24);
        EXPECT_EQ(store.row(id)->values, first.value(id).values);
    }
    // The shown job's record is the batch's own.
    EXPECT_EQ(store.row(2)->element, first.value(2).element);
    EXPECT_EQ(heldJob(store, 2).agenda.size(), 24);

    // Newer records of known rows, with another job shown: the one shown
    // before is held without them from its next record on.
    store.holdWhole(3);
    Recorder told(store);
    Rows second;
    for (int id : {1, 2, 3}) {
        second.insert(id, wholeJobRow(id, QStringLiteral("done")));
    }
    store.applyUpdates(second);
    ASSERT_EQ(told.changes.size(), 1);
    EXPECT_EQ(changedIds(told.changes.first()), (QList<int>{1, 2, 3}));
    EXPECT_TRUE(heldJob(store, 1).agenda.isEmpty());
    EXPECT_TRUE(heldJob(store, 2).agenda.isEmpty());
    EXPECT_EQ(store.row(3)->element, second.value(3).element);
    EXPECT_EQ(heldJob(store, 3).subJobs.size(), 4);

    // A record that carries none is held as it is, and a reload slims too.
    const Rows plain = jobRows({1});
    store.applyUpdates(plain);
    EXPECT_EQ(store.row(1)->element, plain.value(1).element);
    Rows reload;
    reload.insert(4, wholeJobRow(4, QStringLiteral("running")));
    store.applyReload(reload);
    EXPECT_EQ(store.size(), 1);
    EXPECT_TRUE(heldJob(store, 4).agenda.isEmpty());
}

// The change feed decodes every text of a job anew: a record held without
// its collections shares those that did not change with the record before
// it, where each job the feed touched held its own copies.
TEST(JobStore, ANewerRecordSharesTheTextsThatDidNotChangeWithTheOneBefore) {
    JobStore store;
    const auto batch = [](const QString& status, const QString& user) {
        type::VornItemData row = wholeJobRow(1, status);
        auto job = std::static_pointer_cast<type::VornJob>(row.element);
        job->status = status;
        job->user = user;
        job->hosts = QStringList{QStringLiteral("render%1").arg(1)};
        job->timeSubmit = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        Rows rows;
        rows.insert(1, row);
        return rows;
    };
    store.applyUpdates(batch(QStringLiteral("running"), QStringLiteral("ana")));
    const auto before = store.job(1);
    ASSERT_TRUE(before);

    const Rows second = batch(QStringLiteral("done"), QStringLiteral("ana"));
    const auto fromBatch = std::static_pointer_cast<type::VornJob>(second.value(1).element);
    ASSERT_FALSE(fromBatch->label.isSharedWith(before->label));  // decoded apart
    store.applyUpdates(second);
    const auto after = store.job(1);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->label.isSharedWith(before->label));
    EXPECT_TRUE(after->user.isSharedWith(before->user));
    EXPECT_TRUE(after->hosts.isSharedWith(before->hosts));
    EXPECT_TRUE(after->reservations.isSharedWith(before->reservations));
    EXPECT_EQ(after->timeSubmit, before->timeSubmit);
    // What changed is the newer record's; the batch's own record is left
    // as it came (others may hold it).
    EXPECT_EQ(after->status, QStringLiteral("done"));
    EXPECT_EQ(before->status, QStringLiteral("running"));
    EXPECT_FALSE(fromBatch->label.isSharedWith(before->label));
    EXPECT_EQ(fromBatch->agenda.size(), 24);
}

TEST(RowStore, WorkersAreKeyedByTheirNamesWithLetterCaseKeptApart) {
    WorkerStore store;
    Rows rows;
    for (const QString& name : {QStringLiteral("render01"), QStringLiteral("Render01")}) {
        auto worker = std::make_shared<type::VornWorker>();
        worker->name = name;
        type::VornItemData row;
        row.values = {{0, name}, {1, QStringLiteral("idle")}};
        row.element = worker;
        row.kind = type::VornItemData::kWorker;
        rows.insert(name, row);
    }
    store.applyUpdates(rows);
    EXPECT_EQ(store.size(), 2);
    ASSERT_TRUE(store.worker(QStringLiteral("Render01")));
    EXPECT_EQ(store.worker(QStringLiteral("Render01"))->name, QStringLiteral("Render01"));
    EXPECT_EQ(store.worker(QStringLiteral("RENDER01")), nullptr);
    EXPECT_EQ(store.workers({QStringLiteral("render01"), QStringLiteral("x")}).size(), 1);
    store.applyRemovals({QStringLiteral("render01")});
    EXPECT_EQ(store.size(), 1);
    EXPECT_TRUE(store.contains(QStringLiteral("Render01")));
}

// The change feed's record of a worker carries neither its last update nor
// its last contact: the worker keeps those it had; a record that carries
// them brings its own.
TEST(WorkerStore, ARecordWithoutItsLastUpdateAndContactKeepsTheHeldOnes) {
    const QDateTime updated = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    const QDateTime contact = updated.addSecs(30);
    auto rowOf = [](const std::shared_ptr<type::VornWorker>& worker, const QString& state) {
        type::VornItemData row;
        row.values = {{0, worker->name}, {1, state}};
        row.element = worker;
        row.kind = type::VornItemData::kWorker;
        return Rows{{worker->name, row}};
    };
    WorkerStore store;
    auto listed = std::make_shared<type::VornWorker>();
    listed->name = QStringLiteral("render01");
    listed->lastUpdate = updated;
    listed->lastContact = contact;
    store.applyUpdates(rowOf(listed, QStringLiteral("idle")));

    auto fed = std::make_shared<type::VornWorker>();
    fed->name = listed->name;
    store.applyUpdates(rowOf(fed, QStringLiteral("busy")));
    auto held = store.worker(listed->name);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->lastUpdate, updated);
    EXPECT_EQ(held->lastContact, contact);
    EXPECT_EQ(store.row(listed->name)->values.value(1).toString(), QStringLiteral("busy"));

    auto later = std::make_shared<type::VornWorker>();
    later->name = listed->name;
    later->lastUpdate = updated.addSecs(600);
    later->lastContact = contact.addSecs(600);
    store.applyUpdates(rowOf(later, QStringLiteral("idle")));
    EXPECT_EQ(store.worker(listed->name)->lastUpdate, updated.addSecs(600));
    EXPECT_EQ(store.worker(listed->name)->lastContact, contact.addSecs(600));
}

}  // namespace

// A model keeps the address of a row while the store holds it: rows
// coming and going by the thousand (the hash growing and shrinking),
// reloads and updates of the row itself never move it.
TEST(RowStore, ARowStaysWhereItIsWhileTheStoreHoldsIt) {
    RowStore store;
    store.applyUpdates(jobRows({1, 2, 3}));
    const type::VornItemData* first = store.row(1);
    const type::VornItemData* third = store.row(3);
    ASSERT_NE(first, nullptr);
    for (int round = 0; round < 4; ++round) {
        Rows many;
        for (int id = 100; id < 20100; ++id) {
            many.insert(id, jobRow(id, QStringLiteral("pending")));
        }
        store.applyUpdates(many);
        Rows changed;
        changed.insert(1, jobRow(1, QStringLiteral("failed"), round));
        store.applyUpdates(changed);
        QVariantList gone;
        for (int id = 100; id < 20100; ++id) {
            gone.append(id);
        }
        gone.append(2);
        store.applyRemovals(gone);
        Rows reload = jobRows({1, 3});
        store.applyReload(reload);
        EXPECT_EQ(store.row(1), first);
        EXPECT_EQ(store.row(3), third);
    }
    EXPECT_EQ(store.row(1)->values.value(2).toString(), QStringLiteral("running"));
    int visited = 0;
    store.forEachRow([&](const QVariant& id, const type::VornItemData& row) {
        ++visited;
        EXPECT_EQ(&row, store.row(id));
    });
    EXPECT_EQ(visited, 2);
}

// While a batch that removed rows is announced, a model can still read
// them (views read the rows they are told go), and not after.
TEST(RowStore, RemovedRowsCanBeReadWhileTheirRemovalIsAnnounced) {
    RowStore store;
    store.applyUpdates(jobRows({1, 2, 3}, QStringLiteral("failed")));
    int announced = 0;
    QObject::connect(&store, &RowStore::changed, [&](const StoreChange& change) {
        for (const QVariant& id : change.removed) {
            ++announced;
            EXPECT_EQ(store.row(id), nullptr);
            const type::VornItemData* last = store.departed(id);
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(last->values.value(0), id);
            EXPECT_EQ(last->values.value(2).toString(), QStringLiteral("failed"));
        }
        EXPECT_EQ(store.departed(3), nullptr) << "a row that stays";
    });
    store.applyRemovals({1});
    store.applyReload(jobRows({3}, QStringLiteral("failed")));
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(store.departed(1), nullptr);
    EXPECT_EQ(store.departed(2), nullptr);
}
