#pragma once

// Tells that a job or worker query found no farm (refused, timed out, cut
// off), whichever part of the program asked and on whatever thread: the
// window watches the supervisor from the first such failure on, instead of
// waiting for a list's own reload or poll to fail (which may come a minute
// later). Reports that come while one is on its way to the GUI thread are
// one report.
//
//   connect(farm::FarmQueryFailures::me(), &farm::FarmQueryFailures::failed, watch,
//           &farm::SupervisorWatch::watch);

#include <QObject>
#include <atomic>

namespace farm {

class FarmQueryFailures : public QObject {
    Q_OBJECT

public:
    /// The one instance, living on the application's thread.
    static FarmQueryFailures* me();
    /// A query failed; any thread.
    static void report();

signals:
    /// On the application's thread, once for the reports since the last.
    void failed();

private:
    FarmQueryFailures() = default;
    std::atomic<bool> pending_{false};
};

}  // namespace farm
