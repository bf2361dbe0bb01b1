// The filter and sort proxy over the grouping tree.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSet>
#include <QTreeView>
#include <algorithm>
#include <random>
#include <vector>

#include "FilterTestSupport.h"
#include "GroupingTestSupport.h"
#include "QtPrinters.h"
#include "exception/AssertionFailureError.h"
#include "model/CustomTreeFieldFilterProxyModel.h"
#include "model/NumericSortRules.h"
#include "model/ValueOrder.h"
#include "type/Duration.h"

using namespace modeltest;

namespace {

// A list dock's chain: flat model, grouping model, proxy, all under testers.
struct ProxyChain : ModelPair {
    explicit ProxyChain(const QList<int>& filterColumns = {0, 1, 2, 3, 4, 5})
        : proxy(filterColumns) {
        useMemoryFilterSettings();
        proxy.setSourceModel(&grouping);
        proxy.sort(0);
    }
    void filter(const QString& text) { proxy.setFilterRegExp(text); }
    QString shown() const { return treeText(proxy); }

    model::CustomTreeFieldFilterProxyModel proxy;
    std::unique_ptr<QAbstractItemModelTester> proxyChecker = tester(&proxy);
};

type::UpdateDetail someJobs() {
    JobFields render{1, "render", "running", 50, "/", "ann"};
    JobFields light{2, "lighting", "pending", 60, "/", "bob"};
    JobFields comp{3, "comp", "Running", 40, "/", "me"};
    JobFields sim{4, "sim", "failed", 70, "/", "me"};
    return jobs({render, light, comp, sim});
}

TEST(TreeFilterProxy, FilterTextsOverAFlatList) {
    ProxyChain chain;
    chain.reload(someJobs());
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"", "1 2 3 4"},
        {"run", "1 3"},
        {"r*ing", "1 3"},
        {"R?N", "1 3"},
        {"status:=run", "1 3"},
        {"Status:=run", ""},  // capitals: column 0, the ids
        {"Status:=3", "3"},
        {"status:=a:=b", ""},
        {"user:==me,status:=run", "3"},
        {"user:==me, status:=run", ""},  // " status" names no column: column 0
        {"priority:>=60", "2 4"},
        {"priority:<50", "3"},
    };
    for (const Case& c : cases) {
        chain.filter(c.text);
        EXPECT_EQ(chain.shown(), c.shown) << c.text;
    }
}

TEST(TreeFilterProxy, LevelRowsStayAndTheirKeySelectsTheirRows) {
    ProxyChain chain;
    chain.reload(someJobs());
    chain.group({kUser});
    chain.filter("");
    EXPECT_EQ(chain.shown(), "ann (1){1} bob (1){2} me (2){3 4}");
    // Rows under a level whose key holds the text stay; a level row counts
    // the rows the filter lets through, and one left with none is hidden.
    chain.filter("run");
    EXPECT_EQ(chain.shown(), "ann (1){1} me (1){3}");
    chain.filter("bo");
    EXPECT_EQ(chain.shown(), "bob (1){2}");
    chain.filter("nothing matches this");
    EXPECT_EQ(chain.shown(), "");
    // Statuses are compared exactly.
    chain.filter("");
    chain.proxy.setStatuses(kStatus, {"running", "pending"});
    EXPECT_EQ(chain.shown(), "ann (1){1} bob (1){2}");
    chain.proxy.setStatuses(7, {});  // an empty list filters nothing
    EXPECT_EQ(chain.shown(), "ann (1){1} bob (1){2} me (2){3 4}");
    chain.proxy.forceExcludeNotMatchedOnColumn(kUser, "me");
    EXPECT_EQ(chain.shown(), "me (2){3 4}");
    chain.proxy.forceExcludeNotMatchedOnColumn(-1, QString());
    EXPECT_EQ(chain.shown(), "ann (1){1} bob (1){2} me (2){3 4}");
}

TEST(TreeFilterProxy, FilteredCountsAndHiddenGroupsFollowLiveChanges) {
    ProxyChain chain;
    chain.reload(someJobs());
    chain.group({kUser, kStatus});
    chain.filter("status:=run");
    EXPECT_EQ(chain.shown(), "ann (1){running (1){1}} me (1){Running (1){3}}");
    // A row that starts to pass brings its hidden groups back and counts.
    JobFields light{2, "lighting", "running", 60, "/", "bob"};
    chain.push(jobs({light}));
    EXPECT_EQ(chain.shown(),
              "ann (1){running (1){1}} bob (1){running (1){2}} me (1){Running (1){3}}");
    // One that stops passing takes its group out when it was the last.
    JobFields render{1, "render", "failed", 50, "/", "ann"};
    chain.push(jobs({render}));
    EXPECT_EQ(chain.shown(), "bob (1){running (1){2}} me (1){Running (1){3}}");
    // A new row that passes counts in its group; a removed one leaves it.
    JobFields extra{5, "extra", "running", 10, "/", "me"};
    chain.push(jobs({extra}));
    EXPECT_EQ(chain.shown(), "bob (1){running (1){2}} me (2){Running (1){3} running (1){5}}");
    chain.remove({2});
    EXPECT_EQ(chain.shown(), "me (2){Running (1){3} running (1){5}}");
    // Without a filter every group and count is back as the grouping has them.
    chain.filter("");
    EXPECT_EQ(chain.shown(), chain.text());
}

