// The interpreter's start, its output streams, the PythonQt package and the
// Python face of QObjects.
#include "python/PythonQt.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QMutexLocker>

#include "logging/LogManager.h"
#include "python/PythonQtPrivate.h"
#include "python/PythonQtWatchdog.h"

namespace {

// Null until init() has made the instance; PythonQtPrivate::get() and the streams test it before
// any use.
PythonQt* theInstance = nullptr;

// Errors are noted per thread: each thread asks about its own last call.
thread_local bool threadHadError = false;
// clearError() resets only the flag and leaves this text, so it describes the last call only while
// hadError() is true.
thread_local PythonQtError threadLastError;

// Text of a Python object as str() gives it. An object's own __str__ may raise; the error is then
// dropped and the result is empty. The caller holds the interpreter lock.
QString pyText(py::handle object) {
    try {
        return QString::fromStdString(py::str(object).cast<std::string>());
    } catch (py::error_already_set&) {
        PyErr_Clear();
        return QString();
    }
}

PythonQtContextSignals* writerSignals();

/// What sys.stdout and sys.stderr become: every write is one signal, and
/// one more of the context whose code wrote it (a panel shows its own
/// output only, not every plug-in's).
struct PythonQtStream {
    // Picks the pair of signals: false for the standard output, true for the error output.
    bool error = false;
    // Text written while there is no instance is dropped. Otherwise the general signal goes out
    // first, then the one of the writing context, so a listener on both gets the text twice.
    void write(const py::str& text) const {
        if (!theInstance) {
            return;
        }
        const QString s = QString::fromStdString(text.cast<std::string>());
        if (error) {
            emit theInstance->pythonStdErr(s);
        } else {
            emit theInstance->pythonStdOut(s);
        }
        if (PythonQtContextSignals* own = writerSignals()) {
            if (error) {
                emit own->stdErr(s);
            } else {
                emit own->stdOut(s);
            }
        }
    }
};

/// The Python object standing for a QObject: its public slots and
/// invokables are methods, its properties attributes. A deleted object
/// raises instead of crashing.
struct PythonQtQObjectRef {
    // Becomes null by itself when the QObject is destroyed, which is how alive() notices. The
    // address must belong to a living object when the wrapper is made, since the QPointer
    // registers with it there.
    QPointer<QObject> object;
    explicit PythonQtQObjectRef(quintptr address) : object(reinterpret_cast<QObject*>(address)) {}

    // pybind11 turns the exception into a Python RuntimeError, so a script can catch it.
    QObject* alive() const {
        if (!object) {
            throw std::runtime_error("the wrapped C++ object has been deleted");
        }
        return object.data();
    }
};

// Python calls __getattr__ only after the normal lookup has failed, so _vn_object never gets here.
// The order is methods, declared properties, dynamic properties: a method hides a property of the
// same name.
py::object qobjectAttribute(PythonQtQObjectRef& self, const std::string& attribute) {
    QObject* object = self.alive();
    const QByteArray name = QByteArray::fromStdString(attribute);
    const QMetaObject* mo = object->metaObject();
    QList<PythonQtSlot> overloads;
    // Starts at 0 so that inherited methods are found too. One name can match several entries: Qt
    // lists a slot f(int a, int b = 0) as both f(int,int) and f(int), and both become candidates
    // for the call.
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.name() == name && m.access() == QMetaMethod::Public &&
            (m.methodType() == QMetaMethod::Slot || m.methodType() == QMetaMethod::Method)) {
            overloads.append({object, m, false});
        }
    }
    if (!overloads.isEmpty()) {
        // A script may keep the bound method longer than the object lives. The overloads hold a
        // plain pointer, so the guard has to be tested on each call before they are used.
        QPointer<QObject> guard = object;
        const QString what = QString::fromLatin1(mo->className()) + "." + QString::fromLatin1(name);
        return py::cpp_function([guard, overloads, what](py::args args) -> py::object {
            if (!guard) {
                throw std::runtime_error("the wrapped C++ object has been deleted");
            }
            return PythonQtPrivate::get()->invokeOverloads(overloads, nullptr, args, what);
        });
    }
    const int property = mo->indexOfProperty(name.constData());
    if (property >= 0) {
        return PythonQtPrivate::get()->toPython(mo->property(property).read(object));
    }
    // Reading an unknown property would give just an invalid QVariant, so the name is checked
    // first to tell a missing attribute from an empty value.
    if (object->dynamicPropertyNames().contains(name)) {
        return PythonQtPrivate::get()->toPython(object->property(name.constData()));
    }
    throw py::attribute_error(attribute);
}

