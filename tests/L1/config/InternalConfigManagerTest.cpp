#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "EventLoopHelpers.h"
#include "FailureCapture.h"
#include "QtPrinters.h"
#include "RecordingLogger.h"
#include "SettingsTestSupport.h"
#include "UnwritableFolder.h"
#include "config/Constants.h"
#include "config/LocalConfig.h"
#include "config/SettingsCatalogue.h"

namespace {

using config::ConfigManager;
using config::InternalConfigManager;
namespace constants = config::constants;

class InternalConfigManagerTest : public vntest::SettingsTest {};

TEST_F(InternalConfigManagerTest, InternalValues) {
    EXPECT_EQ(InternalConfigManager::config("ZAV_VORNUI_LOG_PATH"),
              vntest::testHome() + "/vornUI.log");
    // An unknown name is reported as a failure that names it, not answered with an empty value.
    EXPECT_EQ(vntest::failureOf([] { InternalConfigManager::config("NO_SUCH_VALUE"); }),
              "Invalid config requested 'NO_SUCH_VALUE'");
    InternalConfigManager::setConfig("ZAV_VORN_DEFAULT_LOG_PATH", "/var/log");
    EXPECT_EQ(InternalConfigManager::config("ZAV_VORN_DEFAULT_LOG_PATH"), "/var/log");

    QStringList addresses;
    // Connected for this test only: the manager lives for the process, and
    // a connection without a receiver of the test's lifetime wrote into
    // this test's finished frame whenever a later test set the address.
    QObject receiver;
    QObject::connect(InternalConfigManager::self(),
                     &InternalConfigManager::supervisorAddressUpdated, &receiver,
                     [&addresses](const QString& address) { addresses.append(address); });
    // The same address is set twice on purpose: the signal comes with each call, not just when the
    // address changes, so two entries are expected.
    InternalConfigManager::setSupervisorAddress("farm");
    InternalConfigManager::setSupervisorAddress("farm");
    EXPECT_EQ(addresses, (QStringList{"farm", "farm"}));
    EXPECT_EQ(InternalConfigManager::supervisorAddress(), "farm");
    EXPECT_FALSE(InternalConfigManager::supportsSecurity());
    // Overriding with true does not switch security support on; the answer stays false as before.
    InternalConfigManager::overrideSupportsSecurity(true);
    EXPECT_FALSE(InternalConfigManager::supportsSecurity());
}

// Each startWith() replaces the command line before it, so options from an earlier block must not
// show up in a later one.
TEST_F(InternalConfigManagerTest, SubmissionModes) {
    startWith({"vornui"});
    EXPECT_FALSE(InternalConfigManager::runSubmitFromCommandLine());
    EXPECT_FALSE(InternalConfigManager::runInNoStateMode());

    // The submit modes do not exclude each other: two options given together put both modes on,
    // and either is enough for runSubmitFromCommandLine().
    startWith({"vornui", "-j", "Maya", "--submitJSON", "/tmp/job.json"});
    EXPECT_TRUE(InternalConfigManager::runInSubmitByJobTypeMode());
    EXPECT_EQ(InternalConfigManager::submitByJobType(), "Maya");
    EXPECT_TRUE(InternalConfigManager::runInSubmitByJSONFileMode());
    EXPECT_EQ(InternalConfigManager::submitByJSONFilename(), "/tmp/job.json");
    EXPECT_FALSE(InternalConfigManager::runInSubmitByPythonDictionaryMode());
    EXPECT_FALSE(InternalConfigManager::runInSubmitByPickledPythonDictionaryFileMode());
    EXPECT_TRUE(InternalConfigManager::runSubmitFromCommandLine());

    // The dictionary is handed on as the text typed, without being parsed here.
    startWith({"vornui", "-d", "{'a': 1}", "-p", "/tmp/x.pkl"});
    EXPECT_EQ(InternalConfigManager::submitByPythonDictionaryString(), "{'a': 1}");
    EXPECT_EQ(InternalConfigManager::submitByPickledPythonDictionaryFilename(), "/tmp/x.pkl");
    EXPECT_TRUE(InternalConfigManager::runSubmitFromCommandLine());
}

// Only one bit decides. 262144 is 2^18, and 262145 has bit 0 set as well and is still unsupported,
// so the value is tested as a mask and not for equality. 4 sets another bit and changes nothing. A
// missing option or text that is no number counts as no flags, hence supported.
TEST_F(InternalConfigManagerTest, SupervisorFlags) {
    struct Case {
        const char* flags;  // null: option missing
        bool supported;
    };
    const Case cases[] = {{"262144", false}, {"262145", false}, {"0", true},
                          {nullptr, true},   {"lots", true},    {"4", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags ? c.flags : "(missing)");
        // Emptied in each round, or the case with the missing option would still see the flags of
        // the case before it.
        supervisor->configuration.clear();
        if (c.flags) {
            supervisor->configuration.insert("supervisor_flags", c.flags);
        }
        // The answer is remembered after the first question, so without this each case would get
        // the result of the first.
        InternalConfigManager::resetForTesting();
        EXPECT_EQ(InternalConfigManager::supportsCentralizedPreferences(), c.supported);
        EXPECT_EQ(InternalConfigManager::centralizedPreferencesDisabledOnSupervisor(),
                  !c.supported);
    }
    // Unreachable: supported.
    supervisor->reachable = false;
    // Needed again here: the last case left a remembered answer, and the unreachable supervisor
    // would never be asked.
    InternalConfigManager::resetForTesting();
    EXPECT_TRUE(InternalConfigManager::supportsCentralizedPreferences());
}

TEST_F(InternalConfigManagerTest, CapabilityCheckUsesItsOwnShortTimeout) {
    supervisor->setTimeout(45000);
    EXPECT_TRUE(InternalConfigManager::supportsCentralizedPreferences());
    EXPECT_TRUE(InternalConfigManager::supportsCentralizedPreferences());
    EXPECT_EQ(supervisor->configCalls.load(), 1);  // asked once
    // The short timeout travels with the call, while the stored one still reads 45000 during it.
    // Switching the stored timeout to 3000 and back would show 3000 on the next line and three
    // sets instead of one.
    EXPECT_EQ(supervisor->lastCallTimeout.load(), 3000);
    EXPECT_EQ(supervisor->timeoutDuringCall.load(), 45000);
    EXPECT_EQ(supervisor->timeout(), 45000);
    EXPECT_EQ(supervisor->timeoutSets.load(), 1);  // only the test's own
}

// A slow answer is announced, and its end too; the settings layer shows
// nothing itself (start-up puts up the notice).
TEST_F(InternalConfigManagerTest, SlowSupervisorContactIsSignalled) {
    supervisor->delayMs = 300;
    // With an answer after 300 ms and a threshold of 20 ms the contact is slow by a wide margin,
    // so the test does not hang on exact timing.
    InternalConfigManager::setSlowSupervisorNoticeThreshold(20);
    QStringList seen;
    QObject::connect(InternalConfigManager::self(),
                     &InternalConfigManager::slowSupervisorContactStarted, [&seen] {
                         seen << "started";
                         // The class name of each visible window joins the list, so a window shown
                         // by the settings layer would break the exact comparison below.
                         for (QWidget* widget : QApplication::topLevelWidgets()) {
                             if (widget->isVisible()) {
                                 seen << widget->metaObject()->className();
                             }
                         }
                     });
    QObject::connect(InternalConfigManager::self(),
                     &InternalConfigManager::slowSupervisorContactEnded,
                     [&seen] { seen << "ended"; });
    EXPECT_TRUE(InternalConfigManager::supportsCentralizedPreferences());
    EXPECT_EQ(seen, (QStringList{"started", "ended"}));
    // The lambdas refer to the local list, so they must be gone before the test returns. With a
    // null receiver and slot this cuts every connection to the signal, not only the one made here.
    QObject::disconnect(InternalConfigManager::self(),
                        &InternalConfigManager::slowSupervisorContactStarted, nullptr, nullptr);
    QObject::disconnect(InternalConfigManager::self(),
                        &InternalConfigManager::slowSupervisorContactEnded, nullptr, nullptr);

    // A quick answer is not announced at all.
    InternalConfigManager::resetForTesting();
    // The reset before this makes the layer ask again; without it the zero count below would hold
    // simply because no contact took place.
    supervisor->delayMs = 0;
    int announced = 0;
    QObject::connect(InternalConfigManager::self(),
                     &InternalConfigManager::slowSupervisorContactStarted,
                     [&announced] { ++announced; });
    EXPECT_TRUE(InternalConfigManager::supportsCentralizedPreferences());
    EXPECT_EQ(announced, 0);
    QObject::disconnect(InternalConfigManager::self(),
                        &InternalConfigManager::slowSupervisorContactStarted, nullptr, nullptr);
}

TEST_F(InternalConfigManagerTest, OverrideLogsAndRebuildsOnlyOnChange) {
    auto warnings = vntest::recorderFor(logging::logLevelWarning);
    // Cleared before the start, so a warning logged during start-up would fail the test as well.
    warnings->clear();
    startWith({"vornui"});
    InternalConfigManager::overrideSupportsCentralizedPreferences(true);  // already on
    EXPECT_TRUE(warnings->messages().isEmpty());
    // Of the four override calls only the third from the end and the last change the state: on to
    // off, then off to on. The repeated false logs nothing, so two messages are expected.
    InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    InternalConfigManager::overrideSupportsCentralizedPreferences(true);
    EXPECT_EQ(warnings->messages(),
              (QStringList{"Not using centralized preferences due to previous error.",
                           "Forcing centralized preferences."}));
}

TEST_F(InternalConfigManagerTest, UserSettingsFile) {
    startWith({"vornui"});
    const auto store = InternalConfigManager::settings();
    EXPECT_EQ(store->fileName(), vntest::userSettingsFile());
    EXPECT_FALSE(InternalConfigManager::isStatelessStore(*store));
    config::pack::LocalConfig font(constants::configUIFontSize);
    font.setValue(12);
    // Brings the change to disk before the file is read back through a separate QFile, which sees
    // only what has been written.
    store->sync();
    QFile file(vntest::userSettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("UI_FONT_SIZE").toInt(), 12);
}

TEST_F(InternalConfigManagerTest, NamedConfigFileWinsOverNoState) {
    QTemporaryDir folder;
    const QString path = folder.filePath("mine.json");
    // Both options are given at once. The named file must be used for reading and writing as if
    // "--nostate" were absent.
    startWith({"vornui", "--nostate", "--config", path});
    const auto store = InternalConfigManager::settings();
    EXPECT_EQ(store->fileName(), path);
    EXPECT_EQ(store->format(), InternalConfigManager::jsonFormat());
    config::pack::LocalConfig font(constants::configUIFontSize);
    font.setValue(13);
    EXPECT_EQ(font.value(), QVariant(13));
    store->sync();
    EXPECT_TRUE(QFileInfo::exists(path));
    // The user's home must stay empty, which shows that the value went to the named file and to no
    // other place. The file list is printed on failure.
    EXPECT_TRUE(vntest::filesBelowHome().isEmpty())
        << vntest::filesBelowHome().join(",").toStdString();
}

// Files named relative to the folder the program was started in stay those
// files when the working directory moves later (the Python set-up moves it
// to the application folder).
TEST_F(InternalConfigManagerTest, RelativeFilesOfTheCommandLineAreThoseOfTheStartFolder) {
    QTemporaryDir started;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(started.isValid() && elsewhere.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(started.path()));
    // The order of steps is the point: the command line is taken in while the start folder is
    // current, and the paths are asked for only after the move. A path resolved on reading would
    // end up in the other folder.
    startWith({"vornui", "--config", "mine.json", "-f", "sub/job.json", "-p", "../x.pkl"});
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const auto store = InternalConfigManager::settings();
    const QString file = store->fileName();
    const QString json = InternalConfigManager::submitByJSONFilename();
    const QString pickle = InternalConfigManager::submitByPickledPythonDictionaryFilename();
    config::pack::LocalConfig font(constants::configUIFontSize);
    font.setValue(14);
    store->sync();
    // Moved back before the temporary folders are deleted at the end of the test, or later tests
    // would run in a folder that no longer exists. The paths and the write are done by now, so the
    // move cannot influence them.
    QDir::setCurrent(before);
    const QDir start(started.path());
    EXPECT_EQ(file, start.filePath("mine.json"));
    EXPECT_EQ(json, start.filePath("sub/job.json"));
    // filePath() only joins the parts and leaves ".." in the text; absoluteFilePath() folds it, so
    // that "/tmp/a/../x.pkl" becomes "/tmp/x.pkl".
    EXPECT_EQ(pickle, QFileInfo(start.filePath("../x.pkl")).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(start.filePath("mine.json")));
    EXPECT_FALSE(QFileInfo::exists(QDir(elsewhere.path()).filePath("mine.json")));
}

TEST_F(InternalConfigManagerTest, NoStateKeepsItsAnswersInTheNativeStoreForTheNextNoStateRun) {
    // The names start-up gives the application.
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    // The path of the native store is made from these two names, here "config/Corvane/Vorn!.conf"
    // below the test home. They belong to the whole process, so the old ones are kept and put back
    // at the end.
    QCoreApplication::setOrganizationName(constants::applicationOrganizationName);
    QCoreApplication::setApplicationName(constants::applicationName);
    const QString native = vntest::testHome() + "/config/" +
                           constants::applicationOrganizationName + "/" +
                           constants::applicationName + ".conf";

    startWith({"vornui", "--nostate"});
    wireStoreToSettings();
    ConfigManager::init();
    ConfigManager::initFixedFont();
    ConfigManager::vornSpecificInit();
    // Start-up goes on past the init calls, so the test waits for the linking before it sets a
    // value.
    waitForLinking();
    // Set to 14 but expected to read as 9 below: without state a local setting does not keep what
    // it is given.
    ConfigManager::config(constants::configUIFontSize)->setValue(14);
    {
        // The block gives up this handle on the store before the file is looked for on disk.
        const auto store = InternalConfigManager::settings();
        EXPECT_TRUE(InternalConfigManager::isStatelessStore(*store));
        EXPECT_EQ(store->fileName(), native);
        store->setValue("showDialog/remove", false);
    }
    // Local settings read their defaults, and the user's own file is left
    // alone ...
    EXPECT_EQ(ConfigManager::config(constants::configUIFontSize)->value(), QVariant(9));
    EXPECT_FALSE(QFileInfo::exists(vntest::userSettingsFile()));
    EXPECT_TRUE(QFileInfo::exists(native)) << vntest::filesBelowHome().join(",").toStdString();
    // ... forced, the user's file is read (the main window's saved state),
    // without the no-state answers.
    EXPECT_EQ(InternalConfigManager::settings(true)->fileName(), vntest::userSettingsFile());
    EXPECT_FALSE(InternalConfigManager::settings(true)->contains("showDialog/remove"));

    // The next no-state run remembers the answer; a normal run does not see it.
    startWith({"vornui", "--nostate"});
    // startWith() has begun a new run, so this answer can only come from the native file.
    EXPECT_EQ(InternalConfigManager::settings()->value("showDialog/remove"), QVariant(false));
    startWith({"vornui"});
    EXPECT_FALSE(InternalConfigManager::settings()->contains("showDialog/remove"));

    // Removed so that the stored answer does not reach later no-state tests.
    QFile::remove(native);
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(application);
}

TEST_F(InternalConfigManagerTest, AFailedWriteOfTheSettingsFileIsToldOnce) {
    for (const char* kind : {"read-only folder", "full disk"}) {
        SCOPED_TRACE(kind);
        QTemporaryDir folder;
        const QString path = folder.filePath("settings.json");
        startWith({"vornui", "--config", path});
        QStringList told;
        // Kept so that exactly this connection can be cut at the end of the round; the list it
        // writes to lives no longer than that.
        const QMetaObject::Connection connection = QObject::connect(
            InternalConfigManager::self(), &InternalConfigManager::settingsWriteFailed,
            [&told](const QString& file, const QString& reason) { told << file << reason; });
        // A first value written while the file can be written.
        InternalConfigManager::settings()->setValue("STATE_THEME", "Blue");
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_TRUE(InternalConfigManager::settingsWriteFailure().isEmpty());
        EXPECT_TRUE(told.isEmpty());
        {
            // Only one of the two is made in each round. Both are undone at the end of the block,
            // before the file is read again and the folder deleted.
            std::unique_ptr<vntest::ReadOnlyFolder> readOnly;
            std::unique_ptr<vntest::FullDisk> full;
            // Wrapped in a QByteArray to compare the text; two plain char pointers would compare
            // by address.
            if (QByteArray(kind) == "full disk") {
                full = std::make_unique<vntest::FullDisk>(8);
                ASSERT_TRUE(full->locked());
            } else {
                readOnly = std::make_unique<vntest::ReadOnlyFolder>(folder.path());
                ASSERT_TRUE(readOnly->locked());
            }
            // A theme chosen, then a second change: two failed writes.
            InternalConfigManager::settings()->setValue("STATE_THEME", "Dark");
            InternalConfigManager::settings()->setValue("STATE_GEOMETRY", "abc");
        }
        // Each signal adds two entries, the file and the reason. Two entries therefore mean one
        // signal, and telling both failed writes would give four. The check is fatal because the
        // entries are read by index next.
        ASSERT_EQ(told.size(), 2) << "the first failure is told, and only that one";
        EXPECT_EQ(told.at(0), path);
        EXPECT_TRUE(told.at(1).startsWith(
            QStringLiteral("The settings file %1 could not be written: ").arg(path)))
            << told.at(1).toStdString();
        EXPECT_EQ(InternalConfigManager::settingsWriteFailure(), told.at(1));
        QObject::disconnect(connection);
        // The file holds what was written before.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The failed writes must leave the earlier contents whole: neither "Dark" nor a cut-off
        // file, which would not parse and would give an empty text.
        EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("STATE_THEME").toString(),
                  "Blue");
    }
    // A store that writes nowhere (no-state mode) has nothing to tell.
    startWith({"vornui", "--nostate"});
    InternalConfigManager::settings()->setValue("STATE_THEME", "Dark");
    EXPECT_TRUE(InternalConfigManager::settingsWriteFailure().isEmpty());
}

