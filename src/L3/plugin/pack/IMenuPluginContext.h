#pragma once
// A menu context: turns the selection of one list into Python objects in
// the main interpreter context before a menu plug-in runs, names the
// keyword and variable they are passed under, and refreshes the list
// afterwards when the plug-in's result asks for it. One object per list
// kind, registered in MenuPlugin's context table. GUI thread only.
//
// The selection never becomes Python source: ids are written as decimal
// integers, texts (worker names, the plug-in's registered name) travel as
// variables of the main context.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "python/PythonQtError.h"

namespace plugin {
namespace pack {

/// The Python text of a selection and the values it reads as variables.
struct MenuPrologue {
    QStringList lines;
    QVariantMap variables;
    QString text() const { return lines.join(QLatin1Char('\n')); }
};

class IMenuPluginContext {
public:
    virtual ~IMenuPluginContext();

    /// Builds the prologue and evaluates it in the main context: afterwards
    /// `plugin` is the plug-in's instance and contextUIString() names the
    /// list of wrapped records. False when Python raised (logged, and
    /// handed to `error` when given).
    bool generatePythonForContext(const QVariant& userData, const QString& registeredName,
                                  PythonQtError* error = nullptr) const {
        return generatePythonForContext_(userData, registeredName, error);
    }
    /// Reacts to the map made of the plug-in's result.
    void refreshContextObjects(const QMap<QString, QVariant>& result) const {
        refreshContextObjects_(result);
    }
    /// The keyword under which askUser and run receive the selection.
    QString name() const { return name_(); }
    /// The Python variable that holds it.
    QString contextUIString() const { return contextUIString_(); }

    /// The prologue for a selection, without evaluating it.
    MenuPrologue prologue(const QVariant& userData, const QString& registeredName) const;

protected:
    virtual bool generatePythonForContext_(const QVariant& userData, const QString& registeredName,
                                           PythonQtError* error) const;
    virtual void refreshContextObjects_(const QMap<QString, QVariant>& result) const = 0;
    virtual QString name_() const = 0;
    virtual QString contextUIString_() const = 0;
    /// The lines after the plug-in binding, for the user data.
    virtual void selectionLines_(const QVariant& userData, MenuPrologue& prologue) const = 0;
};

}  // namespace pack
}  // namespace plugin
