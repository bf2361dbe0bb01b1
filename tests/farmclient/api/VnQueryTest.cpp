// The selection records of queries, commands and orders: the value rule of
// VnField, the list-text filter builder, copies, and the packed forms built
// from the wire tables by hand.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../model/RecordTestUtil.h"
#include "api/VnField.h"
#include "api/VnFilter.h"
#include "api/VnFilterList.h"
#include "api/VnQuery.h"
#include "core/VnMessage.h"

using rectest::Bytes;
using rectest::ByteVec;

namespace {

// Starts an expected top-level stream with the integer 1. Nested objects are appended without it,
// so only the outermost Bytes of a test should come from here.
Bytes header() {
    Bytes b;
    b.i32(1);
    return b;
}

}  // namespace

TEST(VnFieldTest, ValueRuleSplitsOneLeadingSignCharacter) {
    struct Case {
        const char* text;
        const char* value;
        const char* sign;
    } cases[] = {
        {"", "", ""},           {"*", "", "*"},     {">100", "100", ">"}, {">=5", "=5", ">"},
        {"~abc", "abc", "~"},   {"%x%", "x%", "%"}, {"<3", "3", "<"},     {"=a", "a", "="},
        {"plain", "plain", ""}, {" >1", " >1", ""},
    };
    // Only the first character is examined: ">=5" gives the sign ">" and the value "=5", and "%x%"
    // keeps its trailing percent. A leading space hides the sign, so " >1" stays whole as the
    // value.
    for (const Case& c : cases) {
        VnField f{VnString(c.text)};
        EXPECT_EQ(f.value().str(), c.value) << c.text;
        EXPECT_EQ(f.sign().str(), c.sign) << c.text;
    }
}

TEST(VnFieldTest, TextWithoutSignKeepsTheEarlierSign) {
    VnField f{VnString(">10")};
    // "20" has no sign character, so this call replaces the value alone and the ">" from the
    // constructor stays. Code that reuses a field therefore inherits the old sign until a text
    // such as "<7" brings a new one.
    f.value(VnString("20"));
    EXPECT_EQ(f.value().str(), "20");
    EXPECT_EQ(f.sign().str(), ">");
    f.value(VnString("<7"));
    EXPECT_EQ(f.sign().str(), "<");
    EXPECT_EQ(f.value().str(), "7");
}

TEST(VnFilterTest, DefaultsAndConstructors) {
    VnFilter empty;
    EXPECT_EQ(empty.sign().str(), "=");
    EXPECT_EQ(empty.neg(), 0);
    EXPECT_EQ(empty.fields().length(), 0);

    VnFilter named(VnString("lastupdate"));
    EXPECT_EQ(named.name().str(), "lastupdate");
    EXPECT_EQ(named.fields().length(), 0);

    // With two arguments the sign character goes to the field, not the filter: ">12" becomes a
    // field with sign ">" and value "12", while the filter keeps its default "=".
    VnFilter one(VnString("id"), VnString(">12"));
    ASSERT_EQ(one.fields().length(), 1);
    EXPECT_EQ(one.sign().str(), "=");
    EXPECT_EQ(one.fields().get(0)->sign().str(), ">");
    EXPECT_EQ(one.fields().get(0)->value().str(), "12");

    // With three arguments the middle one is the filter's own sign and is stored whole, so the two
    // characters of ">=" survive here although a field would split them.
    VnFilter signed_(VnString("timesubmit"), VnString(">="), VnString("1000"));
    EXPECT_EQ(signed_.sign().str(), ">=");
    EXPECT_EQ(signed_.fields().get(0)->value().str(), "1000");
}

