// Grouping levels, presets, the tree-level dialog's answer, status buttons,
// the own-jobs button and the small widgets of the list dock, offscreen
// over rows made here.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QInputDialog>
#include <QLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "ListDockTestSupport.h"
#include "RecordingLogger.h"
#include "config/ConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "farm/JobColumns.h"
#include "farm/WorkerColumns.h"
#include "model/SpacedItemDelegate.h"
#include "type/VornJob.h"
#include "type/VornWorker.h"
#include "ui/ThemeManager.h"
#include "ui/widget/lists/LightToolButton.h"
#include "ui/widget/lists/RemovableComboBox.h"
#include "util/SystemUtil.h"

using ui::widget::CustomModelViewDock;
using ui::widget::RemovableComboBox;
using vntest::spinUntil;

// The program's resource bundle (icons); Q_INIT_RESOURCE must be used
// outside any namespace.
static void registerProgramResources() {
    // The macro declares the initialiser function where it stands, so within a namespace the name
    // would belong to that namespace and not link.
    Q_INIT_RESOURCE(resources);
}

namespace {

// Twelve jobs: statuses running/failed/complete in turn, users alternating
// between the login name and "someone".
CustomModelViewDock::Rows presetJobRows() {
    // Serves as the dock's fetch function. The counts in the tests rest on these rows: four jobs
    // of each status, six of each user, and names that differ from job to job.
    CustomModelViewDock::Rows rows;
    const QStringList statuses{"running", "failed", "complete"};
    for (int id = 1; id <= 12; ++id) {
        auto job = std::make_shared<type::VornJob>();
        job->id = id;
        // The remainder picks the status: job 1 gives index 1, "failed", job 2 gives "complete"
        // and job 3 gives index 0, "running".
        job->status = statuses.at(id % 3);
        // Odd ids belong to the login name. It is lower-cased here because the own-jobs test
        // compares the user column with the lower-cased name.
        job->user = id % 2 ? util::username().toLower() : QStringLiteral("someone");
        // The number is padded to two digits, "job 01" to "job 12", so that sorting the names as
        // text follows the ids.
        job->name = QStringLiteral("job %1").arg(id, 2, 10, QLatin1Char('0'));
        type::VornItemData row;
        row.element = job;
        // The order is that of the job columns: index 2 is the status, which setStatuses(2, ...)
        // filters by, and index 5 is the user, which the own-jobs test reads. Moving a value
        // breaks both.
        const QVariantList values{id,   "100%",      job->status, job->name, 50,   job->user,
                                  "--", QDateTime(), "--",        "--",      "--", "0/1"};
        for (int c = 0; c < values.size(); ++c)
            row.values.insert(c, values.at(c));
        rows.insert(id, row);
    }
    return rows;
}

// Gives each test a loaded, flat dock over the twelve rows. The store, the poll switch and the
// level dialog are shared by the whole process, so SetUp and TearDown put them into a known state
// around each test.
class LevelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        vntest::installMemoryDockStore();
        vntest::installTestLevels();
        // The store outlives a single test, so presets and functions left by the one before are
        // dropped here. This must come before init(), which reads the stored level functions.
        vntest::dockStore() = vntest::MemoryDockStore();
        CustomModelViewDock::setPollEnabled(false);
        dock_ = std::make_unique<CustomModelViewDock>();
        dock_->init(QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns().titles(),
                    presetJobRows, CustomModelViewDock::BackgroundFunction());
        testers_ = std::make_unique<vntest::DockModelTesters>(*dock_);
        // init() only starts the load. The tests count rows at once, so they may not begin before
        // the reload has ended.
        ASSERT_TRUE(spinUntil([&] { return !dock_->reloading(); }));
    }
    void TearDown() override {
        // The dock goes while polling is still off, so it never lives with the switch turned back
        // on.
        dock_.reset();
        CustomModelViewDock::setPollEnabled(true);
        // A test's dialog function may capture that test's locals by reference, so it must not
        // stay set once the test has returned.
        CustomModelViewDock::setLevelDialog({});
    }
    QList<RemovableComboBox*> boxes() const {
        QList<RemovableComboBox*> out;
        // The boxes come in the order of the levels, which the tests index by. Ask again after a
        // change of levels rather than keeping the list, since the boxes may have been rebuilt.
        dock_->processLevelWidgets([&](RemovableComboBox* b) { out << b; });
        return out;
    }
    QToolButton* button(const char* name) const {
        // Gives null when no child has that name, and most callers use the result unchecked, so a
        // renamed button crashes those tests instead of failing them.
        return dock_->findChild<QToolButton*>(QLatin1String(name));
    }
    QComboBox* presetCombo() const {
        return dock_->findChild<QComboBox*>(QStringLiteral("presetCombo"));
    }
    // Answers the next modal dialog: an input dialog with the text, a message box with the button.
    static void answerNext(const QString& text,
                           QMessageBox::StandardButton button = QMessageBox::NoButton) {
        // Must be called before the step that opens the dialog, since that step blocks in the
        // dialog's own event loop and only a timer can still act there. The timer is on the heap
        // because it outlives this call.
        auto* timer = new QTimer;
        // The count is shared through a pointer because the lambda captures by value and could not
        // change a plain copy.
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [timer, tries, text, button] {
            QWidget* modal = QApplication::activeModalWidget();
            // Ticks 1 to 500 look for a dialog and the next one gives up. At 10 ms a tick that is
            // at least five seconds, after which the timer no longer waits to answer some later
            // test's dialog.
            if (++*tries > 500) {
                timer->deleteLater();
                timer->stop();
                return;
            }
            if (auto* input = qobject_cast<QInputDialog*>(modal)) {
                input->setTextValue(text);
                input->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // The box must offer this standard button, as button() gives null for one it
                // lacks. The default NoButton therefore suits input dialogs only.
                box->button(button)->click();
            } else {
                // No dialog is up yet, so the timer keeps running and looks again at the next
                // tick.
                return;
            }
            // One timer gives one answer. A step that opens two dialogs needs two calls.
            timer->stop();
            timer->deleteLater();
        });
        timer->start(10);
    }

    std::unique_ptr<CustomModelViewDock> dock_;
    std::unique_ptr<vntest::DockModelTesters> testers_;
};