TEST(TreeFilterProxy, ChangedValuesRefilterAndResort) {
    ProxyChain chain;
    chain.reload(someJobs());
    chain.group({kUser});
    chain.proxy.sort(kPriority, Qt::DescendingOrder);
    EXPECT_EQ(chain.shown(), "ann (1){1} bob (1){2} me (2){4 3}");
    chain.filter("status:=run");
    EXPECT_EQ(chain.shown(), "ann (1){1} me (1){3}");
    // A job that stops matching leaves; one that starts matching comes in.
    JobFields render{1, "render", "failed", 50, "/", "ann"};
    JobFields sim{4, "sim", "running", 70, "/", "me"};
    chain.push(jobs({render, sim}));
    EXPECT_EQ(chain.shown(), "me (2){4 3}");
    // A priority change re-sorts.
    JobFields comp{3, "comp", "Running", 90, "/", "me"};
    chain.push(jobs({comp}));
    EXPECT_EQ(chain.shown(), "me (2){3 4}");
    // A job that changes level moves with its filter state.
    JobFields moved{3, "comp", "Running", 90, "/", "bob"};
    chain.push(jobs({moved}));
    EXPECT_EQ(chain.shown(), "bob (1){3} me (1){4}");
    chain.remove({3});
    EXPECT_EQ(chain.shown(), "me (1){4}");
}

TEST(TreeFilterProxy, SortingRules) {
    struct Case {
        const char* name;
        // 0 none, 1 positional at 2, 2 dotted, 3 numerical, 4 positional at 1,
        // 5 natural, 6 lengths of time
        int rule;
        QVariantList values;
        const char* ascending;
    };
    const Case cases[] = {
        {"positional", 1, {"3/16", "3/8", "3/2"}, "3/2 3/8 3/16"},
        {"positional by the second group",
         1,
         {"shot_2_v10", "shot_10_v3"},
         "shot_10_v3 shot_2_v10"},
        {"dotted", 2, {"7.10", "7.5", "10.1", "9.12"}, "7.5 7.10 9.12 10.1"},
        {"numerical", 3, {"10", "9.5", "9"}, "9 9.5 10"},
        {"numbers inside texts", 3, {"a9", "b3"}, "b3 a9"},
        {"plain values", 0, {"b", 3, "a", QVariant(), 1}, " 1 3 a b"},
        {"percentages as plain texts", 0, {"50%", "45%", "100%", "41%"}, "100% 41% 45% 50%"},
        {"percentages by their number",
         4,
         {"50%", "45%", "100%", "41%", "9%"},
         "9% 41% 45% 50% 100%"},
        {"names as plain texts",
         0,
         {"render11", "render100", "render10"},
         "render10 render100 render11"},
        {"names naturally",
         5,
         {"render100", "render11", "gpu2", "render9", "Render10", "render", "render-a", "render09"},
         "gpu2 render render09 render9 Render10 render11 render100 render-a"},
        {"lengths of time as plain texts",
         0,
         {"45s", "01:30", "01:02:03", "5s"},
         "01:02:03 01:30 45s 5s"},
        {"lengths of time by how long, numbers before and texts after them",
         6,
         {"01:02:03", "45s", "--", "01:30", "5s", "10:00", 7, "", "-3s", "10"},
         "7 10 -3s 5s 45s 01:30 10:00 01:02:03  --"},
    };
    for (const Case& c : cases) {
        ProxyChain chain;
        QMap<QVariant, type::VornItemData> rows;
        for (int i = 0; i < c.values.size(); ++i) {
            type::VornItemData row = jobRow(JobFields{i + 1});
            row.values[kStatus] = c.values.at(i);
            rows.insert(i + 1, row);
        }
        chain.reload(type::UpdateDetail(rows));
        if (c.rule == 1) {
            chain.proxy.setPositionalNumericalSorting(kStatus, 2);
        } else if (c.rule == 2) {
            chain.proxy.setDotNumericalSorting(kStatus);
        } else if (c.rule == 3) {
            chain.proxy.setNumericalSorting(kStatus);
        } else if (c.rule == 4) {
            chain.proxy.setPositionalNumericalSorting(kStatus, 1);
        } else if (c.rule == 5) {
            chain.proxy.setNaturalSorting(kStatus);
        } else if (c.rule == 6) {
            chain.proxy.setDurationSorting(kStatus);
        }
        chain.proxy.sort(kStatus, Qt::AscendingOrder);
        chain.proxy.invalidate();
        QStringList order;
        for (int row = 0; row < chain.proxy.rowCount(); ++row) {
            order.append(chain.proxy.index(row, kStatus).data().toString());
        }
        EXPECT_EQ(order.join(' '), c.ascending) << c.name;
    }
}

// The order of a column of lengths of time, with the plain order for the
// pairs it leaves, is one strict weak ordering of any values a cell holds:
// a sort may place distinct values once and compare places.
TEST(TreeFilterProxy, LengthsOfTimeAndOtherValuesSortAsOneStrictWeakOrder) {
    model::NumericSortRules rules;
    rules.setDuration(0);
    auto less = [&rules](const QVariant& a, const QVariant& b) {
        bool decided = false;
        return rules.decide(0, a, b, &decided) ? decided : model::orderedLess(a, b);
    };
    const QVariantList values{
        "45s",  "00:45",    "01:30",
        "1:30", "01:02:03", "100:00:00",
        "-3s",  "0s",       "--",
        "",     "10",       7,
        2.5,    QVariant(), QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC),
        "abc",  "9x",       "1:2:3:4",
        "s",    ":",        "12:",
        "5ss"};
    auto text = [](const QVariant& v) { return v.toString().toStdString(); };
    for (const QVariant& a : values) {
        EXPECT_FALSE(less(a, a)) << text(a);
        for (const QVariant& b : values) {
            for (const QVariant& c : values) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c)) << text(a) << " " << text(b) << " " << text(c);
                }
                const bool ab = !less(a, b) && !less(b, a);
                const bool bc = !less(b, c) && !less(c, b);
                if (ab && bc) {
                    EXPECT_TRUE(!less(a, c) && !less(c, a))
                        << text(a) << " " << text(b) << " " << text(c);
                }
            }
        }
    }
    // Equally long is equal, however written.
    EXPECT_FALSE(less("45s", "00:45"));
    EXPECT_FALSE(less("00:45", "45s"));
    EXPECT_TRUE(less("59s", "01:00"));
    EXPECT_TRUE(less("59:59", "01:00:00"));
}

