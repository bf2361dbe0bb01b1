/*
 * Wraps a check box as a form field whose value is either a bool or one of two configured texts.
 * The check box itself holds the state and the label; the widget keeps just the mapping, and
 * toggling is passed on as valueChanged.
 */
#include "ui/widget/BoolWidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSpacerItem>

namespace ui {
namespace widget {

BoolWidget::BoolWidget(QWidget* parent) : Widget(parent) {
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("BoolWidget"));
    }
    resize(400, 20);
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    check_ = new QCheckBox(this);
    check_->setObjectName(QStringLiteral("boolCheck"));
    check_->setText(QString());
    // Keeps the box out of the tab order; it still reacts to the mouse.
    check_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(check_);
    layout->addItem(new QSpacerItem(40, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
    setWindowTitle(QCoreApplication::translate("BoolWidget", "Form"));
    QMetaObject::connectSlotsByName(this);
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

// With the map on and the texts "yes" and "no", a checked box gives the string "yes" instead of
// true. The strings take effect only once setUseBoolMap(true) was called.
QVariant BoolWidget::value() const {
    if (!useBoolMap_) {
        return QVariant(isChecked());
    }
    return QVariant(isChecked() ? trueText_ : falseText_);
}

}  // namespace widget
}  // namespace ui
