// Layouts, tree-level functions and presets per user in the real store.
#include <gtest/gtest.h>

#include "L5/lib/PreferenceManager.h"
#include "RecordingLogger.h"
#include "StoreTestSupport.h"
#include "config/InternalConfigManager.h"
#include "exception/AssertionFailureError.h"
#include "util/StringUtil.h"
#include "util/SystemUtil.h"

namespace {

// Each test gets its store from StoreTest and uses the system user's name where the owner's
// spelling is of no interest.
class LayoutsAndPresetsTest : public vntest::StoreTest {
protected:
    void SetUp() override {
        // The base set-up runs first, so the store is prepared before a test adds its own part.
        StoreTest::SetUp();
        me = util::username();
    }
    QString me;
};

// Layouts are read by owner in any letter case: saved for "Alice", found for "alice". Saving under
// an existing name keeps one row per name, and the replaced layout moves behind the others.
TEST_F(LayoutsAndPresetsTest, LayoutsRoundTripAndAnExistingNameIsReplaced) {
    // The length is given because the bytes hold a zero, at which a plain C string would end.
    const QByteArray geometry = QByteArray("\x01\xd9\xd0\xcb\x00\x03", 6).toBase64();
    const QByteArray state = QByteArray("state bytes").toBase64();
    // The name holds both kinds of quote, so a statement that failed to carry either would show up
    // in the comparison below.
    const QString name = QStringLiteral("Wrangler's \"big\" screen");
    ASSERT_TRUE(PreferenceManager::addLayoutForUser(QStringLiteral("Alice"),
                                                    Layout(name, geometry, state)));
    // This second layout is saved between the two saves of the first, so the position after the
    // replacement can be seen.
    ASSERT_TRUE(PreferenceManager::addLayoutForUser(
        QStringLiteral("Alice"), Layout(QStringLiteral("Other"), geometry, state)));
    // Saved again under the same name: replaced, not doubled.
    const QByteArray newer = QByteArray("newer state").toBase64();
    ASSERT_TRUE(PreferenceManager::addLayoutForUser(QStringLiteral("Alice"),
                                                    Layout(name, geometry, newer)));
    const QList<Layout> layouts = PreferenceManager::layoutsForUser(QStringLiteral("alice"));
    ASSERT_EQ(layouts.size(), 2);
    // The first save gave the order big screen, Other. The replacement took the old row away and
    // added a new one, so Other is now at 0 and the big screen at 1.
    EXPECT_EQ(layouts.at(1).name, name);
    EXPECT_EQ(layouts.at(1).geometry, geometry);
    EXPECT_EQ(layouts.at(1).state, newer);
    EXPECT_TRUE(PreferenceManager::layoutsForUser(QStringLiteral("bob")).isEmpty());
    // The removal compares the owner exactly.
    ASSERT_TRUE(PreferenceManager::removeLayout(QStringLiteral("alice"), name));
    // The call above answered true although both layouts are still there, so true does not mean
    // that a row was removed.
    EXPECT_EQ(PreferenceManager::layoutsForUser(QStringLiteral("Alice")).size(), 2);
    ASSERT_TRUE(PreferenceManager::removeLayout(QStringLiteral("Alice"), name));
    EXPECT_EQ(PreferenceManager::layoutsForUser(QStringLiteral("Alice")).size(), 1);
}

// Saving a layout needs an owner, a name, a geometry and a state. An empty one raises an assertion
// error instead of a plain false.
TEST_F(LayoutsAndPresetsTest, EmptyLayoutPartsAreRefusedInOrder) {
    const QByteArray some("x");
    EXPECT_THROW(PreferenceManager::addLayoutForUser(QString(), Layout(QString(), some, some)),
                 exception::AssertionFailureError);
    // From here on one part at a time is empty and the others are filled, so each check is met by
    // itself: the name, then the geometry, then the state.
    EXPECT_THROW(PreferenceManager::addLayoutForUser(me, Layout(QString(), some, some)),
                 exception::AssertionFailureError);
    EXPECT_THROW(PreferenceManager::addLayoutForUser(me, Layout(QStringLiteral("n"), {}, some)),
                 exception::AssertionFailureError);
    EXPECT_THROW(PreferenceManager::addLayoutForUser(me, Layout(QStringLiteral("n"), some, {})),
                 exception::AssertionFailureError);
    // Reading asks for an owner too; an empty one is an error and does not mean all owners.
    EXPECT_THROW(PreferenceManager::layoutsForUser(QString()), exception::AssertionFailureError);
}

TEST_F(LayoutsAndPresetsTest, LevelFunctionCodeRoundTripsAsBase64OfItsUtf8) {
    // The code has single quotes, double quotes and letters outside ASCII. Stored as Base64 of its
    // UTF-8 bytes it becomes plain ASCII without quotes, and reading must give back the same text.
    const QString code =
        QStringLiteral("level_name = job.name.split('_')[0] + \" \u00e9t\u00e9 \u65e5\"");
    // The owner is the first argument, changed to small letters. The user name inside the record,
    // "someone else", is not what gets stored.
    ASSERT_TRUE(PreferenceManager::addTreeModelLevelFunctionForUser(
        me.toUpper(), TreeModelLevelFunction(QStringLiteral("Show"), QStringLiteral("job"),
                                             QStringLiteral("someone else"), code)));
    // The table holds one row at this point, so the query needs no condition.
    EXPECT_EQ(
        server().scalar(QStringLiteral("select python from prefs.tree_model_level_functions")),
        QString::fromLatin1(code.toUtf8().toBase64()));
    EXPECT_EQ(
        server().scalar(QStringLiteral("select username from prefs.tree_model_level_functions")),
        me.toLower());
    const auto functions =
        PreferenceManager::treeModelLevelFunctionsForUser(me, QStringLiteral("job"));
    // The read names the same user and type as the write, and the single function comes back with
    // its code decoded.
    ASSERT_EQ(functions.size(), 1);
    EXPECT_EQ(functions.first().python, code);
    EXPECT_EQ(functions.first().name, QStringLiteral("Show"));
    EXPECT_EQ(functions.first().username, me.toLower());
    // A function of an empty type is stored; an empty name or code is not.
    EXPECT_TRUE(PreferenceManager::addTreeModelLevelFunctionForUser(
        me, TreeModelLevelFunction(QStringLiteral("Any"), QString(), me, QStringLiteral("x"))));
    // The two refusals differ in one argument each: first the name is empty, then the code.
    EXPECT_THROW(
        PreferenceManager::addTreeModelLevelFunctionForUser(
            me, TreeModelLevelFunction(QString(), QStringLiteral("job"), me, QStringLiteral("x"))),
        exception::AssertionFailureError);
    EXPECT_THROW(
        PreferenceManager::addTreeModelLevelFunctionForUser(
            me, TreeModelLevelFunction(QStringLiteral("n"), QStringLiteral("job"), me, QString())),
        exception::AssertionFailureError);
}

// Level functions and presets are found by their owner's name in any
// letter case, also rows stored in capitals behind the program's back, and
// the name is a bound value, never a part of the statement.
TEST_F(LayoutsAndPresetsTest, LevelFunctionsAndPresetsAreReadByTheirOwnersNameInAnyCase) {
    // One function goes in through the manager for comparison; the rows with other spellings of
    // the owner have to be written straight to the store.
    ASSERT_TRUE(PreferenceManager::addTreeModelLevelFunctionForUser(
        QStringLiteral("mallory"),
        TreeModelLevelFunction(QStringLiteral("Rack"), QStringLiteral("worker"),
                               QStringLiteral("mallory"), QStringLiteral("level_name = 'r'"))));
    // Reading decodes the python column from Base64, so a row written by hand must hold the
    // encoded text as well.
    const QString code = QString::fromLatin1(QByteArray("level_name = 's'").toBase64());
    // The preset's state is written in the text form of a string list, the form that reading turns
    // back into levels. Both values are filled in with one arg call, so a percent sign inside the
    // first could not be taken for the second place mark.
    ASSERT_TRUE(server().sql(
        QStringLiteral("insert into prefs.tree_model_level_functions (name, type, username, "
                       "python) values ('Show', 'job', 'Mallory', '%1');"
                       "insert into prefs.tree_model_presets (name, username, type, state) "
                       "values ('p', 'MALLORY', 'job', '%2');")
            .arg(code, ::util::variantToString(QVariant(QStringList{QStringLiteral("Show")})))));
    // The name asked for, the list type, and how many functions must come back.
    struct Case {
        const char* asked;
        const char* type;
        int functions;
    };
    // The owner matches in any case, but the type matches exactly, so "Job" finds nothing. The
    // last two names would match rows if they were pasted into the statement or used as a pattern;
    // as bound values they are names that nobody has.
    for (const Case& c : {Case{"mallory", "worker", 1}, Case{"MALLORY", "worker", 1},
                          Case{"Mallory", "job", 1}, Case{"mallory", "Job", 0},
                          Case{"mallory' or 'x' = 'x", "job", 0}, Case{"mall%", "job", 0}}) {
        // Several cases share the same loop body, and the trace tells which name was asked for
        // when one fails.
        SCOPED_TRACE(c.asked);
        const auto functions = PreferenceManager::treeModelLevelFunctionsForUser(
            QString::fromUtf8(c.asked), QString::fromUtf8(c.type));
        EXPECT_EQ(functions.size(), c.functions);
    }
    const auto jobs =
        PreferenceManager::treeModelLevelFunctionsForUser(QStringLiteral("mallory"), "job");
    // Of the two functions that belong to this owner, the type leaves one.
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.first().name, QStringLiteral("Show"));
    EXPECT_EQ(jobs.first().username, QStringLiteral("Mallory")) << "the owner as stored";
    EXPECT_EQ(jobs.first().python, QStringLiteral("level_name = 's'"));
    // Another user's functions are not the current user's.
    EXPECT_TRUE(
        PreferenceManager::treeModelLevelFunctionsForUser(me, QStringLiteral("job")).isEmpty());

