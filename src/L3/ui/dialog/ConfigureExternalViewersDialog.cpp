/*
 * Lets the user edit a set of external viewers in a table and merges the result into the stored
 * setting. The dialog works on its own map, viewers_, and rebuilds the table from it after each
 * addition, removal or edit. Enable boxes are the exception: their state lives in the table until
 * takeOverEnableBoxes() copies it into the map, so this has to happen before the map or the table
 * changes. Rows are tied to viewers by the name in column 1. editExternalViewersSetting() runs the
 * dialog and writes only the differences back.
 */
#include "ui/dialog/ConfigureExternalViewersDialog.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSet>
#include <QTableWidget>
#include <QToolButton>

#include "config/ConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "ui/dialog/AddExternalViewerDialog.h"
#include "ui_ConfigureExternalViewersDialog.h"
#include "util/ExternalViewerList.h"

namespace ui {
namespace dialog {

ConfigureExternalViewersDialog::ConfigureExternalViewersDialog(
    const QMap<QString, type::ExternalViewer>& viewers, QWidget* parent)
    : QDialog(parent), ui_(new Ui::ConfigureExternalViewersDialog), viewers_(viewers) {
    ui_->setupUi(this);
    connect(ui_->addExternalViewButton, &QToolButton::released, this, [this] { addViewer(); });
    connect(ui_->removeExternalViewerButton, &QToolButton::released, this,
            [this] { removeSelectedViewers(); });
    connect(ui_->externalViewersTable, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { editViewer(row); });
    updateExternalViewerTable();
}

ConfigureExternalViewersDialog::~ConfigureExternalViewersDialog() {
    delete ui_;
}

// Reads the boxes first, so the map includes toggles made since the last rebuild. The reference
// points into the dialog and ends with it.
QMap<QString, type::ExternalViewer>& ConfigureExternalViewersDialog::externalViewers() {
    takeOverEnableBoxes();
    return viewers_;
}

void ConfigureExternalViewersDialog::takeOverEnableBoxes() {
    QTableWidget* table = ui_->externalViewersTable;
    // Different counts mean the table does not show the present map, so nothing is read from it.
    if (table->rowCount() != viewers_.size()) {
        return;
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        auto* box = qobject_cast<QCheckBox*>(table->cellWidget(row, 0));
        auto it = viewers_.find(rowName(row));
        if (box != nullptr && it != viewers_.end()) {
            it->setEnabled(box->isChecked());
        }
    }
}

// Gives the map key of a row, or an empty string when the row has no label.
QString ConfigureExternalViewersDialog::rowName(int row) const {
    auto* label = qobject_cast<QLabel*>(ui_->externalViewersTable->cellWidget(row, 1));
    return label != nullptr ? label->text() : QString();
}

// Rebuilds the table in the map's key order. Dropping the rows destroys their check boxes, and
// with them any state not yet taken over.
void ConfigureExternalViewersDialog::updateExternalViewerTable() {
    QTableWidget* table = ui_->externalViewersTable;
    table->clearContents();
    table->setRowCount(0);
    table->setColumnCount(2);
    for (auto it = viewers_.constBegin(); it != viewers_.constEnd(); ++it) {
        const int row = table->rowCount();
        table->insertRow(row);
        auto* box = new QCheckBox;
        box->setChecked(it->enabled());
        table->setCellWidget(row, 0, box);
        auto* label = new QLabel(it.key());
        // Shows a name such as "<b>x</b>" literally; a label would otherwise detect it as rich
        // text.
        label->setTextFormat(Qt::PlainText);
        table->setCellWidget(row, 1, label);
    }
    table->resizeColumnsToContents();
}

// A rebuild first takes over enable boxes not yet read back, so that
// toggling a box and then adding, removing or editing a viewer keeps the
// toggle.

void ConfigureExternalViewersDialog::addViewer() {
    AddExternalViewerDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Has to come before the insert: with 3 rows and already 4 viewers, takeOverEnableBoxes()
    // would return without reading a box.
    takeOverEnableBoxes();
    // A name that is already in the map replaces that viewer.
    viewers_.insert(dialog.name(), type::ExternalViewer(dialog.name(), dialog.executable(),
                                                        dialog.commandLine(), true));
    updateExternalViewerTable();
}

void ConfigureExternalViewersDialog::removeSelectedViewers() {
    takeOverEnableBoxes();
    // Names are collected first and removed afterwards, as rowName() depends on the table and the
    // map is keyed by name, not by row.
    QSet<QString> names;
    for (const QModelIndex& index : ui_->externalViewersTable->selectionModel()->selectedRows(0)) {
        if (index.isValid()) {
            names.insert(rowName(index.row()));
        }
    }
    for (const QString& name : names) {
        viewers_.remove(name);
    }
    updateExternalViewerTable();
}

void ConfigureExternalViewersDialog::editViewer(int row) {
    if (row < 0 || row >= viewers_.size()) {
        return;
    }
    const QString oldName = rowName(row);
    auto it = viewers_.constFind(oldName);
    if (it == viewers_.constEnd()) {
        return;
    }
    // The iterator is used only up to here; after exec() the viewer is looked up again by oldName.
    AddExternalViewerDialog dialog(it->name(), it->executable(), it->commandLineArguments(), this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    takeOverEnableBoxes();
    // An edited viewer keeps its enable flag (only a new one starts enabled).
    const bool enabled = viewers_.value(oldName).enabled();
    // Removing the old key first makes a rename move the viewer; without it, renaming "A" to "B"
    // would leave both. If "B" already exists, the insert replaces it.
    viewers_.remove(oldName);
    viewers_.insert(dialog.name(), type::ExternalViewer(dialog.name(), dialog.executable(),
                                                        dialog.commandLine(), enabled));
    updateExternalViewerTable();
}

void editExternalViewersSetting(QWidget* parent) {
    const std::shared_ptr<config::IConfig> setting =
        config::ConfigManager::config(config::constants::configUIExternalViewers);
    const QMap<QString, type::ExternalViewer> before =
        ::util::externalViewersFromStored(setting->value().toMap());
    ConfigureExternalViewersDialog dialog(before, parent);
    // The answer is not looked at: changes are taken over however the dialog was closed.
    dialog.exec();
    const QMap<QString, type::ExternalViewer>& after = dialog.externalViewers();
    // What the user changed goes into the list as it stands now. The list
    // is stored whole under one key that the user's other programs (and the
    // central store) write too: the list read at the opening, written back
    // whole, dropped the viewers they had added meanwhile and brought back
    // those they had removed, also when the user changed nothing.
    const QVariantMap current = setting->value().toMap();
    // Three-way merge. If A and B were there at the opening, the user removes B and adds C, and
    // another program has stored D meanwhile, then the current list A, B, D becomes A, C, D.
    QMap<QString, type::ExternalViewer> merged = ::util::externalViewersFromStored(current);
    bool changed = false;
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (!after.contains(it.key())) {
            merged.remove(it.key());
            changed = true;
        }
    }
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        const auto was = before.constFind(it.key());
        // Only new or altered viewers are inserted, so one the user left alone keeps what another
        // program wrote. If both changed the same viewer, the dialog's version wins.
        if (was == before.constEnd() || !(*was == *it)) {
            merged.insert(it.key(), *it);
            changed = true;
        }
    }
    // Without a difference nothing is written at all.
    if (changed) {
        setting->setValue(::util::externalViewersToStored(merged, current), false);
    }
}

}  // namespace dialog
}  // namespace ui
