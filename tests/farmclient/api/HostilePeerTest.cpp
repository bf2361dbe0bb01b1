// The API against a supervisor it cannot trust: a fake one on loopback
// answers every request with one crafted reply. Each case asserts the
// failure (or the honest result), the reason the caller gets, the wall time
// against the time-out and the peak memory against the reply's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../core/ClientFixture.h"
#include "HostilePeer.h"
#include "api/VnApi.h"
#include "api/VnApiJobs.h"
#include "api/VnQuery.h"
#include "core/VnMessage.h"
#include "model/VnDuty.h"
#include "model/VnDutyList.h"
#include "model/VnHost.h"
#include "model/VnHostList.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each step of a conversation may wait a fifth of this: long enough for a
// busy machine to schedule the peer's thread.
constexpr int kTimeoutMs = 3000;
// What a failing conversation may take beyond its time-out.
constexpr int kMarginMs = 1500;
constexpr int kHostList = VnHostList::kType;
constexpr int kJobList = VnJobList::kType;

std::string reply(const std::string& content, int contentType = kHostList, int tag = 1) {
    return frameAround(messageBytes(tag, contentType, &content));
}

std::string host(const std::string& name) {
    return objectField(10, VnHost::kType, stringField(2, name));
}

std::string job(int id, const std::string& rest = "") {
    return objectField(10, VnJob::kType, intField(1, id) + rest);
}

struct Outcome {
    bool ok = false;
    long long ms = 0;
    long long peakGrowth = 0;
    VnApiFailure failure;
    VnError peerError;
};

class HostilePeerTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        vnsetsupervisor(VnString("127.0.0.1"));
        vnsettimeout(kTimeoutMs);
        vnerror().copy(VnError());
    }
    void TearDown() override {
        vnsetsupervisor(VnString());
        vnsettimeout(0);
        ClientFixture::TearDown();
    }

    // Points the client at the peer and runs call once.
    template <typename Call>
    Outcome against(HostilePeer& peer, Call&& call) {
        EXPECT_GT(peer.port(), 0);
        settings("supervisor_host = 127.0.0.1\nsupervisor_port = " + std::to_string(peer.port()) +
                 "\nclient_timeout = " + std::to_string(kTimeoutMs) + "\n");
        Outcome out;
        const long long peakBefore = peakResidentBytes();
        const auto t0 = Clock::now();
        out.ok = call();
        out.ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
        out.peakGrowth = peakResidentBytes() - peakBefore;
        out.failure = vnlastfailure();
        out.peerError.copy(vnerror());
        return out;
    }

    Outcome hostinfo(const std::string& bytes, VnHostList& hosts, int dripMs = 0) {
        HostilePeer peer(bytes, dripMs);
        return against(peer, [&] {
            VnQuery query;
            return vnhostinfo(query, hosts);
        });
    }
};

std::string reasonOf(const Outcome& o) {
    return o.failure.error.reason().value();
}

// ---- replies that fail, each with its reason ----

struct FailCase {
    const char* name;
    std::string bytes;
    bool answered;       // a farm message came back
    const char* reason;  // part of the reason the caller gets
};

void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileReplies : public HostilePeerTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(HostileReplies, FailWithTheirReasonWithinTheTimeout) {
    const FailCase& c = GetParam();
    VnHostList hosts;
    const Outcome o = hostinfo(c.bytes, hosts);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(hosts.length(), 0);
    EXPECT_EQ(o.failure.answered, c.answered);
    EXPECT_NE(reasonOf(o).find(c.reason), std::string::npos) << "reason: " << reasonOf(o);
    EXPECT_LT(o.ms, kTimeoutMs + kMarginMs);
    EXPECT_LT(o.peakGrowth, 96LL << 20) << "peak growth " << o.peakGrowth;
}

