// The job and worker queries that hand each record over as soon as it is
// read (VnRecordSink) against the same queries into a list, over one table
// of replies, hostile ones among them: every reply gives the same answer
// (success or failure) and the same records in the same order either way.
// A fault of the early hand-over (a record lost, one too many, a child list
// taken for the reply's own, the records of a failed reply kept) shows as a
// difference. The records are handed over a third way too, from the reply
// inflated as it is decoded (VnInflateWindow).
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../core/ClientFixture.h"
#include "HostilePeer.h"
#include "api/VnApi.h"
#include "api/VnApiJobs.h"
#include "api/VnQuery.h"
#include "core/VnInflateWindow.h"
#include "core/VnList.h"
#include "model/VnDuty.h"
#include "model/VnDutyList.h"
#include "model/VnHost.h"
#include "model/VnHostList.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"

// Named: the test binary is built as one unit with its neighbours.
namespace record_sink_test {

constexpr int kTimeoutMs = 3000;

// The packed bytes of a record, to compare records whole.
template <typename T>
std::string packed(T& record) {
    record.pack();
    std::string bytes(record.packContents(), static_cast<size_t>(record.packSize()));
    record._clear();
    return bytes;
}

// Keeps the packed form of every record handed over since the last begin().
template <typename T>
class Gather : public VnRecordSink<T> {
public:
    void begin() override {
        records.clear();
        ++begins;
    }
    void take(std::unique_ptr<T> record) override { records.push_back(packed(*record)); }

