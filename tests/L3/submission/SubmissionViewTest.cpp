// The form itself: pages, search, the command line both ways, the defaults
// menu, and the scene-file plug-in's reaction to a chosen scene.
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "HostileTexts.h"
#include "QtPrinters.h"
#include "ScreenshotFolder.h"
#include "SubmissionTestSupport.h"
#include "bridge/Argument.h"
#include "bridge/Widget.h"
#include "config/IPreferenceStore.h"
#include "config/InternalConfigManager.h"
#include "config/MemoryPreferenceStore.h"
#include "plugin/PluginManager.h"
#include "python/PythonQt.h"
#include "ui/ScopedBusyCursor.h"
#include "ui/SubmissionView.h"
#include "ui_SubmissionView.h"

namespace {

using subtest::pluginCode;

QStringList rows(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        out.append(list->item(i)->text());
    }
    return out;
}

/// Types into the first line edit of an input widget, as a user does.
void typeInto(QWidget* input, const QString& text) {
    auto* edit = input->findChild<QLineEdit*>();
    // A failed assertion leaves this helper but not the test that called it.
    ASSERT_NE(edit, nullptr);
    // Selecting first makes the typed keys replace the old text. Key events take the path of a
    // user's edit, which setting the text from code would not.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SubmissionViewTest : public subtest::SubmissionTest {};

TEST_F(SubmissionViewTest, PagesSearchAndLinkedCopiesOfTheFields) {
    auto p = loadShipped("Command-line (batch)");
    ASSERT_TRUE(p);
    p->run(QVariant());
    ui::SubmissionView* view = p->view();
    ASSERT_NE(view, nullptr);
    QListWidget* list = view->form()->sectionList;
    // Rows 0 to 3 are the pages shared by submissions, row 4 is an empty divider, and row 5 is the
    // plug-in's own page.
    EXPECT_EQ(rows(list), (QStringList{"Vorn Basics", "Job Control", "Production", "Delayed Start",
                                       "", "Command"}));
    // Without flags the divider can be neither selected nor activated.
    EXPECT_EQ(list->item(4)->flags(), Qt::NoItemFlags);
    EXPECT_EQ(list->item(5)->foreground().color(), QColor(Qt::red)) << "a required field";
    EXPECT_EQ(view->windowTitle(), "Command-line (batch)");

    // The capitals show that the search ignores case. The results come as a new row 0, which
    // pushes the pages down and becomes the current row.
    QTest::keyClicks(view->form()->parameterSearchText, "RANGE");
    EXPECT_EQ(list->item(0)->text(), "Search results");
    EXPECT_EQ(list->currentRow(), 0);
    auto range = p->basicPages().value("Vorn Basics").value("Range");
    ASSERT_NE(range->linkedWidget(), nullptr) << "Range matches by name";
    // A field has a linked widget while it is among the results, so the pointer tells matches from
    // the rest: "Range Execution Size" contains the word, "Priority" does not.
    EXPECT_NE(p->basicPages().value("Vorn Basics").value("Range Execution Size")->linkedWidget(),
              nullptr);
    EXPECT_EQ(p->basicPages().value("Vorn Basics").value("Priority")->linkedWidget(), nullptr);
    typeInto(range->linkedWidget(), "3-9");
    EXPECT_EQ(range->stringValue(), "3-9") << "a result row edits the field itself";
    // The other direction: a value set on the field has to appear in the result row's copy too.
    range->setStringValue("1-4", true);
    EXPECT_EQ(range->linkedWidget()->findChild<QLineEdit*>()->text(), "1-4");

    // Clearing the search takes away the results row, so "Vorn Basics" is row 0 again, and with it
    // the linked widgets.
    view->form()->parameterSearchText->clear();
    EXPECT_EQ(list->item(0)->text(), "Vorn Basics");
    EXPECT_EQ(range->linkedWidget(), nullptr);
    QTest::keyClicks(view->form()->parameterSearchText, "|");
    int shown = 0;
    for (const auto& page : p->combinedPages().values()) {
        for (const auto& a : page.values()) {
            // The comparison adds 1 for each field that has a linked widget. The check below is a
            // lower bound, so further fields on the shared pages do not break it.
            shown += a->linkedWidget() != nullptr;
        }
    }
    EXPECT_GT(shown, 20) << "a vertical bar matches every field";
}

TEST_F(SubmissionViewTest, TheCommandLineFollowsTheFieldsAndAHandEditFlowsBack) {
    // The fields reach the command in two ways. Those with an 'arg' are gathered into %(argv)s
    // with their flag, while scene has no flag and is placed by name through %(scene)s. The three
    // blanks in the template show up as one in the expected command.
    writePlugin("cmd.py",
                pluginCode("Cmd", "prototype='cmdline'",
                           {"Main|frames|{'arg': '-f', 'destination': 'package.frames'}",
                            "Main|scene|{'destination': 'package.scene'}",
                            "Main|verbose|{'type': 'bool', 'arg': '-v', 'destination': 'None'}",
                            "Main|odd|{'arg': '-x+', 'destination': 'None'}",
                            "Main|title|{'arg': '-t', 'quote': True, 'destination': 'None'}"},
                           "command_template = 'render %(argv)s   %(scene)s'\n"));
    auto p = load("Cmd");
    ASSERT_TRUE(p);
    p->run(QVariant());
    auto* view = p->view();
    auto page = p->ownPages().value("Main");
    typeInto(page.value("frames")->widget(), "1-10");
    typeInto(page.value("scene")->widget(), "a.ma");
    // Typing alone has updated the command line; no explicit call was needed. The fields still
    // empty leave no flag behind.
    EXPECT_EQ(view->form()->commandLineText->toPlainText(), "render -f 1-10 a.ma");
    page.value("verbose")->setStringValue("True", true);
    page.value("title")->setStringValue("a b", true);
    page.value("odd")->setStringValue("2", true);
    // After values set from code the test asks for the update itself.
    view->updateCommandLine();
    // The switch -v stands after the flags that carry values, although verbose is declared before
    // odd and title. Only title asks for quoting, so only its value gets quotes.
    EXPECT_EQ(view->form()->commandLineText->toPlainText(),
              "render -f 1-10 -x+ 2 -t 'a b' -v a.ma");

    // Replacing the text counts as a hand edit and is parsed back into the fields at once. The
    // line has no -t, which is why title must come back empty.
    view->form()->commandLineText->setPlainText("render -f 5-8 -x+ 7 -v a.ma");
    EXPECT_EQ(page.value("frames")->stringValue(), "5-8");
    EXPECT_EQ(page.value("odd")->stringValue(), "7") << "the flag's + is a plain character";
    EXPECT_EQ(page.value("title")->stringValue(), "") << "a flag no longer there empties its field";
    // A quoted field's word is read back as the worker's shell reads it.
    view->form()->commandLineText->setPlainText("render -t 'it'\\''s  \"$a\"'\"  x\\\"y\" -v a.ma");
    // The word is four pieces joined without a blank: 'it' gives it, \' gives an apostrophe, the
    // second single-quoted part keeps "$a" with its double quotes and unexpanded, and the
    // double-quoted part turns \" into a plain quote. Blanks inside the quotes stay doubled.
    EXPECT_EQ(page.value("title")->stringValue(), "it's  \"$a\"  x\"y");
    // A pattern character in a flag never matches something else.
    view->form()->commandLineText->setPlainText("render -f 5-8 -xx 9 a.ma");
    // Read as a regular expression, -x+ would match -xx and hand 9 to this field. Taken literally
    // the flag is absent, so the field is emptied while frames, whose flag is there, keeps 5-8.
    EXPECT_EQ(page.value("odd")->stringValue(), "");
    EXPECT_EQ(page.value("frames")->stringValue(), "5-8");
}

TEST_F(SubmissionViewTest, TheDefaultsMenuOfAUserStoresUserDefaultsOnly) {
    writePlugin("m.py", pluginCode("Menu", "prototype='cmdline'", {"Main|A|{'default': 'a'}"}));
    auto p = load("Menu");
    ASSERT_TRUE(p);
    p->run(QVariant());
    QStringList entries;
    // The menu holds showContextMenu() until it closes, so the look at it has to be queued
    // beforehand. Closing it at the end lets the test go on, with the entries already collected.
    QTimer::singleShot(50, [&entries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions()) {
            entries.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        menu->close();
    });
    p->view()->showContextMenu(QPoint(10, 10));
    // With central preferences off, as SetUp() leaves them, the save entries are plain items with
    // no choice of level.
    EXPECT_EQ(entries, (QStringList{"Save page defaults", "Save all defaults", "-", "Reset page"}));
    // Saving the page's defaults, then a change and a reset, brings them back.
    p->view()->form()->sectionList->setCurrentRow(p->view()->form()->sectionList->count() - 1);
    auto a = p->ownPages().value("Main").value("A");
    a->setStringValue("saved", true);
    // The wait cursor shows while they are stored (events run under it).
    bool saving = true;
    QList<bool> waitCursorWhileSaving;
    // Records a reading only while a save is running. A timer that fires after the save leaves no
    // entry, so an empty list means that no events ran during it.
    auto lookAtTheCursor = [&] {
        if (saving) {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            waitCursorWhileSaving << (cursor != nullptr && cursor->shape() == Qt::WaitCursor);
        }
    };
    QTimer::singleShot(0, lookAtTheCursor);
    p->view()->savePageDefaults("User Defaults", false);
    saving = false;
    // Exactly one reading, taken in the middle of the save, and the cursor was the wait cursor.
    // The next check makes sure it was taken away again.
    EXPECT_EQ(waitCursorWhileSaving, QList<bool>{true});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    a->setStringValue("changed", true);
    p->view()->resetPage();
    // The reset brings back the saved value and not the 'a' of the plug-in file. It was saved with
    // false as the last argument, so the field stays editable.
    EXPECT_EQ(a->stringValue(), "saved");
    EXPECT_FALSE(a->readOnly());
    // Busy cursors switched off: none while every page's defaults are stored.
    ui::ScopedBusyCursor::setEnabled(false);
    saving = true;
    waitCursorWhileSaving.clear();
    QTimer::singleShot(0, lookAtTheCursor);
    // A reading of false would fill the list as well, so the check below demands more than a
    // missing cursor: no events may be run during this save.
    p->view()->saveAllDefaults("User Defaults", false);
    saving = false;
    // The switch is shared by the whole process and is put back for later tests.
    ui::ScopedBusyCursor::setEnabled(true);
    // Lets the pending timer fire now, while the variables it refers to are still alive. With
    // saving false it records nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitCursorWhileSaving.isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// An administrator saves the page's or every page's defaults at each level
// but the factory one, overridable or mandated; mandating locks the fields.
TEST_F(SubmissionViewTest, TheDefaultsMenuOfAnAdministratorOffersEveryLevelButTheFactorys) {
    // An administrator with a central store of four levels, until the end
    // of the test whatever it finds.
    struct Administrator {
        // Initialised before the constructor's body runs, which installs this same store. The test
        // keeps its own hold on it to look at what was saved.
        std::shared_ptr<config::pack::MemoryPreferenceStore> store =
            std::make_shared<config::pack::MemoryPreferenceStore>();
        Administrator() {
            config::InternalConfigManager::overrideSupportsCentralizedPreferences(true);
            config::setPreferenceStore(store);
            plugin::Argument::setSharedDefaultsCheck([] { return true; });
            // The names are given in a mixed order with the factory level in the middle. The menu
            // is expected to show them read backwards without that level: Project Defaults, Studio
            // Defaults, User.
            ui::widget::Widget::setLevelNamesSource([] {
                return QStringList{"User", "Studio Defaults", "Factory Defaults",
                                   "Project Defaults"};
            });
        }
        // Undoes the four process-wide settings in reverse order. Being a destructor, it also runs
        // when a failed assertion leaves the test early.
        ~Administrator() {
            ui::widget::Widget::setLevelNamesSource({});
            plugin::Argument::setSharedDefaultsCheck({});
            config::setPreferenceStore(nullptr);
            config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
        }
    } administrator;
    const auto& store = administrator.store;
    writePlugin("admin.py",
                pluginCode("Admin", "prototype='cmdline'",
                           {"Main|A|{'default': 'a'}", "Main|B|{'type': 'int', 'default': 4}"}));
    auto p = load("Admin");
    ASSERT_TRUE(p);
    p->run(QVariant());
    p->view()->form()->sectionList->setCurrentRow(p->view()->form()->sectionList->count() - 1);
    // A lambda cannot name itself through auto, so it is held in a std::function that it captures
    // by reference. Entries of a sub-menu follow their parent and carry its text in front, for
    // example "Save page defaults>Studio Defaults>Mandated".
    const std::function<QStringList(const QMenu*)> entries = [&entries](const QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions()) {
            out.append(a->isSeparator() ? QStringLiteral("-") : a->text());
            if (a->menu() != nullptr) {
                for (const QString& inner : entries(a->menu())) {
                    out.append(a->text() + QLatin1Char('>') + inner);
                }
            }
        }
        return out;
    };
    QStringList shown;
    // Runs inside the open menu: it first copies all the entries, then triggers one and closes the
    // menu so that showContextMenu() returns.
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        shown = entries(menu);
        // "Save page defaults" > "Studio Defaults" > "Mandated".
        QAction* studio = menu->actions().first()->menu()->actions().at(1);
        ASSERT_EQ(studio->text(), "Studio Defaults");
        // Index 1 at each step: the levels are Project, Studio, User, and below each come
        // Overridable and Mandated.
        studio->menu()->actions().at(1)->trigger();
        menu->close();
    });
    p->view()->showContextMenu(QPoint(10, 10));

    // Each of the two save entries gives itself plus three levels of three lines, so 10; with the
    // divider and "Reset page" the list has 22 entries.
    QStringList expected;
    for (const QString& menu :
         {QStringLiteral("Save page defaults"), QStringLiteral("Save all defaults")}) {
        expected << menu;
        for (const char* level : {"Project Defaults", "Studio Defaults", "User"}) {
            expected << menu + '>' + level << menu + '>' + level + ">Overridable"
                     << menu + '>' + level + ">Mandated";
        }
    }
    expected << "-"
             << "Reset page";
    EXPECT_EQ(shown, expected);

    auto a = p->ownPages().value("Main").value("A");
    auto b = p->ownPages().value("Main").value("B");
    // Both fields of the page are locked, though the test touched neither: mandating a page covers
    // every field on it.
    EXPECT_TRUE(a->readOnly());
    EXPECT_TRUE(b->readOnly());
    // The stored value is the plug-in's default 'a', since that was what the field held when the
    // page was saved. The assertion comes first because the next lines dereference the result.
    const auto stored = store->storedValue(a->key(), "Studio Defaults", "!all");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->mandated());
    EXPECT_EQ(stored->value().toString(), "a");
}

