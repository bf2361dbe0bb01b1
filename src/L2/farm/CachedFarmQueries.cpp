#include "farm/CachedFarmQueries.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTimer>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "api/VnApi.h"
#include "api/VnField.h"
#include "api/VnFilter.h"
#include "api/VnQuery.h"
#include "config/Constants.h"
#include "core/VnError.h"
#include "core/VnTime.h"
#include "farm/VnQt.h"

namespace util {

namespace {

// ---- the clock the entries age by ----

struct Clock {
    std::mutex mutex;
    std::function<qint64()> now;
};

Clock& clock() {
    static Clock* c = new Clock();  // lives until exit
    return *c;
}

qint64 nowMs() {
    static QElapsedTimer* real = [] {
        auto* t = new QElapsedTimer();
        t->start();
        return t;
    }();
    Clock& c = clock();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.now ? c.now() : real->elapsed();
}

// ---- entries ----

bool farmIsOff() {
    return vngettimeout() <= config::constants::supervisorTimeoutImmediate;
}

/// A query the farm did not answer. The cache entries' producers throw it,
/// so that no entry keeps a failed answer as if it were the farm's.
class QueryFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// This thread's last client error, for the user.
QString farmFailure() {
    const VnError& transport = vnlastfailure().error;
    const VnError& error = transport.integervalue() != VnError::kNone ? transport : vnerror();
    if (error.integervalue() == VnError::kNone || error.reason().length() == 0) {
        return QStringLiteral("the supervisor did not answer");
    }
    return farm::toQString(error.reason());
}

template <typename Record>
std::shared_ptr<QVector<std::shared_ptr<Record>>> fetch(VnQuery query);

template <>
std::shared_ptr<VornJobList> fetch<type::VornJob>(VnQuery query) {
    bool answered = true;
    auto list = util::doVnjobinfo(std::move(query), &answered);
    if (!answered) {
        throw QueryFailed(farmFailure().toStdString());
    }
    return list;
}

template <>
std::shared_ptr<VornWorkerList> fetch<type::VornWorker>(VnQuery query) {
    bool answered = true;
    auto list = util::doVnhostinfo(std::move(query), &answered);
    if (!answered) {
        throw QueryFailed(farmFailure().toStdString());
    }
    return list;
}

/// freeExpiredQueryAnswers() on the application's thread in `afterMs`
/// (none without an application). Any thread.
void sweepLater(int afterMs);

template <typename Record>
using ListOf = std::shared_ptr<QVector<std::shared_ptr<Record>>>;

// A fresh answer of the farm to the query and the farm time it was asked
// at. Throws QueryFailed when the farm did not answer. Takes no lock: it is
// called with the stores' lock let go, so that a sweep or another query
// never waits for the farm's answer to this one.
template <typename Record>
ListOf<Record> fetchFresh(const VnQuery& query, qint64& fetchTime) {
    VnTime now;
    now.setToNow();
    fetchTime = now.value();
    return fetch<Record>(VnQuery(query));
}

// One cached answer of a query and when it was stored. Guarded by the
// stores' lock.
template <typename Record>
class QueryCache {
public:
    using List = ListOf<Record>;

    explicit QueryCache(int timeoutMs) : timeout_(timeoutMs) {}

    bool isHeld() const { return list_ != nullptr; }
    // Milliseconds until the held list is older than the time-out.
    qint64 remainingMs() const { return storedAt_ + timeout_ + 1 - nowMs(); }

