// The farm records as Python sees them (PythonQt.zav): every method of the
// seven record classes, run as a small Python suite over records the test
// makes and over records converted from a simulated farm's own.
#include <gtest/gtest.h>

#include "FarmSimFixture.h"
#include "PluginTestSupport.h"
#include "farm/FarmRecordConversion.h"
#include "plugin/integration/RecordPythonClasses.h"

namespace {

/// Runs a suite whose checks append their failures to `_failures`; the
/// failures become the test's.
void runSuite(const QString& code) {
    // The helper code and the suite are joined into one script, so `_failures` starts empty on
    // each call and earlier suites leave nothing behind in it. `check` only records a mismatch and
    // returns, so the checks after it still run. It compares by Python equality, under which 1
    // equals True; where the type itself matters, a suite tests it with `isinstance`.
    plugintest::runPython(
        QStringLiteral("_failures = []\n"
                       "def check(what, got, expected):\n"
                       "    if got != expected:\n"
                       "        _failures.append('%s: %r != %r' % (what, got, expected))\n") +
        code);
    // The Python list comes back as a variant and is read as texts, one for each mismatch: an
    // `id()` that gave 0 for 4711 would arrive as "id: 0 != 4711".
    const QStringList failures =
        plugintest::mainContext().getVariable(QStringLiteral("_failures")).toStringList();
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

// Makes the record classes known to Python before each test, on top of the base fixture's own
// setup.
class RecordDecoratorsTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        // The base setup runs first, then the registration. The registration is called again for
        // each test, so it has to bear being repeated within one process.
        plugintest::PluginTest::SetUp();
        plugin::integration::registerRecordPythonClasses();
    }
};

// Builds the job that the tests below read back. Fields that are easy to mix up hold different
// values (cpus 4 and maxCpus 8, submitted at 10:00 and updated at 10:05), so a method that
// returned its neighbour's field would fail its check. The expected values in the job suite are
// written out by hand, so a change here needs the same change there.
type::VornJob sampleJob() {
    type::VornJob job;
    job.id = 4711;
    // A name outside ASCII, to show that text reaches Python undamaged. The suite spells the same
    // letter as a Python escape, hence the doubled backslash there.
    job.name = QString::fromUtf8("sh010 \u00e9clairage");
    job.user = "ana";
    job.reason = "waiting";
    job.range = "1-10";
    job.prototype = "cmdrange";
    job.cluster = "/lighting";
    job.status = "running";
    job.client = "c";
    job.show = "s";
    job.sequence = "q";
    job.shot = "sh010";
    job.department = "light";
    job.custom1 = "1";
    job.custom2 = "2";
    job.custom3 = "3";
    job.custom4 = "4";
    job.custom5 = "5";
    job.requirements = "host.os=linux";
    job.restrictions = "r";
    job.hosts = QStringList{"r01", "r02"};
    job.groups = QStringList{"gpu"};
    job.omitHosts = QStringList{"bad"};
    job.omitGroups = QStringList{"old"};
    // Written with the processors first, while the suite expects
    // 'host.memory=2000,host.processors=1': Python gets one text, ordered by key and not as listed
    // here.
    job.reservations = {{"host.processors", "1"}, {"host.memory", "2000"}};
    job.pgrp = 12;
    job.priority = 30;
    job.cpus = 4;
    job.maxCpus = 8;
    job.todo = 10;
    job.timeSubmit = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    job.lastUpdate = QDateTime(QDate(2026, 12, 1), QTime(10, 5), Qt::UTC);
    // The start, completion and eta fields can hold either a text or a date. These two carry a
    // text that must come back as it is, while eta carries a real date whose hour the suite reads.
    job.timeStart = QStringLiteral("--");
    job.timeComplete = QStringLiteral("--");
    job.eta = QVariant::fromValue(QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC));
    job.todoTally.done = 3;
    job.todoTally.total = 10;
    job.cpusTally.running = 2;
    // Only the first frame is complete and done, so the suite expects the done flags True, False,
    // False, which also pins the order of the agenda.
    for (int i = 1; i <= 3; ++i) {
        type::VornWork w;
        w.id = i;
        w.name = QStringLiteral("frame%1").arg(i);
        w.status = i == 1 ? "complete" : "pending";
        w.done = i == 1;
        w.subId = 7;
        job.agenda.append(w);
    }
    // Its id is the 7 that each frame above gives as its subId.
    type::VornSubJob sub;
    sub.id = 7;
    sub.host = "r01";
    sub.seq = 2;
    sub.jobSlots = 1;
    sub.done = true;
    job.subJobs.append(sub);
    // The count and the ready text are left unset on purpose of the suite's check, which expects
    // their defaults, 0 and ''.
    type::VornCallback cb;
    cb.id = 1;
    cb.triggers = "done-job";
    cb.code = "print(1)";
    cb.languageString = "python";
    job.callbacks.append(cb);
    // Two packages share the name "cmdline". Python gets the packages as a dictionary keyed by
    // name, so only one of them can remain; the differing values "old" and "render -f" tell which.
    // The nested package sits in the second one alone, so finding it also shows that the second
    // was kept.
    type::VornPackage first;
    first.name = "cmdline";
    first.value = "old";
    type::VornPackage nested;
    nested.name = "inner";
    nested.value = "v";
    nested.objectType = 3;
    type::VornPackage second;
    second.name = "cmdline";
    second.value = "render -f";
    second.packages.append(nested);
    type::VornPackage other;
    other.name = "dir";
    other.value = "/tmp/x";
    // The order matters: the later "cmdline" must win. With the two swapped, the suite would read
    // 'old' and find no nested package.
    job.packages = {first, other, second};
    return job;
}

