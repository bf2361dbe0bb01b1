// Panel plug-ins: docks built from Python layouts, rebuilt on job changes
// and edits, edited and saved in place.
#include <gtest/gtest.h>

#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "PluginTestSupport.h"
#include "QCodeEditor.h"
#include "UnwritableFolder.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/IPreferenceStore.h"
#include "config/InternalConfigManager.h"
#include "config/MemoryConfig.h"
#include "config/MemoryPreferenceStore.h"
#include "config/SettingsCatalogue.h"
#include "plugin/PluginManager.h"
#include "plugin/pack/PanelPlugin.h"
#include "ui/DockScrolling.h"
#include "ui/ThemeManager.h"
#include "ui/pluginview/PanelPluginWidget.h"
#include "ui_PanelPluginWidget.h"
#include "util/BoundedOutput.h"
#include "util/SystemUtil.h"

namespace {

using plugin::PluginManager;
using plugin::pack::PanelPlugin;

/// A panel whose build counts itself in sys._vn_builds and shows a label.
QString panelCode(const QString& name, const QString& label, bool onJobChange = false,
                  const QString& body = QString()) {
    // The body is inserted after the counter and before the layout, so a build that raises or
    // returns there is still counted. Its lines need eight spaces of indentation and a final
    // newline. All four values go in with one arg() call, which does not look for markers in
    // inserted text; a body containing "%05d" would otherwise be damaged.
    return QStringLiteral(
               "import sys\n"
               "from PythonQt import QtGui\n"
               "class UserUIPlugin(object):\n"
               "    name = '%1'\n"
               "    type = 'panel'\n"
               "    context = 'panel'\n"
               "    update_on_job_change = %2\n"
               "    def build_layout(self):\n"
               "        sys._vn_builds = getattr(sys, '_vn_builds', 0) + 1\n"
               "%3"
               "        layout = QtGui.QVBoxLayout()\n"
               "        layout.addWidget(QtGui.QLabel('%4'))\n"
               "        return layout\n")
        .arg(name, onJobChange ? "True" : "False", body, label);
}

int builds() {
    // getattr() with a default gives 0 if no panel has been built yet.
    plugintest::runPython("import sys\n_n = getattr(sys, '_vn_builds', 0)\n");
    return plugintest::mainContext().getVariable("_n").toInt();
}

// Tells two failures apart: a panel without content gives an empty string, a panel whose content
// lacks a label gives "<no label>".
QString labelText(PanelPlugin& p) {
    QWidget* content = p.widget()->content();
    if (!content) {
        return QString();
    }
    auto* label = content->findChild<QLabel*>();
    return label ? label->text() : QStringLiteral("<no label>");
}

// Only the id is filled in. Each call returns a new object, so two calls with the same id give
// equal ids behind different pointers.
std::shared_ptr<type::VornJob> job(int id) {
    auto j = std::make_shared<type::VornJob>();
    j->id = id;
    return j;
}

// Fixture for the panel tests. Panels are either loaded through the manager or built directly from
// a file, and constructing a PanelPlugin already runs its first build. SetUp() and TearDown() both
// clear the process-wide state, so a test may leave a preference store or a developer list
// installed.
class PanelPluginTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        plugintest::PluginTest::SetUp();
        // The counter is an attribute of Python's sys module and would survive from one test to
        // the next, so it is set back to 0.
        plugintest::runPython("import sys\nsys._vn_builds = 0\n");
        // Whether the user may edit plug-ins is remembered after the first look. It is forgotten
        // before and after each test, because the developer list differs between them.
        ui::widget::PanelPluginWidget::forgetCanEditPlugins();
        config::ConfigManager::resetForTesting();
        m = PluginManager::me();
        m->setMainWindow(window_.get());
        m->init();
    }
    void TearDown() override {
        config::setPreferenceStore(nullptr);
        config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
        config::ConfigManager::resetForTesting();
        ui::widget::PanelPluginWidget::forgetCanEditPlugins();
        plugintest::PluginTest::TearDown();
    }
    std::shared_ptr<PluginManager> m;
};

