/*
 * Ties a text setting to one line editor, which createWidget_ fills and connects for writing and
 * updateWidget_ refills with signals held back.
 */
#include "ui/control/QStringControl.h"

#include <QSignalBlocker>

#include "config/IConfig.h"
#include "exception/Assert.h"
#include "ui/widget/inputs/StringWidget.h"

namespace ui {
namespace control {

EditorPair QStringControl::createWidget_(QWidget* parent,
                                         const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(parent != nullptr, QStringLiteral("Invalid parent widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    // The line is created without a parent and serves as both parts of the returned pair, as no
    // frame is needed around it; the parent argument is only checked.
    auto* line = new widget::StringWidget(nullptr);
    line->setText(config->value().toString());
    QObject::connect(line, &widget::StringWidget::editingFinished, line,
                     [config, line] { config->setValue(line->text(), false); });
    return {line, line};
}

void QStringControl::updateWidget_(QWidget* widget,
                                   const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(widget != nullptr, QStringLiteral("Invalid widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    if (auto* line = qobject_cast<widget::StringWidget*>(widget)) {
        // Keeps listeners of the line from taking the reload for an edit.
        const QSignalBlocker block(line);
        line->setText(config->value().toString());
    }
}

}  // namespace control
}  // namespace ui