// Accepts declared properties only. A dynamic property can be read through the wrapper but not
// set, and a misspelt name raises AttributeError instead of silently creating something.
void qobjectSetAttribute(PythonQtQObjectRef& self, const std::string& attribute, py::object value) {
    QObject* object = self.alive();
    const QByteArray name = QByteArray::fromStdString(attribute);
    const int property = object->metaObject()->indexOfProperty(name.constData());
    if (property < 0) {
        throw py::attribute_error(attribute);
    }
    QMetaProperty p = object->metaObject()->property(property);
    QVariant v;
    // The value is converted to the property's own type first. A failed conversion and a refused
    // write, such as to a read-only property, end in the same TypeError.
    if (!PythonQtPrivate::get()->toVariantAs(value, p.userType(), v) || !p.write(object, v)) {
        throw py::type_error("cannot set property " + attribute);
    }
}

}  // namespace

// Built into the program, so the import in init() needs no file on the path. That import registers
// both classes with pybind11. Stream has flush, isatty and encoding because Python code expects
// them of a standard stream.
PYBIND11_EMBEDDED_MODULE(_vn_pythonqt, m) {
    py::class_<PythonQtStream>(m, "Stream")
        .def("write", &PythonQtStream::write)
        .def("flush", [](const PythonQtStream&) {})
        .def("isatty", [](const PythonQtStream&) { return false; })
        .def_property_readonly("encoding", [](const PythonQtStream&) { return "utf-8"; });
    py::class_<PythonQtQObjectRef>(m, "QObject")
        .def(py::init<quintptr>())
        .def("__getattr__", &qobjectAttribute)
        .def("__setattr__", &qobjectSetAttribute)
        .def_property_readonly(
            "_vn_object",
            [](const PythonQtQObjectRef& r) { return reinterpret_cast<quintptr>(r.object.data()); })
        .def("__repr__",
             [](const PythonQtQObjectRef& r) {
                 // Does not go through alive(), so a deleted object can still be printed in
                 // messages and tracebacks.
                 if (!r.object) {
                     return std::string("<deleted QObject>");
                 }
                 return std::string("<") + r.object->metaObject()->className() + " object '" +
                        r.object->objectName().toStdString() + "'>";
             })
        .def("__eq__",
             [](const PythonQtQObjectRef& a, py::object b) {
                 // Compares the objects, not the wrappers: two wrappers made for one QObject are
                 // equal, and __hash__ uses the same address to agree with that.
                 return py::isinstance<PythonQtQObjectRef>(b) &&
                        b.cast<PythonQtQObjectRef&>().object == a.object;
             })
        .def("__hash__", [](const PythonQtQObjectRef& r) {
            return reinterpret_cast<quintptr>(r.object.data());
        });
}

PythonQtPrivate* PythonQtPrivate::get() {
    return theInstance ? theInstance->d_ : nullptr;
}

