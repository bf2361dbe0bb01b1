/*
 * Pins down the stored form of the command, order, result and fault records: class codes, the
 * sequence and types of the fields in the binary stream, and the XML element names. The usual path
 * is to fill a record, pack it, unpack it into a fresh one and compare the packed bytes of both.
 * Further checks show that copies are independent, while steal hands over the records themselves.
 * No farm is involved, and each test builds its own records.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CommandRecordsTestUtil.h"
#include "api/VnBumpCommand.h"
#include "api/VnCommand.h"
#include "api/VnFault.h"
#include "api/VnFaultList.h"
#include "api/VnFilter.h"
#include "api/VnModifyCommand.h"
#include "api/VnOrder.h"
#include "api/VnResult.h"
#include "core/VnMessage.h"

using namespace cmdtest;

namespace {

// Field types as the stream marks them. An object field is listed with the class code of its
// content as well.
constexpr int kInt = 1, kStr = 3, kObj = 4, kU8 = 6;

// The nine command fields in their write order.
std::vector<Field> commandFields() {
    // The bump and modify commands write these nine first and then their own fields 10 and 11, so
    // a change here moves the expectations of three tests.
    return {f(1, kObj, 21), f(2, kObj, 18), f(3, kObj, 60), f(4, kObj, 55), f(5, kU8),
            f(6, kInt),     f(7, kU8),      f(8, kInt),     f(9, kObj, 198)};
}

// Gives every member a value other than its default, so that one lost on the way cannot pass
// unnoticed. That is why restrictions and background, which start at 1, are set to 0.
void fillTargets(VnCommand& c) {
    c.filters().push(new VnFilter(VnString("name"), VnString("render01")));
    c.jobids().push(new VnJobId(12));
    c.jobids().push(new VnJobId(15, 2));
    c.workids().push(new VnWorkId(12, VnString("frame.0001")));
    c.callbackids().push(new VnCallbackId(12, 3));
    c.groups().push(new VnString("lighting"));
    c.restrictions(0);
    c.background(0);
    c.limit(7);
    c.action(225);
}

// An id made from one number reads "12" and one made from two reads "15.2", so comparing the texts
// covers both parts.
std::vector<std::string> jobIdTexts(const VnJobIdList& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.length(); ++i) {
        out.push_back(l.get(i)->value().str());
    }
    return out;
}

TEST(VnCommand, DefaultsAndActionConstructor) {
    VnCommand c;
    EXPECT_EQ(c.type(), 30);
    EXPECT_EQ(c.typeXML().str(), "command");
    EXPECT_EQ(c.restrictions(), 1);
    EXPECT_EQ(c.background(), 1);
    EXPECT_EQ(c.limit(), 0);
    EXPECT_EQ(c.action(), 0);
    // Lengths are not negative, so a sum of zero means that each list is empty.
    EXPECT_EQ(c.filters().length() + c.jobids().length() + c.workids().length() +
                  c.callbackids().length() + c.groups().length(),
              0);
    VnCommand k(207);
    EXPECT_EQ(k.action(), 207);
    c.action(207);
    // An action given to the constructor or set later must pack alike, so the constructor may not
    // disturb any other default.
    EXPECT_EQ(bytesOf(k), bytesOf(c));
    // Empty lists and default numbers are written too: all nine fields are present though nothing
    // was filled in.
    EXPECT_EQ(fieldsOf(bytesOf(c)), commandFields());
}

TEST(VnCommand, BinaryAndXmlRoundTripKeepEveryMember) {
    VnCommand c;
    fillTargets(c);
    const std::string bytes = bytesOf(c);
    VnCommand back;
    ASSERT_EQ(unpackFrom(back, bytes), 0);
    // Equal bytes alone would not reveal a member that packing leaves out on both sides, so some
    // values are also read directly below.
    EXPECT_EQ(bytesOf(back), bytes);
    EXPECT_EQ(jobIdTexts(back.jobids()), (std::vector<std::string>{"12", "15.2"}));
    EXPECT_EQ(back.limit(), 7);
    EXPECT_EQ(back.restrictions(), 0);
    EXPECT_EQ(back.filters().get(0)->name().str(), "name");

    const std::string xml = xmlOf(c);
    for (const char* el : {"filter_list", "job_id_list", "work_id_list", "group_list",
                           "restrictions", "limit", "background", "action", "callback_id_list"}) {
        EXPECT_NE(xml.find(el), std::string::npos) << el;
    }
    VnCommand fromXml;
    ASSERT_EQ(unpackXmlFrom(fromXml, xml), 0);
    // Compared in binary form, which shows that the XML path loses nothing the binary path keeps.
    EXPECT_EQ(bytesOf(fromXml), bytes);
}

TEST(VnCommand, AbsentFieldsKeepDefaultsAndCopiesAreIndependent) {
    VnCommand src;
    fillTargets(src);
    VnCommand copied(src);
    // The copy is changed in both ways, by adding to one list and clearing another; a shared list
    // would show in the source.
    copied.jobids().push(new VnJobId(99));
    copied.groups().clear();
    EXPECT_EQ(src.jobids().length(), 2);
    EXPECT_EQ(src.groups().length(), 1);
    VnCommand assigned;
    // Must be gone after the assignment; if the lists were merged, the bytes would differ.
    assigned.jobids().push(new VnJobId(1));
    assigned = src;
    EXPECT_EQ(bytesOf(assigned), bytesOf(src));

    // A stream of the header alone decodes to a default command.
    const std::string header("\0\0\0\1", 4);
    VnCommand bare(5);
    bare.unpack(header.data(), 4);
    EXPECT_EQ(bare.restrictions(), 1);
}

TEST(VnBumpCommand, FieldsDirectionTextAndXml) {
    VnBumpCommand b;
    EXPECT_EQ(b.type(), 69);
    std::vector<Field> want = commandFields();
    want.push_back(f(10, kInt));
    want.push_back(f(11, kInt));
    EXPECT_EQ(fieldsOf(bytesOf(b)), want);

    // Only 1 and 2 have a text. The values on either side, 0 and 3, give an empty one and are not
    // treated as errors.
    const struct {
        int direction;
        const char* text;
    } cases[] = {{0, ""}, {1, "top"}, {2, "bottom"}, {3, ""}};
    for (const auto& c : cases) {
        b.direction(c.direction);
        EXPECT_EQ(b.directionstring().str(), c.text) << c.direction;
    }

    b.direction(2);
    b.diff(4);
    fillTargets(b);
    VnBumpCommand back;
    ASSERT_EQ(unpackXmlFrom(back, xmlOf(b)), 0);
    EXPECT_EQ(back.direction(), 2);
    EXPECT_EQ(back.diff(), 4);
    EXPECT_EQ(back.action(), 225);
    VnBumpCommand bin;
    ASSERT_EQ(unpackFrom(bin, bytesOf(b)), 0);
    EXPECT_EQ(bytesOf(bin), bytesOf(b));

    // A bump built from a plain command copies every command member.
    VnCommand plain;
    fillTargets(plain);
    VnBumpCommand fromPlain;
    // The source is a plain command and has no direction to offer, so that is set separately
    // afterwards.
    fromPlain.copy(plain);
    fromPlain.direction(1);
    EXPECT_EQ(jobIdTexts(fromPlain.jobids()), jobIdTexts(plain.jobids()));
    EXPECT_EQ(fromPlain.action(), 225);
}

TEST(VnModifyCommand, JobBeforeFieldsAndDeepCopy) {
    VnModifyCommand m;
    EXPECT_EQ(m.type(), 48);
    std::vector<Field> want = commandFields();
    // The job is written as field 10 and the list of field names as field 11, after the nine
    // shared ones.
    want.push_back(f(10, kObj, 1));
    want.push_back(f(11, kObj, 23));
    EXPECT_EQ(fieldsOf(bytesOf(m)), want);

    VnJob job;
    job.priority(77);
    job.name(VnString("shot_010"));
    m.job(job);
    // The list names the two members that were set on the job, and their order has to survive the
    // round trip.
    m.fields().push(new VnField(VnString("priority")));
    m.fields().push(new VnField(VnString("name")));
    m.jobids().push(new VnJobId(40));

    VnModifyCommand back;
    ASSERT_EQ(unpackFrom(back, bytesOf(m)), 0);
    EXPECT_EQ(back.job().priority(), 77);
    EXPECT_EQ(back.job().name().str(), "shot_010");
    ASSERT_EQ(back.fields().length(), 2);
    EXPECT_EQ(back.fields().get(1)->value().str(), "name");

    VnModifyCommand fromXml;
    ASSERT_EQ(unpackXmlFrom(fromXml, xmlOf(m)), 0);
    EXPECT_EQ(bytesOf(fromXml), bytesOf(m));

    VnModifyCommand copied(m);
    // Emptying the copy's list must not reach the original.
    copied.fields().clear();
    EXPECT_EQ(m.fields().length(), 2);
    EXPECT_EQ(copied.job().priority(), 77);
}

TEST(VnResult, WriteOrderEmptyFaultsFirst) {
    VnResult r;
    EXPECT_EQ(r.type(), 188);
    EXPECT_EQ(r.error().integervalue(), -1);
    // The list of faults has number 3 but is written first, even when empty; 1, 2, 4, 5 and 6
    // follow. The comparison includes the order, so writing the fields sorted by number would fail
    // here.
    EXPECT_EQ(fieldsOf(bytesOf(r)),
              (std::vector<Field>{f(3, kObj, 186), f(1, kObj, 18), f(2, kObj, 60), f(4, kObj, 175),
                                  f(5, kObj, 64), f(6, kObj, 198)}));
}

TEST(VnResult, RoundTripsWithFaults) {
    VnResult r;
    r.jobids().push(new VnJobId(12));
    r.hostnames().push(new VnHostname(VnString("render01")));
    r.callbackids().push(new VnCallbackId(12, 1));
    r.workids().push(new VnWorkId(12, VnString("f1")));
    // A fault has lists and an error of its own. It gets 2054 while the result gets 2051, so a
    // mix-up between the two levels would be noticed.
    auto* fault = new VnFault();
    fault->jobids().push(new VnJobId(15));
    fault->hostnames().push(new VnHostname(VnString("render02")));
    fault->error().value(2054);
    r.faults().push(fault);
    r.error().value(2051);

    VnResult back;
    ASSERT_EQ(unpackFrom(back, bytesOf(r)), 0);
    EXPECT_EQ(bytesOf(back), bytesOf(r));
    ASSERT_EQ(back.faults().length(), 1);
    EXPECT_EQ(back.faults().get(0)->hostnames().get(0)->host().str(), "render02");
    EXPECT_EQ(back.faults().get(0)->error().integervalue(), 2054);
    EXPECT_EQ(back.error().integervalue(), 2051);

    VnResult fromXml;
    ASSERT_EQ(unpackXmlFrom(fromXml, xmlOf(r)), 0);
    EXPECT_EQ(bytesOf(fromXml), bytesOf(r));

    VnResult copied(r);
    // Clears a list two levels down, which would also empty it in r if the copy shared its faults.
    copied.faults().get(0)->jobids().clear();
    EXPECT_EQ(r.faults().get(0)->jobids().length(), 1);
}

TEST(VnResult, StealMovesRecordsWithoutCopying) {
    // Held on the heap so that the test can destroy it before the target is read for the last
    // time.
    auto source = std::make_unique<VnResult>();
    // The address is kept to compare identity later: an equal pointer proves that the record was
    // moved, where an equal value could come from a copy.
    VnJobId* id = new VnJobId(12);
    source->jobids().push(id);
    source->workids().push(new VnWorkId(3));
    source->callbackids().push(new VnCallbackId(3, 1));
    source->hostnames().push(new VnHostname(VnString("render01")));
    source->faults().push(new VnFault());
    source->error().value(2053);

    VnResult target;
    target.jobids().push(new VnJobId(1));  // replaced, not kept
    target.steal(*source);
    ASSERT_EQ(target.jobids().length(), 1);
    EXPECT_EQ(target.jobids().get(0), id);
    EXPECT_EQ(target.workids().length(), 1);
    EXPECT_EQ(target.callbackids().length(), 1);
    EXPECT_EQ(target.hostnames().length(), 1);
    EXPECT_EQ(target.faults().length(), 1);
    EXPECT_EQ(target.error().integervalue(), 2053);

    EXPECT_EQ(source->jobids().length() + source->workids().length() +
                  source->callbackids().length() + source->hostnames().length() +
                  source->faults().length(),
              0);
    // The error is the exception to the move: it is copied, so the emptied source still reads
    // 2053.
    EXPECT_EQ(source->error().integervalue(), 2053);
    source.reset();  // must not delete what the target now holds
    // These reads come after the source is destroyed, so they work only if the target alone holds
    // the records.
    EXPECT_EQ(target.jobids().get(0)->value().str(), "12");
    EXPECT_EQ(target.hostnames().get(0)->host().str(), "render01");
}

TEST(VnFault, FieldIdsAndXml) {
    VnFault fault;
    EXPECT_EQ(fault.type(), 187);
    // The numbers differ from those of a result: class 175 is field 1 here and field 4 there, and
    // a fault writes its fields in ascending order.
    EXPECT_EQ(fieldsOf(bytesOf(fault)), (std::vector<Field>{f(1, kObj, 175), f(2, kObj, 18),
                                                            f(3, kObj, 60), f(4, kObj, 64)}));
    fault.hostnames().push(new VnHostname(VnString("render07")));
    fault.workids().push(new VnWorkId(9, VnString("a")));
    VnFault back;
    ASSERT_EQ(unpackXmlFrom(back, xmlOf(fault)), 0);
    ASSERT_EQ(back.hostnames().length(), 1);
    EXPECT_EQ(back.hostnames().get(0)->host().str(), "render07");
    EXPECT_EQ(back.workids().length(), 1);
    EXPECT_NE(xmlOf(fault).find("hostname_list"), std::string::npos);
}

TEST(VnOrder, FieldsLockElementAndCopy) {
    VnOrder o(1026);
    EXPECT_EQ(o.type(), 169);
    EXPECT_EQ(o.typeXML().str(), "order");
    EXPECT_EQ(VnOrder().action(), 0);
    o.lock(VnString("1+1"));
    o.filters().push(new VnFilter(VnString("name"), VnString("render01")));
    // The lock text is a plain string between the filter list and the action number.
    EXPECT_EQ(fieldsOf(bytesOf(o)), (std::vector<Field>{f(1, kObj, 21), f(2, kStr), f(3, kInt)}));

    const std::string xml = xmlOf(o);
    // Under "lock": an element named "2" would make the document unreadable.
    EXPECT_NE(xml.find("<lock>1+1</lock>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<2>"), std::string::npos) << xml;
    VnOrder back;
    ASSERT_EQ(unpackXmlFrom(back, xml), 0);
    EXPECT_EQ(back.lock().str(), "1+1");
    EXPECT_EQ(back.action(), 1026);
    ASSERT_EQ(back.filters().length(), 1);

    VnOrder copied;
    // Has to be replaced by the assignment; a merge would leave two filters.
    copied.filters().push(new VnFilter(VnString("old")));
    copied = o;
    ASSERT_EQ(copied.filters().length(), 1);
    EXPECT_EQ(copied.filters().get(0)->name().str(), "name");
    EXPECT_EQ(copied.lock().str(), "1+1");
    // The copy owns its filters, so the original still has one afterwards.
    copied.filters().clear();
    EXPECT_EQ(o.filters().length(), 1);
}

// Each class code must lead to an object that reports the same code and the expected XML name, so
// the registry and the classes cannot drift apart for these rows.
TEST(CommandRecords, RegistryCreatesThemFromTheirCodes) {
    const struct {
        int code;
        const char* xml;
    } rows[] = {{30, "command"},
                {48, "modify_command"},
                {69, "bump_command"},
                {169, "order"},
                {188, "result"}};
    for (const auto& row : rows) {
        // mapobj hands over a new object, which the unique_ptr deletes at the end of the round.
        // The null check has to be fatal, as the next lines use the object.
        std::unique_ptr<VnPack> p(VnMessage::mapobj(row.code));
        ASSERT_NE(p, nullptr) << row.code;
        EXPECT_EQ(p->type(), row.code);
        EXPECT_EQ(p->typeXML().str(), row.xml);
    }
}

}  // namespace
