/*
 * Gives plug-in arguments a ReservationsWidget as their input field. The overrides that receive an
 * existing widget first pass it through support::checked, which turns the general Widget pointer
 * into a ReservationsWidget, and then leave the work to the text-field helpers that other one-line
 * inputs use too. The text of the field is the whole value, so the syntax of a reservation is
 * never looked at here.
 */
#include "ui/widget/inputs/ReservationsWidgetFactory.h"

#include "ui/widget/inputs/ReservationsWidget.h"
#include "ui/widget/inputs/TextFieldSupport.h"

namespace ui {
namespace widget {

namespace {
// Goes with __LINE__ into the checked() calls, so that a failed check can name its place.
const QString kSource = QStringLiteral("src/L3/ui/widget/reservationsWidgetFactory");
}

Widget* ReservationsWidgetFactory::create_(const std::shared_ptr<plugin::Argument>& argument,
                                           QWidget* parent) const {
    auto* widget = new ReservationsWidget(parent);
    support::setUpTextField(widget, argument);
    return widget;
}

QVariant ReservationsWidgetFactory::value_(const Widget* widget) const {
    return support::checked<ReservationsWidget>(
               widget, kSource, __LINE__,
               support::invalidWidgetMessage("ReservationsWidgetFactory"))
        ->text();
}

void ReservationsWidgetFactory::linkWidgets_(Widget* linked, Widget* main,
                                             plugin::Argument* argument) const {
    support::linkTextFields(
        *this,
        support::checked<ReservationsWidget>(linked, kSource, __LINE__, support::linkToMessage()),
        support::checked<ReservationsWidget>(main, kSource, __LINE__, support::linkFromMessage()),
        argument);
}

// Follows textChanged, the signal that ReservationsWidget declares for its text.
void ReservationsWidgetFactory::connect_(plugin::Argument* argument, const Widget* widget) const {
    support::connectChange(
        argument,
        support::checked<ReservationsWidget>(widget, kSource, __LINE__, support::connectMessage()),
        &ReservationsWidget::textChanged);
}

bool ReservationsWidgetFactory::setValue_(Widget* widget, const QString& text, bool present) const {
    return support::setTextFieldValue(
        support::checked<ReservationsWidget>(widget, kSource, __LINE__, support::setMessage()),
        text, present);
}

}  // namespace widget
}  // namespace ui
