// Layouts and the saved window state: the built-in layouts, the layout
// blob, user layouts in the desktop folder, and the state across windows.

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTreeView>
#include <algorithm>

#include "ModalAnswers.h"
#include "QtPrinters.h"
#include "UnwritableFolder.h"
#include "WindowTestSupport.h"
#include "exception/AssertionFailureError.h"
#include "ui/LayoutManager.h"
#include "ui/ListDocks.h"
#include "ui/ThemeManager.h"
#include "ui/widget/lists/CustomModelViewDock.h"

namespace {

using ui::LayoutManager;

// Reads the blob as a QDataStream list: a count, then each array behind its own length. The
// stream's status is not looked at; Qt clears the list when the data ends early, so a broken blob
// comes back empty and fails the size checks of the callers.
QList<QByteArray> arraysOf(const QByteArray& blob) {
    QList<QByteArray> arrays;
    QDataStream in(blob);
    in >> arrays;
    return arrays;
}

// User layouts are files in the private home's desktop folder, which lives
// for the process: a second round found the first round's layouts there.
// Each test starts with none.
class LayoutTest : public WindowFarmTest {
protected:
    // The order matters: the files go first, then the base fixture sets up, and the folder is read
    // last. The layout list is reached through static calls and can hold names of the test before,
    // so only this last reading makes layoutNames("User") start empty.
    void SetUp() override {
        const QString folder = LayoutManager::userLayoutFolder();
        // The recursive removal runs only below the private home, so a folder that resolves
        // elsewhere is left alone. The added slash keeps a sibling out: with a home of /tmp/home,
        // a folder under /tmp/home2 does not match.
        if (folder.startsWith(vntest::privateHomePath() + QLatin1Char('/'))) {
            QDir(folder).removeRecursively();
        }
        WindowFarmTest::SetUp();
        LayoutManager::updateUserLayouts();
    }
};

TEST_F(LayoutTest, BuiltInLayoutsAreTheFourInNameOrder) {
    EXPECT_EQ(LayoutManager::layoutNames("Built-in"),
              (QStringList{"Admin", "Artist", "Detailed", "Wrangler"}));
    for (const QString& name : LayoutManager::layoutNames("Built-in")) {
        const auto data = LayoutManager::layoutData("Built-in", name);
        // A layout's data is a pair, the window geometry first and the layout blob second. The
        // size is asserted because at() on a shorter list would end the whole test program.
        ASSERT_EQ(data.size(), 2) << name.toStdString();
        EXPECT_EQ(data.at(0).size(), 66) << name.toStdString();
        EXPECT_EQ(arraysOf(data.at(1)).size(), 6) << name.toStdString();
    }
    // The call has to throw. Without the ADD_FAILURE after it, a call that simply returned would
    // skip the catch block and the test would pass without having checked anything.
    try {
        LayoutManager::layoutNames("Shared");
        ADD_FAILURE() << "an unknown level was listed";
    } catch (const exception::AssertionFailureError& e) {
        EXPECT_EQ(e.furtherInformation(),
                  QStringLiteral(
                      "Invalid layout context 'Shared', available contexts are (Built-in, User)"));
    }
}

TEST_F(LayoutTest, LayoutMenuHasBothSectionsAndTheTools) {
    QStringList entries;
    for (QAction* a : window().form()->menuLayout->actions()) {
        // Section titles are put in brackets so that one list comparison covers titles, entries
        // and their order. "[User Layouts]" directly followed by "[Tools]" holds because SetUp
        // left no user layout.
        entries << (a->isSeparator() ? "[" + a->text() + "]" : a->text());
    }
    EXPECT_EQ(entries,
              (QStringList{"[Built-in Layouts]", "Admin", "Artist", "Detailed", "Wrangler",
                           "[User Layouts]", "[Tools]", "Save Layout", "Remove Layout(s)"}));
}

TEST_F(LayoutTest, BuiltInLayoutsPlaceTheDocksWithoutMovingTheWindow) {
    auto& w = window();
    w.init();
    w.setGeometry(50, 60, 1300, 900);
    w.show();
    QCoreApplication::processEvents();
    // Taken after the events of show() have run, so that a late move by the window system is not
    // mistaken for one made by a layout. Both layouts below are held against this rectangle.
    const QRect before = w.geometry();
    // A layout's data carries a geometry besides its blob; applying the layout from the menu's
    // side must still leave the window's own position and size alone.
    w.applyLayout("Built-in", "Admin");
    QCoreApplication::processEvents();
    EXPECT_EQ(w.geometry(), before);
    EXPECT_TRUE(dock("MainCustomWorkerDock")->isVisible());
    EXPECT_FALSE(dock("MainCustomJobDock")->isVisible());
    EXPECT_TRUE(dock("hostPropertiesDock")->isVisible());
    EXPECT_EQ(w.dockWidgetArea(dock("MainCustomWorkerDock")), Qt::LeftDockWidgetArea);
    EXPECT_EQ(w.dockWidgetArea(dock("hostPropertiesDock")), Qt::RightDockWidgetArea);
    // Applied over Admin, not on a fresh window: the worker dock that Admin showed has to be
    // hidden again, and the job dock it hid has to appear.
    w.applyLayout("Built-in", "Artist");
    QCoreApplication::processEvents();
    EXPECT_TRUE(dock("MainCustomJobDock")->isVisible());
    EXPECT_FALSE(dock("MainCustomWorkerDock")->isVisible());
    EXPECT_TRUE(dock("framesDock")->isVisible());
    EXPECT_FALSE(dock("logDock")->isVisible());
    // Qt leaves the dock that is asked about out of this list, so 5 means a tab group of six
    // docks.
    EXPECT_EQ(w.tabifiedDockWidgets(dock("jobPropertiesDock")).size(), 5);
    EXPECT_EQ(w.geometry(), before);
}

TEST_F(LayoutTest, LayoutBlobHoldsSixArraysAndAStateOnlyBlobLeavesHeaders) {
    auto& w = window();
    w.init();
    const QByteArray blob = w.saveLayout();
    const QList<QByteArray> arrays = arraysOf(blob);
    ASSERT_EQ(arrays.size(), 6);
    // Entry 0 is the main window's state and entry 1 the job list's header. The state carries the
    // version number 0, and Qt's restoreState() refuses a state whose version differs from the one
    // it is given.
    EXPECT_EQ(arrays.at(0), w.saveState(0));
    QHeaderView* jobs = w.mainJobDock()->treeView()->header();
    EXPECT_EQ(arrays.at(1), jobs->saveState());

    // The odd width makes the header differ from the one held in the blob. If a restore below put
    // the old header back, or reset it, the comparison with headerBefore would show it.
    jobs->resizeSection(1, 333);
    const QByteArray headerBefore = jobs->saveState();
    QByteArray stateOnly;
    QDataStream out(&stateOnly, QIODevice::WriteOnly);
    // A list with only the window state, as a valid blob with fewer than six entries:
    // restoreLayout() must cope with the missing header entries and leave those headers as they
    // are.
    out << QList<QByteArray>{arrays.at(0)};
    w.restoreLayout(stateOnly);
    EXPECT_EQ(jobs->saveState(), headerBefore);
    // Damaged blobs (a count or a length beyond the end) change nothing.
    const QByteArray stateBefore = w.saveState(0);
    // The first reads as a count of 0x6e6f7420, about 1.85 billion arrays, with six bytes left.
    // The second promises two arrays, the first of 0xffffff00 bytes, and then ends. The third
    // promises one array of 16 bytes and holds two. The last is a real blob cut in the middle,
    // whose early entries may still be readable: none of them may be applied.
    for (const QByteArray& damaged :
         {QByteArray("not a blob"), QByteArray::fromHex("00000002ffffff00"),
          QByteArray::fromHex("0000000100000010abcd"), blob.left(blob.size() / 2)}) {
        w.restoreLayout(damaged);
        EXPECT_EQ(jobs->saveState(), headerBefore);
        EXPECT_EQ(w.saveState(0), stateBefore);
    }
}

TEST_F(LayoutTest, UserLayoutIsWrittenToTheDesktopAndListedAgainLater) {
    auto& w = window();
    w.init();
    // saveCurrentLayout() returns the text of the problem, so an empty string means the layout was
    // saved.
    EXPECT_TRUE(LayoutManager::saveCurrentLayout(&w, "Mine").isEmpty());
    const QString folder = LayoutManager::userLayoutFolder();
    EXPECT_TRUE(folder.startsWith(vntest::privateHomePath())) << folder.toStdString();
    EXPECT_TRUE(QFile::exists(folder + "/Mine.geo"));
    EXPECT_TRUE(QFile::exists(folder + "/Mine.sta"));
    // The new layout is listed straight after the save, without updateUserLayouts() being called.
    EXPECT_EQ(LayoutManager::layoutNames("User"), QStringList{"Mine"});
    // Saving again under the name replaces the files.
    w.resize(900, 700);
    // The window was resized in between, so the geometry differs from the first save; a file left
    // with the old bytes would fail the comparison below.
    EXPECT_TRUE(LayoutManager::saveCurrentLayout(&w, "Mine").isEmpty());
    QFile geo(folder + "/Mine.geo");
    ASSERT_TRUE(geo.open(QIODevice::ReadOnly));
    EXPECT_EQ(geo.readAll(), w.saveGeometry());
    // A later start reads the folder: a half pair is passed over.
    QFile half(folder + "/Half.geo");
    // Only the .geo file is made. A layout needs its .sta file as well, so "Half" must not appear
    // in the list.
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.write("x");
    half.close();
    LayoutManager::updateUserLayouts();
    EXPECT_EQ(LayoutManager::layoutNames("User"), QStringList{"Mine"});
    w.configureLayouts();
    bool listed = false;
    for (QAction* a : w.form()->menuLayout->actions()) {
        // Entries are known by their object name, made of the level and the layout's name. The old
        // value is kept in the expression so that a later entry cannot undo a match.
        listed = listed || a->objectName() == QStringLiteral("layout_User_Mine");
    }
    EXPECT_TRUE(listed);
}

// Names a user may well type: each comes back at the next start under its
// own name.
TEST_F(LayoutTest, AUserLayoutComesBackUnderTheNameItWasSavedWith) {
    auto& w = window();
    w.init();
    // Names that trip a careless reading of file names: cut at the first dot, "Lighting.geo" would
    // come back as "Lighting" and "night.geo.v2" as "night"; with each ".geo" taken out, the
    // latter would be "night.v2".
    const QStringList names{"Lighting.geo", "night.geo.v2", "R&D", "Plain"};
    for (const QString& name : names) {
        ASSERT_TRUE(LayoutManager::saveCurrentLayout(&w, name).isEmpty()) << name.toStdString();
    }
    LayoutManager::updateUserLayouts();
    QStringList expected = names;
    // QStringList sorts by case here, capitals before small letters: Lighting.geo, Plain, R&D,
    // night.geo.v2. The manager's list has to follow the same order.
    expected.sort();
    EXPECT_EQ(LayoutManager::layoutNames("User"), expected);
    for (const QString& name : names) {
        const auto data = LayoutManager::layoutData("User", name);
        ASSERT_EQ(data.size(), 2) << name.toStdString();
        // The window is not resized between the four saves and this loop, so its present geometry
        // serves as the expected one for each name.
        EXPECT_EQ(data.at(0), w.saveGeometry()) << name.toStdString();
    }
}

// The names of layouts and themes are the user's and the site's: their
// menu entries draw them as they were written, a '&' too.
TEST_F(LayoutTest, LayoutAndThemeEntriesShowTheirNamesAsWritten) {
    // The themes are written before the window is made, so that it can offer them. Their colours
    // differ, which lets the style sheet tell below which theme was applied.
    writeTheme("R&D.qss", "QWidget { color: #102030; }\n");
    writeTheme("Blue.qss", "QWidget { color: #405060; }\n");
    auto& w = window();
    w.init();
    // Already in sorted order, so the menu can be compared with this list directly. In a menu text
    // a single '&' marks a key and "&&" draws one: unescaped, "R&D" would show as "RD" and "Comp
    // && Paint" as "Comp & Paint".
    const QStringList names{"Comp && Paint", "Plain", "R&D"};
    for (const QString& name : names) {
        ASSERT_TRUE(LayoutManager::saveCurrentLayout(&w, name).isEmpty()) << name.toStdString();
    }
    w.configureLayouts();
    // What a menu draws of an entry: its text without the key marks.
    QStringList layouts;
    for (QAction* a : w.form()->menuLayout->actions()) {
        if (a->objectName().startsWith(QStringLiteral("layout_User_"))) {
            layouts << a->iconText();
        }
    }
    EXPECT_EQ(layouts, names);
    // The object name keeps the theme's name as it is; only the text that is drawn needs its '&'
    // doubled.
    auto* theme = w.findChild<QAction*>(QStringLiteral("theme_R&D"));
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->iconText(), QStringLiteral("R&D"));
    theme->trigger();
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#102030")));
    EXPECT_TRUE(theme->isChecked());
    // The theme files were this test's.
    dropWindow();
    // The theme manager's state belongs to the process and would reach the next test, so it is
    // reset once the window that used it is gone.
    ui::ThemeManager::resetForTesting();
}

