#include "ui/dialog/RemoveLayoutDialog.h"

#include "L5/lib/PreferenceManager.h"
#include "ui/dialog/AskPermission.h"
#include "ui_RemoveLayoutDialog.h"
#include "util/SystemUtil.h"

namespace ui {
namespace dialog {

RemoveLayoutDialog::RemoveLayoutDialog(QWidget* parent)
    : QDialog(parent), ui_(new Ui::RemoveLayoutDialog) {
    ui_->setupUi(this);
    for (const Layout& layout : PreferenceManager::layoutsForUser(::util::username())) {
        ui_->layoutList->addItem(layout.name);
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
    const QString suffix = names.size() > 1 ? QStringLiteral("s") : QString();
    askPermissionAndRun(
        QObject::tr("Remove layout%1?").arg(suffix),
        QObject::tr("Removing layout%1 %2").arg(suffix, names.join(QStringLiteral(", "))),
        QObject::tr("Are you sure?"), QStringLiteral("showDialog/VORNUI_REMOVE_LAYOUTS"),
        [names, afterRemoval] {
            for (const QString& name : names) {
                PreferenceManager::removeLayout(::util::username(), name);
            }
            if (afterRemoval) {
                afterRemoval();
            }
        });
}

}  // namespace dialog
}  // namespace ui