    // Presets follow the same rule: asked as "Mallory", the row stored for "MALLORY" is found.
    const auto presets =
        PreferenceManager::treeModelPresetsForUser(QStringLiteral("Mallory"), "job");
    ASSERT_EQ(presets.size(), 1);
    EXPECT_EQ(presets.first().state, QStringList{QStringLiteral("Show")});
    EXPECT_TRUE(PreferenceManager::treeModelPresetsForUser(QStringLiteral("mallory' or 'x' = 'x"),
                                                           QStringLiteral("job"))
                    .isEmpty());
}

// A user's functions are kept in one list per type. Replacing, removing and emptying must each
// stay within the type they are given.
TEST_F(LayoutsAndPresetsTest, ReplacingOneListsFunctionsKeepsTheOtherLists) {
    // Makes a function of the current user whose code contains its own name, so any two made here
    // differ in their code as well.
    auto function = [this](const char* name, const char* type) {
        return TreeModelLevelFunction(QString::fromUtf8(name), QString::fromUtf8(type), me,
                                      QStringLiteral("level_name = '%1'").arg(name));
    };
    ASSERT_TRUE(PreferenceManager::addTreeModelLevelFunctionForUser(me, function("Old", "job")));
    ASSERT_TRUE(
        PreferenceManager::addTreeModelLevelFunctionForUser(me, function("Rack", "worker")));
    // No type is passed, so it has to come from the functions themselves. Both are of type job:
    // Old goes, Show and Shot come in, and Rack of type worker stays.
    ASSERT_TRUE(PreferenceManager::replaceTreeModelLevelFunctionForUser(
        me, {function("Show", "job"), function("Shot", "job")}));
    const auto jobs = PreferenceManager::treeModelLevelFunctionsForUser(me, QStringLiteral("job"));
    ASSERT_EQ(jobs.size(), 2);
    // The functions come back in the order in which they were given.
    EXPECT_EQ(jobs.at(0).name, QStringLiteral("Show"));
    EXPECT_EQ(jobs.at(1).name, QStringLiteral("Shot"));
    const auto workers =
        PreferenceManager::treeModelLevelFunctionsForUser(me, QStringLiteral("worker"));
    ASSERT_EQ(workers.size(), 1);
    EXPECT_EQ(workers.first().name, QStringLiteral("Rack"));
    // Unlike the removal of a layout, this one finds the owner in another letter case: the rows
    // are stored in small letters and the name is given in capitals.
    ASSERT_TRUE(PreferenceManager::removeTreeModelLevelFunction(me.toUpper(), QStringLiteral("job"),
                                                                QStringLiteral("Show")));
    EXPECT_EQ(PreferenceManager::treeModelLevelFunctionsForUser(me, QStringLiteral("job")).size(),
              1);
    // Emptying one list by its type leaves the other list's functions.
    ASSERT_TRUE(
        PreferenceManager::replaceTreeModelLevelFunctionForUser(me, QStringLiteral("job"), {}));
    // An empty list says nothing about its type, which is why the form used above takes the type
    // as an argument of its own.
    EXPECT_TRUE(
        PreferenceManager::treeModelLevelFunctionsForUser(me, QStringLiteral("job")).isEmpty());
    EXPECT_EQ(
        PreferenceManager::treeModelLevelFunctionsForUser(me, QStringLiteral("worker")).size(), 1);
}

