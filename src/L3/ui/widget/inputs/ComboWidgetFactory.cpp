/*
 * Creates combo box inputs for plugin arguments and moves values between the two. create_() builds
 * the box from the argument's definition, value_() reads it through comboValue(), and setValue_()
 * selects an entry through selectFromText(). Changes travel by the index signal, to a linked
 * widget or to the argument. A text that cannot be selected is reported on the widget as a
 * problem, and a later successful setting clears it.
 */
#include "ui/widget/inputs/ComboWidgetFactory.h"

#include <QComboBox>
#include <QRegularExpression>

#include "ui/widget/inputs/ComboWidget.h"
#include "ui/widget/inputs/FactorySupport.h"

namespace ui {
namespace widget {

namespace {
const QString kSource = QStringLiteral("src/L3/ui/widget/comboWidgetFactory");

/// The current value, or the number in front of its colon ("1: High" -> 1).
QString comboValue(const ComboWidget* widget) {
    const QString current = widget->currentText();
    // Only digits directly before the colon count: "12 : Low" gives "12", while "High" and "1.5:
    // x" come back whole.
    static const QRegularExpression numbered(QStringLiteral("^\\s*(\\d+)\\s*:.*"));
    const QRegularExpressionMatch match = numbered.match(current);
    return match.hasMatch() ? match.captured(1) : current;
}

/// Selects the entry a text names; false when it names none.
bool selectFromText(ComboWidget* widget, const QString& text, bool present) {
    // Values are tried before positions. With values 2, 4 and 8, the text "2" selects the first
    // entry; with a, b and c it matches no value and selects position 2, which is c.
    if (present) {
        for (int i = 0; i < widget->count(); ++i) {
            if (widget->itemText(i) == text) {
                widget->setCurrentIndex(i);
                return true;
            }
        }
    } else {
        // Empties the field of an editable box; a box that is not editable changes only if it has
        // an item with empty text.
        widget->setCurrentText(QString());
    }
    static const QRegularExpression digits(QStringLiteral("^(\\d+)$"));
    if (digits.match(text).hasMatch()) {
        bool ok = false;
        const int position = text.toInt(&ok, 10);
        // A number too large for int leaves ok false, and one at or past the count names no entry;
        // both end as not found.
        if (ok && position < widget->count()) {
            widget->setCurrentIndex(position);
            return true;
        }
    }
    // When the option is absent, finding no entry is no failure.
    return !present;
}
}  // namespace

Widget* ComboWidgetFactory::create_(const std::shared_ptr<plugin::Argument>& argument,
                                    QWidget* parent) const {
    auto* widget = new ComboWidget(parent);
    widget->associateArgument(argument);
    const auto& definition = argument->config();
    // Decided before the default is applied, since an editable box accepts any text as default and
    // a fixed one only its items.
    if (definition.contains(QStringLiteral("editable"))) {
        widget->setEditable(definition.value(QStringLiteral("editable")).toBool());
    }
    if (!widget->isEditable()) {
        widget->comboBox()->setFocusPolicy(Qt::NoFocus);
    }
    if (definition.contains(QStringLiteral("items"))) {
        const QStringList names = definition.value(QStringLiteral("items")).toStringList();
        // Without a "values" entry this is an empty list, so the names serve as values.
        const QStringList values = definition.value(QStringLiteral("values")).toStringList();
        widget->addItems(names, values);
    }
    if (definition.contains(QStringLiteral("default"))) {
        const QString wanted = definition.value(QStringLiteral("default")).toString();
        widget->setCurrentText(wanted);
        // The default is compared with the shown text, so it must be a display name, not a value.
        // A mismatch leaves the earlier selection in place, which the message names.
        if (!widget->isEditable() && widget->comboBox()->currentText() != wanted) {
            widget->reportProblem(QObject::tr("'%1' is not among the choices; the field shows "
                                              "'%2'.")
                                      .arg(wanted, widget->comboBox()->currentText()));
        }
    }
    return widget;
}

QVariant ComboWidgetFactory::value_(const Widget* widget) const {
    return comboValue(support::checked<ComboWidget>(
        widget, kSource, __LINE__, support::invalidWidgetMessage("ComboWidgetFactory")));
}

void ComboWidgetFactory::linkWidgets_(Widget* linked, Widget* main,
                                      plugin::Argument* argument) const {
    auto* copy = support::checked<ComboWidget>(linked, kSource, __LINE__, support::linkToMessage());
    auto* own = support::checked<ComboWidget>(main, kSource, __LINE__, support::linkFromMessage());
    // Both widgets offer the same entries, so the position carries the choice
    // (also when the entries have values that differ from their names).
    support::linkPair<ComboWidget>(
        *this, copy, own, argument, &ComboWidget::currentIndexChanged,
        [](ComboWidget* from, ComboWidget* to) { to->setCurrentIndex(from->currentIndex()); },
        [](ComboWidget* w) { return comboValue(w); });
}

void ComboWidgetFactory::connect_(plugin::Argument* argument, const Widget* widget) const {
    // Listens to the index, so text typed into an editable box without selecting an item does not
    // fire this signal.
    support::connectChange(
        argument,
        support::checked<ComboWidget>(widget, kSource, __LINE__, support::connectMessage()),
        &ComboWidget::currentIndexChanged);
}

bool ComboWidgetFactory::setValue_(Widget* widget, const QString& text, bool present) const {
    auto* typed = support::checked<ComboWidget>(widget, kSource, __LINE__, support::setMessage());
    // The count guard keeps an empty box, whose text is also empty, from passing as already set.
    // The comparison uses the full value, not the number that comboValue() would extract.
    if (typed->count() > 0 && typed->currentText() == text) {
        typed->clearProblem();
        return false;
    }
    support::bringPageToFront(typed);
    // Keeps the ComboWidget's change signals from its listeners until the function returns.
    const QSignalBlocker block(typed);
    // An empty text selects the first entry, whether or not the option is present.
    if (text.isEmpty()) {
        typed->setCurrentIndex(0);
        typed->clearProblem();
        return true;
    }
    if (selectFromText(typed, text, present)) {
        typed->clearProblem();
    } else {
        typed->reportProblem(QObject::tr("'%1' is not among the choices; the field keeps '%2'.")
                                 .arg(text, typed->comboBox()->currentText()));
    }
    // Returned after a failed selection too: the caller learns of that from the reported problem,
    // not from the result.
    return true;
}

void ComboWidgetFactory::configure_(Widget* widget, const QString& key, const QVariant& value) {
    auto* typed =
        support::checked<ComboWidget>(widget, kSource, __LINE__, support::configureMessage());
    // Other keys are ignored. New items come without values, so their shown texts become the
    // values; signals are not blocked here, so listeners see the selection move.
    if (key == QLatin1String("items")) {
        typed->clear();
        typed->addItems(value.toStringList(), QStringList());
    }
}

}  // namespace widget
}  // namespace ui
