// The filter-text language: operators, comparators, term cutting, caches.
#include <gtest/gtest.h>

#include <QDateTime>

#include "FilterTestSupport.h"
#include "QtPrinters.h"
#include "model/Comparators.h"
#include "model/DateCache.h"
#include "model/FilterEvaluator.h"
#include "model/ValueText.h"

using namespace modeltest;

namespace {

class FilterLanguage : public ::testing::Test {
protected:
    void SetUp() override { useMemoryFilterSettings(); }
};

// One row of cells evaluated with a filter text; columns named by titles.
bool rowPasses(const QString& text, const QVariantList& cells, const QStringList& titles,
               const QList<int>& filterColumns, const QString& parent = QString()) {
    QMap<QString, int> names;
    for (int column = 0; column < titles.size(); ++column) {
        names.insert(titles.at(column).toLower(), column);
    }
    model::filter::FilterEvaluator evaluator(&model::util::toString);
    return evaluator.accepts(
        text, filterColumns, names, [&](int column, bool) { return cells.value(column); },
        [&](QString* out) {
            *out = parent;
            return !parent.isNull();
        });
}

TEST_F(FilterLanguage, TermsTakeTheLongestOperatorFound) {
    struct Case {
        const char* term;
        const char* code;  // empty: free text
    };
    const Case cases[] = {
        {"status:==running", "UI_FILTER_COLUMN_EXACT_EQUAL_TO"},
        {"status:=run", "UI_FILTER_COLUMN_EQUAL_TO"},
        {"a:==b", "UI_FILTER_COLUMN_EXACT_EQUAL_TO"},
        {"priority:>=10", "UI_FILTER_COLUMN_GREATER_OR_EQUAL_TO"},
        {"priority:>10", "UI_FILTER_COLUMN_GREATER_THAN"},
        {"priority:<=10", "UI_FILTER_COLUMN_LESS_OR_EQUAL_TO"},
        {"priority:<10", "UI_FILTER_COLUMN_LESS_THAN"},
        // ":=" comes before ":>" in the operator order, wherever it stands.
        {"name:>x:=y", "UI_FILTER_COLUMN_EQUAL_TO"},
        {"run", ""},
        {"a,b", ""},  // the separator owns no comparator
        {"", ""},
    };
    for (const Case& c : cases) {
        const auto comparator = model::filter::getComparator(c.term);
        EXPECT_EQ(comparator ? comparator->code() : QString(), QString(c.code)) << c.term;
    }
    // One shared instance per operator.
    EXPECT_EQ(model::filter::getComparator("a:=b"), model::filter::getComparator("c:=d"));
    const auto terms = model::filter::getFilterTerms();
    EXPECT_EQ(terms.size(), 7);
    EXPECT_EQ(terms.value("UI_FILTER_TERM_SEPARATOR"), ",");
    EXPECT_EQ(terms.value("UI_FILTER_COLUMN_EXACT_EQUAL_TO"), ":==");
}

TEST_F(FilterLanguage, ComparatorsOverTextsNumbersAndDates) {
    struct Case {
        const char* op;
        const char* cell;
        const char* value;
        bool expected;
    };
    const Case cases[] = {
        {":=", "running", "run", true},
        {":=", "Running", "RUN", true},
        {":=", "pending", "run", false},
        {":=", "MyShot_010", "shot*10", true},
        {":=", "abc", "a?c", true},
        {":=", "abc", "[ab]bc", true},
        {":=", "a[b", "[", false},  // a set that is never closed matches nothing
        {":==", "running", "running", true},
        {":==", "  Running ", "running", true},
        {":==", "running2", "running", false},
        {":==", "shot10", "shot\\d+", true},
        {":==", "abc", "a(b", false},  // not a valid expression: nothing
        {":==", "a.c", "a.c", true},
        {":<", "99", "100", true},
        {":<", "5.5", "100", true},
        {":<", "100", "100", false},
        {":<=", "100", "100", true},
        {":>", "100", "99", true},
        {":>=", "99", "100", false},
        {":<", "abc", "abd", true},  // text by code units
        {":<", "B", "a", true},
        {":>", "10", "abc", false},  // "10" before "abc" as texts
        {":<", "1e40", "5", true},   // beyond a 32-bit float: "1e40" before "5" as text
        // A count with its unit by its number (Progress, Slots, Memory).
        {":>=", "100%", "50", true},
        {":>=", "45%", "50", false},
        {":>=", "50%", "50", true},
        {":>", "512/16000", "1024", false},
        {":>", "2048/64000", "1024", true},
        {":<", "10/32", "4", false},
        {":<=", "2.5%", "2.5", true},
        {":>", "100%", "abc", false},  // not a number: "100%" before "abc" as texts
        {":>", "v10/32", "4", true},   // no count: "v10/32" after "4" as texts
        {":<", "1.2.3/4", "5", true},  // no count either: as texts
        // A date alone is its whole day for ":>" and ":<=".
        {":>", "2021/05/03 11:00:00 pm", "2021/05/03", false},
        {":>=", "2021/05/03 11:00:00 pm", "2021/05/03", true},
        {":<=", "2021/05/03 11:00:00 pm", "2021/05/03", true},
        {":<", "2021/05/03 11:00:00 pm", "2021/05/03", false},
        {":>", "2021/05/04 00:00:01 am", "2021/05/03", true},
        {":<", "2021/05/02", "2021/05/03", true},
    };
    for (const Case& c : cases) {
        const auto comparator = model::filter::getComparator(QString("x%1y").arg(c.op));
        ASSERT_TRUE(comparator) << c.op;
        EXPECT_EQ(comparator->compare(c.cell, c.value), c.expected)
            << c.cell << " " << c.op << " " << c.value;
    }
}

TEST_F(FilterLanguage, TheDateCacheKeepsInvalidReadingsToo) {
    model::filter::DateCache::cache.clear();
    EXPECT_FALSE(model::filter::DateCache::getDateTime("no date").isValid());
    EXPECT_TRUE(model::filter::DateCache::getDateTime("2021/05/03").isValid());
    EXPECT_EQ(model::filter::DateCache::cache.size(), 2);
    EXPECT_TRUE(model::filter::DateCache::cache.contains("no date"));
    EXPECT_FALSE(model::filter::DateCache::cache.value("no date").isValid());
}

TEST_F(FilterLanguage, RowsAgainstFilterTexts) {
    const QStringList titles{"Id", "Name", "Status", "Priority", "Submitted"};
    const QVariantList row{7, "MyShot_010", "running", 50,
                           QDateTime(QDate(2021, 5, 3), QTime(23, 0))};
    const QList<int> free{0, 1, 2};
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"", true},
        {",", true},  // two empty terms
        {"shot*10", true},
        {"SHOT", true},
        {"run,shot", true},
        {"run,walk", false},
        {"run, shot", false},  // the blank belongs to the term
        {"status:==running", true},
        {"status:=run", true},
        {"Status:=run", false},  // capitals: column 0 (the id 7)
        {"Status:=7", true},
        {"name:=a:=b", false},
        {"unknown:=7", true},  // an unknown name tests column 0
        {"priority:<100", true},
        {"priority:>=51", false},
        {"priority:<abc", true},  // "50" before "abc" as text
        {"submitted:>2021/05/03", false},
        {"submitted:>=2021/05/03", true},
        {"submitted:<=2021/05/03", true},
        {"submitted:<2021/05/03", false},
        {"4", false},  // priority 50 is not a filter column
        {"7", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowPasses(c.text, row, titles, free), c.expected) << c.text;
    }
    // A free term failing in the filter columns may match the parent's text.
    EXPECT_TRUE(rowPasses("lighting", row, titles, free, "lighting (3)"));
    EXPECT_FALSE(rowPasses("lighting", row, titles, free));
    // Without filter columns an empty text passes only through a parent.
    EXPECT_FALSE(rowPasses("", row, titles, {}));
    EXPECT_TRUE(rowPasses("", row, titles, {}, "level"));
    // The date cell reads in the filters' form.
    EXPECT_EQ(model::util::toString(row.at(4)), "2021/05/03 11:00:00 pm");
}

