// Theme texts: variables, status colours, the title-bar colour and the
// order of application.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QSignalSpy>

#include "BuildPaths.h"
#include "QtPrinters.h"
#include "ScreenshotFolder.h"
#include "exception/AssertionFailureError.h"
#include "ui/ThemeManager.h"
#include "ui/widget/viewers/ThumbnailViewer.h"

namespace {

using ui::ThemeManager;

// Each test starts from the manager's state at the program's start, whatever
// the tests before it in this process applied.
class ThemeColours : public ::testing::Test {
protected:
    void SetUp() override { ThemeManager::resetForTesting(); }
};
using ThemeApplication = ThemeColours;
using ThemeText = ThemeColours;

// Replacing @a before @ab would turn "padding: @ab" into "padding: 1pxb", which is why the longer
// name must go first. A definition may be indented, and its whole line disappears along with any
// text after the semicolon. The last line uses @a without defining it, so it stays and becomes
// "width: 1px;".
TEST_F(ThemeText, DefinitionsAreTakenOutAndLongerNamesReplacedFirst) {
    QMap<QString, QString> vars;
    const QString sheet = ThemeManager::substitute(
        "@a: 1px;\n"
        "  @ab: 2px; the rest of the line is ignored\n"
        "QWidget { margin: @a; padding: @ab; }\n"
        "QLabel { font: 12px Roboto Bold; }\n"
        "width: @a;",
        &vars);
    EXPECT_EQ(sheet, QStringLiteral("QWidget { margin: 1px; padding: 2px; }\n"
                                    "QLabel { font: 12px Roboto Bold; }\n"
                                    "width: 1px;"));
    EXPECT_EQ(vars.value("@a"), QStringLiteral("1px"));
    EXPECT_EQ(vars.value("@ab"), QStringLiteral("2px"));
}

// Both @c lines leave the sheet and the map keeps blue, so "x @c" becomes "x blue" although red
// was defined first. The value of @f contains a blank, so that line is ordinary sheet text and is
// kept unchanged.
TEST_F(ThemeText, ALaterDefinitionWinsAndValuesWithBlanksAreNoDefinition) {
    QMap<QString, QString> vars;
    const QString sheet =
        ThemeManager::substitute("@c: red;\n@c: blue;\n@f: 12px Roboto;\nx @c", &vars);
    EXPECT_EQ(vars.value("@c"), QStringLiteral("blue"));
    EXPECT_FALSE(vars.contains("@f"));
    EXPECT_EQ(sheet, QStringLiteral("@f: 12px Roboto;\nx blue"));
}

// The base colours are read from the variables, not from the remaining sheet, so they are set even
// when substitution leaves no text at all.
TEST_F(ThemeText, OnlyDefinitionsGiveAnEmptySheetButStillSetTheBaseColours) {
    ThemeManager::addTheme("onlyVars",
                           "@foreground: #102030;\n@background: #405060;\n@tint: #708090;");
    ThemeManager::applyTheme("onlyVars");
    EXPECT_TRUE(qApp->styleSheet().isEmpty()) << qApp->styleSheet().toStdString();
    EXPECT_EQ(ThemeManager::foregroundColor(), QColor("#102030"));
    EXPECT_EQ(ThemeManager::backgroundColor(), QColor("#405060"));
    EXPECT_EQ(ThemeManager::tintColor(), QColor("#708090"));
}

// The blank after the colon is optional, as "failed:#00ff00;" shows, but "#0000ff ;" has a blank
// before the semicolon and is not recognised, so pending keeps its transparent start value. Colour
// names such as green work as well as hex values.
TEST_F(ThemeColours, StatusColoursNeedTheSemicolonRightAfterTheColour) {
    ThemeManager::addTheme(
        "a",
        "X { job-status-color-killed: #ff0000; job-status-color-failed:#00ff00;\n"
        "job-status-color-pending: #0000ff ;\n"
        "worker-status-color-idle: green; title-bar-color: #123456; }");
    ThemeManager::addTheme("b", "X { job-status-color-failed: #111111; }");
    // The spy must exist before the first applyTheme, because it records only signals emitted
    // after its construction. The count of 2 at the end means one signal for each application.
    QSignalSpy changed(ThemeManager::self(), &ThemeManager::themeChanged);
    ThemeManager::applyTheme("a");
    EXPECT_EQ(ThemeManager::jobStatusColorMap().value("killed"), QColor("#ff0000"));
    EXPECT_EQ(ThemeManager::jobStatusColorMap().value("failed"), QColor("#00ff00"));
    EXPECT_EQ(ThemeManager::jobStatusColorMap().value("pending"), QColor(Qt::transparent));
    EXPECT_EQ(ThemeManager::workerStatusColorMap().value("idle"), QColor("green"));
    EXPECT_EQ(ThemeManager::titleBarColor(), QColor("#123456"));
    ThemeManager::applyTheme("b");
    // b names only "failed": "killed" keeps a's colour; no title bar: transparent.
    EXPECT_EQ(ThemeManager::jobStatusColorMap().value("killed"), QColor("#ff0000"));
    EXPECT_EQ(ThemeManager::jobStatusColorMap().value("failed"), QColor("#111111"));
    EXPECT_EQ(ThemeManager::titleBarColor(), QColor(Qt::transparent));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(ThemeManager::currentTheme(), QStringLiteral("b"));
}

TEST_F(ThemeColours, StartsWithEveryStatusTransparent) {
    // The list comparison depends on order, so the names stand in ascending order with the empty
    // status first. A new status has to be inserted at its sorted place.
    const QStringList jobs = {"",       "blocked", "complete", "dying",
                              "failed", "killed",  "pending",  "running"};
    EXPECT_EQ(ThemeManager::jobStatusColorMap().keys(), jobs);
    for (const QColor& c : ThemeManager::jobStatusColorMap()) {
        EXPECT_EQ(c, QColor(Qt::transparent));
    }
    EXPECT_EQ(ThemeManager::workerStatusColorMap().size(), 7);
}

TEST_F(ThemeApplication, TheExtraFileBesideTheProgramIsAppendedToTheTheme) {
    // The program's own theme folder, below its directory; made for the test
    // when the build has none, and left as it was found.
    const QString folder = QCoreApplication::applicationDirPath() + "/plugins/themes";
    // Must be asked before mkpath, after which the folder exists in either case and the clean-up
    // could not tell whether the test made it.
    const bool made = !QDir(folder).exists();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The process id keeps the file name apart from that of another test process running at the
    // same time: process 4321 writes ExtraTest4321_windows.extra.
    const QString name = QStringLiteral("ExtraTest%1").arg(QCoreApplication::applicationPid());
    QFile extra(folder + "/" + name + "_windows.extra");
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.write("B { y: 2; }\n@tint: #123456;\nC { job-status-color-failed: #abcdef; }\n");
    // Closing flushes the buffered text, so that applyTheme finds the complete file on disk.
    extra.close();

    ThemeManager::addTheme(name, "A { x: 1; }");
    ThemeManager::applyTheme(name);
    // Appended as it stands: its first line goes on where the theme ends.
    EXPECT_TRUE(qApp->styleSheet().startsWith("A { x: 1; }B { y: 2; }\n"))
        << qApp->styleSheet().toStdString();
    // The extra text goes through the same steps as the theme's own: its @tint line counts as a
    // definition and its status colour is picked up.
    EXPECT_EQ(ThemeManager::tintColor(), QColor("#123456"));
    EXPECT_EQ(ThemeManager::jobStatusColorMap().value("failed"), QColor("#abcdef"));
    // Another theme gets it only through its own name.
    ThemeManager::addTheme("Plain", "A { x: 1; }");
    ThemeManager::applyTheme("Plain");
    EXPECT_EQ(qApp->styleSheet(), "A { x: 1; }");

    // The file has to go first, since rmpath removes only empty directories. The path is relative
    // to the program's directory, so at most "themes" and "plugins" are removed.
    QFile::remove(extra.fileName());
    if (made) {
        QDir(QCoreApplication::applicationDirPath()).rmpath("plugins/themes");
    }
    // SetUp resets only before tests of this fixture; resetting here keeps the temporary theme
    // from a test of another fixture that runs next.
    ThemeManager::resetForTesting();
}

// Without an argument applyTheme applies the current theme again. With none set it has to return
// before emitting themeChanged and must leave the name empty.
TEST_F(ThemeApplication, ReapplyingBeforeAnyThemeDoesNothing) {
    QSignalSpy changed(ThemeManager::self(), &ThemeManager::themeChanged);
    ThemeManager::applyTheme();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(ThemeManager::currentTheme().isEmpty());
}

// A known theme is applied first so that there is a state to lose. The unknown name must be
// rejected before the style sheet or the current name is touched, otherwise a failed call would
// leave the two out of step.
TEST_F(ThemeApplication, AnUnknownThemeFailsAndChangesNothing) {
    ThemeManager::addTheme("known", "QWidget { color: red; }");
    ThemeManager::applyTheme("known");
    const QString before = qApp->styleSheet();
    EXPECT_THROW(ThemeManager::applyTheme("missing"), exception::AssertionFailureError);
    EXPECT_EQ(qApp->styleSheet(), before);
    EXPECT_EQ(ThemeManager::currentTheme(), QStringLiteral("known"));
}

}  // namespace

