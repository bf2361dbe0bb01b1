/*
 * Converts strings, string lists and times between the farm library's types and Qt's. The list
 * functions apply the string functions element by element, and both directions for times go
 * through Unix seconds.
 */
#include "farm/VnQt.h"

#include <time.h>

#include <limits>
#include <mutex>

#include "core/VnString.h"
#include "core/VnStringList.h"
#include "core/VnTime.h"

namespace farm {

QString toQString(const VnString& text) {
    const int length = text.length();
    return length > 0 ? QString::fromUtf8(text.value(), length) : QString();
}

VnString toVnString(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The C-text constructor stops at the first zero byte.
    return VnString(bytes.constData());
}

QStringList toQStringList(const VnStringList& list) {
    QStringList out;
    out.reserve(list.length());
    for (int i = 0; i < list.length(); ++i) {
        const VnString* element = list.get(i);
        // A null element becomes a null QString, so later elements keep their index.
        out.append(element != nullptr ? toQString(*element) : QString());
    }
    return out;
}

VnStringList toVnStringList(const QStringList& list) {
    VnStringList out;
    for (const QString& text : list) {
        out.push(new VnString(toVnString(text)));
    }
    return out;
}

QDateTime toQDateTime(const VnTime& time) {
    return localDateTimeFromUnix(time.unixvalue());
}

VnTime toVnTime(const QDateTime& dateTime) {
    VnTime out;
    if (!dateTime.isValid()) {
        return out;
    }
    // For example, -1500 ms gives -((1500 + 999) / 1000) = -2, where plain division would give -1;
    // 1500 ms gives 1.
    const qint64 ms = dateTime.toMSecsSinceEpoch();
    // Whole seconds towards the past, also before 1970.
    const qint64 unix = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const qint64 lowest = std::numeric_limits<int>::min() + VnTime::kEpoch;
    const qint64 highest = std::numeric_limits<int>::max() + VnTime::kEpoch;
    // Times beyond either limit are held at that limit.
    out.unixvalue(unix < lowest ? lowest : unix > highest ? highest : unix);
    return out;
}

QDateTime localDateTimeFromUnix(qint64 unixSeconds) {
    // The zone is read once; localtime_r then answers from memory, where
    // Qt's local-time form asks the system afresh for every value.
    static std::once_flag zoneRead;
    std::call_once(zoneRead, [] { ::tzset(); });
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm local;
    if (::localtime_r(&t, &local) == nullptr) {
        return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC);
    }
    // The offset is the one in force at that moment, daylight saving included. The result carries
    // this fixed offset rather than a zone, so date arithmetic on it does not follow later clock
    // changes.
    return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::OffsetFromUTC,
                                         static_cast<int>(local.tm_gmtoff));
}

}  // namespace farm
