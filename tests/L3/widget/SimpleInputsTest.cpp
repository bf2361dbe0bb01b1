// The simple kinds through the builder's table: definition keys in, widget
// kind and initial value out, the value as text, and text back in.

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "InputTestSupport.h"
#include "ui/WidgetBuilder.h"
#include "ui/widget/inputs/BoolWidget.h"
#include "ui/widget/inputs/ComboWidget.h"
#include "ui/widget/inputs/DateTimeWidget.h"
#include "ui/widget/inputs/EditTextWidget.h"
#include "ui/widget/inputs/FileSystemBrowseWidget.h"
#include "ui/widget/inputs/FloatWidget.h"
#include "ui/widget/inputs/IntWidget.h"
#include "ui/widget/inputs/ListWidget.h"
#include "ui/widget/inputs/RequirementsWidget.h"
#include "ui/widget/inputs/ReservationsWidget.h"
#include "ui/widget/inputs/SelectorStringWidget.h"
#include "ui/widget/inputs/StringWidget.h"
#include "ui/widget/inputs/TableWidget.h"
#include "ui/widget/inputs/TextWidget.h"

namespace {

using vntest::InputTest;

// Checks that argument widgets turn definition values into text and text back into values, with
// refused input reported next to the field. A definition map goes through the fixture's
// argument(), which yields an argument whose widget is then driven by setStringValue and read by
// stringValue and problem(). Two tables feed the parameterised tests: KindCase rows hold texts a
// widget must accept, RefusedCase rows hold texts it must report. The plain tests after them call
// WidgetBuilder::setValue directly, imitate typing, reconfigure a combo, link a second widget and
// use widgets with no argument at all. Signal spies are attached after the set-up steps, so their
// counts cover just the action under test.
struct KindCase {
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // must be unique in the table and made of letters, digits and underscores, as GoogleTest
    // demands.
    const char* title;
    // May leave out "type": the kind is then inferred from the other keys. {"min": 1, "default":
    // 4} gives an IntWidget and {"default": true} a BoolWidget.
    QVariantMap definition;
    // Compared with QMetaObject::className(), so it has to carry the full namespace.
    const char* widgetClass;
    // The text right after building, before anything is set. An int without a default reads as "",
    // a bool without one as "False".
    QString initialText;
    // Texts that must come back unchanged through setStringValue/stringValue.
    QStringList roundTrips;
    // A table tells its argument of every cell placed; the others are set
    // without an echo.
    bool echoes = false;
};

// Builds a definition from a braced list. The map sorts by key, so the order written in the table
// has no effect, and a key given twice keeps its last value.
QVariantMap def(std::initializer_list<std::pair<QString, QVariant>> entries) {
    QVariantMap map;
    for (const auto& [key, value] : entries) {
        map.insert(key, value);
    }
    return map;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KindCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.title;
}

class SimpleKinds : public InputTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(SimpleKinds, DefinitionInValueOutAndTextRoundTrip) {
    const KindCase& c = GetParam();
    auto arg = argument(c.definition);
    // A fatal check, because the lines below dereference the widget.
    ASSERT_NE(arg->widget(), nullptr);
    EXPECT_STREQ(arg->widget()->metaObject()->className(), c.widgetClass);
    EXPECT_EQ(arg->stringValue(), c.initialText);
    // Attached after the argument is built, so signals sent while the definition was applied are
    // not counted.
    QSignalSpy updates(arg.get(), &plugin::Argument::updated);
    // The texts go one after another into the same argument, so each one also has to replace its
    // predecessor. The int row puts "" after "-3" and after the smallest int, which shows that a
    // number can be emptied again.
    for (const QString& text : c.roundTrips) {
        arg->setStringValue(text, true);
        EXPECT_EQ(arg->stringValue(), text) << "round trip of '" << text.toStdString() << "'";
        // A text that reads back correctly must not leave a report either.
        EXPECT_EQ(arg->widget()->problem(), QString()) << text.toStdString();
    }
    if (c.echoes) {
        // The exact count depends on how many cells are placed, so a lower bound is enough here.
        EXPECT_GT(updates.count(), 0) << "the placed cells did not reach the argument";
    } else {
        EXPECT_EQ(updates.count(), 0) << "a value put into a widget echoed back";
    }
}

// One row per kind, some kinds with several. The string row gives both "default" and "value" and
// expects "b", so "value" wins. The comboNumbered row splits "0: Low" into value "0" and a label,
// while comboValues takes the values from a list of their own and names its default by label:
// "Höch" comes out as "ö". The int row goes to both ends of the 32-bit range. In the text row a
// line break travels as a backslash followed by n, not as a real newline.
INSTANTIATE_TEST_SUITE_P(
    Builder, SimpleKinds,
    ::testing::Values(
        KindCase{"int",
                 def({{"type", "int"}}),
                 "ui::widget::IntWidget",
                 "",
                 {"5", "-3", "", "2147483647", "-2147483648", ""}},
        KindCase{"intInferred",
                 def({{"min", 1}, {"default", 4}}),
                 "ui::widget::IntWidget",
                 "4",
                 {"7", "1"}},
        KindCase{"float",
                 def({{"type", "float"}}),
                 "ui::widget::FloatWidget",
                 "",
                 {"2.5", "", "-0.125", "1e-05", "123456.75"}},
        KindCase{"choiceValue",
                 def({{"type", "ChoiceValue"}, {"default", 1.5}}),
                 "ui::widget::FloatWidget",
                 "1.5",
                 {"3"}},
        KindCase{"bool",
                 def({{"type", "bool"}}),
                 "ui::widget::BoolWidget",
                 "False",
                 {"True", "False", "True"}},
        KindCase{
            "boolInferred", def({{"default", true}}), "ui::widget::BoolWidget", "True", {"False"}},
        KindCase{"flagMapped",
                 def({{"type", "flag"}, {"bool_map_true", "on"}}),
                 "ui::widget::BoolWidget",
                 "False",
                 {"on", "False", "on"}},
        KindCase{"string",
                 def({{"type", "string"}, {"default", "a"}, {"value", "b"}}),
                 "ui::widget::StringWidget",
                 "b",
                 {"", QString::fromUtf8("h\u00e9llo w\u00f6rld \u2713"),
                  QString::fromUtf8("\u65e5\u672c"), "0"}},
        KindCase{"name", def({{"type", "name"}}), "ui::widget::StringWidget", "", {"x y", ""}},
        KindCase{"text",
                 def({{"lines", 3}, {"default", "a\\nb"}}),
                 "ui::widget::TextWidget",
                 "a\\nb",
                 {"x\\n\\ny", "", QString::fromUtf8("\u00fc<b>not bold</b>")}},
        KindCase{"comboNumbered",
                 def({{"items", QStringList{"0: Low", "1: High"}}}),
                 "ui::widget::ComboWidget",
                 "0",
                 {"1", "0"}},
        KindCase{"comboValues",
                 def({{"type", "combo"},
                      {"items", QStringList{"Low", QString::fromUtf8("H\u00f6ch")}},
                      {"values", QStringList{"l", QString::fromUtf8("\u00f6")}},
                      {"default", QString::fromUtf8("H\u00f6ch")}}),
                 "ui::widget::ComboWidget",
                 QString::fromUtf8("\u00f6"),
                 {"l", QString::fromUtf8("\u00f6")}},
        KindCase{"datetime",
                 def({{"type", "datetime"}, {"default", "Tue Mar 5 14:07:00 2024"}}),
                 "ui::widget::DateTimeWidget",
                 "2024/03/05 14:07",
                 {"2025/12/31 23:59", "2000/01/01 00:00"}},
        KindCase{"list",
                 def({{"type", "list"},
                      {"items", QStringList{"a", "b", QString::fromUtf8("\u00e7")}},
                      {"default", QStringList{"b"}}}),
                 "ui::widget::ListWidget",
                 "b",
                 {"a, b", "", QString::fromUtf8("\u00e7"), "a, b, \u00e7"}},
        KindCase{"table",
                 def({{"type", "table"}, {"default", QVariantMap{{"k", "v"}}}}),
                 "ui::widget::TableWidget",
                 "{'k':'v'}",
                 {"{}", "{'a':'1', 'b':'2'}", QString::fromUtf8("{'\u00fc':'0'}")},
                 true},
        KindCase{"path",
                 def({{"type", "path"}, {"default", "/data/in"}}),
                 "ui::widget::FileSystemBrowseWidget",
                 "/data/in",
                 {"/tmp/x y", "", QString::fromUtf8("/d\u00e4ten/\u65e5")}},
        KindCase{
            "comboFile",
            def({{"type", "combo_file"}, {"default", "/a"}, {"items", QStringList{"/b", "/c"}}}),
            "ui::widget::FileSystemBrowseWidget",
            "/b",
            {"/c", "/d"}},
        KindCase{"requirements",
                 def({{"type", "requirements"}, {"default", "host.os=linux"}}),
                 "ui::widget::RequirementsWidget",
                 "host.os=linux",
                 {"", "host.name=\u00e9"}},
        KindCase{"reservations",
                 def({{"type", "reservations"}}),
                 "ui::widget::ReservationsWidget",
                 "",
                 {"host.processors=4+, host.memory=2048", ""}},
        KindCase{"selectorString",
                 def({{"type", "selectorString"}, {"value", "Cam1"}}),
                 "ui::widget::SelectorStringWidget",
                 "Cam1",
                 {"Cam1, Cam2", "", "0"}}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.title); });

