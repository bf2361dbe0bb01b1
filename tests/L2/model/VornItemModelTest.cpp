/*
 * Feeds a VornItemModel batches of rows keyed by id and checks both what the cells hold and which
 * change signals go out. The fixture's tests start from an empty model with job titles, watched by
 * a QAbstractItemModelTester. A SignalLog made after the setup batch holds only the signals of the
 * step under test. The ids are read back from column 0 to see which rows are left and in what
 * order. The two long tests at the end keep a plain list of expected ids beside the model and
 * compare the two after many removals.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <random>

#include "ModelTestSupport.h"
#include "QtPrinters.h"
#include "model/VornItemModel.h"

using modeltest::batch;
using modeltest::JobFields;
using modeltest::jobRow;
using modeltest::SignalLog;
using modeltest::workerRow;

namespace {

// Takes a full job row and replaces its values, so that only columns 0 and 2 are listed while the
// rest of what jobRow set stays. The tests use it to tell a listed cell from one the batch says
// nothing about.
type::VornItemData sparseRow(int id) {
    type::VornItemData row = jobRow(JobFields{id});
    row.values = {{0, id}, {2, "pending"}};
    return row;
}

// Reads through index() and data() as a view would, so the list follows the model's row order. A
// row made by insertRows shows up as an invalid value, and an empty model gives an empty list.
QList<QVariant> columnZero(const model::VornItemModel& model) {
    QList<QVariant> ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids.append(model.index(row, 0).data());
    }
    return ids;
}

class VornItemModelTest : public ::testing::Test {
protected:
    // The checker below is given a pointer to this model, so the model must come first: members
    // are destroyed in reverse order, and the checker has to go before what it watches.
    model::VornItemModel model{modeltest::jobTitles()};
    std::unique_ptr<QAbstractItemModelTester> checker = modeltest::tester(&model);
};

TEST_F(VornItemModelTest, NewIdAppendsOneRowAndAnnouncesEachListedCell) {
    SignalLog log(&model);
    model.update(batch({sparseRow(4)}));

    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data(), QVariant(4));
    EXPECT_EQ(model.index(0, 2).data(), QVariant("pending"));
    // There are ten columns, 0 to 9. The eight that the row does not list hold an invalid value,
    // not an empty text.
    for (int column : {1, 3, 4, 5, 6, 7, 8, 9}) {
        EXPECT_FALSE(model.index(0, column).data().isValid()) << column;
    }
    // Cells 0 and 2 are announced one by one, after the insertion is complete. A single range 0-2
    // would also cover column 1, which was not listed.
    EXPECT_EQ(log.entries, QStringList({"aboutToInsert 0-0", "inserted 0-0", "dataChanged 0,0-0,0",
                                        "dataChanged 0,2-0,2"}));
    EXPECT_EQ(model.getItem(model.index(0, 0))->element()->uniqueIdentifier(), QVariant(4));
}

TEST_F(VornItemModelTest, KnownIdChangesItsRowAndIgnoresColumnsPastTheEnd) {
    model.update(batch({sparseRow(4)}));
    SignalLog log(&model);
    type::VornItemData row = sparseRow(4);
    // With ten columns, 10 is the first index past the end. Such columns must neither widen the
    // model nor send a signal, and must not keep columns 0 and 1 of the same row from being
    // applied.
    row.values = {{0, 4}, {1, "renamed"}, {10, "past the end"}, {42, "far"}, {-1, "negative"}};
    model.update(batch({row}));

    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 1).data(), QVariant("renamed"));
    EXPECT_EQ(model.index(0, 2).data(), QVariant("pending"));  // not listed: kept
    // Column 0 still holds 4, yet it is announced: a listed cell gets its signal whether or not
    // its value differs.
    EXPECT_EQ(log.entries, QStringList({"dataChanged 0,0-0,0", "dataChanged 0,1-0,1"}));
}

TEST_F(VornItemModelTest, RemovalKeepsTheOtherRowsAddressableById) {
    model.update(batch({jobRow(JobFields{1}), jobRow(JobFields{2}), jobRow(JobFields{3})}));
    SignalLog log(&model);
    // A single run of rows goes out as an ordinary row removal, unlike the scattered removal in
    // the next test.
    model.removeIds({1});
    EXPECT_EQ(columnZero(model), QList<QVariant>({2, 3}));
    EXPECT_EQ(log.entries, QStringList({"aboutToRemove 0-0", "removed 0-0"}));

    // Id 3 was in row 2 and is now in row 1. If the lookup from id to row were not adjusted after
    // the removal, this batch would miss its row or write to another.
    JobFields changed{3};
    changed.name = "third";
    log.entries.clear();
    model.update(batch({jobRow(changed)}));
    EXPECT_EQ(model.index(1, 1).data(), QVariant("third"));
    EXPECT_EQ(model.index(0, 1).data(), QVariant("job2"));
    // One signal for each of the six cells that jobRow lists, and none for row 0, which belongs to
    // id 2.
    EXPECT_EQ(log.count("dataChanged 1,"), 6);
    EXPECT_EQ(log.count("dataChanged 0,"), 0);
}

TEST_F(VornItemModelTest, RemovalOfSeveralRunsIsOneLayoutChange) {
    model.update(batch({jobRow(JobFields{1}), jobRow(JobFields{2}), jobRow(JobFields{3}),
                        jobRow(JobFields{4}), jobRow(JobFields{5}), jobRow(JobFields{6})}));
    SignalLog log(&model);
    // Persistent indexes stand in for a view: id 5 sits in row 4 and stays, id 3 sits in row 2 and
    // is removed. With 2, 3 and 6 gone the rows are 1, 4, 5, so the first index must move from row
    // 4 to row 2 and the second must become invalid.
    const QPersistentModelIndex five = model.index(4, 1);
    const QPersistentModelIndex three = model.index(2, 0);
    // Ids 2 and 3 are one run and 6 is another, which makes it a layout change. The repeated 6 and
    // the unknown 99 must have no effect of their own.
    model.removeIds({2, 3, 6, 6, 99});
    EXPECT_EQ(columnZero(model), QList<QVariant>({1, 4, 5}));
    EXPECT_EQ(log.entries, QStringList({"layoutAboutToBeChanged", "layoutChanged"}));
    // Views keep the rows that stay.
    EXPECT_EQ(five.row(), 2);
    EXPECT_EQ(five.column(), 1);
    EXPECT_FALSE(three.isValid());
    // The rows that moved up are still found by their ids.
    model.removeIds({5});
    EXPECT_EQ(columnZero(model), QList<QVariant>({1, 4}));
}

// Ids are compared as what they are: worker names are texts, job ids numbers.
TEST(VornItemModelIds, RemovalMatchesIdsAsTheyAre) {
    struct Case {
        const char* name;
        QList<QVariant> remove;
        QList<QVariant> left;
    };
    // Each case starts from the same four rows: the three worker names and job id 7. The last list
    // names the ids that remain, in no particular order.
    const Case cases[] = {
        {"worker by name", {"render02"}, {"render01", "Render01", 7}},
        {"case kept apart", {"Render01"}, {"render01", "render02", 7}},
        {"zero is no text", {0}, {"render01", "render02", "Render01", 7}},
        {"number matches any numeric type", {qlonglong(7)}, {"render01", "render02", "Render01"}},
        {"text is no number", {"7"}, {"render01", "render02", "Render01", 7}},
        {"nothing matches", {"render03", 8}, {"render01", "render02", "Render01", 7}},
    };
    for (const Case& c : cases) {
        model::VornItemModel model({"Name", "State"});
        auto checker = modeltest::tester(&model);
        // One batch per worker: a batch's own map is keyed by QVariant order.
        for (const char* name : {"render01", "render02", "Render01"}) {
            model.update(batch({workerRow(name)}));
        }
        model.update(batch({jobRow(JobFields{7})}));
        const QList<QVariant> before = columnZero(model);
        SignalLog log(&model);
        model.removeIds(c.remove);
        QList<QVariant> left = columnZero(model);
        QList<QVariant> expected = c.left;
        // Both sides are sorted by text because the table does not follow row order. The four ids
        // have different texts, so the sorted order is unique even though texts and a number are
        // mixed.
        std::sort(left.begin(), left.end(),
                  [](const QVariant& a, const QVariant& b) { return a.toString() < b.toString(); });
        std::sort(expected.begin(), expected.end(),
                  [](const QVariant& a, const QVariant& b) { return a.toString() < b.toString(); });
        EXPECT_EQ(left, expected) << c.name;
        // An equal size means that no id matched. The layout signals are still sent then, but the
        // rows must stand exactly as before, this time compared unsorted.
        if (left.size() == before.size()) {
            EXPECT_EQ(log.entries, QStringList({"layoutAboutToBeChanged", "layoutChanged"}))
                << c.name << ": ids that match no row are one empty layout change";
            EXPECT_EQ(columnZero(model), before) << c.name;
        }
    }
}

TEST_F(VornItemModelTest, EmptyRemovalAndEmptyBatchChangeNothing) {
    model.update(batch({jobRow(JobFields{1})}));
    SignalLog log(&model);
    // An empty list of ids is not the same as ids that match nothing: it sends no signal at all,
    // not even an empty layout change.
    model.removeIds({});
    model.update(type::UpdateDetail());
    EXPECT_TRUE(log.entries.isEmpty());
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(VornItemModelTest, ResetForgetsIdsSoTheNextBatchAppendsAgain) {
    model.update(batch({jobRow(JobFields{1})}));
    // The title is changed first so that the check after reset() can show that the titles given at
    // construction come back.
    model.setHeaderData(1, Qt::Horizontal, "Title", Qt::EditRole);
    model.reset();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal), QVariant("Name"));
    SignalLog log(&model);
    // The same id again: had reset() kept it as known, the batch would look for a row that is gone
    // instead of inserting one.
    model.update(batch({jobRow(JobFields{1})}));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(log.count("inserted"), 1);
}

TEST_F(VornItemModelTest, RolesAndBackgroundFunction) {
    model.update(batch({jobRow(JobFields{1})}));
    const QModelIndex cell = model.index(0, 1);
    EXPECT_EQ(cell.data(Qt::DisplayRole), QVariant("job1"));
    EXPECT_EQ(cell.data(Qt::EditRole), QVariant("job1"));
    EXPECT_FALSE(cell.data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(cell.data(Qt::BackgroundRole).isValid());
    // The function gets the node of the cell's row and its result is handed out as the background,
    // so id 1 gives 1 * 10 = 10. Until it is set, the role is invalid.
    model.setBackgroundRoleFunction([](const std::shared_ptr<type::VornItem>& node) {
        return QVariant(node->data(0).toInt() * 10);
    });
    EXPECT_EQ(cell.data(Qt::BackgroundRole), QVariant(10));
    EXPECT_TRUE(model.flags(cell) & Qt::ItemIsEditable);
    EXPECT_EQ(model.flags(QModelIndex()), Qt::ItemFlags());
}

TEST_F(VornItemModelTest, HeaderTitlesChangeOnlyThroughTheEditRole) {
    SignalLog log(&model);
    // Three refusals, each for one reason: the wrong role, the wrong orientation, and a section
    // past the end. None may send a signal.
    EXPECT_FALSE(model.setHeaderData(2, Qt::Horizontal, "State", Qt::DisplayRole));
    EXPECT_FALSE(model.setHeaderData(2, Qt::Vertical, "State", Qt::EditRole));
    EXPECT_FALSE(model.setHeaderData(99, Qt::Horizontal, "State", Qt::EditRole));
    EXPECT_TRUE(log.entries.isEmpty());
    EXPECT_TRUE(model.setHeaderData(2, Qt::Horizontal, "State", Qt::EditRole));
    EXPECT_EQ(log.entries, QStringList({"header 2-2"}));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal), QVariant("State"));
    EXPECT_FALSE(model.headerData(2, Qt::Vertical).isValid());
    // Titles are written through the edit role but read through the display role, which is the
    // default of headerData().
    EXPECT_FALSE(model.headerData(2, Qt::Horizontal, Qt::EditRole).isValid());
}

TEST_F(VornItemModelTest, RowAndColumnOperations) {
    EXPECT_FALSE(model.index(0, 0).isValid());
    model.update(batch({jobRow(JobFields{1}), jobRow(JobFields{2})}));
    EXPECT_FALSE(model.parent(model.index(0, 0)).isValid());
    // Position 5 lies beyond the two rows, so nothing is inserted; position 0 is valid and puts a
    // blank row on top.
    EXPECT_FALSE(model.insertRows(5, 1));
    EXPECT_TRUE(model.insertRows(0, 1));
    EXPECT_FALSE(model.index(0, 0).data().isValid());
    // Rows made by insertRows shift the rows of known ids, which stay known.
    type::VornItemData renamed = jobRow(JobFields{2});
    // Id 2 was in row 1 and is in row 2 since the blank row came in above it.
    renamed.values[1] = "second";
    model.update(batch({renamed}));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(2, 1).data(), QVariant("second"));
    EXPECT_TRUE(model.removeRows(0, 1));
    // Five rows from row 1 run past the end. The call is refused as a whole rather than cut down
    // to the rows that exist.
    EXPECT_FALSE(model.removeRows(1, 5));
    EXPECT_EQ(columnZero(model), QList<QVariant>({1, 2}));

    // Two blank columns go in before column 1, so the job name moves from column 1 to column 3 and
    // the count from 10 to 12.
    EXPECT_TRUE(model.insertColumns(1, 2));
    EXPECT_EQ(model.columnCount(), 12);
    EXPECT_FALSE(model.index(0, 1).data().isValid());
    EXPECT_EQ(model.index(0, 3).data(), QVariant("job1"));
    EXPECT_TRUE(model.removeColumns(1, 2));
    EXPECT_FALSE(model.removeColumns(5, 20));
    // Once the last column is gone the model has no rows either.
    EXPECT_TRUE(model.removeColumns(0, model.columnCount()));
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(VornItemModelTest, ItemsListsTheNodesInRowOrder) {
    // A batch is ordered by id, so 3 and 1 are appended as 1, 3. The later batch goes to the end,
    // which gives 1, 3, 2: rows keep their order of arrival and are not sorted across batches.
    model.update(batch({jobRow(JobFields{3}), jobRow(JobFields{1})}));
    model.update(batch({jobRow(JobFields{2})}));
    const auto nodes = model.items();
    ASSERT_EQ(nodes.size(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(nodes[row], model.getItem(model.index(row, 0)));
    }
    EXPECT_EQ(columnZero(model), QList<QVariant>({1, 3, 2}));
}

}  // namespace

// Rows are found by id after many removals and appends (past the point
// where the numbering is redone), checked against a plain list.
TEST(VornItemModelIds, RowsStayFoundThroughManyRemovalsAndAppends) {
    model::VornItemModel model(modeltest::jobTitles());
    QList<int> expected;
    int next = 1;
    // A fixed seed, so that a failure comes back on the next run.
    std::srand(5);
    for (int round = 0; round < 60; ++round) {
        QMap<QVariant, type::VornItemData> rows;
        // Ids only rise and are not used twice, so the order of the list is the row order. Each
        // round adds 150 and removes 100, which leaves 3000 of 9000 ids after 60 rounds.
        for (int i = 0; i < 150; ++i, ++next) {
            rows.insert(next, modeltest::jobRow(modeltest::JobFields{next}));
            expected.append(next);
        }
        model.update(type::UpdateDetail(rows));
        QList<QVariant> gone;
        for (int i = 0; i < 100 && !expected.isEmpty(); ++i) {
            gone.append(expected.takeAt(std::rand() % expected.size()));
        }
        model.removeIds(gone);
    }
    ASSERT_EQ(model.rowCount(), expected.size());
    // Checked from here on (the tester walks the whole model at every
    // change, too slow for the rounds above).
    auto checker = modeltest::tester(&model);
    // The two ends of the list go in one call, which leaves 2998 rows.
    model.removeIds({expected.takeFirst(), expected.takeLast()});
    // A batch for ids spread over the list changes their own rows.
    QMap<QVariant, type::VornItemData> renamed;
    QSet<int> changed;
    // Takes positions 0, 300 and so on up to 2700, ten rows far apart. All the others must keep
    // their first name, which the loop at the end checks.
    for (int i = 0; i < expected.size(); i += 300) {
        const int id = expected.at(i);
        changed.insert(id);
        modeltest::JobFields fields{id};
        fields.name = QString("renamed%1").arg(id);
        renamed.insert(id, modeltest::jobRow(fields));
    }
    model.update(type::UpdateDetail(renamed));
    EXPECT_EQ(model.rowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) {
        const int id = expected.at(row);
        ASSERT_EQ(model.index(row, 0).data(), QVariant(id)) << row;
        ASSERT_EQ(model.index(row, 1).data(),
                  QVariant(changed.contains(id) ? QString("renamed%1").arg(id)
                                                : QString("job%1").arg(id)))
            << row;
    }
}

// Scattered removals, round after round until most rows are gone (past the
// point where the emptied places are dropped), then rows inserted between
// others: the rows left are the right ones in their order, each is found by
// its id, and indexes held by a view follow their rows.
TEST(VornItemModelIds, ScatteredRemovalsLeaveTheRightRowsAndHeldIndexes) {
    model::VornItemModel model(modeltest::jobTitles());
    auto checker = modeltest::tester(&model);
    QList<int> expected;
    QMap<QVariant, type::VornItemData> rows;
    for (int id = 1; id <= 300; ++id) {
        rows.insert(id, sparseRow(id));
        expected.append(id);
    }
    model.update(type::UpdateDetail(rows));
    QList<QPersistentModelIndex> held;
    // Every seventh row from 0 to 294 gives 43 held indexes.
    for (int row = 0; row < model.rowCount(); row += 7) {
        held.append(model.index(row, 2));
    }
    // The ids are noted before anything is removed, because an index whose row is gone can no
    // longer tell which id it stood for.
    const QList<int> heldIds = [&] {
        QList<int> ids;
        for (const QPersistentModelIndex& index : held) {
            ids.append(expected.at(index.row()));
        }
        return ids;
    }();
    std::mt19937 random(9);
    for (int round = 0; round < 30 && expected.size() > 20; ++round) {
        QList<QVariant> gone;
        for (int i = 0; i < 9; ++i) {
            // The list is not shortened until all nine are drawn, so the same id can come up twice
            // and the model also meets repeated ids.
            gone.append(expected.at(static_cast<int>(random() % expected.size())));
        }
        gone.append(1000 + round);  // unknown ids change nothing
        for (const QVariant& id : gone) {
            expected.removeOne(id.toInt());
        }
        model.removeIds(gone);
        ASSERT_EQ(columnZero(model), QList<QVariant>(expected.begin(), expected.end()))
            << "round " << round;
        for (int i = 0; i < held.size(); ++i) {
            // indexOf() gives -1 for an id that was removed, and the check gives -1 for an invalid
            // index, so one comparison covers both the rows that moved and those that are gone.
            const int row = expected.indexOf(heldIds.at(i));
            ASSERT_EQ(held.at(i).isValid() ? held.at(i).row() : -1, row) << "round " << round;
        }
    }
    ASSERT_LT(expected.size(), 150);
    // Rows inserted between others, then a batch for ids on both sides.
    const int middle = expected.size() / 2;
    ASSERT_TRUE(model.insertRows(middle, 2));
    const int before = expected.first();
    const int after = expected.last();
    // The first id lies above the two blank rows and the last below them, while 5000 is new and
    // goes to the end. Two blank rows and one new one make the three extra rows.
    model.update(batch({sparseRow(before), sparseRow(after), sparseRow(5000)}));
    EXPECT_EQ(model.rowCount(), expected.size() + 3);
    EXPECT_EQ(model.index(middle, 0).data(), QVariant());
    // The row that was at the middle has moved down by the two blank rows.
    EXPECT_EQ(model.index(middle + 2, 0).data(), QVariant(expected.at(middle)));
    EXPECT_EQ(model.index(model.rowCount() - 1, 0).data(), QVariant(5000));
    const QVector<std::shared_ptr<type::VornItem>> items = model.items();
    ASSERT_EQ(items.size(), model.rowCount());
    for (int row = 0; row < model.rowCount(); ++row) {
        // An index carries the address of its node, so this ties each row's index to the node that
        // items() lists at the same place.
        ASSERT_EQ(items.at(row).get(), model.index(row, 0).internalPointer()) << row;
    }
}
