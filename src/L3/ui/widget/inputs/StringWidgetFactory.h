/*
 * Declares the factory for plain text inputs, which fills in the protected steps of
 * IWidgetFactory.
 */
#pragma once

#include "ui/WidgetFactory.h"

namespace ui {
namespace widget {

class Widget;

/// One-line text arguments ("string", "name").
class StringWidgetFactory : public IWidgetFactory {
protected:
    Widget* create_(const std::shared_ptr<plugin::Argument>& argument,
                    QWidget* parent) const override;
    // The widget passed to this and the following overrides has to be a StringWidget; the
    // implementation checks it before use.
    QVariant value_(const Widget* widget) const override;
    void linkWidgets_(Widget* linked, Widget* main, plugin::Argument* argument) const override;
    void connect_(plugin::Argument* argument, const Widget* widget) const override;
    bool setValue_(Widget* widget, const QString& text, bool present) const override;
};

}  // namespace widget
}  // namespace ui
