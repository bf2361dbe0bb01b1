/*
 * Connects dictionary arguments with a TableWidget, where the first column holds the keys and the
 * second the values. Outwards, mapOf turns the rows into a map, which is the argument's value.
 * Inwards, a text goes through the literal parser, tableFromText makes sorted rows of it, and
 * setValue_ places them in the table. Placing cells sends signals that can lead back into
 * setValue_, so the tables being placed are remembered for that time.
 */
#include "ui/widget/inputs/TableWidgetFactory.h"

#include <QLocale>
#include <QSet>
#include <optional>

#include "ui/widget/inputs/FactorySupport.h"
#include "ui/widget/inputs/TableWidget.h"
#include "util/StringUtil.h"
#include "util/pack/LiteralParser.h"

namespace ui {
namespace widget {

namespace {
const QString kSource = QStringLiteral("src/L3/ui/widget/tableWidgetFactory");

using ::util::pack::Literal;

/// A literal value as the text of a cell.
QString cellText(const Literal& literal) {
    switch (literal.kind) {
        case Literal::Kind::Text:
            return literal.scalar.toString();
        case Literal::Kind::Number:
            // The shortest form that reads back as the same double, so 0.1 stays "0.1"; a number
            // held as another type uses its own text.
            return literal.scalar.userType() == QMetaType::Double
                       ? QString::number(literal.scalar.toDouble(), 'g',
                                         QLocale::FloatingPointShortest)
                       : literal.scalar.toString();
        case Literal::Kind::Boolean:
            return literal.scalar.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case Literal::Kind::List: {
            QStringList items;
            // Nested values are written by the same function, without quotes around texts: a list
            // of the number 1 and the text a becomes "[1, a]".
            for (const Literal& item : literal.items) {
                items.append(cellText(item));
            }
            return QStringLiteral("[%1]").arg(items.join(QStringLiteral(", ")));
        }
        case Literal::Kind::Dictionary: {
            QStringList entries;
            for (size_t i = 0; i < literal.items.size(); ++i) {
                // Key and value go in with one arg() call, so a "%2" inside a key is not taken for
                // the second place.
                entries.append(QStringLiteral("%1: %2").arg(literal.keys.value(int(i)),
                                                            cellText(literal.items[i])));
            }
            return QStringLiteral("{%1}").arg(entries.join(QStringLiteral(", ")));
        }
    }
    // Reached only by a kind that has no case above; its cell stays empty.
    return QString();
}

/// The rows that a dictionary text gives, in key order; nothing when the
/// text is no literal.
std::optional<type::Table> tableFromText(const QString& text) {
    // Blank text is a valid empty table, unlike text that cannot be parsed.
    if (text.trimmed().isEmpty()) {
        return type::Table();
    }
    const std::optional<Literal> parsed = ::util::pack::LiteralParser::parse(text);
    if (!parsed) {
        return std::nullopt;
    }
    // A literal of another kind, such as a list, counts as an empty table too; the caller then
    // clears the table and reports no problem.
    if (parsed->kind != Literal::Kind::Dictionary) {
        return type::Table();
    }
    QMap<QString, QString> sorted;  // a repeated key keeps its last value
    for (size_t i = 0; i < parsed->items.size(); ++i) {
        sorted.insert(parsed->keys.value(int(i)), cellText(parsed->items[i]));
    }
    type::Table rows;
    // The map has put the keys in order: entries b: 1, a: 2, b: 3 give the rows a, 2 and b, 3.
    for (auto it = sorted.constBegin(); it != sorted.constEnd(); ++it) {
        rows.append({it.key(), it.value()});
    }
    return rows;
}

// A later row replaces an earlier one with the same key: rows a, 1 and a, 2 give {a: 2}. With
// fewer than two columns there are no values, and the map is empty.
QVariantMap mapOf(const TableWidget* widget) {
    QVariantMap map;
    if (widget->columns() < 2) {
        return map;
    }
    for (const QVector<QString>& row : widget->value()) {
        if (row.size() > 1) {
            map.insert(row.at(0), row.at(1));
        }
    }
    return map;
}
}  // namespace

Widget* TableWidgetFactory::create_(const std::shared_ptr<plugin::Argument>& argument,
                                    QWidget* parent) const {
    auto* widget = new TableWidget(parent);
    widget->associateArgument(argument);
    const auto& definition = argument->config();
    if (definition.contains(QStringLiteral("dimensions"))) {
        const QVariant dimensions = definition.value(QStringLiteral("dimensions"));
        const bool isList = dimensions.userType() == QMetaType::QVariantList ||
                            dimensions.userType() == QMetaType::QStringList;
        // Deleted before the assertion, so that a failure leaves no half-made widget behind. The
        // code below uses the widget again and relies on zavAssert not returning when its
        // condition is false.
        if (!isList) {
            delete widget;
        }
        exception::zavAssert(
            isList, kSource, __LINE__,
            QStringLiteral("'dimensions' parameter in '%1' must be a list").arg(argument->name()));
        const QVariantList sizes = dimensions.toList();
        if (sizes.size() != 2) {
            delete widget;
        }
        exception::zavAssert(
            sizes.size() == 2, kSource, __LINE__,
            QStringLiteral("'dimensions' parameter in '%1' must be a list of size 2")
                .arg(argument->name()));
        // The first number is the row count, the second the column count.
        widget->setDimensions(support::definitionInt(sizes.at(0)),
                              support::definitionInt(sizes.at(1)));
    } else {
        widget->setDimensions(0, 2);
    }
    // Comes after the dimensions and overrides them, because setValue sizes the table to its
    // content: dimensions of 5 by 3 with a default of two entries end as 2 rows and 2 columns.
    if (definition.contains(QStringLiteral("default"))) {
        widget->setAsVariantMap(definition.value(QStringLiteral("default")).toMap());
    }
    return widget;
}

QVariant TableWidgetFactory::value_(const Widget* widget) const {
    return mapOf(support::checked<TableWidget>(
        widget, kSource, __LINE__, support::invalidWidgetMessage("TableWidgetFactory")));
}

void TableWidgetFactory::linkWidgets_(Widget* linked, Widget* main,
                                      plugin::Argument* argument) const {
    auto* copy = support::checked<TableWidget>(linked, kSource, __LINE__, support::linkToMessage());
    auto* own = support::checked<TableWidget>(main, kSource, __LINE__, support::linkFromMessage());
    // The first function copies the whole grid, further columns included, while the second gives
    // the text of the map, which knows only the first two columns.
    support::linkPair<TableWidget>(
        *this, copy, own, argument, &TableWidget::valueChanged,
        [](TableWidget* from, TableWidget* to) { util::syncTables(from, to); },
        [](TableWidget* w) { return ::util::variantToString(mapOf(w)); });
}

void TableWidgetFactory::connect_(plugin::Argument* argument, const Widget* widget) const {
    support::connectChange(
        argument,
        support::checked<TableWidget>(widget, kSource, __LINE__, support::connectMessage()),
        &TableWidget::valueChanged);
}

// The presence flag plays no part here: blank text empties the table either way. The result is
// false on all paths, also after a successful change.
bool TableWidgetFactory::setValue_(Widget* widget, const QString& text, bool /*present*/) const {
    auto* typed = support::checked<TableWidget>(widget, kSource, __LINE__, support::setMessage());
    const std::optional<type::Table> rows = tableFromText(text);
    // Checked before anything is placed, so unreadable text leaves the old rows standing.
    if (!rows) {
        typed->reportProblem(
            QObject::tr("'%1' is not a dictionary of keys and values; the table is unchanged.")
                .arg(text));
        return false;
    }
    typed->clearProblem();
    // Placed with the table's signals on: every placed cell reaches the
    // argument, and a linked copy follows through the link. So the argument
    // is told of no change to copy itself.
    // A plug-in's update function that answers a placed cell by setting the
    // same table again would place cells without end (and overflow the
    // stack): a value set while the table is being placed is placed quietly.
    static QSet<const TableWidget*> placing;
    // The set holds single tables, so a linked copy that is filled in the meantime still sends its
    // own signals.
    if (placing.contains(typed)) {
        // Mutes valueChanged of the TableWidget only; the inner QTableWidget still sends
        // cellChanged, but what is emitted in answer reaches nobody.
        const QSignalBlocker block(typed);
        typed->setValue(*rows);
        return false;
    }
    placing.insert(typed);
    typed->setValue(*rows);
    // Taken out again once the cells are placed, or later calls for this table would stay quiet
    // and the argument would miss them.
    placing.remove(typed);
    return false;
}

}  // namespace widget
}  // namespace ui
