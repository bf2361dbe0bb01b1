/*
 * Holds the declared settings to two hand-written tables and a set of literal expectations. The
 * first table stores the address of each declared constant with its expected kind and place; tests
 * walk it to check fields, compare it with Setting::all(), and rebuild the preference pages. The
 * second holds only keys and texts and is matched to the registry by key, so it reaches the
 * declarations by a separate route. The tests share no changing state of their own, but the
 * registry behind Setting::all() is common to them, so a Setting object still alive from elsewhere
 * would show up there.
 */
#include <gtest/gtest.h>

#include <QDebug>
#include <QMap>
#include <QSet>
#include <algorithm>

#include "QtPrinters.h"
#include "config/SettingsCatalogue.h"
#include "type/ValueTypes.h"

namespace {

namespace constants = config::constants;
using config::Setting;

// One expected declaration. The detail pointer leads to the live object and the other fields
// repeat by hand what that object should say, so a change to a declaration has to be made here as
// well before the tests pass again.
struct Row {
    // Address of the constant itself, not a copy. The registry test compares these pointers with
    // the ones Setting::all() returns, so identity matters there and a setting with equal contents
    // would not do.
    const Setting* detail;
    Setting::Kind kind;
    // The page the setting belongs to. It does not follow from the key's prefix:
    // UI_JOB_LIMIT_N_JOBS sits in area Vorn, and UI_FILTER_TERM_SEPARATOR in area Filtering.
    const char* area;
    const char* group;
    const char* key;
    const char* typeName;
    // Sort key within an area, where gaps are allowed (the UI area has no 7). Only shown settings
    // must have distinct positions: in area Vorn both VORN_OVERRIDE_SUPERVISOR and VORN_IS_ADMIN
    // use 0, which works because the second is hidden.
    int position;
    // Expected availableInPreferences. Hidden rows still count towards the 45 and are checked like
    // the others; they only drop out of the page lists.
    bool shown;
    const char* label;
};

// The whole catalogue, 45 declarations, in the order of declaration: the
// order in which the catalogue makes the settings of one kind, and the
// central store their missing preferences.
const Row catalogue[] = {
    {&constants::configVornOverrideSupervisor, Setting::Local, "Vorn", "Supervisor",
     "VORN_OVERRIDE_SUPERVISOR", "ChoiceValue", 0, true, "Supervisor override"},
    {&constants::configUILogfileCount, Setting::Synched, "UI", "Logs", "UI_LOGFILE_COUNT", "int",
     11, true, "Log files to keep (requires restart)"},
    {&constants::configUIMaxLogfileSize, Setting::Synched, "UI", "Logs", "UI_MAX_LOGFILE_SIZE",
     "int", 12, true, "Max log file size (requires restart)"},
    {&constants::configVornSupervisorInformation, Setting::Memory, "Vorn", "Supervisor",
     "VORN_SUPERVISOR_INFORMATION", "QVariantMap", 20, true, "Supervisor information"},
    {&constants::configUIFontSize, Setting::Stored, "UI", "Display", "UI_FONT_SIZE", "int", 1, true,
     "Font size"},
    {&constants::configUIJobLimitLastUpdate, Setting::Stored, "Vorn", "Optimize updates",
     "UI_JOB_LIMIT_LAST_UPDATE", "bool", 75, true, "Limit jobs by last updated"},
    {&constants::configUIJobLimitNJobs, Setting::Stored, "Vorn", "Optimize updates",
     "UI_JOB_LIMIT_N_JOBS", "int", 70, true, "Job limit (n jobs)"},
    {&constants::configUIJobLimitNDays, Setting::Stored, "Vorn", "Optimize updates",
     "UI_JOB_LIMIT_N_DAYS", "double", 60, true, "Job limit (n days)"},
    {&constants::configVornAutoRefreshLogs, Setting::Stored, "Vorn", "Log updating",
     "VORN_AUTO_REFRESH_LOGS", "bool", 30, true, "Automatically refresh logs"},
    {&constants::configVornAutoRefreshLogInterval, Setting::Stored, "Vorn", "Log updating",
     "VORN_AUTO_REFRESH_LOG_INTERVAL", "double", 40, true, "Logs refresh interval"},
    {&constants::configUIExcludeJobColumns, Setting::Stored, "Vorn", "Advanced",
     "UI_EXCLUDE_JOB_COLUMNS", "QStringList", 80, true, "Exclude database (job) columns"},
    {&constants::configUIJobColumnFilters, Setting::Stored, "Vorn", "Advanced",
     "UI_JOB_COLUMN_FILTERS", "type::Table", 90, true, "Filter database (job) columns"},
    {&constants::configUIOutputRegexes, Setting::Stored, "UI", "Parsing", "UI_OUTPUT_REGEXES",
     "QStringList", 9, true, "Output log regexes"},
    {&constants::configUIOutputRegexesIgnore, Setting::Stored, "UI", "Parsing",
     "UI_OUTPUT_REGEXES_IGNORE", "QStringList", 10, true, "Ignore output log regexes"},
    {&constants::configUIStatusButtonsUseThemeHue, Setting::Stored, "UI", "Display",
     "UI_STATUS_BUTTONS_USE_THEME_HUE", "bool", 2, true, "Buttons use theme hue"},
    {&constants::configUIStatusButtonIconSize, Setting::Stored, "UI", "Display",
     "UI_STATUS_BUTTON_ICON_SIZE", "int", 3, true, "Status button icon size"},
    {&constants::configUIStatusButtonShowLabels, Setting::Stored, "UI", "Display",
     "UI_STATUS_BUTTON_SHOW_LABELS", "bool", 4, true, "Show status labels"},
    {&constants::configUIStatusButtonShowIcons, Setting::Stored, "UI", "Display",
     "UI_STATUS_BUTTON_SHOW_ICONS", "bool", 5, true, "Show status icons"},
    {&constants::configUIJobListAsTree, Setting::Stored, "UI", "Display", "UI_JOB_LIST_AS_TREE",
     "bool", 6, true, "View job list as a subjob tree"},
    {&constants::configUIMiniUIShortcut, Setting::Stored, "UI", "UI", "UI_MINIUI_SHORTCUT",
     "QString", 0, false, "Mini Joblist shortcut"},
    {&constants::configUIFilterTermSeparator, Setting::Stored, "Filtering", "Filter",
     "UI_FILTER_TERM_SEPARATOR", "QString", 6, true, "Term separator"},
    {&constants::configUIFilterColumnEqualTo, Setting::Stored, "Filtering", "Filter",
     "UI_FILTER_COLUMN_EQUAL_TO", "QString", 0, true, "Column contains"},
    {&constants::configUIFilterColumnExactEqualTo, Setting::Stored, "Filtering", "Filter",
     "UI_FILTER_COLUMN_EXACT_EQUAL_TO", "QString", 1, true, "Column is"},
    {&constants::configUIFilterColumnGreaterThan, Setting::Stored, "Filtering", "Filter",
     "UI_FILTER_COLUMN_GREATER_THAN", "QString", 2, true, "Column greater than"},
    {&constants::configUIFilterColumnGreaterOrEqualTo, Setting::Stored, "Filtering", "Filter",
     "UI_FILTER_COLUMN_GREATER_OR_EQUAL_TO", "QString", 3, true, "Column greater or equal to"},
    {&constants::configUIFilterColumnLessThan, Setting::Stored, "Filtering", "Filter",
     "UI_FILTER_COLUMN_LESS_THAN", "QString", 4, true, "Column less than"},
    {&constants::configUIFilterColumnLessOrEqualTo, Setting::Stored, "Filtering", "Filter",
     "UI_FILTER_COLUMN_LESS_OR_EQUAL_TO", "QString", 5, true, "Column less or equal to"},
    {&constants::configUISubmissionRememberLastJob, Setting::Stored, "Plugins", "Submission",
     "UI_SUBMISSION_REMEMBER_LAST_JOB", "bool", 2, true,
     "Remember the values from the last submission"},
    {&constants::configUIEnabledSubmissionPlugins, Setting::Stored, "Plugins", "Submission",
     "UI_ENABLED_SUBMISSION_PLUGINS", "QVariantMap", 3, true, "Enabled submission plugins"},
    {&constants::configUIEnabledJobPlugins, Setting::Stored, "Plugins", "Context Menus",
     "UI_ENABLED_JOB_PLUGINS", "QVariantMap", 4, true, "Enabled job plugins"},
    {&constants::configUIEnabledHostPlugins, Setting::Stored, "Plugins", "Context Menus",
     "UI_ENABLED_HOST_PLUGINS", "QVariantMap", 5, true, "Enabled worker plugins"},
    {&constants::configUIEnabledFramePlugins, Setting::Stored, "Plugins", "Context Menus",
     "UI_ENABLED_FRAME_PLUGINS", "QVariantMap", 6, true, "Enabled frame plugins"},
    {&constants::configUIEnabledInstancePlugins, Setting::Stored, "Plugins", "Context Menus",
     "UI_ENABLED_INSTANCE_PLUGINS", "QVariantMap", 7, true, "Enabled instance plugins"},
    {&constants::configUIEnabledPanelPlugins, Setting::Stored, "Plugins", "Panels",
     "UI_ENABLED_PANEL_PLUGINS", "QVariantMap", 8, true, "Enabled panel plugins"},
    {&constants::configVornSupervisorTimeout, Setting::Stored, "Vorn", "Supervisor",
     "VORN_SUPERVISOR_TIMEOUT", "double", 10, true, "Supervisor timeout"},
    {&constants::configVornChangeFeedPort, Setting::Stored, "Vorn", "Supervisor",
     "VORN_CHANGE_FEED_PORT", "int", 11, true, "Change feed port (requires restart)"},
    {&constants::configVornChangeFeedCatchUpPort, Setting::Stored, "Vorn", "Supervisor",
     "VORN_CHANGE_FEED_CATCH_UP_PORT", "int", 12, true,
     "Change feed catch-up port (requires restart)"},
    {&constants::configUIExternalViewers, Setting::Stored, "Customization", "Viewing",
     "UI_EXTERNAL_VIEWERS", "QVariantMap", 0, false, "External viewers"},
    {&constants::configUIViewerPathRemapping, Setting::Stored, "Customization", "Viewing",
     "UI_VIEWER_PATH_REMAPPING", "StringMap", 1, true, "Viewer path remapping"},
    {&constants::configSecAutomaticallyAddUnknownUsers, Setting::Stored, "Security", "Security",
     "SEC_AUTOMATICALLY_ADD_UNKNOWN_USERS", "bool", 0, false,
     "Add new users to the security lib automatically"},
    {&constants::configUIPanelTabPosition, Setting::Stored, "UI", "Display",
     "UI_PANEL_TAB_POSITION", "ChoiceValue", 8, true, "Panel tab position"},
    {&constants::configAdditionalPluginPaths, Setting::Stored, "Plugins", "General",
     "ADDITIONAL_PLUGIN_PATHS", "QStringList", 0, true,
     "Additional plugin hierarchies (requires restart)"},
    {&constants::configSubmissionAdditionalPluginPaths, Setting::Stored, "Plugins", "Submission",
     "SUBMISSION_ADDITIONAL_PLUGIN_PATHS", "QStringList", 1, true,
     "Additional submission plugin paths (requires restart)"},
    {&constants::configPipelineDevelopers, Setting::Stored, "Vorn", "Admin",
     "VORN_PIPELINE_DEVELOPERS", "bool", 1, false, "Users who have pipeline level access"},
    {&constants::configVornIsAdmin, Setting::AdministratorAnswer, "Vorn", "Admin", "VORN_IS_ADMIN",
     "bool", 0, false, "Is the current user a Vorn admin"},
};

// Walks the table and compares each live object with its row. This direction alone covers just the
// settings that have a row; that no declaration lacks one is settled by the comparison with
// Setting::all() in DeclaringASettingRegistersIt. Adding a setting therefore means a new row at
// the right place in the order, and a higher count both here and at the end of the test.
TEST(SettingsCatalogueTest, EveryDeclaration) {
    ASSERT_EQ(std::size(catalogue), 45u);
    QSet<QString> keys;
    for (const Row& row : catalogue) {
        // Setting derives from ConfigDetail, so this binds to the base part of the live object
        // without copying it. The kind is asked of the Setting through row.detail further down.
        const type::ConfigDetail& d = *row.detail;
        // Adds the key to each failure message raised in this pass of the loop; without it a
        // mismatch in, say, position would not tell which of the 45 rows it came from.
        SCOPED_TRACE(row.key);
        EXPECT_EQ(d.area, row.area);
        EXPECT_EQ(d.group, row.group);
        EXPECT_EQ(d.key, row.key);
        EXPECT_EQ(d.typeName(), row.typeName);
        EXPECT_EQ(d.position, row.position);
        EXPECT_EQ(d.availableInPreferences, row.shown);
        EXPECT_EQ(d.label, row.label);
        EXPECT_EQ(row.detail->kind(), row.kind);
        keys.insert(d.key);
    }
    // A set drops duplicates, so 45 entries from 45 rows proves that the keys are distinct. Two
    // settings with one key would leave 44 here, and would also overwrite each other in the key
    // map of the next test.
    EXPECT_EQ(keys.size(), 45);
}

// The catalogue as it is documented for users and administrators, written
// out here key by key (not from the declarations): every documented
// setting is declared with these places and words, and the only other
// declarations are the change feed's two ports.
struct DocumentedSetting {
    const char* area;
    // Same scale as in the first table, and compared with the live position on its own, so moving
    // a setting on its page means editing both tables.
    int position;
    // The lookup key for the row. It must occur once in the table, because the test removes a
    // setting from its map when it is found and a second row with the same key would then find
    // nothing.
    const char* key;
    const char* group;
    const char* typeName;
    bool shown;
    const char* label;
    // Compared even when empty: for the five rows with an empty text, such as VORN_IS_ADMIN, the
    // live description must be empty too. Being hidden does not decide this, since the hidden
    // UI_MINIUI_SHORTCUT has a text and the shown VORN_SUPERVISOR_INFORMATION has none.
    const char* description;
};

// Sorted by area and then position for reading; the test looks rows up by key, so the order has no
// effect on the result. Long texts are split into adjacent literals that the compiler joins with
// nothing between them, so the space at each break has to be inside one of the pieces. Double
// spaces and newlines are part of the expected text.
const DocumentedSetting documented[] = {
    {"UI", 0, "UI_MINIUI_SHORTCUT", "UI", "QString", false, "Mini Joblist shortcut",
     "System wide keyboard shortcut to display the mini job list"},
    {"UI", 1, "UI_FONT_SIZE", "Display", "int", true, "Font size",
     "The size of the font to use in the UI"},
    {"UI", 2, "UI_STATUS_BUTTONS_USE_THEME_HUE", "Display", "bool", true, "Buttons use theme hue",
     "If true the status buttons will be colored to match the status color from the current theme"},
    {"UI", 3, "UI_STATUS_BUTTON_ICON_SIZE", "Display", "int", true, "Status button icon size",
     "The size of the status buttons' icons in pixels"},
    {"UI", 4, "UI_STATUS_BUTTON_SHOW_LABELS", "Display", "bool", true, "Show status labels",
     "Show text labels on the status buttons"},
    {"UI", 5, "UI_STATUS_BUTTON_SHOW_ICONS", "Display", "bool", true, "Show status icons",
     "Show icons on the status buttons"},
    {"UI", 6, "UI_JOB_LIST_AS_TREE", "Display", "bool", true, "View job list as a subjob tree",
     "Organize jobs under their parent jobs"},
    {"UI", 8, "UI_PANEL_TAB_POSITION", "Display", "ChoiceValue", true, "Panel tab position",
     "The location of the tabs when two or more panels are grouped together"},
    {"UI", 9, "UI_OUTPUT_REGEXES", "Parsing", "QStringList", true, "Output log regexes",
     "The regular expressions used to create bookmarks in log text fields"},
    {"UI", 10, "UI_OUTPUT_REGEXES_IGNORE", "Parsing", "QStringList", true,
     "Ignore output log regexes",
     "Regular expressions used to ignore false positive matches of output log regexes"},
    {"UI", 11, "UI_LOGFILE_COUNT", "Logs", "int", true, "Log files to keep (requires restart)",
     "The number of vornUI.log files to keep in your home directory before deleting the oldest"},
    {"UI", 12, "UI_MAX_LOGFILE_SIZE", "Logs", "int", true, "Max log file size (requires restart)",
     "The size in MB of the log file to use before starting a new log file"},
    {"Vorn", 0, "VORN_IS_ADMIN", "Admin", "bool", false, "Is the current user a Vorn admin", ""},
    {"Vorn", 0, "VORN_OVERRIDE_SUPERVISOR", "Supervisor", "ChoiceValue", true,
     "Supervisor override", "Override the supervisor to connect to (requires restart)"},
    {"Vorn", 1, "VORN_PIPELINE_DEVELOPERS", "Admin", "bool", false,
     "Users who have pipeline level access", ""},
    {"Vorn", 10, "VORN_SUPERVISOR_TIMEOUT", "Supervisor", "double", true, "Supervisor timeout",
     "Override the supervisor timeout"},
    {"Vorn", 20, "VORN_SUPERVISOR_INFORMATION", "Supervisor", "QVariantMap", true,
     "Supervisor information", ""},
    {"Vorn", 30, "VORN_AUTO_REFRESH_LOGS", "Log updating", "bool", true,
     "Automatically refresh logs", "Refresh stdout and stderr logs automatically."},
    {"Vorn", 40, "VORN_AUTO_REFRESH_LOG_INTERVAL", "Log updating", "double", true,
     "Logs refresh interval", "Refresh interval in minutes"},
    {"Vorn", 60, "UI_JOB_LIMIT_N_DAYS", "Optimize updates", "double", true, "Job limit (n days)",
     "Limit the number of jobs to those updated in the past N days.  A value of 0 means no limit."},
    {"Vorn", 70, "UI_JOB_LIMIT_N_JOBS", "Optimize updates", "int", true, "Job limit (n jobs)",
     "Limit the number of jobs to the latest N jobs.  A value of 0 means no limit."},
    {"Vorn", 75, "UI_JOB_LIMIT_LAST_UPDATE", "Optimize updates", "bool", true,
     "Limit jobs by last updated",
     "When using the job limits above choose whether to limit whether base the search on last "
     "updated jobs or latest jobs"},
    {"Vorn", 80, "UI_EXCLUDE_JOB_COLUMNS", "Advanced", "QStringList", true,
     "Exclude database (job) columns",
     "Exclude job database table columns from being pulled from the supervisor.\n\nDo not do this "
     "unless you know what you are doing or under guidance from ZAV support.\n\nColumns that can "
     "be excluded include:\n(cluster, priority, name, label, cpus, max_cpus, data, restrictions, "
     "requirements,\nreservations, hosts, omithosts, groups, omitgroups, env, prototype,\npath, "
     "timesubmit, timestart, timecomplete, prod_show, prod_shot, prod_seq, prod_client, "
     "prod_dept,\nprod_custom1, prod_custom2, prod_custom3, prod_custom4, prod_custom5, "
     "dependency)"},
    {"Vorn", 90, "UI_JOB_COLUMN_FILTERS", "Advanced", "type::Table", true,
     "Filter database (job) columns",
     "Apply server side, global, job database table filters. Provide column,\ncomparator and value "
     "fields.\n\nDo not do this unless you know what you are doing or under guidance from ZAV "
     "support."},
    {"Customization", 0, "UI_EXTERNAL_VIEWERS", "Viewing", "QVariantMap", false, "External viewers",
     ""},
    {"Customization", 1, "UI_VIEWER_PATH_REMAPPING", "Viewing", "StringMap", true,
     "Viewer path remapping", "Specify mapping between directory paths."},
    {"Plugins", 0, "ADDITIONAL_PLUGIN_PATHS", "General", "QStringList", true,
     "Additional plugin hierarchies (requires restart)",
     "A list of directories to read additional plugins from"},
    {"Plugins", 1, "SUBMISSION_ADDITIONAL_PLUGIN_PATHS", "Submission", "QStringList", true,
     "Additional submission plugin paths (requires restart)",
     "A list of directories to read additional submission plugins from"},
    {"Plugins", 2, "UI_SUBMISSION_REMEMBER_LAST_JOB", "Submission", "bool", true,
     "Remember the values from the last submission",
     "Remember previous values or clear to defaults values in the submission dialog on open"},
    {"Plugins", 3, "UI_ENABLED_SUBMISSION_PLUGINS", "Submission", "QVariantMap", true,
     "Enabled submission plugins", "Select the submission plugins to enable"},
    {"Plugins", 4, "UI_ENABLED_JOB_PLUGINS", "Context Menus", "QVariantMap", true,
     "Enabled job plugins", "Select the plugins to enable for the job list context menu"},
    {"Plugins", 5, "UI_ENABLED_HOST_PLUGINS", "Context Menus", "QVariantMap", true,
     "Enabled worker plugins", "Select the plugins to enable for the worker list context menu"},
    {"Plugins", 6, "UI_ENABLED_FRAME_PLUGINS", "Context Menus", "QVariantMap", true,
     "Enabled frame plugins", "Select the plugins to enable for the frame list context menu"},
    {"Plugins", 7, "UI_ENABLED_INSTANCE_PLUGINS", "Context Menus", "QVariantMap", true,
     "Enabled instance plugins", "Select the plugins to enable for the instance list context menu"},
    {"Plugins", 8, "UI_ENABLED_PANEL_PLUGINS", "Panels", "QVariantMap", true,
     "Enabled panel plugins", "Select the panel plugins to enable"},
    {"Filtering", 0, "UI_FILTER_COLUMN_EQUAL_TO", "Filter", "QString", true, "Column contains",
     "Comparison string to use in list filters for when a match contains the given value"},
    {"Filtering", 1, "UI_FILTER_COLUMN_EXACT_EQUAL_TO", "Filter", "QString", true, "Column is",
     "Comparison string to use in list filters for when a match is the given value"},
    {"Filtering", 2, "UI_FILTER_COLUMN_GREATER_THAN", "Filter", "QString", true,
     "Column greater than",
     "Comparison string to use in list filters for when a match is greater than the given value"},
    {"Filtering", 3, "UI_FILTER_COLUMN_GREATER_OR_EQUAL_TO", "Filter", "QString", true,
     "Column greater or equal to",
     "Comparison string to use in list filters for when a match is greater than or equal to the "
     "given value"},
    {"Filtering", 4, "UI_FILTER_COLUMN_LESS_THAN", "Filter", "QString", true, "Column less than",
     "Comparison string to use in list filters for when a match is less than the given value"},
    {"Filtering", 5, "UI_FILTER_COLUMN_LESS_OR_EQUAL_TO", "Filter", "QString", true,
     "Column less or equal to",
     "Comparison string to use in list filters for when a match is less than or equal to the given "
     "value"},
    {"Filtering", 6, "UI_FILTER_TERM_SEPARATOR", "Filter", "QString", true, "Term separator",
     "String to use to separate filter terms"},
    {"Security", 0, "SEC_AUTOMATICALLY_ADD_UNKNOWN_USERS", "Security", "bool", false,
     "Add new users to the security lib automatically", ""},
};

// Fills a map from the registry, takes one setting out for each documented row, and then looks at
// what is left. A row without a declaration fails at the lookup, and a declaration without a row
// fails at the final comparison, so both directions are covered in one pass.
TEST(SettingsCatalogueTest, EveryDocumentedSettingIsDeclaredWordForWord) {
    // 43 rows and the two change feed ports make up the 45 declarations of the first table. A
    // newly documented setting raises this number; an undocumented one has to join the list at the
    // end of the test instead.
    ASSERT_EQ(std::size(documented), 43u);
    // Keyed by the setting's own key. Inserting an existing key replaces the earlier entry, so the
    // map is complete only because keys are distinct, which EveryDeclaration checks.
    QMap<QString, const Setting*> declared;
    for (const Setting* s : Setting::all()) {
        declared.insert(s->key, s);
    }
    for (const DocumentedSetting& d : documented) {
        SCOPED_TRACE(d.key);
        // take() returns the entry and removes it, which is what makes the remainder meaningful
        // afterwards. For an absent key it returns a default-constructed value, here a null
        // pointer.
        const Setting* s = declared.take(QString::fromUtf8(d.key));
        // Has to be an ASSERT: the lines below dereference the pointer. A failure ends the whole
        // test, so later rows and the leftovers are not examined in that run.
        ASSERT_NE(s, nullptr) << "not declared";
        EXPECT_EQ(s->area, d.area);
        EXPECT_EQ(s->position, d.position);
        EXPECT_EQ(s->group, d.group);
        EXPECT_EQ(s->typeName(), d.typeName);
        EXPECT_EQ(s->availableInPreferences, d.shown);
        EXPECT_EQ(s->label, QString::fromUtf8(d.label));
        EXPECT_EQ(s->description, QString::fromUtf8(d.description));
    }
    // QMap hands out its keys in ascending order, so the expected list must be alphabetical, with
    // CATCH_UP_PORT before PORT, although the declarations stand the other way round. The
    // conversion gives both sides the same type for comparing and printing.
    EXPECT_EQ(QStringList(declared.keys()),
              (QStringList{"VORN_CHANGE_FEED_CATCH_UP_PORT", "VORN_CHANGE_FEED_PORT"}));
}

// The declarations are the registry: every one of them, in the order of
// declaration, and nothing else.
TEST(SettingsCatalogueTest, DeclaringASettingRegistersIt) {
    QList<const Setting*> declared;
    for (const Row& row : catalogue) {
        declared.append(row.detail);
    }
    // Compares pointers one by one, so it checks number, order and identity at once. A missing
    // row, an extra row or two swapped rows in the table above would each break it, as would any
    // other Setting object alive in the process at this moment.
    EXPECT_EQ(Setting::all(), declared);

    // Expected registry while one more setting exists: a later declaration goes to the end, after
    // the 45 from the catalogue.
    QList<const Setting*> withExtra = declared;
    {
        // A local object on purpose: the constructor registers it and leaving the inner block
        // destroys it, which lets the last line of the test check that the registry has shrunk
        // again.
        const Setting extra(QStringLiteral("Extra"), QStringLiteral("G"),
                            QStringLiteral("EXTRA_DECLARED"), QStringLiteral("Extra"), QString(), 7,
                            0, true);
        // The list keeps the address of a local, and outlives it. Comparisons with withExtra
        // therefore belong inside this block; after it, the last pointer no longer refers to a
        // living object and only the declared list is used.
        withExtra.append(&extra);
        EXPECT_EQ(Setting::all(), withExtra);
        // These three lines fix what a declaration gets when it names no kind, traits or key
        // values: Stored, NoTraits and an empty map. The many plain settings in the catalogue rely
        // on the same outcome.
        EXPECT_EQ(extra.kind(), Setting::Stored);
        EXPECT_EQ(extra.traits(), Setting::NoTraits);
        EXPECT_TRUE(extra.keyValues().isEmpty());

        // A copy of the detail is a plain value, not a second registration.
        const type::ConfigDetail copy = extra;
        EXPECT_EQ(copy.key, "EXTRA_DECLARED");
        EXPECT_EQ(Setting::all(), withExtra);
    }
    // A declaration that ends leaves the registry.
    EXPECT_EQ(Setting::all(), declared);
}

// What the catalogue gives the live settings beyond their details.
QVariantMap range(const QVariant& minimum, const QVariant& maximum) {
    // Builds the expected key values of a numeric setting. Callers pass literals of the setting's
    // own type, such as range(1, 72) for the int font size and range(1.0, 86400.0) for the double
    // supervisor timeout.
    return {{"minimum", minimum}, {"maximum", maximum}};
}

// Lists the settings that carry something special and then requires all others to carry nothing.
// With 16 cases and 45 declarations, 29 settings go through the second loop. Giving a setting a
// trait or a range thus fails until it has a case here, and removing one fails in the first loop.
TEST(SettingsCatalogueTest, TraitsAndKeyValues) {
    struct Case {
        const Setting* setting;
        Setting::Traits traits;
        QVariantMap keyValues;
    };
    const QVariantMap directories{{"list_type", "directory"}};
    // In each case either the traits or the key values are set, not both. A number without limits
    // needs no case: the two change feed ports are int settings with no range and are checked as
    // plain ones. The column count of 3 agrees with the column, comparator and value fields named
    // in that setting's description.
    const Case cases[] = {
        {&constants::configVornSupervisorInformation, Setting::NotFromEnvironment, {}},
        {&constants::configVornIsAdmin, Setting::NotFromEnvironment, {}},
        {&constants::configSecAutomaticallyAddUnknownUsers, Setting::NotFromEnvironment, {}},
        {&constants::configPipelineDevelopers, Setting::NotFromEnvironment, {}},
        {&constants::configUIPanelTabPosition, Setting::NotEditable, {}},
        {&constants::configUIJobColumnFilters, Setting::NoTraits, {{"columnCount", 3}}},
        {&constants::configAdditionalPluginPaths, Setting::NoTraits, directories},
        {&constants::configSubmissionAdditionalPluginPaths, Setting::NoTraits, directories},
        {&constants::configUILogfileCount, Setting::NoTraits, range(0, 1000)},
        {&constants::configUIMaxLogfileSize, Setting::NoTraits, range(1, 10240)},
        {&constants::configUIFontSize, Setting::NoTraits, range(1, 72)},
        {&constants::configUIJobLimitNJobs, Setting::NoTraits, range(0, 2147483647)},
        {&constants::configUIJobLimitNDays, Setting::NoTraits, range(0.0, 36500.0)},
        {&constants::configVornAutoRefreshLogInterval, Setting::NoTraits, range(0.1, 1440.0)},
        {&constants::configUIStatusButtonIconSize, Setting::NoTraits, range(8, 256)},
        {&constants::configVornSupervisorTimeout, Setting::NoTraits, range(1.0, 86400.0)},
    };
    // Holds addresses, which works because the cases and Setting::all() point to the same objects.
    // It keeps the second loop from demanding empty traits of a setting just checked above.
    QSet<const Setting*> special;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting->key.toStdString());
        EXPECT_EQ(c.setting->traits(), c.traits);
        EXPECT_EQ(c.setting->keyValues(), c.keyValues);
        special.insert(c.setting);
    }
    for (const Setting* setting : Setting::all()) {
        if (!special.contains(setting)) {
            // The key is streamed into the message because this loop sets no trace; otherwise the
            // failure would not name the setting.
            EXPECT_EQ(setting->traits(), Setting::NoTraits) << setting->key.toStdString();
            EXPECT_TRUE(setting->keyValues().isEmpty()) << setting->key.toStdString();
        }
    }
    // QVariant converts between number types when comparing, so the equality check above would
    // also accept a 3 stored as another numeric type. This line fixes the stored type as int.
    EXPECT_EQ(constants::configUIJobColumnFilters.keyValues().value("columnCount").userType(),
              QMetaType::Int);
}

