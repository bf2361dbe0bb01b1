// The form's command line: the command template filled from the values
// (Python's % formatting with the command dictionary), and a hand-edited
// command line read back into the arguments. Values reach Python only as
// data, and as typed: the command line shown is the one the job runs, so
// no backslash in a value is read as an escape on the way.
#include <QRegularExpression>
#include <QTextEdit>
#include <algorithm>

#include "bridge/Argument.h"
#include "config/Constants.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "plugin/pack/SubmissionPlugin.h"
#include "python/PythonQt.h"
#include "ui/SubmissionView.h"
#include "ui_SubmissionView.h"
#include "util/StringUtil.h"

namespace ui {

namespace {

const QString kSource = QStringLiteral("src/L3/ui/submissionView");

/// The Python variable of an argument.
QString variableName(const QString& name) {
    QString v = name;
    for (const QChar c : {QChar('.'), QChar('-'), QChar(')'), QChar('('), QChar(' ')}) {
        v.replace(c, QLatin1Char('_'));
    }
    return v;
}

}  // namespace

QPair<QString, QString> SubmissionView::buildCommandLineDict(
    const QString& name, const std::shared_ptr<plugin::Argument>& argument, bool forSubmission) {
    exception::zavAssert(argument != nullptr, kSource, __LINE__,
                         QStringLiteral("Invalid argument"));
    const QString variable = variableName(name);
    // A name that is no identifier has no variable (it would be no
    // assignment but code); its entry in the dictionary still counts.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (identifier.match(variable).hasMatch()) {
        // Set by buildCommandLine in one go, with the others.
        variables_.insert(variable, argument->value());
        if (argument->type() == ::util::stringTypeTable) {
            tables_.append(variable);
        }
    }
    // Both forms hold the value as typed; the submission form is escaped
    // whole once it is built (see buildCommandLine). A quoted value stands
    // in the template as in argv, as one word of the worker's shell.
    Q_UNUSED(forSubmission);
    const QString value = argument->stringValue();
    return {argument->nameOrArgument(), argument->quote() ? ::util::shellQuote(value) : value};
}

QString SubmissionView::buildCommandLine(bool forSubmission) {
    const QMap<QString, std::shared_ptr<plugin::Argument>> own = util::extractArguments(ownPages_);
    QStringList entries;
    for (auto it = own.constBegin(); it != own.constEnd(); ++it) {
        const auto& argument = it.value();
        if (!argument || argument->stringValue().isEmpty() || !argument->hasCommandLineArgument()) {
            continue;
        }
        const QVariant v = argument->value();
        const bool isBool = v.userType() == QMetaType::Bool;
        const QString flagPart = isBool ? (v.toBool() ? argument->nameOrArgument() : QString())
                                        : argument->nameOrArgument();
        QString valuePart = isBool ? QString() : argument->stringValue();
        if (flagPart.isEmpty() && valuePart.isEmpty()) {
            continue;
        }
        // The worker runs the command line through its shell: in double
        // quotes a path's " ended the word, and its $ and ` were read as
        // the shell's own (a scene "a\"b.mxs" broke the render's command).
        if (argument->quote()) {
            valuePart = ::util::shellQuote(valuePart);
        }
        entries.append(flagPart + argument->argValueSeparator() + valuePart);
    }
    const QString argv = entries.join(QLatin1Char(' '));
    const QString commandTemplate = plugin_ ? plugin_->commandTemplate() : QString();
    if (commandTemplate.isEmpty()) {
        commandTemplateError_.clear();
        return QString();
    }
    context_.addVariable(QStringLiteral("command_template"), commandTemplate);

    // The dictionary is built whole and goes over as data, with the
    // argument variables in one assignment.
    QVariantMap dict{{QStringLiteral("argv"), argv}};
    variables_.clear();
    tables_.clear();
    for (const PagedArgumentMap* group : {&basicPages_, &ownPages_}) {
        const auto flat = util::extractArguments(*group);
        for (auto it = flat.constBegin(); it != flat.constEnd(); ++it) {
            const QPair<QString, QString> entry =
                buildCommandLineDict(it.key(), it.value(), forSubmission);
            dict.insert(entry.first, entry.second);
        }
    }
    context_.addVariable(QStringLiteral("_vn_argument_values"), variables_);
    context_.evalScript(QStringLiteral("globals().update(_vn_argument_values)\n"
                                       "del _vn_argument_values"),
                        Py_file_input);
    for (const QString& table : tables_) {
        context_.evalScript(QStringLiteral("%1 = dict(%1)").arg(table), Py_file_input);
    }
    context_.addVariable(QStringLiteral("commandDict"), dict);
    // A template that cannot be filled (a key no argument gives, a broken
    // format) is caught here and kept as the form's reason to refuse Submit:
    // let through as a Python error it was logged at every keystroke, the
    // form said nothing, and Submit sent a job without a command.
    context_.evalScript(QStringLiteral("try:\n"
                                       "    command = command_template%commandDict\n"
                                       "    _vn_command_error = ''\n"
                                       "except Exception as _vn_error:\n"
                                       "    _vn_command_error = '%s: %s' % "
                                       "(type(_vn_error).__name__, _vn_error)\n"
                                       "    del _vn_error\n"),
                        Py_file_input);
    const QString error = context_.getVariable(QStringLiteral("_vn_command_error")).toString();
    if (error != commandTemplateError_ && !error.isEmpty()) {
        VN_LOG_ERROR(QStringLiteral("The command template of '%1' cannot be filled: %2")
                         .arg(typeName_, error));
    }
    commandTemplateError_ = error;
    QString command = context_.getVariable(QStringLiteral("command")).toString();
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    command.replace(blanks, QStringLiteral(" "));
    // Job building reads the submission form as the body of a Python
    // string literal: one level of backslashes, which that reading removes,
    // gives the job the command line the form shows.
    return forSubmission ? ::util::escape(command) : command;
}

