/*
 * Sets up a status button from the configuration: whether it shows, its text, its icon, its size
 * and its tint. configureStatusButton() reads the settings on each call and asks statusColor() for
 * the hue, which comes from a replaceable source or else from the theme manager. The source is
 * shared by all buttons, and setting it does not recolour buttons already configured.
 */
#include "ui/widget/StatusButtons.h"

#include "config/ConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "image/IconUtil.h"
#include "ui/ThemeManager.h"
#include "ui/widget/DockIcons.h"
#include "ui/widget/LightToolButton.h"

namespace ui {
namespace widget {

namespace {
// Starts empty, which statusColor() reads as "use the theme manager". Passing an empty function to
// setStatusColorSource() returns to that state.
std::function<QColor(const QString&, const QString&)>& colorSource() {
    static std::function<QColor(const QString&, const QString&)> source;
    return source;
}

QVariant setting(const type::ConfigDetail& detail) {
    return config::ConfigManager::config(detail)->value();
}
}  // namespace

void setStatusColorSource(std::function<QColor(const QString&, const QString&)> source) {
    colorSource() = std::move(source);
}

QColor statusColor(const QString& type, const QString& status) {
    // A source that is set decides alone: even an invalid colour from it is returned without a
    // look at the theme maps.
    if (colorSource()) {
        return colorSource()(type, status);
    }
    // Every type other than "job" gets the worker colours.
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
    // Only the first letter changes: "waiting" becomes "Waiting".
    const QString capitalised = name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1);
    button->setToolTip(capitalised);
    if (labels) {
        button->setText(capitalised);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    } else {
        button->setText(QString());
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // For type "job" and name "waiting" this gives "jobList/jobListStatusWaiting_64x64.png". Both
    // arguments go into one arg() call, so a percent sign in the type is not taken for a
    // placeholder.
    const QString icon =
        !iconPath.isEmpty()
            ? iconPath
            : QStringLiteral("%1List/%1ListStatus%2_64x64.png").arg(type, capitalised);
    const int size = setting(config::constants::configUIStatusButtonIconSize).toInt();
    QColor tint = support::dockTintColor();
    if (setting(config::constants::configUIStatusButtonsUseThemeHue).toBool()) {
        const QColor hue = statusColor(type, name);
        // A status without a colour keeps the dock tint.
        if (hue.isValid()) {
            tint = hue;
        }
    }
    // Room for the icon, and below it for the label when labels show.
    const QSize buttonSize =
        labels ? QSize(qMax(size + 8, button->fontMetrics().horizontalAdvance(capitalised) + 8),
                       size + 8 + button->fontMetrics().height())
               : QSize(size + 8, size + 8);
    // With an icon size of 24, a label 50 pixels wide and a font 15 high, the button is max(32,
    // 58) = 58 wide and 24 + 8 + 15 = 47 high; without labels it is 32 by 32.
    image::buildButtonIcon(button, icon, buttonSize, QSize(size, size), tint, tint);
    button->setShowLight(true);
    button->show();
}

}  // namespace widget
}  // namespace ui
