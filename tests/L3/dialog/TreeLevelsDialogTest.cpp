// The tree-level presets and functions dialog: its form, preset removal
// through the list docks' store, adding, renaming, editing and removing
// Python level functions, and what it answers the dock.
#include <QCodeEditor.h>
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "ModalSteps.h"
#include "QtPrinters.h"
#include "config/Constants.h"
#include "ui/dialog/ConfigureCustomTreeLevelsDialog.h"
#include "ui/widget/lists/ListDockPreferences.h"
#include "util/SystemUtil.h"

namespace {

using ui::dialog::ConfigureCustomTreeLevelsDialog;
using vntest::ModalSteps;
using Functions = QVector<QPair<QString, model::LevelFunctions>>;

// Pairs the code with the default order. Empty code is allowed here and gives a function that the
// dialog leaves out of its list.
model::LevelFunctions python(const QString& code) {
    return {model::GetLevelKeyFunction(code), model::defaultLevelOrderFunction()};
}

// The key comes from a C++ callable and so has no Python text to show or edit. The form test uses
// it to check that such a function stays out of the list.
model::LevelFunctions builtIn() {
    return {model::GetLevelKeyFunction(
                [](const std::shared_ptr<type::VornItem>&) { return QVariant(1); }),
            model::defaultLevelOrderFunction()};
}

/// The presets the dialog removed: (user, type, name).
QStringList& removals() {
    // A function-local static, so the store's lambda, which captures nothing, and the tests reach
    // the same list. It lives as long as the process and must be emptied before each test.
    static QStringList list;
    return list;
}

// Swaps the list docks' store for one that only records removals, so a test can compare what the
// dialog asked to remove with what it shows. The helpers find the dialog's widgets by object name
// and build the answers to its questions.
class TreeLevelsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        removals().clear();
        ui::widget::ListDockPreferences store;
        // Each removal becomes one string, for example "ann|worker|A", so that a whole series can
        // be compared with a plain string list, order included.
        store.removePreset = [](const QString& user, const QString& type, const QString& name) {
            removals() << QStringLiteral("%1|%2|%3").arg(user, type, name);
        };
        // The installed store is shared by the whole process, so it has to be in place before a
        // test builds its dialog.
        ui::widget::ListDockPreferences::install(store);
    }
    void TearDown() override {
        // Puts the central store back, or tests that run later in the same process would go on
        // writing to the recording list.
        ui::widget::ListDockPreferences::install(ui::widget::ListDockPreferences::central());
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A missing
    // child is reported by its name and the null pointer is still returned.
    template <typename T>
    static T* child(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static QListWidget* functionList(QWidget& d) {
        return child<QListWidget>(d, "levelFunctionList");
    }
    static QCodeEditor* editor(QWidget& d) {
        return child<QCodeEditor>(d, "levelFunctionCodeEditor");
    }
    static QStringList texts(QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) {
            out << list->item(i)->text();
        }
        return out;
    }
    /// Answers the next question box with the button and records its texts.
    static ModalSteps::Step answer(QMessageBox::StandardButton button, QString* title,
                                   QString* text) {
        // Captures by value, since the step runs after this function has returned. The two
        // pointers are copied, not the strings, so the caller's strings must outlive the steps.
        return ModalSteps::on<QMessageBox>([=](QMessageBox* box) {
            *title = box->windowTitle();
            *text = box->text();
            // No has to be the default button, so that pressing Enter at once removes nothing.
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            box->button(button)->click();
        });
    }
};

