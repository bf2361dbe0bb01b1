/*
 * Lists the user's layout names in a dialog and runs the removal flow around it. The constructor
 * fills the list from one of two sources, depending on whether centralized preferences are
 * supported. removeLayoutsAfterAsking() takes the selected names out as plain strings, asks for
 * confirmation and removes the layouts one by one in a callback. Failures are collected on the
 * way, so one layout that cannot be removed does not keep the others from being tried.
 */
#include "ui/dialog/RemoveLayoutDialog.h"

#include "L5/lib/PreferenceManager.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "ui/LayoutManager.h"
#include "ui/PlainText.h"
#include "ui/dialog/AskPermission.h"
#include "ui_RemoveLayoutDialog.h"
#include "util/SystemUtil.h"

namespace ui {
namespace dialog {

RemoveLayoutDialog::RemoveLayoutDialog(QWidget* parent)
    : QDialog(parent), ui_(new Ui::RemoveLayoutDialog) {
    ui_->setupUi(this);
    if (config::InternalConfigManager::supportsCentralizedPreferences()) {
        for (const Layout& layout : PreferenceManager::layoutsForUser(::util::username())) {
            ui_->layoutList->addItem(layout.name);
        }
        return;
    }
    // Without the central store the user's layouts are the desktop folder's:
    // listed from the store, the dialog was empty while the Layouts menu
    // showed them, and none of them could ever be removed.
    for (const QString& name :
         LayoutManager::layoutNames(config::constants::uiLayoutContextNameUser)) {
        ui_->layoutList->addItem(name);
    }
}

RemoveLayoutDialog::~RemoveLayoutDialog() {
    delete ui_;
}

QStringList RemoveLayoutDialog::selectedLayouts() const {
    QStringList names;
    for (const QListWidgetItem* item : ui_->layoutList->selectedItems()) {
        names << item->text();
    }
    return names;
}

void removeLayoutsAfterAsking(const std::function<void()>& afterRemoval) {
    RemoveLayoutDialog dialog;
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QStringList names = dialog.selectedLayouts();
    // One name gives "Remove layout?", two or more give "Remove layouts?".
    const QString suffix = names.size() > 1 ? QStringLiteral("s") : QString();
    // The callback captures the names and afterRemoval by value, so it needs neither the local
    // dialog nor the caller's reference.
    askPermissionAndRun(
        QObject::tr("Remove layout%1?").arg(suffix),
        QObject::tr("Removing layout%1 %2").arg(suffix, names.join(QStringLiteral(", "))),
        QObject::tr("Are you sure?"), QStringLiteral("showDialog/VORNUI_REMOVE_LAYOUTS"),
        [names, afterRemoval] {
            QStringList problems;
            for (const QString& name : names) {
                const QString problem = LayoutManager::removeUserLayout(name);
                if (!problem.isEmpty()) {
                    problems << problem;
                }
            }
            // Runs even if some removals failed, since others may have succeeded, and comes before
            // the warning about the failures.
            if (afterRemoval) {
                afterRemoval();
            }
            if (!problems.isEmpty()) {
                showPlainMessage(nullptr, QMessageBox::Warning, QObject::tr("Layouts not removed"),
                                 QObject::tr("These layout files could not be removed:\n%1")
                                     .arg(problems.join(QLatin1Char('\n'))));
            }
        });
}

}  // namespace dialog
}  // namespace ui
