// The editor base and the single-value editors: the value in, each edit out
// at once, refreshes that write nothing, read-only settings disabled, and
// round trips through the settings file.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <limits>

#include "ControlTestSupport.h"
#include "HostileTexts.h"
#include "type/ValueTypes.h"
#include "ui/control/BoolControl.h"
#include "ui/control/ChoiceValueControl.h"
#include "ui/control/DoubleControl.h"
#include "ui/control/IntControl.h"
#include "ui/control/QStringControl.h"
#include "ui/widget/inputs/BoolWidget.h"
#include "ui/widget/inputs/ComboWidget.h"
#include "ui/widget/inputs/FloatWidget.h"
#include "ui/widget/inputs/IntWidget.h"
#include "ui/widget/inputs/StringWidget.h"

namespace {

using namespace ui::control;
using vntest::ControlTest;
using vntest::failedCheck;
using vntest::writes;

// Drives each single-value editor the way a user would and checks what reaches the setting. A test
// makes a setting, hooks a write counter to it, builds the editor into the fixture's parent, then
// finds the Qt input inside and edits it. The counter goes on before the build wherever a test
// shows that building writes nothing. Results are read from the setting object, or through
// stored(), which makes a new setting object from the same details. The helper here packs a choice
// list and its selected entry into one QVariant, the form the choice editor works on.
QVariant choice(const QStringList& choices, const QString& selected) {
    return QVariant::fromValue(ChoiceValue(choices, selected));
}

// The editor is clicked on and off again, so the two announcements must carry true and then false,
// and the value read back ends where it started. Checking both the signal arguments and the stored
// value shows that no toggle is merged or skipped.
TEST_F(ControlTest, BoolEditorWritesEveryToggleAndBuildingWritesNothing) {
    auto s = setting("B", false);
    auto spy = writes(s);
    BoolControl kind;
    const EditorPair pair = build(kind, s);
    ASSERT_EQ(pair.first, pair.second) << "a single input is both widgets";
    EXPECT_EQ(spy->count(), 0);
    EXPECT_FALSE(s->wasChanged());
    auto* box = pair.second->findChild<QCheckBox*>("boolCheck");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    box->click();
    box->click();
    ASSERT_EQ(spy->count(), 2);
    EXPECT_EQ(spy->at(0).at(0), QVariant(true));
    EXPECT_EQ(spy->at(1).at(0), QVariant(false));
    EXPECT_EQ(stored(s), QVariant(false));

    // With true as second argument the value changes without being announced. The count therefore
    // stays at 2, and a third signal could only come from updateWidget writing back what it shows.
    s->setValue(true, true);
    kind.updateWidget(pair.second, s);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(spy->count(), 2) << "a refresh writes nothing";
    EXPECT_EQ(pair.first->toolTip(), s->comment());
}

/// A setting whose comment is a row of the central store's, as given.
class CommentedSetting : public config::pack::LocalConfig {
public:
    // The text is handed in apart from the detail, because detail() composes its own description
    // from the key and could not carry an arbitrary comment.
    CommentedSetting(const type::ConfigDetail& detail, QString comment)
        : LocalConfig(detail), comment__(std::move(comment)) {}

protected:
    QString comment_() const override { return comment__; }

private:
    QString comment__;
};

TEST_F(ControlTest, AnEditorsToolTipShowsItsCommentAsWritten) {
    // The central store's row (or a submission plug-in's argument) says
    // what the setting is: its text is shown, never laid out as markup.
    vntest::WatchedPicture picture;
    // Checked before the loop because the texts are built from the picture's path; without a
    // usable picture the final count of zero would prove nothing.
    ASSERT_TRUE(picture.ok());
    for (const QString& text : vntest::hostileTexts(picture.path())) {
        SCOPED_TRACE(text.toStdString());
        auto s = std::make_shared<CommentedSetting>(detail("Commented", QString("v")), text);
        QStringControl kind;
        const EditorPair pair = build(kind, s);
        // Both widgets of the pair are checked, since the pointer may rest on the outer frame or
        // on the input itself and either one can raise the tool tip.
        for (QWidget* w : {pair.first, static_cast<QWidget*>(pair.second)}) {
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(vntest::shownToolTip(w->toolTip()), text);
        }
    }
    // Counted once after all the texts, so one tool tip that loaded the picture is enough to fail
    // here.
    EXPECT_EQ(picture.opened(), 0);
}

// Typing, programmatic insertion and Return are kept apart so that the count can be read between
// them: 0 while the text is still being edited, 1 once Return ends the edit.
TEST_F(ControlTest, StringEditorWritesWhenEditingFinishesNotPerKeystroke) {
    auto s = setting("S", QStringLiteral("old"));
    auto spy = writes(s);
    QStringControl kind;
    const EditorPair pair = build(kind, s);
    auto* line = pair.second->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "old");
    line->setFocus();
    // With everything selected, the first typed key replaces "old", so the result starts with
    // "new" and not with a mix of both.
    line->selectAll();
    QTest::keyClicks(line, "new");
    line->insert(QStringLiteral(" \"q\" 'x' ü"));
    EXPECT_EQ(spy->count(), 0);
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_EQ(spy->count(), 1);
    EXPECT_EQ(s->value(), QVariant(QStringLiteral("new \"q\" 'x' ü")));
    EXPECT_EQ(stored(s), QVariant(QStringLiteral("new \"q\" 'x' ü")));