void SubmissionView::updateCommandLine() {
    // A modifying form has none of the type's own arguments and sends no
    // command line: filled there, the template found none of its keys
    // ("KeyError: 'Command'" as the form of a single command opened).
    if (plugin_ && !modifying() && !plugin_->commandTemplate().isEmpty()) {
        const QSignalBlocker block(form_->commandLineText);
        form_->commandLineText->setPlainText(buildCommandLine(false));
    }
    checkHaveRequiredArgumentsSet();
}

void SubmissionView::commandLineChanged() {
    const QString commandTemplate =
        context_.getVariable(QStringLiteral("command_template")).toString();
    if (commandTemplate.isEmpty()) {
        // Nothing was built from a template yet: there is nothing to read back.
        return;
    }
    const QString text = form_->commandLineText->toPlainText();
    const QMap<QString, std::shared_ptr<plugin::Argument>> flat =
        util::extractArguments(combinedPages_);
    QMap<QStringList, std::shared_ptr<plugin::Argument>> found;
    for (auto it = flat.constBegin(); it != flat.constEnd(); ++it) {
        const auto& argument = it.value();
        exception::zavAssert(argument != nullptr, kSource, __LINE__,
                             QStringLiteral("Invalid argument"));
        const QStringList tokens = argument->extractFromCommandLine(text);
        if (tokens.isEmpty()) {
            if (argument->hasCommandLineArgument()) {
                argument->setStringValue(QString(), false);
            }
            if (argument->name() == QLatin1String("Command")) {
                argument->setStringValue(text, true);
            }
            continue;
        }
        found.insert(tokens, argument);
    }
    for (auto it = found.constBegin(); it != found.constEnd(); ++it) {
        QStringList tokens = it.key();
        const auto& argument = it.value();
        exception::zavAssert(!tokens.isEmpty(), kSource, __LINE__,
                             QStringLiteral("No command line tokens in command template for "
                                            "submission view '%1'")
                                 .arg(typeName_));
        if (tokens.first() != argument->nameOrArgument()) {
            // The flag is matched as written, so this cannot happen; should
            // it, the argument is left as it is.
            continue;
        }
        tokens.removeFirst();
        argument->setStringValue(tokens.join(QLatin1Char(' ')), true);
    }
    checkHaveRequiredArgumentsSet();
}

}  // namespace ui
