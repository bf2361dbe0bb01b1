// The Preferences dialog over the real settings catalogue (local settings
// file): pages, groups and rows in catalogue order, an editor per type,
// edits written at once, Reset with its question, the extras, and what
// closing applies.

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "BuildPaths.h"
#include "ScreenshotFolder.h"
#include "SettingsTestSupport.h"
#include "config/InternalConfigManager.h"
#include "config/LocalConfig.h"
#include "config/SettingsCatalogue.h"
#include "type/ValueTypes.h"
#include "ui/SettingsView.h"
#include "ui/ThemeManager.h"
#include "ui/control/StringMapControl.h"
#include "ui/widget/basics/ShortcutRecorderWidget.h"
#include "ui/widget/inputs/BoolWidget.h"
#include "ui/widget/inputs/ComboWidget.h"
#include "ui/widget/inputs/FloatWidget.h"
#include "ui/widget/inputs/IntWidget.h"
#include "ui/widget/inputs/ListWidget.h"
#include "ui/widget/inputs/StringWidget.h"
#include "ui/widget/inputs/TableWidget.h"
#include "util/ExternalViewerList.h"

namespace {

using namespace config::constants;
using ui::SettingsView;
using vntest::BoxAnswers;
using vntest::CatalogueTest;

// Reads the titles in index order, so one comparison with a literal list checks the number of
// tabs, their titles and their order.
QStringList tabTexts(const QTabWidget* tabs) {
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i) {
        texts.append(tabs->tabText(i));
    }
    return texts;
}

// Finds the tab widget of one area by the page's title. The search takes direct children of the
// page, so a tab widget nested deeper inside an editor cannot be returned instead. The result is
// null both when no page has the title and when the page has no such child, and callers that
// dereference it rely on the page being there.
QTabWidget* groupTabs(SettingsView& view, const QString& area) {
    QTabWidget* pages = view.pages();
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->tabText(i) == area) {
            return pages->widget(i)->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
        }
    }
    return nullptr;
}

// Searches by object name through the whole dialog and gives null when nothing matches. The tests
// depend on these names as much as on the button texts.
QToolButton* pageButton(SettingsView& view, const char* name) {
    return view.findChild<QToolButton*>(QLatin1String(name));
}