TEST_F(PanelPluginTest, ALayoutBecomesADockOnTheRightWithItsToggleInTheMenu) {
    writePlugin("panels/hello.py", panelCode("Hello", "made in Python"));
    // Has a type but no name. This leads to two messages: a warning that says what is missing, and
    // the general one that the file defines no plug-in.
    writePlugin("panels/noname.py", "class UserUIPlugin(object):\n    type = 'panel'\n");
    m->addPanelPluginsFromDirectory(folder() + "/panels", QString());
    EXPECT_EQ(m->pluginNames("panel", "panel"), QStringList{"Hello"});
    EXPECT_TRUE(plugintest::logOf("WARNING").messages().contains(
        QStringLiteral("Panel plugin from %1/panels/noname.py does not set a name").arg(folder())));
    EXPECT_TRUE(plugintest::logOf("VERBOSE").messages().contains(
        QStringLiteral("File does not define a plugin: %1/panels/noname.py\n").arg(folder())));
    auto panel = std::dynamic_pointer_cast<PanelPlugin>(m->plugin("panel", "panel", "Hello"));
    ASSERT_TRUE(panel);
    ASSERT_NE(panel->dock(), nullptr);
    // The shown title is padded with two spaces before and three after the name, while the object
    // name is the bare name. Qt identifies docks by object name when it saves and restores a
    // window's layout.
    EXPECT_EQ(panel->dock()->windowTitle(), "  Hello   ");
    EXPECT_EQ(panel->dock()->objectName(), "Hello");
    EXPECT_EQ(labelText(*panel), "made in Python");
    // The editor is only for pipeline developers.
    EXPECT_TRUE(panel->widget()->form()->editPluginButton->isHidden());
    EXPECT_TRUE(panel->widget()->form()->ideFrame->isHidden());

    QMenu menu;
    m->setupPanels(&menu);
    EXPECT_EQ(window_->dockWidgetArea(panel->dock()), Qt::RightDockWidgetArea);
    ASSERT_EQ(menu.actions().size(), 3);  // separator, toggle, separator
    EXPECT_EQ(menu.actions().at(1), panel->dock()->toggleViewAction());

    // Switched off in the user's panel list: hidden, its toggle gone;
    // switched on again: back on the right.
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(true);
    auto store = std::make_shared<config::pack::MemoryPreferenceStore>();
    config::setPreferenceStore(store);
    store->createPreference("UI_ENABLED_PANEL_PLUGINS", "", "map", 1, 0);
    auto record =
        store->preferenceForUser("UI_ENABLED_PANEL_PLUGINS", util::username(), QVariantMap());
    record->setLevel("User Defaults");
    record->setUsername(util::username());
    // The enable list maps the panel's name to on or off. The same record is stored again further
    // down with true.
    record->setValue(QVariantMap{{"Hello", false}});
    store->setValueForUserPreference(record);
    window_->show();
    // setupPanels() is called again with the same menu, so it has to take out the entry of a panel
    // that has since been switched off as well as add new ones.
    m->setupPanels(&menu);
    EXPECT_TRUE(panel->dock()->isHidden());
    EXPECT_FALSE(menu.actions().contains(panel->dock()->toggleViewAction()));
    record->setValue(QVariantMap{{"Hello", true}});
    store->setValueForUserPreference(record);
    m->setupPanels(&menu);
    EXPECT_TRUE(menu.actions().contains(panel->dock()->toggleViewAction()));
    EXPECT_EQ(window_->dockWidgetArea(panel->dock()), Qt::RightDockWidgetArea);
}

// A panel built wider than a small screen asks for its width while the
// window has room for it, and scrolls its contents where the window lets
// its docks shrink: it held the window wider than the screen.
TEST_F(PanelPluginTest, APanelWiderThanTheWindowsRoomScrollsItsContents) {
    writePlugin("panels/wide.py",
                "from PythonQt import QtGui\n"
                "class UserUIPlugin(object):\n"
                "    name = 'Wide'\n"
                "    type = 'panel'\n"
                "    context = 'panel'\n"
                "    def build_layout(self):\n"
                "        layout = QtGui.QVBoxLayout()\n"
                "        row = QtGui.QLabel('a row that cannot wrap')\n"
                "        row.setMinimumWidth(900)\n"
                "        layout.addWidget(row)\n"
                "        return layout\n");
    m->addPanelPluginsFromDirectory(folder() + "/panels", QString());
    auto panel = std::dynamic_pointer_cast<PanelPlugin>(m->plugin("panel", "panel", "Wide"));
    ASSERT_TRUE(panel);
    QMenu menu;
    m->setupPanels(&menu);
    QDockWidget* dock = panel->dock();
    // setupPanels() has made the dock a child of the window. This matters because the helper below
    // is given only the window.
    ASSERT_EQ(dock->parentWidget(), window_.get());
    // Size hints are recomputed when pending layout events are handled, so the events are
    // processed before the width is read.
    const auto widthAfterLayout = [&](bool shrink) {
        ui::letDockContentsShrink(window_.get(), shrink);
        QCoreApplication::processEvents();
        return dock->minimumSizeHint().width();
    };
    // The row's minimum of 900 must count while shrinking is off and must not while it is on. The
    // third reading shows that the switch can be undone without rebuilding the panel.
    EXPECT_GE(widthAfterLayout(false), 900);
    EXPECT_LT(widthAfterLayout(true), 300);
    EXPECT_GE(widthAfterLayout(false), 900);
}

