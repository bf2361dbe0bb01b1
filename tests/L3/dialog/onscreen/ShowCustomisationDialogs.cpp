// The tree-level dialog, the external viewer dialogs and the shortcut
// recorder in real windows on the X server the test started, driven with
// real mouse clicks and keys (xdotool), against a simulated farm in this
// process:
//   1. the worker list's configure button opens the tree-level dialog; a
//      preset is removed after its question; on "Level functions" "+" adds a function with the
//      worker example; OK; the list is then grouped by it (the snippet runs in the embedded
//      interpreter over the farm's workers);
//   2. in the table of external viewers "+" opens the one-viewer dialog;
//      name, a Windows-style executable and arguments are typed, the "+"
//      menu inserts FRAME_START; OK adds the row;
//   3. a recorder field records Ctrl+Alt+K and Ctrl+Shift+M and swallows
//      Return.
// Prints "CHECK <ok|FAIL> <name>: <detail>" and "SHOT <name> <path>" lines;
// exits 0 when every check held, ends after 90 s at the latest.
//
//   ShowCustomisationDialogs <screenshot dir>

#include <QCodeEditor.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cstdio>
#include <fstream>
#include <functional>

#include "BuildPaths.h"
#include "api/VnApi.h"
#include "config/InternalConfigManager.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "farmsim/FarmSim.h"
#include "model/VornItemCustomTreeProxyModel.h"
#include "plugin/integration/RecordPythonClasses.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"
#include "ui/ListDocks.h"
#include "ui/dialog/AddExternalViewerDialog.h"
#include "ui/dialog/ConfigureCustomTreeLevelsDialog.h"
#include "ui/dialog/ConfigureExternalViewersDialog.h"
#include "ui/widget/basics/ShortcutRecorderWidget.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/lists/ListDockPreferences.h"
#include "util/ExternalViewerList.h"

namespace {

// Raised by check() and read once after the event loop has ended. Steps go on after a failed
// check, so one run can report several.
int failures = 0;

void check(const char* name, bool ok, const QString& detail = QString()) {
    std::printf("CHECK %s %s: %s\n", ok ? "ok" : "FAIL", name, detail.toUtf8().constData());
    std::fflush(stdout);
    failures += ok ? 0 : 1;
}

// Grabs the whole screen, not one window, so dialogs, menus and window borders all appear in the
// picture. A picture that can't be saved counts as a failed check. The SHOT line tells the caller
// where to find it.
void shot(const QString& dir, const char* name) {
    const QString png = QStringLiteral("%1/%2.png").arg(dir, QLatin1String(name));
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(png);
    check("screenshot saved", saved, png);
    std::printf("SHOT %s %s\n", name, png.toUtf8().constData());
    std::fflush(stdout);
}

// Blocks until xdotool has ended. The input it sends reaches this process through the X server and
// is handled only when the event loop runs again. An action therefore can't see the effect of its
// own clicks and keys; a later step has to check it.
void xdotool(const QStringList& arguments) {
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// Clicks with the left button at a point in the widget's own coordinates, or at its centre when
// the default of (-1, -1) is left. The position is turned into screen coordinates at the time of
// the call, so the window must already be shown and in its final place.
void click(QWidget* w, QPoint local = QPoint(-1, -1)) {
    if (local.x() < 0) {
        local = w->rect().center();
    }
    const QPoint p = w->mapToGlobal(local);
    xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

// Takes a chord in xdotool's own notation, such as "ctrl+alt+k" or "Tab", and not in the
// upper-case form the recorder gives back.
void keys(const QString& chord) {
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), chord});
}

void typeText(const QString& text) {
    // "--": a text that starts with "-" is not an option.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
             QStringLiteral("--"), text});
}

// Gives null both when no modal dialog is open and when the active one is of another type, so it
// also serves as a step's condition. While the removal question lies over the tree-level dialog,
// asking for the tree-level dialog gives null; it is found again once the question is closed.
template <typename T>
T* modal() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