// Adding a box groups by the first level name, and choosing another name in it groups again. Each
// of the two steps may reset the grouping model once; a higher count would mean that a box's
// signals rebuild it needlessly.
TEST_F(LevelsTest, AddingALevelAndChoosingANameRebuildsTwice) {
    QSignalSpy resets(dock_->groupingModel().get(), &QAbstractItemModel::modelReset);
    // Emitting the signal runs the connected slots as a click would, without needing the button to
    // be on screen.
    button("addLevelButton")->released();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(dock_->levelState(), QStringList{"Status"});
    boxes().first()->setCurrentText(QStringLiteral("User"));
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(dock_->levelState(), QStringList{"User"});
    EXPECT_TRUE(button("clearLevelsButton")->isVisibleTo(dock_.get()));
    EXPECT_TRUE(button("addPresetButton")->isEnabled());
    QAbstractItemModel* view = dock_->treeView()->model();
    // One row for the login name and one for "someone".
    EXPECT_EQ(view->rowCount(), 2);
}

// Takes the middle of three levels away through its box's own signal, then checks that the state,
// the grouping model and the displayed tree agree on the two left.
TEST_F(LevelsTest, RemovingTheMiddleBoxRegroupsByTheOthersAndUnknownNamesFallBack) {
    dock_->setLevelState({"Status", "User", "Name"});
    ASSERT_EQ(boxes().size(), 3);
    boxes().at(1)->removeButtonClicked();
    EXPECT_EQ(dock_->levelState(), (QStringList{"Status", "Name"}));
    EXPECT_EQ(dock_->groupingModel()->levelCount(), 2);
    QAbstractItemModel* view = dock_->treeView()->model();
    const QModelIndex status = view->index(0, 0);
    ASSERT_GT(view->rowCount(status), 0);
    // The rows under a status now begin with a job name. Had the User level stayed, a user name
    // would stand here.
    EXPECT_TRUE(view->index(0, 0, status).data().toString().startsWith(QStringLiteral("job ")));
    // A saved name that is no level is dropped; a name without a function
    // groups every row under one key.
    dock_->setLevelState({"Vanished"});
    EXPECT_TRUE(dock_->levelState().isEmpty());
    const model::LevelFunctions fallback = dock_->getLevelFunction(QStringLiteral("Vanished"));
    // Two different jobs get the same key, so the fallback puts them into one group.
    EXPECT_EQ(fallback.key.run(dock_->items().at(0)), fallback.key.run(dock_->items().at(1)));
    button("clearLevelsButton")->released();
    EXPECT_EQ(view->rowCount(), 12);
    EXPECT_FALSE(button("clearLevelsButton")->isVisibleTo(dock_.get()));
}

