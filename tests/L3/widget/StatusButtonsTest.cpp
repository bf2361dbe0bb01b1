// The status filter buttons: what each combination of the display settings
// shows, how big every button is, and the colours of its icon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QMainWindow>
#include <QSet>
#include <QVBoxLayout>

#include "BuildPaths.h"
#include "OnscreenProgram.h"
#include "QtPrinters.h"
#include "ScreenshotFolder.h"
#include "config/ConfigManager.h"
#include "config/MemoryConfig.h"
#include "config/SettingsCatalogue.h"
#include "image/IconUtil.h"
#include "plugin/PluginManager.h"
#include "ui/ThemeManager.h"
#include "ui/widget/lists/LightToolButton.h"
#include "ui/widget/lists/StatusButtons.h"
#include "util/Memory.h"

// The program's resource bundle (icons); Q_INIT_RESOURCE must be used
// outside any namespace.
static void registerProgramResources() {
    // Qt needs this call when the resources are linked in from a static library. SetUp repeats it
    // for each test, which does no harm.
    Q_INIT_RESOURCE(resources);
}

namespace {

namespace k = config::constants;

// Prepares the global state that configureStatusButton reads: the four display settings, the main
// window whose font and palette are used, and the function that supplies status colours. The tests
// change settings through set(), configure a fresh button and examine it. The colour source and
// the window are global, so TearDown has to take them back before the next test.
class StatusButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerProgramResources();
        for (const type::ConfigDetail* d :
             {&k::configUIStatusButtonShowLabels, &k::configUIStatusButtonShowIcons,
              &k::configUIStatusButtonIconSize, &k::configUIStatusButtonsUseThemeHue}) {
            // Registers the setting in the catalogue, where the code under test and set() both
            // look it up.
            config::ConfigManager::addConfig(::util::newPtr<config::pack::MemoryConfig>(*d));
        }
        QFont font = QApplication::font();
        // Seven points larger than the application's font, so a width measured with the wrong font
        // does not match the expected one.
        font.setPointSize(font.pointSize() + 7);  // not the application's: the window's counts
        window_.setFont(font);
        plugin::PluginManager::me()->setMainWindow(&window_);
        // Gives three kinds of answer: red for a failed job, a valid but fully transparent colour
        // for a pending one, and an invalid QColor for the rest, which means that no colour is
        // known.
        ui::widget::setStatusColorSource([](const QString& type, const QString& status) {
            // The theme manager starts with every status transparent; a
            // status the map lacks has no colour.
            if (type == "job" && status == "pending") {
                // Not the same as QColor(): this one is valid with an alpha of 0, so it must be
                // used as a tint and not be mistaken for a missing colour.
                return QColor(Qt::transparent);
            }
            return type == "job" && status == "failed" ? QColor(255, 0, 0) : QColor();
        });
    }
    void TearDown() override {
        // An empty function removes the source, so the lambda does not stay installed for later
        // tests.
        ui::widget::setStatusColorSource({});
        // Runs while window_ still exists, because members are destroyed after TearDown, so the
        // manager is not left with a pointer to a dead window.
        plugin::PluginManager::reset();  // forgets the window
    }
    // The tests register a setting before they change it here.
    void set(const type::ConfigDetail& d, const QVariant& v) {
        config::ConfigManager::config(d)->setValue(v);
    }
    // Renders the icon at the button's own icon size, so the icons of two buttons can be compared
    // pixel by pixel.
    QImage iconImage(const ui::widget::LightToolButton& b) {
        return b.icon().pixmap(b.iconSize()).toImage();
    }
    // Its font decides the size of the buttons and its WindowText colour the neutral tint of their
    // icons.
    QMainWindow window_;
};

