#include "plugin/internal/FarmOrder.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>

#include "api/VnApi.h"
#include "api/VnResult.h"
#include "farm/VnQt.h"
#include "logging/GuardedTask.h"
#include "logging/LogManager.h"
#include "plugin/PluginManager.h"
#include "ui/PlainText.h"

namespace plugin {
namespace internal {

namespace {

std::function<void(const FarmOutcome&)>& observer() {
    static std::function<void(const FarmOutcome&)> o;
    return o;
}

QString reasonOf(const VnError& error) {
    if (error.integervalue() == VnError::kNone) {
        return QStringLiteral("the supervisor gave no reason");
    }
    return farm::toQString(error.reason());
}

// One line for the status bar: the order's failure title and the farm's
// first reason, with how many more the box lists.
QString refusalText(const QString& title, const FarmOutcome& outcome) {
    const QStringList lines = outcome.details().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString text = title;
    if (!lines.isEmpty()) {
        text += QStringLiteral(": ") + lines.first();
    }
    if (lines.size() > 1) {
        text += QStringLiteral(" (and %1 more)").arg(lines.size() - 1);
    }
    return text;
}

}  // namespace

QString FarmOutcome::details() const {
    QStringList lines;
    if (!sent) {
        lines << (error.isEmpty() ? QStringLiteral("the supervisor gave no reason") : error);
    }
    lines << faults;
    return lines.join(QLatin1Char('\n'));
}

QString lastFarmError() {
    return reasonOf(vnerror());
}

QStringList faultLines(const VnResult& result) {
    QStringList lines;
    for (int i = 0; i < result.faults().length(); ++i) {
        const VnFault* fault = result.faults().get(i);
        if (fault == nullptr) {
            continue;
        }
        const QString reason = reasonOf(fault->error());
        QStringList items;
        for (int k = 0; k < fault->jobids().length(); ++k) {
            const VnJobId* id = fault->jobids().get(k);
            items << (id->subid() >= 0 ? QStringLiteral("Job %1.%2").arg(id->id()).arg(id->subid())
                                       : QStringLiteral("Job %1").arg(id->id()));
        }
        for (int k = 0; k < fault->workids().length(); ++k) {
            items << QStringLiteral("Work item %1")
                         .arg(farm::toQString(fault->workids().get(k)->value()));
        }
        for (int k = 0; k < fault->hostnames().length(); ++k) {
            items << QStringLiteral("Worker %1")
                         .arg(farm::toQString(fault->hostnames().get(k)->host()));
        }
        if (items.isEmpty()) {
            lines << reason;
        }
        for (const QString& item : items) {
            lines << QStringLiteral("%1: %2").arg(item, reason);
        }
    }
    return lines;
}

void showFarmFailure(const QString& title, const QString& text, const QString& details) {
    auto* box = new QMessageBox(QMessageBox::Warning, title, QString(), QMessageBox::Ok);
    // The details are the farm's reasons and the names of its jobs and
    // workers.
    ui::setPlainTexts(*box, text, details);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void setFarmOrderObserver(std::function<void(const FarmOutcome&)> o) {
    observer() = std::move(o);
}

void runFarmOrder(const QString& title, const QString& text, std::function<FarmOutcome()> send,
                  const QString& doneText) {
    // The busy cursor while the farm works on it; the window answers.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    auto handle = [title, text, doneText](const FarmOutcome& outcome) {
        QApplication::restoreOverrideCursor();
        QMainWindow* window = PluginManager::me()->mainWindow();
        if (!outcome.failed() && !doneText.isEmpty() && window != nullptr) {
            window->statusBar()->showMessage(doneText, 5000);
        }
        if (outcome.failed() && !doneText.isEmpty() && window != nullptr) {
            // The status bar, where success is told, tells the refusal too:
            // the box may be behind the window or closed unread.
            window->statusBar()->showMessage(refusalText(title, outcome), 10000);
        }
        if (outcome.failed()) {
            VN_LOG_WARNING(QStringLiteral("%1: %2").arg(text, outcome.details()));
            showFarmFailure(title, text, outcome.details());
        }
        if (observer()) {
            observer()(outcome);
        }
    };
    // The order outlives any window: the application is its context, and
    // no order supersedes another (empty tag).
    logging::runGuardedTask(
        qApp, QString(), [send]() { return send(); }, handle,
        [handle](const QString& message) {
            FarmOutcome outcome;
            outcome.error = message;
            handle(outcome);
        });
}

}  // namespace internal
}  // namespace plugin
