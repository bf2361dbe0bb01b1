/*
 * Lets a Python script read and change the arguments of a submission form by page and field name.
 * Both lookups go through the page map copied at construction, whose entries are shared pointers,
 * so a change reaches the same Argument objects other holders of those pointers see. The editable
 * flag is fixed at construction: it decides whether setField throws, and field stamps it on the
 * argument it hands out. The command template is forwarded to a plug-in, which has to be given
 * through setSubmissionPlugin first.
 */
#include "plugin/integration/SubmissionViewWrapper.h"

#include "bridge/Argument.h"
#include "logging/LogManager.h"
#include "plugin/integration/SubmissionViewError.h"
#include "plugin/pack/SubmissionPlugin.h"
#include "util/StringUtil.h"

namespace plugin {
namespace integration {

namespace {
const QString kSource = QStringLiteral("src/L3/plugin/integration/submissionViewWrapper");
const QString kNotEditable = QStringLiteral(
    "Setting a parameter on or after on_post_dialog() is invalid, set the value in the job "
    "instead.");
}  // namespace

// Has no pages and is not editable, so field returns null and setField throws.
SubmissionViewWrapper::SubmissionViewWrapper() : QObject(nullptr) {}

SubmissionViewWrapper::SubmissionViewWrapper(const PagedArgumentMap& pages,
                                             const PythonQtObjectPtr& context, bool editable)
    : QObject(nullptr), pages_(pages), context_(context), editable_(editable) {}

SubmissionViewWrapper::~SubmissionViewWrapper() {
    // The plug-in is only borrowed: the pointer is dropped, not deleted.
    plugin_ = nullptr;
}

plugin::Argument* SubmissionViewWrapper::field(const QString& pageName, const QString& fieldName) {
    if (!pages_.contains(pageName)) {
        return nullptr;
    }
    const ArgumentMap page = pages_.value(pageName);
    const std::shared_ptr<Argument> argument = page.value(fieldName);
    if (!argument) {
        return nullptr;
    }
    // The flag is written to the shared argument, not to a copy, so the wrapper that handed it out
    // last decides it for every holder.
    argument->setWrapperEditable(editable_);
    return argument.get();
}

void SubmissionViewWrapper::setField(const QString& pageName, const QString& fieldName,
                                     const QVariant& value) {
    // Tested before the lookup, so a read-only wrapper throws even for an unknown page or field,
    // while an editable one ignores unknown names silently.
    if (!editable_) {
        logging::LogManager::log(logging::logLevelWarning, kNotEditable, kSource, __LINE__);
        throw SubmissionViewError(kNotEditable);
    }
    if (!pages_.contains(pageName)) {
        return;
    }
    const std::shared_ptr<Argument> argument = pages_.value(pageName).value(fieldName);
    if (!argument) {
        return;
    }
    argument->setStringValue(::util::variantToString(value), true);
}

QVariantMap SubmissionViewWrapper::getJob() {
    return job_.getJob();
}

void SubmissionViewWrapper::setCommandLineTemplate(const QString& commandLineTemplate) {
    if (plugin_ != nullptr) {
        plugin_->setCommandTemplate(commandLineTemplate);
    }
}

}  // namespace integration
}  // namespace plugin
