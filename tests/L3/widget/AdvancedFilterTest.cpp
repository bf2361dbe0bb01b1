// The advanced filter panel and its search fields, offscreen: the terms and
// farm filter records each kind of field gives, the panel's combo, rows and
// complete filter text, over a flat list model filled here.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "PrivateHome.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/MemoryConfig.h"
#include "config/SettingsCatalogue.h"
#include "core/VnTime.h"
#include "farm/JobColumns.h"
#include "farm/WorkerColumns.h"
#include "model/VornItemModel.h"
#include "proxy/UpdateDetail.h"
#include "type/VornItemData.h"
#include "ui/widget/lists/AdvancedFilterWidget.h"
#include "ui/widget/lists/DateTypeWidget.h"
#include "ui/widget/lists/DynamicSearchFieldWidget.h"
#include "ui/widget/lists/FieldTypes.h"
#include "ui/widget/lists/IntTypeWidget.h"
#include "ui/widget/lists/StringTypeWidget.h"
#include "util/Memory.h"
#include "util/TimeUtil.h"

namespace {

namespace k = config::constants;
using ui::widget::AdvancedFilterWidget;
using ui::widget::DynamicSearchFieldWidget;
namespace ft = ui::widget::fieldtype;

// The separator and operators as memory settings, back at their defaults
// for every test.
class FilterSettings : public ::testing::Test {
protected:
    // Runs before every test, but the settings are registered only once per process, by the
    // static's initialiser. They outlive a single test, so the values are put back each time and
    // not just at registration.
    void SetUp() override {
        static const bool registered = [] {
            for (const type::ConfigDetail* d : details()) {
                config::ConfigManager::addConfig(::util::newPtr<config::pack::MemoryConfig>(*d));
            }
            return true;
        }();
        (void)registered;
        for (const type::ConfigDetail* d : details()) {
            config::ConfigManager::config(*d)->setValue(d->defaultValue);
        }
    }
    // Also restores the defaults afterwards, for tests in the same process that do not use this
    // fixture.
    void TearDown() override { SetUp(); }
    // Changes the setting for the whole process. Widgets that already exist see it only when they
    // next read it.
    static void set(const type::ConfigDetail& d, const QString& text) {
        config::ConfigManager::config(d)->setValue(text);
    }
    // The settings that are registered and reset. A test that changes another one has to add it
    // here, or its value would carry over into the next test.
    static QList<const type::ConfigDetail*> details() {
        return {&k::configUIFilterTermSeparator,          &k::configUIFilterColumnEqualTo,
                &k::configUIFilterColumnExactEqualTo,     &k::configUIFilterColumnGreaterThan,
                &k::configUIFilterColumnGreaterOrEqualTo, &k::configUIFilterColumnLessThan,
                &k::configUIFilterColumnLessOrEqualTo};
    }
    // Gives null when the field is of another kind, which the tests use to check the kind before
    // they go on.
    template <typename T>
    static T* kind(DynamicSearchFieldWidget& field) {
        return qobject_cast<T*>(field.fieldType());
    }
    // Flattens the filters to "field|sign|value". The sign is taken as it is, with its own spaces,
    // which is why a text match reads "Name| ILIKE |a".
    static QStringList records(const QList<model::Filter>& filters) {
        QStringList out;
        for (const model::Filter& f : filters) {
            for (const model::Filter::Field& field : f.fields()) {
                out << field.first + QLatin1Char('|') + f.sign() + QLatin1Char('|') + field.second;
            }
        }
        return out;
    }
};

// ---- fields ----

using SearchFields = FilterSettings;

TEST_F(SearchFields, EachValueTypeHasItsKindAndEveryCallItsOwnObject) {
    const auto text = ft::buildField(QVariant(QStringLiteral("x")));
    const auto number = ft::buildField(QVariant(7));
    const auto date = ft::buildField(QVariant(QDateTime::currentDateTime()));
    ASSERT_TRUE(text && number && date);
    EXPECT_NE(qobject_cast<ft::StringTypeWidget*>(text.get()), nullptr);
    EXPECT_NE(qobject_cast<ft::IntTypeWidget*>(number.get()), nullptr);
    EXPECT_NE(qobject_cast<ft::DateTypeWidget*>(date.get()), nullptr);
    // The first number field is still alive, so its address cannot have been used again: a
    // different address means a new object.
    EXPECT_NE(ft::buildField(QVariant(7)).get(), number.get());
    // No kind for other numbers: never a field built from a missing kind.
    EXPECT_EQ(ft::buildField(QVariant(2.5)), nullptr);
    // The value is a small whole number, but its variant type is 64 bits wide. The type decides
    // and not the value, so there is no field for it.
    EXPECT_EQ(ft::buildField(QVariant(qint64(7))), nullptr);
    EXPECT_EQ(ft::buildField(QVariant()), nullptr);
}

TEST_F(SearchFields, TextFieldTurnsEveryPartIntoAContainsTerm) {
    // The last two arguments are the start values, and their type picks the kind of field. Terms
    // use the name in lower case, while the farm records keep "Name" as it is given here.
    DynamicSearchFieldWidget field(QStringLiteral("Name"), QStringLiteral("Name"),
                                   QStringLiteral("job"), QStringLiteral("job"));
    auto* text = kind<ft::StringTypeWidget>(field);
    ASSERT_NE(text, nullptr);
    QLineEdit* edit = text->lineEdit();
    ASSERT_NE(edit, nullptr);
    // Nothing until the user types.
    EXPECT_EQ(field.searchTerm(), QString());
    QSignalSpy spy(&field, &DynamicSearchFieldWidget::searchUpdated);
    struct Case {
        QString typed;
        QString term;
    };
    // Parts are trimmed, but an empty part stays as an empty term, as in "a,,b". Quotes, brackets
    // and stars pass through unchanged. Text cleared by the user gives "name:=", unlike a field
    // that was never touched, which gives nothing.
    const QList<Case> cases{{"a , b", "name:=a,name:=b"},
                            {"a,,b", "name:=a,name:=,name:=b"},
                            {"it's \"[x]*\" (y)", "name:=it's \"[x]*\" (y)"},
                            {"", "name:="}};
    for (const Case& c : cases) {
        edit->setText(c.typed);
        EXPECT_EQ(field.searchTerm(), c.term) << c.typed.toStdString();
    }
    // One signal for each text set. QLineEdit reports no change when the same text is set again,
    // so neighbouring entries of the table must differ.
    EXPECT_EQ(spy.count(), cases.size());
    edit->setText(QStringLiteral("a , b"));
    // The contains operator of the terms becomes ILIKE in the records, with one record for each
    // part.
    EXPECT_EQ(records(field.filters()), (QStringList{"Name| ILIKE |a", "Name| ILIKE |b"}));
    // Reading terms back puts their values into the line edit.
    field.set({{"name", ":=", "x"}, {"name", ":=", "y"}});
    // The values are joined by the separator alone, without the space the user may have typed.
    EXPECT_EQ(edit->text(), QStringLiteral("x,y"));
    EXPECT_EQ(field.searchTerm(), QStringLiteral("name:=x,name:=y"));
}

TEST_F(SearchFields, TextFieldCutsAtASeparatorThatIsARegularExpressionCharacter) {
    set(k::configUIFilterTermSeparator, QStringLiteral("|"));
    DynamicSearchFieldWidget field(QStringLiteral("Name"), QStringLiteral("Name"),
                                   QStringLiteral("job"), QStringLiteral("job"));
    // Taken as a regular expression, "|" matches the empty text and would cut between all the
    // letters. Taken literally it gives two parts, and the dot in the second one stays as well.
    kind<ft::StringTypeWidget>(field)->lineEdit()->setText(QStringLiteral("ab | c.d"));
    EXPECT_EQ(field.searchTerm(), QStringLiteral("name:=ab|name:=c.d"));
    set(k::configUIFilterTermSeparator, QString());
    // With an empty separator nothing is cut, so the comma becomes part of the value.
    kind<ft::StringTypeWidget>(field)->lineEdit()->setText(QStringLiteral("ab,c"));
    EXPECT_EQ(field.searchTerm(), QStringLiteral("name:=ab,c"));
}

TEST_F(SearchFields, IntegerFieldGivesBoundsByItsChoice) {
    // Whole numbers as start values give a number field. Both ends start at 10, so it matches that
    // one value until the user widens it.
    DynamicSearchFieldWidget field(QStringLiteral("Priority"), QStringLiteral("priority"), 10, 10);
    auto* number = kind<ft::IntTypeWidget>(field);
    ASSERT_NE(number, nullptr);
    // A new field contributes at once: between 10 and 10.
    EXPECT_EQ(field.searchTerm(), QStringLiteral("priority:>=10,priority:<=10"));
    EXPECT_EQ(number->choiceCombo()->currentText(), ft::IntTypeWidget::betweenText());
    EXPECT_EQ(number->fromSpin()->minimum(), 0);
    EXPECT_EQ(number->fromSpin()->maximum(), 99999999);
    EXPECT_EQ(number->toSpin()->maximum(), 99999999);
    // QSpinBox clamps a value outside its range, so -5 ends as 0 here and 123456789 below ends as
    // 99999999.
    number->fromSpin()->setValue(-5);
    EXPECT_EQ(number->fromSpin()->value(), 0);
    number->toSpin()->setValue(123456789);
    EXPECT_EQ(number->toSpin()->value(), 99999999);

    number->fromSpin()->setValue(10);
    number->toSpin()->setValue(20);
    // Both ends belong to the range, in the terms as in the farm records.
    EXPECT_EQ(field.searchTerm(), QStringLiteral("priority:>=10,priority:<=20"));
    EXPECT_EQ(records(field.filters()), (QStringList{"priority|>=|10", "priority|<=|20"}));
    EXPECT_EQ(field.fromValue().toInt(), 10);
    EXPECT_EQ(field.toValue().toInt(), 20);

    number->choiceCombo()->setCurrentText(ft::IntTypeWidget::greaterText());
    EXPECT_TRUE(number->andLabel()->isHidden());
    EXPECT_TRUE(number->toSpin()->isHidden());
    EXPECT_EQ(field.searchTerm(), QStringLiteral("priority:>=10"));
    EXPECT_EQ(records(field.filters()), (QStringList{"priority|>=|10"}));
    // The hidden second box still holds 20, but with a single bound both values come from the
    // first box.
    EXPECT_EQ(field.toValue().toInt(), 10);

    number->choiceCombo()->setCurrentText(ft::IntTypeWidget::lessText());
    // The upper bound is taken from the first box too. The 20 in the hidden second one must not
    // leak into the term.
    EXPECT_EQ(field.searchTerm(), QStringLiteral("priority:<=10"));
    EXPECT_EQ(records(field.filters()), (QStringList{"priority|<=|10"}));

    number->choiceCombo()->setCurrentText(ft::IntTypeWidget::betweenText());
    EXPECT_FALSE(number->toSpin()->isHidden());
    set(k::configUIFilterTermSeparator, QStringLiteral(";"));
    // The changed separator shows once the field builds its terms again, which this new value
    // makes it do.
    number->toSpin()->setValue(30);
    EXPECT_EQ(field.searchTerm(), QStringLiteral("priority:>=10;priority:<=30"));
}

TEST_F(SearchFields, IntegerFieldReadsTermsBack) {
    DynamicSearchFieldWidget field(QStringLiteral("Priority"), QStringLiteral("priority"), 10, 10);
    auto* number = kind<ft::IntTypeWidget>(field);
    // The field knows only inclusive bounds, so strict ones move by one: above 4 becomes from 5,
    // below 9 becomes up to 8.
    field.set({{"priority", ":>", "4"}, {"priority", ":<", "9"}});
    EXPECT_EQ(number->choiceCombo()->currentText(), ft::IntTypeWidget::betweenText());
    EXPECT_EQ(field.searchTerm(), QStringLiteral("priority:>=5,priority:<=8"));
    // A single bound also sets the choice: an upper one alone gives "less", where the field stood
    // at "between" before.
    field.set({{"priority", ":<=", "7"}});
    EXPECT_EQ(number->choiceCombo()->currentText(), ft::IntTypeWidget::lessText());
    EXPECT_EQ(field.searchTerm(), QStringLiteral("priority:<=7"));
    field.set({{"priority", ":>=", "3"}});
    EXPECT_EQ(field.searchTerm(), QStringLiteral("priority:>=3"));
    // No bound: nothing changes.
    field.set({{"priority", ":=", "3"}});
    EXPECT_EQ(field.searchTerm(), QStringLiteral("priority:>=3"));
}

// Without a bound the lower value stays at the largest int and the upper one at 0, so the flags
// have to be read before the values. Several bounds give the widest range: at most 10 and at most
// 4 give 10, at least 10 and at least 3 give 3. A bound that is not a number still counts, with
// the value 0. Equality terms set no bound. Above 2147483647 stays at that number, as adding one
// would overflow.
TEST_F(SearchFields, RangeOfTerms) {
    struct Case {
        QList<model::Term> terms;
        int lower, upper;
        bool hasLower, hasUpper;
    };
    const QList<Case> cases{
        {{}, 2147483647, 0, false, false},
        {{{"p", ":<", "10"}}, 2147483647, 9, false, true},
        {{{"p", ":<=", "10"}, {"p", ":<=", "4"}}, 2147483647, 10, false, true},
        {{{"p", ":>", "10"}}, 11, 0, true, false},
        {{{"p", ":>=", "10"}, {"p", ":>=", "3"}, {"p", ":<", "x"}}, 3, 0, true, true},
        {{{"p", ":=", "5"}, {"p", ":==", "6"}}, 2147483647, 0, false, false},
        {{{"p", ":>", "2147483647"}}, 2147483647, 0, true, false},
    };
    for (const Case& c : cases) {
        // Start values that no case expects, so a result left unwritten shows. The flags start as
        // true, which makes the cases without a bound prove that they are cleared.
        int lower = -1, upper = -1;
        bool hasLower = true, hasUpper = true;
        ft::util::computeRangeFromTerms(c.terms, lower, upper, hasLower, hasUpper);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(hasLower, c.hasLower);
        EXPECT_EQ(hasUpper, c.hasUpper);
    }
}

TEST_F(SearchFields, DateFieldCoversTodayUntilNowAndGivesFarmSeconds) {
    DynamicSearchFieldWidget field(QStringLiteral("Submitted"), QStringLiteral("submitted"),
                                   QDateTime::currentDateTime(), QDateTime::currentDateTime());
    auto* date = kind<ft::DateTypeWidget>(field);
    ASSERT_NE(date, nullptr);
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    // The field was built with the current time at both ends, yet it starts at midnight: for dates
    // the start values only pick the kind of field.
    EXPECT_EQ(date->fromEdit()->dateTime(), midnight);
    EXPECT_EQ(date->fromEdit()->displayFormat(), QStringLiteral("yyyy/MM/dd hh:mm:ss ap"));
    EXPECT_TRUE(date->fromEdit()->calendarPopup());
    // Read back from the widget and used for the expected texts below, because the clock has moved
    // on since the field was built. The few seconds allowed on the next line are for the same
    // reason.
    const QDateTime upper = date->toEdit()->dateTime();
    EXPECT_LE(qAbs(upper.secsTo(QDateTime::currentDateTime())), 5);
    // A moment of today is written as a time without a date, so midnight is just "12:00:00 am".
    EXPECT_EQ(field.searchTerm(), QStringLiteral("submitted:>=12:00:00 am,submitted:<=") +
                                      ::util::formatDateTimeWithSeconds(upper));
    // The farm counts its seconds from VnTime::kEpoch, so that offset is taken off the Unix time.
    const qint64 farmMidnight = midnight.toSecsSinceEpoch() - VnTime::kEpoch;
    EXPECT_EQ(
        records(field.filters()),
        (QStringList{
            QStringLiteral("submitted|>=|%1").arg(farmMidnight),
            QStringLiteral("submitted|<=|%1").arg(upper.toSecsSinceEpoch() - VnTime::kEpoch)}));

    // Another day is written with its date.
    date->fromEdit()->setDateTime(QDateTime(QDate(2024, 2, 3), QTime(16, 5, 6)));
    // With one bound left, the first date becomes the upper limit. 16:05:06 is written as
    // "04:05:06 pm".
    date->choiceCombo()->setCurrentText(ft::DateTypeWidget::beforeText());
    EXPECT_TRUE(date->toEdit()->isHidden());
    EXPECT_EQ(field.searchTerm(), QStringLiteral("submitted:<=2024/02/03 04:05:06 pm"));
    const qint64 farm =
        QDateTime(QDate(2024, 2, 3), QTime(16, 5, 6)).toSecsSinceEpoch() - VnTime::kEpoch;
    // The record holds the same moment in farm seconds, whatever form the term's text has.
    EXPECT_EQ(records(field.filters()), (QStringList{QStringLiteral("submitted|<=|%1").arg(farm)}));
    date->choiceCombo()->setCurrentText(ft::DateTypeWidget::afterText());
    EXPECT_EQ(field.searchTerm(), QStringLiteral("submitted:>=2024/02/03 04:05:06 pm"));
    EXPECT_EQ(records(field.filters()), (QStringList{QStringLiteral("submitted|>=|%1").arg(farm)}));
    // Terms read back choose by their bounds; the dates stay.
    field.set({{"submitted", ":<=", "5"}});
    EXPECT_EQ(date->choiceCombo()->currentText(), ft::DateTypeWidget::beforeText());
    field.set({{"submitted", ":>=", "1"}, {"submitted", ":<=", "5"}});
    EXPECT_EQ(date->choiceCombo()->currentText(), ft::DateTypeWidget::betweenText());
    // The terms above held 5 and 1, and neither has reached the date.
    EXPECT_EQ(date->fromEdit()->dateTime(), QDateTime(QDate(2024, 2, 3), QTime(16, 5, 6)));
}

// ---- panel ----

const QStringList kJobTitles{"ID",  "Progress",  "Status",  "Name",    "Priority", "User",
                             "ETA", "Submitted", "Started", "Average", "Complete", "Slots"};
// Their order is the order of the model's columns, and the panel offers the columns in that same
// order.
const QStringList kWorkerTitles{"Name",         "State",   "Slots",      "Memory",
                                "OS",           "Cluster", "Groups",     "Version",
                                "Running Jobs", "Address", "MAC Address"};

// Rows have the ids 1 to rows and the priorities 51 upwards, so the expected bounds can be told
// from the row. The cells cover the types the panel has to handle: whole numbers, texts, a
// date-time, a floating-point average and "--" where a time is not known.
std::shared_ptr<model::VornItemModel> jobModel(int rows) {
    auto model = std::make_shared<model::VornItemModel>(kJobTitles);
    QMap<QVariant, type::VornItemData> batch;
    for (int id = 1; id <= rows; ++id) {
        type::VornItemData row;
        row.kind = type::VornItemData::kJob;
        // The position in this list is the column number, so it has to stay in step with the job
        // titles above.
        const QVariantList values{
            id,      "50%", "running", QStringLiteral("job %1").arg(id),
            50 + id, "ann", "--",      QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)),
            "--",    2.5,   "--",      "1/2"};
        for (int c = 0; c < values.size(); ++c)
            row.values.insert(c, values.at(c));
        batch.insert(id, row);
    }
    // With no rows the model keeps its columns but holds no value at all, which one test below
    // needs.
    if (rows > 0) {
        model->update(type::UpdateDetail(batch));
    }
    return model;
}

