/*
 * Keeps a counted reference to a Python object and evaluates code, looks names up and makes calls
 * on it. Work that may raise goes through guarded, which takes the lock, clears the error flag and
 * turns an exception into a report and an empty variant. Evaluations and calls pass through
 * watched first, which opens a watchdog run around guarded. getVariable and the call by name both
 * start from getObject, which treats an absent name as a null handle and reports nothing itself.
 */
#include "python/PythonQtObjectPtr.h"

#include <QFile>

#include "python/PythonQtPrivate.h"
#include "python/PythonQtWatchdog.h"

namespace {

/// The namespace code of a module runs in; for other objects their __dict__.
py::object namespaceOf(PyObject* object) {
    if (PyModule_Check(object)) {
        py::object dict = py::reinterpret_borrow<py::object>(PyModule_GetDict(object));
        // Code run with this dictionary as its globals finds print, len and the like through this
        // entry. One that is already there is left alone.
        if (!dict.contains("__builtins__")) {
            dict["__builtins__"] = py::module_::import("builtins");
        }
        return dict;
    }
    if (PyDict_Check(object)) {
        return py::reinterpret_borrow<py::object>(object);
    }
    // An object without a __dict__ raises here. The callers are inside guarded, so that ends as a
    // report.
    return py::reinterpret_borrow<py::object>(object).attr("__dict__");
}

/// Runs f under the interpreter lock with errors reported instead of
/// thrown, under the name of the context `where` belongs to; the error flag
/// tells the outcome of this one call.
template <class F>
QVariant guarded(PyObject* where, F&& f) {
    PythonQt* pq = PythonQt::self();
    if (!pq) {
        return QVariant();
    }
    PythonQtGil gil;
    pq->clearError();
    try {
        return f();
    } catch (py::error_already_set& e) {
        // error_already_set is itself a std::exception, so this branch must stay ahead of the
        // general one. restore makes the caught error the interpreter's current one again before
        // handleError; a plain C++ exception has no Python error behind it, so the other branch
        // sets a RuntimeError.
        e.restore();
        pq->handleError(PythonQtPrivate::contextNameOf(where));
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
        pq->handleError(PythonQtPrivate::contextNameOf(where));
    }
    // Reached only after a report. An empty variant alone does not mean failure, since a
    // successful Py_file_input run returns one too.
    return QVariant();
}

/// The same for code that runs Python of a plug-in's (evaluations and
/// calls): watched, and refused while another run is paused in a turn of
/// the event loop. A refused run evaluates nothing and reports an error.
template <class F>
QVariant watched(PyObject* where, F&& f) {
    PythonQt* pq = PythonQt::self();
    if (!pq) {
        return QVariant();
    }
    // Declared before the run, so the run also ends with the lock still held. guarded takes the
    // lock again, which nests.
    PythonQtGil gil;
    // Named only where it would be shown: nested runs belong to the outer one.
    const QString owner =
        PythonQtWatchdog::running() ? QString() : PythonQtPrivate::contextNameOf(where);
    PythonQtWatchdog::Run run(owner);
    // If plug-in A is paused in its turn of the event loop and a timer on the GUI thread calls
    // into B, the run is refused, refusedBy() gives A's name and f is never entered. Runs on other
    // threads are admitted.
    if (!run.admitted()) {
        pq->clearError();
        pq->noteNotRun(PythonQtPrivate::contextNameOf(where), run.refusedBy());
        return QVariant();
    }
    return guarded(where, std::forward<F>(f));
}

}  // namespace

PythonQtObjectPtr::PythonQtObjectPtr(PyObject* object) : object_(object) {
    if (object_) {
        PythonQtGil gil;
        Py_INCREF(object_);
    }
}

PythonQtObjectPtr::PythonQtObjectPtr(const QVariant& variant) {
    if (variant.userType() == qMetaTypeId<PythonQtObjectPtr>()) {
        *this = variant.value<PythonQtObjectPtr>();
        return;
    }
    PythonQtPrivate* d = PythonQtPrivate::get();
    if (!d || !variant.isValid()) {
        return;
    }
    // There is no object yet to name a context by, hence the null. If the conversion fails the
    // handle stays null and the error is reported.
    guarded(nullptr, [&] {
        // o gives up its reference when the lambda ends, so the handle has to take one of its own
        // through the assignment.
        py::object o = d->toPython(variant);
        *this = o.ptr();
        return QVariant();
    });
}

