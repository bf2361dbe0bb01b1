/*
 * Exercises the tree item behind a row: its column values, its children, its link to the parent,
 * the descendant count it keeps and the record it carries. Children are held by shared pointers,
 * while the link upward does not own. A change to a child list has to reach the counts of the
 * ancestors, so several tests change the tree low down and read the counts higher up. The last
 * tests replace one record by another and follow what passes from the old job to the new one and
 * into the columns.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdlib>
#include <random>

#include "type/Duration.h"
#include "type/VornItem.h"
#include "type/VornJob.h"
#include "type/VornWorker.h"
#include "util/TimeUtil.h"

namespace {

using type::VornItem;
using Values = QVector<QVariant>;

std::shared_ptr<VornItem> node(const Values& values,
                               const std::shared_ptr<VornItem>& parent = nullptr) {
    return std::make_shared<VornItem>(values, parent);
}

// A level has a valid first value and no valid second one, whether the second column is absent or
// holds an invalid variant.
TEST(VornItemTest, LevelRule) {
    struct Case {
        const char* name;
        Values values;
        bool level;
    } cases[] = {
        {"one text", {QString("a")}, true},
        {"text and invalid", {QString("a"), QVariant()}, true},
        {"two texts", {QString("a"), QString("b")}, false},
        {"invalid then text", {QVariant(), QString("b")}, false},
        {"no values", {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VornItem(c.values, nullptr).isLevel(), c.level) << c.name;
    }
}

TEST(VornItemTest, OutOfRangeAccessIsRefused) {
    auto root = node({1, 2, 3});
    ASSERT_TRUE(root->insertChildren(0, 2, 3));
    EXPECT_EQ(root->child(-1), nullptr);
    EXPECT_EQ(root->child(root->childCount()), nullptr);
    EXPECT_FALSE(root->data(root->columnCount()).isValid());
    EXPECT_FALSE(root->data(-1).isValid());
    EXPECT_FALSE(root->setData(root->columnCount(), 9));
    EXPECT_EQ(root->columnCount(), 3);
    EXPECT_TRUE(root->setData(2, 9));
    EXPECT_EQ(root->data(2), QVariant(9));
}

TEST(VornItemTest, InsertAndRemoveChildren) {
    auto root = node({QString("title")});
    // A position equal to the child count appends; one further is refused below. Inserting zero
    // rows succeeds and changes nothing.
    EXPECT_TRUE(root->insertChildren(root->childCount(), 2, 3));
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(1)->columnCount(), 3);
    EXPECT_FALSE(root->child(1)->data(0).isValid());
    EXPECT_EQ(root->child(1)->parent(), root);
    EXPECT_EQ(root->child(1)->childNumber(), 1);
    EXPECT_FALSE(root->insertChildren(root->childCount() + 1, 1, 3));
    EXPECT_FALSE(root->insertChildren(-1, 1, 3));
    EXPECT_TRUE(root->insertChildren(0, 0, 3));
    EXPECT_EQ(root->childCount(), 2);

    // Rows 1 and 2 are asked for but only 0 and 1 exist, so the whole request fails and row 1
    // stays.
    EXPECT_FALSE(root->removeChildren(1, 2));
    EXPECT_FALSE(root->removeChildren(0, -1));
    EXPECT_EQ(root->childCount(), 2);
    auto first = root->child(0);
    EXPECT_TRUE(root->removeChildren(0, 2));
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_EQ(first->parent(), root) << "taking a child out keeps its parent pointer";
    // The parent is still named but no longer lists the item, so the search gives -1. An item
    // without a parent reports 0 instead.
    EXPECT_EQ(first->childNumber(), -1);
    EXPECT_EQ(root->childNumber(), 0);
}

TEST(VornItemTest, AppendIndexOfAndRemoveChild) {
    auto root = node({});
    auto a = node({1, 2});
    auto b = node({3, 4});
    EXPECT_FALSE(root->appendChild(nullptr));
    EXPECT_TRUE(root->appendChild(a));
    EXPECT_TRUE(root->appendChild(b));
    // Appending a second time leaves no second entry behind: after one removal of a, b is the sole
    // child.
    EXPECT_TRUE(root->appendChild(a));
    EXPECT_EQ(a->parent(), root);
    EXPECT_EQ(root->indexOf(b), 1);
    EXPECT_EQ(root->indexOf(node({})), -1);
    root->removeChild(a);
    EXPECT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->indexOf(b), 0);
    root->removeChild(node({}));
    EXPECT_EQ(root->childCount(), 1);
    root->removeChildren();
    EXPECT_EQ(root->childCount(), 0);
    b->resetParent();
    EXPECT_EQ(b->parent(), nullptr);
}

TEST(VornItemTest, Columns) {
    auto root = node({1, 2, 3});
    // Children get one column each. Inserting at 2 lies beyond their end, so they refuse, yet the
    // parent goes from 3 to 5 columns and reports success.
    root->insertChildren(0, 2, 1);
    EXPECT_TRUE(root->insertColumns(2, 2));
    EXPECT_EQ(root->columnCount(), 5);
    EXPECT_EQ(root->child(0)->columnCount(), 1) << "a child that refuses stays as it is";

    auto other = node({1, 2, 3});
    other->insertChildren(0, 2, 1);
    // Position 1 is the end of a one-column child, so here the children grow as well, from 1 to 3.
    // In the parent the old value 2 moves from column 1 to 3.
    EXPECT_TRUE(other->insertColumns(1, 2));
    EXPECT_EQ(other->columnCount(), 5);
    EXPECT_EQ(other->child(1)->columnCount(), 3);
    EXPECT_EQ(other->data(3), QVariant(2));
    EXPECT_FALSE(other->insertColumns(6, 1));

    EXPECT_FALSE(other->removeColumns(4, 2));
    EXPECT_TRUE(other->removeColumns(1, 2));
    EXPECT_EQ(other->data(), (Values{1, 2, 3}));
    EXPECT_EQ(other->child(0)->columnCount(), 1);
}

TEST(VornItemTest, DescendantCount) {
    auto root = node({});
    auto level = node({QString("group")});
    root->appendChild(level);
    level->appendChild(node({1, 2}));
    level->appendChild(node({3, 4}));
    level->appendChild(node({QString("empty level")}));
    // The two value rows at the bottom give 2, the level without children gives 0, and the group
    // itself adds nothing.
    EXPECT_EQ(level->descendantCount(), 2);
    EXPECT_EQ(root->descendantCount(), 2);
    EXPECT_EQ(node({1, 2})->descendantCount(), 1);
    EXPECT_EQ(node({QString("level")})->descendantCount(), 0);
}

TEST(VornItemTest, KeptDescendantCountsFollowEveryChangeBelow) {
    // root > a > (a1 > 2 rows, a2 > 1 row), root > b > 1 row
    auto root = node({});
    auto a = node({QString("a")});
    auto a1 = node({QString("a1")});
    auto a2 = node({QString("a2")});
    auto b = node({QString("b")});
    root->appendChild(a);
    root->appendChild(b);
    a->appendChild(a1);
    a->appendChild(a2);
    a1->appendChild(node({1, 1}));
    a1->appendChild(node({2, 2}));
    a2->appendChild(node({3, 3}));
    b->appendChild(node({4, 4}));
    const auto counts = [&] {
        return QList<int>{root->descendantCount(), a->descendantCount(), a1->descendantCount(),
                          a2->descendantCount(), b->descendantCount()};
    };
    EXPECT_EQ(counts(), (QList<int>{4, 3, 2, 1, 1}));
    // A row moves from a2 to b (a re-keyed row).
    auto moved = a2->child(0);
    // Taking the row out lowers a2, a and the root; the append then raises b and brings the root
    // back to 4.
    a2->removeChild(moved);
    b->appendChild(moved);
    EXPECT_EQ(counts(), (QList<int>{4, 2, 2, 0, 2}));
    a1->removeChildren(0, 1);
    EXPECT_EQ(counts(), (QList<int>{3, 1, 1, 0, 2}));
    a1->insertChildren(1, 3, 2);
    // Each inserted row has two invalid values, so it is no level and counts 1: a1 goes from 1 to
    // 4 and root from 3 to 6.
    EXPECT_EQ(counts(), (QList<int>{6, 4, 4, 0, 2}));
    // A row that gains a child stops counting itself.
    a1->child(0)->appendChild(node({9, 9}));
    // The row counted 1 for itself and now counts 1 for its child, so no sum above it changes.
    EXPECT_EQ(counts(), (QList<int>{6, 4, 4, 0, 2}));
    b->removeChildren();
    EXPECT_EQ(counts(), (QList<int>{4, 4, 4, 0, 0}));
    // A subtree whose counts were kept, hung under another parent.
    a->removeChild(a1);
    // Taken out, a1 keeps its own 4, and b gains exactly that below. What a has left is the empty
    // level a2, so a drops to 0.
    EXPECT_EQ(a1->descendantCount(), 4);
    b->appendChild(a1);
    EXPECT_EQ(counts(), (QList<int>{4, 0, 4, 0, 4}));
}

// The count as the rule gives it, from the children as they stand.
int recount(const VornItem& item) {
    if (item.childCount() == 0) {
        return item.isLevel() ? 0 : 1;
    }
    int count = 0;
    for (int row = 0; row < item.childCount(); ++row) {
        count += recount(*item.child(row));
    }
    return count;
}

// Random appends, insertions, removals and moves between groups (some
// taken out without forgetting their parent), and changes below rows taken
// out of the tree: every node's kept count matches a recount.
TEST(VornItemTest, KeptCountsMatchARecountThroughRandomChanges) {
    auto root = node({});
    std::vector<std::shared_ptr<VornItem>> groups;
    for (int g = 0; g < 4; ++g) {
        auto group = node({QString("g%1").arg(g)});
        root->appendChild(group);
        for (int s = 0; s < 3; ++s) {
            auto sub = node({QString("s%1").arg(s)});
            group->appendChild(sub);
            groups.push_back(sub);
        }
    }
    std::vector<std::shared_ptr<VornItem>> loose;  // taken out, parent still named
    // The fixed seed repeats the same sequence in each run, so a failure at a step can be
    // reproduced.
    std::mt19937 random(3);
    const auto pick = [&](size_t n) { return static_cast<int>(random() % n); };
    int id = 0;
    for (int step = 0; step < 600; ++step) {
        const auto& group = groups[static_cast<size_t>(pick(groups.size()))];
        const auto& other = groups[static_cast<size_t>(pick(groups.size()))];
        const int count = group->childCount();
        switch (pick(7)) {
            case 0:
                group->appendChild(node({++id, 1}));
                break;
            case 1:
                group->insertChildren(count == 0 ? 0 : pick(static_cast<size_t>(count) + 1),
                                      1 + pick(3), 2);
                break;
            case 2:
                if (count > 0) {
                    group->removeChildren(pick(static_cast<size_t>(count)), 1);
                }
                break;
            case 3:  // a re-keyed row moves to another group
                if (count > 0) {
                    const auto moved = group->child(pick(static_cast<size_t>(count)));
                    group->removeChild(moved);
                    loose.push_back(moved);
                    other->appendChild(moved);
                }
                break;
            case 4:  // a row gains a copy below it, or loses them all
                if (count > 0) {
                    const auto& row = group->child(pick(static_cast<size_t>(count)));
                    // With its first child the row passes on the child's count instead of its own
                    // 1; emptied, it counts 1 again.
                    if (random() % 2 == 0) {
                        row->appendChild(node({++id, 1}));
                    } else {
                        row->removeChildren();
                    }
                }
                break;
            case 5:  // a row taken out changes below it: the tree keeps its counts
                if (count > 0) {
                    const auto taken = group->child(pick(static_cast<size_t>(count)));
                    group->removeChild(taken);
                    // The row still names its old parent here, but that parent no longer lists it,
                    // so these appends must not alter the group's count.
                    taken->appendChild(node({++id, 1}));
                    taken->appendChild(node({QString("empty level")}));
                    loose.push_back(taken);
                }
                break;
            default:
                if (random() % 8 == 0) {
                    group->removeChildren();
                }
                break;
        }
        std::vector<std::shared_ptr<VornItem>> all{root};
        // The list grows while it is walked, so the loop goes by index; push_back may invalidate
        // iterators.
        for (size_t i = 0; i < all.size(); ++i) {
            for (int row = 0; row < all[i]->childCount(); ++row) {
                all.push_back(all[i]->child(row));
            }
        }
        all.insert(all.end(), loose.begin(), loose.end());
        for (const auto& item : all) {
            ASSERT_EQ(item->descendantCount(), recount(*item)) << "step " << step;
        }
    }
    EXPECT_GT(root->descendantCount(), 10);
}

TEST(VornItemTest, UnownedNodesThrowBadWeakPtr) {
    // An item on the stack has no owning shared pointer, so the calls that need one throw.
    VornItem loose({1, 2}, nullptr);
    EXPECT_THROW(loose.appendChild(node({})), std::bad_weak_ptr);
    EXPECT_THROW(loose.insertChildren(0, 1, 1), std::bad_weak_ptr);
    EXPECT_THROW(loose.descendantCount(), std::bad_weak_ptr);
    // Without a parent the answer is 0 at once; with one, the item must look itself up among the
    // parent's children and needs the shared pointer.
    EXPECT_EQ(loose.childNumber(), 0);
    auto parent = node({});
    VornItem withParent({1, 2}, parent);
    EXPECT_THROW(withParent.childNumber(), std::bad_weak_ptr);
}

TEST(VornItemTest, DroppedSubtreeIsFreed) {
    // Weak pointers watch without keeping anything alive. If a child owned its parent, the two
    // would hold each other and neither would expire.
    std::weak_ptr<VornItem> watchRoot;
    std::weak_ptr<VornItem> watchLeaf;
    {
        auto root = node({});
        root->insertChildren(0, 1, 1);
        root->child(0)->insertChildren(0, 1, 1);
        watchRoot = root;
        watchLeaf = root->child(0)->child(0);
    }
    EXPECT_TRUE(watchRoot.expired());
    EXPECT_TRUE(watchLeaf.expired());
}

// Ten columns, so that the job columns 6 and 9 exist; each text names its column, which shows
// whether it was overwritten.
Values jobRowValues() {
    Values values;
    for (int i = 0; i < 10; ++i) {
        values.append(QString("c%1").arg(i));
    }
    return values;
}

// The estimate is carried to the new record as it was, a number of seconds,
// and the ETA column shows it as a time; anything else becomes "--".
TEST(VornItemTest, ElementCarryOver) {
    const QVariant none;
    const QVariant dashes = QString("--");
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(3600);
    // The old values go into the first record and running into the second. The estimate 3661.7
    // loses its fraction and shows as 1 hour, 1 minute, 1 second. An estimate of 0, one that is no
    // number, or no running work item gives the dashes, while the average is still carried. An
    // invalid old estimate stops both, so c6 and c9 stay.
    struct Case {
        const char* name;
        QVariant oldEta;
        double oldAverage;
        int running;  // work items running in the new record
        QVariant newEta;
        QString column6;
        QString column9;
        double newAverage;
    } cases[] = {
        {"estimate in seconds", 3661.7, 0, 2, 3661.7, "01:01:01", "--", 0},
        {"estimate as text number", QString("45"), 12.5, 2, QString("45"), "45s",
         ::type::prettyPrintSecondsAsTime(12), 12.5},
        {"estimate far ahead", 1e12, 30, 1, 1e12, ::type::prettyPrintSecondsAsTime(1000000000000),
         ::type::prettyPrintSecondsAsTime(30), 30},
        {"estimate zero", 0, 30, 2, dashes, "--", ::type::prettyPrintSecondsAsTime(30), 30},
        {"no estimate", dashes, 30, 2, dashes, "--", ::type::prettyPrintSecondsAsTime(30), 30},
        {"farm completion time", later, 90, 2, dashes, "--", "01:30", 90},
        // Finished (or waiting) a moment before its estimate: no "4s" for good.
        {"no work item running", 4.0, 90, 0, dashes, "--", "01:30", 90},
        {"invalid eta carries nothing", none, 30, 2, none, "c6", "c9", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = node(jobRowValues());
        auto old = std::make_shared<type::VornJob>();
        old->eta = c.oldEta;
        old->averageTime = c.oldAverage;
        item->setElement(old);
        auto fresh = std::make_shared<type::VornJob>();
        fresh->eta = later;  // what the farm sends is replaced
        fresh->todoTally.running = c.running;
        item->setElement(fresh);
        EXPECT_EQ(item->element(), fresh);
        if (c.oldEta.isValid()) {
            EXPECT_EQ(fresh->eta, c.newEta);
            // Variants of different types can compare equal after conversion, so the type is
            // checked too: the text 45 has to stay a text.
            EXPECT_EQ(fresh->eta.userType(), c.newEta.userType());
        } else {
            EXPECT_EQ(fresh->eta, QVariant(later));
        }
        EXPECT_EQ(item->data(6).toString().toStdString(), c.column6.toStdString());
        EXPECT_EQ(item->data(9).toString().toStdString(), c.column9.toStdString());
        EXPECT_EQ(fresh->averageTime, c.newAverage);
    }
    EXPECT_EQ(::type::prettyPrintSecondsAsTime(90), "01:30");
}

TEST(VornItemTest, CarryOverOnlyBetweenJobs) {
    auto withEta = [] {
        auto job = std::make_shared<type::VornJob>();
        job->eta = 100;
        job->averageTime = 5;
        return job;
    };
    // A worker row, a row without element, a job row given a worker record.
    auto workerRow = node(jobRowValues());
    workerRow->setElement(std::make_shared<type::VornWorker>());
    workerRow->setElement(std::make_shared<type::VornWorker>());
    auto emptyRow = node(jobRowValues());
    emptyRow->setElement(withEta());
    emptyRow->setElement(nullptr);
    auto jobRow = node(jobRowValues());
    jobRow->setElement(withEta());
    jobRow->setElement(std::make_shared<type::VornWorker>());
    // A transfer needs a job before and after; the texts c0 to c9 staying shows that none took
    // place.
    for (const auto& row : {workerRow, emptyRow, jobRow}) {
        EXPECT_EQ(row->data(), jobRowValues());
    }

    // A short row keeps its values: the columns do not exist.
    auto shortRow = node({1, 2, 3});
    shortRow->setElement(withEta());
    auto fresh = std::make_shared<type::VornJob>();
    // With no work item running, the estimate would turn into dashes instead of being carried.
    fresh->todoTally.running = 1;
    shortRow->setElement(fresh);
    EXPECT_EQ(shortRow->data(), (Values{1, 2, 3}));
    // The new record gets the estimate, still an int, even though there is no column to show it.
    EXPECT_EQ(fresh->eta, QVariant(100));
    EXPECT_EQ(fresh->eta.userType(), QMetaType::Int);
}

}  // namespace
