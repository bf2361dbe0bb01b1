#pragma once
// Tells the user that a settings file did not read whole: where its bytes
// were kept and what was kept of its settings. Shown by the main window as
// it first appears; it does not block the window.

#include <QList>
#include <QMessageBox>
#include <QWidget>

#include "config/SettingsFileRecovery.h"

namespace ui {
namespace dialog {

/// Opens a warning box over `parent` (window-modal, deleted when closed)
/// with one paragraph per damaged file; null when the list is empty.
QMessageBox* showSettingsFileDamage(QWidget* parent,
                                    const QList<config::SettingsFileDamage>& damage);

}  // namespace dialog
}  // namespace ui