TEST(VnFilterTest, FilterParamSplitsListText) {
    // Commas and tabs separate values and empty pieces are dropped, so the double comma adds
    // nothing. Spaces do not separate and are not trimmed, which is why the second value keeps its
    // two leading spaces.
    std::unique_ptr<VnFilter> f(vnfilterparam(VnString("user"), VnString("ann,  bob,,carl\tdora")));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name().str(), "user");
    EXPECT_EQ(f->sign().str(), "=");
    std::vector<std::string> values;
    for (int i = 0; i < f->fields().length(); ++i) {
        values.push_back(f->fields().get(i)->value().str());
    }
    EXPECT_EQ(values, (std::vector<std::string>{"ann", "  bob", "carl", "dora"}));

    // A newline separates too, and each piece passes through the value rule of VnField, so one
    // filter can hold fields with different signs.
    std::unique_ptr<VnFilter> signs(vnfilterparam(VnString("id"), VnString(">5\n<9")));
    ASSERT_EQ(signs->fields().length(), 2);
    EXPECT_EQ(signs->fields().get(0)->sign().str(), ">");
    EXPECT_EQ(signs->fields().get(1)->sign().str(), "<");

    // Text made only of separators still yields a filter, with no fields in it, whereas empty text
    // yields a null pointer. Callers have to check for null before using the result.
    std::unique_ptr<VnFilter> commas(vnfilterparam(VnString("id"), VnString(",,,")));
    ASSERT_TRUE(commas);
    EXPECT_EQ(commas->fields().length(), 0);

    EXPECT_EQ(vnfilterparam(VnString("id"), VnString("")), nullptr);
}

TEST(VnQueryTest, CopiesAreIndependent) {
    VnQuery q;
    EXPECT_EQ(q.limit(), 0);
    EXPECT_EQ(q.order_by().str(), "");
    q.filters().push(new VnFilter(VnString("id"), VnString("3")));
    q.fields().push(new VnField(VnString("name")));
    q.limit(7);
    q.order_by(VnString("id DESC"));

    VnQuery copy(q);
    // Both an element and the length of the copied list are changed, so the checks on q fail if
    // the copy shares either the list or the filters inside it.
    copy.filters().get(0)->name(VnString("user"));
    copy.filters().push(new VnFilter(VnString("x")));
    EXPECT_EQ(q.filters().length(), 1);
    EXPECT_EQ(q.filters().get(0)->name().str(), "id");
    EXPECT_EQ(copy.limit(), 7);
    EXPECT_EQ(copy.order_by().str(), "id DESC");

    VnQuery assigned;
    // The target starts with a field of its own so that the check can tell replacement from
    // appending: after the assignment the length must be 1 and the value "name", with "old" gone.
    assigned.fields().push(new VnField(VnString("old")));
    assigned = q;
    ASSERT_EQ(assigned.fields().length(), 1);
    EXPECT_EQ(assigned.fields().get(0)->value().str(), "name");
}

// The golden stream of a query, built from the wire table: fields list (id 2)
// before the filter list (id 1), then limit and ordering.
TEST(VnQueryTest, BinaryFormFollowsTheWireTable) {
    VnQuery q;
    q.fields().push(new VnField(VnString("id")));
    VnFilter* f = new VnFilter(VnString("user"), VnString(">a"));
    f->neg(1);
    q.filters().push(f);
    q.limit(25);
    q.order_by(VnString("id DESC"));

    Bytes field;  // VnField "id", sign ""
    field.strField(1, "id").strField(2, "");
    Bytes fieldList;
    // A list packs its length in field 1 and then its element in field 10, tagged with the
    // element's object type, here 22 for VnField.
    fieldList.intField(1, 1).objField(10, 22, field);

    Bytes value;  // VnField "a" sign ">"
    value.strField(1, "a").strField(2, ">");
    Bytes values;
    values.intField(1, 1).objField(10, 22, value);
    Bytes filter;
    // neg takes a single byte, so its tag and byte are written separately. The "=" in field 5 is
    // the filter's default sign; the ">" split from ">a" travels inside the value nested in field
    // 4.
    filter.strField(1, "user").tag(3, 6).u8(1).objField(4, 23, values).strField(5, "=");
    Bytes filterList;
    filterList.intField(1, 1).objField(10, 20, filter);

    Bytes expect = header();
    expect.objField(2, 23, fieldList)
        .objField(1, 21, filterList)
        .intField(3, 25)
        .strField(4, "id DESC");
    EXPECT_EQ(rectest::packBytes(q), expect.b);

    // Decoding starts from the bytes built by hand, not from the packer's output, so a mistake
    // made alike in packing and unpacking cannot cancel itself out.
    VnQuery back;
    ASSERT_EQ(rectest::unpackBytes(back, expect.b), 0);
    ASSERT_EQ(back.filters().length(), 1);
    EXPECT_EQ(back.filters().get(0)->neg(), 1);
    EXPECT_EQ(back.filters().get(0)->fields().get(0)->sign().str(), ">");
    EXPECT_EQ(back.fields().get(0)->value().str(), "id");
    EXPECT_EQ(back.limit(), 25);
    EXPECT_EQ(back.order_by().str(), "id DESC");
}

