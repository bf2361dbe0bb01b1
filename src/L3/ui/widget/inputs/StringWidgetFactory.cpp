/*
 * Gives plug-in arguments a plain StringWidget as their input. create_ builds the field and lets
 * setUpTextField tie it to the argument; the other overrides check that the widget they get is a
 * StringWidget and then use the shared text-field helpers. The value is the text of the line,
 * unchanged.
 */
#include "ui/widget/inputs/StringWidgetFactory.h"

#include "ui/widget/inputs/StringWidget.h"
#include "ui/widget/inputs/TextFieldSupport.h"

namespace ui {
namespace widget {

namespace {
const QString kSource = QStringLiteral("src/L3/ui/widget/stringWidgetFactory");
}

Widget* StringWidgetFactory::create_(const std::shared_ptr<plugin::Argument>& argument,
                                     QWidget* parent) const {
    auto* widget = new StringWidget(parent);
    support::setUpTextField(widget, argument);
    return widget;
}

// An empty field gives an empty text, not an invalid QVariant.
QVariant StringWidgetFactory::value_(const Widget* widget) const {
    return support::checked<StringWidget>(widget, kSource, __LINE__,
                                          support::invalidWidgetMessage("StringWidgetFactory"))
        ->text();
}

void StringWidgetFactory::linkWidgets_(Widget* linked, Widget* main,
                                       plugin::Argument* argument) const {
    support::linkTextFields(
        *this, support::checked<StringWidget>(linked, kSource, __LINE__, support::linkToMessage()),
        support::checked<StringWidget>(main, kSource, __LINE__, support::linkFromMessage()),
        argument);
}

// Listens to textChanged and not to editingFinished, so the argument follows while the user is
// still typing.
void StringWidgetFactory::connect_(plugin::Argument* argument, const Widget* widget) const {
    support::connectChange(
        argument,
        support::checked<StringWidget>(widget, kSource, __LINE__, support::connectMessage()),
        &StringWidget::textChanged);
}

// Text and presence flag go to the helper unread, and its answer is returned as this method's own.
bool StringWidgetFactory::setValue_(Widget* widget, const QString& text, bool present) const {
    return support::setTextFieldValue(
        support::checked<StringWidget>(widget, kSource, __LINE__, support::setMessage()), text,
        present);
}

}  // namespace widget
}  // namespace ui
