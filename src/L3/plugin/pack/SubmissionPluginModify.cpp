// Changing existing jobs through the basic pages of their form: the table
// of modifiable fields and the modify request of the farm client.
#include <QMessageBox>

#include "api/VnApiCommands.h"
#include "api/VnField.h"
#include "api/VnModifyCommand.h"
#include "bridge/Argument.h"
#include "config/VnEnv.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "model/VnJob.h"
#include "model/VnJobId.h"
#include "model/VnJobIdList.h"
#include "plugin/pack/SubmissionModifyTable.h"
#include "plugin/pack/SubmissionPlugin.h"
#include "ui/SubmissionView.h"
#include "util/StringUtil.h"

namespace plugin {
namespace pack {

namespace {
const QString kSource = QStringLiteral("src/L3/plugin/pack/submissionPlugin");
}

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
            const util::VornJobModifyParameter& row = table[a.key()];
            command.fields().push(new VnField(row.fieldName));
            row.setter(job, argument->value());
        }
    }
    command.job(job);
    VnJobIdList ids;
    if (!vnmodify(command, ids)) {
        VN_LOG_ERROR(QStringLiteral("Modifying jobs %1 failed").arg(jobsToModify_.join(", ")));
        QMessageBox::warning(view_, QStringLiteral("Job modification failed"),
                             QStringLiteral("Could not modify the selected jobs"), QMessageBox::Ok);
    }
}

}  // namespace pack
}  // namespace plugin
