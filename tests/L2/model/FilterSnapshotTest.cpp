// The filter proxy's copy of the searched cells: one row per node of the
// grouping tree, kept in step with live changes, and the filter it decides
// the same as one taken afresh.
#include <gtest/gtest.h>

#include <QSet>
#include <random>
#include <vector>

#include "FilterTestSupport.h"
#include "GroupingTestSupport.h"
#include "model/CustomTreeFieldFilterProxyModel.h"
#include "model/FilterSnapshot.h"
#include "type/VornItem.h"

using namespace modeltest;
using model::FilterSnapshot;

namespace {

// Feeds job rows to a grouping model through Chain, whose filter proxy listens to it, and checks
// the proxy's snapshot against the live tree in both directions: checkBelow goes from nodes to
// rows, rowsOutOfTree from rows to nodes. In the random test the second runs after each change and
// before the new filter is set, so a stale row is reported before filtering reads it. Where values
// change, the proxy's visible tree is compared with that of a second proxy set on the same
// grouping model with the same filter. Cells are addressed by position in this list, so the
// proxies and the checks must share it.
const QList<int> kFilterColumns = {0, 1, 2, 3, 4, 5};

// What the snapshot must hold for a cell.
FilterSnapshot::Kind expectedKind(const QVariant& value, std::string* text) {
    text->clear();
    if (value.userType() == QMetaType::Int) {
        *text = value.toString().toStdString();
        return FilterSnapshot::Kind::Integer;
    }
    // An invalid value lands here too, as its type is not QString, and counts as Other rather than
    // as empty text.
    if (value.userType() != QMetaType::QString) {
        return FilterSnapshot::Kind::Other;
    }
    for (const QChar c : value.toString()) {
        // The test comes before lower-casing because the Kelvin sign U+212A lower-cases to an
        // ASCII k and would pass afterwards. One such character drops the whole cell: "Straße" has
        // gathered "stra" when ß clears it.
        if (c.unicode() >= 0x80) {
            text->clear();
            return FilterSnapshot::Kind::Other;
        }
        text->push_back(static_cast<char>(c.toLower().unicode()));
    }
    return FilterSnapshot::Kind::Text;
}

// Checks every node below `node` against its row; counts them.
void checkBelow(const FilterSnapshot& snapshot, const type::VornItem& node, int parentSlot,
                std::size_t* nodes, std::size_t* liveBytes) {
    for (int row = 0; row < node.childCount(); ++row) {
        const type::VornItem& child = *node.child(row);
        const int slot = snapshot.slotOf(child);
        // A missing row ends this call before its negative slot is used below; the remaining
        // siblings go unchecked, while the callers further up carry on.
        ASSERT_GE(slot, 0) << child.data(0).toString().toStdString();
        ++*nodes;
        EXPECT_EQ(snapshot.node(slot), &child);
        EXPECT_EQ(snapshot.parentSlot(slot), parentSlot);
        EXPECT_EQ(snapshot.level(slot), child.isLevel());
        EXPECT_EQ(snapshot.levelLike(slot), !child.data(1).isValid());
        for (int position = 0; position < kFilterColumns.size(); ++position) {
            std::string text;
            const FilterSnapshot::Kind kind =
                expectedKind(child.data(kFilterColumns.at(position)), &text);
            const FilterSnapshot::Cell cell = snapshot.cell(slot, position);
            EXPECT_EQ(cell.kind, kind) << child.data(0).toString().toStdString();
            EXPECT_EQ(std::string(cell.data, static_cast<std::size_t>(cell.size)), text);
            *liveBytes += text.size();
        }
        checkBelow(snapshot, child, slot, nodes, liveBytes);
    }
}

struct Chain : ModelPair {
    Chain() : proxy(kFilterColumns) {
        useMemoryFilterSettings();
        proxy.setSourceModel(&grouping);
        proxy.sort(0);
    }
    // Destroyed before the grouping model it listens to, which belongs to the base; the checker
    // below goes before the proxy.
    model::CustomTreeFieldFilterProxyModel proxy;
    std::unique_ptr<QAbstractItemModelTester> proxyChecker = tester(&proxy);
};

void treeNodes(const type::VornItem& node, QSet<const void*>* nodes) {
    for (int row = 0; row < node.childCount(); ++row) {
        nodes->insert(node.child(row).get());
        treeNodes(*node.child(row), nodes);
    }
}

// Rows of the snapshot whose node is no longer in the tree (read before a
// filter pass would read them).
int rowsOutOfTree(const Chain& chain) {
    QSet<const void*> nodes;
    treeNodes(*chain.grouping.root(), &nodes);
    const FilterSnapshot& snapshot = chain.proxy.snapshot();
    int out = 0;
    for (int slot = 0; slot < snapshot.slotCount(); ++slot) {
        // An empty slot holds null and is passed over. The address is looked up but never
        // followed, as the node may be gone.
        out += snapshot.node(slot) && !nodes.contains(snapshot.node(slot));
    }
    return out;
}

void collectIds(const QAbstractItemModel& model, const QModelIndex& parent, QSet<int>* ids) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        bool number = false;
        const int id = index.data().toInt(&number);
        // Group rows carry names such as "ann" that do not parse as a number, so just the job ids
        // are gathered; their children are visited all the same.
        if (number) {
            ids->insert(id);
        }
        collectIds(model, index, ids);
    }
}

