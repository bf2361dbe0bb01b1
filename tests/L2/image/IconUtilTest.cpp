// Theme tinting of the resource icons and the buttons that carry them.
#include <gtest/gtest.h>

#include <QIcon>
#include <QToolButton>

#include "image/IconUtil.h"

namespace {

// Checks the colour arithmetic on single colours and tiny images, then its result on a real
// button. standOut() changes one colour and castColor() a whole image, both in place;
// buildButtonIcon() sets a button's sizes and gives it the tinted icon with an inverted disabled
// state. Small tolerances absorb the rounding of HSL and of translucent pixels.
TEST(IconUtilTest, StandOutSaturatesAndMovesLightnessHalfwayToTheMiddle) {
    struct Case {
        QColor in;
        double hue, lightness, saturation;
    };
    QColor light;
    light.setHslF(0.3, 0.4, 0.8, 0.5);
    QColor grey;
    grey.setHslF(-1, 0, 0.2);
    // Lightness goes halfway to 0.5: (0.8 + 0.5) / 2 = 0.65 and (0.2 + 0.5) / 2 = 0.35.
    const Case cases[] = {
        {light, 0.3, 0.65, 1.0},
        {grey, -1, 0.35, 1.0},  // no hue: stays grey whatever the saturation
    };
    for (const Case& c : cases) {
        QColor color = c.in;
        image::standOut(color);
        EXPECT_NEAR(color.lightnessF(), c.lightness, 0.01);
        EXPECT_NEAR(color.alphaF(), c.in.alphaF(), 0.01);
        if (c.hue >= 0) {
            EXPECT_NEAR(color.hslHueF(), c.hue, 0.01);
            EXPECT_NEAR(color.hslSaturationF(), c.saturation, 0.01);
        } else {
            // Without a hue, equal red, green and blue are the proof that no tint crept in.
            EXPECT_EQ(color.red(), color.green());
            EXPECT_EQ(color.green(), color.blue());
        }
    }
}

TEST(IconUtilTest, CastColorGivesGreysTheNeutralColourAndKeepsTransparency) {
    QImage icon(3, 1, QImage::Format_ARGB32);
    icon.setPixelColor(0, 0, QColor(255, 255, 255, 255));
    icon.setPixelColor(1, 0, QColor(128, 128, 128, 128));
    icon.setPixelColor(2, 0, QColor(0, 0, 0, 0));
    // White has no hue, so visible grey pixels take the last argument, 200, 60, 60, whatever their
    // own brightness, and alpha 128 stays 128.
    image::castColor(icon, Qt::white, QColor(200, 60, 60));
    EXPECT_EQ(icon.pixelColor(0, 0), QColor(200, 60, 60, 255));
    const QColor half = icon.pixelColor(1, 0);
    EXPECT_EQ(half.alpha(), 128);
    EXPECT_NEAR(half.red(), 200, 2);
    EXPECT_NEAR(half.green(), 60, 2);
    EXPECT_EQ(icon.pixelColor(2, 0).alpha(), 0);

    // A coloured tint makes the grey pixels coloured and fully saturated.
    QImage tinted(1, 1, QImage::Format_ARGB32);
    tinted.setPixelColor(0, 0, QColor(200, 200, 200));
    image::castColor(tinted, QColor(255, 0, 0), Qt::white);
    const QColor red = tinted.pixelColor(0, 0);
    EXPECT_GT(red.red(), 200);
    // At full saturation and a lightness of at most one half, HSL puts the lowest channel at 0, so
    // a pure red hue leaves no green.
    EXPECT_EQ(red.green(), 0);
    EXPECT_NEAR(red.hslSaturationF(), 1.0, 0.01);
}

TEST(IconUtilTest, ButtonIconsAreTintedSizedAndInvertedWhenDisabled) {
    QToolButton button;
    image::buildButtonIcon(&button, QStringLiteral("media_play.png"), QColor(180, 180, 180), 24);
    EXPECT_EQ(button.size(), QSize(24, 24));
    EXPECT_EQ(button.minimumSize(), QSize(24, 24));
    EXPECT_EQ(button.maximumSize(), QSize(24, 24));
    EXPECT_EQ(button.iconSize(), QSize(16, 16));
    ASSERT_FALSE(button.icon().isNull());

    const QImage source(QStringLiteral(":/resources/icons/media_play.png"));
    ASSERT_FALSE(source.isNull());
    // Asked for at the source's own size, so that no scaling mixes pixels and both states compare
    // one to one.
    const QImage normal = button.icon().pixmap(source.size(), QIcon::Normal).toImage();
    const QImage disabled = button.icon().pixmap(source.size(), QIcon::Disabled).toImage();
    ASSERT_EQ(normal.size(), source.size());
    int opaque = 0;
    for (int y = 0; y < normal.height(); ++y) {
        for (int x = 0; x < normal.width(); ++x) {
            const QColor n = normal.pixelColor(x, y);
            const QColor d = disabled.pixelColor(x, y);
            // Colours are compared on opaque pixels only, where alpha causes no rounding; 180 must
            // become 255 - 180 = 75 when disabled.
            if (n.alpha() == 255) {
                ++opaque;
                EXPECT_EQ(n.rgb(), QColor(180, 180, 180).rgb());  // grey theme: the neutral colour
                EXPECT_EQ(d.red(), 255 - n.red());
                EXPECT_EQ(d.green(), 255 - n.green());
                EXPECT_EQ(d.blue(), 255 - n.blue());
            }
            EXPECT_EQ(n.alpha(), d.alpha());
        }
    }
    EXPECT_GT(opaque, 20) << "the icon has no drawn pixels";

    // A name that names no icon: empty icon, sizes all the same.
    QToolButton none;
    // Button and icon size are given separately here; the call above passed only 24 and got a 16 x
    // 16 icon.
    image::buildButtonIcon(&none, QStringLiteral("no-such-icon.png"), QSize(30, 20), QSize(12, 10),
                           Qt::white, Qt::white);
    EXPECT_TRUE(none.icon().isNull());
    EXPECT_EQ(none.size(), QSize(30, 20));
    EXPECT_EQ(none.iconSize(), QSize(12, 10));
}

}  // namespace