// A number at a position among a text's digit groups is read as the
// digits between the other characters, however many groups and whatever
// stands between them; a text without the group leaves the pair to the
// plain order.
TEST(TreeFilterProxy, APositionalNumberIsTheDigitGroupAtItsPlace) {
    struct Case {
        int position;
        const char* left;
        const char* right;
        int decided;  // -1 the pair is left to the plain order, else whether left < right
    };
    const Case cases[] = {
        {1, "9%", "45%", 1},
        {1, "100%", "45%", 0},
        {1, "045%", "45%", 0},
        {2, "3/16", "3/8", 0},
        {2, "a1b22c", "x1y3", 0},
        {3, "1.2.3", "1.2.10", 1},
        {2, "7", "7/8", -1},
        {1, "--", "5%", -1},
        {1, "", "5", -1},
        {1, "99999999999999999999999%", "1%", 1},  // too long for a number: 0
        {1, "\u0665%", "1%", -1},                  // Arabic-Indic five is no 0-9 digit
    };
    for (const Case& c : cases) {
        model::NumericSortRules rules;
        rules.setPositionalNumerical(0, c.position);
        bool less = false;
        const bool decided =
            rules.decide(0, QString::fromUtf8(c.left), QString::fromUtf8(c.right), &less);
        EXPECT_EQ(decided ? int(less) : -1, c.decided) << c.left << " " << c.right;
    }
}

// Sorting by a column of counts with their unit (Progress "45%") costs
// about what sorting the same texts as texts costs: read at every
// comparison by splitting the texts into lists, a header click on 100,000
// jobs held the window for seconds (three quarters of a second at 20,000).
// Both sorts are timed in turn in this run; the medians are compared.
TEST(TreeFilterProxy, SortingByAPositionalNumberCostsAboutWhatATextSortCosts) {
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Unoptimised or instrumented, the rule's own code runs several times
    // slower against Qt's optimised comparison of texts.
    GTEST_SKIP() << "timed against Qt's own code only in an optimised, uninstrumented build";
#endif
    std::mt19937 random(7);
    std::vector<QVariant> texts;
    for (int i = 0; i < 40000; ++i) {
        texts.emplace_back(QStringLiteral("%1%").arg(random() % 101));
    }
    model::NumericSortRules rules;
    rules.setPositionalNumerical(0, 1);
    auto byNumber = [&rules](const QVariant& a, const QVariant& b) {
        bool less = false;
        return rules.decide(0, a, b, &less) && less;
    };
    auto byText = [](const QVariant& a, const QVariant& b) {
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive) < 0;
    };
    auto timed = [&texts](const auto& less) {
        std::vector<QVariant> copy = texts;
        QElapsedTimer clock;
        clock.start();
        std::sort(copy.begin(), copy.end(), less);
        return clock.nsecsElapsed();
    };
    std::vector<qint64> number;
    std::vector<qint64> text;
    for (int round = 0; round < 5; ++round) {
        number.push_back(timed(byNumber));
        text.push_back(timed(byText));
    }
    std::sort(number.begin(), number.end());
    std::sort(text.begin(), text.end());
    const double ratio = double(number[2]) / double(std::max<qint64>(text[2], 1));
    EXPECT_LE(ratio, 4.0) << "by number " << number[2] / 1000 << " us, as texts " << text[2] / 1000
                          << " us";
}

TEST(TreeFilterProxy, TheNaturalOrderIsATotalOrder) {
    const QStringList texts{"",       "0",       "00",
                            "1",      "01",      "9",
                            "10",     "a",       "A",
                            "a1",     "a01",     "a10",
                            "a2b",    "a2",      "a-1",
                            "a_1",    "-1",      "render",
                            "Render", "render9", "r10x2",
                            "r10x10", "r9x100",  "b",
                            "1a",     "1-",      "99999999999999999999"};
    for (const QString& a : texts) {
        EXPECT_FALSE(model::naturalLess(a, a)) << a.toStdString();
        for (const QString& b : texts) {
            if (a != b) {
                EXPECT_NE(model::naturalLess(a, b), model::naturalLess(b, a))
                    << a.toStdString() << " " << b.toStdString();
            }
            for (const QString& c : texts) {
                if (model::naturalLess(a, b) && model::naturalLess(b, c)) {
                    EXPECT_TRUE(model::naturalLess(a, c))
                        << a.toStdString() << " " << b.toStdString() << " " << c.toStdString();
                }
            }
        }
    }
}

// The values of a column in the order the proxy shows its rows (level
// rows as their key), level by level.
QString shownValues(const QAbstractItemModel& proxy, int column,
                    const QModelIndex& parent = QModelIndex()) {
    QStringList parts;
    for (int row = 0; row < proxy.rowCount(parent); ++row) {
        const QModelIndex index = proxy.index(row, column, parent);
        QString text = index.data().toString();
        if (proxy.rowCount(proxy.index(row, 0, parent)) > 0) {
            text = proxy.index(row, 0, parent).data().toString() + "{" +
                   shownValues(proxy, column, proxy.index(row, 0, parent)) + "}";
        }
        parts.append("[" + text + "]");
    }
    return parts.join(' ');
}

