// A big reply inflated as it is decoded (VnInflateWindow) against the same
// reply inflated whole first: the same message and records wherever the
// stream's pieces begin and end, the same verdict on damaged and hostile
// replies, and memory bounded by the window rather than by the reply.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ClientFixture.h"
#include "FarmPeer.h"
#include "LoopbackPeer.h"
#include "core/VnClient.h"
#include "core/VnCompress.h"
#include "core/VnDebug.h"
#include "core/VnInflateWindow.h"
#include "core/VnList.h"
#include "core/VnMessage.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"

namespace {

// The calling thread's windows in small steps that poison what is not asked
// for yet and what is given back, while the scope lives.
class Steps {
public:
    Steps(int in, int out) { VnInflateWindow::testSteps(in, out); }
    ~Steps() { VnInflateWindow::testSteps(0, 0); }
    Steps(const Steps&) = delete;
    Steps& operator=(const Steps&) = delete;
};

// A job list reply of `jobs` records with texts of varying length (some
// empty), their nested records and a trailing message field.
std::string replyOf(int jobs) {
    VnMessage m(1);
    auto* list = new VnJobList();
    for (int i = 0; i < jobs; ++i) {
        auto* job = new VnJob();
        job->id(1000 + i);
        const std::string name = "shot_" + std::to_string(i) + std::string(i % 7, 'x');
        job->name(VnString(name.c_str()));
        job->user(VnString(i % 3 == 0 ? "" : "ana"));
        job->reservations(VnString(i % 2 == 0 ? "host.processors=1" : ""));
        job->agenda_preflights(VnString(i % 4 == 1 ? "pre" : ""));
        job->agenda_timeout(i * 3);
        list->push(job);
    }
    m.content(list);
    m.pack();
    return std::string(m.packContents(), static_cast<size_t>(m.packSize()));
}

std::string packedOf(VnPack& p) {
    p.pack();
    std::string bytes(p.packContents(), static_cast<size_t>(p.packSize()));
    p._clear();
    return bytes;
}

struct Decoded {
    int rc = -1;
    bool whole = false;  // the stream judged sound (streamed) or inflated (whole)
    std::string message;
};

// Inflated whole, then decoded: the way before.
Decoded wholeWay(const std::string& z, int len) {
    Decoded d;
    int out = len;
    std::unique_ptr<char[]> bytes(VnCompress::uncompact(out, z.data(), static_cast<int>(z.size())));
    d.whole = bytes != nullptr;
    if (!bytes) {
        return d;
    }
    VnMessage m;
    d.rc = m.unpack(bytes.get(), len);
    d.message = packedOf(m);
    return d;
}

// Decoded from a window on the stream, then the stream judged.
Decoded streamedWay(const std::string& z, int len) {
    Decoded d;
    VnInflateWindow w;
    if (!w.open(z.data(), static_cast<int>(z.size()), len)) {
        ADD_FAILURE() << "no window";
        return d;
    }
    VnMessage m;
    d.rc = m.unpack(w);
    d.whole = w.finish() && d.rc != VnPack::kUnpackBroken;
    d.message = packedOf(m);
    return d;
}

std::string zlibOf(const std::string& data) {
    return zlibStream(data);
}

// Damaged records are traced to the debug stream: not here.
class InflateWindow : public ::testing::Test {
protected:
    void SetUp() override { vn_debug_filename(VnString("/dev/null"), 0); }
    void TearDown() override {
        VnInflateWindow::testSteps(0, 0);
        vn_debug_filename(VnString(), 0);
    }
};

// ---------------------------------------------------------------- pieces

TEST_F(InflateWindow, AReplySplitAtEveryPositionDecodesTheSame) {
    const std::string reply = replyOf(6);
    const std::string z = zlibOf(reply);
    const int len = static_cast<int>(reply.size());
    const Decoded expected = wholeWay(z, len);
    ASSERT_TRUE(expected.whole);
    ASSERT_EQ(expected.rc, 0);
    ASSERT_TRUE(expected.message == reply);
    // Compressed bytes taken k at a time (a piece ends at every position
    // for some k), and the reply made k bytes at a time; every byte read
    // before it is asked for, or after it is given back, is poison.
    struct Case {
        const char* what;
        int limit;
        bool input;
    };
    for (const Case& c :
         {Case{"compressed", static_cast<int>(z.size()), true}, Case{"inflated", len, false}}) {
        for (int k = 1; k <= c.limit; ++k) {
            const Steps steps(c.input ? k : 0, c.input ? 0 : k);
            const Decoded got = streamedWay(z, len);
            ASSERT_TRUE(got.whole) << c.what << " step " << k;
            ASSERT_EQ(got.rc, 0) << c.what << " step " << k;
            ASSERT_TRUE(got.message == expected.message) << c.what << " step " << k;
        }
    }
}

// Each job handed over as it is read, from a window whose bytes behind the
// records are given back (poisoned here): the records of the list decode.
class Gather : public VnRecordSink<VnJob> {
public:
    void begin() override { records.clear(); }
    void take(std::unique_ptr<VnJob> job) override { records.push_back(packedOf(*job)); }
    std::vector<std::string> records;
};

TEST_F(InflateWindow, RecordsHandedOverAsTheyAreReadAreTheListsRecords) {
    const std::string reply = replyOf(9);
    const std::string z = zlibOf(reply);
    const int len = static_cast<int>(reply.size());
    VnMessage plain;
    ASSERT_EQ(plain.unpack(reply.data(), len), 0);
    const auto* list = static_cast<VnJobList*>(plain.content());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->length(), 9);
    for (int k : {1, 2, 3, 5, 8, 13, 64, 1000}) {
        const Steps steps(0, k);
        Gather sink;
        const VnJobList::SinkScope scope(sink);
        VnInflateWindow w;
        ASSERT_TRUE(w.open(z.data(), static_cast<int>(z.size()), len));
        VnMessage m;
        ASSERT_EQ(m.unpack(w), 0) << k;
        ASSERT_TRUE(w.finish()) << k;
        ASSERT_EQ(sink.records.size(), 9u) << k;
        for (int i = 0; i < 9; ++i) {
            EXPECT_TRUE(sink.records[static_cast<size_t>(i)] == packedOf(*list->get(i)))
                << k << " record " << i;
        }
    }
}

