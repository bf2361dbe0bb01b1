// The list dock's configure button opens the program's tree-level dialog:
// a function added there becomes a level of the dock and is stored for the
// user, and a preset removed there leaves the dock's preset list.
#include <QCodeEditor.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include "../dialog/ModalSteps.h"
#include "ListDockTestSupport.h"
#include "farm/JobColumns.h"
#include "ui/dialog/ConfigureCustomTreeLevelsDialog.h"

using ui::dialog::ConfigureCustomTreeLevelsDialog;
using ui::widget::CustomModelViewDock;
using vntest::ModalSteps;

namespace {

// Drives the dock's tree-level dialog from end to end against an in-memory dock store. The store
// is seeded with two presets, then the configure button's signal starts a modal dialog that a
// queued list of steps operates: remove the first preset, confirm the message box, add a level
// function and accept. The dock and the store are compared with the expected outcome once the
// dialog has closed. The steps must be set up before the button is released, and the dock's static
// polling switch is turned back on at the end.
TEST(TreeLevelDialogHookup, TheConfigureButtonOpensTheDialogAndTheDockTakesItsAnswer) {
    vntest::installMemoryDockStore();
    vntest::installTestLevels();
    // The store outlives a single test, so it starts empty here; the counts of one function and
    // one preset checked below rest on that.
    vntest::dockStore() = vntest::MemoryDockStore();
    // The order matters: the dialog step removes row 0, which is Old, and leaves Keep with its
    // level User to be applied.
    vntest::dockStore().presets << TreeModelPreset("Old", "job", {"Status"})
                                << TreeModelPreset("Keep", "job", {"User"});
    // Another test may have replaced the dock's dialog: the program's own.
    CustomModelViewDock::setLevelDialog(&ui::dialog::runTreeLevelDialog);
    CustomModelViewDock::setPollEnabled(false);
    CustomModelViewDock dock;
    dock.init(
        QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns().titles(),
        [] { return CustomModelViewDock::Rows(); }, CustomModelViewDock::BackgroundFunction());
    ASSERT_TRUE(vntest::spinUntil([&] { return !dock.reloading(); }));
    ASSERT_EQ(dock.levelNames(), (QStringList{"Status", "User", "Name"}));

    QStringList presetsSeen;
    // Each step waits for a modal window of its type. Releasing the remove button brings up a
    // message box, so the work on the same dialog goes on in a third step, after the box was
    // answered.
    ModalSteps steps(
        {ModalSteps::on<ConfigureCustomTreeLevelsDialog>([&](ConfigureCustomTreeLevelsDialog* d) {
             auto* presets = d->findChild<QListWidget*>("presetList");
             for (int i = 0; i < presets->count(); ++i)
                 presetsSeen << presets->item(i)->text();
             // Built-in levels are not listed.
             EXPECT_EQ(d->findChild<QListWidget*>("levelFunctionList")->count(), 0);
             presets->setCurrentRow(0);
             presets->item(0)->setSelected(true);
             d->findChild<QToolButton*>("removePresetButton")->released();
         }),
         ModalSteps::on<QMessageBox>(
             [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }),
         ModalSteps::on<ConfigureCustomTreeLevelsDialog>([](ConfigureCustomTreeLevelsDialog* d) {
             d->findChild<QToolButton*>("addLevelFunctionButton")->released();
             d->findChild<QCodeEditor*>()->setPlainText("level_name = job.user()");
             d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
         })});
    // The dialog runs inside this call, so the checks below see its finished result.
    dock.findChild<QToolButton*>(QStringLiteral("configureButton"))->released();
    // Checks made inside a step count only if that step ran.
    EXPECT_TRUE(steps.finished());
    EXPECT_EQ(presetsSeen, (QStringList{"Old", "Keep"}));

    EXPECT_EQ(dock.levelNames(), (QStringList{"Status", "User", "Name", "New level function"}));
    ASSERT_EQ(vntest::dockStore().functions.size(), 1);
    const TreeModelLevelFunction& stored = vntest::dockStore().functions.first();
    EXPECT_EQ(stored.name, QStringLiteral("New level function"));
    EXPECT_EQ(stored.type, QStringLiteral("job"));
    EXPECT_EQ(stored.python, QStringLiteral("level_name = job.user()"));
    ASSERT_EQ(vntest::dockStore().presets.size(), 1);
    EXPECT_EQ(vntest::dockStore().presets.first().name, QStringLiteral("Keep"));
    // The combo is asked only for the two names, so other entries in it do not matter.
    auto* combo = dock.findChild<QComboBox*>(QStringLiteral("presetCombo"));
    QStringList comboTexts;
    for (int i = 0; i < combo->count(); ++i)
        comboTexts << combo->itemText(i);
    EXPECT_FALSE(comboTexts.contains("Old"));
    EXPECT_TRUE(comboTexts.contains("Keep"));
    // The first preset left is applied.
    EXPECT_EQ(dock.levelState(), QStringList{"User"});
    CustomModelViewDock::setPollEnabled(true);
}

}  // namespace