TEST_F(PanelPluginTest, JobChangesRebuildAVisiblePanelOncePerJob) {
    const QString path = writePlugin("on.py", panelCode("On", "x", true));
    writePlugin("off/off.py", panelCode("Off", "y", false));
    auto on = std::make_shared<PanelPlugin>(path, QString(), nullptr);
    auto off = std::make_shared<PanelPlugin>(folder() + "/off/off.py", QString(), nullptr);
    // One build for each panel, from its constructor. Both add to the same counter, so any later
    // rise would also reveal an unwanted build of "Off".
    ASSERT_EQ(builds(), 2);
    window_->addDockWidget(Qt::RightDockWidgetArea, on->dock());
    window_->addDockWidget(Qt::LeftDockWidgetArea, off->dock());
    window_->show();
    // Only visible panels are rebuilt, so the window has to be on the screen before the first
    // signal is sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    // Two different objects with the id 7 are sent, and the count goes from 2 to 3 only: the panel
    // remembers the id of the job it was built for and does not compare pointers.
    emit window_->jobSelectionChanged(job(7));
    emit window_->jobSelectionChanged(job(7));
    EXPECT_EQ(builds(), 3);  // "Off" never rebuilds
    // Clearing the selection is no reason to rebuild; the panel keeps what it shows.
    emit window_->jobSelectionChanged(nullptr);
    EXPECT_EQ(builds(), 3);
    on->dock()->hide();
    // Job 8 arrives while the dock is hidden, and no build is spent on it.
    emit window_->jobSelectionChanged(job(8));
    EXPECT_EQ(builds(), 3);
    on->dock()->show();
    QApplication::processEvents();
    emit window_->jobSelectionChanged(job(9));
    // One more build in all, from 3 to 4, for being shown again and receiving job 9.
    EXPECT_EQ(builds(), 4);
}

TEST_F(PanelPluginTest, EditsRebuildOnceAfterThePauseAndErrorsLeaveItEmptyUntilFixed) {
    // The raise stands before the layout is made, so the label "fixed" can appear only after that
    // line is taken out of the text.
    const QString broken =
        panelCode("Edit", "fixed", false, "        raise ValueError('no layout')\n");
    const QString path = writePlugin("edit.py", broken);
    auto p = std::make_shared<PanelPlugin>(path, QString(), nullptr);
    ui::widget::PanelPluginWidget* w = p->widget();
    EXPECT_EQ(w->content(), nullptr);
    const QString log = plugintest::logOf("PLUGIN").messages().join("\n");
    EXPECT_TRUE(log.contains("build_layout")) << log.toStdString();
    EXPECT_TRUE(log.contains("ValueError: no layout")) << log.toStdString();
    EXPECT_TRUE(log.contains("Traceback")) << log.toStdString();

    w->setRebuildDelay(100);
    // Read after the first build, which failed but was counted all the same.
    const int before = builds();
    QString fixed = broken;
    fixed.remove("        raise ValueError('no layout')\n");
    // Three changes follow each other within the 100 ms pause. Each restarts the wait, so a single
    // build follows and it uses the last text.
    w->form()->codeEditor->setPlainText(fixed + "#1\n");
    w->form()->codeEditor->setPlainText(fixed + "#2\n");
    w->form()->codeEditor->setPlainText(fixed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return builds() > before; }, 5000));
    EXPECT_EQ(builds(), before + 1);
    EXPECT_EQ(labelText(*p), "fixed");
    // Settings applied by the window ask for a rebuild too.
    emit window_->endSettings();
    ASSERT_TRUE(QTest::qWaitFor([&] { return builds() > before + 1; }, 5000));
    // The file itself was not touched by editing.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file still holds the broken text while the panel shows the corrected one: a rebuild
    // takes its code from the editor, and only saving writes the file.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), broken);
}

