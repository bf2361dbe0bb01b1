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
    const float cellNumber = cellText.toFloat(&cellIsNumber);
    if (cellIsNumber) {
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
