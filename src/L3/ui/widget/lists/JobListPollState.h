#pragma once
// What a job list dock and its poll share: the running flag, the lower
// bound of the next poll window, the poll's sleep and the signals by which
// the poll tells the dock what it found. It outlives whichever of the two
// goes first (each holds it by shared_ptr), so that a dock closed while its
// poll waits for the farm goes at once and the poll, when the farm answers,
// tells nobody. Lives on the GUI thread; its signals are emitted from the
// poll's thread (queued to the dock's).

#include <QMap>
#include <QObject>
#include <QVariant>
#include <atomic>
#include <memory>

namespace ui {
namespace widget {

class JobListPollState : public QObject {
    Q_OBJECT

public:
    /// A new state, freed on its own thread when the last holder lets go
    /// (the poll's thread may be the last).
    static std::shared_ptr<JobListPollState> create();

    bool running() const { return running_.load(); }
    /// Ends the poll: it looks no more, and its sleep ends within 100 ms.
    void stop() { running_.store(false); }
    /// Waits until the milliseconds have passed or stop() was called,
    /// checking both every 100 ms.
    void sleep(int milliseconds) const;

    /// Farm seconds: the lower bound of the next poll window.
    int lastCheck() const { return lastCheck_.load(); }
    void setLastCheck(int farmSeconds) { lastCheck_.store(farmSeconds); }
    /// Moves the bound back to `farmSeconds` if it is later (a fetch that
    /// failed asks for its window again).
    void rewindTo(int farmSeconds);

signals:
    void candidates(QMap<QVariant, int> lastUpdates, int windowStart);
    void polled();
    void pollFailed();

private:
    JobListPollState() = default;

    std::atomic<bool> running_{true};
    std::atomic<int> lastCheck_{0};
};

}  // namespace widget
}  // namespace ui