// A build that raises, or returns something other than a layout (a widget,
// None, a forgotten return), leaves the panel empty; the panel says why in
// its error box: the box opened empty, the reason only in the program's log.
TEST_F(PanelPluginTest, ABuildThatGivesNoLayoutSaysWhyInThePanel) {
    // The body runs ahead of the helper's own layout code, so its raise or return ends the build
    // and the label "never" is not reached. A returned widget and None get the same explanation,
    // because what is checked is whether the result is a layout.
    struct Case {
        const char* body;
        const char* told;
    };
    const Case cases[] = {
        {"        raise ValueError('no layout here')\n", "ValueError: no layout here"},
        {"        return QtGui.QLabel('a widget')\n", "not a Qt layout"},
        {"        return None\n", "not a Qt layout"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const QString path = writePlugin(QStringLiteral("told%1.py").arg(n++),
                                         panelCode("Told", "never", false, c.body));
        auto p = std::make_shared<PanelPlugin>(path, QString(), nullptr);
        ui::widget::PanelPluginWidget* w = p->widget();
        EXPECT_EQ(w->content(), nullptr);
        EXPECT_FALSE(w->form()->errorFrame->isHidden());
        EXPECT_TRUE(w->form()->errorText->toPlainText().contains(c.told))
            << w->form()->errorText->toPlainText().toStdString();
    }
}

TEST_F(PanelPluginTest, ANewThemeRecoloursAtOnceAndRebuildsAfterThePause) {
    auto p = std::make_shared<PanelPlugin>(writePlugin("theme.py", panelCode("Theme", "x")),
                                           QString(), nullptr);
    ui::widget::PanelPluginWidget* w = p->widget();
    Ui_PanelPluginWidget* form = w->form();
    // Both buttons carry the tinted editor icons.
    EXPECT_FALSE(form->editPluginButton->icon().isNull());
    EXPECT_FALSE(form->saveButton->icon().isNull());
    w->setRebuildDelay(100);
    // The colours are set on the window itself and the theme signal is sent by hand, so the panel
    // has to read them from the window when the signal arrives.
    QPalette dark = window_->palette();
    dark.setColor(QPalette::Window, QColor(20, 20, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 200, 40));
    window_->setPalette(dark);
    const int before = builds();
    emit ui::ThemeManager::self()->themeChanged();
    // The line-number column follows the window's colours at once ...
    EXPECT_EQ(form->codeEditor->design().lineColumnBackColor(), QColor(20, 20, 30));
    EXPECT_EQ(form->codeEditor->design().lineColumnTextColor(), QColor(230, 200, 40));
    const QImage icon = form->editPluginButton->icon().pixmap(16, 16).toImage();
    // Looks for one mostly opaque pixel with strong red and little blue, which fits the text
    // colour 230, 200, 40. Black, white or grey cannot match, since their red and blue are equal.
    bool yellow = false;
    for (int y = 0; y < icon.height() && !yellow; ++y) {
        for (int x = 0; x < icon.width() && !yellow; ++x) {
            const QColor c = icon.pixelColor(x, y);
            yellow = c.alpha() > 128 && c.red() > 150 && c.blue() < 120;
        }
    }
    EXPECT_TRUE(yellow) << "the edit icon does not take the theme's text colour";
    // ... and the panel is built again after the pause.
    EXPECT_EQ(builds(), before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return builds() > before; }, 5000));
}

TEST_F(PanelPluginTest, OutputOfEachBuildShowsOnce) {
    const QString path =
        writePlugin("out.py", panelCode("Out", "x", false, "        print('built once')\n"));
    auto p = std::make_shared<PanelPlugin>(path, QString(), nullptr);
    // With the build in the constructor this makes three. The line appears once because each build
    // starts with empty boxes.
    p->widget()->buildUI();
    p->widget()->buildUI();
    EXPECT_EQ(p->widget()->form()->outputText->toPlainText(), "built once\n");
}

