// The interpreter shared between threads: no thread keeps the lock while
// idle, handles cross threads, and errors reach the context they came from.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "../../support/EventLoopHelpers.h"
#include "../../support/RecordingLogger.h"
#include "PythonTestSupport.h"
#include "config/Constants.h"

namespace {

using namespace std::chrono_literals;

/// Runs f on a thread of its own; true when it ended within the time. A
/// thread stuck on the lock is left behind (detached) so the test fails
/// instead of hanging.
bool runOnThread(std::function<void()> f, std::chrono::milliseconds limit = 10s) {
    // Shared with the thread, because after a timeout this function returns while the thread may
    // still run and set the promise later.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([f = std::move(f), done] {
        f();
        done->set_value();
    }).detach();
    return finished.wait_for(limit) == std::future_status::ready;
}

class PythonThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pytest::ensurePython();
        context = PythonQt::self()->createUniqueModule();
    }
    PythonQtObjectPtr context;
};

TEST_F(PythonThreadsTest, AnotherThreadRunsPythonWhileTheGuiThreadIsIdle) {
    QVariant total;
    // The GUI thread only waits here. If it still held the interpreter lock, the worker could not
    // run its script and the 10 seconds would run out.
    ASSERT_TRUE(runOnThread([&] {
        context.evalScript(QStringLiteral("total = sum(range(1000))\n"));
        total = context.getVariable(QStringLiteral("total"));
    }));
    EXPECT_EQ(total.toInt(), 499500);
}

TEST_F(PythonThreadsTest, PythonWaitingOnAThreadLetsTheGuiThreadRunPython) {
    // The worker waits inside Python until the GUI thread, also through
    // Python, lets it go: both must get the lock in turn.
    context.evalScript(QStringLiteral(
        "import threading\nstarted = threading.Event()\ngo = threading.Event()\nwaited = None\n"));
    auto workerDone = std::make_shared<std::atomic<bool>>(false);
    // The thread gets its own handle to the module, which stays valid however long the detached
    // thread lives.
    std::thread([waiting = context, workerDone]() mutable {
        waiting.evalScript(QStringLiteral("started.set()\nwaited = go.wait(10)\n"));
        *workerDone = true;
    }).detach();
    // Each poll runs Python on this thread while the worker sits in go.wait, which gives up the
    // lock as it blocks.
    ASSERT_TRUE(vntest::spinUntil(
        [&] {
            return context.evalScript(QStringLiteral("started.is_set()"), Py_eval_input).toBool();
        },
        10000));
    // Still false: the worker has not got past its wait, so the poll above did run beside it.
    EXPECT_FALSE(workerDone->load());
    context.evalScript(QStringLiteral("go.set()\n"));
    ASSERT_TRUE(vntest::spinUntil([&] { return workerDone->load(); }, 10000));
    // wait() returns False when its 10 seconds pass, so True means go.set() woke it.
    EXPECT_TRUE(context.getVariable(QStringLiteral("waited")).toBool());
}

TEST_F(PythonThreadsTest, HandlesAreCopiedAndDroppedOnManyThreadsAtOnce) {
    context.evalScript(QStringLiteral("items = []\n"));
    PythonQtObjectPtr items = context.getObject(QStringLiteral("items"));
    PythonQtObjectPtr append = items.getObject(QStringLiteral("append"));
    ASSERT_FALSE(append.isNull());
    constexpr int threads = 4;
    constexpr int rounds = 300;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is copied, as the loop goes on changing it; the rest can be captured by reference
        // because the threads are joined below.
        workers.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                PythonQtObjectPtr copy = append;  // reference counts from many threads
                QVariant wrapped = QVariant::fromValue(copy);
                PythonQtObjectPtr back(wrapped);
                // Each number is handed in once: thread 2 in round 5 appends 2 * 300 + 5 = 605. A
                // set of 1200 numbers therefore means that no call was lost.
                back.call(QVariantList{t * rounds + i});
            }
        });
    }
    for (std::thread& w : workers) {
        w.join();
    }
    EXPECT_EQ(context.evalScript(QStringLiteral("len(set(items))"), Py_eval_input).toInt(),
              threads * rounds);
}