namespace {

/// The signals of the context whose code is writing: the innermost frame
/// whose module is a context with signals (the frames of a helper module
/// it called are passed over). The interpreter lock is held.
PythonQtContextSignals* writerSignals() {
    PythonQtPrivate* d = PythonQtPrivate::get();
    if (d == nullptr) {
        return nullptr;
    }
    {
        // With no context registered the walk over the frames is skipped, which keeps ordinary
        // output cheap. The mutex is held for one look at the map at a time, not during the walk.
        QMutexLocker lock(&d->contextsMutex);
        if (d->contexts.isEmpty()) {
            return nullptr;
        }
    }
    // PyEval_GetFrame lends its reference while PyFrame_GetBack hands over a new one. Taking a
    // reference here lets the loop treat every frame alike: it owns exactly one at any time.
    PyFrameObject* frame = PyEval_GetFrame();
    Py_XINCREF(frame);
    PythonQtContextSignals* found = nullptr;
    // Bounded: a stack deeper than this prints into no context's box.
    for (int depth = 0; frame != nullptr && found == nullptr && depth < 256; ++depth) {
        PyObject* globals = PyFrame_GetGlobals(frame);
        // The name is borrowed from the globals dictionary, so the globals are released only after
        // the lookup is done.
        PyObject* name = globals != nullptr ? PyDict_GetItemString(globals, "__name__") : nullptr;
        if (name != nullptr && PyUnicode_Check(name)) {
            if (const char* utf8 = PyUnicode_AsUTF8(name)) {
                QMutexLocker lock(&d->contextsMutex);
                // An unknown name gives null and the loop moves on to the caller. When a context
                // calls a helper module that prints, the helper's frame finds nothing and the
                // context's own frame, further out, ends the search.
                found = d->contexts.value(QString::fromUtf8(utf8));
            } else {
                PyErr_Clear();
            }
        }
        Py_XDECREF(globals);
        PyFrameObject* back = PyFrame_GetBack(frame);
        Py_DECREF(frame);
        frame = back;
    }
    // Still holds a frame when the depth limit or a match ended the loop early; null when the
    // stack ran out.
    Py_XDECREF(frame);
    return found;
}

}  // namespace

// Finds the module name under which an object's signals are filed: a module's own name, a
// dictionary's __name__, or else the module that a function or class comes from. Gives an empty
// name when nothing fits. The interpreter lock must be held.
QString PythonQtPrivate::contextNameOf(PyObject* object) {
    if (!object) {
        return QString();
    }
    if (PyModule_Check(object)) {
        const char* name = PyModule_GetName(object);
        if (!name) {
            PyErr_Clear();
            return QString();
        }
        return QString::fromUtf8(name);
    }
    if (PyDict_Check(object)) {
        PyObject* name = PyDict_GetItemString(object, "__name__");
        return name ? pyText(name) : QString();
    }
    py::handle h(object);
    try {
        // Asked before __module__, because a decorator may copy that attribute from another
        // function, while the globals belong to the module whose code really runs.
        if (py::hasattr(h, "__globals__")) {
            py::object globals = h.attr("__globals__");
            if (PyDict_Check(globals.ptr()) && globals.contains("__name__")) {
                return pyText(globals["__name__"]);
            }
        }
        if (py::hasattr(h, "__module__")) {
            return pyText(h.attr("__module__"));
        }
    } catch (py::error_already_set&) {
        PyErr_Clear();
    }
    return QString();
}

PythonQt::PythonQt() : d_(new PythonQtPrivate) {}

PythonQt::~PythonQt() {
    delete d_;
}

PythonQt* PythonQt::self() {
    return theInstance;
}