// Compares the built dialog with literal titles, so a page or group that is added, renamed or
// moved in the catalogue needs the same change here.
TEST_F(CatalogueTest, PagesGroupsAndRowsFollowTheCatalogue) {
    SettingsView view(nullptr);
    EXPECT_EQ(view.windowTitle(), "Preferences");
    EXPECT_EQ(tabTexts(view.pages()),
              (QStringList{"UI", "Vorn", "Customization", "Plugins", "Filtering"}));
    ASSERT_NE(groupTabs(view, "UI"), nullptr);
    EXPECT_EQ(tabTexts(groupTabs(view, "UI")), (QStringList{"Display", "Parsing", "Logs"}));
    EXPECT_EQ(tabTexts(groupTabs(view, "Vorn")),
              (QStringList{"Supervisor", "Log updating", "Optimize updates", "Advanced"}));
    EXPECT_EQ(tabTexts(groupTabs(view, "Plugins")),
              (QStringList{"General", "Submission", "Context Menus", "Panels"}));
    EXPECT_EQ(tabTexts(groupTabs(view, "Filtering")), QStringList{"Filter"});
    // A page with a single group hides its tab bar, while the UI page with three groups keeps it.
    // isHidden() reads the bar's own state and so works although this dialog is not shown;
    // isVisible() would be false for both.
    EXPECT_TRUE(groupTabs(view, "Filtering")->tabBar()->isHidden());
    EXPECT_EQ(tabTexts(groupTabs(view, "Customization")), QStringList{"Viewing"});
    EXPECT_TRUE(groupTabs(view, "Customization")->tabBar()->isHidden());
    EXPECT_FALSE(groupTabs(view, "UI")->tabBar()->isHidden());

    // Rows of the Display group in position order, labels with the
    // description as tool tip.
    QWidget* display = groupTabs(view, "UI")->widget(0);
    auto* grid = qobject_cast<QGridLayout*>(display->layout());
    ASSERT_NE(grid, nullptr);
    QStringList labels;
    // Column 0 holds the labels. Empty cells and cells with another kind of item are passed over,
    // so the list holds label texts alone, from top to bottom.
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (QLayoutItem* item = grid->itemAtPosition(row, 0)) {
            if (auto* label = qobject_cast<QLabel*>(item->widget())) {
                labels.append(label->text());
                EXPECT_FALSE(label->toolTip().isEmpty());
            }
        }
    }
    EXPECT_EQ(labels, (QStringList{"Font size", "Buttons use theme hue", "Status button icon size",
                                   "Show status labels", "Show status icons",
                                   "View job list as a subjob tree", "Panel tab position"}));

    // One editor kind per type.
    struct Kind {
        // Points at the catalogue's own declaration, so area, key and description need no second
        // copy in the table below.
        const type::ConfigDetail* detail;
        const char* className;
    };
    for (const Kind& k : {Kind{&configUIFontSize, "ui::widget::IntWidget"},
                          Kind{&configUIStatusButtonShowIcons, "ui::widget::BoolWidget"},
                          Kind{&configUIPanelTabPosition, "ui::widget::ComboWidget"},
                          Kind{&configUIOutputRegexes, "ui::widget::ListWidget"},
                          Kind{&configVornSupervisorTimeout, "ui::widget::FloatWidget"},
                          Kind{&configUIJobColumnFilters, "ui::widget::TableWidget"},
                          Kind{&configUIViewerPathRemapping, "ui::widget::TableWidget"},
                          Kind{&configUIEnabledJobPlugins, "ui::widget::TableWidget"},
                          Kind{&configUIFilterTermSeparator, "ui::widget::StringWidget"},
                          Kind{&configVornOverrideSupervisor, "ui::widget::ComboWidget"}}) {
        // Puts the setting's key into each failure message. The ten passes share the same checks
        // and could not be told apart otherwise.
        SCOPED_TRACE(k.detail->key.toStdString());
        ui::widget::Widget* input = view.inputWidget(k.detail->area, k.detail->key);
        ASSERT_NE(input, nullptr);
        // Compares the exact class name of the object, namespace included. A derived class with
        // its own meta-object would fail here, where a qobject_cast would let it through.
        EXPECT_STREQ(input->metaObject()->className(), k.className);
        EXPECT_EQ(input->toolTip(), k.detail->description);
    }
    // Settings that are not Preferences rows have no editor.
    EXPECT_EQ(view.inputWidget("UI", "UI_MINIUI_SHORTCUT"), nullptr);
    EXPECT_EQ(view.inputWidget("Customization", "UI_EXTERNAL_VIEWERS"), nullptr);
    // As declared, this setting is not available in Preferences. The check list test further down
    // turns that flag on and then finds an editor under the same area and key.
    EXPECT_EQ(view.inputWidget("Vorn", "VORN_SUPERVISOR_INFORMATION"), nullptr);

    // The extras below the group tabs.
    ASSERT_NE(pageButton(view, "resetShowDialogButton"), nullptr);
    EXPECT_EQ(pageButton(view, "resetShowDialogButton")->text(), "Reset 'show dialog' settings");
    ASSERT_NE(pageButton(view, "configureExternalViewersButton"), nullptr);
    EXPECT_EQ(pageButton(view, "configureExternalViewersButton")->text(),
              "Configure external viewers");
}

// An unknown title leaves the current page alone, and the match minds letter case: "vorn" stays on
// page 0 and "Vorn" moves. The titles that must not match come first, while page 0 is still
// current, so a wrong match would show.
TEST_F(CatalogueTest, OpenPageChoosesThePageByItsExactTitle) {
    SettingsView view(nullptr);
    view.openPage("Nope");
    EXPECT_EQ(view.pages()->currentIndex(), 0);
    view.openPage("vorn");
    EXPECT_EQ(view.pages()->currentIndex(), 0);
    view.openPage("Vorn");
    EXPECT_EQ(view.pages()->tabText(view.pages()->currentIndex()), "Vorn");
}

