/*
 * Checks how stored values are turned into text and back by type name, how they reach the farm as
 * text, and how paths are rewritten by mapping rows. A type name selects a converter in a
 * registry; an unknown name is a failed assertion, which failureOf turns into a message to
 * compare. The path tests pass their rows directly, except the last, which installs a source that
 * mapPath asks when it gets no table. That source is shared by the whole process, so the test
 * removes it again.
 */
#include <gtest/gtest.h>

#include "FailureCapture.h"
#include "QtPrinters.h"
#include "QuietStdout.h"
#include "RecordingLogger.h"
#include "config/Constants.h"
#include "core/VnString.h"
#include "exception/AssertionFailureError.h"
#include "farm/VnQt.h"
#include "type/Path.h"
#include "type/ValueTypes.h"
#include "util/StringUtil.h"

namespace {

using vntest::failureOf;

// Value texts through the registry: the converters' own forms are tested
// with the converters; here the point is which converter a name selects.
class ValueTextTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for every test, so this object lives exactly as long as one test.
    vntest::QuietStdout quiet_;
};

// Several names may lead to one converter, and the result has the converter's type, not always the
// named one: float gives a Double and QVariantList gives a QStringList.
TEST_F(ValueTextTest, TypeNamesSelectTheirConverter) {
    struct Case {
        const char* typeName;
        QString text;
        int expectedType;
    };
    const std::vector<Case> cases{
        {"bool", "TRUE", QMetaType::Bool},
        {"boolean", "true", QMetaType::Bool},
        {"double", "1.5", QMetaType::Double},
        {"float", "1.5", QMetaType::Double},
        {"real", "1.5", QMetaType::Double},
        {"int", "42", QMetaType::Int},
        {"integer", "42", QMetaType::Int},
        {"QString", "t", QMetaType::QString},
        {"string", "t", QMetaType::QString},
        {"text", "t", QMetaType::QString},
        {"QByteArray", "YWJj", QMetaType::QByteArray},
        {"QStringList", "{\"a\", \"b\"}", QMetaType::QStringList},
        {"stringlist", "{\"a\", \"b\"}", QMetaType::QStringList},
        {"QVariantList", "{\"a\", \"b\"}", QMetaType::QStringList},
        {"QVariantMap", "{\"a\":\"1\"}", QMetaType::QVariantMap},
        {"checklist", "{\"a\":true}", QMetaType::QVariantMap},
        {"stringmap", "{\"a\":\"1\"}", QMetaType::QVariantMap},
    };
    for (const Case& c : cases) {
        const QVariant value = util::stringToVariant(c.typeName, c.text);
        EXPECT_EQ(value.userType(), c.expectedType) << c.typeName;
    }
    EXPECT_EQ(util::stringToVariant("int", "42").toInt(), 42);
    EXPECT_EQ(util::stringToVariant("QByteArray", "YWJj").toByteArray(), QByteArray("abc"));
    EXPECT_EQ(util::stringToVariant("stringmap", "{\"123\":\"ABC\"}").toMap().value("123"), "ABC");
    // Case matters in type names: StringMap gives the ordered pairs type, while stringmap above
    // gives a QVariantMap.
    EXPECT_EQ(util::stringToVariant("StringMap", "{\"123\":\"ABC\"}").value<StringMap>(),
              (StringMap{{"123", "ABC"}}));
    EXPECT_EQ(util::stringToVariant("table", "[[\"a\", \"b\"]]").value<type::Table>(),
              (type::Table{{"a", "b"}}));
    EXPECT_EQ(util::stringToVariant("type::Table", "[]").value<type::Table>(), type::Table{});
    // The C++ spelling of the nested vector type, with its space, selects the table converter as
    // well, which also reads a map literal.
    EXPECT_EQ(
        util::stringToVariant("QVector<QVector<QString> >", "{\"k\":\"v\"}").value<type::Table>(),
        (type::Table{{"k", "v"}}));
    const ChoiceValue choice =
        util::stringToVariant("choice", "{\"Top\", \"Bottom\"}, \"Bottom\"").value<ChoiceValue>();
    EXPECT_EQ(choice.first, (QStringList{"Top", "Bottom"}));
    EXPECT_EQ(choice.second, "Bottom");
    EXPECT_EQ(util::stringToVariant("type::Path", "/a/b").value<type::Path>().path(1), "/a/b");
}

