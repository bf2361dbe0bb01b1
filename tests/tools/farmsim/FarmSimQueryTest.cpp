// The farm's record queries answered straight from its records: the reply's
// bytes are those of a list of cut copies, fields are asked by their XML
// names or the supervisor's column names, and the borrowed records are never
// packed after the farm let them go.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/VnQuery.h"
#include "core/VnFieldTable.h"
#include "core/VnMessage.h"
#include "core/VnTags.h"
#include "farmsim/FarmSim.h"
#include "model/VnDutyList.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"

namespace {

class FarmSimQueryTest : public ::testing::Test {
protected:
    FarmSimQueryTest() : sim_(options()) { peer_.side = FarmSimPeer::kSupervisor; }

    static FarmSimOptions options() {
        FarmSimOptions o;
        o.state.jobs = 30;
        o.state.workItems = 3;
        o.state.instances = 2;
        return o;
    }

    static VnQuery query(const std::vector<const char*>& fields) {
        VnQuery q;
        for (const char* f : fields) {
            q.fields().push(new VnField(VnString(f)));
        }
        return q;
    }

    // The reply's packed bytes for the query.
    std::string ask(const VnQuery& q, int tag = kVnJobInfo) {
        VnMessage request(tag);
        request.content(new VnQuery(q));
        VnMessage reply;
        EXPECT_TRUE(sim_.dispatch(request, reply, peer_));
        FarmSim::packReply(reply);
        return std::string(reply.packContents(), static_cast<size_t>(reply.packSize()));
    }

    static void decode(const std::string& bytes, VnMessage& into) {
        ASSERT_EQ(into.unpack(bytes.data(), static_cast<int>(bytes.size())), 0);
        ASSERT_EQ(into.contenttype(), VnJobList::kType);
    }