// A QDialog normally rejects on Escape and clicks a default button on Return. Either would close
// Preferences in the middle of an edit, so both keys are tried and the dialog must stay open.
TEST_F(CatalogueTest, EscapeAndReturnDoNotCloseTheDialogButCloseDoes) {
    SettingsView view(nullptr);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::keyClick(&view, Qt::Key_Escape);
    QTest::keyClick(&view, Qt::Key_Return);
    auto* separator = view.inputWidget("Filtering", "UI_FILTER_TERM_SEPARATOR");
    // Return goes to the inner line edit as well, because a key that a child does not use up
    // travels on to its parents and can reach the dialog that way.
    QTest::keyClick(separator->findChild<QLineEdit*>(), Qt::Key_Return);
    EXPECT_TRUE(view.isVisible());
    auto* box = view.findChild<QDialogButtonBox*>("buttonBox");
    box->button(QDialogButtonBox::Close)->click();
    EXPECT_FALSE(view.isVisible());
    // Close carries the reject role in a QDialogButtonBox, hence Rejected. The result does not
    // mean that edits were dropped, since they are stored as they are made.
    EXPECT_EQ(view.result(), QDialog::Rejected);
}

// Follows one value through three places: the spin box, the shared setting object and the stored
// settings. The setting is checked while the dialog is still open, since an edit does not wait for
// closing.
TEST_F(CatalogueTest, AnEditReachesTheSettingAtOnceAndTheFile) {
    auto fontSize = setting(configUIFontSize);
    {
        SettingsView view(nullptr);
        auto* spin = view.inputWidget("UI", "UI_FONT_SIZE")->findChild<QSpinBox*>("intSpin");
        ASSERT_NE(spin, nullptr);
        // 9 is the default that Reset restores further down. The test relies on starting without
        // another stored size.
        EXPECT_EQ(spin->value(), 9);
        spin->setValue(13);
        EXPECT_EQ(fontSize->value().toInt(), 13);
    }
    // A separate LocalConfig, not the object the dialog wrote through, so the 13 has to come from
    // the stored settings.
    config::pack::LocalConfig again(configUIFontSize);
    EXPECT_EQ(again.value().toInt(), 13);
}

// The settings file gives whole numbers back as doubles: the font size is
// still edited as a whole number, 9 and not 9.00 (its bounds read it back as
// the whole number its declaration names).
TEST_F(CatalogueTest, AWholeNumberReadBackAsADoubleShowsAsAWholeNumber) {
    // Puts the double into the store directly, past the setting's own setValue(), to get the state
    // that reading a settings file leaves behind.
    config::InternalConfigManager::settings()->setValue("UI_FONT_SIZE", 9.0);
    auto fontSize = setting(configUIFontSize);
    EXPECT_EQ(fontSize->value().toDouble(), 9.0);
    SettingsView view(nullptr);
    QWidget* input = view.inputWidget("UI", "UI_FONT_SIZE");
    ASSERT_NE(input, nullptr);
    // A QDoubleSpinBox shows two decimals by default, which would turn the size into 9.00. The
    // text is compared below as well as the kind of editor, because value() would be equal for 9
    // and 9.00.
    EXPECT_EQ(input->findChild<QDoubleSpinBox*>(), nullptr);
    auto* spin = input->findChild<QSpinBox*>("intSpin");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->text(), "9");
    view.resize(700, 500);
    view.show();
    // The folder is made first, since saving a pixmap creates no directories and would just return
    // false.
    QDir().mkpath(vntest::screenshotFolder());
    EXPECT_TRUE(view.grab().save(vntest::screenshotFolder() + "/preferences-whole-numbers.png"));
    // The editor for whole numbers must still write to a setting that held a double until now: 9.0
    // becomes 10.
    spin->setValue(10);
    EXPECT_EQ(fontSize->value().toInt(), 10);
}