TEST_F(PanelPluginTest, ABuildPrintingLineByLineFillsItsBoxesInFewInsertions) {
    const QString path =
        writePlugin("lines.py", panelCode("Lines", "x", false,
                                          "        for i in range(3000):\n"
                                          "            print('line', i)\n"
                                          "            print('warning', i, file=sys.stderr)\n"));
    auto p = std::make_shared<PanelPlugin>(path, QString(), nullptr);
    Ui_PanelPluginWidget* form = p->widget()->form();
    int insertions = 0;
    // contentsChange also reports removals, so only changes that add characters are counted. The
    // connection is made after the constructor's build, and thus only the build started below is
    // measured.
    for (QPlainTextEdit* box : {form->outputText, form->errorText}) {
        QObject::connect(box->document(), &QTextDocument::contentsChange,
                         [&insertions](int, int, int added) { insertions += added > 0 ? 1 : 0; });
    }
    QElapsedTimer clock;
    clock.start();
    p->widget()->buildUI();
    // What waits goes in at each turn of the event loop, which a running
    // plug-in turns every tenth of a second: a box each a turn, and once
    // more at the end. Written one by one, they were 12,000 insertions.
    const qint64 turns = clock.elapsed() / 100 + 2;
    EXPECT_LE(insertions, 2 * turns)
        << "insertions for 12,000 writes in " << clock.elapsed() << " ms";
    const QString shown = form->outputText->toPlainText();
    // Gathering the writes must neither lose nor reorder text, so both the start and the end of
    // the output are checked.
    EXPECT_TRUE(shown.startsWith("line 0\nline 1\n")) << shown.left(100).toStdString();
    EXPECT_TRUE(shown.endsWith("line 2998\nline 2999\n")) << shown.right(100).toStdString();
    EXPECT_TRUE(form->errorText->toPlainText().endsWith("warning 2999\n"));
}

TEST_F(PanelPluginTest, EachPanelShowsItsOwnOutputOnlyAndTheLastPartOfIt) {
    // A helper module of the site's that prints for whoever calls it.
    plugintest::runPython(
        "import sys, types\n"
        "_vn_helper = types.ModuleType('vn_test_printing_helper')\n"
        "exec('def say(text):\\n    print(text)\\n', _vn_helper.__dict__)\n"
        "sys.modules['vn_test_printing_helper'] = _vn_helper\n");
    // The helper's print() runs with the helper module's globals, not the panel's. Its text must
    // still land in the box of the panel being built.
    auto a = std::make_shared<PanelPlugin>(
        writePlugin("a.py",
                    panelCode("A", "a", false,
                              "        import vn_test_printing_helper\n"
                              "        print('A built')\n"
                              "        vn_test_printing_helper.say('A through a helper')\n")),
        QString(), nullptr);
    auto b = std::make_shared<PanelPlugin>(
        writePlugin("b.py", panelCode("B", "b", false, "        print('B built')\n")), QString(),
        nullptr);
    // A menu plug-in's run prints in the main context.
    plugintest::runPython("print('a menu plug-in printed this')\n");
    // Read after B was built and after the print in the main context, so text of either that
    // strayed into A's box would show up here.
    EXPECT_EQ(a->widget()->form()->outputText->toPlainText(), "A built\nA through a helper\n");
    EXPECT_EQ(b->widget()->form()->outputText->toPlainText(), "B built\n");

    // Printing without end keeps the last part, and says so, whether the
    // output comes in one piece or line by line.
    const QString note = util::droppedOutputNote();
    // "last" must still be shown and "gone" must have been dropped. An empty "gone" skips that
    // check, along with the one on whole lines, which a single long line cannot meet.
    struct Case {
        const char* what;
        QString body;
        QString last;
        QString gone;
    };
    // Both cases print about a million characters. The second makes 20000 lines of 52 characters
    // each, counting the line break, which is 1,040,000.
    const QList<Case> cases = {
        {"one piece", "        print('x' * 1000000 + 'END')\n", "END", QString()},
        {"line by line",
         "        for i in range(20000):\n"
         "            print('line %05d ' % i + '-' * 40)\n",
         "line 19999 ", "line 00000 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = std::make_shared<PanelPlugin>(
            writePlugin("loud.py", panelCode("Loud", "l", false, c.body)), QString(), nullptr);
        const QString shown = p->widget()->form()->outputText->toPlainText();
        EXPECT_TRUE(shown.startsWith(note + "\n")) << shown.left(200).toStdString();
        // The box may run a quarter over its limit before it is cut, plus the note and its line
        // breaks. The lower bound ensures that a cut does not throw away nearly everything.
        EXPECT_LE(shown.size(), util::kOutputBoxChars * 5 / 4 + note.size() + 2);
        EXPECT_GE(shown.size(), util::kOutputBoxChars / 2);
        EXPECT_TRUE(shown.contains(c.last));
        if (!c.gone.isEmpty()) {
            EXPECT_FALSE(shown.contains(c.gone));
            // Cut at a line's end: the first line kept is whole.
            EXPECT_TRUE(shown.section('\n', 1, 1).startsWith("line "))
                << shown.section('\n', 1, 1).toStdString();
        }
        // With undo switched on, the document would keep the removed text for undoing, and
        // dropping it would save no memory.
        EXPECT_FALSE(p->widget()->form()->outputText->document()->isUndoRedoEnabled());
    }
}