// Levels read from the store, a preset or the settings file are checked as
// read: names the list has no function for are dropped, and a state of more
// levels than the list has functions is left out and told. A preset of
// 20,000 levels made a box per level and stopped the start for good.
TEST_F(LevelsTest, LevelsReadFromStoredStatesAreCheckedAsRead) {
    // Collects warnings so that the test can tell a state dropped with a message from one dropped
    // silently.
    const auto warnings = vntest::recorderFor(logging::logLevelWarning);
    warnings->clear();
    QStringList huge;
    for (int i = 0; i < 20000; ++i) {
        huge << QStringLiteral("Status");
    }
    // Four entries against three functions. All the names are known, so it is the length of the
    // list that exceeds the limit, with the repeated name counted.
    const QStringList tooMany{"Status", "User", "Name", "Status"};
    struct Case {
        const char* what;
        QStringList state;
        QStringList applied;  // the levels after it (from {"User"})
        bool told;
    };
    // A state within the limit is applied with its unknown names taken out, while one over the
    // limit changes nothing and leaves "User". The empty state is valid and clears the levels
    // without a warning.
    const Case cases[] = {
        {"as many as there are functions",
         {"Name", "User", "Status"},
         {"Name", "User", "Status"},
         false},
        {"an unknown name among known ones", {"Status", "Nope", "User"}, {"Status", "User"}, true},
        {"one more than there are functions", tooMany, {"User"}, true},
        {"20,000", huge, {"User"}, true},
        {"nothing", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from one known level shows the difference between a state that was refused,
        // which leaves "User", and one that was applied as empty.
        dock_->setLevelState({"User"});
        // Cleared again after the starting level is set, so that only the case's own warnings
        // count.
        warnings->clear();
        QElapsedTimer clock;
        clock.start();
        dock_->setLevelState(c.state);
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(dock_->levelState(), c.applied);
        EXPECT_EQ(boxes().size(), c.applied.size());
        EXPECT_EQ(!warnings->messages().isEmpty(), c.told)
            << warnings->messages().join('\n').toStdString();
    }

    // Presets: the over-limit and the empty are left out, each told; the
    // others keep their known names.
    // Names of this round's own: each such preset is told once in the
    // process, and an earlier round in it told these already.
    static int round = 0;
    // The static keeps its value when the test is repeated in one process: the first round uses
    // Huge1 and Gone1, the second Huge2 and Gone2.
    ++round;
    const QString hugeName = QStringLiteral("Huge%1").arg(round);
    const QString goneName = QStringLiteral("Gone%1").arg(round);
    vntest::dockStore().presets = {TreeModelPreset(hugeName, "job", huge),
                                   TreeModelPreset("Odd", "job", {"Status", "Nope", "User"}),
                                   TreeModelPreset(goneName, "job", {"Nope"}),
                                   TreeModelPreset("Plain", "job", {"Name"})};
    warnings->clear();
    dock_->updatePresets();
    // Of the four, "Huge" is over the limit and "Gone" has no known name left. "Odd" stays with
    // two of its three names.
    ASSERT_EQ(presetCombo()->count(), 2);
    EXPECT_EQ(presetCombo()->itemText(0), QStringLiteral("Odd"));
    EXPECT_EQ(presetCombo()->itemData(0).toStringList(), (QStringList{"Status", "User"}));
    EXPECT_EQ(presetCombo()->itemText(1), QStringLiteral("Plain"));
    const QString told = warnings->messages().join('\n');
    EXPECT_TRUE(told.contains("'" + hugeName + "'") && told.contains("20000"))
        << told.toStdString();
    EXPECT_TRUE(told.contains("'" + goneName + "'")) << told.toStdString();
    // Reading the presets directly gives the checked list too, so its first entry is "Odd" and not
    // the oversized one stored before it.
    EXPECT_EQ(dock_->readPresets().first().name, QStringLiteral("Odd"));
}

// Each level change rebuilds the tree, and a connection made anew each time would call the
// callback several times for one move. The count also covers the five changes themselves, which
// must not call it.
TEST_F(LevelsTest, ManyLevelChangesLeaveOneCurrentRowConnection) {
    int calls = 0;
    dock_->setSelectionCallback([&](const QVector<std::shared_ptr<type::VornItem>>&) { ++calls; });
    for (int i = 0; i < 5; ++i) {
        // The states alternate from empty at 0 to empty at 4, so the list ends flat and row 3
        // below is a job, not a group.
        dock_->setLevelState(i % 2 ? QStringList{"Status"} : QStringList{});
    }
    QTreeView* tree = dock_->treeView();
    // NoUpdate moves the current index and leaves the selection alone, so the one call comes from
    // the current row changing.
    tree->selectionModel()->setCurrentIndex(tree->model()->index(3, 0),
                                            QItemSelectionModel::NoUpdate);
    EXPECT_EQ(calls, 1);
}

// Walks through the preset dialogs with answers armed beforehand: a new name, the same name
// cancelled, the same name confirmed, and an empty name. The store is checked after each, since
// the combo alone would not show what was saved.
TEST_F(LevelsTest, PresetsAreAddedAskedBeforeReplacingAndApplied) {
    dock_->setLevelState({"Status", "User"});
    answerNext(QStringLiteral("By status"));
    button("addPresetButton")->released();
    ASSERT_EQ(vntest::dockStore().presets.size(), 1);
    EXPECT_EQ(vntest::dockStore().presets.first().state, (QStringList{"Status", "User"}));
    EXPECT_EQ(presetCombo()->currentText(), QStringLiteral("By status"));

    // The same name in other letters asks; Cancel keeps the stored preset and
    // makes it current without applying it.
    dock_->setLevelState({"Name"});
    // Two dialogs follow each other, so two answers are armed, in the order the dialogs open:
    // first the name, then the question.
    answerNext(QStringLiteral("BY STATUS"));
    answerNext(QString(), QMessageBox::Cancel);
    button("addPresetButton")->released();
    ASSERT_EQ(vntest::dockStore().presets.size(), 1);
    EXPECT_EQ(vntest::dockStore().presets.first().state, (QStringList{"Status", "User"}));
    EXPECT_EQ(presetCombo()->currentText(), QStringLiteral("By status"));
    // Cancelling makes the stored preset current in the combo, yet the levels stay as the user had
    // them.
    EXPECT_EQ(dock_->levelState(), QStringList{"Name"});

    // Yes replaces it with the current structure.
    answerNext(QStringLiteral("By status"));
    answerNext(QString(), QMessageBox::Yes);
    button("addPresetButton")->released();
    ASSERT_EQ(vntest::dockStore().presets.size(), 1);
    EXPECT_EQ(vntest::dockStore().presets.first().state, QStringList{"Name"});

    // Choosing a preset applies it; choosing it again applies it again.
    vntest::dockStore().presets << TreeModelPreset("Users", "job", {"User"});
    // The preset was put straight into the store, so the combo has to read it again before index 1
    // exists.
    dock_->updatePresets();
    presetCombo()->setCurrentIndex(1);
    EXPECT_EQ(dock_->levelState(), QStringList{"User"});
    dock_->setLevelState({});
    // Choosing the entry that is already current changes no index, so only activated() can report
    // it. The dock has to listen to that signal as well.
    presetCombo()->activated(1);
    EXPECT_EQ(dock_->levelState(), QStringList{"User"});
    // An empty answer stores nothing.
    answerNext(QString());
    button("addPresetButton")->released();
    EXPECT_EQ(vntest::dockStore().presets.size(), 2);
}

// The dialog's answer replaces the user's own functions. A name that is gone may still stand in a
// level box and in stored presets, and both must end up with a name that exists.
TEST_F(LevelsTest, ALevelGoneAfterTheDialogIsReplacedInBoxesAndPresets) {
    vntest::dockStore().functions << TreeModelLevelFunction("Mine", "job", "u", "level_name = 'x'");
    // Level functions are read from the store on request, so the one just added appears only after
    // this call.
    dock_->buildLevelFunctions();
    ASSERT_EQ(dock_->levelNames(), (QStringList{"Status", "User", "Name", "Mine"}));
    dock_->setLevelState({"Mine"});
    vntest::dockStore().presets << TreeModelPreset("Old", "job", {"Status", "Mine"});
    dock_->updatePresets();

    CustomModelViewDock::LevelDialogResult result;
    result.accepted = true;
    result.functionsChanged = true;
    // The result holds the full set of the user's functions, not the changes. As "Mine" is missing
    // from it, it counts as removed.
    result.functions.insert(
        "Yours",
        model::LevelFunctions{model::GetLevelKeyFunction(QStringLiteral("level_name = 'y'")),
                              model::defaultLevelOrderFunction()});
    // Stands in for the modal dialog and checks what the dock hands it. It refers to the local
    // result, so it may be used only while this test runs.
    CustomModelViewDock::setLevelDialog([&](const QStringList& presets,
                                            const CustomModelViewDock::LevelTable&,
                                            const QString& type, CustomModelViewDock*) {
        EXPECT_EQ(presets, QStringList{"Old"});
        EXPECT_EQ(type, QStringLiteral("job"));
        return result;
    });
    button("configureButton")->released();
    EXPECT_EQ(dock_->levelNames(), (QStringList{"Status", "User", "Name", "Yours"}));
    // "Mine" stood at index 3: the box takes the name now there.
    EXPECT_EQ(dock_->levelState(), QStringList{"Yours"});
    ASSERT_EQ(vntest::dockStore().presets.size(), 1);
    // The preset is rewritten in the store too: "Status" stays and "Mine" becomes "Yours".
    EXPECT_EQ(vntest::dockStore().presets.first().state, (QStringList{"Status", "Yours"}));
    ASSERT_EQ(vntest::dockStore().functions.size(), 1);
    EXPECT_EQ(vntest::dockStore().functions.first().python, QStringLiteral("level_name = 'y'"));

    // Presets removed in the dialog: the first left is applied, or none.
    CustomModelViewDock::LevelDialogResult removed;
    removed.presetsChanged = true;
    // With no preset left in the store there is nothing to apply, so the levels are cleared.
    vntest::dockStore().presets.clear();
    dock_->applyLevelDialogResult(removed);
    EXPECT_TRUE(dock_->levelState().isEmpty());
}

// Checks the two ways of narrowing the rows without typing a filter, then how the label and icon
// settings decide whether the status buttons and the spacer below them take up room.
TEST_F(LevelsTest, StatusButtonsFilterOwnJobsButtonAndSpacer) {
    dock_->setStatuses(2, {"", "running", "failed"});
    // Three names give two buttons, as the empty one gets none.
    ASSERT_EQ(dock_->statusButtons().size(), 2);
    auto* layout = dock_->findChild<QVBoxLayout*>(QStringLiteral("statusButtonLayout"));
    EXPECT_EQ(layout->itemAt(0)->widget(), dock_->statusButtons().value("running"));
    QAbstractItemModel* view = dock_->treeView()->model();
    dock_->statusButtons().value("running")->setChecked(true);
    dock_->statusButtons().value("failed")->setChecked(true);
    // Checked buttons add up: four running and four failed jobs make eight. With none checked, all
    // twelve show again.
    EXPECT_EQ(view->rowCount(), 8);
    dock_->statusButtons().value("running")->setChecked(false);
    dock_->statusButtons().value("failed")->setChecked(false);
    EXPECT_EQ(view->rowCount(), 12);

    auto* own =
        dock_->findChild<ui::widget::LightToolButton*>(QStringLiteral("onlyUsersJobsButton"));
    own->setChecked(true);
    EXPECT_EQ(view->rowCount(), 6);
    for (int r = 0; r < view->rowCount(); ++r) {
        EXPECT_EQ(view->index(r, 5).data().toString(), util::username().toLower());
    }
    own->setChecked(false);
    EXPECT_EQ(view->rowCount(), 12);

    auto labels = config::ConfigManager::config(config::constants::configUIStatusButtonShowLabels);
    auto icons = config::ConfigManager::config(config::constants::configUIStatusButtonShowIcons);
    labels->setValue(false);
    icons->setValue(false);
    // The buttons take up changed settings only when this is called.
    dock_->updateIconColor();
    // The spacer is the layout's last item. The pointer is used again after the second update, so
    // the dock must resize this same item and not replace it.
    QSpacerItem* spacer = layout->itemAt(layout->count() - 1)->spacerItem();
    ASSERT_NE(spacer, nullptr);
    EXPECT_EQ(spacer->sizeHint(), QSize(0, 0));
    EXPECT_FALSE(dock_->statusButtons().value("running")->isVisibleTo(dock_.get()));
    icons->setValue(true);
    dock_->updateIconColor();
    EXPECT_EQ(spacer->sizeHint(), QSize(20, 40));
    EXPECT_EQ(dock_->statusButtons().value("running")->toolTip(), QStringLiteral("Running"));
}

// Measures the buttons against the shown preset combo and compares their icon pixels with the
// palette, so both a wrong size and an untinted icon fail.
TEST_F(LevelsTest, ToolButtonsCarryTheirTintedIconsSizedToThePresetCombo) {
    registerProgramResources();
    // Status buttons show icons only by a setting the catalogue holds.
    config::ConfigManager::config(config::constants::configUIStatusButtonShowIcons)->setValue(true);
    // One level is needed so that there is a level box with a remove button to measure.
    dock_->setLevelState({"Status"});
    dock_->setStatuses(2, {"running", "complete"});
    // The combo's height, which the sizes below are taken from, is settled only once the dock is
    // shown and laid out.
    dock_->show();
    dock_->updateIconColor();
    const int h = presetCombo()->height();
    ASSERT_GT(h, 10);
    const QColor tint = QApplication::palette().color(QPalette::WindowText);
    struct Case {
        QToolButton* button;
        // How many pixels smaller than its button the icon is: with a combo 24 high, an inset of 8
        // gives an icon of 16 and an inset of 6 gives one of 18.
        int inset;
    };
    QList<Case> cases{{button("configureButton"), 8},
                      {button("addLevelButton"), 8},
                      {button("addPresetButton"), 8},
                      {button("clearLevelsButton"), 6},
                      {button("resetButton"), 6}};
    cases.append({boxes().first()->findChild<QToolButton*>(QStringLiteral("removeButton")), 8});
    for (const Case& c : cases) {
        ASSERT_NE(c.button, nullptr);
        SCOPED_TRACE(c.button->objectName().toStdString());
        EXPECT_EQ(c.button->size(), QSize(h, h));
        EXPECT_EQ(c.button->iconSize(), QSize(h - c.inset, h - c.inset));
        const QImage icon = c.button->icon().pixmap(64, 64).toImage();
        ASSERT_FALSE(icon.isNull());
        // Every visible pixel has the window's text colour.
        int visible = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const QColor pixel = icon.pixelColor(x, y);
                // Soft edges are skipped, because the colour of a nearly transparent pixel is too
                // imprecise to compare.
                if (pixel.alpha() > 200) {
                    ++visible;
                    // The three channel differences are added together, so 4 in each is still
                    // accepted.
                    EXPECT_LE(qAbs(pixel.red() - tint.red()) + qAbs(pixel.green() - tint.green()) +
                                  qAbs(pixel.blue() - tint.blue()),
                              12);
                }
            }
        }
        // Without this, a blank icon would pass, having no pixel to compare.
        EXPECT_GT(visible, 20);
    }
    // The status buttons and the own-jobs button show their icons; the lamps load.
    for (const QString& status : {QStringLiteral("running"), QStringLiteral("complete")}) {
        EXPECT_FALSE(dock_->statusButtons().value(status)->icon().pixmap(26, 26).isNull())
            << status.toStdString();
    }
    EXPECT_FALSE(dock_->findChild<QToolButton*>(QStringLiteral("onlyUsersJobsButton"))
                     ->icon()
                     .pixmap(26, 26)
                     .isNull());
    EXPECT_FALSE(QPixmap(QStringLiteral(":/resources/images/lightGreen.png")).isNull());
    EXPECT_FALSE(QPixmap(QStringLiteral(":/resources/images/lightOff.png")).isNull());
    EXPECT_FALSE(QPixmap(QStringLiteral(":/down_arrow.png")).isNull());
    EXPECT_FALSE(QPixmap(QStringLiteral(":/resources/icons/bin.png")).isNull());
    EXPECT_FALSE(button("advancedSearchButton")->icon().pixmap(12, 12).isNull());
}