// Finds the panel's parts by their object names, so these names are part of what the tests depend
// on. In the table, column 0 holds the title, column 1 the field and column 2 the remove button.
class Panel : public FilterSettings {
protected:
    QComboBox* combo() { return panel.findChild<QComboBox*>(QStringLiteral("addFieldCombo")); }
    QTableWidget* table() {
        return panel.findChild<QTableWidget*>(QStringLiteral("searchTermsTable"));
    }
    QStringList comboTexts() {
        QStringList out;
        for (int i = 0; i < combo()->count(); ++i)
            out << combo()->itemText(i);
        return out;
    }
    QStringList rowTitles() {
        QStringList out;
        for (int r = 0; r < table()->rowCount(); ++r) {
            auto* label = qobject_cast<QLabel*>(table()->cellWidget(r, 0));
            // A cell without a label shows as "?", so the list comparison fails visibly and no
            // null pointer is used.
            out << (label ? label->text() : QStringLiteral("?"));
        }
        return out;
    }
    // Gives null for a row without a field, or for one outside the table.
    DynamicSearchFieldWidget* fieldAt(int row) {
        return qobject_cast<DynamicSearchFieldWidget*>(table()->cellWidget(row, 1));
    }
    // Choosing a title in the combo is what adds its field; there is no separate button to press.
    void add(const QString& title) { combo()->setCurrentText(title); }
    // A member is built with the fixture, before SetUp runs. When a Panel test runs first, the
    // panel is therefore constructed before the settings are registered.
    AdvancedFilterWidget panel;
};

