/*
 * Edits an integer bound or range with a combo box and two spin boxes. Each change of a control
 * runs updateSearch(), which derives the values, the terms and the farm filters from the controls
 * and then emits the terms. In the other direction set_() turns terms into a range and writes it
 * to the controls, whose change signals lead back to updateSearch(). The controls belong to the
 * frame given to the caller, so they are held by QPointer, which turns null when they are deleted.
 */
#include "ui/widget/lists/IntTypeWidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QSpinBox>

#include "exception/Assert.h"
#include "ui/widget/lists/FieldTypes.h"

namespace ui {
namespace widget {
namespace fieldtype {

namespace {
constexpr int kSpinMaximum = 99999999;

QSpinBox* boundSpin(QWidget* parent, int value) {
    auto* spin = new QSpinBox(parent);
    spin->setFixedWidth(60);
    // The spin box clamps whatever is set later to this range, so a negative bound shows as 0.
    spin->setRange(0, kSpinMaximum);
    spin->setValue(value);
    return spin;
}
}  // namespace

const QString& IntTypeWidget::lessText() {
    static const QString text = QStringLiteral("Less Than (or Equal)");
    return text;
}

const QString& IntTypeWidget::greaterText() {
    static const QString text = QStringLiteral("Greater Than (or Equal)");
    return text;
}

const QString& IntTypeWidget::betweenText() {
    static const QString text = QStringLiteral("Between (or Equal)");
    return text;
}

IntTypeWidget::IntTypeWidget(QObject* parent)
    : FieldTypeWidget(parent), choices_{lessText(), greaterText(), betweenText()} {}

QWidget* IntTypeWidget::buildWidget_(const QString& fieldName, const QVariant& from,
                                     const QVariant& to) {
    fieldName_ = fieldName;
    auto* frame = new QFrame();
    auto* layout = new QHBoxLayout(frame);
    layout->setSpacing(5);
    layout->setContentsMargins(0, 0, 0, 0);
    choice_ = new QComboBox(frame);
    // "Between" comes first and is thus the initial choice, which matches the second spin box and
    // its label starting out visible.
    choice_->addItems({betweenText(), lessText(), greaterText()});
    choice_->setMinimumWidth(120);
    choice_->view()->setMinimumSize(100, 48);
    from_ = boundSpin(frame, from.toInt());
    and_ = new QLabel(tr("and"), frame);
    to_ = boundSpin(frame, to.toInt());
    layout->addWidget(choice_);
    layout->addWidget(from_);
    layout->addWidget(and_);
    layout->addWidget(to_);
    layout->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Fixed));
    // Connected only after the items and start values are in place: adding the first item already
    // changes the current text, and updateSearch() asserts that both spin boxes exist.
    connect(choice_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        const bool between = text == betweenText();
        and_->setVisible(between);
        to_->setVisible(between);
        updateSearch();
    });
    connect(from_, QOverload<int>::of(&QSpinBox::valueChanged), this,
            QOverload<int>::of(&IntTypeWidget::updateSearch));
    connect(to_, QOverload<int>::of(&QSpinBox::valueChanged), this,
            QOverload<int>::of(&IntTypeWidget::updateSearch));
    frame->adjustSize();
    // Nothing has been emitted up to here, so this call gives the start values as the first terms.
    updateSearch();
    return frame;
}

std::shared_ptr<FieldTypeWidget> IntTypeWidget::create_() const {
    return std::make_shared<IntTypeWidget>();
}

void IntTypeWidget::updateSearch(int) {
    updateSearch();
}

void IntTypeWidget::updateSearch() {
    VN_ASSERT(choice_, QStringLiteral("Invalid select condition"));
    VN_ASSERT(from_, QStringLiteral("Invalid from spin"));
    VN_ASSERT(to_, QStringLiteral("Invalid to spin"));
    const QString choice = choice_->currentText();
    const QString greaterOrEqual = greaterOrEqualOperator();
    const QString lessOrEqual = lessOrEqualOperator();
    const int lower = from_->value();
    fromValue_ = lower;
    QStringList terms;
    // The first spin box holds the only bound of a one-sided choice, even an upper one: "less
    // than" with 20 gives the less-or-equal operator followed by 20.
    terms << (choice == lessText() ? lessOrEqual : greaterOrEqual) + QString::number(lower);
    if (choice == betweenText()) {
        terms << lessOrEqual + QString::number(to_->value());
        toValue_ = to_->value();
    } else {
        // One-sided choices report the same number as both values; the hidden second spin box
        // keeps its number but is ignored.
        toValue_ = fromValue_;
    }
    // Rebuilt before the signal goes out, so a listener that calls filters() gets records matching
    // the terms. They use fixed operators, independent of the configured texts.
    filters_.clear();
    if (choice == lessText()) {
        filters_.append(model::Filter(fieldName_, QStringLiteral("<="), QString::number(lower)));
    } else if (choice == greaterText()) {
        filters_.append(model::Filter(fieldName_, QStringLiteral(">="), QString::number(lower)));
    } else {
        filters_.append(model::Filter(fieldName_, QStringLiteral(">="), QString::number(lower)));
        filters_.append(
            model::Filter(fieldName_, QStringLiteral("<="), QString::number(toValue_.toInt())));
    }
    emit searchUpdated(terms);
}

// Terms without a recognised comparison leave the controls as they are.
void IntTypeWidget::set_(const QList<model::Term>& terms) {
    if (!choice_ || !from_ || !to_) {
        return;
    }
    int lower = 0;
    int upper = 0;
    bool hasLower = false;
    bool hasUpper = false;
    util::computeRangeFromTerms(terms, lower, upper, hasLower, hasUpper);
    if (hasLower && hasUpper) {
        // Each setter that changes something emits at once, so listeners may see a mix of old and
        // new bounds before the last call completes the range. For 10 to 20, the choice is
        // followed by 10 and then 20.
        choice_->setCurrentText(betweenText());
        from_->setValue(lower);
        to_->setValue(upper);
    } else if (hasUpper) {
        choice_->setCurrentText(lessText());
        // The upper bound goes into the first spin box, where updateSearch() reads it for this
        // choice: "less than 20" arrives as 19 and is given back as less or equal 19.
        from_->setValue(upper);
    } else if (hasLower) {
        choice_->setCurrentText(greaterText());
        from_->setValue(lower);
    }
}

}  // namespace fieldtype
}  // namespace widget
}  // namespace ui
