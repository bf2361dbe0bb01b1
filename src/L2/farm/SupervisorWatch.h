#pragma once

// Whether the supervisor answers again, while something the user waits on
// has failed: pings the supervisor (a short ping, one at a time, off the
// calling thread) every interval until it answers. An answer that follows
// an unanswered ping means the supervisor is back: answersAgain() tells it,
// so that a list waiting for its next try asks at once instead of after its
// pause. A watch whose first ping is answered ends quietly: the supervisor
// answered all along and the failure had another cause.
//
//   auto* watch = new farm::SupervisorWatch(this);
//   connect(watch, &farm::SupervisorWatch::answersAgain, this, [this] { retryNow(); });
//   ...
//   watch->watch();  // after a failed reload
//
// Used on the thread it lives on (the GUI thread).

#include <QDateTime>
#include <QObject>
#include <functional>

namespace farm {

class SupervisorWatch : public QObject {
    Q_OBJECT

public:
    /// True when the supervisor answered; called on a pool thread.
    using Ping = std::function<bool()>;

    explicit SupervisorWatch(QObject* parent = nullptr);

    /// Starts watching; nothing when it watches already.
    void watch();
    bool watching() const { return watching_; }
    /// Since when the supervisor has not answered (the first unanswered
    /// ping of this watch); invalid while no ping went unanswered.
    QDateTime notAnsweringSince() const { return notAnsweringSince_; }

    /// At least this long between the starts of two pings (2000 ms).
    void setInterval(int milliseconds);
    /// The ping (by default the supervisor's short ping, answered by any
    /// reply).
    void setPing(Ping ping);

signals:
    /// The first ping of a watch that was not answered.
    void notAnswering(QDateTime since);
    /// A ping was answered after one that was not.
    void answersAgain();

private:
    void pingOnce();
    void answered(bool ok);

    Ping ping_;
    int intervalMs_ = 2000;
    bool watching_ = false;
    bool pinging_ = false;
    qint64 startedAtMs_ = 0;
    QDateTime notAnsweringSince_;
};

}  // namespace farm
