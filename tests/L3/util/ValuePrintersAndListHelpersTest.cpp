// Value printers, the average run time and the instance id texts.
#include <gtest/gtest.h>

#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include "ui/util/ListHelpers.h"
#include "ui/util/ValuePrinters.h"

namespace {

using ui::util::variantToString;

// A value of another type is not converted: the number printer gives nothing for the text "5",
// although it reads as a number.
TEST(ValuePrinters, EachPrinterTakesOnlyItsOwnType) {
    ui::util::IntValuePrinter ints;
    ui::util::StringValuePrinter strings;
    ui::util::MapValuePrinter maps;
    EXPECT_EQ(ints.toString_(5), QStringLiteral("5"));
    // A null and an empty QString compare equal, so this checks for no text and does not tell the
    // two apart.
    EXPECT_EQ(ints.toString_(QStringLiteral("5")), QString());
    EXPECT_EQ(strings.toString_(QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(strings.toString_(5), QString());
    EXPECT_EQ(maps.toString_(QVariantMap()), QStringLiteral("{}"));
    // Unlike the other two, the map printer answers a wrong type with the text of an empty map.
    EXPECT_EQ(maps.toString_(5), QStringLiteral("{}"));
}

TEST(ValuePrinters, MapsPrintInKeyOrderWithNestedMapsInBraces) {
    QVariantMap inner{{"z", 2}, {"y", QStringLiteral("t")}};
    // QVariantMap keeps its keys sorted, so "b" entered first still prints after "a", and the
    // inner "y" before "z".
    QVariantMap outer{{"b", QStringLiteral("x")}, {"a", 1}, {"c", inner}, {"d", 1.5}};
    EXPECT_EQ(variantToString(outer), QStringLiteral("{a:1, b:x, c:{y:t, z:2}, d:1.5}"));
    EXPECT_EQ(variantToString(QVariantMap{{"a", 1}, {"b", QStringLiteral("x")}}),
              QStringLiteral("{a:1, b:x}"));
    EXPECT_EQ(variantToString(QVariant()), QString());
}

// The farm's job record holds lists, floating-point and long numbers and
// truth values too: each shows (none printed empty with a warning, which
// filled the log at every selection).
TEST(ValuePrinters, EveryValueOfAJobRecordShows) {
    // Covers what a narrower printer would lose: a list inside a list, 4294967296, which needs
    // more than 32 bits, and a truth value inside a map inside a list. 3.0 prints as "3", without
    // a fraction. A null text is the one value that prints as nothing.
    const struct {
        QVariant value;
        QString text;
    } cases[] = {
        {QVariantList{QStringLiteral("a"), 2, QVariantList{}}, "[a, 2, []]"},
        {QStringList{"x", "y"}, "[x, y]"},
        {QVariantList{}, "[]"},
        {2.5, "2.5"},
        {3.0, "3"},
        {QVariant(qlonglong(4294967296LL)), "4294967296"},
        {QVariant(7u), "7"},
        {true, "true"},
        {QVariantList{QVariantMap{{"k", false}}}, "[{k:false}]"},
        {QVariant(QVariant::String), ""},
    };
    for (const auto& c : cases) {
        // The type's name tells which entry failed, as the entries have no titles.
        EXPECT_EQ(variantToString(c.value), c.text) << c.value.typeName();
    }
}

// The extra half second shows whether milliseconds count: "10" runs for 10.5 seconds.
type::VornWork workItem(const QString& status, int seconds) {
    type::VornWork w;
    w.status = status;
    w.timeStart = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    w.timeComplete = w.timeStart.addMSecs(seconds * 1000 + 500);
    return w;
}

TEST(ComputeAverageTime, DividesTheCompleteItemsTimeByTheTallysCount) {
    type::VornStatusTally tally;
    QVector<type::VornWork> items{workItem("complete", 10), workItem("running", 100),
                                  workItem("complete", 20)};
    tally.complete = 2;
    // (10.5 + 20.5) / 2 = 15.5. Cut to whole seconds it would be 15, and with the running item far
    // more.
    EXPECT_DOUBLE_EQ(ui::util::computeAverageTime(items, tally), 15.5);
    // The tally's count divides, even when fewer complete items are held.
    tally.complete = 4;
    EXPECT_DOUBLE_EQ(ui::util::computeAverageTime(items, tally), 7.75);
    tally.complete = 0;
    EXPECT_DOUBLE_EQ(ui::util::computeAverageTime(items, tally), 0.0);
    tally.complete = 2;
    QVector<type::VornWork> none{workItem("failed", 10), workItem("running", 3)};
    // The tally claims two complete items but none is held, so the sum is 0 and so is the average.
    EXPECT_DOUBLE_EQ(ui::util::computeAverageTime(none, tally), 0.0);
    type::VornSubJob sub;
    sub.status = QStringLiteral("complete");
    sub.timeStart = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    sub.timeComplete = QDateTime::fromSecsSinceEpoch(30, Qt::UTC);
    tally.complete = 1;
    // The same function takes instances as well as frames: 30 / 1 = 30.
    EXPECT_DOUBLE_EQ(ui::util::computeAverageTime(QVector<type::VornSubJob>{sub}, tally), 30.0);
}

TEST(GetIdsFromIndices, JobAndInstanceOfEachIndexRepeatsKept) {
    QStandardItemModel model(3, 2);
    for (int r = 0; r < 3; ++r) {
        model.setData(model.index(r, 0), 100 + r);
        model.setData(model.index(r, 1), r);
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // Turns the rows round, so proxy row 0 is source row 2. Looking a proxy row up in the source
    // without mapping it would give 100 where 102 is expected.
    proxy.sort(0, Qt::DescendingOrder);
    // The first and the last pick lie in the same row but in different columns. Both must give
    // "102:2", so the picked column does not matter and the row is listed twice.
    const QList<QModelIndex> picks{proxy.index(0, 0), proxy.index(2, 1), proxy.index(0, 1)};
    EXPECT_EQ(ui::util::getIdsFromIndices<model::InstanceItem>(&proxy, picks),
              (QStringList{"102:2", "100:0", "102:2"}));
    EXPECT_EQ(ui::util::getIdsFromIndices<model::RunningInstanceItem>(&proxy, {proxy.index(1, 0)}),
              QStringList{"101:1"});
    // The picks are valid here, so the empty result comes from the missing model alone.
    EXPECT_TRUE(ui::util::getIdsFromIndices<model::InstanceItem>(nullptr, picks).isEmpty());
}

}  // namespace
