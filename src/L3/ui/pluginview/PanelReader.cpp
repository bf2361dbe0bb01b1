#include "ui/pluginview/PanelReader.h"

#include "bridge/PluginPython.h"
#include "logging/GuardedTask.h"
#include "logging/LogManager.h"

namespace ui {
namespace widget {
namespace {

// What a read hands back: [result, ''] or, when work raised, [None, why].
const QString runnerCode = QStringLiteral(
    "def _vn_panel_read_run(work):\n"
    "    try:\n"
    "        return [work(), '']\n"
    "    except Exception as e:\n"
    "        return [None, str(e) or type(e).__name__]\n");

}  // namespace

PanelReader::PanelReader(const QString& what, PythonQtObjectPtr context, QObject* parent)
    : QObject(parent), what_(what) {
    context.evalScript(runnerCode, Py_file_input);
    run_ = context.getObject(QStringLiteral("_vn_panel_read_run"));
}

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
    const quint64 asked = requested_;
    logging::runGuardedTask(
        this, QStringLiteral("panelRead"),
        [run = run_, work = work_]() mutable {
            return run.call({QVariant::fromValue(work)}).toList();
        },
        [this, asked](const QVariantList& answer) { finished(asked, answer); },
        [this, asked](const QString& why) {
            finished(asked, {QVariant(), why});
        });
}

void PanelReader::finished(quint64 asked, const QVariantList& answer) {
    inFlight_ = false;
    if (asked != requested_) {
        // Asked again while it read: this answer may predate what the newer
        // request wants to see.
        start();
        return;
    }
    QString error = answer.size() == 2 ? answer.at(1).toString()
                                       : QStringLiteral("the read ended without an answer");
    if (error.isEmpty()) {
        loggedFailure_.clear();
    } else if (error != loggedFailure_) {
        loggedFailure_ = error;
        VN_LOG(plugin::logLevelPlugin, QStringLiteral("%1 could not read: %2").arg(what_, error));
    }
    // Copied: done may ask again, which replaces done_.
    PythonQtObjectPtr done = done_;
    done.call({answer.value(0), error});
}

}  // namespace widget
}  // namespace ui
