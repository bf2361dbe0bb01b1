/*
 * Checks the small value types on their own: comparing variants, building paths, the names known
 * to Qt's meta-type system, the casts from an element to its record, and the QDebug text. Each
 * test makes its own values and needs no other test to have run. The meta-type test registers the
 * types first, because its later lookups go by name.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTime>

#include "core/VnString.h"
#include "type/NetworkMessage.h"
#include "type/Ordering.h"
#include "type/Path.h"
#include "type/ValueTypes.h"
#include "type/VornJob.h"
#include "type/VornWorker.h"

namespace {

// The type of the left value picks the comparison, and the right one is converted to suit it. Text
// 10 against text 9 gives false because both read as numbers, where plain text order would put 10
// first. A text without a number becomes 0, so 5 < 0 is false and -1 < 0 is true.
TEST(LessThanTest, LeftTypeDecides) {
    const QDateTime early(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime late = early.addSecs(60);
    struct Case {
        const char* name;
        QVariant left;
        QVariant right;
        bool expected;
    } cases[] = {
        {"texts that are numbers compare as numbers", QString("10"), QString("9"), false},
        {"numbers", 9, QString("10"), true},
        {"texts", QString("abc"), QString("abd"), true},
        {"texts are case-sensitive", QString("B"), QString("a"), true},
        {"a text that is no number counts as 0", 5, QString("abc"), false},
        {"negative number against a text", -1, QString("abc"), true},
        {"date-times", early, late, true},
        {"date-time against a text that is no date", late, QString("x"), false},
        {"times", QTime(1, 0), QTime(2, 0), true},
        {"times against a time text", QTime(3, 0), QString("02:00"), false},
        {"invalid left compares as empty text", QVariant(), QString("a"), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(type::lessThan(c.left, c.right), c.expected) << c.name;
    }
}

TEST(PathTest, BuildsAndEscapes) {
    type::Path network("//server/share", false);
    EXPECT_TRUE(network.networkPath());
    EXPECT_EQ(network.components(), (QStringList{"server", "share"}));
    network.setBuildPath(true);
    EXPECT_EQ(network.path(), "//server/share");

    type::Path local("/data/shots/a.exr", false);
    EXPECT_FALSE(local.networkPath());
    local.setBuildPath(true);
    EXPECT_EQ(local.path(3), "/data/shots/a.exr");

    // The literal holds one backslash. With buildPath on it comes out as four, with it off as the
    // single one again.
    type::Path backslash("/data/a\\b", false);
    backslash.setBuildPath(true);
    EXPECT_EQ(backslash.path(2), "/data/a\\\\\\\\b");
    backslash.setBuildPath(false);
    EXPECT_EQ(backslash.path(2), "/data/a\\b") << "escapes need buildPath";

    type::Path windowsNetwork("\\\\server\\share", false);
    EXPECT_TRUE(windowsNetwork.networkPath());

    EXPECT_FALSE(type::Path().buildPath());
    EXPECT_FALSE(type::Path().useNativeSeparators());
}

TEST(PathTest, IsDir) {
    EXPECT_TRUE(type::Path(QString::fromStdString(testing::TempDir()), false).isDir());
    EXPECT_FALSE(type::Path("/no/such/folder/here", false).isDir());
}

TEST(MetaTypeTest, RegisteredNames) {
    // QMetaType::type finds a type by its text only after registration, so this call has to come
    // before the loop.
    type::registerMetaTypes();
    EXPECT_STREQ(QVariant::fromValue(ChoiceValue()).typeName(), "ChoiceValue");
    EXPECT_STREQ(QVariant::fromValue(StringMap()).typeName(), "StringMap");
    EXPECT_STREQ(QVariant::fromValue(type::Table()).typeName(), "type::Table");
    EXPECT_STREQ(QVariant::fromValue(QVariantMapMap()).typeName(), "QVariantMapMap");
    EXPECT_STREQ(QVariant::fromValue(QStringMap()).typeName(), "QStringMap");
    EXPECT_STREQ(QVariant::fromValue(type::Path()).typeName(), "type::Path");
    for (const char* name :
         {"type::VornWork", "type::VornSubJob", "type::VornCallback", "type::VornPackage",
          "type::VornStatusTally", "type::VornJob", "type::VornWorker", "type::VornItemModelData",
          "QVector<QVector<QString> >"}) {
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;
    }
    // The spelled-out name is a second name for the same id, not another type.
    EXPECT_EQ(QMetaType::type("QVector<QVector<QString> >"), qMetaTypeId<type::Table>());
}

TEST(ElementTest, IdentifiersAndCasts) {
    type::VornJob job;
    job.id = 12;
    type::VornWorker worker;
    worker.name = "render01";
    const type::VornElement& asElementJob = job;
    const type::VornElement& asElementWorker = worker;
    // Asked through the base reference, each record answers with its own key, the number for a job
    // and the name for a worker, and a cast to the other kind gives null.
    EXPECT_EQ(asElementJob.uniqueIdentifier(), QVariant(12));
    EXPECT_EQ(asElementWorker.uniqueIdentifier(), QVariant(QString("render01")));
    EXPECT_EQ(asElementJob.asJob(), &job);
    EXPECT_EQ(asElementJob.asWorker(), nullptr);
    EXPECT_EQ(asElementWorker.asWorker(), &worker);
    EXPECT_EQ(asElementWorker.asJob(), nullptr);
    EXPECT_FALSE(job.timeStart.isValid());
    EXPECT_FALSE(job.timeSubmit.isValid());
    EXPECT_EQ(job.averageTime, 0);
}

TEST(DebugFormTest, ChoiceValueAndStringMap) {
    QString text;
    QDebug(&text) << VnString("caf\xc3\xa9 \"x\"");
    EXPECT_EQ(text.trimmed(), QString::fromUtf8("caf\xc3\xa9 \"x\""));
    text.clear();
    QDebug(&text) << ChoiceValue{{"a", "b"}, "b"};
    EXPECT_EQ(text.trimmed().toStdString(), "(\"a\", \"b\") \"b\"");
    text.clear();
    // The pairs print in the order given; a map sorted by key would show j before k.
    QDebug(&text) << StringMap{{"k", "v"}, {"j", "w"}};
    EXPECT_EQ(text.trimmed().toStdString(), "\"k\" \"v\" \"j\" \"w\"");
}

}  // namespace