TEST_F(TreeLevelsDialogTest, FormListsPresetsAndOnlyThePythonFunctions) {
    // Only two of these five may be listed: "Status" has no Python code, the third has no name and
    // "Empty" has no code. The same two make up the dialog's answer further down.
    const Functions functions{{"Status", builtIn()},
                              {"Mine", python("level_name = job.user()")},
                              {"", python("level_name = 'no name'")},
                              {"Empty", python(QString())},
                              {"Yours", python("level_name = 'y'")}};
    ConfigureCustomTreeLevelsDialog dialog({"Lighting", "Comp"}, functions, "job");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Configure Tree Levels"));
    EXPECT_EQ(dialog.size(), QSize(744, 501));
    auto* tabs = child<QTabWidget>(dialog, "mainTabWidget");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Presets"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Level functions"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(tabs->usesScrollButtons());
    EXPECT_EQ(child<QDialogButtonBox>(dialog, "buttonBox")->standardButtons(),
              QDialogButtonBox::Ok);
    auto* presets = child<QListWidget>(dialog, "presetList");
    EXPECT_EQ(texts(presets), (QStringList{"Lighting", "Comp"}));
    EXPECT_EQ(presets->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(presets->editTriggers(), QAbstractItemView::DoubleClicked);
    EXPECT_EQ(texts(functionList(dialog)), (QStringList{"Mine", "Yours"}));
    // The list item carries the code in its user role and the name as its text, so the list itself
    // holds the functions while the dialog is open.
    EXPECT_EQ(functionList(dialog)->item(0)->data(Qt::UserRole).toString(),
              QStringLiteral("level_name = job.user()"));
    EXPECT_EQ(functionList(dialog)->editTriggers(), QAbstractItemView::AllEditTriggers);
    EXPECT_GE(functionList(dialog)->minimumWidth(), 200);
    EXPECT_NE(dialog.findChild<QSplitter*>("splitter"), nullptr);

    // Buttons: removals disabled until something is current; 18 x 18 with 10 x 10 icons.
    for (const char* name :
         {"removePresetButton", "addLevelFunctionButton", "removeLevelFunctionButton"}) {
        auto* b = child<QToolButton>(dialog, name);
        EXPECT_EQ(b->size(), QSize(18, 18)) << name;
        EXPECT_EQ(b->iconSize(), QSize(10, 10)) << name;
    }
    EXPECT_FALSE(child<QToolButton>(dialog, "removePresetButton")->isEnabled());
    EXPECT_FALSE(child<QToolButton>(dialog, "removeLevelFunctionButton")->isEnabled());
    EXPECT_TRUE(child<QToolButton>(dialog, "addLevelFunctionButton")->isEnabled());

    // The editor numbers from 1, its line column in the window colours.
    const QCodeEditorDesign& design = editor(dialog)->design();
    EXPECT_TRUE(design.firstLineAsOne());
    EXPECT_EQ(design.lineColumnBackColor(), dialog.palette().color(QPalette::Window));
    EXPECT_EQ(design.lineColumnTextColor(), dialog.palette().color(QPalette::WindowText));

    EXPECT_FALSE(dialog.changesMadeToPresets());
    EXPECT_FALSE(dialog.changesMadeToFunctions());
    EXPECT_TRUE(dialog.selectedPresets().isEmpty());
    // An untouched dialog still answers with its functions, while both change flags stay false.
    // The functions left out of the list are missing here too.
    const auto out = dialog.functions();
    EXPECT_EQ(out.keys(), (QStringList{"Mine", "Yours"}));
    EXPECT_EQ(out.value("Mine").key.python(), QStringLiteral("level_name = job.user()"));
    // The default order: the keys as given.
    const QList<QVariant> keys{"b", "a", 3};
    // Strings and a number are mixed and unsorted on purpose: an order that sorted or converted
    // the keys would give a different list.
    EXPECT_EQ(out.value("Mine").order(keys), keys);
}

TEST_F(TreeLevelsDialogTest, PresetsAreRemovedFromTheStoreAfterTheQuestion) {
    ConfigureCustomTreeLevelsDialog dialog({"A", "B", "C"}, {}, "worker");
    auto* list = child<QListWidget>(dialog, "presetList");
    auto* remove = child<QToolButton>(dialog, "removePresetButton");
    // Making a row current is what enables the button, while the rows removed are the selected
    // ones. Here the first and third are selected, so B has to survive.
    list->setCurrentRow(0);
    EXPECT_TRUE(remove->isEnabled());
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);

    QString title;
    QString text;
    {
        // The steps must exist before the button is released, because the question blocks inside
        // that call. The signal is emitted directly, which runs the dialog's handler without a
        // mouse or a visible window.
        ModalSteps steps({answer(QMessageBox::No, &title, &text)});
        remove->released();
        EXPECT_TRUE(steps.finished());
    }
    EXPECT_EQ(title, QStringLiteral("Remove selected presets?"));
    EXPECT_EQ(text,
              QStringLiteral("Are you sure you want to remove the following presets?\n\tA\n\tC"));
    // After No, the list, the store and the flag must all be as before.
    EXPECT_EQ(texts(list), (QStringList{"A", "B", "C"}));
    EXPECT_TRUE(removals().isEmpty());
    EXPECT_FALSE(dialog.changesMadeToPresets());

    {
        ModalSteps steps({answer(QMessageBox::Yes, &title, &text)});
        remove->released();
    }
    EXPECT_EQ(texts(list), QStringList{"B"});
    const QString user = util::username();
    // One store call for each preset, in list order, with the current user and the list kind given
    // to the constructor.
    EXPECT_EQ(removals(), (QStringList{user + "|worker|A", user + "|worker|C"}));
    EXPECT_TRUE(dialog.changesMadeToPresets());
    EXPECT_FALSE(dialog.changesMadeToFunctions());

    // One preset: no plural suffix.
    list->clearSelection();
    // B is the only preset left and now sits in row 0. With one name the title and the text both
    // use the singular.
    list->item(0)->setSelected(true);
    {
        ModalSteps steps({answer(QMessageBox::Yes, &title, &text)});
        remove->released();
    }
    EXPECT_EQ(title, QStringLiteral("Remove selected preset?"));
    EXPECT_EQ(text, QStringLiteral("Are you sure you want to remove the following preset?\n\tB"));
    EXPECT_EQ(list->count(), 0);
}

