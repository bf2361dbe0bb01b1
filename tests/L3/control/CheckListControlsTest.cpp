// The two check-list editors: rows in key order, the delayed and the
// immediate write, "All" and "None", entries that are not flags.

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "ControlTestSupport.h"
#include "EventLoopHelpers.h"
#include "type/ValueTypes.h"
#include "ui/control/QVariantMapControl.h"
#include "ui/control/QVariantMapMapControl.h"
#include "ui/widget/inputs/TableWidget.h"

namespace {

using namespace ui::control;
using vntest::ControlTest;
using vntest::writes;

// Checks both editors by working their real check boxes and buttons and counting the writes that
// reach the setting. The fixture's make turns a control and a setting into an Editor, which gives
// access to the table by row; a spy created before it also catches writes made while the editor is
// being built. The two controls differ in timing: one gathers changes into a delayed write, so its
// tests wait, while the other writes during the click and is checked at once. Rows follow key
// order, so row numbers in the tests depend on the keys of the map.
struct Editor {
    EditorPair pair;
    ui::widget::TableWidget* input = nullptr;
    QTableWidget* table = nullptr;
    QToolButton* all = nullptr;
    QToolButton* none = nullptr;

    // Null when the row has no check box, which is how the tests recognise an entry that is not a
    // flag. qobject_cast passes a null cell widget through as null.
    QCheckBox* box(int row) const { return qobject_cast<QCheckBox*>(table->cellWidget(row, 0)); }
    QString name(int row) const {
        auto* label = qobject_cast<QLabel*>(table->cellWidget(row, 1));
        return label ? label->text() : QString();
    }
};

class CheckListTest : public ControlTest {
protected:
    // The buttons are found by their text inside the first widget of the pair, and the table comes
    // from the second. The checks are expectations because googletest's fatal assertions cannot be
    // used in a function that returns a value.
    Editor make(IControl& kind, const std::shared_ptr<config::IConfig>& s) {
        Editor e;
        e.pair = build(kind, s);
        e.input = qobject_cast<ui::widget::TableWidget*>(e.pair.second);
        EXPECT_NE(e.input, nullptr);
        e.table = e.input->tableWidget();
        for (QToolButton* b : e.pair.first->findChildren<QToolButton*>()) {
            if (b->text() == "All")
                e.all = b;
            if (b->text() == "None")
                e.none = b;
        }
        EXPECT_NE(e.all, nullptr);
        EXPECT_NE(e.none, nullptr);
        return e;
    }
    /// Waits (bounded) until the setting was written `count` times.
    static bool waitForWrites(QSignalSpy& spy, int count, int ms = 3000) {
        // Returns as soon as the count is reached, so it cannot notice a surplus write. Tests that
        // need an exact number wait a little longer and compare the count again.
        QElapsedTimer clock;
        clock.start();
        while (spy.count() < count && clock.elapsed() < ms) {
            QTest::qWait(20);
        }
        return spy.count() >= count;
    }
    QVariantMapControl checks;
    QVariantMapMapControl mapMaps;
};

TEST_F(CheckListTest, RowsFollowKeyOrderUpperCaseFirstAndOtherEntriesLeaveEmptyRows) {
    // The keys are given out of order on purpose. QMap sorts them by character code, so "B" (66)
    // comes before "a" (97), "b" (98) and "t" (116), and the text entry lands in row 3.
    auto s = setting("M", QVariantMap{{"b", false}, {"a", true}, {"B", true}, {"t", "text"}});
    auto spy = writes(s);
    Editor e = make(checks, s);
    ASSERT_EQ(e.table->rowCount(), 4);
    EXPECT_EQ(e.name(0), "B");
    EXPECT_EQ(e.name(1), "a");
    EXPECT_EQ(e.name(2), "b");
    EXPECT_TRUE(e.box(0)->isChecked());
    EXPECT_TRUE(e.box(1)->isChecked());
    EXPECT_FALSE(e.box(2)->isChecked());
    EXPECT_EQ(e.box(3), nullptr) << "a text entry gets no controls";
    EXPECT_EQ(e.table->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The spy was there before the editor, so this shows that filling the table does not count as
    // a change by the user.
    EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(e.pair.first->maximumHeight(), 350);
    EXPECT_EQ(e.pair.first->minimumHeight(), 100);
    EXPECT_EQ(checks.labelAlignment(), Qt::AlignTop);
}

TEST_F(CheckListTest, ThreeQuickTogglesGiveOneDelayedWriteWithTheLastStates) {
    auto s = setting("M", QVariantMap{{"b", false}, {"a", true}});
    auto spy = writes(s);
    Editor e = make(checks, s);
    // Row 1 is "b", which starts unchecked: three clicks take it to true, false and true. The
    // single write must carry the last state.
    e.box(1)->click();
    e.box(1)->click();
    e.box(1)->click();
    EXPECT_EQ(spy->count(), 0);
    ASSERT_TRUE(waitForWrites(*spy, 1));
    // Leaves time for a second delayed write to appear, so the count of 1 below means the clicks
    // were really merged.
    QTest::qWait(300);
    EXPECT_EQ(spy->count(), 1);
    const QVariantMap expected{{"a", true}, {"b", true}};
    EXPECT_EQ(s->value().toMap(), expected);
    EXPECT_EQ(stored(s).toMap(), expected);
}

TEST_F(CheckListTest, AllAndNoneWriteOnceAndKeepEntriesThatAreNotFlags) {
    // A map whose texts have no rows: the buttons change only the flags.
    auto s = setting("M", QVariantMap{{"a", false}, {"b", true}, {"address", "10.0.0.1"}});
    auto spy = writes(s);
    Editor e = make(checks, s);
    QTest::mouseClick(e.all, Qt::LeftButton);
    ASSERT_TRUE(waitForWrites(*spy, 1));
    // The address has no check box and still has to survive the write; a map rebuilt from the
    // boxes alone would lose it.
    EXPECT_EQ(s->value().toMap(), (QVariantMap{{"a", true}, {"b", true}, {"address", "10.0.0.1"}}));
    QTest::mouseClick(e.none, Qt::LeftButton);
    // The spy's count is cumulative, so 2 means one further write for this button.
    ASSERT_TRUE(waitForWrites(*spy, 2));
    EXPECT_EQ(s->value().toMap(),
              (QVariantMap{{"a", false}, {"b", false}, {"address", "10.0.0.1"}}));

    auto empty = setting("E", QVariantMap());
    auto emptySpy = writes(empty);
    Editor n = make(checks, empty);
    EXPECT_EQ(n.table->rowCount(), 0);
    // With no flags to change, the button still causes one write here, of an empty map. The
    // map-of-maps editor behaves differently and writes nothing when no box changes.
    QTest::mouseClick(n.all, Qt::LeftButton);
    ASSERT_TRUE(waitForWrites(*emptySpy, 1));
    EXPECT_TRUE(empty->value().toMap().isEmpty());
}

TEST_F(CheckListTest, APendingWriteCanBeCarriedOutAtOnce) {
    auto s = setting("M", QVariantMap{{"a", false}});
    auto spy = writes(s);
    Editor e = make(checks, s);
    e.box(0)->click();
    ASSERT_TRUE(e.input->syncPending());
    // Carries out the waiting write inside the call, so the count is checked without running the
    // event loop.
    e.input->flushSync();
    EXPECT_EQ(spy->count(), 1);
    EXPECT_FALSE(e.input->syncPending());
    EXPECT_EQ(s->value().toMap(), (QVariantMap{{"a", true}}));
    // Shows that the flush also cancelled the delayed write; otherwise a second one would arrive
    // in this time.
    QTest::qWait(300);
    EXPECT_EQ(spy->count(), 1);
}

TEST_F(CheckListTest, RefreshShowsTheResetValueAndLaterTogglesWriteAgain) {
    auto s = setting("M", QVariantMap{{"a", true}});
    auto spy = writes(s);
    Editor e = make(checks, s);
    s->setValue(QVariantMap{{"x", false}, {"y", true}}, true);
    // Rebuilds the rows from the setting's new value. Neither this nor the setValue before it may
    // reach the spy, which is checked after a wait longer than the delay.
    checks.updateWidget(e.input, s);
    ASSERT_EQ(e.table->rowCount(), 2);
    EXPECT_EQ(e.name(0), "x");
    EXPECT_TRUE(e.box(1)->isChecked());
    // Signals left blocked after a refresh would swallow the next toggle, and the editor would
    // silently stop saving.
    EXPECT_FALSE(e.input->signalsBlocked());
    QTest::qWait(300);
    EXPECT_EQ(spy->count(), 0);
    e.box(0)->click();
    ASSERT_TRUE(waitForWrites(*spy, 1));
    EXPECT_EQ(s->value().toMap(), (QVariantMap{{"x", true}, {"y", true}}));
}

TEST_F(CheckListTest, MapOfMapsEditorWritesAtOncePerChangedBox) {
    auto s = setting("MM", QVariantMap{{"a", false}, {"b", false}, {"c", false}});
    auto spy = writes(s);
    Editor e = make(mapMaps, s);
    EXPECT_EQ(e.pair.first->maximumSize(), QSize(600, 200));
    EXPECT_EQ(e.input->maximumSize(), QSize(600, 150));
    EXPECT_EQ(e.table->maximumSize(), QSize(600, 120));
    QTest::mouseClick(e.all, Qt::LeftButton);
    // Three boxes go from false to true, which gives three writes, already made when the click
    // returns.
    ASSERT_EQ(spy->count(), 3);
    EXPECT_EQ(s->value().toMap(), (QVariantMap{{"a", true}, {"b", true}, {"c", true}}));
    QTest::mouseClick(e.all, Qt::LeftButton);
    EXPECT_EQ(spy->count(), 3) << "nothing changed, nothing written";
    // One box changes, so the count goes from 3 to 4, and "b" alone is switched off again.
    e.box(1)->click();
    EXPECT_EQ(spy->count(), 4);
    EXPECT_EQ(stored(s).toMap(), (QVariantMap{{"a", true}, {"b", false}, {"c", true}}));
}

TEST_F(CheckListTest, MapOfMapsWithOnlyMapsShowsEmptyRowsAndWritesNothing) {
    QVariantMapMap value;
    value.insert("one", QVariantMap{{"x", 1}});
    value.insert("two", QVariantMap{{"y", true}});
    auto s = setting("MM", QVariant::fromValue(value));
    auto spy = writes(s);
    Editor e = make(mapMaps, s);
    // Both entries keep a row although neither holds a flag. Without boxes the two buttons have
    // nothing to toggle, so the count stays at zero.
    EXPECT_EQ(e.table->rowCount(), 2);
    EXPECT_EQ(e.box(0), nullptr);
    EXPECT_EQ(e.box(1), nullptr);
    QTest::mouseClick(e.all, Qt::LeftButton);
    QTest::mouseClick(e.none, Qt::LeftButton);
    EXPECT_EQ(spy->count(), 0);

    // The same editor then receives a map with a flag, and the refresh has to create the missing
    // check box. "k" starts true, so one click stores false in a single write.
    s->setValue(QVariantMap{{"k", true}}, true);
    mapMaps.updateWidget(e.input, s);
    ASSERT_NE(e.box(0), nullptr);
    e.box(0)->click();
    EXPECT_EQ(spy->count(), 1);
    EXPECT_EQ(s->value().toMap(), (QVariantMap{{"k", false}}));
}

}  // namespace
