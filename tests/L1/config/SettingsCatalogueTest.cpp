#include <gtest/gtest.h>

#include <QDebug>
#include <QSet>
#include <algorithm>

#include "QtPrinters.h"
#include "config/SettingsCatalogue.h"
#include "type/ValueTypes.h"

namespace {

namespace constants = config::constants;

struct Row {
    const type::ConfigDetail* detail;
    const char* area;
    const char* group;
    const char* key;
    const char* typeName;
    int position;
    bool shown;
    const char* label;
};

// The whole catalogue: 45 declarations.
const Row catalogue[] = {
    {&constants::configUIMiniUIShortcut, "UI", "UI", "UI_MINIUI_SHORTCUT", "QString", 0, false,
     "Mini Joblist shortcut"},
    {&constants::configUIFontSize, "UI", "Display", "UI_FONT_SIZE", "int", 1, true, "Font size"},
    {&constants::configUIStatusButtonsUseThemeHue, "UI", "Display",
     "UI_STATUS_BUTTONS_USE_THEME_HUE", "bool", 2, true, "Buttons use theme hue"},
    {&constants::configUIStatusButtonIconSize, "UI", "Display", "UI_STATUS_BUTTON_ICON_SIZE", "int",
     3, true, "Status button icon size"},
    {&constants::configUIStatusButtonShowLabels, "UI", "Display", "UI_STATUS_BUTTON_SHOW_LABELS",
     "bool", 4, true, "Show status labels"},
    {&constants::configUIStatusButtonShowIcons, "UI", "Display", "UI_STATUS_BUTTON_SHOW_ICONS",
     "bool", 5, true, "Show status icons"},
    {&constants::configUIJobListAsTree, "UI", "Display", "UI_JOB_LIST_AS_TREE", "bool", 6, true,
     "View job list as a subjob tree"},
    {&constants::configUIPanelTabPosition, "UI", "Display", "UI_PANEL_TAB_POSITION", "ChoiceValue",
     8, true, "Panel tab position"},
    {&constants::configUIOutputRegexes, "UI", "Parsing", "UI_OUTPUT_REGEXES", "QStringList", 9,
     true, "Output log regexes"},
    {&constants::configUIOutputRegexesIgnore, "UI", "Parsing", "UI_OUTPUT_REGEXES_IGNORE",
     "QStringList", 10, true, "Ignore output log regexes"},
    {&constants::configUILogfileCount, "UI", "Logs", "UI_LOGFILE_COUNT", "int", 11, true,
     "Log files to keep (requires restart)"},
    {&constants::configUIMaxLogfileSize, "UI", "Logs", "UI_MAX_LOGFILE_SIZE", "int", 12, true,
     "Max log file size (requires restart)"},
    {&constants::configVornIsAdmin, "Vorn", "Admin", "VORN_IS_ADMIN", "bool", 0, false,
     "Is the current user a Vorn admin"},
    {&constants::configVornOverrideSupervisor, "Vorn", "Supervisor", "VORN_OVERRIDE_SUPERVISOR",
     "ChoiceValue", 0, true, "Supervisor override"},
    {&constants::configPipelineDevelopers, "Vorn", "Admin", "VORN_PIPELINE_DEVELOPERS", "bool", 1,
     false, "Users who have pipeline level access"},
    {&constants::configVornSupervisorTimeout, "Vorn", "Supervisor", "VORN_SUPERVISOR_TIMEOUT",
     "double", 10, true, "Supervisor timeout"},
    {&constants::configVornChangeFeedPort, "Vorn", "Supervisor", "VORN_CHANGE_FEED_PORT", "int", 11,
     true, "Change feed port (requires restart)"},
    {&constants::configVornChangeFeedCatchUpPort, "Vorn", "Supervisor",
     "VORN_CHANGE_FEED_CATCH_UP_PORT", "int", 12, true,
     "Change feed catch-up port (requires restart)"},
    {&constants::configVornSupervisorInformation, "Vorn", "Supervisor",
     "VORN_SUPERVISOR_INFORMATION", "QVariantMap", 20, true, "Supervisor information"},
    {&constants::configVornAutoRefreshLogs, "Vorn", "Log updating", "VORN_AUTO_REFRESH_LOGS",
     "bool", 30, true, "Automatically refresh logs"},
    {&constants::configVornAutoRefreshLogInterval, "Vorn", "Log updating",
     "VORN_AUTO_REFRESH_LOG_INTERVAL", "double", 40, true, "Logs refresh interval"},
    {&constants::configUIJobLimitNDays, "Vorn", "Optimize updates", "UI_JOB_LIMIT_N_DAYS", "double",
     60, true, "Job limit (n days)"},
    {&constants::configUIJobLimitNJobs, "Vorn", "Optimize updates", "UI_JOB_LIMIT_N_JOBS", "int",
     70, true, "Job limit (n jobs)"},
    {&constants::configUIJobLimitLastUpdate, "Vorn", "Optimize updates", "UI_JOB_LIMIT_LAST_UPDATE",
     "bool", 75, true, "Limit jobs by last updated"},
    {&constants::configUIExcludeJobColumns, "Vorn", "Advanced", "UI_EXCLUDE_JOB_COLUMNS",
     "QStringList", 80, true, "Exclude database (job) columns"},
    {&constants::configUIJobColumnFilters, "Vorn", "Advanced", "UI_JOB_COLUMN_FILTERS",
     "type::Table", 90, true, "Filter database (job) columns"},
    {&constants::configUIExternalViewers, "Customization", "Viewing", "UI_EXTERNAL_VIEWERS",
     "QVariantMap", 0, false, "External viewers"},
    {&constants::configUIViewerPathRemapping, "Customization", "Viewing",
     "UI_VIEWER_PATH_REMAPPING", "StringMap", 1, true, "Viewer path remapping"},
    {&constants::configAdditionalPluginPaths, "Plugins", "General", "ADDITIONAL_PLUGIN_PATHS",
     "QStringList", 0, true, "Additional plugin hierarchies (requires restart)"},
    {&constants::configSubmissionAdditionalPluginPaths, "Plugins", "Submission",
     "SUBMISSION_ADDITIONAL_PLUGIN_PATHS", "QStringList", 1, true,
     "Additional submission plugin paths (requires restart)"},
    {&constants::configUISubmissionRememberLastJob, "Plugins", "Submission",
     "UI_SUBMISSION_REMEMBER_LAST_JOB", "bool", 2, true,
     "Remember the values from the last submission"},
    {&constants::configUIEnabledSubmissionPlugins, "Plugins", "Submission",
     "UI_ENABLED_SUBMISSION_PLUGINS", "QVariantMap", 3, true, "Enabled submission plugins"},
    {&constants::configUIEnabledJobPlugins, "Plugins", "Context Menus", "UI_ENABLED_JOB_PLUGINS",
     "QVariantMap", 4, true, "Enabled job plugins"},
    {&constants::configUIEnabledHostPlugins, "Plugins", "Context Menus", "UI_ENABLED_HOST_PLUGINS",
     "QVariantMap", 5, true, "Enabled worker plugins"},
    {&constants::configUIEnabledFramePlugins, "Plugins", "Context Menus",
     "UI_ENABLED_FRAME_PLUGINS", "QVariantMap", 6, true, "Enabled frame plugins"},
    {&constants::configUIEnabledInstancePlugins, "Plugins", "Context Menus",
     "UI_ENABLED_INSTANCE_PLUGINS", "QVariantMap", 7, true, "Enabled instance plugins"},
    {&constants::configUIEnabledPanelPlugins, "Plugins", "Panels", "UI_ENABLED_PANEL_PLUGINS",
     "QVariantMap", 8, true, "Enabled panel plugins"},
    {&constants::configUIFilterColumnEqualTo, "Filtering", "Filter", "UI_FILTER_COLUMN_EQUAL_TO",
     "QString", 0, true, "Column contains"},
    {&constants::configUIFilterColumnExactEqualTo, "Filtering", "Filter",
     "UI_FILTER_COLUMN_EXACT_EQUAL_TO", "QString", 1, true, "Column is"},
    {&constants::configUIFilterColumnGreaterThan, "Filtering", "Filter",
     "UI_FILTER_COLUMN_GREATER_THAN", "QString", 2, true, "Column greater than"},
    {&constants::configUIFilterColumnGreaterOrEqualTo, "Filtering", "Filter",
     "UI_FILTER_COLUMN_GREATER_OR_EQUAL_TO", "QString", 3, true, "Column greater or equal to"},
    {&constants::configUIFilterColumnLessThan, "Filtering", "Filter", "UI_FILTER_COLUMN_LESS_THAN",
     "QString", 4, true, "Column less than"},
    {&constants::configUIFilterColumnLessOrEqualTo, "Filtering", "Filter",
     "UI_FILTER_COLUMN_LESS_OR_EQUAL_TO", "QString", 5, true, "Column less or equal to"},
    {&constants::configUIFilterTermSeparator, "Filtering", "Filter", "UI_FILTER_TERM_SEPARATOR",
     "QString", 6, true, "Term separator"},
    {&constants::configSecAutomaticallyAddUnknownUsers, "Security", "Security",
     "SEC_AUTOMATICALLY_ADD_UNKNOWN_USERS", "bool", 0, false,
     "Add new users to the security lib automatically"},
};

TEST(SettingsCatalogueTest, EveryDeclaration) {
    ASSERT_EQ(std::size(catalogue), 45u);
    QSet<QString> keys;
    for (const Row& row : catalogue) {
        const type::ConfigDetail& d = *row.detail;
        SCOPED_TRACE(row.key);
        EXPECT_EQ(d.area, row.area);
        EXPECT_EQ(d.group, row.group);
        EXPECT_EQ(d.key, row.key);
        EXPECT_EQ(d.typeName(), row.typeName);
        EXPECT_EQ(d.position, row.position);
        EXPECT_EQ(d.availableInPreferences, row.shown);
        EXPECT_EQ(d.label, row.label);
        keys.insert(d.key);
    }
    EXPECT_EQ(keys.size(), 45);
}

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
    EXPECT_EQ(constants::configUIOutputRegexes.defaultValue.toStringList(),
              (QStringList{"Error", "Warning", "COMMAND:", "retry/requeue"}));
    EXPECT_EQ(constants::configUIOutputRegexesIgnore.defaultValue.toStringList(),
              (QStringList{"SUMMARY of ERRORS", "No errors"}));

