/*
 * Checks the small text helpers: escaping, the quote replacement for the database, name clean-up,
 * fallbacks for empty values and the choice of a store type name. The functions are called
 * directly and share no state, so the tests can run in any order. Several checks record where a
 * conversion loses information, which callers have to allow for.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QMap>

#include "QtPrinters.h"
#include "util/StringUtil.h"

namespace {

TEST(StringUtilTest, EscapingAndCapitalising) {
    EXPECT_EQ(util::makeDoubleBackSlash(), "\\\\");
    // Each backslash is doubled on its own, so a pair already in the text becomes four.
    EXPECT_EQ(util::escape("a\\b\\\\c"), "a\\\\b\\\\\\\\c");
    EXPECT_EQ(util::escapeQuote("say \"hi\""), "say \\\"hi\\\"");
    EXPECT_EQ(util::capitalize("render farm"), "Render farm");
    EXPECT_EQ(util::capitalize(""), "");
    EXPECT_EQ(util::capitalize(QString::fromUtf8("ölig")), QString::fromUtf8("Ölig"));
}

// Each kind of quote has its own word, differing only in the ending, so unpacking can restore the
// right one.
TEST(StringUtilTest, PackForDBReplacesBothQuoteKinds) {
    const QString text = "it's a \"test\" of 'both'";
    const QString packed = util::packForDB(text);
    EXPECT_EQ(packed,
              "it||INVERTED_COMMA||s a ||INVERTED_COMMAS||test||INVERTED_COMMAS|| of "
              "||INVERTED_COMMA||both||INVERTED_COMMA||");
    EXPECT_FALSE(packed.contains('"'));
    EXPECT_FALSE(packed.contains('\''));
    EXPECT_EQ(util::unpackFromDB(packed), text);
    // A text that already holds a replacement word does not survive.
    EXPECT_EQ(util::unpackFromDB("a||INVERTED_COMMA||b"), "a'b");
    EXPECT_EQ(util::unpackFromDB(util::packForDB("x||INVERTED_COMMAS||")), "x\"");
}

// Each space becomes one underscore, so two spaces give two. Letters, accented ones included,
// digits and underscores stay; everything else is dropped, even tabs and line breaks.
TEST(StringUtilTest, Sanitise) {
    struct Case {
        QString in;
        QString out;
    };
    const std::vector<Case> cases{
        {"Render Log.Viewer-2", "Render_LogViewer2"},
        {"a b  c", "a_b__c"},
        {QString::fromUtf8("Café élan"), QString::fromUtf8("Café_élan")},
        {"tab\there\n!@#$%^&*()+={}[]|\\:;\"'<>,.?/~`", "tabhere"},
        {"", ""},
        {"_ok_123", "_ok_123"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(util::sanitise(c.in), c.out) << c.in.toStdString();
    }
    // A NUL character is among the removed ones too.
    EXPECT_EQ(util::sanitise(QString("a") + QChar(0) + "b"), "ab");
}

TEST(StringUtilTest, SmallValueFunctions) {
    EXPECT_EQ(util::listOrStringIfEmpty({}, QVariant("none")), QVariant("none"));
    EXPECT_EQ(util::listOrStringIfEmpty({"a"}, QVariant("none")).toStringList(), QStringList{"a"});

    const QMap<QString, QString> map{{"b", "2"}, {"a", "1"}, {"empty", ""}};
    EXPECT_EQ(util::valueIfContainsAndIsNotEmpty("a", map, "x"), "1");
    // A key with an empty value is treated like a missing key.
    EXPECT_EQ(util::valueIfContainsAndIsNotEmpty("empty", map, "x"), "x");
    EXPECT_EQ(util::valueIfContainsAndIsNotEmpty("missing", map, "x"), "x");
    // The items follow the sorted key order of QMap, and an empty value still gives an item ending
    // in the separator.
    EXPECT_EQ(util::toList(map, "="), (QStringList{"a=1", "b=2", "empty="}));
}

// The store type is found by the name Qt gives the value's type, and a name not in the table falls
// back to text, as does an invalid variant. Both list types share one store type.
TEST(StringUtilTest, VariantToTypeTable) {
    struct Case {
        QVariant value;
        const char* storeType;
    };
    const std::vector<Case> cases{
        {QVariant(true), "boolean"},
        {QVariant(1.5), "real"},
        {QVariant(1.5f), "real"},
        {QVariant(3), "integer"},
        // Qt names a 64-bit integer "qlonglong", which the table does not
        // know (it lists "longlong").
        {QVariant(qlonglong(3)), "text"},
        {QVariant(QString("t")), "text"},
        {QVariant(QByteArray("b")), "text"},
        {QVariant(QStringList{"a"}), "stringlist"},
        {QVariant(QVariantList{1}), "stringlist"},
        {QVariant(QVariantMap{{"a", 1}}), "stringmap"},
        {QVariant(), "text"},
        {QVariant(QDateTime()), "text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(util::variantToType(c.value), c.storeType) << c.value.typeName();
    }
}

}  // namespace
