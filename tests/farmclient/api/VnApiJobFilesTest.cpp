/*
 * Checks how _vn_jobinit completes a job from its own values, the client settings and the
 * configuration of its type, and how jobs are written to files and read back. The fixture keeps
 * settings, types and the default directory inside a temporary folder, and its helpers write the
 * files that the call then reads. Sources mostly hold different values for the same field, so the
 * result shows which one won. The file tests need no fixture and compare a recovered job with the
 * one archived.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "RunningTestSupport.h"
#include "api/VnApiJobFiles.h"
#include "config/VnClientConfig.h"
#include "config/VnDefaults.h"
#include "config/VnEnv.h"
#include "core/VnStringList.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"
#include "model/VnWorkList.h"

using runtest::Folder;
using runtest::JobEnvironment;

namespace {

constexpr int kAutoMount = 0x8;
constexpr int kExportEnvironment = 0x10;
// With this bit set, client_p_agenda_priority is used in place of client_priority.
constexpr int kPAgenda = 0x8000;

class JobInitTest : public testing::Test {
protected:
    void SetUp() override {
        // The default directory is shared by the whole process, so it is cleared before a new one
        // is set and again in TearDown, or a path into a deleted folder could reach the next test.
        vn_default_reset_vndir();
        vn_default_set_vndir(VnString(dir.mkdirs("install/vorn")), VN_DIR_LEVEL_API);
    }
    void TearDown() override { vn_default_reset_vndir(); }

    // Client settings from a file of the test (no job flags unless given).
    std::unique_ptr<VnClientConfig> settings(const std::string& text) {
        // The caller's text follows the default line, so a test that gives its own
        // client_job_flags relies on the later line taking effect.
        const std::string conf = dir.write("vn.conf", "client_job_flags = 0\n" + text);
        // An empty environment is handed over, so no variables of the test run go into the
        // settings.
        VnEnv none;
        return std::unique_ptr<VnClientConfig>(new VnClientConfig(VnString(conf), none));
    }
    // A type is a directory named after it that holds a job.conf. It has to be written before the
    // call that looks it up through types().
    void type(const std::string& name, const std::string& conf) {
        dir.write("types/" + name + "/job.conf", conf);
    }
    VnString types() const { return VnString(dir.file("types")); }

    // Declared ahead of env, whose initialiser calls dir.path().
    Folder dir;
    // SHARED is also set by the job in the environment test and shows which side wins;
    // ONLY_PROCESS shows whether the process side was taken over at all.
    JobEnvironment env{dir.path(), {{"SHARED", "process"}, {"ONLY_PROCESS", "p"}}};
};

}  // namespace

TEST_F(JobInitTest, PriorityComesFromTheJobThenTheSettingsThenTheType) {
    type("render", "job_priority = 77\n");
    struct Case {
        int priority;
        int flags;
        std::string conf;
        int expected;
    };
    // A priority of -1 means none was given, while 0 is a real value and beats the client's 10. In
    // the fourth case the flag is set but its own setting is absent: client_priority is then not
    // used as a substitute, and the type's 77 applies.
    const std::vector<Case> cases = {
        {50, 0, "client_priority = 10\n", 50},
        {-1, 0, "client_priority = 10\nclient_p_agenda_priority = 20\n", 10},
        {-1, kPAgenda, "client_priority = 10\nclient_p_agenda_priority = 20\n", 20},
        {-1, kPAgenda, "client_priority = 10\n", 77},
        {-1, 0, "", 77},
        {0, 0, "client_priority = 10\n", 0},
    };
    for (const Case& c : cases) {
        VnJob job;
        job.prototype(VnString("render"));
        job.priority(c.priority);
        job.flags(c.flags);
        _vn_jobinit(&job, VnString("/shots/a"), *settings(c.conf), types());
        EXPECT_EQ(job.priority(), c.expected) << c.priority << " " << c.conf;
    }
    // With no type and no setting there is nothing to fill in, so the priority stays at -1.
    VnJob untyped;
    _vn_jobinit(&untyped, VnString(), *settings(""), types());
    EXPECT_EQ(untyped.priority(), -1);
}

TEST_F(JobInitTest, SubmitterValuesWinOverSettingsAndType) {
    type("render",
         "job_account = type-acct\njob_cluster = /type\njob_requirements = host.os=linux\n"
         "job_restrictions = /r/type\njob_reservations = host.processors=2\njob_kind = kind-t\n"
         "job_label = lab-t\njob_hosts = h1\njob_groups = g1\njob_flags = mail,elite\n"
         "job_cpus = 4\njob_name = type-name\njob_status = blocked\n");
    // Account, cluster and restrictions are given here and in the type with different values, so
    // the type's must lose. The remaining type values have no rival and come through.
    const auto conf = settings(
        "client_account = client-acct\nclient_cluster = /client\nclient_restrictions = /r/c\n"
        "client_mail_address = a@b\nclient_job_flags = grid\n");

    VnJob bare;
    bare.prototype(VnString("render"));
    _vn_jobinit(&bare, VnString("/shots/a"), *conf, types());
    EXPECT_EQ(bare.path().str(), "/shots/a");
    EXPECT_EQ(bare.account().str(), "client-acct");
    EXPECT_EQ(bare.cluster().str(), "/client");
    EXPECT_EQ(bare.restrictions().str(), "/r/c");
    EXPECT_EQ(bare.mailaddress().str(), "a@b");
    EXPECT_EQ(bare.requirements().str(), "host.os=linux");
    EXPECT_EQ(bare.reservations().str(), "host.processors=2");
    EXPECT_EQ(bare.kind().str(), "kind-t");
    EXPECT_EQ(bare.label().str(), "lab-t");
    EXPECT_EQ(bare.hosts().str(), "h1");
    EXPECT_EQ(bare.groups().str(), "g1");
    EXPECT_EQ(bare.name().str(), "type-name");
    // Flags are combined and not replaced: mail and elite come from the type, grid from the
    // settings, and all three bits must be present.
    EXPECT_EQ(bare.flags(), 0x4 | 0x400 | 0x200);
    EXPECT_EQ(bare.subjobstatus().integervalue(), 272);

    VnJob set;
    set.prototype(VnString("render"));
    set.path(VnString("/mine"));
    set.account(VnString("mine"));
    set.cluster(VnString("/mine"));
    set.kind(VnString("k"));
    set.name(VnString("n"));
    // The type says "blocked", so a result of kPending proves that the job's own status was kept.
    set.subjobstatus(VnStatus(VnStatus::kPending));
    _vn_jobinit(&set, VnString("/shots/a"), *conf, types());
    EXPECT_EQ(set.path().str(), "/mine");
    EXPECT_EQ(set.account().str(), "mine");
    EXPECT_EQ(set.cluster().str(), "/mine");
    EXPECT_EQ(set.kind().str(), "k");
    EXPECT_EQ(set.name().str(), "n");
    EXPECT_EQ(set.subjobstatus().integervalue(), VnStatus::kPending);

    // The type's account is only the last resort.
    VnJob noclient;
    noclient.prototype(VnString("render"));
    _vn_jobinit(&noclient, VnString(), *settings(""), types());
    EXPECT_EQ(noclient.account().str(), "type-acct");
    EXPECT_EQ(noclient.cluster().str(), "/type");
}

TEST_F(JobInitTest, UnknownStatusNameLeavesNone) {
    type("comp", "job_status = sleepy\n");
    VnJob job;
    job.prototype(VnString("comp"));
    _vn_jobinit(&job, VnString(), *settings(""), types());
    EXPECT_TRUE(job.subjobstatus().none());
}

TEST_F(JobInitTest, EnvironmentIsTheSubmittersOwnUnlessTheTypeExportsTheProcess) {
    type("plain", "detail = nothing\n");
    type("export", "job_flags = export_environment\n");
    const auto conf = settings("client_drive_map = Z:|//srv/share\n");
    for (const std::string t : {"plain", "export"}) {
        VnJob job;
        job.prototype(VnString(t));
        // The checks inside the loop that precede the branch hold for both types: the job's
        // variables and working directory survive, and the settings supply the drive map.
        job.env().set(VnString("SHARED"), VnString("job"));
        job.env().set(VnString("ONLY_JOB"), VnString("j"));
        job.env().set_cwd(VnString("/work/shot"));
        job.env().mount(VnString("Y:"), VnString("//old"));
        _vn_jobinit(&job, VnString(), *conf, types());
        const VnEnv& e = job.env();
        EXPECT_EQ(e.value(VnString("SHARED")).str(), "job") << t;
        EXPECT_EQ(e.value(VnString("ONLY_JOB")).str(), "j") << t;
        EXPECT_EQ(e.cwd().str(), "/work/shot") << t;
        EXPECT_EQ(e.mount(VnString("Z:")).str(), "//srv/share") << t;
        // Without "auto_mount" the job's own mounts are dropped.
        EXPECT_EQ(e.mount(VnString("Y:")).str(), "") << t;
        if (t == "export") {
            // The job, type and settings give none of these three values, so they can only come
            // from the exported process environment.
            EXPECT_EQ(e.value(VnString("ONLY_PROCESS")).str(), "p");
            EXPECT_EQ(e.value(VnString("PATH")).str(), "/usr/bin:/bin");
            EXPECT_EQ(e.mask(), 022);
        } else {
            EXPECT_FALSE(e.exists(VnString("ONLY_PROCESS")));
            // Only SHARED and ONLY_JOB count as keys; the working directory and the mounts are
            // held apart from the variables.
            EXPECT_EQ(e.keys().length(), 2);
        }
    }
    // Never the real process environment of the test.
    VnJob job;
    // This job sets no working directory, so the exported one is used. In the loop above
    // "/work/shot" was kept instead.
    job.prototype(VnString("export"));
    _vn_jobinit(&job, VnString(), *conf, types());
    EXPECT_EQ(job.env().value(VnString("HOME")).str(), dir.path());
    EXPECT_EQ(job.env().cwd().str(), dir.path());
}

TEST_F(JobInitTest, AutoMountKeepsTheJobsMounts) {
    VnJob job;
    // The flag is set on the job itself here, and the mount from the settings is added beside the
    // old one.
    job.flags(kAutoMount);
    job.env().mount(VnString("Y:"), VnString("//old"));
    _vn_jobinit(&job, VnString(), *settings("client_drive_map = Z:|//srv\n"), types());
    EXPECT_EQ(job.env().mount(VnString("Y:")).str(), "//old");
    EXPECT_EQ(job.env().mount(VnString("Z:")).str(), "//srv");
}

TEST_F(JobInitTest, ChildrenAreCompletedFirstWithTheSamePath) {
    type("render", "job_name = typed\n");
    VnJob parent;
    parent.prototype(VnString("render"));
    // One child has a name and one does not, so the same call shows a name being kept and a name
    // being taken from the type.
    for (const char* n : {"c1", ""}) {
        VnJob* child = new VnJob;
        child->name(VnString(n));
        child->prototype(VnString("render"));
        // The list receives the raw pointer and the test never deletes it. The children are
        // reached through the parent from here on.
        parent.children().push(child);
    }
    _vn_jobinit(&parent, VnString("/p"), *settings("client_priority = 9\n"), types());
    ASSERT_EQ(parent.children().length(), 2);
    EXPECT_EQ(parent.children().get(0)->path().str(), "/p");
    EXPECT_EQ(parent.children().get(1)->path().str(), "/p");
    EXPECT_EQ(parent.children().get(0)->name().str(), "c1");
    EXPECT_EQ(parent.children().get(1)->name().str(), "typed");
    EXPECT_EQ(parent.children().get(1)->priority(), 9);
    EXPECT_EQ(parent.name().str(), "typed");
    // A null job is tolerated; the call only has to return.
    _vn_jobinit(nullptr, VnString("/p"));
}

TEST_F(JobInitTest, PathMapComesFromTheSettings) {
    VnJob job;
    _vn_jobinit(&job, VnString(), *settings("client_path_map = /mnt/a=/b\n"), types());
    EXPECT_FALSE(job.pathmap().is_empty());
}

TEST_F(JobInitTest, AvailableTypesAreAppended) {
    type("a", "detail = a\n");
    type("b", "detail = b\n");
    type("c", "detail = c\n");
    // No directory is passed to the lookup below, so the types have to be found through VNPATH,
    // which this second environment supplies.
    JobEnvironment withPath(dir.path(), {{"VNPATH", dir.file("types")}});
    VnStringList list;
    list.push(new VnString("x"));
    list.push(new VnString("y"));
    // The result is the length of the whole list after appending, 2 entries already there plus 3
    // types, and not the number of types found.
    EXPECT_EQ(vnjobtypeavailable(VnString(), list, *settings("")), 5);
}

TEST_F(JobInitTest, OneOptionOfAType) {
    type("render", "detail = plain\nscript = bin/run.sh\n");
    EXPECT_EQ(vnjobconfig(VnString("render"), VnString("detail"), 0, types()).str(), "plain");
    // With 1 as the third argument the value is treated as a path and placed below the type's
    // directory; with 0 it is returned as written.
    EXPECT_EQ(vnjobconfig(VnString("render"), VnString("script"), 1, types()).str(),
              dir.file("types/render/bin/run.sh"));
    // An unknown option and an unknown type both give an empty string, so a caller cannot tell
    // them apart.
    EXPECT_EQ(vnjobconfig(VnString("render"), VnString("nosuch"), 0, types()).str(), "");
    EXPECT_EQ(vnjobconfig(VnString("nosuch"), VnString("detail"), 0, types()).str(), "");
}

namespace {

VnJob sample(const char* name) {
    VnJob job;
    job.id(42);
    job.name(VnString(name));
    job.priority(60);
    job.password(VnString("secret"));
    return job;
}

}  // namespace

TEST(JobFiles, RoundTripsInEachKind) {
    Folder dir;
    for (int kind : {0, 1, 2}) {
        const VnString path = VnString(dir.file("job" + std::to_string(kind)));
        VnJob job = sample("shot");
        const int written = vnarchivejob(path, job, kind);
        ASSERT_GT(written, 0) << kind;
        struct stat st;
        ASSERT_EQ(::stat(path.value(), &st), 0);
        // The sample carries a password, so in every kind the file may be readable and writable by
        // its owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << kind;
        VnJob back;
        // The XML form is read by the XML and the automatic kind.
        const int readKind = kind == 2 ? 2 : kind;
        EXPECT_GT(vnrecoverjob(path, back, readKind), 0) << kind;
        EXPECT_EQ(back.id(), 42) << kind;
        EXPECT_EQ(back.name().str(), "shot") << kind;
        EXPECT_EQ(back.priority(), 60) << kind;
        VnJob automatic;
        // Kind 0 has to recognise the form from the file itself, whichever kind wrote it.
        EXPECT_GT(vnrecoverjob(path, automatic, 0), 0) << kind;
        EXPECT_EQ(automatic.name().str(), "shot") << kind;
    }
}

TEST(JobFiles, AutomaticKindTakesTheFirstJobOfAnXmlList) {
    Folder dir;
    VnJobList list;
    list.push(new VnJob(sample("first")));
    list.push(new VnJob(sample("second")));
    const VnString path = VnString(dir.file("list.xml"));
    ASSERT_GT(list.archiveXML(path), 0);
    VnJob job;
    EXPECT_GT(vnrecoverjob(path, job, 0), 0);
    EXPECT_EQ(job.name().str(), "first");
}

TEST(JobFiles, UnreadableFilesGiveZeroAndLeaveTheJob) {
    Folder dir;
    // The length is 2 control bytes, 7 letters and 2 signs, 11 in all. The escape \x02 ends before
    // "g" because that is no hex digit.
    const std::string junk = dir.write("junk", std::string("\x01\x02garbage<<", 11));
    for (const std::string& p : {dir.file("missing"), junk}) {
        for (int kind : {0, 1, 2}) {
            // The job is filled before each attempt, so a reader that changed fields before
            // noticing the damage would be caught.
            VnJob job = sample("kept");
            EXPECT_EQ(vnrecoverjob(VnString(p), job, kind), 0) << p << " " << kind;
            EXPECT_EQ(job.name().str(), "kept");
            EXPECT_EQ(job.id(), 42);
        }
    }
    VnJob job = sample("x");
    // Missing parent directories are not created; the write fails and reports 0.
    EXPECT_EQ(vnarchivejob(VnString(dir.file("no/such/dir/job")), job, 1), 0);
}
