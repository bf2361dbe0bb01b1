#pragma once
// Inside of the Python layer: the registry of classes served by decorator
// objects, the conversions between variants and Python objects and the call
// of a Qt slot from Python. Used by the layer's own units only.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaMethod>
#include <QMetaType>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <map>
#include <memory>

#include "python/PybindInclude.h"
#include "python/PythonQt.h"
#include "python/PythonQtGil.h"

namespace py = pybind11;

// pybind11's types are hidden outside the library; what holds them is too.
#define PYTHONQT_HIDDEN __attribute__((visibility("hidden")))

/// What a call of one slot needs from its meta-method, read once: the
/// meta-object's own accessors look custom type names up on every call.
struct PYTHONQT_HIDDEN PythonQtSignature {
    static constexpr int maxParameters = 10;
    int count = 0;
    int types[maxParameters] = {0};
    QByteArray names[maxParameters];
    bool pointer[maxParameters] = {false};  ///< a pointer parameter (not a variant)
    int returnType = QMetaType::UnknownType;
    bool returnsPointer = false;
    QByteArray returnName;
};

/// One slot that serves a class, on the object that provides it.
struct PYTHONQT_HIDDEN PythonQtSlot {
    PythonQtSlot(QObject* provider_, const QMetaMethod& method_, bool passesSelf_)
        : provider(provider_), method(method_), passesSelf(passesSelf_) {}
    QPointer<QObject> provider;
    QMetaMethod method;
    bool passesSelf = false;  ///< the first parameter is the instance pointer
    /// Made at the first call, once every type the slot names is known to Qt.
    mutable std::shared_ptr<const PythonQtSignature> signature;
};

/// A Python class for a C++ type that is not a QObject.
struct PYTHONQT_HIDDEN PythonQtClassInfo {
    QString name;            ///< Python name, e.g. "VornJob"
    QString package;         ///< module below PythonQt, e.g. "zav"
    QString parent;          ///< Python name of the parent class, or empty
    QByteArray cppTypeName;  ///< Qt type name, e.g. "type::VornJob", when known
    PythonQtQObjectCreatorFunctionCB* factory = nullptr;
    QObject* factoryProvider = nullptr;  ///< the factory's decorator object, made once
    QList<PythonQtSlot> constructors;
    QList<PythonQtSlot> destructors;
    std::map<QString, QList<PythonQtSlot>> methods;
    std::map<QString, QList<PythonQtSlot>> statics;
    py::object pyClass;  ///< null until registered
    /// Whether every method slot of the class and its parents takes the
    /// record as const, as of slotsGeneration `readOnlyGeneration`.
    bool readOnly = false;
    unsigned readOnlyGeneration = ~0u;
    bool registered = false;
    /// Whether Python constructs fresh factory objects (no new_ slot).
    bool constructsFactoryObjects() const { return factory && constructors.isEmpty(); }
};

/// A record type Python gets copies of, with its registered class; its
/// meta-type is kept so copies are made and freed without a look-up by id.
struct PYTHONQT_HIDDEN PythonQtRecordType {
    PythonQtRecordType(PythonQtClassInfo* cls_, int typeId) : cls(cls_), meta(typeId) {}
    PythonQtClassInfo* cls;
    QMetaType meta;
};

/// What a Python instance of a registered class holds.
struct PYTHONQT_HIDDEN PythonQtInstance {
    PythonQtClassInfo* cls = nullptr;
    void* pointer = nullptr;
    bool owned = false;
    int metaTypeId = 0;               ///< made by a QMetaType copy: destroy that way
    QPointer<QObject> factoryObject;  ///< a factory object Python owns
    ~PythonQtInstance();
};

class PYTHONQT_HIDDEN PythonQtPrivate {
public:
    static PythonQtPrivate* get();
    /// The module name code run through this object reports errors under:
    /// a module's own name, a function's module, or empty.
    static QString contextNameOf(PyObject* object);