TEST_F(SubmissionViewTest, TheSceneFilePluginOffersTheScenesCameras) {
    // The blank in the file name makes the quotes around the scene in the command line matter.
    const std::string scene = dir_.write(
        "my shot.mxs", "MXS 1\npath RENDER 8 /out/shot.png\ncamera persp\ncamera closeUp\n");
    auto p = loadShipped("Maxwell Render");
    ASSERT_TRUE(p);
    p->run(QVariant());
    auto page = p->ownPages().value("Render");
    auto sceneArg = page.value("Scene");
    ASSERT_TRUE(sceneArg);
    sceneArg->setStringValue(QString::fromStdString(scene), true);
    sceneArg->updateValue();
    // The first of the two cameras in the file is chosen, and the output is the path from the
    // RENDER line.
    EXPECT_EQ(page.value("Camera")->stringValue(), "persp");
    EXPECT_EQ(page.value("Output")->stringValue(), "/out/shot.png");
    EXPECT_EQ(p->view()->form()->commandLineText->toPlainText(),
              QStringLiteral("maxwell -mxs:'%1' -camera:'persp' -o:'/out/shot.png' -sl:12")
                  .arg(QString::fromStdString(scene)));
    // A hand edit reads the values back from behind flags they are joined
    // to: with no blank between them the flags were not found, and the
    // edit emptied the camera, the output and the sampling level.
    p->view()->form()->commandLineText->setPlainText(
        QStringLiteral("maxwell -mxs:'%1' -camera:closeUp -o:'/out/it'\\''s.png' -sl:20")
            .arg(QString::fromStdString(scene)));
    // The camera was written without quotes and the output with an escaped apostrophe inside them;
    // both forms must be understood, '/out/it'\''s.png' giving /out/it's.png.
    EXPECT_EQ(page.value("Camera")->stringValue(), "closeUp");
    EXPECT_EQ(page.value("Output")->stringValue(), "/out/it's.png");
    EXPECT_EQ(page.value("Sampling Level")->stringValue(), "20");
    // The scene stood unchanged in the edited line, so it must survive the round trip, blank
    // included.
    EXPECT_EQ(sceneArg->stringValue(), QString::fromStdString(scene));
}

}  // namespace