// The second dock is never initialised by the test: its name, type, levels, statuses and rows all
// have to come through link().
TEST_F(LevelsTest, LinkingShowsTheSameListInAnotherDock) {
    dock_->setLevelState({"Status"});
    dock_->setStatuses(2, {"running", "failed"});
    CustomModelViewDock other;
    dock_->link(&other);
    ASSERT_TRUE(spinUntil([&] { return !other.reloading(); }));
    EXPECT_EQ(other.name(), QStringLiteral("Jobs"));
    EXPECT_EQ(other.type(), QStringLiteral("job"));
    EXPECT_EQ(other.levelState(), QStringList{"Status"});
    EXPECT_EQ(other.statuses(), (QStringList{"running", "failed"}));
    EXPECT_EQ(other.items().size(), 12);
}

// The journey that crashed: two levels, a user and a status expanded, a
// level row clicked, then the reset button, which rebuilds the levels from
// the state that each rebuilt box rewrites.
TEST_F(LevelsTest, ResetAfterClickingALevelRowKeepsTheLevels) {
    // The click below needs a shown tree with real row rectangles.
    dock_->resize(600, 400);
    dock_->show();
    dock_->setLevelState({"User", "Status"});
    QTreeView* tree = dock_->treeView();
    QAbstractItemModel* view = tree->model();
    ASSERT_EQ(view->rowCount(), 2);
    const QModelIndex user = view->index(0, 0);
    tree->expand(user);
    const QModelIndex status = view->index(0, 0, user);
    tree->expand(status);
    ASSERT_GT(view->rowCount(status), 0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualRect(status).center());
    // Makes sure that the click hit the level row, as the case depends on a group being current
    // when the reset comes.
    ASSERT_EQ(tree->currentIndex(), status);
    // Each round starts from what the last reset left, so damage that builds up over several
    // resets shows as well.
    for (int round = 0; round < 3; ++round) {
        button("resetButton")->released();
        // The reset loads the rows anew and returns before they are there. The indexes taken above
        // must not be used after it.
        ASSERT_TRUE(spinUntil([&] { return !dock_->reloading(); }));
        EXPECT_EQ(dock_->levelState(), (QStringList{"User", "Status"}));
        ASSERT_EQ(boxes().size(), 2);
        EXPECT_EQ(boxes().at(0)->currentText(), QStringLiteral("User"));
        EXPECT_EQ(boxes().at(1)->currentText(), QStringLiteral("Status"));
        EXPECT_EQ(dock_->groupingModel()->levelCount(), 2);
        EXPECT_EQ(vntest::leafTexts(view).size(), 12);
    }
}

