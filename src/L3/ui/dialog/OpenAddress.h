#pragma once
// Opens an address (the user guides of the Help menu) with the desktop's
// handler. When none can be opened (no browser, no desktop) the user is told
// so, with the address to copy into a browser, instead of nothing at all.

#include <QMessageBox>
#include <QUrl>
#include <QWidget>
#include <functional>

namespace ui {
namespace dialog {

/// Opens the address; when that fails, opens (without blocking) a warning
/// over `parent` with the address, selectable, and returns it (deleted when
/// closed). Null when the address opened.
QMessageBox* openAddressOrTell(QWidget* parent, const QUrl& address);

/// Replaces what opens an address (QDesktopServices::openUrl when empty);
/// tests use this so that no browser is started.
void setAddressOpener(std::function<bool(const QUrl&)> opener);

}  // namespace dialog
}  // namespace ui