// The Vorn page's time settings read as quantities with their units, not
// as bare numbers with two decimals.
TEST_F(CatalogueTest, TimeSettingsShowTheirNumberWithItsUnit) {
    SettingsView view(nullptr);
    // Holds the full text of each spin box, number and suffix together, so stray decimals as in
    // "60.00 s" fail as well as a missing unit.
    const std::vector<std::pair<const char*, QString>> cases{
        {"VORN_SUPERVISOR_TIMEOUT", "60 s"},
        {"VORN_AUTO_REFRESH_LOG_INTERVAL", "1 min"},
        {"UI_JOB_LIMIT_N_DAYS", "0 days"},
    };
    for (const auto& c : cases) {
        // All three are looked up in the Vorn area, although one key begins with UI. The declared
        // area decides the page, not the key's prefix.
        QWidget* input = view.inputWidget("Vorn", c.first);
        ASSERT_NE(input, nullptr) << c.first;
        // The editor is the floating-point one although the values shown are whole, so leaving out
        // the decimals is a matter of how the text is formed.
        auto* spin = input->findChild<QDoubleSpinBox*>("floatSpin");
        ASSERT_NE(spin, nullptr) << c.first;
        EXPECT_EQ(spin->text(), c.second) << c.first;
    }
    view.openPage("Vorn");
    view.resize(900, 700);
    view.show();
    // Lets the layout and paint events from the page change and the resize run, so the picture
    // shows the Vorn page at its final size.
    QApplication::processEvents();
    QDir().mkpath(vntest::screenshotFolder());
    EXPECT_TRUE(view.grab().save(vntest::screenshotFolder() + "/preferences-units.png"));
}

// The flag is set before the dialog is built. Disabling goes by editor: two other rows of the same
// Display group stay enabled, which they would not if their page were disabled as a whole.
TEST_F(CatalogueTest, ReadOnlySettingsAreDisabledAndTheirPageStaysUsable) {
    setting(configUIStatusButtonIconSize)->setReadOnly(true);
    SettingsView view(nullptr);
    EXPECT_FALSE(view.inputWidget("UI", "UI_STATUS_BUTTON_ICON_SIZE")->isEnabled());
    EXPECT_TRUE(view.inputWidget("UI", "UI_FONT_SIZE")->isEnabled());
    EXPECT_TRUE(view.inputWidget("UI", "UI_STATUS_BUTTON_SHOW_ICONS")->isEnabled());
}

// Sets up the kinds of setting that Reset has to tell apart: ordinary rows, a read-only row, and
// two settings without a row in Preferences. Answering No must leave the edits alone, and
// answering Yes restores the editable rows and nothing else.
TEST_F(CatalogueTest, ResetAnsweredNoChangesNothingAndYesRestoresEveryEditableDefault) {
    auto fontSize = setting(configUIFontSize);
    auto regexes = setting(configUIOutputRegexes);
    auto iconSize = setting(configUIStatusButtonIconSize);
    auto shortcut = setting(configUIMiniUIShortcut);
    auto viewers = setting(configUIExternalViewers);
    auto remap = setting(configUIViewerPathRemapping);
    iconSize->setValue(40);
    iconSize->setReadOnly(true);  // mandated above the user
    shortcut->setValue(QStringLiteral("CTRL+ALT+K"));
    viewers->setValue(
        QVariantMap{{"djv", "true%SEPARATOR%/usr/bin/djv%SEPARATOR%{FRAME_FILEPATH}"}});
    remap->setValue(QVariant::fromValue(StringMap{{"/a", "/b"}}));

    SettingsView view(nullptr);
    // These two change through their settings while the dialog is open, whereas the path remapping
    // was changed before it was built. Reset has to restore both sorts.
    fontSize->setValue(15);
    regexes->setValue(QStringList{"only"});
    auto* box = view.findChild<QDialogButtonBox*>("buttonBox");
    QAbstractButton* reset = box->button(QDialogButtonBox::Reset);
    ASSERT_NE(reset, nullptr);
    {
        // click() returns once the question has been answered, so the object that answers has to
        // exist before it. The block ends the No answers before the Yes answers begin.
        BoxAnswers no(QMessageBox::No);
        reset->click();
        // Asserted rather than expected, because texts.at(0) on the next line needs an entry.
        ASSERT_EQ(no.titles, QStringList{"Reset all preferences?"});
        EXPECT_EQ(no.texts.at(0),
                  "This will reset all preferences to their default values, are "
                  "you sure you want to continue?");
    }
    EXPECT_EQ(fontSize->value().toInt(), 15);
    {
        BoxAnswers yes(QMessageBox::Yes);
        reset->click();
        EXPECT_EQ(yes.titles.size(), 1);
    }
    EXPECT_EQ(fontSize->value().toInt(), 9);
    // Compared with the declaration's default instead of a literal. The editor check below still
    // counts four entries, so a longer or shorter default list needs that number changed.
    EXPECT_EQ(regexes->value().toStringList(), configUIOutputRegexes.defaultValue.toStringList());
    // The value was set as a StringMap inside the variant, so it is read with readPairs(). toMap()
    // gives an empty map for a type it cannot convert, which would look like a reset and prove
    // nothing.
    EXPECT_TRUE(ui::control::StringMapControl::readPairs(remap->value()).isEmpty());
    EXPECT_EQ(iconSize->value().toInt(), 40) << "a mandated value stays";
    // The shortcut and the viewers have no row in Preferences, so Reset passes them by: the
    // shortcut does not go back to CTRL+SHIFT+J and the one viewer stays.
    EXPECT_EQ(shortcut->value().toString(), "CTRL+ALT+K");
    EXPECT_EQ(viewers->value().toMap().size(), 1);
    // The editors show the defaults.
    EXPECT_EQ(view.inputWidget("UI", "UI_FONT_SIZE")->findChild<QSpinBox*>()->value(), 9);
    auto* list = qobject_cast<ui::widget::ListWidget*>(view.inputWidget("UI", "UI_OUTPUT_REGEXES"));
    EXPECT_EQ(list->count(), 4);
    auto* pairs = qobject_cast<ui::widget::TableWidget*>(
        view.inputWidget("Customization", "UI_VIEWER_PATH_REMAPPING"));
    // The pair from /a to /b was there when the dialog was built, so zero rows means that the open
    // table followed the Reset.
    EXPECT_EQ(pairs->tableWidget()->rowCount(), 0);
}

