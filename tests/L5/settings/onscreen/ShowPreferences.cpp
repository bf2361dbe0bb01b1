// The program's real start-up in a real window, for the Preferences screen
// test: once the window shows its jobs, Preferences opens from the menu
// action, the font size changes, the mini job view's shortcut is recorded
// from the keys the test types, the dialog closes, and the new hot key is
// awaited. Lines on standard output tell the test what happened:
//   MENU <x> <y> / ITEM <x> <y> / PAGES <titles> / SHOT <path> / RECORDER <ready> / SHORTCUT <text>
//   / CLOSED / THEMES <count> / FONT <points> / HOTKEY <ready> / MINI shown / MODAL <title> /
//   TIMEOUT <what>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/Startup.h"
#include "app/VornUIApplication.h"
#include "bridge/Widget.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "plugin/PluginManager.h"
#include "python/VornPython.h"
#include "ui/MiniJobsView.h"
#include "ui/SettingsView.h"
#include "ui/ThemeManager.h"
#include "ui/VornUIMainWindow.h"
#include "ui/widget/basics/ShortcutRecorderWidget.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui_VornUIMainWindow.h"

namespace {

// Starts the program and drives Preferences from timers in its event loop, while the test reading
// standard output supplies the clicks and keys. A 200 ms driver closes unplanned dialogs and waits
// for a usable window, then sets up one wait for the open menu and one for the visible dialog.
// From the dialog on, each step starts the next through when() or a single shot, down to the exit
// action. The printed lines are the signals the test acts on, so their wording and order must
// match what it waits for. A wait that runs out prints TIMEOUT and asks for exit status 4.
void say(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    // Standard output is a pipe under the test and so buffered in blocks; without the flush the
    // test would not see a line such as MENU in time, and both sides would wait for each other.
    std::fflush(stdout);
}

ui::VornUIMainWindow* mainWindow() {
    return qobject_cast<ui::VornUIMainWindow*>(plugin::PluginManager::me()->mainWindow());
}

void shot(const QString& name) {
    const QString path = qEnvironmentVariable("VN_SHOT_PREFIX") + name;
    // Window 0 stands for the whole screen, so open dialogs are in the picture along with the main
    // window.
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    say(QStringLiteral("SHOT ") + path);
}

// Polls `done` every 100 ms until it holds (then runs `then`) or `ms` pass.
void when(QObject* context, std::function<bool()> done, std::function<void()> then, int ms,
          const QString& what) {
    // The context owns the timer: if it is destroyed first, the wait ends with it, without then()
    // and without a TIMEOUT line.
    auto* timer = new QTimer(context);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // Everything is captured by copy because when() returns at once and the polling goes on after
    // its arguments are gone.
    QObject::connect(timer, &QTimer::timeout, context, [=] {
        if (done()) {
            // The timer is stopped before then() runs, since a step that processes events could
            // otherwise be entered again by the next tick. It is deleted later because this code
            // is running inside its own signal.
            timer->deleteLater();
            timer->stop();
            then();
        } else if (clock->elapsed() > ms) {
            timer->stop();
            say(QStringLiteral("TIMEOUT ") + what);
            QCoreApplication::exit(4);
        }
    });
    timer->start(100);
}

// Makes the group tab of that name current on the current page and paints.
void showGroup(ui::SettingsView* view, const QString& group) {
    QWidget* page = view->pages()->currentWidget();
    // Only a tab widget directly under the page counts, not one nested deeper. A page without one,
    // or without a tab of that name, stays as it is.
    if (auto* groups = page->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        for (int i = 0; i < groups->count(); ++i) {
            if (groups->tabText(i) == group) {
                groups->setCurrentIndex(i);
            }
        }
    }
    QElapsedTimer painted;
    painted.start();
    // Events are processed for 400 ms so that the newly chosen page is laid out and painted before
    // the caller takes its screenshot; other timers can fire in here too.
    while (painted.elapsed() < 400) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// Gives null when no modal dialog is open or when the active one is of another type, so callers
// that poll must test for it.
ui::SettingsView* preferences() {
    return qobject_cast<ui::SettingsView*>(QApplication::activeModalWidget());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    VornUIApplication application(argc, argv);
    // The ports and the Python directory are set before app::run, so that start-up already finds
    // them.
    ui::util::setChangeFeedPorts(qEnvironmentVariableIntValue("VN_FEED_PORT"),
                                 qEnvironmentVariableIntValue("VN_CATCHUP_PORT"));
    util::setPythonApplicationDirectory(qEnvironmentVariable("VN_APP_DIR"));

    auto started = std::make_shared<bool>(false);
    // Shared, because the themeChanged connection and the nested steps both use the counter after
    // the driver's handler has returned.
    auto themes = std::make_shared<int>(0);
    QTimer driver;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&driver, &QTimer::timeout, [&, started, themes] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && qobject_cast<ui::SettingsView*>(modal) == nullptr) {
            // A dialog nobody planned for is reported and closed.
            say(QStringLiteral("MODAL ") + modal->windowTitle());
            modal->close();
            return;
        }
        // Counted from the program's start and still checked after the steps have begun, so it
        // limits the whole run. At 90 s it comes before the test's 100 s wait for MENU is over.
        if (clock.elapsed() > 90000) {
            say(QStringLiteral("TIMEOUT window"));
            QCoreApplication::exit(4);
            return;
        }
        ui::VornUIMainWindow* w = mainWindow();
        // The list must hold jobs and the action must be enabled before anything is clicked; the
        // started flag lets the steps be set up only once, although the driver keeps ticking.
        if (*started || w == nullptr || !w->isVisible() || w->mainJobDock()->items().isEmpty() ||
            !w->form()->preferencesAction->isEnabled()) {
            return;
        }
        *started = true;
        QObject::connect(ui::ThemeManager::self(), &ui::ThemeManager::themeChanged,
                         [themes] { ++*themes; });
        // From the menu, clicked by the test: the Edit menu's title, then its
        // "Preferences..." entry; the dialog runs modally and what follows
        // runs inside its event loop.
        QAction* action = w->form()->preferencesAction;
        QMenu* menu = nullptr;
        // An action can sit in several widgets; the first one that is a menu is taken.
        for (QWidget* holder : action->associatedWidgets()) {
            menu = menu ? menu : qobject_cast<QMenu*>(holder);
        }
        if (menu == nullptr) {
            say(QStringLiteral("TIMEOUT menu"));
            QCoreApplication::exit(4);
            return;
        }
        w->raise();
        w->activateWindow();
        // The geometry is relative to the menu bar, while xdotool needs screen coordinates. With
        // the bar at (0, 25) and the title's centre at (60, 12), the line is "MENU 60 37".
        const QRect title = w->menuBar()->actionGeometry(menu->menuAction());
        const QPoint titleAt = w->menuBar()->mapToGlobal(title.center());
        say(QStringLiteral("MENU %1 %2").arg(titleAt.x()).arg(titleAt.y()));
        when(
            w, [menu] { return menu->isVisible(); },
            [menu, action] {
                const QPoint itemAt = menu->mapToGlobal(menu->actionGeometry(action).center());
                say(QStringLiteral("ITEM %1 %2").arg(itemAt.x()).arg(itemAt.y()));
            },
            20000, QStringLiteral("edit menu"));
        // Set up now, alongside the menu wait, because the modal dialog will hold up the code that
        // opens it while timers go on firing. Its 20 s therefore also cover the time until the
        // menu is open and its entry clicked.
        when(
            w, [] { return preferences() != nullptr && preferences()->isVisible(); },
            [w, themes] {
                ui::SettingsView* view = preferences();
                QStringList pages;
                for (int i = 0; i < view->pages()->count(); ++i) {
                    pages << view->pages()->tabText(i);
                }
                say(QStringLiteral("PAGES ") + pages.join(QLatin1Char(',')));
                view->resize(760, 560);
                view->move(60, 60);
                view->raise();
                view->activateWindow();
                // The pause leaves time for the new size and position to reach the screen; with
                // view as context the step is dropped if the dialog is gone by then.
                QTimer::singleShot(800, view, [w, view, themes] {
                    shot(QStringLiteral("-ui-page.png"));
                    auto* spin =
                        view->inputWidget(QStringLiteral("UI"), QStringLiteral("UI_FONT_SIZE"))
                            ->findChild<QSpinBox*>();
                    spin->setValue(12);
                    auto* recorder = view->findChild<ui::widget::ShortcutRecorderWidget*>(
                        QStringLiteral("miniJobViewShortcut"));
                    if (recorder == nullptr) {
                        say(QStringLiteral("TIMEOUT recorder"));
                        QCoreApplication::exit(4);
                        return;
                    }
                    // Focus is requested before the line goes out, because the test types as soon
                    // as it reads it and the keys go to whatever has the focus.
                    recorder->setFocus(Qt::OtherFocusReason);
                    say(QStringLiteral("RECORDER ready"));
                    // The test types the chord with xdotool now.
                    when(
                        view,
                        [] {
                            // The stored setting is polled, not the recorder's text. The wait
                            // relies on the setting starting as CTRL+SHIFT+J: any other start
                            // value would end it before a key was typed.
                            return config::ConfigManager::config(
                                       config::constants::configUIMiniUIShortcut)
                                       ->value()
                                       .toString() != QLatin1String("CTRL+SHIFT+J");
                        },
                        [w, view, recorder, themes] {
                            say(QStringLiteral("SHORTCUT ") + recorder->shortcut());
                            QTimer::singleShot(500, view, [w, view, themes] {
                                shot(QStringLiteral("-recorded.png"));
                                view->openPage(QStringLiteral("Customization"));
                                QTimer::singleShot(500, view, [w, view, themes] {
                                    shot(QStringLiteral("-customization-page.png"));
                                    view->openPage(QStringLiteral("Plugins"));
                                    // showGroup works on the current page, so the page has to be
                                    // opened first.
                                    showGroup(view, QStringLiteral("Context Menus"));
                                    shot(QStringLiteral("-plugins-page.png"));
                                    view->openPage(QStringLiteral("Vorn"));
                                    showGroup(view, QStringLiteral("Supervisor"));
                                    shot(QStringLiteral("-vorn-supervisor.png"));
                                    showGroup(view, QStringLiteral("Advanced"));
                                    shot(QStringLiteral("-vorn-advanced.png"));
                                    *themes = 0;
                                    // The counter has just been set to zero, so THEMES reports
                                    // only the changes from the closing on; the test expects
                                    // exactly one.
                                    view->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                                        ->button(QDialogButtonBox::Close)
                                        ->click();
                                    // showSettings returns (and applies) after this turn.
                                    QTimer::singleShot(1500, w, [w, themes] {
                                        // This step hangs on the main window, not on the dialog,
                                        // so it still runs once the dialog is gone.
                                        say(QStringLiteral("CLOSED yes"));
                                        say(QStringLiteral("THEMES %1").arg(*themes));
                                        say(QStringLiteral("FONT %1").arg(
                                            config::ConfigManager::config(
                                                config::constants::configUIFontSize)
                                                ->value()
                                                .toInt()));
                                        // On this line the test types the recorded chord a second
                                        // time; now it has to work as the hot key.
                                        say(QStringLiteral("HOTKEY ready"));
                                        when(
                                            w,
                                            [w] {
                                                // The view may not exist yet while polling, hence
                                                // the null test before asking whether it is visible.
                                                return w->miniJobsView() != nullptr &&
                                                       w->miniJobsView()->isVisible();
                                            },
                                            [w] {
                                                say(QStringLiteral("MINI shown"));
                                                QTimer::singleShot(800, w, [w] {
                                                    shot(QStringLiteral("-mini-view.png"));
                                                    // The program leaves through its own exit action,
                                                    // after the last screenshot is saved.
                                                    w->form()->actionExit->trigger();
                                                });
                                            },
                                            20000, QStringLiteral("mini view"));
                                    });
                                });
                            });
                        },
                        20000, QStringLiteral("shortcut"));
                });
            },
            20000, QStringLiteral("preferences"));
    });
    // The ticks begin once app::run processes events, and they continue inside modal dialogs,
    // which is how an unplanned one gets closed.
    driver.start(200);
    return app::run(application);
}