    // Takes the present value as the one to compare against. Without it wasChanged() would still
    // reflect the earlier step from "old" to the new text, and the last check could not hold.
    s->initDisplay();
    emit line->editingFinished();
    EXPECT_EQ(spy->count(), 2) << "an unchanged text is still stored and announced";
    EXPECT_FALSE(s->wasChanged()) << "but does not count as a change";
}

// The editors of settings without bounds start at 0, so -2.5 and -7 are both displayed as 0.
// Showing the bound must not count as an edit: the settings keep their negative values until
// someone really changes the number, and only then is the new one written.
TEST_F(ControlTest, NumberEditorsShowOutOfRangeValuesAtTheBoundAndKeepThemUntilChanged) {
    auto d = setting("D", -2.5);
    auto i = setting("I", -7);
    auto dspy = writes(d);
    auto ispy = writes(i);
    DoubleControl doubles;
    IntControl ints;
    const EditorPair dp = build(doubles, d);
    const EditorPair ip = build(ints, i);
    auto* dspin = dp.second->findChild<QDoubleSpinBox*>("floatSpin");
    auto* ispin = ip.second->findChild<QSpinBox*>("intSpin");
    ASSERT_NE(dspin, nullptr);
    ASSERT_NE(ispin, nullptr);
    EXPECT_EQ(dspin->value(), 0.0);
    EXPECT_EQ(dspin->maximum(), std::numeric_limits<double>::max());
    EXPECT_EQ(ispin->value(), 0);
    EXPECT_EQ(ispin->maximum(), 2147483647);
    EXPECT_EQ(dp.second->width(), 100);
    EXPECT_EQ(ip.second->width(), 100);
    EXPECT_NE(ip.first, ip.second) << "the int editor sits in a frame of its own";
    // The sum is 0 only if neither editor wrote while clamping its display, as counts cannot be
    // negative.
    EXPECT_EQ(dspy->count() + ispy->count(), 0);
    EXPECT_EQ(stored(d), QVariant(-2.5));
    EXPECT_EQ(stored(i).toInt(), -7);

    // Setting the spin box's value emits the same change signal as a user's step, so one call
    // gives one write.
    dspin->setValue(3.25);
    ispin->setValue(12);
    EXPECT_EQ(dspy->count(), 1);
    EXPECT_EQ(ispy->count(), 1);
    EXPECT_EQ(stored(d), QVariant(3.25));
    EXPECT_EQ(stored(i).toInt(), 12);
}

// A setting declared with bounds is edited within them: the spin boxes
// offered 0 minutes between log refreshes, which spun the GUI thread.
TEST_F(ControlTest, NumberEditorsOfferOnlyTheSettingsBounds) {
    // The bounds are attached before build() so that the editors find them when they set up their
    // spin boxes.
    auto d = setting("D", 1.0);
    d->setKeyValue(config::kMinimumKey, 0.1);
    d->setKeyValue(config::kMaximumKey, 1440.0);
    auto i = setting("I", 26);
    i->setKeyValue(config::kMinimumKey, 8);
    i->setKeyValue(config::kMaximumKey, 256);
    DoubleControl doubles;
    IntControl ints;
    const EditorPair dp = build(doubles, d);
    const EditorPair ip = build(ints, i);
    auto* dspin = dp.second->findChild<QDoubleSpinBox*>("floatSpin");
    auto* ispin = ip.second->findChild<QSpinBox*>("intSpin");
    ASSERT_NE(dspin, nullptr);
    ASSERT_NE(ispin, nullptr);
    EXPECT_EQ(dspin->minimum(), 0.1);
    EXPECT_EQ(dspin->maximum(), 1440.0);
    EXPECT_EQ(ispin->minimum(), 8);
    EXPECT_EQ(ispin->maximum(), 256);
    // Qt clamps a value below the minimum to the minimum. Here 0.0 becomes 0.1 and 0 becomes 8;
    // both differ from the starting 1.0 and 26, so a change is signalled and the clamped number is
    // what the settings receive.
    dspin->setValue(0.0);
    ispin->setValue(0);
    EXPECT_EQ(d->value(), QVariant(0.1));
    EXPECT_EQ(i->value(), QVariant(8));
}

