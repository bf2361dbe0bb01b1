/*
 * Wraps one line edit in a row without margins; the text lives in the line edit alone, and text()
 * and setText() go straight to it. Its two signals are re-emitted as the widget's own.
 */
#include "ui/widget/StringWidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>

namespace ui {
namespace widget {

StringWidget::StringWidget(QWidget* parent) : Widget(parent) {
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("StringWidget"));
    }
    resize(400, 20);
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    lineEdit_ = new QLineEdit(this);
    lineEdit_->setObjectName(QStringLiteral("lineEdit"));
    lineEdit_->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(lineEdit_);
    setWindowTitle(QCoreApplication::translate("StringWidget", "Form"));
    QMetaObject::connectSlotsByName(this);
    // Fires for typing and for setText() alike, when the text really changes.
    connect(lineEdit_, &QLineEdit::textChanged, this, &StringWidget::textChanged);
    // Comes from Return or loss of focus, not from setText(), so it marks the end of a user's
    // edit.
    connect(lineEdit_, &QLineEdit::editingFinished, this, &StringWidget::editingFinished);
}

StringWidget::~StringWidget() = default;

QString StringWidget::text() const {
    return lineEdit_->text();
}

void StringWidget::setText(const QString& text) {
    lineEdit_->setText(text);
}

}  // namespace widget
}  // namespace ui
