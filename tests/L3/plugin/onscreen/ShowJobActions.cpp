// A job list in a real window on the X server the test started, whose right
// click offers the program's own job actions from the plug-in registry, as
// the main window does. The test drives it with real input (xdotool); this
// program reports on standard output:
//   ROW <x> <y>           the screen position of the job's row
//   MENU <x> <y>          the position of the "Remove" entry once the menu shows
//   SHOT <path>           a screenshot taken (menu, then question)
//   ASK <x> <y> <title>   the question is up; <x> <y> is its Yes button
//   DONE <ok|failed>      the farm order was handled
// and ends after the order, or after 60 s.
//
//   ShowJobActions <vn.conf> <python dir> <temp dir> <job id> <menu.png> <question.png>

#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

#include "api/VnApi.h"
#include "bridge/ISelectionSource.h"
#include "config/InternalConfigManager.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "plugin/IWindowActions.h"
#include "plugin/PluginManager.h"
#include "plugin/internal/FarmOrder.h"
#include "plugin/pack/MenuPlugin.h"
#include "plugin/pack/MenuPluginJobContext.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"

namespace {

// Flushes after each line because output to a pipe is held back in a block buffer. Without the
// flush the test would wait for a ROW or MENU line that only arrives when the program ends.
void say(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Runs whole statements, which yield no value of their own, so the code has to leave its result in
// a global variable that is then read by name. Calls share one main context, so names set by one
// call, such as the imported vn, are there for the next.
QVariant python(const QString& statements, const QString& result) {
    PythonQtObjectPtr main = util::getMainVornPythonContext();
    main.evalScript(statements, Py_file_input);
    return main.getVariable(result);
}

// Window 0 stands for the whole screen. Menus and message boxes are top-level windows of their own
// and would be absent from a picture of the job window alone. SHOT is printed only once the file
// is saved; on false the caller may try again.
bool shoot(const QString& png) {
    if (QGuiApplication::primaryScreen()->grabWindow(0).save(png)) {
        say(QStringLiteral("SHOT %1").arg(png));
        return true;
    }
    return false;
}

/// The window: one list of the farm's jobs; its selection is what the
/// actions get.
class JobWindow : public QMainWindow,
                  public plugin::ISelectionSource,
                  public plugin::IWindowActions {
public:
    JobWindow() {
        list_ = new QTreeWidget(this);
        list_->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Name"),
                                QStringLiteral("User"), QStringLiteral("Status"),
                                QStringLiteral("Priority")});
        list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list_->setRootIsDecorated(false);
        // With this policy the list emits customContextMenuRequested instead of handling the click
        // itself; without it rightClick would not run.
        list_->setContextMenuPolicy(Qt::CustomContextMenu);
        list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        setCentralWidget(list_);
        setWindowTitle(QStringLiteral("Jobs"));
        connect(list_, &QWidget::customContextMenuRequested, this, &JobWindow::rightClick);
    }

    // Keeps each job twice, as a record by id and as a visible row. Nothing is cleared first: a
    // second call adds rows, and a repeated id replaces the record but leaves both rows.
    void list(const QVariantList& jobs) {
        for (const QVariant& v : jobs) {
            const QVariantMap j = v.toMap();
            auto job = std::make_shared<type::VornJob>();
            job->id = j.value("id").toInt();
            job->name = j.value("name").toString();
            job->user = j.value("user").toString();
            job->status = j.value("status").toString();
            job->priority = j.value("priority").toInt();
            records_.insert(job->id, job);
            auto* row = new QTreeWidgetItem(list_, {QString::number(job->id), job->name, job->user,
                                                    job->status, QString::number(job->priority)});
            // rowCentre and selectedJobs find the job through this stored id, not through the text
            // in the column.
            row->setData(0, Qt::UserRole, job->id);
        }
    }
    // The rectangle is in viewport coordinates, so the viewport does the mapping; mapping through
    // the list would be off by the height of the header. An id that is not listed gives a null
    // point, which main would report as ROW 0 0.
    QPoint rowCentre(int id) const {
        for (int i = 0; i < list_->topLevelItemCount(); ++i) {
            if (list_->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id) {
                const QRect r = list_->visualItemRect(list_->topLevelItem(i));
                return list_->viewport()->mapToGlobal(r.center());
            }
        }
        return QPoint();
    }
    QMenu* menu() { return &menu_; }

