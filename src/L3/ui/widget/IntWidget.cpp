/*
 * Wraps one spin box in a row without margins and passes each call straight to it, so the spin box
 * holds the only copy of range and value. Its change signal is re-emitted as the widget's own
 * valueChanged, whether the user or setValue() made the change.
 */
#include "ui/widget/IntWidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QSpinBox>

namespace ui {
namespace widget {

IntWidget::IntWidget(QWidget* parent) : Widget(parent) {
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("IntWidget"));
    }
    resize(400, 23);
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    spin_ = new QSpinBox(this);
    spin_->setObjectName(QStringLiteral("intSpin"));
    spin_->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(spin_);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    setWindowTitle(QCoreApplication::translate("IntWidget", "Form"));
    // Matches slots to children by object name, so it runs after the spin box has its name.
    QMetaObject::connectSlotsByName(this);
    connect(spin_, qOverload<int>(&QSpinBox::valueChanged), this, &IntWidget::valueChanged);
}

IntWidget::~IntWidget() = default;

int IntWidget::minimum() const {
    return spin_->minimum();
}
int IntWidget::maximum() const {
    return spin_->maximum();
}
int IntWidget::value() const {
    return spin_->value();
}
void IntWidget::setMinimum(int minimum) {
    spin_->setMinimum(minimum);
}
void IntWidget::setMaximum(int maximum) {
    spin_->setMaximum(maximum);
}
void IntWidget::setRange(int minimum, int maximum) {
    spin_->setRange(minimum, maximum);
}
// A value outside the range is clamped to the nearer bound, so set the range first: with 0 to 99,
// 150 becomes 99.
void IntWidget::setValue(int value) {
    spin_->setValue(value);
}

}  // namespace widget
}  // namespace ui