// Starts the interpreter unless one is running, creates the single instance and installs the
// helper module, the streams and the package. A second call returns at once, so its flags and name
// have no effect. A Python error on the way is reported and leaves the instance in place.
void PythonQt::init(int flags, const QByteArray& pythonQtModuleName) {
    if (theInstance) {
        return;
    }
    if (!(flags & PythonAlreadyInitialized) && !Py_IsInitialized()) {
        PyConfig config;
        PyConfig_InitPythonConfig(&config);
        config.site_import = (flags & IgnoreSiteModule) ? 0 : 1;
        config.install_signal_handlers = 0;  // Qt owns the process's signals
        config.parse_argv = 0;
        // The last argument keeps the program's folder out of sys.path.
        py::initialize_interpreter(&config, 0, nullptr, false);
        // No thread keeps the lock while idle: every entry takes it.
        PyEval_SaveThread();
    }
    // Lets the error travel through queued connections when a slot lives on another thread.
    qRegisterMetaType<PythonQtError>("PythonQtError");
    PythonQtGil gil;
    // Never deleted: the interpreter outlives every Python object, and
    // Python objects may hold signals of this one until the process ends.
    theInstance = new PythonQt();
    PythonQtPrivate* d = theInstance->d_;
    d->flags = flags;
    // These stay None when PySide2 cannot be imported.
    d->pysideQtCore = py::none();
    d->pysideQColor = py::none();
    d->shiboken = py::none();
    try {
        py::module_ sys = py::module_::import("sys");
        if (flags & IgnoreSiteModule) {
            // Without the site module's start-up the platform's package
            // folders (where PySide2 lives) are still wanted, only not the
            // user's own site folder and no .pth code.
            py::module_ site = py::module_::import("site");
            py::list path = sys.attr("path");
            for (py::handle dir : site.attr("getsitepackages")()) {
                if (!path.contains(dir) &&
                    py::module_::import("os").attr("path").attr("isdir")(dir).cast<bool>()) {
                    path.append(dir);
                }
            }
        }
        // Has to come before the streams are made: py::cast can convert a PythonQtStream only once
        // the import has registered its class.
        py::module_ helper = py::module_::import("_vn_pythonqt");
        d->qobjectClass = helper.attr("QObject");
        if (flags & RedirectStdOut) {
            py::object out = py::cast(PythonQtStream{false});
            py::object err = py::cast(PythonQtStream{true});
            sys.attr("stdout") = out;
            sys.attr("stderr") = err;
        }
        const std::string name = pythonQtModuleName.isEmpty() ? std::string("PythonQt")
                                                              : pythonQtModuleName.toStdString();
        py::module_ types = py::module_::import("types");
        d->pythonQtModule = types.attr("ModuleType")(name);
        // A module with a __path__ counts as a package, so imports of names below it are allowed.
        // The entry in sys.modules then makes the import work without any file.
        d->pythonQtModule.attr("__path__") = py::list();
        sys.attr("modules")[name.c_str()] = d->pythonQtModule;
        d->makeInstanceBase();
        d->packageModule(QStringLiteral("zav"));
        d->packageModule(QString());
    } catch (py::error_already_set& e) {
        // Catching the exception took the error out of the interpreter; restore() puts it back
        // because handleError() reads it from there.
        e.restore();
        theInstance->handleError();
    }
    PythonQt_init_QtBindings();
}

