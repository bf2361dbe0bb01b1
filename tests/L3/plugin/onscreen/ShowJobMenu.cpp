// A job list in a real window on the X server the test started, whose right
// click builds the context menu from the shipped job-list plug-ins, as the
// main window does. The test drives it with real input (xdotool); this
// program reports what it shows on standard output:
//   JOB <id>            the job it submitted to the farm and lists
//   ROW <x> <y>         the screen position of that job's row
//   SHOT <path>         the screenshot taken while the Priority menu is open
//   PRIORITY <n>        the job's priority on the farm after a plug-in ran
// and ends after the first plug-in run, or after 60 s.
//
//   ShowJobMenu <vn.conf> <python dir> <plug-in dir> <temp dir> <screenshot.png>
#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

#include "bridge/ISelectionSource.h"
#include "config/InternalConfigManager.h"
#include "plugin/PluginManager.h"
#include "plugin/pack/MenuPlugin.h"
#include "plugin/pack/MenuPluginJobContext.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

QVariant python(const QString& statements, const QString& result) {
    PythonQtObjectPtr main = util::getMainVornPythonContext();
    main.evalScript(statements, Py_file_input);
    return main.getVariable(result);
}

/// The window: one list of the farm's jobs; its selection is what the
/// plug-ins get.
class JobWindow : public QMainWindow, public plugin::ISelectionSource {
public:
    JobWindow() {
        list_ = new QTreeWidget(this);
        list_->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Name"),
                                QStringLiteral("User"), QStringLiteral("Status"),
                                QStringLiteral("Priority")});
        list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list_->setRootIsDecorated(false);
        list_->setContextMenuPolicy(Qt::CustomContextMenu);
        list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        setCentralWidget(list_);
        setWindowTitle(QStringLiteral("Jobs"));
        connect(list_, &QWidget::customContextMenuRequested, this, &JobWindow::rightClick);
    }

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
            row->setData(0, Qt::UserRole, job->id);
        }
    }
    QTreeWidgetItem* row(int id) const {
        for (int i = 0; i < list_->topLevelItemCount(); ++i) {
            if (list_->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id) {
                return list_->topLevelItem(i);
            }
        }
        return nullptr;
    }
    QPoint rowCentre(int id) const {
        const QRect r = list_->visualItemRect(row(id));
        return list_->viewport()->mapToGlobal(r.center());
    }
    QMenu* menu() { return &menu_; }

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
    QList<std::shared_ptr<type::VornWorker>> selectedWorkers() const override { return {}; }
    QStringList selectedWorkerNames() const override { return {}; }
    QStringList selectedFrameIds() const override { return {}; }
    QStringList selectedFrameStatusTexts() const override { return {}; }
    QStringList selectedInstanceIds(bool) const override { return {}; }
    QStringList selectedInstanceStatusTexts() const override { return {}; }
    void refreshFrames() override {}
    void refreshInstances() override {}

