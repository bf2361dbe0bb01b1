/*
 * Checks how settings entries become JSON and come back, mostly in memory buffers. One helper
 * writes entries and parses the bytes, for checks of the stored form; one reads given bytes into
 * entries; one chains writer and reader, for checks of what survives. Values that JSON cannot hold
 * are stored as text made of a type name, a comma and the value, so many tests ask when such a
 * text is decoded and when it stays plain. The last test goes through QSettings and a real file.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include "QtPrinters.h"
#include "RecordingLogger.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "config/JSONSettingsFormat.h"
#include "config/SettingsCatalogue.h"
#include "type/Path.h"
#include "type/ValueTypes.h"

namespace {

namespace constants = config::constants;

// The JSON object the writer makes of the entries.
QJsonObject written(const QMap<QString, QVariant>& entries) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // EXPECT, not ASSERT: a fatal assertion returns without a value and so needs a void function.
    EXPECT_TRUE(config::writeJSONSettings(buffer, entries));
    // Bytes that do not parse give an empty object, so a broken write shows up as missing members
    // in the calling test.
    return QJsonDocument::fromJson(buffer.data()).object();
}

// Reads the bytes as if they were a settings file. Success is expected for any content passed in,
// even content without an object: "nothing to read" is an empty map, not a failure.
QMap<QString, QVariant> read(const QByteArray& bytes) {
    QBuffer buffer;
    // QBuffer ignores setData() once it is open, so the bytes go in first.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QMap<QString, QVariant> entries;
    EXPECT_TRUE(config::readJSONSettings(buffer, entries));
    return entries;
}

// The bytes are handed to a fresh buffer in read(), since this one is open for writing only and
// stands at its end.
QMap<QString, QVariant> roundTrip(const QMap<QString, QVariant>& entries) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    config::writeJSONSettings(buffer, entries);
    return read(buffer.data());
}

TEST(JSONSettingsFileTest, DefaultsAsTheFileShowsThem) {
    const QJsonObject file = written({
        {"UI_FONT_SIZE", constants::configUIFontSize.defaultValue},
        {"UI_OUTPUT_REGEXES_IGNORE", constants::configUIOutputRegexesIgnore.defaultValue},
        {"UI_PANEL_TAB_POSITION", constants::configUIPanelTabPosition.defaultValue},
        {"UI_VIEWER_PATH_REMAPPING", constants::configUIViewerPathRemapping.defaultValue},
        {"STATE_GEOMETRY", QByteArray("\x01\x02geometry", 10)},
        {"showDialog/remove", true},
    });
    EXPECT_EQ(file.value("UI_FONT_SIZE").toDouble(), 9.0);
    EXPECT_TRUE(file.value("UI_FONT_SIZE").isDouble());
    // Two elements prove a real JSON array: a single string would convert to a list of one.
    EXPECT_EQ(file.value("UI_OUTPUT_REGEXES_IGNORE").toVariant().toStringList(),
              (QStringList{"SUMMARY of ERRORS", "No errors"}));
    // A choice is stored with all its options first and the selected one last, so the file alone
    // is enough to rebuild it.
    EXPECT_EQ(file.value("UI_PANEL_TAB_POSITION").toString(),
              "type::ChoiceValue, {\"Top\", \"Bottom\", \"Left\", \"Right\", \"Outer Sides\"}, "
              "\"Top\"");
    EXPECT_EQ(file.value("UI_VIEWER_PATH_REMAPPING").toString(), "type::StringMap, {}");
    // The length counts the two control bytes and the eight letters. Base64 is used because such
    // bytes are not valid text.
    EXPECT_EQ(
        file.value("STATE_GEOMETRY").toString(),
        "type::QByteArray, " + QString::fromLatin1(QByteArray("\x01\x02geometry", 10).toBase64()));
    EXPECT_TRUE(file.value("showDialog/remove").toBool());  // groups are plain member names
}

// One entry for each kind of value: those with a JSON form of their own, such as the list and the
// plain map, and those that travel as typed text, such as the choice and the bytes.
TEST(JSONSettingsFileTest, ValuesComeBack) {
    QVariantMapMap mapMap;
    mapMap["a"]["b"] = 1;
    const QMap<QString, QVariant> entries{
        {"BOOL", true},
        {"TEXT", QString("plain")},
        {"LIST", QStringList{"a", "b"}},
        {"MAP", QVariantMap{{"k", "v"}}},
        {"CHOICE", constants::configUIPanelTabPosition.defaultValue},
        {"PAIRS", QVariant::fromValue(StringMap{{"/a", "/b"}, {"x", "y"}})},
        {"BYTES", QByteArray("\0\xff", 2)},
        {"MAPMAP", QVariant::fromValue(mapMap)},
        {"TABLE", QVariant::fromValue(type::Table{{"name", ":=", "x"}, {"cpus", ":>", "2"}})},
        {"PATH", QVariant::fromValue(type::Path("/a b/c", false))},
    };
    const QMap<QString, QVariant> back = roundTrip(entries);
    // The type is checked as well as the value, since the text "true" would also convert to a true
    // bool.
    EXPECT_EQ(back.value("BOOL").userType(), QMetaType::Bool);
    EXPECT_EQ(back.value("TEXT"), QVariant("plain"));
    EXPECT_EQ(back.value("LIST").toStringList(), (QStringList{"a", "b"}));
    EXPECT_EQ(back.value("MAP").toMap(), (QVariantMap{{"k", "v"}}));
    EXPECT_EQ(back.value("CHOICE").value<ChoiceValue>(),
              constants::configUIPanelTabPosition.defaultValue.value<ChoiceValue>());
    EXPECT_EQ(back.value("PAIRS").value<StringMap>(), (StringMap{{"/a", "/b"}, {"x", "y"}}));
    // The explicit length matters: taken as a C string, the array would end at its leading zero
    // byte and be empty.
    EXPECT_EQ(back.value("BYTES").toByteArray(), QByteArray("\0\xff", 2));
    EXPECT_EQ(back.value("MAPMAP").value<QVariantMapMap>(), mapMap);
    // JSON carries neither a table nor a path; both keep their rows and text.
    EXPECT_EQ(back.value("TABLE").value<type::Table>(),
              (type::Table{{"name", ":=", "x"}, {"cpus", ":>", "2"}}));
    // Only the text of the path is compared, not the second constructor argument.
    EXPECT_EQ(back.value("PATH").value<type::Path>().path(), "/a b/c");

    // An integer comes back as a double.
    const QMap<QString, QVariant> number = roundTrip({{"N", 3}});
    EXPECT_EQ(number.value("N").userType(), QMetaType::Double);
    EXPECT_EQ(number.value("N").toInt(), 3);
}

// The job column filters, a table, are stored under the table's full type
// name, so the text starts with "type::type::Table, ": that is the type form
// with the type name "type::Table", and it reads back to the same table and
// is written again byte for byte, empty or not.
TEST(JSONSettingsFileTest, JobColumnFiltersComeBackAsTheyWere) {
    const QString empty = "type::type::Table, []";
    const QMap<QString, QVariant> read1 =
        read("{\"UI_JOB_COLUMN_FILTERS\": \"" + empty.toUtf8() + "\"}");
    const QVariant value = read1.value("UI_JOB_COLUMN_FILTERS");
    // Fatal, because value<type::Table>() gives an empty table for a variant of another type: had
    // the entry stayed plain text, the emptiness check below would pass all the same.
    ASSERT_EQ(value.userType(), qMetaTypeId<type::Table>());
    EXPECT_TRUE(value.value<type::Table>().isEmpty());
    EXPECT_EQ(value, constants::configUIJobColumnFilters.defaultValue);
    EXPECT_EQ(written(read1).value("UI_JOB_COLUMN_FILTERS").toString(), empty);

    // The second row holds a comma, quotes and brackets, the same characters the stored form uses
    // as its own marks, so they must be escaped on writing and restored on reading.
    const type::Table rows{{"username", ":=", "USERNAME"}, {"name", ":~", "a, \"b\" [c]"}};
    const QJsonObject file = written({{"UI_JOB_COLUMN_FILTERS", QVariant::fromValue(rows)}});
    EXPECT_TRUE(file.value("UI_JOB_COLUMN_FILTERS").toString().startsWith("type::type::Table, "));
    // Indented output stands for a file laid out differently; the layout must not affect what is
    // read.
    const QMap<QString, QVariant> back = read(QJsonDocument(file).toJson(QJsonDocument::Indented));
    EXPECT_EQ(back.value("UI_JOB_COLUMN_FILTERS").value<type::Table>(), rows);
    EXPECT_EQ(written(back), file);
}

// A user's string may happen to have the exact shape of a typed value. The writer has to mark it
// in some way so that the reader gives back the string and not, for the third text, the number 5.
// The test leaves open how the mark looks and checks only the result.
TEST(JSONSettingsFileTest, PlainTextThatLooksLikeATypeSurvives) {
    const QStringList texts{
        "type::QByteArray, AAAA",
        "type::ChoiceValue, {\"a\"}, \"a\"",
        "type::int, 5",
        "type::StringMap, {}\nsecond line",
    };
    QMap<QString, QVariant> entries;
    for (int i = 0; i < texts.size(); ++i) {
        entries.insert(QString("T%1").arg(i), texts[i]);
    }
    const QMap<QString, QVariant> back = roundTrip(entries);
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(back.value(QString("T%1").arg(i)), QVariant(texts[i])) << i;
    }
    // A text that would not be read as a type is written as it stands.
    EXPECT_EQ(written({{"T", QString("type::NoSuchType, x")}}).value("T").toString(),
              "type::NoSuchType, x");
    // Without the blank after the comma this is no type form, unlike "type::int, 5" above.
    EXPECT_EQ(written({{"T", QString("type::int,5")}}).value("T").toString(), "type::int,5");
}

// The input is spelled out here instead of taken from the writer. A change made to writer and
// reader alike would pass every round trip but fail this test, and with it the files users already
// have.
TEST(JSONSettingsFileTest, EarlierFilesStillRead) {
    const QMap<QString, QVariant> entries = read(
        R"({"UI_FONT_SIZE": 11,
            "UI_PANEL_TAB_POSITION": "type::ChoiceValue, {\"Top\", \"Left\"}, \"Left\"",
            "UI_VIEWER_PATH_REMAPPING": "type::StringMap, {\"/mnt\":\"/net\"}",
            "W": "type::QByteArray, AQI=",
            "TITLE": "type: not a type form"})");
    EXPECT_EQ(entries.value("UI_FONT_SIZE").toInt(), 11);
    EXPECT_EQ(entries.value("UI_PANEL_TAB_POSITION").value<ChoiceValue>(),
              ChoiceValue({"Top", "Left"}, "Left"));
    EXPECT_EQ(entries.value("UI_VIEWER_PATH_REMAPPING").value<StringMap>(),
              (StringMap{{"/mnt", "/net"}}));
    EXPECT_EQ(entries.value("W").toByteArray(), QByteArray("\x01\x02"));
    // A single colon does not start a type form, so a title like this stays a plain string and
    // loses nothing.
    EXPECT_EQ(entries.value("TITLE"), QVariant("type: not a type form"));
}

TEST(JSONSettingsFileTest, UnknownStoredTypeIsKeptWithAWarning) {
    auto warnings = vntest::recorderFor(logging::logLevelWarning);
    // Messages are counted below, so the count has to start at zero.
    warnings->clear();
    const QMap<QString, QVariant> entries =
        read(R"({"HAND_EDITED": "type::Gizmo, 12", "UI_FONT_SIZE": 10})");
    EXPECT_EQ(entries.value("HAND_EDITED"), QVariant("type::Gizmo, 12"));
    EXPECT_EQ(entries.value("UI_FONT_SIZE").toInt(), 10);
    // Exactly one: the good entry beside it must not warn. It is fatal because first() may not be
    // called on an empty list.
    ASSERT_EQ(warnings->messages().size(), 1);
    EXPECT_TRUE(warnings->messages().first().contains("HAND_EDITED"));
    EXPECT_TRUE(warnings->messages().first().contains("Gizmo"));
    // Written back unchanged.
    EXPECT_EQ(written(entries).value("HAND_EDITED").toString(), "type::Gizmo, 12");
}

// Entries edited by hand whose text their type cannot read: each is kept
// as its text, said once, and read back as that text once written.
TEST(JSONSettingsFileTest, AnEntryItsTypeCannotReadIsKeptAsTextWithAWarning) {
    // Both name a known type; one has text the type cannot parse, the other has no text at all.
    const QStringList forms{"type::ChoiceValue, nonsense", "type::ChoiceValue, "};
    for (const QString& form : forms) {
        SCOPED_TRACE(form.toStdString());
        auto warnings = vntest::recorderFor(logging::logLevelWarning);
        // Cleared on each pass, or the second form would also count the warnings of the first.
        warnings->clear();
        QJsonObject file{{"HAND_EDITED", form}};
        const QMap<QString, QVariant> entries = read(QJsonDocument(file).toJson());
        EXPECT_EQ(entries.value("HAND_EDITED"), QVariant(form));
        ASSERT_EQ(warnings->messages().size(), 1);
        EXPECT_TRUE(warnings->messages().first().contains("could not be read"));
        EXPECT_EQ(roundTrip(entries).value("HAND_EDITED"), QVariant(form));
    }
}

// Covers an empty file, an array, an object cut off in the middle, a bare string and plain
// garbage. The helper also expects the reader to report success for each, so a damaged file starts
// as empty settings and not as an error.
TEST(JSONSettingsFileTest, FilesWithoutAnObjectAreEmpty) {
    for (const char* bytes : {"", "[1, 2, 3]", "{\"a\": ", "\"text\"", "garbage"}) {
        EXPECT_TRUE(read(bytes).isEmpty()) << bytes;
    }
}

TEST(JSONSettingsFileTest, ThroughQSettings) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("settings.json");
    {
        // The scope ends before the file is opened below: QSettings writes its pending changes at
        // the latest in its destructor.
        QSettings settings(path, config::InternalConfigManager::jsonFormat());
        settings.setValue("UI_FONT_SIZE", 12);
        settings.setValue("showDialog/remove", false);
        settings.setValue("UI_PANEL_TAB_POSITION",
                          constants::configUIPanelTabPosition.defaultValue);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    // The keys come sorted, with capitals before small letters. The slash stays inside the key; no
    // nested object "showDialog" is made.
    EXPECT_EQ(object.keys(),
              (QStringList{"UI_FONT_SIZE", "UI_PANEL_TAB_POSITION", "showDialog/remove"}));
    QSettings again(path, config::InternalConfigManager::jsonFormat());
    EXPECT_EQ(again.value("UI_FONT_SIZE").toInt(), 12);
    // toBool() would also accept the text "false", so only the type shows that a real bool was
    // stored.
    EXPECT_EQ(again.value("showDialog/remove").userType(), QMetaType::Bool);
}

}  // namespace