PythonQtObjectPtr::PythonQtObjectPtr(const PythonQtObjectPtr& other) : object_(other.object_) {
    if (object_) {
        PythonQtGil gil;
        Py_INCREF(object_);
    }
}

// The reference changes hands without its count changing, so no lock is needed.
PythonQtObjectPtr::PythonQtObjectPtr(PythonQtObjectPtr&& other) noexcept : object_(other.object_) {
    other.object_ = nullptr;
}

PythonQtObjectPtr& PythonQtObjectPtr::operator=(const PythonQtObjectPtr& other) {
    if (this != &other) {
        *this = other.object_;
    }
    return *this;
}

PythonQtObjectPtr& PythonQtObjectPtr::operator=(PythonQtObjectPtr&& other) noexcept {
    if (this != &other) {
        // The handle gets its new value before the old object is released: dropping the last
        // reference can run Python code, which must not find the handle pointing at a dying
        // object.
        PyObject* old = object_;
        object_ = other.object_;
        other.object_ = nullptr;
        if (old) {
            PythonQtGil gil;
            Py_DECREF(old);
        }
    }
    return *this;
}

PythonQtObjectPtr& PythonQtObjectPtr::operator=(PyObject* object) {
    if (!object && !object_) {
        return *this;
    }
    PythonQtGil gil;
    // Counted up before the old object is counted down. Assigning the object already held, with a
    // count of 1, goes to 2 and back to 1 instead of passing through 0 and freeing it.
    Py_XINCREF(object);
    PyObject* old = object_;
    object_ = object;
    Py_XDECREF(old);
    return *this;
}

PythonQtObjectPtr::~PythonQtObjectPtr() {
    // A handle kept in static storage may die after the process stopped
    // running Python; the interpreter is never finalised, so this is safe
    // as long as it was started.
    if (object_ && Py_IsInitialized()) {
        PythonQtGil gil;
        Py_DECREF(object_);
    }
}

// The caller must own the reference it passes. A borrowed one would be given back once too often
// when the handle lets go.
void PythonQtObjectPtr::setNewRef(PyObject* object) {
    PyObject* old = object_;
    object_ = object;
    if (old) {
        PythonQtGil gil;
        Py_DECREF(old);
    }
}

QVariant PythonQtObjectPtr::evalScript(const QString& script, int start) {
    if (!object_) {
        return QVariant();
    }
    return watched(object_, [&] {
        py::object globals = namespaceOf(object_);
        const QByteArray code = script.toUtf8();
        // The same dictionary serves as globals and locals, so names assigned at the top level
        // become module globals that functions defined there, and later scripts, can see.
        PyObject* result = PyRun_String(code.constData(), start, globals.ptr(), globals.ptr());
        if (!result) {
            // The exception picks up the error Python has just set, which guarded then reports.
            throw py::error_already_set();
        }
        py::object value = py::reinterpret_steal<py::object>(result);
        return start == Py_file_input ? QVariant() : PythonQtPrivate::get()->toVariant(value);
    });
}