private:
    void rightClick(const QPoint& at) {
        auto manager = plugin::PluginManager::me();
        if (selectedJobs().isEmpty()) {
            return;
        }
        manager->refreshMenu(QStringLiteral("job"), &menu_, manager->selectedJobStatuses(),
                             manager->selectedJobOwners());
        if (!menu_.isEmpty()) {
            menu_.popup(list_->viewport()->mapToGlobal(at));
        }
    }

    QTreeWidget* list_ = nullptr;
    QMap<int, std::shared_ptr<type::VornJob>> records_;
    QMenu menu_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: %s <vn.conf> <python dir> <plug-in dir> <temp dir> <screenshot>\n",
                     argv[0]);
        return 2;
    }
    const QString conf = QString::fromLocal8Bit(argv[1]);
    const QString pythonDir = QString::fromLocal8Bit(argv[2]);
    const QString pluginDir = QString::fromLocal8Bit(argv[3]);
    const QString tempDir = QString::fromLocal8Bit(argv[4]);
    const QString png = QString::fromLocal8Bit(argv[5]);

    config::InternalConfigManager::setArguments(
        {QStringLiteral("vornui"), QStringLiteral("--config"), tempDir + "/settings.json"});
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    config::InternalConfigManager::setSupervisorAddress(QStringLiteral("127.0.0.1"));
    util::setPythonApplicationDirectory(pythonDir);
    PythonQt::init();
    PythonQtObjectPtr main = util::getMainVornPythonContext();
    util::loadPythonFilesFromStandardDirectory(main, QStringLiteral("python"));
    main.addVariable(QStringLiteral("_vn_conf"), conf);
    main.addVariable(QStringLiteral("_vn_tmp"), tempDir);
    const int id =
        python(QStringLiteral("import vn\nvn.setconfig(_vn_conf)\nvn.settempdir(_vn_tmp)\n"
                              "vn.setsupervisor('127.0.0.1')\nvn.settimeout(5000)\n"
                              "_id = vn.submit({'name': 'onscreen', 'priority': 20})[0]['id']\n"),
               QStringLiteral("_id"))
            .toInt();
    if (id <= 0) {
        std::fprintf(stderr, "the farm took no job\n");
        return 3;
    }
    say(QStringLiteral("JOB %1").arg(id));

    JobWindow window;
    auto manager = plugin::PluginManager::me();
    manager->setMainWindow(&window);
    manager->init();
    plugin::pack::MenuPlugin::addContext(QStringLiteral("job"),
                                         std::make_shared<plugin::pack::MenuPluginJobContext>());
    manager->addMenuPluginsFromDirectory(pluginDir, QString());
    window.list(python(QStringLiteral("_jobs = [dict(j) for j in vn.jobinfo(id=%1)]\n").arg(id),
                       QStringLiteral("_jobs"))
                    .toList());
    window.resize(720, 360);
    window.move(40, 40);
    window.show();

    // Once a sub-menu is open and painted, the screen is photographed.
    bool shot = false;
    QObject::connect(window.menu(), &QMenu::aboutToShow, [&] {
        for (QAction* a : window.menu()->actions()) {
            if (a->menu()) {
                QObject::connect(a->menu(), &QMenu::aboutToShow, a->menu(), [&] {
                    QTimer::singleShot(600, [&] {
                        if (!shot && QGuiApplication::primaryScreen()->grabWindow(0).save(png)) {
                            shot = true;
                            say(QStringLiteral("SHOT %1").arg(png));
                        }
                    });
                });
            }
        }
    });
    // A plug-in entry chosen in the menu reports its run once it has ended
    // (a plug-in that runs on a pool thread ends after its entry has
    // returned). The menu tells which entry the user chose (from a sub-menu
    // too); the plug-ins' own signals are the registry's alone, as every
    // menu build cuts whatever else listens to them.
    QTimer ended;
    ended.setInterval(10);
    QObject::connect(window.menu(), &QMenu::triggered, &app, [&ended] { ended.start(); });
    QObject::connect(&ended, &QTimer::timeout, &app, [&, id] {
        if (plugin::pack::MenuPlugin::backgroundRunActive()) {
            return;
        }
        ended.stop();
        const int priority =
            python(QStringLiteral("_p = vn.jobinfo(id=%1)[0]['priority']\n").arg(id),
                   QStringLiteral("_p"))
                .toInt();
        say(QStringLiteral("PRIORITY %1").arg(priority));
        QTimer::singleShot(200, &app, &QApplication::quit);
    });
    QTimer::singleShot(500, [&] {
        const QPoint at = window.rowCentre(id);
        say(QStringLiteral("ROW %1 %2").arg(at.x()).arg(at.y()));
    });
    QTimer::singleShot(60000, &app, &QApplication::quit);
    const int status = app.exec();
    manager.reset();
    plugin::PluginManager::reset();
    return status;
}