namespace {

TEST_F(SubmissionViewTest, AFormDestroyedWithItsWindowIsBuiltAgainWithTheSameFields) {
    writePlugin("again.py",
                pluginCode("Again", "prototype='cmdline'", {"Main|A|{'default': 'a'}"}));
    auto p = load("Again");
    ASSERT_TRUE(p);
    p->run(QVariant());
    auto a = p->ownPages().value("Main").value("A");
    a->setStringValue("typed", true);
    // Stands for the loss of the form along with its window. The plug-in's view() has to turn null
    // instead of keeping a stale pointer, or the next run() could not tell that a new form is
    // needed.
    delete p->view();
    EXPECT_EQ(p->view(), nullptr);
    ASSERT_NE(a->widget(), nullptr);
    EXPECT_EQ(a->stringValue(), "typed") << "the field's widget outlives the form";
    p->run(QVariant());
    ASSERT_NE(p->view(), nullptr);
    // The new form takes in the field's existing widget instead of making another, so the typed
    // value is still there.
    EXPECT_TRUE(p->view()->isAncestorOf(a->widget()));
}

}  // namespace

#include "ui/SubmitMenu.h"

namespace {

TEST_F(SubmissionViewTest, TheSubmitMenuListsTheEnabledPluginsAndOpensTheirForms) {
    writePlugin("submission/a.py",
                pluginCode("Alpha", "prototype='cmdline', group='G'", {"Main|A|{}"}));
    writePlugin("submission/sub/b.py", pluginCode("Beta", "prototype='cmdline'", {"Main|B|{}"}));
    // The files lie under "submission" inside the folder, while the call is given the folder
    // itself.
    ui::loadSubmissionPlugins({folder()});
    QMenu menu;
    ui::fillSubmitMenu(&menu);
    QStringList texts;
    QMenu* sub = nullptr;
    for (QAction* a : menu.actions()) {
        // Separators are left out, so the group 'G' of Alpha adds no text of its own to the list.
        if (!a->isSeparator()) {
            texts.append(a->text());
        }
        if (a->menu() != nullptr) {
            sub = a->menu();
        }
    }
    EXPECT_EQ(texts, (QStringList{"Alpha", "sub"})) << "groups by name, folders as sub-menus";
    ASSERT_NE(sub, nullptr);
    ASSERT_FALSE(sub->actions().isEmpty());
    EXPECT_EQ(sub->actions().first()->text(), "Beta");
    // Triggering the entry stands for the user's click. The plug-in is then looked up by name,
    // since the menu gives no access to it.
    sub->actions().first()->trigger();
    auto beta = std::dynamic_pointer_cast<plugin::pack::SubmissionPlugin>(
        plugin::PluginManager::me()->plugin("menu", "submission", "Beta"));
    // Covers a plug-in that was not found or is of another class, and one whose form was not
    // opened.
    ASSERT_TRUE(beta && beta->view());
    EXPECT_TRUE(beta->view()->isVisible());
}

}  // namespace

