#include "model/DateCache.h"

#include <QTimer>

#include "util/TimeUtil.h"

namespace model {
namespace filter {

namespace {

constexpr int kLifeMs = 10000;

QTimer*& clearingTimer() {
    static QTimer* timer = nullptr;
    return timer;
}

}  // namespace

QMap<QString, QDateTime> DateCache::cache;
QElapsedTimer DateCache::sinceLastUse_;

QTimer* DateCache::buildTimer() {
    auto* timer = new QTimer();
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, &DateCache::expire);
    return timer;
}

void DateCache::expire() {
    // Restarting a timer on every look-up would cost more than the look-up;
    // the timer instead checks when it fires whether the cache was used in
    // the meantime and waits for the rest of the time.
    const qint64 idle = sinceLastUse_.isValid() ? sinceLastUse_.elapsed() : kLifeMs;
    if (idle < kLifeMs) {
        clearingTimer()->start(static_cast<int>(kLifeMs - idle));
        return;
    }
    cache.clear();
}

QDateTime DateCache::getDateTime(const QString& text) {
    QTimer*& timer = clearingTimer();
    if (!timer) {
        timer = buildTimer();
    }
    auto found = cache.constFind(text);
    if (found == cache.cend()) {
        found = cache.insert(text, ::util::stringToDate(text));
    }
    sinceLastUse_.start();
    if (!timer->isActive()) {
        timer->start(kLifeMs);
    }
    return found.value();
}

}  // namespace filter
}  // namespace model
