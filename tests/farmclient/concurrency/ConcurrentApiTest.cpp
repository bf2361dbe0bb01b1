// API calls from many threads against the simulated farm, as the GUI's
// thread pool makes them: the shared supervisor and time-out change under
// them, and every thread reads the last error of its own calls.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../core/ClientFixture.h"
#include "FarmSimFixture.h"
#include "api/VnApi.h"
#include "core/VnClient.h"
#include "core/VnError.h"
#include "core/VnStringList.h"

namespace {

const int kThreads = 8;
const int kRounds = 20;
const int kPing = 400;
// A request only this test's farm knows: answered with an error reply
// whose code is the number the caller sent.
const int kFailWithMyCode = 9901;

void failWithCallersCode(FarmSim&, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    int code = 1;
    const VnStringList* asked = request.contenttype() == VnStringList::kType
                                    ? dynamic_cast<const VnStringList*>(request.content())
                                    : nullptr;
    if (asked && asked->length() > 0) {
        code = asked->get(0)->integervalue();
    }
    reply.tag(VnMessage::kErrorReply);
    VnError* e = new VnError(code);
    reply.content(e);
}

class ConcurrentApiTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        ASSERT_TRUE(farm_.started()) << farm_->error();
        farm_->handle(kFailWithMyCode, failWithCallersCode);
        settings("supervisor_host = 127.0.0.1\nsupervisor_port = " +
                 std::to_string(farm_->supervisorPort()) + "\n");
    }
    void TearDown() override {
        vnsetsupervisor(VnString());
        vnsettimeout(0);
        ClientFixture::TearDown();
    }

    // Each side waits a fifth of its time-out for each step of a
    // conversation. Under the thread sanitizer, a thread's first compression
    // touches fresh memory whose shadow pages can take the process most of a
    // second to map when eight threads do it at once, so both the farm and
    // the callers get time-outs far longer than the test farm's usual 2 s.
    static FarmSimOptions patientFarm() {
        FarmSimOptions o = farmSimTestOptions();
        o.connectionTimeout = 60000;
        return o;
    }
    FarmSimRunner farm_{patientFarm()};
};

TEST_F(ConcurrentApiTest, EachThreadReadsTheErrorOfItsOwnCalls) {
    std::atomic<int> pinged{0};
    std::atomic<int> ownError{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const int mine = 100001 + t;
            for (int i = 0; i < kRounds; ++i) {
                VnApiRequest ping(kPing);
                ping.checks = VnApiRequest::kNoChecks;
                VnMessage pong;
                if (_vn_exchange(ping, pong)) {
                    ++pinged;
                }
                VnStringList code;
                code.push(new VnString(VnString(mine)));
                VnApiRequest fail(kFailWithMyCode);
                fail.content = &code;
                fail.checks = VnApiRequest::kNoChecks;
                VnMessage reply;
                _vn_exchange(fail, reply);
                if (vnerror().integervalue() == mine) {
                    ++ownError;
                }
            }
        });
    }
    // The shared settings change while the calls run. Both time-outs are
    // long for the reason the farm's is (above).
    std::thread changer([&] {
        for (int i = 0; !done; ++i) {
            vnsetsupervisor(i % 2 ? VnString("127.0.0.1") : VnString());
            vnsettimeout(i % 2 ? 60000 : 0);
            (void)vngetsupervisor();
            (void)vngettimeout();
            std::this_thread::yield();
        }
    });
    for (std::thread& th : threads) {
        th.join();
    }
    done = true;
    changer.join();
    EXPECT_EQ(pinged, kThreads * kRounds);
    EXPECT_EQ(ownError, kThreads * kRounds);
    EXPECT_EQ(farm_->served(kPing), kThreads * kRounds);
}

}  // namespace
