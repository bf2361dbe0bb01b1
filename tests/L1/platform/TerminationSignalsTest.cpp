// The signals that ask the program to end reach the event loop as a Qt
// signal, once; a second one has its default action back.
#include <gtest/gtest.h>

#include <QList>
#include <csignal>

#include "EventLoopHelpers.h"
#include "platform/TerminationSignals.h"

namespace {

using platform::TerminationSignals;

void (*dispositionOf(int signalNumber))(int) {
    struct sigaction current {};
    ::sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

TEST(TerminationSignalsTest, EachEndSignalArrivesOnTheEventLoopOnce) {
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        ASSERT_EQ(dispositionOf(signalNumber), SIG_DFL);
        {
            TerminationSignals caught;
            ASSERT_TRUE(caught.installed());
            EXPECT_NE(dispositionOf(signalNumber), SIG_DFL);
            QList<int> received;
            QObject::connect(&caught, &TerminationSignals::terminationRequested,
                             [&received](int number) { received << number; });
            ASSERT_EQ(::raise(signalNumber), 0);
            EXPECT_TRUE(vntest::spinUntil([&] { return !received.isEmpty(); }, 5000));
            vntest::spinFor(50);
            EXPECT_EQ(received, QList<int>{signalNumber});
            // A second request would end the program at once.
            EXPECT_EQ(dispositionOf(SIGTERM), SIG_DFL);
            EXPECT_EQ(dispositionOf(SIGHUP), SIG_DFL);
        }
        EXPECT_EQ(dispositionOf(signalNumber), SIG_DFL);
    }
}

TEST(TerminationSignalsTest, OneHolderAtATimeAndItsEndPutsBackWhatWasThere) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ::sigaction(SIGHUP, &ignore, &before);
    {
        TerminationSignals first;
        ASSERT_TRUE(first.installed());
        TerminationSignals second;
        EXPECT_FALSE(second.installed()) << "the first one keeps the signals";
    }
    EXPECT_EQ(dispositionOf(SIGHUP), SIG_IGN);
    ::sigaction(SIGHUP, &before, nullptr);
    // Free again for the next holder.
    TerminationSignals again;
    EXPECT_TRUE(again.installed());
}

}  // namespace
