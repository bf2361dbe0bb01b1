#include "plugin/pack/MenuPluginBackground.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QVariantList>
#include <memory>

#include "bridge/PluginPython.h"
#include "config/InternalConfigManager.h"
#include "logging/GuardedTask.h"
#include "logging/LogManager.h"
#include "plugin/BackgroundPluginWatch.h"
#include "plugin/PluginErrors.h"
#include "plugin/PluginManager.h"
#include "plugin/PluginWatchdog.h"
#include "plugin/pack/MenuPlugin.h"
#include "python/PythonQtError.h"
#include "python/PythonThreadRun.h"
#include "python/VornPython.h"

namespace plugin {
namespace pack {
namespace {

struct WaitingRun {
    QPointer<MenuPlugin> plugin;
    QVariant userData;
};

// How long a run took, less the time its question stood open.
struct RunClock {
    QElapsedTimer started;
    qint64 asked = 0;
    qint64 elapsed() const { return started.elapsed() - asked; }
};

bool& backgroundActive() {
    static bool a = false;
    return a;
}

QList<WaitingRun>& waitingRuns() {
    static QList<WaitingRun> w;
    return w;
}

// The plug-in whose run was given up while its Python still runs; empty
// when there is none. Until it ends no other plug-in runs.
QString& abandonedOwner() {
    static QString owner;
    return owner;
}

/// What one step on the pool thread left: whether it raised (and what),
/// and the variables it was asked to hand back.
struct BackgroundStep {
    bool ok = true;
    PythonQtError error;
    QVariantMap values;
};

/// Runs statements in the main context on the calling thread. What they
/// raise is caught in Python itself: the interpreter's own error state is
/// the GUI thread's, which may run Python while this step waits on the farm.
BackgroundStep runBackgroundStep(const QString& statements, const QStringList& wanted) {
    PythonQtObjectPtr main = util::getMainVornPythonContext();
    QString code = QStringLiteral("_vn_step_error = None\ntry:\n");
    for (const QString& line : statements.split(QLatin1Char('\n'))) {
        code += QStringLiteral("    %1\n").arg(line);
    }
    code += QStringLiteral(
        "    pass\n"
        "except BaseException as _vn_e:\n"
        "    import traceback as _vn_tb\n"
        "    _vn_step_error = [type(_vn_e).__name__, str(_vn_e), _vn_tb.format_exc()]\n"
        "    del _vn_e\n");
    main.evalScript(code, Py_file_input);
    BackgroundStep step;
    const QVariantList error = main.getVariable(QStringLiteral("_vn_step_error")).toList();
    if (!error.isEmpty()) {
        step.ok = false;
        step.error.type = error.value(0).toString();
        step.error.text = error.value(1).toString();
        step.error.traceback = error.value(2).toString().trimmed();
        return step;
    }
    for (const QString& name : wanted) {
        step.values.insert(name, main.getVariable(name));
    }
    return step;
}

BackgroundStep failedBackgroundStep(const QString& why) {
    BackgroundStep step;
    step.ok = false;
    step.error.type = QStringLiteral("RuntimeError");
    step.error.text = why;
    step.error.traceback = why;
    return step;
}

/// A step of `name` on a pool thread, marked by `run` and watched from here
/// (its notice, its Stop). A step given up ends the run for the window: the
/// cursor is back, the window says so, the plug-ins waiting are not run.
BackgroundPluginWatch* watchStep(const QString& name, const std::shared_ptr<PythonThreadRun>& run) {
    auto* watch = new BackgroundPluginWatch(name, run, BackgroundPluginWatch::Kind::Asked, 0, qApp);
    watch->setAbandonedHandler([name] {
        QApplication::restoreOverrideCursor();
        abandonedOwner() = name;
        PluginWatchdog::tellAbandoned(name);
        const QList<WaitingRun> waiting = waitingRuns();
        waitingRuns().clear();
        for (const WaitingRun& next : waiting) {
            if (next.plugin) {
                PluginWatchdog::tellNotRun(next.plugin->name(), name);
            }
        }
    });
    return watch;
}

/// The completion of a watched step: false when the step was given up (what
/// it returned is dropped, and the next run may start).
bool stepCounts(BackgroundPluginWatch* watch) {
    watch->finish();
    watch->deleteLater();
    if (!watch->abandoned()) {
        return true;
    }
    VN_LOG_WARNING(QStringLiteral("The plug-in %1 that was given up ended; what it returned is "
                                  "dropped")
                       .arg(watch->owner()));
    abandonedOwner().clear();
    backgroundActive() = false;
    return false;
}

void startNextWaitingRun() {
    while (!backgroundActive() && !waitingRuns().isEmpty()) {
        const WaitingRun next = waitingRuns().takeFirst();
        if (next.plugin) {
            next.plugin->run(next.userData);
        }
    }
}

/// The end of a run: the cursor back, the outcome told, the list refreshed
/// as the plug-in asked, the next waiting plug-in started.
void finishBackgroundRun(const QString& name, const BackgroundStep& step, const QString& what,
                         const std::shared_ptr<IMenuPluginContext>& context,
                         const QVariant& userData, qint64 elapsedMs, bool stopped = false) {
    QApplication::restoreOverrideCursor();
    QMap<QString, QVariant> result;
    if (!step.ok && stopped && step.error.type == QLatin1String("KeyboardInterrupt")) {
        VN_LOG(logLevelPlugin,
               QStringLiteral("%1 was stopped:\n%2").arg(what, step.error.traceback));
        showPluginStopped(name);
    } else if (step.ok) {
        result = step.values.value(QStringLiteral("job_ids")).toMap();
        VN_LOG_INFO(QStringLiteral("Plugin %1 ran in %2 ms for %3 items")
                        .arg(name)
                        .arg(elapsedMs)
                        .arg(userData.toList().size()));
        if (auto* window = PluginManager::me()->mainWindow()) {
            window->statusBar()->showMessage(
                QStringLiteral("%1: done in %2 s").arg(name).arg(elapsedMs / 1000.0, 0, 'f', 1),
                5000);
        }
    } else {
        VN_LOG(logLevelPlugin, QStringLiteral("%1 failed:\n%2").arg(what, step.error.traceback));
        showPluginError(name, step.error);
    }
    result.insert(QStringLiteral("input.userData"), userData);
    context->refreshContextObjects(result);
    backgroundActive() = false;
    startNextWaitingRun();
}

}  // namespace

void queueAfterBackgroundRun(MenuPlugin* plugin, const QVariant& userData) {
    if (!abandonedOwner().isEmpty()) {
        PluginWatchdog::tellNotRun(plugin->name(), abandonedOwner());
        return;
    }
    waitingRuns().append({plugin, userData});
    startNextWaitingRun();
}

bool MenuPlugin::backgroundRunActive() {
    return backgroundActive();
}

void MenuPlugin::runInBackground(const std::shared_ptr<IMenuPluginContext>& context,
                                 const QVariant& userData) {
    // Built first: a malformed selection fails before anything runs.
    const MenuPrologue prologue = context->prologue(userData, registeredName_);
    const std::shared_ptr<QSettings> settings = config::InternalConfigManager::settings();
    const QString key = questionKey();
    const bool mayAsk = !(settings && settings->contains(key)) || settings->value(key).toBool();
    const QString askCall =
        QStringLiteral(
            "askDetails = None\n"
            "if hasattr(plugin, 'askUser') and callable(plugin.askUser):\n"
            "    askDetails = plugin.askUser(%1 = %2)")
            .arg(context->name(), context->contextUIString()) +
        dictionaryCheck(QStringLiteral("askDetails"), QStringLiteral("askUser()"));
    const QString name = name_;
    const QString preparing =
        QStringLiteral("Preparing the %1 of plugin %2").arg(context->name(), registeredName_);
    backgroundActive() = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    auto clock = std::make_shared<RunClock>();
    clock->started.start();
    QPointer<MenuPlugin> self(this);
    auto fail = [name, context, userData, clock](const QString& what,
                                                 BackgroundPluginWatch* watch) {
        return [name, context, userData, clock, what, watch](const QString& why) {
            if (stepCounts(watch)) {
                finishBackgroundRun(name, failedBackgroundStep(why), what, context, userData,
                                    clock->elapsed());
            } else {
                startNextWaitingRun();
            }
        };
    };
    // Each step on the pool thread is watched as a run on the GUI thread is:
    // the notice, its Stop, and a step that ignores Stop given up.
    auto preparingRun = std::make_shared<PythonThreadRun>();
    BackgroundPluginWatch* preparingWatch = watchStep(name, preparingRun);
    logging::runGuardedTask(
        qApp, QString(),
        [prologue, mayAsk, askCall, preparingRun]() {
            PythonThreadRun::Scope scope(*preparingRun);
            PythonQtObjectPtr main = util::getMainVornPythonContext();
            for (auto it = prologue.variables.constBegin(); it != prologue.variables.constEnd();
                 ++it) {
                main.addVariable(it.key(), it.value());
            }
            for (const char* stale : {"askDetails", "job_ids"}) {
                main.removeVariable(QLatin1String(stale));
            }
            BackgroundStep step = runBackgroundStep(prologue.text(), {});
            if (step.ok && mayAsk) {
                step = runBackgroundStep(askCall, {QStringLiteral("askDetails")});
            }
            return step;
        },
        [self, name, context, userData, clock, preparing, fail,
         preparingWatch](const BackgroundStep& prepared) {
            if (!stepCounts(preparingWatch)) {
                startNextWaitingRun();
                return;
            }
            if (!prepared.ok || !self) {
                finishBackgroundRun(
                    name,
                    prepared.ok ? failedBackgroundStep(QStringLiteral("the plug-in went away"))
                                : prepared,
                    preparing, context, userData, clock->elapsed(), preparingWatch->stopped());
                return;
            }
            bool response = true;
            // The question is the user's to answer, not a wait: the arrow
            // is back while it shows, and the time it stood open is no part
            // of the run's "done in".
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            QElapsedTimer asking;
            asking.start();
            self->askWith(prepared.values.value(QStringLiteral("askDetails")).toMap(), response);
            clock->asked += asking.elapsed();
            QApplication::restoreOverrideCursor();
            PythonQtObjectPtr main = util::getMainVornPythonContext();
            // The scripting object belongs to the GUI thread.
            evalLogged(main,
                       QStringLiteral("plugin.vornui2 = PythonQt.zav.VornUI() "
                                      "if hasattr(PythonQt.zav, 'VornUI') else None"),
                       QStringLiteral("Plugin %1").arg(name));
            const QString call =
                QStringLiteral("job_ids = plugin.run(%1 = %2, user_response = %3)")
                    .arg(context->name(), context->contextUIString(),
                         response ? QStringLiteral("True") : QStringLiteral("False")) +
                dictionaryCheck(QStringLiteral("job_ids"), QStringLiteral("run()"));
            const QString running = QStringLiteral("Running plugin %1").arg(name);
            auto runningRun = std::make_shared<PythonThreadRun>();
            BackgroundPluginWatch* runningWatch = watchStep(name, runningRun);
            logging::runGuardedTask(
                qApp, QString(),
                [call, runningRun]() {
                    PythonThreadRun::Scope scope(*runningRun);
                    return runBackgroundStep(call, {QStringLiteral("job_ids")});
                },
                [name, context, userData, clock, running, runningWatch](const BackgroundStep& ran) {
                    if (!stepCounts(runningWatch)) {
                        startNextWaitingRun();
                        return;
                    }
                    finishBackgroundRun(name, ran, running, context, userData, clock->elapsed(),
                                        runningWatch->stopped());
                },
                fail(running, runningWatch));
        },
        fail(preparing, preparingWatch));
}

}  // namespace pack
}  // namespace plugin
