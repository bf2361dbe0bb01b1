// The pipeline dock on the test PostgreSQL server of the central store:
// developers and pipeline variables written and read at "Studio Defaults"
// for all users, as bound values, and nothing written for somebody who is
// not an administrator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "../dialog/DialogTestSupport.h"
#include "L2/database/DatabaseUtil.h"
#include "L5/lib/PreferenceManager.h"
#include "StoreTestSupport.h"
#include "ui/util/Administrator.h"
#include "ui/widget/inputs/BoolWidget.h"
#include "ui/widget/inputs/FloatWidget.h"
#include "ui/widget/inputs/IntWidget.h"
#include "ui/widget/inputs/ListWidget.h"
#include "ui/widget/inputs/TableWidget.h"
#include "ui/widget/inputs/TextWidget.h"
#include "ui/widget/panels/PipelineDock.h"

namespace {

using ui::widget::PipelineDock;

// Drives the dock through its widgets and checks the result in the database. Rows are put in with
// SQL behind the dock, then a dock is made and init fills it, and edits are made on the editors it
// built. Most results are read back with SQL, which goes past the preference cache; where
// PreferenceManager is asked about values instead, its cache is cleared first. A test sets admin
// to choose what the administrator check answers. Since the name question blocks the button's
// signal, its answer has to be arranged before the button is pressed.
class PipelineDockTest : public vntest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The check reads admin at each call, so a test can change the answer halfway by assigning
        // to it.
        ui::util::setAdministratorCheckForTesting([this] { return admin; });
        // Made after the base class has set up the store, because the preference is written there.
        PreferenceManager::createPreference(QStringLiteral("VORN_PIPELINE_DEVELOPERS"), QString(),
                                            QStringLiteral("stringlist"), 1, 0);
    }
    void TearDown() override {
        // Taken out first: the installed function holds a pointer to this fixture and must not
        // outlive it.
        ui::util::setAdministratorCheckForTesting(nullptr);
        StoreTest::TearDown();
    }
    // A pipeline variable written behind the dock's back.
    void variable(const QString& key, const QString& type, const QString& text) {
        // The type is looked up by name, so an unknown name inserts no row. Key and type go into
        // the SQL text unescaped and must not contain a quote. A failed ASSERT leaves this helper,
        // not the test that called it.
        ASSERT_TRUE(server().sql(
            QStringLiteral("insert into prefs.preferences (key, description, type, pipeline) "
                           "select '%1', '', id, 1 from prefs.types where name = '%2'")
                .arg(key, type)));
        valueBehind(key, 1, QStringLiteral("!all"), text);
        // The rows were written past PreferenceManager, so anything it had cached is dropped
        // before the dock reads.
        PreferenceManager::clearCache();
    }
    // Reads the row that stands for all users at level 1, the same place where variable() puts its
    // value.
    QString stored(const QString& key) {
        return server().scalar(
            QStringLiteral("select v.value from prefs.preference_values v join "
                           "prefs.preferences p on p.id = v.preference where p.key = '%1' "
                           "and v.level = 1 and v.\"user\" = '!all'")
                .arg(QString(key).replace('\'', QStringLiteral("''"))));
    }
    // The newest value row of the key, at whatever level.
    QString newest(const QString& key) {
        return server().scalar(
            QStringLiteral("select v.value from prefs.preference_values v join "
                           "prefs.preferences p on p.id = v.preference where p.key = '%1' "
                           "order by v.id desc limit 1")
                .arg(QString(key).replace('\'', QStringLiteral("''"))));
    }
    // The preference row holds the type as an id, so the name comes from the joined types table.
    QString storedType(const QString& key) {
        return server().scalar(
            QStringLiteral("select t.name from prefs.preferences p join prefs.types t on "
                           "t.id = p.type where p.key = '%1'")
                .arg(QString(key).replace('\'', QStringLiteral("''"))));
    }
    // This and the next two helpers find widgets by object name, and the names must match those
    // the dock gives. A wrong name yields a null pointer, which the tests use without asking.
    QTableWidget* table(PipelineDock& dock) {
        return dock.findChild<QTableWidget*>(QStringLiteral("variablesTable"));
    }
    QListWidget* developers(PipelineDock& dock) {
        return dock.findChild<QListWidget*>(QStringLiteral("developersList"));
    }
    QToolButton* button(PipelineDock& dock, const char* name) {
        return dock.findChild<QToolButton*>(QString::fromLatin1(name));
    }
    // Relies on variableNames() listing the names in row order; the result is -1 for a name that
    // has no row.
    int rowOf(PipelineDock& dock, const QString& name) {
        return dock.variableNames().indexOf(name);
    }
    // Null means either that there is no such row or that column 2 holds an editor of another
    // class, so asking for a type also tests for it.
    template <typename T>
    T* editor(PipelineDock& dock, const QString& name) {
        const int row = rowOf(dock, name);
        return row >= 0 ? qobject_cast<T*>(table(dock)->cellWidget(row, 2)) : nullptr;
    }
    QComboBox* typeBox(PipelineDock& dock, const QString& name) {
        const int row = rowOf(dock, name);
        // The type box is not the cell's widget itself but sits inside a frame, so it is looked up
        // among the frame's children.
        QWidget* frame = row >= 0 ? table(dock)->cellWidget(row, 1) : nullptr;
        return frame ? frame->findChild<QComboBox*>() : nullptr;
    }
    // The reasons in the refusal box on screen now, one per line (the box
    // is closed).
    QStringList refusals() {
        QStringList out;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // Visibility is tested because a closed box may still exist as a widget and would
            // otherwise be reported again. A text of two lines gives two entries.
            if (box != nullptr && box->isVisible() && box->objectName() == "refusalMessage") {
                out << box->text().split('\n');
                box->close();
            }
        }
        QApplication::processEvents();
        return out;
    }
    // The lines of the database-failure box on screen now (the box is
    // closed).
    QStringList databaseFailures() {
        QStringList out;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box != nullptr && box->isVisible() &&
                box->objectName() == "databaseFailureMessage") {
                // The failure text carries the database's own words, which may contain markup; as
                // plain text it is shown letter by letter.
                EXPECT_EQ(box->textFormat(), Qt::PlainText);
                out << box->text().split('\n');
                box->close();
            }
        }
        QApplication::processEvents();
        return out;
    }
    // Answers the next name question with `name` (empty: Cancel).
    void answerName(const QString& name) {
        // The delayed call runs inside the question's own event loop, while the code that pressed
        // the button is still waiting. The name is captured by value because answerName has
        // returned by then.
        QTimer::singleShot(50, [name] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            // When no question came up, as after a refusal, there is nothing to answer and the
            // call ends quietly.
            if (dialog == nullptr) {
                return;
            }
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->setTextValue(name);
            dialog->accept();
        });
    }
};

