#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <optional>

#include "QtPrinters.h"
#include "RecordingLogger.h"
#include "SettingsTestSupport.h"
#include "UnwritableFolder.h"
#include "config/Constants.h"
#include "config/JSONSettingsFormat.h"
#include "config/SettingsCatalogue.h"
#include "config/SettingsFileRecovery.h"
#include "type/ValueTypes.h"

namespace {

using config::ConfigManager;
using config::InternalConfigManager;
using config::SettingsFileRecovery;
namespace constants = config::constants;

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The files of a folder other than `except`.
QStringList othersIn(const QString& folder, const QString& except) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QFileInfo(except).fileName());
    return names;
}

const QDateTime kNow(QDate(2026, 12, 18), QTime(2, 54, 24));

struct DamageCase {
    const char* name;
    QByteArray bytes;
    bool damaged;
    QStringList readable;  // the members that must come back
};

const QByteArray kHealthy =
    "{\n  \"UI_FONT_SIZE\": 12,\n  \"UI_VIEWER_PATH_REMAPPING\": \"type::StringMap, {}\",\n"
    "  \"showDialog/remove\": false\n}\n";

const DamageCase kCases[] = {
    {"healthy", kHealthy, false, {"UI_FONT_SIZE", "UI_VIEWER_PATH_REMAPPING", "showDialog/remove"}},
    {"cut mid-value",
     "{\n  \"UI_FONT_SIZE\": 12,\n  \"showDialog/remove\": false,\n"
     "  \"UI_PANEL_TAB_POSITION\": \"type::ChoiceValue, {\\\"Top\\\", \\\"Bott",
     true,
     {"UI_FONT_SIZE", "showDialog/remove"}},
    {"cut after a value",
     "{\"UI_FONT_SIZE\": 12, \"UI_OUTPUT_REGEXES\": [\"Error\", \"Warning\"]",
     true,
     {"UI_FONT_SIZE", "UI_OUTPUT_REGEXES"}},
    {"empty", "", true, {}},
    {"garbage", QByteArray("\x00\xff\x13garbage, not JSON {]", 21), true, {}},
    {"garbage between members",
     "{\"UI_FONT_SIZE\": 12, \"BROKEN\": tru!e, \"TEXT\": \"a, {b}\"}",
     true,
     {"UI_FONT_SIZE", "TEXT"}},
    {"an array", "[1, 2, 3]", true, {}},
    {"text after the object", "{\"UI_FONT_SIZE\": 12} trailing", true, {"UI_FONT_SIZE"}},
};

class SettingsFileDamageTest : public ::testing::TestWithParam<DamageCase> {};

// A file that does not read whole is kept aside byte for byte and replaced by
// what reads; a healthy one is left exactly as it is.
TEST_P(SettingsFileDamageTest, KeptAsideAndWhatReadsStays) {
    const DamageCase& c = GetParam();
    QTemporaryDir folder;
    const QString path = folder.filePath("vornui.json");
    writeBytes(path, c.bytes);
    const auto warnings = vntest::recorderFor(logging::logLevelWarning);
    warnings->clear();

    const auto damage = SettingsFileRecovery::recover(path, kNow);

    const QString aside = folder.filePath("vornui.json.damaged-20261218-025424");
    if (!c.damaged) {
        EXPECT_FALSE(damage.has_value());
        EXPECT_EQ(readBytes(path), c.bytes);  // not even rewritten
        EXPECT_TRUE(othersIn(folder.path(), path).isEmpty());
        EXPECT_TRUE(warnings->messages().isEmpty());
        return;
    }
    ASSERT_TRUE(damage.has_value());
    EXPECT_EQ(damage->keptAs, aside);
    EXPECT_EQ(readBytes(aside), c.bytes);
    EXPECT_EQ(damage->valuesKept, c.readable.size());
    EXPECT_TRUE(damage->message().contains(path));
    EXPECT_TRUE(damage->message().contains(aside));
    EXPECT_EQ(warnings->messages(), QStringList{damage->message()});

    if (c.readable.isEmpty()) {
        EXPECT_FALSE(QFileInfo::exists(path));
    } else {
        // What is left reads whole and holds exactly the members that read.
        QJsonParseError error{};
        const QJsonDocument left = QJsonDocument::fromJson(readBytes(path), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        QStringList keys = left.object().keys();
        QStringList expected = c.readable;
        keys.sort();
        expected.sort();
        EXPECT_EQ(keys, expected);
    }
    // Checked again, the file left behind is healthy.
    EXPECT_FALSE(SettingsFileRecovery::recover(path, kNow.addSecs(1)).has_value());
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsFileDamageTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             name.remove(QLatin1Char('-'));
                             return name.toStdString();
                         });