    std::vector<std::string> records;
    int begins = 0;
};

struct Answer {
    bool ok = false;
    std::vector<std::string> records;
    std::string reason;
};

// The list body of real records with every kind of member: names, a child
// job (a list of jobs inside a job) and a second level below it.
std::string realJobs(int n) {
    VnJobList list;
    for (int i = 1; i <= n; ++i) {
        auto* job = new VnJob();
        job->id(i);
        job->priority(i * 7);
        job->name(VnString("job ") + VnString(i));
        job->user(VnString("user") + VnString(i % 3));
        if (i % 2 == 0) {
            auto* child = new VnJob();
            child->id(1000 + i);
            child->name(VnString("child of ") + VnString(i));
            auto* grandchild = new VnJob();
            grandchild->id(2000 + i);
            child->children().push(grandchild);
            job->children().push(child);
        }
        list.push(job);
    }
    list.pack();
    // The list's fields without the stream header.
    std::string body(list.packContents() + 4, static_cast<size_t>(list.packSize() - 4));
    return body;
}

std::string realHosts(int n) {
    VnHostList list;
    for (int i = 1; i <= n; ++i) {
        auto* host = new VnHost();
        host->name(VnString("render") + VnString(i));
        list.push(host);
    }
    list.pack();
    return std::string(list.packContents() + 4, static_cast<size_t>(list.packSize() - 4));
}

// A worker's whole record as the running-instances reply carries it: with
// its list of instances, its properties (the version follows them) and its
// state. stats tells two records of one worker apart.
VnHost workerRecord(const std::string& name, const std::string& stats) {
    VnHost host;
    host.name(VnString(name.c_str()));
    host.stats(VnString(stats.c_str()));
    host.properties(VnString("host.vorn_version=7.5.1-2,host.processors=8"));
    host.resources(VnString("host.processors=2/8"));
    for (int i = 1; i <= 4; ++i) {
        auto* instance = new VnSubjob();
        instance->id(i);
        instance->host(VnString(name.c_str()));
        host.subjobs().push(instance);
    }
    return host;
}

// The duties of the reply, each named by its worker's record: "a" and "b"
// are two workers, "a2" a later record of worker a (its stats changed), "c"
// a third worker whose record is a's but for its name.
const std::vector<std::string>& dutyWorkers() {
    static const std::vector<std::string> workers = {"a", "a", "b", "a", "b", "a2", "a2", "c"};
    return workers;
}

std::string realDuties() {
    VnDutyList list;
    int id = 0;
    for (const std::string& w : dutyWorkers()) {
        auto* duty = new VnDuty();
        duty->job().id(100 + id);
        duty->job().name(VnString("shot ") + VnString(id));
        duty->subjob().id(++id);
        const std::string name = w == "a2" ? "render-a" : "render-" + w;
        duty->host(workerRecord(name, w == "a2" ? "load=0.9" : "load=0.1"));
        list.push(duty);
    }
    list.pack();
    return std::string(list.packContents() + 4, static_cast<size_t>(list.packSize() - 4));
}

std::string job(int id, const std::string& rest = "") {
    return objectField(10, VnJob::kType, intField(1, id) + rest);
}

std::string jobReply(const std::string& content, int tag = 1) {
    return messageBytes(tag, VnJobList::kType, &content);
}

struct ReplyCase {
    std::string name;
    std::string message;  // the reply message, framed when served
};

// Replies a job query may meet, well-formed and hostile.
std::vector<ReplyCase> jobReplies() {
    std::vector<ReplyCase> out;
    const std::string good = realJobs(40);
    out.push_back({"realJobsWithChildren", jobReply(listBody(40, good))});
    out.push_back({"emptyList", jobReply(listBody(0, ""))});
    out.push_back({"negativeCount", jobReply(listBody(-5, job(1)))});
    out.push_back({"fewerThanCounted", jobReply(listBody(100, job(1) + job(2)))});
    out.push_back({"moreThanCounted", jobReply(listBody(1, job(1) + job(2) + job(3)))});
    std::string blanks;
    for (int i = 0; i < 50; ++i) {
        blanks += objectField(10, VnJob::kType, "");
        blanks += objectField(10, VnJob::kType, intField(999, 1));
    }
    out.push_back({"blankElementsPastTheCount", jobReply(listBody(4, job(1) + blanks + job(2)))});
    out.push_back(
        {"elementsOfAnotherClass",
         jobReply(listBody(3, job(1) + objectField(10, VnHost::kType, stringField(2, "h")) +
                                  intField(10, 5) + job(2)))});
    out.push_back({"elementLongerThanTheList",
                   jobReply(listBody(2, job(1) +
                                            vntest::WireBytes()
                                                .tag(10, vntest::WireBytes::kObject)
                                                .i32(VnJob::kType)
                                                .i32(1 << 20)
                                                .bytes() +
                                            job(2)))});
    out.push_back(
        {"brokenStringInAJob", jobReply(listBody(2, job(1, badStringField(3, 1 << 30)) + job(2)))});
    // As many of the smallest jobs as 4 MiB hold: past the decode budget.
    std::string many;
    for (int i = 1; many.size() < (4u << 20); ++i) {
        many += job(i);
    }
    out.push_back({"pastTheBudget", jobReply(listBody(1, many))});
    const std::string hosts = realHosts(3);
    out.push_back({"workersForJobs", messageBytes(1, VnHostList::kType, &hosts)});
    out.push_back({"errorReply", messageBytes(4, VnJobList::kType, nullptr)});
    out.push_back({"noContent", messageBytes(1, VnJobList::kType, nullptr)});
    // A content read again replaces the one before, also when the second
    // list holds no field at all.
    const std::string first = listBody(2, job(1) + job(2));
    const std::string head = messageBytes(1, VnJobList::kType, &first);
    out.push_back({"aSecondEmptyContent", head + objectField(3, VnJobList::kType, "")});
    out.push_back(
        {"aSecondContentWithoutCount", head + objectField(3, VnJobList::kType, intField(7, 1))});
    out.push_back({"aSecondContent", head + objectField(3, VnJobList::kType, listBody(1, job(9)))});
    // The envelope cut inside the list: what was read of it stays a list.
    const std::string whole = jobReply(listBody(40, good));
    for (size_t cut : {whole.size() / 3, whole.size() / 2, whole.size() - 7}) {
        out.push_back({"cutAt" + std::to_string(cut), whole.substr(0, cut)});
    }
    // Bytes of the real reply changed at random (seeded: the same run each
    // time), within the message so that the frame still holds.
    std::mt19937 random(20261225);
    for (int i = 0; i < 120; ++i) {
        std::string mutated = whole;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < changes; ++k) {
            const size_t at = 16 + random() % (mutated.size() - 16);
            mutated[at] = static_cast<char>(random() % 256);
        }
        out.push_back({"mutant" + std::to_string(i), mutated});
    }
    return out;
}

class RecordSinkTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        vnsetsupervisor(VnString("127.0.0.1"));
        vnsettimeout(kTimeoutMs);
    }
    void TearDown() override {
        vnsetsupervisor(VnString());
        vnsettimeout(0);
        ClientFixture::TearDown();
    }

    template <typename Call>
    Answer against(const std::string& message, Call&& call) {
        HostilePeer peer(frameAround(message));
        EXPECT_GT(peer.port(), 0);
        settings("supervisor_host = 127.0.0.1\nsupervisor_port = " + std::to_string(peer.port()) +
                 "\nclient_timeout = " + std::to_string(kTimeoutMs) + "\n");
        Answer a;
        a.ok = call(a.records);
        a.reason = vnlastfailure().error.reason().value();
        return a;
    }

    // Whether the reply was an answer (the same either way).
    template <typename List, typename Record, typename Query>
    bool sameEitherWay(const ReplyCase& c, Query query) {
        const Answer listed = against(c.message, [&](std::vector<std::string>& records) {
            List list;
            VnQuery q;
            const bool ok = query(q, list);
            for (int i = 0; i < list.length(); ++i) {
                records.push_back(packed(*list.get(i)));
            }
            return ok;
        });
        int begins = 0;
        const Answer handed = against(c.message, [&](std::vector<std::string>& records) {
            Gather<Record> sink;
            VnQuery q;
            const bool ok = query(q, sink);
            begins = sink.begins;
            // What a failed call handed over is dropped by its caller.
            if (ok) {
                records = sink.records;
            }
            return ok;
        });
        // Handed over from the reply inflated as it is decoded, in steps of
        // a few bytes that poison what is not asked for yet.
        VnInflateWindow::streamFrom(1);
        VnInflateWindow::testSteps(3, 0);
        const Answer streamed = against(c.message, [&](std::vector<std::string>& records) {
            Gather<Record> sink;
            VnQuery q;
            const bool ok = query(q, sink);
            if (ok) {
                records = sink.records;
            }
            return ok;
        });
        VnInflateWindow::testSteps(0, 0);
        VnInflateWindow::streamFrom(0);
        for (const Answer* other : {&handed, &streamed}) {
            const char* way = other == &handed ? "handed over" : "inflated as decoded";
            EXPECT_EQ(other->ok, listed.ok) << c.name << " " << way << ": " << listed.reason;
            EXPECT_EQ(other->reason, listed.reason) << c.name << " " << way;
            EXPECT_EQ(other->records.size(), listed.records.size()) << c.name << " " << way;
            for (size_t i = 0; i < listed.records.size() && i < other->records.size(); ++i) {
                EXPECT_TRUE(other->records[i] == listed.records[i])
                    << c.name << " " << way << " record " << i;
            }
        }
        // A reply with records began the hand-over.
        if (!handed.records.empty()) {
            EXPECT_GE(begins, 1) << c.name;
        }
        return listed.ok;
    }
};

TEST_F(RecordSinkTest, JobsHandedOverAsReadAreTheListsJobs) {
    int answers = 0;
    int failures = 0;
    for (const ReplyCase& c : jobReplies()) {
        const bool ok = sameEitherWay<VnJobList, VnJob>(
            c, [](VnQuery& q, auto& out) { return vnjobinfo(q, out); });
        (ok ? answers : failures) += 1;
        if (HasFailure()) {
            return;  // the first reply that differs is enough to read
        }
    }
    // The table holds both outcomes.
    EXPECT_GT(answers, 10);
    EXPECT_GT(failures, 3);
}

TEST_F(RecordSinkTest, AJobsChildrenStayInTheJob) {
    const Answer a = against(jobReply(listBody(40, realJobs(40))), [](std::vector<std::string>&) {
        struct Children : VnRecordSink<VnJob> {
            void begin() override {}
            void take(std::unique_ptr<VnJob> job) override {
                ids.push_back(job->id());
                children += job->children().length();
            }
            std::vector<int> ids;
            int children = 0;
        } sink;
        VnQuery q;
        const bool ok = vnjobinfo(q, sink);
        EXPECT_EQ(sink.ids.size(), 40u);
        EXPECT_EQ(sink.ids.front(), 1);
        EXPECT_EQ(sink.ids.back(), 40);
        EXPECT_EQ(sink.children, 20);
        return ok;
    });
    EXPECT_TRUE(a.ok) << a.reason;
}