// A floating-point setting shows its number without needless decimals and
// the unit the program counts it in; typing a number with or without the
// unit writes that number.
TEST_F(ControlTest, DecimalEditorsShowWholeNumbersWithTheirUnit) {
    struct Case {
        const char* key;
        double value;
        QString shown;
    };
    // The unit goes by the setting's key, and a key without a known unit shows the bare number.
    // Zero takes the plural, as in "0 days", and a whole number such as 60.0 loses its decimals
    // while 0.25 keeps both of them.
    const std::vector<Case> cases{
        {"VORN_SUPERVISOR_TIMEOUT", 60.0, "60 s"},
        {"VORN_AUTO_REFRESH_LOG_INTERVAL", 1.0, "1 min"},
        {"UI_JOB_LIMIT_N_DAYS", 0.0, "0 days"},
        {"SOME_RATIO", 0.25, "0.25"},
    };
    DoubleControl doubles;
    for (const Case& c : cases) {
        auto d = setting(c.key, c.value);
        const EditorPair pair = build(doubles, d);
        auto* spin = pair.second->findChild<QDoubleSpinBox*>("floatSpin");
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->text(), c.shown) << c.key;
    }

    auto d = setting("UI_JOB_LIMIT_N_DAYS", 0.0);
    const EditorPair pair = build(doubles, d);
    auto* spin = pair.second->findChild<QDoubleSpinBox*>("floatSpin");
    ASSERT_NE(spin, nullptr);
    spin->setFocus();
    spin->selectAll();
    // Only the digit is typed, over the selected text and with no Return after it. The value read
    // back is already 1.0, so this editor writes during typing, unlike the string editor.
    QTest::keyClicks(spin, "1");
    EXPECT_EQ(stored(d), QVariant(1.0));
    EXPECT_EQ(spin->text(), "1 day") << "the unit follows the number";
    // The text keeps the singular "day" from the previous step, so the editor must accept a unit
    // that does not agree with the number. It reads 2.5 from it and then shows the plural.
    spin->findChild<QLineEdit*>()->setText(QStringLiteral("2.5 day"));
    spin->interpretText();
    EXPECT_EQ(stored(d), QVariant(2.5));
    EXPECT_EQ(spin->text(), "2.5 days");
}

// The spin box works in int, so the first edit turns a qlonglong setting into an int one. Code
// that reads such a setting has to accept both types.
TEST_F(ControlTest, LongLongSettingIsEditedByTheIntEditorAndWrittenAsInt) {
    auto s = setting("L", QVariant(qlonglong(40)));
    ASSERT_EQ(s->dataTypeName(), "qlonglong");
    IntControl kind;
    const EditorPair pair = build(kind, s);
    auto* spin = pair.second->findChild<QSpinBox*>("intSpin");
    EXPECT_EQ(spin->value(), 40);
    spin->setValue(41);
    EXPECT_EQ(s->value().userType(), int(QMetaType::Int));
    EXPECT_EQ(s->value().toInt(), 41);
}