// Copies the PySide2 classes into the package's QtCore and QtGui modules and keeps the few objects
// needed for conversions. All three Qt modules are imported before the first member is set, so
// without PySide2 none of them changes.
void PythonQt_init_QtBindings() {
    PythonQtPrivate* d = PythonQtPrivate::get();
    if (!d) {
        return;
    }
    PythonQtGil gil;
    try {
        py::module_ core = py::module_::import("PySide2.QtCore");
        py::module_ gui = py::module_::import("PySide2.QtGui");
        py::module_ widgets = py::module_::import("PySide2.QtWidgets");
        d->pysideQtCore = core;
        d->pysideQColor = gui.attr("QColor");
        d->dateTimeFromMSecs = core.attr("QDateTime").attr("fromMSecsSinceEpoch");
        d->utcSpec = core.attr("Qt").attr("UTC");
        d->localSpec = core.attr("Qt").attr("LocalTime");
        d->shiboken = py::module_::import("shiboken2");
        py::object qtCore = d->packageModule(QStringLiteral("QtCore"));
        py::object qtGui = d->packageModule(QStringLiteral("QtGui"));
        // Despite its name this is Python's vars(), which returns a module's dictionary; the
        // dictionary's own update method then does the copying.
        py::object update = py::module_::import("builtins").attr("vars");
        // PythonQt's Qt 5 bindings keep the widgets in QtGui.
        for (py::handle source : {core.ptr()}) {
            update(qtCore).attr("update")(
                py::reinterpret_borrow<py::object>(source).attr("__dict__"));
        }
        update(qtGui).attr("update")(gui.attr("__dict__"));
        // Comes after QtGui's own names, so a name found in both ends up as the widgets' one.
        update(qtGui).attr("update")(widgets.attr("__dict__"));
        for (const char* name : {"QtCore", "QtGui"}) {
            py::object module = d->pythonQtModule.attr(name);
            // The copying also overwrote __name__: QtGui would now call itself PySide2.QtWidgets,
            // the last dictionary copied in.
            module.attr("__name__") = std::string("PythonQt.") + name;
        }
        d->pythonQtModule.attr("Qt") = core.attr("Qt");
    } catch (py::error_already_set& e) {
        // Without PySide2 the rest still works; Qt classes are simply missing.
        e.restore();
        theInstance->handleError();
    }
}

PythonQtObjectPtr PythonQt::getMainModule() {
    PythonQtGil gil;
    // PyImport_AddModule lends its reference, so setNewRef(), used for an owned one in
    // importModule(), would be wrong here.
    return PythonQtObjectPtr(PyImport_AddModule("__main__"));
}

PythonQtObjectPtr PythonQt::createUniqueModule() {
    PythonQtGil gil;
    // The counter rises under the interpreter lock, so names do not repeat; the first is
    // __vn_context_1. The module is not entered in sys.modules and lives only as long as something
    // refers to it.
    const QString name = QStringLiteral("__vn_context_%1").arg(++d_->uniqueModuleCounter);
    try {
        py::object module = py::module_::import("types").attr("ModuleType")(name.toStdString());
        module.attr("__builtins__") = py::module_::import("builtins");
        return PythonQtObjectPtr(module.ptr());
    } catch (py::error_already_set& e) {
        e.restore();
        handleError();
        return PythonQtObjectPtr();
    }
}

PythonQtObjectPtr PythonQt::importModule(const QString& name) {
    PythonQtGil gil;
    // Lives until the function returns, so the whole import counts as this run. When it is
    // refused, no Python code is started and the caller sees an error through hadError() as with a
    // failed import.
    PythonQtWatchdog::Run run(name);
    if (!run.admitted()) {
        clearError();
        noteNotRun(name, run.refusedBy());
        return PythonQtObjectPtr();
    }
    PyObject* module = PyImport_ImportModule(name.toUtf8().constData());
    if (!module) {
        handleError();
        return PythonQtObjectPtr();
    }
    PythonQtObjectPtr result;
    result.setNewRef(module);
    return result;
}

bool PythonQt::hadError() const {
    return threadHadError;
}

void PythonQt::clearError() {
    threadHadError = false;
}

PythonQtError PythonQt::lastError() const {
    return threadLastError;
}

// Returns the one signal object of a context's name, made on first request and the same on later
// calls. A null context is filed under the empty name.
PythonQtContextSignals* PythonQt::contextSignals(const PythonQtObjectPtr& context) {
    QString name;
    {
        // The interpreter lock is given up before the mutex is taken. Other code here takes the
        // mutex while holding the interpreter lock, so waiting for them in the opposite order
        // could deadlock.
        PythonQtGil gil;
        name = PythonQtPrivate::contextNameOf(context.object());
    }
    QMutexLocker lock(&d_->contextsMutex);
    PythonQtContextSignals*& signalsOf = d_->contexts[name];
    if (!signalsOf) {
        // No parent: the caller may be on another thread than this object.
        signalsOf = new PythonQtContextSignals();
        // An object can be moved only from the thread it lives on, so this happens right here,
        // where it was made.
        signalsOf->moveToThread(thread());
    }
    return signalsOf;
}