// A term whose pattern cannot be read matches nothing, as the language
// has it; the text without it is what a list filters by, with the terms
// left out and why.
TEST_F(FilterLanguage, TermsWhosePatternCannotBeReadAreLeftOutWithTheirReason) {
    const QStringList titles{"Id", "Name", "Status"};
    const QVariantList row{7, "MyShot_010", "running"};
    const QList<int> free{0, 1, 2};
    struct Case {
        const char* text;
        const char* kept;
        QStringList leftOut;  // "term|reason"
    };
    const std::vector<Case> cases = {
        {"name:==(", "", {"name:==(|unexpected end"}},
        {"running,name:==(", "running", {"name:==(|unexpected end"}},
        {"name:==a)", "", {"name:==a)|missing left delim"}},
        {"name:=[ab", "", {"name:=[ab|unexpected end"}},
        {"shot[,run,status:==x{2",
         "run",
         {"shot[|unexpected end", "status:==x{2|bad repetition syntax"}},
        // Patterns that can be read stay, whatever they match.
        {"name:==(my|your)shot_010", "name:==(my|your)shot_010", {}},
        {"shot*10,status:==run.*", "shot*10,status:==run.*", {}},
        {"priority:<(", "priority:<(", {}},  // an ordering reads no pattern
        {"name:=a:=b", "name:=a:=b", {}},    // a broken term is no pattern
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QVector<model::filter::FilterEvaluator::InvalidTerm> invalid;
        const QString kept = model::filter::FilterEvaluator::withoutInvalidTerms(c.text, &invalid);
        EXPECT_EQ(kept, QString(c.kept));
        QStringList leftOut;
        for (const auto& term : invalid) {
            leftOut << term.term + "|" + term.reason;
        }
        EXPECT_EQ(leftOut, c.leftOut);
        // The language itself is unchanged: such a term passes no row.
        if (!c.leftOut.isEmpty()) {
            EXPECT_FALSE(rowPasses(c.text, row, titles, free));
        }
    }
    // What is kept selects as it would alone.
    EXPECT_TRUE(rowPasses("running", row, titles, free));
}

