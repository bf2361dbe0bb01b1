#pragma once
// The embedded Python interpreter behind the program's scripting: plug-ins,
// menu prologues, panels and submission forms. The interface follows the
// PythonQt library's names, so code written for it reads the same; it is our
// own layer over CPython (through pybind11) and PySide2 for the Qt classes.
//
// Python sees a package "PythonQt" with "QtCore" and "QtGui" (the latter also
// holding the widgets, as PythonQt's Qt 5 bindings do), both forwarding to
// PySide2, and one module per package name given to registerCPPClass
// ("zav" -> PythonQt.zav).
//
// Any thread may run Python: the interpreter lock is let go once start-up
// is done, and every entry from C++ takes it (PythonQtGil.h).
//
// The interpreter is never finalised: Python objects may still wrap Qt
// objects when the application object goes away, and ending the process
// without finalising is what keeps exit clean.
#include <QByteArray>
#include <QObject>
#include <QString>

#include "python/PythonQtContextSignals.h"
#include "python/PythonQtError.h"
#include "python/PythonQtObjectPtr.h"

/// Makes the object that serves a registered class's methods (see registerCPPClass).
typedef QObject* PythonQtQObjectCreatorFunctionCB();

template <class T>
QObject* PythonQtCreateObject() {
    return new T();
}

class PythonQtPrivate;

class PythonQt : public QObject {
    Q_OBJECT
public:
    enum InitFlags {
        RedirectStdOut = 1,    ///< sys.stdout/sys.stderr go to the two signals
        IgnoreSiteModule = 2,  ///< the site module is not run (no .pth files, no user site)
        ExternalHelp = 4,
        PythonAlreadyInitialized = 8
    };

    /// Starts the interpreter once per process (later calls do nothing).
    /// Needs the application object first when Qt classes are used.
    static void init(int flags = IgnoreSiteModule | RedirectStdOut,
                     const QByteArray& pythonQtModuleName = QByteArray());
    /// The one instance; null before init().
    static PythonQt* self();

    /// The interpreter's "__main__" module.
    PythonQtObjectPtr getMainModule();
    /// A fresh module of its own with a name no other module has; it is not
    /// entered in sys.modules, so it lives as long as its handles.
    PythonQtObjectPtr createUniqueModule();
    /// Imports a module by name; null (and the error reported) when it fails.
    PythonQtObjectPtr importModule(const QString& name);

    /// Whether the last evaluation or call of this thread through this
    /// layer raised.
    bool hadError() const;
    void clearError();
    /// The last error this thread reported (empty before the first).
    PythonQtError lastError() const;

    /// The signals of one context (a module made by createUniqueModule or
    /// the main module): its error signal carries what code run in that
    /// context raised. Made on first use; lives as long as the process.
    PythonQtContextSignals* contextSignals(const PythonQtObjectPtr& context);

    /// Every public slot of the object serves a registered class: new_<Class>
    /// constructs, delete_<Class> destroys, static_<Class>_<name> is a static
    /// method, every other slot takes a pointer to the object first and is a
    /// method of the class named by that pointer type. The object stays ours
    /// to keep alive (it is not deleted here).
    void addDecorators(QObject* decorators);
    /// Makes a Python class for a C++ type that is not a QObject, in the
    /// module PythonQt.<package> (PythonQt.private without package). With a
    /// wrapper factory, its object serves the class the same way as
    /// decorators; when that object has no new_<Class> slot, each Python
    /// construction makes a fresh object of the factory that Python owns
    /// and whose slots are the methods.
    void registerCPPClass(const char* typeName, const char* parentTypeName = nullptr,
                          const char* package = nullptr,
                          PythonQtQObjectCreatorFunctionCB* wrapperCreator = nullptr);

    /// Reports the pending Python exception: printed on the interpreter's
    /// error output, logged with its traceback at ERROR, noted for this
    /// thread and signalled (pythonError and the context's error signal).
    /// `context` names the module the failing code ran in.
    void handleError(const QString& context = QString());
    /// Notes for this thread, without running anything, that code of
    /// `context` was not run because the run of `runningOwner` is paused
    /// in a turn of the event loop (see PythonQtWatchdog): hadError() is
    /// true and lastError() says why.
    void noteNotRun(const QString& context, const QString& runningOwner);

signals:
    void pythonStdOut(const QString& str);
    void pythonStdErr(const QString& str);
    /// Every error handleError reported, from whichever thread raised it.
    void pythonError(const PythonQtError& error);

private:
    PythonQt();
    ~PythonQt() override;
    friend class PythonQtPrivate;
    PythonQtPrivate* d_;  // lives as long as the process, like the interpreter
};

/// Fills PythonQt.QtCore and PythonQt.QtGui from PySide2 (done by init too;
/// harmless to call again).
void PythonQt_init_QtBindings();