// A display setting the catalogue does not hold counts as off, a missing
// icon size as 26; none of them is registered by being asked for.
TEST_F(StatusButtonsTest, ASettingTheCatalogueDoesNotHoldCountsAsOff) {
    // Measured with the window's font, the one the buttons are expected to use.
    const QFontMetrics metrics(window_.font());
    const QRect word = metrics.boundingRect(QStringLiteral("Complete"));
    const type::ConfigDetail* all[] = {
        &k::configUIStatusButtonShowLabels, &k::configUIStatusButtonShowIcons,
        &k::configUIStatusButtonIconSize, &k::configUIStatusButtonsUseThemeHue};
    struct Case {
        const char* name;
        // Decides both whether the setting is registered for this case and whether contains() must
        // find it afterwards.
        bool labels;  // registered and on
        bool icons;   // registered and on
        bool visible;
        QString text;
        bool icon;
        // The full width, compared with both the minimum and the maximum, since the buttons are
        // fixed in width.
        int width;
    };
    // With no icon size registered, 26 is used and 6 pixels are added as a margin, so icons alone
    // give 32. With labels the wider of 26 and the word "Complete" counts, plus the same 6.
    const Case cases[] = {
        {"nothing registered", false, false, false, "", false, 0},
        {"icons alone", false, true, true, "", true, 26 + 6},
        {"labels alone", true, false, true, "Blocked", false, qMax(26, word.width()) + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what SetUp or the previous case registered, so that each case starts from an
        // empty catalogue.
        config::ConfigManager::resetForTesting();
        if (c.labels) {
            config::ConfigManager::addConfig(
                ::util::newPtr<config::pack::MemoryConfig>(k::configUIStatusButtonShowLabels));
            set(k::configUIStatusButtonShowLabels, true);
        }
        if (c.icons) {
            config::ConfigManager::addConfig(
                ::util::newPtr<config::pack::MemoryConfig>(k::configUIStatusButtonShowIcons));
            set(k::configUIStatusButtonShowIcons, true);
        }
        ui::widget::LightToolButton button;
        // Shown beforehand, so in the first case the hidden state can only come from
        // configureStatusButton.
        button.show();
        ui::widget::configureStatusButton(&button, "job", "blocked", QString());
        EXPECT_EQ(button.isVisible(), c.visible);
        // A hidden button is not checked for text, icon or size.
        if (c.visible) {
            EXPECT_EQ(button.text(), c.text);
            EXPECT_EQ(!button.icon().isNull(), c.icon);
            EXPECT_EQ(button.minimumWidth(), c.width);
            EXPECT_EQ(button.maximumWidth(), c.width);
        }
        // Reading a setting must not register it: the catalogue holds exactly what this case put
        // in, and neither the icon size nor the hue setting.
        EXPECT_EQ(config::ConfigManager::contains(k::configUIStatusButtonShowLabels), c.labels);
        EXPECT_EQ(config::ConfigManager::contains(k::configUIStatusButtonShowIcons), c.icons);
        EXPECT_FALSE(config::ConfigManager::contains(k::configUIStatusButtonIconSize));
        EXPECT_FALSE(config::ConfigManager::contains(k::configUIStatusButtonsUseThemeHue));
    }
    // Puts the four settings back as SetUp registered them, after the loop has emptied the
    // catalogue.
    config::ConfigManager::resetForTesting();
    for (const type::ConfigDetail* d : all) {
        config::ConfigManager::addConfig(::util::newPtr<config::pack::MemoryConfig>(*d));
    }
}

// Goes through the combinations of labels, icons and icon size. Settings are changed in place,
// since here all four are registered.
TEST_F(StatusButtonsTest, LabelsIconsAndSizesFollowTheSettings) {
    const QFontMetrics metrics(window_.font());
    // Its width and height set the size of a labelled button, whatever word that button shows.
    const QRect word = metrics.boundingRect(QStringLiteral("Complete"));
    struct Case {
        bool labels;
        bool icons;
        int size;
        bool visible;
        QString text;
        bool icon;
        bool light;
        int width;
        int height;  // 0: not fixed
    };
    const int s = 26;
    // Icons alone give a square of the icon size plus 6. With a label the width is the larger of
    // icon and word plus 6, and the height is icon plus word plus 10. The sizes 257 and 2147483647
    // both come down to 256, which gives 262.
    const QVector<Case> cases{
        {false, false, s, false, "", false, false, 0, 0},
        {false, true, s, true, "", true, true, s + 6, s + 6},
        {true, true, s, true, "Blocked", true, true, qMax(s, word.width()) + 6,
         s + word.height() + 10},
        // Labels alone: the label stays, no icon, no light; the height is free.
        {true, false, s, true, "Blocked", false, false, qMax(s, word.width()) + 6, 0},
        // A negative icon size counts as 0.
        {false, true, -40, true, "", true, true, 6, 6},
        {true, true, -40, true, "Blocked", true, true, word.width() + 6, word.height() + 10},
        // A size beyond any screen is held to 256 pixels: the buttons keep
        // a size instead of one that wrapped round below zero.
        {false, true, 2147483647, true, "", true, true, 262, 262},
        {true, true, 2147483647, true, "Blocked", true, true, qMax(256, word.width()) + 6,
         256 + word.height() + 10},
        {false, true, 257, true, "", true, true, 262, 262},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("labels %1 icons %2 size %3")
                         .arg(c.labels)
                         .arg(c.icons)
                         .arg(c.size)
                         .toStdString());
        set(k::configUIStatusButtonShowLabels, c.labels);
        set(k::configUIStatusButtonShowIcons, c.icons);
        set(k::configUIStatusButtonIconSize, c.size);
        // A new button for each case, so a fixed size from the case before cannot remain and hide
        // a mistake.
        ui::widget::LightToolButton button;
        button.show();
        ui::widget::configureStatusButton(&button, "job", "blocked", QString());
        EXPECT_EQ(button.isVisible(), c.visible);
        if (!c.visible) {
            // With labels and icons both off the button is hidden, and nothing else about it is
            // checked.
            continue;
        }
        EXPECT_EQ(button.toolTip(), "Blocked");
        EXPECT_EQ(button.text(), c.text);
        EXPECT_EQ(!button.icon().isNull(), c.icon);
        EXPECT_EQ(button.showLight(), c.light);
        EXPECT_EQ(button.minimumWidth(), c.width);
        EXPECT_EQ(button.maximumWidth(), c.width);
        if (c.height > 0) {
            EXPECT_EQ(button.minimumHeight(), c.height);
            EXPECT_EQ(button.maximumHeight(), c.height);
        } else {
            EXPECT_EQ(button.minimumHeight(), 0);
            // QWIDGETSIZE_MAX is Qt's value for a widget without a maximum, so the height has been
            // left free.
            EXPECT_EQ(button.maximumHeight(), QWIDGETSIZE_MAX);
        }
    }
    // Every button has the size of the word "Complete", whatever its label.
    set(k::configUIStatusButtonShowLabels, true);
    set(k::configUIStatusButtonShowIcons, true);
    set(k::configUIStatusButtonIconSize, 4);
    // An icon size of 4 is smaller than the word, so the word decides the size. The two statuses,
    // one of them empty, must still give equal buttons.
    ui::widget::LightToolButton a;
    ui::widget::LightToolButton b;
    ui::widget::configureStatusButton(&a, "job", "", QString());
    ui::widget::configureStatusButton(&b, "job", "complete", QString());
    EXPECT_EQ(a.minimumSize(), b.minimumSize());
}