/// Steps run one after the other: each waits (polled every 50 ms) until its
/// condition holds, then its action runs from a queued call, so an action
/// may block in a modal dialog while later steps go on answering it.
class Script {
public:
    struct Step {
        // Printed when the step never becomes ready. Only the pointer is kept, so it must outlive
        // the script; the string literals used below do.
        const char* name;
        // Polled again and again until it returns true, so it should be quick and change nothing.
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // Starts polling at once, but timers need an event loop, so no step runs before main() calls
    // exec(). The connection has no receiver object; it ends with timer_, which is a member and so
    // can't outlive the script.
    explicit Script(QList<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // busy_ covers the gap between taking a step off the list and the start of its action.
            // Without it a tick in that gap could take the next step too early, before the action
            // it depends on has begun.
            if (busy_ || steps_.isEmpty()) {
                return;
            }
            // Measured from the start of the previous action, so time spent inside a blocking
            // action counts towards the 15 s of the next step. Giving up here names the step that
            // was stuck, and exit code 5 tells this apart from the overall limit, which uses 4.
            if (waited_.elapsed() > 15000) {
                check("step came", false, QString::fromLatin1(steps_.first().name));
                QCoreApplication::exit(5);
                return;
            }
            if (!steps_.first().ready()) {
                return;
            }
            // Copied out of the list before the call is queued, because the queued lambda needs a
            // step of its own once the list has moved on.
            const Step step = steps_.takeFirst();
            busy_ = true;
            // With a delay of 0 the action starts from the event loop after this timeout handler
            // has returned. Run directly, an action that opens a modal dialog would keep the
            // handler from returning and hold up the polling. Passing the timer as context drops a
            // pending call if the script is destroyed first.
            QTimer::singleShot(0, &timer_, [this, step] {
                // Both lines must come before act(). If the action blocks in a nested event loop,
                // the following steps have to be free to run there, with a fresh waiting time.
                busy_ = false;
                waited_.restart();
                step.act();
            });
        });
        waited_.start();
        timer_.start(50);
    }

private:
    QList<Step> steps_;
    QTimer timer_;
    QElapsedTimer waited_;
    bool busy_ = false;
};

// Measures from the last restart of the clock, not from the moment the step was first polled.
bool after(QElapsedTimer& clock, int ms) {
    return clock.elapsed() >= ms;
}

