/*
 * Ties a check box to a true/false setting: createWidget_ shows the stored value and then writes
 * each change, and updateWidget_ shows the value again without writing.
 */
#include "ui/control/BoolControl.h"

#include <QSignalBlocker>

#include "config/IConfig.h"
#include "exception/Assert.h"
#include "ui/widget/inputs/BoolWidget.h"

namespace ui {
namespace control {

EditorPair BoolControl::createWidget_(QWidget* parent,
                                      const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(parent != nullptr, QStringLiteral("Invalid parent widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    // Without a parent: binding then touches nothing but this widget; the
    // dialog's grid adopts it.
    auto* box = new widget::BoolWidget(nullptr);
    // Set before the connection below, so showing the initial value writes nothing.
    box->setChecked(config->value().toBool());
    // The lambda's copy of the pointer keeps the setting alive as long as the connection.
    QObject::connect(box, &widget::BoolWidget::valueChanged, box,
                     [config](bool checked) { config->setValue(checked, false); });
    return {box, box};
}

void BoolControl::updateWidget_(QWidget* widget, const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(widget != nullptr, QStringLiteral("Invalid widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    if (auto* box = qobject_cast<widget::BoolWidget*>(widget)) {
        // Without the blocker a changed state would emit valueChanged and write back the value
        // just read.
        const QSignalBlocker block(box);
        box->setChecked(config->value().toBool());
    }
}

}  // namespace control
}  // namespace ui