TEST_F(RecordDecoratorsTest, EveryJobMethodReadsItsField) {
    plugintest::mainContext().addVariable("job", QVariant::fromValue(sampleJob()));
    // Values that compare directly go through the table, where each method is looked up by name
    // and called. Dates, tallies and nested records are checked by their parts: the update at
    // 10:05 gives minute 5, the eta at 12:00 gives hour 12.
    runSuite(QStringLiteral(
        "import datetime\n"
        "for name, expected in [\n"
        "    ('id', 4711), ('name', 'sh010 \\u00e9clairage'), ('user', 'ana'), ('reason', "
        "'waiting'),\n"
        "    ('range', '1-10'), ('prototype', 'cmdrange'), ('cluster', '/lighting'),\n"
        "    ('status', 'running'), ('client', 'c'), ('show', 's'), ('sequence', 'q'),\n"
        "    ('shot', 'sh010'), ('department', 'light'), ('custom1', '1'), ('custom2', '2'),\n"
        "    ('custom3', '3'), ('custom4', '4'), ('custom5', '5'),\n"
        "    ('requirements', 'host.os=linux'), ('restrictions', 'r'),\n"
        "    ('hosts', ['r01', 'r02']), ('groups', ['gpu']), ('omitHosts', ['bad']),\n"
        "    ('omitGroups', ['old']), ('reservations', 'host.memory=2000,host.processors=1'),\n"
        "    ('pgrp', 12), ('priority', 30), ('cpus', 4), ('maxCpus', 8), ('todo', 10),\n"
        "    ('timeStart', '--'), ('timeComplete', '--')]:\n"
        "    check(name, getattr(job, name)(), expected)\n"
        "check('timeSubmit', job.timeSubmit().date().year(), 2026)\n"
        "check('lastUpdate', job.lastUpdate().time().minute(), 5)\n"
        "check('eta', job.eta().time().hour(), 12)\n"
        "check('todoTally', (job.todoTally().done(), job.todoTally().total()), (3, 10))\n"
        "check('cpusTally', job.cpusTally().running(), 2)\n"
        "agenda = job.agenda()\n"
        "check('agenda', [w.name() for w in agenda], ['frame1', 'frame2', 'frame3'])\n"
        "check('agenda ids', [w.id() for w in agenda], [1, 2, 3])\n"
        "check('work done', [w.done() for w in agenda], [True, False, False])\n"
        "check('work subId', agenda[0].subId(), 7)\n"
        "check('subJobs', [(s.id(), s.host(), s.seq(), s.jobSlots(), s.done()) for s in "
        "job.subJobs()],\n"
        "      [(7, 'r01', 2, 1, True)])\n"
        "cb = job.callbacks()[0]\n"
        "check('callback', (cb.id(), cb.triggers(), cb.code(), cb.languageString(), cb.count(), "
        "cb.ready()),\n"
        "      (1, 'done-job', 'print(1)', 'python', 0, ''))\n"
        "packages = job.packages()\n"
        "check('package keys', sorted(packages.keys()), ['cmdline', 'dir'])\n"
        "check('later entry wins', packages['cmdline'].value(), 'render -f')\n"
        "inner = packages['cmdline'].packages()\n"
        "check('nested', [(p.name(), p.value(), p.objectType()) for p in inner], [('inner', 'v', "
        "3)])\n"));
}