    // Frees the list once it is older than the entry's time-out.
    void freeIfExpired() {
        if (list_ && nowMs() - storedAt_ > timeout_) {
            list_.reset();
        }
    }
    // The held list (null while freed).
    const List& list() const { return list_; }
    void store(List list, qint64 fetchTime) {
        list_ = std::move(list);
        lastFetchTime_ = fetchTime;
        storedAt_ = nowMs();
    }
    qint64 lastFetchTime() const { return lastFetchTime_; }
    // Whether a thread is asking the farm for this entry's answer.
    bool fetching() const { return fetching_; }
    void setFetching(bool fetching) { fetching_ = fetching; }

private:
    List list_;
    int timeout_;
    bool fetching_ = false;
    qint64 lastFetchTime_ = 0;
    qint64 storedAt_ = 0;
};

template <typename Record>
struct Stores {
    QMap<QString, std::shared_ptr<QueryCache<Record>>> byKey;
    std::shared_ptr<QueryCache<Record>> snapshot;
    // Workers only: the entry that answers worker queries with the empty key.
    std::shared_ptr<QueryCache<Record>> full;
};

// The stores and the one lock of all of them. It is held only while the
// maps are read or changed, never while the farm is asked: a re-read on a
// pool thread waiting for a slow farm holds up neither the sweep on the
// application's thread nor another thread's query. The locks of this file
// are the standard library's, which the thread checker sees: Qt's mutex
// waits and wakes inside Qt, which is not built with it, so two threads
// that took the stores one after the other looked to it like a race.
std::mutex& storesMutex() {
    static auto* m = new std::mutex();
    return *m;
}

template <typename Record>
Stores<Record>& stores() {
    static auto* s = new Stores<Record>();  // live until exit
    return *s;
}

template <typename Record>
qint64 fullSnapshot(const VnQuery& query, QVector<std::shared_ptr<Record>>& out, int timeoutMs) {
    Stores<Record>& s = stores<Record>();
    {
        std::lock_guard<std::mutex> lock(storesMutex());
        if (s.snapshot) {
            out = *s.snapshot->list();
            return s.snapshot->lastFetchTime();
        }
    }
    qint64 fetchTime = 0;
    auto list = fetchFresh<Record>(query, fetchTime);
    std::lock_guard<std::mutex> lock(storesMutex());
    // Two first calls at once: the snapshot stored first is the one kept.
    if (!s.snapshot) {
        s.snapshot = std::make_shared<QueryCache<Record>>(timeoutMs);
        s.snapshot->store(std::move(list), fetchTime);
    }
    out = *s.snapshot->list();
    return s.snapshot->lastFetchTime();
}

// Woken when an entry's fetch ends (with the stores' lock).
std::condition_variable& fetchEnded() {
    static auto* c = new std::condition_variable();  // lives until exit
    return *c;
}

// The entry's answer while it is younger than its time-out, else a fresh
// one, stored. A thread asking the query another one is asking the farm
// already waits for that answer (a click's re-read and the follower's of
// the same job ask the farm once), never for the farm's answer to another
// query.
template <typename Record>
ListOf<Record> cached(const VnQuery& query, int timeoutMs, bool fullEntry) {
    Stores<Record>& s = stores<Record>();
    const QString key = queryCacheKey(query);
    if (key.isEmpty() && !fullEntry) {
        auto list = std::make_shared<QVector<std::shared_ptr<Record>>>();
        fullSnapshot<Record>(query, *list, timeoutMs);
        return list;
    }
    std::shared_ptr<QueryCache<Record>> entry;
    {
        std::unique_lock<std::mutex> lock(storesMutex());
        if (!key.isEmpty()) {
            for (auto& other : s.byKey) {
                other->freeIfExpired();
            }
        }
        auto& slot = key.isEmpty() ? s.full : s.byKey[key];
        if (!slot) {
            slot = std::make_shared<QueryCache<Record>>(timeoutMs);
        }
        entry = slot;
        // Bounded by the farm call's own time-out.
        fetchEnded().wait(lock, [&entry] { return !entry->fetching(); });
        entry->freeIfExpired();
        if (entry->isHeld()) {
            return entry->list();
        }
        entry->setFetching(true);
    }
    // The farm is asked with the lock let go. A failed fetch stores
    // nothing: the next call asks the farm again.
    ListOf<Record> list;
    try {
        qint64 fetchTime = 0;
        list = fetchFresh<Record>(query, fetchTime);
        std::lock_guard<std::mutex> lock(storesMutex());
        entry->store(list, fetchTime);
        entry->setFetching(false);
        fetchEnded().notify_all();
    } catch (...) {
        std::lock_guard<std::mutex> lock(storesMutex());
        entry->setFetching(false);
        fetchEnded().notify_all();
        throw;
    }
    // The answer goes once it is older than its time-out, asked for again
    // or not.
    sweepLater(timeoutMs + 1);
    return list;
}

// Frees the expired answers of one kind and forgets their queries; lowers
// `nextMs` to the time until the first answer still held expires.
template <typename Record>
void freeExpired(qint64& nextMs) {
    Stores<Record>& s = stores<Record>();
    auto later = [&nextMs](const QueryCache<Record>& entry) {
        if (entry.isHeld()) {
            const qint64 in = qMax<qint64>(1, entry.remainingMs());
            nextMs = nextMs < 0 ? in : qMin(nextMs, in);
        }
    };
    for (auto it = s.byKey.begin(); it != s.byKey.end();) {
        it.value()->freeIfExpired();
        // An entry being fetched stays: its answer is stored into it.
        if (it.value()->isHeld() || it.value()->fetching()) {
            later(*it.value());
            ++it;
        } else {
            it = s.byKey.erase(it);
        }
    }
    if (s.full) {
        s.full->freeIfExpired();
        later(*s.full);
    }
}

void sweepLater(int afterMs) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    // The fetch runs on a pool thread, which has no event loop: the timer
    // is started on the application's.
    QMetaObject::invokeMethod(
        app,
        [app, afterMs] {
            QTimer::singleShot(afterMs, Qt::PreciseTimer, app, [] { freeExpiredQueryAnswers(); });
        },
        Qt::QueuedConnection);
}

void appendPart(QString& key, const QString& tag, const char* text, int length) {
    key += tag;
    key += QString::number(length);
    key += QLatin1Char(':');
    key += QString::fromUtf8(text, length);
}

}  // namespace

