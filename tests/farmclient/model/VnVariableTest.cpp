/*
 * Checks a variable record in each of its forms: the dotted full name, the packed bytes and the
 * XML text. The expected stream is put together by hand with the Bytes helper, so packing is
 * compared with fixed bytes and not with its own reader. The record then goes through the list and
 * hash containers, whose type codes and XML names are fixed here too. Each test builds its own
 * records and shares nothing with the others.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "ModelTestUtil.h"
#include "model/VnVariable.h"
#include "model/VnVariableHash.h"
#include "model/VnVariableList.h"

using model_test::Bytes;

namespace {

TEST(VnVariable, FullNames) {
    // With the global class VnVariable leaves the pid out of its full name, though it is 12 here;
    // VnVariableId puts it in front.
    VnVariable g(12);
    g.name(VnString("site"));
    g.cls(2);
    EXPECT_EQ(g.fullname().str(), "global.site");
    VnVariableId gid(12, VnString("site"));
    gid.cls(2);
    EXPECT_EQ(gid.fullname().str(), "12-global.site");

    struct Case {
        const char* text;
        int pid;
        int cls;
        const char* name;
        const char* full;
    };
    // The name keeps its later dots, as in gpu.count, and an unknown class word gives class 0. A
    // text that starts with a dash yields no pid: "-1-job.x" keeps pid 3 and its name becomes
    // "1-job.x".
    const Case cases[] = {
        {"12-job.frame", 12, 1, "frame", "12-job.frame"},
        {"7-host.gpu.count", 7, 256, "gpu.count", "7-host.gpu.count"},
        {"global.site", 3, 2, "site", "global.site"},
        {"5-foo.x", 5, 0, "x", "5-unknown.x"},
        {"-1-job.x", 3, 0, "1-job.x", "3-unknown.1-job.x"},
    };
    for (const auto& c : cases) {
        // Starting at pid 3 shows which texts leave the pid as it was.
        VnVariable v(3);
        v.fullname(VnString(c.text));
        EXPECT_EQ(v.pid(), c.pid) << c.text;
        EXPECT_EQ(v.cls(), c.cls) << c.text;
        EXPECT_EQ(v.name().str(), c.name) << c.text;
        EXPECT_EQ(v.fullname().str(), c.full) << c.text;
    }
    // The one-string constructor fills the value, not the name, so the pid and the class keep
    // their defaults.
    VnVariable v(VnString("val"));
    EXPECT_EQ(v.pid(), -1);
    EXPECT_EQ(v.cls(), 0);
    v.clsstring(VnString("scoped"));
    EXPECT_EQ(v.cls(), 257);
    EXPECT_EQ(v.clsstring().str(), "scoped");
    // The length cuts the text: three of the six letters are kept.
    v.name("abcdef", 3);
    EXPECT_EQ(v.name().str(), "abc");
    std::ostringstream os;
    // Streaming writes the value alone; the name is "abc" by now and doesn't appear.
    os << v;
    EXPECT_EQ(os.str(), "val");
}

TEST(VnVariable, GoldenBytesAndXml) {
    VnVariable v(12);
    v.name(VnString("frame"));
    v.value(VnString("101"));
    v.cls(1);
    v.lastupdate(VnTime(5000));
    // The time is a nested object: field 5, type 33, with its own field 1 holding 5000.
    const std::string expected = Bytes()
                                     .header()
                                     .i32(1, 12)
                                     .s(2, "frame")
                                     .s(3, "101")
                                     .i32(4, 1)
                                     .obj(5, 33, Bytes().i32(1, 5000))
                                     .str();
    EXPECT_EQ(model_test::packed(v), expected);
    VnVariable back;
    ASSERT_TRUE(model_test::unpacks(back, expected));
    EXPECT_EQ(back.fullname().str(), "12-job.frame");
    EXPECT_EQ(back.value().str(), "101");
    EXPECT_EQ(back.lastupdate().value(), 5000);
    EXPECT_EQ(v.type(), 120);
    EXPECT_EQ(v.typeXML().str(), "variable");
    EXPECT_EQ(model_test::xmlElementOrder(v), "pid,name,value,cls,last_update");
    VnVariable xml;
    ASSERT_TRUE(model_test::xmlRoundTrip(v, xml));
    EXPECT_EQ(xml.fullname().str(), "12-job.frame");
    EXPECT_EQ(xml.lastupdate().value(), 5000);

    // Defaults: pid -1, class 0, time 0.
    VnVariable blank;
    // Default and empty fields are written too, so a blank record still has all five.
    EXPECT_EQ(model_test::packed(blank), Bytes()
                                             .header()
                                             .i32(1, -1)
                                             .s(2, "")
                                             .s(3, "")
                                             .i32(4, 0)
                                             .obj(5, 33, Bytes().i32(1, 0))
                                             .str());
    VnVariable copy(v);
    EXPECT_EQ(copy.value().str(), "101");
    EXPECT_EQ(copy.lastupdate().value(), 5000);
}

TEST(VnVariable, NamedContainers) {
    VnVariableList list;
    list.push(new VnVariable(VnString("a")));
    EXPECT_EQ(list.type(), 121);
    EXPECT_EQ(list.typeXML().str(), "variable_list");
    VnVariableList back;
    ASSERT_TRUE(model_test::unpacks(back, model_test::packed(list)));
    ASSERT_EQ(back.length(), 1);
    EXPECT_EQ(back.get(0)->value().str(), "a");

    VnVariableHash hash;
    // The hash takes the item first and its key second.
    hash.set(new VnVariable(VnString("b")), VnString("n"));
    EXPECT_EQ(hash.type(), 122);
    EXPECT_EQ(hash.typeXML().str(), "variable_hash");
    VnVariableHash hashBack;
    ASSERT_TRUE(model_test::xmlRoundTrip(hash, hashBack));
    ASSERT_NE(hashBack.get(VnString("n")), nullptr);
    EXPECT_EQ(hashBack.get(VnString("n"))->value().str(), "b");
}

}  // namespace