TEST_F(Panel, FormAndOfferedColumns) {
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Advanced Filter"));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(panel.findChild<QToolButton*>(QStringLiteral("syncToSupervisor"))->isHidden());
    EXPECT_TRUE(panel.findChild<QToolButton*>(QStringLiteral("refreshSupervisor"))->isHidden());
    EXPECT_EQ(table()->columnCount(), 3);
    EXPECT_EQ(combo()->minimumWidth(), 100);
    EXPECT_EQ(combo()->maximumWidth(), 100);

    panel.setModel(jobModel(3), ::util::jobColumns());
    // "Progress", "ETA" and "Slots" are in the model but not offered. The others keep the model's
    // order after the "Add..." entry.
    EXPECT_EQ(comboTexts(), (QStringList{"Add...", "ID", "Status", "Name", "Priority", "User",
                                         "Submitted", "Started", "Average", "Complete"}));
    // This model has no rows, so what is offered depends on the columns and not on values being
    // there.
    auto workers = std::make_shared<model::VornItemModel>(kWorkerTitles);
    panel.setModel(workers, ::util::workerColumns());
    QStringList expected = kWorkerTitles;
    // The only worker column that is left out.
    expected.removeOne(QStringLiteral("Slots"));
    expected.prepend(QStringLiteral("Add..."));
    EXPECT_EQ(comboTexts(), expected);
    EXPECT_TRUE(ui::widget::util::stringLongerThan(QStringLiteral("abc"), QStringLiteral("ab")));
    // Equal lengths do not count as longer, so the comparison is strict, as an ordering for
    // sorting or finding a maximum needs.
    EXPECT_FALSE(ui::widget::util::stringLongerThan(QStringLiteral("ab"), QStringLiteral("ab")));
}

