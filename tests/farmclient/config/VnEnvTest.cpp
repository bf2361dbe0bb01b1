/*
 * Exercises a snapshot of a process environment: variables held as two parallel lists of names and
 * values, together with a umask, a working directory and drive mounts. The snapshot is written as
 * text by convert() and read back by revert(), and it also travels in a binary and an XML form. It
 * can be filled from the current process or from the output of a login program. The process tests
 * keep their effects contained by running in a child or by substituting a small shell script for
 * the login program.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ConfigTempDir.h"
#include "ConfigTestUtil.h"
#include "config/VnEnv.h"

using vntest::items;
using V = std::vector<std::string>;

// Lines are separated by newlines, not ended by them, so an empty snapshot stops right after
// "cwd=".
TEST(VnEnvText, NewSnapshotConverts) {
    VnEnv env;
    EXPECT_EQ(env.convert().str(), "umask=0\ncwd=");
    EXPECT_EQ(env.keys().length(), 0);
    EXPECT_EQ(env.mask(), 0);
}

TEST(VnEnvText, RevertReadsEveryLineKind) {
    VnEnv env;
    // A value may itself contain "=", since the first one ends the name. A value that opens a
    // shell function runs over several lines up to the closing brace.
    env.revert(
        VnString("umask=22\ncwd=/tmp/x\ndrivemap=Z:|//srv/share\nA=1\numask=7\n"
                 "B=x=y\nF=() {\n  echo hi\n}\nC=3"));
    // The mask is read as octal: 22 is 2 * 8 + 2 = 18.
    EXPECT_EQ(env.mask(), 18);
    EXPECT_STREQ(env.cwd().value(), "/tmp/x");
    EXPECT_STREQ(env.mount(VnString("Z:")).value(), "//srv/share");
    EXPECT_EQ(env.mountcount(), 1);
    // Only the first umask line sets the mask. The later one is kept as an ordinary variable of
    // that name.
    EXPECT_EQ(items(env.keys()), (V{"A", "umask", "B", "F", "C"}));
    EXPECT_EQ(items(env.values()), (V{"1", "7", "x=y", "() {\n  echo hi\n}", "3"}));
}

TEST(VnEnvText, RevertStopsAndRunsOn) {
    VnEnv env;
    // A line with an empty name ends the reading, so B is never reached.
    env.revert(VnString("A=1\n=oops\nB=2"));
    EXPECT_EQ(items(env.keys()), (V{"A"}));

    VnEnv function;
    // The closing brace has to stand on a line of its own. Here it does not, so the body swallows
    // G and H to the end of the text.
    function.revert(VnString("F=() { x; }\nG=1\nH=2"));
    EXPECT_EQ(items(function.keys()), (V{"F"}));
    EXPECT_EQ(function.value(VnString("F")).str(), "() { x; }\nG=1\nH=2");

    VnEnv noeq;
    // A name extends to the next "=" even across newlines, so a line without one is joined to the
    // name that follows.
    noeq.revert(VnString("junk\nA=1\n\nB=2"));
    EXPECT_EQ(items(noeq.keys()), (V{"junk\nA", "\nB"}));

    VnEnv again;
    again.set(VnString("A"), VnString("first"));
    // Reading adds to what the snapshot holds instead of replacing it. Lookup takes the first
    // match, so the older value stays visible.
    again.revert(VnString("A=second"));
    EXPECT_EQ(again.keys().length(), 2);
    EXPECT_STREQ(again.value(VnString("A")).value(), "first");

    VnEnv badmask;
    // A mask that is not a number gives 0, and a second cwd line becomes a variable just as a
    // second umask does.
    badmask.revert(VnString("umask=xyz\ncwd=/a\ncwd=/b"));
    EXPECT_EQ(badmask.mask(), 0);
    EXPECT_STREQ(badmask.cwd().value(), "/a");
    EXPECT_STREQ(badmask.value(VnString("cwd")).value(), "/b");
}

TEST(VnEnvText, RoundTrip) {
    VnEnv a;
    // The text shows the octal digits without the leading zero, as "umask=77".
    a.set_mask(077);
    a.set_cwd(VnString("/work/shot"));
    a.mount(VnString("Z:"), VnString("u:p@//srv/share"));
    a.mount(VnString("Y:"), VnString("//srv/other"));
    // The pairs go straight into the lists because set() would overwrite the first DUP, and the
    // round trip has to preserve duplicates and order.
    a.keys().push(new VnString("PATH"));
    a.values().push(new VnString("/bin:/usr/bin"));
    a.keys().push(new VnString("DUP"));
    a.values().push(new VnString("1"));
    a.keys().push(new VnString("DUP"));
    a.values().push(new VnString("2"));
    a.keys().push(new VnString("F"));
    a.values().push(new VnString("() {\n  true\n}"));
    const VnString text = a.convert();
    EXPECT_NE(text.str().find("umask=77\ncwd=/work/shot\n"), std::string::npos);
    VnEnv b;
    b.revert(text);
    EXPECT_EQ(items(b.keys()), items(a.keys()));
    EXPECT_EQ(items(b.values()), items(a.values()));
    EXPECT_EQ(b.mask(), 077);
    EXPECT_STREQ(b.cwd().value(), "/work/shot");
    EXPECT_STREQ(b.mount(VnString("Z:")).value(), "u:p@//srv/share");
    EXPECT_STREQ(b.mount(VnString("Y:")).value(), "//srv/other");
}

TEST(VnEnvVariables, SetClearModifyCopy) {
    VnEnv env;
    env.set(VnString("A"), VnString("1"));
    env.set(VnString("B"), VnString("2"));
    // Setting a known name replaces its value in place, so A stays ahead of B.
    env.set(VnString("A"), VnString("3"));
    EXPECT_EQ(items(env.keys()), (V{"A", "B"}));
    EXPECT_EQ(items(env.values()), (V{"3", "2"}));
    EXPECT_TRUE(env.exists(VnString("B")));
    EXPECT_FALSE(env.exists(VnString("C")));
    EXPECT_STREQ(env.value(VnString("C")).value(), "");

    env.set_mask(022);
    env.set_cwd(VnString("/x"));
    env.mount(VnString("Z:"), VnString("a"));
    VnEnv other;
    other.set(VnString("O"), VnString("o"));
    // Only the variables are taken over from the other snapshot. Mask, directory and mounts remain
    // those of env, and clear() below likewise leaves the mask alone.
    env.modify(other);
    EXPECT_EQ(items(env.keys()), (V{"O"}));
    EXPECT_EQ(env.mask(), 022);
    EXPECT_STREQ(env.cwd().value(), "/x");
    EXPECT_EQ(env.mountcount(), 1);

    VnEnv copy(env);
    EXPECT_EQ(items(copy.keys()), (V{"O"}));
    EXPECT_EQ(copy.mask(), 022);
    EXPECT_STREQ(copy.mount(VnString("Z:")).value(), "a");
    VnEnv assigned;
    assigned = env;
    EXPECT_STREQ(assigned.cwd().value(), "/x");

    env.clear();
    EXPECT_EQ(env.keys().length(), 0);
    EXPECT_EQ(env.values().length(), 0);
    EXPECT_EQ(env.mask(), 022);
}

// Names and values are paired by index, and callers can push to either list alone. A name without
// a value reads as empty and is left out of the text.
TEST(VnEnvVariables, MoreNamesThanValuesNeverFail) {
    VnEnv env;
    env.keys().push(new VnString("A"));
    env.keys().push(new VnString("B"));
    env.values().push(new VnString("1"));
    EXPECT_STREQ(env.value(VnString("B")).value(), "");
    EXPECT_EQ(env.convert().str(), "umask=0\ncwd=\nA=1");
    // B must receive its value at index 1. Otherwise the value pushed for C would line up with B.
    env.set(VnString("B"), VnString("2"));
    EXPECT_STREQ(env.value(VnString("B")).value(), "2");
    env.set(VnString("C"), VnString("3"));
    EXPECT_EQ(env.keys().length(), env.values().length());
}

TEST(VnEnvMounts, DriveMapsAndParts) {
    VnEnv env;
    // The empty line counts as a mount with an empty name, while the final newline adds nothing:
    // Z:, the empty name and Y: make 3.
    env.mountmap(VnString("Z:|a\n\nY:|b\n"));
    EXPECT_EQ(env.mountcount(), 3);
    EXPECT_STREQ(env.mount(VnString("")).value(), "");
    EXPECT_STREQ(env.mount(VnString("Y:")).value(), "b");
    // Z: is already known and the line without a bar adds one name, so the total goes from 3 to 4.
    env.mountmap(VnString("Z:|a|b\nX:\r\n"));
    EXPECT_STREQ(env.mount(VnString("Z:")).value(), "a");
    EXPECT_TRUE(env.mount(VnString("X:\r")).length() == 0);
    VnStringList names;
    env.mounts(names);
    EXPECT_EQ(names.length(), 4);
    env.mountclear();
    EXPECT_EQ(env.mountcount(), 0);

    // The first "@" ends the login part and the first ":" inside that part separates its two
    // fields, so "a:b:c@d@e" gives "a", "b:c" and "d@e". Without an "@" the whole value is the
    // third part.
    struct {
        const char* value;
        const char* first;
        const char* second;
        const char* third;
    } parts[] = {{"u:p@//srv/share", "u", "p", "//srv/share"},
                 {"//srv/share", "", "", "//srv/share"},
                 {"a:b:c@d@e", "a", "b:c", "d@e"},
                 {"u@host", "u", "", "host"}};
    for (const auto& p : parts) {
        VnString first, second, third;
        VnEnv::_mountsplit(VnString(p.value), first, second, third);
        EXPECT_STREQ(first.value(), p.first) << p.value;
        EXPECT_STREQ(second.value(), p.second) << p.value;
        EXPECT_STREQ(third.value(), p.third) << p.value;
    }
    VnEnv m;
    m.mount(VnString("Z:"), VnString("u:p@//s"));
    VnString f, s, t;
    EXPECT_FALSE(m.mount(VnString("Q:"), f, s, t));
    EXPECT_TRUE(m.mount(VnString("Z:"), f, s, t));
    EXPECT_STREQ(t.value(), "//s");
}

TEST(VnEnvPack, BinaryAndXmlRoundTrip) {
    VnEnv a;
    a.set(VnString("A"), VnString("1"));
    a.set(VnString("B"), VnString("two words"));
    a.set_mask(022);
    a.set_cwd(VnString("/w"));
    a.mount(VnString("Z:"), VnString("//s"));
    a.pack();
    VnEnv b;
    // The binary form has to be read before packXML() is called, because both forms are fetched
    // through the same packContents() and packSize().
    ASSERT_EQ(b.unpack(a.packContents(), a.packSize()), 0);
    EXPECT_EQ(b.convert().str(), a.convert().str());
    a.packXML();
    // The XML form has two top elements; a reader wants them wrapped in one.
    const std::string xml =
        "<pack>\n" + std::string(a.packContents(), static_cast<size_t>(a.packSize())) + "\n</pack>";
    EXPECT_LT(xml.find("<keys"), xml.find("<values"));
    EXPECT_LT(xml.find("<values"), xml.find("<umask"));
    EXPECT_LT(xml.find("<umask"), xml.find("<cwd"));
    EXPECT_LT(xml.find("<cwd"), xml.find("<mounts"));
    VnEnv c;
    ASSERT_EQ(c.unpackXML(xml.data(), static_cast<int>(xml.size())), 0) << xml;
    EXPECT_EQ(c.convert().str(), a.convert().str());
}

// The process environment is only touched in child processes.
TEST(VnEnvProcess, CaptureAndSetInAChild) {
    // Starting from an emptied environment makes the expected count of two exact. Capturing
    // replaces the variables, so STALE disappears, but it keeps the mounts. The final umask(0)
    // returns the mask in force, which shows that reading it left 027 in place. The child reports
    // the combined result through its exit code.
    EXPECT_EXIT(
        {
            ::clearenv();
            VnEnv::setEnv(VnString("VN_TEST_A"), VnString("x=y"));
            VnEnv::setEnv(VnString("VN_TEST_B"), VnString(""));
            const mode_t old = ::umask(027);
            (void)old;
            VnEnv env;
            env.set(VnString("STALE"), VnString("1"));
            env.mount(VnString("Z:"), VnString("kept"));
            env.setToEnv();
            bool ok = VnEnv::valueEnv(VnString("VN_TEST_A")) == VnString("x=y") &&
                      VnEnv::valueEnv(VnString("VN_NOT_SET")).length() == 0 &&
                      env.keys().length() == 2 && *env.keys().get(0) == VnString("VN_TEST_A") &&
                      *env.values().get(0) == VnString("x=y") && env.mask() == 027 &&
                      env.cwd().length() > 0 && !env.exists(VnString("STALE")) &&
                      env.mount(VnString("Z:")) == VnString("kept") && ::umask(0) == 027;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(VnEnvProcess, LoginEnvironmentThroughTheLoginProgram) {
    vntest::TempDir dir;
    // The script prints its own arguments as a variable, which lets the test see the command line.
    // What comes before the __VNSTART__ line must be skipped, as a login may print messages of its
    // own.
    const std::string fake = dir.write("fake-su",
                                       "#!/bin/sh\n"
                                       "echo \"motd line\"\n"
                                       "echo __WIPE__\n"
                                       "echo __VNSTART__\n"
                                       "echo \"ARGS=$*\"\n"
                                       "printf 'F=() {\\n  echo hi\\n}\\n'\n"
                                       "printf 'umask=0022'\n");
    ASSERT_EQ(::chmod(fake.c_str(), 0700), 0);
    VnEnv::loginprogram(VnString(fake));
    VnEnv env;
    env.set(VnString("OLD"), VnString("gone"));
    env.set_cwd(VnString("/kept"));
    env.setToEnv(VnString("render"), VnString("/bin/bash"));
    // The program name is shared by all snapshots, so it is restored before the checks.
    VnEnv::loginprogram(VnString("su"));
    EXPECT_EQ(items(env.keys()), (V{"ARGS", "F"}));
    EXPECT_EQ(env.value(VnString("ARGS")).str().rfind("-s /bin/bash - render -c ", 0), 0u);
    EXPECT_STREQ(env.value(VnString("F")).value(), "() {\n  echo hi\n}");
    EXPECT_EQ(env.mask(), 022);
    // The script prints no cwd line, so the earlier directory survives although the variables were
    // replaced.
    EXPECT_STREQ(env.cwd().value(), "/kept");
}

// Without the start marker the output is not trusted as variables: A is not read, yet OLD is still
// removed.
TEST(VnEnvProcess, NoMarkerLeavesNoVariables) {
    vntest::TempDir dir;
    const std::string fake = dir.write("fake-su", "#!/bin/sh\necho A=1\n");
    ASSERT_EQ(::chmod(fake.c_str(), 0700), 0);
    VnEnv::loginprogram(VnString(fake));
    VnEnv env;
    env.set(VnString("OLD"), VnString("gone"));
    env.setToEnv(VnString("render"), VnString(""));
    VnEnv::loginprogram(VnString("su"));
    EXPECT_EQ(env.keys().length(), 0);
}
