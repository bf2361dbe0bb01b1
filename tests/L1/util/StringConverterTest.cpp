// Text forms of the stored value converters.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>

#include "type/Path.h"
#include "type/ValueTypes.h"
#include "util/pack/BoolStringConverter.h"
#include "util/pack/ChoiceValueStringConverter.h"
#include "util/pack/DoubleStringConverter.h"
#include "util/pack/IntStringConverter.h"
#include "util/pack/PathStringConverter.h"
#include "util/pack/QByteArrayStringConverter.h"
#include "util/pack/QStringListStringConverter.h"
#include "util/pack/QStringStringConverter.h"
#include "util/pack/QVariantMapMapStringConverter.h"
#include "util/pack/QVariantMapStringConverter.h"
#include "util/pack/StringMapStringConverter.h"
#include "util/pack/TableStringConverter.h"

namespace {

using namespace util::pack;

// Expected texts are compared as std::string, which gtest prints readably when they differ.
std::string str(const QString& text) {
    return text.toStdString();
}

// Reading looks for the word true anywhere in the text, ignoring case, so even untrue gives true.
// Anything else, including 1 and yes, gives false and never an invalid value.
TEST(ScalarConverterTest, Bool) {
    const BoolStringConverter converter;
    EXPECT_EQ(str(converter.variantToString(true)), "true");
    EXPECT_EQ(str(converter.variantToString(false)), "false");
    for (const char* text : {"true", "True", "TRUE", "untrue"}) {
        EXPECT_EQ(converter.stringToVariant(text), QVariant(true)) << text;
    }
    for (const char* text : {"false", "1", "yes", ""}) {
        EXPECT_EQ(converter.stringToVariant(text), QVariant(false)) << text;
    }
}

// Text that is not a plain number in the expected notation reads as zero, so a caller cannot tell
// a failed reading from a stored 0.
TEST(ScalarConverterTest, IntAndDouble) {
    const IntStringConverter ints;
    EXPECT_EQ(str(ints.variantToString(-42)), "-42");
    EXPECT_EQ(ints.stringToVariant("17"), QVariant(17));
    EXPECT_EQ(ints.stringToVariant("0x10"), QVariant(0));
    EXPECT_EQ(ints.stringToVariant("abc"), QVariant(0));

    const DoubleStringConverter doubles;
    // The comparison is exact, with no tolerance: the text must carry enough digits to restore the
    // same double, even for 1/3, which has no finite decimal form.
    for (double value : {0.1, 1.5, -2.25, 1e20, 1.0 / 3.0, 100.0, 1234567.0}) {
        const QString text = doubles.variantToString(value);
        EXPECT_EQ(doubles.stringToVariant(text).toDouble(), value) << str(text);
    }
    // The extra digits appear only when needed: 0.1 is not written out to 17 digits, and a whole
    // number has no decimal point.
    EXPECT_EQ(str(doubles.variantToString(0.1)), "0.1");
    EXPECT_EQ(str(doubles.variantToString(2.0)), "2");
    EXPECT_EQ(doubles.stringToVariant("2.5"), QVariant(2.5));
    EXPECT_EQ(doubles.stringToVariant("2,5"), QVariant(0.0)) << "C locale only";
    EXPECT_EQ(doubles.stringToVariant("x"), QVariant(0.0));
}

TEST(ScalarConverterTest, TextBytesAndPath) {
    const QStringStringConverter texts;
    // A single text is stored as it is, without surrounding quotes or escapes, unlike the items of
    // a list or map.
    EXPECT_EQ(str(texts.variantToString(QString("a \"b\""))), "a \"b\"");
    EXPECT_EQ(texts.stringToVariant("x y"), QVariant(QString("x y")));

    const QByteArrayStringConverter bytes;
    // The length is given because the data begins with a zero byte, where a constructor that
    // measures the literal would stop.
    const QByteArray raw("\x00\xff\x10z", 4);
    EXPECT_EQ(str(bytes.variantToString(raw)), "AP8Qeg==");
    EXPECT_EQ(bytes.stringToVariant("AP8Qeg==").toByteArray(), raw);

    const PathStringConverter paths;
    for (const char* text : {"/data/shots/a.exr", "//server/share/x", "C:\\renders\\out"}) {
        const QVariant value = paths.stringToVariant(text);
        // A path read from text does not use native separators, so slashes and backslashes are
        // written back just as they came in.
        ASSERT_EQ(value.userType(), qMetaTypeId<type::Path>());
        EXPECT_FALSE(value.value<type::Path>().useNativeSeparators());
        EXPECT_EQ(str(paths.variantToString(value)), text);
    }
    EXPECT_EQ(str(paths.variantToString(42)), "") << "no conversion gives an empty path";
}

// A list is written in braces with every item quoted. The empty list gets the form of one empty
// item, so these two cannot be told apart once stored.
TEST(QStringListConverterTest, FormsAndReading) {
    const QStringListStringConverter converter;
    EXPECT_EQ(str(converter.variantToString(QStringList{"a", "b c"})), "{\"a\", \"b c\"}");
    EXPECT_EQ(str(converter.variantToString(QStringList{})), "{\"\"}");
    // The empty list's own form reads back as the empty list (not one empty
    // item); two empty items stay two.
    EXPECT_EQ(converter.stringToVariant("{\"\"}"), QVariant(QStringList{}));
    EXPECT_EQ(converter.stringToVariant(converter.variantToString(QStringList{})),
              QVariant(QStringList{}));
    EXPECT_EQ(converter.stringToVariant("{\"\", \"\"}"), QVariant(QStringList{"", ""}));
    EXPECT_EQ(
        converter.stringToVariant("{\"Error\", \"Warning\", \"COMMAND:\", \"retry/requeue\"}"),
        QVariant(QStringList{"Error", "Warning", "COMMAND:", "retry/requeue"}));
    EXPECT_EQ(converter.stringToVariant("no quotes"), QVariant(QStringList{}));
    // Reading collects the quoted parts and ignores what stands between them, so square brackets
    // work as well as braces. A quote that is never closed adds no item.
    EXPECT_EQ(converter.stringToVariant("[\"a\",\"b\"] \"unterminated"),
              QVariant(QStringList{"a", "b"}));
    // Items that are not texts are turned into text, and the result reads back as a QStringList:
    // the number 1 returns as "1".
    EXPECT_EQ(converter.variantToString(QVariantList{1, QString("x")}), "{\"1\", \"x\"}");
    EXPECT_EQ(converter.stringToVariant("{\"1\", \"x\"}").userType(), QMetaType::QStringList);
}

TEST(QStringListConverterTest, ItemsWithQuotesAndSeparatorsSurvive) {
    const QStringListStringConverter converter;
    // A quote inside an item is written twice and a backslash stays a plain character. The second
    // item contains the separator itself; without the doubled quotes it would be read as two
    // items. Items ending in a backslash show that it does not escape the closing quote.
    const QStringList tricky{"say \"hi\"",          "a\", \"b", "\"",   "",
                             "\\\\server\\share\\", "{x}",      "end\\"};
    const QString text = converter.variantToString(tricky);
    EXPECT_EQ(converter.stringToVariant(text), QVariant(tricky)) << str(text);
    EXPECT_EQ(str(converter.variantToString(QStringList{"say \"hi\""})), "{\"say \"\"hi\"\"\"}");
}

// The form is the quoted list of choices followed by the chosen value in quotes. Writing the value
// that was read must give the same text again.
TEST(ChoiceValueConverterTest, FormsAndReading) {
    const ChoiceValueStringConverter converter;
    const QString text =
        "{\"Top\", \"Bottom\", \"Left\", \"Right\", \"Outer Sides\"}, \"Outer Sides\"";
    const QVariant value = converter.stringToVariant(text);
    ASSERT_EQ(value.userType(), qMetaTypeId<ChoiceValue>());
    EXPECT_EQ(value.value<ChoiceValue>().first,
              (QStringList{"Top", "Bottom", "Left", "Right", "Outer Sides"}));
    EXPECT_EQ(value.value<ChoiceValue>().second, "Outer Sides");
    EXPECT_EQ(converter.variantToString(value), text);

    // With no choices the list part is written with one empty item, and here it is read back as
    // one empty choice. The string list converter reads that same form as an empty list.
    const QVariant noChoices = converter.stringToVariant(
        converter.variantToString(QVariant::fromValue(ChoiceValue({}, "x"))));
    EXPECT_EQ(noChoices.value<ChoiceValue>(), ChoiceValue({""}, "x"));
    // Text without quoted parts gives an invalid variant, while writing a value of another type
    // gives the form of an empty choice.
    EXPECT_FALSE(converter.stringToVariant("nothing quoted").isValid());
    EXPECT_EQ(str(converter.variantToString(5)), "{\"\"}, \"\"");

    // The chosen value has quotes of its own and one choice has a comma, so neither character may
    // end a part early.
    const ChoiceValue tricky({"a \"b\"", "c, d"}, "a \"b\"");
    EXPECT_EQ(converter.stringToVariant(converter.variantToString(QVariant::fromValue(tricky)))
                  .value<ChoiceValue>(),
              tricky);
}

// Only a bool is written bare; other scalars are quoted and a list becomes an empty text. The
// number 5 therefore returns as the text "5", while the quoted "false" stays a text and is not
// taken for a bool. Keys come out sorted, since a QVariantMap keeps them in that order.
TEST(QVariantMapConverterTest, FormsAndReading) {
    const QVariantMapStringConverter converter;
    const QVariantMap map{{"b", true}, {"a", 5}, {"c", QString("false")}, {"d", QVariantList{1}}};
    const QString text = converter.variantToString(map);
    EXPECT_EQ(str(text), "{\"a\":\"5\", \"b\":true, \"c\":\"false\", \"d\":\"\"}");
    EXPECT_EQ(QVariantMapStringConverter::storeVariantMap({}), "{}");
    const QVariantMap back = converter.stringToVariant(text).toMap();
    EXPECT_EQ(back.value("a"), QVariant(QString("5")));
    EXPECT_EQ(back.value("b"), QVariant(true));
    EXPECT_EQ(back.value("c"), QVariant(QString("false")));

    EXPECT_EQ(converter.stringToVariant("{\"123\":\"ABC\"}").toMap(),
              (QVariantMap{{"123", QString("ABC")}}));
    // Empty text and a list literal are not maps; both give an empty map.
    EXPECT_EQ(converter.stringToVariant("").toMap(), QVariantMap());
    EXPECT_EQ(converter.stringToVariant("[1, 2]").toMap(), QVariantMap());
    // The reader takes more than the writer produces: single quotes, bare numbers, False with a
    // capital, nested values and a trailing comma. When a key occurs twice the last value stays,
    // here 2.5.
    EXPECT_EQ(
        converter.stringToVariant("{'a': 1, 'a': 2.5, 'l': [1, 'x', False], 'm': {}, }").toMap(),
        (QVariantMap{
            {"a", 2.5}, {"l", QVariantList{1, QString("x"), false}}, {"m", QVariantMap()}}));

    // Key and value contain the quotes and commas that separate entries, and must still come back
    // unchanged.
    const QVariantMap tricky{{"k\"ey", QString("v\", \"w")}, {"x", QString("\"")}};
    EXPECT_EQ(converter.stringToVariant(converter.variantToString(tricky)).toMap(), tricky);
}

// Writing keeps the order of the pairs and both entries for k. Reading merges them into one k with
// the later value, 2. The backslash before a closing quote belongs to the value and does not
// escape the quote.
TEST(StringMapConverterTest, FormsAndReading) {
    const StringMapStringConverter converter;
    const StringMap pairs{{"k", "1"}, {"j", "C:\\dir\\"}, {"k", "2"}};
    const QString text = converter.variantToString(QVariant::fromValue(pairs));
    EXPECT_EQ(str(text), "{\"k\":\"1\", \"j\":\"C:\\dir\\\", \"k\":\"2\"}");
    EXPECT_EQ(converter.stringToVariant(text).value<StringMap>(),
              (StringMap{{"k", "2"}, {"j", "C:\\dir\\"}}));

    EXPECT_EQ(converter.stringToVariant("{\"123\":\"ABC\"}").value<StringMap>(),
              (StringMap{{"123", "ABC"}}));
    // Values become texts: 1e3 gives 1000 and True gives true, while nested lists and maps give an
    // empty text. The last number is larger than a 32-bit int can hold and must keep its digits.
    EXPECT_EQ(converter
                  .stringToVariant("{'i': 7, 'd': 0.5, 'e': 1e3, 'b': True, 'l': [1], "
                                   "'m': {'x': 1}, 'big': 12345678901}")
                  .value<StringMap>(),
              (StringMap{{"i", "7"},
                         {"d", "0.5"},
                         {"e", "1000"},
                         {"b", "true"},
                         {"l", ""},
                         {"m", ""},
                         {"big", "12345678901"}}));
    // One error anywhere discards everything, including pairs already read, as when the closing
    // brace is missing after a complete pair or more text follows it. The result still has type
    // StringMap, so callers get an empty map and not an invalid variant.
    for (const char* bad :
         {"", "[]", "{\"a\"}", "{\"a\":}", "{\"a\":1", "{1:2}", "{} x", "{\"a\":None}"}) {
        const QVariant value = converter.stringToVariant(bad);
        EXPECT_EQ(value.userType(), qMetaTypeId<StringMap>()) << bad;
        EXPECT_TRUE(value.value<StringMap>().isEmpty()) << bad;
    }
    // An empty key is allowed, and a value may consist of quotes alone.
    const StringMap tricky{{"a\"b", "\"\""}, {"", "x\", \"y"}};
    EXPECT_EQ(converter.stringToVariant(converter.variantToString(QVariant::fromValue(tricky)))
                  .value<StringMap>(),
              tricky);
}

// Rows may differ in length, and an empty row is kept, so row positions survive the round trip.
TEST(TableConverterTest, FormsAndReading) {
    const TableStringConverter converter;
    const type::Table table{{"/mnt/Render", "R:\\"}, {}, {"one"}};
    const QString text = converter.variantToString(QVariant::fromValue(table));
    EXPECT_EQ(str(text), "[[\"/mnt/Render\", \"R:\\\"], [], [\"one\"]]");
    EXPECT_EQ(converter.stringToVariant(text).value<type::Table>(), table);
    EXPECT_EQ(str(converter.variantToString(QVariant::fromValue(type::Table()))), "[]");

    // A map literal is read as a table too, each entry giving a row of key and value.
    EXPECT_EQ(converter.stringToVariant("{\"a\": \"b\", \"c\": 2}").value<type::Table>(),
              (type::Table{{"a", "b"}, {"c", "2"}}));
    // A text in place of a row becomes a row with one cell. A number or a map becomes an empty
    // row, so the rows after it keep their positions.
    EXPECT_EQ(
        converter.stringToVariant("[[1, true], \"solo\", 5, {\"x\": 1}]").value<type::Table>(),
        (type::Table{{"1", "true"}, {"solo"}, {}, {}}));
    EXPECT_TRUE(converter.stringToVariant("[]").value<type::Table>().isEmpty());
    EXPECT_TRUE(converter.stringToVariant("not a literal").value<type::Table>().isEmpty());
    EXPECT_EQ(converter.stringToVariant("x").userType(), qMetaTypeId<type::Table>());

    // The first row has a cell that looks like the boundary between two rows; inside quotes it
    // must remain cell text.
    const type::Table tricky{{"a\"", "], ["}, {"\"\"\""}};
    EXPECT_EQ(converter.stringToVariant(converter.variantToString(QVariant::fromValue(tricky)))
                  .value<type::Table>(),
              tricky);
}

// The brackets balance, so the depth is the only unusual thing here. The reader must return an
// empty table and not run out of stack on the 100000 levels.
TEST(TableConverterTest, DeepNestingIsRefused) {
    const TableStringConverter converter;
    const QString deep = QString(100000, '[') + QString(100000, ']');
    EXPECT_TRUE(converter.stringToVariant(deep).value<type::Table>().isEmpty());
}

// This form keeps the types of the values, unlike the readable map form, where a number comes back
// as text.
TEST(QVariantMapMapConverterTest, RoundTripAndBadInput) {
    const QVariantMapMapStringConverter converter;
    const QVariantMapMap maps{
        {"first", {{"i", 1}, {"s", QString("x")}, {"d", 2.5}, {"b", true}}},
        {"second",
         {{"t", QDateTime(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC)}, {"l", QStringList{"a"}}}},
        {"empty", {}}};
    const QString text = converter.variantToString(QVariant::fromValue(maps));
    const QVariant back = converter.stringToVariant(text);
    ASSERT_EQ(back.userType(), qMetaTypeId<QVariantMapMap>());
    EXPECT_EQ(back.value<QVariantMapMap>(), maps);
    // QVariant can treat numbers of different types as equal, so the type is checked separately
    // from the value.
    EXPECT_EQ(back.value<QVariantMapMap>().value("first").value("i").userType(), QMetaType::Int);

    // Built by hand: one outer key "k" holding {"v": int 7}, version-19 form.
    const QByteArray expected = QByteArray::fromHex(
        "00000001"
        "00000002006b"
        "00000001"
        "000000020076"
        "000000020000000007");
    // A round trip would still pass if writer and reader changed together; comparing with fixed
    // bytes shows when stored data could no longer be read.
    EXPECT_EQ(
        str(converter.variantToString(QVariant::fromValue(QVariantMapMap{{"k", {{"v", 7}}}}))),
        expected.toBase64().toStdString());

    // Whatever the text holds, the result has the map type and is empty when no whole map can be
    // read from it.
    for (const char* bad : {"", "not base64 at all!", "AAAA", "/////w=="}) {
        const QVariant value = converter.stringToVariant(bad);
        EXPECT_EQ(value.userType(), qMetaTypeId<QVariantMapMap>()) << bad;
        EXPECT_TRUE(value.value<QVariantMapMap>().isEmpty()) << bad;
    }
}

}  // namespace
