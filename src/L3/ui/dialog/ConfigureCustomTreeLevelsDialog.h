#pragma once
// The list docks' tree-level dialog: on "Presets" the user removes saved
// grouping presets of the list's kind (at once, in the preference store);
// on "Level functions" the user adds, renames, edits and removes Python
// level functions, whose snippet sets "level_name" from the row's "job" or
// "worker". Modal, one exec() on the caller's stack; afterwards the caller
// asks what changed and takes functions(). GUI thread only.

#include <QDialog>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include "model/LevelFunctions.h"
#include "ui/widget/lists/CustomModelViewDock.h"

class QListWidgetItem;

namespace Ui {
class ConfigureCustomTreeLevelsDialog;
}

namespace ui {
namespace dialog {

class ConfigureCustomTreeLevelsDialog : public QDialog {
    Q_OBJECT
public:
    ConfigureCustomTreeLevelsDialog(const QStringList& presets,
                                    const QVector<QPair<QString, model::LevelFunctions>>& functions,
                                    const QString& listKind, QWidget* parent = nullptr);
    ~ConfigureCustomTreeLevelsDialog() override;

    /// The listed functions with a name and a snippet, by name; each a
    /// Python key with the default order.
    QMap<QString, model::LevelFunctions> functions() const;
    bool changesMadeToPresets() const { return presetsChanged_; }
    bool changesMadeToFunctions() const { return functionsChanged_; }
    /// Always empty: presets are only removed here.
    QStringList selectedPresets() const { return QStringList(); }

    /// The code a new function of the list kind starts with (empty for a
    /// kind other than "job" and "worker").
    static QString exampleCode(const QString& listKind);

private:
    void removeSelectedPresets();
    void addLevelFunction();
    void startRename(QListWidgetItem* item);
    void finishRename(QListWidgetItem* item);
    void showCode(QListWidgetItem* item);
    void storeCode();
    void removeSelectedLevelFunctions();
    void applyDesign();

    Ui::ConfigureCustomTreeLevelsDialog* ui_;
    QString listKind_;
    bool presetsChanged_ = false;
    bool functionsChanged_ = false;
};

/// What the list docks run for their configure button: the dialog with the
/// dock as parent, answered as the dock expects.
widget::CustomModelViewDock::LevelDialogResult runTreeLevelDialog(
    const QStringList& presetNames, const widget::CustomModelViewDock::LevelTable& levels,
    const QString& listKind, widget::CustomModelViewDock* dock);

}  // namespace dialog
}  // namespace ui