// A header click sorts a column of texts by each text's place, worked out
// once: the rows stand exactly as comparing their values one pair at a time
// puts them (the base class's re-sort after invalidate()), equal values in
// the order they had, flat and grouped, both ways, and a sorted list keeps
// following live changes afterwards.
TEST(TreeFilterProxy, AHeaderSortOrdersTheRowsAsTheirValuesCompare) {
    std::mt19937 random(77);
    QVariantList many;
    const QStringList pieces{"a", "B", "b", "10", "9", "1.0", "", "v01", "v1", "nan"};
    for (int i = 0; i < 120; ++i) {
        many.append(pieces.at(static_cast<int>(random() % pieces.size())) +
                    pieces.at(static_cast<int>(random() % pieces.size())));
    }
    struct Case {
        const char* name;
        int rule;  // 0 none, 3 numerical, 5 natural, 6 lengths of time
        QVariantList values;
    };
    const Case cases[] = {
        {"texts, numbers among them",
         0,
         {"10", "9", "b", "B", "a", "1.0", "1", "", "nan", "-2", "1e3", "a", "9", "inf", " 7"}},
        {"names naturally",
         5,
         {"render10", "render9", "Render9", "render09", "r", "", "10", "9a", "render9", "R"}},
        {"many texts, many equal", 0, many},
        {"many texts naturally", 5, many},
        {"a number among the texts", 0, {"b", 3, "a", QVariant(), 1, "3", "b"}},
        {"numbers by their value", 3, {"10", "9.5", "9", "-1", "9"}},
        {"lengths of time, some equal",
         6,
         {"45s", "01:30", "--", "01:02:03", "5s", "45s", "00:45", "10:00", "--", "1:02:03"}},
        {"lengths of time among the farm's times",
         6,
         {"45s", QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC), "--", "01:30", "5s"}},
    };
    for (const Case& c : cases) {
        for (bool grouped : {false, true}) {
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                const std::string what = std::string(c.name) + (grouped ? ", grouped" : ", flat") +
                                         (order == Qt::AscendingOrder ? ", up" : ", down");
                ProxyChain chain;
                QMap<QVariant, type::VornItemData> rows;
                for (int i = 0; i < c.values.size(); ++i) {
                    type::VornItemData row =
                        jobRow(JobFields{i + 1, "", "running", 0, "/", i % 3 ? "ann" : "bob"});
                    row.values[kStatus] = c.values.at(i);
                    rows.insert(i + 1, row);
                }
                chain.reload(type::UpdateDetail(rows));
                if (grouped) {
                    chain.group({kUser});
                }
                if (c.rule == 3) {
                    chain.proxy.setNumericalSorting(kStatus);
                } else if (c.rule == 5) {
                    chain.proxy.setNaturalSorting(kStatus);
                } else if (c.rule == 6) {
                    chain.proxy.setDurationSorting(kStatus);
                }
                chain.proxy.sort(kStatus, order);
                const QString sorted = chain.shown();
                const QString values = shownValues(chain.proxy, kStatus);
                chain.proxy.invalidate();
                EXPECT_EQ(sorted, chain.shown()) << what;
                EXPECT_EQ(values, shownValues(chain.proxy, kStatus)) << what;

                // Live changes re-sort the changed rows by their values.
                chain.proxy.sort(0);
                chain.proxy.sort(kStatus, order);
                QMap<QVariant, type::VornItemData> changed;
                for (int n = 0; n < 3; ++n) {
                    const int id = 1 + static_cast<int>(random() % c.values.size());
                    type::VornItemData row =
                        jobRow(JobFields{id, "", "running", 0, "/", (id - 1) % 3 ? "ann" : "bob"});
                    row.values[kStatus] = c.values.at(static_cast<int>(random() % c.values.size()));
                    changed.insert(id, row);
                }
                chain.push(type::UpdateDetail(changed));
                const QString live = shownValues(chain.proxy, kStatus);
                chain.proxy.invalidate();
                EXPECT_EQ(live, shownValues(chain.proxy, kStatus)) << what << ", live";
            }
        }
    }
}

// Percentages sorted by their number, changed many at a time as the feed
// changes them: after every batch the rows stand in order.
TEST(TreeFilterProxy, ASortedListStaysInOrderUnderLiveChanges) {
    for (bool grouped : {false, true}) {
        ProxyChain chain;
        chain.proxy.setPositionalNumericalSorting(kPriority, 1);
        std::mt19937 random(36);
        auto row = [](int id, int percent) {
            type::VornItemData data =
                jobRow(JobFields{id, "", "running", 0, "/", id % 3 ? "ann" : "bob"});
            data.values[kPriority] = QStringLiteral("%1%").arg(percent);
            return data;
        };
        QMap<QVariant, type::VornItemData> rows;
        for (int id = 1; id <= 40; ++id) {
            rows.insert(id, row(id, static_cast<int>(random() % 101)));
        }
        chain.reload(type::UpdateDetail(rows));
        if (grouped) {
            chain.group({kUser});
        }
        chain.proxy.sort(kPriority, Qt::DescendingOrder);
        auto inOrder = [&chain](const QModelIndex& parent) {
            int before = 1000;
            for (int r = 0; r < chain.proxy.rowCount(parent); ++r) {
                const int percent =
                    chain.proxy.index(r, kPriority, parent).data().toString().chopped(1).toInt();
                if (percent > before) {
                    return false;
                }
                before = percent;
            }
            return true;
        };
        for (int round = 0; round < 30; ++round) {
            QMap<QVariant, type::VornItemData> changed;
            for (int n = 0; n < 8; ++n) {
                const int id = 1 + static_cast<int>(random() % 40);
                changed.insert(id, row(id, static_cast<int>(random() % 101)));
            }
            chain.push(type::UpdateDetail(changed));
            if (grouped) {
                for (int level = 0; level < chain.proxy.rowCount(); ++level) {
                    EXPECT_TRUE(inOrder(chain.proxy.index(level, 0)))
                        << "round " << round << ": " << chain.shown().toStdString();
                }
            } else {
                EXPECT_TRUE(inOrder(QModelIndex())) << "round " << round;
            }
        }
    }
}