// A preset is known by its owner, type and name together. The same name may stand once under job
// and once under worker, and saving it again replaces just the one of the same type.
TEST_F(LayoutsAndPresetsTest, PresetsArePerListTypeAndReplaceTheirName) {
    // The second level has a comma and double quotes in it, which must not split the level or end
    // it early when the stored list is read.
    const QStringList levels{QStringLiteral("Show"), QStringLiteral("Shot, \"quoted\"")};
    ASSERT_TRUE(PreferenceManager::addTreeModelPresetForUser(
        QStringLiteral("Alice"),
        TreeModelPreset(QStringLiteral("p1"), QStringLiteral("job"), levels)));
    ASSERT_TRUE(PreferenceManager::addTreeModelPresetForUser(
        QStringLiteral("alice"),
        TreeModelPreset(QStringLiteral("p1"), QStringLiteral("worker"), {QStringLiteral("Rack")})));
    // Saved first for "Alice" and now for "alice", the job preset is still the same one: its
    // levels become User, and there is no second p1.
    ASSERT_TRUE(PreferenceManager::addTreeModelPresetForUser(
        QStringLiteral("alice"),
        TreeModelPreset(QStringLiteral("p1"), QStringLiteral("job"), {QStringLiteral("User")})));
    auto jobs =
        PreferenceManager::treeModelPresetsForUser(QStringLiteral("ALICE"), QStringLiteral("job"));
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.first().state, QStringList{QStringLiteral("User")});
    // The type is compared with its letter case, as for level functions.
    EXPECT_TRUE(
        PreferenceManager::treeModelPresetsForUser(QStringLiteral("alice"), QStringLiteral("Job"))
            .isEmpty());
    ASSERT_TRUE(PreferenceManager::addTreeModelPresetForUser(
        QStringLiteral("alice"),
        TreeModelPreset(QStringLiteral("p2"), QStringLiteral("job"), levels)));
    jobs =
        PreferenceManager::treeModelPresetsForUser(QStringLiteral("alice"), QStringLiteral("job"));
    ASSERT_EQ(jobs.size(), 2);
    // The new preset comes after the replaced one, and its levels come back with comma and quotes
    // unchanged.
    EXPECT_EQ(jobs.at(1).state, levels);
    // A preset without levels is refused.
    EXPECT_THROW(PreferenceManager::addTreeModelPresetForUser(
                     QStringLiteral("alice"),
                     TreeModelPreset(QStringLiteral("p3"), QStringLiteral("job"), {})),
                 exception::AssertionFailureError);
    // An empty type is refused here, although a level function may have one.
    EXPECT_THROW(
        PreferenceManager::addTreeModelPresetForUser(
            QStringLiteral("alice"), TreeModelPreset(QStringLiteral("p3"), QString(), levels)),
        exception::AssertionFailureError);
    // This takes p1 of type job, found for "Alice" too. That leaves p2 in the job list and p1 in
    // the worker list, hence the two counts of one.
    ASSERT_TRUE(PreferenceManager::removeTreeModelPreset(
        QStringLiteral("Alice"), QStringLiteral("job"), QStringLiteral("p1")));
    EXPECT_EQ(
        PreferenceManager::treeModelPresetsForUser(QStringLiteral("alice"), QStringLiteral("job"))
            .size(),
        1);
    EXPECT_EQ(PreferenceManager::treeModelPresetsForUser(QStringLiteral("alice"),
                                                         QStringLiteral("worker"))
                  .size(),
              1);
}