// Separates what the run sees from what the file holds: after a failed write the setting reads 14
// while the file still says 12.
TEST_F(InternalConfigManagerTest, ASettingTheFileDidNotTakeKeepsItsValueForTheRun) {
    for (const char* kind : {"read-only folder", "full disk"}) {
        SCOPED_TRACE(kind);
        QTemporaryDir folder;
        const QString path = folder.filePath("settings.json");
        startWith({"vornui", "--config", path});
        config::pack::LocalConfig font(constants::configUIFontSize);
        font.setValue(12);
        {
            // As many entries as a settings file in use holds: Qt keeps no
            // copy of such a file between two store objects, so what a
            // store could not write is gone with it.
            const auto store = InternalConfigManager::settings();
            for (int i = 0; i < 400; ++i) {
                store->setValue(QStringLiteral("showDialog/KEY_%1").arg(i), true);
            }
        }
        std::unique_ptr<vntest::ReadOnlyFolder> readOnly;
        std::unique_ptr<vntest::FullDisk> full;
        if (QByteArray(kind) == "full disk") {
            full = std::make_unique<vntest::FullDisk>(1024);
            ASSERT_TRUE(full->locked());
        } else {
            readOnly = std::make_unique<vntest::ReadOnlyFolder>(folder.path());
            ASSERT_TRUE(readOnly->locked());
        }
        // A change the file does not take stays for the run ...
        font.setValue(14);
        EXPECT_EQ(font.value(), QVariant(14));
        // ... and a setting the file never had reads as its default, not
        // as no value at all.
        config::pack::LocalConfig information(constants::configVornSupervisorInformation);
        // An invalid QVariant and an empty map are different things. The first check rules out
        // having no value at all, the second pins the default to an empty map.
        EXPECT_TRUE(information.value().isValid());
        EXPECT_EQ(information.value(), QVariant(QVariantMap()));
        // Lifts the block before the file is looked at. One of the two pointers is empty in each
        // round, and resetting an empty one does nothing.
        full.reset();
        readOnly.reset();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // On failure the size and the first 300 bytes are printed, enough to tell an empty or
        // cut-off file from a wrong value.
        EXPECT_EQ(QJsonDocument::fromJson(bytes).object().value("UI_FONT_SIZE").toInt(), 12)
            << bytes.size() << " " << bytes.left(300).toStdString();
    }
}

}  // namespace