    int flags = 0;
    std::atomic<int> uniqueModuleCounter{0};
    QMutex contextsMutex;  ///< guards contexts: errors are signalled from any thread
    QHash<QString, PythonQtContextSignals*> contexts;
    py::object pythonQtModule;  ///< the "PythonQt" package
    py::object qobjectClass;    ///< Python class of wrapped QObjects
    /// Base class of registered classes: its instances hold their
    /// PythonQtInstance in C (see makeInstanceBase).
    py::object instanceBase;
    PyTypeObject* instanceType = nullptr;  ///< instanceBase as a type
    /// Counts changes to the classes' slots (decorators added, classes
    /// registered): a method's slots found for an older count are looked up again.
    unsigned slotsGeneration = 0;
    /// Counts the occasions a record Python holds may have changed (a slot
    /// that takes one as non-const, decorators added): results kept for an
    /// older count are not handed out again.
    unsigned resultsEpoch = 0;
    py::object pysideQtCore;  ///< PySide2.QtCore or None
    py::object pysideQColor;  ///< PySide2.QtGui.QColor or None
    /// PySide2's QDateTime.fromMSecsSinceEpoch with Qt.UTC and Qt.LocalTime,
    /// looked up once (date-times are common results).
    py::object dateTimeFromMSecs;
    py::object utcSpec;
    py::object localSpec;
    py::object shiboken;  ///< shiboken2 or None
    std::map<QString, std::unique_ptr<PythonQtClassInfo>> classes;
    /// Registered classes by the Qt type id of the records they show (found
    /// once per type: records handed to Python are common). Never removed.
    QHash<int, PythonQtRecordType*> recordTypes;

    PythonQtClassInfo* classInfo(const QString& name, bool create);
    /// The registered class for a Qt type name ("type::VornJob", "type::VornJob*", "const X*").
    PythonQtClassInfo* classForTypeName(QByteArray typeName);
    py::object packageModule(const QString& package);
    void buildClass(PythonQtClassInfo* cls);
    void addMethodsTo(PythonQtClassInfo* cls);
    /// Makes instanceBase; once, at start-up.
    void makeInstanceBase();
    /// Gives a registered class's Python object the C++ side `from` holds,
    /// leaving `from` empty (the one the object held before is freed); false
    /// when the object is not of a registered class.
    bool setInstance(py::handle object, PythonQtInstance& from);

    // Conversions.
    py::object toPython(const QVariant& value);
    py::object stringToPython(const QString& text);
    py::object stringListToPython(const QStringList& texts);
    py::object dateTimeToPython(const QDateTime& time);
    QVariant toVariant(py::handle object);
    /// Converts for a parameter of the given Qt type; false when it cannot.
    bool toVariantAs(py::handle object, int typeId, QVariant& out);
    py::object wrapPointer(void* pointer, const QByteArray& typeName, bool owned);
    /// A Python instance of a registered class holding the pointer; a
    /// `metaTypeId` destroys an owned pointer by that type.
    py::object wrapInstance(PythonQtClassInfo* cls, void* pointer, bool owned, int metaTypeId = 0);
    py::object wrapQObject(QObject* object);
    /// The C++ pointer a Python object stands for, for a pointer parameter.
    bool pointerFromPython(py::handle object, const QByteArray& typeName, void*& out);
    PythonQtInstance* instanceOf(py::handle object);
    /// Notes that C++ may change the record the object holds, if it holds one.
    void recordMayChange(py::handle object);
    /// Whether every method of the class only reads its record.
    bool isReadOnly(PythonQtClassInfo* cls);
    static bool takesConstSelf(const PythonQtSlot& slot);

    /// Calls one slot; throws py::type_error when the arguments do not fit
    /// (so the caller tries the next overload) and turns a C++ exception
    /// thrown by the slot into a Python exception.
    py::object invoke(const PythonQtSlot& slot, void* self, PyObject* const* args, size_t count,
                      bool constructs, PythonQtClassInfo* constructedClass);
    /// Tries the overloads in order; the first whose arguments fit is called.
    /// `what` (and ".<method>" when given) names the call in the error text,
    /// which is made only when no overload fits.
    py::object invokeOverloads(const QList<PythonQtSlot>& overloads, void* self,
                               PyObject* const* args, size_t count, const QString& what,
                               bool constructs = false,
                               PythonQtClassInfo* constructedClass = nullptr,
                               const QString& method = QString());
    py::object invokeOverloads(const QList<PythonQtSlot>& overloads, void* self, py::tuple args,
                               const QString& what, bool constructs = false,
                               PythonQtClassInfo* constructedClass = nullptr,
                               const QString& method = QString());
};