TEST(SettingsFileRecoveryTest, AnEarlierKeptFileIsNotOverwritten) {
    QTemporaryDir folder;
    const QString path = folder.filePath("mine.json");
    writeBytes(path, "{\"A\": 1,");
    ASSERT_TRUE(SettingsFileRecovery::recover(path, kNow).has_value());
    writeBytes(path, "{\"B\": 2,");
    const auto second = SettingsFileRecovery::recover(path, kNow);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->keptAs, folder.filePath("mine.json.damaged-20261218-025424-2"));
    EXPECT_EQ(readBytes(folder.filePath("mine.json.damaged-20261218-025424")), "{\"A\": 1,");
    EXPECT_EQ(readBytes(second->keptAs), "{\"B\": 2,");
}

// On a full disk the members that read cannot be written back: the file is
// left out rather than put back cut, and the store starts without them.
TEST(SettingsFileRecoveryTest, AFullDiskPutsNoCutFileInPlace) {
    QTemporaryDir folder;
    const QString path = folder.filePath("mine.json");
    QByteArray damaged = "{";
    for (int i = 0; i < 200; ++i) {
        damaged += "\"KEY_" + QByteArray::number(i) + "\": \"a value to keep\", ";
    }
    damaged += "\"CUT\": \"abc";
    writeBytes(path, damaged);
    std::optional<config::SettingsFileDamage> damage;
    {
        vntest::FullDisk full(1024);
        ASSERT_TRUE(full.locked());
        damage = SettingsFileRecovery::recover(path, kNow);
    }
    ASSERT_TRUE(damage.has_value());
    EXPECT_EQ(readBytes(damage->keptAs), damaged) << "the damaged bytes are kept whole";
    EXPECT_EQ(damage->valuesKept, 0);
    if (QFileInfo::exists(path)) {
        QJsonParseError error;
        QJsonDocument::fromJson(readBytes(path), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << "a cut file took the file's place";
    }
}

// The store itself reads what it can of a damaged file, so that even a file
// that could not be kept aside keeps the values that read.
TEST(SettingsFileRecoveryTest, TheStoreReadsTheMembersThatRead) {
    QBuffer buffer;
    buffer.setData(
        "{\"UI_FONT_SIZE\": 12, \"UI_VIEWER_PATH_REMAPPING\": \"type::StringMap, {}\", "
        "\"CUT\": \"abc");
    buffer.open(QIODevice::ReadOnly);
    QMap<QString, QVariant> entries;
    EXPECT_TRUE(config::readJSONSettings(buffer, entries));
    EXPECT_EQ(entries.value("UI_FONT_SIZE"), QVariant(12.0));
    EXPECT_EQ(entries.value("UI_VIEWER_PATH_REMAPPING").userType(), qMetaTypeId<StringMap>());
    EXPECT_FALSE(entries.contains("CUT"));
}

class DamagedSettingsStartTest : public vntest::SettingsTest {};

// The start of the program on a damaged --config file: the file is kept
// aside before any setting is made, the values that read are the settings'
// values (not their defaults), the damage is there for the window to tell,
// and the file written afterwards holds them.
TEST_F(DamagedSettingsStartTest, ValuesThatReadSurviveTheStart) {
    QTemporaryDir folder;
    const QString path = folder.filePath("mine.json");
    const QByteArray bytes =
        "{\n  \"UI_FONT_SIZE\": 12,\n  \"UI_EXCLUDE_JOB_COLUMNS\": [\"Slots\"],\n"
        "  \"UI_JOB_COLUMN_FILTERS\": \"type::type::Table, [[\\\"name\\\", \\\":=\\\", \\\"x";
    writeBytes(path, bytes);
    startWith({"vornui", "--config", path});
    supervisor->configuration.insert("supervisor_flags", "262144");  // local settings
    ConfigManager::init();
    ConfigManager::vornSpecificInit();
    waitForLinking();

    EXPECT_EQ(ConfigManager::config(constants::configUIFontSize)->value().toInt(), 12);
    EXPECT_EQ(ConfigManager::config(constants::configUIExcludeJobColumns)->value().toStringList(),
              QStringList{"Slots"});
    EXPECT_EQ(ConfigManager::config(constants::configUIJobColumnFilters)->value(),
              constants::configUIJobColumnFilters.defaultValue);

    const QList<config::SettingsFileDamage> damage = InternalConfigManager::settingsFileDamage();
    ASSERT_EQ(damage.size(), 1);
    EXPECT_EQ(damage.first().fileName, path);
    EXPECT_EQ(readBytes(damage.first().keptAs), bytes);
    EXPECT_EQ(damage.first().valuesKept, 2);

    InternalConfigManager::settings()->sync();
    const QJsonObject left = QJsonDocument::fromJson(readBytes(path)).object();
    EXPECT_EQ(left.value("UI_FONT_SIZE").toInt(), 12);
    EXPECT_EQ(left.value("UI_EXCLUDE_JOB_COLUMNS").toArray().first().toString(), "Slots");
    // Told once: later stores on the same file do not check it again.
    EXPECT_EQ(InternalConfigManager::settingsFileDamage().size(), 1);
}

// A healthy file comes through the start with every entry it had, also those
// the program does not know, and nothing is kept aside.
TEST_F(DamagedSettingsStartTest, AHealthyFileLosesNothing) {
    QTemporaryDir folder;
    const QString path = folder.filePath("mine.json");
    writeBytes(path,
               "{\"UI_FONT_SIZE\": 11, \"SOMEONE_ELSES_KEY\": \"kept\", "
               "\"showDialog/remove\": false}");
    startWith({"vornui", "--config", path});
    supervisor->configuration.insert("supervisor_flags", "262144");
    ConfigManager::init();
    ConfigManager::vornSpecificInit();
    waitForLinking();
    ConfigManager::config(constants::configUIFontSize)->setValue(14);
    InternalConfigManager::settings()->sync();

    EXPECT_TRUE(InternalConfigManager::settingsFileDamage().isEmpty());
    EXPECT_TRUE(othersIn(folder.path(), path).isEmpty())
        << othersIn(folder.path(), path).join(",").toStdString();
    const QJsonObject left = QJsonDocument::fromJson(readBytes(path)).object();
    EXPECT_EQ(left.value("UI_FONT_SIZE").toInt(), 14);
    EXPECT_EQ(left.value("SOMEONE_ELSES_KEY").toString(), "kept");
    EXPECT_FALSE(left.value("showDialog/remove").toBool(true));
}

// The user's own file (no --config) is checked the same way.
TEST_F(DamagedSettingsStartTest, TheUsersOwnFileIsCheckedToo) {
    QDir().mkpath(QFileInfo(vntest::userSettingsFile()).path());
    writeBytes(vntest::userSettingsFile(), "{\"UI_FONT_SIZE\": 13, \"UI_OUTPUT");
    startWith({"vornui"});
    EXPECT_EQ(InternalConfigManager::settings()->value("UI_FONT_SIZE").toInt(), 13);
    const QList<config::SettingsFileDamage> damage = InternalConfigManager::settingsFileDamage();
    ASSERT_EQ(damage.size(), 1);
    EXPECT_EQ(damage.first().fileName, vntest::userSettingsFile());
    EXPECT_EQ(readBytes(damage.first().keptAs), "{\"UI_FONT_SIZE\": 13, \"UI_OUTPUT");
}

// A save replaces the file by renaming a whole new one over it: the old file
// (its inode) is never written into, so a crash cannot leave half of it.
TEST_F(DamagedSettingsStartTest, SavesReplaceTheFileWhole) {
    QTemporaryDir folder;
    const QString path = folder.filePath("mine.json");
    const QByteArray original = "{\"UI_FONT_SIZE\": 11}";
    writeBytes(path, original);
    // Held open, the old file keeps its inode: a file made later cannot be
    // given the same number (a freed one may be handed out again at once).
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    struct stat before {};
    ASSERT_EQ(::fstat(old.handle(), &before), 0);
    startWith({"vornui", "--config", path});
    {
        const auto store = InternalConfigManager::settings();
        EXPECT_TRUE(store->isAtomicSyncRequired());
        store->setValue("UI_FONT_SIZE", 15);
        store->sync();
        EXPECT_EQ(store->status(), QSettings::NoError);
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(old.readAll(), original);
    EXPECT_EQ(QJsonDocument::fromJson(readBytes(path)).object().value("UI_FONT_SIZE").toInt(), 15);
    EXPECT_TRUE(othersIn(folder.path(), path).isEmpty())
        << othersIn(folder.path(), path).join(",").toStdString();
}

}  // namespace
