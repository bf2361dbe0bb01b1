// The farm's Python installation as the program uses it: the built module
// folder as the program's application directory, the program's bootstrap
// importing vn and vnUtils from it, the start-up files below plugins/python
// evaluated into the contexts, and the Python texts that menus, submission
// forms and the administration panel evaluate there, against the farm.

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QVariantMap>

#include "BuildPaths.h"
#include "VnPythonFarm.h"
#include "config/InternalConfigManager.h"
#include "model/VnCallback.h"
#include "model/VnJob.h"
#include "python/VornPython.h"

namespace {

// Fixture that drives the farm module through the program's own Python set-up. Two contexts are in
// play: the base class's context_, which points the module at the simulated farm's ports and
// submits jobs, and main_, where the menu texts run. Both live in one interpreter and import the
// same vn module, so the configuration made through context_ also holds for main_ and for the
// plug-in contexts the tests create.
class VnInstallationTest : public VnPythonFarmTest {
protected:
    void SetUp() override {
        previousDir_ = QDir::currentPath();
        // The application directory has to be set before the main context is asked for below,
        // because the bootstrap looks for vn and vnUtils there.
        util::setPythonApplicationDirectory(vntest::qBuiltPath(VN_PYTHON_DIR));
        config::InternalConfigManager::setSupervisorAddress(QStringLiteral("127.0.0.1"));
        VnPythonFarmTest::SetUp();
        // A fatal failure in the base set-up only leaves that function, so without this check the
        // code below would go on without a configured farm.
        if (HasFatalFailure()) {
            return;
        }
        main_ = util::getMainVornPythonContext();
        util::loadPythonFilesFromStandardDirectory(main_, QStringLiteral("python"));
        // A plug-in instance for the prologues' first line.
        run(main_, "class _TestPlugin:\n    pass\nvornui.plugins._menu_test = _TestPlugin()\n");
    }
    // GoogleTest calls this even after a SetUp that stopped early; previousDir_ is saved as its
    // first step, so the directory can be restored in that case too.
    void TearDown() override {
        VnPythonFarmTest::TearDown();
        config::InternalConfigManager::setSupervisorAddress(QString());
        QDir::setCurrent(previousDir_);
    }
    // One prologue: its lines joined and evaluated once in the main context.
    void prologue(const QStringList& lines) {
        // The joined text runs as one piece, and a Python error in it fails the test through
        // run(). Its names stay behind in main_, which is how mainRepr() can look at uiJobs or
        // uiHosts afterwards.
        run(main_, (QStringList{"plugin = vornui.plugins._menu_test"} + lines).join("\n"));
    }
    // The result is Python's repr(), so a text comes back with its quotes, as in 'own1', and a
    // list with a space after each comma.
    QString mainRepr(const QString& expression) { return repr(main_, expression); }
    // Submits own0, own1 and so on through the base class's context_, as the current user, so that
    // the farm lets the tests change them. The ids come back in submission order: ids[1] belongs
    // to own1.
    std::vector<int> ownJobs(int n) {
        std::vector<int> ids;
        for (int i = 0; i < n; ++i) {
            ids.push_back(submitOwnJob(QStringLiteral("own%1").arg(i)));
        }
        return ids;
    }

