/*
 * Forwards Python's calls on an argument to the C++ object, with a null check before the pointer
 * is used. Values leave as variants, with paths turned into plain results first, and come in as
 * text whatever their type was in Python. Writing a value depends on the argument still accepting
 * it, while enabling and configuring depend on its widget existing.
 */
#include "plugin/integration/ArgumentWrapper.h"

#include <new>

#include "bridge/Argument.h"
#include "exception/Assert.h"
#include "exception/VornUIError.h"
#include "logging/LogManager.h"
#include "plugin/integration/SubmissionViewError.h"
#include "type/Path.h"
#include "util/StringUtil.h"

namespace plugin {
namespace integration {

namespace {
const QString kSource = QStringLiteral("src/L3/plugin/integration/argumentWrapper");
}

plugin::Argument* ArgumentWrapper::new_Argument(const QString& name, const QString& key,
                                                const QVariantMap& config) {
    // Python owns what it makes; the object lives as its Python handle does.
    plugin::Argument* argument = new (std::nothrow) plugin::Argument(name, key, config);
    // The nothrow form of new yields null when memory runs out, so that case reaches the caller as
    // a VornUIError instead of std::bad_alloc.
    if (!argument) {
        throw exception::VornUIError(QStringLiteral("Could not allocate memory."));
    }
    return argument;
}

void ArgumentWrapper::delete_Argument(plugin::Argument* /*argument*/) {}

QVariant ArgumentWrapper::getValue(plugin::Argument* argument) const {
    exception::zavAssert(argument != nullptr, kSource, __LINE__,
                         QStringLiteral("Trying to get value from an invalid argument"));
    const QVariant v = argument->value();
    // A type::Path is replaced by the result of its path(1), so the caller does not get the path
    // object itself. A value of another type goes out unchanged, an invalid variant included.
    if (v.userType() == qMetaTypeId<type::Path>()) {
        return v.value<type::Path>().path(1);
    }
    return v;
}

QVariant ArgumentWrapper::value(plugin::Argument* argument) const {
    return getValue(argument);
}

void ArgumentWrapper::setValue(plugin::Argument* argument, const QVariant& value) {
    exception::zavAssert(argument != nullptr, kSource, __LINE__,
                         QStringLiteral("Trying to set value of an invalid argument"));
    // The refusal is logged and thrown, and the SubmissionViewError constructor also stores the
    // text, so rethrowLastError can raise it again later. The argument keeps its old value.
    if (!argument->wrapperEditable()) {
        const QString text = QStringLiteral(
            "Setting a parameter on or after on_post_dialog() is invalid, set the value in the "
            "job instead.");
        logging::LogManager::log(logging::logLevelWarning, text, kSource, __LINE__);
        throw SubmissionViewError(text);
    }
    argument->setStringValue(::util::variantToString(value), true);
}

void ArgumentWrapper::setEnabled(plugin::Argument* argument, bool enabled) {
    exception::zavAssert(argument != nullptr, kSource, __LINE__,
                         QStringLiteral("Trying to enable an invalid argument"));
    // This check has to follow the null check, because both the condition and the message call
    // methods on the argument.
    exception::zavAssert(argument->widget() != nullptr, kSource, __LINE__,
                         QStringLiteral("Trying to enable an invalid widget from argument '%1'")
                             .arg(argument->name()));
    argument->setEnabled(enabled);
}

void ArgumentWrapper::configure(plugin::Argument* argument, const QString& parameterName,
                                const QVariant& parameterValue) {
    exception::zavAssert(argument != nullptr, kSource, __LINE__,
                         QStringLiteral("Trying to configure an invalid argument"));
    exception::zavAssert(argument->widget() != nullptr, kSource, __LINE__,
                         QStringLiteral("Trying to configure an invalid widget from argument '%1'")
                             .arg(argument->name()));
    argument->configure(parameterName, parameterValue);
}

}  // namespace integration
}  // namespace plugin