TEST_F(TreeLevelsDialogTest, NewFunctionsGetAFreeNameAndTheExampleOfTheListKind) {
    struct Case {
        const char* kind;
        QString example;
    };
    // "frame" stands for a kind without an example: its new function starts with empty code, which
    // the loop below treats as a case of its own.
    const Case cases[] = {{"job", ConfigureCustomTreeLevelsDialog::exampleCode("job")},
                          {"worker", ConfigureCustomTreeLevelsDialog::exampleCode("worker")},
                          {"frame", QString()}};
    EXPECT_TRUE(
        cases[0].example.startsWith("if job.status() in ['complete', 'failed', 'killed']:\n"
                                    "    if job.timeComplete().addDays(7) > "
                                    "PythonQt.QtCore.QDateTime.currentDateTime():\n"));
    EXPECT_TRUE(cases[0].example.endsWith("else:\n    level_name = 'Not done'\n"));
    EXPECT_EQ(cases[1].example,
              QStringLiteral("if worker.state() in ['running']:\n    level_name = 'doing'\n"
                             "else:\n    level_name = 'done'\n"));
    // Both "New level function" and "New level function 1" are taken, so the next free name ends
    // in 2. With no functions at all, as in the last dialog of this test, the name gets no number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ConfigureCustomTreeLevelsDialog dialog(
            {},
            {{"New level function", python("a = 1")}, {"New level function 1", python("b = 2")}},
            c.kind);
        child<QToolButton>(dialog, "addLevelFunctionButton")->released();
        QListWidget* list = functionList(dialog);
        ASSERT_EQ(list->count(), 3);
        // The new function becomes current, which is why the editor shows its code right away.
        EXPECT_EQ(list->currentItem(), list->item(2));
        EXPECT_EQ(list->item(2)->text(), QStringLiteral("New level function 2"));
        EXPECT_EQ(editor(dialog)->toPlainText(), c.example);
        EXPECT_TRUE(dialog.changesMadeToFunctions());
        // For "frame" the list has three rows but the answer only two functions, since a function
        // without code is not handed over.
        EXPECT_EQ(dialog.functions().contains("New level function 2"), !c.example.isEmpty());
        if (c.example.isEmpty()) {
            // Typed code makes it a function.
            editor(dialog)->setPlainText("level_name = 'x'");
            EXPECT_EQ(dialog.functions().value("New level function 2").key.python(),
                      QStringLiteral("level_name = 'x'"));
        }
    }
    ConfigureCustomTreeLevelsDialog fresh({}, {}, "job");
    child<QToolButton>(fresh, "addLevelFunctionButton")->released();
    EXPECT_EQ(texts(functionList(fresh)), QStringList{"New level function"});
}