// Progress sorts by its number and worker names as people read them.
TEST(ListDockSorting, ProgressByNumberAndWorkerNamesNaturally) {
    vntest::installMemoryDockStore();
    vntest::installTestLevels();
    CustomModelViewDock::setPollEnabled(false);
    auto jobRows = [] {
        CustomModelViewDock::Rows rows;
        // Sorted as text in descending order these would give 9%, 50%, 45%, 41%, 100%, 0%, so the
        // expected order below can come only from the numbers.
        const QStringList progress{"50%", "45%", "100%", "41%", "9%", "0%"};
        for (int id = 1; id <= progress.size(); ++id) {
            auto job = std::make_shared<type::VornJob>();
            job->id = id;
            type::VornItemData row;
            row.element = job;
            row.values.insert(0, id);
            row.values.insert(1, progress.at(id - 1));
            rows.insert(id, row);
        }
        return rows;
    };
    auto workerRows = [] {
        CustomModelViewDock::Rows rows;
        // Plain text order would put render10, render100 and render11 before render9. The natural
        // order compares the digits as a number.
        for (const QString& name : {"render100", "render10", "render11", "render9", "gpu2"}) {
            auto worker = std::make_shared<type::VornWorker>();
            worker->name = name;
            type::VornItemData row;
            // A worker row has to state its kind, while the job rows here leave the field as it
            // is.
            row.kind = type::VornItemData::kWorker;
            row.element = worker;
            row.values.insert(0, name);
            rows.insert(name, row);
        }
        return rows;
    };
    CustomModelViewDock jobs;
    jobs.init(QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns().titles(), jobRows,
              {});
    CustomModelViewDock workers;
    workers.init(QStringLiteral("Workers"), QStringLiteral("worker"),
                 ::util::workerColumns().titles(), workerRows, {});
    ASSERT_TRUE(spinUntil([&] { return !jobs.reloading() && !workers.reloading(); }));
    jobs.treeView()->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(vntest::rowTexts(jobs.treeView()->model(), QModelIndex(), 1),
              (QStringList{"100%", "50%", "45%", "41%", "9%", "0%"}));
    workers.treeView()->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(vntest::rowTexts(workers.treeView()->model()),
              (QStringList{"gpu2", "render9", "render10", "render11", "render100"}));
    CustomModelViewDock::setPollEnabled(true);
}

