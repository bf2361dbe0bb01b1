// The job and worker list docks in a real window on the X server the test
// started, fed by the farm's proxy, with the mini job view behind the
// system-wide hot key. The test drives it with real keys (xdotool); this
// program reports on standard output:
//   WATCH <id>           the job whose changes it follows
//   SHOT <path>          the screenshot of the grouped, filtered job list
//   ICONS <jobs> <workers> how many buttons of each dock show an icon
//   FILTERSHOT <path>    the screenshot with the advanced filter panel open
//   FILTER <rows> <text> the job rows left and the filter text the panel made
//   READY                the hot key is registered
//   MINI shown|hidden    the mini job view after a hot-key press
//   MINISHOT <path>      the screenshot with the mini view on top
//   FOLLOWED <priority>  the watched job's priority as both lists show it
// and ends 60 s after start at the latest.
//
//   ShowListDocks <vn.conf> <feed port> <catch-up port> <theme.qss> <settings.json> <shot dir>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <cstdio>

#include "api/VnApi.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "model/VornItemCustomTreeProxyModel.h"
#include "platform/GlobalShortcut.h"
#include "plugin/PluginManager.h"
#include "proxy/VornSupervisorProxyClient.h"
#include "ui/ListDocks.h"
#include "ui/MiniJobsView.h"
#include "ui/ThemeManager.h"
#include "ui/widget/lists/AdvancedFilterWidget.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/lists/DynamicSearchFieldWidget.h"
#include "ui/widget/lists/IntTypeWidget.h"
#include "ui/widget/lists/LightToolButton.h"
#include "ui/widget/lists/StringTypeWidget.h"

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

model::LevelFunctions byColumn(int column) {
    return model::LevelFunctions{
        model::GetLevelKeyFunction(
            [column](const std::shared_ptr<type::VornItem>& item) -> QVariant {
                return item ? item->data(column) : QVariant();
            }),
        model::defaultLevelOrderFunction()};
}

int priorityOf(ui::widget::CustomModelViewDock* dock, int id) {
    // The mini view's dock has no models until its init().
    if (!dock->groupingModel()) {
        return -1;
    }
    const QModelIndex i = dock->groupingModel()->findIndex(0, id);
    return i.isValid() ? i.sibling(i.row(), 4).data().toInt() : -1;
}

// The dock's tool and status buttons that show an icon.
int iconCount(ui::widget::CustomModelViewDock* dock) {
    int count = 0;
    for (QToolButton* button : dock->findChildren<QToolButton*>()) {
        if (button->isVisible() && !button->icon().pixmap(16, 16).isNull()) {
            ++count;
        }
    }
    return count;
}

int leafCount(QAbstractItemModel* model, const QModelIndex& parent) {
    int count = 0;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex row = model->index(r, 0, parent);
        count += model->hasChildren(row) ? leafCount(model, row) : 1;
    }
    return count;
}

// Opens the panel under the pointer on the search line, as a right click
// does, and fills two fields: priorities from 0 up, statuses holding "run".
void openFilterPanel(ui::widget::CustomModelViewDock* dock) {
    auto* line = dock->findChild<QLineEdit*>(QStringLiteral("searchText"));
    QCursor::setPos(line->mapToGlobal(QPoint(line->width() / 3, line->height() / 2)));
    dock->toggleAdvancedSearch();
    ui::widget::AdvancedFilterWidget* panel = dock->advancedFilter();
    auto* combo = panel->findChild<QComboBox*>(QStringLiteral("addFieldCombo"));
    combo->setCurrentText(QStringLiteral("Priority"));
    combo->setCurrentText(QStringLiteral("Status"));
    const QList<ui::widget::DynamicSearchFieldWidget*> fields = panel->fields();
    if (fields.size() != 2) {
        return;
    }
    if (auto* number =
            qobject_cast<ui::widget::fieldtype::IntTypeWidget*>(fields.at(0)->fieldType())) {
        number->choiceCombo()->setCurrentText(ui::widget::fieldtype::IntTypeWidget::greaterText());
        number->fromSpin()->setValue(0);
    }
    if (auto* text =
            qobject_cast<ui::widget::fieldtype::StringTypeWidget*>(fields.at(1)->fieldType())) {
        text->lineEdit()->setText(QStringLiteral("run"));
    }
}

}  // namespace

/// The main window's part: the docks, and the slot the hot key calls.
class ShotWindow : public QMainWindow {
    Q_OBJECT
public:
    ui::MiniJobsView* mini = nullptr;
    QString dir;

public slots:
    void toggleMiniJobView() {
        mini->toggle();
        say(QStringLiteral("MINI %1").arg(mini->isVisible() ? "shown" : "hidden"));
        if (mini->isVisible()) {
            // Photographed once it has been painted.
            QTimer::singleShot(800, this, [this] {
                const QString png = dir + QStringLiteral("/mini-jobs.png");
                if (mini->isVisible() &&
                    QGuiApplication::primaryScreen()->grabWindow(0).save(png)) {
                    say(QStringLiteral("MINISHOT %1").arg(png));
                }
            });
        }
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The icons and lamps of the docks (the program's start-up does this).
    Q_INIT_RESOURCE(resources);
    if (argc < 7) {
        std::fprintf(stderr,
                     "usage: ShowListDocks <vn.conf> <feed port> <catch-up port> <theme> "
                     "<settings> <dir>\n");
        return 2;
    }
    const QString conf = QString::fromLocal8Bit(argv[1]);
    const int feedPort = QString::fromLocal8Bit(argv[2]).toInt();
    const int catchUpPort = QString::fromLocal8Bit(argv[3]).toInt();
    const QString themeFile = QString::fromLocal8Bit(argv[4]);
    const QString settings = QString::fromLocal8Bit(argv[5]);
    const QString dir = QString::fromLocal8Bit(argv[6]);
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(4); });

