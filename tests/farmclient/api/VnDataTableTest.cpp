/*
 * Exercises a table of text cells addressed by a row and a column label: setting, summing, listing
 * labels, packing and copying. The three-argument data() writes a cell and the two-argument one
 * reads it, while rowlabels() and collabels() report which labels those writes have introduced.
 * Each test builds its own table, so none relies on another having run. Packing is checked both by
 * round trips and against bytes assembled by hand.
 */
#include <gtest/gtest.h>

#include "../model/ModelTestUtil.h"
#include "api/VnDataTable.h"
#include "core/VnMessage.h"

TEST(VnDataTable, SettingACellAddsEachLabelOnceAndReplacesInPlace) {
    VnDataTable t;
    t.data("render", "pending", "3");
    t.data("render", "running", "1");
    t.data("comp", "pending", "7");
    t.data("render", "pending", "4");

    EXPECT_EQ(t.data("render", "pending").str(), "4");
    EXPECT_EQ(t.data("comp", "pending").str(), "7");
    VnStringList rows;
    VnStringList cols;
    t.rowlabels(rows);
    t.collabels(cols);
    EXPECT_EQ(rows.length(), 2);
    EXPECT_EQ(cols.length(), 2);
    EXPECT_NE(rows.find("render"), -1);
    EXPECT_NE(rows.find("comp"), -1);
    EXPECT_NE(cols.find("running"), -1);
}

TEST(VnDataTable, AddSumsIntoTheCellFromZero) {
    VnDataTable t(4, 4);
    t.add("a", "b", 5);
    t.add("a", "b", 5);
    EXPECT_EQ(t.data("a", "b").str(), "10");
    VnStringList rows;
    t.rowlabels(rows);
    EXPECT_EQ(rows.length(), 1);

    // The sum stays in range whatever number a peer left in the cell.
    t.data("a", "c", "2147483647");
    // 2147483647 is the largest signed 32-bit value, so adding 10 has to stop there instead of
    // wrapping to a negative number.
    t.add("a", "c", 10);
    EXPECT_EQ(t.data("a", "c").str(), "2147483647");
}

TEST(VnDataTable, MissingCellIsEmptyAndAddsNoLabel) {
    VnDataTable t;
    EXPECT_EQ(t.data("x", "y").length(), 0);
    VnStringList rows;
    VnStringList cols;
    t.rowlabels(rows);
    t.collabels(cols);
    EXPECT_EQ(rows.length(), 0);
    EXPECT_EQ(cols.length(), 0);
}

TEST(VnDataTable, LabelListsAppendToTheCallersList) {
    VnDataTable t;
    t.data("r", "c", "1");
    VnStringList rows;
    rows.push(new VnString("kept"));
    t.rowlabels(rows);
    ASSERT_EQ(rows.length(), 2);
    EXPECT_EQ(rows.get(0)->str(), "kept");
}

TEST(VnDataTable, ColonInLabelsSharesOneCell) {
    VnDataTable t;
    t.data("a:b", "c", "1");
    // Joined with a colon, both label pairs read a:b:c, so the second pair finds the value stored
    // through the first.
    EXPECT_EQ(t.data("a", "b:c").str(), "1");
}

TEST(VnDataTable, RoundTripsInBothFormsAndCopies) {
    VnDataTable t;
    t.title("Queue");
    t.data("render", "pending", "3");
    t.data("comp", "running", "2");

    const std::string bytes = model_test::packed(t);
    VnDataTable b;
    ASSERT_TRUE(model_test::unpacks(b, bytes));
    VnDataTable x;
    ASSERT_TRUE(model_test::xmlRoundTrip(t, x));
    VnDataTable c(t);
    // b came through the binary form, x through XML and c from the copy constructor; all three
    // must hold the same cells and labels.
    for (VnDataTable* r : {&b, &x, &c}) {
        EXPECT_EQ(r->title().str(), "Queue");
        EXPECT_EQ(r->data("render", "pending").str(), "3");
        EXPECT_EQ(r->data("comp", "running").str(), "2");
        VnStringList rows;
        r->rowlabels(rows);
        EXPECT_EQ(rows.length(), 2);
    }
    EXPECT_EQ(model_test::xmlElementOrder(t), "col_labels,row_labels,data,title");
}

TEST(VnDataTable, WireFieldsAreColumnsRowsDataTitle) {
    VnDataTable t;
    t.title("T");
    model_test::Bytes emptyHash;
    // An empty hash still packs field 1 with the value 0, so the three hashes appear in the stream
    // even for a table without cells.
    emptyHash.i32(1, 0);
    model_test::Bytes expected;
    expected.header().obj(1, 56, emptyHash).obj(3, 56, emptyHash).obj(4, 56, emptyHash).s(7, "T");
    EXPECT_EQ(model_test::packed(t), expected.str());
}

TEST(VnDataTable, RegistryCreatesTablesAndTableLists) {
    std::unique_ptr<VnPack> t(VnMessage::mapobj(38));
    std::unique_ptr<VnPack> l(VnMessage::mapobj(39));
    ASSERT_NE(dynamic_cast<VnDataTable*>(t.get()), nullptr);
    ASSERT_NE(dynamic_cast<VnDataTableList*>(l.get()), nullptr);
    EXPECT_EQ(l->typeXML().str(), "data_table_list");
}