// Without the central store "Remove Layout(s)" offers the layouts of the
// desktop folder the menu lists, and takes away the chosen one's files.
TEST_F(LayoutTest, RemoveLayoutsOffersTheFoldersLayoutsAndRemovesTheChosenOne) {
    auto& w = window();
    w.init();
    for (const QString& name : {"One", "Two"}) {
        ASSERT_TRUE(LayoutManager::saveCurrentLayout(&w, name).isEmpty()) << name.toStdString();
    }
    w.configureLayouts();
    QAction* remove = nullptr;
    for (QAction* a : w.form()->menuLayout->actions()) {
        remove = a->objectName() == QStringLiteral("removeLayoutsAction") ? a : remove;
    }
    ASSERT_NE(remove, nullptr);
    QStringList offered;
    // The answers are planned before the action is triggered, because trigger() returns only after
    // the dialogs have closed. They are used in order: first the list dialog, then the question.
    vntest::ModalAnswers answers;
    vntest::ModalAnswers::Answer pick;
    pick.accept = true;
    pick.prepare = [&offered](QDialog* dialog) {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("layoutList"));
        // In a lambda this ASSERT leaves only the lambda, not the test. The list "offered" then
        // stays empty and the comparison after the trigger fails.
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) {
            offered << list->item(i)->text();
            // Sets the selection of every item both ways, so a preselected "Two" would be taken
            // out of it.
            list->item(i)->setSelected(list->item(i)->text() == QStringLiteral("One"));
        }
    };
    answers.plan(pick);
    vntest::ModalAnswers::Answer confirm;
    confirm.button = QMessageBox::Yes;
    answers.plan(confirm);
    remove->trigger();
    EXPECT_EQ(offered, (QStringList{"One", "Two"}));
    // Entry 1 is the second dialog, the question. value() gives an empty string when that dialog
    // never came, so the test fails here instead of stopping the program.
    EXPECT_EQ(answers.seen().value(1), QStringLiteral("Remove layout?|Removing layout One"));
    const QString folder = LayoutManager::userLayoutFolder();
    EXPECT_FALSE(QFile::exists(folder + "/One.geo"));
    EXPECT_FALSE(QFile::exists(folder + "/One.sta"));
    EXPECT_TRUE(QFile::exists(folder + "/Two.geo"));
    EXPECT_EQ(LayoutManager::layoutNames("User"), QStringList{"Two"});
    QStringList listed;
    // The menu is read again without a call of configureLayouts(): the removal itself has to bring
    // the menu up to date.
    for (QAction* a : w.form()->menuLayout->actions()) {
        if (a->objectName().startsWith(QStringLiteral("layout_User_"))) {
            listed << a->iconText();
        }
    }
    EXPECT_EQ(listed, QStringList{"Two"});
}