TEST_F(Panel, AddingAndRemovingFieldsBuildsTheFilterText) {
    panel.setModel(jobModel(3), ::util::jobColumns());
    QSignalSpy spy(&panel, &AdvancedFilterWidget::searchUpdated);
    // "Add..." adds nothing.
    add(QStringLiteral("ID"));
    add(QStringLiteral("Add..."));
    // The titles in the rows carry a trailing space, unlike those in the combo.
    EXPECT_EQ(rowTitles(), (QStringList{"ID "}));
    // The combo goes back to its first entry and loses the added title, so a column cannot be
    // added twice.
    EXPECT_EQ(combo()->currentText(), QStringLiteral("Add..."));
    EXPECT_FALSE(comboTexts().contains(QStringLiteral("ID")));
    // Both ends start at 1, the first job's id, although the model goes up to 3. takeLast() also
    // removes the signal it reads.
    EXPECT_EQ(spy.takeLast().at(0).toString(), QStringLiteral("id:>=1,id:<=1"));

    // A text field adds nothing until typed into.
    add(QStringLiteral("Name"));
    EXPECT_EQ(spy.takeLast().at(0).toString(), QStringLiteral("id:>=1,id:<=1"));
    ASSERT_NE(fieldAt(1), nullptr);
    auto* name = qobject_cast<ft::StringTypeWidget*>(fieldAt(1)->fieldType());
    ASSERT_NE(name, nullptr);
    name->lineEdit()->setText(QStringLiteral("job 2"));
    EXPECT_EQ(spy.takeLast().at(0).toString(), QStringLiteral("id:>=1,id:<=1,name:=job 2"));
    EXPECT_EQ(panel.buildSearchString(), QStringLiteral("id:>=1,id:<=1,name:=job 2"));
    // The fields are joined with the separator of now; each field's own
    // terms keep the one of their last change.
    set(k::configUIFilterTermSeparator, QStringLiteral(";"));
    EXPECT_EQ(panel.buildSearchString(), QStringLiteral("id:>=1,id:<=1;name:=job 2"));
    name->lineEdit()->setText(QStringLiteral("a;b"));
    // Typing makes the text field read the separator again, so "a;b" is cut into two terms. The id
    // field was not touched and keeps its comma.
    EXPECT_EQ(panel.buildSearchString(), QStringLiteral("id:>=1,id:<=1;name:=a;name:=b"));
    set(k::configUIFilterTermSeparator, QStringLiteral(","));

    // The date columns always get a date field; the remove button's row goes.
    add(QStringLiteral("Submitted"));
    add(QStringLiteral("Started"));
    // "Started" holds the text "--" in this model, so its value alone would have given a text
    // field.
    EXPECT_NE(qobject_cast<ft::DateTypeWidget*>(fieldAt(2)->fieldType()), nullptr);
    EXPECT_NE(qobject_cast<ft::DateTypeWidget*>(fieldAt(3)->fieldType()), nullptr);
    // "Average" holds a floating-point value: offered as text.
    add(QStringLiteral("Average"));
    EXPECT_NE(qobject_cast<ft::StringTypeWidget*>(fieldAt(4)->fieldType()), nullptr);
    EXPECT_EQ(rowTitles(), (QStringList{"ID ", "Name ", "Submitted ", "Started ", "Average "}));

    // Row 1 is the name field, and column 2 holds its remove button. Once it is clicked, the rows
    // below move up by one.
    auto* remove = qobject_cast<QToolButton*>(table()->cellWidget(1, 2));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), QStringLiteral("-"));
    EXPECT_EQ(remove->size(), QSize(22, 22));
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(rowTitles(), (QStringList{"ID ", "Submitted ", "Started ", "Average "}));
    // The list of fields shrinks along with the table, so the two must be kept in step.
    EXPECT_EQ(panel.fields().size(), 4);
    // Offered again at its column's place.
    EXPECT_EQ(comboTexts(),
              (QStringList{"Add...", "Status", "Name", "Priority", "User", "Complete"}));
    EXPECT_FALSE(spy.takeLast().at(0).toString().contains(QStringLiteral("name")));

    // Clear empties the table and emits the empty text.
    QTest::mouseClick(panel.findChild<QToolButton*>(QStringLiteral("clearButton")), Qt::LeftButton);
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_TRUE(panel.fields().isEmpty());
    EXPECT_EQ(spy.takeLast().at(0).toString(), QString());
    // The "Add..." entry and all nine columns on offer are back.
    EXPECT_EQ(comboTexts().size(), 10);
}

