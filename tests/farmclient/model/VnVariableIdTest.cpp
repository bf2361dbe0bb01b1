/*
 * Checks the variable id, made of a pid, a class and a name, in its two text forms. The full form,
 * such as 12-global.site, carries the class; the short form, such as 12_frame, leaves it out.
 * Stream, XML and list round trips follow.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "ModelTestUtil.h"
#include "model/VnVariableId.h"
#include "model/VnVariableIdList.h"

using model_test::Bytes;

namespace {

TEST(VnVariableId, ClassNames) {
    struct Case {
        int code;
        const char* name;
    };
    const Case cases[] = {
        {1, "job"}, {2, "global"}, {256, "host"}, {257, "scoped"}, {0, "unknown"}};
    for (const auto& c : cases) {
        VnVariableId v;
        v.cls(c.code);
        EXPECT_EQ(v.clsstring().str(), c.name);
        VnVariableId back;
        // 9 is a marker: the "unknown" row expects 0, which proves that an unknown name overwrites
        // the class.
        back.cls(9);
        back.clsstring(VnString(c.name));
        EXPECT_EQ(back.cls(), c.code) << c.name;
    }
    VnVariableId v;
    v.cls(3);
    // A code without a name reads as "unknown", and a name in the wrong case sets class 0.
    EXPECT_EQ(v.clsstring().str(), "unknown");
    v.clsstring(VnString("Job"));
    EXPECT_EQ(v.cls(), 0);
}

TEST(VnVariableId, ReadsFullNames) {
    struct Case {
        const char* text;
        int pid;
        int cls;
        const char* name;
    };
    // The text is split at the first dash and then at the first dot, so "gpu.count" keeps its dot.
    // Without digits before the dash the pid is left at 99. In "-1-job.x" the dash comes first, so
    // no pid is read and the rest becomes the name.
    const Case cases[] = {
        {"12-job.frame", 12, 1, "frame"},
        {"7-host.gpu.count", 7, 256, "gpu.count"},
        {"global.site", 99, 2, "site"},
        {"5-foo.x", 5, 0, "x"},
        {"-1-job.x", 99, 0, "1-job.x"},
        {"3-scoped", 3, 257, ""},
        {"", 99, 0, ""},
    };
    for (const auto& c : cases) {
        VnVariableId v(99);
        v.fullname(VnString(c.text));
        EXPECT_EQ(v.pid(), c.pid) << c.text;
        EXPECT_EQ(v.cls(), c.cls) << c.text;
        EXPECT_EQ(v.name().str(), c.name) << c.text;
    }
    VnVariableId g(12, VnString("site"));
    g.cls(2);
    // The pid is written even for the global class, although "global.site" can be read without
    // one.
    EXPECT_EQ(g.fullname().str(), "12-global.site");
}

TEST(VnVariableId, ShortText) {
    EXPECT_EQ(VnVariableId(12, VnString("frame")).value().str(), "12_frame");
    EXPECT_EQ(VnVariableId(12, VnString("")).value().str(), "12");
    // A name starting with an exclamation mark is left out, just like an empty one.
    EXPECT_EQ(VnVariableId(12, VnString("!x")).value().str(), "12");
    struct Case {
        const char* text;
        int pid;
        const char* name;
    };
    // Only the first underscore separates, so "frame_a" stays whole. Text without a leading number
    // gives pid 0, and the name is what follows the underscore, if there is one.
    const Case cases[] = {
        {"12_frame_a", 12, "frame_a"}, {"abc", 0, ""}, {"7", 7, ""}, {"_n", 0, "n"}};
    for (const auto& c : cases) {
        VnVariableId v{VnString(c.text)};
        EXPECT_EQ(v.pid(), c.pid) << c.text;
        EXPECT_EQ(v.name().str(), c.name) << c.text;
        EXPECT_EQ(v.cls(), 0);
    }
    std::ostringstream os;
    os << VnVariableId(4, VnString("a"));
    EXPECT_EQ(os.str(), "4_a");
}

TEST(VnVariableId, GoldenBytesAndXml) {
    VnVariableId v(12, VnString("frame"));
    v.cls(257);
    const std::string expected = Bytes().header().i32(1, 12).s(2, "frame").i32(3, 257).str();
    EXPECT_EQ(model_test::packed(v), expected);
    VnVariableId back;
    ASSERT_TRUE(model_test::unpacks(back, expected));
    // The full form is used because it shows pid, class and name in one check.
    EXPECT_EQ(back.fullname().str(), "12-scoped.frame");
    EXPECT_EQ(v.type(), 130);
    EXPECT_EQ(v.typeXML().str(), "variable_id");
    EXPECT_EQ(model_test::xmlElementOrder(v), "pid,name,cls");
    VnVariableId xml;
    ASSERT_TRUE(model_test::xmlRoundTrip(v, xml));
    EXPECT_EQ(xml.fullname().str(), "12-scoped.frame");
    EXPECT_EQ(VnVariableId().pid(), -1);

    VnVariableIdList list;
    list.push(new VnVariableId(v));
    EXPECT_EQ(list.type(), 131);
    EXPECT_EQ(list.typeXML().str(), "variable_id_list");
    VnVariableIdList listBack;
    ASSERT_TRUE(model_test::unpacks(listBack, model_test::packed(list)));
    ASSERT_EQ(listBack.length(), 1);
    // The short form does not show the class, so this confirms pid and name only.
    EXPECT_EQ(listBack.get(0)->value().str(), "12_frame");
}

}  // namespace
