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

#include "logging/LogLevels.h"
#include "type/CommandLineArgumentDetail.h"
#include "type/ExternalViewer.h"
#include "util/StringUtil.h"
#include "util/ValueTypeNames.h"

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
/// The version text of the interface itself, shown in the About box. The
/// window title and error reports name the release and build
/// (version::programVersion()) instead.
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

// Type names of values; util/ValueTypeNames.h holds them for the layers
// below the settings, these are the same objects under their shared names.
inline const QString& stringTypeBool = ::util::stringTypeBool;
inline const QString& stringTypeBoolean = ::util::stringTypeBoolean;
inline const QString& stringTypeChoice = ::util::stringTypeChoice;
inline const QString& stringTypeChoiceValue = ::util::stringTypeChoiceValue;
inline const QString& stringTypeDouble = ::util::stringTypeDouble;
inline const QString& stringTypeFloat = ::util::stringTypeFloat;
inline const QString& stringTypeReal = ::util::stringTypeReal;
inline const QString& stringTypeInt = ::util::stringTypeInt;
inline const QString& stringTypeInteger = ::util::stringTypeInteger;
inline const QString& stringTypeLongLong = ::util::stringTypeLongLong;
inline const QString& stringTypeString = ::util::stringTypeString;
inline const QString& stringTypeText = ::util::stringTypeText;
inline const QString& stringTypeStringList = ::util::stringTypeStringList;
inline const QString& stringTypeCheckList = ::util::stringTypeCheckList;
inline const QString& stringTypeStringMap = ::util::stringTypeStringMap;
inline const QString& stringTypeStringMapCapitals = ::util::stringTypeStringMapCapitals;
inline const QString& stringTypeStringMapMap = ::util::stringTypeStringMapMap;
inline const QString& stringTypeTable = ::util::stringTypeTable;
inline const QString& stringTypeTypeTable = ::util::stringTypeTypeTable;
inline const QString& stringTypeVectorVectorString = ::util::stringTypeVectorVectorString;
inline const QString& stringTypeQString = ::util::stringTypeQString;
inline const QString& stringTypePath = ::util::stringTypePath;
inline const QString& stringTypeQByteArray = ::util::stringTypeQByteArray;
inline const QString& stringTypeQStringList = ::util::stringTypeQStringList;
inline const QString& stringTypeQVariantList = ::util::stringTypeQVariantList;
inline const QString& stringTypeQVariantMap = ::util::stringTypeQVariantMap;
inline const QString& stringTypeQVariantMapMap = ::util::stringTypeQVariantMapMap;

inline const QStringList supportedPipelineVariableTypes{
    ::util::stringTypeBoolean,   ::util::stringTypeText,    ::util::stringTypeStringList,
    ::util::stringTypeStringMap, ::util::stringTypeInteger, ::util::stringTypeReal};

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
/// Stand for a single and a double quote in values written to the store
/// (util::packForDB, which holds them).
inline const QString& preferencesInvertedCommaReplacementString =
    ::util::preferencesInvertedCommaReplacementString;
inline const QString& preferencesInvertedCommasReplacementString =
    ::util::preferencesInvertedCommasReplacementString;

// Log levels (the log itself holds them, below the settings).
inline const QString& logLevelVerbose = ::logging::logLevelVerbose;
inline const QString& logLevelInfo = ::logging::logLevelInfo;
inline const QString& logLevelWarning = ::logging::logLevelWarning;
inline const QString& logLevelError = ::logging::logLevelError;
inline const QString& logLevelCritical = ::logging::logLevelCritical;
inline const QString& logLevelFatal = ::logging::logLevelFatal;

// Log file.
inline const QString configInternalVornUILogPath = QStringLiteral("ZAV_VORNUI_LOG_PATH");
inline const QString configInternalVornUILogName = QStringLiteral("vornUI.log");

// Categories of the named image caches.
inline const QString imageCategoryDefault = QStringLiteral("Default");
inline const QString imageCategoryPreviewer = QStringLiteral("Previewer");
inline const QString imageCategoryThumbnailer = QStringLiteral("Thumbnailer");

// Numbers.
/// Milliseconds after which a cached central preference value is fetched again.
constexpr int defaultCacheTimeout = 10000;
/// Client time-out (ms) for reading a worker's configuration.
constexpr int supervisorTimeoutShort = 5000;
/// Client time-out (ms) for the supervisor ping and configuration query.
constexpr int supervisorTimeoutVeryShort = 3000;
/// Client time-out (ms) while no supervisor can be reached.
constexpr int supervisorTimeoutImmediate = 1;
/// Start of farm time, 2000-01-01 05:00:00 UTC, in Unix seconds: a farm
/// time of 0 converts to this instant.
constexpr int vornEpochOffset = 946702800;
/// Ports of the supervisor proxy on the supervisor host: the change feed's
/// web socket and its catch-up service. They are the defaults of the
/// change-feed port settings, which a site may change.
constexpr int webSocketPort = 50555;
constexpr int proxyCatchUpPort = 50556;
/// A job list asks for jobs changed since its last look every this many
/// seconds ...
constexpr int proxyClientLastUpdateCheckTimeInSeconds = 60;
/// ... and only for jobs whose last update is at least this old.
constexpr int proxyClientLastUpdateCheckBufferInSeconds = 30;

// Switches of the change feed: a plain web socket (no TLS) whose frames are
// read as they arrive, not descrambled.
constexpr bool webSocketUseSSL = false;
constexpr bool webSocketUseEncryption = false;

}  // namespace constants
}  // namespace config