// Compares the icon of a configured button with a reference built directly by
// image::buildButtonIcon, with the theme hue switched off and on.
TEST_F(StatusButtonsTest, TheHueTintsWithTheTextColourAsTheNeutralOne) {
    set(k::configUIStatusButtonShowLabels, false);
    set(k::configUIStatusButtonShowIcons, true);
    set(k::configUIStatusButtonIconSize, 26);
    QPalette palette = window_.palette();
    // A green that differs from the red of a failed job, so the picture shows which of the two
    // colours was used as the tint.
    palette.setColor(QPalette::WindowText, QColor(0, 200, 0));
    window_.setPalette(palette);
    // The picture that belongs to a failed job. It is also handed to the other statuses below, so
    // the tint is the one thing that can differ between them.
    const QString icon = "jobList/jobListStatusFailed_64x64.png";
    const QColor text = window_.palette().color(QPalette::WindowText);
    // Draws the same picture with the tint in question and the window's text colour as the neutral
    // one. The 26 pixels match the icon size set above.
    auto expected = [&](const QColor& tint) {
        ui::widget::LightToolButton reference;
        image::buildButtonIcon(&reference, icon, QSize(32, 32), QSize(26, 26), tint, text);
        return iconImage(reference);
    };
    for (const bool hue : {false, true}) {
        SCOPED_TRACE(hue);
        set(k::configUIStatusButtonsUseThemeHue, hue);
        ui::widget::LightToolButton button;
        ui::widget::configureStatusButton(&button, "job", "failed", QString());
        ASSERT_FALSE(button.icon().isNull());
        // The icon name passed was empty, so a match also shows that the button found its picture
        // from "job" and "failed". The tint is red with the hue on and the text colour with it
        // off.
        EXPECT_EQ(iconImage(button), expected(hue ? QColor(255, 0, 0) : text));
        // A status the theme's map holds is tinted with its colour,
        // transparent too; one the map lacks keeps the text colour.
        ui::widget::LightToolButton mapped;
        ui::widget::configureStatusButton(&mapped, "job", "pending", icon);
        // With the hue on the expected tint is the transparent colour itself, which fails if
        // transparent is treated as no colour.
        EXPECT_EQ(iconImage(mapped), expected(hue ? QColor(Qt::transparent) : text));
        ui::widget::LightToolButton other;
        ui::widget::configureStatusButton(&other, "job", "nosuchstatus", icon);
        // The source returns an invalid colour for this status, so the result is the same with the
        // hue on or off.
        EXPECT_EQ(iconImage(other), expected(text));
    }
}

