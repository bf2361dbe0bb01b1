#pragma once
// The settings that size widgets, held to what a screen can show: a stored
// or overridden value far out of range (2147483647, say) would overflow the
// sizes built from it and leave a button with no size at all, or a font no
// one can read.
#include <QVariant>

namespace config {

/// The smallest status-button icon edge in pixels that still shows a
/// button one can hit.
constexpr int kMinStatusButtonIconSize = 8;
/// The largest status-button icon edge in pixels: four times the icons'
/// own 64 pixels.
constexpr int kMaxStatusButtonIconSize = 256;
/// The shortest pause between two log refreshes in minutes (6 s): each
/// refresh reads both logs of the shown job again.
constexpr double kMinLogRefreshMinutes = 0.1;
/// The longest pause between two log refreshes in minutes (a day), well
/// inside an int of milliseconds.
constexpr double kMaxLogRefreshMinutes = 1440.0;
/// The largest font size in points.
constexpr int kMaxFontPointSize = 72;

/// UI_STATUS_BUTTON_ICON_SIZE as an edge in pixels, 0 to
/// kMaxStatusButtonIconSize (a negative value counts as 0, a value that is
/// no number as 0 too).
int statusButtonIconSize(const QVariant& value);
/// UI_FONT_SIZE in points, 1 to kMaxFontPointSize; 0 when the value is not
/// a positive number (the font keeps its own size then).
int fontPointSize(const QVariant& value);

}  // namespace config
