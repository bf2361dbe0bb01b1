// The field filter proxies of flat lists.
#include <gtest/gtest.h>

#include <QDateTime>

#include "FilterTestSupport.h"
#include "ModelTestSupport.h"
#include "QtPrinters.h"
#include "exception/AssertionFailureError.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "model/JobFieldFilterProxyModel.h"
#include "model/VornItemModel.h"
#include "model/VornItemSortFilterProxyModel.h"
#include "model/WorkerFieldFilterProxyModel.h"

using namespace modeltest;

namespace {

// A flat list of rows given as column values (column 0 the id).
struct FlatList {
    // Each row goes into a map under its column 0 value, so ids must differ: a second row with the
    // same id would replace the first. The row {1, "a"} becomes key 1 with the cells 0 = 1 and 1 =
    // "a".
    explicit FlatList(const QStringList& titles, const QList<QVariantList>& rows) : model(titles) {
        QMap<QVariant, type::VornItemData> map;
        for (const QVariantList& values : rows) {
            type::VornItemData row;
            for (int column = 0; column < values.size(); ++column) {
                row.values.insert(column, values.at(column));
            }
            map.insert(values.value(0), row);
        }
        // All rows arrive in a single update, and the checker is already watching, because members
        // are set up before the constructor body runs.
        model.update(type::UpdateDetail(map));
    }
    model::VornItemModel model;
    // Must stay declared after the model: it is built from the model's address and has to be
    // destroyed before it.
    std::unique_ptr<QAbstractItemModelTester> checker = tester(&model);
};

// Joins the display texts of one column in the proxy's current row order, so a single comparison
// covers both which rows show and how they are sorted. With no rows the result is empty.
QString column(const QAbstractItemModel& proxy, int column) {
    QStringList texts;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        texts.append(proxy.index(row, column).data().toString());
    }
    return texts.join(' ');
}

TEST(FieldFilterProxy, RowTests) {
    useMemoryFilterSettings();
    FlatList list({"Id", "Name", "Status", "User"}, {{1, "a", "running", "ann"},
                                                     {2, "b", "Running", "bob"},
                                                     {3, "c", "pending", "ann"},
                                                     {4, QVariant(), "failed", "bob"}});
    model::CustomFieldFilterProxyModel proxy({0, 1, 2, 3});
    proxy.setSourceModel(&list.model);
    auto checker = tester(&proxy);
    // The status match is case-sensitive: row 2 holds "Running" and drops out.
    proxy.setStatuses(2, {"running", "pending"});
    EXPECT_EQ(column(proxy, 0), "1 3 4");  // a row without column 1 always shows
    // The list has no column 7, and the empty status list lifts the earlier restriction, so row 2
    // returns.
    proxy.setStatuses(7, {});
    EXPECT_EQ(column(proxy, 0), "1 2 3 4");
    // Rows 1 and 3 hold "ann". Row 4 holds "bob" and shows only because its name is missing.
    proxy.forceExcludeNotMatchedOnColumn(3, "ann");
    EXPECT_EQ(column(proxy, 0), "1 3 4");
    // Column -1 switches the forced match off again, so that the text filter below is tested
    // alone.
    proxy.forceExcludeNotMatchedOnColumn(-1, QVariant());
    // Both terms must hold. Row 2 belongs to bob and its "Running" contains "run" regardless of
    // case; row 4 has no "run" but lacks a name.
    proxy.setFilterRegExp("user:==bob,run");
    EXPECT_EQ(column(proxy, 0), "2 4");
    proxy.setFilterRegExp("status:==(");  // not a valid expression: nothing, no error
    EXPECT_EQ(column(proxy, 0), "4");
}

