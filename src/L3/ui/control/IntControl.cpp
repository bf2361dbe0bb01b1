/*
 * Shows a whole-number setting in a spin box and keeps the two in step: createWidget_ loads the
 * value and then writes every change back, while updateWidget_ reloads it without writing.
 */
#include "ui/control/IntControl.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <limits>

#include "config/IConfig.h"
#include "exception/Assert.h"
#include "ui/widget/inputs/IntWidget.h"

namespace ui {
namespace control {

EditorPair IntControl::createWidget_(QWidget* parent,
                                     const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(parent != nullptr, QStringLiteral("Invalid parent widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    auto* frame = new QFrame(parent);
    auto* layout = new QHBoxLayout(frame);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* spin = new widget::IntWidget(frame);
    // A setting with bounds offers only them; one without, any count.
    const QVariant minimum = config->keyValue(config::kMinimumKey);
    const QVariant maximum = config->keyValue(config::kMaximumKey);
    // The range comes before the value because a spin box clamps to the range in force. With
    // bounds 1 and 10 and a stored 50 it shows 10, and the setting keeps 50 until the number is
    // changed.
    spin->setRange(minimum.isValid() ? minimum.toInt() : 0,
                   maximum.isValid() ? maximum.toInt() : std::numeric_limits<int>::max());
    spin->setFixedWidth(100);
    spin->setValue(config->value().toInt());
    layout->addWidget(spin);
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Connected after the first setValue, so building the editor writes nothing. The captured
    // pointer keeps the config alive as long as the connection.
    QObject::connect(spin, &widget::IntWidget::valueChanged, spin,
                     [config](int value) { config->setValue(value, false); });
    return {frame, spin};
}

void IntControl::updateWidget_(QWidget* widget, const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(widget != nullptr, QStringLiteral("Invalid widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    if (auto* spin = qobject_cast<widget::IntWidget*>(widget)) {
        // Unblocked, a reload that changes the number would emit valueChanged and write the
        // setting again.
        const QSignalBlocker block(spin);
        spin->setValue(config->value().toInt());
    }
}

}  // namespace control
}  // namespace ui