TEST_F(LayoutTest, AFailedSaveSaysSoAndANameCannotLeaveTheFolder) {
    auto& w = window();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QDir(desktop).removeRecursively();
    // Makes the parent folder, so that a file can be created at the very path where the desktop
    // folder stood.
    QDir().mkpath(QFileInfo(desktop).path());
    {
        // The desktop is a file: the layout folder cannot be made.
        QFile blocker(desktop);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(LayoutManager::saveCurrentLayout(&w, "Blocked").isEmpty());
    QFile::remove(desktop);
    // The blocking file is gone by now, so a refusal here can come only from the name.
    EXPECT_FALSE(LayoutManager::saveCurrentLayout(&w, "../outside").isEmpty());
    EXPECT_FALSE(QFile::exists(QFileInfo(desktop).path() + "/outside.geo"));
    EXPECT_FALSE(LayoutManager::layoutNames("User").contains("../outside"));

    // A full disk: the save says so and the saved layout stays whole.
    ASSERT_TRUE(LayoutManager::saveCurrentLayout(&w, "Kept").isEmpty());
    const QString geo = LayoutManager::userLayoutFolder() + "/Kept.geo";
    QFile before(geo);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray whole = before.readAll();
    before.close();
    // Gives the window a geometry other than the saved one. Without it, a save that did overwrite
    // the file would write the same bytes and go unnoticed.
    w.resize(w.width() + 40, w.height() + 30);
    {
        vntest::FullDisk full(8);
        // If the full disk cannot be arranged, the save would succeed and say nothing about the
        // case, so the test stops here. The block ends the condition before the file is read back.
        ASSERT_TRUE(full.locked());
        EXPECT_FALSE(LayoutManager::saveCurrentLayout(&w, "Kept").isEmpty());
    }
    QFile after(geo);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), whole);
}