QString queryCacheKey(const VnQuery& query) {
    QString key;
    const QString field = QStringLiteral("f");
    const QString value = QStringLiteral("v");
    for (int i = 0; i < query.fields().length(); ++i) {
        const VnField* f = query.fields().get(i);
        if (f != nullptr) {
            appendPart(key, field, f->value().value(), f->value().length());
        }
    }
    for (int i = 0; i < query.filters().length(); ++i) {
        const VnFilter* f = query.filters().get(i);
        if (f == nullptr) {
            continue;
        }
        const VnString sign = f->sign();
        appendPart(key, QStringLiteral("n"), f->name().value(), f->name().length());
        appendPart(key, QStringLiteral("s"), sign.value(), sign.length());
        key += f->neg() ? QStringLiteral("!1") : QStringLiteral("!0");
        key += QStringLiteral("c") + QString::number(f->fields().length()) + QLatin1Char(':');
        for (int j = 0; j < f->fields().length(); ++j) {
            const VnField* v = f->fields().get(j);
            if (v == nullptr) {
                continue;
            }
            // A value keeps its own sign ("<100"): part of what it asks.
            const VnString vsign = v->sign();
            appendPart(key, QStringLiteral("t"), vsign.value(), vsign.length());
            appendPart(key, value, v->value().value(), v->value().length());
        }
    }
    const VnString order = query.order_by();
    if (query.limit() != 0 || order.length() > 0) {
        key += QStringLiteral("l") + QString::number(query.limit()) + QLatin1Char(';');
        appendPart(key, QStringLiteral("o"), order.value(), order.length());
    }
    return key;
}

void freeExpiredQueryAnswers() {
    qint64 nextMs = -1;
    {
        std::lock_guard<std::mutex> lock(storesMutex());
        freeExpired<type::VornJob>(nextMs);
        freeExpired<type::VornWorker>(nextMs);
    }
    if (nextMs > 0) {
        sweepLater(static_cast<int>(qMin<qint64>(nextMs, std::numeric_limits<int>::max())));
    }
}