// Checks default values, which neither table contains, and a selection of descriptions. Not every
// default is covered, so a changed one may pass here unnoticed; add a line for a value that other
// code depends on.
TEST(SettingsCatalogueTest, DefaultsAndDescriptions) {
    EXPECT_EQ(constants::configUIMiniUIShortcut.defaultValue, QVariant("CTRL+SHIFT+J"));
    EXPECT_EQ(constants::configUIFontSize.defaultValue, QVariant(9));
    EXPECT_EQ(constants::configVornChangeFeedPort.defaultValue, QVariant(50555));
    EXPECT_EQ(constants::configVornChangeFeedCatchUpPort.defaultValue, QVariant(50556));
    EXPECT_EQ(constants::configUIStatusButtonIconSize.defaultValue, QVariant(26));
    EXPECT_EQ(constants::configUIStatusButtonShowIcons.defaultValue, QVariant(true));
    EXPECT_EQ(constants::configUIStatusButtonShowLabels.defaultValue, QVariant(false));
    EXPECT_EQ(constants::configVornSupervisorTimeout.defaultValue, QVariant(60.0));
    EXPECT_EQ(constants::configVornAutoRefreshLogInterval.defaultValue, QVariant(1.0));
    EXPECT_EQ(constants::configUILogfileCount.defaultValue, QVariant(3));
    EXPECT_EQ(constants::configUIMaxLogfileSize.defaultValue, QVariant(3));
    EXPECT_EQ(constants::configSecAutomaticallyAddUnknownUsers.defaultValue, QVariant(true));
    // Compared as lists, so the order of the expressions counts as well as their text.
    EXPECT_EQ(constants::configUIOutputRegexes.defaultValue.toStringList(),
              (QStringList{"Error", "Warning", "COMMAND:", "retry/requeue"}));
    EXPECT_EQ(constants::configUIOutputRegexesIgnore.defaultValue.toStringList(),
              (QStringList{"SUMMARY of ERRORS", "No errors"}));

    // A ChoiceValue pairs the list of choices with the selected one: first holds the five tab
    // positions in order and second the current pick, Top, which is itself one of the five.
    const ChoiceValue tabs = constants::configUIPanelTabPosition.defaultValue.value<ChoiceValue>();
    EXPECT_EQ(tabs.first, (QStringList{"Top", "Bottom", "Left", "Right", "Outer Sides"}));
    EXPECT_EQ(tabs.second, "Top");
    const ChoiceValue supervisor =
        constants::configVornOverrideSupervisor.defaultValue.value<ChoiceValue>();
    // The expected list has one element, an empty string, and so differs from a list with no
    // elements. The default thus offers a single blank choice, and that blank is also the selected
    // one.
    EXPECT_EQ(supervisor.first, QStringList{QString()});
    EXPECT_TRUE(supervisor.second.isEmpty());
    EXPECT_TRUE(constants::configUIJobColumnFilters.defaultValue.value<type::Table>().isEmpty());
    EXPECT_TRUE(constants::configUIViewerPathRemapping.defaultValue.value<StringMap>().isEmpty());

    // Expected filter markers, paired by index with the settings below; the index is also each
    // setting's position in area Filtering, 0 to 6. Note that := stands for contains, while the
    // exact match is :==. Some markers begin with another one, as :>= does with :>, so they can't
    // be told apart by their first two characters.
    const QStringList markers{":=", ":==", ":>", ":>=", ":<", ":<=", ","};
    // Must have an entry for each marker in the same order. The loop runs to markers.size() and
    // indexes this plain array without a check, so a marker added alone would make it read past
    // the end.
    const type::ConfigDetail* filters[] = {&constants::configUIFilterColumnEqualTo,
                                           &constants::configUIFilterColumnExactEqualTo,
                                           &constants::configUIFilterColumnGreaterThan,
                                           &constants::configUIFilterColumnGreaterOrEqualTo,
                                           &constants::configUIFilterColumnLessThan,
                                           &constants::configUIFilterColumnLessOrEqualTo,
                                           &constants::configUIFilterTermSeparator};
    for (int i = 0; i < markers.size(); ++i) {
        EXPECT_EQ(filters[i]->defaultValue.toString(), markers[i]);
    }

    EXPECT_EQ(constants::configUIJobLimitNDays.description,
              "Limit the number of jobs to those updated in the past N days.  A value of 0 means "
              "no limit.");
    // Only the start is compared, up to and just past the line break, to pin where the text wraps.
    // The complete wording is compared through the second table.
    EXPECT_TRUE(constants::configUIJobColumnFilters.description.startsWith(
        "Apply server side, global, job database table filters. Provide column,\ncomparator"));
    EXPECT_TRUE(constants::configUIExcludeJobColumns.description.endsWith(
        "prod_custom1, prod_custom2, prod_custom3, prod_custom4, prod_custom5, dependency)"));
    EXPECT_TRUE(constants::configUIExcludeJobColumns.description.contains(
        "\n(cluster, priority, name, label, cpus, max_cpus, data, restrictions, requirements,\n"));
    EXPECT_TRUE(constants::configVornIsAdmin.description.isEmpty());
    EXPECT_EQ(constants::configUIStatusButtonIconSize.description,
              "The size of the status buttons' icons in pixels");
}