// Reads column 0 of the root rows only; in a grouped tree these are the group headings, not the
// workers below them.
QStringList topLevelTexts(QAbstractItemModel* model) {
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r) {
        out << model->index(r, 0).data().toString();
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <screenshot dir>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // Upper limit for the whole run, on top of the 15 s for each step. With more than twenty
    // steps, slow ones could otherwise add up to minutes without a single one timing out.
    QTimer::singleShot(90000, &app, [] {
        check("finished in time", false);
        QCoreApplication::exit(4);
    });
    QTemporaryDir tmp;

    FarmSimOptions o;
    o.supervisorPort = 0;
    o.subPort = 0;
    o.workerPort = 0;
    o.connectionTimeout = 2000;
    o.state.jobs = 4;
    o.state.workers = 8;
    FarmSim farm(o);
    if (!farm.start()) {
        std::fprintf(stderr, "the simulated farm did not start\n");
        return 3;
    }
    const std::string conf = tmp.filePath("vn.conf").toStdString();
    // The temporary stream closes the file at the end of this statement, so its contents are
    // complete when settings() gets the path.
    std::ofstream(conf) << "supervisor_host = 127.0.0.1\nsupervisor_port = "
                        << farm.supervisorPort() << "\nworker_port = " << farm.workerPort()
                        << "\nclient_timeout = 5000\nclient_logpath = " << tmp.path().toStdString()
                        << "/nologs\n";
    VnClient::settings(VnString(conf.c_str()), VnEnv());
    VnClient::tempdir(VnString(tmp.path().toUtf8().constData()));
    vnsetsupervisor(VnString("127.0.0.1"));
    // The settings path lies in the temporary directory, which is removed when main() returns, so
    // one run leaves no settings there for the next.
    config::InternalConfigManager::setArguments(
        {QStringLiteral("vornui"), QStringLiteral("--config"), tmp.filePath("settings.json")});
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);

    // The level functions run in the embedded interpreter.
    util::setPythonApplicationDirectory(vntest::qBuiltPath(VN_PYTHON_DIR));
    PythonQt::init();
    plugin::integration::registerRecordPythonClasses();

    // Presets and functions kept here (no central store in this program).
    QList<TreeModelPreset> presets{TreeModelPreset("By state", "worker", {"State"}),
                                   TreeModelPreset("By OS", "worker", {"OS"})};
    QList<TreeModelLevelFunction> functions;
    // The callbacks capture presets and functions by reference, so the script can compare what a
    // dialog did with these two lists directly. The lists must therefore stay alive as long as the
    // callbacks may be called.
    ui::widget::ListDockPreferences store;
    store.presets = [&](const QString&, const QString& type) {
        QList<TreeModelPreset> out;
        for (const auto& p : presets) {
            if (p.type == type)
                out << p;
        }
        return out;
    };
    store.addPreset = [&](const QString&, const TreeModelPreset& p) { presets << p; };
    store.removePreset = [&](const QString&, const QString& type, const QString& name) {
        // Runs backwards because removeAt() shifts the later entries down. Going forwards,
        // removing index 0 would move the entry at 1 to 0 and the loop would skip it.
        for (int i = presets.size() - 1; i >= 0; --i) {
            if (presets.at(i).type == type && presets.at(i).name == name)
                presets.removeAt(i);
        }
    };
    store.levelFunctions = [&](const QString&, const QString& type) {
        QList<TreeModelLevelFunction> out;
        for (const auto& f : functions) {
            if (f.type == type)
                out << f;
        }
        return out;
    };
    // Replaces the functions of one type only; those of other types stay. An empty replacement
    // therefore clears that type. The removal loop runs backwards for the same reason as in
    // removePreset.
    store.replaceLevelFunctions = [&](const QString&, const QString& type,
                                      const QVector<TreeModelLevelFunction>& replacement) {
        for (int i = functions.size() - 1; i >= 0; --i) {
            if (functions.at(i).type == type)
                functions.removeAt(i);
        }
        for (const auto& f : replacement)
            functions << f;
    };
    // Installed before the docks are created, so that their first load already finds the presets
    // above.
    ui::widget::ListDockPreferences::install(store);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vorn! UI workers"));
    auto* lists = new ui::ListDocks(&window);
    auto* workers = new ui::widget::CustomModelViewDock(&window);
    workers->setObjectName(QStringLiteral("MainCustomWorkerDock"));
    lists->configureCustomWorkerDock(workers, QStringLiteral("Workers"));
    lists->setMainWorkerDock(workers);
    window.addDockWidget(Qt::LeftDockWidgetArea, workers);
    window.resize(900, 600);
    window.move(10, 10);
    window.show();

    const QString workerExample =
        ui::dialog::ConfigureCustomTreeLevelsDialog::exampleCode("worker");
    QElapsedTimer pause;
    pause.start();
    // Makes a step condition that holds once ms milliseconds have passed since the last restart().
    // ms is captured by value because the returned lambda outlives this call, while pause is
    // shared by reference. The action before a wait() step must call restart(), or the old time
    // counts and the step comes too early.
    auto wait = [&](int ms) { return [&pause, ms] { return after(pause, ms); }; };
    auto restart = [&] { pause.restart(); };

    // The viewer table and the recorder, shown when their turn comes.
    QMap<QString, type::ExternalViewer> viewers;
    viewers.insert("djv",
                   type::ExternalViewer("djv", "/usr/bin/djv", "\"{FRAME_FILEPATH}\"", true));
    viewers.insert("mplay", type::ExternalViewer("mplay", "/opt/hfs/bin/mplay",
                                                 "-f {FRAME_START} {FRAME_END} 1 "
                                                 "\"{FRAME_HASHED_FILEPATH}\"",
                                                 false));
    // Empty until the script reaches the viewer part and builds the dialog there; steps before
    // that must not use it.
    std::unique_ptr<ui::dialog::ConfigureExternalViewersDialog> table;
    QDialog recorderDialog;
    recorderDialog.setWindowTitle(QStringLiteral("Shortcut"));
    auto* layout = new QVBoxLayout(&recorderDialog);
    layout->addWidget(new QLabel(QStringLiteral("Mini Joblist shortcut")));
    // Starts with a chord that the script never types, so the recorded values checked later can't
    // be left over from the start.
    auto* recorder =
        new ui::widget::ShortcutRecorderWidget(2, QStringLiteral("CTRL+SHIFT+J"), &recorderDialog);
    layout->addWidget(recorder);
    int recorded = 0;
    QObject::connect(recorder, &ui::widget::ShortcutRecorderWidget::shortcutSet,
                     [&] { ++recorded; });
    // Escape closes a QDialog by default, which emits finished. The flag thus shows whether a key
    // slipped past the recorder to the dialog around it.
    bool recorderFinished = false;
    QObject::connect(&recorderDialog, &QDialog::finished, [&] { recorderFinished = true; });

    // Declared after everything its lambdas capture by reference, so it is destroyed first and no
    // step can touch a variable that is gone. Most steps follow one pattern: check what the
    // previous input did, send the next input, and restart the pause that the next step waits for.
    Script script({
        // ---- 1. the tree-level dialog from the worker list ----
        {"workers loaded", [&] { return !workers->reloading() && workers->items().size() == 8; },
         [&] {
             // "State" is the level of the "By state" preset, so this shows that the first preset
             // was applied without any user action.
             check("presets applied first", workers->levelState() == QStringList{"State"},
                   workers->levelState().join(','));
             click(workers->findChild<QToolButton*>(QStringLiteral("configureButton")));
         }},
        {"tree-level dialog open",
         [&] { return modal<ui::dialog::ConfigureCustomTreeLevelsDialog>() != nullptr; },
         [&] {
             auto* d = modal<ui::dialog::ConfigureCustomTreeLevelsDialog>();
             d->move(120, 60);
             d->activateWindow();
             auto* presetList = d->findChild<QListWidget*>(QStringLiteral("presetList"));
             check("presets listed",
                   presetList->count() == 2 && presetList->item(1)->text() == "By OS");
             restart();
             // visualItemRect() is in viewport coordinates, so the click goes through the
             // viewport. Through the list widget itself it would be off by the width of the frame.
             click(presetList->viewport(),
                   presetList->visualItemRect(presetList->item(1)).center());
         }},
        {"preset chosen", wait(400),
         [&] {
             auto* d = modal<ui::dialog::ConfigureCustomTreeLevelsDialog>();
             auto* remove = d->findChild<QToolButton*>(QStringLiteral("removePresetButton"));
             check("preset removal enabled", remove->isEnabled());
             click(remove);
         }},
        {"removal question", [&] { return modal<QMessageBox>() != nullptr; },
         [&] {
             auto* box = modal<QMessageBox>();
             box->move(300, 200);
             check("question title", box->windowTitle() == "Remove selected preset?",
                   box->windowTitle());
             check("question text",
                   box->text() == "Are you sure you want to remove the following preset?\n\tBy OS",
                   box->text());
             restart();
         }},
        {"question shown", wait(500),
         [&] {
             shot(dir, "tree-levels-presets");
             click(modal<QMessageBox>()->button(QMessageBox::Yes));
         }},
        {"question answered",
         [&] { return modal<ui::dialog::ConfigureCustomTreeLevelsDialog>() != nullptr; },
         [&] {
             auto* d = modal<ui::dialog::ConfigureCustomTreeLevelsDialog>();
             auto* presetList = d->findChild<QListWidget*>(QStringLiteral("presetList"));
             // Checks the dialog's list and the stored presets separately, since an entry could
             // vanish from the view and still be kept in the store.
             check("preset gone from the list and the store",
                   presetList->count() == 1 && presets.size() == 1 &&
                       presets.first().name == "By state");
             auto* tabs = d->findChild<QTabWidget*>(QStringLiteral("mainTabWidget"));
             restart();
             click(tabs->tabBar(), tabs->tabBar()->tabRect(1).center());
         }},
        {"functions tab", [&] { return after(pause, 300); },
         [&] {
             auto* d = modal<ui::dialog::ConfigureCustomTreeLevelsDialog>();
             check("functions tab shown", d->findChild<QTabWidget*>()->currentIndex() == 1);
             restart();
             click(d->findChild<QToolButton*>(QStringLiteral("addLevelFunctionButton")));
         }},
        {"function added", wait(600),
         [&] {
             auto* d = modal<ui::dialog::ConfigureCustomTreeLevelsDialog>();
             auto* list = d->findChild<QListWidget*>(QStringLiteral("levelFunctionList"));
             check("new function listed",
                   list->count() == 1 && list->item(0)->text() == "New level function",
                   list->count() ? list->item(0)->text() : QString());
             // Compares with the text that exampleCode("worker") returned at the start, so the
             // check follows the example when it changes.
             check("worker example in the editor",
                   d->findChild<QCodeEditor*>()->toPlainText() == workerExample);
             shot(dir, "tree-levels");
             restart();
             click(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
         }},
        // Closed, and the dock has applied the answer: the new level is there
        // and the first preset left is applied. (The dock's busy cursor lets
        // events through while it regroups, so this polling can see the
        // answer half applied: it waits a little once both hold.)
        {"dialog closed",
         [&] {
             return modal<ui::dialog::ConfigureCustomTreeLevelsDialog>() == nullptr &&
                    workers->levelNames().contains("New level function") &&
                    workers->levelState() == QStringList{"State"};
         },
         [&] { restart(); }},
        {"answer applied", wait(500),
         [&] {
             check("function is a level", workers->levelNames().contains("New level function"),
                   workers->levelNames().join(','));
             // At the latest OK must have passed the new function through replaceLevelFunctions; a
             // single entry also shows that it wasn't stored twice.
             check("function stored",
                   functions.size() == 1 && functions.first().python == workerExample);
             // Selects the new function as the only level, replacing "State", so the groups read
             // in the next step can come only from the Python snippet.
             workers->setLevelState({QStringLiteral("New level function")});
             workers->treeView()->expandAll();
             restart();
         }},
        {"grouped", wait(800),
         [&] {
             const QStringList groups = topLevelTexts(workers->treeView()->model());
             // filter() keeps the headings that start with "doing" or "done", and equal sizes mean
             // that no other heading exists. With "doing", "done" and "x" it would compare 2 with
             // 3 and fail. The test for an empty list comes first because 0 equals 0 would pass.
             check("workers grouped by the snippet",
                   !groups.isEmpty() &&
                       groups.filter(QRegExp("^(doing|done)")).size() == groups.size(),
                   groups.join(','));
             shot(dir, "tree-levels-applied");
             // ---- 2. the external viewers ----
             table = std::make_unique<ui::dialog::ConfigureExternalViewersDialog>(viewers, &window);
             table->move(40, 120);
             // Opened with show(), so it isn't found through modal() as the others are; the steps
             // below reach it through the pointer.
             table->show();
             table->activateWindow();
             restart();
         }},
        {"viewer table shown", wait(500),
         [&] { click(table->findChild<QToolButton*>(QStringLiteral("addExternalViewButton"))); }},
        {"viewer dialog open",
         [&] { return modal<ui::dialog::AddExternalViewerDialog>() != nullptr; },
         [&] {
             auto* d = modal<ui::dialog::AddExternalViewerDialog>();
             d->move(300, 300);
             d->activateWindow();
             restart();
         }},
        {"viewer dialog placed", wait(400),
         [&] {
             auto* d = modal<ui::dialog::AddExternalViewerDialog>();
             // The click puts the focus in the name field, and each Tab is expected to move on by
             // one field: name, executable, arguments. The next step checks where the focus ended
             // up before more text is typed.
             click(d->findChild<QLineEdit*>(QStringLiteral("nameEdit")));
             typeText(QStringLiteral("RV player"));
             keys(QStringLiteral("Tab"));
             typeText(QStringLiteral("C:\\Program Files\\rv\\rv.exe"));
             keys(QStringLiteral("Tab"));
             restart();
         }},
        {"arguments focused", wait(300),
         [&] {
             check(
                 "Tab order reaches the arguments",
                 QApplication::focusWidget() != nullptr &&
                     QApplication::focusWidget()->objectName() == QLatin1String("commandLineText"));
             // The trailing space matters: the menu inserts the variable right behind it, and the
             // command line checked later has exactly one space there.
             typeText(QStringLiteral("-fps 24 \"{FRAME_FILEPATH}\" "));
             restart();
         }},
        {"viewer typed", wait(500),
         [&] {
             auto* d = modal<ui::dialog::AddExternalViewerDialog>();
             check("viewer name typed", d->name() == "RV player", d->name());
             check("backslashes became slashes", d->executable() == "C:/Program Files/rv/rv.exe",
                   d->executable());
             click(d->findChild<QToolButton*>(QStringLiteral("addVariableButton")));
             restart();
         }},
        {"variable menu up", wait(500),
         [&] {
             auto* d = modal<ui::dialog::AddExternalViewerDialog>();
             // The menu is looked up below the button, so it must be the button's child and not
             // the dialog's.
             auto* menu = d->findChild<QToolButton*>(QStringLiteral("addVariableButton"))
                              ->findChild<QMenu*>();
             check("variable menu shown", menu != nullptr && menu->isVisible());
             shot(dir, "external-viewers");
             if (menu != nullptr) {
                 // Chosen by position, so a change in the order of the menu moves the click to
                 // another entry. The check of the command line in the next step notices that.
                 // actionGeometry() gives coordinates within the menu, as click() needs them.
                 QAction* start = menu->actions().at(7);
                 click(menu, menu->actionGeometry(start).center());
             }
             restart();
         }},
        {"variable inserted", wait(500),
         [&] {
             auto* d = modal<ui::dialog::AddExternalViewerDialog>();
             check("FRAME_START inserted",
                   d->commandLine() == "-fps 24 \"{FRAME_FILEPATH}\" {FRAME_START}",
                   d->commandLine());
             click(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
             restart();
         }},
        {"viewer added",
         [&] {
             return modal<ui::dialog::AddExternalViewerDialog>() == nullptr && after(pause, 300);
         },
         [&] {
             const auto list = table->externalViewers();
             // QMap returns its keys sorted, and upper-case letters come before lower-case ones,
             // so "RV player" stands first although it was added last.
             check("viewer in the list", list.keys() == QStringList({"RV player", "djv", "mplay"}),
                   QStringList(list.keys()).join(','));
             // The stored form joins a flag, the executable and the arguments with %SEPARATOR%,
             // and writes each double quote as ||INVERTED_COMMAS||. So "{FRAME_FILEPATH}" in
             // quotes becomes the same text between two such marks, while {FRAME_START} stays as
             // it is.
             const QString stored =
                 ::util::externalViewersToStored(list).value("RV player").toString();
             check("stored form",
                   stored ==
                       "true%SEPARATOR%C:/Program Files/rv/rv.exe%SEPARATOR%-fps 24 "
                       "||INVERTED_COMMAS||{FRAME_FILEPATH}||INVERTED_COMMAS|| {FRAME_START}",
                   stored);
             shot(dir, "external-viewers-table");
             table->close();
             // ---- 3. the shortcut recorder ----
             recorderDialog.move(200, 200);
             recorderDialog.resize(320, 90);
             recorderDialog.show();
             recorderDialog.activateWindow();
             restart();
         }},
        {"recorder shown", wait(500),
         [&] {
             // The click gives the recorder the keyboard focus; without it the chord would go to
             // another widget.
             click(recorder);
             keys(QStringLiteral("ctrl+alt+k"));
             restart();
         }},
        {"first chord", wait(400),
         [&] {
             check("Ctrl+Alt+K recorded", recorder->shortcut() == "CTRL+ALT+K",
                   recorder->shortcut());
             // Return and Escape are sent between the two chords, so the next step can tell from
             // one state that they neither closed the dialog nor counted as a chord.
             keys(QStringLiteral("Return"));
             keys(QStringLiteral("Escape"));
             keys(QStringLiteral("ctrl+shift+m"));
             restart();
         }},
        {"second chord", wait(500),
         [&] {
             // Typed as ctrl+shift+m but expected as SHIFT+CTRL+M: the result follows the
             // recorder's own order of modifiers, not the order of typing.
             check("Ctrl+Shift+M recorded in fixed order", recorder->shortcut() == "SHIFT+CTRL+M",
                   recorder->shortcut());
             check("field shows the chord", recorder->text() == "SHIFT+CTRL+M", recorder->text());
             // One signal for each chord. A count of 3 or 4 would mean that Return or Escape was
             // announced as a shortcut too.
             check("two chords announced", recorded == 2, QString::number(recorded));
             check("Return and Escape stayed in the field",
                   !recorderFinished && recorderDialog.isVisible());
             shot(dir, "shortcut-recorder");
             // Ends exec() with 0 even when checks have failed; the failure count is looked at
             // afterwards.
             QCoreApplication::exit(0);
         }},
    });

    const int rc = app.exec();
    farm.stop();
    // A code from the event loop wins, so a stuck step (5) or the overall limit (4) stays visible.
    // Only a script that reached its end is judged by its checks, giving 1 or 0.
    return rc != 0 ? rc : (failures == 0 ? 0 : 1);
}
