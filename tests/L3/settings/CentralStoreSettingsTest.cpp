// The Preferences dialog over the central preference store (a real
// PostgreSQL server of the test binary): the store's type names choose the
// editors, an edit reaches the store as the user's value, a value mandated
// at a higher level is read-only and survives Reset.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include "L5/lib/CentralPreferenceStore.h"
#include "L5/lib/PreferenceManager.h"
#include "SettingsTestSupport.h"
#include "StoreTestSupport.h"
#include "bridge/Widget.h"
#include "config/Constants.h"
#include "config/IPreferenceStore.h"
#include "config/SettingsCatalogue.h"
#include "type/ValueTypes.h"
#include "ui/SettingsView.h"
#include "ui/control/StringMapControl.h"
#include "ui/widget/inputs/TableWidget.h"
#include "util/SystemUtil.h"

namespace {

using namespace config::constants;
using ui::SettingsView;
using vntest::BoxAnswers;

// Runs the settings over the test server's database. Expectations are checked from two sides:
// through the configuration objects, and by SQL for what was really stored.
class CentralSettingsTest : public vntest::StoreTest {
protected:
    // Switches central preferences on and installs a new store before init, which builds the
    // settings from them. The last check makes sure the settings really are central ones, as the
    // tests would prove nothing over a settings file. Calling it again within a test plays a
    // restart of the program.
    void buildSettings() {
        config::InternalConfigManager::overrideSupportsCentralizedPreferences(true);
        config::setPreferenceStore(std::make_shared<preference::CentralPreferenceStore>());
        config::ConfigManager::init();
        ASSERT_EQ(config::ConfigManager::config(configUIFontSize)->type(),
                  configCentralizedConfigTypeName);
    }
    // Asks the database directly, past the configuration layer, so a value held only in memory
    // does not count. Level 3 is the user's own. Values come back as text, such as "14" or "true",
    // and a key without a user row is expected to give an empty string.
    QString userValue(const QString& key) {
        return server().scalar(
            QStringLiteral("select value from prefs.preference_values v join prefs.preferences p "
                           "on p.id = v.preference where p.key = '%1' and v.level = 3")
                .arg(key));
    }
    static std::shared_ptr<config::IConfig> setting(const type::ConfigDetail& detail) {
        return config::ConfigManager::config(detail);
    }
};

TEST_F(CentralSettingsTest, TheStoresTypeNamesChooseTheEditors) {
    buildSettings();
    SettingsView view(nullptr);
    QStringList pages;
    for (int i = 0; i < view.pages()->count(); ++i) {
        pages.append(view.pages()->tabText(i));
    }
    // The order counts as well as the names, since the lists are compared element by element.
    EXPECT_EQ(pages, (QStringList{"UI", "Vorn", "Customization", "Plugins", "Filtering"}));
    struct Kind {
        const type::ConfigDetail* detail;
        const char* typeName;
        const char* className;
    };
    // Each row pairs a setting with the type name the store reports and the editor expected for
    // it: "real", for example, has to give a FloatWidget.
    for (const Kind& k : {Kind{&configUIFontSize, "integer", "ui::widget::IntWidget"},
                          Kind{&configUIStatusButtonShowIcons, "boolean", "ui::widget::BoolWidget"},
                          Kind{&configUIOutputRegexes, "stringlist", "ui::widget::ListWidget"},
                          Kind{&configUIEnabledJobPlugins, "stringmap", "ui::widget::TableWidget"},
                          Kind{&configUIFilterTermSeparator, "text", "ui::widget::StringWidget"},
                          Kind{&configVornSupervisorTimeout, "real", "ui::widget::FloatWidget"}}) {
        SCOPED_TRACE(k.detail->key.toStdString());
        EXPECT_EQ(setting(*k.detail)->dataTypeName(), k.typeName);
        ui::widget::Widget* input = view.inputWidget(k.detail->area, k.detail->key);
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(input, nullptr);
        // The meta-object names the most derived class with its namespace, so a plain base Widget
        // would not pass.
        EXPECT_STREQ(input->metaObject()->className(), k.className);
    }
    // Pairs report "stringmap" there and still get the pairs editor (with
    // cells to edit, not check boxes).
    auto* remap = qobject_cast<ui::widget::TableWidget*>(
        view.inputWidget("Customization", "UI_VIEWER_PATH_REMAPPING"));
    ASSERT_NE(remap, nullptr);
    EXPECT_EQ(remap->tableWidget()->columnCount(), 2);
    EXPECT_TRUE(remap->isHidden()) << "the pairs editor lays its table out itself";
    // No error may have been reported while the editors were built.
    EXPECT_TRUE(errors->messages().isEmpty()) << errors->messages().join('\n').toStdString();
}

TEST_F(CentralSettingsTest, AnEditReachesTheStoreAsTheUsersValue) {
    buildSettings();
    {
        SettingsView view(nullptr);
        // The inner controls are driven directly, and their change signals carry the edit on. No
        // button of the dialog is pressed.
        view.inputWidget("UI", "UI_FONT_SIZE")->findChild<QSpinBox*>()->setValue(14);
        view.inputWidget("UI", "UI_JOB_LIST_AS_TREE")->findChild<QCheckBox*>()->click();
        EXPECT_EQ(setting(configUIFontSize)->value().toInt(), 14);
        // Checked while the dialog is still open: the edit is stored at once, not on closing. The
        // same check after the block shows that destroying the dialog does not undo it.
        EXPECT_EQ(userValue("UI_FONT_SIZE"), "14");
    }
    EXPECT_EQ(userValue("UI_FONT_SIZE"), "14");
    // The click toggles the box, so "true" also shows that the setting was off before.
    EXPECT_EQ(userValue("UI_JOB_LIST_AS_TREE"), "true");
    // A new start of the program reads them back.
    useServer(server());
    buildSettings();
    // Read through settings built anew, so the 14 comes from the database and not from the objects
    // that were edited.
    EXPECT_EQ(setting(configUIFontSize)->value().toInt(), 14);
    EXPECT_TRUE(setting(configUIJobListAsTree)->value().toBool());
}

TEST_F(CentralSettingsTest, AMandatedValueIsReadOnlyAndResetKeepsItWhileTheRestReturnToDefaults) {
    // The preferences exist (defaults recorded) before the studio mandates.
    buildSettings();
    // Puts 30 at level 1 for everyone as a mandated value, straight into the store. The settings
    // already built do not count on noticing it; they are built again below.
    valueBehind("UI_STATUS_BUTTON_ICON_SIZE", 1, "!all", "30", true);
    // A user value that differs from the default, so that Reset has something to change: 16
    // before, 9 after.
    setting(configUIFontSize)->setValue(16);
    useServer(server());
    buildSettings();
    ASSERT_TRUE(setting(configUIStatusButtonIconSize)->readOnly());
    EXPECT_EQ(setting(configUIStatusButtonIconSize)->value().toInt(), 30);
    EXPECT_EQ(setting(configUIFontSize)->value().toInt(), 16);
    {
        SettingsView view(nullptr);
        EXPECT_FALSE(view.inputWidget("UI", "UI_STATUS_BUTTON_ICON_SIZE")->isEnabled());
        EXPECT_TRUE(view.inputWidget("UI", "UI_FONT_SIZE")->isEnabled());
        // Has to exist before the click: the confirmation is modal and blocks inside click until
        // the helper's timer presses Yes.
        BoxAnswers yes(QMessageBox::Yes);
        view.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Reset)->click();
        // Exactly one question for the whole reset, not one for each setting.
        ASSERT_EQ(yes.titles.size(), 1);
    }
    EXPECT_EQ(setting(configUIFontSize)->value().toInt(), 9);
    // Reset stores the default as the user's value; it does not remove the user's row.
    EXPECT_EQ(userValue("UI_FONT_SIZE"), "9");
    EXPECT_EQ(setting(configUIStatusButtonIconSize)->value().toInt(), 30);
    EXPECT_TRUE(userValue("UI_STATUS_BUTTON_ICON_SIZE").isEmpty())
        << "nothing written for the user";
}