TEST_F(LayoutTest, WindowStateComesBackInTheNextWindow) {
    {
        auto& w = window();
        w.init();
        w.show();
        w.applyLayout("Built-in", "Wrangler");
        // Within the test screen (800 x 600): a restored window is kept on it.
        w.setGeometry(0, 30, 800, 500);
        dock("logDock")->show();
        QCoreApplication::processEvents();
        w.form()->framesTree->header();  // the frames tree has no model yet
        w.saveUIState();
    }
    // Opened only after the save, in the same JSON format the window writes, so that the keys are
    // looked for in the stored file and not in the window.
    QSettings store(settingsFile_, config::InternalConfigManager::jsonFormat());
    EXPECT_TRUE(store.contains("STATE_GEOMETRY"));
    EXPECT_TRUE(store.contains("STATE_WINDOW"));
    EXPECT_TRUE(store.contains("STATE_JOBS_TREE"));
    EXPECT_TRUE(store.contains("STATE_WORKERS_TREE"));
    // The theme name is kept even when that theme is not installed here.
    EXPECT_EQ(store.value("STATE_THEME").toString(), QStringLiteral("Blue"));
    // The first window has to go before the second is asked for: window() then makes a new one,
    // which can know the state only from the settings file.
    dropWindow();
    auto& again = window();
    again.init();
    again.show();
    QCoreApplication::processEvents();

    EXPECT_TRUE(dock("logDock")->isVisible());
    EXPECT_TRUE(dock("MainCustomWorkerDock")->isVisible());
    // As saved, but no wider than the screen's room for it, frame included:
    // the window's minimum is held to that room too.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int frame = again.frameGeometry().width() - again.geometry().width();
    // With an available width of 800 and no frame, the width stays min(800, 800) = 800; with
    // borders of 10 in all it would be 790. The height of 500 fits and has to come back unchanged.
    EXPECT_EQ(again.size(), QSize(std::min(800, area.width() - frame), 500));
    EXPECT_LE(again.frameGeometry().width(), area.width());
    EXPECT_EQ(again.geometry().top(), 30);
}