// Fills in the same fields as a real Python error, but only for the calling thread: nothing is
// logged and no signal is sent. For an owner A the traceback reads "RuntimeError: not run while
// the plug-in A is still running".
void PythonQt::noteNotRun(const QString& context, const QString& runningOwner) {
    PythonQtError error;
    error.context = context;
    error.type = QStringLiteral("RuntimeError");
    error.text = QStringLiteral("not run while the plug-in %1 is still running").arg(runningOwner);
    error.traceback = error.type + QStringLiteral(": ") + error.text;
    threadHadError = true;
    threadLastError = error;
}

// Takes the pending Python error out of the interpreter, notes it for this thread, prints and logs
// it, then signals it to everyone and to the named context. Without a pending error it changes
// nothing, so an earlier noted error stays.
void PythonQt::handleError(const QString& context) {
    PythonQtGil gil;
    if (!PyErr_Occurred()) {
        return;
    }
    threadHadError = true;
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    // Hands over the three references and clears the error, without which the Python calls below
    // could not run properly. The value may still be a bare argument or null, so normalizing turns
    // it into a real exception object.
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (value && traceback) {
        PyException_SetTraceback(value, traceback);
    }
    // The objects take over the fetched references and release them at the end; the raw pointers
    // stay usable until then.
    py::object t = type ? py::reinterpret_steal<py::object>(type) : py::none();
    py::object v = value ? py::reinterpret_steal<py::object>(value) : py::none();
    py::object tb = traceback ? py::reinterpret_steal<py::object>(traceback) : py::none();
    PythonQtError error;
    error.context = context;
    if (type) {
        error.type = QString::fromUtf8(reinterpret_cast<PyTypeObject*>(type)->tp_name);
        const int dot = error.type.lastIndexOf(QLatin1Char('.'));
        // Keeps the part after the last dot: for a.b.Error the dot is at 3 and mid(4) leaves
        // Error. A name without a dot stays whole.
        if (dot >= 0) {
            error.type = error.type.mid(dot + 1);
        }
    }
    error.text = value ? pyText(v) : QString();
    // The traceback module, not PyErr_Print: SystemExit must not end the program.
    try {
        py::module_ tracebackModule = py::module_::import("traceback");
        error.traceback =
            pyText(py::str("").attr("join")(tracebackModule.attr("format_exception")(t, v, tb)));
        // Goes to sys.stderr, so with redirected streams the text also arrives through the
        // pythonStdErr signal. A script may have put in a stream without flush, hence the test
        // below.
        tracebackModule.attr("print_exception")(t, v, tb);
        py::object err = py::module_::import("sys").attr("stderr");
        if (py::hasattr(err, "flush")) {
            err.attr("flush")();
        }
    } catch (py::error_already_set&) {
        PyErr_Clear();
    }
    // Reached with an empty text when formatting itself failed; type and message then stand in for
    // it.
    if (error.traceback.isEmpty()) {
        error.traceback = error.type + QStringLiteral(": ") + error.text;
    }
    // Stored before the signals go out, so a slot called directly can already ask lastError().
    threadLastError = error;
    VN_LOG_ERROR(QStringLiteral("Python error in %1:\n%2")
                     .arg(context.isEmpty() ? QStringLiteral("the interpreter") : context,
                          error.traceback.trimmed()));
    emit pythonError(error);
    PythonQtContextSignals* signalsOf = nullptr;
    {
        // Only the lookup is done under the mutex. The signal is sent after its release, so a slot
        // may call contextSignals() without blocking on it.
        QMutexLocker lock(&d_->contextsMutex);
        signalsOf = d_->contexts.value(context);
    }
    if (signalsOf) {
        emit signalsOf->error(error);
    }
}
