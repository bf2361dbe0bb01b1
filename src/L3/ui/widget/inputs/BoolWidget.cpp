/*
 * Shows one check box in a row form and re-emits its toggles as valueChanged. The check box holds
 * the state; the map texts change only what value() returns for it, so switching the map on or off
 * emits no signal.
 */
#include "ui/widget/inputs/BoolWidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSpacerItem>

#include "ui/widget/inputs/RowForm.h"

namespace ui {
namespace widget {

BoolWidget::BoolWidget(QWidget* parent) : Widget(parent) {
    auto* layout = support::beginRowForm(this, "BoolWidget", QSize(400, 20));
    check_ = new QCheckBox(this);
    check_->setText(QString());
    // The box takes no keyboard focus, so the Tab key passes it by.
    check_->setFocusPolicy(Qt::NoFocus);
    support::addRowControl(layout, check_, "boolCheck");
    layout->addItem(new QSpacerItem(40, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
    support::endRowForm(this, "BoolWidget");
    // toggled fires only on a real change: setChecked() with the present state emits nothing.
    connect(check_, &QCheckBox::toggled, this, &BoolWidget::valueChanged);
}

BoolWidget::~BoolWidget() = default;

bool BoolWidget::isChecked() const {
    return check_->isChecked();
}
void BoolWidget::setChecked(bool checked) {
    check_->setChecked(checked);
}
void BoolWidget::setText(const QString& text) {
    check_->setText(text);
}
QString BoolWidget::text() const {
    return check_->text();
}
void BoolWidget::setUseBoolMap(bool use) {
    useBoolMap_ = use;
}
void BoolWidget::setBoolMapStrings(const QString& trueText, const QString& falseText) {
    trueText_ = trueText;
    falseText_ = falseText;
}

QVariant BoolWidget::value() const {
    if (!useBoolMap_) {
        return QVariant(isChecked());
    }
    // With the texts "on" and "off", a checked box yields the string "on" instead of the boolean
    // true.
    return QVariant(isChecked() ? trueText_ : falseText_);
}

}  // namespace widget
}  // namespace ui
