// The embedded interpreter seen from both sides: decorated classes, values
// crossing in both directions, errors on each side and the output signals.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QVariantMap>

#include "PythonTestSupport.h"

namespace {

// Gives each test a fresh module in the one shared interpreter, so names set by one test's script
// are not seen by the next.
class PythonQtTest : public ::testing::Test {
protected:
    void SetUp() override {
        pytest::ensurePython();
        context = PythonQt::self()->createUniqueModule();
        context.evalScript(QStringLiteral("import PythonQt\nfrom PythonQt.zav import *\n"));
        ASSERT_FALSE(PythonQt::self()->hadError());
    }
    PythonQtObjectPtr context;
};

TEST_F(PythonQtTest, DecoratedClassConstructsCallsAndFrees) {
    // The counter runs on for the whole process, so only the difference from here counts.
    const int before = pytest::deletedRecords();
    // The count starts at 3 and is raised by 2, hence n is 5. Record() takes the constructor
    // without arguments and so has an empty name; answer is static and is called on the class.
    context.evalScript(
        QStringLiteral("r = Record('disk', 3)\n"
                       "r.setCount(r.count() + 2)\n"
                       "n = r.count()\n"
                       "name = r.name()\n"
                       "empty = Record().name()\n"
                       "answer = Record.answer()\n"
                       "kind = type(r).__module__ + '.' + type(r).__name__\n"));
    ASSERT_FALSE(PythonQt::self()->hadError());
    EXPECT_EQ(context.getVariable("n").toInt(), 5);
    EXPECT_EQ(context.getVariable("name").toString(), "disk");
    EXPECT_EQ(context.getVariable("empty").toString(), "");
    EXPECT_EQ(context.getVariable("answer").toInt(), 42);
    EXPECT_EQ(context.getVariable("kind").toString(), "PythonQt.zav.Record");
    // Record() of "empty" was freed at once, r when its name goes.
    EXPECT_EQ(pytest::deletedRecords(), before + 1);
    // The name r holds the last reference, so CPython frees the record within this script and the
    // count is already up when evalScript returns.
    context.evalScript(QStringLiteral("del r\n"));
    EXPECT_EQ(pytest::deletedRecords(), before + 2);
}

TEST_F(PythonQtTest, RecordsInVariantsArriveAsTheirClass) {
    // The copy is taken before setCount(9), so kept still says 1 while r says 9. copies(3) appends
    // 0, 1 and 2 to the name, and describe adds the record's name to the map it was given.
    context.evalScript(
        QStringLiteral("import copy\n"
                       "r = Record('job', 1)\n"
                       "kept = copy.copy(r)\n"
                       "r.setCount(9)\n"
                       "copied = [kept.name(), kept.count(), r.count()]\n"
                       "names = [c.name() for c in r.copies(3)]\n"
                       "words = r.countWords(['a', 'b', 'c'])\n"
                       "d = r.describe({'x': 1})\n"));
    ASSERT_FALSE(PythonQt::self()->hadError());
    EXPECT_EQ(context.getVariable("names").toStringList(), QStringList({"job0", "job1", "job2"}));
    EXPECT_EQ(context.getVariable("copied").toList(), QVariantList({"job", 1, 9}));
    EXPECT_EQ(context.getVariable("words").toInt(), 3);
    const QVariantMap expected{{"x", 1}, {"name", "job"}};
    EXPECT_EQ(context.getVariable("d").toMap(), expected);

    // A record handed in from C++ is a copy Python owns.
    pytest::Record rec;
    rec.name = QStringLiteral("from C++");
    context.addVariable("given", QVariant::fromValue(rec));
    context.evalScript(QStringLiteral("given_name = given.name()\n"));
    EXPECT_EQ(context.getVariable("given_name").toString(), "from C++");
    const QVariant back = context.getVariable("given");
    // value() would quietly give an empty Record for a variant of an unrelated type, so the type
    // is checked first.
    ASSERT_TRUE(back.canConvert<pytest::Record>());
    EXPECT_EQ(back.value<pytest::Record>().name, "from C++");
}

// What a reading method returned for a record Python owns is handed out
// again; each way the record can change since must show in the next read.
TEST_F(PythonQtTest, ReadsOfARecordFollowEveryChangeOfIt) {
    // The shared record is static and outlives the test; setting all of it undoes the count of 2
    // that a previous round leaves.
    pytest::sharedRecord() = pytest::Record{QStringLiteral("shared"), 1, QDateTime()};
    // Two equal reads come first, so that a kept result can exist. Appending to t must not show in
    // the next tags(), setCount must renew r's label, and copyCountTo, although it only reads r,
    // must renew the label of o, which goes from other:0 to other:7.
    context.evalScript(
        QStringLiteral("r = Record('disk', 3)\n"
                       "o = Record('other', 0)\n"
                       "reads = [r.label(), r.label()]\n"
                       "t = r.tags()\n"
                       "t.append('mine')\n"
                       "reads.append(r.tags())\n"
                       "r.setCount(7)\n"
                       "reads.append(r.label())\n"
                       "reads.append(o.label())\n"
                       "r.copyCountTo(o)\n"
                       "reads.append(o.label())\n"
                       "s = Record.shared()\n"
                       "reads.append(s.label())\n"));
    ASSERT_FALSE(PythonQt::self()->hadError());
    // A record Python only points at changes on the C++ side.
    pytest::sharedRecord().count = 2;
    // No Python call announced this change, so s.label() has to read the C++ object anew: shared:1
    // becomes shared:2.
    context.evalScript(QStringLiteral("reads.append(s.label())\n"));
    ASSERT_FALSE(PythonQt::self()->hadError());
    const QVariantList expected{"disk:3",   "disk:3",  QStringList{"disk", "3"},
                                "disk:7",   "other:0", "other:7",
                                "shared:1", "shared:2"};
    EXPECT_EQ(context.getVariable("reads").toList(), expected);
}

// A record kept among another's results that points back at it is freed
// with it by the cycle collector.
TEST_F(PythonQtTest, KeptResultsInACycleAreCollected) {
    // r keeps the stamp it handed out (the second stamps() gives the same object) and stamp.back
    // points at r. Reference counts alone can't free such a ring, so after del it takes the
    // collector, and the weak reference then gives None.
    context.evalScript(
        QStringLiteral("import gc, weakref\n"
                       "r = Record('cycle', 1)\n"
                       "stamp = r.stamps()[0]\n"
                       "same = r.stamps()[0] is stamp and stamp.text() == 'cycle'\n"
                       "stamp.back = r\n"
                       "alive = weakref.ref(r)\n"
                       "del r, stamp\n"
                       "gc.collect()\n"
                       "freed = alive() is None\n"));
    ASSERT_FALSE(PythonQt::self()->hadError());
    EXPECT_TRUE(context.getVariable("same").toBool());
    EXPECT_TRUE(context.getVariable("freed").toBool());
}

TEST_F(PythonQtTest, WrongArgumentsAndMissingConstructorsRaiseInPython) {
    context.evalScript(
        QStringLiteral("try:\n"
                       "    Record('a', 'not a number')\n"
                       "    outcome = 'called'\n"
                       "except TypeError as e:\n"
                       "    outcome = 'TypeError'\n"));
    EXPECT_EQ(context.getVariable("outcome").toString(), "TypeError");
    // No constructor takes a text as count. The script catches the TypeError itself, so C++ sees
    // no error.
    EXPECT_FALSE(PythonQt::self()->hadError());
}

// One value to hand to Python, with the type name Python should report for it; label names the
// case in a failure message.
struct RoundTrip {
    const char* label;
    QVariant value;
    const char* pythonType;
};

TEST_F(PythonQtTest, ValuesCrossBothWays) {
    // The 5 milliseconds matter: a conversion that stops at whole seconds would fail the
    // comparison.
    const QDateTime when(QDate(2025, 6, 30), QTime(23, 59, 58, 5), Qt::UTC);
    const QVariantMap map{{"a", 1}, {"b", QVariantList{true, "x"}}};
    // Some values sit at an edge: 1 << 40 doesn't fit 32 bits, and the byte array has a zero in
    // the middle, hence its explicit length of 3.
    const RoundTrip cases[] = {
        {"bool", QVariant(true), "bool"},
        {"int", QVariant(42), "int"},
        {"long", QVariant(qlonglong(1) << 40), "int"},
        {"double", QVariant(2.5), "float"},
        {"text", QVariant(QStringLiteral("h\u00e9llo \u20ac")), "str"},
        {"bytes", QVariant(QByteArray("a\0b", 3)), "bytes"},
        {"map", QVariant(map), "dict"},
        {"list", QVariant(QVariantList{1, "two", 3.0}), "list"},
        {"date", QVariant(when), "QDateTime"},
        {"none", QVariant(), "NoneType"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.label);
        context.addVariable("v", c.value);
        context.evalScript(QStringLiteral("t = type(v).__name__\n"));
        EXPECT_EQ(context.getVariable("t").toString(), QString::fromLatin1(c.pythonType));
        EXPECT_EQ(context.getVariable("v"), c.value);
    }
    context.addVariable("v", QStringList({"x", "y"}));
    EXPECT_EQ(context.getVariable("v").toStringList(), QStringList({"x", "y"}));
    // With Py_eval_input the value of the expression is returned. A tuple arrives as a list and
    // None as an invalid QVariant.
    EXPECT_EQ(context.evalScript(QStringLiteral("(1, 'a', None)"), Py_eval_input),
              QVariant(QVariantList{1, "a", QVariant()}));
    // QVariantMap keys are strings, so the integer key 1 comes back as "1".
    EXPECT_EQ(context.evalScript(QStringLiteral("{1: 'one'}"), Py_eval_input),
              QVariant(QVariantMap{{"1", "one"}}));
}

TEST_F(PythonQtTest, CallablesBecomeHandlesCalledWithKeywords) {
    context.evalScript(
        QStringLiteral("def scale(a, factor=2):\n    return a * factor\n"
                       "class Thing:\n    size = 7\n"
                       "thing = Thing()\n"));
    // A function has no plain value to convert to, so it arrives as a handle inside the variant;
    // the type is checked before the handle is unpacked and called.
    const QVariant f = context.getVariable("scale");
    ASSERT_EQ(f.userType(), qMetaTypeId<PythonQtObjectPtr>());
    PythonQtObjectPtr scale(f);
    EXPECT_EQ(scale.call(QVariantList{3}).toInt(), 6);
    EXPECT_EQ(scale.call(QVariantList{3}, QVariantMap{{"factor", 5}}).toInt(), 15);
    EXPECT_EQ(context.call("scale", {QStringLiteral("ab")}).toString(), "abab");
    EXPECT_EQ(context.getVariable("thing.size").toInt(), 7);
    // A name or attribute that doesn't exist gives an invalid variant and doesn't count as an
    // error, which the hadError check below confirms.
    EXPECT_FALSE(context.getVariable("thing.nothing").isValid());
    EXPECT_FALSE(context.getVariable("nothing").isValid());
    EXPECT_FALSE(PythonQt::self()->hadError());
    // A handle handed back in is the same object again.
    context.addVariable("again", f);
    EXPECT_EQ(context.evalScript(QStringLiteral("again is scale"), Py_eval_input), QVariant(true));
}

TEST_F(PythonQtTest, SlotExceptionIsAPythonExceptionTheCallerCatches) {
    const pytest::Captured c = pytest::capture([&] {
        context.evalScript(
            QStringLiteral("try:\n"
                           "    Record('disk', 1).fail()\n"
                           "    caught = ''\n"
                           "except RuntimeError as e:\n"
                           "    caught = str(e)\n"));
    });
    // The text is that of the VornUIError thrown in the slot, handed to Python as a RuntimeError.
    // As the script catches it, nothing reaches stderr.
    EXPECT_EQ(context.getVariable("caught").toString(), "record disk refused");
    EXPECT_FALSE(PythonQt::self()->hadError());
    EXPECT_TRUE(c.err.isEmpty()) << c.err.toStdString();
}

TEST_F(PythonQtTest, PythonErrorIsReportedAndLeavesCppRunning) {
    // The script stops at its second line: x is set, y is not.
    const pytest::Captured c = pytest::capture(
        [&] { context.evalScript(QStringLiteral("x = 1\nRecord('disk', 1).fail()\ny = 2\n")); });
    EXPECT_TRUE(PythonQt::self()->hadError());
    EXPECT_TRUE(c.err.contains("record disk refused")) << c.err.toStdString();
    EXPECT_TRUE(c.err.contains("Traceback")) << c.err.toStdString();
    EXPECT_EQ(context.getVariable("x").toInt(), 1);
    EXPECT_FALSE(context.getVariable("y").isValid());

    // Even SystemExit only ends the script, not the program.
    pytest::capture([&] { context.evalScript(QStringLiteral("import sys\nsys.exit(3)\n")); });
    EXPECT_TRUE(PythonQt::self()->hadError());
    const pytest::Captured s = pytest::capture([&] { context.evalScript(QStringLiteral("1 +")); });
    EXPECT_TRUE(s.err.contains("SyntaxError")) << s.err.toStdString();
    // A run that succeeds resets the error state left by the syntax error before it.
    context.evalScript(QStringLiteral("z = 3\n"));
    EXPECT_FALSE(PythonQt::self()->hadError());
    EXPECT_EQ(context.getVariable("z").toInt(), 3);
}

TEST_F(PythonQtTest, OutputAndErrorReachTheirSignals) {
    const pytest::Captured c = pytest::capture([&] {
        context.evalScript(
            QStringLiteral("import sys\nprint('hello', 'world')\nsys.stderr.write('oops\\n')\n"));
    });
    EXPECT_EQ(c.out, "hello world\n");
    EXPECT_EQ(c.err, "oops\n");
}

TEST_F(PythonQtTest, UniqueModulesDoNotSeeEachOthersNames) {
    PythonQtObjectPtr other = PythonQt::self()->createUniqueModule();
    ASSERT_FALSE(other.isNull());
    EXPECT_NE(other, context);
    context.evalScript(QStringLiteral("secret = 1\n"));
    other.evalScript(QStringLiteral("seen = 'secret' in globals()\n"));
    EXPECT_EQ(other.getVariable("seen"), QVariant(false));
    EXPECT_FALSE(other.getVariable("secret").isValid());
    // The main module is checked as well, as a name could leak there instead of into other.
    EXPECT_FALSE(PythonQt::self()->getMainModule().getVariable("secret").isValid());
    EXPECT_EQ(PythonQt::self()->getMainModule(), PythonQt::self()->getMainModule());
}

TEST_F(PythonQtTest, QtCoreDateTimeComparesWithARecordsDate) {
    // The record is dated 1 March 2024, 12:00 UTC. Seven days on is 8 March 2024, still before
    // now, so recent is false and past is true; the year is 2024 in any time zone.
    context.evalScript(QStringLiteral(
        "job = Record('old', 1)\n"
        "recent = job.when().addDays(7) > PythonQt.QtCore.QDateTime.currentDateTime()\n"
        "past = job.when() < PythonQt.QtCore.QDateTime.currentDateTime()\n"
        "year = job.when().date().year()\n"
        "from PythonQt.QtCore import QDateTime\n"
        "made = QDateTime.fromMSecsSinceEpoch(0, PythonQt.QtCore.Qt.UTC)\n"));
    ASSERT_FALSE(PythonQt::self()->hadError());
    EXPECT_EQ(context.getVariable("recent"), QVariant(false));
    EXPECT_EQ(context.getVariable("past"), QVariant(true));
    EXPECT_EQ(context.getVariable("year").toInt(), 2024);
    EXPECT_EQ(context.getVariable("made").toDateTime(), QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
}

}  // namespace
