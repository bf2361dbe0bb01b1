#pragma once

// The program's shared vocabulary. Texts that two parts of the program must
// agree on are written here once; everybody else uses these names.
//
// The constants are inline variables: a constant defined in another header
// that includes this one (the settings catalogue) is initialised after these
// in every translation unit, so static initialisation may use them.

#include <QList>
#include <QString>
#include <QStringList>

#include "core/VnTime.h"
#include "type/CommandLineArgumentDetail.h"
#include "type/ExternalViewer.h"

namespace config {
namespace constants {

// Command-line options, registered in this order after Qt's help and version.
inline const type::CommandLineArgumentDetail argumentSubmitJobType{
    QStringLiteral("submitJobtype"), QStringLiteral("j"),
    QStringLiteral("Open the submit dialog for the named job type (submission plug-in)."),
    QStringLiteral("submitJobtype")};
inline const type::CommandLineArgumentDetail argumentSubmitPythonDictionary{
    QStringLiteral("submitDict"), QStringLiteral("d"),
    QStringLiteral("Open the submit dialog pre-filled with data from a Python dictionary."),
    QStringLiteral("submitDictionary")};
inline const type::CommandLineArgumentDetail argumentSubmitPickledPythonDictionary{
    QStringLiteral("submitPkl"), QStringLiteral("p"),
    QStringLiteral("Open the submit dialog pre-filled with data from a pickled Python dictionary."),
    QStringLiteral("submitPickle")};
inline const type::CommandLineArgumentDetail argumentSubmitJSONFile{
    QStringLiteral("submitJSON"), QStringLiteral("f"),
    QStringLiteral("Open the submit dialog pre-filled with data from a JSON file."),
    QStringLiteral("submitJSONFile")};
inline const type::CommandLineArgumentDetail argumentNoState{
    QStringLiteral("nostate"), QStringLiteral("n"),
    QStringLiteral("Run the Vorn! UI without loading or saving preferences"), QString()};
inline const type::CommandLineArgumentDetail argumentConfig{
    QStringLiteral("config"), QStringLiteral("c"),
    QStringLiteral("Run the Vorn! UI with specific preferences"), QStringLiteral("config")};
inline const QList<type::CommandLineArgumentDetail> argumentCommandLineArguments{
    argumentSubmitJobType,
    argumentSubmitPythonDictionary,
    argumentSubmitPickledPythonDictionary,
    argumentSubmitJSONFile,
    argumentNoState,
    argumentConfig};

// Application identity.
inline const QString applicationName = QStringLiteral("Vorn!");
inline const QString safeApplicationName = QStringLiteral("vornui");
inline const QString applicationDescription = QStringLiteral("Graphical interface for Vorn!");
inline const QString applicationOrganizationName = QStringLiteral("Corvane");
/// Build setting (VORNUI_ORGANIZATION_DOMAIN).
extern const QString applicationOrganizationDomain;
inline const QString stringVersionNumberUI = QStringLiteral("7.5-0");
constexpr float minimumSupportedSupervisorVersion = 7.5f;

/// Build settings (VORNUI_URL_DOCUMENTATION_UI, VORNUI_URL_DOCUMENTATION_FARM).
extern const QString urlDocumentationVornUI;
extern const QString urlDocumentationVorn;

// Texts of truth values.
inline const QString stringTrue = QStringLiteral("true");
inline const QString stringFalse = QStringLiteral("false");
inline const QString stringPythonTrue = QStringLiteral("True");
inline const QString stringPythonFalse = QStringLiteral("False");

// Platform names.
inline const QString stringPlatformLinux = QStringLiteral("Linux");
inline const QString stringPlatformWindows = QStringLiteral("Windows");
inline const QString stringPlatformMacOS = QStringLiteral("macOS");

// Supervisor configuration and ping reply.
inline const QString stringSupervisorConfigSupervisorFlags = QStringLiteral("supervisor_flags");
inline const QString stringSupervisorConfigDisableCentralizedPreferences =
    QStringLiteral("disable_central_prefs");
inline const QString supervisorAddress = QStringLiteral("address");
inline const QString supervisorMacAddress = QStringLiteral("macaddress");
inline const QString supervisorVersion = QStringLiteral("version");
inline const QString supervisorBuild = QStringLiteral("build");
inline const QString supervisorOS = QStringLiteral("os");

// Type names of values.
inline const QString stringTypeBool = QStringLiteral("bool");
inline const QString stringTypeBoolean = QStringLiteral("boolean");
inline const QString stringTypeChoice = QStringLiteral("choice");
inline const QString stringTypeChoiceValue = QStringLiteral("ChoiceValue");
inline const QString stringTypeDouble = QStringLiteral("double");
inline const QString stringTypeFloat = QStringLiteral("float");
inline const QString stringTypeReal = QStringLiteral("real");
inline const QString stringTypeInt = QStringLiteral("int");
inline const QString stringTypeInteger = QStringLiteral("integer");
inline const QString stringTypeLongLong = QStringLiteral("longlong");
inline const QString stringTypeString = QStringLiteral("string");
inline const QString stringTypeText = QStringLiteral("text");
inline const QString stringTypeStringList = QStringLiteral("stringlist");
inline const QString stringTypeCheckList = QStringLiteral("checklist");
inline const QString stringTypeStringMap = QStringLiteral("stringmap");
inline const QString stringTypeStringMapCapitals = QStringLiteral("StringMap");
inline const QString stringTypeStringMapMap = QStringLiteral("stringmapmap");
inline const QString stringTypeTable = QStringLiteral("table");
inline const QString stringTypeTypeTable = QStringLiteral("type::Table");
inline const QString stringTypeVectorVectorString = QStringLiteral("QVector<QVector<QString> >");
inline const QString stringTypeQString = QStringLiteral("QString");
inline const QString stringTypePath = QStringLiteral("type::Path");
inline const QString stringTypeQByteArray = QStringLiteral("QByteArray");
inline const QString stringTypeQStringList = QStringLiteral("QStringList");
inline const QString stringTypeQVariantList = QStringLiteral("QVariantList");
inline const QString stringTypeQVariantMap = QStringLiteral("QVariantMap");
inline const QString stringTypeQVariantMapMap = QStringLiteral("QVariantMapMap");

inline const QStringList supportedPipelineVariableTypes{stringTypeBoolean,    stringTypeText,
                                                        stringTypeStringList, stringTypeStringMap,
                                                        stringTypeInteger,    stringTypeReal};

// Models, plug-in kinds and layouts.
inline const QString modelListJob = QStringLiteral("job");
inline const QString modelListWorker = QStringLiteral("worker");
inline const QString modelJob = QStringLiteral("JobModel");
inline const QString modelWorker = QStringLiteral("WorkerModel");
inline const QString pluginTypeSubmission = QStringLiteral("submission");
inline const QString pluginTypeJobContextMenu = QStringLiteral("job");
inline const QString pluginTypeWorkerContextMenu = QStringLiteral("host");
inline const QString pluginTypeFrameContextMenu = QStringLiteral("frame");
inline const QString pluginTypeInstanceContextMenu = QStringLiteral("instance");
inline const QString pluginTypePanel = QStringLiteral("panel");
inline const QString uiLayoutContextNameBuiltIn = QStringLiteral("Built-in");
inline const QString uiLayoutContextNameUser = QStringLiteral("User");

inline const QStringList configMenuPluginContexts{
    pluginTypeSubmission, pluginTypeJobContextMenu, pluginTypeWorkerContextMenu,
    pluginTypeFrameContextMenu, pluginTypeInstanceContextMenu};

// Setting kinds and the internal area.
inline const QString configCentralizedConfigTypeName = QStringLiteral("CentralizedConfig");
inline const QString configFunctionConfigTypeName = QStringLiteral("FunctionConfig");
inline const QString configLocalConfigTypeName = QStringLiteral("LocalConfig");
inline const QString configMemoryConfigTypeName = QStringLiteral("MemoryConfig");
inline const QString configSynchedConfigTypeName = QStringLiteral("SynchedConfig");
inline const QString configInternalAreaName = QStringLiteral("Internal");

// Preference store.
inline const QString preferencesFactoryLevelName = QStringLiteral("Factory Defaults");
inline const QString preferencesStudioLevelName = QStringLiteral("Studio Defaults");
inline const QString preferencesUserLevelName = QStringLiteral("User Defaults");
inline const QString preferencesAllUserString = QStringLiteral("!all");
/// Stands for a single quote in values written to the preference store.
inline const QString preferencesInvertedCommaReplacementString =
    QStringLiteral("||INVERTED_COMMA||");
/// Stands for a double quote in values written to the preference store.
inline const QString preferencesInvertedCommasReplacementString =
    QStringLiteral("||INVERTED_COMMAS||");

// Log levels and log file.
inline const QString logLevelVerbose = QStringLiteral("VERBOSE");
inline const QString logLevelInfo = QStringLiteral("INFO");
inline const QString logLevelWarning = QStringLiteral("WARNING");
inline const QString logLevelError = QStringLiteral("ERROR");
inline const QString logLevelCritical = QStringLiteral("CRITICAL");
inline const QString logLevelFatal = QStringLiteral("FATAL");
inline const QString configInternalVornUILogPath = QStringLiteral("ZAV_VORNUI_LOG_PATH");
inline const QString configInternalVornUILogName = QStringLiteral("vornUI.log");

// Categories of the named image caches.
inline const QString imageCategoryDefault = QStringLiteral("Default");
inline const QString imageCategoryPreviewer = QStringLiteral("Previewer");
inline const QString imageCategoryThumbnailer = QStringLiteral("Thumbnailer");

// Numbers.
/// Start of farm time (2000-01-01 05:00:00 UTC) in seconds since the Unix epoch.
constexpr int vornEpochOffset = static_cast<int>(VnTime::kEpoch);
/// Milliseconds after which a cached central preference value is fetched again.
constexpr int defaultCacheTimeout = 10000;
/// Client time-out (ms) for reading a worker's configuration.
constexpr int supervisorTimeoutShort = 5000;
/// Client time-out (ms) for the supervisor ping and configuration query.
constexpr int supervisorTimeoutVeryShort = 3000;
/// Client time-out (ms) while no supervisor can be reached.
constexpr int supervisorTimeoutImmediate = 1;
constexpr int webSocketPort = 50555;
constexpr int proxyCatchUpPort = 50556;
constexpr int proxyClientLastUpdateCheckTimeInSeconds = 60;
constexpr int proxyClientLastUpdateCheckBufferInSeconds = 30;

// Switches of the change feed.
constexpr bool webSocketUseSSL = false;
constexpr bool webSocketUseEncryption = false;

}  // namespace constants
}  // namespace config