TEST(TreeFilterProxy, LevelRowsKeepTheirLevelOrderInBothDirections) {
    ProxyChain chain;
    chain.reload(someJobs());
    chain.grouping.resetLevels();
    chain.grouping.addLevel(byColumn(kUser), model::reverseIntegerLevelOrderFunction());
    chain.grouping.addLevel(byColumn(kStatus), model::defaultLevelOrderFunction());
    chain.grouping.build();
    const QString model = treeText(chain.grouping);
    chain.proxy.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(chain.shown(), model);
    chain.proxy.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(chain.shown(), model);
}

// The ids of the item rows the proxy shows; fails when it shows a level row
// with nothing below it.
void collectShown(const QAbstractItemModel& proxy, const QModelIndex& parent, QSet<int>* ids) {
    for (int row = 0; row < proxy.rowCount(parent); ++row) {
        const QModelIndex index = proxy.index(row, 0, parent);
        bool isNumber = false;
        const int id = index.data().toInt(&isNumber);
        if (isNumber) {
            ids->insert(id);
        } else {
            ASSERT_GT(proxy.rowCount(index), 0) << index.data().toString().toStdString();
        }
        collectShown(proxy, index, ids);
    }
}

// Free-text terms and "column:=value" terms, cut at ",", as a user reads
// them: a row passes a free-text term when one of its cells (columns 0-5)
// or its group's key holds the text, whatever the case.
bool passes(const JobFields& job, const QString& filter, const QString& groupKey) {
    const QStringList cells = {QString::number(job.id),       job.name,    job.status,
                               QString::number(job.priority), job.cluster, job.user};
    for (const QString& term : filter.split(',')) {
        const int op = term.indexOf(":=");
        if (op >= 0) {
            const QString column = term.left(op);
            const QString value = term.mid(op + 2);
            const int at = column == "status" ? 2 : column == "user" ? 5 : column == "name" ? 1 : 0;
            if (!cells.at(at).contains(value, Qt::CaseInsensitive)) {
                return false;
            }
            continue;
        }
        const bool found = std::any_of(cells.begin(), cells.end(),
                                       [&](const QString& cell) {
                                           return cell.contains(term, Qt::CaseInsensitive);
                                       }) ||
                           (!groupKey.isNull() && groupKey.contains(term, Qt::CaseInsensitive));
        if (!found) {
            return false;
        }
    }
    return true;
}

TEST(TreeFilterProxy, AFilterChangeShowsExactlyTheRowsThatPassBeforeAndAfterLiveChanges) {
    const QStringList names = {"render", "Render_v2",     "COMP",    "comp_final",  "\u212Aey",
                               "kelvin", "\u017Fhot",     "Straße",  "\u00C9clair", "\u00E9clair",
                               "sim",    "light\u0130ng", "lighting"};
    const QStringList statuses = {"running", "Running", "failed", "pending", "blocked"};
    const QStringList users = {"ann", "Ann", "bob", "\u212Aim", "kim"};
    const QStringList filters = {"render",  "k",   "kelvin",           "s",  "ss",
                                 "\u00E9",  "ing", "comp,status:=run", "an", "status:=fail",
                                 "nothing", "",    "user:=kim,e",      "i",  "RUN"};
    std::mt19937 random(4242);
    QMap<int, JobFields> table;
    for (int id = 1; id <= 120; ++id) {
        JobFields job{id};
        job.name = names.at(static_cast<int>(random() % names.size()));
        job.status = statuses.at(static_cast<int>(random() % statuses.size()));
        job.user = users.at(static_cast<int>(random() % users.size()));
        job.priority = static_cast<int>(random() % 100);
        table.insert(id, job);
    }
    for (const auto& levels : {std::vector<int>{}, std::vector<int>{kUser, kStatus}}) {
        // The table as the live changes of the last round left it.
        QMap<QVariant, type::VornItemData> rows;
        for (const JobFields& job : table) {
            rows.insert(job.id, jobRow(job));
        }
        ProxyChain chain;
        chain.reload(type::UpdateDetail(rows));
        if (!levels.empty()) {
            chain.group({kUser, kStatus});
        }
        auto expected = [&](const QString& filter) {
            QSet<int> ids;
            for (const JobFields& job : table) {
                if (filter.isEmpty() ||
                    passes(job, filter, levels.empty() ? QString() : job.status)) {
                    ids.insert(job.id);
                }
            }
            return ids;
        };
        for (const QString& filter : filters) {
            chain.filter(filter);
            QSet<int> shown;
            collectShown(chain.proxy, QModelIndex(), &shown);
            ASSERT_EQ(shown, expected(filter)) << filter.toStdString();
            // Live changes after the filter change: values, groups, new rows.
            QMap<QVariant, type::VornItemData> changed;
            for (int i = 0; i < 6; ++i) {
                const int id = 1 + static_cast<int>(random() % static_cast<unsigned>(table.size()));
                JobFields& job = table[id];
                job.status = statuses.at(static_cast<int>(random() % statuses.size()));
                job.name = names.at(static_cast<int>(random() % names.size()));
                changed.insert(id, jobRow(job));
            }
            chain.push(type::UpdateDetail(changed));
            shown.clear();
            collectShown(chain.proxy, QModelIndex(), &shown);
            ASSERT_EQ(shown, expected(filter)) << filter.toStdString() << " after live changes";
        }
    }
}