int heldQueryAnswers() {
    std::lock_guard<std::mutex> lock(storesMutex());
    int held = 0;
    for (const auto& entry : stores<type::VornJob>().byKey) {
        held += entry->isHeld() ? 1 : 0;
    }
    for (const auto& entry : stores<type::VornWorker>().byKey) {
        held += entry->isHeld() ? 1 : 0;
    }
    const auto& full = stores<type::VornWorker>().full;
    return held + (full && full->isHeld() ? 1 : 0);
}

void setQueryCacheClock(std::function<qint64()> now) {
    Clock& c = clock();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.now = std::move(now);
}

void forgetQueryAnswers() {
    std::lock_guard<std::mutex> lock(storesMutex());
    stores<type::VornJob>() = Stores<type::VornJob>();
    stores<type::VornWorker>() = Stores<type::VornWorker>();
}

void resetQueryCachesForTesting() {
    forgetQueryAnswers();
}

void runVnjobinfo(VnQuery& query, QVector<std::shared_ptr<type::VornJob>>& jobs, int timeoutMs) {
    runVnjobinfo(query, jobs, timeoutMs, nullptr);
}

bool runVnjobinfo(VnQuery& query, QVector<std::shared_ptr<type::VornJob>>& jobs, int timeoutMs,
                  QString* error) {
    if (farmIsOff()) {
        return true;
    }
    try {
        jobs = *cached<type::VornJob>(query, timeoutMs, false);
    } catch (const QueryFailed& failed) {
        jobs.clear();
        if (error != nullptr) {
            *error = QString::fromStdString(failed.what());
        }
        return false;
    }
    return true;
}

void runFullVnjobinfo(VnQuery& query, QVector<std::shared_ptr<type::VornJob>>& jobs) {
    runFullVnjobinfo(query, jobs, nullptr);
}

bool runFullVnjobinfo(VnQuery& query, QVector<std::shared_ptr<type::VornJob>>& jobs,
                      QString* error) {
    if (farmIsOff()) {
        return true;
    }
    bool answered = true;
    jobs = *util::doVnjobinfo(VnQuery(query), &answered);
    if (!answered && error != nullptr) {
        *error = farmFailure();
    }
    return answered;
}

void runVnhostinfo(VnQuery& query, QVector<std::shared_ptr<type::VornWorker>>& workers,
                   int timeoutMs) {
    if (farmIsOff()) {
        return;
    }
    try {
        workers = *cached<type::VornWorker>(query, timeoutMs, true);
    } catch (const QueryFailed&) {
        workers.clear();
    }
}

void runFullVnhostinfo(VnQuery& query, QVector<std::shared_ptr<type::VornWorker>>& workers) {
    runFullVnhostinfo(query, workers, nullptr);
}

bool runFullVnhostinfo(VnQuery& query, QVector<std::shared_ptr<type::VornWorker>>& workers,
                       QString* error) {
    if (farmIsOff()) {
        return true;
    }
    bool answered = true;
    workers = *util::doVnhostinfo(VnQuery(query), &answered);
    if (!answered && error != nullptr) {
        *error = farmFailure();
    }
    return answered;
}

qint64 getLastVnjobinfo(VnQuery& query, QVector<std::shared_ptr<type::VornJob>>& jobs,
                        int timeoutMs) {
    if (farmIsOff()) {
        return 0;
    }
    try {
        return fullSnapshot<type::VornJob>(query, jobs, timeoutMs);
    } catch (const QueryFailed&) {
        jobs.clear();
        return 0;
    }
}

qint64 getLastVnhostinfo(VnQuery& query, QVector<std::shared_ptr<type::VornWorker>>& workers,
                         int timeoutMs) {
    if (farmIsOff()) {
        return 0;
    }
    try {
        return fullSnapshot<type::VornWorker>(query, workers, timeoutMs);
    } catch (const QueryFailed&) {
        workers.clear();
        return 0;
    }
}

}  // namespace util