// ---------------------------------------------------------------- damage

TEST_F(InflateWindow, DamagedStreamsAreJudgedAsWhenInflatedWhole) {
    const std::string reply = replyOf(4);
    const std::string z = zlibOf(reply);
    const int len = static_cast<int>(reply.size());
    // Cut short at every length: never a reply.
    for (size_t cut = 1; cut < z.size(); ++cut) {
        const std::string part = z.substr(0, cut);
        ASSERT_FALSE(wholeWay(part, len).whole) << cut;
        for (int k : {0, 1, 7}) {
            const Steps steps(k, k);
            EXPECT_FALSE(streamedWay(part, len).whole) << "cut " << cut << " step " << k;
        }
    }
    // Announced longer or shorter than the stream is.
    for (int announced : {1, len / 2, len - 1, len + 1, 2 * len}) {
        for (int k : {0, 3}) {
            const Steps steps(k, 0);
            EXPECT_FALSE(streamedWay(z, announced).whole) << announced << " step " << k;
        }
    }
    // A byte changed anywhere: the same verdict, and the same message when
    // the stream still holds.
    for (size_t at = 0; at < z.size(); ++at) {
        for (unsigned char x : {0x01, 0x80, 0xff}) {
            std::string bad = z;
            bad[at] = static_cast<char>(bad[at] ^ x);
            const Decoded before = wholeWay(bad, len);
            const Steps steps(5, 0);
            const Decoded now = streamedWay(bad, len);
            ASSERT_EQ(now.whole, before.whole) << "byte " << at << " ^ " << int(x);
            if (before.whole) {
                EXPECT_EQ(now.rc, before.rc) << at;
                EXPECT_TRUE(now.message == before.message) << at;
            }
        }
    }
}

TEST_F(InflateWindow, HostileRepliesDecodeAsWhenInflatedWhole) {
    // A sound stream of a damaged message: lengths that overrun, records
    // of the wrong class, fields cut anywhere. Decoded from the window in
    // single bytes (every read ahead of a request is poison), it must give
    // what the whole reply gives.
    const std::string reply = replyOf(3);
    const int len = static_cast<int>(reply.size());
    int differing = 0;
    for (size_t at = 4; at < reply.size(); ++at) {
        for (unsigned char x : {0x01, 0x7f, 0xff}) {
            std::string bad = reply;
            bad[at] = static_cast<char>(bad[at] ^ x);
            const std::string z = zlibOf(bad);
            const Decoded before = wholeWay(z, len);
            ASSERT_TRUE(before.whole);
            const Steps steps(0, 1);
            const Decoded now = streamedWay(z, len);
            EXPECT_TRUE(now.whole) << at;
            EXPECT_EQ(now.rc, before.rc) << "byte " << at << " ^ " << int(x);
            if (now.message != before.message) {
                ++differing;
                ADD_FAILURE() << "byte " << at << " ^ " << int(x) << " decodes otherwise";
            }
        }
    }
    EXPECT_EQ(differing, 0);
    // Cut anywhere (announced as long as it is): the same.
    for (int cut = 5; cut < len; ++cut) {
        const std::string part = reply.substr(0, static_cast<size_t>(cut));
        const std::string z = zlibOf(part);
        const Decoded before = wholeWay(z, cut);
        const Steps steps(0, 1);
        const Decoded now = streamedWay(z, cut);
        EXPECT_EQ(now.rc, before.rc) << cut;
        EXPECT_TRUE(now.message == before.message) << cut;
    }
}

// ---------------------------------------------------------------- memory

