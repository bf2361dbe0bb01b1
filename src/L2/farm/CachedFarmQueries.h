#pragma once

// The job and worker lists every part of the program asks for: farm queries
// converted into GUI records at once, with caches that answer a repeated
// identical query within a caller-given time-out without asking the farm.
//
// An API time-out of 1 ms or less means "do not contact the farm": every
// operation then returns at once and leaves its output list as it was.
//
// The cached operations keep process-wide stores under one lock, which is
// never held while the farm is asked: any thread may run them, and a query
// waiting for a slow farm holds up no other query and no sweep. An answer
// is freed once it is older than its time-out, whether it is asked for
// again or not (with an application: its thread sweeps the stores), so that
// the records of a list the program has since replaced are not kept.

#include <QString>
#include <QVector>
#include <functional>
#include <memory>

#include "farm/FarmRecordConversion.h"

class VnQuery;

namespace util {

/// `jobs` becomes the answer of a cache entry for this query, fetched again
/// once older than `timeoutMs` (an age equal to it is still served).
void runVnjobinfo(VnQuery& query, QVector<std::shared_ptr<type::VornJob>>& jobs, int timeoutMs);
/// The same, telling whether the farm answered: false, with the farm's
/// reason in `error`, when the query failed (`jobs` is then empty). A failed
/// answer is never cached: the next call asks the farm again.
bool runVnjobinfo(VnQuery& query, QVector<std::shared_ptr<type::VornJob>>& jobs, int timeoutMs,
                  QString* error);
/// `jobs` becomes a fresh answer; no cache.
void runFullVnjobinfo(VnQuery& query, QVector<std::shared_ptr<type::VornJob>>& jobs);
/// The same, telling whether the farm answered (the reason in `error`).
bool runFullVnjobinfo(VnQuery& query, QVector<std::shared_ptr<type::VornJob>>& jobs,
                      QString* error);
void runVnhostinfo(VnQuery& query, QVector<std::shared_ptr<type::VornWorker>>& workers,
                   int timeoutMs);
void runFullVnhostinfo(VnQuery& query, QVector<std::shared_ptr<type::VornWorker>>& workers);
/// The same, telling whether the farm answered (the reason in `error`).
bool runFullVnhostinfo(VnQuery& query, QVector<std::shared_ptr<type::VornWorker>>& workers,
                       QString* error);
/// `jobs` becomes the process-wide snapshot of all jobs (made by the first
/// call, with its query, and never refreshed); returns the farm time at
/// which that snapshot was fetched. 0 without contacting the farm.
qint64 getLastVnjobinfo(VnQuery& query, QVector<std::shared_ptr<type::VornJob>>& jobs,
                        int timeoutMs);
qint64 getLastVnhostinfo(VnQuery& query, QVector<std::shared_ptr<type::VornWorker>>& workers,
                         int timeoutMs);

/// The key under which a query's answer is cached. It holds every part of
/// the query (fields; each filter's name, sign, negation and values; limit;
/// order), each part length-prefixed, so two queries that differ in any of
/// them never share an answer. Empty only for a query with none of them.
QString queryCacheKey(const VnQuery& query);

/// Frees every answer older than its time-out and forgets its query; the
/// stores sweep themselves so after each fetch, so the answers of queries
/// nobody asks any more do not stay for the rest of the run. Any thread.
void freeExpiredQueryAnswers();
/// The cached answers held now (the full snapshots not counted).
int heldQueryAnswers();

/// Milliseconds on a monotonic clock by which the caches age their entries;
/// a null function restores the real clock (for tests).
void setQueryCacheClock(std::function<qint64()> clock);
/// Forgets every cached answer and both snapshots: the next query of each
/// asks the farm. For a farm that may be another since they were fetched
/// (the change feed met its proxy again after losing it). Any thread.
void forgetQueryAnswers();
/// The same, for tests.
void resetQueryCachesForTesting();

}  // namespace util
