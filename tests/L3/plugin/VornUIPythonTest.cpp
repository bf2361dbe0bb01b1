// The Python face of the running program (PythonQt.zav.VornUI) and of the
// submission job object, as a Python suite through the embedded
// interpreter: selections of records converted from a simulated farm, the
// log, path remapping, settings, theme colours and pipeline variables.
#include <gtest/gtest.h>

#include <QColor>

#include "BoxWatcher.h"
#include "EventLoopHelpers.h"
#include "FarmSimFixture.h"
#include "PluginTestSupport.h"
#include "QtPrinters.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/Preference.h"
#include "config/SettingsCatalogue.h"
#include "farm/FarmRecordConversion.h"
#include "plugin/PluginManager.h"
#include "plugin/integration/RecordPythonClasses.h"
#include "plugin/integration/SubmissionPythonClasses.h"
#include "plugin/integration/VornUI.h"
#include "plugin/pack/MenuPlugin.h"
#include "plugin/pack/MenuPluginJobContext.h"
#include "type/ValueTypes.h"
#include "ui/ThemeManager.h"
#include "util/StringUtil.h"

namespace {

/// Runs a suite whose checks append their failures to `_failures`; the
/// failures become the test's.
void runVornUISuite(const QString& code) {
    // Every suite starts with an empty `_failures` and a new `ui`. check() notes a mismatch
    // instead of raising, so one run reports all of them. The main module itself is kept between
    // calls, so variables set by one suite can be used in the next.
    plugintest::runPython(
        QStringLiteral("import PythonQt\n_failures = []\n"
                       "def check(what, got, expected):\n"
                       "    if got != expected:\n"
                       "        _failures.append('%s: %r != %r' % (what, got, expected))\n"
                       "ui = PythonQt.zav.VornUI()\n") +
        code);
    const QStringList failures =
        plugintest::mainContext().getVariable(QStringLiteral("_failures")).toStringList();
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

class VornUIPythonTest : public plugintest::PluginTest {
protected:
    // The record and submission classes are registered before any suite runs. The window handed to
    // the manager is where `ui` finds its selections.
    void SetUp() override {
        plugintest::PluginTest::SetUp();
        plugin::integration::registerRecordPythonClasses();
        plugin::integration::registerSubmissionPythonClasses();
        plugin::PluginManager::me()->setMainWindow(window_.get());
    }
    // Both sources are process-wide functions that single tests install. Empty ones are put back
    // here, so the next test starts without them.
    void TearDown() override {
        plugin::integration::VornUI::setPipelineVariableSource({});
        ::util::setPathRemappingSource({});
        plugintest::PluginTest::TearDown();
    }
};

TEST_F(VornUIPythonTest, SelectionsAreCopiesOfTheWindowsRecords) {
    // Every selection must be an empty list, not None, while nothing is selected.
    runVornUISuite(
        "for what in ('selectedJobs', 'selectedWorkers', 'selectedFrames', 'selectedInstances',\n"
        "             'selectedRunningInstances'):\n"
        "    check(what + ' with nothing selected', getattr(ui, what)(), [])\n");

    FarmSimRunner farm;
    ASSERT_TRUE(farm.started());
    {
        // The lock covers only the conversion. What follows works on the converted records, so the
        // farm need not be held any longer.
        auto lock = farm.sim().lock();
        const VnJobList& jobs = farm.sim().state().jobs();
        ASSERT_GT(jobs.length(), 2);
        // Jobs 2 and 0 are placed in reverse with a null between them, so the suite can show that
        // the list's order is kept and the null left out.
        window_->jobs = {util::vornJobFromVnJob(jobs.get(2)), nullptr,
                         util::vornJobFromVnJob(jobs.get(0))};
        window_->workers = {util::vornWorkerFromVnWorker(farm.sim().state().hosts().get(1))};
    }
    const auto& first = *window_->jobs.first();
    // Both lists must hold something, as first() and last() are called on them below.
    ASSERT_FALSE(first.subJobs.isEmpty());
    ASSERT_FALSE(first.agenda.isEmpty());
    window_->instances = {first.subJobs.first()};
    window_->runningInstances = first.subJobs.toList();
    // Last frame before first, so that an answer in agenda order would be noticed.
    window_->frames = {first.agenda.last(), first.agenda.first()};
    PythonQtObjectPtr main = plugintest::mainContext();
    // Positions 0 and 2 are used because position 1 holds the null.
    main.addVariable("jobIds", QVariantList{window_->jobs[0]->id, window_->jobs[2]->id});
    main.addVariable("jobName", first.name);
    main.addVariable("workerName", window_->workers[0]->name);
    main.addVariable("frameNames",
                     QStringList{first.agenda.last().name, first.agenda.first().name});
    main.addVariable("instanceCount", first.subJobs.size());
    main.addVariable("instanceHost", first.subJobs.first().host);
    runVornUISuite(
        "jobs = ui.selectedJobs()\n"
        "check('job ids in list order, no null entry', [j.id() for j in jobs], jobIds)\n"
        "check('worker', [w.name() for w in ui.selectedWorkers()], [workerName])\n"
        "check('frames', [w.name() for w in ui.selectedFrames()], frameNames)\n"
        "check('instance', [s.host() for s in ui.selectedInstances()], [instanceHost])\n"
        "check('running instances', len(ui.selectedRunningInstances()), instanceCount)\n"
        "check('two objects answer alike', [j.id() for j in PythonQt.zav.VornUI().selectedJobs()],"
        " jobIds)\n");
    // The list refreshes: the records the window held are gone, Python's
    // copies stay readable.
    window_->jobs.clear();
    window_->workers.clear();
    // `jobs` is still the list that the previous suite left in the main module. Its name must be
    // readable although the window has dropped its records, while a new call to selectedJobs()
    // gives an empty list.
    runVornUISuite(
        "check('copy outlives the list', jobs[0].name(), jobName)\n"
        "check('now empty', ui.selectedJobs(), [])\n");

    // Before a window exists the selections are empty.
    plugin::PluginManager::reset();
    runVornUISuite("check('no window', (ui.selectedJobs(), ui.selectedFrames()), ([], []))\n");
}

TEST_F(VornUIPythonTest, LogReachesThePluginLevel) {
    runVornUISuite("ui.log('from a plug-in')\nui.flushOutput()\n");
    // Compares the whole list: the text arrives once, and flushOutput() adds no message of its
    // own.
    EXPECT_EQ(plugintest::logOf("PLUGIN").messages(), QStringList({"from a plug-in"}));
}

TEST_F(VornUIPythonTest, OutputPathsAreRemapped) {
    // With no remapping source set, a path comes back as it went in.
    runVornUISuite(
        "check('no rows', ui.mapOutputPath('/mnt/show/sh010/f.exr'), '/mnt/show/sh010/f.exr')\n");
    // The source below copies the rows, because it stays installed until TearDown, when this local
    // is gone.
    StringMap rows{{"/mnt/show", "/Volumes/show"}};
    ::util::setPathRemappingSource([rows] { return QVariant::fromValue(rows); });
    // Only the matching front part is replaced: "/mnt/show" becomes "/Volumes/show" and
    // "/sh010/f.exr" stays. "/tmp/x" matches no row and is returned unchanged.
    runVornUISuite(
        "check('remapped', ui.mapOutputPath('/mnt/show/sh010/f.exr'), "
        "'/Volumes/show/sh010/f.exr')\n"
        "check('other path', ui.mapOutputPath('/tmp/x'), '/tmp/x')\n");
}

TEST_F(VornUIPythonTest, ConfigHoldsEverySettingByArea) {
    config::ConfigManager::config(config::constants::configUIFilterColumnExactEqualTo);
    const config::ConfigManager::Catalog& catalog = config::ConfigManager::catalog();
    // Holds the number of settings in each area of the catalogue, so the Python side is checked
    // against the catalogue itself and not against fixed numbers.
    QVariantMap counts;
    for (auto it = catalog.cbegin(); it != catalog.cend(); ++it) {
        counts.insert(it.key(), it->size());
    }
    ASSERT_FALSE(counts.isEmpty());
    plugintest::mainContext().addVariable("counts", counts);
    runVornUISuite(
        "c = ui.config()\n"
        "check('areas', sorted(c.keys()), sorted(counts.keys()))\n"
        "check('settings per area', dict((k, len(v)) for k, v in c.items()), counts)\n"
        "check('a value', c['Filtering']['UI_FILTER_COLUMN_EXACT_EQUAL_TO'], ':==')\n");
}

TEST_F(VornUIPythonTest, ThemeColoursAreTheStatusesFullySaturated) {
    // This is a reference to the map the theme itself uses. The test's colours are therefore what
    // ui.theme() sees, and the saved copy has to be put back at the end.
    QMap<QString, QColor>& colours = ui::ThemeManager::jobStatusColorMap();
    const QMap<QString, QColor> saved = colours;
    colours.clear();
    // This green has an HSL saturation of about 0.22 (50 / 230), so the 1.0 expected below can
    // only come from theme() raising it. The second colour's alpha of 128 shows that transparency
    // survives the change.
    colours.insert("running", QColor(90, 140, 90));
    colours.insert("failed", QColor(160, 60, 60, 128));
    runVornUISuite(
        "t = ui.theme()\n"
        "check('statuses', sorted(t.keys()), ['failed', 'running'])\n"
        "check('saturation', [round(t[k].hslSaturationF(), 3) for k in sorted(t)], [1.0, 1.0])\n"
        "check('alpha kept', t['failed'].alpha(), 128)\n");
    // The theme's own colours are not changed.
    EXPECT_EQ(colours.value("running"), QColor(90, 140, 90));
    // Restores the shared map, so later tests do not see these two colours.
    colours = saved;
}

TEST_F(VornUIPythonTest, PipelineVariables) {
    plugin::integration::VornUI::setPipelineVariableSource([] {
        plugin::integration::VornUI::PipelineVariables v;
        v.insert("SHOW_ROOT", std::make_shared<preference::Preference>(
                                  "SHOW_ROOT", "text", "Studio Defaults", QString("/mnt/show"),
                                  "all users", 0, false, 1));
        // A known name without a preference. It must give None like an unknown name, but without a
        // warning.
        v.insert("UNSET", nullptr);
        return v;
    });
    runVornUISuite(
        "check('value', ui.pipelineVariable('SHOW_ROOT'), '/mnt/show')\n"
        "check('no preference', ui.pipelineVariable('UNSET'), None)\n");
    // Checked before the unknown name is asked for, as that lookup does write a warning and would
    // hide one caused by UNSET.
    EXPECT_TRUE(plugintest::logOf("WARNING").messages().isEmpty());
    runVornUISuite("check('unknown', ui.pipelineVariable('NOPE'), None)\n");
    EXPECT_EQ(plugintest::logOf("WARNING").messages(),
              QStringList({"No such pipeline variable 'NOPE'"}));
}

TEST_F(VornUIPythonTest, OpenSubmitOfAJobWithoutPluginSaysWhy) {
    plugintest::useFakeFarm();
    // Created before the call, so that it is already watching when the box opens.
    plugintest::BoxWatcher boxes;
    runVornUISuite("ui.openSubmit(1234)\n");
    // Asserted because first() is called on the list next.
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen.first().title, "Could not resubmit job");
    EXPECT_TRUE(
        boxes.seen.first().text.startsWith("Could not resubmit job.\n\nThis is most probably"));
}

TEST_F(VornUIPythonTest, MenuPluginsFindTheObjectAsVornui2) {
    plugintest::useFakeFarm();
    auto m = plugin::PluginManager::me();
    m->init();
    plugin::pack::MenuPlugin::addContext("job",
                                         std::make_shared<plugin::pack::MenuPluginJobContext>());
    // The probe appends the ids it reads through `self.vornui2` to `vornui_test_runs`. That way
    // the test sees what a plug-in gets from the attribute, not only that the attribute exists.
    writePlugin("probe.py",
                "class UserUIPlugin(object):\n"
                "    name = 'Probe'\n    type = 'menu'\n    context = 'job'\n"
                "    def run(self, user_response=True, **selection):\n"
                "        vornui_test_runs.append([j.id() for j in self.vornui2.selectedJobs()])\n");
    m->addMenuPluginsFromDirectory(folder(), QString());
    window_->selectJob(7, "running", "x");
    window_->selectJob(9, "running", "x");
    m->runAction("menu", "job", "Probe");
    // One inner list per run: [[7, 9]] means that the plug-in ran once and saw both jobs in the
    // order they were selected.
    EXPECT_EQ(plugintest::mainContext().getVariable("vornui_test_runs").toList(),
              QVariantList({QVariant(QVariantList{7, 9})}));
}

TEST_F(VornUIPythonTest, SubmissionJobsHandOutIndependentMaps) {
    // Each getJob() must hand out a map of its own. Changing `first` or `m1` may alter neither the
    // object it came from nor another one. The seed's 'blocked' is the text 'True', not a Python
    // boolean.
    runVornUISuite(
        "a = PythonQt.zav.SubmissionJob()\n"
        "first = a.getJob()\n"
        "check('seed', first, {'name': 'THIS IS THE JOB NAME2', 'blocked': 'True'})\n"
        "first['name'] = 'changed'\n"
        "check('object unchanged', a.getJob()['name'], 'THIS IS THE JOB NAME2')\n"
        "check('equal maps', a.getJob(), PythonQt.zav.SubmissionJob().getJob())\n"
        "v1 = PythonQt.zav.SubmissionView()\n"
        "v2 = PythonQt.zav.SubmissionView()\n"
        "m1 = v1.getJob()\n"
        "m1['blocked'] = 'False'\n"
        "check('forms do not share', v2.getJob()['blocked'], 'True')\n"
        "check('form keeps its own', v1.getJob()['blocked'], 'True')\n");
}

}  // namespace
