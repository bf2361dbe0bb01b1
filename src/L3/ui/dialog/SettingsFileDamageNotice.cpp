/*
 * Joins the messages of all damaged settings files into one warning box, with a blank line between
 * them.
 */
#include "ui/dialog/SettingsFileDamageNotice.h"

#include <QCoreApplication>
#include <QStringList>

#include "ui/PlainText.h"

namespace ui {
namespace dialog {

QMessageBox* showSettingsFileDamage(QWidget* parent,
                                    const QList<config::SettingsFileDamage>& damage) {
    if (damage.isEmpty()) {
        return nullptr;
    }
    QStringList paragraphs;
    for (const config::SettingsFileDamage& one : damage) {
        paragraphs << one.message();
    }
    auto* box = new QMessageBox(
        QMessageBox::Warning,
        QCoreApplication::translate("SettingsFileDamageNotice", "Settings file damaged"), QString(),
        QMessageBox::Ok, parent);
    // The messages name the file and quote what it holds.
    ui::setPlainTexts(*box, paragraphs.join(QStringLiteral("\n\n")));
    box->setObjectName(QStringLiteral("settingsFileDamageBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns without waiting for an answer, so the box lives on after this function. It
    // deletes itself on closing, and a caller must not use the returned pointer after that.
    box->open();
    return box;
}

}  // namespace dialog
}  // namespace ui
