#include "model/OrderingComparison.h"

#include <QDate>
#include <QDateTime>

#include "model/DateCache.h"

namespace model {
namespace filter {

namespace {

template <typename T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool isDateAlone(const QString& value) {
    const QString lower = value.toLower();
    return QDate::fromString(lower, QStringLiteral("MM/dd")).isValid() ||
           QDate::fromString(lower, QStringLiteral("yyyy/MM/dd")).isValid();
}

// The number a count with its unit begins with, as the lists write counts:
// "45%" (Progress), "2/16" (Slots), "512/16000" (Memory). Digits with at
// most one decimal point, then "%" or "/"; anything else is no such count.
bool leadingCount(const QString& text, float* number) {
    int end = 0;
    bool digits = false;
    bool point = false;
    for (; end < text.size(); ++end) {
        const QChar c = text.at(end);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits = true;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits || end == text.size() ||
        (text.at(end) != QLatin1Char('%') && text.at(end) != QLatin1Char('/'))) {
        return false;
    }
    bool ok = false;
    *number = text.leftRef(end).toFloat(&ok);
    return ok;
}

}  // namespace

int compareForOrdering(const QString& cellText, const QString& value, bool valueAtEndOfDay) {
    const QDateTime cellDate = DateCache::getDateTime(cellText);
    if (cellDate.isValid()) {
        QDateTime valueDate = DateCache::getDateTime(value);
        if (valueDate.isValid()) {
            if (valueAtEndOfDay && isDateAlone(value)) {
                valueDate.setTime(QTime(23, 59, 59, 999));
            }
            return threeWay(cellDate, valueDate);
        }
    }
    bool cellIsNumber = false;
    float cellNumber = cellText.toFloat(&cellIsNumber);
    // A count with its unit goes by its number: as texts "100%" came before
    // "50" and "512/16000" after "1024" (progress:>=50 left out every
    // complete job).
    if (cellIsNumber || leadingCount(cellText, &cellNumber)) {
        bool valueIsNumber = false;
        const float valueNumber = value.toFloat(&valueIsNumber);
        if (valueIsNumber) {
            return threeWay(cellNumber, valueNumber);
        }
    }
    return threeWay(cellText.compare(value, Qt::CaseSensitive), 0);
}

}  // namespace filter
}  // namespace model
