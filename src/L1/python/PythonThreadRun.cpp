#include "python/PythonThreadRun.h"

#include "python/PythonInclude.h"
#include "python/PythonQtGil.h"

PythonThreadRun::Scope::Scope(PythonThreadRun& run) : run_(run) {
    std::lock_guard<std::mutex> lock(run_.mutex_);
    run_.thread_ = PyThread_get_thread_ident();
    run_.started_ = true;
}

PythonThreadRun::Scope::~Scope() {
    // With the interpreter lock, which interrupt() holds while it raises:
    // an interrupt is either seen by the run or taken back here.
    PythonQtGil gil;
    std::lock_guard<std::mutex> lock(run_.mutex_);
    run_.ended_ = true;
    if (run_.interruptions_ > 0 && Py_IsInitialized()) {
        PyThreadState_SetAsyncExc(run_.thread_, nullptr);
    }
}

bool PythonThreadRun::started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}

bool PythonThreadRun::ended() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_;
}

bool PythonThreadRun::interrupt() {
    if (!Py_IsInitialized()) {
        return false;
    }
    PythonQtGil gil;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_ || ended_) {
        return false;
    }
    if (PyThreadState_SetAsyncExc(thread_, PyExc_KeyboardInterrupt) < 1) {
        return false;  // not inside Python right now
    }
    ++interruptions_;
    return true;
}

int PythonThreadRun::interruptions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return interruptions_;
}
