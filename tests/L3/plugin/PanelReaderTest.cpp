// A panel's reads off the GUI thread: one in flight, requests meanwhile
// read once more afterwards, only the newest request's answer arrives, a
// failure arrives with its reason, a reader gone gets nothing.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThreadPool>
#include <memory>

#include "EventLoopHelpers.h"
#include "PluginTestSupport.h"
#include "ui/pluginview/PanelReader.h"

namespace {

using ui::widget::PanelReader;

// Evaluates a Python expression by assigning it to _v in the main context and reading that
// variable back, so each call overwrites the previous value.
QVariant pythonValue(const QString& expression) {
    plugintest::runPython(QStringLiteral("_v = %1\n").arg(expression));
    return plugintest::mainContext().getVariable("_v");
}

class PanelReaderTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        plugintest::PluginTest::SetUp();
        // reader_ owns the reader, and Python reaches the same object under the name _reader,
        // which is how the tests call read with Python callables.
        reader_ =
            std::make_unique<PanelReader>("The test panel", plugintest::mainContext(), nullptr);
        plugintest::mainContext().addObject("_reader", reader_.get());
        // Each read n records that it started, waits at the gate (bounded),
        // then answers n or raises; done records what arrived.
        plugintest::runPython(
            "import threading\n"
            "_gate = threading.Event()\n"
            "_started = []\n"
            "_ended = []\n"
            "_arrived = []\n"
            "def _work(n, fails=None):\n"
            "    def work():\n"
            "        _started.append(n)\n"
            "        try:\n"
            "            if not _gate.wait(20):\n"
            "                raise RuntimeError('the gate never opened')\n"
            "            if fails:\n"
            "                raise vn.VnError(fails)\n"
            "            return {'read': n, 'rows': [['Jobs', n]]}\n"
            "        finally:\n"
            "            _ended.append(n)\n"
            "    return work\n"
            "def _done(result, error):\n"
            "    _arrived.append((result, error))\n");
    }
    // The gate opens first so that work still waiting there can return and the pool can drain
    // instead of sitting out the 20 s gate timeout. The reader goes only after that, then its
    // Python name. A test that has already reset reader_ passes through here unharmed, since
    // resetting an empty pointer does nothing.
    void TearDown() override {
        plugintest::runPython("_gate.set()\n");
        QThreadPool::globalInstance()->waitForDone(20000);
        reader_.reset();
        plugintest::runPython("del _reader\n");
        plugintest::PluginTest::TearDown();
    }
    int count(const char* list) { return pythonValue(QStringLiteral("len(%1)").arg(list)).toInt(); }

    std::unique_ptr<PanelReader> reader_;
};

TEST_F(PanelReaderTest, RequestsDuringAHeldReadGiveOneMoreReadAndOnlyItsAnswerArrives) {
    plugintest::runPython("_reader.read(_work(1), _done)\n");
    // Read 1 must have entered its work before more requests come; otherwise the later ones would
    // not be asked during a held read.
    ASSERT_TRUE(vntest::spinUntil([&] { return count("_started") == 1; }));
    EXPECT_TRUE(reader_->reading());
    // Twenty refreshes while the first read is held: each returns at once.
    QElapsedTimer clock;
    clock.start();
    plugintest::runPython("for n in range(2, 22):\n    _reader.read(_work(n), _done)\n");
    const qint64 asking = clock.elapsed();
    // The gate stays closed during the loop, so a call that waited for its read would block for up
    // to 20 s; the one-second limit tells the two behaviours apart.
    EXPECT_LT(asking, 1000) << "asking while a read is held took " << asking << " ms";
    EXPECT_EQ(count("_started"), 1);
    EXPECT_EQ(count("_arrived"), 0);

    plugintest::runPython("_gate.set()\n");
    // Waiting for an arrival and also for the reader to be idle means no further read is in flight
    // when the lists are compared.
    ASSERT_TRUE(vntest::spinUntil([&] { return count("_arrived") > 0 && !reader_->reading(); }));
    // Read 1 answered an older request: dropped. The newest request's work
    // ran once, and its answer is the only one.
    EXPECT_EQ(pythonValue("_started").toList(), (QVariantList{1, 21}));
    // range(2, 22) ends at 21, so 21 is the newest request and 2 to 20 never start. Each arrival
    // is a (result, error) pair, and error is the empty string on success.
    EXPECT_EQ(
        pythonValue("_arrived").toList(),
        (QVariantList{QVariantList{
            QVariantMap{{"read", 21}, {"rows", QVariantList{QVariantList{"Jobs", 21}}}}, ""}}));
    EXPECT_TRUE(plugintest::logOf("PLUGIN").messages().isEmpty());
}

TEST_F(PanelReaderTest, AFailureArrivesWithItsReasonAndIsLoggedOnceUntilAReadSucceeds) {
    plugintest::runPython("_gate.set()\n");
    const QString reason = "jobinfo failed: unable to contact the supervisor '127.0.0.1'";
    // Reads 1 and 2 raise the same reason; read 3 gets None for fails and returns its rows. Each
    // round waits for its own arrival, because requests made during a read would be merged into
    // one.
    for (int n = 1; n <= 3; ++n) {
        plugintest::runPython(
            QStringLiteral("_reader.read(_work(%1, %2), _done)\n")
                .arg(n)
                .arg(n < 3 ? QStringLiteral("\"%1\"").arg(reason) : QStringLiteral("None")));
        ASSERT_TRUE(vntest::spinUntil([&] { return count("_arrived") == n; }));
    }
    const QVariantList arrived = pythonValue("_arrived").toList();
    // A failed read hands over None, seen here as an invalid QVariant, with the bare reason. Only
    // the log line puts the reader's name in front.
    EXPECT_EQ(arrived.at(0), (QVariantList{QVariant(), reason}));
    EXPECT_EQ(arrived.at(1), (QVariantList{QVariant(), reason}));
    EXPECT_EQ(arrived.at(2).toList().value(1), "");
    EXPECT_EQ(plugintest::logOf("PLUGIN").messages(),
              QStringList{QStringLiteral("The test panel could not read: %1").arg(reason)});
}

TEST_F(PanelReaderTest, AReaderDestroyedWhileItReadsGetsNoAnswer) {
    plugintest::runPython("_reader.read(_work(1), _done)\n");
    ASSERT_TRUE(vntest::spinUntil([&] { return count("_started") == 1; }));
    // The work is still blocked at the gate here, so the reader disappears in the middle of a
    // read.
    reader_.reset();
    plugintest::runPython("_gate.set()\n");
    // _ended is filled in the finally block, before the work has returned, so the pool is drained
    // as well to cover whatever the worker does afterwards.
    ASSERT_TRUE(vntest::spinUntil([&] { return count("_ended") == 1; }));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
    // An answer queued for this thread would be delivered only when events are processed. Without
    // these calls the empty list would prove nothing.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(count("_arrived"), 0);
}

}  // namespace