// The rows the Preferences dialog shows on a page, in order.
QStringList shownLabels(const QString& area) {
    // Selects by the area and visibility of the live object rather than by the row's expected
    // values, then sorts by position and returns the labels. An area with nothing to show gives an
    // empty list.
    QList<const type::ConfigDetail*> shown;
    for (const Row& row : catalogue) {
        if (row.detail->area == area && row.detail->availableInPreferences) {
            shown.append(row.detail);
        }
    }
    // Declaration order is not page order: in area UI the log file count (position 11) is declared
    // before the font size (position 1), and sorting puts the font size first. The stable sort
    // keeps declaration order where positions are equal, so the result is the same on each run.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto* a, const auto* b) { return a->position < b->position; });
    QStringList labels;
    for (const auto* d : shown) {
        labels.append(d->label);
    }
    return labels;
}

TEST(SettingsCatalogueTest, PreferencesPages) {
    // Security is absent from the order although one setting is declared in that area. That
    // setting is hidden, so its page would be empty, which is checked further down; showing it
    // would call for an entry here.
    EXPECT_EQ(constants::configAreaOrder,
              (QStringList{"UI", "Vorn", "Customization", "Plugins", "Filtering"}));
    // Eleven labels for the twelve UI settings, as the mini job list shortcut at position 0 is
    // hidden. The list is in position order, so moving a setting changes it even if no text does.
    EXPECT_EQ(shownLabels("UI"),
              (QStringList{
                  "Font size", "Buttons use theme hue", "Status button icon size",
                  "Show status labels", "Show status icons", "View job list as a subjob tree",
                  "Panel tab position", "Output log regexes", "Ignore output log regexes",
                  "Log files to keep (requires restart)", "Max log file size (requires restart)"}));
    const QStringList vorn = shownLabels("Vorn");
    // Stops the test before first() is called, which requires a list that is not empty.
    ASSERT_FALSE(vorn.isEmpty());
    EXPECT_EQ(vorn.first(), "Supervisor override");
    EXPECT_FALSE(vorn.contains("Is the current user a Vorn admin"));
    EXPECT_FALSE(vorn.contains("Users who have pipeline level access"));
    EXPECT_TRUE(shownLabels("Security").isEmpty());

    // Two shown settings of one area never share a position.
    for (const QString& area : constants::configAreaOrder) {
        // Compares the number of distinct positions with the number of shown settings. In area
        // Vorn the twelve shown settings have twelve different positions, so both are 12; if two
        // of them shared one, the set would hold 11. Hidden settings are skipped, which permits
        // their overlap with shown ones.
        QSet<int> positions;
        int count = 0;
        for (const Row& row : catalogue) {
            if (row.detail->area == area && row.detail->availableInPreferences) {
                positions.insert(row.position);
                ++count;
            }
        }
        EXPECT_EQ(positions.size(), count) << area.toStdString();
    }
}