    FarmSim sim_;
    FarmSimPeer peer_;
};

TEST_F(FarmSimQueryTest, RepliesAreTheBytesOfAListOfCutCopies) {
    struct Case {
        const char* what;
        std::vector<const char*> asked;  // query names
        std::vector<const char*> xml;    // the table fields they name
    };
    const Case cases[] = {
        {"whole records", {}, {}},
        {"list columns",
         {"name", "status", "username", "timesubmit", "cpus"},
         {"name", "status", "user", "time_submit", "cpus"}},
        {"nested records", {"work", "subjobs", "env"}, {"agenda", "subjobs", "env"}},
        {"unknown names only", {"no_such_field"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = ask(query(c.asked));
        VnMessage expected;
        decode(bytes, expected);
        // The same message with copies of the farm's records cut by hand.
        auto* copies = new VnJobList();
        const auto* got = static_cast<const VnJobList*>(expected.content());
        ASSERT_EQ(got->length(), sim_.state().jobs().length());
        for (int i = 0; i < got->length(); ++i) {
            const VnJob* source = sim_.state().findJob(got->get(i)->id());
            ASSERT_NE(source, nullptr);
            auto* copy = new VnJob();
            if (c.asked.empty()) {
                copy->copy(*source);
            } else {
                VnJob::fields().byName("id")->copy(*copy, *source);
                for (const char* x : c.xml) {
                    VnJob::fields().byName(x)->copy(*copy, *source);
                }
            }
            copies->push(copy);
        }
        expected.clear();  // the decoded list is the message's own
        expected.content(copies);
        expected.pack();
        EXPECT_EQ(bytes,
                  std::string(expected.packContents(), static_cast<size_t>(expected.packSize())));
    }
}

TEST_F(FarmSimQueryTest, ColumnNamesAndXmlNamesAskTheSameField) {
    struct Names {
        const char* column;
        const char* xml;
        bool filled;  // the made-up farm gives every job a value other than the default
    };
    const Names names[] = {
        {"username", "user", true},
        {"timesubmit", "time_submit", true},
        {"work", "agenda", true},
        {"omithosts", "omit_hosts", false},
        {"cpustally", "cpus_tally", false},
        {"lastupdate", "last_update", false},
        {"timecomplete", "time_complete", false},
    };
    for (const Names& n : names) {
        SCOPED_TRACE(n.column);
        EXPECT_EQ(ask(query({n.column})), ask(query({n.xml})));
        if (n.filled) {
            EXPECT_NE(ask(query({n.column})), ask(query({"id"})));
        }
    }
}

TEST_F(FarmSimQueryTest, AJobsPasswordIsNeverAnsweredByName) {
    sim_.state().jobs().get(0)->password(VnString("hunter2"));
    VnMessage reply;
    decode(ask(query({"password", "name"})), reply);
    const auto* jobs = static_cast<const VnJobList*>(reply.content());
    ASSERT_GT(jobs->length(), 0);
    for (int i = 0; i < jobs->length(); ++i) {
        EXPECT_EQ(jobs->get(i)->password().length(), 0);
        EXPECT_GT(jobs->get(i)->name().length(), 0);
    }
}

TEST_F(FarmSimQueryTest, FiltersAndOrderingReadTheTablesFields) {
    const VnJob* first = sim_.state().jobs().get(0);
    VnQuery q = query({"username", "priority"});
    VnFilter* f = new VnFilter();
    f->name(VnString("username"));
    f->fields().push(new VnField(first->user()));
    q.filters().push(f);
    q.order_by(VnString("priority DESC, id"));
    VnMessage reply;
    decode(ask(q), reply);
    const auto* jobs = static_cast<const VnJobList*>(reply.content());
    int expected = 0;
    for (int i = 0; i < sim_.state().jobs().length(); ++i) {
        expected += sim_.state().jobs().get(i)->user() == first->user() ? 1 : 0;
    }
    ASSERT_EQ(jobs->length(), expected);
    for (int i = 0; i < jobs->length(); ++i) {
        EXPECT_TRUE(jobs->get(i)->user() == first->user());
        if (i > 0) {
            const VnJob& a = *jobs->get(i - 1);
            const VnJob& b = *jobs->get(i);
            EXPECT_TRUE(a.priority() > b.priority() ||
                        (a.priority() == b.priority() && a.id() < b.id()));
        }
    }
}

// A limit keeps the first selected records: in the farm's order without an
// ordering (the first page of a list), after the ordering with one.
TEST_F(FarmSimQueryTest, ALimitKeepsTheFirstSelectedRecords) {
    const VnJobList& farm = sim_.state().jobs();
    const VnString user = farm.get(1)->user();
    // The ids the farm holds in its order that the filter (if any) selects.
    auto selectedIds = [&](bool byUser) {
        std::vector<int> ids;
        for (int i = 0; i < farm.length(); ++i) {
            if (!byUser || farm.get(i)->user() == user) {
                ids.push_back(farm.get(i)->id());
            }
        }
        return ids;
    };
    struct Case {
        const char* what;
        int limit;
        bool byUser;
        bool descending;
    };
    const Case cases[] = {
        {"a page of the farm", 7, false, false},
        {"a page of a filter's records", 2, true, false},
        {"more than the farm holds", 1000, false, false},
        {"after the ordering", 5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VnQuery q = query({"name"});
        q.limit(c.limit);
        if (c.byUser) {
            VnFilter* f = new VnFilter();
            f->name(VnString("username"));
            f->fields().push(new VnField(user));
            q.filters().push(f);
        }
        if (c.descending) {
            q.order_by(VnString("id DESC"));
        }
        std::vector<int> want = selectedIds(c.byUser);
        if (c.descending) {
            std::sort(want.begin(), want.end(), std::greater<int>());
        }
        want.resize(std::min(want.size(), static_cast<size_t>(c.limit)));
        VnMessage reply;
        decode(ask(q), reply);
        const auto* jobs = static_cast<const VnJobList*>(reply.content());
        std::vector<int> got;
        for (int i = 0; i < jobs->length(); ++i) {
            got.push_back(jobs->get(i)->id());
        }
        EXPECT_EQ(got, want);
    }
}

// A filter of many values selects the records equal to one of them, as
// numbers where both are numbers ("0007" is job 7), as texts otherwise, and
// costs about what a filter of one value costs: a poll names thousands of
// changed jobs by id, and comparing every record with each of them held
// every answer of a farm of 100,000 jobs for a minute (here 1,350 times a
// one-value filter's time; the selected records' reply alone makes it a
// few times). Both queries are timed in turn; the medians are compared.
TEST(FarmSimQueryManyValues, AFilterOfThousandsOfValuesSelectsTheirRecordsAtOnce) {
    FarmSimOptions o;
    o.state.jobs = 20000;
    o.state.workItems = 1;
    o.state.instances = 1;
    FarmSim sim(o);
    FarmSimPeer peer;
    peer.side = FarmSimPeer::kSupervisor;
    const VnJobList& farm = sim.state().jobs();
    auto ask = [&](const std::vector<std::string>& ids, const char* sign) {
        VnQuery q;
        q.fields().push(new VnField(VnString("id")));
        VnFilter* f = new VnFilter();
        f->name(VnString("id"));
        f->sign(VnString(sign));
        for (const std::string& id : ids) {
            f->fields().push(new VnField(VnString(id.c_str())));
        }
        q.filters().push(f);
        VnMessage request(kVnJobInfo);
        request.content(new VnQuery(q));
        VnMessage reply;
        EXPECT_TRUE(sim.dispatch(request, reply, peer));
        FarmSim::packReply(reply);
        VnMessage read;
        EXPECT_EQ(read.unpack(reply.packContents(), reply.packSize()), 0);
        std::vector<int> got;
        const auto* jobs = dynamic_cast<const VnJobList*>(read.content());
        for (int i = 0; jobs != nullptr && i < jobs->length(); ++i) {
            got.push_back(jobs->get(i)->id());
        }
        std::sort(got.begin(), got.end());
        return got;
    };
    std::vector<std::string> many;
    std::vector<int> want;
    for (int i = 0; i < farm.length(); i += 4) {
        const int id = farm.get(i)->id();
        many.push_back(i == 0 ? "000" + std::to_string(id) : std::to_string(id));
        want.push_back(id);
    }
    many.push_back("no job");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ask(many, "="), want);
    const std::vector<std::string> one{std::to_string(want.back())};
    EXPECT_EQ(ask(one, "="), std::vector<int>{want.back()});
    // Other signs still compare each value.
    std::vector<int> after;
    for (int i = 0; i < farm.length(); ++i) {
        if (farm.get(i)->id() > want.back()) {
            after.push_back(farm.get(i)->id());
        }
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(ask(one, ">"), after);

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The pace is the normal build's to measure: a sanitizer's checks of
    // each look-up outweigh the comparisons this counts.
    auto timed = [&](const std::vector<std::string>& ids) {
        const auto start = std::chrono::steady_clock::now();
        ask(ids, "=");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> manyTimes;
    std::vector<double> oneTimes;
    for (int round = 0; round < 3; ++round) {
        manyTimes.push_back(timed(many));
        oneTimes.push_back(timed(one));
    }
    std::sort(manyTimes.begin(), manyTimes.end());
    std::sort(oneTimes.begin(), oneTimes.end());
    EXPECT_LE(manyTimes[1], 25 * oneTimes[1])
        << many.size() << " values " << manyTimes[1] << " s, one value " << oneTimes[1] << " s";
#endif
}

// The running instances are those on workers: every instance the farm runs,
// with its job and its worker, and none of those waiting in the queue.
TEST_F(FarmSimQueryTest, TheDutiesAreTheInstancesOnWorkers) {
    sim_.tick(20);
    std::vector<std::string> running;  // "job.instance@worker"
    int queued = 0;
    const VnJobList& farm = sim_.state().jobs();
    for (int i = 0; i < farm.length(); ++i) {
        const VnJob* job = farm.get(i);
        for (int k = 0; k < job->subjobs().length(); ++k) {
            const VnSubjob* sub = job->subjobs().get(k);
            const VnStatus& status = sub->status();
            if (status.pending() || status.waiting() || status.blocked()) {
                ++queued;
            } else if (status.active()) {
                running.push_back(std::to_string(job->id()) + "." + std::to_string(sub->id()) +
                                  "@" + sub->host().str());
            }
        }
    }
    ASSERT_FALSE(running.empty());
    ASSERT_GT(queued, 0) << "a farm with a queue shows that it is left out";

    VnMessage request(kVnDutyInfo);
    VnMessage reply;
    ASSERT_TRUE(sim_.dispatch(request, reply, peer_));
    FarmSim::packReply(reply);
    VnMessage got;
    ASSERT_EQ(got.unpack(reply.packContents(), reply.packSize()), 0);
    ASSERT_EQ(got.contenttype(), VnDutyList::kType);
    const auto* duties = static_cast<const VnDutyList*>(got.content());
    std::vector<std::string> answered;
    for (int i = 0; i < duties->length(); ++i) {
        const VnDuty* d = duties->get(i);
        answered.push_back(std::to_string(d->job().id()) + "." + std::to_string(d->subjob().id()) +
                           "@" + d->host().name().str());
        EXPECT_TRUE(d->job().name() == sim_.state().findJob(d->job().id())->name());
    }
    EXPECT_EQ(answered, running);
}

TEST_F(FarmSimQueryTest, AReplyIsNeverPackedAfterTheFarmLetItsRecordsGo) {
    VnMessage request(kVnJobInfo);
    request.content(new VnQuery(query({"name"})));
    VnMessage reply;
    ASSERT_TRUE(sim_.dispatch(request, reply, peer_));
    const std::string first(reply.packContents(), static_cast<size_t>(reply.packSize()));
    FarmSim::packReply(reply);  // packed already: left as it is
    EXPECT_EQ(first, std::string(reply.packContents(), static_cast<size_t>(reply.packSize())));
    EXPECT_THROW(reply.pack(), std::logic_error);
}

}  // namespace