TEST(FilterSnapshot, FollowsLiveChangesRowForRowAndFiltersAsOneTakenAfresh) {
    // Two of these are outside ASCII, and the filters below aim at them: the Kelvin sign
    // lower-cases to "k" and ß folds to "ss".
    const QStringList names = {"render", "Render_v2", "COMP", "\u212Aey", "Straße", "sim"};
    const QStringList statuses = {"running", "Running", "failed", "pending"};
    const QStringList users = {"ann", "Bob", "\u212Aim"};
    const QStringList filters = {"render", "k", "ss", "run,status:=run", "2", "", "b"};
    std::mt19937 random(977);
    auto pick = [&random](const QStringList& from) {
        return from.at(static_cast<int>(random() % static_cast<unsigned>(from.size())));
    };
    QMap<int, JobFields> table;
    auto randomJob = [&](int id) {
        JobFields job{id};
        job.name = pick(names);
        job.status = pick(statuses);
        job.user = pick(users);
        job.priority = static_cast<int>(random() % 100);
        // Some jobs join the process group of job 1 to 5.
        job.pgrp = random() % 4 == 0 ? 1 + static_cast<int>(random() % 5) : 0;
        return job;
    };
    for (int id = 1; id <= 80; ++id) {
        table.insert(id, randomJob(id));
    }
    // Rows are keyed by id: a job drawn twice in one round keeps its last values, which are also
    // the ones left in the table.
    auto batchOf = [](const QList<JobFields>& jobs) {
        QMap<QVariant, type::VornItemData> rows;
        for (const JobFields& job : jobs) {
            rows.insert(job.id, jobRow(job));
        }
        return type::UpdateDetail(rows);
    };
    Chain chain;
    chain.grouping.setGroupByProcessGroup(true);
    chain.reload(batchOf(table.values()));
    chain.group({kUser, kStatus});
    // Numbers go on after the first 80 and a removed one is never given again.
    int nextId = 81;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Changed values (some move to other groups), new rows, removals.
        QList<JobFields> changed;
        for (int i = 0; i < 8; ++i) {
            const int id = table.keys().at(static_cast<int>(random() % table.size()));
            JobFields job = randomJob(id);
            // Keeping the process group means an existing job moves only through its user or
            // status.
            job.pgrp = table.value(id).pgrp;
            table[id] = job;
            changed.append(job);
        }
        for (int i = 0; i < 3; ++i) {
            table.insert(nextId, randomJob(nextId));
            changed.append(table.value(nextId++));
        }
        chain.push(batchOf(changed));
        ASSERT_EQ(rowsOutOfTree(chain), 0) << "after the batch";
        QList<QVariant> gone;
        for (int i = 0; i < 3; ++i) {
            const int id = table.keys().at(static_cast<int>(random() % table.size()));
            // Jobs 1 to 5 can head process groups and stay. Drawing from the shrunken table keeps
            // an id from being removed twice, and a draw of 1 to 5 makes the batch smaller.
            if (id > 5) {
                table.remove(id);
                gone.append(id);
            }
        }
        chain.remove(gone);
        ASSERT_EQ(rowsOutOfTree(chain), 0) << "after the removals";
        const QString filter = filters.at(round % filters.size());
        chain.proxy.setFilterRegExp(filter);

        const FilterSnapshot& snapshot = chain.proxy.snapshot();
        ASSERT_TRUE(snapshot.isBuilt());
        std::size_t nodes = 0;
        std::size_t liveBytes = 0;
        checkBelow(snapshot, *chain.grouping.root(), -1, &nodes, &liveBytes);
        // No row left behind for a node gone, and replaced texts reclaimed.
        EXPECT_EQ(snapshot.rowCount(), nodes);
        // Some dead text may remain between reclaims: with 1000 live bytes the limit is 5096, with
        // 5000 it is 10000.
        EXPECT_LE(snapshot.textBytes(), std::max(2 * liveBytes, liveBytes + 4096));

        // The same rows and counts as a proxy that takes the tree afresh.
        model::CustomTreeFieldFilterProxyModel fresh(kFilterColumns);
        fresh.setSourceModel(&chain.grouping);
        fresh.sort(0);
        fresh.setFilterRegExp(filter);
        EXPECT_EQ(treeText(chain.proxy), treeText(fresh)) << filter.toStdString();
        QSet<int> shown;
        collectIds(chain.proxy, QModelIndex(), &shown);
        QSet<int> expected;
        collectIds(fresh, QModelIndex(), &expected);
        EXPECT_EQ(shown, expected);
    }
}