    const ChoiceValue tabs = constants::configUIPanelTabPosition.defaultValue.value<ChoiceValue>();
    EXPECT_EQ(tabs.first, (QStringList{"Top", "Bottom", "Left", "Right", "Outer Sides"}));
    EXPECT_EQ(tabs.second, "Top");
    const ChoiceValue supervisor =
        constants::configVornOverrideSupervisor.defaultValue.value<ChoiceValue>();
    EXPECT_EQ(supervisor.first, QStringList{QString()});
    EXPECT_TRUE(supervisor.second.isEmpty());
    EXPECT_TRUE(constants::configUIJobColumnFilters.defaultValue.value<type::Table>().isEmpty());
    EXPECT_TRUE(constants::configUIViewerPathRemapping.defaultValue.value<StringMap>().isEmpty());

    const QStringList markers{":=", ":==", ":>", ":>=", ":<", ":<=", ","};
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
    QList<const type::ConfigDetail*> shown;
    for (const Row& row : catalogue) {
        if (row.detail->area == area && row.detail->availableInPreferences) {
            shown.append(row.detail);
        }
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto* a, const auto* b) { return a->position < b->position; });
    QStringList labels;
    for (const auto* d : shown) {
        labels.append(d->label);
    }
    return labels;
}

TEST(SettingsCatalogueTest, PreferencesPages) {
    EXPECT_EQ(constants::configAreaOrder,
              (QStringList{"UI", "Vorn", "Customization", "Plugins", "Filtering"}));
    EXPECT_EQ(shownLabels("UI"),
              (QStringList{
                  "Font size", "Buttons use theme hue", "Status button icon size",
                  "Show status labels", "Show status icons", "View job list as a subjob tree",
                  "Panel tab position", "Output log regexes", "Ignore output log regexes",
                  "Log files to keep (requires restart)", "Max log file size (requires restart)"}));
    const QStringList vorn = shownLabels("Vorn");
    ASSERT_FALSE(vorn.isEmpty());
    EXPECT_EQ(vorn.first(), "Supervisor override");
    EXPECT_FALSE(vorn.contains("Is the current user a Vorn admin"));
    EXPECT_FALSE(vorn.contains("Users who have pipeline level access"));
    EXPECT_TRUE(shownLabels("Security").isEmpty());

    // Two shown settings of one area never share a position.
    for (const QString& area : constants::configAreaOrder) {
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

TEST(SettingsCatalogueTest, PluginEnablingSettings) {
    const QStringList kinds{"SUBMISSION", "JOB", "HOST", "FRAME", "INSTANCE", "PANEL"};
    ASSERT_EQ(constants::enabledPluginsDetails.size(), kinds.size());
    for (int i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(constants::enabledPluginsDetails[i].key,
                  constants::configEnabledPluginsKeyPattern.arg(kinds[i]));
        // Empty: every plug-in of the kind counts as enabled.
        EXPECT_TRUE(constants::enabledPluginsDetails[i].defaultValue.toMap().isEmpty());
    }
}

TEST(SettingsCatalogueTest, DebugForm) {
    QString text;
    QDebug(&text) << constants::configUIFontSize;
    for (const char* part : {"Area:", "UI", "Group:", "Display", "Key:", "UI_FONT_SIZE",
                             "Position:", "1", "Default:", "9", "In Preferences:", "true"}) {
        EXPECT_TRUE(text.contains(part)) << part << " in " << text.toStdString();
    }
    text.clear();
    QDebug(&text) << constants::configVornIsAdmin;
    EXPECT_TRUE(text.contains("In Preferences: false")) << text.toStdString();
}

}  // namespace