TEST(BuiltInLevels, JobAndWorkerDocksOfferTheirTablesThenTheUsersOwn) {
    vntest::installMemoryDockStore();
    vntest::dockStore() = vntest::MemoryDockStore();
    vntest::dockStore().functions << TreeModelLevelFunction("Mine", "job", "u", "level_name = 'x'");
    // Takes away the test levels that other tests install for the whole process, so the docks fall
    // back on their own tables.
    CustomModelViewDock::setBuiltInLevelSource({});
    CustomModelViewDock::setPollEnabled(false);
    CustomModelViewDock jobs;
    jobs.init(QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns().titles(), {}, {});
    CustomModelViewDock workers;
    workers.init(QStringLiteral("Workers"), QStringLiteral("worker"),
                 ::util::workerColumns().titles(), {}, {});
    // 31 of its own and the user's "Mine", which comes last. The worker dock shows 31, since
    // "Mine" was stored for the type "job".
    EXPECT_EQ(jobs.levelNames().size(), 32);
    EXPECT_EQ(jobs.levelNames().last(), QStringLiteral("Mine"));
    EXPECT_EQ(workers.levelNames().size(), 31);
    // Even without a fetch function the reload has to come to an end.
    ASSERT_TRUE(spinUntil([&] { return !jobs.reloading() && !workers.reloading(); }));
    CustomModelViewDock::setPollEnabled(true);
    // Puts the test levels back for the tests that follow.
    vntest::installTestLevels();
}