TEST(VnQueryTest, DecoderTakesListsInEitherOrderAndKeepsDefaults) {
    Bytes fieldList;
    // The nested records leave out fields on purpose: this one has no sign, and the filter below
    // has only its name.
    fieldList.intField(1, 1).objField(10, 22, Bytes().strField(1, "name"));
    Bytes filterList;
    filterList.intField(1, 1).objField(10, 20, Bytes().strField(1, "id"));
    Bytes stream = header();
    // The filter list comes first here, the reverse of the order the packer writes, so the decoder
    // must go by field id and not by position.
    stream.objField(1, 21, filterList).objField(2, 23, fieldList);

    VnQuery q;
    ASSERT_EQ(rectest::unpackBytes(q, stream.b), 0);
    ASSERT_EQ(q.fields().length(), 1);
    ASSERT_EQ(q.filters().length(), 1);
    EXPECT_EQ(q.filters().get(0)->sign().str(), "=");  // absent field keeps the default
    EXPECT_EQ(q.limit(), 0);
}

TEST(VnQueryTest, XmlFormRoundTripsUnderItsElementNames) {
    VnQuery q;
    q.fields().push(new VnField(VnString("lastupdate")));
    q.filters().push(new VnFilter(VnString("status"), VnString("~run")));
    q.limit(3);
    q.order_by(VnString("lastupdate DESC"));
    const std::string xml = rectest::xmlOf(q);
    const char* order[] = {"field_list", "filter_list", "limit", "order_by"};
    size_t at = 0;
    for (const char* name : order) {
        // Each search starts where the previous name was found, so a name that occurs only earlier
        // in the text counts as missing. This checks the relative order of the elements, not what
        // lies between them.
        const size_t found = xml.find(name, at);
        ASSERT_NE(found, std::string::npos) << name << "\n" << xml;
        at = found;
    }
    EXPECT_NE(xml.find("name"), std::string::npos);  // a field's value is "name"

    VnQuery back;
    ASSERT_EQ(rectest::unpackXml(back, xml), 0);
    ASSERT_EQ(back.filters().length(), 1);
    EXPECT_EQ(back.filters().get(0)->name().str(), "status");
    EXPECT_EQ(back.filters().get(0)->fields().get(0)->value().str(), "run");
    EXPECT_EQ(back.filters().get(0)->fields().get(0)->sign().str(), "~");
    EXPECT_EQ(back.fields().get(0)->value().str(), "lastupdate");
    EXPECT_EQ(back.limit(), 3);
    EXPECT_EQ(back.order_by().str(), "lastupdate DESC");
}

TEST(VnQueryTest, RegistryCreatesQueriesAndFilterLists) {
    // mapobj() turns a type number into a new object, which the unique_ptr then deletes. 21 is the
    // same number that tags the filter list inside a packed query, so the two must stay in step.
    std::unique_ptr<VnPack> q(VnMessage::mapobj(24));
    ASSERT_TRUE(q);
    EXPECT_NE(dynamic_cast<VnQuery*>(q.get()), nullptr);
    std::unique_ptr<VnPack> fl(VnMessage::mapobj(21));
    ASSERT_TRUE(fl);
    EXPECT_NE(dynamic_cast<VnFilterList*>(fl.get()), nullptr);
}
