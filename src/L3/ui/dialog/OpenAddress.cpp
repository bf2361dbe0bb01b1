/*
 * Hands an address to a replaceable opener or, when none is set, to the desktop, and turns a false
 * result into a log entry and a non-blocking warning box. The opener sits in one function-local
 * static, which setAddressOpener() overwrites and openAddressOrTell() reads on each call.
 */
#include "ui/dialog/OpenAddress.h"

#include <QCoreApplication>
#include <QDesktopServices>

#include "logging/LogManager.h"
#include "ui/PlainText.h"

namespace ui {
namespace dialog {

namespace {

// Returned by reference so that the setter can assign through it; it starts empty, which selects
// QDesktopServices.
std::function<bool(const QUrl&)>& opener() {
    static std::function<bool(const QUrl&)> open;
    return open;
}

}  // namespace

void setAddressOpener(std::function<bool(const QUrl&)> open) {
    opener() = std::move(open);
}

QMessageBox* openAddressOrTell(QWidget* parent, const QUrl& address) {
    const bool opened = opener() ? opener()(address) : QDesktopServices::openUrl(address);
    if (opened) {
        return nullptr;
    }
    const QString text = address.toString();
    VN_LOG_WARNING(QStringLiteral("No web browser could be opened for %1").arg(text));
    auto* box = new QMessageBox(QMessageBox::Warning,
                                QCoreApplication::translate("OpenAddress", "Documentation"),
                                QString(), QMessageBox::Ok, parent);
    // The address comes from the settings.
    ui::setPlainTexts(*box, QCoreApplication::translate(
                                "OpenAddress",
                                "No web browser could be opened for the documentation.\n\n"
                                "Open this address in a browser:\n%1")
                                .arg(text));
    box->setObjectName(QStringLiteral("openAddressBox"));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // open() returns at once, so the box frees itself on closing; the returned pointer must not be
    // used after that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

}  // namespace dialog
}  // namespace ui