TEST(TreeFilterProxy, ContractChecks) {
    model::CustomTreeFieldFilterProxyModel proxy({0});
    model::VornItemModel flat(jobTitles());
    EXPECT_THROW(proxy.setSourceModel(&flat), exception::AssertionFailureError);
    EXPECT_THROW(proxy.setSourceModel(nullptr), exception::AssertionFailureError);
    EXPECT_EQ(proxy.sourceModel(), nullptr);
    EXPECT_THROW(proxy.setNumericalSorting(-1), exception::AssertionFailureError);
    EXPECT_THROW(proxy.setDotNumericalSorting(-1), exception::AssertionFailureError);
    EXPECT_THROW(proxy.setPositionalNumericalSorting(-1, 1), exception::AssertionFailureError);
    EXPECT_THROW(proxy.setPositionalNumericalSorting(1, 0), exception::AssertionFailureError);
}

TEST(TreeFilterProxy, AViewAboveKeepsWorking) {
    ProxyChain chain;
    QTreeView view;
    view.setModel(&chain.proxy);
    view.setSortingEnabled(true);
    chain.reload(someJobs());
    chain.group({kUser, kStatus});
    view.expandAll();
    chain.filter("me");
    view.selectionModel()->select(
        chain.proxy.index(0, 0, chain.proxy.index(0, 0, chain.proxy.index(2, 0))),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    JobFields comp{3, "comp", "Running", 90, "/", "me"};
    chain.push(jobs({comp}));
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(chain.shown(), "me (2){failed (1){4} Running (1){3}}");
}

}  // namespace

// Each parent's rows as "id:value" (the priority unless another column is
// given) in the proxy's order, parents in turn.
QStringList orderBelow(const QAbstractItemModel& proxy, const QModelIndex& parent = QModelIndex(),
                       int column = kPriority) {
    QStringList rows;
    for (int row = 0; row < proxy.rowCount(parent); ++row) {
        const QModelIndex index = proxy.index(row, 0, parent);
        rows.append(index.data().toString() + ":" +
                    proxy.index(row, column, parent).data().toString());
        if (proxy.rowCount(index) > 0) {
            rows.append("{" + orderBelow(proxy, index, column).join(' ') + "}");
        }
    }
    return rows;
}

// Mixed batches (changed sort keys, rows moving to another group, new rows,
// removals) keep every parent's rows as a full sort of the same tree orders
// them; the priorities are distinct, so the order is the only one. The
// proxy stays consistent under its tester throughout.
//
// Looked at in three ways: a view with every row expanded and a tester
// throughout; nothing looked into until two checks (the proxy follows
// changes only under parents somebody has asked for, and maps the others
// when first asked); the same with the filter set before the first look.
TEST(TreeFilterProxy, MixedBatchesLeaveTheOrderOfAFullSort) {
    enum Look { Everything, TwoChecks };
    for (Look look : {Everything, TwoChecks}) {
        for (bool descending : {false, true}) {
            for (bool filtered : {false, true}) {
                ModelPair chain;
                useMemoryFilterSettings();
                model::CustomTreeFieldFilterProxyModel proxy({0, 1, 2, 3, 4, 5});
                proxy.setSourceModel(&chain.grouping);
                proxy.sort(0);
                std::unique_ptr<QAbstractItemModelTester> checker;
                if (look == Everything) {
                    checker = tester(&proxy);
                }
                std::mt19937 random(descending ? 91 : 19);
                QList<int> priorities;
                for (int p = 0; p < 400; ++p) {
                    priorities.append(p);
                }
                std::shuffle(priorities.begin(), priorities.end(), random);
                int nextPriority = 0;
                const QStringList users{"ann", "bob", "cho"};
                const QStringList statuses{"running", "pending", "failed"};
                auto row = [&](int id) {
                    JobFields fields{id};
                    fields.priority = priorities.at(nextPriority++ % priorities.size());
                    fields.user = users.at(static_cast<int>(random() % users.size()));
                    fields.status = statuses.at(static_cast<int>(random() % statuses.size()));
                    return jobRow(fields);
                };
                QMap<QVariant, type::VornItemData> rows;
                for (int id = 1; id <= 60; ++id) {
                    rows.insert(id, row(id));
                }
                chain.reload(type::UpdateDetail(rows));
                chain.group({kUser, kStatus});
                const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
                proxy.sort(kPriority, order);
                if (filtered) {
                    proxy.setFilterRegExp(QStringLiteral("job"));
                }
                QTreeView view;
                if (look == Everything) {
                    view.setModel(&proxy);
                    view.expandAll();
                }
                QSet<int> present;
                for (int id = 1; id <= 60; ++id) {
                    present.insert(id);
                }
                int nextId = 61;
                for (int round = 0; round < 25; ++round) {
                    QMap<QVariant, type::VornItemData> batch;
                    const QList<int> ids(present.cbegin(), present.cend());
                    for (int n = 0; n < 12 && !ids.isEmpty(); ++n) {
                        const int id = ids.at(static_cast<int>(random() % ids.size()));
                        type::VornItemData changed = rows.value(id);
                        if (n % 3 == 0) {
                            // Maybe another user or status: another group.
                            changed = row(id);
                        } else {
                            // The keys stay: only the sort key changes.
                            changed.values[kPriority] =
                                priorities.at(nextPriority++ % priorities.size());
                        }
                        rows.insert(id, changed);
                        batch.insert(id, changed);
                    }
                    for (int n = 0; n < 3; ++n) {
                        const int id = nextId++;
                        rows.insert(id, row(id));
                        batch.insert(id, rows.value(id));
                        present.insert(id);
                    }
                    chain.push(type::UpdateDetail(batch));
                    QList<QVariant> gone;
                    for (int n = 0; n < 2 && !present.isEmpty(); ++n) {
                        const int id = *std::next(present.cbegin(),
                                                  static_cast<int>(random() % present.size()));
                        present.remove(id);
                        gone.append(id);
                    }
                    chain.remove(gone);

                    if (look == TwoChecks && round != 12 && round != 24) {
                        continue;
                    }
                    if (!checker) {
                        checker = tester(&proxy);
                    }
                    model::CustomTreeFieldFilterProxyModel fresh({0, 1, 2, 3, 4, 5});
                    fresh.setSourceModel(&chain.grouping);
                    fresh.sort(kPriority, order);
                    if (filtered) {
                        fresh.setFilterRegExp(QStringLiteral("job"));
                    }
                    ASSERT_EQ(orderBelow(proxy).join(' ').toStdString(),
                              orderBelow(fresh).join(' ').toStdString())
                        << "round " << round << (descending ? ", descending" : "")
                        << (filtered ? ", filtered" : "")
                        << (look == TwoChecks ? ", two checks" : "");
                }
            }
        }
    }
}