TEST_F(TreeLevelsDialogTest, EditingRenamingAndShowingCode) {
    ConfigureCustomTreeLevelsDialog dialog(
        {}, {{"One", python("level_name = 1")}, {"Two", python("level_name = 2")}}, "job");
    QListWidget* list = functionList(dialog);
    auto* remove = child<QToolButton>(dialog, "removeLevelFunctionButton");
    // Making a row current loads its code into the editor and enables the removal button. The
    // change flag is therefore no proof that the user typed something.
    list->setCurrentRow(1);
    EXPECT_EQ(editor(dialog)->toPlainText(), QStringLiteral("level_name = 2"));
    EXPECT_TRUE(remove->isEnabled());
    // Making a function current passes through the code store.
    EXPECT_TRUE(dialog.changesMadeToFunctions());

    editor(dialog)->selectAll();
    // Typed key by key rather than set at once, so the brackets also pass through the editor's own
    // key handling. The item must hold exactly this text, with no bracket added or lost.
    QTest::keyClicks(editor(dialog), "level_name = job.name()[:3]");
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toString(),
              QStringLiteral("level_name = job.name()[:3]"));
    // The edit above must stay with row 1: switching rows shows the code of row 0 unchanged.
    list->setCurrentRow(0);
    EXPECT_EQ(editor(dialog)->toPlainText(), QStringLiteral("level_name = 1"));

    // Double click opens the name for editing; the committed text is the name.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The function list is on the second tab, which is not the one shown at start. Its page is
    // brought to the front before a name is edited in place.
    child<QTabWidget>(dialog, "mainTabWidget")->setCurrentIndex(1);
    // The signal is emitted by hand, so the line edit found below was opened by the dialog's
    // handler and not by a real mouse event.
    list->itemDoubleClicked(list->item(0));
    EXPECT_TRUE(list->item(0)->flags() & Qt::ItemIsEditable);
    auto* field = list->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setText("First");
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits from a queued call
    EXPECT_EQ(texts(list), (QStringList{"First", "Two"}));
    EXPECT_EQ(dialog.functions().keys(), (QStringList{"First", "Two"}));

    // A name that another function has is refused (one of the two would be lost).
    QString warned;
    {
        ModalSteps steps({ModalSteps::on<QMessageBox>([&](QMessageBox* box) {
            warned = box->text();
            box->button(QMessageBox::Ok)->click();
        })});
        // Sets the text directly, without the line edit, so the check for duplicates must react to
        // the item's change itself. It must put "First" back after the warning.
        list->item(0)->setText("Two");
        EXPECT_TRUE(vntest::ModalSteps({}, 0).finished());
        // Waiting runs the event loop, so a warning that appears only after setText has returned
        // is still answered. The wait ends after five seconds at the latest.
        QTest::qWaitFor([&] { return steps.finished(); }, 5000);
    }
    EXPECT_EQ(warned, QStringLiteral("A level function named \"Two\" exists already."));
    EXPECT_EQ(texts(list), (QStringList{"First", "Two"}));

    // Renamed to an empty text: no longer a function of the answer, and not removable.
    list->item(0)->setText(QString());
    // The row stays in the list, but without a name it drops out of the answer. The button is
    // disabled although this row is still the current one.
    EXPECT_EQ(dialog.functions().keys(), QStringList{"Two"});
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(TreeLevelsDialogTest, RemovingFunctionsShowsTheLastOneLeft) {
    ConfigureCustomTreeLevelsDialog dialog({},
                                           {{"A", python("level_name = 'a'")},
                                            {"B", python("level_name = 'b'")},
                                            {"C", python("level_name = 'c'")}},
                                           "job");
    QListWidget* list = functionList(dialog);
    auto* remove = child<QToolButton>(dialog, "removeLevelFunctionButton");
    // One function at a time (the list selects single rows).
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    // B is in the middle, so the test can tell which neighbour is shown after the removal: C moves
    // up to row 1 and becomes current, with its code in the editor.
    list->setCurrentRow(1);
    QString title;
    QString text;
    {
        ModalSteps steps({answer(QMessageBox::No, &title, &text)});
        remove->released();
    }
    EXPECT_EQ(title, QStringLiteral("Remove selected level function?"));
    EXPECT_EQ(text,
              QStringLiteral("Are you sure you want to remove the following level function?\n\tB"));
    EXPECT_EQ(list->count(), 3);
    {
        ModalSteps steps({answer(QMessageBox::Yes, &title, &text)});
        remove->released();
    }
    EXPECT_EQ(texts(list), (QStringList{"A", "C"}));
    EXPECT_EQ(list->currentItem(), list->item(1));
    EXPECT_EQ(editor(dialog)->toPlainText(), QStringLiteral("level_name = 'c'"));
    EXPECT_EQ(dialog.functions().keys(), (QStringList{"A", "C"}));

    // Now the first of two rows goes. C is the only one left and its code must be in the editor
    // again.
    list->setCurrentRow(0);
    {
        ModalSteps steps({answer(QMessageBox::Yes, &title, &text)});
        remove->released();
    }
    EXPECT_EQ(texts(list), QStringList{"C"});
    EXPECT_EQ(editor(dialog)->toPlainText(), QStringLiteral("level_name = 'c'"));

    // Selects the last function explicitly before removing it. With the list empty, the editor
    // must be cleared and the button disabled, or old code would stay on screen with no function
    // to belong to.
    list->item(0)->setSelected(true);
    {
        ModalSteps steps({answer(QMessageBox::Yes, &title, &text)});
        remove->released();
    }
    EXPECT_EQ(title, QStringLiteral("Remove selected level function?"));
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(editor(dialog)->toPlainText().isEmpty());
    EXPECT_TRUE(dialog.functions().isEmpty());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(dialog.changesMadeToFunctions());
}

