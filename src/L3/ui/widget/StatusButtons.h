#pragma once
// The status filter buttons of the list docks: tool tip, label, icon and
// visibility by the status-button settings.

#include <QColor>
#include <QString>
#include <functional>

namespace ui {
namespace widget {

class LightToolButton;

/// Hides the button when neither status labels nor status icons are shown;
/// else shows it with the capitalised name as tool tip (and as text under
/// the icon when labels are shown), the icon iconPath (or
/// "<type>List/<type>ListStatus<Name>_64x64.png") tinted and sized by
/// UI_STATUS_BUTTON_ICON_SIZE, coloured with the theme's status colour when
/// UI_STATUS_BUTTONS_USE_THEME_HUE is on; and switches its light on.
void configureStatusButton(LightToolButton* button, const QString& type, const QString& name,
                           const QString& iconPath);

/// The theme's colour of a status of a list type (invalid when it has
/// none): the theme manager's status colours unless a source is set.
void setStatusColorSource(std::function<QColor(const QString& type, const QString& status)> source);
QColor statusColor(const QString& type, const QString& status);

}  // namespace widget
}  // namespace ui