TEST_F(CentralSettingsTest, AnAdministratorSavesDefaultsAtTheStoresLevels) {
    buildSettings();
    config::ConfigManager::config(configVornIsAdmin)->setValue(true);
    // The widgets keep the administrator state, so it has to be dropped after the setting changes
    // or they would go on with the earlier answer.
    ui::widget::Widget::resetAdministratorStateForTesting();
    // The levels come from the store itself, in name order.
    EXPECT_EQ(
        ui::widget::Widget::preferenceLevelNames(),
        (QStringList{"Factory Defaults", "Project Defaults", "Studio Defaults", "User Defaults"}));
    {
        SettingsView view(nullptr);
        ui::widget::Widget* input = view.inputWidget("UI", "UI_FONT_SIZE");
        ASSERT_NE(input, nullptr);
        // The caller owns the menu, so the test holds it in a unique_ptr.
        std::unique_ptr<QMenu> menu(input->buildContextMenu());
        ASSERT_NE(menu, nullptr);
        auto entries = [](const QMenu* m) {
            QStringList texts;
            for (const QAction* a : m->actions()) {
                texts << a->text();
            }
            return texts;
        };
        ASSERT_EQ(entries(menu.get()), (QStringList{"Save default", "Reset"}));
        const QMenu* save = menu->actions().first()->menu();
        ASSERT_NE(save, nullptr);
        // Of the four levels above, "Factory Defaults" is not offered as a place to save.
        EXPECT_EQ(entries(save),
                  (QStringList{"Project Defaults", "Studio Defaults", "User Defaults"}));
        for (const QAction* level : save->actions()) {
            EXPECT_EQ(entries(level->menu()), (QStringList{"Overridable", "Mandated"}));
        }
    }
    // The administrator state is shared by all widgets, so it is put back and dropped again for
    // the tests that follow.
    config::ConfigManager::config(configVornIsAdmin)->setValue(false);
    ui::widget::Widget::resetAdministratorStateForTesting();
}

TEST_F(CentralSettingsTest, PathRemappingEditedInTheDialogComesBackAsPairs) {
    buildSettings();
    {
        SettingsView view(nullptr);
        auto* input = qobject_cast<ui::widget::TableWidget*>(
            view.inputWidget("Customization", "UI_VIEWER_PATH_REMAPPING"));
        ASSERT_NE(input, nullptr);
        QTableWidget* table = input->tableWidget();
        // The row has to exist first, as a table does not take items outside its range. It owns
        // the items set below.
        table->setRowCount(1);
        // The space here and both kinds of quotes in the other cell would come back changed if the
        // pairs were stored without proper quoting.
        table->setItem(0, 0, new QTableWidgetItem("/mnt/a b"));
        table->setItem(0, 1, new QTableWidgetItem("/net/\"c\"/'d'"));
    }
    useServer(server());
    buildSettings();
    // Compares the pairs read from settings built anew, so the text has gone through the database
    // and back.
    EXPECT_EQ(
        ui::control::StringMapControl::readPairs(setting(configUIViewerPathRemapping)->value()),
        (StringMap{{"/mnt/a b", "/net/\"c\"/'d'"}}));
}

}  // namespace
