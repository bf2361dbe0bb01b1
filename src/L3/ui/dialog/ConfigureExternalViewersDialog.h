#pragma once
// The table of the external viewers: an enable box per viewer, "+" and "-"
// to add and remove, a double click to edit one. It edits its own copy of
// the list; the caller takes externalViewers() after exec() (whatever the
// result: Close and Escape both keep the changes).

#include <QDialog>
#include <QMap>
#include <QString>

#include "type/ExternalViewer.h"

namespace Ui {
class ConfigureExternalViewersDialog;
}

namespace ui {
namespace dialog {

class ConfigureExternalViewersDialog : public QDialog {
    Q_OBJECT
public:
    ConfigureExternalViewersDialog(const QMap<QString, type::ExternalViewer>& viewers,
                                   QWidget* parent = nullptr);
    ~ConfigureExternalViewersDialog() override;

    /// Takes over the rows' enable boxes and returns the dialog's list.
    QMap<QString, type::ExternalViewer>& externalViewers();
    /// Rebuilds the table from the list, one row per viewer in name order.
    void updateExternalViewerTable();

private:
    /// The names of the table's rows, from their labels.
    QString rowName(int row) const;
    void takeOverEnableBoxes();
    void addViewer();
    void removeSelectedViewers();
    void editViewer(int row);

    Ui::ConfigureExternalViewersDialog* ui_;
    QMap<QString, type::ExternalViewer> viewers_;
};

/// The Preferences dialog's "Configure external viewers": reads
/// UI_EXTERNAL_VIEWERS into a list, runs the table dialog with `parent`,
/// and writes what the user added, removed or changed into the setting as
/// it stands when the dialog closes, in the stored form with
/// setValue(value, false) (stored entries that do not read as viewers are
/// kept); nothing is written when nothing changed. GUI thread.
void editExternalViewersSetting(QWidget* parent);

}  // namespace dialog
}  // namespace ui
