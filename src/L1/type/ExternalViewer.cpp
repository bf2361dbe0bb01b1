/*
 * Holds a viewer's settings and fills its argument template, either as one string or as a list of
 * arguments. Both forms share fill(); the list form splits before filling.
 */
#include "type/ExternalViewer.h"

#include <QProcess>
#include <utility>

namespace type {

ExternalViewer::ExternalViewer(QString name, QString executable, QString commandLineArguments,
                               bool enabled)
    : name_(std::move(name)),
      executable_(std::move(executable)),
      commandLineArguments_(std::move(commandLineArguments)),
      enabled_(enabled) {}

QString ExternalViewer::commandLineArguments(const QMap<QString, QString>& variables) const {
    return fill(commandLineArguments_, variables);
}

QStringList ExternalViewer::commandLineArgumentList(const QMap<QString, QString>& variables) const {
    // Splitting first keeps values whole: -i {FRAME} with the value "/a b.exr" gives two
    // arguments, -i and /a b.exr.
    QStringList arguments = QProcess::splitCommand(commandLineArguments_);
    for (QString& argument : arguments) {
        argument = fill(argument, variables);
    }
    return arguments;
}

QString ExternalViewer::fill(QString text, const QMap<QString, QString>& variables) {
    QString result = std::move(text);
    // QMap iterates in ascending key order, which fixes the order in which
    // values that themselves hold fields get filled.
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        // Each pass sees the text left by earlier ones: with A={B} and B=x, {A} ends as x, but
        // with B={A}, {B} ends as {A}.
        const QString field = QLatin1Char('{') + it.key() + QLatin1Char('}');
        result.replace(field, it.value(), Qt::CaseSensitive);
    }
    return result;
}

bool ExternalViewer::operator==(const ExternalViewer& other) const {
    return name_ == other.name_ && executable_ == other.executable_ &&
           commandLineArguments_ == other.commandLineArguments_ && enabled_ == other.enabled_;
}

}  // namespace type
