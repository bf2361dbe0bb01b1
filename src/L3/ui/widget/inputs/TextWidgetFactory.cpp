/*
 * Connects TextWidget to the plugin arguments: it creates the input, reads and sets its value,
 * links two inputs and reports changes. Values leave with newlines escaped as backslash and n, the
 * form setPlainText takes apart again. Each method handed a plain Widget first passes it through
 * support::checked, with a message naming the operation.
 */
#include "ui/widget/inputs/TextWidgetFactory.h"

#include <QSizePolicy>

#include "ui/widget/inputs/FactorySupport.h"
#include "ui/widget/inputs/TextWidget.h"

namespace ui {
namespace widget {

namespace {
const QString kSource = QStringLiteral("src/L3/ui/widget/textWidgetFactory");

/// The text with its line breaks escaped, as the value travels.
QString escapedText(const TextWidget* widget) {
    QString text = widget->toPlainText();
    // A real newline becomes two characters: a text of two lines, a and b, leaves as the four
    // characters a, backslash, n, b.
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return text;
}
}  // namespace

Widget* TextWidgetFactory::create_(const std::shared_ptr<plugin::Argument>& argument,
                                   QWidget* parent) const {
    auto* widget = new TextWidget(parent, true);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    widget->associateArgument(argument);
    const auto& definition = argument->config();
    // Without a "default" key the input stays empty.
    if (definition.contains(QStringLiteral("default"))) {
        widget->setPlainText(definition.value(QStringLiteral("default")).toString());
    }
    return widget;
}

QVariant TextWidgetFactory::value_(const Widget* widget) const {
    return escapedText(support::checked<TextWidget>(
        widget, kSource, __LINE__, support::invalidWidgetMessage("TextWidgetFactory")));
}

void TextWidgetFactory::linkWidgets_(Widget* linked, Widget* main,
                                     plugin::Argument* argument) const {
    auto* copy = support::checked<TextWidget>(linked, kSource, __LINE__, support::linkToMessage());
    auto* own = support::checked<TextWidget>(main, kSource, __LINE__, support::linkFromMessage());
    support::linkPair<TextWidget>(
        *this, copy, own, argument, &TextWidget::textChanged,
        [](TextWidget* from, TextWidget* to) { to->setPlainText(escapedText(from)); },
        [](TextWidget* w) { return escapedText(w); });
}

void TextWidgetFactory::connect_(plugin::Argument* argument, const Widget* widget) const {
    support::connectChange(
        argument,
        support::checked<TextWidget>(widget, kSource, __LINE__, support::connectMessage()),
        &TextWidget::textChanged);
}

bool TextWidgetFactory::setValue_(Widget* widget, const QString& text, bool present) const {
    auto* typed = support::checked<TextWidget>(widget, kSource, __LINE__, support::setMessage());
    if (typed->toPlainText() == text) {
        return false;
    }
    support::bringPageToFront(typed);
    // While blocked, the widget emits no textChanged, so a value set from code is not reported as
    // an edit through the connection made in connect_.
    const QSignalBlocker block(typed);
    typed->setPlainText(present ? text : QString());
    return true;
}

}  // namespace widget
}  // namespace ui