    PythonQtObjectPtr main_;
    QString previousDir_;
};

TEST_F(VnInstallationTest, TheBootstrapFindsTheFarmModulesInTheApplicationDirectory) {
    EXPECT_EQ(
        mainRepr("vn.__file__.startswith(" + literal(vntest::qBuiltPath(VN_PYTHON_DIR)) + ")"),
        "True");
    EXPECT_EQ(mainRepr("vnUtils.__name__"), "'vnUtils'");
    EXPECT_EQ(mainRepr("vn.getsupervisor()"), "'127.0.0.1'");
    EXPECT_EQ(mainRepr("[c.__name__ for c in (VnUIJob, VnUIHost, VnUIFrame, VnUISubjob)]"),
              "['VnUIJob', 'VnUIHost', 'VnUIFrame', 'VnUISubjob']");
    // A submission plug-in's context: its own module with the support files.
    PythonQtObjectPtr plugin = util::createNewVornPythonContext();
    // The support files are evaluated into this context as well, since submission_types and
    // cleanJob are looked up as names of the context itself.
    util::loadPythonFilesFromStandardDirectory(plugin, QStringLiteral("python"));
    EXPECT_EQ(repr(plugin, "sorted(submission_types)"), "['Vorn Basics']");
    EXPECT_EQ(repr(plugin, "callable(cleanJob)"), "True");
}

TEST_F(VnInstallationTest, MenuProloguesWrapTheSelectedJobsWorkersFramesAndInstances) {
    const std::vector<int> ids = ownJobs(2);
    // The ids are asked for in reverse order of submission. With ids 5 and 6 the text is "6,5", so
    // the checks below also show that jobinfo answers in the order asked and that uiJobs[0] is
    // own1.
    const QString asked = QStringLiteral("%1,%2").arg(ids[1]).arg(ids[0]);
    prologue({"uiJobs = []", "jobs = vn.jobinfo(id = [" + asked + "])",
              "uiJobs = [VnUIJob(job) for job in jobs]"});
    EXPECT_EQ(mainRepr("[j.id for j in uiJobs]"), "[" + QString(asked).replace(",", ", ") + "]");
    EXPECT_EQ(mainRepr("uiJobs[0]['name']"), "'own1'");
    EXPECT_EQ(mainRepr("uiJobs[0].name == uiJobs[0].job['name'] and 'status' in uiJobs[0]"),
              "True");
    // A wrapper changes its job on the farm and reads it back.
    run(main_, "changed = uiJobs[0].modify({'priority': 3})\nuiJobs[0].refresh()\n");
    // The job was submitted with priority 10, so a 3 after refresh() shows that the change reached
    // the farm.
    EXPECT_EQ(mainRepr("uiJobs[0]['priority']"), "3");

    prologue({"uiHosts = []", "hosts = vn.hostinfo(name = ['render01','render02'])",
              "uiHosts = [VnUIHost(host) for host in hosts]"});
    EXPECT_EQ(mainRepr("[h.name for h in uiHosts]"), "['render01', 'render02']");
    prologue({"uiHosts = []", "hosts = vn.hostinfo(name = [''])",
              "uiHosts = [VnUIHost(host) for host in hosts]"});
    EXPECT_EQ(mainRepr("uiHosts"), "[]");

    int job = 0;
    {
        // The inner block gives the lock back before the prologue makes the farm answer a query.
        auto lock = sim().lock();
        // The farm's first job must have at least three agenda items and two instances, as the
        // prologues below index agenda()[2] and subjobs()[1].
        job = sim().state().jobs().get(0)->id();
    }
    prologue({"uiFrames = []", QStringLiteral("job = vn.jobinfo(id = %1, agenda=True)[0]").arg(job),
              "uiFrames.append(VnUIFrame(frame=job.agenda()[0]))",
              "uiFrames.append(VnUIFrame(frame=job.agenda()[2]))"});
    // Agenda positions count from 0 and the frame names from 1, so items 0 and 2 are frames '1'
    // and '3'.
    EXPECT_EQ(mainRepr("[f.name for f in uiFrames]"), "['1', '3']");
    EXPECT_EQ(mainRepr("uiFrames[1]['pid']").toInt(), job);

    prologue({"uiInstances = []",
              QStringLiteral("job = vn.jobinfo(id = %1, subjobs=True)[0]").arg(job),
              "uiInstances.append(VnUISubjob(subjob=job.subjobs()[1]))",
              "uiInstances.append(VnUISubjob(subjob=job.subjobs()[0]))"});
    // Instance ids start at 0; taking them in reverse shows that each wrapper keeps the record it
    // was given.
    EXPECT_EQ(mainRepr("[s.id for s in uiInstances]"), "[1, 0]");
    EXPECT_EQ(mainRepr("uiInstances[0]['pid']").toInt(), job);
}

// Checks that the Python dictionary survives conversion to nested QVariantMaps. A user missing
// from the table would give an empty map, so the permission check would fail without a crash.
TEST_F(VnInstallationTest, TheUsersTableReadsAsAMapOfPermissionLists) {
    run(main_, "users = vn.getusers()");
    const QVariantMap users = main_.getVariable("users").toMap();
    ASSERT_FALSE(users.isEmpty());
    const QVariantMap bruno = users.value("bruno").toMap();
    EXPECT_TRUE(bruno.value("permissions").toStringList().contains("modify"));
}

TEST_F(VnInstallationTest, TheBasicSubmissionPagesDefineTheArgumentsJobBuildingReads) {
    PythonQtObjectPtr plugin = util::createNewVornPythonContext();
    util::loadPythonFilesFromStandardDirectory(plugin, QStringLiteral("python"));
    run(plugin,
        "basics = submission_types['Vorn Basics']\n"
        "page = basics.pages['Vorn Basics']\n"
        "delayed = basics.pages['Delayed Start']\n");
    EXPECT_EQ(repr(plugin, "basics.page_names()"),
              "['Vorn Basics', 'Job Control', 'Production', 'Delayed Start']");
    // Py_eval_input makes evalScript return the expression's value, which the statements passed to
    // run() do not. A Python error here would leave the list empty and fail the name checks below.
    const QStringList names = plugin.evalScript("page.field_names()", Py_eval_input).toStringList();
    for (const char* name :
         {"Range", "Range Execution Order", "Range Execution Size", "Range Execution Mode",
          "Frame Padding", "Threads per instance", "Instances use all cores"}) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
    EXPECT_EQ(repr(plugin, "delayed.field_names()"), "['Delay', 'Start Time']");
    // What the plug-in reads of every field definition: a list per name of
    // objects with a dict of args and texts for name and key.
    EXPECT_EQ(repr(plugin,
                   "all(isinstance(page.fields[n], list) and all(isinstance(f.args, dict) "
                   "and f.name == n and isinstance(f.key, str) for f in page.fields[n]) "
                   "for n in page.field_names())"),
              "True");
    EXPECT_EQ(repr(plugin, "page.fields['Range Execution Order'][0].args['items']"),
              "['Ascending', 'Descending', 'Binary Sort']");
    EXPECT_EQ(repr(plugin, "page.fields['Range Execution Mode'][0].args['items']"),
              "['Batch', 'Partitions']");
    EXPECT_EQ(repr(plugin, "delayed.fields['Start Time'][0].args['type']"), "'datetime'");
    // cleanJob drops empty values and leaves its argument alone.
    run(plugin,
        "raw = {'name': '  shot ', 'notes': None, 'package': {'a': 1, 'b': None}}\n"
        "clean = cleanJob(raw)\n");
    // Cleaning also trims texts and goes into nested dictionaries: '  shot ' becomes 'shot', and
    // package loses b but keeps a. Comparing the repr fixes the key order too.
    EXPECT_EQ(repr(plugin, "clean"), "{'name': 'shot', 'package': {'a': 1}}");
    EXPECT_EQ(repr(plugin, "raw['notes'] is None and raw['name'] == '  shot '"), "True");
}

TEST_F(VnInstallationTest, AFormsJobTextCleanedAndSubmittedReachesTheFarm) {
    PythonQtObjectPtr plugin = util::createNewVornPythonContext();
    util::loadPythonFilesFromStandardDirectory(plugin, QStringLiteral("python"));
    // Numbers are written as texts, the way the form hands them over; the checks on retrywork and
    // max_cpus show that '3' and '-1' arrive as integers.
    const QStringList lines = {
        "job = dict()",
        "job['package'] = dict()",
        "job['callbacks'] = []",
        "job['cpus'] = '1'",
        "job['max_cpus'] = '-1'",
        "job['name'] = ''",
        "job['priority'] = '9999'",
        "job['prototype'] = 'cmdline'",
        "job['retrywork'] = '3'",
        "job['retrywork_delay'] = '5'",
        "job['package']['submitType'] = 'Command'",
        "job['package']['cmdline'] = \"echo \\\"a b\\\"\"",
        "job['name'] = 'form job'",
        "job['package']['range_execution'] = dict()",
        "start_time = 1767229200\t\t",
        "vorn_start_time = int(start_time) - vn.VN_TIME_EPOCH_OFFSET\t\t",
        "delay_cb = {",
        "    'triggers': 'dummy-time-self-%d' % vorn_start_time,",
        "    'language': 'vorn',",
        "    'code':     'unblock-self'",
        "}",
        "job['callbacks'].append(delay_cb)",
        "job['status'] = 'blocked'",
        "job['agenda'] = vn.genchunks(2, '1-8', binarySort=True)",
        "job['agenda'].reverse()",
    };
    // The lines must be evaluated together, because the delay_cb dictionary spans several of them.
    run(plugin, lines.join("\n"));
    run(plugin, "job = cleanJob(job)");
    run(plugin,
        "response = ''\nresult = []\nsuccess = False\ntry:\n    result = vn.submit(job)\n"
        "    success = True\nexcept Exception as e:\n    response = str(e)\n");
    // The script catches the exception itself, so run() sees no error; the message kept in
    // response is printed here instead. Stopping at this point also protects the access to
    // result[0] below.
    ASSERT_TRUE(plugin.getVariable("success").toBool())
        << plugin.getVariable("response").toString().toStdString();
    const QVariantList result = plugin.getVariable("result").toList();
    ASSERT_EQ(result.size(), 1);
    const int id = result[0].toMap().value("id").toInt();
    // The lock is held for as long as job points into the farm's state, and released before the
    // jobinfo query at the end.
    auto lock = sim().lock();
    VnJob* job = sim().state().findJob(id);
    ASSERT_NE(job, nullptr);
    EXPECT_STREQ(job->name().value(), "form job");
    EXPECT_EQ(job->retrywork(), 3);
    EXPECT_EQ(job->max_cpus(), -1);
    // Binary order of the chunks 1-2, 3-4, 5-6, 7-8 is 1-2, 7-8, 3-4, 5-6;
    // then reversed.
    std::vector<std::string> agenda;
    for (int i = 0; i < job->agenda().length(); ++i) {
        agenda.push_back(job->agenda().get(i)->name().value());
    }
    EXPECT_EQ(agenda, (std::vector<std::string>{"5-6", "3-4", "7-8", "1-2"}));
    ASSERT_EQ(job->callbacks().length(), 1);
    // The trigger holds the start time less the module's epoch offset: 1767229200 - 946702800
    // gives dummy-time-self-820526400.
    EXPECT_STREQ(job->callbacks().get(0)->triggers().value(),
                 ("dummy-time-self-" + std::to_string(1767229200 - 946702800)).c_str());
    lock.unlock();
    // The quotes inside the command line must survive submission and query; repr() picks single
    // quotes around the text because it contains double ones.
    EXPECT_EQ(repr(plugin, QStringLiteral("vn.jobinfo(id=%1)[0]['package']['cmdline']").arg(id)),
              "'echo \"a b\"'");
}

TEST_F(VnInstallationTest, TheAdministrationPanelsStatementsAreTakenAndUnknownNamesRefused) {
    PythonQtObjectPtr panel = util::createNewVornPythonContext();
    // The order matters, as the last statement for a name decides: the worker service goes from
    // True to False, and the worker's start-up item from False to True.
    for (const char* statement : {"vnUtils.serviceAutostart('supervisor', False)",
                                  "vnUtils.serviceAutostart('worker', True)",
                                  "vnUtils.startupItemAutostart('worker', False)",
                                  "vnUtils.serviceAutostart('worker', False)",
                                  "vnUtils.startupItemAutostart('worker', True)"}) {
        run(panel, statement);
    }
    EXPECT_EQ(
        repr(panel, "vnUtils.autostart()"),
        "{'services': {'supervisor': False, 'worker': False}, 'startup_items': {'worker': True}}");
    // Only a ValueError counts as a refusal. Another exception would leave the script and fail the
    // test in run(), and no exception at all sets refused to False.
    run(panel,
        "try:\n    vnUtils.serviceAutostart('printer', True)\n    refused = False\n"
        "except ValueError:\n    refused = True\n");
    EXPECT_TRUE(panel.getVariable("refused").toBool());
}

}  // namespace