// How the test reads a cell of the ETA or Average column, apart from the
// proxy's rules: a farm's completion time first, then lengths of time by
// their seconds ("45s", "01:30", "01:02:03"), then "--".
std::pair<int, qint64> lengthKey(const QVariant& value) {
    if (value.userType() == QMetaType::QDateTime) {
        return {0, value.toDateTime().toMSecsSinceEpoch()};
    }
    const QString text = value.toString();
    if (text == QLatin1String("--")) {
        return {2, 0};
    }
    qint64 seconds = 0;
    const QStringList parts = QString(text).remove('s').split(':');
    for (const QString& part : parts) {
        seconds = seconds * 60 + part.toLongLong();
    }
    return {1, seconds};
}

// Whether every parent's item rows stand as their values in the column
// order them (ties by id), the first row failing in `why`.
bool inLengthOrder(const QAbstractItemModel& proxy, int column, bool descending,
                   const QModelIndex& parent, QString* why) {
    std::pair<std::pair<int, qint64>, int> before;
    bool first = true;
    for (int row = 0; row < proxy.rowCount(parent); ++row) {
        const QModelIndex index = proxy.index(row, 0, parent);
        if (proxy.rowCount(index) > 0 && !inLengthOrder(proxy, column, descending, index, why)) {
            return false;
        }
        bool isId = false;
        const int id = index.data().toInt(&isId);
        if (!isId) {
            continue;  // a level row
        }
        const auto key = std::make_pair(lengthKey(proxy.index(row, column, parent).data()), id);
        if (!first && (descending ? before < key : key < before)) {
            *why = QStringLiteral("job %1 (%2) at row %3")
                       .arg(id)
                       .arg(proxy.index(row, column, parent).data().toString())
                       .arg(row);
            return false;
        }
        before = key;
        first = false;
    }
    return true;
}

// ETA and Average hold lengths of time as the job list writes them, which
// change as the farm moves: the window writes a chosen job's estimate and
// average into its cells, the properties pane measures an average into the
// record, and each newer record carries both over and rewrites both cells
// (an estimate turns "--" when no work item runs). After every batch each
// parent's rows stand by how long the lengths are, as a fresh full sort
// stands them, through a view with every row expanded and a tester.
TEST(TreeFilterProxy, EtaAndAverageSortByHowLongTheyAreWhileTheFarmMoves) {
    constexpr int kEta = 6;
    constexpr int kAverage = 9;
    for (bool grouped : {false, true}) {
        for (int column : {kEta, kAverage}) {
            for (bool descending : {false, true}) {
                const std::string what = std::string(column == kEta ? "ETA" : "Average") +
                                         (grouped ? ", grouped" : ", flat") +
                                         (descending ? ", down" : ", up");
                ModelPair chain;
                useMemoryFilterSettings();
                model::CustomTreeFieldFilterProxyModel proxy({0, 1, 2, 3, 4, 5});
                proxy.setDurationSorting(kEta);
                proxy.setDurationSorting(kAverage);
                proxy.setSourceModel(&chain.grouping);
                const auto checker = tester(&proxy);
                std::mt19937 random(static_cast<unsigned>(column * 4 + grouped * 2 + descending));
                const QStringList users{"ann", "bob", "cho"};
                const QDateTime farmTime(QDate(2026, 12, 24), QTime(12, 0), Qt::UTC);
                // A length of every form: seconds, minutes, hours.
                auto length = [&random] {
                    const unsigned range[] = {60, 3600, 40000};
                    return static_cast<double>(random() % range[random() % 3]) + 0.5;
                };
                auto record = [&](int id) {
                    JobFields fields{id};
                    fields.priority = static_cast<int>(random() % 100);
                    fields.user = users.at(id % users.size());
                    type::VornItemData row = jobRow(fields);
                    auto job = std::static_pointer_cast<type::VornJob>(row.element);
                    job->todoTally.running = static_cast<int>(random() % 3);
                    job->eta = QStringLiteral("--");
                    row.values[kEta] = job->eta;
                    row.values[kAverage] = QStringLiteral("--");
                    return row;
                };
                QMap<QVariant, type::VornItemData> rows;
                for (int id = 1; id <= 45; ++id) {
                    type::VornItemData row = record(id);
                    // Some jobs come with the farm's completion time.
                    if (id % 4 == 0) {
                        row.values[kEta] = farmTime.addSecs(60 * (id % 7));
                    }
                    rows.insert(id, row);
                }
                chain.reload(type::UpdateDetail(rows));
                if (grouped) {
                    chain.group({kUser});
                }
                proxy.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
                QTreeView view;
                view.setModel(&proxy);
                view.expandAll();
                auto jobOf = [&chain](const QModelIndex& index) {
                    const auto node = chain.grouping.getItem(index);
                    return std::dynamic_pointer_cast<type::VornJob>(node ? node->element()
                                                                         : nullptr);
                };
                for (int round = 0; round < 25; ++round) {
                    // The window writes the cells of the jobs chosen, as the
                    // ETA and Average column functions do.
                    for (int n = 0; n < 3; ++n) {
                        const QModelIndex index =
                            chain.grouping.findIndex(0, 1 + static_cast<int>(random() % 45));
                        const auto job = jobOf(index);
                        ASSERT_TRUE(job);
                        const double eta = length();
                        job->eta = eta;
                        chain.grouping.setData(index.sibling(index.row(), kEta),
                                               type::wholeSecondsAsTime(eta), Qt::EditRole);
                        if (job->averageTime > 0) {
                            chain.grouping.setData(index.sibling(index.row(), kAverage),
                                                   type::wholeSecondsAsTime(job->averageTime),
                                                   Qt::EditRole);
                        }
                    }
                    // The properties pane measures averages into the records.
                    for (int n = 0; n < 4; ++n) {
                        const auto job =
                            jobOf(chain.grouping.findIndex(0, 1 + static_cast<int>(random() % 45)));
                        ASSERT_TRUE(job);
                        job->averageTime = length();
                    }
                    // Newer records of a few jobs, handed on as the list dock
                    // does: only the values that differ from the rows' (the
                    // farm's "--" of a cell that shows "--" stays out).
                    QMap<QVariant, type::VornItemData> batch;
                    for (int n = 0; n < 8; ++n) {
                        const int id = 1 + static_cast<int>(random() % 45);
                        batch.insert(id, record(id));
                    }
                    chain.push(chain.flat.changesOf(type::UpdateDetail(batch)));

                    QString why;
                    ASSERT_TRUE(inLengthOrder(proxy, column, descending, QModelIndex(), &why))
                        << what << ", round " << round << ": " << why.toStdString() << "\n"
                        << orderBelow(proxy, QModelIndex(), column).join(' ').toStdString();
                    model::CustomTreeFieldFilterProxyModel fresh({0, 1, 2, 3, 4, 5});
                    fresh.setDurationSorting(kEta);
                    fresh.setDurationSorting(kAverage);
                    fresh.setSourceModel(&chain.grouping);
                    fresh.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
                    ASSERT_EQ(orderBelow(proxy, QModelIndex(), column).join(' ').toStdString(),
                              orderBelow(fresh, QModelIndex(), column).join(' ').toStdString())
                        << what << ", round " << round;
                }
            }
        }
    }
}

