// The farm's Python module end to end against the simulated farm: what
// jobinfo, hostinfo, modify, submit and getusers hand back, that modify and
// submit really change the farm, and that every failure is a vn.VnError
// (quickly, with the farm's own words), never a crash or a wait.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>
#include <QVariantMap>

#include "VnPythonFarm.h"
#include "model/VnCallback.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"

namespace {

// Tests run Python text that calls the vn module, whose requests are answered by the simulated
// farm behind sim(), and compare what Python got with the farm's state read directly from C++. The
// direct reads hold sim().lock(), and the lock is let go before the next vn call that needs the
// farm. Python variables set by one run() are read by later repr() and value() calls in the same
// test, so the order of the statements matters.
class VnFarmModuleTest : public VnPythonFarmTest {
protected:
    // Copies the ids out in the farm's own order, so tests can use them after the lock is gone and
    // index them to build requests.
    std::vector<int> farmJobIds() {
        auto lock = sim().lock();
        std::vector<int> ids;
        for (int i = 0; i < sim().state().jobs().length(); ++i) {
            ids.push_back(sim().state().jobs().get(i)->id());
        }
        return ids;
    }
    // A missing job gives -12345, which none of the priorities compared in these tests equals, so
    // a lost job shows up as a failed comparison and not as a null pointer read.
    int farmPriority(int id) {
        auto lock = sim().lock();
        const VnJob* job = sim().state().findJob(id);
        return job ? job->priority() : -12345;
    }
    // The text of the vn.VnError that the statement raises ("" when none).
    QString errorOf(const QString& statement) {
        // The statement is put on an indented line inside the try, so it has to fit on one line.
        // Clearing __err first keeps an earlier call's error from being reported again. Other
        // exception types are not caught here and leave __err empty, so a test that expects
        // certain words fails on them.
        run(QStringLiteral(
                "__err = ''\ntry:\n    %1\nexcept vn.VnError as e:\n    __err = str(e)\n")
                .arg(statement));
        return value(QStringLiteral("__err")).toString();
    }
};

TEST_F(VnFarmModuleTest, JobinfoGivesEveryJobOrTheAskedOnesInTheirOrderAsSubscriptableJobs) {
    const std::vector<int> ids = farmJobIds();
    // The request below uses ids[2] and ids[0], and needs them to be different jobs.
    ASSERT_GE(ids.size(), 3u);
    run("everything = vn.jobinfo()\n");
    EXPECT_EQ(repr("len(everything)").toInt(), static_cast<int>(ids.size()));
    EXPECT_EQ(repr("type(everything[0]).__name__"), "'Job'");
    EXPECT_EQ(repr("isinstance(everything[0], dict)"), "True");

    // With ids 1000, 1001 and 1002 this asks for [1002, 999999, 1000, 1002] and expects [1002,
    // 1000]: the order is the caller's, the unknown id is dropped without an error, and the
    // repeated id is answered once, at its first place.
    const QString asked = QStringLiteral("[%1, 999999, %2, %1]").arg(ids[2]).arg(ids[0]);
    run("jobs = vn.jobinfo(id = " + asked + ")\n");
    EXPECT_EQ(repr("[j['id'] for j in jobs]"), QStringLiteral("[%1, %2]").arg(ids[2]).arg(ids[0]));
    {
        // The repr calls in this block read records that Python already has, so no request goes to
        // the farm while the lock is held.
        auto lock = sim().lock();
        const VnJob* farm = sim().state().findJob(ids[2]);
        ASSERT_NE(farm, nullptr);
        EXPECT_EQ(repr("jobs[0]['name']"), literal(QString::fromUtf8(farm->name().value())));
        EXPECT_EQ(repr("jobs[0]['status']"),
                  literal(QString::fromUtf8(farm->status().value().value())));
        EXPECT_EQ(repr("jobs[0]['lastupdate']").toLongLong(), farm->lastupdate().unixvalue());
        EXPECT_EQ(repr("jobs[0]['priority']").toInt(), farm->priority());
    }
    // Dates are Unix seconds, as datetime reads them.
    run("import datetime\njobinfo = vn.jobinfo(id=" + QString::number(ids[0]) +
        ")[0];jobinfo['lastupdate'] = "
        "str(datetime.datetime.fromtimestamp(jobinfo['lastupdate']))\n");
    // The assignment above has replaced the number with text, which shows that a job record can be
    // written to like a dictionary. The text starts with the year, so 20 fits a date from 2000 to
    // 2099.
    EXPECT_TRUE(value("jobinfo").toMap().value("lastupdate").toString().startsWith("20"));
    // What the program reads of a job: a map whose package is a map.
    run("job = vn.jobinfo(id=" + QString::number(ids[0]) + ")\n");
    const QVariantMap first = value("job").toList().value(0).toMap();
    EXPECT_EQ(first.value("id").toInt(), ids[0]);
    // The package has to arrive as a nested map that can be looked into, not as its printed text.
    EXPECT_EQ(first.value("package").type(), QVariant::Map);
    EXPECT_EQ(first.value("prototype").type(), QVariant::String);
    // The agenda was not asked for, so the key itself is absent; an empty list here would look
    // like a job without work items.
    EXPECT_FALSE(first.contains("agenda"));
    // An empty selection asks nothing and finds nothing.
    EXPECT_EQ(repr("vn.jobinfo(id = [])"), "[]");
}

TEST_F(VnFarmModuleTest, AgendaAndSubjobsComeWhenAskedFor) {
    const int id = farmJobIds().at(0);
    int items = 0;
    int instances = 0;
    {
        auto lock = sim().lock();
        VnJob* farm = sim().state().findJob(id);
        ASSERT_NE(farm, nullptr);
        // Asked through the state and not through the job, because a generated job's work items
        // may not have been made yet; this call makes them, so the count is the full one.
        items = sim().state().agenda(*farm).length();
        instances = farm->subjobs().length();
    }
    ASSERT_GT(items, 0);
    ASSERT_GT(instances, 0);
    run(QStringLiteral("job = vn.jobinfo(id = %1, agenda=True)[0]\n").arg(id));
    EXPECT_EQ(repr("len(job.agenda())").toInt(), items);
    EXPECT_EQ(repr("sorted(job.agenda()[0].keys())[:3]"), "['address', 'count', 'data']");
    EXPECT_EQ(repr("job.agenda()[0]['pid']").toInt(), id);
    // A job fetched without its instances raises an error naming the argument to pass. An empty
    // list would be mistaken for a job that has none.
    EXPECT_TRUE(errorOf("job.subjobs()").contains("subjobs=True"))
        << errorOf("job.subjobs()").toStdString();
    run(QStringLiteral("job = vn.jobinfo(id = %1, subjobs=True)[0]\n").arg(id));
    EXPECT_EQ(repr("len(job.subjobs())").toInt(), instances);
    // Instance ids count from 0. The comparison needs a first job with at least two instances.
    EXPECT_EQ(repr("[s['id'] for s in job.subjobs()][:2]"), "[0, 1]");
    EXPECT_TRUE(errorOf("job.agenda()").contains("agenda=True"));
}

TEST_F(VnFarmModuleTest, HostinfoGivesTheNamedWorkersInOrderAndNothingForUnknownNames) {
    run("hosts = vn.hostinfo()\n");
    ASSERT_GE(repr("len(hosts)").toInt(), 2);
    // The first two workers are asked for in swapped order with an unknown name between them, so
    // neither the farm's own order nor a gap for the missing worker would pass.
    run("names = [h['name'] for h in hosts]\n"
        "picked = vn.hostinfo(name = [names[1], 'nosuchworker', names[0]])\n");
    EXPECT_EQ(repr("[h['name'] for h in picked] == [names[1], names[0]]"), "True");
    EXPECT_EQ(repr("type(picked[0]).__name__"), "'Host'");
    EXPECT_EQ(repr("picked[0]['state'] in ('active', 'down', 'panic', 'registering')"), "True");
    EXPECT_EQ(repr("isinstance(picked[0].subjobs(), list)"), "True");
    // The worker menu's empty selection is a list holding one empty name.
    EXPECT_EQ(repr("vn.hostinfo(name = [''])"), "[]");
    // A bare string counts as one name; it is not taken apart into letters.
    EXPECT_EQ(repr("[h['name'] for h in vn.hostinfo(name = names[0])] == names[:1]"), "True");
}

// A caller that names the keys it reads gets those (and the record's own
// key) and the farm sends no more: a big farm's whole records would not fit
// one reply.
TEST_F(VnFarmModuleTest, FieldsAskTheFarmForTheNamedKeysOnly) {
    const std::vector<int> ids = farmJobIds();
    ASSERT_GE(ids.size(), 2u);
    // 'status' is named twice and 'id' not at all: the repeat must not matter, and the id comes
    // along unasked.
    run("jobs = vn.jobinfo(fields = ['status', 'timesubmit', 'status'])\n");
    EXPECT_EQ(repr("len(jobs)").toInt(), static_cast<int>(ids.size()));
    // Tuples keep the key order, and the set folds equal ones together, so a single tuple means
    // that every job has the same keys in the same order.
    EXPECT_EQ(repr("sorted(set(tuple(j.keys()) for j in jobs))"),
              "[('id', 'status', 'timesubmit')]");
    EXPECT_EQ(repr("type(jobs[0]).__name__"), "'Job'");
    {
        auto lock = sim().lock();
        const VnJob* farm = sim().state().findJob(ids[0]);
        ASSERT_NE(farm, nullptr);
        EXPECT_EQ(repr("jobs[0]['id']").toInt(), ids[0]);
        EXPECT_EQ(repr("jobs[0]['status']"),
                  literal(QString::fromUtf8(farm->status().value().value())));
        EXPECT_EQ(repr("jobs[0]['timesubmit']").toLongLong(), farm->timesubmit().unixvalue());
    }
    // One name alone, with a selection; the agenda as asked besides the keys.
    run(QStringLiteral("one = vn.jobinfo(id = [%1], fields = 'priority')[0]\n"
                       "whole = vn.jobinfo(id = [%1])[0]\n")
            .arg(ids[1]));
    // A single text works as a list of one field name, and the id is added here too.
    EXPECT_EQ(repr("list(one.keys())"), "['id', 'priority']");
    EXPECT_EQ(repr("one['priority'] == whole['priority']"), "True");
    run(QStringLiteral("job = vn.jobinfo(id = %1, agenda = True, fields = ['name'])[0]\n")
            .arg(ids[0]));
    EXPECT_EQ(repr("sorted(job.keys())"), "['agenda', 'id', 'name']");
    // Limiting the fields must not shorten the agenda, so its length is compared with that of a
    // request without fields.
    EXPECT_EQ(
        repr("len(job.agenda()) == len(vn.jobinfo(id = job['id'], agenda = True)[0].agenda())"),
        "True");

    run("hosts = vn.hostinfo(fields = ['state'])\nall_hosts = vn.hostinfo()\n");
    // For a worker the record's own key is its name, where a job has its id.
    EXPECT_EQ(repr("sorted(set(tuple(h.keys()) for h in hosts))"), "[('name', 'state')]");
    EXPECT_EQ(repr("[(h['name'], h['state']) for h in hosts] == "
                   "[(h['name'], h['state']) for h in all_hosts]"),
              "True");
    // An empty field list is not an empty selection: the worker still comes back, with its name.
    EXPECT_EQ(repr("[h['name'] for h in vn.hostinfo(name = all_hosts[0]['name'], fields = [])] =="
                   " [all_hosts[0]['name']]"),
              "True");
}

TEST_F(VnFarmModuleTest, ModifyChangesTheFarmsJobAndTellsWhichJobsItReached) {
    const int id = submitOwnJob();
    ASSERT_GT(id, 0);
    EXPECT_EQ(farmPriority(id), 10);
    // The result lists the ids that the change reached, here the one job.
    EXPECT_EQ(repr(QStringLiteral("vn.modify({'priority': 77, 'name': 'renamed'}, %1)").arg(id)),
              QStringLiteral("[%1]").arg(id));
    // Read from the farm's state and not through vn, so a change made just to Python's copy would
    // fail.
    EXPECT_EQ(farmPriority(id), 77);
    EXPECT_EQ(repr(QStringLiteral("vn.jobinfo(id=%1)[0]['name']").arg(id)), "'renamed'");
    // The prioritise menu's two scripts, as the program evaluates them.
    run(QStringLiteral("\npriority = -99\ntry:\n    priority = vn.jobinfo(id=%1)[0]['priority']\n"
                       "except:\n    pass\n")
            .arg(id));
    EXPECT_EQ(value("priority").toInt(), 77);
    const int second = submitOwnJob("second");
    // The ids are texts here, as the script expects them; it turns them into numbers itself before
    // calling modify.
    run(QStringLiteral("jobIds = ['%1', '%2']\n").arg(id).arg(second));
    run("\nfor jobId in jobIds:\n    vn.modify({'priority':5}, int(jobId))\n");
    EXPECT_EQ(farmPriority(id), 5);
    EXPECT_EQ(farmPriority(second), 5);
    // A priority for a job that is gone leaves the sentinel.
    run("\npriority = -99\ntry:\n    priority = vn.jobinfo(id=999999)[0]['priority']\nexcept:\n    "
        "pass\n");
    // jobinfo gives an empty list for the unknown id, so taking [0] raises an IndexError, the bare
    // except swallows it, and the assignment to priority never happens.
    EXPECT_EQ(value("priority").toInt(), -99);
}

TEST_F(VnFarmModuleTest, SubmitCreatesJobsAndReturnsOneRecordWithItsIdPerJob) {
    const size_t before = farmJobIds().size();
    // Priority and cpus are given as texts of digits, which submit must turn into the numbers 9999
    // and 2. The second job has just a name, so the other fields can be left out.
    run("created = vn.submit([\n"
        "    {'name': 'one', 'prototype': 'cmdline', 'priority': '9999', 'cpus': '2',\n"
        "     'package': {'cmdline': 'echo one', 'frames': ['1', '2'], 'opts': {'a': 1}},\n"
        "     'agenda': vn.genframes('1-3'),\n"
        "     'callbacks': [{'triggers': 'dummy-time-self-100', 'language': 'vorn',\n"
        "                    'code': 'unblock-self'}]},\n"
        "    {'name': 'two'}])\n"
        "ids = [j['id'] for j in created]\n");
    const QVariantList ids = value("ids").toList();
    ASSERT_EQ(ids.size(), 2);
    // Counted in the farm, so two returned records without two new jobs would not pass.
    EXPECT_EQ(farmJobIds().size(), before + 2);
    auto lock = sim().lock();
    VnJob* one = sim().state().findJob(ids[0].toInt());
    ASSERT_NE(one, nullptr);
    EXPECT_STREQ(one->name().value(), "one");
    EXPECT_EQ(one->cpus(), 2);
    EXPECT_EQ(one->priority(), 9999);
    EXPECT_STREQ(one->prototype().value(), "cmdline");
    ASSERT_EQ(one->agenda().length(), 3);
    EXPECT_STREQ(one->agenda().get(2)->name().value(), "3");
    ASSERT_EQ(one->callbacks().length(), 1);
    EXPECT_STREQ(one->callbacks().get(0)->code().value(), "unblock-self");
    EXPECT_EQ(one->callbacks().get(0)->language(), VnCallback::kVorn);
    // The farm has to answer the vn.jobinfo call below, so the state lock is let go first.
    lock.unlock();
    // Lists and dictionaries inside the package keep their shape on the way to the farm and back,
    // but the number 1 in opts returns as the text '1'.
    EXPECT_EQ(repr(QStringLiteral("vn.jobinfo(id=%1)[0]['package']").arg(ids[0].toInt())),
              "{'cmdline': 'echo one', 'frames': ['1', '2'], 'opts': {'a': '1'}}");
    EXPECT_EQ(repr("created[1]['name']"), "'two'");
    EXPECT_EQ(repr("vn.submit([])"), "[]");
}

TEST_F(VnFarmModuleTest, GetusersGivesEveryUserWithListsOfPermissionNames) {
    run("users = vn.getusers()\n");
    const QVariantMap users = value("users").toMap();
    ASSERT_TRUE(users.contains("alice")) << repr("sorted(users)").toStdString();
    const QVariantMap alice = users.value("alice").toMap();
    EXPECT_TRUE(alice.value("permissions").toStringList().contains("submit_job"));
    EXPECT_TRUE(alice.value("artists").toStringList().contains("kill"));
    int administrators = 0;
    // Iterating over a QVariantMap gives its values, so user is one user's map of rights and not
    // the user's name.
    for (const QVariant& user : users) {
        const QVariantMap rights = user.toMap();
        administrators += rights.value("permissions").toStringList().contains("admin") ? 1 : 0;
        for (const QString& key : rights.keys()) {
            // Scripts test membership in these lists; a single name sent as plain text would turn
            // that into a substring search.
            EXPECT_EQ(rights.value(key).type(), QVariant::List) << key.toStdString();
        }
    }
    EXPECT_GE(administrators, 1);
    const QStringList bruno = users.value("bruno").toMap().value("permissions").toStringList();
    EXPECT_TRUE(bruno.contains("kill"));
    EXPECT_FALSE(bruno.contains("admin"));
}

TEST_F(VnFarmModuleTest, BadValuesAreRefusedWithTheirFieldBeforeAnythingIsSent) {
    // Compared again at the end: if one of the refused submits had reached the farm and been
    // accepted, the count would have grown.
    const size_t before = farmJobIds().size();
    struct Case {
        const char* statement;
        const char* words;
    };
    // The words are a part of the message, enough to show which check refused the call. 2**40 is a
    // whole number but far above the 32-bit limit of 2147483647, so it gets its own wording.
    // 'agenda' is refused as a field name although it is a key of a job, since it is asked for
    // with agenda=True; 'status' belongs to jobs, while a worker has 'state'.
    const Case cases[] = {
        {"vn.submit({'name': 'x', 'render': {'camera': 'a'}})", "no field 'render'"},
        {"vn.submit({'priority': 'high'})", "field 'priority' takes a whole number"},
        {"vn.submit({'priority': 2**40})", "field 'priority' takes a 32-bit whole number"},
        {"vn.submit({'status': 'sleepy'})", "field 'status' names no status"},
        {"vn.submit({'package': 'text'})", "field 'package' takes a dictionary"},
        {"vn.submit({'agenda': 5})", "field 'agenda' takes a list"},
        {"vn.submit({'agenda': [{'frame': 1}]})", "work item has no field 'frame'"},
        {"vn.submit('job')", "a job is a dictionary"},
        {"vn.modify('priority', 1)", "modify takes a dictionary"},
        {"vn.modify({'priority': 1}, 'first')", "a job id is a whole number"},
        {"vn.jobinfo(id = ['x'])", "a job id is a whole number"},
        {"vn.jobinfo(fields = ['status', 'render'])", "a job has no field 'render' to ask for"},
        {"vn.jobinfo(fields = ['agenda'])", "a job has no field 'agenda' to ask for"},
        {"vn.jobinfo(fields = 5)", "fields is a list of field names, not 5"},
        {"vn.hostinfo(fields = [1])", "a field name is a text, not 1"},
        {"vn.hostinfo(fields = ['status'])", "a worker has no field 'status' to ask for"},
        {"vn.genframes('')", "range '' names no frames"},
        {"vn.genframes('one to ten')", "range 'one to ten' names no frames"},
        {"vn.genchunks(0, '1-10')", "the chunk size must be at least 1"},
        {"vn.genpartitions(-2, '1-10')", "the number of partitions must be at least 1"},
    };
    for (const Case& c : cases) {
        const QString err = errorOf(c.statement);
        EXPECT_TRUE(err.contains(c.words)) << c.statement << " -> " << err.toStdString();
    }
    // A list that contains itself has no bottom, so the conversion has to stop at a depth limit
    // and report it; without one it would recurse until the stack ran out.
    run("l = []\nl.append(l)\n");
    EXPECT_TRUE(errorOf("vn.submit({'package': {'a': l}})").contains("too deeply"));
    EXPECT_EQ(farmJobIds().size(), before);
}

TEST_F(VnFarmModuleTest, AFarmRefusalRaisesWithTheFarmsErrorText) {
    // The values are well formed, so the module's own checks let them pass and the refusal comes
    // from the farm.
    const QString err = errorOf("vn.submit({'name': 'x', 'user': 'someone_else'})");
    EXPECT_TRUE(err.startsWith("submit failed: ")) << err.toStdString();
    // There must be text behind the prefix, or the caller would learn that the submit failed but
    // not why.
    EXPECT_GT(err.size(), QString("submit failed: ").size());
    EXPECT_FALSE(err.contains("unable to contact")) << err.toStdString();
    // The product's submit text reports that text.
    run("job = {'name': 'x', 'user': 'someone_else'}\n"
        "response = ''\nresult = []\nsuccess = False\ntry:\n    result = vn.submit(job)\n"
        "    success = True\nexcept Exception as e:\n    response = str(e)\n");
    EXPECT_FALSE(value("success").toBool());
    // The script catches plain Exception, so this also shows that VnError derives from it and that
    // str() gives the same text either way.
    EXPECT_EQ(value("response").toString(), err);
}

TEST_F(VnFarmModuleTest, AGoneSupervisorFailsEveryCallAtOnceWithAClearError) {
    // Set while the farm is still up, so it already holds for the first call after the stop.
    run("vn.settimeout(300)\n");
    sim().stop();
    QElapsedTimer timer;
    timer.start();
    for (const char* call :
         {"vn.jobinfo()", "vn.jobinfo(id = [1, 2], agenda=True)", "vn.hostinfo(name = ['a'])",
          "vn.modify({'priority': 1}, 1)", "vn.submit({'name': 'x'})", "vn.getusers()"}) {
        const QString err = errorOf(call);
        EXPECT_TRUE(err.contains("failed: ")) << call << " -> " << err.toStdString();
        // Cut short so that both 'unable to contact' and 'unable to connect' match.
        EXPECT_TRUE(err.contains("unable to con")) << err.toStdString();
    }
    // The limit, in milliseconds, is for the six calls together, so waits that add up fail here
    // even if no single one is long.
    EXPECT_LT(timer.elapsed(), 5000);
    // An error earlier does not stick to a call that needs no farm.
    EXPECT_EQ(repr("vn.jobinfo(id = [])"), "[]");
    EXPECT_EQ(repr("len(vn.genframes('1-4'))"), "4");
}

TEST_F(VnFarmModuleTest, PythonThreadsAskTheFarmAtOnceAndEachKeepsItsOwnAnswersAndErrors) {
    // Each call lets go of the interpreter while it talks to the farm, so
    // several Python threads are in the client library at once. The threads
    // whose calls the farm refuses keep the farm's own error text (no other
    // thread's call clears it); the others' answers are whole. Every thread
    // is joined with a time limit.
    const std::vector<int> ids = farmJobIds();
    ASSERT_GE(ids.size(), 2u);
    // Threads 1, 3 and 5 submit jobs that the farm refuses, while 0, 2 and 4 ask for jobs and
    // workers, so failing and succeeding calls overlap. A thread stores its answers after its last
    // round, so one that dies or hangs leaves its number out. The space in 'n % 2' matters:
    // written as %2 it would be replaced by an id.
    run(QStringLiteral(
            "import threading\n"
            "answers = {}\n"
            "def ask(n):\n"
            "    got = []\n"
            "    for i in range(5):\n"
            "        if n % 2:\n"
            "            try:\n"
            "                vn.submit({'name': 'x', 'user': 'someone_else'})\n"
            "                got.append('no error')\n"
            "            except vn.VnError as e:\n"
            "                got.append(str(e).startswith('submit failed: ') and\n"
            "                           'unable to contact' not in str(e))\n"
            "        else:\n"
            "            got.append([j['id'] for j in vn.jobinfo(id=[%1, %2])] == [%1, %2])\n"
            "            got.append(len(vn.hostinfo()) > 0)\n"
            "    answers[n] = got\n"
            "threads = [threading.Thread(target=ask, args=(n,)) for n in range(6)]\n"
            "for t in threads:\n"
            "    t.start()\n"
            "for t in threads:\n"
            "    t.join(60)\n"
            "alive = sum(t.is_alive() for t in threads)\n")
            .arg(ids[0])
            .arg(ids[1]));
    // join(60) returns after its limit even when the thread is still running, so a hung thread is
    // found by this count.
    EXPECT_EQ(repr("alive"), "0");
    EXPECT_EQ(repr("sorted(answers)"), "[0, 1, 2, 3, 4, 5]");
    // Compared with 'is True' because the marker 'no error' is a non-empty text and would count as
    // true.
    EXPECT_EQ(repr("all(all(a is True for a in got) for got in answers.values())"), "True")
        << repr("answers").toStdString();
}

TEST_F(VnFarmModuleTest, AReplyThatArrivedButFailedSaysWhyNotThatNobodyAnswered) {
    // The farm answers, but with a failure, a refusal or a redirect to
    // nowhere: the error names what came back.
    const struct {
        FarmSim::Mode mode;
        const char* says;
    } cases[] = {
        {FarmSim::kFail, "the peer answered that the request failed"},
        {FarmSim::kRefuse, "connection rejected - too many connections"},
        {FarmSim::kRedirect, "list object returned invalid. - 63"},
    };
    for (const auto& c : cases) {
        // The next round sets its own mode without a reset in between; normal replies come back
        // after the loop.
        sim().forceReply(c.mode, -1, FarmSimPeer::kSupervisor, VnString("127.0.0.1"));
        const QString err = errorOf("vn.hostinfo()");
        EXPECT_TRUE(err.startsWith("hostinfo failed: ")) << err.toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        // A reply did arrive, so wording that blames the connection would send the user looking in
        // the wrong place.
        EXPECT_FALSE(err.contains("unable to contact")) << err.toStdString();
    }
    sim().normalReplies();
}

}  // namespace