// A term made to pass one value passes the rows whose column holds that
// value whole, and no row that holds it inside a longer text or elsewhere,
// whatever the value's characters.
TEST_F(FilterLanguage, AWholeValueTermPassesThatValueAlone) {
    const QStringList titles{"Name", "Groups"};
    const QList<int> free{0, 1};
    // As free text a name is found inside longer ones.
    EXPECT_TRUE(rowPasses("127.0.1.12", {"127.0.1.120", ""}, titles, free));
    const char* const values[] = {"127.0.1.12",  "render[1]*?", "a,b",  "x:==y:<z",
                                  "(open|shut)", "Größe $^.",   "a\\b", "\xF0\x9F\x98\x80node"};
    for (const char* text : values) {
        const QString value = QString::fromUtf8(text);
        const QString term = model::filter::wholeValueTerm(QStringLiteral("name"), value);
        SCOPED_TRACE(term.toStdString());
        EXPECT_TRUE(rowPasses(term, {value, ""}, titles, free));
        EXPECT_FALSE(rowPasses(term, {value + "0", ""}, titles, free));
        EXPECT_FALSE(rowPasses(term, {"1" + value, ""}, titles, free));
        EXPECT_FALSE(rowPasses(term, {"other", value}, titles, free));
    }
    EXPECT_EQ(model::filter::wholeValueTerm("name", "127.0.1.12"), "name:==127\\.0\\.1\\.12");
}

TEST_F(FilterLanguage, SharedOperatorTextsAndTheSeparatorOwnTheirText) {
    // Same process-wide caches: wait them out after each change.
    namespace k = config::constants;
    const QStringList titles{"Name", "Status"};
    EXPECT_FALSE(rowPasses("a;x", {"a", "x"}, titles, {0, 1}));
    setFilterSetting(k::configUIFilterColumnEqualTo, ":==");
    setFilterSetting(k::configUIFilterTermSeparator, ";");
    setFilterSetting(k::configUIFilterColumnLessThan, ";");
    // Not yet: the cached term map still holds the defaults.
    EXPECT_FALSE(rowPasses("a;x", {"a", "x"}, titles, {0, 1}));
    runEventsFor(10200);
    EXPECT_EQ(model::filter::getComparator("x:==y")->code(), "UI_FILTER_COLUMN_EXACT_EQUAL_TO");
    EXPECT_EQ(model::filter::getComparator("x;y"), nullptr);
    EXPECT_EQ(model::filter::getComparator("x:=y"), nullptr);
    EXPECT_TRUE(rowPasses("a,b", {"a,b", "x"}, titles, {0}));
    EXPECT_FALSE(rowPasses("a;b", {"a", "x"}, titles, {0}));
    EXPECT_TRUE(rowPasses("a;x", {"a", "x"}, titles, {0, 1}));
    for (const type::ConfigDetail* detail : filterSettings()) {
        setFilterSetting(*detail, detail->defaultValue.toString());
    }
    runEventsFor(10200);
    EXPECT_EQ(model::filter::getComparator("x:=y")->code(), "UI_FILTER_COLUMN_EQUAL_TO");
}

}  // namespace
