/*
 * Pins the settings layer's fixed texts and numbers to literal values, so that changing one of
 * them by accident fails here. The expected values are written out a second time in local tables
 * and walked row by row against the shared constants. The option table is also run through a real
 * QCommandLineParser, which shows that the entries work as options and not just as text. The last
 * two groups check that farm time zero agrees between VnTime and the constants, and how
 * ExternalViewer fills its command line template. The tests keep no shared state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>

#include "QtPrinters.h"
#include "config/CommandLineOptions.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "core/VnTime.h"
#include "type/ExternalViewer.h"
#include "util/StringUtil.h"

namespace {

namespace constants = config::constants;

// Rows are compared by position, so reordering the option table fails here even when its contents
// stay the same. The order matters because the help text lists the options in it.
TEST(CommandLineOptionsTest, TableOfTheSixOptions) {
    struct Row {
        const char* longName;
        const char* shortName;
        const char* valueName;
    };
    // An empty value name marks an option that takes no value. "nostate" is the one such row, and
    // isFlag() is checked for it at the end.
    const Row rows[] = {
        {"submitJobtype", "j", "submitJobtype"},
        {"submitDict", "d", "submitDictionary"},
        {"submitPkl", "p", "submitPickle"},
        {"submitJSON", "f", "submitJSONFile"},
        {"nostate", "n", ""},
        {"config", "c", "config"},
    };
    const auto& table = constants::argumentCommandLineArguments;
    // A fatal check, because the loop indexes the table up to 5 and must not run on a shorter one.
    ASSERT_EQ(table.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(table[i].longName, rows[i].longName);
        EXPECT_EQ(table[i].shortName, rows[i].shortName);
        EXPECT_EQ(table[i].valueName, rows[i].valueName);
        EXPECT_FALSE(table[i].description.isEmpty());
    }
    // The loop only asks that a description is there. The full texts are compared from here on,
    // through the named constants instead of the table.
    EXPECT_EQ(constants::argumentSubmitPythonDictionary.description,
              "Open the submit dialog pre-filled with data from a Python dictionary.");
    EXPECT_EQ(constants::argumentSubmitPickledPythonDictionary.description,
              "Open the submit dialog pre-filled with data from a pickled Python dictionary.");
    EXPECT_EQ(constants::argumentSubmitJSONFile.description,
              "Open the submit dialog pre-filled with data from a JSON file.");
    EXPECT_EQ(constants::argumentNoState.description,
              "Run the Vorn! UI without loading or saving preferences");
    EXPECT_EQ(constants::argumentConfig.description, "Run the Vorn! UI with specific preferences");
    EXPECT_TRUE(constants::argumentNoState.isFlag());
}

// Order is checked by position in the help text: each entry has to be found further along than the
// one before it.
TEST(CommandLineOptionsTest, HelpListsOptionsAfterHelpAndVersion) {
    QCommandLineParser parser;
    config::setupCommandLineParser(parser);
    const QString help = parser.helpText();
    EXPECT_TRUE(help.contains("Graphical interface for Vorn!"));
    const QStringList expected{
        "-h, --help",
        "-v, --version",
        "-j, --submitJobtype <submitJobtype>",
        "-d, --submitDict <submitDictionary>",
        "-p, --submitPkl <submitPickle>",
        "-f, --submitJSON <submitJSONFile>",
        "-n, --nostate",
        "-c, --config <config>",
    };
    // Starting at -1 lets an entry at position 0 pass. A missing entry fails too, since indexOf
    // then gives -1, which is never greater than the last position.
    int last = -1;
    for (const QString& entry : expected) {
        const int at = help.indexOf(entry);
        EXPECT_GT(at, last) << entry.toStdString() << "\n" << help.toStdString();
        last = at;
    }
    // The parser prints a value name in angle brackets after the long name, so "<" here would mean
    // that the flag had come to expect a value.
    EXPECT_FALSE(help.contains("--nostate <"));
}

TEST(CommandLineOptionsTest, ParsesValuesAndTheFlag) {
    QCommandLineParser parser;
    config::setupCommandLineParser(parser);
    // The first element is the program name, which the parser skips. Long and short forms are
    // mixed on purpose: "--config" is read back as "c" below, and "-j" as "submitJobtype".
    ASSERT_TRUE(parser.parse({"vornui", "-n", "--config", "/tmp/x.json", "-j", "Maya"}));
    EXPECT_TRUE(parser.isSet("nostate"));
    EXPECT_EQ(parser.value("c"), "/tmp/x.json");
    EXPECT_EQ(parser.value("submitJobtype"), "Maya");
    EXPECT_FALSE(parser.isSet("submitJSON"));
    // parse() reports the missing value by returning false. process() would end the test program
    // instead.
    EXPECT_FALSE(parser.parse({"vornui", "--config"}));  // a value is required
}

TEST(ConstantsTest, VocabularySamples) {
    EXPECT_EQ(constants::applicationName, "Vorn!");
    EXPECT_EQ(constants::safeApplicationName, "vornui");
    EXPECT_EQ(constants::applicationOrganizationName, "Corvane");
    EXPECT_FALSE(constants::applicationOrganizationDomain.isEmpty());
    EXPECT_FALSE(constants::urlDocumentationVornUI.isEmpty());
    EXPECT_FALSE(constants::urlDocumentationVorn.isEmpty());
    // 7.5 is exact in binary, but the float comparison keeps the check valid for a version such as
    // 7.6, which is not.
    EXPECT_FLOAT_EQ(constants::minimumSupportedSupervisorVersion, 7.5f);
    // Comparing QStringLists checks the order as well as the members, here and for the menu
    // contexts below.
    EXPECT_EQ(constants::supportedPipelineVariableTypes,
              (QStringList{"boolean", "text", "stringlist", "stringmap", "integer", "real"}));
    EXPECT_EQ(constants::configMenuPluginContexts,
              (QStringList{"submission", "job", "host", "frame", "instance"}));
    // The space between the closing brackets is part of the text, so writing the type as ">>"
    // would no longer match.
    EXPECT_EQ(::util::stringTypeVectorVectorString, "QVector<QVector<QString> >");
    EXPECT_EQ(::util::preferencesInvertedCommaReplacementString, "||INVERTED_COMMA||");
    EXPECT_EQ(::util::preferencesInvertedCommasReplacementString, "||INVERTED_COMMAS||");
    EXPECT_EQ(constants::configInternalVornUILogPath, "ZAV_VORNUI_LOG_PATH");
    EXPECT_EQ(constants::configInternalVornUILogName, "vornUI.log");
}

// The shared names read as the rest of the program and its stored files
// spell them.
TEST(ConstantsTest, SharedNamesHoldTheirTexts) {
    // Each row holds the address of a constant, so no QString is copied and the name at fault can
    // be found by its expected text. Texts that differ only in case or length, such as "stringmap"
    // and "StringMap", are separate entries and must stay distinct.
    const std::vector<std::pair<const QString*, const char*>> texts{
        {&constants::stringVersionNumberUI, "7.5-0"},
        {&constants::logLevelVerbose, "VERBOSE"},
        {&constants::logLevelInfo, "INFO"},
        {&constants::logLevelWarning, "WARNING"},
        {&constants::logLevelError, "ERROR"},
        {&constants::logLevelCritical, "CRITICAL"},
        {&constants::logLevelFatal, "FATAL"},
        {&constants::preferencesInvertedCommaReplacementString, "||INVERTED_COMMA||"},
        {&constants::preferencesInvertedCommasReplacementString, "||INVERTED_COMMAS||"},
        {&constants::stringTypeBool, "bool"},
        {&constants::stringTypeBoolean, "boolean"},
        {&constants::stringTypeChoice, "choice"},
        {&constants::stringTypeChoiceValue, "ChoiceValue"},
        {&constants::stringTypeDouble, "double"},
        {&constants::stringTypeFloat, "float"},
        {&constants::stringTypeReal, "real"},
        {&constants::stringTypeInt, "int"},
        {&constants::stringTypeInteger, "integer"},
        {&constants::stringTypeLongLong, "longlong"},
        {&constants::stringTypeString, "string"},
        {&constants::stringTypeText, "text"},
        {&constants::stringTypeStringList, "stringlist"},
        {&constants::stringTypeCheckList, "checklist"},
        {&constants::stringTypeStringMap, "stringmap"},
        {&constants::stringTypeStringMapCapitals, "StringMap"},
        {&constants::stringTypeStringMapMap, "stringmapmap"},
        {&constants::stringTypeTable, "table"},
        {&constants::stringTypeTypeTable, "type::Table"},
        {&constants::stringTypeVectorVectorString, "QVector<QVector<QString> >"},
        {&constants::stringTypeQString, "QString"},
        {&constants::stringTypePath, "type::Path"},
        {&constants::stringTypeQByteArray, "QByteArray"},
        {&constants::stringTypeQStringList, "QStringList"},
        {&constants::stringTypeQVariantList, "QVariantList"},
        {&constants::stringTypeQVariantMap, "QVariantMap"},
        {&constants::stringTypeQVariantMapMap, "QVariantMapMap"},
    };
    for (const auto& text : texts) {
        EXPECT_EQ(*text.first, text.second);
    }
    // The type names are the ones the value converters are chosen by.
    EXPECT_EQ(&constants::stringTypeTypeTable, &::util::stringTypeTypeTable);

    EXPECT_EQ(constants::webSocketPort, 50555);
    EXPECT_EQ(constants::proxyCatchUpPort, 50556);
    EXPECT_EQ(constants::proxyClientLastUpdateCheckTimeInSeconds, 60);
    EXPECT_EQ(constants::proxyClientLastUpdateCheckBufferInSeconds, 30);
    EXPECT_FALSE(constants::webSocketUseSSL);
    EXPECT_FALSE(constants::webSocketUseEncryption);
    // The change-feed port settings start from the proxy's ports.
    EXPECT_EQ(constants::configVornChangeFeedPort.defaultValue.toInt(), constants::webSocketPort);
    // The default is converted with toInt() before comparing, so a default that is no number would
    // read as 0 and fail.
    EXPECT_EQ(constants::configVornChangeFeedCatchUpPort.defaultValue.toInt(),
              constants::proxyCatchUpPort);
}

// Both the number of kinds and their order count, since each position is matched with one kind.
TEST(ConstantsTest, EnabledPluginsDetailsListTheSixKindsInOrder) {
    const QStringList kinds{"SUBMISSION", "JOB", "HOST", "FRAME", "INSTANCE", "PANEL"};
    ASSERT_EQ(constants::enabledPluginsDetails.size(), kinds.size());
    for (int i = 0; i < kinds.size(); ++i) {
        // The key is built from the kind: for i = 0 it is "UI_ENABLED_SUBMISSION_PLUGINS", for i =
        // 5 "UI_ENABLED_PANEL_PLUGINS". The list holds pointers, hence the arrow.
        EXPECT_EQ(constants::enabledPluginsDetails[i]->key,
                  QStringLiteral("UI_ENABLED_%1_PLUGINS").arg(kinds[i]));
        // Being in the details list is not enough; the same setting object must also be found
        // among all registered settings.
        EXPECT_TRUE(config::Setting::all().contains(constants::enabledPluginsDetails[i]));
    }
}

TEST(ConstantsTest, FarmTimeZeroIsTheStartOfFarmTime) {
    // Qt::UTC is given throughout, so the result does not depend on the time zone of the machine
    // running the test.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(VnTime::kEpoch, Qt::UTC);
    EXPECT_EQ(start, QDateTime(QDate(2000, 1, 1), QTime(5, 0, 0), Qt::UTC));
    // Midnight UTC on 1 January 2000 is 946684800 seconds after the Unix epoch. Five hours add
    // 18000, which gives 946702800.
    EXPECT_EQ(constants::vornEpochOffset, 946702800);
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(constants::vornEpochOffset, Qt::UTC), start);
}

// A viewer made without arguments counts as enabled although it has no executable, so enabled()
// alone does not tell that there is something to run.
TEST(ExternalViewerTest, DefaultIsEnabledAndEmpty) {
    const type::ExternalViewer viewer;
    EXPECT_TRUE(viewer.enabled());
    EXPECT_TRUE(viewer.name().isEmpty());
    EXPECT_TRUE(viewer.executable().isEmpty());
    EXPECT_TRUE(viewer.commandLineArguments().isEmpty());
}

TEST(ExternalViewerTest, FillsTheTemplate) {
    struct Case {
        QString tmpl;
        QMap<QString, QString> variables;
        QString expected;
    };
    // Field names are case-sensitive, each occurrence is replaced, and a field without a variable
    // stays in the text as it is.
    const std::vector<Case> cases{
        {"{FRAME} -o {FRAME}", {{"FRAME", "/a.exr"}}, "/a.exr -o /a.exr"},
        {"{frame}", {{"FRAME", "/a.exr"}}, "{frame}"},
        {"-x {A}", {}, "-x {A}"},
        {"{UNKNOWN} {A}", {{"A", "1"}}, "{UNKNOWN} 1"},
        // Values holding fields are filled when their name sorts later.
        {"{A}", {{"A", "{B}"}, {"B", "2"}}, "2"},
        {"{B}", {{"A", "1"}, {"B", "{A}"}}, "{A}"},
    };
    // QMap runs through its keys in sorted order, which decides the last two cases. "{A}" becomes
    // "{B}" on A's turn and "2" on B's. "{B}" becomes "{A}" on B's turn, when A has already been
    // passed, so it stays.
    for (const Case& c : cases) {
        // The viewer is made disabled to show that the flag does not keep the template from being
        // filled.
        const type::ExternalViewer viewer("v", "/bin/v", c.tmpl, false);
        EXPECT_EQ(viewer.commandLineArguments(c.variables), c.expected) << c.tmpl.toStdString();
        EXPECT_FALSE(viewer.enabled());
    }
}

}  // namespace