// The setting holds a remembered reply, not choices of the user. Its availability flag decides
// both whether it has a row and whether Reset empties it, so Reset runs once with the flag off and
// once with it on.
TEST_F(CatalogueTest, MemorySettingsAreKeptByTheCheckListButtonsAndResetOnlyWhenShown) {
    auto information = setting(configVornSupervisorInformation);
    const QVariantMap reply{{"address", "127.0.0.1"}, {"version", "7.5-2"}};
    information->setValue(reply);
    // Not shown in Preferences (as declared): Reset leaves it alone.
    ASSERT_FALSE(information->availableInPreferences());
    {
        SettingsView hidden(nullptr);
        BoxAnswers yes(QMessageBox::Yes);
        hidden.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Reset)->click();
    }
    EXPECT_EQ(information->value().toMap(), reply);
    information->setAvailableInPreferences(true);  // shown: a row like any other
    // A new dialog is built after the flag has changed, and this one has the row that the first
    // did not.
    SettingsView view(nullptr);
    auto* input = qobject_cast<ui::widget::TableWidget*>(
        view.inputWidget("Vorn", "VORN_SUPERVISOR_INFORMATION"));
    ASSERT_NE(input, nullptr);
    // Starts at the editor's parent, so buttons placed beside the table are found as well as
    // buttons inside it.
    for (QToolButton* b : input->parentWidget()->findChildren<QToolButton*>()) {
        if (b->text() == "None") {
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }
    // Writes out at once whatever the click may have left waiting. Without this, the next check
    // could pass just because a delayed write had not happened yet.
    input->flushSync();
    EXPECT_EQ(information->value().toMap(), reply);
    {
        BoxAnswers yes(QMessageBox::Yes);
        view.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Reset)->click();
    }
    EXPECT_TRUE(information->value().toMap().isEmpty());
    // Puts the declared flag back, since the first test expects this setting to have no editor.
    information->setAvailableInPreferences(false);
}

// The keys tell a group from a mere prefix: two lie inside showDialog/, while showDialogue just
// begins with the same letters. Matching by leading text alone would switch that one on too.
TEST_F(CatalogueTest, ResetShowDialogSetsEveryStoredChoiceAndTellsOnce) {
    {
        // sync() writes the three values out before the dialog looks for them, and this handle is
        // dropped with the block.
        auto store = config::InternalConfigManager::settings(false);
        store->setValue("showDialog/removeJobs", false);
        store->setValue("showDialog/lockWorkers", false);
        store->setValue("showDialogue", false);
        store->sync();
    }
    SettingsView view(nullptr);
    BoxAnswers ok(QMessageBox::Ok);
    pageButton(view, "resetShowDialogButton")->click();
    // Compares the whole list, so a second box would fail here too.
    EXPECT_EQ(ok.titles, QStringList{"Show dialog settings reset"});
    EXPECT_EQ(ok.texts, QStringList{"The Vorn! UI will now display all dialogs"});
    auto store = config::InternalConfigManager::settings(false);
    EXPECT_EQ(store->value("showDialog/removeJobs").toBool(), true);
    EXPECT_EQ(store->value("showDialog/lockWorkers").toBool(), true);
    EXPECT_EQ(store->value("showDialogue").toBool(), false);
    // Reset changes the choices that are stored and makes up none: a key that was not written
    // before is still absent.
    EXPECT_FALSE(store->contains("showDialog/neverAsked"));
}

