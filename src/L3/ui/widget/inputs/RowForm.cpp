/*
 * Builds a form of one row by hand in three steps: beginRowForm lays out the widget, addRowControl
 * appends controls in call order, and endRowForm comes last because it connects slots by the
 * object names given before.
 */
#include "ui/widget/inputs/RowForm.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QWidget>

namespace ui {
namespace widget {
namespace support {

QHBoxLayout* beginRowForm(QWidget* widget, const char* className, QSize size) {
    // A name that the caller has set already is kept.
    if (widget->objectName().isEmpty()) {
        widget->setObjectName(QLatin1String(className));
    }
    widget->resize(size);
    auto* layout = new QHBoxLayout(widget);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

void addRowControl(QHBoxLayout* layout, QWidget* control, const char* objectName) {
    control->setObjectName(QLatin1String(objectName));
    layout->addWidget(control);
}

void endRowForm(QWidget* widget, const char* className) {
    widget->setWindowTitle(QCoreApplication::translate(className, "Form"));
    QMetaObject::connectSlotsByName(widget);
}

}  // namespace support
}  // namespace widget
}  // namespace ui
