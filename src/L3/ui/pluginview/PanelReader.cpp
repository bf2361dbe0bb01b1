/*
 * Runs a panel's Python callable as a background task and passes its result, or the reason it
 * failed, to a second callable. read() stores the latest pair and counts the request, start()
 * launches the task under a time-limited watch, and finished() or giveUp() leads to answer(). One
 * read runs at a time: requests made meanwhile are merged into a single further read, which
 * finished() starts.
 */
#include "ui/pluginview/PanelReader.h"

#include "bridge/PluginPython.h"
#include "logging/GuardedTask.h"
#include "logging/LogManager.h"
#include "plugin/BackgroundPluginWatch.h"
#include "plugin/IWindowActions.h"
#include "plugin/PluginManager.h"
#include "python/PythonThreadRun.h"

namespace ui {
namespace widget {
namespace {

// What a read hands back: [result, ''] or, when work raised (or was
// stopped), [None, why].
const QString runnerCode = QStringLiteral(
    "def _vn_panel_read_run(work):\n"
    "    try:\n"
    "        return [work(), '']\n"
    "    except KeyboardInterrupt:\n"
    "        return [None, 'KeyboardInterrupt']\n"
    "    except Exception as e:\n"
    "        return [None, str(e) or type(e).__name__]\n");

constexpr int kDefaultReadLimitMs = 60000;

int& limitMs() {
    static int ms = kDefaultReadLimitMs;
    return ms;
}

// Three significant digits without trailing zeros: 60000 gives "60" and 1500 gives "1.5".
QString seconds(int milliseconds) {
    return QString::number(milliseconds / 1000.0, 'g', 3);
}

}  // namespace

int PanelReader::readLimitMs() {
    return limitMs();
}

// One limit for all readers; zero or a negative value brings the default back.
void PanelReader::setReadLimitMs(int milliseconds) {
    limitMs() = milliseconds > 0 ? milliseconds : kDefaultReadLimitMs;
}

PanelReader::PanelReader(const QString& what, PythonQtObjectPtr context, QObject* parent)
    : QObject(parent), what_(what) {
    context.evalScript(runnerCode, Py_file_input);
    run_ = context.getObject(QStringLiteral("_vn_panel_read_run"));
}

// Three calls during which the first read is still running leave requested_ at 3. That read ends
// with asked at 1, its answer is dropped, and one more read runs with the third call's work and
// done.
void PanelReader::read(const QVariant& work, const QVariant& done) {
    work_ = PythonQtObjectPtr(work);
    done_ = PythonQtObjectPtr(done);
    ++requested_;
    if (!inFlight_) {
        start();
    }
}

void PanelReader::start() {
    inFlight_ = true;
    givenUp_ = false;
    const quint64 asked = requested_;
    auto thread = std::make_shared<PythonThreadRun>();
    watch_ = new plugin::BackgroundPluginWatch(
        what_, thread, plugin::BackgroundPluginWatch::Kind::Limited, readLimitMs(), this);
    watch_->setAbandonedHandler([this] { giveUp(); });
    // The task takes its own copies of the callables, so a read() that replaces work_ meanwhile
    // does not touch the running one.
    logging::runGuardedTask(
        this, QStringLiteral("panelRead"),
        [run = run_, work = work_, thread]() mutable {
            PythonThreadRun::Scope scope(*thread);
            return run.call({QVariant::fromValue(work)}).toList();
        },
        [this, asked](const QVariantList& answer) { finished(asked, answer); },
        [this, asked](const QString& why) {
            // Same two-item shape as the Python runner's answer, so finished() handles both alike.
            finished(asked, {QVariant(), why});
        });
}

// inFlight_ stays true here: the task has not ended, and a new read() is only counted until
// finished() comes.
void PanelReader::giveUp() {
    givenUp_ = true;
    const QString why = QStringLiteral(
                            "the read did not return within %1 s and was given up; what it returns "
                            "is dropped")
                            .arg(seconds(readLimitMs()));
    if (plugin::IWindowActions* window = plugin::PluginManager::me()->windowActions()) {
        window->setErrorBarMessage(
            tr("%1 did not return from a read within %2 s; the read was given up")
                .arg(what_, seconds(readLimitMs())),
            tr("The panel's read ignored the interrupt. The window works on; the panel reads "
               "again once that read has ended."));
    }
    answer(QVariant(), why);
}

void PanelReader::finished(quint64 asked, const QVariantList& result) {
    inFlight_ = false;
    // Both flags are taken before the state is reset, as start() below sets up a new watch and
    // clears givenUp_.
    const bool stopped = watch_ != nullptr && watch_->stopped();
    const bool givenUp = givenUp_;
    if (watch_ != nullptr) {
        watch_->finish();
        watch_->deleteLater();
        watch_ = nullptr;
    }
    givenUp_ = false;
    if (givenUp) {
        VN_LOG(plugin::logLevelPlugin,
               QStringLiteral("%1: a read that was given up ended; what it returned is dropped")
                   .arg(what_));
    }
    // Tested before the given-up return, or a request made during an abandoned read would never
    // start.
    if (asked != requested_) {
        // Asked again while it read: this answer may predate what the newer
        // request wants to see.
        start();
        return;
    }
    if (givenUp) {
        return;  // answered when it was given up
    }
    QString error = result.size() == 2 ? result.at(1).toString()
                                       : QStringLiteral("the read ended without an answer");
    // A read that completed without an error keeps its result even if a stop was asked for.
    if (stopped && !error.isEmpty()) {
        error = QStringLiteral("the read did not return within %1 s and was stopped")
                    .arg(seconds(readLimitMs()));
    }
    answer(result.value(0), error);
}

// A repeated failure is logged once until the reason changes or a read succeeds, yet done is
// called every time.
void PanelReader::answer(const QVariant& result, const QString& error) {
    if (error.isEmpty()) {
        loggedFailure_.clear();
    } else if (error != loggedFailure_) {
        loggedFailure_ = error;
        VN_LOG(plugin::logLevelPlugin, QStringLiteral("%1 could not read: %2").arg(what_, error));
    }
    // Copied: done may ask again, which replaces done_.
    PythonQtObjectPtr done = done_;
    done.call({result, error});
}

}  // namespace widget
}  // namespace ui