    // Looks the records up by the id stored on each selected row. An unknown id would add a null
    // pointer that selectedJobIds then dereferences, so list has to keep records and rows in step.
    QList<std::shared_ptr<type::VornJob>> selectedJobs() const override {
        QList<std::shared_ptr<type::VornJob>> jobs;
        for (QTreeWidgetItem* item : list_->selectedItems()) {
            jobs.append(records_.value(item->data(0, Qt::UserRole).toInt()));
        }
        return jobs;
    }
    QList<int> selectedJobIds() const override {
        QList<int> ids;
        for (const auto& job : selectedJobs()) {
            ids.append(job->id);
        }
        return ids;
    }
    // The window lists nothing but jobs, so the interfaces' questions about workers, frames and
    // instances get empty answers and the window commands do nothing.
    QList<std::shared_ptr<type::VornWorker>> selectedWorkers() const override { return {}; }
    QStringList selectedWorkerNames() const override { return {}; }
    QStringList selectedFrameIds() const override { return {}; }
    QStringList selectedFrameStatusTexts() const override { return {}; }
    QStringList selectedInstanceIds(bool) const override { return {}; }
    QStringList selectedInstanceStatusTexts() const override { return {}; }
    void refreshFrames() override {}
    void refreshInstances() override {}

    void copyJobIdsToClipboard() override {}
    void setJobFilter(const QString&) override {}
    void setWorkerFilter(const QString&) override {}
    void selectWorkerFromCurrentInstance() override {}
    QStringList selectedInstanceHosts() const override { return {}; }
    QList<type::VornSubJob> selectedInstances() const override { return {}; }
    QList<type::VornSubJob> selectedRunningInstances() const override { return {}; }
    QList<type::VornWork> selectedFrames() const override { return {}; }

private:
    // Rebuilds the one menu for the current selection at each click. Without a selected job, or
    // when no entry results, nothing pops up and no MENU line follows.
    void rightClick(const QPoint& at) {
        auto manager = plugin::PluginManager::me();
        if (selectedJobs().isEmpty()) {
            return;
        }
        manager->refreshMenu(QStringLiteral("job"), &menu_, manager->selectedJobStatuses(),
                             manager->selectedJobOwners());
        if (!menu_.isEmpty()) {
            // popup returns at once while the menu stays open, so the menu has to outlive this
            // call. The position is relative to the viewport, like the row rectangles.
            menu_.popup(list_->viewport()->mapToGlobal(at));
        }
    }

    QTreeWidget* list_ = nullptr;
    QMap<int, std::shared_ptr<type::VornJob>> records_;
    // One menu for the life of the window: main connects to its aboutToShow once, and that
    // connection has to hold for every later click.
    QMenu menu_;
};

}  // namespace

