// The string-list editor: entries edited in place, add and remove, blank
// entries dropped, directory mode, refresh after a reset.

#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include "ControlTestSupport.h"
#include "ui/control/QStringListControl.h"
#include "ui/widget/inputs/ListWidget.h"

namespace {

using namespace ui::control;
using vntest::ControlTest;
using vntest::writes;

// Checks that the list editor's rows and the setting's string list stay in step. The fixture's
// make() creates the setting, attaches the write counter, builds the editor and looks up its list
// and two buttons; it has to run before a test touches those pointers. Tests then click the
// buttons or change item texts and compare three views: the rows shown, the setting's value and
// the value read back by a new setting object. The helper here reads the rows from top to bottom.
QStringList entries(const QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) {
        texts.append(list->item(row)->text());
    }
    return texts;
}

class StringListTest : public ControlTest {
protected:
    // The chooser is static and so outlives the test. One test installs a lambda that refers to a
    // local variable, which would dangle if a later test called it.
    void TearDown() override {
        QStringListControl::setDirectoryChooser(nullptr);
        ControlTest::TearDown();
    }
    // Returns void because the ASSERT macros need it. The list type is set before the build, and
    // the counter is attached before it too, so that a write made while building would be seen.
    void make(const QVariant& value, bool directories = false) {
        s = setting("L", value);
        if (directories) {
            s->setKeyValue("list_type", "directory");
        }
        spy = writes(s);
        pair = build(kind, s);
        input = qobject_cast<ui::widget::ListWidget*>(pair.second);
        ASSERT_NE(input, nullptr);
        list = input->listWidget();
        // Searched from the outer widget, since the buttons belong to the editor's frame and need
        // not lie inside the list input.
        const auto buttons = pair.first->findChildren<QToolButton*>();
        for (QToolButton* b : buttons) {
            if (b->objectName() == "addButton")
                add = b;
            if (b->objectName() == "removeButton")
                remove = b;
        }
        ASSERT_NE(add, nullptr);
        ASSERT_NE(remove, nullptr);
    }
    QStringList written() const { return s->value().toStringList(); }

    QStringListControl kind;
    std::shared_ptr<config::IConfig> s;
    std::unique_ptr<QSignalSpy> spy;
    EditorPair pair;
    ui::widget::ListWidget* input = nullptr;
    // The widgets belong to the fixture's parent and are deleted with it in TearDown.
    QListWidget* list = nullptr;
    QToolButton* add = nullptr;
    QToolButton* remove = nullptr;
};

TEST_F(StringListTest, ShowsTheEntriesEditableAndBuildingWritesNothing) {
    make(QStringList{"Error", "", "Warning", "Error"});
    // The blank entry is dropped from the display only: the write count checked below is still 0.
    // The repeated "Error" stays.
    EXPECT_EQ(entries(list), (QStringList{"Error", "Warning", "Error"}));
    for (int row = 0; row < list->count(); ++row) {
        EXPECT_TRUE(list->item(row)->flags() & Qt::ItemIsEditable);
    }
    EXPECT_EQ(list->editTriggers(),
              QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(kind.labelAlignment(), Qt::AlignTop);
}

TEST_F(StringListTest, AddWritesNewAtOnceAndAClearedOrBlankEntryLeaves) {
    make(QStringList());
    EXPECT_EQ(list->count(), 0);
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(entries(list), QStringList{"New"});
    EXPECT_EQ(written(), QStringList{"New"});
    EXPECT_EQ(stored(s).toStringList(), QStringList{"New"});
    // Only a lower bound is checked, so adding a row may announce more than one write.
    const int afterAdd = spy->count();
    EXPECT_GE(afterAdd, 1);

    list->item(0)->setText(QString());  // the committed edit
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(written(), QStringList());

    QTest::mouseClick(add, Qt::LeftButton);
    list->item(0)->setText("keep");
    QTest::mouseClick(add, Qt::LeftButton);
    // Blanks and tabs alone count as empty, so row 1 leaves just as the cleared one did.
    list->item(1)->setText(" \t ");
    EXPECT_EQ(entries(list), QStringList{"keep"});
    EXPECT_EQ(written(), QStringList{"keep"});
}

TEST_F(StringListTest, RemoveDeletesTheSelectedEntriesAndWritesTheRestInOrder) {
    make(QStringList{"a", "b", "c", "d", "b"});
    const int before = spy->count();
    list->clearSelection();
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(spy->count(), before + 1) << "nothing selected still writes";
    EXPECT_EQ(written(), (QStringList{"a", "b", "c", "d", "b"}));

    // Rows 0, 2 and 3 are a, c and d. Deleting by ascending row number without allowing for the
    // shift would leave b, c, b, so the expected b, b shows that the right rows went.
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    list->item(3)->setSelected(true);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(entries(list), (QStringList{"b", "b"}));
    EXPECT_EQ(written(), (QStringList{"b", "b"})) << "duplicates stay";
}

TEST_F(StringListTest, DirectoryModeAddsTheChosenPathAndACancelAddsNothing) {
    QString answer;
    // Captured by reference, so the answer can change between clicks. The empty string of the
    // first click stands for a cancelled dialog.
    QStringListControl::setDirectoryChooser([&answer](QWidget*) { return answer; });
    make(QStringList{"/a"}, true);
    const int before = spy->count();
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(entries(list), QStringList{"/a"});
    EXPECT_EQ(spy->count(), before);

    answer = "/plug ins/with \"quote\"";
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(entries(list), (QStringList{"/a", answer}));
    EXPECT_EQ(stored(s).toStringList(), (QStringList{"/a", answer}));
}

// The first edit changes the setting's type from a variant list to a string list, even though only
// one entry was touched.
TEST_F(StringListTest, VariantListIsShownAsStringsAndWrittenBackAsAStringList) {
    make(QVariantList{"x", "y"});
    EXPECT_EQ(entries(list), (QStringList{"x", "y"}));
    list->item(1)->setText("z");
    EXPECT_EQ(s->value().userType(), int(QMetaType::QStringList));
    EXPECT_EQ(written(), (QStringList{"x", "z"}));
}

TEST_F(StringListTest, RefreshShowsTheResetValueEditableWithoutWriting) {
    make(QStringList{"a"});
    s->setValue(QStringList{"r1", "r2"}, true);
    const int before = spy->count();
    kind.updateWidget(input, s);
    EXPECT_EQ(entries(list), (QStringList{"r1", "r2"}));
    EXPECT_TRUE(list->item(1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(spy->count(), before);
    // An input left with its signals blocked after the refresh would look right but lose later
    // edits, which the next edit confirms by being written.
    EXPECT_FALSE(input->signalsBlocked());
    list->item(0)->setText("e");
    EXPECT_EQ(written(), (QStringList{"e", "r2"}));
}

}  // namespace
