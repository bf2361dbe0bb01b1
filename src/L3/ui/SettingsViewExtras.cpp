// The Preferences dialog's extra rows: on the UI page the reset of the
// stored "do not ask again" choices and the mini job view's system-wide
// shortcut; on the Customization page the external viewers.

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QSettings>
#include <QToolButton>

#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/IConfig.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "platform/GlobalShortcut.h"
#include "plugin/PluginManager.h"
#include "ui/SettingsView.h"
#include "ui/dialog/ConfigureExternalViewersDialog.h"
#include "ui/widget/basics/ShortcutRecorderWidget.h"

namespace ui {

// Adds one or two rows to the page. `row` is the next free grid row on entry and on return, so it
// goes up once for each row added: from 5 to 7 with the shortcut row, from 5 to 6 when the
// catalogue lacks that setting.
void SettingsView::buildUITabExtras(QWidget* page, QGridLayout* grid, int& row) {
    auto* reset = new QToolButton(page);
    reset->setObjectName(QStringLiteral("resetShowDialogButton"));
    reset->setText(tr("Reset 'show dialog' settings"));
    grid->addWidget(reset, row, 0);
    ++row;
    connect(reset, &QToolButton::clicked, this, [this] {
        const std::shared_ptr<QSettings> store = config::InternalConfigManager::settings(false);
        const QString prefix = QStringLiteral("showDialog/");
        // Keys outside the prefix are left alone: "showDialog/quit" would become true,
        // "window/size" would not. allKeys() returns a list of its own, so writing to the store
        // inside the loop does not disturb the iteration.
        for (const QString& key : store->allKeys()) {
            if (key.startsWith(prefix, Qt::CaseSensitive)) {
                store->setValue(key, true);
            }
        }
        // The values are written out before the box tells the user that the reset is done.
        store->sync();
        QMessageBox::information(this, tr("Show dialog settings reset"),
                                 tr("The Vorn! UI will now display all dialogs"), QMessageBox::Ok);
    });

    const type::ConfigDetail& shortcutDetail = config::constants::configUIMiniUIShortcut;
    if (!config::ConfigManager::contains(shortcutDetail)) {
        return;
    }
    auto* line = new QHBoxLayout();
    auto* label = new QLabel(tr("Mini Job View shortcut"), page);
    auto* recorder = new widget::ShortcutRecorderWidget(
        2, config::ConfigManager::config(shortcutDetail)->value().toString(), page);
    recorder->setObjectName(QStringLiteral("miniJobViewShortcut"));
    line->addWidget(label);
    line->addWidget(recorder);
    grid->addLayout(line, row, 0);
    ++row;
    connect(recorder, &widget::ShortcutRecorderWidget::shortcutSet, this,
            [](const QString& shortcut) {
                // The lambda captures nothing, so the setting is looked up and checked again each
                // time a shortcut is recorded.
                const type::ConfigDetail& detail = config::constants::configUIMiniUIShortcut;
                if (!config::ConfigManager::contains(detail)) {
                    return;
                }
                QMainWindow* window = plugin::PluginManager::me()->mainWindow();
                // The old shortcut is released before the new one is stored and registered. An
                // empty recording therefore leaves the window without a global shortcut, and the
                // empty text is still saved.
                platform::unregisterGlobalKeyboardShortcut(window);
                config::ConfigManager::config(detail)->setValue(shortcut, false);
                if (!shortcut.isEmpty()) {
                    platform::registerGlobalKeyboardShortcut(shortcut, window);
                }
            });
}

// Takes one grid row and moves `row` past it. The button edits the viewers in a dialog of their
// own, with this dialog as its parent.
void SettingsView::buildCustomizationTabExtras(QWidget* page, QGridLayout* grid, int& row) {
    auto* viewers = new QToolButton(page);
    viewers->setObjectName(QStringLiteral("configureExternalViewersButton"));
    viewers->setText(tr("Configure external viewers"));
    grid->addWidget(viewers, row, 0);
    ++row;
    connect(viewers, &QToolButton::clicked, this,
            [this] { dialog::editExternalViewersSetting(this); });
}

}  // namespace ui
