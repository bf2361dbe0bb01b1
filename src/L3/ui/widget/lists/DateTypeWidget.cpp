/*
 * Builds a date filter editor with a choice of Before, After or Between and two date-time fields,
 * and turns its state into search terms and model filters. Changes to the choice or to either date
 * lead to updateSearch(), which rereads the widgets, rebuilds the stored values and filters, and
 * emits the terms. In the other direction, set_() picks the choice from given terms.
 * buildWidget_() has to run before updateSearch(), which asserts that the widgets exist.
 */
#include "ui/widget/lists/DateTypeWidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

#include "config/Constants.h"
#include "core/VnTime.h"
#include "exception/Assert.h"
#include "ui/widget/lists/FieldTypes.h"
#include "util/TimeUtil.h"

namespace ui {
namespace widget {
namespace fieldtype {

namespace {
QDateTimeEdit* boundEdit(QWidget* parent, const QDateTime& value) {
    auto* edit = new QDateTimeEdit(parent);
    edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd hh:mm:ss ap"));
    edit->setCalendarPopup(true);
    edit->setDateTime(value);
    return edit;
}

// Whole farm seconds of a date-time, as decimal text.
QString farmSeconds(const QDateTime& dateTime) {
    // Integer division drops the milliseconds, so 5999 ms counts as 5 seconds, before the shift
    // from the Unix epoch to VnTime's.
    const qint64 unix = dateTime.toMSecsSinceEpoch() / 1000;
    return QString::number(unix - VnTime::kEpoch);
}
}  // namespace

const QString& DateTypeWidget::beforeText() {
    // The combo box items and the comparisons in updateSearch() and set_() share this text, so it
    // works as a key as well as a label.
    static const QString text = QStringLiteral("Before");
    return text;
}

const QString& DateTypeWidget::afterText() {
    static const QString text = QStringLiteral("After");
    return text;
}

const QString& DateTypeWidget::betweenText() {
    static const QString text = QStringLiteral("Between");
    return text;
}

DateTypeWidget::DateTypeWidget(QObject* parent)
    : FieldTypeWidget(parent), choices_{beforeText(), afterText(), betweenText()} {}

QWidget* DateTypeWidget::buildWidget_(const QString& fieldName, const QVariant& /*from*/,
                                      const QVariant& /*to*/) {
    // Stored first because the updateSearch() call at the end of this method puts the name into
    // the filters.
    fieldName_ = fieldName;
    auto* frame = new QFrame();
    auto* layout = new QHBoxLayout(frame);
    layout->setSpacing(5);
    layout->setContentsMargins(0, 0, 0, 0);
    choice_ = new QComboBox(frame);
    // Between comes first and so becomes the current choice, which matches both date fields being
    // visible at the start. The signal is connected later, so filling the box does not run
    // updateSearch() before the date fields exist.
    choice_->addItems({betweenText(), beforeText(), afterText()});
    choice_->setMinimumWidth(80);
    choice_->view()->setMinimumSize(100, 48);
    // With the end set to the current time below, the initial range runs from midnight today until
    // now.
    from_ = boundEdit(frame, QDateTime(QDate::currentDate(), QTime(0, 0, 0, 0)));
    and_ = new QLabel(tr("and"), frame);
    to_ = boundEdit(frame, QDateTime::currentDateTime());
    layout->addWidget(choice_);
    layout->addWidget(from_);
    layout->addWidget(and_);
    layout->addWidget(to_);
    layout->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Fixed));
    // Hiding the second date keeps its value, so going back to Between restores the earlier upper
    // bound.
    connect(choice_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        const bool between = text == betweenText();
        and_->setVisible(between);
        to_->setVisible(between);
        updateSearch();
    });
    connect(from_, &QDateTimeEdit::dateTimeChanged, this,
            QOverload<QDateTime>::of(&DateTypeWidget::updateSearch));
    connect(to_, &QDateTimeEdit::dateTimeChanged, this,
            QOverload<QDateTime>::of(&DateTypeWidget::updateSearch));
    frame->adjustSize();
    // None of the connections has fired yet, so this call produces the first terms and filters for
    // the default range.
    updateSearch();
    return frame;
}

std::shared_ptr<FieldTypeWidget> DateTypeWidget::create_() const {
    return std::make_shared<DateTypeWidget>();
}

// Matches the signature of dateTimeChanged; the argument is ignored because both fields are read
// again.
void DateTypeWidget::updateSearch(QDateTime) {
    updateSearch();
}

void DateTypeWidget::updateSearch() {
    VN_ASSERT(choice_, QStringLiteral("Invalid select condition"));
    VN_ASSERT(from_, QStringLiteral("Invalid from date"));
    VN_ASSERT(to_, QStringLiteral("Invalid to date"));
    const QString choice = choice_->currentText();
    const QDateTime lower = from_->dateTime();
    const QDateTime upper = to_->dateTime();
    const QString lowerText = ::util::formatDateTimeWithSeconds(lower);
    QStringList terms;
    // The first field supplies the only bound for Before and After: Before gives one "less or
    // equal" term on it, After one "greater or equal" term. Between adds a second term from the
    // other field.
    terms << (choice == beforeText() ? lessOrEqualOperator() : greaterOrEqualOperator()) +
                 lowerText;
    fromValue_ = lowerText;
    if (choice == betweenText()) {
        const QString upperText = ::util::formatDateTimeWithSeconds(upper);
        terms << lessOrEqualOperator() + upperText;
        toValue_ = upperText;
    } else {
        toValue_ = fromValue_;
    }
    // The filters mirror the terms but carry seconds instead of formatted text. They are rebuilt
    // before the signal, so a directly connected slot already finds them current.
    filters_.clear();
    if (choice == beforeText()) {
        filters_.append(model::Filter(fieldName_, QStringLiteral("<="), farmSeconds(lower)));
    } else if (choice == afterText()) {
        filters_.append(model::Filter(fieldName_, QStringLiteral(">="), farmSeconds(lower)));
    } else {
        filters_.append(model::Filter(fieldName_, QStringLiteral(">="), farmSeconds(lower)));
        filters_.append(model::Filter(fieldName_, QStringLiteral("<="), farmSeconds(upper)));
    }
    emit searchUpdated(terms);
}

void DateTypeWidget::set_(const QList<model::Term>& terms) {
    if (!choice_ || !from_ || !to_) {
        return;
    }
    int lower = 0;
    int upper = 0;
    bool hasLower = false;
    bool hasUpper = false;
    // Only the two flags decide the choice: both bounds select Between, an upper bound alone
    // Before, a lower bound alone After, and with neither the choice stays. A changed choice runs
    // updateSearch() through the combo box signal.
    util::computeRangeFromTerms(terms, lower, upper, hasLower, hasUpper);
    if (hasLower && hasUpper) {
        choice_->setCurrentText(betweenText());
    } else if (hasUpper) {
        choice_->setCurrentText(beforeText());
    } else if (hasLower) {
        choice_->setCurrentText(afterText());
    }
}

}  // namespace fieldtype
}  // namespace widget
}  // namespace ui
