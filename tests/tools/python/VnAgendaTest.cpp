// The agendas that submission forms ask the farm's module for: frames,
// chunks and partitions of a range text, in ascending or binary order.
// No farm is needed.

#include <gtest/gtest.h>

#include "VnPythonFarm.h"

namespace {

// A case hands the text of a Python call to the vn module and compares the repr of the resulting
// names with an expected text, so their order and their being strings count as much as their
// values. SetUp readies the interpreter first, then makes a Python module and imports vn into it;
// names() needs those steps done in that order.
class VnAgendaTest : public ::testing::Test {
protected:
    void SetUp() override {
        VnPythonFarmTest::ensureInterpreter();
        context_ = PythonQt::self()->createUniqueModule();
        context_.evalScript(QStringLiteral("import vn\n"));
    }
    QString names(const QString& call) {
        return VnPythonFarmTest::repr(context_, "[w['name'] for w in " + call + "]");
    }
    // Made anew by SetUp for each test, so a variable such as agenda does not carry over to the
    // next one.
    PythonQtObjectPtr context_;
};

TEST_F(VnAgendaTest, RangesBecomeWorkItemsInAscendingOrBinaryOrder) {
    struct Case {
        const char* call;
        const char* names;
    };
    // Binary order rounds the middle down: for 1-10, after the two ends comes 5 from (1+10)/2,
    // then 3 and 7. Chunks follow the same rule by position, so of the ten chunks in 1-20 the
    // fifth, 9-10, comes third. Partitions round their size up: 10 frames in 3 parts give 4, 4 and
    // 2.
    const Case cases[] = {
        {"vn.genframes('1-5')", "['1', '2', '3', '4', '5']"},
        {"vn.genframes('5-1')", "['1', '2', '3', '4', '5']"},
        {"vn.genframes('3,1,2,2')", "['1', '2', '3']"},
        {"vn.genframes('1-10x3')", "['1', '4', '7', '10']"},
        {"vn.genframes('-2-1')", "['-2', '-1', '0', '1']"},
        {"vn.genframes('7')", "['7']"},
        {"vn.genframes('1-10', binarySort=False)",
         "['1', '2', '3', '4', '5', '6', '7', '8', '9', '10']"},
        // First, last, then the middles of ever smaller halves.
        {"vn.genframes('1-10', binarySort=True)",
         "['1', '10', '5', '3', '7', '2', '4', '6', '8', '9']"},
        {"vn.genframes('1-3', binarySort=True)", "['1', '2', '3']"},
        {"vn.genframes('1-4', binarySort=True)", "['1', '4', '2', '3']"},
        {"vn.genchunks(3, '1-10')", "['1-3', '4-6', '7-9', '10']"},
        {"vn.genchunks(1, '1-3')", "['1', '2', '3']"},
        {"vn.genchunks(20, '1-10')", "['1-10']"},
        {"vn.genchunks(2, '1-11x2')", "['1-3x2', '5-7x2', '9-11x2']"},
        {"vn.genchunks(2, '1-8', binarySort=True)", "['1-2', '7-8', '3-4', '5-6']"},
        {"vn.genchunks(2, '1-20', binarySort=True)",
         "['1-2', '19-20', '9-10', '5-6', '13-14', '3-4', '7-8', '11-12', '15-16', '17-18']"},
        {"vn.genpartitions(3, '1-10')", "['1-4', '5-8', '9-10']"},
        {"vn.genpartitions(1, '1-10')", "['1-10']"},
        {"vn.genpartitions(4, '1-8', binarySort=True)", "['1-2', '7-8', '3-4', '5-6']"},
        {"vn.genpartitions(20, '1-3')", "['1', '2', '3']"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(c.call), c.names) << c.call;
    }
}

TEST_F(VnAgendaTest, AnAgendaIsAPlainListOfWorkItemsThatSubmissionMayReverse) {
    VnPythonFarmTest::run(context_, "agenda = vn.genframes('1-3')\nagenda.reverse()\n");
    EXPECT_EQ(VnPythonFarmTest::repr(context_, "[w['name'] for w in agenda]"), "['3', '2', '1']");
    // The exact type name is compared, so a list subclass would not pass.
    EXPECT_EQ(VnPythonFarmTest::repr(context_, "type(agenda).__name__"), "'list'");
    EXPECT_EQ(VnPythonFarmTest::repr(context_, "type(agenda[0]).__name__"), "'Work'");
    EXPECT_EQ(VnPythonFarmTest::repr(context_, "vn.VN_TIME_EPOCH_OFFSET"), "946702800");
}

}  // namespace
