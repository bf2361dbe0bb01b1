/*
 * Gives plug-in arguments a text field whose choices come from a Python selector. create_ takes
 * the selector and its separator from the argument and decides between one choice and several;
 * after that the field is handled like a plain text input. The remaining overrides check the
 * widget's type and pass it to the shared text-field helpers, with the joined text as the value.
 */
#include "ui/widget/inputs/SelectorStringWidgetFactory.h"

#include "ui/widget/inputs/SelectorStringWidget.h"
#include "ui/widget/inputs/TextFieldSupport.h"

namespace ui {
namespace widget {

namespace {
const QString kSource = QStringLiteral("src/L3/ui/widget/selectorStringWidgetFactory");
}

Widget* SelectorStringWidgetFactory::create_(const std::shared_ptr<plugin::Argument>& argument,
                                             QWidget* parent) const {
    auto* widget =
        new SelectorStringWidget(argument->selector(), argument->selectorSeparator(), parent);
    support::setUpTextField(widget, argument);
    // Several choices are the default: a missing "opttype" gives an invalid QVariant, which
    // differs from "radio" just as another text does. Only the exact text "radio" asks for a
    // single choice.
    widget->setMultiSelect(argument->config().value(QStringLiteral("opttype")) !=
                           QVariant(QStringLiteral("radio")));
    return widget;
}

// Returns the joined text as it stands; splitting it at the separator is left to the reader of the
// value.
QVariant SelectorStringWidgetFactory::value_(const Widget* widget) const {
    return support::checked<SelectorStringWidget>(
               widget, kSource, __LINE__,
               support::invalidWidgetMessage("SelectorStringWidgetFactory"))
        ->text();
}

// Both ends must be SelectorStringWidgets; the messages tell which of the two failed the check.
void SelectorStringWidgetFactory::linkWidgets_(Widget* linked, Widget* main,
                                               plugin::Argument* argument) const {
    support::linkTextFields(
        *this,
        support::checked<SelectorStringWidget>(linked, kSource, __LINE__, support::linkToMessage()),
        support::checked<SelectorStringWidget>(main, kSource, __LINE__, support::linkFromMessage()),
        argument);
}

void SelectorStringWidgetFactory::connect_(plugin::Argument* argument, const Widget* widget) const {
    support::connectChange(argument,
                           support::checked<SelectorStringWidget>(widget, kSource, __LINE__,
                                                                  support::connectMessage()),
                           &SelectorStringWidget::textChanged);
}

bool SelectorStringWidgetFactory::setValue_(Widget* widget, const QString& text,
                                            bool present) const {
    return support::setTextFieldValue(
        support::checked<SelectorStringWidget>(widget, kSource, __LINE__, support::setMessage()),
        text, present);
}

}  // namespace widget
}  // namespace ui
