/*
 * Reads whole numbers from definition values and brings the page of an input to the front.
 */
#include "ui/widget/inputs/FactorySupport.h"

#include <QStackedWidget>
#include <QtMath>

namespace ui {
namespace widget {
namespace support {

int definitionInt(const QVariant& value) {
    const int type = value.userType();
    // Floating-point values are rounded, so 2.6 gives 3.
    if (type == QMetaType::Double || type == QMetaType::Float) {
        return qRound(value.toDouble());
    }
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : 0;
}

void bringPageToFront(QWidget* widget) {
    // Just the direct parent and grandparent are looked at; an input nested deeper changes
    // nothing.
    auto* page = qobject_cast<Widget*>(widget->parentWidget());
    if (page == nullptr) {
        return;
    }
    if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget())) {
        stack->setCurrentWidget(page);
    }
}

}  // namespace support
}  // namespace widget
}  // namespace ui
