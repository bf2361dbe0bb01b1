#pragma once
// The signals that ask the program to end (SIGTERM, SIGHUP: a logout, a
// `kill`, a service manager) reach the event loop as a Qt signal, so that
// the program ends as a close ends it, with its window state saved, instead
// of at once with everything since the last save lost.
#include <QObject>

class QSocketNotifier;

namespace platform {

/// While an object lives, SIGTERM and SIGHUP are caught: each is written to
/// a pipe (all a signal handler may safely do) and read on the object's
/// thread, which emits terminationRequested. After the first one the
/// signals' default action is back, so that a second ends a program whose
/// ending hangs. One object at a time; its end puts back the handlers that
/// were there before it.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    /// Whether the handlers are in place (false when the pipe could not be
    /// made or another object holds them).
    bool installed() const { return notifier_ != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();
    void restoreHandlers();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace platform