TEST(FieldFilterProxy, SortingRules) {
    struct Case {
        const char* name;
        int rules;  // bits: 1 positional at 2, 2 dotted, 4 numerical
        QVariantList values;
        // The expected texts of column 2 after sorting; when empty, the ids are compared instead.
        const char* ascending;
    };
    const QDateTime may(QDate(2021, 5, 3), QTime(23, 0));
    // Dotted parts compare as numbers, so 2.9 precedes 2.10. In the positional case the second
    // numbers put 3 before 10, where the first would put 2 before 10. The numerical rule alone
    // sorts c3 before b9, since 3 is less than 9; with the dotted rule also set, b10 precedes b9,
    // which is text order.
    const Case cases[] = {
        {"dotted", 2, {"2.10", "2.9", "10.1", "9.12"}, "2.9 2.10 9.12 10.1"},
        {"numerical", 4, {"10", "9.5", "9"}, "9 9.5 10"},
        {"positional", 1, {"shot_2_v10", "shot_10_v3"}, "shot_10_v3 shot_2_v10"},
        {"dotted wins over numerical", 6, {"b9", "b10"}, "b10 b9"},
        {"numbers inside texts", 4, {"b9", "c3"}, "c3 b9"},
        {"date-times without a rule", 0, {may.addDays(1), may, may.addDays(-1)}, ""},
    };
    for (const Case& c : cases) {
        QList<QVariantList> rows;
        for (int i = 0; i < c.values.size(); ++i) {
            // The id is the value's index in the case, which is what the date-time check reads
            // back.
            rows.append({i, "row", c.values.at(i)});
        }
        // A new list and proxy for each case, so no sorting rule carries over.
        FlatList list({"Id", "Name", "Value"}, rows);
        model::CustomFieldFilterProxyModel proxy({0});
        proxy.setSourceModel(&list.model);
        // The bits are tested independently: 6 sets both the dotted and the numerical rule.
        if (c.rules & 1) {
            proxy.setPositionalNumericalSorting(2, 2);
        }
        if (c.rules & 2) {
            proxy.setDotNumericalSorting(2);
        }
        if (c.rules & 4) {
            proxy.setNumericalSorting(2);
        }
        proxy.sort(2);
        // The dates were given latest first, so ascending order reverses the ids to 2 1 0.
        if (QString(c.ascending).isEmpty()) {
            EXPECT_EQ(column(proxy, 0), "2 1 0") << c.name;
        } else {
            EXPECT_EQ(column(proxy, 2), c.ascending) << c.name;
        }
    }
}

TEST(FieldFilterProxy, MasksOfTheJobAndWorkerSearches) {
    useMemoryFilterSettings();
    FlatList workers({"Name", "State"}, {{"w1", "idle"}, {"w2", "running"}, {"w3", "offline"}});
    model::WorkerFieldFilterProxyModel workerProxy({0, 1});
    workerProxy.setSourceModel(&workers.model);
    auto workerChecker = tester(&workerProxy);
    // Once one state is stored, other known states are hidden: w2 is running and drops out.
    workerProxy.storeState("idle", true);
    EXPECT_EQ(column(workerProxy, 0), "w1 w3");  // an unknown state passes
    EXPECT_THROW(workerProxy.storeState("nap", true), exception::AssertionFailureError);

    FlatList jobs({"Id", "Name", "Status"},
                  {{1, "a", "running"}, {2, "b", "failed"}, {3, "c", "warning"}});
    model::JobFieldFilterProxyModel jobProxy({0, 1, 2});
    jobProxy.setSourceModel(&jobs.model);
    auto jobChecker = tester(&jobProxy);
    // With no status stored, the mask hides nothing.
    EXPECT_EQ(column(jobProxy, 0), "1 2 3");
    jobProxy.storeStatus("failed", true);
    EXPECT_EQ(column(jobProxy, 0), "2 3");  // warning shares the bit of failed
    // Text and mask apply together: row 2 passes the mask, but none of its cells 2, b and failed
    // contains a "c".
    jobProxy.setFilterRegExp("c");
    EXPECT_EQ(column(jobProxy, 0), "3");
}

TEST(FieldFilterProxy, TheTwinSearchesEveryColumn) {
    useMemoryFilterSettings();
    FlatList list({"Id", "Name", "Host"}, {{1, "a", "alpha"}, {2, "b", "beta"}});
    // Unlike the proxies above, this one is given no filter columns, yet "beta" is found in the
    // last column.
    model::VornItemSortFilterProxyModel proxy;
    proxy.setSourceModel(&list.model);
    auto checker = tester(&proxy);
    proxy.setFilterRegExp("beta");
    EXPECT_EQ(column(proxy, 0), "2");
    // The term names the column by its title in small letters, and ":=" is content with a part:
    // "alp" lies within "alpha".
    proxy.setFilterRegExp("host:=alp");
    EXPECT_EQ(column(proxy, 0), "1");
}

}  // namespace
