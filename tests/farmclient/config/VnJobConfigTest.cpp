/*
 * Checks how a job type is found on a search path and how its job.conf is read. The fixture builds
 * job type folders in a temporary directory; each test then constructs a VnJobConfig from a name
 * and a colon-separated path, and reads valid() and the options. The last test lists the types
 * that available() gathers from a given path, the environment and the client settings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ConfigTempDir.h"
#include "ConfigTestUtil.h"
#include "config/VnClientConfig.h"
#include "config/VnDefaults.h"
#include "config/VnEnv.h"
#include "config/VnJobConfig.h"

using vntest::items;

namespace {

class VnJobConfigTest : public testing::Test {
protected:
    void SetUp() override {
        // The directory setting outlives a single test, so it is reset on both sides: here to drop
        // an earlier value, and in TearDown to leave none behind.
        vn_default_reset_vndir();
        // Keep the built-in template paths inside the test folder.
        vn_default_set_vndir(VnString(dir.mkdirs("install/vorn")), VN_DIR_LEVEL_API);
    }
    void TearDown() override { vn_default_reset_vndir(); }

    // Creates the folder where/name and returns its full path. An empty conf leaves out job.conf,
    // which gives a folder that matches by name but defines nothing.
    std::string type(const std::string& where, const std::string& name, const std::string& conf) {
        dir.mkdirs(where + "/" + name);
        if (!conf.empty()) {
            dir.write(where + "/" + name + "/job.conf", conf);
        }
        return dir.file(where + "/" + name);
    }

    vntest::TempDir dir;
};

}  // namespace

TEST_F(VnJobConfigTest, FirstDirectoryOnThePathWins) {
    const std::string a = type("a", "render", "detail = 'from a'\n");
    type("b", "render", "detail = 'from b'\n");
    const VnString path = VnString(dir.file("a") + ":" + dir.file("b"));
    VnJobConfig c(VnString("render"), path);
    EXPECT_TRUE(c.valid());
    EXPECT_STREQ(c.detail().value(), "from a");
    // On success jobtype() is the folder that was found, not the name passed in; for an unknown
    // type it stays the plain name.
    EXPECT_STREQ(c.jobtype().value(), a.c_str());
    EXPECT_STREQ(c.path().value(), path.value());

    // A first match without a definition stops the search anyway.
    type("c", "comp", "");
    type("d", "comp", "detail = d\n");
    // The doubled and the trailing colon put empty entries on the path, which must not upset the
    // search.
    VnJobConfig bare(VnString("comp"), VnString(dir.file("c") + "::" + dir.file("d") + ":"));
    EXPECT_FALSE(bare.valid());
    EXPECT_STREQ(bare.detail().value(), "");

    VnJobConfig unknown(VnString("nosuch"), path);
    EXPECT_FALSE(unknown.valid());
    EXPECT_STREQ(unknown.jobtype().value(), "nosuch");
    EXPECT_STREQ(unknown.option(VnString("detail"), true).value(), "");
}

TEST_F(VnJobConfigTest, VersionChecks) {
    // The expectations fit a running version that meets a minimum of 7.5 but not 8.0. 7.50 is
    // accepted as a required version, and "new", which is no number, imposes no limit.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"minimum_vorn_version = 8.0", false},  {"minimum_vorn_version = 7.5", true},
        {"minimum_vorn_version = 7", true},     {"minimum_vorn_version = 6.9", true},
        {"minimum_vorn_version = 7.5.1", true}, {"required_vorn_version = 7.50", true},
        {"required_vorn_version = 8", false},   {"required_vorn_version = new", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "t" + std::to_string(n++);
        type("v", name, c.first + "\njob_priority = 50\n");
        VnJobConfig jc(VnString{name}, VnString(dir.file("v")));
        EXPECT_EQ(jc.valid(), c.second) << c.first;
        // Options stay readable even when the version check makes the type invalid.
        EXPECT_STREQ(jc.job_priority().value(), "50") << c.first;
    }
}

TEST_F(VnJobConfigTest, BindingsAndPaths) {
    const std::string where = type("t", "maya",
                                   "gui_submit_library_linux = linux.py\n"
                                   "gui_submit_binding = python\n"
                                   "gui_submit_library = submit.py\n"
                                   "execute_binding_linux = perl\n"
                                   "execute_library_linux = /abs/run.pl\n"
                                   "execute_binding = python\n"
                                   "execute_library = run.py\n"
                                   "gui_icon = icons/job.png\n"
                                   "callback_library = C:\\cb.py\n"
                                   "job_cluster = /fx\njob_flags = mail\njob_cpus = 4\n"
                                   "other = lib/x.so\n");
    VnJobConfig c(VnString("maya"), VnString(dir.file("t")));
    ASSERT_TRUE(c.valid());
    // The _linux library has no _linux binding beside it, so the general pair is used. The execute
    // options have both and take the Linux pair, so binding and library never come from different
    // sets.
    EXPECT_STREQ(c.gui_submit_binding().value(), "python");
    EXPECT_STREQ(c.gui_submit_library().value(), (where + "/submit.py").c_str());
    EXPECT_STREQ(c.execute_binding().value(), "perl");
    EXPECT_STREQ(c.execute_library().value(), "/abs/run.pl");
    // A relative path is joined to the job type's folder, while /abs/run.pl and the drive path
    // C:\cb.py are left as they are.
    EXPECT_STREQ(c.gui_icon().value(), (where + "/icons/job.png").c_str());
    EXPECT_STREQ(c.callback_library().value(), "C:\\cb.py");
    EXPECT_STREQ(c.job_cluster().value(), "/fx");
    EXPECT_STREQ(c.job_flags().value(), "mail");
    EXPECT_STREQ(c.job_cpus().value(), "4");
    EXPECT_STREQ(c.gui_job_display_library().value(), "");
    EXPECT_STREQ(c.option(VnString("other"), false).value(), "lib/x.so");
    // Passing true asks for the value as a path. An absent option still gives an empty string and
    // not the bare folder.
    EXPECT_STREQ(c.option(VnString("other"), true).value(), (where + "/lib/x.so").c_str());
    EXPECT_STREQ(c.option(VnString("absent"), true).value(), "");
}

TEST_F(VnJobConfigTest, AvailableListsEachValidTypeOnce) {
    type("a", "render", "detail = a\n");
    type("b", "render", "detail = b\n");
    type("b", "comp", "detail = c\n");
    type("b", ".hidden", "detail = h\n");
    type("b", "broken", "");
    type("w", "nuke", "detail = n\n");
    type("w", "old", "minimum_vorn_version = 9\n");
    dir.write("b/plainfile", "not a directory");

    VnEnv env;
    env.set(VnString("VNPATH"), VnString(dir.file("a")));
    const std::string conf = dir.write("vn.conf", "worker_template_path = " + dir.file("w") + "\n");
    VnClientConfig settings(VnString{conf}, env);

    VnStringList list;
    list.push(new VnString("kept"));
    // render exists in a and b but is listed once. Left out are .hidden, broken without a
    // job.conf, old with its minimum of 9, and the plain file.
    VnJobConfig::available(VnString(dir.file("b")), list, env, settings);
    std::vector<std::string> names = items(list);
    ASSERT_FALSE(names.empty());
    // The entry already in the list must stay in front, so this is checked before sorting. The
    // rest is sorted because the test does not depend on the order in which types are found.
    EXPECT_EQ(names.front(), "kept");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"comp", "kept", "nuke", "render"}));

    // The order decides which folder wins: VNPATH first, then worker_template_path, then the
    // defaults 302 and 112.
    EXPECT_EQ(VnJobConfig::searchpath(env, settings).str(), dir.file("a") + ":" + dir.file("w") +
                                                                ":" + vn_default_string(302).str() +
                                                                ":" + vn_default_string(112).str());
}