TEST_F(Panel, EmptyListAddsNothingAndRebindingKeepsRows) {
    panel.setModel(jobModel(0), ::util::jobColumns());
    QSignalSpy spy(&panel, &AdvancedFilterWidget::searchUpdated);
    add(QStringLiteral("Priority"));
    // Without a row there is no value to choose the kind of field by, so no row is added and no
    // signal is sent.
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(spy.count(), 0);
    // The choice stays where it is, as the combo returns to "Add..." only after a field was really
    // added.
    EXPECT_EQ(combo()->currentText(), QStringLiteral("Priority"));

    panel.setModel(jobModel(2), ::util::jobColumns());
    // Choosing a title that is already current is no change to a QComboBox, so this works only
    // because binding the new model moved the combo off "Priority".
    add(QStringLiteral("Priority"));
    ASSERT_EQ(table()->rowCount(), 1);
    // The first job's priority is 50 + 1 = 51.
    EXPECT_EQ(spy.takeLast().at(0).toString(), QStringLiteral("priority:>=51,priority:<=51"));
    // A model reset binds again: each free title once, the row still works.
    panel.setModel(jobModel(2), ::util::jobColumns());
    // "Priority" is missing because its row outlived the new binding and still uses the title.
    EXPECT_EQ(comboTexts(), (QStringList{"Add...", "ID", "Status", "Name", "User", "Submitted",
                                         "Started", "Average", "Complete"}));
    auto* number = qobject_cast<ft::IntTypeWidget*>(fieldAt(0)->fieldType());
    // The kept row is still connected: changing its upper end reaches the panel's signal, with the
    // lower end unchanged.
    number->toSpin()->setValue(60);
    EXPECT_EQ(spy.takeLast().at(0).toString(), QStringLiteral("priority:>=51,priority:<=60"));
    add(QStringLiteral("ID"));
    EXPECT_EQ(rowTitles(), (QStringList{"Priority ", "ID "}));

    // Setting a text only empties the panel, silently.
    spy.clear();
    panel.setSearchString(QStringLiteral("priority:>=3"));
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_TRUE(panel.titlesInUse().isEmpty());
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(Panel, OpensSizedAndHidesOnFocusLoss) {
    panel.setModel(jobModel(1), ::util::jobColumns());
    add(QStringLiteral("Priority"));
    panel.open();
    EXPECT_TRUE(panel.isVisible());
    // Fixed to the table's width and a margin; every column shows.
    EXPECT_EQ(panel.minimumWidth(), panel.maximumWidth());
    // length() is the sum of the column widths, so none of them is cut off by the fixed width.
    EXPECT_LE(table()->horizontalHeader()->length(), panel.width());
    // Sent by hand so the test does not depend on a window system moving the focus. sendEvent()
    // returns only after the event is handled, so the panel can be checked at once and the event
    // may live on the stack.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&panel, &out);
    EXPECT_FALSE(panel.isVisible());
}

}  // namespace
