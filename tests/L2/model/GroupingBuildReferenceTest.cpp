// The grouping model's full build against a plain one written from what
// the tree must show: random jobs (seeded) with many equal keys, empty and
// non-ASCII texts, keys of mixed types, lists of keys and invalid keys,
// under every order function kind, with and without process groups, built
// again after live batches and removals.
#include <gtest/gtest.h>

#include <QDate>
#include <QSet>
#include <functional>
#include <random>
#include <vector>

#include "GroupingTestSupport.h"
#include "model/RowId.h"
#include "type/VornItem.h"

using namespace modeltest;
using model::RowId;

namespace {

// Calls `visit` for every row below the parent, depth first.
void walkRows(const QAbstractItemModel& model, const QModelIndex& parent,
              const std::function<void(const QModelIndex&)>& visit) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        visit(index);
        walkRows(model, index, visit);
    }
}

using Node = std::shared_ptr<type::VornItem>;

bool variantLess(const QVariant& a, const QVariant& b) {
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return a < b;
    QT_WARNING_POP
}

// A key's groups: one per distinct text of a list, none for an empty list.
QVector<QVariant> groupsOf(const QVariant& key) {
    if (key.userType() != QMetaType::QStringList) {
        return {key};
    }
    QVector<QVariant> keys;
    QSet<QString> seen;
    for (const QString& text : key.toStringList()) {
        if (!seen.contains(text)) {
            seen.insert(text);
            keys.append(text);
        }
    }
    return keys;
}

// A value as text with its type, so that 1, 1.0 and "1" differ.
QString typed(const QVariant& value) {
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(value.typeName()), value.toString());
}

// The tree as it must be, in the form treeForm gives the model's.
class ReferenceBuild {
public:
    ReferenceBuild(const QVector<Node>& nodes, const QList<model::LevelFunctions>& levels,
                   bool processGroups)
        : levels_(levels), processGroups_(processGroups) {
        // A level's key is shown as the first row of the whole list had it.
        shownKey_.resize(levels.size());
        for (const Node& node : nodes) {
            if (!node->element()) {
                continue;
            }
            Row row{node, {}};
            for (int depth = 0; depth < levels.size(); ++depth) {
                row.keys.append(groupsOf(levels.at(depth).key.run(node)));
                for (const QVariant& key : row.keys.last()) {
                    if (!shownKey_[depth].contains(RowId(key))) {
                        shownKey_[depth].insert(RowId(key), key);
                    }
                }
            }
            rows_.push_back(row);
            byId_.insert(RowId(node->data(0)), node);
        }
    }

    QString form() {
        std::vector<int> all;
        for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
            all.push_back(i);
        }
        int count = 0;
        return below(all, 0, &count);
    }

private:
    struct Row {
        Node node;
        QVector<QVector<QVariant>> keys;
    };

    QString below(const std::vector<int>& rows, int depth, int* count) {
        QStringList parts;
        *count = 0;
        if (depth == levels_.size()) {
            for (int index : rows) {
                const Node& node = rows_[static_cast<std::size_t>(index)].node;
                const RowId id(node->data(0));
                // The id's first row in the tree is its node, later ones copies.
                const bool copy = placed_.contains(id);
                placed_.insert(id);
                parts.append(typed(node->data(0)) + (copy ? "*" : "") + leaderCopies(node));
                ++*count;
            }
            return parts.join(' ');
        }
        QList<QVariant> keys;
        QSet<RowId> met;
        for (int index : rows) {
            for (const QVariant& key : rows_[static_cast<std::size_t>(index)].keys[depth]) {
                if (!met.contains(RowId(key))) {
                    met.insert(RowId(key));
                    keys.append(shownKey_[depth].value(RowId(key)));
                }
            }
        }
        std::sort(keys.begin(), keys.end(), variantLess);
        const QList<QVariant> ordered = levels_.at(depth).order(keys);
        QSet<RowId> shown;
        for (const QVariant& key : ordered) {
            if (shown.contains(RowId(key))) {
                continue;
            }
            shown.insert(RowId(key));
            std::vector<int> under;
            if (met.contains(RowId(key))) {
                for (int index : rows) {
                    for (const QVariant& own : rows_[static_cast<std::size_t>(index)].keys[depth]) {
                        if (RowId(own) == RowId(key)) {
                            under.push_back(index);
                        }
                    }
                }
            }
            int inner = 0;
            const QString children = below(under, depth + 1, &inner);
            parts.append(QStringLiteral("[%1 (%2){%3}]").arg(typed(key)).arg(inner).arg(children));
            *count += inner;
        }
        return parts.join(' ');
    }

    // The copies of a leading job's members below its row.
    QString leaderCopies(const Node& node) const {
        if (!processGroups_) {
            return QString();
        }
        QStringList copies;
        const int leader = node->data(0).toInt();
        for (const Row& row : rows_) {
            const auto* job = row.node->element()->asJob();
            const int member = row.node->data(0).toInt();
            if (job && job->pgrp == leader && member != leader) {
                copies.append(typed(row.node->data(0)) + "+");
            }
        }
        return copies.isEmpty() ? QString() : "{" + copies.join(' ') + "}";
    }

    QList<model::LevelFunctions> levels_;
    bool processGroups_;
    std::vector<Row> rows_;
    QVector<QHash<RowId, QVariant>> shownKey_;
    QHash<RowId, Node> byId_;
    QSet<RowId> placed_;
};

