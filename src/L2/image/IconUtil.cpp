/*
 * Recolours icons pixel by pixel and puts them on tool buttons. buildButtonIcon() loads the
 * resource, castColor() tints it and passes coloured pixels to standOut(), and the disabled
 * picture is derived from the tinted result.
 */
#include "image/IconUtil.h"

#include <QIcon>
#include <QPixmap>
#include <QToolButton>

#include "image/ImageResources.h"

namespace image {

void standOut(QColor& color) {
    qreal h = 0, s = 0, l = 0, a = 0;
    color.getHslF(&h, &s, &l, &a);
    // Lightness keeps half its distance from 0.5: 0.2 becomes 0.35 and 0.9 becomes 0.7.
    color.setHslF(h, 1.0, (l - 0.5) * 0.5 + 0.5, a);
}

void castColor(QImage& image, const QColor& tint, const QColor& neutral) {
    const float fr = float(tint.red()) / 255.0f;
    const float fg = float(tint.green()) / 255.0f;
    const float fb = float(tint.blue()) / 255.0f;
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
        image.format() == QImage::Format_MonoLSB) {
        // Palette formats cannot hold the tinted colours pixel by pixel.
        image = image.convertToFormat(QImage::Format_ARGB32);
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QColor px = image.pixelColor(x, y);
            // Adding 0.5 before the cut to int rounds to nearest: a channel of 60 under a tint of
            // 100 gives 23.53, stored as 24.
            px.setRed(int(float(px.red()) * fr + 0.5f));
            px.setGreen(int(float(px.green()) * fg + 0.5f));
            px.setBlue(int(float(px.blue()) * fb + 0.5f));
            // Judged after tinting: under a coloured tint a white pixel takes that colour and
            // stands out, while an opaque black one stays black and becomes neutral.
            if (px.hslSaturation() != 0 || px.alpha() <= 0) {
                standOut(px);
            } else {
                px.setRgb(neutral.red(), neutral.green(), neutral.blue(), px.alpha());
            }
            image.setPixelColor(x, y, px);
        }
    }
}

void buildButtonIcon(QToolButton* button, const QString& iconName, const QSize& buttonSize,
                     const QSize& iconSize, const QColor& tint, const QColor& neutral) {
    initResources();
    QImage image(QStringLiteral(":/resources/icons/%1").arg(iconName));
    QIcon icon;
    if (!image.isNull()) {
        castColor(image, tint, neutral);
        icon = QIcon(QPixmap::fromImage(image));
        QImage disabled = image.copy();
        // InvertRgb leaves alpha alone, so the disabled icon keeps its shape.
        disabled.invertPixels(QImage::InvertRgb);
        icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled, QIcon::Off);
    }
    button->setIcon(icon);
    button->setIconSize(iconSize);
    button->setFixedSize(buttonSize);
}

void buildButtonIcon(QToolButton* button, const QString& iconName, const QColor& color, int size) {
    buildButtonIcon(button, iconName, QSize(size, size), QSize(size - 8, size - 8), color, color);
}

}  // namespace image
