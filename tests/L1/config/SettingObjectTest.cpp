/*
 * Runs each kind of setting object against the fixture's settings file and preference store: in
 * memory, local, central, synched and backed by functions. Reads look at the environment override
 * first and then at the kind's own source; writes go to that source and signal a change unless
 * told not to. Making a local or central setting can already write to its store, so tests that
 * need a stored value put it there before construction. The cache timeout is shared by all central
 * settings, so tests that depend on caching set it themselves. Store calls are counted against a
 * number taken earlier in the test.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QThread>
#include <functional>

#include "FailureCapture.h"
#include "QtPrinters.h"
#include "SettingsTestSupport.h"
#include "config/CentralizedConfig.h"
#include "config/Constants.h"
#include "config/DefaultUtil.h"
#include "config/FunctionConfig.h"
#include "config/InternalConfigManager.h"
#include "config/LocalConfig.h"
#include "config/MemoryConfig.h"
#include "config/SynchedConfig.h"
#include "type/ValueTypes.h"
#include "util/SystemUtil.h"

namespace {

using config::IConfig;
using config::InternalConfigManager;
using namespace config::pack;

// The type of the default value is the declared type of the setting. The key also names the
// override variable: TEST_SETTING is read from VORNUI_TEST_SETTING.
type::ConfigDetail testDetail(const QVariant& defaultValue,
                              const QString& key = QStringLiteral("TEST_SETTING")) {
    return type::ConfigDetail(QStringLiteral("Test"), QStringLiteral("Group"), key,
                              QStringLiteral("Test setting"), QStringLiteral("For tests"),
                              defaultValue, 0, true);
}

// Starts each test with the program name as the sole argument. A test that needs options calls
// startWith() again before it makes its settings.
class SettingObjectTest : public vntest::SettingsTest {
protected:
    void SetUp() override {
        vntest::SettingsTest::SetUp();
        startWith({"vornui"});
    }
};

// One setting object serves all the cases, which shows that the variable is looked up on each read
// and not once at construction.
TEST_F(SettingObjectTest, EnvironmentOverride) {
    auto setting = std::make_shared<LocalConfig>(testDetail(QStringList{"stored"}));
    struct Case {
        const char* text;
        QVariant expected;
    };
    // A colon makes the text a list, and a lone colon makes a list of two empty strings. Text
    // without a colon stays a single string even though a list is declared. An empty variable
    // counts as not set, so the stored value shows through.
    const Case cases[] = {
        {"a:b", QStringList{"a", "b"}}, {"a", QString("a")}, {":", QStringList{"", ""}},
        {"12", QString("12")},  // no conversion to the declared type
        {"", QStringList{"stored"}},
    };
    for (const Case& c : cases) {
        qputenv("VORNUI_TEST_SETTING", c.text);
        EXPECT_EQ(setting->value(), c.expected) << c.text;
    }
    // Cleared while running: counts from the next read.
    qunsetenv("VORNUI_TEST_SETTING");
    EXPECT_EQ(setting->value(), QVariant(QStringList{"stored"}));
}

TEST_F(SettingObjectTest, OverrideWinsOverStoredValuesAndCanBeDisallowed) {
    auto setting = std::make_shared<LocalConfig>(testDetail(5));
    qputenv("VORNUI_TEST_SETTING", "7");
    vntest::SignalCount changed(setting.get(), &IConfig::valueChanged);
    // The new value is stored and signalled although the override hides it: value() still gives
    // the text "7", and 6 appears once the override is disallowed.
    setting->setValue(6);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(InternalConfigManager::settings()->value("TEST_SETTING"), QVariant(6));
    EXPECT_EQ(setting->value(), QVariant("7"));
    setting->dissallowSetByEnvironment();
    EXPECT_EQ(setting->value(), QVariant(6));
}

// Four calls store 1, 1, 2 and 3. Each one runs the store function, and all but the last, which
// passes true as its second argument, signal: four stores and three signals.
TEST_F(SettingObjectTest, SetValueStoresAndSignalsEvenWhenUnchanged) {
    int stores = 0;
    auto setting = std::make_shared<FunctionConfig>(
        testDetail(1), [&stores](IConfig*) { ++stores; }, [](IConfig*) {});
    vntest::SignalCount changed(setting.get(), &IConfig::valueChanged);
    setting->setValue(1);
    // Makes the current value, 1, the one that wasChanged() compares with. Setting 1 again is
    // therefore no change, while setting 2 is.
    setting->initDisplay();
    EXPECT_FALSE(setting->wasChanged());
    setting->setValue(1);
    EXPECT_EQ(stores, 2);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(setting->wasChanged());
    setting->setValue(2);
    EXPECT_TRUE(setting->wasChanged());
    setting->setValue(3, true);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(stores, 4);

    // Composite values compare by content.
    auto choice = std::make_shared<MemoryConfig>(
        testDetail(QVariant::fromValue(ChoiceValue({"a", "b"}, "a"))));
    choice->initDisplay();
    // A second object with equal content, so a comparison by identity would report a change here.
    choice->setValue(QVariant::fromValue(ChoiceValue({"a", "b"}, "a")));
    EXPECT_FALSE(choice->wasChanged());
}

TEST_F(SettingObjectTest, FlagsCallbacksAndKeyValues) {
    auto setting = std::make_shared<MemoryConfig>(testDetail(1));
    EXPECT_FALSE(setting->availableInPreferences());  // only makeConfig takes the flag
    EXPECT_TRUE(setting->editable());
    EXPECT_TRUE(setting->valid());
    vntest::SignalCount readOnly(setting.get(), &IConfig::readOnlySet);
    // The signal reports each call, not each change: the setting was not read-only before, and two
    // calls with false still count two.
    setting->setReadOnly(false);
    setting->setReadOnly(false);
    EXPECT_EQ(readOnly.count(), 2);
    // A key that was never set gives an invalid variant, which callers can tell apart from a
    // stored value.
    EXPECT_FALSE(setting->keyValue("columnCount").isValid());
    setting->setKeyValue("columnCount", 3);
    EXPECT_EQ(setting->keyValue("columnCount"), QVariant(3));
    // endConfiguration() must contain what the callback throws, so a failing editor does not take
    // its caller down.
    setting->setOnConfigurationEndCallback([](IConfig*) { throw std::runtime_error("editor"); });
    EXPECT_NO_THROW(setting->endConfiguration());
    IConfig* seen = nullptr;
    // The callback receives the setting it was registered on, so one function can serve several
    // settings.
    setting->setOnConfigurationEndCallback([&seen](IConfig* c) { seen = c; });
    setting->endConfiguration();
    EXPECT_EQ(seen, setting.get());

    setting->setValue(4);
    // Goes back to the default in the detail, 1, not to the value before the last change.
    setting->reset();
    EXPECT_EQ(setting->value(), QVariant(1));
    EXPECT_EQ(setting->type(), "MemoryConfig");
    EXPECT_EQ(setting->dataTypeName(), "int");
}

TEST_F(SettingObjectTest, MakeConfigRefusesFloats) {
    // An empty setting serves only as a factory: makeConfig() makes a new one of the same kind
    // from the detail it is given.
    const LocalConfig prototype;
    // fromValue() keeps the type float. The plain literal 1.5 further down is a double and is
    // accepted.
    type::ConfigDetail floating = testDetail(QVariant::fromValue(1.5f));
    EXPECT_EQ(vntest::failureOf([&] { prototype.makeConfig(floating); }),
              "Float config types are not supported, use doubles (Test::TEST_SETTING::Test "
              "setting).");
    const auto made = prototype.makeConfig(testDetail(1.5));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->type(), "LocalConfig");
    // The flag in the detail takes effect on this route only; a setting constructed directly
    // reports false, as FlagsCallbacksAndKeyValues shows.
    EXPECT_TRUE(made->availableInPreferences());
}

TEST_F(SettingObjectTest, LocalSettingWritesItsDefaultOnce) {
    {
        // The key is new, so the constructor itself writes 5 to the store; no setValue() is
        // needed.
        LocalConfig first(testDetail(5));
        EXPECT_EQ(InternalConfigManager::settings()->value("TEST_SETTING"), QVariant(5));
    }
    InternalConfigManager::settings()->setValue("TEST_SETTING", 8);
    // The key now exists with 8, so construction leaves it alone. Writing the default each time
    // would undo the user's choice at every start.
    LocalConfig second(testDetail(5));
    EXPECT_EQ(second.value(), QVariant(8));
    EXPECT_EQ(second.type(), "LocalConfig");
    // Unlike construction, reset() overwrites what is stored: 8 becomes 5.
    second.reset();
    EXPECT_EQ(InternalConfigManager::settings()->value("TEST_SETTING"), QVariant(5));

    // A key missing from the store reads as an invalid value.
    InternalConfigManager::settings()->remove("TEST_SETTING");
    // The default is written at construction and not used as a fallback on reads, so removing the
    // key from under a live setting leaves it without a value.
    EXPECT_FALSE(second.value().isValid());

    // A key new to the store is written at construction, so the checks of
    // the store step fail there.
    const type::ConfigDetail unnamed(QStringLiteral("Test"), QString(), QStringLiteral("K"),
                                     QString(), QString(), 1, 0, false);
    // The detail has an area and a key but an empty name. The message gives the other two, so the
    // faulty definition can be found.
    EXPECT_EQ(vntest::failureOf([&] { LocalConfig made(unnamed); }),
              "LocalConfig name is empty (area: Test key: K)");
}

// The settings file gives whole numbers back as doubles; the editor is still
// chosen by the declared type, so Preferences shows 9, not 9.00.
TEST_F(SettingObjectTest, TheDeclaredTypeNamesTheEditorWhateverTheFileGaveBack) {
    InternalConfigManager::settings()->setValue("TEST_SETTING", 9.0);
    LocalConfig whole(testDetail(5));
    EXPECT_EQ(whole.value().userType(), QMetaType::Double);
    EXPECT_EQ(whole.dataTypeName(), "int");
    // The reverse case: 2.0 is a whole number, but the declared default 1.5 keeps the editor for
    // reals.
    InternalConfigManager::settings()->setValue("TEST_REAL", 2.0);
    LocalConfig real(testDetail(1.5, QStringLiteral("TEST_REAL")));
    EXPECT_EQ(real.dataTypeName(), "double");
    InternalConfigManager::settings()->setValue("TEST_FLAG", false);
    LocalConfig flag(testDetail(true, QStringLiteral("TEST_FLAG")));
    EXPECT_EQ(flag.dataTypeName(), "bool");
}

// With this option the setting keeps answering with its declared default: 9 is set, yet 5 is read.
TEST_F(SettingObjectTest, NoStateLocalSettingReadsItsDefault) {
    startWith({"vornui", "--nostate"});
    LocalConfig setting(testDetail(5));
    setting.setValue(9);
    EXPECT_EQ(setting.value(), QVariant(5));
}

TEST_F(SettingObjectTest, CentralSettingCachesItsReads) {
    // Long enough that no cached value runs out during the loop below.
    CentralizedConfig::setCacheTimeout(10000);
    CentralizedConfig setting(testDetail(5));
    ASSERT_TRUE(setting.valid());
    // Not defined at first: defined, then its factory record made.
    EXPECT_TRUE(store->isDefined("TEST_SETTING"));
    // The central store has type names of its own; an int default is defined there as "integer".
    EXPECT_EQ(store->definedType("TEST_SETTING"), "integer");
    EXPECT_EQ(setting.value(), QVariant(5));
    // Taken after the first read, so lookups made by construction and by that read are not counted
    // against the loop.
    const int afterConstruction = store->lookupCount();
    for (int i = 0; i < 5; ++i) {
        setting.value();
    }
    EXPECT_EQ(store->lookupCount(), afterConstruction);

    // The new timeout also applies to the value already cached. After a wait of 30 against a limit
    // of 20 it is stale, so the next read costs exactly one lookup and renews the cache for the
    // read after it.
    CentralizedConfig::setCacheTimeout(20);
    QThread::msleep(30);
    setting.value();
    EXPECT_EQ(store->lookupCount(), afterConstruction + 1);
    setting.value();
    EXPECT_EQ(store->lookupCount(), afterConstruction + 1);
    EXPECT_EQ(setting.type(), "CentralizedConfig");
    // The name comes from the store's record. A setting without a record falls back to the
    // declared type and says "int", as MissingCentralRecordIsHandled shows.
    EXPECT_EQ(setting.dataTypeName(), "integer");
}

TEST_F(SettingObjectTest, CentralSettingWritesOnlyValuesOfItsOwn) {
    // A studio default that the user sees.
    store->createPreference("TEST_SETTING", "Test setting", "integer", 1, 0);
    // A studio record that is not mandated: users see 7 but may set a value of their own.
    auto studio = std::make_shared<preference::Preference>(
        "TEST_SETTING", "integer", config::constants::preferencesStudioLevelName, 7, "!all", 0,
        false, 0);
    store->setValueForUserPreference(studio);
    CentralizedConfig setting(testDetail(5));
    // The studio's 7 wins over both the 1 given when the preference was created and the 5 in the
    // detail.
    EXPECT_EQ(setting.value(), QVariant(7));
    const int writes = store->writeCount();
    // Setting the value the user already sees writes nothing, so no user record is made that would
    // pin 7 for this user.
    setting.setValue(7);
    EXPECT_EQ(store->writeCount(), writes);
    EXPECT_FALSE(store->storedValue("TEST_SETTING", config::constants::preferencesUserLevelName,
                                    ::util::username()));
    // 8 differs from the studio's 7, so it gets a record at the user level, and that record is not
    // mandated.
    setting.setValue(8);
    const auto own = store->storedValue("TEST_SETTING", config::constants::preferencesUserLevelName,
                                        ::util::username());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->value(), QVariant(8));
    EXPECT_FALSE(own->mandated());
}

TEST_F(SettingObjectTest, MandatedCentralSettingIsReadOnly) {
    store->createPreference("TEST_SETTING", "Test setting", "integer", 1, 0);
    // The same studio record as in the test above, except that it is mandated.
    auto mandated = std::make_shared<preference::Preference>(
        "TEST_SETTING", "integer", config::constants::preferencesStudioLevelName, 7, "!all", 0,
        true, 0);
    store->setValueForUserPreference(mandated);
    CentralizedConfig setting(testDetail(5));
    EXPECT_TRUE(setting.readOnly());
    vntest::SignalCount changed(&setting, &IConfig::valueChanged);
    const int writes = store->writeCount();
    // The call is not refused: the value changes for this object and the signal is sent, so a
    // display stays in step, but the store's write count does not move.
    setting.setValue(9);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(setting.value(), QVariant(9));  // in memory only
    EXPECT_EQ(store->writeCount(), writes);
}

TEST_F(SettingObjectTest, CentralDefaultsAtLevels) {
    auto setting = std::make_shared<CentralizedConfig>(testDetail(5));
    // Gives the user a value first; the default saved next is made from a setting that already has
    // a record of its own.
    setting->setValue(6);
    config::pack::util::saveDefault(setting, config::constants::preferencesStudioLevelName, true);
    // A default belongs to a level and not to a person, so it is looked up with an empty user
    // name.
    const auto saved =
        store->storedValue("TEST_SETTING", config::constants::preferencesStudioLevelName, "");
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->mandated());
    EXPECT_EQ(saved->comment(), "Mandated in Studio Defaults");
    EXPECT_EQ(setting->comment(), "Mandated in Studio Defaults");
    EXPECT_TRUE(config::pack::util::hasDefault(setting));
    // Saving again at the same level replaces the mark: the comment turns from "Mandated in" to
    // "Default set in", followed by the level name.
    setting->saveDefault(config::constants::preferencesStudioLevelName, false);
    EXPECT_EQ(setting->comment(), "Default set in Studio Defaults");
    config::pack::util::clearDefault(setting);
    EXPECT_FALSE(config::pack::util::hasDefault(setting));

    // Other kinds and no setting at all: nothing, false.
    const std::shared_ptr<IConfig> local = std::make_shared<LocalConfig>(testDetail(1, "OTHER"));
    EXPECT_NO_THROW(config::pack::util::saveDefault(local, "Studio Defaults", true));
    EXPECT_FALSE(config::pack::util::hasDefault(local));
    EXPECT_NO_THROW(config::pack::util::clearDefault(nullptr));
    EXPECT_FALSE(config::pack::util::hasDefault(nullptr));
}

// The setting's record is shared with the store's cache: a default the
// store does not take changes neither of them.
TEST_F(SettingObjectTest, ARefusedDefaultLeavesTheSharedRecordAsItWas) {
    auto setting = std::make_shared<CentralizedConfig>(testDetail(5));
    setting->setValue(6);
    // Counted after setValue(), so only the attempt to save the default can move the number.
    const int writes = store->writeCount();
    store->setFailing(true);
    setting->saveDefault(config::constants::preferencesStudioLevelName, true);
    store->setFailing(false);
    EXPECT_EQ(store->writeCount(), writes);
    // Had the mark been put on the shared record before the store accepted it, the comment would
    // now claim a mandate that exists nowhere.
    EXPECT_TRUE(setting->comment().isEmpty()) << setting->comment().toStdString();
    // Taken, the default is the setting's record.
    setting->saveDefault(config::constants::preferencesStudioLevelName, true);
    EXPECT_EQ(store->writeCount(), writes + 1);
    EXPECT_EQ(setting->comment(), "Mandated in Studio Defaults");
}

TEST_F(SettingObjectTest, MissingCentralRecordIsHandled) {
    // No store at all: invalid, and nothing is dereferenced anywhere.
    config::setPreferenceStore(nullptr);
    CentralizedConfig orphan(testDetail(5));
    EXPECT_FALSE(orphan.valid());
    EXPECT_FALSE(orphan.value().isValid());
    EXPECT_NO_THROW(orphan.setValue(3));
    EXPECT_NO_THROW(orphan.saveDefault("Studio Defaults", true));
    EXPECT_NO_THROW(orphan.clearDefault());
    EXPECT_FALSE(orphan.hasDefault());
    EXPECT_TRUE(orphan.comment().isEmpty());
    // With no record to ask, the type name comes from the declared default.
    EXPECT_EQ(orphan.dataTypeName(), "int");

    // A record that disappears later: the cached value and mark stand.
    config::setPreferenceStore(store);
    CentralizedConfig::setCacheTimeout(0);
    CentralizedConfig setting(testDetail(5));
    ASSERT_TRUE(setting.valid());
    // From here on the store answers as disabled, which makes the record unavailable to a setting
    // that was made with one.
    store->setEnabledCheck([] { return false; });
    // With a timeout of 0, this short wait makes the cached value stale, so the next read has to
    // ask the store and cope with getting nothing.
    QThread::msleep(2);
    EXPECT_EQ(setting.value(), QVariant(5));
    EXPECT_NO_THROW(setting.setValue(6));
    EXPECT_EQ(setting.comment(), QString());
}

TEST_F(SettingObjectTest, SynchedSettingFollowsItsCentralCopy) {
    InternalConfigManager::settings()->setValue("TEST_SETTING", 3);
    auto synched = std::make_shared<SynchedConfig>(testDetail(1));
    // Without a source the setting works like a local one: the stored 3 wins over the default 1.
    EXPECT_EQ(synched->value(), QVariant(3));
    EXPECT_EQ(synched->type(), "SynchedConfig");

    // The central copy has its own key, so the two stored values can differ and be checked
    // separately.
    type::ConfigDetail centralDetail = testDetail(1, "TEST_SETTING_SYNC");
    auto central = std::make_shared<CentralizedConfig>(centralDetail);
    central->setValue(5);
    // Attaching the source takes over its value at once: the central 5 replaces the local 3, in
    // the settings file too. The central value wins at this moment, so a differing local value is
    // lost.
    synched->setSourceConfig(central);
    EXPECT_EQ(synched->value(), QVariant(5));
    EXPECT_EQ(InternalConfigManager::settings()->value("TEST_SETTING"), QVariant(5));

    // A change of the central copy reaches the local one.
    synched->initDisplay();
    central->setValue(6);
    EXPECT_TRUE(synched->wasChanged());
    EXPECT_EQ(synched->value(), QVariant(6));
    EXPECT_EQ(InternalConfigManager::settings()->value("TEST_SETTING"), QVariant(6));

    // From here on the changes start at the synched setting and must reach three places: its own
    // value, the central copy and the settings file.
    synched->reset();
    EXPECT_EQ(synched->value(), QVariant(1));
    EXPECT_EQ(central->value(), QVariant(1));
    EXPECT_EQ(InternalConfigManager::settings()->value("TEST_SETTING"), QVariant(1));

    synched->setValue(4);
    EXPECT_EQ(central->value(), QVariant(4));
    EXPECT_EQ(InternalConfigManager::settings()->value("TEST_SETTING"), QVariant(4));

    // A default at a level can be saved through the synched setting once a central copy is
    // attached; a plain local setting has none, as CentralDefaultsAtLevels shows.
    synched->saveDefault(config::constants::preferencesStudioLevelName, false);
    EXPECT_TRUE(synched->hasDefault());
}

TEST_F(SettingObjectTest, FunctionSettingNeedsItsFunctions) {
    // The prototype has both functions, but makeConfig() does not pass them on. The new setting
    // holds empty ones, and calling an empty std::function throws bad_function_call on reads and
    // writes alike.
    const FunctionConfig prototype(
        testDetail(1), [](IConfig*) {}, [](IConfig*) {});
    const auto made = prototype.makeConfig(testDetail(1));
    EXPECT_THROW(made->value(), std::bad_function_call);
    EXPECT_THROW(made->setValue(2), std::bad_function_call);
    // The override is answered before the read function is called, so the same setting that threw
    // above now gives a value.
    qputenv("VORNUI_TEST_SETTING", "x");
    EXPECT_EQ(made->value(), QVariant("x"));
    EXPECT_EQ(made->type(), "FunctionConfig");
}

}  // namespace
