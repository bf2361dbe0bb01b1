// The advanced filter panel inside the list docks, offscreen: created with
// the dock, bound to its item model (again after a reset), shown and hidden
// from the button and the search line's right click, its text applied as
// the dock's filter, a hand edit of the search line emptying it.
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "ListDockTestSupport.h"
#include "farm/JobColumns.h"
#include "type/VornJob.h"
#include "ui/widget/lists/AdvancedFilterWidget.h"
#include "ui/widget/lists/DynamicSearchFieldWidget.h"
#include "ui/widget/lists/IntTypeWidget.h"

using ui::widget::AdvancedFilterWidget;
using ui::widget::CustomModelViewDock;
using vntest::spinUntil;

namespace {

// Ten jobs, priorities 51 to 60.
CustomModelViewDock::Rows jobRows() {
    // The values are chosen so that each filter below has a countable result: names run from "job
    // 01" to "job 10" and the priority is 50 plus the id. "job 0" matches nine rows, "job 01" and
    // "job 1" one each (jobs 1 and 10), and priorities 53 to 55 are jobs 3, 4 and 5.
    CustomModelViewDock::Rows rows;
    for (int id = 1; id <= 10; ++id) {
        auto job = std::make_shared<type::VornJob>();
        job->id = id;
        job->status = id % 2 ? QStringLiteral("running") : QStringLiteral("failed");
        job->name = QStringLiteral("job %1").arg(id, 2, 10, QLatin1Char('0'));
        job->priority = 50 + id;
        type::VornItemData row;
        row.element = job;
        // The position in this list is the column number under which each value is stored below,
        // so it has to follow the order of the job columns: the priority is column 4.
        const QVariantList values{id,   "10%",       job->status, job->name, job->priority, "ann",
                                  "--", QDateTime(), "--",        "--",      "--",          "0/1"};
        for (int c = 0; c < values.size(); ++c)
            row.values.insert(c, values.at(c));
        rows.insert(id, row);
    }
    return rows;
}

// Compares as text, not as numbers, so "10" comes before "9" in an expected list.
QStringList sorted(QStringList texts) {
    texts.sort();
    return texts;
}

// Holds one job dock filled from jobRows, with no farm behind it. Each test starts once the first
// load has finished and the panel has been fetched from the dock.
class AdvancedFilterDock : public ::testing::Test {
protected:
    void SetUp() override {
        vntest::installMemoryDockStore();
        vntest::installTestLevels();
        // The switch is static and outlives the dock, so TearDown turns it on again for the tests
        // that follow.
        CustomModelViewDock::setPollEnabled(false);
        dock_ = std::make_unique<CustomModelViewDock>();
        dock_->init(QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns().titles(),
                    jobRows, CustomModelViewDock::BackgroundFunction());
        testers_ = std::make_unique<vntest::DockModelTesters>(*dock_);
        // The rows arrive through the event loop; without this wait a test could count leaves in a
        // list that is still empty.
        ASSERT_TRUE(spinUntil([&] { return !dock_->reloading(); }));
        panel_ = dock_->advancedFilter();
        ASSERT_NE(panel_, nullptr);
    }
    void TearDown() override {
        // The testers were built on the dock's models, so they go before the dock does.
        testers_.reset();
        dock_.reset();
        CustomModelViewDock::setPollEnabled(true);
    }
    QLineEdit* search() const { return dock_->findChild<QLineEdit*>(QStringLiteral("searchText")); }
    QComboBox* addCombo() const {
        return panel_->findChild<QComboBox*>(QStringLiteral("addFieldCombo"));
    }
    QStringList comboTexts() const {
        QStringList out;
        for (int i = 0; i < addCombo()->count(); ++i)
            out << addCombo()->itemText(i);
        return out;
    }
    std::unique_ptr<CustomModelViewDock> dock_;
    std::unique_ptr<vntest::DockModelTesters> testers_;
    // Borrowed from the dock and not deleted here; it is fetched after init() in SetUp.
    AdvancedFilterWidget* panel_ = nullptr;
};

TEST_F(AdvancedFilterDock, ThePanelIsMadeHiddenWithoutParentAndOffersTheListsColumns) {
    EXPECT_EQ(panel_->parent(), nullptr);
    EXPECT_FALSE(panel_->isVisible());
    EXPECT_EQ(comboTexts(), (QStringList{"Add...", "ID", "Status", "Name", "Priority", "User",
                                         "Submitted", "Started", "Average", "Complete"}));
    auto* button = dock_->findChild<QToolButton*>(QStringLiteral("advancedSearchButton"));
    // The button is expected to be a square, two pixels lower than the search line's preferred
    // height.
    const int side = search()->sizeHint().height() - 2;
    EXPECT_EQ(button->size(), QSize(side, side));

    // The button and the search line's right click show and hide it.
    button->released();
    EXPECT_TRUE(panel_->isVisible());
    button->released();
    EXPECT_FALSE(panel_->isVisible());
    // Emitting the signal directly stands in for the right click, so no real context menu event is
    // needed.
    search()->customContextMenuRequested(QPoint(2, 2));
    EXPECT_TRUE(panel_->isVisible());
    search()->customContextMenuRequested(QPoint(2, 2));
    EXPECT_FALSE(panel_->isVisible());
}

TEST_F(AdvancedFilterDock, ThePanelsTextFiltersTheListAndAHandEditEmptiesThePanel) {
    // Choosing an entry adds a field for that column. Its range starts with both ends at 51, the
    // lowest priority in jobRows, and is written to the search line at once.
    addCombo()->setCurrentText(QStringLiteral("Priority"));
    ASSERT_EQ(panel_->fields().size(), 1);
    EXPECT_EQ(search()->text(), QStringLiteral("priority:>=51,priority:<=51"));
    auto* number =
        qobject_cast<ui::widget::fieldtype::IntTypeWidget*>(panel_->fields().first()->fieldType());
    ASSERT_NE(number, nullptr);
    number->fromSpin()->setValue(53);
    number->toSpin()->setValue(55);
    EXPECT_EQ(search()->text(), QStringLiteral("priority:>=53,priority:<=55"));
    // Checked without spinning the event loop: text that comes from the panel is applied
    // immediately, unlike typed text, which waits for the pause.
    EXPECT_EQ(dock_->filterText(), search()->text());
    EXPECT_EQ(sorted(vntest::leafTexts(dock_->treeView()->model())), (QStringList{"3", "4", "5"}));

    // Typing into the line: the panel empties and does not write back.
    QSignalSpy echo(panel_, &AdvancedFilterWidget::searchUpdated);
    search()->clear();
    QTest::keyClicks(search(), QStringLiteral("job 0"));
    EXPECT_TRUE(panel_->fields().isEmpty());
    // The spy was made after the panel's own edits, so it counts only what the hand edit sets off.
    // An emission while the panel empties would overwrite the text being typed.
    EXPECT_EQ(echo.count(), 0);
    EXPECT_EQ(search()->text(), QStringLiteral("job 0"));
    // A column leaves the combo while a field uses it, so its return shows that the field was
    // really given up.
    EXPECT_TRUE(comboTexts().contains(QStringLiteral("Priority")));
    // Typed text filters once the typing pauses.
    EXPECT_TRUE(
        spinUntil([&] { return vntest::leafTexts(dock_->treeView()->model()).size() == 9; }));
}

TEST_F(AdvancedFilterDock, TypedKeysFilterOnceAfterThePauseAndTextSetFromCodeAtOnce) {
    QAbstractItemModel* shown = dock_->treeView()->model();
    // Each filter change is expected to give one layoutChanged, so the count tells how often the
    // filter ran and not just what it ended with.
    QSignalSpy changes(shown, &QAbstractItemModel::layoutChanged);
    // Long enough that the keys below all fall within one pause.
    dock_->setTypingPause(10000);
    QTest::keyClicks(search(), QStringLiteral("job 0"));
    EXPECT_EQ(dock_->filterProxy()->filterRegExp().pattern(), QString());
    EXPECT_EQ(vntest::leafTexts(shown).size(), 10);
    EXPECT_EQ(changes.count(), 0);
    // The pause ends: one filter change for the five keys.
    dock_->setTypingPause(20);
    // This sixth key completes "job 01" under the short pause. The count stays at one, so "job 0"
    // never became a filter of its own.
    QTest::keyClick(search(), Qt::Key_1);
    ASSERT_TRUE(spinUntil([&] { return vntest::leafTexts(shown).size() == 1; }));
    EXPECT_EQ(dock_->filterProxy()->filterRegExp().pattern(), QStringLiteral("job 01"));
    EXPECT_EQ(changes.count(), 1);
    // From code: no wait, and a pending typed text is dropped.
    dock_->setTypingPause(10000);
    // Leaves "job 0" waiting under the long pause. Had it survived setFilter(), nine rows would
    // show instead of job 10 alone.
    QTest::keyClick(search(), Qt::Key_Backspace);
    dock_->setFilter(QStringLiteral("job 1"));
    EXPECT_EQ(vntest::leafTexts(shown), (QStringList{"10"}));
    EXPECT_EQ(changes.count(), 2);
    // Zero filters at every key.
    dock_->setTypingPause(0);
    // The line now reads "job " with its trailing space, which all ten names contain, so every row
    // is back without any wait.
    QTest::keyClick(search(), Qt::Key_Backspace);
    EXPECT_EQ(vntest::leafTexts(shown).size(), 10);
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(AdvancedFilterDock, AResetBindsThePanelAgainAndItsRowsKeepWorking) {
    addCombo()->setCurrentText(QStringLiteral("Priority"));
    // The reset happens while a Priority field is in use; the field must outlive it, which is why
    // Priority is still missing from the combo afterwards.
    dock_->resetModels();
    ASSERT_TRUE(spinUntil([&] { return !dock_->reloading(); }));
    EXPECT_EQ(comboTexts(), (QStringList{"Add...", "ID", "Status", "Name", "User", "Submitted",
                                         "Started", "Average", "Complete"}));
    auto* number =
        qobject_cast<ui::widget::fieldtype::IntTypeWidget*>(panel_->fields().first()->fieldType());
    // With the "greater" choice only the lower bound is written, so 59 gives "priority:>=59" and
    // leaves jobs 9 and 10.
    number->choiceCombo()->setCurrentText(ui::widget::fieldtype::IntTypeWidget::greaterText());
    number->fromSpin()->setValue(59);
    EXPECT_EQ(search()->text(), QStringLiteral("priority:>=59"));
    EXPECT_EQ(sorted(vntest::leafTexts(dock_->treeView()->model())), (QStringList{"10", "9"}));
    EXPECT_EQ(panel_->fields().size(), 1);
    // The panel's Clear shows every row again.
    QSignalSpy cleared(panel_, &AdvancedFilterWidget::searchUpdated);
    auto* clear = panel_->findChild<QToolButton*>(QStringLiteral("clearButton"));
    // The panel is opened first so that the button is laid out at a usable height before the mouse
    // click is sent to it.
    panel_->open();
    EXPECT_GT(clear->height(), 10);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(search()->text(), QString());
    EXPECT_EQ(vntest::leafTexts(dock_->treeView()->model()).size(), 10);
}

}  // namespace
