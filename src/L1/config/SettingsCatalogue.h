/*
 * Builds the settings as static objects, each of which appends its own address to the registry
 * behind Setting::all(). An inline variable is one object for the whole program, so a setting
 * registers once however many sources include the header. The order of definition matters, as the
 * variables are initialised in it: first the value types are registered, then the area names are
 * made, then the settings that copy them. Traits and key values take effect when applyTo() hands
 * them to the live setting, which also keeps a Memory setting out of Preferences whatever its flag
 * says.
 */
#pragma once

// Every user setting of the program, declared once. Callers hand these
// declarations to config::ConfigManager::config() to reach the live setting
// and never copy a value out of them. The declarations are inline constants
// so that they exist before main and before any static code that reads them.
//
// A declaration is the setting's registration too (config::Setting):
// ConfigManager makes one live setting for every declaration, by its kind,
// and in the order of this file within each kind. The central store makes a
// missing preference when its setting is made, so a new setting goes after
// the others of its kind; its place in Preferences is its position.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <limits>

#include "config/Constants.h"
#include "config/IConfig.h"
#include "config/Setting.h"
#include "config/WidgetSizes.h"
#include "type/ValueTypes.h"

namespace config {
namespace constants {

namespace detail {
// The composite value types must carry their registered names ("ChoiceValue",
// "StringMap", "type::Table") before the first default of their type is
// made: every dispatch on a setting's type goes by that name.
inline const bool catalogueTypesRegistered = (type::registerMetaTypes(), true);

// Wraps the choices and the selected one in a single default. Nothing here compares the two, so a
// caller has to keep them in step: the panel tab position passes five choices and selects "Top",
// which is one of them.
inline QVariant choice(const QStringList& choices, const QString& selected) {
    return QVariant::fromValue(ChoiceValue(choices, selected));
}

// The bounds of a number setting (IConfig::value() holds every value read to
// them, and the Preferences editors offer only them).
inline QVariantMap range(const QVariant& minimum, const QVariant& maximum) {
    // The result goes in as the last argument of a declaration, and applyTo() copies it entry by
    // entry to the live setting. Give both ends the type of the default, as in range(0, 1000) for
    // the integer 3 or range(1.0, 86400.0) for 60.0. A setting that needs other key values too has
    // to put them in the same map, since a declaration takes only one.
    return {{kMinimumKey, minimum}, {kMaximumKey, maximum}};
}
}  // namespace detail

// Areas (Preferences page titles).
inline const QString configUIArea = QStringLiteral("UI");
// Positions in this area run from 0 to 90 with gaps, which leaves room to place a setting between
// two others without renumbering: 75 lies between 70 and 80.
inline const QString configVornArea = QStringLiteral("Vorn");
// Of the two settings in this area, only the path remapping is offered on the page; the external
// viewers are declared as not available there.
inline const QString configCustomizationArea = QStringLiteral("Customization");
// Positions 0 to 8 run through the groups of this page in turn: General has 0, Submission 1 to 3,
// Context Menus 4 to 7 and Panels 8.
inline const QString configPluginArea = QStringLiteral("Plugins");
// The settings here share one group. The six comparison markers take positions 0 to 5 and the term
// separator follows at 6, although it is declared first.
inline const QString configFilterArea = QStringLiteral("Filtering");
// Needed although it has no page, since a declaration must name an area. Its one setting is marked
// as unavailable in Preferences as well.
inline const QString configSecurityArea = QStringLiteral("Security");

/// The pages of the Preferences dialog in order; "Security" is not shown.
inline const QStringList configAreaOrder{configUIArea, configVornArea, configCustomizationArea,
                                         configPluginArea, configFilterArea};

/// Pattern of the plug-in enabling keys; %1 is the plug-in kind in upper case.
inline const QString configEnabledPluginsKeyPattern = QStringLiteral("UI_ENABLED_%1_PLUGINS");

// ---- Made with the catalogue, before init() ----------------------------------
// Start-up reads these before it loads the preferences.
inline const Setting configVornOverrideSupervisor{
    configVornArea,
    QStringLiteral("Supervisor"),
    QStringLiteral("VORN_OVERRIDE_SUPERVISOR"),
    QStringLiteral("Supervisor override"),
    QStringLiteral("Override the supervisor to connect to (requires restart)"),
    detail::choice({QString()}, QString()),
    0,
    true,
    Setting::Local};
// Start-up works with the value in the settings file; the central copy, UI_LOGFILE_COUNT_SYNC by
// the rule of this kind, is followed only after init(). Values read are held to the range, so a
// stored 5000 counts as 1000.
inline const Setting configUILogfileCount{
    configUIArea,
    QStringLiteral("Logs"),
    QStringLiteral("UI_LOGFILE_COUNT"),
    QStringLiteral("Log files to keep (requires restart)"),
    QStringLiteral("The number of vornUI.log files to keep in your home directory before "
                   "deleting the oldest"),
    3,
    11,
    true,
    Setting::Synched,
    Setting::NoTraits,
    detail::range(0, 1000)};
// The lower bound of 1 rules out a size of 0, which would leave a file no room at all; the upper
// bound of 10240 MB is 10 GB. With both defaults, three files of 3 MB each, the logs take about 9
// MB.
inline const Setting configUIMaxLogfileSize{
    configUIArea,
    QStringLiteral("Logs"),
    QStringLiteral("UI_MAX_LOGFILE_SIZE"),
    QStringLiteral("Max log file size (requires restart)"),
    QStringLiteral("The size in MB of the log file to use before starting a new log file"),
    3,
    12,
    true,
    Setting::Synched,
    Setting::NoTraits,
    detail::range(1, 10240)};

// ---- Made by init() -----------------------------------------------------------
/// The fields of the last supervisor ping reply; kept in memory only.
inline const Setting configVornSupervisorInformation{configVornArea,
                                                     QStringLiteral("Supervisor"),
                                                     QStringLiteral("VORN_SUPERVISOR_INFORMATION"),
                                                     QStringLiteral("Supervisor information"),
                                                     QString(),
                                                     QVariantMap(),
                                                     20,
                                                     true,
                                                     Setting::Memory,
                                                     Setting::NotFromEnvironment};
/// The first setting made with the storage kind: when the store cannot make
/// it, init() makes none of the stored settings after it.
inline const Setting configUIFontSize{configUIArea,
                                      QStringLiteral("Display"),
                                      QStringLiteral("UI_FONT_SIZE"),
                                      QStringLiteral("Font size"),
                                      QStringLiteral("The size of the font to use in the UI"),
                                      9,
                                      1,
                                      true,
                                      Setting::Stored,
                                      Setting::NoTraits,
                                      detail::range(1, kMaxFontPointSize)};
// Declared before the two limits but placed after them: position 75 follows 60 and 70, which is
// what "the job limits above" in the description relies on. Moving any of the three can make that
// text wrong. The declaration stops after the Preferences flag, so it is Stored, without traits or
// key values, like the other short ones below.
inline const Setting configUIJobLimitLastUpdate{
    configVornArea,
    QStringLiteral("Optimize updates"),
    QStringLiteral("UI_JOB_LIMIT_LAST_UPDATE"),
    QStringLiteral("Limit jobs by last updated"),
    QStringLiteral("When using the job limits above choose whether to limit whether base the "
                   "search on last updated jobs or latest jobs"),
    false,
    75,
    true};
/// A count; 0 means no limit.
inline const Setting configUIJobLimitNJobs{
    configVornArea,
    QStringLiteral("Optimize updates"),
    QStringLiteral("UI_JOB_LIMIT_N_JOBS"),
    QStringLiteral("Job limit (n jobs)"),
    QStringLiteral("Limit the number of jobs to the latest N jobs.  A value of 0 means no limit."),
    0,
    70,
    true,
    Setting::Stored,
    Setting::NoTraits,
    detail::range(0, std::numeric_limits<int>::max())};
/// In days; 0 means no limit.
inline const Setting configUIJobLimitNDays{
    configVornArea,
    QStringLiteral("Optimize updates"),
    QStringLiteral("UI_JOB_LIMIT_N_DAYS"),
    QStringLiteral("Job limit (n days)"),
    QStringLiteral("Limit the number of jobs to those updated in the past N days.  A value of 0 "
                   "means no limit."),
    0.0,
    60,
    true,
    Setting::Stored,
    Setting::NoTraits,
    detail::range(0.0, 36500.0)};
// Only switches the refresh on or off; how often it happens is the separate interval below.
// Positions 30 and 40 keep the two next to each other in their group.
inline const Setting configVornAutoRefreshLogs{
    configVornArea,
    QStringLiteral("Log updating"),
    QStringLiteral("VORN_AUTO_REFRESH_LOGS"),
    QStringLiteral("Automatically refresh logs"),
    QStringLiteral("Refresh stdout and stderr logs automatically."),
    false,
    30,
    true};
/// In minutes.
inline const Setting configVornAutoRefreshLogInterval{
    configVornArea,
    QStringLiteral("Log updating"),
    QStringLiteral("VORN_AUTO_REFRESH_LOG_INTERVAL"),
    QStringLiteral("Logs refresh interval"),
    QStringLiteral("Refresh interval in minutes"),
    1.0,
    40,
    true,
    Setting::Stored,
    Setting::NoTraits,
    detail::range(kMinLogRefreshMinutes, kMaxLogRefreshMinutes)};
// One column name per entry, so a list of "env" and "data" leaves out two columns, and the empty
// default leaves out none. The declaration does not compare entries with the names in the
// description; that list is text for the user and has to be kept up to date by hand.
inline const Setting configUIExcludeJobColumns{
    configVornArea,
    QStringLiteral("Advanced"),
    QStringLiteral("UI_EXCLUDE_JOB_COLUMNS"),
    QStringLiteral("Exclude database (job) columns"),
    QStringLiteral(
        "Exclude job database table columns from being pulled from the supervisor.\n\nDo not do "
        "this unless you know what you are doing or under guidance from ZAV support.\n\nColumns "
        "that can be excluded include:\n(cluster, priority, name, label, cpus, max_cpus, data, "
        "restrictions, requirements,\nreservations, hosts, omithosts, groups, omitgroups, env, "
        "prototype,\npath, timesubmit, timestart, timecomplete, prod_show, prod_shot, prod_seq, "
        "prod_client, prod_dept,\nprod_custom1, prod_custom2, prod_custom3, prod_custom4, "
        "prod_custom5, dependency)"),
    QStringList(),
    80,
    true};
/// Rows of a column name, a comparator and a value.
inline const Setting configUIJobColumnFilters{
    configVornArea,
    QStringLiteral("Advanced"),
    QStringLiteral("UI_JOB_COLUMN_FILTERS"),
    QStringLiteral("Filter database (job) columns"),
    QStringLiteral("Apply server side, global, job database table filters. Provide column,\n"
                   "comparator and value fields.\n\nDo not do this unless you know what you are "
                   "doing or under guidance from ZAV support."),
    QVariant::fromValue(type::Table()),
    90,
    true,
    Setting::Stored,
    Setting::NoTraits,
    {{QStringLiteral("columnCount"), 3}}};
// Each entry is an expression of its own. The four defaults hold no special characters and so
// match just as they are written, but an entry added later is read as a pattern: a literal dot or
// bracket in it needs a backslash.
inline const Setting configUIOutputRegexes{
    configUIArea,
    QStringLiteral("Parsing"),
    QStringLiteral("UI_OUTPUT_REGEXES"),
    QStringLiteral("Output log regexes"),
    QStringLiteral("The regular expressions used to create bookmarks in log text fields"),
    QStringList{QStringLiteral("Error"), QStringLiteral("Warning"), QStringLiteral("COMMAND:"),
                QStringLiteral("retry/requeue")},
    9,
    true};
// Works only together with the list above: an entry here matters for text which that list has
// already matched. The defaults name phrases that speak of errors without being one. Position 10
// puts the setting right after the expressions at 9.
inline const Setting configUIOutputRegexesIgnore{
    configUIArea,
    QStringLiteral("Parsing"),
    QStringLiteral("UI_OUTPUT_REGEXES_IGNORE"),
    QStringLiteral("Ignore output log regexes"),
    QStringLiteral(
        "Regular expressions used to ignore false positive matches of output log regexes"),
    QStringList{QStringLiteral("SUMMARY of ERRORS"), QStringLiteral("No errors")},
    10,
    true};
// Positions 2 to 5 keep the four status button settings together, right after the font size at 1.
// A new one for these buttons would need the later positions moved up, since 6 is taken by the job
// tree.
inline const Setting configUIStatusButtonsUseThemeHue{
    configUIArea,
    QStringLiteral("Display"),
    QStringLiteral("UI_STATUS_BUTTONS_USE_THEME_HUE"),
    QStringLiteral("Buttons use theme hue"),
    QStringLiteral("If true the status buttons will be colored to match the status color from "
                   "the current theme"),
    false,
    2,
    true};
// The bounds are named constants, so changing them elsewhere also changes what is accepted here.
// The default of 26 has to stay between them, because values are held to the range when read.
inline const Setting configUIStatusButtonIconSize{
    configUIArea,
    QStringLiteral("Display"),
    QStringLiteral("UI_STATUS_BUTTON_ICON_SIZE"),
    QStringLiteral("Status button icon size"),
    QStringLiteral("The size of the status buttons' icons in pixels"),
    26,
    3,
    true,
    Setting::Stored,
    Setting::NoTraits,
    detail::range(kMinStatusButtonIconSize, kMaxStatusButtonIconSize)};
// Independent of the icon flag below, so four combinations are possible, and code that builds a
// button has to cope with both being false. With the defaults a button shows its icon and no
// label.
inline const Setting configUIStatusButtonShowLabels{
    configUIArea,
    QStringLiteral("Display"),
    QStringLiteral("UI_STATUS_BUTTON_SHOW_LABELS"),
    QStringLiteral("Show status labels"),
    QStringLiteral("Show text labels on the status buttons"),
    false,
    4,
    true};
// The one status button flag that starts as true. As the labels start as false, changing this
// default as well would leave the buttons with neither icon nor text for a user who has set
// nothing.
inline const Setting configUIStatusButtonShowIcons{
    configUIArea,
    QStringLiteral("Display"),
    QStringLiteral("UI_STATUS_BUTTON_SHOW_ICONS"),
    QStringLiteral("Show status icons"),
    QStringLiteral("Show icons on the status buttons"),
    true,
    5,
    true};
// The default shows a flat list, where a subjob is a row like any other; true puts it below its
// parent. Position 6 places it after the status button settings in the same group.
inline const Setting configUIJobListAsTree{configUIArea,
                                           QStringLiteral("Display"),
                                           QStringLiteral("UI_JOB_LIST_AS_TREE"),
                                           QStringLiteral("View job list as a subjob tree"),
                                           QStringLiteral("Organize jobs under their parent jobs"),
                                           false,
                                           6,
                                           true};
// Not offered in Preferences, so its position 0 does not compete with others on the page. No trait
// blocks the environment, so VORNUI_UI_MINIUI_SHORTCUT can still override the stored text.
inline const Setting configUIMiniUIShortcut{
    configUIArea,
    QStringLiteral("UI"),
    QStringLiteral("UI_MINIUI_SHORTCUT"),
    QStringLiteral("Mini Joblist shortcut"),
    QStringLiteral("System wide keyboard shortcut to display the mini job list"),
    QStringLiteral("CTRL+SHIFT+J"),
    0,
    false};
// The term separator and comparison markers of list filters.
inline const Setting configUIFilterTermSeparator{
    configFilterArea,
    QStringLiteral("Filter"),
    QStringLiteral("UI_FILTER_TERM_SEPARATOR"),
    QStringLiteral("Term separator"),
    QStringLiteral("String to use to separate filter terms"),
    QStringLiteral(","),
    6,
    true};
// This marker is also the beginning of ":==", so code that looks for markers has to try the longer
// one first. Cutting "name:==comp" at ":=" would leave "=comp" as the value to look for.
inline const Setting configUIFilterColumnEqualTo{
    configFilterArea,
    QStringLiteral("Filter"),
    QStringLiteral("UI_FILTER_COLUMN_EQUAL_TO"),
    QStringLiteral("Column contains"),
    QStringLiteral(
        "Comparison string to use in list filters for when a match contains the given value"),
    QStringLiteral(":="),
    0,
    true};
// Asks for the whole value: "name:==comp" accepts "comp" but not "comp_v2", which the contains
// marker above would accept too.
inline const Setting configUIFilterColumnExactEqualTo{
    configFilterArea,
    QStringLiteral("Filter"),
    QStringLiteral("UI_FILTER_COLUMN_EXACT_EQUAL_TO"),
    QStringLiteral("Column is"),
    QStringLiteral("Comparison string to use in list filters for when a match is the given value"),
    QStringLiteral(":=="),
    1,
    true};
// Leaves out the value itself: for "priority:>10" a row with 11 matches and one with 10 does not.
// It is also the beginning of the next marker, so the same rule of trying the longer one first
// applies.
inline const Setting configUIFilterColumnGreaterThan{
    configFilterArea,
    QStringLiteral("Filter"),
    QStringLiteral("UI_FILTER_COLUMN_GREATER_THAN"),
    QStringLiteral("Column greater than"),
    QStringLiteral("Comparison string to use in list filters for when a match is greater than "
                   "the given value"),
    QStringLiteral(":>"),
    2,
    true};
// Differs from the marker above only at the boundary, where "priority:>=10" accepts 10. Each
// marker is a setting of its own and the declarations do not tie them together, so a user can
// change one and leave the other.
inline const Setting configUIFilterColumnGreaterOrEqualTo{
    configFilterArea,
    QStringLiteral("Filter"),
    QStringLiteral("UI_FILTER_COLUMN_GREATER_OR_EQUAL_TO"),
    QStringLiteral("Column greater or equal to"),
    QStringLiteral("Comparison string to use in list filters for when a match is greater than "
                   "or equal to the given value"),
    QStringLiteral(":>="),
    3,
    true};
// The counterpart of ":>", again without the value itself: "cpus:<8" accepts 7 and not 8. It needs
// to stay different from the other five markers, or a term could be read in two ways.
inline const Setting configUIFilterColumnLessThan{
    configFilterArea,
    QStringLiteral("Filter"),
    QStringLiteral("UI_FILTER_COLUMN_LESS_THAN"),
    QStringLiteral("Column less than"),
    QStringLiteral("Comparison string to use in list filters for when a match is less than the "
                   "given value"),
    QStringLiteral(":<"),
    4,
    true};
// Accepts the boundary too, so "cpus:<=8" takes in 8. If the shorter ":<" were tried first, the
// same term would be compared with the text "=8" instead.
inline const Setting configUIFilterColumnLessOrEqualTo{
    configFilterArea,
    QStringLiteral("Filter"),
    QStringLiteral("UI_FILTER_COLUMN_LESS_OR_EQUAL_TO"),
    QStringLiteral("Column less or equal to"),
    QStringLiteral("Comparison string to use in list filters for when a match is less than or "
                   "equal to the given value"),
    QStringLiteral(":<="),
    5,
    true};
// With the default the dialog opens with its default values each time; true brings back those of
// the last submission. Position 2 puts it between the plug-in paths at 1 and the enabled plug-ins
// at 3.
inline const Setting configUISubmissionRememberLastJob{
    configPluginArea,
    QStringLiteral("Submission"),
    QStringLiteral("UI_SUBMISSION_REMEMBER_LAST_JOB"),
    QStringLiteral("Remember the values from the last submission"),
    QStringLiteral("Remember previous values or clear to defaults values in the submission "
                   "dialog on open"),
    false,
    2,
    true};
// Each maps a plug-in's name to its enabled flag; an absent plug-in is enabled.
inline const Setting configUIEnabledSubmissionPlugins{
    configPluginArea,
    QStringLiteral("Submission"),
    QStringLiteral("UI_ENABLED_SUBMISSION_PLUGINS"),
    QStringLiteral("Enabled submission plugins"),
    QStringLiteral("Select the submission plugins to enable"),
    QVariantMap(),
    3,
    true};
// The key follows configEnabledPluginsKeyPattern: "JOB" in place of %1 gives
// UI_ENABLED_JOB_PLUGINS. Code that builds the key from the pattern would miss this setting if
// only one of the two were changed.
inline const Setting configUIEnabledJobPlugins{
    configPluginArea,
    QStringLiteral("Context Menus"),
    QStringLiteral("UI_ENABLED_JOB_PLUGINS"),
    QStringLiteral("Enabled job plugins"),
    QStringLiteral("Select the plugins to enable for the job list context menu"),
    QVariantMap(),
    4,
    true};
// The user reads "worker" while the key says HOST. The wording can change freely, but the key has
// to keep HOST to fit the pattern and to find values already stored under it.
inline const Setting configUIEnabledHostPlugins{
    configPluginArea,
    QStringLiteral("Context Menus"),
    QStringLiteral("UI_ENABLED_HOST_PLUGINS"),
    QStringLiteral("Enabled worker plugins"),
    QStringLiteral("Select the plugins to enable for the worker list context menu"),
    QVariantMap(),
    5,
    true};
// The map needs entries only for plug-ins to be switched off: one entry with false disables that
// plug-in and leaves the others on. A newly added frame plug-in therefore works without a change
// here.
inline const Setting configUIEnabledFramePlugins{
    configPluginArea,
    QStringLiteral("Context Menus"),
    QStringLiteral("UI_ENABLED_FRAME_PLUGINS"),
    QStringLiteral("Enabled frame plugins"),
    QStringLiteral("Select the plugins to enable for the frame list context menu"),
    QVariantMap(),
    6,
    true};
// Fifth in enabledPluginsDetails below, where the place in the list stands for the plug-in kind. A
// new kind needs its own declaration and an entry at the matching place in that list.
inline const Setting configUIEnabledInstancePlugins{
    configPluginArea,
    QStringLiteral("Context Menus"),
    QStringLiteral("UI_ENABLED_INSTANCE_PLUGINS"),
    QStringLiteral("Enabled instance plugins"),
    QStringLiteral("Select the plugins to enable for the instance list context menu"),
    QVariantMap(),
    7,
    true};
// The last of the six, in a group of its own because panels are not context menu entries. It has
// to be declared above enabledPluginsDetails, which takes its address.
inline const Setting configUIEnabledPanelPlugins{
    configPluginArea,
    QStringLiteral("Panels"),
    QStringLiteral("UI_ENABLED_PANEL_PLUGINS"),
    QStringLiteral("Enabled panel plugins"),
    QStringLiteral("Select the panel plugins to enable"),
    QVariantMap(),
    8,
    true};
/// The six plug-in enabling settings, one per plug-in kind, in the order of
/// the kinds (submission, job, host, frame, instance, panel).
inline const QList<const Setting*> enabledPluginsDetails{
    &configUIEnabledSubmissionPlugins, &configUIEnabledJobPlugins,
    &configUIEnabledHostPlugins,       &configUIEnabledFramePlugins,
    &configUIEnabledInstancePlugins,   &configUIEnabledPanelPlugins};
/// In seconds; the client time-out is set to the value times 1000 ms.
inline const Setting configVornSupervisorTimeout{configVornArea,
                                                 QStringLiteral("Supervisor"),
                                                 QStringLiteral("VORN_SUPERVISOR_TIMEOUT"),
                                                 QStringLiteral("Supervisor timeout"),
                                                 QStringLiteral("Override the supervisor timeout"),
                                                 60.0,
                                                 10,
                                                 true,
                                                 Setting::Stored,
                                                 Setting::NoTraits,
                                                 detail::range(1.0, 86400.0)};
/// The supervisor proxy's change feed on the supervisor host: its web
/// socket and its catch-up port. Read once, when the window first opens the
/// feed. Settings rather than fixed ports: with two farms on one machine (a
/// demo beside a test run) a program otherwise applied the other farm's
/// changes to its lists.
inline const Setting configVornChangeFeedPort{
    configVornArea,
    QStringLiteral("Supervisor"),
    QStringLiteral("VORN_CHANGE_FEED_PORT"),
    QStringLiteral("Change feed port (requires restart)"),
    QStringLiteral("Port of the supervisor proxy's change feed (web socket) on the supervisor"),
    webSocketPort,
    11,
    true};
// The feed uses this port as well as the web socket port above, so two farms on one machine need
// different values for both settings; changing one alone leaves them sharing the other. Unlike the
// time-out, neither port has a range.
inline const Setting configVornChangeFeedCatchUpPort{
    configVornArea,
    QStringLiteral("Supervisor"),
    QStringLiteral("VORN_CHANGE_FEED_CATCH_UP_PORT"),
    QStringLiteral("Change feed catch-up port (requires restart)"),
    QStringLiteral("Port on the supervisor where the change feed fetches the changes it missed"),
    proxyCatchUpPort,
    12,
    true};
/// A viewer's name mapped to its stored text.
inline const Setting configUIExternalViewers{configCustomizationArea,
                                             QStringLiteral("Viewing"),
                                             QStringLiteral("UI_EXTERNAL_VIEWERS"),
                                             QStringLiteral("External viewers"),
                                             QString(),
                                             QVariantMap(),
                                             0,
                                             false};
/// Pairs of a path prefix and its replacement.
inline const Setting configUIViewerPathRemapping{
    configCustomizationArea,
    QStringLiteral("Viewing"),
    QStringLiteral("UI_VIEWER_PATH_REMAPPING"),
    QStringLiteral("Viewer path remapping"),
    QStringLiteral("Specify mapping between directory paths."),
    QVariant::fromValue(StringMap()),
    1,
    true};
// On by default, and changed neither in Preferences nor through the environment: the flag keeps it
// out of the dialog and the trait makes applyTo() block the variable. That leaves the stored value
// to decide.
inline const Setting configSecAutomaticallyAddUnknownUsers{
    configSecurityArea,
    QStringLiteral("Security"),
    QStringLiteral("SEC_AUTOMATICALLY_ADD_UNKNOWN_USERS"),
    QStringLiteral("Add new users to the security lib automatically"),
    QString(),
    true,
    0,
    false,
    Setting::Stored,
    Setting::NotFromEnvironment};
// The default carries the choices along with the selected one, so whoever reads the setting gets
// both. The trait makes applyTo() call setEditable(false): the page shows the position but does
// not let the user change it there.
inline const Setting configUIPanelTabPosition{
    configUIArea,
    QStringLiteral("Display"),
    QStringLiteral("UI_PANEL_TAB_POSITION"),
    QStringLiteral("Panel tab position"),
    QStringLiteral("The location of the tabs when two or more panels are grouped together"),
    detail::choice({QStringLiteral("Top"), QStringLiteral("Bottom"), QStringLiteral("Left"),
                    QStringLiteral("Right"), QStringLiteral("Outer Sides")},
                   QStringLiteral("Top")),
    8,
    true,
    Setting::Stored,
    Setting::NotEditable};
// The "list_type" entry tells the Preferences editor that the texts are directories. The value
// itself remains a plain list of strings, so code that reads it has to expect a directory that
// does not exist.
inline const Setting configAdditionalPluginPaths{
    configPluginArea,
    QStringLiteral("General"),
    QStringLiteral("ADDITIONAL_PLUGIN_PATHS"),
    QStringLiteral("Additional plugin hierarchies (requires restart)"),
    QStringLiteral("A list of directories to read additional plugins from"),
    QStringList(),
    0,
    true,
    Setting::Stored,
    Setting::NoTraits,
    {{QStringLiteral("list_type"), QStringLiteral("directory")}}};
// Separate from the general list above, as these directories serve submission plug-ins alone. It
// carries the same "list_type" entry, and both have to be changed together if the editor is to
// treat the two lists alike.
inline const Setting configSubmissionAdditionalPluginPaths{
    configPluginArea,
    QStringLiteral("Submission"),
    QStringLiteral("SUBMISSION_ADDITIONAL_PLUGIN_PATHS"),
    QStringLiteral("Additional submission plugin paths (requires restart)"),
    QStringLiteral("A list of directories to read additional submission plugins from"),
    QStringList(),
    1,
    true,
    Setting::Stored,
    Setting::NoTraits,
    {{QStringLiteral("list_type"), QStringLiteral("directory")}}};
/// Read as a list of user names; the default false stands for no user.
inline const Setting configPipelineDevelopers{
    configVornArea,
    QStringLiteral("Admin"),
    QStringLiteral("VORN_PIPELINE_DEVELOPERS"),
    QStringLiteral("Users who have pipeline level access"),
    QString(),
    false,
    1,
    false,
    Setting::Stored,
    Setting::NotFromEnvironment};

// ---- Made by vornSpecificInit() -----------------------------------------------
inline const Setting configVornIsAdmin{configVornArea,
                                       QStringLiteral("Admin"),
                                       QStringLiteral("VORN_IS_ADMIN"),
                                       QStringLiteral("Is the current user a Vorn admin"),
                                       QString(),
                                       false,
                                       0,
                                       false,
                                       Setting::AdministratorAnswer,
                                       Setting::NotFromEnvironment};

}  // namespace constants
}  // namespace config
