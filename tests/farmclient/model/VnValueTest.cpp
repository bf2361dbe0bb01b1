/*
 * Checks the plain value record: its text operations, its one-field stream and XML, the parser
 * that builds a value from text, and the registry that creates records from type codes. The parser
 * and the registry both hand back an object the test must free, or null when they do not know the
 * kind.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "ModelTestUtil.h"
#include "core/VnContentRegistry.h"
#include "core/VnStringHash.h"
#include "model/VnValue.h"

using model_test::Bytes;

namespace {

TEST(VnValue, BaseOperations) {
    VnValue v{VnString("abc")};
    EXPECT_EQ(v.cls().str(), "value");
    EXPECT_EQ(v.compose().str(), "abc");
    v.parse(VnString("def"));
    EXPECT_EQ(v.value().str(), "def");
    VnStringHash props;
    props.set(new VnString("1"), VnString("x"));
    // For a plain value refresh() changes nothing, even with a property in the hash.
    v.refresh(props);
    EXPECT_EQ(v.value().str(), "def");
    v = VnString("ghi");
    EXPECT_EQ(v.value().str(), "ghi");
    std::ostringstream os;
    os << v;
    EXPECT_EQ(os.str(), "ghi");
    VnValue copy(v);
    EXPECT_EQ(copy.value().str(), "ghi");
}

TEST(VnValue, GoldenBytesAndXml) {
    VnValue v{VnString("8")};
    const std::string expected = Bytes().header().s(1, "8").str();
    EXPECT_EQ(model_test::packed(v), expected);
    VnValue back;
    ASSERT_TRUE(model_test::unpacks(back, expected));
    EXPECT_EQ(back.value().str(), "8");
    EXPECT_EQ(v.type(), 200);
    EXPECT_EQ(model_test::xmlElementOrder(v), "value");
    VnValue xml;
    ASSERT_TRUE(model_test::xmlRoundTrip(v, xml));
    EXPECT_EQ(xml.value().str(), "8");
}

TEST(VnValue, ParseValueBuildsTheNamedKind) {
    // Leading blanks are skipped, the first word picks the kind, and braces keep "a b" together as
    // one value. Text after the closing brace is ignored.
    std::unique_ptr<VnValue> plain(parsevalue(VnString("  value {a b} ignored")));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->cls().str(), "value");
    EXPECT_EQ(plain->value().str(), "a b");
    // The kind alone is enough; the value is then empty, not a failure.
    std::unique_ptr<VnValue> bare(parsevalue(VnString("value")));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->value().str(), "");
    // Null covers empty and blank text as well as an unknown kind. The first word must match whole
    // and in case, so neither "Value" nor "values" counts as "value".
    for (const char* text : {"", "   ", "Value 1", "values 1", "8", "none x"}) {
        EXPECT_EQ(parsevalue(VnString(text)), nullptr) << text;
    }
}

TEST(VnModelRegistry, ReceivedContentsOfTheseCodesAreBuilt) {
    struct Case {
        int code;
        const char* xml;
    };
    const Case cases[] = {
        {11, "resource_list"},  {28, "reservation_list"},
        {67, "resource_hash"},  {91, "property_list"},
        {92, "property_hash"},  {130, "variable_id"},
        {200, "value"},         {34, "history"},
        {35, "history_list"},   {36, "log"},
        {37, "log_list"},       {120, "variable"},
        {121, "variable_list"}, {9, "host"},
        {12, "host_list"},      {181, "host_stats"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<VnPack> p(VnContentRegistry::create(c.code));
        // Stops before the calls through p, which would dereference null for a code that is not
        // registered.
        ASSERT_NE(p, nullptr) << c.code;
        EXPECT_EQ(p->type(), c.code);
        EXPECT_EQ(p->typeXML().str(), c.xml);
    }
    // Records that only travel inside others are not message contents.
    for (int code : {10, 27, 68, 90, 122, 131}) {
        EXPECT_EQ(VnContentRegistry::create(code), nullptr) << code;
    }
}

}  // namespace
