/*
 * Builds whole-number fields for plug-in arguments and moves numbers between field and argument.
 * create_ takes the range and the default from the argument's definition; later, setValue_ brings
 * text into the field, while connect_ and linkWidgets_ pass the field's own changes on through
 * valueChanged. A number from text stays 64 bits wide until it is brought into the field's range,
 * and reportClamped tells the user when that changed it.
 */
#include "ui/widget/inputs/IntWidgetFactory.h"

#include <limits>

#include "ui/widget/inputs/FactorySupport.h"
#include "ui/widget/inputs/IntWidget.h"

namespace ui {
namespace widget {

namespace {
const QString kSource = QStringLiteral("src/L3/ui/widget/intWidgetFactory");

/// Says so when the number was brought into the widget's range.
void reportClamped(IntWidget* widget, qlonglong wanted) {
    // Call this after the value is set, because the message quotes what the field shows by then.
    // With a range of 0 to 10 and 15 wanted, it names 15, 0, 10 and the 10 now shown; a later 7
    // clears the message.
    if (wanted < widget->minimum() || wanted > widget->maximum()) {
        widget->reportProblem(QObject::tr("%1 lies outside %2 to %3; the field shows %4 instead.")
                                  .arg(wanted)
                                  .arg(widget->minimum())
                                  .arg(widget->maximum())
                                  .arg(widget->value()));
    } else {
        widget->clearProblem();
    }
}
}  // namespace

Widget* IntWidgetFactory::create_(const std::shared_ptr<plugin::Argument>& argument,
                                  QWidget* parent) const {
    auto* widget = new IntWidget(parent);
    // The whole int range holds unless the definition narrows it. Both limits are in place before
    // the default is set, so the default is measured against the final range.
    widget->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    widget->setValue(0);
    widget->associateArgument(argument);
    const auto& definition = argument->config();
    if (definition.contains(QStringLiteral("min"))) {
        widget->setMinimum(support::definitionInt(definition.value(QStringLiteral("min"))));
    }
    if (definition.contains(QStringLiteral("max"))) {
        widget->setMaximum(support::definitionInt(definition.value(QStringLiteral("max"))));
    }
    if (definition.contains(QStringLiteral("default"))) {
        const int wanted = support::definitionInt(definition.value(QStringLiteral("default")));
        widget->setValue(wanted);
        reportClamped(widget, wanted);
    }
    return widget;
}

QVariant IntWidgetFactory::value_(const Widget* widget) const {
    return support::checked<IntWidget>(widget, kSource, __LINE__,
                                       support::invalidWidgetMessage("IntWidgetFactory"))
        ->value();
}

void IntWidgetFactory::linkWidgets_(Widget* linked, Widget* main,
                                    plugin::Argument* argument) const {
    auto* copy = support::checked<IntWidget>(linked, kSource, __LINE__, support::linkToMessage());
    auto* own = support::checked<IntWidget>(main, kSource, __LINE__, support::linkFromMessage());
    support::linkPair<IntWidget>(
        *this, copy, own, argument, &IntWidget::valueChanged,
        [](IntWidget* from, IntWidget* to) { to->setValue(from->value()); },
        [](IntWidget* w) { return QString::number(w->value()); });
}

void IntWidgetFactory::connect_(plugin::Argument* argument, const Widget* widget) const {
    auto* typed = support::checked<IntWidget>(widget, kSource, __LINE__, support::connectMessage());
    support::connectChange(argument, typed, &IntWidget::valueChanged);
}

bool IntWidgetFactory::setValue_(Widget* widget, const QString& text, bool present) const {
    auto* typed = support::checked<IntWidget>(widget, kSource, __LINE__, support::setMessage());
    // The number 0 travels as the empty text, so the empty text reads as 0.
    qlonglong wanted = 0;
    if (!text.trimmed().isEmpty()) {
        bool ok = false;
        // Read as 64 bits, so a number too large for int, such as 3000000000, is still a number
        // here and ends at the maximum instead of being refused.
        wanted = text.trimmed().toLongLong(&ok, 10);
        if (!ok) {
            typed->reportProblem(QObject::tr("'%1' is not a whole number; the field keeps %2.")
                                     .arg(text)
                                     .arg(typed->value()));
            return false;
        }
    }
    if (!present) {
        // An absent value counts as 0, whatever number the text held, and then meets the same
        // range check as any other.
        wanted = 0;
    }
    // This compares the number asked for, not the bounded one. Asking again for 15 in a field that
    // shows its maximum of 10 therefore goes on and renews the message instead of clearing it.
    if (wanted == typed->value()) {
        typed->clearProblem();
        return false;
    }
    support::bringPageToFront(typed);
    {
        // Keeps valueChanged quiet, so a value that comes from outside is not sent back to the
        // listeners that connect_ and linkWidgets_ attached.
        const QSignalBlocker block(typed);
        // The limits are ints, so the bounded number fits the cast below.
        const qlonglong bounded = qBound<qlonglong>(typed->minimum(), wanted, typed->maximum());
        typed->setValue(static_cast<int>(bounded));
    }
    reportClamped(typed, wanted);
    return true;
}

}  // namespace widget
}  // namespace ui
