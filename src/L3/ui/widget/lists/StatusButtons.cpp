#include "ui/widget/lists/StatusButtons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QMainWindow>
#include <optional>

#include "bridge/WindowRegistry.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "config/WidgetSizes.h"
#include "image/IconUtil.h"
#include "ui/PlainText.h"
#include "ui/ThemeManager.h"
#include "ui/widget/lists/DockIcons.h"
#include "ui/widget/lists/LightToolButton.h"

namespace ui {
namespace widget {

namespace {
std::function<QColor(const QString&, const QString&)>& colorSource() {
    static std::function<QColor(const QString&, const QString&)> source;
    return source;
}

// The icon edge when the catalogue holds no icon-size setting.
constexpr int kIconSizeWithoutSetting = 26;

// A display setting the catalogue does not hold counts as off; asking the
// catalogue for it would register it as a local setting with its default.
QVariant setting(const type::ConfigDetail& detail) {
    if (!config::ConfigManager::contains(detail)) {
        return QVariant();
    }
    return config::ConfigManager::config(detail)->value();
}

// The colour the list's status map holds for the status, whatever it is
// (transparent included); none when the map has no such key.
std::optional<QColor> mappedStatusColor(const QString& type, const QString& status) {
    if (colorSource()) {
        const QColor colour = colorSource()(type, status);
        return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
    }
    const QMap<QString, QColor>& colors = type == config::constants::modelListJob
                                              ? ThemeManager::jobStatusColorMap()
                                              : ThemeManager::workerStatusColorMap();
    const auto found = colors.constFind(status);
    return found == colors.cend() ? std::nullopt : std::optional<QColor>(*found);
}
}  // namespace

void setStatusColorSource(std::function<QColor(const QString&, const QString&)> source) {
    colorSource() = std::move(source);
}

QColor statusColor(const QString& type, const QString& status) {
    if (colorSource()) {
        return colorSource()(type, status);
    }
    const QMap<QString, QColor>& colors = type == QLatin1String("job")
                                              ? ThemeManager::jobStatusColorMap()
                                              : ThemeManager::workerStatusColorMap();
    return colors.value(status, QColor());
}

void configureStatusButton(LightToolButton* button, const QString& type, const QString& name,
                           const QString& iconPath) {
    if (button == nullptr) {
        return;
    }
    const bool labels = setting(config::constants::configUIStatusButtonShowLabels).toBool();
    const bool icons = setting(config::constants::configUIStatusButtonShowIcons).toBool();
    if (!labels && !icons) {
        button->hide();
        return;
    }
    const QString capitalised = name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1);
    button->setToolTip(ui::asWritten(capitalised));
    if (labels) {
        button->setText(capitalised);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    } else {
        button->setText(QString());
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    const QString icon =
        !iconPath.isEmpty()
            ? iconPath
            : QStringLiteral("%1List/%1ListStatus%2_64x64.png").arg(type, capitalised);
    const int size =
        config::ConfigManager::contains(config::constants::configUIStatusButtonIconSize)
            ? config::statusButtonIconSize(setting(config::constants::configUIStatusButtonIconSize))
            : kIconSizeWithoutSetting;
    // Every button is sized by the word "Complete" in the main window's
    // font, whatever its own label, so that a row of them lines up.
    const QMainWindow* window = bridge::mainWindow();
    const QFontMetrics metrics(window != nullptr ? window->font() : QApplication::font());
    const QRect word = metrics.boundingRect(QStringLiteral("Complete"));
    const QSize buttonSize = labels ? QSize(qMax(size, word.width()) + 6, size + word.height() + 10)
                                    : QSize(size + 6, size + 6);
    const QColor text = support::dockTintColor();
    if (icons) {
        button->setShowLight(true);
        QColor tint = text;
        if (setting(config::constants::configUIStatusButtonsUseThemeHue).toBool()) {
            if (const std::optional<QColor> hue = mappedStatusColor(type, name)) {
                tint = *hue;
            }
        }
        image::buildButtonIcon(button, icon, buttonSize, QSize(size, size), tint, text);
    } else {
        // The label alone: no icon, no light; the width stays that of the
        // row, the height follows the layout.
        button->setIcon(QIcon());
        button->setMinimumHeight(0);
        button->setMaximumHeight(QWIDGETSIZE_MAX);
        button->setFixedWidth(buttonSize.width());
        button->setShowLight(false);
    }
    button->show();
}

}  // namespace widget
}  // namespace ui
