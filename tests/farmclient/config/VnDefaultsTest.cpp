/*
 * Checks the default settings that are looked up by number, in separate tables for text, integers
 * and the branded variant. Text defaults can depend on the installation directory, which is
 * process-wide state guarded by a precedence level, so the fixture resets it around every test.
 * The table tests walk rows of ids with one expected value and capture standard output, because a
 * warning there is part of the behaviour under test. The remaining tests cover how directory
 * settings override one another, how they behave under threads, and the secrets that are set at
 * run time.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "config/VnDefaults.h"

namespace {

// The directory setting outlives a single test. Resetting it on both sides keeps a test from
// seeing a directory left by an earlier one, and from leaving its own behind.
class VnDefaultsTest : public testing::Test {
protected:
    void SetUp() override { vn_default_reset_vndir(); }
    void TearDown() override { vn_default_reset_vndir(); }
};

// Several ids can share one default, so a row pairs all of them with a single expected text.
struct TextRow {
    std::vector<int> ids;
    std::string text;  // "@" stands for the installation directory
};

// The rows are built on the first call and then shared by reference. Id 0 is written out in full
// instead of with "@", because it does not follow the installation directory.
const std::vector<TextRow>& textRows() {
    static const std::vector<TextRow> rows = {
        {{0}, "/usr/local/zav/vorn"},
        {{1, 101, 301, 401, 501, 601, 801}, "/etc/vn.conf"},
        {{3, 104}, "/"},
        {{8, 111}, "/var/spool/vorn"},
        {{9}, "/var/spool/vorn/backup"},
        {{12}, "/var/log/manifestlog"},
        {{13}, "/var/log/supelog"},
        {{16, 33}, "Internal"},
        {{17}, "cluster"},
        {{19}, "/etc/vnwrk.conf"},
        {{20}, "open"},
        {{21}, "enabled"},
        {{30}, "/var/spool/vorn/supe.jnl"},
        {{32, 304, 406}, "/tmp"},
        {{34}, "none"},
        {{35}, "/var/run/supervisor.pid"},
        {{37, 124}, "/etc/vnsslcert.pem"},
        {{38, 125}, "/etc/vnsslkey.pem"},
        {{47}, "@/public"},
        {{49}, "@/html"},
        {{55}, "@/pgsql/data"},
        {{59, 70, 121, 502, 503}, ""},
        {{78}, "@/callback"},
        {{80}, "localhost"},
        {{102}, "@/sbin/proxy"},
        {{103}, "/var/spool/vorn/worker.jnl"},
        {{109}, "proxy"},
        {{114}, "/var/log/workerlog"},
        {{117}, "remote"},
        {{122}, "/var/run/worker.pid"},
        {{123}, "local,supervisor"},
        {{129}, "vornproxy"},
        {{130}, "\\"},
        {{136}, "@/flightCheck"},
        {{201}, "/src/api/perl/vn"},
        {{202, 506}, ""},
        {{403}, "@/lib/gui/icons"},
        {{404}, "@/lib/gui/html"},
        {{405}, "@/docs"},
        {{407}, "@/lib/gui/pr"},
        {{408}, "@/lib/wizard"},
        {{505, 611}, "vorn"},
        {{605}, "@/etc/job.mail"},
        {{606}, "@/etc/subjob.mail"},
        {{607}, "@/etc/work.mail"},
        {{609}, "@/etc/report.mail"},
        {{612}, "@/etc/notification.mail"},
    };
    return rows;
}

// Only a leading "@" is replaced: "@/public" with "/opt/farm" becomes "/opt/farm/public". Other
// text comes back unchanged, so the same row holds for both directories.
std::string expand(const std::string& text, const std::string& dir) {
    if (!text.empty() && text[0] == '@') {
        return dir + text.substr(1);
    }
    return text;
}

}  // namespace

TEST_F(VnDefaultsTest, TextTableAtTwoInstallLevels) {
    // The level must rise with each directory, since a second setting at the same level is ignored
    // and the second round would still see the first directory.
    int level = VN_DIR_LEVEL_FILE;
    for (const char* dir : {"/usr/local/zav/vorn", "/opt/farm"}) {
        vn_default_set_vndir(VnString(dir), level++);
        testing::internal::CaptureStdout();
        for (const TextRow& row : textRows()) {
            for (int id : row.ids) {
                EXPECT_STREQ(vn_default_string(id).value(), expand(row.text, dir).c_str())
                    << "id " << id << " dir " << dir;
            }
        }
        // Known ids, the empty ones included, never warn.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
}

// The path has two parts, one below the installation directory and one beside it in the parent:
// "/opt/farm" gives "/opt/farm/types" and "/opt/jobtypes".
TEST_F(VnDefaultsTest, TemplatePathFollowsTheInstallDirectory) {
    for (int id : {112, 302, 402}) {
        EXPECT_STREQ(vn_default_string(id).value(),
                     "/usr/local/zav/vorn/types:/usr/local/zav/jobtypes");
    }
    vn_default_set_vndir(VnString("/opt/farm"), VN_DIR_LEVEL_ENVIRONMENT);
    EXPECT_STREQ(vn_default_string(112).value(), "/opt/farm/types:/opt/jobtypes");
    // Id 0 is the built-in directory, whatever is set.
    EXPECT_STREQ(vn_default_string(0).value(), "/usr/local/zav/vorn");
}

TEST_F(VnDefaultsTest, InstallDirectoryLevels) {
    EXPECT_STREQ(vn_default_get_vndir().value(), "/usr/local/zav/vorn");
    // An empty directory is ignored, even at a level that later overrides the environment.
    vn_default_set_vndir(VnString(""), VN_DIR_LEVEL_API);
    EXPECT_STREQ(vn_default_get_vndir().value(), "/usr/local/zav/vorn");
    // A setting at the built-in level never replaces the built-in directory.
    vn_default_set_vndir(VnString("/z"), VN_DIR_LEVEL_BUILTIN);
    EXPECT_STREQ(vn_default_get_vndir().value(), "/usr/local/zav/vorn");
    // Within one level the first setting wins, so "/b" has no effect.
    vn_default_set_vndir(VnString("/a"), VN_DIR_LEVEL_FILE);
    vn_default_set_vndir(VnString("/b"), VN_DIR_LEVEL_FILE);
    EXPECT_STREQ(vn_default_get_vndir().value(), "/a");
    // A higher level replaces the directory, and the later "/d" at the lower file level is then
    // ignored.
    vn_default_set_vndir(VnString("/c"), VN_DIR_LEVEL_ENVIRONMENT);
    EXPECT_STREQ(vn_default_get_vndir().value(), "/c");
    vn_default_set_vndir(VnString("/d"), VN_DIR_LEVEL_FILE);
    EXPECT_STREQ(vn_default_get_vndir().value(), "/c");
    vn_default_set_vndir(VnString("/e"), VN_DIR_LEVEL_API);
    EXPECT_STREQ(vn_default_get_vndir().value(), "/e");
    EXPECT_STREQ(vn_default_string(47).value(), "/e/public");
}

// Which thread wins depends on scheduling, so the test can only require that the final directory
// is one of those set, recognised by its "/dir" start.
TEST_F(VnDefaultsTest, ConcurrentFirstSettingsAgree) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            const std::string dir = "/dir" + std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                // The level runs through 2, 3 and 4, so the threads compete within a level as well
                // as across levels, while id 112 is read from the changing directory.
                vn_default_set_vndir(VnString(dir.c_str()), 2 + (i % 3));
                (void)vn_default_string(112);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    const std::string dir = vn_default_get_vndir().value();
    EXPECT_EQ(dir.rfind("/dir", 0), 0u);
}

TEST_F(VnDefaultsTest, UnknownTextIdWarnsOnce) {
    testing::internal::CaptureStdout();
    EXPECT_STREQ(vn_default_string(999).value(), "");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: vn_default_string() unknown value[999]\n"), std::string::npos)
        << out;
    // The first and last match are at the same position only if the word occurs once. The check
    // above must also hold, because two failed searches would compare equal too.
    EXPECT_EQ(out.find("WARNING"), out.rfind("WARNING"));
    EXPECT_EQ(out.front(), '[');  // the record prefix of the debug stream
}

// Text and integer ids are separate: 49 is "@/html" as text but 50002 here. The last row shows
// that ids without an integer, negative ones included, give 0 and print no warning, unlike the
// text lookup.
TEST_F(VnDefaultsTest, IntegerTable) {
    const std::vector<std::pair<std::vector<int>, int>> rows = {
        {{2, 31}, 9999},
        {{4, 75}, 100},
        {{5, 127}, 256},
        {{6}, 64},
        {{7, 71, 73, 133, 507}, 1},
        {{10}, 50001},
        {{11, 22}, 127},
        {{15, 43, 46}, 600},
        {{23}, 360},
        {{24}, 6150},
        {{25}, 720},
        {{29, 39, 305}, 8},
        {{36}, 1200},
        {{40}, 86400},
        {{41}, 16},
        {{42}, 45},
        {{44, 50, 131}, 0x80000},
        {{48}, 44444},
        {{49, 701}, 50002},
        {{52, 118}, 10},
        {{53}, 0x500000},
        {{54}, 0x81FFFF3},
        {{56}, -4097},
        {{57}, 0x4000},
        {{58, 60, 76, 79}, -1},
        {{77}, 2},
        {{81}, 50005},
        {{105}, 500},
        {{106}, 512},
        {{110}, 1800},
        {{113}, 50011},
        {{116}, 43200},
        {{119}, 12},
        {{120}, 120},
        {{126}, 32},
        {{128}, 4},
        {{132, 134}, 30},
        {{306}, 600000},
        {{504}, 50055},
        {{610}, 144},
        {{802}, 3},
        {{803}, 5},
        {{0, 1, 999, 107, -5}, 0},
    };
    testing::internal::CaptureStdout();
    for (const auto& row : rows) {
        for (int id : row.first) {
            EXPECT_EQ(vn_default_int(id), row.second) << "id " << id;
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The branded table differs from the plain one for some ids and agrees for others: 24 is 4630
// instead of 6150, while 10 is 50001 in both.
TEST_F(VnDefaultsTest, BrandedTable) {
    for (int id : {1, 101, 301, 401, 501, 601, 801}) {
        EXPECT_STREQ(vn_oem_default_string(id).value(), "") << id;
    }
    EXPECT_STREQ(vn_default_string(301).value(), "/etc/vn.conf");
    EXPECT_STREQ(vn_oem_default_string(17).value(), "priority");
    EXPECT_STREQ(vn_oem_default_string(13).value(), "/var/log/supelog");
    EXPECT_EQ(vn_oem_default_int(22), 16);
    EXPECT_EQ(vn_oem_default_int(24), 4630);
    EXPECT_EQ(vn_oem_default_int(54), -1);
    EXPECT_EQ(vn_oem_default_int(107), 1);
    EXPECT_EQ(vn_oem_default_int(10), 50001);
}

TEST_F(VnDefaultsTest, SecretsAreSettingsOfTheInstallation) {
    EXPECT_STREQ(vn_default_string(202).value(), "");
    vn_default_set_secret(506, VnString("s3cret"));
    EXPECT_STREQ(vn_default_string(506).value(), "s3cret");
    // The text table test expects id 506 to be empty, so the value must be put back before this
    // test ends.
    vn_default_set_secret(506, VnString(""));
    EXPECT_STREQ(vn_default_string(506).value(), "");
}
