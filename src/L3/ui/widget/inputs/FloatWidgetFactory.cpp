/*
 * Creates number fields for plugin arguments and moves their values between text and double.
 * create_ applies the definition's limits and default, setValue_ writes text into the field, and
 * connect_ and linkWidgets_ send edits to the argument. Once setValue_ has written a number, it
 * compares that with what the field kept and reports a difference on the widget.
 */
#include "ui/widget/inputs/FloatWidgetFactory.h"

#include <QLocale>
#include <QtMath>
#include <limits>

#include "ui/widget/inputs/FactorySupport.h"
#include "ui/widget/inputs/FloatWidget.h"

namespace ui {
namespace widget {

namespace {
const QString kSource = QStringLiteral("src/L3/ui/widget/floatWidgetFactory");

/// Equal up to a relative 1e-12; zero equals only zero.
bool fuzzyEqual(double a, double b) {
    // For 1 and 1.00001 the difference times 1e12 is about 1e7, more than 1, so they differ. For 0
    // and 0 both sides are 0, which counts as equal.
    return qMin(qAbs(a), qAbs(b)) >= qAbs(a - b) * 1000000000000.0;
}

double definitionFloat(const QVariant& value) {
    bool ok = false;
    // Single precision turns 0.1 into about 0.100000001. A value that does not convert gives 0.
    const float number = value.toFloat(&ok);
    return ok ? static_cast<double>(number) : 0.0;
}

/// Says so when the widget could not show the number as it was given
/// (outside its range, or with more decimals than it keeps).
void reportShown(FloatWidget* widget, double wanted) {
    if (fuzzyEqual(wanted, widget->value())) {
        widget->clearProblem();
        return;
    }
    widget->reportProblem(QObject::tr("%1 cannot be shown here; the field shows %2 instead.")
                              .arg(QString::number(wanted, 'g', 17))
                              .arg(QString::number(widget->value(), 'g', 17)));
}
}  // namespace

Widget* FloatWidgetFactory::create_(const std::shared_ptr<plugin::Argument>& argument,
                                    QWidget* parent) const {
    auto* widget = new FloatWidget(parent);
    // Opened to the full range first, so that a definition without "min" or "max" has no limit on
    // that side.
    widget->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    widget->setDecimals(5);
    widget->setValue(0);
    widget->associateArgument(argument);
    const auto& definition = argument->config();
    if (definition.contains(QStringLiteral("min"))) {
        widget->setMinimum(definitionFloat(definition.value(QStringLiteral("min"))));
    }
    if (definition.contains(QStringLiteral("max"))) {
        widget->setMaximum(definitionFloat(definition.value(QStringLiteral("max"))));
    }
    if (definition.contains(QStringLiteral("default"))) {
        // The definition's number is read at single precision, so only a
        // default outside the range counts as one the field cannot show.
        const double wanted = definitionFloat(definition.value(QStringLiteral("default")));
        widget->setValue(wanted);
        // A default of 0.1 arrives as about 0.100000001 and is kept as 0.1, a gap well above
        // 1e-12, so calling reportShown for every default would report this one as well.
        if (wanted < widget->minimum() || wanted > widget->maximum()) {
            reportShown(widget, wanted);
        }
    }
    return widget;
}

QVariant FloatWidgetFactory::value_(const Widget* widget) const {
    return support::checked<FloatWidget>(widget, kSource, __LINE__,
                                         support::invalidWidgetMessage("FloatWidgetFactory"))
        ->value();
}

void FloatWidgetFactory::linkWidgets_(Widget* linked, Widget* main,
                                      plugin::Argument* argument) const {
    auto* copy = support::checked<FloatWidget>(linked, kSource, __LINE__, support::linkToMessage());
    auto* own = support::checked<FloatWidget>(main, kSource, __LINE__, support::linkFromMessage());
    support::linkPair<FloatWidget>(
        *this, copy, own, argument, &FloatWidget::valueChanged,
        [](FloatWidget* from, FloatWidget* to) { to->setValue(from->value()); },
        [](FloatWidget* w) {
            // Gives the shortest text that reads back as the same double, such as 0.1.
            return QString::number(w->value(), 'g', QLocale::FloatingPointShortest);
        });
}

void FloatWidgetFactory::connect_(plugin::Argument* argument, const Widget* widget) const {
    auto* typed =
        support::checked<FloatWidget>(widget, kSource, __LINE__, support::connectMessage());
    support::connectChange(argument, typed, &FloatWidget::valueChanged);
}

bool FloatWidgetFactory::setValue_(Widget* widget, const QString& text, bool present) const {
    auto* typed = support::checked<FloatWidget>(widget, kSource, __LINE__, support::setMessage());
    // The number 0 travels as the empty text, so the empty text reads as 0.
    double wanted = 0.0;
    if (!text.trimmed().isEmpty()) {
        bool ok = false;
        wanted = text.trimmed().toDouble(&ok);
        if (!ok || !qIsFinite(wanted)) {
            typed->reportProblem(QObject::tr("'%1' is not a number; the field keeps %2.")
                                     .arg(text)
                                     .arg(typed->value()));
            return false;
        }
    }
    // An absent value shows as 0, but its text must still have passed the parse above.
    if (!present) {
        wanted = 0.0;
    }
    // The field already shows this number, so its page is not brought forward and false is
    // returned.
    if (fuzzyEqual(wanted, typed->value())) {
        typed->clearProblem();
        return false;
    }
    support::bringPageToFront(typed);
    {
        // Keeps the write from reaching the argument as an edit.
        const QSignalBlocker block(typed);
        typed->setValue(wanted);
    }
    // With five decimals, 0.123456 is kept as 0.12346 and reported, while 0.5 is kept as it is and
    // clears the problem.
    reportShown(typed, wanted);
    return true;
}

}  // namespace widget
}  // namespace ui
