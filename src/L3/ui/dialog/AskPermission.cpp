#include "ui/dialog/AskPermission.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QSettings>
#include <memory>

#include "config/InternalConfigManager.h"
#include "ui/PlainText.h"

namespace ui {
namespace dialog {

void askPermissionAndRun(const QString& title, const QString& text, const QString& informativeText,
                         const QString& key, const std::function<void()>& action) {
    std::shared_ptr<QSettings> settings = config::InternalConfigManager::settings(false);
    if (settings->contains(key) && !settings->value(key).toBool()) {
        action();
        return;
    }
    auto* check = new QCheckBox(QObject::tr("Don't show this message again (assume yes)"));
    check->setChecked(false);
    QMessageBox box;
    box.setWindowTitle(title);
    // The questions name the farm's jobs and workers. Naming 2,000 workers
    // made the box taller than the screen, its buttons below the screen's
    // edge: a long question shows its beginning, the whole of it under the
    // box's details.
    constexpr int kShownCharacters = 600;
    if (text.size() > kShownCharacters) {
        int cut = text.lastIndexOf(QLatin1Char(' '), kShownCharacters);
        cut = cut < kShownCharacters / 2 ? kShownCharacters : cut;
        ui::setPlainTexts(box,
                          text.left(cut) + QStringLiteral(" ... (all of it under Show Details)"),
                          informativeText, text);
    } else {
        ui::setPlainTexts(box, text, informativeText);
    }
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setIcon(QMessageBox::Question);
    box.setCheckBox(check);
    QObject::connect(check, &QCheckBox::stateChanged, check, [settings, key](int state) {
        settings->setValue(key, state != Qt::Checked);
        settings->sync();
    });
    const int answer = box.exec();
    // The box owns the check box it shows; take it back so it goes now.
    box.setCheckBox(nullptr);
    delete check;
    if (answer == QMessageBox::Yes) {
        action();
    }
}

}  // namespace dialog
}  // namespace ui