TEST_F(PythonThreadsTest, AnErrorReachesItsOwnContextWithTypeTextAndTraceback) {
    PythonQtObjectPtr other = PythonQt::self()->createUniqueModule();
    // Errors of context, errors of the other module, and those of every context together.
    std::vector<PythonQtError> mine, theirs, all;
    auto a =
        QObject::connect(PythonQt::self()->contextSignals(context), &PythonQtContextSignals::error,
                         [&](const PythonQtError& e) { mine.push_back(e); });
    auto b =
        QObject::connect(PythonQt::self()->contextSignals(other), &PythonQtContextSignals::error,
                         [&](const PythonQtError& e) { theirs.push_back(e); });
    auto c = QObject::connect(PythonQt::self(), &PythonQt::pythonError,
                              [&](const PythonQtError& e) { all.push_back(e); });
    auto errors = vntest::recorderFor(logging::logLevelError);
    // Lines logged by earlier tests would upset the count of 2 below.
    errors->clear();

    // Raised directly, and from a function of the context called from C++.
    pytest::capture([&] {
        context.evalScript(QStringLiteral("def fail(n):\n    return n / 0\n"));
        // Defining fail raises nothing; the two errors come from this line and from the call after
        // it.
        context.evalScript(QStringLiteral("1 / 0\n"));
        context.call(QStringLiteral("fail"), {3});
    });
    // The handlers write to vectors on this stack, so they must go before the test returns.
    QObject::disconnect(a);
    QObject::disconnect(b);
    QObject::disconnect(c);

    ASSERT_EQ(mine.size(), 2u);
    EXPECT_TRUE(theirs.empty());
    EXPECT_EQ(all.size(), 2u);
    const QString name = PythonQt::self()->lastError().context;
    EXPECT_TRUE(name.startsWith(QStringLiteral("__vn_context_"))) << name.toStdString();
    for (const PythonQtError& e : mine) {
        EXPECT_EQ(e.type, "ZeroDivisionError");
        EXPECT_EQ(e.text, "division by zero");
        EXPECT_EQ(e.context, name);
        EXPECT_TRUE(e.traceback.startsWith("Traceback (most recent call last):"))
            << e.traceback.toStdString();
    }
    // The second error came through call(), so its traceback must name the function it passed
    // through.
    EXPECT_TRUE(mine[1].traceback.contains("in fail")) << mine[1].traceback.toStdString();
    // Each became one log line at ERROR carrying the traceback.
    const QStringList lines = errors->messages();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains(name) && lines[1].contains("in fail") &&
                lines[1].contains("ZeroDivisionError: division by zero"))
        << lines[1].toStdString();
}

TEST_F(PythonThreadsTest, AnErrorOnAnotherThreadIsNotedThereAndSignalledToTheGuiThread) {
    std::vector<PythonQtError> received;
    QThread* receivedOn = nullptr;
    QObject receiver;
    // With receiver as context object Qt queues the call to the thread receiver lives in, instead
    // of running it on the worker that failed. receiver is declared after the vector, so it is
    // destroyed first and takes the connection with it.
    QObject::connect(PythonQt::self()->contextSignals(context), &PythonQtContextSignals::error,
                     &receiver, [&](const PythonQtError& e) {
                         received.push_back(e);
                         receivedOn = QThread::currentThread();
                     });
    // Clears what an earlier script on this thread may have left, or the hadError check below
    // could fail for an old error.
    PythonQt::self()->clearError();
    bool workerSawError = false;
    ASSERT_TRUE(runOnThread([&] {
        context.evalScript(QStringLiteral("raise ValueError('bad frame range')\n"));
        // Asked on the worker itself, because the error state is kept per thread.
        workerSawError = PythonQt::self()->hadError();
    }));
    EXPECT_TRUE(workerSawError);
    EXPECT_FALSE(PythonQt::self()->hadError());  // this thread ran nothing that failed
    // The queued call arrives only once this thread handles its events, so it is waited for.
    ASSERT_TRUE(vntest::spinUntil([&] { return !received.empty(); }, 5000));
    EXPECT_EQ(received.front().type, "ValueError");
    EXPECT_EQ(received.front().text, "bad frame range");
    EXPECT_EQ(receivedOn, QThread::currentThread());
}

}  // namespace
