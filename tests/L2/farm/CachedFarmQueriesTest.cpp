// The cached job and worker queries against farmsim over real sockets,
// with a clock of the test's own for the ages of the entries.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "ClientFarmFixture.h"
#include "api/VnApi.h"
#include "api/VnField.h"
#include "api/VnFilter.h"
#include "api/VnQuery.h"
#include "core/VnTime.h"
#include "farm/CachedFarmQueries.h"
#include "farm/FarmQueryFailures.h"
#include "farmsim/FarmSimRegistry.h"

namespace {

enum { kJobInfo = 100, kHostInfo = 101 };

using Jobs = QVector<std::shared_ptr<type::VornJob>>;
using Workers = QVector<std::shared_ptr<type::VornWorker>>;

VnQuery jobQuery(const char* user = nullptr) {
    VnQuery q;
    q.fields().push(new VnField(VnString("id")));
    q.fields().push(new VnField(VnString("name")));
    if (user != nullptr) {
        q.filters().push(new VnFilter(VnString("user"), VnString(user)));
    }
    return q;
}

// While held, the farm's answer to a job query waits (at most 10 s) before
// the farm's own handler gives it: a farm slow to answer.
struct AnswerGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    int arrived = 0;
};

AnswerGate& answerGate() {
    static AnswerGate gate;
    return gate;
}

void gatedJobAnswer(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer& peer) {
    AnswerGate& gate = answerGate();
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        ++gate.arrived;
        gate.changed.notify_all();
        gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return !gate.held; });
    }
    FarmSimRegistry::find(kJobInfo, FarmSimPeer::kSupervisor)(sim, request, reply, peer);
}

class CachedFarmQueries : public ClientFarmTest {
protected:
    void SetUp() override {
        ClientFarmTest::SetUp();
        util::resetQueryCachesForTesting();
        util::setQueryCacheClock([this] { return now_; });
    }
    void TearDown() override {
        util::setQueryCacheClock(nullptr);
        util::resetQueryCachesForTesting();
        ClientFarmTest::TearDown();
    }
    int jobFetches() const { return const_cast<CachedFarmQueries*>(this)->sim().served(kJobInfo); }
    int hostFetches() const {
        return const_cast<CachedFarmQueries*>(this)->sim().served(kHostInfo);
    }

    qint64 now_ = 1000;
};

TEST_F(CachedFarmQueries, AnImmediateTimeOutNeverContactsTheFarm) {
    const Jobs keptJobs{std::make_shared<type::VornJob>()};
    const Workers keptWorkers{std::make_shared<type::VornWorker>()};
    Jobs jobs = keptJobs;
    Workers workers = keptWorkers;
    VnQuery q = jobQuery();
    vnsettimeout(1);
    util::runVnjobinfo(q, jobs, 10000);
    util::runFullVnjobinfo(q, jobs);
    util::runVnhostinfo(q, workers, 10000);
    util::runFullVnhostinfo(q, workers);
    EXPECT_EQ(util::getLastVnjobinfo(q, jobs, 10000), 0);
    EXPECT_EQ(util::getLastVnhostinfo(q, workers, 10000), 0);
    EXPECT_EQ(jobs, keptJobs);
    EXPECT_EQ(workers, keptWorkers);
    EXPECT_EQ(sim().servedTotal(), 0);
    // Above 1 ms the queries run.
    vnsettimeout(2000);
    util::runFullVnjobinfo(q, jobs);
    EXPECT_EQ(jobs.size(), 12);
    EXPECT_EQ(jobFetches(), 1);
}

TEST_F(CachedFarmQueries, AnEntryIsServedUntilItIsOlderThanItsTimeOut) {
    VnQuery q = jobQuery();
    Jobs first;
    util::runVnjobinfo(q, first, 500);
    ASSERT_EQ(first.size(), 12);
    EXPECT_EQ(jobFetches(), 1);

    now_ += 500;  // an age equal to the time-out is still served
    Jobs again{std::make_shared<type::VornJob>()};
    util::runVnjobinfo(q, again, 500);
    EXPECT_EQ(jobFetches(), 1);
    EXPECT_EQ(again, first);  // the very same records, replaced not appended

    // A later call with another time-out does not change the entry's.
    now_ += 1;
    util::runVnjobinfo(q, again, 100000);
    EXPECT_EQ(jobFetches(), 2);
    EXPECT_NE(again.first(), first.first());
    now_ += 501;
    util::runVnjobinfo(q, again, 100000);
    EXPECT_EQ(jobFetches(), 3);
}