// Rows that come under a row nobody has looked into yet still reach a view
// that shows the row: a job that gets its process group's copies shows them,
// and a group below a collapsed one has its new, changed, moved and removed
// rows when it is opened, in order (a tester checks the proxy from then on).
TEST(TreeFilterProxy, RowsBelowRowsNotLookedIntoComeWhenTheyAreLookedInto) {
    ModelPair chain;
    useMemoryFilterSettings();
    model::CustomTreeFieldFilterProxyModel proxy({0, 1, 2, 3, 4, 5});
    proxy.setSourceModel(&chain.grouping);
    JobFields leading = job(5, "running");
    leading.priority = 80;
    JobFields other = job(11, "running");
    other.priority = 40;
    chain.reload(jobs({leading, other, job(30, "failed")}));
    chain.group({kStatus, kUser});
    chain.grouping.setGroupByProcessGroup(true);
    proxy.sort(kPriority, Qt::DescendingOrder);
    QTreeView view;
    view.setModel(&proxy);
    view.resize(400, 300);
    view.show();
    const QModelIndex running = proxy.index(1, 0);
    ASSERT_EQ(running.data().toString(), "running (2)");
    view.expand(running);
    view.expand(proxy.index(0, 0, running));
    QCoreApplication::processEvents();
    const QModelIndex ann = proxy.index(0, 0, running);
    const QModelIndex leader = proxy.index(0, 0, ann);
    ASSERT_EQ(leader.data().toInt(), 5);

    // The leading job shows no rows below it, then its member's copy.
    SignalLog log(&proxy);
    QStringList insertedBelow;
    QObject::connect(&proxy, &QAbstractItemModel::rowsInserted, [&](const QModelIndex& parent) {
        insertedBelow.append(parent.data().toString());
    });
    chain.push(jobs({job(12, "pending", "ann", 5)}));
    // The view is told of the copy below the job it shows.
    EXPECT_TRUE(insertedBelow.contains("5")) << insertedBelow.join(", ").toStdString();
    EXPECT_TRUE(proxy.hasChildren(leader));
    ASSERT_EQ(proxy.rowCount(leader), 1);
    EXPECT_EQ(proxy.index(0, 0, leader).data().toInt(), 12);

    // The failed group is collapsed: its user's rows come, change and go.
    JobFields first = job(31, "failed");
    first.priority = 10;
    JobFields second = job(32, "failed");
    second.priority = 90;
    chain.push(jobs({first, second}));
    first.priority = 95;
    chain.push(jobs({first, job(11, "failed")}));
    chain.remove({30});
    const auto checker = tester(&proxy);
    EXPECT_EQ(treeText(proxy),
              "failed (3){ann (3){31 32 11}} running (1){ann (1){5{12}}} pending (1){ann (1){12}}");
    proxy.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(treeText(proxy),
              "failed (3){ann (3){11 31 32}} running (1){ann (1){5{12}}} pending (1){ann (1){12}}");
    EXPECT_EQ(log.count("reset"), 0);
}
