#pragma once
// The Python class "Argument" (PythonQt.zav): the methods Python calls on
// one argument of a submission form. Every slot but the constructor takes
// the argument first; the arguments belong to their form, so deleting one
// from Python releases nothing. GUI thread only.
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

namespace plugin {
class Argument;

namespace integration {

class ArgumentWrapper : public QObject {
    Q_OBJECT
public slots:
    plugin::Argument* new_Argument(const QString& name, const QString& key,
                                   const QVariantMap& config);
    void delete_Argument(plugin::Argument* argument);
    QVariant getValue(plugin::Argument* argument) const;
    QVariant value(plugin::Argument* argument) const;
    /// Refused (SubmissionViewError) once the form no longer takes values
    /// from Python (from on_post_dialog on).
    void setValue(plugin::Argument* argument, const QVariant& value);
    void setEnabled(plugin::Argument* argument, bool enabled);
    void configure(plugin::Argument* argument, const QString& parameterName,
                   const QVariant& parameterValue);
};

}  // namespace integration
}  // namespace plugin