// A farm met again may be another farm: once the answers are forgotten,
// every query, the full snapshot too, asks the farm again however young its
// cached answer was.
TEST_F(CachedFarmQueries, ForgottenAnswersAreAskedForAgainAtOnce) {
    VnQuery q = jobQuery();
    Jobs jobs;
    Workers workers;
    util::runVnjobinfo(q, jobs, 10000);
    util::runVnhostinfo(q, workers, 10000);
    Jobs everything;
    VnQuery all;
    util::getLastVnjobinfo(all, everything, 10000);
    const int jobsBefore = jobFetches();
    const int hostsBefore = hostFetches();
    util::runVnjobinfo(q, jobs, 10000);
    util::runVnhostinfo(q, workers, 10000);
    util::getLastVnjobinfo(all, everything, 10000);
    EXPECT_EQ(jobFetches(), jobsBefore) << "young answers come from the caches";
    EXPECT_EQ(hostFetches(), hostsBefore);

    util::forgetQueryAnswers();
    EXPECT_EQ(util::heldQueryAnswers(), 0);
    util::runVnjobinfo(q, jobs, 10000);
    util::runVnhostinfo(q, workers, 10000);
    util::getLastVnjobinfo(all, everything, 10000);
    EXPECT_EQ(jobFetches(), jobsBefore + 2);
    EXPECT_EQ(hostFetches(), hostsBefore + 1);
    EXPECT_EQ(jobs.size(), 12);
}

TEST_F(CachedFarmQueries, QueriesThatDifferInAnyPartNeverShareAnAnswer) {
    struct Variant {
        const char* what;
        std::function<void(VnQuery&)> change;
    };
    const std::vector<Variant> variants{
        {"as given", [](VnQuery&) {}},
        {"sign", [](VnQuery& q) { q.filters().get(0)->sign(VnString(">")); }},
        {"negation", [](VnQuery& q) { q.filters().get(0)->neg(1); }},
        {"limit", [](VnQuery& q) { q.limit(3); }},
        {"order", [](VnQuery& q) { q.order_by(VnString("id DESC")); }},
        {"value", [](VnQuery& q) { q.filters().get(0)->fields().get(0)->value(VnString("bob")); }},
        {"field split",
         [](VnQuery& q) {
             q.fields().get(0)->value(VnString("idn"));
             q.fields().get(1)->value(VnString("ame"));
         }},
    };
    QSet<QString> keys;
    for (const Variant& v : variants) {
        VnQuery q = jobQuery("anna");
        v.change(q);
        keys.insert(util::queryCacheKey(q));
        Jobs jobs;
        util::runVnjobinfo(q, jobs, 10000);
    }
    EXPECT_EQ(keys.size(), int(variants.size()));
    EXPECT_EQ(jobFetches(), int(variants.size()));
    // The limit reached the farm with its own entry.
    VnQuery limited = jobQuery("anna");
    limited.limit(3);
    Jobs jobs;
    util::runVnjobinfo(limited, jobs, 10000);
    EXPECT_EQ(jobFetches(), int(variants.size()));
    EXPECT_TRUE(util::queryCacheKey(VnQuery()).isEmpty());
}

TEST_F(CachedFarmQueries, TheEmptyJobQueryIsTheFullSnapshotHoweverOld) {
    VnTime before;
    before.setToNow();
    Jobs all;
    VnQuery empty;
    const qint64 fetched = util::getLastVnjobinfo(empty, all, 10);
    VnTime after;
    after.setToNow();
    EXPECT_GE(fetched, before.value());
    EXPECT_LE(fetched, after.value());
    EXPECT_EQ(all.size(), 12);
    EXPECT_EQ(jobFetches(), 1);
    now_ += 1000000;
    Jobs again;
    util::runVnjobinfo(empty, again, 10);
    EXPECT_EQ(again, all);
    EXPECT_EQ(util::getLastVnjobinfo(empty, again, 10), fetched);
    EXPECT_EQ(jobFetches(), 1);
}

TEST_F(CachedFarmQueries, WorkerQueriesCacheTooAndTheFullEntryExpires) {
    VnQuery empty;
    Workers workers;
    util::runVnhostinfo(empty, workers, 100);
    ASSERT_EQ(workers.size(), 4);
    util::runVnhostinfo(empty, workers, 100);
    EXPECT_EQ(hostFetches(), 1);
    now_ += 101;
    util::runVnhostinfo(empty, workers, 100);
    EXPECT_EQ(hostFetches(), 2);
    // The full worker snapshot is a store of its own.
    Workers snapshot;
    EXPECT_GT(util::getLastVnhostinfo(empty, snapshot, 100), 0);
    EXPECT_EQ(hostFetches(), 3);
    VnQuery named = jobQuery();
    util::runVnhostinfo(named, workers, 100);
    util::runVnhostinfo(named, workers, 100);
    EXPECT_EQ(hostFetches(), 4);
    util::runFullVnhostinfo(named, workers);
    EXPECT_EQ(hostFetches(), 5);
    EXPECT_EQ(workers.size(), 4);
}

TEST_F(CachedFarmQueries, AFailedFetchIsEmptyAndNotKeptAsTheFarmsAnswer) {
    sim().forceReply(FarmSim::kFail, 1);
    VnQuery q = jobQuery();
    Jobs jobs{std::make_shared<type::VornJob>()};
    util::runVnjobinfo(q, jobs, 100);
    EXPECT_TRUE(jobs.isEmpty());
    // The next call asks the farm again instead of serving the failure as
    // the farm's empty list until the entry expires.
    util::runVnjobinfo(q, jobs, 100);
    EXPECT_EQ(jobs.size(), 12);
}