// Sets up configuration, farm access, registry and window in that order, then lets timers and
// signals do the reporting. Bad usage returns 2. A handled order and the time limit both end
// through quit with status 0, so only the DONE line tells them apart.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 7) {
        std::fprintf(
            stderr,
            "usage: %s <vn.conf> <python dir> <temp dir> <job id> <menu.png> <question.png>\n",
            argv[0]);
        return 2;
    }
    const QString conf = QString::fromLocal8Bit(argv[1]);
    const QString pythonDir = QString::fromLocal8Bit(argv[2]);
    const QString tempDir = QString::fromLocal8Bit(argv[3]);
    const int id = QString::fromLocal8Bit(argv[4]).toInt();
    const QString menuPng = QString::fromLocal8Bit(argv[5]);
    const QString questionPng = QString::fromLocal8Bit(argv[6]);

    // The settings file lies in the temp directory given by the caller, and this is settled before
    // Python and the plug-in registry start.
    config::InternalConfigManager::setArguments(
        {QStringLiteral("vornui"), QStringLiteral("--config"), tempDir + "/settings.json"});
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    config::InternalConfigManager::setSupervisorAddress(QStringLiteral("127.0.0.1"));
    // The program's own client library...
    VnClient::settings(VnString(conf.toLocal8Bit().constData()), VnEnv());
    vnsetsupervisor(VnString("127.0.0.1"));
    vnsettimeout(5000);
    // ... and the farm's Python module.
    util::setPythonApplicationDirectory(pythonDir);
    PythonQt::init();
    PythonQtObjectPtr main = util::getMainVornPythonContext();
    util::loadPythonFilesFromStandardDirectory(main, QStringLiteral("python"));
    // The paths go in as variables rather than as pieces of source text, so a quote or backslash
    // in a path cannot break the statements below.
    main.addVariable(QStringLiteral("_vn_conf"), conf);
    main.addVariable(QStringLiteral("_vn_tmp"), tempDir);
    // The Python module is configured separately from the C++ client above, so it gets the same
    // configuration file, supervisor and timeout again.
    python(QStringLiteral("import vn\nvn.setconfig(_vn_conf)\nvn.settempdir(_vn_tmp)\n"
                          "vn.setsupervisor('127.0.0.1')\nvn.settimeout(5000)\n"),
           QString());

    JobWindow window;
    auto manager = plugin::PluginManager::me();
    manager->addInternalPlugins();
    manager->setMainWindow(&window);
    manager->init();
    plugin::pack::MenuPlugin::addContext(QStringLiteral("job"),
                                         std::make_shared<plugin::pack::MenuPluginJobContext>());
    // Each job is turned into a plain dict so that it reaches list as a map with the keys read
    // there.
    window.list(python(QStringLiteral("_jobs = [dict(j) for j in vn.jobinfo(id=%1)]\n").arg(id),
                       QStringLiteral("_jobs"))
                    .toList());
    window.resize(720, 360);
    window.move(40, 40);
    window.show();

    // The menu is photographed once painted, and the Remove entry reported.
    bool menuShot = false;
    // aboutToShow fires before the menu is painted, hence the delay before the picture and the
    // geometry. The position is reported at every opening, the picture only until one has been
    // saved.
    QObject::connect(window.menu(), &QMenu::aboutToShow, [&] {
        QTimer::singleShot(600, [&] {
            for (QAction* a : window.menu()->actions()) {
                if (a->text() == QLatin1String("Remove")) {
                    const QPoint at =
                        window.menu()->mapToGlobal(window.menu()->actionGeometry(a).center());
                    if (!menuShot) {
                        menuShot = shoot(menuPng);
                    }
                    say(QStringLiteral("MENU %1 %2").arg(at.x()).arg(at.y()));
                }
            }
        });
    });
    // The question is photographed once it is up, and its Yes button reported.
    bool asked = false;
    // The box is found by polling, since it is created inside the plug-in action. Its modal loop
    // still delivers timer events, so the watch goes on while the question is open.
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (asked || box == nullptr || !box->isVisible()) {
            return;
        }
        // Set before the delayed report, or the next tick 100 ms later would schedule a second
        // one.
        asked = true;
        // The box is the timer's context object: if it is destroyed within the 600 ms, the call is
        // dropped instead of using a dangling pointer.
        QTimer::singleShot(600, box, [&, box] {
            shoot(questionPng);
            const QAbstractButton* yes = box->button(QMessageBox::Yes);
            const QPoint at = yes ? yes->mapToGlobal(yes->rect().center()) : QPoint();
            // The title comes last because it may contain spaces. Without a Yes button the
            // position is 0 0.
            say(QStringLiteral("ASK %1 %2 %3").arg(at.x()).arg(at.y()).arg(box->windowTitle()));
        });
    });
    watch.start();
    plugin::internal::setFarmOrderObserver([&](const plugin::internal::FarmOutcome& outcome) {
        say(QStringLiteral("DONE %1").arg(outcome.failed() ? QStringLiteral("failed")
                                                           : QStringLiteral("ok")));
        QTimer::singleShot(200, &app, &QApplication::quit);
    });
    // Fires only inside app.exec, half a second after the window was shown, so that the window has
    // been placed before its row is measured.
    QTimer::singleShot(500, [&] {
        const QPoint at = window.rowCentre(id);
        say(QStringLiteral("ROW %1 %2").arg(at.x()).arg(at.y()));
    });
    QTimer::singleShot(60000, &app, &QApplication::quit);
    const int status = app.exec();
    // The observer refers to locals of main, so it is removed before they go out of scope.
    plugin::internal::setFarmOrderObserver({});
    // The local reference is given up before the registry itself is reset, and both happen while
    // the window, whose address the registry was given, still exists.
    manager.reset();
    plugin::PluginManager::reset();
    vnsetsupervisor(VnString());
    return status;
}
