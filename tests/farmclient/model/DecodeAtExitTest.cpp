// A farm call may still be decoding its reply on a pool thread when the
// program ends (the program waits for its pool a few seconds only). The
// records' field tables must then still be whole: the process ends cleanly
// instead of reading freed tables (a crash, or records decoded from
// garbage).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "model/VnDuty.h"
#include "model/VnDutyList.h"

namespace {

constexpr int kDuties = 3;
// Decodes the other thread must finish once static destruction has run.
constexpr int kDecodesAfterExit = 200;
// Looks of the exit handler at the decoder's count (a bound, not a time).
constexpr long kMaxLooks = 200L * 1000 * 1000;

// Exit codes of the child process.
constexpr int kWrongRecords = 3;
constexpr int kDecoderStalled = 4;

std::atomic<int> decodes{0};
std::atomic<const std::string*> wire{nullptr};

// A worker-record list whose duties carry a job with a path map, as the
// running-instances query returns them.
std::string dutyListWire() {
    VnDutyList list;
    for (int i = 0; i < kDuties; ++i) {
        auto* d = new VnDuty();
        d->job().id(100 + i);
        d->job().name(VnString("shot"));
        d->job().pathmap().addToDirectMap(VnString("/mnt/a"), VnString("/mnt/b"));
        d->subjob().id(i);
        d->ownHost().name(VnString("worker"));
        list.push(d);
    }
    list.pack();
    return std::string(list.packContents(), static_cast<size_t>(list.packSize()));
}

bool decodedWhole(const std::string& bytes) {
    VnDutyList list;
    if (list.unpack(bytes.data(), static_cast<int>(bytes.size())) != 0 ||
        list.length() != kDuties) {
        return false;
    }
    for (int i = 0; i < kDuties; ++i) {
        const VnDuty* d = list.get(i);
        if (d == nullptr || d->job().id() != 100 + i || d->subjob().id() != i ||
            d->host().name().str() != "worker" ||
            d->job().pathmap().directmap_keys().length() != 1) {
            return false;
        }
    }
    return true;
}

// Runs after the destructors of every static made after it was registered:
// the decoder goes on meanwhile and must finish its decodes.
void awaitDecodesAfterStatics() {
    const int from = decodes.load();
    for (long look = 0; look < kMaxLooks && decodes.load() < from + kDecodesAfterExit; ++look) {
        std::this_thread::yield();
    }
    if (decodes.load() < from + kDecodesAfterExit) {
        ::_exit(kDecoderStalled);
    }
}

[[noreturn]] void endWhileDecoding() {
    // Registered before any record's table is made, so it runs after their
    // destructors would have.
    std::atexit(awaitDecodesAfterStatics);
    wire = new std::string(dutyListWire());
    std::thread([] {
        for (;;) {
            if (!decodedWhole(*wire.load())) {
                ::_exit(kWrongRecords);
            }
            ++decodes;
        }
    }).detach();
    for (long look = 0; look < kMaxLooks && decodes.load() == 0; ++look) {
        std::this_thread::yield();
    }
    std::exit(0);
}

TEST(DecodeAtExit, ADecodeOnAnotherThreadOutlivesTheStatics) {
    // A fresh process: the tables are made only after the exit handler.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endWhileDecoding(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
