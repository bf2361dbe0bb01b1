/*
 * Checks how the settings catalogue is built and rebuilt: each declared setting must be registered
 * with the attributes of its declaration and the storage kind of the run. A test prepares the
 * supervisor, the store or the settings file, calls startWith with a command line, wires the store
 * where central storage matters, and then registers the settings, usually through startUp. Stored
 * settings are central by default, but local with --nostate, a supervisor flag or a failing store.
 * Links to central copies are made later, so tests wait before looking at them. The last fixture
 * covers path remapping.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <limits>
#include <mutex>

#include "EventLoopHelpers.h"
#include "FailureCapture.h"
#include "QtPrinters.h"
#include "RecordingLogger.h"
#include "SettingsTestSupport.h"
#include "config/Constants.h"
#include "config/JSONSettingsFormat.h"
#include "config/MemoryConfig.h"
#include "config/SettingsCatalogue.h"
#include "config/SynchedConfig.h"
#include "config/WidgetSizes.h"
#include "util/StringUtil.h"
#include "util/SystemUtil.h"

namespace {

using config::ConfigManager;
using config::InternalConfigManager;
using config::Setting;
namespace constants = config::constants;

// Compares two lists: the live catalogue, walked area by area, and Setting::all(), the
// declarations it should have been built from.
class ConfigManagerTest : public vntest::SettingsTest {
protected:
    // Kinds of every registered setting, by key.
    static QMap<QString, QString> kinds() {
        QMap<QString, QString> result;
        const auto& catalog = ConfigManager::catalog();
        for (auto area = catalog.cbegin(); area != catalog.cend(); ++area) {
            for (auto entry = area->cbegin(); entry != area->cend(); ++entry) {
                // The areas are merged into one map, so a key used in two areas counts once and
                // the size no longer matches the number of declarations.
                result.insert(entry.key(), entry.value()->type());
                EXPECT_EQ(entry.value()->details().area, area.key());
            }
        }
        return result;
    }

    // The storage kind of a declaration's live setting; `stored` for the
    // settings made with the run's storage kind.
    static QString kindOf(const Setting& setting, const QString& stored) {
        switch (setting.kind()) {
            case Setting::Stored:
                // The one kind whose live type depends on the run; the others are fixed by the
                // declaration.
                return stored;
            case Setting::Local:
                return "LocalConfig";
            case Setting::Synched:
                return "SynchedConfig";
            case Setting::Memory:
                return "MemoryConfig";
            case Setting::AdministratorAnswer:
                return "FunctionConfig";
        }
        return QString();
    }

    // Every declared setting is registered, as declared and with its kind,
    // and nothing else is.
    static void expectTheDeclaredCatalogue(const QString& stored) {
        const QMap<QString, QString> registered = kinds();
        // Equal sizes, together with the look-up of each declaration below, prove that both sets
        // are the same, with nothing missing and nothing extra.
        EXPECT_EQ(registered.size(), Setting::all().size());
        for (const Setting* declared : Setting::all()) {
            SCOPED_TRACE(declared->key.toStdString());
            // Has to come before config(), which makes a setting on the spot for an unregistered
            // declaration with a default value and would hide that it was missing.
            ASSERT_TRUE(ConfigManager::contains(*declared));
            const auto live = ConfigManager::config(*declared);
            expectMadeAsDeclared(*declared, *live);
            EXPECT_EQ(live->type(), kindOf(*declared, stored));
        }
    }

    static void expectMadeAsDeclared(const Setting& declared, config::IConfig& live) {
        const type::ConfigDetail& detail = live.details();
        EXPECT_EQ(detail.area, declared.area);
        EXPECT_EQ(detail.group, declared.group);
        EXPECT_EQ(detail.key, declared.key);
        EXPECT_EQ(detail.label, declared.label);
        EXPECT_EQ(detail.position, declared.position);
        EXPECT_TRUE(config::sameValue(detail.defaultValue, declared.defaultValue));
        // A memory setting is kept out of the preferences even when its declaration asks to be
        // there.
        EXPECT_EQ(live.availableInPreferences(),
                  declared.availableInPreferences && declared.kind() != Setting::Memory);
        EXPECT_EQ(live.editable(), !declared.traits().testFlag(Setting::NotEditable));
        EXPECT_EQ(live.setByEnvironmentAllowed(),
                  !declared.traits().testFlag(Setting::NotFromEnvironment));
        // Checks the declared key values only; a live setting may carry more of them.
        for (auto it = declared.keyValues().cbegin(); it != declared.keyValues().cend(); ++it) {
            EXPECT_EQ(live.keyValue(it.key()), it.value()) << it.key().toStdString();
        }
    }

    // vornSpecificInit() adds to what init() registered. A rebuild through reset() does not stand
    // in for it, so tests that need the whole catalogue after a reset call it again.
    static void startUp() {
        ConfigManager::init();
        ConfigManager::initFixedFont();
        ConfigManager::vornSpecificInit();
    }

    // Looks the setting up at each call, so it follows a rebuild of the catalogue; null when the
    // live setting is of another kind.
    static std::shared_ptr<config::pack::SynchedConfig> logCount() {
        return std::dynamic_pointer_cast<config::pack::SynchedConfig>(
            ConfigManager::config(constants::configUILogfileCount));
    }
};

// Records the order in which preferences are made.
class RecordingStore : public config::pack::MemoryPreferenceStore {
public:
    void createPreference(const QString& key, const QString& description, const QString& typeName,
                          int availableInPreferences, int pipeline) override {
        {
            // The lock covers the list alone and is released before the base class is called, so
            // nothing the base class does runs under it.
            std::lock_guard<std::mutex> lock(mutex_);
            created_.append(key);
        }
        MemoryPreferenceStore::createPreference(key, description, typeName, availableInPreferences,
                                                pipeline);
    }
    // Returns a copy made under the lock, so the caller can compare it while preferences are still
    // being made.
    QStringList created() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return created_;
    }

private:
    mutable std::mutex mutex_;
    QStringList created_;
};

TEST_F(ConfigManagerTest, CentralStartUpRegistersTheWholeCatalogue) {
    startWith({"vornui"});
    wireStoreToSettings();
    startUp();
    // Fixes the size of the catalogue: adding or removing a declaration means changing this
    // number, and the same number at the end of ADeclaredSettingIsRegisteredByItsKind.
    EXPECT_EQ(Setting::all().size(), 45);
    expectTheDeclaredCatalogue("CentralizedConfig");
    // The whole start-up asks the supervisor for its configuration once, however many settings are
    // registered.
    EXPECT_EQ(supervisor->configCalls.load(), 1);

    // Treatments before registration.
    EXPECT_EQ(ConfigManager::config(constants::configUIJobColumnFilters)->keyValue("columnCount"),
              QVariant(3));
    EXPECT_EQ(ConfigManager::config(constants::configAdditionalPluginPaths)->keyValue("list_type"),
              QVariant("directory"));
    EXPECT_EQ(ConfigManager::config(constants::configSubmissionAdditionalPluginPaths)
                  ->keyValue("list_type"),
              QVariant("directory"));
    EXPECT_FALSE(ConfigManager::config(constants::configUIPanelTabPosition)->editable());
    EXPECT_TRUE(ConfigManager::config(constants::configUISubmissionRememberLastJob)
                    ->availableInPreferences());
    EXPECT_FALSE(ConfigManager::config(constants::configVornIsAdmin)->availableInPreferences());
    for (const auto* detail :
         {&constants::configSecAutomaticallyAddUnknownUsers, &constants::configPipelineDevelopers,
          &constants::configVornSupervisorInformation, &constants::configVornIsAdmin}) {
        EXPECT_FALSE(ConfigManager::config(*detail)->setByEnvironmentAllowed())
            << detail->key.toStdString();
    }

    // A fresh user sees the defaults.
    EXPECT_EQ(ConfigManager::config(constants::configUIStatusButtonShowIcons)->value(),
              QVariant(true));
    EXPECT_EQ(ConfigManager::config(constants::configUIStatusButtonIconSize)->value(),
              QVariant(26));
    EXPECT_EQ(ConfigManager::config(constants::configUIFontSize)->value(), QVariant(9));
    // The fixed font takes the same 9 points as the default font size.
    EXPECT_EQ(InternalConfigManager::fixedFont().pointSize(), 9);
    EXPECT_EQ(ConfigManager::config(constants::configVornSupervisorTimeout)->value().toDouble(),
              60.0);

    // 100 ms later the log-file settings follow central copies.
    waitForLinking();
    ASSERT_TRUE(logCount()->sourceConfig());
    // The central copy is a setting of its own, named by the key of the local one with _SYNC
    // added.
    EXPECT_EQ(logCount()->sourceConfig()->details().key, "UI_LOGFILE_COUNT_SYNC");
    EXPECT_TRUE(store->isDefined("UI_LOGFILE_COUNT_SYNC"));
    EXPECT_TRUE(store->isDefined("UI_MAX_LOGFILE_SIZE_SYNC"));
}

// Unlike the supervisor flag in the next test, --nostate changes the kind of the stored settings
// only and leaves the log-file settings linked to their central copies.
TEST_F(ConfigManagerTest, NoStateIsLocalButStillLinksTheLogSettings) {
    startWith({"vornui", "--nostate"});
    wireStoreToSettings();
    startUp();
    expectTheDeclaredCatalogue("LocalConfig");
    waitForLinking();
    ASSERT_TRUE(logCount()->sourceConfig());
    EXPECT_EQ(logCount()->sourceConfig()->details().key, "UI_LOGFILE_COUNT_SYNC");
}

TEST_F(ConfigManagerTest, CentralPreferencesOffOnTheSupervisor) {
    // Has to be there before the start-up reads the configuration. It makes the stored settings
    // local and also keeps the log-file settings unlinked, so the store never gets their _SYNC
    // entries.
    supervisor->configuration.insert("supervisor_flags", "262144");
    startWith({"vornui"});
    wireStoreToSettings();
    startUp();
    EXPECT_TRUE(InternalConfigManager::centralizedPreferencesDisabledOnSupervisor());
    expectTheDeclaredCatalogue("LocalConfig");
    waitForLinking();
    EXPECT_FALSE(logCount()->sourceConfig());
    EXPECT_FALSE(store->isDefined("UI_LOGFILE_COUNT_SYNC"));
}

// The central store makes the missing preferences in the order of
// declaration, the first stored setting first.
TEST_F(ConfigManagerTest, StoreMakesPreferencesInTheOrderOfDeclaration) {
    // Both the fixture's pointer and the settings layer's store are replaced, and before the
    // start-up, so that each preference is made through the recorder.
    auto recording = std::make_shared<RecordingStore>();
    store = recording;
    config::setPreferenceStore(store);
    startWith({"vornui"});
    wireStoreToSettings();
    startUp();
    QStringList stored;
    for (const Setting* declared : Setting::all()) {
        // Synchronised settings are left out: their _SYNC preferences are made when the links are,
        // and this test does not wait for that. The recorded list can therefore be compared as a
        // whole.
        if (declared->kind() == Setting::Stored) {
            stored.append(declared->key);
        }
    }
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(stored.first(), constants::configUIFontSize.key);
    EXPECT_EQ(recording->created(), stored);
}

// A setting declared after the catalogue is registered by its kind like any
// other, with what its declaration asks.
TEST_F(ConfigManagerTest, ADeclaredSettingIsRegisteredByItsKind) {
    // One declaration to try: its kind, traits and key values, and the live type expected from
    // them with central storage on.
    struct Case {
        Setting::Kind kind;
        Setting::Traits traits;
        QVariantMap keyValues;
        const char* type;
    };
    const Case cases[] = {
        {Setting::Stored, Setting::NoTraits, {}, "CentralizedConfig"},
        {Setting::Stored,
         Setting::NotEditable | Setting::NotFromEnvironment,
         {{"list_type", "directory"}},
         "CentralizedConfig"},
        {Setting::Local, Setting::NotFromEnvironment, {}, "LocalConfig"},
        {Setting::Synched, Setting::NoTraits, {}, "SynchedConfig"},
        {Setting::Memory, Setting::NoTraits, {{"columnCount", 2}}, "MemoryConfig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The value 8 differs from the default 5, so the reading below tells whether the
        // environment was used: 8 where it is allowed, 5 with NotFromEnvironment.
        qputenv("VORNUI_TEST_SETTING", "8");
        // Making a Setting adds it to Setting::all() for as long as it lives, so it has to exist
        // before the catalogue is built and is a local of the loop body.
        const Setting declared(constants::configUIArea, QStringLiteral("Test"),
                               QStringLiteral("TEST_SETTING"), QStringLiteral("Test setting"),
                               QString(), 5, 40, true, c.kind, c.traits, c.keyValues);
        startWith({"vornui"});
        wireStoreToSettings();
        startUp();
        ASSERT_TRUE(ConfigManager::contains(declared));
        const auto live = ConfigManager::config(declared);
        EXPECT_EQ(live->type(), c.type);
        expectMadeAsDeclared(declared, *live);
        const bool fromEnvironment = !c.traits.testFlag(Setting::NotFromEnvironment);
        EXPECT_EQ(live->value().toInt(), fromEnvironment ? 8 : 5);
        // Both sides include the extra setting here, so the check also finds anything registered
        // twice over or dropped because of it.
        EXPECT_EQ(kinds().size(), Setting::all().size());
        if (c.kind == Setting::Synched) {
            // The source is null until the delayed linking has run.
            waitForLinking();
            const auto synched = std::dynamic_pointer_cast<config::pack::SynchedConfig>(live);
            ASSERT_TRUE(synched && synched->sourceConfig());
            EXPECT_EQ(synched->sourceConfig()->details().key, "TEST_SETTING_SYNC");
        }
        // The environment belongs to the whole process; a value left behind would reach later
        // start-ups.
        qunsetenv("VORNUI_TEST_SETTING");
    }
    // The declarations ended with their cases; the next catalogue is the
    // catalogue's own again.
    startWith({"vornui"});
    startUp();
    // The declaration itself is gone, so a bare area and key stand in for it in the look-up.
    type::ConfigDetail ended;
    ended.area = constants::configUIArea;
    ended.key = QStringLiteral("TEST_SETTING");
    EXPECT_FALSE(ConfigManager::contains(ended));
    EXPECT_EQ(kinds().size(), 45);
}

// An unregistered declaration with a default value is made on first use, as a local setting that
// stays out of the preferences although the declaration asks for them. Without a default there is
// nothing to make it from, and the look-up fails.
TEST_F(ConfigManagerTest, UnregisteredDeclarations) {
    startWith({"vornui"});
    const type::ConfigDetail extra(QStringLiteral("Extra"), QStringLiteral("G"),
                                   QStringLiteral("EXTRA_SETTING"), QStringLiteral("Extra"),
                                   QString(), 4, 0, true);
    const auto made = ConfigManager::config(extra);
    EXPECT_EQ(made->type(), "LocalConfig");
    EXPECT_FALSE(made->availableInPreferences());
    EXPECT_EQ(made->value(), QVariant(4));
    // The second look-up finds the setting made by the first and does not make another.
    EXPECT_EQ(ConfigManager::config(extra), made);

    type::ConfigDetail nullArea = extra;
    nullArea.area = QStringLiteral("Nowhere");
    nullArea.defaultValue = QVariant();
    EXPECT_EQ(vntest::failureOf([&] { ConfigManager::config(nullArea); }),
              "ConfigManager does not contain config area 'Nowhere'");
    // The area 'Extra' exists since the first look-up above, so this failure names the key and not
    // the area.
    type::ConfigDetail nullKey = extra;
    nullKey.key = QStringLiteral("MISSING");
    nullKey.defaultValue = QVariant();
    EXPECT_EQ(vntest::failureOf([&] { ConfigManager::config(nullKey); }),
              "ConfigManager config area 'Extra' does not contain config 'MISSING'");
    // Given a declaration, addConfig() puts the setting in the place of an existing entry, so an
    // unknown key fails as it does in a look-up.
    EXPECT_EQ(vntest::failureOf([&] { ConfigManager::addConfig(nullKey, made); }),
              "ConfigManager config area 'Extra' does not contain config 'MISSING'");
    EXPECT_EQ(vntest::failureOf([&] { ConfigManager::addConfig(nullptr); }),
              "Trying to add an invalid config");

    // Registering twice keeps the second.
    auto second = std::make_shared<config::pack::MemoryConfig>(extra);
    ConfigManager::addConfig(second);
    EXPECT_EQ(ConfigManager::config(extra), second);
    // Puts the first setting back, which `made` has kept alive while the catalogue held the
    // second.
    ConfigManager::addConfig(extra, made);
    EXPECT_EQ(ConfigManager::config(extra), made);
}

TEST_F(ConfigManagerTest, SupervisorTimeoutSetsTheClientTimeout) {
    startWith({"vornui"});
    startUp();
    const auto timeout = ConfigManager::config(constants::configVornSupervisorTimeout);
    struct Case {
        QVariant seconds;
        int milliseconds;
    };
    // Seconds become whole milliseconds: 2.5 gives 2500, 0.0004 is 0.4 ms and gives 0, and a
    // number given as text is read too. 1e12 seconds would be 1e15 ms and is held to the largest
    // int.
    const Case cases[] = {{2.5, 2500}, {0.0004, 0}, {QString("1.5"), 1500}, {1e12, 2147483647}};
    for (const Case& c : cases) {
        timeout->setValue(c.seconds);
        EXPECT_EQ(supervisor->timeout(), c.milliseconds) << c.seconds.toString().toStdString();
    }
}

TEST_F(ConfigManagerTest, AdministratorIsAskedOnceAndReadsNeverRecurse) {
    supervisor->admin = true;
    startWith({"vornui"});
    // Contradicts the supervisor's answer on purpose: the reads below still give true, because
    // this setting does not take its value from the environment.
    qputenv("VORNUI_VORN_IS_ADMIN", "false");
    startUp();
    const auto admin = ConfigManager::config(constants::configVornIsAdmin);
    // Counting begins after the start-up, so only signals caused by the reads are seen.
    vntest::SignalCount changed(admin.get(), &config::IConfig::valueChanged);
    int nested = 0;
    // A reader inside the signal: would recurse if every read signalled.
    QObject::connect(admin.get(), &config::IConfig::valueChanged, [&](const QVariant&) {
        ++nested;
        // Inside the lambda a failed assertion returns from the lambda, which stops a recursion at
        // the fifth level before it can exhaust the stack.
        ASSERT_LT(nested, 5);
        admin->value();
    });
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(admin->value(), QVariant(true));
    }
    EXPECT_EQ(changed.count(), 0);  // the answer came at registration
    EXPECT_EQ(supervisor->adminCalls.load(), 1);
    EXPECT_EQ(supervisor->askedUser, util::username());

    // A rebuild asks nothing again.
    ConfigManager::reset();
    ConfigManager::vornSpecificInit();
    EXPECT_EQ(ConfigManager::config(constants::configVornIsAdmin)->value(), QVariant(true));
    EXPECT_EQ(supervisor->adminCalls.load(), 1);
}

// A choice gives its chosen entry, a text itself and a list its first entry. An empty result is
// not passed on, even when a later list entry has a name, so five changes reach the supervisor as
// three.
TEST_F(ConfigManagerTest, SupervisorOverrideChoosesTheSupervisor) {
    startWith({"vornui"});
    const auto override = ConfigManager::config(constants::configVornOverrideSupervisor);
    override->setValue(QVariant::fromValue(ChoiceValue({"", "farm-a"}, "farm-a")));
    override->setValue(QString("farm-b"));
    override->setValue(QStringList{"farm-c", "farm-d"});
    override->setValue(QVariant::fromValue(ChoiceValue({""}, "")));
    override->setValue(QStringList{"", "farm-e"});
    EXPECT_EQ(supervisor->supervisors, (QStringList{"farm-a", "farm-b", "farm-c"}));
}

TEST_F(ConfigManagerTest, DatabaseErrorRebuildsLocally) {
    auto warnings = vntest::recorderFor(logging::logLevelWarning);
    warnings->clear();
    startWith({"vornui"});
    wireStoreToSettings();
    startUp();
    // Holding the old setting over the rebuild shows that replacing the catalogue does not take
    // settings away from those who still use them.
    const auto before = ConfigManager::config(constants::configUIFontSize);
    ASSERT_EQ(before->type(), "CentralizedConfig");

    InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    // The repeated call must change nothing more, which the single warning counted below confirms.
    InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    EXPECT_EQ(
        warnings->messages().count("Not using centralized preferences due to previous error."), 1);
    EXPECT_EQ(ConfigManager::config(constants::configUIFontSize)->type(), "LocalConfig");
    EXPECT_EQ(before->type(), "CentralizedConfig");  // still alive for its holder
    // A lower bound and not the full 45, since the test does not run vornSpecificInit() again
    // after the rebuild.
    EXPECT_GE(kinds().size(), 42);
    waitForLinking();
    EXPECT_FALSE(logCount()->sourceConfig());
}

// The store fails on the write of a change the user just made: the
// catalogue is rebuilt from the settings file, which must hold that change,
// as the setting the user changed still shows it.
TEST_F(ConfigManagerTest, AChangeTheFailingStoreDidNotTakeIsKeptLocally) {
    startWith({"vornui"});
    wireStoreToSettings();
    startUp();
    const auto changed = ConfigManager::config(constants::configUIStatusButtonShowLabels);
    ASSERT_EQ(changed->type(), "CentralizedConfig");
    const bool shown = changed->value().toBool();
    // Set after the start-up, so the settings were registered as central ones and the failure
    // first meets the write that follows.
    store->setFailing(true);
    changed->setValue(!shown);
    // Looked up again because the failed write has rebuilt the catalogue; `changed` still points
    // to the setting of the former one.
    const auto now = ConfigManager::config(constants::configUIStatusButtonShowLabels);
    ASSERT_EQ(now->type(), "LocalConfig");
    EXPECT_EQ(now->value().toBool(), !shown);
    EXPECT_EQ(changed->value().toBool(), !shown);
    // Another setting the store never took keeps the file's value.
    EXPECT_EQ(ConfigManager::config(constants::configUIFontSize)->value().toInt(),
              constants::configUIFontSize.defaultValue.toInt());
}

TEST_F(ConfigManagerTest, DatabaseErrorWhileBuildingTheCatalogue) {
    startWith({"vornui"});
    wireStoreToSettings();
    // The store fails from the first central setting on.
    store->setFailing(true);
    startUp();
    expectTheDeclaredCatalogue("LocalConfig");
}

// A number read from the store, the settings file or the environment is
// held to the bounds its declaration gives, in the declared type, whatever
// was written there: nothing but the Preferences editors bounded it, and a
// log refresh interval of 0 spun the GUI thread, an icon size "nan" hid the
// status buttons.
TEST_F(ConfigManagerTest, EveryNumberIsHeldToItsBoundsHoweverItWasStored) {
    startWith({"vornui"});
    wireStoreToSettings();
    startUp();
    // One bad value in two forms, as it may sit in the store and as text in the environment, so
    // that both ways in are tried with the same fault.
    struct Hostile {
        const char* what;
        QVariant stored;
        QByteArray environment;
    };
    const Hostile hostile[] = {
        {"zero", 0, "0"},
        {"negative", -5, "-5"},
        {"no number", QStringLiteral("nan"), "nan"},
        {"a word", QStringLiteral("big"), "big"},
        {"huge", 1e300, "1e300"},
        {"minus infinity", -std::numeric_limits<double>::infinity(), "-inf"},
    };
    int bounded = 0;
    for (const Setting* declared : Setting::all()) {
        const QVariant minimum = declared->keyValues().value(config::kMinimumKey);
        const QVariant maximum = declared->keyValues().value(config::kMaximumKey);
        // Settings without bounds are passed over; `bounded` counts the others, so that the test
        // cannot pass by finding none.
        if (!minimum.isValid() && !maximum.isValid()) {
            continue;
        }
        ++bounded;
        SCOPED_TRACE(declared->key.toStdString());
        const auto live = ConfigManager::config(*declared);
        const QByteArray variable =
            config::IConfig::environmentVariableName(declared->key).toUtf8();
        for (const Hostile& h : hostile) {
            SCOPED_TRACE(h.what);
            for (const bool fromEnvironment : {false, true}) {
                if (fromEnvironment) {
                    qputenv(variable.constData(), h.environment);
                } else {
                    live->setValue(h.stored, true);
                }
                const QVariant value = live->value();
                // Removed right after the read and before an assertion can leave the test, so that
                // the value does not reach the next setting or test.
                qunsetenv(variable.constData());
                // Holding the number to its range must not change its type: for an int setting a
                // stored 1e300 or "nan" still has to be read as an int.
                EXPECT_EQ(value.userType(), declared->defaultValue.userType());
                bool ok = false;
                const double number = value.toDouble(&ok);
                ASSERT_TRUE(ok);
                EXPECT_GE(number, minimum.toDouble());
                EXPECT_LE(number, maximum.toDouble());
            }
        }
        // The default has to pass through its own bounds unchanged, or a fresh user would see
        // something else than what was declared.
        live->setValue(declared->defaultValue, true);
        EXPECT_TRUE(config::sameValue(live->value(), declared->defaultValue));
    }
    EXPECT_EQ(bounded, 8);

    // What the two faults were read as.
    const auto interval = ConfigManager::config(constants::configVornAutoRefreshLogInterval);
    interval->setValue(0, true);
    EXPECT_EQ(interval->value(), QVariant(config::kMinLogRefreshMinutes));
    interval->setValue(std::numeric_limits<double>::max(), true);
    // The interval is in minutes, and times 60000 it has to fit an int of milliseconds, which
    // allows at most 35791 minutes.
    EXPECT_GT(static_cast<double>(std::numeric_limits<int>::max()),
              interval->value().toDouble() * 60000);
    const auto icons = ConfigManager::config(constants::configUIStatusButtonIconSize);
    icons->setValue(QStringLiteral("nan"), true);
    // What is no number falls back to the default 26, while a number outside the range, such as
    // the 2 below, is moved to the nearest bound.
    EXPECT_EQ(icons->value(), QVariant(26));
    icons->setValue(2, true);
    EXPECT_EQ(icons->value(), QVariant(config::kMinStatusButtonIconSize));
}

// A settings file edited by hand: every setting of a type the file keeps
// as text is given a text its type cannot read. The program starts with the
// whole catalogue, each such setting holding a value; such an entry ended
// the program at its start, at every start.
TEST_F(ConfigManagerTest, EntriesTheirTypeCannotReadLeaveTheStartWhole) {
    QJsonObject file;
    for (const Setting* declared : Setting::all()) {
        const QString form = config::json::toStoredValue(declared->defaultValue).toString();
        if (form.startsWith(QLatin1String("type::"))) {
            // Keeps the type name with the comma and space after it and puts unreadable text in
            // place of the value, so the reader recognises the type and then fails on the content.
            file.insert(declared->key, form.left(form.indexOf(QLatin1String(", ")) + 2) + "]][");
        }
    }
    // Guards the test itself: if the stored form no longer began this way, the file would be empty
    // and the rest would prove nothing.
    ASSERT_GE(file.size(), 3);
    // Opening a file for writing does not create the directories above it.
    QDir().mkpath(QFileInfo(vntest::userSettingsFile()).path());
    QFile out(vntest::userSettingsFile());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(file).toJson());
    // The text has to be on disk before the start-up reads the file.
    out.close();
    // Makes the stored settings local, so that their values come from the damaged file and not
    // from the store.
    supervisor->configuration.insert("supervisor_flags", "262144");
    startWith({"vornui"});
    wireStoreToSettings();
    startUp();
    expectTheDeclaredCatalogue("LocalConfig");
    for (const QString& key : file.keys()) {
        SCOPED_TRACE(key.toStdString());
        // The file holds keys only, so the declaration is searched for again to look the live
        // setting up.
        for (const Setting* declared : Setting::all()) {
            if (declared->key == key) {
                EXPECT_TRUE(ConfigManager::config(*declared)->value().isValid());
            }
        }
    }
}

TEST_F(ConfigManagerTest, ResetTwiceLeavesOneCompleteCatalogue) {
    startWith({"vornui"});
    wireStoreToSettings();
    startUp();
    // Two rebuilds in a row without a wait, so the links due from the earlier catalogues may still
    // be pending when the last one is built. Afterwards the catalogue must be complete once, with
    // its log-file setting linked.
    ConfigManager::reset();
    ConfigManager::reset();
    ConfigManager::vornSpecificInit();
    expectTheDeclaredCatalogue("CentralizedConfig");
    waitForLinking();
    ASSERT_TRUE(logCount()->sourceConfig());
}

}  // namespace

namespace {

// Adds nothing to the settings fixture; it gives the path tests a suite name of their own.
class PathRemappingTest : public vntest::SettingsTest {};

TEST_F(PathRemappingTest, ViewerPathsFollowTheSetting) {
    startWith({"vornui"});
    // The remapping setting needs only init(), so the rest of the start-up is left out.
    config::ConfigManager::init();
    EXPECT_EQ(util::mapPath("/mnt/shows/a.exr"), "/mnt/shows/a.exr");  // no pairs: unchanged
    config::ConfigManager::config(config::constants::configUIViewerPathRemapping)
        ->setValue(QVariant::fromValue(StringMap{{"/mnt/shows", "/net/shows"}}));
    // The prefix /mnt/shows is replaced and the rest, /a.exr, kept. The change holds from the next
    // mapPath() call, with no new start-up.
    EXPECT_EQ(util::mapPath("/mnt/shows/a.exr"), "/net/shows/a.exr");
}

}  // namespace
