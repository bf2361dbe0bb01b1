/*
 * Connects requirement fields to plug-in arguments, treating the expression as ordinary text. The
 * shared text-field helpers do the set-up, linking and setting; this class adds the check that the
 * widget is a RequirementsWidget and picks textChanged as the signal to follow. Nothing here
 * parses the expression.
 */
#include "ui/widget/inputs/RequirementsWidgetFactory.h"

#include "ui/widget/inputs/RequirementsWidget.h"
#include "ui/widget/inputs/TextFieldSupport.h"

namespace ui {
namespace widget {

namespace {
const QString kSource = QStringLiteral("src/L3/ui/widget/requirementsWidgetFactory");
}

Widget* RequirementsWidgetFactory::create_(const std::shared_ptr<plugin::Argument>& argument,
                                           QWidget* parent) const {
    auto* widget = new RequirementsWidget(parent);
    support::setUpTextField(widget, argument);
    return widget;
}

QVariant RequirementsWidgetFactory::value_(const Widget* widget) const {
    // The text is returned just as the line edit holds it, spacing included.
    return support::checked<RequirementsWidget>(
               widget, kSource, __LINE__,
               support::invalidWidgetMessage("RequirementsWidgetFactory"))
        ->text();
}

void RequirementsWidgetFactory::linkWidgets_(Widget* linked, Widget* main,
                                             plugin::Argument* argument) const {
    support::linkTextFields(
        *this,
        support::checked<RequirementsWidget>(linked, kSource, __LINE__, support::linkToMessage()),
        support::checked<RequirementsWidget>(main, kSource, __LINE__, support::linkFromMessage()),
        argument);
}

void RequirementsWidgetFactory::connect_(plugin::Argument* argument, const Widget* widget) const {
    // The fold-out editor writes into the same line edit the user types in, so this one signal
    // covers both ways of changing the expression.
    support::connectChange(
        argument,
        support::checked<RequirementsWidget>(widget, kSource, __LINE__, support::connectMessage()),
        &RequirementsWidget::textChanged);
}

bool RequirementsWidgetFactory::setValue_(Widget* widget, const QString& text, bool present) const {
    return support::setTextFieldValue(
        support::checked<RequirementsWidget>(widget, kSource, __LINE__, support::setMessage()),
        text, present);
}

}  // namespace widget
}  // namespace ui
