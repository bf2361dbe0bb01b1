// Each validator over a table of texts: the verdict and, where the text is
// not acceptable yet, the explanation it keeps.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>
#include <QToolTip>
#include <QValidator>
#include <functional>
#include <memory>

#include "QtPrinters.h"
#include "ui/validator/BetweenValidator.h"
#include "ui/validator/IPRangeValidator.h"
#include "ui/validator/LessThanRegexValidator.h"
#include "ui/validator/LessThanValidator.h"
#include "ui/validator/NotExistingValidator.h"
#include "ui/validator/RegexValidator.h"
#include "ui/validator/ToolTipOnInvalidLineEdit.h"
#include "ui/validator/ValidatorListValidator.h"

namespace {

using State = QValidator::State;
// QLineEdit refuses a key that would make the text Invalid but keeps an Intermediate text, so the
// verdicts below also decide what a user is able to type.
constexpr State Invalid = QValidator::Invalid;
constexpr State Intermediate = QValidator::Intermediate;
constexpr State Acceptable = QValidator::Acceptable;

// In the tables an empty pair of braces gives a null text, which skips the check, while "" is
// empty but not null and demands an empty status. Swapping one for the other changes what is
// tested without any error.
struct Verdict {
    QString input;
    State state;
    // The status text after validating; null for "not checked".
    QString status;
    // The input after validating, when the validator rewrites it.
    QString rewritten;
};

// One validator set-up with the texts to try on it. The title becomes part of the test's name. The
// factory hides the concrete type, so a single test body serves the whole family.
struct ValidatorCase {
    const char* title;
    std::function<std::shared_ptr<validator::VornValidator>()> make;
    std::vector<Verdict> verdicts;
};

const QString kEmpty = QStringLiteral("This field must not be empty.");

class Validators : public ::testing::TestWithParam<ValidatorCase> {};

TEST_P(Validators, VerdictAndExplanation) {
    const ValidatorCase& c = GetParam();
    for (const Verdict& v : c.verdicts) {
        const auto checker = c.make();  // fresh, so no status carries over
        // validate() takes its text by reference and may rewrite it, so it works on a copy. The
        // table entry stays as it was for the messages and the comparison.
        QString input = v.input;
        int pos = 0;
        EXPECT_EQ(checker->validate(input, pos), v.state) << v.input.toStdString();
        if (!v.status.isNull()) {
            EXPECT_EQ(checker->statusString(), v.status) << v.input.toStdString();
        }
        // Only entries that name a rewritten text are compared. For the others a rewrite would go
        // unnoticed here.
        if (!v.rewritten.isNull()) {
            EXPECT_EQ(input, v.rewritten);
        }
    }
}

// Captures the arguments by value, because the returned function runs long after this call has
// ended and runs once for each verdict, building a new validator from the same copies every time.
template <class V, class... Args>
std::function<std::shared_ptr<validator::VornValidator>()> make(Args... args) {
    return [=] { return std::make_shared<V>(args...); };
}

QString part(const char* value, const char* place) {
    return QStringLiteral("Value %1 must not be greater than 255 in place, %2")
        .arg(QLatin1String(value), QLatin1String(place));
}

// Both numeric limits are exclusive: 10 is refused below 10, and between 1 and 5 only 2 to 4 pass.
// A minimum length is inclusive: with 3, "ab" is refused and "abc" passes. A text that can still
// be completed is Intermediate, a letter in a number is Invalid. The pattern with a limit compares
// its captured numbers, so "50x200" is refused for its 200. "alpha" collides with "Alpha", as
// names in use are compared without regard to case. In an IP range spaces are removed from the
// text itself.
INSTANTIATE_TEST_SUITE_P(
    Family, Validators,
    ::testing::Values(
        ValidatorCase{"regexEmptyIntermediate",
                      make<validator::RegexValidator>(QRegExp("[a-z]+"), 0, true),
                      {{"", Intermediate, "", {}}, {"abc", Acceptable, {}, {}}}},
        ValidatorCase{"regexMinimumLength",
                      make<validator::RegexValidator>(QRegExp("[a-z]*"), 3, false),
                      {{"ab", Intermediate, "This field must be longer than 3.", {}},
                       {"abc", Acceptable, {}, {}},
                       {"ab1", Invalid, "", {}},
                       {"", Intermediate, kEmpty, {}}}},
        ValidatorCase{"regexEmptyRefused",
                      make<validator::RegexValidator>(QRegExp("[a-z]+"), 0, false),
                      {{"", Invalid, "", {}}}},
        ValidatorCase{"lessThan",
                      make<validator::LessThanValidator>(10),
                      {{"9", Acceptable, {}, {}},
                       {"10", Intermediate, "Must be less than 10", {}},
                       {"1a", Invalid, {}, {}},
                       {"", Intermediate, kEmpty, {}}}},
        ValidatorCase{"between",
                      make<validator::BetweenValidator>(1, 5),
                      {{"1", Intermediate, "Must be greater than 1 and below 5", {}},
                       {"5", Intermediate, "Must be greater than 1 and below 5", {}},
                       {"2", Acceptable, {}, {}},
                       {"4", Acceptable, {}, {}},
                       {"x", Invalid, {}, {}}}},
        ValidatorCase{
            "lessThanRegex",
            make<validator::LessThanRegexValidator>(QRegExp("(\\d+)x(\\d+)"), 100),
            {{"50x60", Acceptable, {}, {}},
             {"50x200", Intermediate, "Value 200 must be lower than 100", {}},
             {"50y", Intermediate, "Value 50y does not match required [number]x[number]", {}},
             {"", Intermediate, kEmpty, {}}}},
        ValidatorCase{
            "notExisting",
            make<validator::NotExistingValidator>(QString("name"), QStringList{"Alpha"}, 2),
            {{"alpha", Intermediate, "This name is already in use.", {}},
             {"b", Intermediate, "This field must be longer than 2.", {}},
             {"beta", Acceptable, "Ok", {}},
             {"", Intermediate, kEmpty, {}}}},
        ValidatorCase{
            "ipRange",
            make<validator::IPRangeValidator>(),
            {{"10.1.0.0/24", Acceptable, {}, {}},
             {" 10.1.0.0 / 24 ", Acceptable, {}, "10.1.0.0/24"},
             {"255.255.255.255/32", Acceptable, {}, {}},
             {"0.0.0.0/0", Acceptable, {}, {}},
             {"192.168.1.255/31", Acceptable, {}, {}},
             {"256.1.0.0/24", Intermediate, part("256", "256.x.x.x/y"), {}},
             {"1.256.0.0/24", Intermediate, part("256", "x.256.x.x/y"), {}},
             {"1.1.300.0/24", Intermediate, part("300", "x.x.300.x./y"), {}},
             {"1.1.0.999/24", Intermediate, part("999", "x.x..x.999/y"), {}},
             {"1.1.0.99999999999/24",
              Intermediate,
              part("99999999999", "x.x..x.99999999999/y"),
              {}},
             {"10.1.0.0/33",
              Intermediate,
              "Value 33 must not be greater than 32 in place, x.x..x.x/33",
              {}},
             {"10.1",
              Intermediate,
              "This field must be a valid IP range in the form 10.1.0.0/24",
              {}},
             {"10.1.0.0/",
              Intermediate,
              "This field must be a valid IP range in the form 10.1.0.0/24",
              {}},
             {"10..1", Intermediate, "Invalid input", {}},
             {"1.1/2/3",
              Intermediate,
              "Value must only contain 1 forward slash in the form x.x.x.x/y",
              {}},
             {"1.1.1.1.1",
              Intermediate,
              "Value must only contain 3 dots in the form x.x.x.x/y",
              {}},
             {"10.a",
              Invalid,
              "Value must only contain numbers, dots and a forward slash in the form x.x.x.x/y",
              {}},
             {"", Intermediate, kEmpty, {}}}}),
    [](const ::testing::TestParamInfo<ValidatorCase>& info) {
        // googletest needs these names to be unique and made of letters, digits and underscores,
        // so a new title has to keep to that.
        return std::string(info.param.title);
    });

TEST(ValidatorList, TheFirstRefusalDecides) {
    // Both validators are locals declared before the list, so they outlive it. The list is handed
    // plain addresses of them and must not delete them.
    validator::LessThanValidator below10(10);
    validator::BetweenValidator from5to20(5, 20);
    validator::ValidatorListValidator list;
    list.addValidator(&below10);
    // A null entry is skipped: the validator added after it still takes part.
    list.addValidator(nullptr);
    list.addValidator(&from5to20);
    int pos = 0;
    QString seven = "7", three = "3", twelve = "12";
    // 7 passes both limits. 3 passes the first and is refused by the second, 12 is refused by the
    // first although the second would take it. The status has to come from the one that refused.
    EXPECT_EQ(list.validate(seven, pos), Acceptable);
    EXPECT_EQ(list.validate(three, pos), Intermediate);
    EXPECT_EQ(list.statusString(), "Must be greater than 5 and below 20");
    EXPECT_EQ(list.validate(twelve, pos), Intermediate);
    EXPECT_EQ(list.statusString(), "Must be less than 10");
    // With nothing to refuse it, a list without validators accepts the same text that was refused
    // above.
    validator::ValidatorListValidator none;
    EXPECT_EQ(none.validate(three, pos), Acceptable);
}

TEST(ToolTipOnInvalidLineEdit, ExplainsWhileTypingAndHidesOnceAcceptable) {
    ToolTipOnInvalidLineEdit edit(nullptr);
    validator::LessThanValidator below(100);
    edit.setValidator(&below);
    edit.show();
    // "1" and "10" are below the limit, and the third key makes 100, the first value refused. It
    // is only Intermediate, so the text stays in the field and the tip has something to explain.
    QTest::keyClicks(&edit, "1");
    QTest::keyClick(&edit, Qt::Key_0);
    QTest::keyClick(&edit, Qt::Key_0);
    EXPECT_EQ(edit.text(), "100");
    EXPECT_EQ(QToolTip::text(), "Must be less than 100");
    // Leaves "10", which is acceptable again.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // The tip fades out on a timer of its own.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));

    // Taken off before the typing goes on, so the last part shows the field without a validator.
    edit.setValidator(nullptr);
    edit.clear();
    QTest::keyClick(&edit, Qt::Key_5);
    EXPECT_FALSE(QToolTip::isVisible()) << "no validator: nothing to explain";
}

}  // namespace
