/*
 * Checks the functions that turn flag words into comma-separated names and back, the same for a
 * few enumerations, and a comparison that orders files by age. The flag tests are driven by
 * tables(), which pairs each writer with its reader and lists the expected names and bits. One
 * loop runs the same checks over each table, and the tests after it pin single cases such as
 * unknown bits, numbers and misspelt names. The file test stands apart and works on real files in
 * a temporary folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "config/VnFlags.h"

namespace {

using ToString = VnString (*)(int);
using ToInt = int (*)(const VnString&);

// Ties one writer to its matching reader. The two functions have to belong to the same flag word,
// because the test feeds the output of one side to the other.
struct Table {
    const char* name;
    ToString tostring;
    ToInt toint;
    std::vector<std::pair<int, const char*>> rows;  // in write order
};

// Row order is part of the expectation, since the names are joined in this order and not by bit
// value. In the worker table dynamic (0x2) stands before dedicated (0x1), so the value 3 is
// written as "dynamic,dedicated". Sorting the rows by bit would make the joined comparison fail.
std::vector<Table> tables() {
    return {
        {"supelog",
         vn_supelog_flag_string,
         vn_supelog_flag_int,
         {{0x1, "startup"},   {0x2, "work"},        {0x4, "subjob"},     {0x8, "job"},
          {0x10, "host"},     {0x20, "log"},        {0x40, "admin"},     {0x80, "command"},
          {0x100, "query"},   {0x200, "sync"},      {0x400, "queue"},    {0x800, "callback"},
          {0x1000, "debug"},  {0x2000, "error"},    {0x4000, "warning"}, {0x8000, "security"},
          {0x10000, "auth"},  {0x20000, "preempt"}, {0x40000, "memory"}, {0x80000, "web"},
          {0x100000, "info"}, {0x400000, "file"}}},
        {"verbosity",
         vn_supervisor_verbosity_string,
         vn_supervisor_verbosity_int,
         {{0x1, "startup"}, {0x400000, "file"}}},
        {"supervisor mode",
         vn_supervisor_mode_flag_string,
         vn_supervisor_mode_flag_int,
         {{0x1, "reject_submit"}, {0x2, "stop_activity"}, {0x4, "enforce_password"}}},
        {"worker",
         vn_worker_flag_string,
         vn_worker_flag_int,
         {{0x2, "dynamic"},
          {0x1, "dedicated"},
          {0x4, "auto_mount"},
          {0x8, "remove_logs"},
          {0x10, "load_profile"},
          {0x40, "rotate_logs"},
          {0x20, "ssl"},
          {0x80, "enable_winbind"},
          {0x100, "disable_quickboot"},
          {0x200, "auto_remove"}}},
        {"supervisor",
         vn_supervisor_flag_string,
         vn_supervisor_flag_int,
         {{0x1, "enforce_password"},
          {0x2, "host_recontact"},
          {0x4, "heartbeat_monitor"},
          {0x800, "running_monitor"},
          {0x8, "clone_logs"},
          {0x10, "remove_logs"},
          {0x20, "master"},
          {0x40, "ssl"},
          {0x80, "multicast"},
          {0x100, "schedule"},
          {0x400, "stub_optimize"},
          {0x200, "rotate_logs"},
          {0x1000, "retry_busy"},
          {0x2000, "ignore_duplicate_peer"},
          {0x4000, "enable_max_connections"},
          {0x8000, "enable_prediction"},
          {0x10000, "disable_submit_check"},
          {0x20000, "archive_jobs"},
          {0x40000, "disable_central_prefs"}}},
        {"language",
         vn_supervisor_language_flag_string,
         vn_supervisor_language_flag_int,
         {{0x1, "vorn"},
          {0x2, "perl"},
          {0x4, "python"},
          {0x8, "post"},
          {0x10, "mail"},
          {0x20, "dependency"},
          {0x40, "auto_wrangling"}}},
        {"supervisor log",
         vn_supervisor_log_flag_string,
         vn_supervisor_log_flag_int,
         {{0x1, "job"},
          {0x2, "subjob"},
          {0x4, "work"},
          {0x8, "callback"},
          {0x10, "user"},
          {0x20, "admin"},
          {0x40, "mail"}}},
        {"manifest",
         vn_supervisor_manifest_flag_string,
         vn_supervisor_manifest_flag_int,
         {{0x1, "job"}, {0x2, "subjob"}, {0x4, "work"}}},
        {"client",
         vn_client_flag_string,
         vn_client_flag_int,
         {{0x40, "ssl"}, {0x80, "restrict_domain"}}},
        {"database",
         vn_database_flag_string,
         vn_database_flag_int,
         {{0x1, "lazy"}, {0x2, "log_times"}}},
        {"job",
         vn_job_flag_string,
         vn_job_flag_int,
         {{0x1, "uninterruptible"},
          {0x2, "memory_hard_limit"},
          {0x4, "grid"},
          {0x40, "thrifty"},
          {0x20, "expand"},
          {0x8, "auto_mount"},
          {0x10, "export_environment"},
          {0x100, "host_list"},
          {0x200, "elite"},
          {0x400, "mail"},
          {0x800, "disable_windows_job_object"},
          {0x1000, "disable_cpu_limit"},
          {0x2000, "disable_auto_complete"},
          {0x4000, "auto_wrangling"},
          {0x8000, "p_agenda"},
          {0x10000, "migrate_on_frame_retry"},
          {0x20000, "convert_path"},
          {0x40000, "enable_windows_job_object"},
          {0x80000, "no_defaults"}}},
        {"permission",
         vn_permission_flag_string,
         vn_permission_flag_int,
         {{0x1, "submit_job"},
          {0x2, "submit_callback"},
          {0x4, "submit_global_callback"},
          {0x8, "bump"},
          {0x10, "kill"},
          {0x20, "remove"},
          {0x40, "modify"},
          {0x80, "preempt"},
          {0x100, "block"},
          {0x200, "interrupt"},
          {0x400, "complete"},
          {0x800, "unblock"},
          {0x1000, "suspend"},
          {0x2000, "resume"},
          {0x4000, "retry"},
          {0x100000, "reset"},
          {0x8000, "requeue"},
          {0x10000, "migrate"},
          {0x20000, "shove"},
          {0x40000, "fail"},
          {0x80000, "retire"},
          {0x8000000, "lock_host"},
          {0x10000000, "sudo_admin"},
          {0x20000000, "impersonate"},
          {0x40000000, "admin"}}},
    };
}

}  // namespace

// Every table: each name alone both ways, all bits together in write order,
// and the read-back of that list.
TEST(VnFlags, EveryTableBothWaysInWriteOrder) {
    for (const Table& t : tables()) {
        // Both are built from the same rows: all collects the bits while joined collects the
        // names, with a comma before each name but the first. For the database table they end as
        // 0x3 and "lazy,log_times".
        int all = 0;
        std::string joined;
        for (const auto& row : t.rows) {
            EXPECT_STREQ(t.tostring(row.first).value(), row.second) << t.name;
            EXPECT_EQ(t.toint(VnString(row.second)), row.first) << t.name << " " << row.second;
            all |= row.first;
            joined += (joined.empty() ? "" : ",") + std::string(row.second);
        }
        // Only the two-row verbosity table skips the joined round trip. The client and database
        // tables also have two rows, but their names differ, so they still take part. Adding a
        // third row to the verbosity table would switch the check on for it as well.
        if (t.rows.size() > 2 || std::string(t.name) != "verbosity") {
            EXPECT_STREQ(t.tostring(all).value(), joined.c_str()) << t.name;
            EXPECT_EQ(t.toint(VnString(joined.c_str())), all) << t.name;
        }
        // No bits are written as the text "0", not as an empty string. In the other direction
        // empty text and an unknown name both read as 0, so a caller cannot tell a wrong name from
        // no flags by the number alone.
        EXPECT_STREQ(t.tostring(0).value(), "0") << t.name;
        EXPECT_EQ(t.toint(VnString("")), 0) << t.name;
        EXPECT_EQ(t.toint(VnString("bogus")), 0) << t.name;
    }
}

TEST(VnFlags, JobFlagExamples) {
    EXPECT_STREQ(vn_job_flag_string(0).value(), "0");
    // 0x80 has no name in the job table. Alone it is written like zero, and in 0x88 it is dropped
    // while 0x8 still gives auto_mount, so writing a value out and reading it back can lose bits.
    EXPECT_STREQ(vn_job_flag_string(0x80).value(), "0");
    // 0x28 is 0x20 plus 0x8, and expand comes first because its row precedes auto_mount.
    EXPECT_STREQ(vn_job_flag_string(0x28).value(), "expand,auto_mount");
    EXPECT_STREQ(vn_job_flag_string(0x88).value(), "auto_mount");
    EXPECT_STREQ(vn_worker_flag_string(3).value(), "dynamic,dedicated");
    EXPECT_STREQ(vn_worker_flag_string(0x400).value(), "0");

    // auto_mount is 0x8 and mail is 0x400, together 0x408. Blanks around a name are ignored.
    EXPECT_EQ(vn_job_flag_int(VnString("auto_mount,mail")), 0x408);
    EXPECT_EQ(vn_job_flag_int(VnString(" auto_mount , mail ")), 0x408);
    // This second spelling is accepted on reading only; the writer uses "uninterruptible".
    EXPECT_EQ(vn_job_flag_int(VnString("uninterruptable")), 1);
    // Text that is one decimal integer is taken as the flag value itself, sign included; 1032
    // equals 0x408. Hexadecimal text is not read as a number and gives 0.
    EXPECT_EQ(vn_job_flag_int(VnString("1032")), 1032);
    EXPECT_EQ(vn_job_flag_int(VnString("-1")), -1);
    EXPECT_EQ(vn_job_flag_int(VnString("0x408")), 0);
    // Inside a list a number counts as an unknown name and is skipped, so only mail's 0x400
    // remains. Names are also case-sensitive, as the next check shows.
    EXPECT_EQ(vn_job_flag_int(VnString("mail,12")), 0x400);
    EXPECT_EQ(vn_job_flag_int(VnString("Mail")), 0);
    // Repeated names are combined by bit and not added: job twice stays 0x8 and does not become
    // 0x10.
    EXPECT_EQ(vn_supelog_flag_int(VnString("job,job")), 0x8);
    EXPECT_EQ(vn_supervisor_mode_flag_int(VnString("stop_activity,stop_activity")), 2);
    EXPECT_EQ(vn_client_flag_int(VnString("")), 0);
    EXPECT_EQ(vn_client_flag_int(VnString("ssl,restrict_domain")), 0xC0);
}

TEST(VnFlags, JobFlagValidity) {
    // One unknown name makes the whole list invalid, even though auto_mount is known. This check
    // can therefore reject what vn_job_flag_int would quietly reduce to the known bits. A plain
    // number and an empty text both count as valid.
    EXPECT_FALSE(vn_job_flag_valid(VnString("auto_mount,bogus")));
    EXPECT_TRUE(vn_job_flag_valid(VnString("12")));
    EXPECT_TRUE(vn_job_flag_valid(VnString("auto_mount,mail")));
    EXPECT_TRUE(vn_job_flag_valid(VnString("")));
}

TEST(VnFlags, Enumerations) {
    EXPECT_STREQ(vn_preempt_policy_string(VN_PREEMPT_DEFAULT).value(), "default");
    EXPECT_STREQ(vn_preempt_policy_string(VN_PREEMPT_MIXED).value(), "mixed");
    // A value outside the enumeration gives an empty string here, so the cast to 9 must not be
    // mistaken for the default policy.
    EXPECT_STREQ(vn_preempt_policy_string(static_cast<VnPreemptPolicy>(9)).value(), "");
    EXPECT_EQ(vn_preempt_policy_int(VnString("aggressive")), 2);
    // The name "default" is written but does not read back; it gives -1. The capitalised "Mixed"
    // gives 0 instead, so a caller cannot rely on one single value for names that do not match.
    EXPECT_EQ(vn_preempt_policy_int(VnString("default")), -1);
    EXPECT_EQ(vn_preempt_policy_int(VnString("Mixed")), 0);
    EXPECT_STREQ(vn_smart_share_mode_string(VN_SMART_SHARE_JOBS).value(), "jobs");
    EXPECT_STREQ(vn_smart_share_mode_string(static_cast<VnSmartShareMode>(5)).value(), "");
    EXPECT_EQ(vn_smart_share_mode_int(VnString("none")), 0);
    EXPECT_EQ(vn_smart_share_mode_int(VnString("jobs")), 1);
    EXPECT_STREQ(vn_worker_exec_mode_string(VN_WORKER_EXEC_DESKTOP).value(), "desktop");
    // Unlike the other two enumerations, this one has a word for values it does not know. Its
    // reader answers -1 for unknown text, which keeps that case apart from service, which is 0.
    EXPECT_STREQ(vn_worker_exec_mode_string(static_cast<VnWorkerExecMode>(7)).value(), "unknown");
    EXPECT_EQ(vn_worker_exec_mode_int(VnString("service")), 0);
    EXPECT_EQ(vn_worker_exec_mode_int(VnString("other")), -1);
}

TEST(VnFlags, FileAgeSortsNewestFirst) {
    const vntest::TempFolder dir("vnflags");
    ASSERT_FALSE(dir.path().empty());
    const std::string old = dir.file("old");
    const std::string young = dir.file("young");
    for (const std::string& p : {old, young}) {
        const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // The times are set explicitly because two files created one right after the other could carry
    // the same timestamp and compare as equal. Access and modification time get the same value.
    struct utimbuf t1 {
        1000000, 1000000
    };
    struct utimbuf t2 {
        2000000, 2000000
    };
    ASSERT_EQ(::utime(old.c_str(), &t1), 0);
    ASSERT_EQ(::utime(young.c_str(), &t2), 0);
    const VnString a(old.c_str()), b(young.c_str()), missing("/nonexistent/vn/file");
    // The arguments are pointers to the file names. A positive result places the first file after
    // the second, so the old file (1000000) follows the young one (2000000), and swapping the
    // arguments flips the sign.
    EXPECT_EQ(vn_daemon_filecmp(&a, &b), 1);
    EXPECT_EQ(vn_daemon_filecmp(&b, &a), -1);
    EXPECT_EQ(vn_daemon_filecmp(&a, &a), 0);
    // A file that does not exist sorts after an existing one, as if it were older.
    EXPECT_EQ(vn_daemon_filecmp(&missing, &a), 1);
}
