// The filter and sort proxy over the grouping tree.
#include <gtest/gtest.h>

#include <QTreeView>

#include "FilterTestSupport.h"
#include "GroupingTestSupport.h"
#include "QtPrinters.h"
#include "exception/AssertionFailureError.h"
#include "model/CustomTreeFieldFilterProxyModel.h"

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
    chain.filter("run");
    // Rows under a level whose key holds the text stay; other level rows stay, empty.
    EXPECT_EQ(chain.shown(), "ann (1){1} bob (1) me (2){3}");
    chain.filter("bo");
    EXPECT_EQ(chain.shown(), "ann (1) bob (1){2} me (2)");
    // Statuses are compared exactly; level rows stay visible.
    chain.filter("");
    chain.proxy.setStatuses(kStatus, {"running", "pending"});
    EXPECT_EQ(chain.shown(), "ann (1){1} bob (1){2} me (2)");
    chain.proxy.setStatuses(7, {});  // an empty list filters nothing
    EXPECT_EQ(chain.shown(), "ann (1){1} bob (1){2} me (2){3 4}");
    chain.proxy.forceExcludeNotMatchedOnColumn(kUser, "me");
    EXPECT_EQ(chain.shown(), "ann (1) bob (1) me (2){3 4}");
    chain.proxy.forceExcludeNotMatchedOnColumn(-1, QString());
    EXPECT_EQ(chain.shown(), "ann (1){1} bob (1){2} me (2){3 4}");
}

TEST(TreeFilterProxy, ChangedValuesRefilterAndResort) {
    ProxyChain chain;
    chain.reload(someJobs());
    chain.group({kUser});
    chain.proxy.sort(kPriority, Qt::DescendingOrder);
    EXPECT_EQ(chain.shown(), "ann (1){1} bob (1){2} me (2){4 3}");
    chain.filter("status:=run");
    EXPECT_EQ(chain.shown(), "ann (1){1} bob (1) me (2){3}");
    // A job that stops matching leaves; one that starts matching comes in.
    JobFields render{1, "render", "failed", 50, "/", "ann"};
    JobFields sim{4, "sim", "running", 70, "/", "me"};
    chain.push(jobs({render, sim}));
    EXPECT_EQ(chain.shown(), "ann (1) bob (1) me (2){4 3}");
    // A priority change re-sorts.
    JobFields comp{3, "comp", "Running", 90, "/", "me"};
    chain.push(jobs({comp}));
    EXPECT_EQ(chain.shown(), "ann (1) bob (1) me (2){3 4}");
    // A job that changes level moves with its filter state.
    JobFields moved{3, "comp", "Running", 90, "/", "bob"};
    chain.push(jobs({moved}));
    EXPECT_EQ(chain.shown(), "ann (1) bob (2){3} me (1){4}");
    chain.remove({3});
    EXPECT_EQ(chain.shown(), "ann (1) bob (1) me (1){4}");
}

TEST(TreeFilterProxy, SortingRules) {
    struct Case {
        const char* name;
        int rule;  // 0 none, 1 positional at 2, 2 dotted, 3 numerical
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
    EXPECT_EQ(chain.shown(),
              "ann (1){running (1)} bob (1){pending (1)} me (2){failed (1){4} Running (1){3}}");
}

}  // namespace
