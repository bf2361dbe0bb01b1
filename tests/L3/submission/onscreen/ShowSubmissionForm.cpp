// The submission form of the shipped batch plug-in in a real window on the
// X server the test started, against a simulated farm in this process:
// typing into a field, searching, the live command line, a hand-edited
// command line, the defaults menu (open while the screenshot is taken) and
// the submission. Prints "CHECK <ok|FAIL> <name>: <detail>" lines and the
// form's frame ("FRAME x y width height"); exits 0 when every check held.
//
//   ShowSubmissionForm <screenshot.png> <farm python dir> <shipped plug-ins dir>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "bridge/Argument.h"
#include "bridge/Widget.h"
#include "config/InternalConfigManager.h"
#include "farmsim/FarmSim.h"
#include "plugin/PluginManager.h"
#include "plugin/integration/SubmissionPythonClasses.h"
#include "plugin/pack/SubmissionPlugin.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"
#include "ui/SubmissionView.h"
#include "ui_SubmissionView.h"

namespace {

// Failed checks so far. They only decide the exit status at the end, 0 or 1; a setup that can't go
// on returns 2, 3 or 4 at once and never reaches the count.
int failures = 0;

// Records a result and goes on, so one failure doesn't hide the later checks. The flush keeps the
// lines already printed if the process dies later.
void check(const char* name, bool ok, const QString& detail = QString()) {
    std::printf("CHECK %s %s: %s\n", ok ? "ok" : "FAIL", name, detail.toUtf8().constData());
    std::fflush(stdout);
    failures += ok ? 0 : 1;
}

// Waits with the event loop running, so that timers, repaints and queued signals are handled
// meanwhile; a plain sleep would hold them all up.
void settle(int ms) {
    QTest::qWait(ms);
}

}  // namespace