#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "BuildPaths.h"

namespace {

TEST_F(SubmissionViewTest, AnEmptyRequiredCommandIsNamedBesideTheDisabledSubmit) {
    auto p = loadShipped("Command-line (single)");
    ASSERT_TRUE(p);
    p->run(QVariant());
    ui::SubmissionView* view = p->view();
    ASSERT_NE(view, nullptr);
    view->resize(900, 600);
    // A child widget counts as visible only when its window is shown, so the checks on the label
    // need this, and the event round after it lets the form settle.
    view->show();
    QApplication::processEvents();
    QLabel* missing = view->form()->missingText;
    EXPECT_FALSE(view->form()->submitButton->isEnabled());
    ASSERT_TRUE(missing->isVisible()) << "the reason is on screen, not only in a tool tip";
    // The message names both the field and its page, which happen to be called the same here.
    EXPECT_TRUE(missing->text().contains("'Command' (page 'Command') must be set"))
        << missing->text().toStdString();
    const QString dir = vntest::screenshotFolder();
    QDir().mkpath(dir);
    EXPECT_TRUE(view->grab().save(dir + "/submission-command-missing.png"));

    auto command = p->ownPages().value("Command").value("Command");
    ASSERT_TRUE(command);
    command->setStringValue("echo hello", true);
    // Once the command has a value the label disappears and Submit is enabled; both are checked
    // after another round of events.
    command->updateValue();
    QApplication::processEvents();
    EXPECT_TRUE(view->form()->submitButton->isEnabled());
    EXPECT_FALSE(missing->isVisible());
    view->close();
}

// The first opening of a shipped form, and typing its command, runs its
// command template without a Python error on the console or in the log.
TEST_F(SubmissionViewTest, TheFirstUseOfTheSingleCommandFormRaisesNoPythonError) {
    auto p = loadShipped("Command-line (single)");
    ASSERT_TRUE(p);
    QStringList errors;
    // Connected before run(), so that errors raised while the form is being built are caught as
    // well.
    const QMetaObject::Connection watch =
        QObject::connect(PythonQt::self(), &PythonQt::pythonError, PythonQt::self(),
                         [&](const PythonQtError& error) { errors << error.traceback; });
    p->run(QVariant());
    ui::SubmissionView* view = p->view();
    ASSERT_NE(view, nullptr);
    view->show();
    QApplication::processEvents();
    auto command = p->ownPages().value("Command").value("Command");
    ASSERT_TRUE(command);
    // Typed key by key, so the template is also evaluated for the unfinished words along the way.
    typeInto(command->widget(), "echo first");
    QApplication::processEvents();
    EXPECT_EQ(view->form()->commandLineText->toPlainText(), "echo first");
    // The interpreter outlives this test, while the lambda refers to the local list of errors, so
    // the connection has to go before that list does.
    QObject::disconnect(watch);
    QDir().mkpath(vntest::screenshotFolder());
    EXPECT_TRUE(
        view->grab().save(vntest::screenshotFolder() + "/submission-command-first-use.png"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    view->close();
}

// A plug-in's field labels and tool tips are its data: a form made of
// hostile ones shows each as written, in its label and its tool tip, and
// reads no picture they name.
TEST_F(SubmissionViewTest, APluginsLabelsAndToolTipsShowAsWritten) {
    // Its path is put into the test texts, and it counts how often the file is opened.
    vntest::WatchedPicture picture;
    ASSERT_TRUE(picture.ok());
    const QStringList texts = vntest::hostileTexts(picture.path());
    QStringList fields;
    // Hex digits keep quotes, backslashes and bars out of the plug-in text, where they would end
    // the Python string or upset the split in pluginCode(). The text "a|b" becomes
    // bytes.fromhex('617c62').decode(), which Python turns back into the same characters.
    auto python = [](const QString& text) {
        return QStringLiteral("bytes.fromhex('%1').decode()")
            .arg(QString::fromLatin1(text.toUtf8().toHex()));
    };
    for (int i = 0; i < texts.size(); ++i) {
        // The second arg() fills both places marked %2, so label and tool tip get the same text.
        // The encoded text holds no percent sign that a later replacement could mistake for a
        // marker.
        fields << QStringLiteral("Main|F%1|{'label': %2, 'tooltip': %2}")
                      .arg(i)
                      .arg(python(texts.at(i)));
    }
    writePlugin("hostile.py", pluginCode("Hostile", "prototype='cmdline'", fields));
    auto p = load("Hostile");
    ASSERT_TRUE(p);
    p->run(QVariant());
    ui::SubmissionView* view = p->view();
    ASSERT_NE(view, nullptr);
    QApplication::processEvents();
    const QStringList labels = vntest::shownTexts(*view);
    QStringList tips;
    // Tool tips are collected from every widget in the form, without regard to which field they
    // belong to.
    for (const QWidget* w : view->findChildren<QWidget*>()) {
        if (!w->toolTip().isEmpty()) {
            tips << vntest::shownToolTip(w->toolTip());
        }
    }
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(labels.contains(text)) << labels.join(" | ").toStdString();
        // A tip may go on after the plug-in's text, so only its beginning is compared, whereas a
        // label must match in full.
        EXPECT_TRUE(std::any_of(tips.cbegin(), tips.cend(), [&](const QString& tip) {
            return tip.startsWith(text);
        })) << tips.join(" | ").toStdString();
    }
    // Checked after the form was shown and its texts and tips were read, so a picture loaded at
    // any of these steps would count.
    EXPECT_EQ(picture.opened(), 0) << "a picture named by a label was read";
    view->close();
}

}  // namespace
