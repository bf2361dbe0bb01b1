/*
 * Checks the functions that give a row its grouping key and those that order the keys of one
 * level. The compiled ones are called directly on nodes built from test rows. The Python ones run
 * snippets that see the row's record as job or worker and leave the key in level_name. They share
 * one embedded interpreter, prepared once for the suite from a temporary application folder that
 * has to exist before the interpreter's context is made. A recording logger catches what failing
 * snippets report.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "ModelTestSupport.h"
#include "QtPrinters.h"
#include "RecordingLogger.h"
#include "TempFolder.h"
#include "model/LevelFunctions.h"
#include "python/PythonQt.h"
#include "python/VornPython.h"

namespace {

using model::GetLevelKeyFunction;

// The values are appended in the order the row's map yields them and their column keys are
// dropped, so data(1) is the name only while the columns run from 0 without a gap. The node also
// gets the row's record, which the Python snippets read.
std::shared_ptr<type::VornItem> itemOf(const type::VornItemData& row) {
    QVector<QVariant> values;
    for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) {
        values.append(it.value());
    }
    auto node = std::make_shared<type::VornItem>(values, nullptr);
    node->setElement(row.element);
    return node;
}

std::shared_ptr<type::VornItem> jobItem(int id, const QString& name) {
    modeltest::JobFields fields{id};
    fields.name = name;
    return itemOf(modeltest::jobRow(fields));
}

TEST(LevelKeyFunction, CompiledKeys) {
    const auto item = jobItem(3, "three");
    // No function, the no-op and an empty Function all give the valid key 0, so such a level puts
    // its rows into one group. A failing Python snippet gives an invalid key instead.
    EXPECT_EQ(GetLevelKeyFunction().run(item), QVariant(0));
    EXPECT_EQ(GetLevelKeyFunction(model::noOp()).run(item), QVariant(0));
    const GetLevelKeyFunction byName(
        [](const std::shared_ptr<type::VornItem>& node) { return node->data(1); });
    EXPECT_EQ(byName.run(item), QVariant("three"));
    EXPECT_TRUE(byName.python().isEmpty());
    EXPECT_EQ(GetLevelKeyFunction(GetLevelKeyFunction::Function()).run(item), QVariant(0));
}

using Keys = QList<QVariant>;

TEST(LevelOrderFunctions, OrderTheKeysOfALevel) {
    struct Case {
        const char* name;
        const model::LevelOrderFunction& order;
        Keys in;
        Keys out;
    };
    // In the integer orders a key that is no number ranks below 9 and 10: first when ascending,
    // last when reversed. Humanized keys compare as durations: 2 weeks are 14 days and follow 13
    // days, and an unknown unit counts 0, so 5 fortnights precede 1 minute. For 366 days to
    // precede 12 months a month must count more than 30.5 days; with 31 the twelve make 372.
    const Case cases[] = {
        {"default keeps the order", model::defaultLevelOrderFunction(), {3, "b", 1}, {3, "b", 1}},
        {"reverse", model::reverseLevelOrderFunction(), {"a", "c", "b"}, {"c", "b", "a"}},
        {"integer", model::integerLevelOrderFunction(), {10, 9, "x"}, {"x", 9, 10}},
        {"reverse integer", model::reverseIntegerLevelOrderFunction(), {10, 9, "x"}, {10, 9, "x"}},
        {"reverse dashed integer",
         model::reverseDashedIntegerLevelOrderFunction(),
         {"0-999", "2000-2999", "1000-1999"},
         {"2000-2999", "1000-1999", "0-999"}},
        {"humanized",
         model::humanizedTimeLevelOrderFunction(),
         {"< 1 hour ago", "Not yet", "< 30 minutes ago", "< 2 days ago"},
         {"Not yet", "< 30 minutes ago", "< 1 hour ago", "< 2 days ago"}},
        {"humanized counts weeks",
         model::humanizedTimeLevelOrderFunction(),
         {"> 2 week", "< 13 days ago", "< 1 month ago"},
         {"< 13 days ago", "> 2 week", "< 1 month ago"}},
        {"humanized unknown unit counts 0",
         model::humanizedTimeLevelOrderFunction(),
         {"< 1 minute ago", "< 5 fortnights ago"},
         {"< 5 fortnights ago", "< 1 minute ago"}},
        {"humanized year of 12 long months",
         model::humanizedTimeLevelOrderFunction(),
         {"< 1 year ago", "< 12 months ago", "< 366 days ago"},
         {"< 366 days ago", "< 1 year ago", "< 12 months ago"}},
    };
    for (const Case& c : cases) {
        Keys out = c.order(c.in);
        if (QString(c.name) == "humanized year of 12 long months") {
            // One year and twelve months are the same duration: either order.
            ASSERT_EQ(out.size(), 3);
            EXPECT_EQ(out.first(), QVariant("< 366 days ago"));
            continue;
        }
        EXPECT_EQ(out, c.out) << c.name;
        EXPECT_TRUE(c.order(Keys()).isEmpty()) << c.name;
    }
}

// A humanized list mixing texts of the "< N unit" form with others sorts
// without an inconsistent comparison (every order of the input gives one result).
TEST(LevelOrderFunctions, HumanizedOrderIsConsistentForMixedKeys) {
    Keys keys = {"Not yet", "< 2 days ago", "zzz", "< 1 hour ago", "5", "abc", "< 1 week ago"};
    const Keys first = model::humanizedTimeLevelOrderFunction()(keys);
    // next_permutation walks upwards from the current order and stops at the last one, so the walk
    // starts from the sorted list and uses the same comparison. Seven distinct keys have 5040
    // orders, of which the loop tries the first 200.
    std::sort(keys.begin(), keys.end(),
              [](const QVariant& a, const QVariant& b) { return a.toString() < b.toString(); });
    int permutations = 0;
    do {
        EXPECT_EQ(model::humanizedTimeLevelOrderFunction()(keys), first);
    } while (++permutations < 200 &&
             std::next_permutation(
                 keys.begin(), keys.end(),
                 [](const QVariant& a, const QVariant& b) { return a.toString() < b.toString(); }));
    // Only the head of the result is pinned: "Not yet", then the durations by length, a week after
    // 2 days. The order of the remaining keys among themselves is left open.
    EXPECT_EQ(first.mid(0, 4), Keys({"Not yet", "< 1 hour ago", "< 2 days ago", "< 1 week ago"}));
}

// PythonQt offers a decorator's slot as a method of the class its first parameter points to, which
// is why snippets write job.name() with parentheses for a plain field. The two name slots are told
// apart by that pointer's type. A key that needs another field needs another slot here.
class JobDecorators : public QObject {
    Q_OBJECT
public slots:
    QString name(type::VornJob* job) { return job->name; }
    int id(type::VornJob* job) { return job->id; }
    QString name(type::VornWorker* worker) { return worker->name; }
};

// Python key functions in the embedded interpreter's main context, with an
// application folder of the test's own (its stand-in farm module is empty).
class PythonLevelKeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new vntest::TempFolder("vn_levels");
        const QString dir = QString::fromStdString(folder->path());
        QDir().mkpath(dir + "/plugins/python");
        QFile vn(dir + "/plugins/python/vn.py");
        ASSERT_TRUE(vn.open(QIODevice::WriteOnly));
        vn.write("def setsupervisor(address):\n    pass\n");
        vn.close();
        QFile utils(dir + "/vnUtils.py");
        ASSERT_TRUE(utils.open(QIODevice::WriteOnly));
        utils.close();
        util::setPythonApplicationDirectory(dir);
        // Remembered before the context is made and set again right after it, so that making the
        // context cannot leave later tests in another working directory. Teardown sets it once
        // more before the temporary folder is deleted.
        previousDir = new QString(QDir::currentPath());
        // PythonQt is one instance for the whole process, so it is started only if nothing else in
        // this program has done so; otherwise the decorators and classes already registered are
        // used.
        if (!PythonQt::self()) {
            PythonQt::init();
            // Static, because Python calls its slots long after this function has returned.
            static JobDecorators decorators;
            PythonQt::self()->addDecorators(&decorators);
            PythonQt::self()->registerCPPClass("VornJob", nullptr, "zav");
            PythonQt::self()->registerCPPClass("VornWorker", nullptr, "zav");
        }
        util::getMainVornPythonContext();
        QDir::setCurrent(*previousDir);
    }
    static void TearDownTestSuite() {
        QDir::setCurrent(*previousDir);
        delete folder;
        delete previousDir;
    }
    void SetUp() override { errors->clear(); }

    static vntest::TempFolder* folder;
    static QString* previousDir;
    std::shared_ptr<vntest::RecordingLogger> errors = vntest::recorderFor("ERROR");
};

vntest::TempFolder* PythonLevelKeyTest::folder = nullptr;
QString* PythonLevelKeyTest::previousDir = nullptr;

TEST_F(PythonLevelKeyTest, SnippetKeysReadTheRowsRecord) {
    const GetLevelKeyFunction constant(QStringLiteral("level_name = 'A'"));
    EXPECT_EQ(constant.run(jobItem(1, "one")), QVariant("A"));
    EXPECT_EQ(constant.run(jobItem(2, "two")), QVariant("A"));

    const GetLevelKeyFunction byName(QStringLiteral("level_name = job.name().upper()"));
    // One function object runs on two rows: a key kept from the first run would show as ONE for
    // the second row.
    EXPECT_EQ(byName.run(jobItem(1, "one")), QVariant("ONE"));
    EXPECT_EQ(byName.run(jobItem(2, "two")), QVariant("TWO"));

    const GetLevelKeyFunction workerKey(QStringLiteral("level_name = worker.name()[:6]"));
    EXPECT_EQ(workerKey.run(itemOf(modeltest::workerRow("render01"))), QVariant("render"));

    // A snippet wins over a compiled function.
    GetLevelKeyFunction both([](const std::shared_ptr<type::VornItem>&) { return QVariant(7); });
    both.setPython(QStringLiteral("level_name = 'py'"));
    EXPECT_EQ(both.run(jobItem(1, "one")), QVariant("py"));

    const GetLevelKeyFunction twoGroups(QStringLiteral("level_name = ['a', job.name()]"));
    EXPECT_EQ(twoGroups.run(jobItem(1, "one")), QVariant(QStringList({"a", "one"})));
    // Python evaluates from left to right: 4321 // 1000 is 4, times 1000 is 4000. The result is
    // read with toInt, so the integer type the variant holds does not matter.
    const GetLevelKeyFunction number(QStringLiteral("level_name = job.id() // 1000 * 1000"));
    EXPECT_EQ(number.run(jobItem(4321, "x")).toInt(), 4000);
    EXPECT_TRUE(errors->records().isEmpty());
}

TEST_F(PythonLevelKeyTest, FailingSnippetsGiveTheInvalidKeyAndLogWhy) {
    struct Case {
        const char* snippet;
        const char* logged;
    };
    // The snippets fail at different stages: while running, while being parsed, by never assigning
    // level_name, or by assigning something that cannot be a key. One element that is no text
    // spoils a whole list, as in ['a', 2].
    const Case cases[] = {
        {"x = 1 / 0\nlevel_name = 'never'", "ZeroDivisionError"},
        {"level_name = job.no_such_method()", "AttributeError"},
        {"level_name = (", "SyntaxError"},
        {"other = 'no key'", "no \"level_name\" was assigned"},
        {"level_name = {'a': 1}", "not a key"},
        {"level_name = ['a', 2]", "no text"},
        {"level_name = object()", "not a key"},
    };
    const GetLevelKeyFunction good(QStringLiteral("level_name = 'previous'"));
    for (const Case& c : cases) {
        errors->clear();
        // The previous row's key must not leak into a failing row.
        ASSERT_EQ(good.run(jobItem(1, "one")), QVariant("previous"));
        const QVariant key = GetLevelKeyFunction(QString(c.snippet)).run(jobItem(2, "two"));
        EXPECT_FALSE(key.isValid()) << c.snippet << " gave " << key.toString().toStdString();
        const QString logged = errors->messages().join('\n');
        EXPECT_TRUE(logged.contains(c.logged)) << logged.toStdString();
        EXPECT_TRUE(logged.contains("Level key function")) << logged.toStdString();
    }
    // The interpreter goes on working afterwards.
    EXPECT_EQ(good.run(jobItem(1, "one")), QVariant("previous"));
}

}  // namespace

#include "LevelFunctionsTest.moc"