// A stored text longer than the limit is left out by the query itself (its
// text never fetched nor parsed) and told once however often it is read;
// its neighbours are read, and a text of exactly the limit is read whole.
TEST_F(LayoutsAndPresetsTest, StoredTextsOverTheLimitAreLeftOutAndToldOnce) {
    // The limit is read from the manager, so the text that just fits follows a change of it. The
    // oversized texts below have a fixed length and must stay above it.
    const int limit = PreferenceManager::storedTextLimit;
    const QString alice = QStringLiteral("alice");
    const QString job = QStringLiteral("job");
    // A preset of one long level whose stored text is exactly the limit.
    const QString bare = util::variantToString(QVariant(QStringList{QStringLiteral("Show"), {}}));
    // The text of the list with an empty second level gives the length of everything around that
    // level. Filling the level with the rest reaches the limit exactly: were the bare text 20
    // characters long, it would take limit - 20 letters. The letter a is one byte and needs no
    // escape.
    const QStringList atLimit{QStringLiteral("Show"), QString(limit - bare.size(), 'a')};
    // This preset goes in before the oversized one, and another follows it, so reading has to
    // carry on past the row that is left out.
    ASSERT_TRUE(PreferenceManager::addTreeModelPresetForUser(
        alice, TreeModelPreset(QStringLiteral("Before"), job, {QStringLiteral("User")})));
    // A name of this round's own: each text is told once in the process,
    // and an earlier round in it told the same rows' already.
    static int round = 0;
    const QString huge = QStringLiteral("Huge%1").arg(++round);
    // One oversized text goes into each table, all under the same name. The store makes the
    // 2097152 letters itself with repeat, so the statement stays short. In the layout it is the
    // state that is too long; the geometry is one letter.
    ASSERT_TRUE(server().sql(
        QStringLiteral("insert into prefs.tree_model_presets (name, username, type, state) values "
                       "('%1', 'alice', 'job', repeat('a', 2097152)); "
                       "insert into prefs.tree_model_level_functions (name, type, username, "
                       "python) values ('%1', 'job', 'alice', repeat('a', 2097152)); "
                       "insert into prefs.layouts (name, username, geometry, state) values "
                       "('%1', 'alice', 'g', repeat('a', 2097152))")
            .arg(huge)))
        << server().error().toStdString();
    ASSERT_TRUE(PreferenceManager::addTreeModelPresetForUser(
        alice, TreeModelPreset(QStringLiteral("AtLimit"), job, atLimit)));
    // Counted in bytes by the store, this shows that the text built above really has the limit's
    // length; without it the test could miss the edge.
    ASSERT_EQ(
        server().scalar(QStringLiteral(
            "select octet_length(state) from prefs.tree_model_presets where name = 'AtLimit'")),
        QString::number(limit));
    // The function and the layout saved here are the neighbours that must still be read beside the
    // oversized rows.
    ASSERT_TRUE(PreferenceManager::addTreeModelLevelFunctionForUser(
        alice, TreeModelLevelFunction(QStringLiteral("Show"), job, alice, QStringLiteral("x"))));
    ASSERT_TRUE(
        PreferenceManager::addLayoutForUser(alice, Layout(QStringLiteral("Work"), "g", "s")));

    // A label for the trace, a call that reads one kind and returns the names, and the names that
    // must come back in order.
    struct Reader {
        const char* what;
        std::function<QStringList()> names;
        QStringList expected;
    };
    // The lambdas hold references to local variables, so they may be called within this test but
    // not kept beyond it.
    const std::vector<Reader> readers{
        {"preset",
         [&] {
             QStringList names;
             for (const TreeModelPreset& p :
                  PreferenceManager::treeModelPresetsForUser(alice, job)) {
                 names << p.name;
                 // For the preset at the limit the whole state is compared, since a shortened text
                 // would still come back under the right name.
                 if (p.name == QStringLiteral("AtLimit")) {
                     EXPECT_EQ(p.state, atLimit);
                 }
             }
             return names;
         },
         {QStringLiteral("Before"), QStringLiteral("AtLimit")}},
        {"level function",
         [&] {
             QStringList names;
             for (const auto& f : PreferenceManager::treeModelLevelFunctionsForUser(alice, job)) {
                 names << f.name;
             }
             return names;
         },
         {QStringLiteral("Show")}},
        {"layout",
         [&] {
             QStringList names;
             for (const Layout& l : PreferenceManager::layoutsForUser(alice)) {
                 names << l.name;
             }
             return names;
         },
         {QStringLiteral("Work")}},
    };
    const auto warnings = vntest::recorderFor(logging::logLevelWarning);
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.what);
        // The recorder is emptied for each kind, so the count below covers the two reads of this
        // one.
        warnings->clear();
        EXPECT_EQ(reader.names(), reader.expected);
        // The second read must give the same names without another warning.
        EXPECT_EQ(reader.names(), reader.expected);
        const QStringList told = warnings->messages();
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        // The one warning has to name the row, give the length of its text and say that it was
        // left out.
        EXPECT_TRUE(told.first().contains("'" + huge + "'") &&
                    told.first().contains(QStringLiteral("2097152")) &&
                    told.first().contains(QStringLiteral("left out")))
            << told.first().toStdString();
    }
}

// With central preferences switched off, a write answers false, a read gives an empty list, and
// neither raises an error.
TEST_F(LayoutsAndPresetsTest, WithCentralPreferencesOffReadsAreEmptyAndWritesDoNothing) {
    // The manager is fetched while the setting is still on; the calls below then meet the changed
    // setting.
    PreferenceManager::me();
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    EXPECT_FALSE(PreferenceManager::addLayoutForUser(me, Layout(QStringLiteral("n"), "g", "s")));
    EXPECT_TRUE(PreferenceManager::layoutsForUser(me).isEmpty());
    EXPECT_TRUE(PreferenceManager::treeModelPresetsForUser(me, QStringLiteral("job")).isEmpty());
    // The store is asked directly, because with the setting off the manager would answer empty
    // even if the row had been written.
    EXPECT_EQ(server().scalar(QStringLiteral("select count(*) from prefs.layouts")),
              QStringLiteral("0"));
}

}  // namespace
