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
/// the icon when labels are shown). Every button is sized by the word
/// "Complete" in the main window's font and UI_STATUS_BUTTON_ICON_SIZE (a
/// negative size counts as 0). With icons it shows the light and the icon
/// iconPath (or "<type>List/<type>ListStatus<Name>_64x64.png") in the text
/// colour, or in the theme's status colour when
/// UI_STATUS_BUTTONS_USE_THEME_HUE is on (the text colour stays the neutral
/// one); without icons the label alone, with no icon and no light.
void configureStatusButton(LightToolButton* button, const QString& type, const QString& name,
                           const QString& iconPath);

/// The theme's colour of a status of a list type (invalid when it has
/// none): the theme manager's status colours unless a source is set.
void setStatusColorSource(std::function<QColor(const QString& type, const QString& status)> source);
QColor statusColor(const QString& type, const QString& status);

}  // namespace widget
}  // namespace ui
