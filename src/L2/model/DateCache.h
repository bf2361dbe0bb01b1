#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QString>

class QTimer;

namespace model {
namespace filter {

// The date-times read from filter and cell texts, so that a filter pass
// parses each distinct text once. Texts that read as no date are kept too
// (as invalid date-times). The map is emptied 10 s after the last look-up,
// not while filtering goes on. GUI thread only.
class DateCache {
public:
    DateCache() {}

    static QDateTime getDateTime(const QString& text);
    // The single-shot timer that empties the cache; made on first use.
    static QTimer* buildTimer();

    static QMap<QString, QDateTime> cache;

private:
    static void expire();

    static QElapsedTimer sinceLastUse_;
};

}  // namespace filter
}  // namespace model
