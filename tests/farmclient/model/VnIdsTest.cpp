/*
 * Checks how job, work and callback ids convert to and from text, binary streams and XML, and that
 * the registry can build the kinds by type code. The text tests parse a string, look at the parts
 * and write it back, so loose input such as "12." is seen to settle into one form. The stream test
 * compares packed bytes with a hand-built stream and then decodes that same stream, which holds
 * writer and reader each to a fixed layout instead of just to one another. The tests share no
 * state.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "RecordTestUtil.h"
#include "core/VnContentRegistry.h"
#include "model/VnCallbackId.h"
#include "model/VnCallbackIdList.h"
#include "model/VnJobId.h"
#include "model/VnJobIdList.h"
#include "model/VnWorkId.h"
#include "model/VnWorkIdList.h"

using namespace rectest;

namespace {

TEST(VnJobId, TextForms) {
    struct Parse {
        const char* text;
        int id;
        // A subid of -1 means none was given and -2 stands for "*"; 0 is a real subid, so " 7.0"
        // keeps its suffix when written.
        int subid;
        const char* written;
    } rows[] = {
        {"12", 12, -1, "12"},     {"12.3", 12, 3, "12.3"},   {"12.", 12, -1, "12"},
        {"12.*", 12, -2, "12.*"}, {"12.3.4", 12, 3, "12.3"}, {".5", 0, 5, "0.5"},
        {"", 0, -1, "0"},         {" 7.0", 7, 0, "7.0"},
    };
    for (const Parse& r : rows) {
        SCOPED_TRACE(r.text);
        VnJobId j(VnString(r.text));
        EXPECT_EQ(j.id(), r.id);
        EXPECT_EQ(j.subid(), r.subid);
        EXPECT_EQ(j.value().str(), r.written);
    }
    // A subid below -2 is written like a missing one, with no suffix.
    EXPECT_EQ(VnJobId(12, -5).value().str(), "12");
    EXPECT_EQ(VnJobId().value().str(), "-1");
    // The result keeps the sign of the id, as the C++ remainder does: -17 gives -2 and not 3, so a
    // caller using it as an index must handle negatives.
    EXPECT_EQ(VnJobId(-17, 0).sid(5), -2);
    EXPECT_EQ(VnJobId(17).sid(5), 2);
    std::ostringstream os;
    os << VnJobId(12, -2);
    EXPECT_EQ(os.str(), "12.*");
}

TEST(VnWorkId, TextForms) {
    // The split is at the first colon; later colons belong to the name, so "7:frame-1:a" gives id
    // 7 and name "frame-1:a".
    VnWorkId w(VnString("7:frame-1:a"));
    EXPECT_EQ(w.id(), 7);
    EXPECT_EQ(w.name().str(), "frame-1:a");
    EXPECT_EQ(w.workid(), -1);
    EXPECT_EQ(w.value().str(), "7:frame-1:a");
    w.workid(4);
    // Text without a colon clears the name left by the earlier parse instead of keeping
    // "frame-1:a".
    w.value(VnString("7"));
    EXPECT_EQ(w.name().str(), "");
    EXPECT_EQ(w.workid(), 4);  // parsing leaves the item number alone
    w.value(VnString("8:b"));
    EXPECT_EQ(w.name().str(), "b");
    EXPECT_EQ(VnWorkId(12, VnString("frame0001")).value().str(), "12:frame0001");
    EXPECT_EQ(VnWorkId().value().str(), "-1");
    EXPECT_EQ(VnWorkId(3).value().str(), "3");
}

TEST(VnCallbackId, TextForms) {
    struct Parse {
        const char* text;
        int id;
        // As with job subids, -1 means no callid and -2 means "*". A bare trailing "^" counts as
        // none, so "9^" is written back as "9".
        int callid;
        const char* written;
    } rows[] = {{"9^2", 9, 2, "9^2"},
                {"9", 9, -1, "9"},
                {"9^*", 9, -2, "9^*"},
                {"12^0", 12, 0, "12^0"},
                {"9^", 9, -1, "9"}};
    for (const Parse& r : rows) {
        SCOPED_TRACE(r.text);
        VnCallbackId c(VnString(r.text));
        EXPECT_EQ(c.id(), r.id);
        EXPECT_EQ(c.callid(), r.callid);
        EXPECT_EQ(c.value().str(), r.written);
    }
    EXPECT_EQ(VnCallbackId(3, -7).value().str(), "3");
}

TEST(VnIds, GoldenWireForms) {
    VnJobId j(12, 3);
    Bytes jb;
    jb.i32(1).intField(1, 12).intField(2, 3);
    EXPECT_EQ(packBytes(j), jb.b);

    VnWorkId w(12, VnString("frame0001"));
    w.workid(5);
    Bytes wb;
    // The item number travels as field 3 although value() leaves it out of the text, which is why
    // the decoded id is checked through workid() as well.
    wb.i32(1).intField(1, 12).strField(2, "frame0001").intField(3, 5);
    EXPECT_EQ(packBytes(w), wb.b);

    VnCallbackId c(12, 0);
    Bytes cb;
    // A callid of 0 is still written; dropping it as a default would decode as -1, meaning none.
    cb.i32(1).intField(1, 12).intField(2, 0);
    EXPECT_EQ(packBytes(c), cb.b);

    VnJobId jback;
    ASSERT_EQ(unpackBytes(jback, jb.b), 0);
    EXPECT_EQ(jback.value().str(), "12.3");
    VnWorkId wback;
    ASSERT_EQ(unpackBytes(wback, wb.b), 0);
    EXPECT_EQ(wback.value().str(), "12:frame0001");
    EXPECT_EQ(wback.workid(), 5);
    VnCallbackId cback;
    ASSERT_EQ(unpackBytes(cback, cb.b), 0);
    EXPECT_EQ(cback.callid(), 0);

    // A list of ids: count, then one object field 10 per element.
    VnJobIdList list;
    list.push(new VnJobId(1, -1));
    list.push(new VnJobId(2, -2));
    Bytes e1, e2, lb;
    // Element bodies carry no leading 1 of their own; that value appears once, at the start of the
    // whole stream.
    e1.intField(1, 1).intField(2, -1);
    e2.intField(1, 2).intField(2, -2);
    lb.i32(1).intField(1, 2).objField(10, 19, e1).objField(10, 19, e2);
    EXPECT_EQ(packBytes(list), lb.b);
    VnJobIdList lback;
    ASSERT_EQ(unpackBytes(lback, lb.b), 0);
    ASSERT_EQ(lback.length(), 2);
    EXPECT_EQ(lback.get(1)->value().str(), "2.*");
}

TEST(VnIds, GoldenXmlForms) {
    VnJobId j(12, 3);
    EXPECT_EQ(xmlOf(j),
              "<version>1</version>\n<object type = "
              "'job_id'>\n\t<id>12</id>\n\t<sub_id>3</sub_id>\n</object>");
    VnWorkId w(12, VnString("f"));
    // The unset item number is written out as -1, not omitted.
    EXPECT_EQ(xmlOf(w),
              "<version>1</version>\n<object type = 'work_id'>\n\t<id>12</id>\n\t<name>f</name>\n"
              "\t<work_id>-1</work_id>\n</object>");
    VnCallbackId c(12, -2);
    EXPECT_EQ(xmlOf(c),
              "<version>1</version>\n<object type = 'callback_id'>\n\t<id>12</id>\n"
              "\t<callid>-2</callid>\n</object>");
    VnWorkIdList wl;
    wl.push(new VnWorkId(w));
    wl.push(new VnWorkId(4, VnString("g")));
    VnWorkIdList wback;
    ASSERT_EQ(unpackXml(wback, xmlOf(wl)), 0);
    ASSERT_EQ(wback.length(), 2);
    EXPECT_EQ(wback.get(1)->value().str(), "4:g");
    VnCallbackIdList cl;
    cl.push(new VnCallbackId(c));
    VnCallbackIdList cback;
    ASSERT_EQ(unpackXml(cback, xmlOf(cl)), 0);
    ASSERT_EQ(cback.length(), 1);
    EXPECT_EQ(cback.get(0)->value().str(), "12^*");
}

TEST(VnIds, RegistryCreatesEachKind) {
    struct Row {
        int code;
        const char* xml;
    } rows[] = {{18, "job_id_list"},      {19, "job_id"},       {32, "status_tally"},
                {59, "work_id"},          {60, "work_id_list"}, {197, "callback_id"},
                {198, "callback_id_list"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        VnPack* p = VnContentRegistry::create(r.code);
        // Must be an ASSERT, since the next lines dereference the pointer.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->type(), r.code);
        EXPECT_EQ(p->typeXML().str(), r.xml);
        delete p;
    }
}

}  // namespace