// The model's tree: level rows (and the row of the invalid key) with their
// key, count and rows, item rows by id, marked "*" when the node is not the
// flat model's (a further group's row) and "+" for a process-group copy.
QString treeForm(const model::VornItemCustomTreeProxyModel& model, const QHash<int, Node>& flat,
                 const QModelIndex& parent = QModelIndex(), bool underItem = false) {
    QStringList parts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const Node node = model.getItem(index);
        EXPECT_EQ(model.parent(index), parent);
        if (node->isLevel() || !node->element()) {
            if (node->isLevel()) {
                EXPECT_EQ(index.data().toString(), QStringLiteral("%1 (%2)")
                                                       .arg(node->data(0).toString())
                                                       .arg(node->descendantCount()));
            }
            parts.append(QStringLiteral("[%1 (%2){%3}]")
                             .arg(typed(node->data(0)))
                             .arg(node->descendantCount())
                             .arg(treeForm(model, flat, index, false)));
            continue;
        }
        QString text = typed(node->data(0));
        if (underItem) {
            text += "+";
        } else if (flat.value(node->data(0).toInt()) != node) {
            text += "*";
        }
        const QString below = treeForm(model, flat, index, true);
        parts.append(below.isEmpty() ? text : text + "{" + below + "}");
    }
    return parts.join(' ');
}

QHash<int, Node> byId(const model::VornItemModel& flat) {
    QHash<int, Node> nodes;
    for (const Node& node : flat.items()) {
        nodes.insert(node->data(0).toInt(), node);
    }
    return nodes;
}

const char* const kUsers[] = {"ann", "", "zoë", "Ärger", "bob", "BOB", "李"};
const char* const kStatuses[] = {"running", "pending", "failed", "", "résumé"};

type::UpdateDetail randomJobs(std::mt19937& random, int first, int count) {
    QMap<QVariant, type::VornItemData> rows;
    for (int id = first; id < first + count; ++id) {
        JobFields fields{id};
        fields.status = QString::fromUtf8(kStatuses[random() % 5]);
        fields.user = QString::fromUtf8(kUsers[random() % 7]);
        fields.priority = static_cast<int>(random() % 4);
        fields.cluster = QStringLiteral("/c%1").arg(random() % 3);
        // Every fifth job belongs to the group of the job three before it.
        fields.pgrp = id % 5 == 0 ? id - 3 : 0;
        rows.insert(id, jobRow(fields));
    }
    return type::UpdateDetail(rows);
}

// Keys of mixed types: numbers equal by value across types, a text that
// reads as a number, a date and the text it reads as (one group), the
// invalid key.
model::GetLevelKeyFunction mixedKey() {
    return model::GetLevelKeyFunction([](const Node& node) {
        const int id = node->data(0).toInt();
        switch (id % 8) {
            case 6:
                return QVariant(QDate(2021, 1, 1));
            case 7:
                return QVariant(QStringLiteral("2021-01-01"));
            case 0:
                return QVariant(1);
            case 1:
                return QVariant(1.0);
            case 2:
                return QVariant(QStringLiteral("1"));
            case 3:
                return QVariant(qlonglong(2));
            case 4:
                return QVariant();
            default:
                return QVariant(2.5);
        }
    });
}