// Lays out three rows of five buttons, one row per mode, saves a picture of them and then checks
// it: equal sizes, order, something drawn, and no two statuses in a row looking alike.
TEST_F(StatusButtonsTest, ARowOfButtonsInEachModeLooksRight) {
    // A light theme's background behind the window's dark text and icons.
    ui::ThemeManager::addTheme("StatusRows", "@background: #c8d0d8;\n");
    ui::ThemeManager::applyTheme("StatusRows");
    QWidget rows;
    auto* column = new QVBoxLayout(&rows);
    const QStringList statuses{"complete", "failed", "running", "blocked", "pending"};
    struct Mode {
        bool labels;
        bool icons;
        bool hue;
    };
    // Settings are read when a button is configured, so changing them between the rows gives each
    // row its own look.
    for (const Mode& m :
         {Mode{false, true, false}, Mode{true, true, true}, Mode{true, false, false}}) {
        set(k::configUIStatusButtonShowLabels, m.labels);
        set(k::configUIStatusButtonShowIcons, m.icons);
        set(k::configUIStatusButtonsUseThemeHue, m.hue);
        set(k::configUIStatusButtonIconSize, 26);
        auto* row = new QHBoxLayout();
        for (const QString& status : statuses) {
            // Being direct children of rows, the buttons are found again below in the order they
            // were created, and their geometry is in the coordinates of the picture.
            auto* button = new ui::widget::LightToolButton(&rows);
            ui::widget::configureStatusButton(button, "job", status, QString());
            row->addWidget(button);
        }
        // Takes up the spare width, so the buttons stay side by side on the left.
        row->addStretch();
        column->addLayout(row);
    }
    rows.resize(520, 220);
    rows.show();
    // Lets the pending layout and show events run, so the positions are settled before the picture
    // is taken.
    QCoreApplication::processEvents();
    const QString png =
        vntest::freshScreenshot(vntest::screenshotFolder(), QStringLiteral("status-buttons.png"));
    const QImage shot = rows.grab().toImage();
    ASSERT_TRUE(shot.save(png));

    // What each button shows, cut from the picture of the rows.
    const QList<ui::widget::LightToolButton*> buttons =
        rows.findChildren<ui::widget::LightToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    // Fatal, because the index arithmetic below relies on 3 * 5 = 15 buttons.
    ASSERT_EQ(buttons.size(), 3 * statuses.size());
    // The bottom right corner is clear of buttons, so its pixel gives the plain background to
    // compare with.
    const QColor background = shot.pixelColor(shot.width() - 1, shot.height() - 1);
    for (int r = 0; r < 3; ++r) {
        // Starts empty for each row, since statuses have to differ within a row and not across the
        // modes.
        QSet<QByteArray> pictures;
        for (int b = 0; b < statuses.size(); ++b) {
            // The list runs row by row: with five statuses, row 1 and button 2 give index 7.
            ui::widget::LightToolButton* button = buttons.at(r * statuses.size() + b);
            SCOPED_TRACE(QStringLiteral("row %1 %2").arg(r).arg(statuses.at(b)).toStdString());
            ASSERT_TRUE(button->isVisible());
            const QRect place = button->geometry();
            // Fatal, because QImage::copy would fill the part outside the picture with blank
            // pixels and the checks below would count them.
            ASSERT_TRUE(shot.rect().contains(place));
            // The row lines up: one size, left to right, side by side.
            EXPECT_EQ(place.size(), buttons.at(r * statuses.size())->geometry().size());
            if (b > 0) {
                EXPECT_GE(place.left(),
                          buttons.at(r * statuses.size() + b - 1)->geometry().right());
                EXPECT_EQ(place.top(), buttons.at(r * statuses.size())->geometry().top());
            }
            // Something is drawn on each button.
            const QImage face = shot.copy(place);
            int drawn = 0;
            for (int y = 0; y < face.height(); ++y) {
                for (int x = 0; x < face.width(); ++x) {
                    // Counts the pixels that differ from the background.
                    drawn += face.pixelColor(x, y) != background ? 1 : 0;
                }
            }
            // More than a fiftieth of the face must be drawn on. A face of 32 by 32 has 1024
            // pixels, so the count has to exceed 20.
            EXPECT_GT(drawn, face.width() * face.height() / 50);
            // Copies the raw pixels, so the set can keep them after face is gone. Equal pictures
            // give equal bytes and fall together into one entry, which makes the set smaller than
            // the number of statuses.
            QByteArray bytes(reinterpret_cast<const char*>(face.constBits()),
                             static_cast<int>(face.sizeInBytes()));
            pictures.insert(bytes);
        }
        // Each status looks like itself: its own icon, or its own word.
        EXPECT_EQ(pictures.size(), statuses.size());
    }
    // The rows stand one under the other.
    EXPECT_LT(buttons.at(0)->geometry().bottom(), buttons.at(statuses.size())->geometry().top());
    // Index 5 opens the second row and index 10 the third.
    EXPECT_LT(buttons.at(statuses.size())->geometry().bottom(),
              buttons.at(2 * statuses.size())->geometry().top());
    // The theme is global, so it is taken back to keep it out of the tests that follow.
    ui::ThemeManager::resetForTesting();
}

}  // namespace