// Queries that find no farm, on any thread, are told once on the
// application's thread (the window watches the supervisor from then on);
// one the farm answers tells nothing.
TEST_F(CachedFarmQueries, FailedQueriesOfAnyThreadAreToldOnceOnTheApplicationsThread) {
    QSignalSpy told(farm::FarmQueryFailures::me(), &farm::FarmQueryFailures::failed);
    sim().forceReply(FarmSim::kFail);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([i] {
            VnQuery q = jobQuery();
            Jobs jobs;
            if (i % 2 == 0) {
                util::runFullVnjobinfo(q, jobs);
            } else {
                QVector<std::shared_ptr<type::VornWorker>> workers;
                util::runFullVnhostinfo(q, workers);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    sim().normalReplies();
    EXPECT_EQ(told.count(), 0) << "told on the application's thread, by its events";
    QElapsedTimer waited;
    waited.start();
    while (told.count() == 0 && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(told.count(), 1);

    VnQuery q = jobQuery();
    Jobs jobs;
    util::runFullVnjobinfo(q, jobs);
    ASSERT_EQ(jobs.size(), 12);
    QCoreApplication::processEvents();
    EXPECT_EQ(told.count(), 1);
}

TEST_F(CachedFarmQueries, AnAnswerNobodyAsksForAgainIsFreedOnceExpired) {
    // A list loaded once and then kept up to date by the change feed: its
    // answer must not hold the records the program has since replaced.
    std::vector<std::weak_ptr<type::VornJob>> records;
    for (int limit : {0, 3, 5}) {
        VnQuery q = jobQuery();
        q.limit(limit);
        Jobs jobs;
        util::runVnjobinfo(q, jobs, 50);
        ASSERT_FALSE(jobs.isEmpty());
        records.insert(records.end(), jobs.cbegin(), jobs.cend());
    }
    Workers workers;
    VnQuery empty;
    util::runVnhostinfo(empty, workers, 50);
    workers.clear();
    EXPECT_EQ(util::heldQueryAnswers(), 4);

    // Not older than the time-out yet: a sweep keeps them.
    now_ += 50;
    util::freeExpiredQueryAnswers();
    EXPECT_EQ(util::heldQueryAnswers(), 4);
    EXPECT_FALSE(records.front().expired());

    // The application's thread sweeps by itself, unasked.
    now_ += 1;
    QElapsedTimer waited;
    waited.start();
    while (util::heldQueryAnswers() > 0 && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(util::heldQueryAnswers(), 0);
    for (const auto& record : records) {
        EXPECT_TRUE(record.expired());
    }

    // Asked again, the farm answers again.
    VnQuery q = jobQuery();
    Jobs jobs;
    util::runVnjobinfo(q, jobs, 50);
    EXPECT_FALSE(jobs.isEmpty());
    EXPECT_EQ(jobFetches(), 4);
}

TEST_F(CachedFarmQueries, AQueryWaitingForTheFarmHoldsUpOnlyTheSameQuery) {
    // An answer held, then the farm slow to answer another query asked on
    // another thread (a job re-read on the pool).
    VnQuery kept = jobQuery();
    Jobs keptJobs;
    util::runVnjobinfo(kept, keptJobs, 60000);
    ASSERT_EQ(keptJobs.size(), 12);
    AnswerGate& gate = answerGate();
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.held = true;
        gate.arrived = 0;
    }
    sim().handle(kJobInfo, gatedJobAnswer, FarmSimPeer::kSupervisor);
    auto release = [&gate] {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.held = false;
        gate.changed.notify_all();
    };
    std::atomic<bool> slowDone{false};
    Jobs slowJobs;
    std::thread slow([&] {
        VnQuery q = jobQuery("nobody");
        util::runVnjobinfo(q, slowJobs, 60000);
        slowDone = true;
    });
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate.arrived > 0; });
    }
    const int fetches = jobFetches();

    // Meanwhile the application's thread sweeps, counts and is served the
    // held answer without waiting for the farm.
    now_ += 10;
    util::freeExpiredQueryAnswers();
    EXPECT_EQ(util::heldQueryAnswers(), 1);
    Jobs again;
    util::runVnjobinfo(kept, again, 60000);
    EXPECT_FALSE(slowDone) << "waited for the farm's answer to another query";
    EXPECT_EQ(again, keptJobs);
    EXPECT_EQ(jobFetches(), fetches);

    // Another thread asking the same query waits for that answer instead
    // of asking the farm again.
    Jobs sameJobs{std::make_shared<type::VornJob>()};
    std::thread same([&] {
        VnQuery q = jobQuery("nobody");
        util::runVnjobinfo(q, sameJobs, 60000);
    });

    release();
    slow.join();
    same.join();
    EXPECT_TRUE(slowDone);
    EXPECT_EQ(sameJobs, slowJobs);
    EXPECT_EQ(jobFetches(), fetches);
    EXPECT_EQ(util::heldQueryAnswers(), 2);
}

}  // namespace