// Lists of texts: repeated texts, empty lists.
model::GetLevelKeyFunction listKey() {
    return model::GetLevelKeyFunction([](const Node& node) {
        const int id = node->data(0).toInt();
        QStringList texts;
        for (int i = 0; i < id % 4; ++i) {
            texts.append(QStringLiteral("t%1").arg((id + i) % 3));
        }
        if (id % 5 == 0) {
            texts.append(texts.value(0, QStringLiteral("t0")));
        }
        return QVariant(texts);
    });
}

// Drops the first key, repeats the last and adds one no row has.
model::LevelOrderFunction oddOrder() {
    return [](const QList<QVariant>& keys) {
        QList<QVariant> ordered = keys.mid(1);
        if (!keys.isEmpty()) {
            ordered.append(keys.last());
        }
        ordered.append(QStringLiteral("nobody"));
        return ordered;
    };
}

struct Grouping {
    const char* name;
    std::vector<std::pair<model::GetLevelKeyFunction, model::LevelOrderFunction>> levels;
};

TEST(GroupingBuildReference, RandomJobsGroupAsThePlainBuildDoes) {
    const Grouping setups[] = {
        {"user, status, priority",
         {{byColumn(kUser), model::defaultLevelOrderFunction()},
          {byColumn(kStatus), model::reverseLevelOrderFunction()},
          {byColumn(kPriority), model::integerLevelOrderFunction()}}},
        {"mixed key types over lists",
         {{mixedKey(), model::defaultLevelOrderFunction()},
          {listKey(), model::defaultLevelOrderFunction()}}},
        {"lists, then an order that drops, repeats and adds keys",
         {{listKey(), model::reverseLevelOrderFunction()}, {byColumn(kUser), oddOrder()}}},
        {"one level of ties", {{byColumn(kPriority), model::defaultLevelOrderFunction()}}},
    };
    for (unsigned seed = 1; seed <= 4; ++seed) {
        for (const Grouping& setup : setups) {
            for (const bool processGroups : {false, true}) {
                SCOPED_TRACE(testing::Message() << setup.name << ", seed " << seed
                                                << (processGroups ? ", process groups" : ""));
                std::mt19937 random(seed);
                ModelPair pair;
                pair.reload(randomJobs(random, 1, 60));
                QList<model::LevelFunctions> levels;
                for (const auto& level : setup.levels) {
                    pair.grouping.addLevel(level.first, level.second);
                    levels.append(model::LevelFunctions{level.first, level.second});
                }
                pair.grouping.setGroupByProcessGroup(processGroups);
                pair.grouping.build();
                const auto expected = [&] {
                    return ReferenceBuild(pair.flat.items(), levels, processGroups).form();
                };
                const auto built = [&] { return treeForm(pair.grouping, byId(pair.flat)); };
                EXPECT_EQ(built(), expected());
                // Built again over the same nodes, and after live batches
                // that add, change and remove rows.
                pair.grouping.build();
                EXPECT_EQ(built(), expected());
                pair.push(randomJobs(random, 40, 40));
                pair.remove({3, 5, 41, 77});
                pair.grouping.build();
                EXPECT_EQ(built(), expected());
                // A member removed after a build takes its copy under the
                // leading job along (job 5k's leader is 5k - 3).
                const auto rowsOf = [&](int id) {
                    int n = 0;
                    walkRows(pair.grouping, QModelIndex(), [&](const QModelIndex& row) {
                        n += row.data().toInt() == id && !pair.grouping.getItem(row)->isLevel();
                    });
                    return n;
                };
                if (processGroups) {
                    ASSERT_GE(rowsOf(10), 2) << "job 10 and its copy under job 7";
                }
                pair.remove({10, 20});
                EXPECT_EQ(rowsOf(10), 0);
                EXPECT_EQ(rowsOf(20), 0);
                // The ids that went have no row; every other id finds its first row.
                EXPECT_FALSE(pair.grouping.findIndex(0, 77).isValid());
                for (const Node& node : pair.flat.items()) {
                    const QModelIndex found = pair.grouping.findIndex(0, node->data(0));
                    if (found.isValid()) {
                        EXPECT_EQ(pair.grouping.getItem(found), node);
                    }
                }
            }
        }
    }
}

