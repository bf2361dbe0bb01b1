/*
 * Creates check box inputs for plugin arguments and moves values between the two. create_() builds
 * a box from the argument's definition, value_() reads it, setValue_() sets it from text, and
 * linkWidgets_() and connect_() hook its valueChanged signal to another widget or to the argument.
 * Each of these later steps first checks that the widget it was given is a BoolWidget.
 */
#include "ui/widget/inputs/BoolWidgetFactory.h"

#include "ui/widget/inputs/BoolWidget.h"
#include "ui/widget/inputs/FactorySupport.h"

namespace ui {
namespace widget {

namespace {
const QString kSource = QStringLiteral("src/L3/ui/widget/boolWidgetFactory");

/// The state that a non-empty text names: its own mapped texts first, so
/// that a value reads back as it was given, then 1, true or yes.
bool readState(const BoolWidget* widget, const QString& text) {
    if (widget->useBoolMap()) {
        if (text == widget->trueText()) {
            return true;
        }
        if (text == widget->falseText()) {
            return false;
        }
    }
    // Applies without a map and also to texts that match neither mapped text. "1", "TRUE" and
    // "Yes" check the box; "0" and other words uncheck it.
    return text == QLatin1String("1") ||
           text.contains(QLatin1String("True"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("yes"), Qt::CaseInsensitive);
}
}  // namespace

Widget* BoolWidgetFactory::create_(const std::shared_ptr<plugin::Argument>& argument,
                                   QWidget* parent) const {
    auto* widget = new BoolWidget(parent);
    widget->setChecked(false);
    widget->associateArgument(argument);
    const auto& definition = argument->config();
    if (definition.contains(QStringLiteral("label"))) {
        widget->setText(definition.value(QStringLiteral("label")).toString());
    }
    const bool hasTrue = definition.contains(QStringLiteral("bool_map_true"));
    const bool hasFalse = definition.contains(QStringLiteral("bool_map_false"));
    // One of the two keys is enough to switch the map on, and the other side gets its standard
    // text: with only bool_map_true set to "on", an unchecked box yields "False".
    if (hasTrue || hasFalse) {
        widget->setUseBoolMap(true);
        widget->setBoolMapStrings(
            hasTrue ? definition.value(QStringLiteral("bool_map_true")).toString()
                    : QStringLiteral("True"),
            hasFalse ? definition.value(QStringLiteral("bool_map_false")).toString()
                     : QStringLiteral("False"));
    }
    // The default is converted by QVariant's own boolean rules, not by readState(), so the map
    // texts play no part in it.
    if (definition.contains(QStringLiteral("default"))) {
        widget->setChecked(definition.value(QStringLiteral("default")).toBool());
    }
    return widget;
}

QVariant BoolWidgetFactory::value_(const Widget* widget) const {
    return support::checked<BoolWidget>(widget, kSource, __LINE__,
                                        support::invalidWidgetMessage("BoolWidgetFactory"))
        ->value();
}

void BoolWidgetFactory::linkWidgets_(Widget* linked, Widget* main,
                                     plugin::Argument* argument) const {
    auto* copy = support::checked<BoolWidget>(linked, kSource, __LINE__, support::linkToMessage());
    auto* own = support::checked<BoolWidget>(main, kSource, __LINE__, support::linkFromMessage());
    // The first function copies the checked state from one box to the other; the second gives a
    // box's value as text, which is the mapped text when a map is in use.
    support::linkPair<BoolWidget>(
        *this, copy, own, argument, &BoolWidget::valueChanged,
        [](BoolWidget* from, BoolWidget* to) { to->setChecked(from->isChecked()); },
        [](BoolWidget* w) { return w->value().toString(); });
}

void BoolWidgetFactory::connect_(plugin::Argument* argument, const Widget* widget) const {
    auto* typed =
        support::checked<BoolWidget>(widget, kSource, __LINE__, support::connectMessage());
    support::connectChange(argument, typed, &BoolWidget::valueChanged);
}

bool BoolWidgetFactory::setValue_(Widget* widget, const QString& text, bool present) const {
    auto* typed = support::checked<BoolWidget>(widget, kSource, __LINE__, support::setMessage());
    if (text.isEmpty()) {
        // An option present without a value (a switch) checks the box.
        if (typed->isChecked() == present) {
            return false;
        }
        support::bringPageToFront(typed);
        typed->raise();
        // Silences the BoolWidget until the function returns. The inner check box still toggles,
        // but valueChanged is not passed on to listeners.
        const QSignalBlocker block(typed);
        typed->setChecked(present);
        return true;
    }
    typed->raise();
    const QSignalBlocker block(typed);
    // With the texts "on" and "off", "off" unchecks by the map, while "1" matches neither and
    // checks by the general rule. The result is true even when the state stays the same.
    typed->setChecked(readState(typed, text));
    return true;
}

}  // namespace widget
}  // namespace ui