// The value's own type name is the key for the way back, so this also checks that each name Qt
// reports is known to the registry.
TEST_F(ValueTextTest, ValuesOfEveryRegisteredTypeRoundTrip) {
    type::registerMetaTypes();
    const std::vector<QVariant> values{
        QVariant(true),
        QVariant(2.25),
        QVariant(7),
        QVariant(QStringLiteral("plain")),
        QVariant(QByteArray("\x01\x02", 2)),
        QVariant(QStringList{"a", "b c"}),
        QVariant(QVariantMap{{"a", "1"}, {"b", true}}),
        QVariant::fromValue(ChoiceValue{{"x", "y"}, "y"}),
        QVariant::fromValue(StringMap{{"k", "1"}, {"j", "2"}}),
        QVariant::fromValue(type::Table{{"a", "b"}, {"c"}}),
        QVariant::fromValue(QVariantMapMap{{"outer", QVariantMap{{"i", 3}}}}),
    };
    for (const QVariant& value : values) {
        const QString text = util::variantToString(value);
        const QVariant back = util::stringToVariant(QString::fromLatin1(value.typeName()), text);
        // QVariant cannot compare the custom value types; the same type
        // writing the same text again is the round trip.
        EXPECT_EQ(back.userType(), value.userType()) << value.typeName();
        EXPECT_EQ(util::variantToString(back), text) << value.typeName();
        // Ids below QMetaType::User are Qt's own types, which QVariant compares by content, so for
        // them the value itself is checked too.
        if (value.userType() < QMetaType::User) {
            EXPECT_EQ(back, value) << value.typeName() << " -> " << text.toStdString();
        }
    }
    // A float goes through the Double converter.
    EXPECT_EQ(util::variantToString(QVariant(1.5f)), "1.5");
}

// Nothing falls back to text here, unlike in variantToType. An invalid variant has an empty type
// name, and Table with a capital is not the known name table.
TEST_F(ValueTextTest, UnknownTypesAreFailedAssertions) {
    EXPECT_EQ(failureOf([] { util::variantToString(QVariant()); }),
              "Unknown type '' for conversion from variant");
    EXPECT_EQ(failureOf([] { util::variantToString(QVariant(qlonglong(5))); }),
              "Unknown type 'qlonglong' for conversion from variant");
    EXPECT_EQ(failureOf([] { util::stringToVariant("longlong", "5"); }),
              "Unknown type 'longlong' for conversion to variant");
    EXPECT_EQ(failureOf([] { util::stringToVariant("Table", "[]"); }),
              "Unknown type 'Table' for conversion to variant");
}

// StringMap shares the store type stringmap with QVariantMap, and reading by that name gives a
// QVariantMap. A path has no store type of its own and is stored as text.
TEST_F(ValueTextTest, StoreTypeNamesOfTheValueTypes) {
    type::registerMetaTypes();
    EXPECT_EQ(util::variantToType(QVariant::fromValue(ChoiceValue{{"a"}, "a"})), "choice");
    EXPECT_EQ(util::variantToType(QVariant::fromValue(StringMap{})), "stringmap");
    EXPECT_EQ(util::variantToType(QVariant::fromValue(type::Table{})), "table");
    EXPECT_EQ(util::variantToType(QVariant::fromValue(QVariantMapMap{})), "stringmapmap");
    EXPECT_EQ(util::variantToType(QVariant::fromValue(type::Path("/a", false))), "text");
}