// The pages of the window that take memory.
size_t residentBytes(const char* data, int len) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t n = (static_cast<size_t>(len) + page - 1) / page;
    std::vector<unsigned char> in(n);
    if (::mincore(const_cast<char*>(data), static_cast<size_t>(len), in.data()) != 0) {
        return 0;
    }
    size_t resident = 0;
    for (unsigned char v : in) {
        resident += (v & 1) ? page : 0;
    }
    return resident;
}

class Measuring : public VnRecordSink<VnJob> {
public:
    explicit Measuring(const VnInflateWindow& w) : window_(w) {}
    void begin() override { taken = 0; }
    void take(std::unique_ptr<VnJob>) override {
        if (++taken % 256 == 0) {
            most = std::max(most, residentBytes(window_.data(), window_.length()));
        }
    }
    int taken = 0;
    size_t most = 0;

private:
    const VnInflateWindow& window_;
};

TEST_F(InflateWindow, ABigReplyTakesTheWindowNotItsSize) {
    const std::string reply = replyOf(60000);
    ASSERT_GT(reply.size(), 3u * VnInflateWindow::kDropBytes + 4 * VnInflateWindow::kStepBytes);
    const std::string z = zlibOf(reply);
    VnInflateWindow w;
    ASSERT_TRUE(w.open(z.data(), static_cast<int>(z.size()), static_cast<int>(reply.size())));
    Measuring sink(w);
    const VnJobList::SinkScope scope(sink);
    VnMessage m;
    ASSERT_EQ(m.unpack(w), 0);
    EXPECT_EQ(sink.taken, 60000);
    // What is inflated ahead (a step) and not given back yet (less than
    // kDropBytes, in whole 2 MB pages on either side).
    const size_t bound = VnInflateWindow::kDropBytes + VnInflateWindow::kStepBytes + (6u << 20);
    EXPECT_GT(sink.most, 0u);
    EXPECT_LE(sink.most, bound) << "of " << reply.size();
    EXPECT_TRUE(w.finish());
}

// ---------------------------------------------------------------- client

class InflateWindowClientTest : public ClientFixture {
protected:
    void TearDown() override {
        VnInflateWindow::streamFrom(0);
        ClientFixture::TearDown();
    }
    // A conversation with a peer that answers with `frame`: its verdict,
    // the error, the debug text and the reply, with replies of every size
    // inflated as they are decoded or not.
    struct Talk {
        bool ok = false;
        int error = 0;
        std::string reason;
        bool logged = false;  // the failure's line with its reason
        std::string reply;
    };
    Talk talk(const std::string& frame, bool streamed) {
        VnInflateWindow::streamFrom(streamed ? 1 : 0);
        LoopbackListener l;
        std::thread t([&] {
            if (l.accept() >= 0) {
                l.read(1, 500);
                l.write(frame);
            }
        });
        const size_t mark = debugText().size();
        VnClient client;
        client.conversetimeout(2000);
        VnMessage request(400), reply;
        Talk r;
        r.ok = client.converse(VnString("127.0.0.1"), l.port(), request, reply);
        t.join();
        r.error = client.error().integervalue();
        r.reason = client.error().value().str();
        r.logged = debugText().substr(mark).find("ERROR: unable to receive from 127.0.0.1 - " +
                                                 r.reason + ".\n") != std::string::npos;
        r.reply = packedOf(reply);
        return r;
    }
};

TEST_F(InflateWindowClientTest, ConversationsGiveTheSameRepliesAndFailures) {
    VnConnection::minimumWait(10);
    const std::string reply = replyOf(5);
    const std::string z = zlibOf(reply);
    const auto n = static_cast<std::int32_t>(z.size());
    const auto len = static_cast<std::int32_t>(reply.size());
    std::string flipped = z;
    flipped[z.size() / 2] = static_cast<char>(flipped[z.size() / 2] ^ 0x55);
    std::string badSum = z;
    badSum[z.size() - 1] = static_cast<char>(badSum[z.size() - 1] ^ 0x01);
    struct Case {
        const char* what;
        std::string frame;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"sound", frame(n, len, z), true},
        {"stream cut short", frame(n - 9, len, z.substr(0, z.size() - 9)), false},
        {"announced longer", frame(n, len + 1, z), false},
        {"announced shorter", frame(n, len - 1, z), false},
        {"a byte changed", frame(n, len, flipped), false},
        {"a wrong check sum", frame(n, len, badSum), false},
    };
    for (const Case& c : cases) {
        const Talk before = talk(c.frame, false);
        const Talk now = talk(c.frame, true);
        EXPECT_EQ(before.ok, c.ok) << c.what;
        EXPECT_EQ(now.ok, before.ok) << c.what;
        EXPECT_EQ(now.error, before.error) << c.what;
        EXPECT_EQ(now.reason, before.reason) << c.what;
        EXPECT_EQ(now.logged, !c.ok) << c.what;
        EXPECT_EQ(before.logged, !c.ok) << c.what;
        EXPECT_TRUE(now.reply == before.reply) << c.what;
    }
}

}  // namespace
