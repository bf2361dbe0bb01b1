#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

class QToolButton;

namespace image {

/// Moves a colour towards full saturation and halfway towards mid
/// lightness, so that it stands out on light and dark themes alike; hue and
/// alpha stay.
void standOut(QColor& color);

/// Tints an icon in place: every channel is multiplied by the tint's
/// (0..255 as 0..1). Pixels that come out coloured (or fully transparent)
/// are made to stand out; visible grey pixels take the neutral colour and
/// keep their own alpha.
void castColor(QImage& image, const QColor& tint, const QColor& neutral);

/// Gives a tool button the icon ":/resources/icons/<iconName>" tinted with
/// castColor(), a colour-inverted copy for the disabled state, the icon
/// size and the fixed button size. A name that names no resource leaves an
/// empty icon; the sizes are set all the same.
void buildButtonIcon(QToolButton* button, const QString& iconName, const QSize& buttonSize,
                     const QSize& iconSize, const QColor& tint, const QColor& neutral);

/// As above, square: a button of size x size with an icon of
/// (size - 8) x (size - 8), the colour as both tint and neutral colour.
void buildButtonIcon(QToolButton* button, const QString& iconName, const QColor& color, int size);

}  // namespace image
