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

#include "type/CommandLineArgumentDetail.h"
#include "type/ExternalViewer.h"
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

}  // namespace constants
}  // namespace config