// Values the widget cannot show are reported next to the field and the
// widget keeps what it showed.
struct RefusedCase {
    // Used as the test's name, under the same rules as the title of KindCase.
    const char* title;
    QVariantMap definition;
    // A text the widget must accept, since the test stops if it already causes a report.
    QString before;
    QString refused;
    // Equals the earlier text where the new one cannot be read ("abc" leaves 12), or is the
    // nearest value the widget can hold where it can be read (99 with a maximum of 10 gives 10).
    QString after;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.title;
}

class RefusedValues : public InputTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedValues, AreReportedAndNotChangedSilently) {
    const RefusedCase& c = GetParam();
    auto arg = argument(c.definition);
    arg->setStringValue(c.before, true);
    // Makes sure the report found below comes from the refused text and not from the starting
    // value.
    ASSERT_EQ(arg->widget()->problem(), QString());
    arg->setStringValue(c.refused, true);
    EXPECT_EQ(arg->stringValue(), c.after);
    EXPECT_NE(arg->widget()->problem(), QString()) << "no report next to the field";
    // Found by object name, so renaming the label in the widget breaks this test.
    auto* note = arg->widget()->findChild<QWidget*>(QStringLiteral("problemLabel"));
    ASSERT_NE(note, nullptr);
    // isHidden() and not isVisible(): a child of a window that is not on screen is invisible even
    // when it was told to show.
    EXPECT_FALSE(note->isHidden());
    arg->setStringValue(c.before, true);
    // Where the refused text left the value unchanged, this empties the field first, so the last
    // call is a real change and not a repeat: 12, then "", then 12. Where the value was clamped,
    // as from 99 to 10, the call above has already changed it and this one repeats the good text.
    arg->setStringValue(c.after == c.before ? QString() : c.before, true);
    arg->setStringValue(c.before, true);
    EXPECT_EQ(arg->widget()->problem(), QString()) << "a good value clears the report";
}