int main(int argc, char** argv) {
    // QApplication takes the options it knows out of argc and argv, so the count below must come
    // after it.
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <screenshot.png> <python dir> <plugins dir>\n", argv[0]);
        return 2;
    }
    const QString png = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir tmp;

    FarmSimOptions o;
    // With port 0 the real numbers are known only once the farm has started, which is why the
    // configuration is written from its getters after start().
    o.supervisorPort = 0;
    o.subPort = 0;
    o.workerPort = 0;
    o.connectionTimeout = 2000;
    o.state.jobs = 3;
    o.state.workers = 2;
    FarmSim farm(o);
    if (!farm.start()) {
        std::fprintf(stderr, "the simulated farm did not start\n");
        return 3;
    }
    const std::string conf = tmp.filePath("vn.conf").toStdString();
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before Python reads it through vn.setconfig.
    std::ofstream(conf) << "supervisor_port = " << farm.supervisorPort()
                        << "\nworker_port = " << farm.workerPort()
                        << "\nclient_logpath = " << tmp.path().toStdString() << "/nologs\n";

    config::InternalConfigManager::setArguments(
        {QStringLiteral("vornui"), QStringLiteral("--config"), tmp.filePath("settings.json")});
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    config::InternalConfigManager::setSupervisorAddress(QStringLiteral("127.0.0.1"));
    util::setPythonApplicationDirectory(QString::fromLocal8Bit(argv[2]));
    PythonQt::init();
    plugin::integration::registerSubmissionPythonClasses();
    PythonQtObjectPtr main = util::getMainVornPythonContext();
    // The paths go in as variables, not as script text, so a quote or backslash in one can't break
    // the Python source.
    main.addVariable(QStringLiteral("_conf"), QString::fromStdString(conf));
    main.addVariable(QStringLiteral("_tmp"), tmp.path());
    main.evalScript(
        QStringLiteral("vn.setconfig(_conf)\nvn.settempdir(_tmp)\n"
                       "vn.setsupervisor('127.0.0.1')\nvn.settimeout(2000)\n"));

    QMainWindow window;
    window.resize(1200, 900);
    window.show();
    auto manager = plugin::PluginManager::me();
    manager->setMainWindow(&window);
    manager->addSubmissionPluginsFromDirectory(
        QString::fromLocal8Bit(argv[3]) + QStringLiteral("/submission"), QString());
    // Null both when no plug-in has this key and when the one found is of another type, so the
    // test below covers both.
    auto plugin = std::dynamic_pointer_cast<plugin::pack::SubmissionPlugin>(
        manager->plugin(QStringLiteral("menu"), QStringLiteral("submission"),
                        QStringLiteral("Command-line (batch)")));
    if (!plugin) {
        std::fprintf(stderr, "the shipped batch plug-in did not load\n");
        return 4;
    }
    manager->runAction(QStringLiteral("menu"), QStringLiteral("submission"),
                       QStringLiteral("Command-line (batch)"));
    ui::SubmissionView* view = plugin->view();
    view->resize(900, 640);
    view->move(60, 60);
    settle(400);
    Ui_SubmissionView* form = view->form();
    check("shown", view->isVisible() && view->windowTitle() == "Command-line (batch)");

    // A user types the command on its page.
    form->sectionList->setCurrentRow(form->sectionList->count() - 1);
    settle(100);
    auto command = plugin->ownPages().value("Command").value("Command");
    auto* edit = command->widget()->findChild<QLineEdit*>();
    // Mouse and key events, unlike setText(), take the path of a user's edit, including the
    // signals QLineEdit sends only for those.
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, "render -frame QB_FRAME_NUMBER scene.ma");
    settle(100);
    check("live command line",
          form->commandLineText->toPlainText() == "render -frame QB_FRAME_NUMBER scene.ma",
          form->commandLineText->toPlainText());
    check("submit enabled once the command is set", form->submitButton->isEnabled());

    // A hand edit of the command line flows back into the field.
    form->commandLineText->setFocus();
    // With everything selected, the first key replaces the old command; otherwise the new text
    // would be inserted into it.
    form->commandLineText->selectAll();
    QTest::keyClicks(form->commandLineText, "render -frame QB_FRAME_NUMBER other.ma");
    settle(100);
    check("hand-edited command line flows back",
          command->stringValue() == "render -frame QB_FRAME_NUMBER other.ma",
          command->stringValue());

    // The search gathers the range fields onto the results page.
    QTest::mouseClick(form->parameterSearchText, Qt::LeftButton);
    QTest::keyClicks(form->parameterSearchText, "range");
    settle(200);
    auto range = plugin->basicPages().value("Vorn Basics").value("Range");
    // The null test comes before isVisible(), so a search that links no widget fails this check
    // without a crash.
    check("search results shown",
          form->sectionList->item(0)->text() == "Search results" &&
              form->parametersStack->currentWidget() == form->searchResultsPage &&
              range->linkedWidget() != nullptr && range->linkedWidget()->isVisible());
    if (range->linkedWidget() != nullptr) {
        auto* copy = range->linkedWidget()->findChild<QLineEdit*>();
        copy->selectAll();
        QTest::keyClicks(copy, "1-4");
        settle(100);
    }
    // Reads the argument itself and not the row typed into, so it holds only if the edit travelled
    // from the results page to the field.
    check("a result row edits the field", range->stringValue() == "1-4", range->stringValue());

    // The defaults menu, open while the screen is taken.
    QStringList entries;
    bool saved = false;
    // Armed before the menu opens, because showContextMenu() has to stay in the menu's own event
    // loop until this callback closes it. Without a popup, entries stays empty and saved false,
    // and both checks below fail.
    QTimer::singleShot(400, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu != nullptr) {
            for (QAction* a : menu->actions()) {
                entries.append(a->isSeparator() ? QStringLiteral("-") : a->text());
            }
            // frameGeometry() includes the window manager's title bar and borders, which
            // geometry() leaves out.
            const QRect f = view->frameGeometry();
            std::printf("FRAME %d %d %d %d\n", f.x(), f.y(), f.width(), f.height());
            // Window 0 is the whole screen: the menu is a window of its own and would be missing
            // from a grab of the form alone.
            saved = QGuiApplication::primaryScreen()->grabWindow(0).save(png);
            menu->close();
        }
    });
    view->showContextMenu(QPoint(420, 300));
    check("defaults menu",
          entries == QStringList({"Save page defaults", "Save all defaults", "-", "Reset page"}),
          entries.join(QLatin1Char('|')));
    check("screenshot saved", saved, png);

    // Submit: the farm gets the job with the form's range.
    QString boxText;
    QTimer poll;
    // A modal message box would hold up the click on the submit button, so this timer, started
    // before the click, closes each visible box from inside the box's event loop. The last text is
    // kept as the detail of the next check.
    QObject::connect(&poll, &QTimer::timeout, [&boxText] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                boxText = box->text();
                box->done(QMessageBox::Ok);
            }
        }
    });
    poll.start(50);
    QTest::mouseClick(form->submitButton, Qt::LeftButton);
    settle(200);
    check("submitted", plugin->submittedIds().size() == 1, boxText);
    if (plugin->submittedIds().size() == 1) {
        // Py_eval_input makes the script an expression whose value is returned. The range 1-4
        // typed above gives frames 1, 2, 3 and 4, hence an agenda of 4.
        const QVariant agenda =
            main.evalScript(QStringLiteral("len(vn.jobinfo(id=%1, agenda=True)[0]['agenda'])")
                                .arg(plugin->submittedIds().first()),
                            Py_eval_input);
        check("the farm's job has the form's range", agenda.toInt() == 4, agenda.toString());
    }
    check("form closed after submission", !view->isVisible());
    // Stopped only now, since the jobinfo query above still needs the farm to answer.
    farm.stop();
    return failures == 0 ? 0 : 1;
}
