/*
 * Takes or lets go of the interpreter lock in a constructor and undoes in the destructor only what
 * that constructor did, so a guard made before start-up does nothing.
 */
#include "python/PythonQtGil.h"

#include "python/PythonInclude.h"

PythonQtGil::PythonQtGil() {
    if (Py_IsInitialized()) {
        state_ = static_cast<int>(PyGILState_Ensure());
        held_ = true;
    }
}

PythonQtGil::~PythonQtGil() {
    if (held_) {
        PyGILState_Release(static_cast<PyGILState_STATE>(state_));
    }
}

PythonQtGilRelease::PythonQtGilRelease() {
    if (Py_IsInitialized() && PyGILState_Check()) {
        saved_ = PyEval_SaveThread();
    }
}

PythonQtGilRelease::~PythonQtGilRelease() {
    if (saved_) {
        PyEval_RestoreThread(static_cast<PyThreadState*>(saved_));
    }
}