// Ties each enabling setting to the shared key pattern. Code that builds a key from the pattern
// and a kind finds the setting only while both spell it alike, so renaming a key or changing the
// pattern alone fails here.
TEST(SettingsCatalogueTest, PluginEnablingSettings) {
    // The words as they appear in keys, which can differ from the labels: HOST must give
    // UI_ENABLED_HOST_PLUGINS, while its label speaks of worker plugins. The order has to match
    // the array below, since the two are paired by index.
    const QStringList kinds{"SUBMISSION", "JOB", "HOST", "FRAME", "INSTANCE", "PANEL"};
    const Setting* enabling[] = {
        &constants::configUIEnabledSubmissionPlugins, &constants::configUIEnabledJobPlugins,
        &constants::configUIEnabledHostPlugins,       &constants::configUIEnabledFramePlugins,
        &constants::configUIEnabledInstancePlugins,   &constants::configUIEnabledPanelPlugins};
    // Stops the test if the two lists differ in length, because the loop counts by kinds and
    // indexes the array. The cast brings the signed Qt size to the unsigned type of std::size.
    ASSERT_EQ(std::size(enabling), static_cast<size_t>(kinds.size()));
    for (int i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(enabling[i]->key, constants::configEnabledPluginsKeyPattern.arg(kinds[i]));
        // Empty: every plug-in of the kind counts as enabled.
        EXPECT_EQ(enabling[i]->defaultValue.userType(), QMetaType::QVariantMap);
        EXPECT_TRUE(enabling[i]->defaultValue.toMap().isEmpty());
    }
}

TEST(SettingsCatalogueTest, DebugForm) {
    QString text;
    // QDebug writes into the string, and the temporary is destroyed at the end of this statement,
    // so the text is complete when the next line reads it.
    QDebug(&text) << constants::configUIFontSize;
    // Looks for each fragment anywhere in the text; order and spacing are left open. The values
    // are those of the font size setting: position 1, default 9, shown.
    for (const char* part : {"Area:", "UI", "Group:", "Display", "Key:", "UI_FONT_SIZE",
                             "Position:", "1", "Default:", "9", "In Preferences:", "true"}) {
        EXPECT_TRUE(text.contains(part)) << part << " in " << text.toStdString();
    }
    // Empties the buffer so that the next check sees only the second setting's output and can't be
    // met by text from the first.
    text.clear();
    QDebug(&text) << constants::configVornIsAdmin;
    // Here label and value are matched as one piece, including the single space, so the false is
    // known to belong to this field and not to another one.
    EXPECT_TRUE(text.contains("In Preferences: false")) << text.toStdString();
}

}  // namespace