// Checks the box on its own, without a dock: the inner button's signal has to come out as the
// box's own, and a new choice has to be reported once.
TEST(RemovableComboBox, ItemsInOrderContainsIgnoresCaseAndRemoveSignals) {
    RemovableComboBox box;
    box.addItems({"Status", "User"});
    box.addItems({"Name"});
    EXPECT_EQ(box.itemText(0), QStringLiteral("Status"));
    EXPECT_EQ(box.itemText(2), QStringLiteral("Name"));
    EXPECT_TRUE(box.contains(QStringLiteral("status")));
    EXPECT_FALSE(box.contains(QStringLiteral("stat")));
    QSignalSpy removed(&box, &RemovableComboBox::removeButtonClicked);
    // Made after the items are added, so that the first item becoming current is not counted.
    QSignalSpy changed(&box, &RemovableComboBox::currentTextChanged);
    box.findChild<QToolButton*>(QStringLiteral("removeButton"))->released();
    box.setCurrentText(QStringLiteral("User"));
    EXPECT_EQ(removed.count(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().toString(), QStringLiteral("User"));
    EXPECT_EQ(box.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(box.minimumWidth(), 150);
    EXPECT_EQ(box.maximumWidth(), 300);
    box.show();
    auto* remove = box.findChild<QToolButton*>(QStringLiteral("removeButton"));
    EXPECT_EQ(remove->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

// Both delegates get the same option and index, so the difference is the delegate's own and does
// not depend on the font or style.
TEST(SpacedItemDelegate, RowsAreTwentyWiderAndSixTaller) {
    QTreeView view;
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("a row of text"));
    view.setModel(&model);
    QStyledItemDelegate plain;
    model::SpacedItemDelegate spaced(&view);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    const QSize base = plain.sizeHint(option, model.index(0, 0));
    EXPECT_EQ(spaced.sizeHint(option, model.index(0, 0)), base + QSize(20, 6));
    EXPECT_EQ(spaced.parent(), &view);
}

// The background follows three inputs: the theme, the checked state and the enabled state. Being
// disabled wins over being checked, and enabling the button again brings the lighter colour back.
TEST(LightToolButton, CheckedAndEnabledIsLighterDisabledIsPlain) {
    ui::ThemeManager::addTheme(QStringLiteral("LightTest"),
                               QStringLiteral("@background: #336699;\n"));
    ui::ThemeManager::applyTheme(QStringLiteral("LightTest"));
    ui::widget::LightToolButton button;
    EXPECT_TRUE(button.isCheckable());
    const QColor plain = button.currentBackground();
    EXPECT_EQ(plain, QColor(QStringLiteral("#336699")));
    button.setChecked(true);
    // lighter(150) raises the brightness by half: the strongest channel of #336699 goes from 153
    // to about 229.
    EXPECT_EQ(button.currentBackground(), plain.lighter(150));
    button.setEnabled(false);
    EXPECT_EQ(button.currentBackground(), plain);
    button.setEnabled(true);
    button.resize(30, 30);
    // grab() renders the widget and so makes it paint, which is when the style sheet takes the
    // current colour.
    button.grab();
    EXPECT_TRUE(button.styleSheet().contains(plain.lighter(150).name()));
    // Another theme shows on the next paint.
    ui::ThemeManager::addTheme(QStringLiteral("LightTest2"),
                               QStringLiteral("@background: #202020;\n"));
    ui::ThemeManager::applyTheme(QStringLiteral("LightTest2"));
    // The button is still checked, so #202020 has to appear as #303030.
    button.grab();
    EXPECT_TRUE(
        button.styleSheet().contains(QColor(QStringLiteral("#202020")).lighter(150).name()));
}

}  // namespace
