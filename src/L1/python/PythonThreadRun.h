#pragma once
// Python that runs on a thread other than the GUI thread (a plug-in's run in
// the background, a panel's read), which the GUI thread may interrupt. The
// GUI thread makes one and hands it to the task; the task marks its stretch
// of Python with a Scope. interrupt() raises KeyboardInterrupt into that
// thread's Python at its next step: Python looks between two bytecodes, so
// code inside one C call (a time.sleep, a farm call) gets it once that call
// returns, and code that catches it goes on; the caller then gives the run
// up. Nothing is raised before the stretch started or after it ended (its
// end takes back an interrupt not yet seen), so the thread's next task
// never meets it. Any thread.
#include <mutex>

class PythonThreadRun {
public:
    /// Marks the stretch of Python on the running thread (its lifetime).
    class Scope {
    public:
        explicit Scope(PythonThreadRun& run);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        PythonThreadRun& run_;
    };

    PythonThreadRun() = default;
    PythonThreadRun(const PythonThreadRun&) = delete;
    PythonThreadRun& operator=(const PythonThreadRun&) = delete;

    bool started() const;
    bool ended() const;
    /// Raises KeyboardInterrupt into the run while it runs; false when it
    /// has not started or has ended.
    bool interrupt();
    /// Interrupts raised so far.
    int interruptions() const;

private:
    mutable std::mutex mutex_;
    unsigned long thread_ = 0;
    bool started_ = false;
    bool ended_ = false;
    int interruptions_ = 0;
};