TEST_F(PanelPluginTest, DevelopersEditAndSaveThroughAReplacedFile) {
    auto developers =
        std::make_shared<config::pack::MemoryConfig>(config::constants::configPipelineDevelopers);
    // The user's own name in this list is what makes the edit button appear. It has to be in place
    // before the panel is constructed, since the answer is looked up once and then remembered.
    developers->setValue(QStringList{"someone", util::username()});
    config::ConfigManager::addConfig(developers);
    const QString path = writePlugin("dev/dev.py", panelCode("Dev", "before"));
    auto p = std::make_shared<PanelPlugin>(path, QString(), nullptr);
    Ui_PanelPluginWidget* form = p->widget()->form();
    EXPECT_FALSE(form->editPluginButton->isHidden());
    // Saving is offered only while the editor is open; the click on the edit button reveals both.
    EXPECT_TRUE(form->saveButton->isHidden());
    form->editPluginButton->click();
    EXPECT_FALSE(form->ideFrame->isHidden());
    EXPECT_FALSE(form->saveButton->isHidden());
    const QString edited = panelCode("Dev", "after");
    form->codeEditor->setPlainText(edited);
    form->saveButton->click();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), edited);
    f.close();
    // The save leaves nothing beside the file, such as a temporary copy, which a later load of the
    // folder might come across.
    EXPECT_TRUE(QDir(folder() + "/dev").entryList(QDir::Files) == QStringList{"dev.py"});

    // The folder is gone (a file stands in its place): the save fails, says
    // so, and the old file (moved aside) is whole.
    ASSERT_TRUE(QDir().rename(folder() + "/dev", folder() + "/aside"));
    // Creates a plain file called "dev" where the folder was, so the path dev/dev.py can no longer
    // be written.
    writePlugin("dev", "not a folder");
    form->codeEditor->setPlainText(panelCode("Dev", "lost"));
    // save() reports failure through its return value as well as in the error box, and the edited
    // text stays in the editor.
    EXPECT_FALSE(p->widget()->save());
    EXPECT_TRUE(form->errorText->toPlainText().contains("Could not save"));
    QFile aside(folder() + "/aside/dev.py");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(aside.readAll()), edited);
    aside.close();

    // A full disk: the save fails and the file keeps its whole text.
    QFile::remove(folder() + "/dev");
    ASSERT_TRUE(QDir().rename(folder() + "/aside", folder() + "/dev"));
    // The text is made long on purpose, with 4000 characters in the label alone, so that writing
    // it runs into the limit set below.
    form->codeEditor->setPlainText(panelCode("Dev", QString(4000, QLatin1Char('x'))));
    {
        // The limit lasts only as long as this object, hence the inner block. locked() confirms
        // that it took hold; without it the failure of save() would prove nothing.
        vntest::FullDisk full(64);
        ASSERT_TRUE(full.locked());
        EXPECT_FALSE(p->widget()->save());
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The text of the last successful save, complete: a write that fails halfway must not cut the
    // existing file short.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), edited);
}

TEST_F(PanelPluginTest, ANameFilterKeepsOnlyThatPanel) {
    writePlugin("f/a.py", panelCode("A", "a"));
    writePlugin("f/b.py", panelCode("B", "b"));
    m->addPanelPluginsFromDirectory(folder() + "/f", "B");
    EXPECT_EQ(m->pluginNames("panel", "panel"), QStringList{"B"});
    // Panel A defines a proper plug-in and is merely filtered out, so it must not be reported as a
    // file without one.
    EXPECT_TRUE(plugintest::logOf("VERBOSE").messages().filter("File does not").isEmpty());
}

}  // namespace