namespace {

// A file that cannot be opened gives an empty string, which the caller asserts against before
// registering the theme. Text mode turns Windows line ends into plain newlines.
QString shippedTheme(const QString& name) {
    QFile file(vntest::qBuiltPath(VN_SHIPPED_THEMES) + "/" + name + ".qss");
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll())
                                                            : QString();
}

// The thumbnail grid is dark grey with white captions whatever the theme,
// the Light one included.
class ThemeThumbnailGrid : public ::testing::Test {
protected:
    // The shipped themes this test registers and applies are not the next
    // test's.
    void TearDown() override { ThemeManager::resetForTesting(); }
};

TEST_F(ThemeThumbnailGrid, IsTheSameOnEveryTheme) {
    const QString light = shippedTheme("Light");
    const QString blue = shippedTheme("Blue");
    ASSERT_FALSE(light.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    ThemeManager::addTheme("Light", light);
    ThemeManager::addTheme("Blue", blue);
    for (const char* theme : {"Blue", "Light"}) {
        SCOPED_TRACE(theme);
        ThemeManager::applyTheme(theme);
        // Built after applyTheme and destroyed at the end of each pass, so each theme is checked
        // on a fresh viewer.
        ui::widget::ThumbnailViewer viewer;
        // A graphics view does not take ownership of its scene; the viewer as parent is what
        // deletes it.
        auto* scene = new QGraphicsScene(&viewer);
        viewer.setScene(scene);
        viewer.resize(320, 120);
        // No image can be loaded from this path. The caption is expected all the same, and one
        // frame in one folder gives exactly one.
        viewer.addImage(QStringLiteral("/no/such/folder/frame.0001.exr"));
        viewer.layoutThumbnails(true);
        EXPECT_EQ(viewer.backgroundBrush().color(), QColor(20, 20, 20));
        const QList<QGraphicsTextItem*> captions = viewer.captionItems("/no/such/folder");
        ASSERT_EQ(captions.size(), 1);
        EXPECT_EQ(captions.first()->defaultTextColor(), QColor(Qt::white));
#ifdef VN_SCREENSHOT_DIR
        // Wrapping the name in a QByteArray compares the characters; two plain char pointers would
        // be compared by address.
        if (QByteArray(theme) == "Light") {
            const QString dir = vntest::screenshotFolder();
            QDir().mkpath(dir);
            EXPECT_TRUE(viewer.grab().save(dir + "/thumbnails-light-theme.png"));
        }
#endif
    }
}

}  // namespace
