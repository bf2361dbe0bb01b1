/*
 * Runs shell commands and flight checks as real child processes, each test with its own temporary
 * folder and job environment. Commands leave marker files in the folder, captured streams hold the
 * messages, and the last exit code is read back from the job environment as VN_SYSTEM_EXIT_CODE.
 * The later tests lay out worker check directories on disk, list them by check type, and run them
 * together with the commands the job itself carries.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "RunningTestSupport.h"
#include "api/VnApiFlight.h"
#include "config/VnConfig.h"
#include "core/VnStringList.h"
#include "model/VnJob.h"

using runtest::Folder;
using runtest::JobEnvironment;
using runtest::Streams;
using testing::HasSubstr;
using testing::Not;

namespace {

// A null entry becomes the text "<null>", so a hole in the list shows up as a failed comparison
// instead of a crash.
std::vector<std::string> items(const VnStringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.length(); ++i) {
        out.push_back(list.get(i) ? list.get(i)->str() : "<null>");
    }
    return out;
}

// The path is given as one string; several directories are separated by commas, and an empty
// string configures none.
VnConfig workerWith(const std::string& checkPath) {
    VnConfig worker;
    worker.option(VnString("worker_flight_check_path"), VnString(checkPath));
    return worker;
}

class FlightTest : public testing::Test {
protected:
    // Must stay declared before env: members are initialised in declaration order, and env is
    // built from dir.path().
    Folder dir;
    JobEnvironment env{dir.path(), {{"VN_TEST_MARK", "from-the-job"}}};
};

}  // namespace

TEST_F(FlightTest, LauncherResultsAndTheirLines) {
    struct Case {
        std::string command;
        int result;
        std::string out;  // expected on standard output
        std::string err;  // expected on standard error
    };
    // The expected output is searched for as a substring, while the error text must match exactly,
    // so an empty err means that nothing at all may be printed there. In the last case $$ is the
    // shell's own process id, so the shell kills itself and no exit status exists, which gives -1.
    const std::vector<Case> cases = {
        {"true", 0, "INFO: Using shell: /bin/sh\nCOMMAND: true\nINFO: execution successful.\n", ""},
        {"exit 3", 3, "INFO: Using shell: /bin/sh\nCOMMAND: exit 3\n",
         "ERROR: non-zero child exit status: 3\n"},
        {"kill -9 $$", -1, "COMMAND: kill -9 $$\n", "ERROR: child terminated by a signal(9)\n"},
    };
    for (const Case& c : cases) {
        Streams streams;
        const int result = vnsystem(VnString(c.command));
        EXPECT_EQ(result, c.result) << c.command;
        EXPECT_THAT(streams.out(), HasSubstr(c.out)) << c.command;
        EXPECT_EQ(streams.err(), c.err) << c.command;
        // The job environment holds the same number that was returned, as text, including "-1" for
        // the child that was killed.
        EXPECT_EQ(env.value("VN_SYSTEM_EXIT_CODE"), std::to_string(c.result)) << c.command;
    }
}

TEST_F(FlightTest, StoppedChildIsReportedAndNotLeftBehind) {
    Streams streams;
    const std::string pidfile = dir.file("pid");
    // The shell records its process id before it stops itself, because the test has no other way
    // to learn which child to look for. A wait that noticed only ended children would hang here.
    EXPECT_EQ(vnsystem(VnString("echo $$ > '" + pidfile + "'; kill -STOP $$")), -1);
    EXPECT_EQ(streams.err(), "ERROR: process stopped by signal(19)\n");
    const pid_t child = static_cast<pid_t>(std::stol(dir.read("pid")));
    ASSERT_GT(child, 0);
    // Signal 0 delivers nothing and only tests whether the process exists. ESRCH means it was both
    // ended and reaped, since an unreaped child would still be found.
    EXPECT_EQ(::kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(FlightTest, ShellThatCannotStartEndsTheChildWithStatusOne) {
    Streams streams;
    // With two arguments the first is the shell. Two error lines are expected: the reason the
    // shell could not be started, then the ordinary report about a child that ended with status 1.
    EXPECT_EQ(vnsystem(VnString(dir.file("no-such-shell")), VnString("true")), 1);
    EXPECT_EQ(streams.err(),
              "ERROR: problem encountered - No such file or directory\n"
              "ERROR: non-zero child exit status: 1\n");
    EXPECT_EQ(env.value("VN_SYSTEM_EXIT_CODE"), "1");
}

TEST_F(FlightTest, LoginFlagNamesTheShellWithADash) {
    {
        Streams streams;
        // The middle argument asks for a login shell, which by Unix convention is started with a
        // dash in front of its name. The command stores $0 in a file, so the name is checked as
        // the shell itself saw it.
        EXPECT_EQ(vnsystem(VnString("/bin/bash"), 1, VnString("echo \"$0\" > " + dir.file("name"))),
                  0);
        EXPECT_THAT(streams.out(), HasSubstr("INFO: Using shell: /bin/bash\n"));
    }
    EXPECT_EQ(dir.read("name"), "-bash\n");
    {
        Streams streams;
        EXPECT_EQ(vnsystem(VnString("/bin/bash"), 0, VnString("echo \"$0\" > " + dir.file("name"))),
                  0);
    }
    EXPECT_EQ(dir.read("name"), "bash\n");
    // The Windows variant gives -1 here even for a command that would succeed.
    EXPECT_EQ(_vnsystem_win32(VnString("/bin/sh"), 0, VnString("true")), -1);
}

TEST_F(FlightTest, CommandsSeeTheJobEnvironmentNotTheProcessOne) {
    // If the mark were already in the process environment, the shell could simply inherit it and
    // the check below would prove nothing.
    ASSERT_EQ(std::getenv("VN_TEST_MARK"), nullptr);
    {
        Streams streams;
        EXPECT_EQ(vnsystem(VnString("echo \"$VN_TEST_MARK\" > '" + dir.file("mark") + "'")), 0);
    }
    EXPECT_EQ(dir.read("mark"), "from-the-job\n");
    // The exit code went into the job environment, never the process's.
    EXPECT_EQ(std::getenv("VN_SYSTEM_EXIT_CODE"), nullptr);
    EXPECT_EQ(env.value("VN_SYSTEM_EXIT_CODE"), "0");
}

TEST_F(FlightTest, FirstFailingJobCommandStopsTheRun) {
    VnJob job;
    // The commands are split at commas and numbered from 0. The third would create a file, so its
    // absence shows that the run really ended after "false" and did not merely stop printing.
    job.agenda_preflights(VnString("true, false, touch '" + dir.file("third") + "'"));
    Streams streams;
    EXPECT_EQ(_vn_run_flight_checks(job, VN_AGENDA_PREFLIGHT, VnConfig()), 1);
    EXPECT_THAT(streams.out(), HasSubstr("INFO: running flightcheck [0:true]\n"));
    EXPECT_THAT(streams.out(), HasSubstr("INFO: running flightcheck [1:false]\n"));
    EXPECT_THAT(streams.out(), Not(HasSubstr("[2:")));
    EXPECT_THAT(streams.err(),
                HasSubstr("ERROR: flight-check command[false] returned non-zero exit code[1]. "
                          "Stopping processing of any additional flight-checks and returning.\n"));
    EXPECT_FALSE(dir.exists("third"));
}

TEST_F(FlightTest, EachTypeRunsItsOwnJobField) {
    VnJob job;
    job.preflights(VnString("exit 10"));
    job.postflights(VnString("exit 11"));
    job.agenda_preflights(VnString("exit 12"));
    job.agenda_postflights(VnString("exit 13"));
    // Each pair is a type and the status expected from it. Every field exits with a different
    // number, so the result tells which one ran; type 7 matches no field and gives 0.
    const std::vector<std::pair<int, int>> cases = {{0, 10}, {1, 11}, {2, 12}, {3, 13}, {7, 0}};
    for (const auto& c : cases) {
        Streams streams;
        EXPECT_EQ(_vn_run_flight_checks(job, static_cast<VnFlightCheckType>(c.first), VnConfig()),
                  c.second)
            << "type " << c.first;
    }
}

TEST_F(FlightTest, NothingToRunStartsNoProcess) {
    Streams streams;
    EXPECT_EQ(_vn_run_flight_checks(VnJob(), VN_INSTANCE_PREFLIGHT, workerWith("")), 0);
    EXPECT_EQ(streams.out(), "");
    EXPECT_EQ(streams.err(), "");
    // Even a successful command records "0", so an empty value confirms that no command was run.
    EXPECT_FALSE(env.value("VN_SYSTEM_EXIT_CODE").size() > 0);
}

TEST_F(FlightTest, EveryWorkerCheckEntryButTheDirectoriesOwnAndABareTxtIsTaken) {
    const std::string script = "#!/bin/sh\nexit 0\n";
    // The directory holds seven entries, and only .txt and .TXT are to be left out. Permissions
    // and file type play no part in the listing: plain.sh without an execute bit and the directory
    // sub.d are both taken.
    dir.write("w1/agenda/pre/a.sh", script, 0700);
    dir.write("w1/agenda/pre/.txt", script, 0700);
    dir.write("w1/agenda/pre/.TXT", script, 0700);
    dir.write("w1/agenda/pre/notes.TXT", script, 0700);
    dir.write("w1/agenda/pre/README.txt", "how the checks work\n", 0600);
    dir.write("w1/agenda/pre/plain.sh", script, 0600);
    dir.mkdirs("w1/agenda/pre/sub.d");
    dir.write("w2/agenda/pre/z.sh", script, 0700);
    dir.write("w1/agenda/post/post.sh", script, 0700);
    dir.write("w1/top.sh", script, 0700);
    // The missing directory stands between two good ones, so it has to be skipped without ending
    // the search.
    const VnConfig worker =
        workerWith(dir.file("w1") + ", " + dir.file("missing") + ", " + dir.file("w2"));

    // Directory by directory in the configured order; within one, the
    // order the directory gives.
    std::vector<std::string> pre = items(_vn_get_worker_flight_checks(VN_AGENDA_PREFLIGHT, worker));
    // Five entries from w1 and one from w2. The size is asserted first because back() and
    // pop_back() need a non-empty list.
    ASSERT_EQ(pre.size(), 6u);
    EXPECT_EQ(pre.back(), dir.file("w2/agenda/pre/z.sh"));
    pre.pop_back();
    // Sorting removes the dependence on directory order. Capitals sort before small letters, which
    // puts README.txt ahead of a.sh.
    std::sort(pre.begin(), pre.end());
    EXPECT_EQ(pre, (std::vector<std::string>{
                       dir.file("w1/agenda/pre/README.txt"), dir.file("w1/agenda/pre/a.sh"),
                       dir.file("w1/agenda/pre/notes.TXT"), dir.file("w1/agenda/pre/plain.sh"),
                       dir.file("w1/agenda/pre/sub.d")}));
    EXPECT_EQ(items(_vn_get_worker_flight_checks(VN_AGENDA_POSTFLIGHT, worker)),
              (std::vector<std::string>{dir.file("w1/agenda/post/post.sh")}));
    EXPECT_TRUE(items(_vn_get_worker_flight_checks(VN_INSTANCE_PREFLIGHT, worker)).empty());
    // Any other type lists the configured directories themselves.
    std::vector<std::string> top =
        items(_vn_get_worker_flight_checks(static_cast<VnFlightCheckType>(9), worker));
    // Only membership is checked, because w1 also contains the agenda directory.
    EXPECT_NE(std::find(top.begin(), top.end(), dir.file("w1/top.sh")), top.end());
    EXPECT_TRUE(items(_vn_get_worker_flight_checks(VN_AGENDA_PREFLIGHT, VnConfig())).empty());
}

TEST_F(FlightTest, AWorkerCheckThatCannotRunFailsTheRunVisibly) {
    // Listed like any other entry but without an execute bit, so the run has to fail on it instead
    // of passing over it.
    dir.write("w/instance/pre/notes.txt", "not a program\n", 0600);
    Streams streams;
    EXPECT_NE(_vn_run_flight_checks(VnJob(), VN_INSTANCE_PREFLIGHT, workerWith(dir.file("w"))), 0);
    EXPECT_NE(streams.err().find("ERROR: flight-check command[" +
                                 dir.file("w/instance/pre/notes.txt") + "] returned non-zero"),
              std::string::npos)
        << streams.err();
}

TEST_F(FlightTest, WorkerChecksRunAfterTheJobsAsFilesNeverAsShellText) {
    // A name full of shell syntax is only ever a file name: read as shell
    // text it would end the check with status 7.
    const std::string odd = "odd $(echo pwned); exit 7";
    dir.write("w/instance/pre/" + odd, "echo odd >> '" + dir.file("ran") + "'\n", 0700);
    const VnConfig worker = workerWith(dir.file("w"));
    VnJob job;
    // Both commands append to the same file, so the order of its lines is the order of the runs.
    // The job's command takes index 0, which leaves 1 for the worker's check.
    job.preflights(VnString("echo job >> '" + dir.file("ran") + "'"));
    Streams streams;
    EXPECT_EQ(_vn_run_flight_checks(job, VN_INSTANCE_PREFLIGHT, worker), 0);
    EXPECT_THAT(
        streams.out(),
        HasSubstr("INFO: running flightcheck [1:" + dir.file("w/instance/pre/" + odd) + "]\n"));
    // A script without "#!" still runs, handed to /bin/sh as a file.
    EXPECT_EQ(dir.read("ran"), "job\nodd\n");
}

TEST_F(FlightTest, FailingWorkerCheckGivesItsStatus) {
    dir.write("w/agenda/post/fail", "#!/bin/sh\nexit 4\n", 0700);
    VnJob job;
    Streams streams;
    EXPECT_EQ(_vn_run_flight_checks(job, VN_AGENDA_POSTFLIGHT, workerWith(dir.file("w"))), 4);
    EXPECT_THAT(streams.err(),
                HasSubstr("ERROR: flight-check command[" + dir.file("w/agenda/post/fail") +
                          "] returned non-zero exit code[4]. "));
    EXPECT_EQ(env.value("VN_SYSTEM_EXIT_CODE"), "4");
}
