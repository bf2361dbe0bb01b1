#include "ui/pluginview/ModifyJobWidget.h"

#include <QMessageBox>

#include "exception/Assert.h"
#include "plugin/pack/SubmissionPlugin.h"
#include "ui/PlainText.h"
#include "ui_ModifyJobWidget.h"

namespace ui {
namespace widget {

namespace {
const QString kSource = QStringLiteral("src/L3/ui/widget/modifyJobWidget");
}

ModifyJobWidget::ModifyJobWidget(const QStringList& jobIds, QWidget* parent)
    : QWidget(parent), form_(new Ui_ModifyJobWidget), jobIds_(jobIds) {
    form_->setupUi(this);
}

ModifyJobWidget::~ModifyJobWidget() {
    delete form_;
}

void ModifyJobWidget::modifyJobs() {
    if (jobIds_.isEmpty()) {
        return;
    }
    bool ok = false;
    const int first = jobIds_.first().toInt(&ok, 10);
    std::shared_ptr<plugin::pack::SubmissionPlugin> loaded;
    QString failure;
    if (ok) {
        // Read on the pool: a supervisor that held still held the whole
        // window until the client's time-out.
        const auto read = plugin::pack::SubmissionPlugin::waitForExistingJob(first);
        if (!read) {
            return;  // the user stopped waiting: nothing opens
        }
        loaded = plugin::pack::SubmissionPlugin::loadJob(*read, true, &failure);
    }
    if (!loaded) {
        // The reason is told when there is one (the farm's answer, the
        // plug-in's error): the usual guess would hide a failed farm call.
        ui::showPlainMessage(
            parentWidget(), QMessageBox::Information, QStringLiteral("Could not modify job"),
            !failure.isEmpty()
                ? QStringLiteral("Could not modify job.\n\n%1").arg(failure)
                : QStringLiteral(
                      "Could not modify job.\n\nThis is most probably because it does not "
                      "contain 'package.submitType' or it is an unsupported type.\n\nIf this "
                      "job was submitted using a different app try modifying it there."));
        return;
    }
    plugin_ = loaded->copy();
    // The registered plug-in is the one the Submit menu opens: without
    // this, "Remember the values from the last submission" filled the next
    // new job with the modified job's name, command and priority, whether
    // the modification was sent or cancelled.
    loaded->restoreValuesBeforeLoad();
    exception::zavAssert(plugin_ != nullptr, kSource, __LINE__,
                         QStringLiteral("Could not copy submission plugin for modification"));
    plugin_->setModify(true);
    plugin_->setJobsToModify(jobIds_);
    static const QStringList labels = plugin_->modifyRequiredFields();
    plugin_->filterBasicPages(labels);
    plugin_->run(QVariant());
}

}  // namespace widget
}  // namespace ui