void PythonQtObjectPtr::evalFile(const QString& fileName) {
    if (!object_) {
        return;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    // Read before watched takes the lock, so this call does not keep other threads' Python waiting
    // for the disk.
    const QByteArray code = file.readAll();
    watched(object_, [&] {
        py::object globals = namespaceOf(object_);
        // Compiled as a separate step so that the code carries the file's name, which tracebacks
        // then show.
        py::object compiled = py::reinterpret_steal<py::object>(
            Py_CompileString(code.constData(), fileName.toUtf8().constData(), Py_file_input));
        if (!compiled) {
            throw py::error_already_set();
        }
        PyObject* result = PyEval_EvalCode(compiled.ptr(), globals.ptr(), globals.ptr());
        if (!result) {
            throw py::error_already_set();
        }
        Py_DECREF(result);
        return QVariant();
    });
}

PythonQtObjectPtr PythonQtObjectPtr::getObject(const QString& name) {
    PythonQtObjectPtr found;
    if (!object_ || !PythonQt::self()) {
        return found;
    }
    PythonQtGil gil;
    // A dotted name reads attributes of the global it starts with.
    const QStringList parts = name.split(QLatin1Char('.'));
    // For "os.path.join" on a module, os comes from the module's dictionary, then path and join
    // are read as attributes, each step replacing current. On a handle that is not a module the
    // first part is an attribute as well.
    py::object current = py::reinterpret_borrow<py::object>(object_);
    for (int i = 0; i < parts.size(); ++i) {
        const std::string part = parts.at(i).toStdString();
        PyObject* next = nullptr;
        if (i == 0 && PyModule_Check(current.ptr())) {
            next = PyDict_GetItemString(PyModule_GetDict(current.ptr()), part.c_str());
            // The dictionary only lends its reference while PyObject_GetAttrString gives a new
            // one. Counting up here lets both be stolen below.
            Py_XINCREF(next);
        } else {
            next = PyObject_GetAttrString(current.ptr(), part.c_str());
            if (!next) {
                // A failed attribute read counts as absent, and its error must not stay set for
                // the next Python call on this thread.
                PyErr_Clear();
            }
        }
        if (!next) {
            return found;
        }
        current = py::reinterpret_steal<py::object>(next);
    }
    found = current.ptr();
    return found;
}

QVariant PythonQtObjectPtr::getVariable(const QString& name) {
    // This handle keeps the value alive between the look-up and the conversion, when the lock may
    // be free and another thread may rebind the name.
    PythonQtObjectPtr object = getObject(name);
    if (object.isNull()) {
        return QVariant();
    }
    return guarded(object_, [&] {
        return PythonQtPrivate::get()->toVariant(
            py::reinterpret_borrow<py::object>(object.object()));
    });
}

void PythonQtObjectPtr::addVariable(const QString& name, const QVariant& value) {
    if (!object_) {
        return;
    }
    guarded(object_, [&] {
        // Converted first, so a value that cannot be converted leaves an existing variable as it
        // was.
        py::object v = PythonQtPrivate::get()->toPython(value);
        py::object target = py::reinterpret_borrow<py::object>(object_);
        if (PyModule_Check(object_)) {
            namespaceOf(object_)[name.toStdString().c_str()] = v;
        } else {
            target.attr(name.toStdString().c_str()) = v;
        }
        return QVariant();
    });
}

void PythonQtObjectPtr::addObject(const QString& name, QObject* object) {
    addVariable(name, QVariant::fromValue(object));
}

void PythonQtObjectPtr::removeVariable(const QString& name) {
    if (!object_) {
        return;
    }
    guarded(object_, [&] {
        if (PyModule_Check(object_)) {
            py::object ns = namespaceOf(object_);
            // Removing a name that is not there is no error, for a module or any other object.
            if (ns.contains(name.toStdString())) {
                ns.attr("pop")(name.toStdString());
            }
        } else if (PyObject_HasAttrString(object_, name.toStdString().c_str())) {
            py::delattr(py::reinterpret_borrow<py::object>(object_), name.toStdString().c_str());
        }
        return QVariant();
    });
}

QVariant PythonQtObjectPtr::call(const QVariantList& args, const QVariantMap& kwargs) {
    if (!object_) {
        return QVariant();
    }
    return watched(object_, [&] {
        PythonQtPrivate* d = PythonQtPrivate::get();
        // Arguments are converted inside the guard and before the call, so one that fails is
        // reported and the callable is never entered.
        py::tuple positional(args.size());
        for (int i = 0; i < args.size(); ++i) {
            positional[static_cast<size_t>(i)] = d->toPython(args.at(i));
        }
        py::dict keywords;
        for (auto it = kwargs.constBegin(); it != kwargs.constEnd(); ++it) {
            keywords[it.key().toStdString().c_str()] = d->toPython(it.value());
        }
        // An object that cannot be called raises TypeError here and is reported like an error from
        // its own code.
        PyObject* result = PyObject_Call(object_, positional.ptr(), keywords.ptr());
        if (!result) {
            throw py::error_already_set();
        }
        return d->toVariant(py::reinterpret_steal<py::object>(result));
    });
}

QVariant PythonQtObjectPtr::call(const QString& callable, const QVariantList& args,
                                 const QVariantMap& kwargs) {
    PythonQtObjectPtr function = getObject(callable);
    if (function.isNull()) {
        if (PythonQt* pq = PythonQt::self()) {
            PythonQtGil gil;
            // A missing callable is reported as Python would report an unknown name, under this
            // handle's context. Builtins are not searched, so "len" ends here unless the module
            // itself defines it.
            PyErr_Format(PyExc_NameError, "name '%s' is not defined",
                         callable.toUtf8().constData());
            pq->clearError();
            pq->handleError(PythonQtPrivate::contextNameOf(object_));
        }
        return QVariant();
    }
    // Errors from the call itself are reported under the function's own context, not this
    // handle's.
    return function.call(args, kwargs);
}