TEST_F(TreeLevelsDialogTest, TheDocksAnswerFollowsTheResultAndTheFlags) {
    // Closed with the window's close button after a preset removal: rejected,
    // the removal still reported, no functions handed over.
    {
        // The steps run in this order: the first raises the question, the second answers it, and
        // the third finds the dialog active again, adds a function and closes the window.
        ModalSteps steps({ModalSteps::on<ConfigureCustomTreeLevelsDialog>(
                              [](ConfigureCustomTreeLevelsDialog* d) {
                                  auto* list = d->findChild<QListWidget*>("presetList");
                                  list->setCurrentRow(0);
                                  list->item(0)->setSelected(true);
                                  d->findChild<QToolButton*>("removePresetButton")->released();
                              }),
                          ModalSteps::on<QMessageBox>(
                              [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }),
                          ModalSteps::on<ConfigureCustomTreeLevelsDialog>(
                              [](ConfigureCustomTreeLevelsDialog* d) {
                                  d->findChild<QToolButton*>("addLevelFunctionButton")->released();
                                  // Closing the window counts as a rejection, although a preset is
                                  // already removed and a function was added.
                                  d->close();
                              })});
        const auto result = ui::dialog::runTreeLevelDialog(
            {"P"}, {{"Mine", python("level_name = 1")}}, "job", nullptr);
        EXPECT_TRUE(steps.finished());
        // The flags tell what was done in the dialog, not what the caller may take over. Here
        // functionsChanged is true while the functions are empty, so a caller must look at
        // accepted before it replaces its own functions.
        EXPECT_FALSE(result.accepted);
        EXPECT_TRUE(result.presetsChanged);
        EXPECT_TRUE(result.functionsChanged);
        EXPECT_TRUE(result.functions.isEmpty());
        EXPECT_EQ(removals().size(), 1);
    }
    // Accepted with a new function: the functions come along.
    {
        ModalSteps steps({ModalSteps::on<ConfigureCustomTreeLevelsDialog>(
            [](ConfigureCustomTreeLevelsDialog* d) {
                // Adds a function and accepts in one step, as adding raises no question in
                // between.
                d->findChild<QToolButton*>("addLevelFunctionButton")->released();
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            })});
        const auto result = ui::dialog::runTreeLevelDialog({}, {{"Mine", python("level_name = 1")}},
                                                           "worker", nullptr);
        EXPECT_TRUE(result.accepted);
        EXPECT_FALSE(result.presetsChanged);
        EXPECT_TRUE(result.functionsChanged);
        // The answer is the full set, the function passed in as well as the new one, and not just
        // the difference.
        EXPECT_EQ(result.functions.keys(), (QStringList{"Mine", "New level function"}));
        EXPECT_EQ(result.functions.value("New level function").key.python(),
                  ConfigureCustomTreeLevelsDialog::exampleCode("worker"));
    }
}

}  // namespace