TEST_F(RecordDecoratorsTest, CopiesStayAsTheyWereWhenTheRecordChanges) {
    type::VornJob job = sampleJob();
    plugintest::mainContext().addVariable("job", QVariant::fromValue(job));
    // `kept` is a global of the main context, so it outlives this call and is still there for the
    // suite below.
    plugintest::runPython("kept = job.agenda()[1]\n");
    // Changes the C++ record only. The variable in Python was made from a copy, so it shows the
    // new name only once it is set again on the next line. Index 1 is the second frame, 'frame2'
    // before the change.
    job.agenda[1].name = "renamed";
    plugintest::mainContext().addVariable("job", QVariant::fromValue(job));
    runSuite(
        "check('kept', kept.name(), 'frame2')\n"
        "check('new', job.agenda()[1].name(), 'renamed')\n");
}

TEST_F(RecordDecoratorsTest, ConstructorsGiveDefaultRecords) {
    // Unset fields differ by kind: texts give '', lists and dictionaries come back empty, and the
    // fields that may hold text or a date give None. For the submit time either None or a value
    // that counts as false is accepted. A package is checked by its objectType, the other three
    // classes in that loop by their id.
    runSuite(QStringLiteral(
        "import PythonQt\n"
        "zav = PythonQt.zav\n"
        "job = zav.VornJob()\n"
        "check('id', job.id(), 0)\n"
        "check('name', job.name(), '')\n"
        "check('agenda', job.agenda(), [])\n"
        "check('packages', job.packages(), {})\n"
        "check('reservations', job.reservations(), '')\n"
        "check('timeStart', job.timeStart(), None)\n"
        "check('eta', job.eta(), None)\n"
        "check('timeSubmit', job.timeSubmit() in (None,) or not job.timeSubmit(), True)\n"
        "t = zav.VornStatusTally()\n"
        "for n in ['assigned', 'active', 'done', 'complete', 'failed', 'killed', 'blocked',\n"
        "          'waiting', 'suspended', 'pending', 'running', 'warning', 'badlogin',\n"
        "          'unknown', 'total']:\n"
        "    check('tally ' + n, getattr(t, n)(), 0)\n"
        "w = zav.VornWorker()\n"
        "check('worker groups', w.groups(), '')\n"
        "check('worker resources', w.resources(), {})\n"
        "for cls in ['VornSubJob', 'VornWork', 'VornCallback', 'VornPackage']:\n"
        "    r = getattr(zav, cls)()\n"
        "    check(cls + ' id', r.objectType() if cls == 'VornPackage' else r.id(), 0)\n"));
}

TEST_F(RecordDecoratorsTest, RecordsOfASimulatedFarmReachPython) {
    FarmSimRunner farm;
    ASSERT_TRUE(farm.started());
    std::shared_ptr<type::VornJob> job;
    std::shared_ptr<type::VornWorker> worker;
    {
        // The lock is held while the farm's live state is read and converted, and the block's end
        // releases it before any Python runs. `jobs` refers into that state, so it must not be
        // used past the block; the converted records are held by their own pointers.
        auto lock = farm.sim().lock();
        const VnJobList& jobs = farm.sim().state().jobs();
        ASSERT_GT(jobs.length(), 0);
        job = util::vornJobFromVnJob(jobs.get(0));
        ASSERT_GT(farm.sim().state().hosts().length(), 0);
        worker = util::vornWorkerFromVnWorker(farm.sim().state().hosts().get(0));
    }
    // Both conversions return pointers that are dereferenced below, so an empty one has to end the
    // test here.
    ASSERT_TRUE(job);
    ASSERT_TRUE(worker);
    plugintest::mainContext().addVariable("job", QVariant::fromValue(*job));
    plugintest::mainContext().addVariable("worker", QVariant::fromValue(*worker));
    // The simulated farm decides these values, so they are handed to Python as variables instead
    // of being written into the suite. Each check then compares what a method returns with the C++
    // field it should read.
    plugintest::mainContext().addVariable("workerName", worker->name);
    plugintest::mainContext().addVariable("workerCores", worker->cores);
    plugintest::mainContext().addVariable("expectedId", job->id);
    plugintest::mainContext().addVariable("expectedName", job->name);
    plugintest::mainContext().addVariable("expectedFrames", job->agenda.size());
    runSuite(
        "check('id', job.id(), expectedId)\n"
        "check('name', job.name(), expectedName)\n"
        "check('frames', len(job.agenda()), expectedFrames)\n"
        "check('frame names are texts', all(isinstance(w.name(), str) for w in job.agenda()), "
        "True)\n"
        "check('status', isinstance(job.status(), str) and job.status() != '', True)\n"
        "check('tally total', job.todoTally().total() >= 0, True)\n"
        "check('worker', (worker.name(), worker.cores()), (workerName, workerCores))\n"
        "check('worker groups is a text', isinstance(worker.groups(), str), True)\n");
}

