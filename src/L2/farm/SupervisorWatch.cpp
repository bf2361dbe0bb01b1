/*
 * Pings the supervisor repeatedly until it answers, and signals the first silence and the return.
 * watch() begins a run, pingOnce() hands one ping to a guarded task, and answered() either ends
 * the run or sets a timer for the next ping. A valid notAnsweringSince_ marks a run that has seen
 * an unanswered ping.
 */
#include "farm/SupervisorWatch.h"

#include <QElapsedTimer>
#include <QTimer>

#include "api/VnApiPing.h"
#include "config/Constants.h"
#include "logging/GuardedTask.h"
#include "logging/LogManager.h"

namespace farm {

namespace {
const QString kPingTag = QStringLiteral("supervisor watch ping");

qint64 monotonicMs() {
    static QElapsedTimer clock;
    // The initialiser of a local static runs once, so later calls read the clock without
    // restarting it.
    static const bool started = (clock.start(), true);
    (void)started;
    return clock.elapsed();
}
}  // namespace

SupervisorWatch::SupervisorWatch(QObject* parent)
    : QObject(parent), ping_([] {
          // A supervisor that refuses or fails the ping still answers.
          return vnsupervisorreplies(config::constants::supervisorTimeoutVeryShort);
      }) {}

void SupervisorWatch::setInterval(int milliseconds) {
    intervalMs_ = qMax(1, milliseconds);
}

void SupervisorWatch::setPing(Ping ping) {
    if (ping) {
        ping_ = std::move(ping);
    }
}

void SupervisorWatch::watch() {
    if (watching_) {
        return;
    }
    watching_ = true;
    notAnsweringSince_ = QDateTime();
    pingOnce();
}

void SupervisorWatch::pingOnce() {
    if (!watching_ || pinging_) {
        return;
    }
    pinging_ = true;
    startedAtMs_ = monotonicMs();
    // The task gets its own copy, so setPing() can replace ping_ while a ping is out.
    Ping ping = ping_;
    logging::runGuardedTask(
        this, kPingTag, [ping] { return ping(); }, [this](bool ok) { answered(ok); },
        [this](const QString&) { answered(false); });
}

void SupervisorWatch::answered(bool ok) {
    pinging_ = false;
    if (ok) {
        const bool wasDown = notAnsweringSince_.isValid();
        // Cleared before the signal, so a slot of answersAgain() can call watch() and start a new
        // run.
        watching_ = false;
        notAnsweringSince_ = QDateTime();
        if (wasDown) {
            VN_LOG_INFO(QStringLiteral("The supervisor answers again"));
            emit answersAgain();
        }
        return;
    }
    if (!notAnsweringSince_.isValid()) {
        notAnsweringSince_ = QDateTime::currentDateTime();
        VN_LOG_WARNING(QStringLiteral("The supervisor does not answer; asking it every %1 ms")
                           .arg(intervalMs_));
        emit notAnswering(notAnsweringSince_);
    }
    // The next ping a whole interval after this one started: a ping that
    // waited its whole time-out is followed at once.
    const qint64 left = intervalMs_ - (monotonicMs() - startedAtMs_);
    // With 2000 ms, a ping that took 500 leaves 1500; one that took 3000 gives -1000, raised to 0.
    QTimer::singleShot(static_cast<int>(qMax<qint64>(0, left)), this, [this] { pingOnce(); });
}

}  // namespace farm