// The numeric rows show the limits. 99999999999 does not fit in 32 bits and becomes 2147483647,
// and 0.1234567 is rounded to five decimals, 0.12346. Both still count as refused, because the
// widget shows something other than what was asked for.
INSTANTIATE_TEST_SUITE_P(
    Builder, RefusedValues,
    ::testing::Values(
        RefusedCase{"intText", def({{"type", "int"}}), "12", "abc", "12"},
        RefusedCase{"intTooLarge", def({{"type", "int"}, {"max", 10}}), "5", "99", "10"},
        RefusedCase{"intBeyond32Bits", def({{"type", "int"}}), "3", "99999999999", "2147483647"},
        RefusedCase{"floatText", def({{"type", "float"}}), "2.5", "two", "2.5"},
        RefusedCase{"floatDecimals", def({{"type", "float"}}), "2.5", "0.1234567", "0.12346"},
        RefusedCase{"comboUnknown", def({{"items", QStringList{"a", "b"}}}), "b", "zz", "b"},
        RefusedCase{"listUnknown", def({{"type", "list"}, {"items", QStringList{"a", "b"}}}), "a",
                    "a, zz", "a"},
        RefusedCase{"tableNotALiteral", def({{"type", "table"}}), "{'k':'v'}", "{'k': v",
                    "{'k':'v'}"},
        RefusedCase{"datetimeGarbage", def({{"type", "datetime"}}), "2024/03/05 14:07",
                    "next tuesday", "2024/03/05 14:07"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
        return std::string(info.param.title);
    });

// The report must also appear when the bad value comes from the definition itself: a number above
// its maximum, a choice missing from the items, a date that cannot be read.
TEST_F(InputTest, DefinitionValuesThatCannotBeShownAreReported) {
    EXPECT_NE(argument(def({{"type", "int"}, {"max", 10}, {"default", 20}}))->widget()->problem(),
              QString());
    EXPECT_NE(argument(def({{"items", QStringList{"a"}}, {"default", "z"}}))->widget()->problem(),
              QString());
    EXPECT_NE(argument(def({{"type", "datetime"}, {"default", "soon"}}))->widget()->problem(),
              QString());
    // Besides the report, the default of 20 is pulled down to the maximum, so the argument yields
    // 10.
    auto clamped = argument(def({{"type", "int"}, {"max", 10}, {"default", 20}}));
    EXPECT_EQ(clamped->stringValue(), "10");
}

// Calls the builder's setter directly to pin down its return value, which tells whether the widget
// changed, and its last parameter, which tells whether the text counts as a value at all.
TEST_F(InputTest, SetValueReportsWhetherTheWidgetChanged) {
    auto number = argument(def({{"type", "int"}}));
    auto* w = number->widget();
    EXPECT_TRUE(ui::WidgetBuilder::setValue("int", w, "12", true));
    // The same number again is no change.
    EXPECT_FALSE(ui::WidgetBuilder::setValue("int", w, "12", true));
    // With the last parameter false the number is taken away, and the argument reads as empty
    // instead of 0.
    EXPECT_TRUE(ui::WidgetBuilder::setValue("int", w, "", false));
    EXPECT_EQ(number->stringValue(), "");

    auto decimal = argument(def({{"type", "float"}, {"default", 0.3}}));
    // The two numbers differ as doubles but are equal at the precision the widget keeps, so this
    // must not be taken for a change.
    EXPECT_FALSE(
        ui::WidgetBuilder::setValue("float", decimal->widget(), "0.30000000000000004", true));
    // 16777217 is 2^24 + 1, the first whole number a 32-bit float cannot hold. It is stored as
    // 16777216, which shows that the value passes through single precision.
    auto single = argument(def({{"type", "float"}, {"default", 16777217}}));
    EXPECT_EQ(single->stringValue(), "16777216");

    auto check = argument(def({{"type", "bool"}}));
    // Case does not matter, and "untrue" is on as well because it contains "true". The word is
    // searched for within the text, not compared as a whole.
    for (const char* on : {"1", "TRUE", "yes", "Yes please", "untrue"}) {
        // Switches the box off first, so the next call has a change to report for each text.
        ui::WidgetBuilder::setValue("bool", check->widget(), "0", true);
        EXPECT_TRUE(ui::WidgetBuilder::setValue("bool", check->widget(), on, true));
        EXPECT_EQ(check->stringValue(), "True") << on;
    }
    // "2" is off although it is a number other than zero: of the digits tried here, "1" alone
    // switches the box on.
    for (const char* off : {"0", "no", "false", "2"}) {
        ui::WidgetBuilder::setValue("bool", check->widget(), "1", true);
        ui::WidgetBuilder::setValue("bool", check->widget(), off, true);
        EXPECT_EQ(check->stringValue(), "False") << off;
    }
    // The box is off here, left so by "2". An empty text that counts as a value is a change the
    // first time and none the second time, and taking the value away is a change again that ends
    // in "False".
    EXPECT_TRUE(ui::WidgetBuilder::setValue("bool", check->widget(), "", true));
    EXPECT_FALSE(ui::WidgetBuilder::setValue("bool", check->widget(), "", true));
    EXPECT_TRUE(ui::WidgetBuilder::setValue("bool", check->widget(), "", false));
    EXPECT_EQ(check->stringValue(), "False");

    auto text = argument(def({{"type", "string"}}));
    EXPECT_TRUE(ui::WidgetBuilder::setValue("string", text->widget(), "a", true));
    EXPECT_FALSE(ui::WidgetBuilder::setValue("string", text->widget(), "a", true));
    // The text "b" is ignored because the last parameter says there is no value. The field is
    // emptied, which is still a change from "a".
    EXPECT_TRUE(ui::WidgetBuilder::setValue("string", text->widget(), "b", false));
    EXPECT_EQ(text->stringValue(), "");

    auto combo = argument(def({{"items", QStringList{"0: Low", "1: High"}}}));
    EXPECT_TRUE(ui::WidgetBuilder::setValue("combo", combo->widget(), "1", true));
    EXPECT_EQ(combo->stringValue(), "1");
    // "1" differs from the current value "1: High", so it is set again.
    EXPECT_TRUE(ui::WidgetBuilder::setValue("combo", combo->widget(), "1", true));
    // An empty text sends the combo back to its first item, whose value is "0".
    EXPECT_TRUE(ui::WidgetBuilder::setValue("combo", combo->widget(), "", true));
    EXPECT_EQ(combo->stringValue(), "0");
}

// Imitates the user with real key events. Unlike values set by the program, these edits must send
// updated, and a valid edit must remove an earlier report.
TEST_F(InputTest, UserEditsReachTheArgumentAndClearAReport) {
    auto number = argument(def({{"type", "int"}}));
    number->setStringValue("abc", true);
    ASSERT_NE(number->widget()->problem(), QString());
    // Created after the refused text, so the single update counted below belongs to the key press.
    QSignalSpy updates(number.get(), &plugin::Argument::updated);
    auto* spin = number->widget()->findChild<QSpinBox*>(QStringLiteral("intSpin"));
    ASSERT_NE(spin, nullptr);
    spin->setFocus();
    // The field is still empty after "abc" was refused, so one step up gives 1.
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(number->stringValue(), "1");
    EXPECT_EQ(number->widget()->problem(), QString());

    auto text = argument(def({{"type", "string"}}));
    QSignalSpy textUpdates(text.get(), &plugin::Argument::updated);
    auto* edit = text->widget()->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
    QTest::keyClicks(edit, "ab");
    // Goes in as one change, so the count is three: one for "a", one for "b" and one for this
    // whole text.
    edit->insert(QString::fromUtf8("\u00e9t\u00e9"));
    EXPECT_EQ(textUpdates.count(), 3);
    EXPECT_EQ(text->stringValue(), QString::fromUtf8("ab\u00e9t\u00e9"));
}

// Covers which combos take the keyboard focus, and what happens to the values when the items are
// replaced later.
TEST_F(InputTest, ComboKeysAndReconfiguration) {
    auto editable = argument(def({{"items", QStringList{"a"}}, {"editable", true}}));
    auto* box = editable->widget()->findChild<QComboBox*>(QStringLiteral("comboBox"));
    EXPECT_TRUE(box->isEditable());
    EXPECT_NE(box->focusPolicy(), Qt::NoFocus);
    auto fixed =
        argument(def({{"items", QStringList{"Low", "High"}}, {"values", QStringList{"l", "h"}}}));
    // A combo that cannot be edited takes no focus, in contrast to the editable one above.
    EXPECT_EQ(fixed->widget()->findChild<QComboBox*>()->focusPolicy(), Qt::NoFocus);
    fixed->setStringValue("High", true);  // a display name is not a value
    EXPECT_EQ(fixed->stringValue(), "l");
    // New items without new values drop the old value list, so the names serve as values. If the
    // old list stayed, the next check would read "l" instead of "x".
    fixed->configure(QStringLiteral("items"), QStringList{"x", "y"});
    EXPECT_EQ(fixed->stringValue(), "x");
    fixed->setStringValue("y", true);
    EXPECT_EQ(fixed->stringValue(), "y");
}

// An argument can drive a second widget beside its own. An edit in either must reach the other and
// the argument once, without the synchronised widget signalling back.
TEST_F(InputTest, LinkedCopyEditsReachTheArgumentWithoutEchoes) {
    auto arg = argument(def({{"type", "int"}, {"default", 3}}));
    auto* own = qobject_cast<ui::widget::IntWidget*>(arg->widget());
    // Has no parent, so the test owns it and deletes it at the end.
    auto* copy = new ui::widget::IntWidget(nullptr);
    copy->setRange(-100, 100);
    arg->setLinkedWidget(copy);
    // Linking alone already copies the current value over.
    EXPECT_EQ(copy->value(), 3);
    QSignalSpy ownChanges(own, &ui::widget::IntWidget::valueChanged);
    QSignalSpy copyChanges(copy, &ui::widget::IntWidget::valueChanged);
    QSignalSpy updates(arg.get(), &plugin::Argument::updated);
    copy->setValue(9);  // as the user's edit of the copy
    EXPECT_EQ(own->value(), 9);
    EXPECT_EQ(arg->stringValue(), "9");
    // The own widget took the 9 silently. A signal here would send the value round again.
    EXPECT_EQ(ownChanges.count(), 0);
    own->setValue(4);  // as the user's edit of the own widget
    EXPECT_EQ(copy->value(), 4);
    EXPECT_EQ(copyChanges.count(), 1) << "only the user's own edit of the copy";
    // One update for the edit of the copy and one for the edit of the own widget.
    EXPECT_EQ(updates.count(), 2);
    // A value set by the program has to reach the linked copy too.
    arg->setStringValue("6", true);
    EXPECT_EQ(copy->value(), 6);
    // From here on the two are independent: the own widget goes to 1 while the copy stays at 6.
    // Unlinking also comes before the delete below, so the argument is no longer tied to the copy
    // when it goes away.
    arg->unlinkWidget();
    own->setValue(1);
    EXPECT_EQ(copy->value(), 6);
    delete copy;
}

// Uses the widgets without the builder or an argument, to check behaviour that the tables above do
// not reach.
TEST_F(InputTest, SimpleWidgetsOnTheirOwn) {
    ui::widget::ComboWidget combo(nullptr);
    combo.addItems({"a", "b", "c"}, {"1"});
    // Fewer values than names: the list is filled up with empty strings to the number of names.
    EXPECT_EQ(combo.values(), (QStringList{"1", "", ""}));
    combo.addItems({"a"}, {"1", "2"});
    // Surplus values are cut off. The single entry also shows that addItems replaces the earlier
    // items instead of adding to them.
    EXPECT_EQ(combo.values(), (QStringList{"1"}));
    combo.addItems({"Low", "High"}, {"1", "9"});
    combo.setCurrentIndex(1);
    // The text functions return the value belonging to an item and not its label, here "9" for
    // "High".
    EXPECT_EQ(combo.currentText(), "9");
    EXPECT_EQ(combo.itemText(0), "1");
    // With two items, count() is 2 and so the first index past the end.
    EXPECT_EQ(vntest::failedCheck([&] { combo.itemText(combo.count()); }),
              "The index (2) requested for combo is greater than the number of items (2)");
    // Adds a label without a value while the combo holds a value list. Asking for the text of that
    // item then fails a check instead of returning the label.
    combo.addItem("extra");
    combo.setCurrentIndex(2);
    EXPECT_EQ(vntest::failedCheck([&] { combo.currentText(); }), "Non existent item 'extra'");
    // Clearing forgets the value list as well, so the label added next is its own value again.
    combo.clear();
    combo.addItem("shown");
    EXPECT_EQ(combo.currentText(), "shown");

    // With false as the second argument the widget holds back textChanged while the user types and
    // sends it once when the focus leaves.
    ui::widget::TextWidget quiet(nullptr, false);
    QSignalSpy quietChanges(&quiet, &ui::widget::TextWidget::textChanged);
    quiet.textEdit()->insertPlainText("abc");
    EXPECT_EQ(quietChanges.count(), 0);
    // The event is sent straight to the editor, so the test needs neither a visible window nor
    // real focus.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(quiet.textEdit(), &out);
    EXPECT_EQ(quietChanges.count(), 1);
    // A backslash followed by n in the given text becomes a real line break in the widget.
    quiet.setPlainText("one\\ntwo");
    EXPECT_EQ(quiet.toPlainText(), "one\ntwo");

    // Taken before the widget is built. The widget starts five minutes ahead of the current time,
    // and the bounds of 299 and 301 seconds leave one second either way for rounding and for the
    // time passing between the two readings.
    const QDateTime before = QDateTime::currentDateTime();
    ui::widget::DateTimeWidget when(nullptr);
    EXPECT_GE(before.secsTo(when.dateTime()), 299);
    EXPECT_LE(before.secsTo(when.dateTime()), 301);

    ui::widget::BoolWidget check(nullptr);
    check.setUseBoolMap(true);
    check.setBoolMapStrings("yes", "no");
    // With the map in use the value is the mapped string; without it, the same unticked box gives
    // a plain bool.
    EXPECT_EQ(check.value(), QVariant("no"));
    check.setUseBoolMap(false);
    EXPECT_EQ(check.value(), QVariant(false));
}

}  // namespace