// The worker's counterpart of the job test, with the record built in place since no other test
// uses it.
TEST_F(RecordDecoratorsTest, EveryWorkerMethodReadsItsField) {
    type::VornWorker w;
    w.name = "r01";
    w.state = "idle";
    w.os = "linux";
    w.slot = "0/8";
    w.runningJobs = "";
    w.description = "render node";
    w.cluster = "/";
    // A worker's groups are one text with commas, whereas a job's groups are a list of texts.
    w.groups = "gpu,fast";
    w.restrictions = "none";
    w.locks = "";
    w.reason = "ok";
    w.statistics = "s";
    w.address = "127.0.0.1";
    w.macAddress = "00:11:22:33:44:55";
    w.flags = "f";
    w.version = "7.5-0";
    w.patchVersion = "p1";
    // The point version is a text, while the major and minor versions below are numbers; the suite
    // expects '0', 7 and 5 accordingly.
    w.pointVersion = "0";
    w.majorVersion = 7;
    w.minorVersion = 5;
    w.processors = 8;
    w.cores = 16;
    w.memory = 32768;
    w.jobTypes = QStringList{"cmdline", "maya"};
    // These reach Python as dictionaries, so the order of entries plays no part in the comparison,
    // unlike a job's reservations. The values stay texts: '32768', not the number that `memory`
    // gives.
    w.resources = {{"memory", "32768"}, {"gpu", "1"}};
    w.properties = {{"host.os", "linux"}};
    w.lastContact = QDateTime(QDate(2026, 12, 2), QTime(8, 0), Qt::UTC);
    w.lastUpdate = QDateTime(QDate(2026, 12, 2), QTime(8, 1), Qt::UTC);
    type::VornSubJob sub;
    sub.id = 3;
    sub.host = "r01";
    w.subJobs.append(sub);
    // The variant takes a copy, so every field must be set before this line; a later change to `w`
    // would not reach Python.
    plugintest::mainContext().addVariable("w", QVariant::fromValue(w));
    runSuite(
        "for name, expected in [\n"
        "    ('name', 'r01'), ('state', 'idle'), ('os', 'linux'), ('slot', '0/8'),\n"
        "    ('runningJobs', ''), ('description', 'render node'), ('cluster', '/'),\n"
        "    ('groups', 'gpu,fast'), ('restrictions', 'none'), ('locks', ''), ('reason', 'ok'),\n"
        "    ('statistics', 's'), ('address', '127.0.0.1'), ('macAddress', '00:11:22:33:44:55'),\n"
        "    ('flags', 'f'), ('version', '7.5-0'), ('patchVersion', 'p1'), ('pointVersion', '0'),\n"
        "    ('majorVersion', 7), ('minorVersion', 5), ('processors', 8), ('cores', 16),\n"
        "    ('memory', 32768), ('jobTypes', ['cmdline', 'maya']),\n"
        "    ('resources', {'gpu': '1', 'memory': '32768'}), ('properties', {'host.os': "
        "'linux'})]:\n"
        "    check(name, getattr(w, name)(), expected)\n"
        "check('lastContact', w.lastContact().time().hour(), 8)\n"
        "check('lastUpdate', w.lastUpdate().time().minute(), 1)\n"
        "check('subJobs', [(s.id(), s.host()) for s in w.subJobs()], [(3, 'r01')])\n");
}

}  // namespace
