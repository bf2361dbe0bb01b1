// Changing existing jobs through the basic pages of their form: the table
// of modifiable fields and the modify request of the farm client.
#include <QLabel>
#include <QMessageBox>
#include <QSet>

#include "api/VnApiCommands.h"
#include "api/VnField.h"
#include "api/VnModifyCommand.h"
#include "api/VnResult.h"
#include "bridge/Argument.h"
#include "bridge/Widget.h"
#include "config/VnEnv.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "model/VnJob.h"
#include "model/VnJobId.h"
#include "model/VnJobIdList.h"
#include "plugin/internal/FarmOrder.h"
#include "plugin/pack/SubmissionModifyTable.h"
#include "plugin/pack/SubmissionPlugin.h"
#include "ui/SubmissionView.h"
#include "util/StringUtil.h"

namespace plugin {
namespace pack {

namespace {
const QString kSource = QStringLiteral("src/L3/plugin/pack/submissionPlugin");

/// The requested jobs the supervisor neither modified nor named in a
/// fault: an answer that leaves a job out has not changed it either.
QStringList unansweredJobs(const VnJobIdList& requested, const VnResult& result) {
    QSet<int> answered;
    for (int i = 0; i < result.jobids().length(); ++i) {
        answered.insert(result.jobids().get(i)->id());
    }
    for (int i = 0; i < result.faults().length(); ++i) {
        const VnFault* fault = result.faults().get(i);
        for (int k = 0; fault != nullptr && k < fault->jobids().length(); ++k) {
            answered.insert(fault->jobids().get(k)->id());
        }
    }
    QStringList lines;
    for (int i = 0; i < requested.length(); ++i) {
        const int id = requested.get(i)->id();
        if (!answered.contains(id)) {
            lines << QStringLiteral("Job %1: the supervisor did not modify it").arg(id);
            answered.insert(id);
        }
    }
    return lines;
}

/// The failure box: the farm's reasons are its data, shown as plain text.
void showModifyFailure(QWidget* parent, const QString& details) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Job modification failed"),
                    QStringLiteral("Could not modify the selected jobs"), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(details);
    for (QLabel* label : box.findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
    }
    box.exec();
}
}  // namespace

QStringList SubmissionPlugin::modifyRequiredFields() const {
    return util::buildParameterToModifyParameterMap().keys();
}

void SubmissionPlugin::filterBasicPages(const QStringList& names) {
    PagedArgumentMap filtered;
    for (auto page = basicPages_.begin(); page != basicPages_.end(); ++page) {
        ArgumentMap kept;
        const ArgumentMap arguments = page.value();
        for (auto a = arguments.begin(); a != arguments.end(); ++a) {
            if (names.contains(a.key())) {
                kept.insert(a.key(), a.value());
            }
        }
        if (!kept.isEmpty()) {
            filtered.insert(page.key(), kept);
        }
    }
    basicPages_ = filtered;
}

void SubmissionPlugin::modifyJob() const {
    VnModifyCommand command;
    for (const QString& text : jobsToModify_) {
        bool ok = false;
        const int id = text.toInt(&ok, 10);
        if (ok && id > 0) {
            command.jobids().push(new VnJobId(id));
        }
    }
    if (command.jobids().length() == 0) {
        return;
    }
    const auto& table = util::buildParameterToModifyParameterMap();
    VnJob job;
    for (auto page = basicPages_.begin(); page != basicPages_.end(); ++page) {
        const ArgumentMap arguments = page.value();
        for (auto a = arguments.begin(); a != arguments.end(); ++a) {
            exception::zavAssert(
                table.contains(a.key()), kSource, __LINE__,
                QStringLiteral("Attempting to modify an invalid argument (%1)").arg(a.key()));
            // Every field the form shows goes to every selected job, changed
            // or not: the jobs receive the values the form holds.
            const std::shared_ptr<Argument> argument = a.value();
            if (!argument) {
                continue;
            }
            // A field that says it could not take the job's value (out of
            // its range, not one of its choices) shows a stand-in: sent, it
            // would overwrite a value of the job the user never touched (the
            // farm's -1 retries and time-out became 0). Editing the field
            // clears what it says, and the edit is sent.
            if (argument->widget() && !argument->widget()->problem().isEmpty()) {
                continue;
            }
            const util::VornJobModifyParameter& row = table[a.key()];
            command.fields().push(new VnField(row.fieldName));
            row.setter(job, argument->value());
        }
    }
    command.job(job);
    // A refusal comes back as an answer: the jobs the supervisor would not
    // change (another user's, for a user who is not an administrator) are
    // its faults, each with the reason.
    VnJobIdList requested;
    for (int i = 0; i < command.jobids().length(); ++i) {
        requested.push(new VnJobId(*command.jobids().get(i)));
    }
    VnResult result;
    bool sent = false;
    QString farmError;
    waitForFarm([&command, &result, &sent, &farmError] {
        sent = vnmodify(command, result);
        if (!sent) {
            farmError = plugin::internal::lastFarmError();
        }
    });
    QStringList problems;
    if (!sent) {
        problems << farmError;
    } else {
        problems << plugin::internal::faultLines(result) << unansweredJobs(requested, result);
    }
    if (problems.isEmpty()) {
        return;
    }
    const QString details = problems.join(QLatin1Char('\n'));
    VN_LOG_ERROR(
        QStringLiteral("Modifying jobs %1 failed: %2").arg(jobsToModify_.join(", "), details));
    showModifyFailure(view_, details);
}

}  // namespace pack
}  // namespace plugin