// Values travel to the farm as their stored text.
TEST_F(ValueTextTest, AValueReachesTheFarmAsItsStoredText) {
    // The temporary farm string lives until the end of the statement, so its text can still be
    // read during the comparison.
    EXPECT_STREQ(farm::toVnString(util::variantToString(QVariant(QStringList{"a", "b"}))).value(),
                 "{\"a\", \"b\"}");
    EXPECT_STREQ(farm::toVnString(util::variantToString(QVariant(true))).value(), "true");
    // The same through the helpers of the stored-value layer.
    EXPECT_STREQ(util::toVnString(QVariant(QStringList{"a", "b"})).value(), "{\"a\", \"b\"}");
    EXPECT_STREQ(util::toVnString(QVariant(true)).value(), "true");
    // Text goes to the farm as UTF-8, so the first letter takes two bytes.
    EXPECT_STREQ(util::toVnString(QString::fromUtf8("\xc3\xa4rger")).value(), "\xc3\xa4rger");
    // A farm text is a C text: nothing after a zero character arrives.
    const QString withZero = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    EXPECT_EQ(util::toVnString(withZero).length(), 2);
    EXPECT_STREQ(util::toVnString(withZero).value(), "ab");
    // An empty value has no stored text: the conversion refuses it.
    EXPECT_EQ(failureOf([] { util::toVnString(QVariant()); }),
              "Unknown type '' for conversion from variant");
}

// A row's pattern must match at the start of the path, ignoring case; only the matched part is
// replaced and the rest is kept. The second path contains the same directories further in and
// stays as it is.
TEST(MapPathTest, RowsAreAnchoredCaseInsensitivePatterns) {
    const QVariant table = QVariant::fromValue(type::Table{{"/mnt/Render", "R:"}});
    EXPECT_EQ(util::mapPath("/MNT/render/a.exr", table), "R:/a.exr");
    EXPECT_EQ(util::mapPath("/data/mnt/Render/a.exr", table), "/data/mnt/Render/a.exr");

    struct Case {
        type::Table rows;
        QString path;
        QString expected;
    };
    // The first cell is a regular expression: the dot matches any character, and \1 in the second
    // cell inserts the first group, so /mnt/proj/ becomes proj:/.
    const std::vector<Case> cases{
        {{{"/mnt/r.nder", "X:"}}, "/mnt/render/a", "X:/a"},
        {{{"/mnt/(\\w+)/", "\\1:/"}}, "/mnt/proj/a.exr", "proj:/a.exr"},
        // Later rows see the output of earlier ones.
        {{{"/a", "/b"}, {"/b", "/c"}}, "/a/x", "/c/x"},
        // Short rows are skipped; cells after the second are ignored.
        {{{"/a"}, {}, {"/a", "/z", "ignored"}}, "/a/x", "/z/x"},
        {{}, "/a/x", "/a/x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(util::mapPath(c.path, QVariant::fromValue(c.rows)), c.expected)
            << c.path.toStdString();
    }
}

// Pairs are applied in order, like table rows: /mnt/render/x/a.exr first becomes R:/x/a.exr, then
// S:/a.exr. A plain text or an invalid variant holds no rows and leaves the path unchanged.
TEST(MapPathTest, StringMapPairsAreRowsAndOtherValuesNone) {
    const QVariant pairs = QVariant::fromValue(StringMap{{"/mnt/Render", "R:"}, {"R:/x", "S:"}});
    EXPECT_EQ(util::mapPath("/mnt/render/x/a.exr", pairs), "S:/a.exr");
    EXPECT_EQ(util::mapPath("/mnt/render/a", QVariant("/mnt/render")), "/mnt/render/a");
    EXPECT_EQ(util::mapPath("/mnt/render/a", QVariant()), "/mnt/render/a");
}

TEST(MapPathTest, ReadsTheInstalledSource) {
    EXPECT_EQ(util::mapPath("/mnt/render/a"), "/mnt/render/a");  // no source yet
    int reads = 0;
    // The installed function refers to the local counter, so it must be removed before this test
    // returns.
    util::setPathRemappingSource([&reads] {
        ++reads;
        return QVariant::fromValue(type::Table{{"/mnt/render", "R:"}});
    });
    EXPECT_EQ(util::mapPath("/mnt/render/a"), "R:/a");
    EXPECT_EQ(util::mapPath("/mnt/render/b"), "R:/b");
    EXPECT_EQ(reads, 2);  // read at each use, never kept
    // Passing nullptr removes the source, and paths are then returned unchanged, as before it was
    // installed.
    util::setPathRemappingSource(nullptr);
    EXPECT_EQ(util::mapPath("/mnt/render/a"), "/mnt/render/a");
}

}  // namespace