// Column 4 of a job row set to values of mixed types: numbers equal by
// value across types, texts that read as numbers or dates, a date, the
// invalid value, lists of texts (with a repeat, empty), empty and
// non-ASCII texts. The user is left empty for some jobs.
type::UpdateDetail mixedCells(std::mt19937& random, int first, int count) {
    const QVariant cells[] = {QVariant(1),
                              QVariant(1.0),
                              QVariant(QStringLiteral("1")),
                              QVariant(qlonglong(2)),
                              QVariant(2.5),
                              QVariant(QDate(2021, 1, 1)),
                              QVariant(QStringLiteral("2021-01-01")),
                              QVariant(),
                              QVariant(QStringList{"t1", "t0", "t1"}),
                              QVariant(QStringList{}),
                              QVariant(QString()),
                              QVariant(QStringLiteral("zoë")),
                              QVariant(QStringLiteral("Zoë"))};
    QMap<QVariant, type::VornItemData> rows;
    for (int id = first; id < first + count; ++id) {
        JobFields fields{id};
        fields.user = QString::fromUtf8(kUsers[random() % 7]);
        fields.pgrp = id % 4 == 0 ? id - 1 : 0;
        type::VornItemData row = jobRow(fields);
        row.values[4] = cells[random() % (sizeof(cells) / sizeof(cells[0]))];
        rows.insert(id, row);
    }
    return type::UpdateDetail(rows);
}

// The column and text keys read in place must group, order and count
// exactly as the same keys handed over as QVariants by a function, in a
// full build and in the live batches after it.
TEST(GroupingBuildReference, TypedKeysGroupAsTheirQVariantForms) {
    const QString fallback = QStringLiteral("N/A");
    const auto userOrFallback = [fallback](const type::VornItem* node) -> const QString& {
        const type::VornJob* job = node && node->element() ? node->element()->asJob() : nullptr;
        static const QString none;
        const QString& user = job ? job->user : none;
        return user.isEmpty() ? fallback : user;
    };
    const auto asVariant = [userOrFallback](const Node& node) {
        return QVariant(userOrFallback(node.get()));
    };
    const model::LevelOrderFunction orders[] = {model::defaultLevelOrderFunction(),
                                                model::reverseLevelOrderFunction(), oddOrder()};
    for (unsigned seed = 1; seed <= 3; ++seed) {
        for (const bool processGroups : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "seed " << seed << (processGroups ? ", process groups" : ""));
            const model::LevelOrderFunction& order = orders[seed % 3];
            ModelPair inPlace;
            ModelPair made;
            inPlace.grouping.addLevel(model::GetLevelKeyFunction::column(4), order);
            inPlace.grouping.addLevel(model::GetLevelKeyFunction::text(userOrFallback),
                                      model::defaultLevelOrderFunction());
            made.grouping.addLevel(byColumn(4), order);
            made.grouping.addLevel(model::GetLevelKeyFunction(asVariant),
                                   model::defaultLevelOrderFunction());
            for (ModelPair* pair : {&inPlace, &made}) {
                std::mt19937 random(seed);
                pair->grouping.setGroupByProcessGroup(processGroups);
                pair->reload(mixedCells(random, 1, 80));
            }
            const auto same = [&] {
                EXPECT_EQ(treeForm(inPlace.grouping, byId(inPlace.flat)),
                          treeForm(made.grouping, byId(made.flat)));
            };
            same();
            for (const Node& node : inPlace.flat.items()) {
                EXPECT_EQ(typed(model::GetLevelKeyFunction::column(4).run(node)),
                          typed(byColumn(4).run(node)));
            }
            for (ModelPair* pair : {&inPlace, &made}) {
                std::mt19937 random(seed + 10);
                pair->push(mixedCells(random, 60, 40));
                pair->remove({3, 5, 61, 99});
            }
            same();
            inPlace.grouping.build();
            made.grouping.build();
            same();
        }
    }
}

}  // namespace