TEST_F(RecordSinkTest, WorkersHandedOverAsReadAreTheListsWorkers) {
    const std::string hosts = realHosts(25);
    const std::vector<ReplyCase> replies = {
        {"realWorkers", messageBytes(1, VnHostList::kType, &hosts)},
        {"cut", messageBytes(1, VnHostList::kType, &hosts).substr(0, hosts.size() / 2)},
        {"jobsForWorkers", jobReply(listBody(2, job(1) + job(2)))},
    };
    for (const ReplyCase& c : replies) {
        sameEitherWay<VnHostList, VnHost>(c,
                                          [](VnQuery& q, auto& out) { return vnhostinfo(q, out); });
    }
}

// The members of a worker record that travel or follow from what travels,
// and those the process keeps, as one text to compare.
std::string workerValues(const VnHost& host) {
    VnHost copy(host);
    return packed(copy) + "|" + host.version().str() + "|" + std::to_string(host.majorver()) + "." +
           std::to_string(host.minorver()) + "." + std::to_string(host.pointver()) + "-" +
           host.patchver().str() + "|" + std::to_string(host.recontact()) + "|" +
           std::to_string(host.requeue()) + "|" + std::to_string(host.subjobs().length());
}

TEST_F(RecordSinkTest, DutiesOfOneWorkerShareItsRecord) {
    const std::string body = realDuties();
    const std::string message = messageBytes(1, VnDutyList::kType, &body);
    // The reply decoded without any sharing: what every duty must read.
    VnDutyList plain;
    {
        const std::string bytes = be32(1) + body;
        ASSERT_EQ(plain.unpack(bytes.data(), static_cast<int>(bytes.size())), 0);
    }
    const size_t n = dutyWorkers().size();
    ASSERT_EQ(static_cast<size_t>(plain.length()), n);
    for (size_t i = 1; i < n; ++i) {
        EXPECT_NE(plain.get(static_cast<int>(i))->sharedHost(), plain.get(0)->sharedHost());
    }

    struct Keep : VnRecordSink<VnDuty> {
        void begin() override { duties.clear(); }
        void take(std::unique_ptr<VnDuty> duty) override { duties.push_back(std::move(duty)); }
        std::vector<std::unique_ptr<VnDuty>> duties;
    };
    // Handed over, from the whole reply and from the reply inflated as it
    // is decoded; and into a list.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way == 0 ? "handed over" : way == 1 ? "inflated as decoded" : "listed");
        if (way == 1) {
            VnInflateWindow::streamFrom(1);
            VnInflateWindow::testSteps(3, 0);
        }
        Keep sink;
        VnDutyList list;
        const Answer a = against(message, [&](std::vector<std::string>&) {
            return way == 2 ? vndutyinfo(list) : vndutyinfo(sink);
        });
        VnInflateWindow::testSteps(0, 0);
        VnInflateWindow::streamFrom(0);
        ASSERT_TRUE(a.ok) << a.reason;
        std::vector<const VnDuty*> duties;
        for (const auto& d : sink.duties) {
            duties.push_back(d.get());
        }
        for (int i = 0; i < list.length(); ++i) {
            duties.push_back(list.get(i));
        }
        ASSERT_EQ(duties.size(), n);
        for (size_t i = 0; i < n; ++i) {
            const VnDuty& duty = *duties[i];
            const VnDuty& unshared = *plain.get(static_cast<int>(i));
            EXPECT_EQ(workerValues(duty.host()), workerValues(unshared.host())) << "duty " << i;
            VnDuty copy(duty);
            VnDuty copyOfUnshared(unshared);
            EXPECT_TRUE(packed(copy) == packed(copyOfUnshared)) << "duty " << i;
            for (size_t j = 0; j < i; ++j) {
                // Equal records of one worker share one; no other two do.
                const bool same = dutyWorkers()[i] == dutyWorkers()[j];
                EXPECT_EQ(duty.sharedHost() == duties[j]->sharedHost(), same)
                    << "duties " << j << " and " << i;
            }
        }
    }
}

TEST(RecordSinkScope, AListReadOutsideAMessageKeepsItsRecords) {
    // Only a message's content is handed over: a list unpacked by itself
    // (a file, a record's own list) keeps its records while a sink is set.
    Gather<VnJob> sink;
    const VnJobList::SinkScope scope(sink);
    const std::string bytes = be32(1) + listBody(3, job(1) + job(2) + job(3));
    VnJobList list;
    ASSERT_EQ(list.unpack(bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_EQ(list.length(), 3);
    EXPECT_TRUE(sink.records.empty());
}

}  // namespace record_sink_test