std::string zeros(size_t n) {
    return std::string(n, '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileReplies,
    ::testing::Values(
        FailCase{"closed", "", false, "blank message"},
        FailCase{"wrongVersion", std::string("\x05", 1) + be32(10) + be32(10), false, "version: 5"},
        FailCase{"headerCutShort", std::string("\x02\x00\x00", 3), false,
                 "couldn't read tcp comm length"},
        FailCase{"bodyCutShort", std::string(1, '\2') + be32(100) + be32(200) + "0123456789", false,
                 "end of stream after 10 of 100 bytes"},
        FailCase{"announcedPastTheLimit", std::string(1, '\2') + be32(100) + be32(268435457), false,
                 "announced length 268435457 exceeds the limit of 268435456"},
        FailCase{"announcedAtTheLimitButCut", std::string(1, '\2') + be32(100) + be32(268435456),
                 false, "end of stream after 0 of 100 bytes"},
        FailCase{"compressedLongerThanPossible", std::string(1, '\2') + be32(5000) + be32(10),
                 false, "compressed length 5000 is too large for 10 bytes"},
        FailCase{"notZlib", std::string(1, '\2') + be32(4) + be32(10) + "abcd", false,
                 "unable to uncompress data"},
        // 16 MiB of zeros in a few kilobytes: inflated, then no message.
        FailCase{"zipBomb", frameAround(zeros(16u << 20)), false, "not a farm message"},
        FailCase{"wrongContentClass", reply(listBody(1, job(7)), kJobList), true,
                 "list object returned invalid. - 5"},
        FailCase{"unknownContentType", reply(listBody(1, host("a")), 31337), true,
                 "data returned blank"},
        FailCase{"noContent", frameAround(messageBytes(1, kHostList, nullptr)), true,
                 "data returned blank"},
        // The envelope breaks at the user name: the content after it is lost.
        FailCase{
            "badStringInTheEnvelope",
            frameAround(be32(1) + intField(1, 1) + badStringField(2, -1) + intField(4, kHostList) +
                        objectField(3, kHostList, listBody(1, host("a")))),
            true, "data returned blank"},
        FailCase{"refused", frameAround(messageBytes(5, 0, nullptr)), true,
                 "connection rejected - too many connections"},
        FailCase{"failed", frameAround(messageBytes(0, 0, nullptr)), true,
                 "the peer answered that the request failed"},
        FailCase{"redirectedAgain", frameAround(messageBytes(7, 64, nullptr)), true,
                 "data returned blank"}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

// ---- time and memory ----

TEST_F(HostilePeerTest, ADrippingPeerIsCutAtTheTimeout) {
    // One byte every 50 ms: each step of the reading sees progress, the
    // conversation as a whole must still end at its time-out.
    VnHostList hosts;
    std::string elements;
    for (int i = 0; i < 60; ++i) {
        elements += host("render" + std::to_string(i * 7919 % 1000));
    }
    const Outcome o = hostinfo(reply(listBody(60, elements)), hosts, 50);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(hosts.length(), 0);
    EXPECT_NE(reasonOf(o).find("select read timeout"), std::string::npos) << reasonOf(o);
    EXPECT_GE(o.ms, kTimeoutMs - 100);
    EXPECT_LT(o.ms, kTimeoutMs + 500);
}

TEST_F(HostilePeerTest, FieldsOfAnotherKindMakeNoRecords) {
    // 16 MiB of four-byte ints inside a host list used to become four
    // million blank hosts (gigabytes) and a success.
    std::string junk;
    junk.reserve(16u << 20);
    const std::string one = intField(2, 0);
    while (junk.size() + one.size() <= (16u << 20)) {
        junk += one;
    }
    VnHostList hosts;
    const Outcome o = hostinfo(reply(listBody(1, host("real") + junk + host("also"))), hosts);
    ASSERT_TRUE(o.ok) << reasonOf(o);
    ASSERT_EQ(hosts.length(), 2);
    EXPECT_STREQ(hosts.get(0)->name().value(), "real");
    EXPECT_STREQ(hosts.get(1)->name().value(), "also");
    EXPECT_LT(o.peakGrowth, 160LL << 20) << "peak growth " << o.peakGrowth;
}

TEST_F(HostilePeerTest, EmptyElementsCountOnlyUpToTheListsCount) {
    // Element fields of the right class that carry nothing, or only fields
    // the record does not know: blank records as many as the count says.
    std::string elements;
    for (int i = 0; i < 20000; ++i) {
        elements += objectField(10, VnHost::kType, "");
        elements += objectField(10, VnHost::kType, intField(999, 1));
    }
    VnHostList hosts;
    const Outcome o = hostinfo(reply(listBody(3, host("first") + elements + host("last"))), hosts);
    ASSERT_TRUE(o.ok) << reasonOf(o);
    ASSERT_EQ(hosts.length(), 4);
    EXPECT_STREQ(hosts.get(0)->name().value(), "first");
    EXPECT_STREQ(hosts.get(1)->name().value(), "");
    EXPECT_STREQ(hosts.get(3)->name().value(), "last");
}

TEST_F(HostilePeerTest, MoreRecordsThanTheBytesCanHoldAreAFailure) {
    // The smallest records that are records (a job with its id only), as
    // many as 4 MiB hold: their memory would pass the reply's budget, so
    // the reply is cut and the call fails instead of returning them.
    std::string elements;
    elements.reserve(4u << 20);
    for (int i = 1; elements.size() < (4u << 20); ++i) {
        elements += job(i);
    }
    VnJobList jobs;
    HostilePeer peer(reply(listBody(1, elements), kJobList));
    const Outcome o = against(peer, [&] {
        VnQuery query;
        return vnjobinfo(query, jobs);
    });
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(jobs.length(), 0);
    EXPECT_TRUE(o.failure.answered);
    EXPECT_NE(reasonOf(o).find("would take more memory than its size allows"), std::string::npos)
        << reasonOf(o);
    const long long budget =
        VnDecodeBudget::kBase + VnDecodeBudget::kPerByte * static_cast<long long>(elements.size());
    EXPECT_LT(o.peakGrowth, 2 * budget) << "peak growth " << o.peakGrowth;
}

TEST_F(HostilePeerTest, CountsAndNestingOfAnySizeAreHarmless) {
    {
        // A count of 2^31 - 1 announces elements; only those present count.
        VnHostList hosts;
        const Outcome o = hostinfo(reply(listBody(0x7fffffff, host("a") + host("b"))), hosts);
        ASSERT_TRUE(o.ok) << reasonOf(o);
        EXPECT_EQ(hosts.length(), 2);
    }
    {
        // 2^31 reads as a negative count: an empty list.
        VnHostList hosts;
        const Outcome o = hostinfo(reply(listBody(0x80000000LL, host("a"))), hosts);
        ASSERT_TRUE(o.ok) << reasonOf(o);
        EXPECT_EQ(hosts.length(), 0);
    }
    {
        // Jobs within children lists within jobs, 100,000 deep: read down
        // to the nesting bound, no deeper, without exhausting the stack.
        const int depth = 100000;
        std::string nested;
        nested.reserve(static_cast<size_t>(depth) * 16 + 64);
        // Outermost first: list field 10 -> job, whose field 10 is its
        // children list (header and count), and so on; each level's length
        // is everything that follows its header.
        auto levelSize = [](int i) { return i % 2 == 0 ? 12LL : 20LL; };
        long long after = 0;
        for (int i = 1; i < depth; ++i) {
            after += levelSize(i);
        }
        for (int i = 0; i < depth; ++i) {
            const bool isJob = i % 2 == 0;
            nested += vntest::WireBytes()
                          .tag(10, vntest::WireBytes::kObject)
                          .i32(isJob ? VnJob::kType : kJobList)
                          .i32(after + (isJob ? 0 : 8))
                          .bytes();
            if (!isJob) {
                nested += intField(1, 1);  // the children list's count
            }
            if (i + 1 < depth) {
                after -= levelSize(i + 1);
            }
        }
        VnJobList jobs;
        HostilePeer peer(reply(listBody(1, nested), kJobList));
        const Outcome o = against(peer, [&] {
            VnQuery query;
            return vnjobinfo(query, jobs);
        });
        EXPECT_LT(o.ms, kTimeoutMs + kMarginMs);
        EXPECT_LE(jobs.length(), 1);
    }
}

TEST_F(HostilePeerTest, ABrokenRecordKeepsItsFieldsAndIsTraced) {
    // Job 21 of 25 has a name whose length reads 0x7FFFFFFF (then -1 in a
    // second reply): it keeps its id, the jobs around it are whole, and the
    // debug stream names the record and the field where it broke.
    for (long long bad : {0x7FFFFFFFLL, -1LL}) {
        std::string elements;
        for (int id = 1; id <= 25; ++id) {
            const std::string rest = id == 21
                                         ? intField(4, 7) + badStringField(8, bad) + intField(12, 3)
                                         : stringField(8, "job" + std::to_string(id));
            elements += job(id, rest);
        }
        VnJobList jobs;
        HostilePeer peer(reply(listBody(25, elements), kJobList));
        const Outcome o = against(peer, [&] {
            VnQuery query;
            return vnjobinfo(query, jobs);
        });
        ASSERT_TRUE(o.ok) << reasonOf(o);
        ASSERT_EQ(jobs.length(), 25);
        const VnJob* broken = jobs.get(20);
        EXPECT_EQ(broken->id(), 21);
        EXPECT_EQ(broken->priority(), 7);  // read before the break
        EXPECT_STREQ(broken->name().value(), "");
        EXPECT_EQ(broken->cpus(), VnJob().cpus());  // after the break: default
        EXPECT_STREQ(jobs.get(21)->name().value(), "job22");
        EXPECT_TRUE(debugHas("record of type 1 (job 21) broke off at field 8 of type 3"))
            << debugText();
    }
}

TEST_F(HostilePeerTest, ErrorRepliesWithUnknownCodesKeepCodeAndText) {
    VnError unknown(99999);
    unknown.set(VnString("ERROR"), VnString("the disk is on fire"));
    unknown.pack();
    const std::string body(unknown.packContents() + 4, unknown.packSize() - 4);
    VnJobList jobs;
    HostilePeer peer(reply(body, VnError::kType, 4));
    const Outcome o = against(peer, [&] {
        VnQuery query;
        return vnjobinfo(query, jobs);
    });
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.peerError.integervalue(), 99999);
    EXPECT_STREQ(o.peerError.value().value(), "general error");
    EXPECT_STREQ(o.peerError.reason().value(), "general error: the disk is on fire");
}

// ---- worker records that break off ----

// A running-instances reply of two duties, each with its job (and the job's
// path map), instance and worker record: the content's fields after the
// list's own header.
std::string dutyListContent() {
    VnDutyList list;
    for (int i = 0; i < 2; ++i) {
        auto* d = new VnDuty();
        d->job().id(40 + i);
        d->job().name(VnString("shot"));
        d->job().pathmap().addToDirectMap(VnString("/mnt/a"), VnString("/mnt/b"));
        d->subjob().id(i);
        d->ownHost().name(VnString("worker" + std::to_string(i)));
        list.push(d);
    }
    list.pack();
    return std::string(list.packContents() + 4, static_cast<size_t>(list.packSize() - 4));
}

// Every offset of s[from, to) where a field starts, its value starts or it
// ends, at every nesting level.
void fieldBoundaries(const std::string& s, size_t from, size_t to, std::vector<size_t>& out) {
    const auto at32 = [&s](size_t p) { return static_cast<size_t>(vnReadBe32(s.data() + p)); };
    size_t p = from;
    while (p + 4 <= to) {
        out.push_back(p);
        const int type =
            (static_cast<unsigned char>(s[p + 2]) << 8) | static_cast<unsigned char>(s[p + 3]);
        p += 4;
        out.push_back(p);
        switch (type) {
            case VnPack::kChar:
            case VnPack::kUChar:
                p += 1;
                break;
            case VnPack::kInt:
            case VnPack::kFloat:
                p += 4;
                break;
            case VnPack::kLongLong:
                p += 8;
                break;
            case VnPack::kString:
                out.push_back(p + 4);
                p += 4 + at32(p);
                break;
            case VnPack::kObject: {
                const size_t body = p + 8;
                const size_t end = body + at32(p + 4);
                out.push_back(body);
                fieldBoundaries(s, body, end, out);
                p = end;
                break;
            }
            default:
                ADD_FAILURE() << "field of type " << type << " at " << p;
                return;
        }
    }
    out.push_back(p);
}

TEST_F(HostilePeerTest, AWorkerRecordReplyCutOffFailsWithItsReason) {
    // The reply breaks off at every field boundary of the duty list's
    // records, within the content field's own header, and at random offsets
    // (a fixed seed). Each cut message decodes within its bytes (an exact
    // copy on the heap) to no content at all, never to part of a list; the
    // calls that get such a reply in a whole frame (the random cuts) fail
    // with a reason and add no duty.
    const std::string content = dutyListContent();
    const std::string whole = messageBytes(1, VnDutyList::kType, &content);
    const size_t contentAt = whole.size() - content.size();
    std::vector<size_t> keeps;
    {
        std::vector<size_t> boundaries;
        fieldBoundaries(content, 0, content.size(), boundaries);
        ASSERT_GT(boundaries.size(), 40u);
        for (const size_t b : boundaries) {
            if (b < content.size()) {
                keeps.push_back(contentAt + b);
            }
        }
    }
    for (size_t back : {12, 8, 5, 1}) {
        keeps.push_back(contentAt - back);
    }
    std::sort(keeps.begin(), keeps.end());
    keeps.erase(std::unique(keeps.begin(), keeps.end()), keeps.end());
    for (const size_t keep : keeps) {
        SCOPED_TRACE("cut after " + std::to_string(keep) + " of " + std::to_string(whole.size()) +
                     " bytes");
        std::unique_ptr<char[]> bytes(new char[keep]);
        std::memcpy(bytes.get(), whole.data(), keep);
        VnMessage message;
        EXPECT_EQ(message.unpack(bytes.get(), static_cast<int>(keep)), 0);
        EXPECT_EQ(message.content(), nullptr);
    }
    std::mt19937 rng(20261219);
    for (int k = 0; k < 12; ++k) {
        const size_t keep = contentAt + rng() % content.size();
        SCOPED_TRACE("cut after " + std::to_string(keep) + " of " + std::to_string(whole.size()) +
                     " bytes");
        VnDutyList duties;
        HostilePeer peer(frameAround(whole.substr(0, keep)));
        const Outcome o = against(peer, [&] { return vndutyinfo(duties); });
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(duties.length(), 0);
        EXPECT_FALSE(reasonOf(o).empty());
        EXPECT_LT(o.ms, kTimeoutMs + kMarginMs);
    }
    // The same reply whole is read.
    VnDutyList duties;
    HostilePeer peer(frameAround(whole));
    const Outcome o = against(peer, [&] { return vndutyinfo(duties); });
    ASSERT_TRUE(o.ok) << reasonOf(o);
    ASSERT_EQ(duties.length(), 2);
    EXPECT_STREQ(duties.get(1)->host().name().value(), "worker1");
    EXPECT_EQ(duties.get(1)->job().pathmap().directmap_keys().length(), 1);
}

TEST(HostileWorkerRecords, AHugeNumberAtAFieldBoundaryStaysInTheRecordsBytes) {
    // Within a whole message, four bytes at one field boundary (a tag, a
    // type code, a length, a count) in turn read as a number far past the
    // record's bytes: the message decodes within its bytes (an exact copy on
    // the heap) and its list never holds more duties than were sent.
    const std::string content = dutyListContent();
    std::vector<size_t> boundaries;
    fieldBoundaries(content, 0, content.size(), boundaries);
    int lied = 0;
    for (const size_t at : boundaries) {
        if (at + 4 > content.size()) {
            continue;
        }
        std::string bad = content;
        bad.replace(at, 4, be32(0x7FFFFFF0));
        const std::string whole = messageBytes(1, VnDutyList::kType, &bad);
        SCOPED_TRACE("huge number at " + std::to_string(at));
        std::unique_ptr<char[]> bytes(new char[whole.size()]);
        std::memcpy(bytes.get(), whole.data(), whole.size());
        VnMessage message;
        EXPECT_EQ(message.unpack(bytes.get(), static_cast<int>(whole.size())), 0);
        if (auto* list = dynamic_cast<VnDutyList*>(message.content())) {
            EXPECT_LE(list->length(), 2);
        }
        ++lied;
    }
    EXPECT_GT(lied, 40);
}

}  // namespace
