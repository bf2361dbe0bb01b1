/*
 * Checks how a client's settings are put together from a configuration text, environment variables
 * and built-in defaults. A test usually writes a text into the fixture's folder, builds a
 * VnClientConfig from its path and a VnEnv, and reads the result through the getters. Two things
 * outlive a client object: the installation folder and the password key. The fixture resets the
 * folder around each test, while the key is put back by the one test that changes it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTempDir.h"
#include "config/VnClientConfig.h"
#include "config/VnDefaults.h"
#include "config/VnEnv.h"
#include "core/VnRsaPrivateKey.h"
#include "core/VnRsaPublicKey.h"

namespace {

// Entries are used without a null check. That holds because add_supervisor_host ignores a null
// pointer, as SupervisorHosts checks.
std::vector<std::string> hosts(const VnClientConfig& c) {
    std::vector<std::string> out;
    for (int i = 0; i < c.supervisor_hosts().length(); ++i) {
        out.push_back(c.supervisor_hosts().get(i)->value().value());
    }
    return out;
}

class VnClientConfigTest : public testing::Test {
protected:
    // The installation folder belongs to the process and not to a client, so one left behind by a
    // test would change the paths the next test sees.
    void SetUp() override { vn_default_reset_vndir(); }
    void TearDown() override { vn_default_reset_vndir(); }

    // Settings from a configuration text and a few environment variables.
    std::string settings(const std::string& text) { return dir.write("vn.conf", text); }
    VnEnv environment(std::initializer_list<std::pair<const char*, const char*>> vars) {
        VnEnv env;
        for (const auto& v : vars) {
            env.set(VnString(v.first), VnString(v.second));
        }
        return env;
    }

    // Each settings() call writes the same vn.conf in here, so a second call replaces the text
    // behind a path handed out earlier.
    vntest::TempDir dir;
};

}  // namespace

TEST_F(VnClientConfigTest, NoFileNoEnvironmentGivesTheDefaults) {
    VnClientConfig c(VnString(dir.file("missing.conf")), VnEnv());
    EXPECT_EQ(c.supervisor_hosts().length(), 0);
    EXPECT_STREQ(c.vn_domain().value(), "");
    EXPECT_STREQ(c.vn_region().value(), "");
    EXPECT_EQ(c.supervisor_port(), 50001);
    EXPECT_EQ(c.supervisor_sub_port(), 50002);
    EXPECT_EQ(c.worker_port(), 50011);
    EXPECT_EQ(c.supervisor_http_port(), 44444);
    EXPECT_EQ(c.client_timeout(), 600000);
    // The default applies when the option is absent. An option that is present but empty gives 0,
    // see the Flags test.
    EXPECT_EQ(c.client_job_flags(), 8);
    EXPECT_EQ(c.client_flags(), 0);
    EXPECT_STREQ(c.supervisor_logpath().value(), "/var/spool/vorn");
    EXPECT_STREQ(c.worker_logpath().value(), "/var/spool/vorn");
    EXPECT_STREQ(c.worker_logmode().value(), "remote");
    EXPECT_STREQ(c.client_logpath().value(), "/var/spool/vorn");
    // Built from the installation folder: "/types" is added to the folder itself and "/jobtypes"
    // to its parent.
    EXPECT_STREQ(c.worker_template_path().value(),
                 "/usr/local/zav/vorn/types:/usr/local/zav/jobtypes");
    EXPECT_STREQ(c.worker_address().value(), "");
    EXPECT_STREQ(VnClientConfig::vn_directory().value(), "/usr/local/zav/vorn");
    EXPECT_EQ(c.type(), 75);
}

TEST_F(VnClientConfigTest, SupervisorHosts) {
    // Both option names feed one host list, while vn_supervisor() returns the text of its own
    // option alone.
    const std::string file = settings("supervisor_host = a\nvn_supervisor = b\n");
    VnClientConfig both(VnString{file}, VnEnv());
    EXPECT_EQ(hosts(both), (std::vector<std::string>{"a", "b"}));
    EXPECT_STREQ(both.vn_supervisor().value(), "b");

    // The hosts are a and b with or without the variable, so the text "a, b" is what proves that
    // the variable was used.
    VnClientConfig env(VnString{file}, environment({{"VN_SUPERVISOR", "a, b"}}));
    EXPECT_EQ(hosts(env), (std::vector<std::string>{"a", "b"}));
    EXPECT_STREQ(env.vn_supervisor().value(), "a, b");

    // An empty variable counts as not set, and the hosts of the file stay.
    VnClientConfig empty(VnString{file}, environment({{"VN_SUPERVISOR", ""}}));
    EXPECT_EQ(hosts(empty), (std::vector<std::string>{"a", "b"}));

    // Blanks and commas separate hosts and the empty piece between two commas is dropped. A tab
    // does not separate, so the third host is "z\ttab".
    VnClientConfig list(VnString(settings("supervisor_host = 'x:4000 y,,z\ttab'\n")), VnEnv());
    EXPECT_EQ(hosts(list), (std::vector<std::string>{"x:4000", "y", "z\ttab"}));

    // A host already listed is not added twice, so the count stays 3. Then "w" makes it 4 and the
    // null pointer changes nothing.
    list.add_supervisor_host(new VnHostname(VnString("y")));
    EXPECT_EQ(list.supervisor_hosts().length(), 3);
    list.add_supervisor_host(new VnHostname(VnString("w")));
    list.add_supervisor_host(nullptr);
    EXPECT_EQ(list.supervisor_hosts().length(), 4);
}

TEST_F(VnClientConfigTest, DomainAndRegion) {
    const std::string file = settings("supervisor_domain = x\nvn_domain = y\nvn_region = eu\n");
    // With both options given, vn_domain wins over supervisor_domain, and the variable below wins
    // over both.
    VnClientConfig c(VnString{file}, VnEnv());
    EXPECT_STREQ(c.vn_domain().value(), "y");
    EXPECT_STREQ(c.vn_region().value(), "eu");
    VnClientConfig e(VnString{file}, environment({{"VN_DOMAIN", "z"}}));
    EXPECT_STREQ(e.vn_domain().value(), "z");
    // An empty vn_domain does not hide supervisor_domain, which then supplies the value.
    VnClientConfig only(VnString(settings("supervisor_domain = x\nvn_domain =\n")), VnEnv());
    EXPECT_STREQ(only.vn_domain().value(), "x");
}

TEST_F(VnClientConfigTest, Numbers) {
    // The leading number counts, so "12ms" gives 12, and a number too large for an int is held at
    // 2147483647. Zero and a text without a number give the default of 600000, but a negative
    // number is kept.
    const std::vector<std::pair<std::string, int>> timeouts = {
        {"client_timeout = 0", 600000},
        {"client_timeout = abc", 600000},
        {"client_timeout = 5000", 5000},
        {"client_timeout = 12ms", 12},
        {"client_timeout = -3", -3},
        {"client_timeout = +7", 7},
        {"client_timeout = 99999999999", 2147483647},
    };
    for (const auto& t : timeouts) {
        VnClientConfig c(VnString(settings(t.first + "\n")), VnEnv());
        EXPECT_EQ(c.client_timeout(), t.second) << t.first;
    }
    // Section headers do not keep options apart here: the second supervisor_port replaces the
    // first, giving 2, and the options under [two] are found without naming the section.
    VnClientConfig ports(
        VnString(settings("[one]\nsupervisor_port = 1\n[two]\nsupervisor_port = 2\n"
                          "worker_port = 7\nsupervisor_sub_port = 8\n"
                          "supervisor_http_port = 9\n")),
        VnEnv());
    EXPECT_EQ(ports.supervisor_port(), 2);
    EXPECT_EQ(ports.worker_port(), 7);
    EXPECT_EQ(ports.supervisor_sub_port(), 8);
    EXPECT_EQ(ports.supervisor_http_port(), 9);
}

TEST_F(VnClientConfigTest, Flags) {
    // The empty option is present, so the flags become 0 and not the default 8.
    VnClientConfig empty(VnString(settings("client_job_flags =\n")), VnEnv());
    EXPECT_EQ(empty.client_job_flags(), 0);
    VnClientConfig named(VnString(settings("client_job_flags = mail,grid\nclient_flags = ssl\n")),
                         VnEnv());
    // The names are combined into one mask, here the bits 0x400 and 0x4. A plain number, as in the
    // next case, is taken as the mask itself.
    EXPECT_EQ(named.client_job_flags(), 0x404);
    EXPECT_EQ(named.client_flags(), 0x40);
    VnClientConfig number(VnString(settings("client_job_flags = 3\nclient_flags = 128\n")),
                          VnEnv());
    EXPECT_EQ(number.client_job_flags(), 3);
    EXPECT_EQ(number.client_flags(), 128);
}

TEST_F(VnClientConfigTest, TextsAndLogPath) {
    VnClientConfig c(VnString(settings("client_logpath = /tmp/x\nclient_account = acc\n"
                                       "client_priority = 50\nclient_p_agenda_priority = 7\n"
                                       "client_cluster = /fx\nclient_restrictions = /fx/*\n"
                                       "client_mail_address = a@b\nclient_drive_map = 'Z:|//s'\n"
                                       "client_path_map = m\nclient_host_domain = d\n"
                                       "worker_address = 10.0.0.1\nworker_logmode = local\n"
                                       "worker_path_map = w\nsupervisor_logpath = /sl\n")),
                     VnEnv());
    EXPECT_STREQ(c.client_logpath().value(), "/tmp/x");
    EXPECT_STREQ(c.supervisor_logpath().value(), "/sl");
    EXPECT_STREQ(c.client_account().value(), "acc");
    // Both priorities are handed on as text and not converted to numbers.
    EXPECT_STREQ(c.client_priority().value(), "50");
    EXPECT_STREQ(c.client_p_agenda_priority().value(), "7");
    EXPECT_STREQ(c.client_cluster().value(), "/fx");
    EXPECT_STREQ(c.client_restrictions().value(), "/fx/*");
    EXPECT_STREQ(c.client_mail_address().value(), "a@b");
    // The quotes around the value in the file are not part of it.
    EXPECT_STREQ(c.client_drive_map().value(), "Z:|//s");
    EXPECT_STREQ(c.client_path_map().value(), "m");
    EXPECT_STREQ(c.client_host_domain().value(), "d");
    EXPECT_STREQ(c.worker_address().value(), "10.0.0.1");
    EXPECT_STREQ(c.worker_logmode().value(), "local");
    EXPECT_STREQ(c.worker_path_map().value(), "w");
}

TEST_F(VnClientConfigTest, InstallDirectoryEnvironmentBeatsFile) {
    const std::string file = settings("vn_directory = /from/file\n");
    VnClientConfig a(VnString{file}, VnEnv());
    EXPECT_STREQ(VnClientConfig::vn_directory().value(), "/from/file");
    // The parent of /from/file is /from, which gives the second entry /from/jobtypes.
    EXPECT_STREQ(a.worker_template_path().value(), "/from/file/types:/from/jobtypes");
    // The folder of the file is already in force at this point, and the one from the environment
    // still replaces it.
    VnClientConfig b(VnString{file}, environment({{"VN_DIR", "/from/env"}}));
    EXPECT_STREQ(VnClientConfig::vn_directory().value(), "/from/env");
    // Neither folder given here takes effect. The file ranks below the environment, and a second
    // folder from the environment does not replace the first, so the order in which clients are
    // built matters within a process.
    VnClientConfig c(VnString(settings("vn_directory = /other\n")),
                     environment({{"VN_DIR", "/x"}}));
    EXPECT_STREQ(VnClientConfig::vn_directory().value(), "/from/env");
}

TEST_F(VnClientConfigTest, ClientsOfUnchangedSettingsAreAlikeAndEachHasItsOwn) {
    using Hosts = std::vector<std::string>;
    const std::string file =
        settings("supervisor_host = 'a b'\nvn_domain = d\nclient_timeout = 5000\n");
    VnClientConfig first(VnString{file}, VnEnv());
    // Added to the first client alone. The second is built from the same unchanged file and must
    // not see "c".
    first.add_supervisor_host(new VnHostname(VnString("c")));
    VnClientConfig second(VnString{file}, VnEnv());
    EXPECT_EQ(hosts(first), (Hosts{"a", "b", "c"}));
    EXPECT_EQ(hosts(second), (Hosts{"a", "b"}));
    EXPECT_STREQ(second.vn_domain().value(), "d");
    EXPECT_EQ(second.client_timeout(), 5000);
    EXPECT_STREQ(second.worker_template_path().value(),
                 "/usr/local/zav/vorn/types:/usr/local/zav/jobtypes");
    // Whatever the settings are made of changes, they are made afresh: the
    // environment, the installation folder, the file.
    VnClientConfig env(VnString{file}, environment({{"VN_SUPERVISOR", "x"}, {"VN_DOMAIN", "e"}}));
    EXPECT_EQ(hosts(env), (Hosts{"x"}));
    EXPECT_STREQ(env.vn_domain().value(), "e");
    // The folder changes while the file stays the same, so the template path must follow the new
    // folder and the hosts must still come from the file.
    vn_default_set_vndir(VnString("/api/dir"), VN_DIR_LEVEL_API);
    VnClientConfig moved(VnString{file}, VnEnv());
    EXPECT_STREQ(moved.worker_template_path().value(), "/api/dir/types:/api/jobtypes");
    EXPECT_EQ(hosts(moved), (Hosts{"a", "b"}));
    // Overwrites the file that the path in use points to. The new text has no domain or timeout,
    // so these must fall back to the defaults and not keep d and 5000.
    settings("supervisor_host = z\n");
    VnClientConfig changed(VnString{file}, VnEnv());
    EXPECT_EQ(hosts(changed), (Hosts{"z"}));
    EXPECT_STREQ(changed.vn_domain().value(), "");
    EXPECT_EQ(changed.client_timeout(), 600000);
}

TEST_F(VnClientConfigTest, DisplayWritesEveryLine) {
    VnClientConfig c(VnString(settings("supervisor_host = a\n")), VnEnv());
    testing::internal::CaptureStdout();
    c.display();
    const std::string out = testing::internal::GetCapturedStdout();
    // Searching for several lines as one text checks their order as well as their content.
    EXPECT_NE(out.find("vn_supervisor(s) total: 1\nvn_supervisor: a\nvn_domain: \n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("client_job_flags: 8\nclient_timeout: 600000\n"), std::string::npos);
    // No printed line mentions http, although supervisor_http_port is a setting too.
    EXPECT_EQ(out.find("http"), std::string::npos);
}

// The private key made here stands for the receiving side. If it can decrypt what passwordKey()
// encrypted, the public half from the settings is really in use.
TEST_F(VnClientConfigTest, PasswordKeyComesFromTheSettingsWithTheBuiltinDefault) {
    VnRsaPrivateKey own;
    ASSERT_TRUE(own.create("zdeployment key1", "ydeployment key2"));
    const std::string modulus = own.modulus().stringvalue().value();
    const std::string exponent = own.exponent().stringvalue().value();
    // The blocks below need both texts at full length, so the test stops here if the key came out
    // otherwise.
    ASSERT_EQ(modulus.size(), 64u);
    ASSERT_EQ(exponent.size(), 8u);

    {
        // Without a file the client reports the built-in pair, and that pair counts as valid.
        VnClientConfig c(VnString(dir.file("missing.conf")), VnEnv());
        EXPECT_TRUE(c.client_password_key_valid());
        EXPECT_STREQ(c.client_password_modulus().value(), VnRsaPublicKey::kBuiltinModulus);
        EXPECT_STREQ(c.client_password_exponent().value(), VnRsaPublicKey::kBuiltinExponent);
    }
    {
        VnClientConfig c(VnString(settings("client_password_modulus = " + modulus +
                                           "\nclient_password_exponent = " + exponent + "\n")),
                         VnEnv());
        EXPECT_TRUE(c.client_password_key_valid());
        // The client is not asked for the key: building it has put the pair from the settings in
        // force for the whole process.
        const VnString cipher = VnRsaPublicKey::passwordKey().encrypt(VnString("hunter2"));
        EXPECT_STREQ(own.decrypt(cipher).value(), "hunter2");
    }
    {
        // A malformed key is refused and the key in force stays.
        VnClientConfig c(VnString(settings("client_password_modulus = 1234\n")), VnEnv());
        // The answer concerns the settings of this client, while passwordKey() is shared. It still
        // holds the key from the block before, so the order of these blocks matters.
        EXPECT_FALSE(c.client_password_key_valid());
        const VnString cipher = VnRsaPublicKey::passwordKey().encrypt(VnString("hunter2"));
        EXPECT_STREQ(own.decrypt(cipher).value(), "hunter2");
    }
    // The key in force outlives the clients, and later tests in this process would otherwise go on
    // with the one made here.
    VnRsaPublicKey::resetPasswordKey();
}