// Restarts in a row bring the window back where it was; one saved reaching
// below or beyond the screen comes back wholly on its available area, moved
// first and shrunk only where it is larger. (The test screen is 800 x 600,
// as wide as the window's narrowest.)
TEST_F(LayoutTest, RestoredWindowStaysWhereItWasAndOnTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    enum class Comes { AsSaved, UpToTheBottom, FillingTheHeight };
    // With an available area of 800 x 600 at 0,0 and no frame: the second case is saved at top 399
    // and would end at 798, so it moves up to 200 and ends at 599. The third starts at x 699 and
    // needs moving only sideways. The fourth is 1000 x 900 and has to shrink to a height of 600.
    const struct {
        QRect saved;
        Comes comes;
    } cases[] = {
        {QRect(area.left(), area.top() + 40, 800, 400), Comes::AsSaved},
        {QRect(area.left(), area.bottom() - 200, 800, 400), Comes::UpToTheBottom},
        {QRect(area.right() - 100, area.top() + 20, 800, 400), Comes::AsSaved},
        {QRect(area.left() + 50, area.top() + 60, area.width() + 200, area.height() + 300),
         Comes::FillingTheHeight},
    };
    for (const auto& c : cases) {
        const std::string at = QStringLiteral("saved at %1,%2 %3x%4")
                                   .arg(c.saved.x())
                                   .arg(c.saved.y())
                                   .arg(c.saved.width())
                                   .arg(c.saved.height())
                                   .toStdString();
        {
            auto& w = window();
            w.init();
            w.show();
            w.setGeometry(c.saved);
            QCoreApplication::processEvents();
            w.saveUIState();
            dropWindow();
        }
        // Three restarts after that one: the place does not creep.
        QRect first;
        // Each round saves what it was given and drops the window, so a small error would add up.
        // If a restore shifted the window by its title bar, for example, the second round would
        // already differ from the first.
        for (int restart = 0; restart < 3; ++restart) {
            auto& w = window();
            w.init();
            w.show();
            QCoreApplication::processEvents();
            // The inner rectangle is what setGeometry() was given and is compared with the saved
            // one; the frame adds the borders and is compared with the edges of the screen.
            const QRect inner = w.geometry();
            const QRect frame = w.frameGeometry();
            EXPECT_GE(frame.top(), area.top()) << at << ", restart " << restart;
            EXPECT_LE(frame.bottom(), area.bottom()) << at << ", restart " << restart;
            // Across, where the screen is wide enough for the window.
            if (frame.width() <= area.width()) {
                EXPECT_GE(frame.left(), area.left()) << at << ", restart " << restart;
                EXPECT_LE(frame.right(), area.right()) << at << ", restart " << restart;
            }
            switch (c.comes) {
                case Comes::AsSaved:
                    // Only top and height are checked, since the left edge may have been moved to
                    // fit: the third case shares this outcome.
                    EXPECT_EQ(inner.top(), c.saved.top()) << at;
                    EXPECT_EQ(inner.height(), c.saved.height()) << at;
                    break;
                case Comes::UpToTheBottom:
                    // The frame must touch the bottom edge exactly: the window is moved no further
                    // up than it needs, and keeps its height.
                    EXPECT_EQ(frame.bottom(), area.bottom()) << at;
                    EXPECT_EQ(inner.height(), c.saved.height()) << at;
                    break;
                case Comes::FillingTheHeight:
                    EXPECT_EQ(frame.top(), area.top()) << at;
                    EXPECT_EQ(frame.bottom(), area.bottom()) << at;
                    break;
            }
            // Set before the comparison below, so the first round compares with itself and the
            // later ones with the first.
            if (restart == 0) {
                first = inner;
            }
            EXPECT_EQ(inner, first) << at << ", restart " << restart;
            w.saveUIState();
            dropWindow();
        }
    }
}

