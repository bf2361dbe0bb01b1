// The program's real start-up in a real window, driven through a scenario
// for the screen tests: the test names the scenario, the screenshot prefix,
// the change feed's ports and the application directory in the
// environment. Lines on standard output report what the window shows:
//   TITLE <title> / THEME <name> / DOCKS <visible dock names> /
//   SHOT <path> / ERRORBAR <message> / MODAL <title> / TIMEOUT <what> /
//   COPY <what the clipboard and the selection hold after copying ids>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/Startup.h"
#include "app/VornUIApplication.h"
#include "plugin/PluginManager.h"
#include "python/VornPython.h"
#include "ui/ThemeManager.h"
#include "ui/VornUIMainWindow.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui_VornUIMainWindow.h"

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

ui::VornUIMainWindow* mainWindow() {
    return qobject_cast<ui::VornUIMainWindow*>(plugin::PluginManager::me()->mainWindow());
}

QString visibleDocks(ui::VornUIMainWindow* w) {
    QStringList names;
    for (QDockWidget* d : w->findChildren<QDockWidget*>()) {
        if (d->isVisible()) {
            names << d->objectName();
        }
    }
    names.sort();
    return names.join(QLatin1Char(' '));
}

void shot(const QString& path) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    say(QStringLiteral("SHOT ") + path);
}

// Runs the steps one after the other, each `pause` ms after the previous.
void chain(std::shared_ptr<std::vector<std::function<void()>>> steps, size_t i, int pause) {
    if (i >= steps->size()) {
        return;
    }
    QTimer::singleShot(pause, [steps, i, pause] {
        (*steps)[i]();
        chain(steps, i + 1, pause);
    });
}

// Two jobs selected, copied by Ctrl+C in the list and by "Copy IDs": what
// the clipboard and the X11 selection hold after each, the selection having
// held a text of its own before.
//   COPY <wanted ids> | <how> | <clipboard> | <selection> | <selection supported>
void reportCopiedIds(ui::VornUIMainWindow* w) {
    ui::widget::CustomModelViewDock* dock = w->mainJobDock();
    const auto items = dock->items();
    if (items.size() < 2) {
        say(QStringLiteral("COPY too few jobs"));
        return;
    }
    dock->setSelection({items.at(1), items.at(0)});
    QStringList ids;
    for (const int id : w->selectedJobIds()) {
        ids << QString::number(id);
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto report = [&](const QString& how) {
        say(QStringLiteral("COPY %1 | %2 | %3 | %4 | %5")
                .arg(
                    ids.join(QLatin1Char(' ')), how, clipboard->text(QClipboard::Clipboard),
                    clipboard->text(QClipboard::Selection),
                    clipboard->supportsSelection() ? QStringLiteral("yes") : QStringLiteral("no")));
    };
    clipboard->setText(QStringLiteral("before"), QClipboard::Clipboard);
    clipboard->setText(QStringLiteral("marked"), QClipboard::Selection);
    QTreeView* view = dock->treeView();
    view->setFocus();
    for (const QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress}) {
        QKeyEvent key(type, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
        QApplication::sendEvent(view, &key);
    }
    report(QStringLiteral("key"));
    clipboard->setText(QStringLiteral("before"), QClipboard::Clipboard);
    w->copyJobIdsToClipboard();
    report(QStringLiteral("action"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    VornUIApplication application(argc, argv);
    const QString scenario = qEnvironmentVariable("VN_SCENARIO");
    const QString prefix = qEnvironmentVariable("VN_SHOT_PREFIX");
    ui::util::setChangeFeedPorts(qEnvironmentVariableIntValue("VN_FEED_PORT"),
                                 qEnvironmentVariableIntValue("VN_CATCHUP_PORT"));
    util::setPythonApplicationDirectory(qEnvironmentVariable("VN_APP_DIR"));

    auto started = std::make_shared<bool>(false);
    QTimer driver;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&driver, &QTimer::timeout, [&, started] {
        // A dialog nobody planned for is reported and closed.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            say(QStringLiteral("MODAL ") + modal->windowTitle());
            modal->close();
            return;
        }
        if (clock.elapsed() > 60000) {
            say(QStringLiteral("TIMEOUT window"));
            QCoreApplication::exit(4);
            return;
        }
        ui::VornUIMainWindow* w = mainWindow();
        if (*started || w == nullptr || !w->isVisible() || w->mainJobDock()->items().isEmpty() ||
            !w->windowTitle().contains(QLatin1Char(' '))) {
            return;
        }
        *started = true;
        auto steps = std::make_shared<std::vector<std::function<void()>>>();
        if (scenario == QLatin1String("first")) {
            steps->push_back([w] {
                say(QStringLiteral("TITLE ") + w->windowTitle());
                say(QStringLiteral("THEME ") + ui::ThemeManager::currentTheme());
                shot(qEnvironmentVariable("VN_SHOT_PREFIX") + QStringLiteral("-blue.png"));
                if (auto* dark = w->findChild<QAction*>(QStringLiteral("theme_Dark"))) {
                    dark->trigger();
                }
            });
            steps->push_back([w] {
                say(QStringLiteral("THEME ") + ui::ThemeManager::currentTheme());
                shot(qEnvironmentVariable("VN_SHOT_PREFIX") + QStringLiteral("-dark.png"));
                if (auto* admin = w->findChild<QAction*>(QStringLiteral("layout_Built-in_Admin"))) {
                    admin->trigger();
                }
            });
            steps->push_back([w] {
                say(QStringLiteral("DOCKS ") + visibleDocks(w));
                shot(qEnvironmentVariable("VN_SHOT_PREFIX") + QStringLiteral("-admin.png"));
                reportCopiedIds(w);
                w->form()->actionExit->trigger();
            });
        } else {
            steps->push_back([w] {
                say(QStringLiteral("THEME ") + ui::ThemeManager::currentTheme());
                say(QStringLiteral("DOCKS ") + visibleDocks(w));
                shot(qEnvironmentVariable("VN_SHOT_PREFIX") + QStringLiteral("-restored.png"));
                say(QStringLiteral("RESTORED"));
                // The test stops the farm now: its supervisor's silence shows
                // (its proxy's feed goes with it).
                auto* waiter = new QTimer(w);
                auto since = std::make_shared<QElapsedTimer>();
                since->start();
                QObject::connect(waiter, &QTimer::timeout, w, [w, waiter, since] {
                    const bool lost =
                        w->errorBarMessage().startsWith(QLatin1String("The supervisor ")) &&
                        w->errorBarMessage().contains(QLatin1String(" does not answer (since "));
                    if (lost || since->elapsed() > 20000) {
                        waiter->stop();
                        say(QStringLiteral("ERRORBAR ") + w->errorBarMessage());
                        QTimer::singleShot(500, w, [w] {
                            shot(qEnvironmentVariable("VN_SHOT_PREFIX") +
                                 QStringLiteral("-errorbar.png"));
                            w->close();
                        });
                    }
                });
                waiter->start(200);
            });
        }
        chain(steps, 0, 1500);
    });
    driver.start(200);
    return app::run(application);
}