TEST_F(PipelineDockTest, AnEmptyStoreGivesAnEmptyTableWithItsHeaders) {
    PipelineDock dock;
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Pipeline"));
    // The table exists as soon as the dock is made; its rows and headers are checked after init.
    EXPECT_EQ(table(dock)->rowCount(), 0);
    dock.init();
    QTableWidget* t = table(dock);
    EXPECT_EQ(t->rowCount(), 0);
    ASSERT_EQ(t->columnCount(), 3);
    EXPECT_EQ(t->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
    EXPECT_EQ(t->horizontalHeaderItem(1)->text(), QStringLiteral("Type"));
    EXPECT_EQ(t->horizontalHeaderItem(2)->text(), QStringLiteral("Value"));
    EXPECT_FALSE(t->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(developers(dock)->count(), 0);
    EXPECT_TRUE(developers(dock)->isSortingEnabled());
    EXPECT_EQ(button(dock, "addVariableButton")->width(),
              button(dock, "addVariableButton")->height());
}

TEST_F(PipelineDockTest, VariablesOfEveryTypeGetTheirEditorAndOthersNoRow) {
    variable(QStringLiteral("A_BOOL"), QStringLiteral("boolean"), QStringLiteral("true"));
    // A choice is a type the dock has no editor for; it must get no row, and its stored text must
    // survive edits of the others.
    variable(QStringLiteral("B_CHOICE"), QStringLiteral("choice"), QStringLiteral("x"));
    variable(QStringLiteral("C_INT"), QStringLiteral("integer"), QStringLiteral("42"));
    variable(QStringLiteral("D_LIST"), QStringLiteral("stringlist"), QString());
    variable(QStringLiteral("E_MAP"), QStringLiteral("stringmap"), QString());
    variable(QStringLiteral("F_REAL"), QStringLiteral("real"), QStringLiteral("2.71828"));
    variable(QStringLiteral("F_REAL_BELOW_ZERO"), QStringLiteral("real"), QStringLiteral("-0.5"));
    variable(QStringLiteral("G_TEXT"), QStringLiteral("text"), QStringLiteral("abc"));
    PipelineDock dock;
    dock.init();
    // Seven of the eight variables are listed; B_CHOICE is the one left out.
    EXPECT_EQ(dock.variableNames(), QStringList({"A_BOOL", "C_INT", "D_LIST", "E_MAP", "F_REAL",
                                                 "F_REAL_BELOW_ZERO", "G_TEXT"}));
    EXPECT_TRUE(editor<ui::widget::BoolWidget>(dock, "A_BOOL")->isChecked());
    EXPECT_EQ(editor<ui::widget::IntWidget>(dock, "C_INT")->value(), 42);
    EXPECT_NE(editor<ui::widget::ListWidget>(dock, "D_LIST"), nullptr);
    EXPECT_NE(editor<ui::widget::TableWidget>(dock, "E_MAP"), nullptr);
    // The editor rounds 2.71828 to two decimals, 2.72. The stored text must stay as it was,
    // because showing a value is not an edit.
    EXPECT_DOUBLE_EQ(editor<ui::widget::FloatWidget>(dock, "F_REAL")->value(), 2.72);
    EXPECT_DOUBLE_EQ(editor<ui::widget::FloatWidget>(dock, "F_REAL_BELOW_ZERO")->value(), -0.5);
    EXPECT_EQ(editor<ui::widget::TextWidget>(dock, "G_TEXT")->toPlainText(), QStringLiteral("abc"));
    EXPECT_EQ(typeBox(dock, "C_INT")->currentText(), QStringLiteral("integer"));
    // Six matches the number of types that were given an editor above.
    EXPECT_EQ(typeBox(dock, "C_INT")->count(), 6);
    EXPECT_EQ(table(dock)->item(0, 0)->textAlignment() & Qt::AlignTop, Qt::AlignTop);
    EXPECT_EQ(stored(QStringLiteral("F_REAL")), QStringLiteral("2.71828"))
        << "building the table writes nothing";

    // An edit writes the edited variable alone: the others keep what the
    // store holds, not what their editors show (a real one at two
    // decimals); the unshown choice keeps its text.
    editor<ui::widget::IntWidget>(dock, "C_INT")->spinBox()->setValue(7);
    // The changed integer arrives at once, while the checks after it show that the rounded 2.72
    // was not written along with it.
    EXPECT_EQ(stored(QStringLiteral("C_INT")), QStringLiteral("7"));
    EXPECT_EQ(stored(QStringLiteral("F_REAL")), QStringLiteral("2.71828"));
    EXPECT_EQ(stored(QStringLiteral("F_REAL_BELOW_ZERO")), QStringLiteral("-0.5"));
    EXPECT_EQ(stored(QStringLiteral("B_CHOICE")), QStringLiteral("x"));
    EXPECT_EQ(stored(QStringLiteral("G_TEXT")), QStringLiteral("abc"));
    // The real editor's own edit writes what it shows, below zero too.
    editor<ui::widget::FloatWidget>(dock, "F_REAL_BELOW_ZERO")->spinBox()->setValue(-1.25);
    // Compared as a number, so the test does not depend on how the text of -1.25 is written.
    EXPECT_EQ(stored(QStringLiteral("F_REAL_BELOW_ZERO")).toDouble(), -1.25);
    EXPECT_EQ(stored(QStringLiteral("F_REAL")), QStringLiteral("2.71828"));

    // The list and the map come back as what was written. Filled here as
    // the dock fills them, they report the change as a user's edit does.
    auto* list = editor<ui::widget::ListWidget>(dock, "D_LIST");
    list->addItems({QStringLiteral("one"), QStringLiteral("two")});
    emit list->valueChanged();
    auto* map = editor<ui::widget::TableWidget>(dock, "E_MAP");
    map->setAsVariantMap({{QStringLiteral("k"), QStringLiteral("v")}});
    emit map->valueChanged(map->value());
    editor<ui::widget::BoolWidget>(dock, "A_BOOL")->setChecked(false);
    // Without this the second dock could be served from what the first one left in the cache, and
    // the store would not be tested.
    PreferenceManager::clearCache();
    PipelineDock reread;
    reread.init();
    EXPECT_FALSE(editor<ui::widget::BoolWidget>(reread, "A_BOOL")->isChecked());
    auto* listAgain = editor<ui::widget::ListWidget>(reread, "D_LIST");
    ASSERT_EQ(listAgain->count(), 2);
    // The second entry is still "two", so the list kept its order on the way through the store.
    EXPECT_EQ(listAgain->listWidget()->item(1)->text(), QStringLiteral("two"));
    EXPECT_EQ(editor<ui::widget::TableWidget>(reread, "E_MAP")->asStringMap(),
              StringMap({{QStringLiteral("k"), QStringLiteral("v")}}));
}

TEST_F(PipelineDockTest, ATypeChangeStoresTheTypeAndKeepsTheTextUntilTheNextEdit) {
    variable(QStringLiteral("SHOT"), QStringLiteral("text"), QStringLiteral("abc"));
    PipelineDock dock;
    dock.init();
    typeBox(dock, "SHOT")->setCurrentText(QStringLiteral("integer"));
    // The new editor may appear after the signal has returned, so the test waits until the cell
    // holds an integer editor.
    ASSERT_TRUE(vntest::waitUntil(
        [&] { return editor<ui::widget::IntWidget>(dock, "SHOT") != nullptr; }, 3000));
    EXPECT_EQ(storedType(QStringLiteral("SHOT")), QStringLiteral("integer"));
    // "abc" is no number and shows as 0, yet the stored text stays "abc": changing the type writes
    // the type alone. The value is replaced by the edit to 3 below.
    EXPECT_EQ(editor<ui::widget::IntWidget>(dock, "SHOT")->value(), 0);
    EXPECT_EQ(stored(QStringLiteral("SHOT")), QStringLiteral("abc"));
    editor<ui::widget::IntWidget>(dock, "SHOT")->spinBox()->setValue(3);
    EXPECT_EQ(stored(QStringLiteral("SHOT")), QStringLiteral("3"));
}

TEST_F(PipelineDockTest, AddingRenamingAndRemovingVariables) {
    PipelineDock dock;
    dock.init();
    // Names reach the store as bound values; the store keeps a key without
    // its quote characters (they are taken out wherever a key is looked up).
    const QString odd = QStringLiteral("it's \"odd\"; drop table prefs.levels");
    // Both kinds of quote are dropped: it's "odd" becomes its odd, and the rest of the text,
    // semicolon included, stays.
    const QString kept = QStringLiteral("its odd; drop table prefs.levels");
    answerName(odd);
    // Emitting the signal runs the dock's handler directly, and the call returns after the name
    // question has been answered.
    button(dock, "addVariableButton")->released();
    ASSERT_EQ(dock.variableNames(), QStringList{kept});
    EXPECT_EQ(storedType(kept), QStringLiteral("text"));
    // Exactly one value row is expected, at level 1 and for all users; a second row or another
    // level would give a different count.
    EXPECT_EQ(server()
                  .scalar(QStringLiteral("select count(*) from prefs.preference_values v join "
                                         "prefs.preferences p on p.id = v.preference where "
                                         "p.pipeline = 1 and v.level = 1 and v.\"user\" = "
                                         "'!all'"))
                  .toInt(),
              1);
    // The levels table still has its four rows, so the "drop table" in the name was stored as text
    // and not run.
    EXPECT_EQ(server().scalar(QStringLiteral("select count(*) from prefs.levels")).toInt(), 4);

    // The same name again: the warning, nothing added.
    vntest::BoxAnswerer box;
    // The typed name differs from the stored one by its quotes, but without them it is the same
    // key and so counts as taken.
    answerName(odd);
    button(dock, "addVariableButton")->released();
    ASSERT_TRUE(vntest::waitUntil([&] { return box.seen().shown; }, 3000));
    EXPECT_EQ(box.seen().title, QStringLiteral("Illegal variable name"));
    EXPECT_EQ(box.seen().text, QStringLiteral("An illegal variable name was entered, most likely "
                                              "a variable already exists with that name."));
    // Cancel adds nothing and says nothing.
    answerName(QString());
    button(dock, "addVariableButton")->released();
    EXPECT_EQ(dock.variableNames().size(), 1);

    answerName(QStringLiteral("B"));
    button(dock, "addVariableButton")->released();
    // The new variable stands first although it was added last, so rows follow the names and not
    // the order of adding.
    ASSERT_EQ(dock.variableNames(), QStringList({"B", kept}));

    // Renaming the row of "B" to a free name, then to a taken one.
    table(dock)->item(rowOf(dock, "B"), 0)->setText(QStringLiteral("C_RENAMED"));
    // The rename is awaited, since the edit of the cell may be handled after setText returns.
    ASSERT_TRUE(vntest::waitUntil([&] { return dock.variableNames().contains("C_RENAMED"); }));
    EXPECT_EQ(storedType(QStringLiteral("C_RENAMED")), QStringLiteral("text"));
    // A fresh answerer, so that the warning seen earlier is not taken for this one.
    vntest::BoxAnswerer refused;
    table(dock)->item(rowOf(dock, "C_RENAMED"), 0)->setText(odd);
    ASSERT_TRUE(vntest::waitUntil([&] { return refused.seen().shown; }, 3000));
    EXPECT_EQ(dock.variableNames(), QStringList({"C_RENAMED", kept}))
        << "a taken name is refused and the old one shown again";

    // Only a selected name removes its variable.
    table(dock)->clearSelection();
    // Selects the type cell of the row, which must not be enough to remove the variable.
    table(dock)->item(rowOf(dock, "C_RENAMED"), 1)->setSelected(true);
    button(dock, "removeVariableButton")->released();
    EXPECT_EQ(dock.variableNames().size(), 2);
    table(dock)->item(rowOf(dock, "C_RENAMED"), 0)->setSelected(true);
    button(dock, "removeVariableButton")->released();
    EXPECT_EQ(dock.variableNames(), QStringList{kept});
    EXPECT_FALSE(PreferenceManager::preferenceExists(QStringLiteral("C_RENAMED")));

    dock.init();  // a second call changes nothing
    EXPECT_EQ(dock.variableNames(), QStringList{kept});
}

TEST_F(PipelineDockTest, DevelopersAreStoredWhenTheCleanedListChanges) {
    // Stored as zoe, ann on purpose; the order checked below then comes from the list widget.
    PreferenceManager::setPipelineDevelopers({QStringLiteral("zoe"), QStringLiteral("ann")});
    PreferenceManager::clearCache();
    PipelineDock dock;
    dock.init();
    QListWidget* list = developers(dock);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(dock.developersInList(), QStringList({"ann", "zoe"})) << "the list sorts itself";

    // Two blank entries side by side: both go at the next clean, none stored.
    button(dock, "addDeveloperButton")->released();
    // Two stored names and two blanks make four entries. With two blanks next to each other, a
    // clean that skipped an entry after removing one would leave a blank behind.
    button(dock, "addDeveloperButton")->released();
    EXPECT_EQ(list->count(), 4);
    list->item(0)->setText(QStringLiteral("o'neil"));  // blanks sort first
    // The list is cleaned and stored once the event loop runs, so the test gives it a moment after
    // the edit.
    QTest::qWait(20);
    EXPECT_EQ(dock.developersInList(), QStringList({"ann", "o'neil", "zoe"}));
    PreferenceManager::clearCache();
    EXPECT_EQ(PreferenceManager::pipelineDevelopers(), QStringList({"ann", "o'neil", "zoe"}));

    // Editing an entry back to its text writes nothing.
    ASSERT_TRUE(server().sql(QStringLiteral(
        "update prefs.preference_values set value = 'marker' from prefs.preferences p where "
        "p.id = preference and p.key = 'VORN_PIPELINE_DEVELOPERS'")));
    list->item(0)->setText(QStringLiteral("ann"));
    QTest::qWait(20);
    EXPECT_EQ(newest(QStringLiteral("VORN_PIPELINE_DEVELOPERS")), QStringLiteral("marker"));

    list->clearSelection();
    // The sorted list is ann, o'neil, zoe, so item 2 is zoe. Removing it changes the list, and the
    // marker is replaced by the two names left.
    list->item(2)->setSelected(true);
    button(dock, "removeDeveloperButton")->released();
    PreferenceManager::clearCache();
    EXPECT_EQ(PreferenceManager::pipelineDevelopers(), QStringList({"ann", "o'neil"}));
}

TEST_F(PipelineDockTest, NothingIsWrittenForSomebodyWhoIsNotAnAdministrator) {
    variable(QStringLiteral("SHOT"), QStringLiteral("integer"), QStringLiteral("5"));
    admin = false;
    // Closes refusal boxes that may still be open, so the exact comparisons below see just this
    // test's own.
    refusals();
    PipelineDock dock;
    dock.init();
    // The editor itself accepts the 9; what must not change is the stored 5.
    editor<ui::widget::IntWidget>(dock, "SHOT")->spinBox()->setValue(9);
    EXPECT_EQ(stored(QStringLiteral("SHOT")), QStringLiteral("5"));
    EXPECT_EQ(refusals(),
              QStringList{"Refused: changing the pipeline variables is for farm administrators "
                          "only."});
    // The answer is arranged all the same: should the dock ask for a name, the test would supply
    // one, and NEW must still not be stored.
    answerName(QStringLiteral("NEW"));
    button(dock, "addVariableButton")->released();
    EXPECT_FALSE(PreferenceManager::preferenceExists(QStringLiteral("NEW")));
    EXPECT_EQ(refusals(),
              QStringList{"Refused: adding a pipeline variable is for farm administrators only."});
    table(dock)->item(0, 0)->setSelected(true);
    button(dock, "removeVariableButton")->released();
    EXPECT_TRUE(PreferenceManager::preferenceExists(QStringLiteral("SHOT")));
    button(dock, "addDeveloperButton")->released();
    // A blank entry can be added to the list on screen, but giving it a name must not reach the
    // store.
    developers(dock)->item(0)->setText(QStringLiteral("mallory"));
    QTest::qWait(20);
    PreferenceManager::clearCache();
    EXPECT_TRUE(PreferenceManager::pipelineDevelopers().isEmpty());
}

// The window's rule and the store's may differ (the access rights grant
// the panels, the farm does not make the user an administrator): the
// store's refusal is told with its reason, never as an illegal name.
TEST_F(PipelineDockTest, AVariableTheStoreRefusesIsToldWithTheStoresReason) {
    PreferenceManager::setRefusalNotice(&ui::util::tellRefused);  // as the window does
    // Replaces the fixture's check, so the window lets the user through whatever admin holds. With
    // admin set to false the refusal is then left to the store.
    ui::util::setAdministratorCheckForTesting([] { return true; });
    admin = false;
    refusals();
    PipelineDock dock;
    dock.init();
    vntest::BoxAnswerer illegal(1500);
    answerName(QStringLiteral("NEW"));
    button(dock, "addVariableButton")->released();
    EXPECT_FALSE(PreferenceManager::preferenceExists(QStringLiteral("NEW")));
    // The reason names the key and speaks of all users, unlike the window's own refusals, which
    // begin with "Refused:".
    EXPECT_EQ(refusals(), QStringList{"Only administrators may change 'NEW' for all users"});
    // Leaves a late box time to appear before the test claims that none did.
    QTest::qWait(100);
    EXPECT_FALSE(illegal.seen().shown) << illegal.seen().title.toStdString();
    PreferenceManager::setRefusalNotice(nullptr);
}

// A statement the store does not carry out for a reason of its own (here a
// rule of the site's) is told in the window with the store's words, once
// for the batch, and the program goes on.
TEST_F(PipelineDockTest, AStatementTheStoreDoesNotCarryOutIsToldWithItsReason) {
    ::util::setStatementFailureNotice(&ui::util::tellDatabaseFailure);  // as the window does
    // The trigger raises an error for each row inserted into the preferences table, so adding a
    // variable fails inside the database. The markup in its message is there to show that it
    // arrives unchanged.
    ASSERT_TRUE(server().sql(QStringLiteral(
        "create function prefs.no_new_keys() returns trigger as $$ begin "
        "raise exception 'the site takes no new <b>keys</b>'; end $$ language plpgsql; "
        "create trigger no_new_keys before insert on prefs.preferences for each row "
        "execute function prefs.no_new_keys();")));
    // Undone in a destructor, so it also happens when an ASSERT ends the test early. A trigger
    // left behind would refuse the inserts of later tests, starting with the preference made in
    // SetUp.
    struct Undo {
        vntest::PostgresServer& server;
        ~Undo() {
            server.sql(
                QStringLiteral("drop trigger no_new_keys on prefs.preferences; "
                               "drop function prefs.no_new_keys();"));
            ::util::setStatementFailureNotice(nullptr);
        }
    } undo{server()};
    // Clears away failure boxes from before, so that the count below covers this one press of the
    // button.
    databaseFailures();
    PipelineDock dock;
    dock.init();
    vntest::BoxAnswerer other(1500);
    answerName(QStringLiteral("REFUSED"));
    button(dock, "addVariableButton")->released();
    EXPECT_FALSE(PreferenceManager::preferenceExists(QStringLiteral("REFUSED")));
    const QStringList told = databaseFailures();
    // One line in all means one box with one message, although adding a variable may take more
    // than one statement.
    ASSERT_EQ(told.size(), 1) << told.join("|").toStdString();
    EXPECT_TRUE(
        told.first().startsWith("The central preference store did not carry out a statement: "))
        << told.first().toStdString();
    // The tags must still be there as typed, which goes with the plain text format checked in
    // databaseFailures().
    EXPECT_TRUE(told.first().contains("the site takes no new <b>keys</b>"))
        << told.first().toStdString();
    // The store still answers.
    PreferenceManager::clearCache();
    // With the cache cleared the answer has to come from the database, which shows that the
    // connection still works after the failed statement.
    EXPECT_TRUE(PreferenceManager::preferenceExists(QStringLiteral("VORN_PIPELINE_DEVELOPERS")));
}

}  // namespace