class NoStateTest : public WindowFarmTest {
protected:
    QStringList arguments() const override { return {QStringLiteral("--nostate")}; }
};

TEST_F(NoStateTest, ShowsArtistAndWritesNothing) {
    auto& w = window();
    w.init();
    w.show();
    QCoreApplication::processEvents();
    // The same job and worker dock visibility that the Artist layout gives in the test of the
    // built-in layouts.
    EXPECT_TRUE(dock("MainCustomJobDock")->isVisible());
    EXPECT_FALSE(dock("MainCustomWorkerDock")->isVisible());
    w.saveUIState();
    dropWindow();
    // The file may exist for other settings; only the saved geometry must be missing. The && keeps
    // the store from being opened when there is no file.
    EXPECT_FALSE(QFile::exists(settingsFile_) &&
                 QSettings(settingsFile_, config::InternalConfigManager::jsonFormat())
                     .contains("STATE_GEOMETRY"));
}

}  // namespace

namespace {

using CustomDockStateTest = WindowFarmTest;

TEST_F(CustomDockStateTest, ACustomJobDockComesBackDockedWithItsName) {
    {
        auto& w = window();
        w.init();
        w.show();
        // This local name hides the fixture's dock() inside the block.
        auto* dock = w.listDocks()->addCustomJobDock("Jobs (Renders)", true);
        ASSERT_NE(dock, nullptr);
        QCoreApplication::processEvents();
        w.saveUIState();
    }
    QSettings store(settingsFile_, config::InternalConfigManager::jsonFormat());
    const QVariantMap docks = store.value("CUSTOM_DOCK_GEOMETRIES").toMap();
    ASSERT_TRUE(docks.contains("Jobs (Renders)"));
    EXPECT_EQ(docks.value("Jobs (Renders)").toMap().value("Type").toString(),
              QStringLiteral("job"));
    // The key for the list's header is built from the dock's name in capitals, with its space and
    // brackets kept.
    EXPECT_TRUE(store.contains("STATE_JOBS (RENDERS)_TREE"));
    dropWindow();
    auto& again = window();
    again.init();
    again.show();
    QCoreApplication::processEvents();

    // Nothing in this window asked for the dock, so init() must have made it from the stored
    // entry. It is found by its object name, which is the name it was given.
    auto* back = again.findChild<ui::widget::CustomModelViewDock*>("Jobs (Renders)");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isFloating());
    EXPECT_TRUE(back->isVisible());
    // Being on the window is not enough: the dock must also be entered under its name among the
    // custom docks.
    EXPECT_TRUE(again.listDocks()->customDocks().contains("Jobs (Renders)"));
}

}  // namespace