    config::InternalConfigManager::setArguments(
        {QStringLiteral("vornui"), QStringLiteral("--config"), settings});
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    VnClient::settings(VnString(conf.toLocal8Bit().constData()), VnEnv());
    vnsetsupervisor(VnString("127.0.0.1"));
    vnsettimeout(5000);

    QFile theme(themeFile);
    if (theme.open(QIODevice::ReadOnly)) {
        ui::ThemeManager::addTheme(QStringLiteral("Dark"), QString::fromUtf8(theme.readAll()));
        ui::ThemeManager::applyTheme(QStringLiteral("Dark"));
    }
    ui::widget::CustomModelViewDock::setBuiltInLevelSource([](const QString& type) {
        ui::widget::CustomModelViewDock::LevelTable table;
        if (type == config::constants::modelListJob) {
            table.append({QStringLiteral("Status"), byColumn(2)});
            table.append({QStringLiteral("User"), byColumn(5)});
        } else {
            table.append({QStringLiteral("State"), byColumn(1)});
        }
        return table;
    });

    proxy::VornSupervisorProxyClient feed(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(feedPort)));
    feed.setCatchUpPort(catchUpPort);

    ShotWindow window;
    window.setWindowTitle(QStringLiteral("Vorn! UI lists"));
    // The docks tint their icons with the main window's text colour.
    plugin::PluginManager::me()->setMainWindow(&window);
    auto* lists = new ui::ListDocks(&window);
    lists->setFeed(&feed);
    auto* jobs = new ui::widget::CustomModelViewDock(&window);
    jobs->setObjectName(QStringLiteral("MainCustomJobDock"));
    lists->configureCustomJobDock(jobs, QStringLiteral("Jobs"));
    lists->setMainJobDock(jobs);
    auto* workers = new ui::widget::CustomModelViewDock(&window);
    workers->setObjectName(QStringLiteral("MainCustomWorkerDock"));
    lists->configureCustomWorkerDock(workers, QStringLiteral("Workers"));
    lists->setMainWorkerDock(workers);
    window.addDockWidget(Qt::LeftDockWidgetArea, jobs);
    window.addDockWidget(Qt::RightDockWidgetArea, workers);
    window.resize(1240, 640);
    window.move(10, 10);
    window.show();
    ui::MiniJobsView mini(lists);
    window.mini = &mini;
    window.dir = dir;

    int watched = 0;
    int lastReported = -2;
    QTimer follow;
    QObject::connect(&follow, &QTimer::timeout, [&] {
        if (watched == 0) {
            return;
        }
        const int main = priorityOf(jobs, watched);
        const int small = priorityOf(mini.jobsDock(), watched);
        if (main == small && main != lastReported) {
            lastReported = main;
            say(QStringLiteral("FOLLOWED %1").arg(main));
        }
    });
    follow.start(50);

    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (jobs->reloading() || workers->reloading() || jobs->items().isEmpty()) {
            return;
        }
        ready.stop();
        watched = jobs->items().first()->data(0).toInt();
        // Grouped by status, a few statuses only, filtered by text.
        jobs->setLevelState({QStringLiteral("Status")});
        workers->setLevelState({QStringLiteral("State")});
        jobs->setFilter(QStringLiteral("id:>=%1").arg(watched + 12));
        jobs->treeView()->expandAll();
        workers->treeView()->expandAll();
        jobs->setSelection({jobs->items().at(14), jobs->items().at(16)});
        jobs->treeView()->scrollToTop();
        // The mini view is linked as the window's initialisation does, once
        // the main list has its levels.
        mini.init();
        mini.resize(900, 380);
        mini.move(200, 380);
        QTimer::singleShot(800, [&] {
            const QString png = dir + QStringLiteral("/job-list.png");
            if (QGuiApplication::primaryScreen()->grabWindow(0).save(png)) {
                say(QStringLiteral("SHOT %1").arg(png));
            }
            say(QStringLiteral("ICONS %1 %2").arg(iconCount(jobs)).arg(iconCount(workers)));
            openFilterPanel(jobs);
            QTimer::singleShot(800, [&] {
                const QString filterPng = dir + QStringLiteral("/advanced-filter.png");
                if (QGuiApplication::primaryScreen()->grabWindow(0).save(filterPng)) {
                    say(QStringLiteral("FILTERSHOT %1").arg(filterPng));
                }
                say(QStringLiteral("FILTER %1 %2")
                        .arg(leafCount(jobs->treeView()->model(), QModelIndex()))
                        .arg(jobs->filterText()));
                // The pop-up holds the keyboard: closed before the hot key.
                jobs->toggleAdvancedSearch();
                say(QStringLiteral("WATCH %1").arg(watched));
                platform::registerGlobalKeyboardShortcut(QStringLiteral("CTRL+SHIFT+J"), &window);
                say(QStringLiteral("READY"));
            });
        });
    });
    ready.start(100);

    return app.exec();
}

#include "ShowListDocks.moc"