// Each case builds a dialog, makes one kind of edit and lets the dialog go at the end of its
// block. That end runs the callbacks and, after a change to the look, applies the theme.
TEST_F(CatalogueTest, ClosingRunsEveryEndOfConfigurationAndTheThemeOnlyForLookChanges) {
    ui::ThemeManager::addTheme("Plain", "QWidget { }");
    // Applied before the spy exists, so this change is not counted and the dialogs have a current
    // theme to apply again.
    ui::ThemeManager::applyTheme("Plain");
    QSignalSpy themes(ui::ThemeManager::self(), &ui::ThemeManager::themeChanged);
    int ended = 0;
    // Throws at each close. The counting callback set next has to run all the same, which the last
    // check of the loop verifies.
    setting(configUIFilterTermSeparator)->setOnConfigurationEndCallback([](config::IConfig*) {
        throw std::runtime_error("a failing reaction");
    });
    setting(configUIJobListAsTree)->setOnConfigurationEndCallback([&](config::IConfig*) {
        ++ended;
    });

    struct Case {
        const char* what;
        std::function<void(SettingsView&)> edit;
        // The number of themeChanged signals expected from one close. A look setting that is
        // clicked twice still gives 1, not 2.
        int themeApplications;
    };
    const std::vector<Case> cases{
        {"other settings only",
         [](SettingsView& v) {
             v.inputWidget("UI", "UI_JOB_LIST_AS_TREE")->findChild<QCheckBox*>()->click();
         },
         0},
        {"font size",
         [](SettingsView& v) {
             v.inputWidget("UI", "UI_FONT_SIZE")->findChild<QSpinBox*>()->setValue(11);
         },
         1},
        {"changed and changed back",
         [](SettingsView& v) {
             // The second click brings the old value back, yet the theme is applied once. A write
             // to a look setting counts as a change, whatever the value is at close.
             auto* box =
                 v.inputWidget("UI", "UI_STATUS_BUTTON_SHOW_LABELS")->findChild<QCheckBox*>();
             box->click();
             box->click();
         },
         1},
        {"nothing", [](SettingsView&) {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The spy is emptied for each case, while the callback counter runs on through all of
        // them, so its value before the case is kept for comparison.
        themes.clear();
        const int endedBefore = ended;
        {
            SettingsView view(nullptr);
            c.edit(view);
        }
        EXPECT_EQ(themes.count(), c.themeApplications);
        // One run for each case, even the one that edits nothing: the callbacks belong to closing
        // and not to a change.
        EXPECT_EQ(ended, endedBefore + 1) << "a throwing callback does not stop the others";
    }
}

// A click in a check list is written after a delay, so the dialog can close before the write. The
// callback keeps the value it sees, which shows the order: the waiting write goes out first, then
// the callbacks run.
TEST_F(CatalogueTest, ACheckListWriteStillPendingAtCloseIsWrittenBeforeTheSettingsApply) {
    auto plugins = setting(configUIEnabledJobPlugins);
    plugins->setValue(QVariantMap{{"Remove", true}, {"Shove", true}});
    QVariant seenAtEnd;
    plugins->setOnConfigurationEndCallback([&](config::IConfig* c) { seenAtEnd = c->value(); });
    {
        SettingsView view(nullptr);
        auto* input = qobject_cast<ui::widget::TableWidget*>(
            view.inputWidget("Plugins", "UI_ENABLED_JOB_PLUGINS"));
        ASSERT_NE(input, nullptr);
        // Row 1 is Shove, because QVariantMap sorts its keys and Remove comes first. Column 0
        // holds the check box, and the click turns true into false.
        qobject_cast<QCheckBox*>(input->tableWidget()->cellWidget(1, 0))->click();
        // Makes sure that the write is still waiting. Had it already gone out, closing would have
        // nothing to write and the test would show nothing.
        ASSERT_TRUE(input->syncPending());
    }
    const QVariantMap expected{{"Remove", true}, {"Shove", false}};
    EXPECT_EQ(plugins->value().toMap(), expected);
    EXPECT_EQ(seenAtEnd.toMap(), expected);
    config::pack::LocalConfig again(configUIEnabledJobPlugins);
    EXPECT_EQ(again.value().toMap(), expected);
}

// The shortcut has no Preferences row, so its recorder is found by object name and not through
// inputWidget().
TEST_F(CatalogueTest, TheMiniViewShortcutIsRecordedAndStoredAtOnce) {
    auto shortcut = setting(configUIMiniUIShortcut);
    SettingsView view(nullptr);
    auto* recorder = view.findChild<ui::widget::ShortcutRecorderWidget*>("miniJobViewShortcut");
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->text(), "CTRL+SHIFT+J");
    bool labelled = false;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        labelled = labelled || label->text() == "Mini Job View shortcut";
    }
    EXPECT_TRUE(labelled);
    // Watches the setting and not the recorder, so it counts stored values rather than pressed
    // keys.
    QSignalSpy written(shortcut.get(), &config::IConfig::valueChanged);
    QTest::keyClick(recorder, Qt::Key_J, Qt::ControlModifier);  // too few modifiers
    EXPECT_EQ(written.count(), 0);
    // Two modifiers are enough. Ctrl with J wrote nothing, while Ctrl and Alt with K writes
    // exactly once, as the text CTRL+ALT+K.
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(shortcut->value().toString(), "CTRL+ALT+K");
    config::pack::LocalConfig again(configUIMiniUIShortcut);
    EXPECT_EQ(again.value().toString(), "CTRL+ALT+K");
}

