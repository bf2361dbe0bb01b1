/*
 * Flattens a nested variant into indented lines by recursion, one level deeper for each list
 * element or map value. Each call returns its own finished lines, and the caller splices them in,
 * so a map can still move the first line of a value up beside its key. Printing only sends the
 * resulting lines to the debug log one at a time.
 */
#include "util/VariantPrinter.h"

#include <QDebug>
#include <QMessageLogger>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>

namespace util {

namespace {

const QString& tab() {
    static const QString unit = QStringLiteral("  ");
    return unit;
}

QString indentation(int level) {
    return level > 0 ? tab().repeated(level) : QString();
}

}  // namespace

QStringList buildPrintable(const QVariant& value, int indent) {
    QStringList lines;
    // The stored type decides, not what the value converts to: a string
    // that reads like a list stays one line.
    switch (static_cast<QMetaType::Type>(value.type())) {
        case QMetaType::QVariantList: {
            lines << indentation(indent) + QLatin1Char('[');
            for (const QVariant& element : value.toList()) {
                lines << buildPrintable(element, indent + 1);
            }
            lines << indentation(indent) + QLatin1Char(']');
            break;
        }
        // A string list stays on one line, unlike a variant list, whose elements each start a line
        // of their own.
        case QMetaType::QStringList:
            lines << QStringLiteral("%1[%2]").arg(indentation(indent),
                                                  value.toStringList().join(QStringLiteral(", ")));
            break;
        case QMetaType::QVariantMap: {
            // At indent 1 the braces stand at level 0 and the keys at level 1; at indent 0 both
            // share the left edge.
            const QString braces = indentation(std::max(indent - 1, 0));
            lines << braces + QLatin1Char('{');
            // toMap returns a copy, so it is held here to let both iterators come from the same
            // map.
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                // A nested map built at indent + 1 puts its braces at indent, straight below its
                // key.
                QStringList inner = buildPrintable(it.value(), indent + 1);
                const QString first = inner.isEmpty() ? QString() : inner.first();
                // The test looks at the text, so a plain string containing a brace also goes on
                // the line below its key.
                if (!first.contains(QLatin1Char('{')) && !first.contains(QLatin1Char('}'))) {
                    QString drawnUp = first;
                    drawnUp.replace(QStringLiteral("  "), QString());
                    // The three-argument arg fills all places in one pass, so a "%1" inside a key
                    // or value is left as it is.
                    lines << QStringLiteral("%1%2: %3").arg(indentation(indent), it.key(), drawnUp);
                    if (!inner.isEmpty()) {
                        inner.removeFirst();
                    }
                    lines << inner;
                } else {
                    lines << QStringLiteral("%1%2:").arg(indentation(indent), it.key());
                    lines << inner;
                }
            }
            lines << braces + QLatin1Char('}');
            break;
        }
        default:
            // A value that has no text form still gives one line, holding only the indentation.
            lines << indentation(indent) + value.toString();
            break;
    }
    return lines;
}

void printVariant(const QVariant& value, int indent) {
    const QMessageLogger logger(nullptr, 0, nullptr, "default");
    for (const QString& line : buildPrintable(value, indent)) {
        logger.debug().noquote().nospace() << line;
    }
}

}  // namespace util
