#pragma once

#include <QDockWidget>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "config/Preference.h"

class QComboBox;
class Ui_PipelineDock;

namespace ui {
namespace widget {

class PipelineDock;

namespace util {
/// Type name to a function making the editor of that type for a stored
/// value (no parent), its change signal connected to the dock's
/// syncVariableToDB() of that editor.
using CreateControlMap = QMap<QString, std::function<QWidget*(const QVariant&)>>;
CreateControlMap buildCreateControlMap(PipelineDock* dock);
/// Type name to a function reading an editor's value; an invalid value
/// for a null widget or one that is not that type's editor.
using GetValueFromControlMap = QMap<QString, std::function<QVariant(QWidget*)>>;
GetValueFromControlMap buildGetValueFromControlMap();
}  // namespace util

/// The administrators' dock of the site-wide pipeline lists in the central
/// preference store: the pipeline developers (user names) and the
/// system-wide pipeline variables (name, one of six types, value, kept at
/// "Studio Defaults" for all users). Every change goes to the store at once
/// and the table is reloaded from it; names and values reach the store as
/// bound values. Writes are refused for anybody but an administrator.
class PipelineDock : public QDockWidget {
    Q_OBJECT
public:
    using PreferencePtr = std::shared_ptr<preference::Preference>;

    explicit PipelineDock(QWidget* parent = nullptr);
    ~PipelineDock() override;

    /// Fills and wires the dock; later calls do nothing.
    void init();

    void setupDeveloperList();
    void cleanDeveloperList();
    QStringList developersInList() const;
    void syncDevelopersToPreferences();

    void setupVariableTable();
    void syncVariablesFromDB();
    /// The editor for the preference's type holding its value; null for a
    /// type without one.
    QWidget* createValueWidget(const PreferencePtr& preference);
    /// A combo box of the six type names whose change stores the types and
    /// reloads the table.
    QComboBox* createTypeSelectionWidget(const PreferencePtr& preference);
    /// The table's variables as preferences; with `only`, just the one that
    /// editor holds.
    QMap<QString, PreferencePtr> preferenceMapFromPipelineVariables(const QWidget* only = nullptr);
    /// Writes every shown variable.
    void syncVariablesToDB();
    /// Writes the variable `editor` holds (every one for null).
    void syncVariableToDB(const QWidget* editor);
    void syncTypeToDB();

    /// The names of the table's rows at the last reload, in row order.
    const QStringList& variableNames() const { return variableNames_; }
    const QStringList& rememberedDevelopers() const { return developers_; }

private:
    void addDeveloper();
    void removeDevelopers();
    void renameVariable(int row, int column);
    void addVariable();
    void removeVariables();
    void typeChanged();
    void warnIllegalName();

    Ui_PipelineDock* form_;
    QStringList developers_;
    QStringList variableNames_;
    util::CreateControlMap controls_;
    bool initialised_ = false;
};

}  // namespace widget
}  // namespace ui