TEST_F(ControlTest, ChoiceEditorShowsSortedChoicesAndWritesThePick) {
    auto s = setting("C", choice({"Top", "Bottom", "Left", "Right", "Outer Sides"}, "Top"));
    // Makes the combo box a pure picker; the editable case, where typed text becomes a choice, has
    // its own test below.
    s->setEditable(false);
    auto spy = writes(s);
    ChoiceValueControl kind;
    const EditorPair pair = build(kind, s);
    auto* combo = qobject_cast<ui::widget::ComboWidget*>(pair.second);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(ui::control::util::getComboItems(combo),
              (QStringList{"Bottom", "Left", "Outer Sides", "Right", "Top"}));
    EXPECT_EQ(combo->currentText(), "Top");
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(spy->count(), 0);
    combo->setCurrentText("Left");
    ASSERT_EQ(spy->count(), 1);
    const ChoiceValue written = ChoiceValueControl::readChoice(s->value());
    // The written list is the sorted one the editor showed, not the order the setting was created
    // with, so a pick also reorders the stored choices.
    EXPECT_EQ(written.first, (QStringList{"Bottom", "Left", "Outer Sides", "Right", "Top"}));
    EXPECT_EQ(written.second, "Left");
    EXPECT_EQ(ChoiceValueControl::readChoice(stored(s)), written);

    // A refresh shows the stored order as it is, and writes nothing.
    s->setValue(choice({"b", "c", "a"}, "c"), true);
    kind.updateWidget(combo, s);
    EXPECT_EQ(ui::control::util::getComboItems(combo), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(combo->currentText(), "c");
    EXPECT_EQ(spy->count(), 1);

    // On a refresh a selection missing from the list raises an error, whereas building an editor
    // on such a value falls back to the first entry.
    s->setValue(choice({"b"}, "z"), true);
    EXPECT_EQ(failedCheck([&] { kind.updateWidget(combo, s); }),
              "Preference 'Test::C' value is not in choice list");
}

// Two keys give two writes, "g" and then "ga". Only the latest text leads the list, followed by
// the sorted original choices, so the half-typed "g" leaves no entry behind.
TEST_F(ControlTest, EditableChoiceWritesEveryKeystrokeLedByTheTypedTextAndKeepsTheEntry) {
    auto s = setting("E", choice({"beta", "alpha"}, "beta"));
    auto spy = writes(s);
    ChoiceValueControl kind;
    const EditorPair pair = build(kind, s);
    auto* combo = qobject_cast<ui::widget::ComboWidget*>(pair.second);
    ASSERT_TRUE(combo->isEditable());
    QLineEdit* line = combo->lineEdit();
    ASSERT_NE(line, nullptr);
    line->setFocus();
    // Selecting first lets the first key replace "beta" in a single change, which keeps the count
    // at one write per key.
    line->selectAll();
    QTest::keyClicks(line, "ga");
    ASSERT_EQ(spy->count(), 2);
    ChoiceValue last = ChoiceValueControl::readChoice(s->value());
    EXPECT_EQ(last.first, (QStringList{"ga", "alpha", "beta"}));
    EXPECT_EQ(last.second, "ga");
    // Finishing the edit is the moment from which the typed text is checked to be among the combo
    // box's own items.
    emit line->editingFinished();
    EXPECT_TRUE(ui::control::util::getComboItems(combo).contains("ga"));
}

// The choices b and a are sorted for display, so the first one is "a". The setting still holds
// "zz", because the fallback is only shown and not written.
TEST_F(ControlTest, SelectionNotAmongTheChoicesShowsTheFirstAndWritesNothing) {
    auto s = setting("N", choice({"b", "a"}, "zz"));
    s->setEditable(false);
    auto spy = writes(s);
    ChoiceValueControl kind;
    const EditorPair pair = build(kind, s);
    EXPECT_EQ(qobject_cast<ui::widget::ComboWidget*>(pair.second)->currentText(), "a");
    EXPECT_EQ(spy->count(), 0);
}

TEST_F(ControlTest, ReadOnlySettingDisablesItsEditorOnlyAndFollowsLaterChanges) {
    auto s = setting("R", 5);
    s->setReadOnly(true);
    IntControl kind;
    const EditorPair pair = build(kind, s);
    EXPECT_FALSE(pair.second->isEnabled());
    EXPECT_FALSE(pair.first->isEnabled()) << "the editor's frame too";
    EXPECT_TRUE(parent()->isEnabled()) << "the page is never touched";
    // No updateWidget call follows: the built editor has to react to the setting's change by
    // itself.
    s->setReadOnly(false);
    EXPECT_TRUE(pair.second->isEnabled());
    EXPECT_TRUE(pair.first->isEnabled());

    // A bool editor is a single widget placed directly in the page, with no frame between.
    // Disabling the input's parent, which would do for the int editor, would here switch off the
    // whole page.
    auto b = setting("RB", true);
    b->setReadOnly(true);
    BoolControl bools;
    const EditorPair bp = build(bools, b);
    EXPECT_FALSE(bp.second->isEnabled());
    EXPECT_TRUE(parent()->isEnabled());
}

// failedCheck() gives an empty string when nothing is raised, so comparing with the message fails
// both for a wrong error and for no error at all.
TEST_F(ControlTest, MissingArgumentsFailTheirChecksAndOtherWidgetsAreLeftAlone) {
    auto s = setting("X", true);
    BoolControl bools;
    DoubleControl doubles;
    QStringControl strings;
    IntControl ints;
    ChoiceValueControl choices;
    for (IControl* kind :
         std::initializer_list<IControl*>{&bools, &doubles, &strings, &ints, &choices}) {
        EXPECT_EQ(failedCheck([&] { kind->createWidget(nullptr, s); }), "Invalid parent widget");
        EXPECT_EQ(failedCheck([&] { kind->createWidget(parent(), nullptr); }), "Invalid config");
        EXPECT_EQ(failedCheck([&] { kind->updateWidget(nullptr, s); }), "Invalid widget");
        EXPECT_EQ(failedCheck([&] { kind->updateWidget(parent(), nullptr); }), "Invalid config");
        EXPECT_EQ(kind->labelAlignment(), Qt::AlignVCenter);
    }
    auto spy = writes(s);
    // A string input is handed to the bool editor's refresh. It is a valid widget of the wrong
    // kind, so it must be skipped without an error and keep its text.
    ui::widget::StringWidget other(nullptr);
    other.setText("kept");
    bools.updateWidget(&other, s);
    EXPECT_EQ(other.text(), "kept");
    EXPECT_EQ(spy->count(), 0);
}

// Each kind's value, edited through the editor, read back from the file.
TEST_F(ControlTest, EveryScalarKindRoundTripsThroughTheSettingsFile) {
    // Each case carries its own edit because every kind of input is changed through a different
    // call.
    struct Case {
        const char* key;
        QVariant initial;
        std::function<void(ui::widget::Widget*)> edit;
        QVariant expected;
    };
    const std::vector<Case> cases{
        {"rb", false, [](ui::widget::Widget* w) { w->findChild<QCheckBox*>()->click(); }, true},
        {"ri", 3, [](ui::widget::Widget* w) { w->findChild<QSpinBox*>()->setValue(0); }, 0},
        {"rd", 1.5, [](ui::widget::Widget* w) { w->findChild<QDoubleSpinBox*>()->setValue(1e12); },
         1e12},
        {"rs", QStringLiteral("x"),
         [](ui::widget::Widget* w) {
             // Setting the text alone does not write; the signal that ends the edit has to be sent
             // by hand.
             static_cast<ui::widget::StringWidget*>(w)->setText(QString());
             emit static_cast<ui::widget::StringWidget*>(w)->editingFinished();
         },
         QString()},
        {"rs2", QStringLiteral("x"),
         [](ui::widget::Widget* w) {
             // The last two characters before the closing quote are a backslash and the letter n,
             // not a line break, so the file format must not turn them into one.
             static_cast<ui::widget::StringWidget*>(w)->setText("a \"b\" 'c' %SEPARATOR% ü\\n");
             emit static_cast<ui::widget::StringWidget*>(w)->editingFinished();
         },
         QString("a \"b\" 'c' %SEPARATOR% ü\\n")},
        {"rc", choice({"x", "y"}, "x"),
         [](ui::widget::Widget* w) {
             static_cast<ui::widget::ComboWidget*>(w)->setCurrentText("y");
         },
         choice({"x", "y"}, "y")},
    };
    BoolControl bools;
    IntControl ints;
    DoubleControl doubles;
    QStringControl strings;
    ChoiceValueControl choices;
    // Paired with the cases by index, so both lists need the same length and order; the string
    // editor stands twice for its two cases. A mismatch would also break the casts in the edits.
    const std::vector<IControl*> kinds{&bools, &ints, &doubles, &strings, &strings, &choices};
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].key);
        auto s = setting(cases[i].key, cases[i].initial);
        const EditorPair pair = build(*kinds[i], s);
        cases[i].edit(pair.second);
        const QVariant back = stored(s);
        // A choice is compared as list and selection. The other kinds are compared as text, which
        // leaves aside the number type the file gives back, such as an int read as another integer
        // type.
        if (cases[i].expected.userType() == qMetaTypeId<ChoiceValue>()) {
            EXPECT_EQ(ChoiceValueControl::readChoice(back), cases[i].expected.value<ChoiceValue>());
        } else {
            EXPECT_EQ(back.toString(), cases[i].expected.toString());
        }
    }
}

}  // namespace