TEST(FilterSnapshot, ABuildKeepsTheCellsOfUnchangedNodesAndReadsChangedOnesAgain) {
    Chain chain;
    chain.reload(jobs({{1, "render"}, {2, "comp"}, {3, "sim"}, {4, "comp_v2"}}));
    chain.group({kUser});
    chain.proxy.setFilterRegExp("comp");
    EXPECT_EQ(treeText(chain.proxy), QStringLiteral("ann (2){2 4}"));
    // Values changed behind the models' back (no signal): the next build
    // must not keep their old cells. A column added to the tree changes
    // every node.
    const QModelIndex ann = chain.grouping.index(0, 0);
    // The first stays plain text and must be read again as "comp_x"; the second gains an ö, so its
    // cell turns from Text to Other with no text.
    chain.grouping.getItem(chain.grouping.index(0, 0, ann))->setData(1, QStringLiteral("Comp_x"));
    chain.grouping.getItem(chain.grouping.index(1, 0, ann))->setData(1, QStringLiteral("cömp"));
    chain.grouping.getItem(chain.grouping.index(3, 0, ann))->setData(5, QStringLiteral("bob"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 0) {
            chain.grouping.build();
        } else {
            // The column goes in at the end, which leaves filter columns 0 to 5 where they were.
            ASSERT_TRUE(chain.grouping.insertColumns(chain.grouping.columnCount(), 1));
        }
        std::size_t nodes = 0;
        std::size_t liveBytes = 0;
        checkBelow(chain.proxy.snapshot(), *chain.grouping.root(), -1, &nodes, &liveBytes);
        EXPECT_EQ(chain.proxy.snapshot().rowCount(), nodes);
    }
    // No name loaded at the start holds an x, so finding "Comp_x" takes the new cell.
    chain.proxy.setFilterRegExp("x");
    model::CustomTreeFieldFilterProxyModel fresh(kFilterColumns);
    fresh.setSourceModel(&chain.grouping);
    fresh.sort(0);
    fresh.setFilterRegExp("x");
    EXPECT_EQ(treeText(chain.proxy), treeText(fresh));
}

TEST(FilterSnapshot, ABuildTakesTheTreeAnewAndRemovalsFreeTheirRows) {
    Chain chain;
    chain.reload(jobs({{1, "render"}, {2, "comp"}, {3, "sim"}}));
    ASSERT_TRUE(chain.proxy.snapshot().isBuilt());
    // Ungrouped, the tree is flat: one row for each job.
    EXPECT_EQ(chain.proxy.snapshot().rowCount(), 3U);
    chain.group({kUser});
    // One level row ("ann") above the three.
    EXPECT_EQ(chain.proxy.snapshot().rowCount(), 4U);
    chain.proxy.setFilterRegExp("comp");
    EXPECT_EQ(treeText(chain.proxy), QStringLiteral("ann (1){2}"));
    chain.remove({1, 2, 3});
    // The emptied level row stays until the next move or build.
    EXPECT_EQ(chain.proxy.snapshot().rowCount(), 1U);
    EXPECT_EQ(rowsOutOfTree(chain), 0);
}

}  // namespace
