#pragma once

// The one-line text kinds (plain text, requirements, reservations, selector
// strings) share their factory behaviour: a field of at least 250 pixels,
// the keys "default", "value" and "editable", and their text as the value.

#include <QSizePolicy>

#include "ui/widget/inputs/FactorySupport.h"

namespace ui {
namespace widget {
namespace support {

template <class W>
void setUpTextField(W* widget, const std::shared_ptr<plugin::Argument>& argument) {
    widget->setMinimumWidth(250);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    widget->associateArgument(argument);
    const auto& definition = argument->config();
    for (const char* key : {"default", "value"}) {
        if (definition.contains(QLatin1String(key))) {
            widget->setText(definition.value(QLatin1String(key)).toString());
        }
    }
    if (definition.contains(QStringLiteral("editable"))) {
        widget->setEnabled(definition.value(QStringLiteral("editable")).toBool());
    }
}

template <class W>
bool setTextFieldValue(W* widget, const QString& text, bool present) {
    if (widget->text() == text) {
        return false;
    }
    bringPageToFront(widget);
    const QSignalBlocker block(widget);
    widget->setText(present ? text : QString());
    return true;
}

template <class W>
void linkTextFields(const IWidgetFactory& factory, W* linked, W* main, plugin::Argument* argument) {
    linkPair<W>(
        factory, linked, main, argument, &W::textChanged,
        [](W* from, W* to) { to->setText(from->text()); }, [](W* w) { return w->text(); });
}

}  // namespace support
}  // namespace widget
}  // namespace ui
