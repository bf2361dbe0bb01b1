#pragma once
// The interpreter lock. After start-up no thread holds it while idle, so any
// thread may run Python: every entry from C++ into the interpreter takes it
// through one PythonQtGil for its duration (it nests, and is a no-op before
// the interpreter has started). Code that waits on something else (a farm
// call, a file) while holding it lets go with PythonQtGilRelease.

class PythonQtGil {
public:
    PythonQtGil();
    ~PythonQtGil();
    PythonQtGil(const PythonQtGil&) = delete;
    PythonQtGil& operator=(const PythonQtGil&) = delete;

private:
    int state_ = 0;  // PyGILState_STATE
    bool held_ = false;
};

/// Lets go of the lock this thread holds for the guard's lifetime.
class PythonQtGilRelease {
public:
    PythonQtGilRelease();
    ~PythonQtGilRelease();
    PythonQtGilRelease(const PythonQtGilRelease&) = delete;
    PythonQtGilRelease& operator=(const PythonQtGilRelease&) = delete;

private:
    void* saved_ = nullptr;  // PyThreadState*
};
