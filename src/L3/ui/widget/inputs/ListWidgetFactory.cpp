/*
 * Offers a plug-in argument's entries as a selection list, where the value is the list of chosen
 * texts. create_ fills the list from the definition, setValue_ turns comma-separated text into a
 * selection, and connect_ and linkWidgets_ carry later changes on through selectionChanged. Wanted
 * entries that the list lacks are not added; missingEntries collects them for the message shown at
 * the widget.
 */
#include "ui/widget/inputs/ListWidgetFactory.h"

#include <QListWidget>
#include <QRegularExpression>

#include "ui/widget/inputs/FactorySupport.h"
#include "ui/widget/inputs/ListWidget.h"

namespace ui {
namespace widget {

namespace {
const QString kSource = QStringLiteral("src/L3/ui/widget/listWidgetFactory");

QStringList splitEntries(const QString& text) {
    // Spaces round a comma go with it, and empty parts are kept: "a , b,,c" gives "a", "b", "" and
    // "c".
    static const QRegularExpression comma(QStringLiteral("\\s*,\\s*"));
    return text.split(comma, Qt::KeepEmptyParts);
}

/// The entries of `wanted` that the list does not offer.
QStringList missingEntries(const ListWidget* widget, const QStringList& wanted) {
    QStringList offered;
    for (int row = 0; row < widget->count(); ++row) {
        offered.append(widget->listWidget()->item(row)->text());
    }
    QStringList missing;
    for (const QString& entry : wanted) {
        // Empty parts are passed over, because empty text splits into one empty string and would
        // otherwise be reported as missing. The comparison respects case: with a and b offered, a
        // wanted list of b, "" and C yields just C.
        if (!entry.isEmpty() && !offered.contains(entry)) {
            missing.append(entry);
        }
    }
    return missing;
}
}  // namespace

Widget* ListWidgetFactory::create_(const std::shared_ptr<plugin::Argument>& argument,
                                   QWidget* parent) const {
    auto* widget = new ListWidget(parent, false);
    widget->associateArgument(argument);
    const auto& definition = argument->config();
    // The entries have to be in the list before the default is applied, since setSelection can
    // only mark rows that exist.
    if (definition.contains(QStringLiteral("items"))) {
        widget->addItems(definition.value(QStringLiteral("items")).toStringList());
    }
    if (definition.contains(QStringLiteral("default"))) {
        const QStringList wanted = definition.value(QStringLiteral("default")).toStringList();
        widget->setSelection(wanted);
        const QStringList missing = missingEntries(widget, wanted);
        if (!missing.isEmpty()) {
            widget->reportProblem(
                QObject::tr("Not among the entries: %1").arg(missing.join(QStringLiteral(", "))));
        }
    }
    widget->setMultiSelect(definition.value(QStringLiteral("multi_select"), true).toBool());
    return widget;
}

QVariant ListWidgetFactory::value_(const Widget* widget) const {
    // The selection is a QStringList, which converts to the returned QVariant.
    return support::checked<ListWidget>(widget, kSource, __LINE__,
                                        support::invalidWidgetMessage("ListWidgetFactory"))
        ->selection();
}

void ListWidgetFactory::linkWidgets_(Widget* linked, Widget* main,
                                     plugin::Argument* argument) const {
    auto* copy = support::checked<ListWidget>(linked, kSource, __LINE__, support::linkToMessage());
    auto* own = support::checked<ListWidget>(main, kSource, __LINE__, support::linkFromMessage());
    // The copy takes over the selection mode before the two are linked; in single mode it could
    // not show several entries chosen in the main widget.
    copy->setMultiSelect(own->multiSelect());
    support::linkPair<ListWidget>(
        *this, copy, own, argument, &ListWidget::selectionChanged,
        [](ListWidget* from, ListWidget* to) { to->setSelection(from->selection()); },
        [](ListWidget* w) { return w->selection().join(QStringLiteral(", ")); });
}

void ListWidgetFactory::connect_(plugin::Argument* argument, const Widget* widget) const {
    support::connectChange(
        argument,
        support::checked<ListWidget>(widget, kSource, __LINE__, support::connectMessage()),
        &ListWidget::selectionChanged);
}

bool ListWidgetFactory::setValue_(Widget* widget, const QString& text, bool present) const {
    auto* typed = support::checked<ListWidget>(widget, kSource, __LINE__, support::setMessage());
    const QStringList wanted = splitEntries(text);
    if (wanted == typed->selection()) {
        return false;
    }
    support::bringPageToFront(typed);
    // Holds until the method returns, so the selection steps below do not reach the listeners of
    // selectionChanged.
    const QSignalBlocker block(typed);
    // An absent value clears the selection, and with nothing wanted the list of missing entries is
    // empty too, so the message goes away.
    typed->setSelection(present ? wanted : QStringList());
    const QStringList missing = present ? missingEntries(typed, wanted) : QStringList();
    if (missing.isEmpty()) {
        typed->clearProblem();
    } else {
        typed->reportProblem(
            QObject::tr("Not among the entries: %1").arg(missing.join(QStringLiteral(", "))));
    }
    return true;
}

}  // namespace widget
}  // namespace ui