// Opens the viewers dialog from Preferences and rejects it, after which the stored map must be
// what it was. The sample viewer has blanks and both kinds of quotes in its path and arguments,
// since those are easily lost on the way to stored text and back.
TEST_F(CatalogueTest, ConfigureExternalViewersKeepsTheStoredViewersThroughTheDialog) {
    auto viewers = setting(configUIExternalViewers);
    QMap<QString, type::ExternalViewer> list;
    list.insert("My Viewer",
                type::ExternalViewer("My Viewer", "/opt/my viewer/bin/view \"x\"",
                                     "-title \"{FRAME_BASENAME}\" '{FRAME_FILEPATH}'", true));
    viewers->setValue(::util::externalViewersToStored(list));
    const QVariant before = viewers->value();
    SettingsView view(nullptr);
    QStringList opened;
    QTimer closer;
    // The click below does not return until the modal dialog is closed, so a timer has to reject
    // it from inside that dialog's event loop. It looks every 20 ms.
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // Preferences can be the active modal window itself and must be left alone, as this step
        // is meant for the dialog above it.
        if (modal != nullptr && modal != &view) {
            opened << modal->windowTitle();
            qobject_cast<QDialog*>(modal)->reject();
        }
    });
    closer.start();
    pageButton(view, "configureExternalViewersButton")->click();
    closer.stop();
    EXPECT_EQ(opened, QStringList{"External Viewers"});
    // Checked in two forms: read back into viewers, and as the raw map on the next line. A rewrite
    // that reads the same but is stored differently would fail the second.
    EXPECT_EQ(::util::externalViewersFromStored(viewers->value().toMap()), list);
    EXPECT_EQ(viewers->value().toMap(), before.toMap());
}

// There is no editor for a QDate default. Building the dialog must then fail a check that names
// type, area and key, so such a setting is noticed at once and not as a silently missing row.
TEST_F(CatalogueTest, ASettingOfATypeWithoutEditorStopsTheBuild) {
    const type::ConfigDetail odd(configUIArea, "Display", "UI_ODD", "Odd", "", QDate(2026, 1, 1),
                                 99, true);
    // The setting has to be registered and made available before the dialog is built. Without the
    // flag it would ask for no row, and the check would not be reached.
    config::ConfigManager::addConfig(std::make_shared<config::pack::LocalConfig>(odd));
    config::ConfigManager::config(odd)->setAvailableInPreferences(true);
    EXPECT_EQ(vntest::failedCheck([] { SettingsView view(nullptr); }),
              "Type 'QDate' in UI:UI_ODD is not supported");
}

}  // namespace
