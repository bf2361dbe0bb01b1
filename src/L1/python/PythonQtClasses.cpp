// Classes served by decorator objects and the call of Qt slots from Python.
#include <QDateTime>
#include <QMetaObject>
#include <QMetaType>
#include <QStringList>
#include <cstddef>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "python/PythonQtPrivate.h"
// After Python.h (through the private header).
#include <structmember.h>

namespace {

// Turns public slots of decorator and factory objects into Python classes and carries Python calls
// to the C++ slot behind them. Registration gathers slots by class name, then builds a Python type
// whose attributes are method objects; a call goes from there to the slot lookup, the choice of an
// overload, the conversion of arguments, the slot itself and the wrapping of its result. Instances
// carry an owner flag that decides who frees the C++ record. One counter voids looked-up slots
// when classes gain some, another voids kept results when a record may change. Register a parent
// before its children.
QByteArray bareTypeName(QByteArray name) {
    name = name.trimmed();
    if (name.startsWith("const ")) {
        name = name.mid(6);
    }
    while (name.endsWith('*') || name.endsWith('&') || name.endsWith(' ')) {
        name.chop(1);
    }
    return name;
}

// Cuts after the last "::", so "zav::ui::Panel" gives "Panel"; a name without a scope comes back
// unchanged.
QByteArray lastComponent(const QByteArray& name) {
    const int at = name.lastIndexOf("::");
    return at < 0 ? name : name.mid(at + 2);
}

}  // namespace

// Frees at most one thing: the factory's object if there is one, else an owned record, through its
// delete_ slot when that can be called and otherwise by its Qt type id. A holder emptied by
// setInstance passes through here without effect.
PythonQtInstance::~PythonQtInstance() {
    if (factoryObject) {
        delete factoryObject.data();
        return;
    }
    if (!owned || !pointer) {
        return;
    }
    if (cls && !cls->destructors.isEmpty()) {
        // Python frees an object it owns: the class's own delete_ slot does it.
        const PythonQtSlot& slot = cls->destructors.first();
        if (slot.provider) {
            // The member is nulled before the slot runs, so the holder no longer leads to a record
            // that is being destroyed. The call needs the address of a variable holding the
            // pointer, which is what `p` is for.
            void* p = pointer;
            pointer = nullptr;
            // The slot's one parameter is the pointer; it returns nothing.
            void* argv[] = {nullptr, &p};
            QMetaObject::metacall(slot.provider.data(), QMetaObject::InvokeMetaMethod,
                                  slot.method.methodIndex(), argv);
            return;
        }
    }
    // Records made by QMetaType::create (results by value and copies) carry their type id, and
    // destroy is the matching way to free them.
    if (metaTypeId) {
        QMetaType::destroy(metaTypeId, pointer);
    }
}

// Finds the entry of a class, or makes an empty one when `create` is set. The map holds entries by
// unique_ptr, so the raw pointers kept by method objects and instances stay valid as it grows. An
// entry may exist before its class is registered, because decorators can come first.
PythonQtClassInfo* PythonQtPrivate::classInfo(const QString& name, bool create) {
    auto it = classes.find(name);
    if (it != classes.end()) {
        return it->second.get();
    }
    if (!create) {
        return nullptr;
    }
    auto info = std::make_unique<PythonQtClassInfo>();
    info->name = name;
    PythonQtClassInfo* raw = info.get();
    classes.emplace(name, std::move(info));
    return raw;
}

// Tries the name as written and then without its scope: "const zav::Item*" is looked up as
// "zav::Item", then as "Item". Returns null when neither has an entry.
PythonQtClassInfo* PythonQtPrivate::classForTypeName(QByteArray typeName) {
    typeName = bareTypeName(typeName);
    if (typeName.isEmpty()) {
        return nullptr;
    }
    PythonQtClassInfo* cls = classInfo(QString::fromLatin1(typeName), false);
    if (!cls) {
        cls = classInfo(QString::fromLatin1(lastComponent(typeName)), false);
    }
    // The C++ name is filled in late because Qt may learn the type only after the class got its
    // entry. instanceCopy needs this name to find a type id for records that carry none.
    if (cls && cls->cppTypeName.isEmpty() && QMetaType::type(typeName) != QMetaType::UnknownType) {
        cls->cppTypeName = typeName;
    }
    return cls;
}

// Returns the module for a package, making it on first use: "zav" becomes the attribute
// PythonQt.zav, an empty package PythonQt.private. Later calls find the attribute and return the
// same module.
py::object PythonQtPrivate::packageModule(const QString& package) {
    const QString name = package.isEmpty() ? QStringLiteral("private") : package;
    const std::string attr = name.toStdString();
    if (py::hasattr(pythonQtModule, attr.c_str())) {
        return pythonQtModule.attr(attr.c_str());
    }
    py::module_ types = py::module_::import("types");
    const std::string full = "PythonQt." + attr;
    py::object module = types.attr("ModuleType")(full);
    pythonQtModule.attr(attr.c_str()) = module;
    // With its full name in sys.modules, "import PythonQt.zav" finds the module although no file
    // stands behind it.
    py::module_::import("sys").attr("modules")[full.c_str()] = module;
    return module;
}

namespace {

/// A Python instance of a registered class: its C++ side sits in the object
/// itself (constructed in `storage` while `instance` points there), so a
/// method call finds it without an attribute look-up or a pointer to chase.
///
/// `results` keeps what the methods that only read returned, by method name,
/// for a record Python owns (see callClassMethod); they hold while
/// `resultsEpoch` is the interpreter layer's.
struct InstanceObject {
    // Null from allocation until emplaceInstance has run, so a null means that no construction has
    // succeeded yet. Otherwise it points into `storage` of this same object and must not be
    // deleted.
    PyObject_HEAD PythonQtInstance* instance;
    PyObject* results;
    unsigned resultsEpoch;
    // Raw bytes, because CPython allocates and frees the object without running C++ constructors
    // or destructors; emplaceInstance and clearInstance do that by hand.
    alignas(PythonQtInstance) unsigned char storage[sizeof(PythonQtInstance)];
};

InstanceObject* asInstanceObject(PyObject* object) {
    return reinterpret_cast<InstanceObject*>(object);
}

/// Frees the C++ side the object holds, if any.
void clearInstance(InstanceObject* object) {
    if (PythonQtInstance* instance = object->instance) {
        // Cleared before the destructor runs: a delete_ slot may reach Python code, which then
        // sees an object without a record rather than one half destroyed.
        object->instance = nullptr;
        instance->~PythonQtInstance();
    }
}

/// A fresh C++ side for the object (the one it held is freed first).
PythonQtInstance* emplaceInstance(InstanceObject* object) {
    // Results kept for the old record would be wrong for the new one, so they go first.
    Py_CLEAR(object->results);
    clearInstance(object);
    object->instance = new (object->storage) PythonQtInstance();
    return object->instance;
}

// Kept results can hold other records and so form reference cycles, which the collector finds only
// if they are visited here. The type is visited because an instance of a heap type owns a
// reference to it.
int instanceTraverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(Py_TYPE(self));
    Py_VISIT(asInstanceObject(self)->results);
    return 0;
}

// Breaks cycles by dropping the kept results alone. The C++ record stays, so the object still
// works if it is used again before it is freed.
int instanceClear(PyObject* self) {
    Py_CLEAR(asInstanceObject(self)->results);
    return 0;
}

void instanceDealloc(PyObject* self) {
    // Read now because tp_free releases the memory that holds the type pointer, while the
    // reference to the type is dropped only after that.
    PyTypeObject* type = Py_TYPE(self);
    // Must come before the fields are torn down: freeing them can run Python code and start a
    // collection, which would otherwise visit a half-freed object.
    PyObject_GC_UnTrack(self);
    Py_CLEAR(asInstanceObject(self)->results);
    clearInstance(asInstanceObject(self));
    type->tp_free(self);
    // The base is a heap type: its instances' references to their type are
    // the base's to drop.
    Py_DECREF(type);
}

// Builds a text such as "<PythonQt.zav.Item object>" from the type's own attributes, so a Python
// subclass shows its own module and name. A failed look-up leaves its Python error set and returns
// null.
PyObject* instanceRepr(PyObject* self) {
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(self));
    py::object module =
        py::reinterpret_steal<py::object>(PyObject_GetAttrString(type, "__module__"));
    if (!module) {
        return nullptr;
    }
    py::object name = py::reinterpret_steal<py::object>(PyObject_GetAttrString(type, "__name__"));
    if (!name) {
        return nullptr;
    }
    return PyUnicode_FromFormat("<%S.%S object>", module.ptr(), name.ptr());
}

/// copy.copy() of a record: a record of its own with the same values when
/// Python owns the original, another view of the same record when C++ does.
PyObject* instanceCopy(PyObject* self, PyObject*) {
    // C++ exceptions must not unwind through the interpreter's C frames, so whatever is thrown
    // below is turned into a Python error at the end.
    try {
        PythonQtInstance* inst = asInstanceObject(self)->instance;
        // Refuses an object that was never constructed and one served by a factory object, which
        // has no record that could be copied.
        if (!inst || !inst->pointer || inst->factoryObject) {
            throw py::type_error(std::string("cannot copy this ") + Py_TYPE(self)->tp_name +
                                 " object");
        }
        // Records made by a new_ slot carry no type id, so the id is looked up through the class's
        // C++ name.
        int type = inst->metaTypeId;
        if (!type && !inst->cls->cppTypeName.isEmpty()) {
            type = QMetaType::type(inst->cls->cppTypeName);
        }
        // Only an owned record needs a type Qt knows, since Qt makes the duplicate. A view merely
        // shares the address.
        if (inst->owned && type == QMetaType::UnknownType) {
            throw py::type_error(std::string("cannot copy this ") + Py_TYPE(self)->tp_name +
                                 " object");
        }
        // Of the object's own class (a Python subclass stays one), with a
        // copy of its attributes, as copy.copy() makes of other objects.
        PyTypeObject* cls = Py_TYPE(self);
        // Allocating directly skips __init__, which would construct a record of its own and might
        // ask for arguments.
        py::object made = py::reinterpret_steal<py::object>(cls->tp_alloc(cls, 0));
        if (!made) {
            throw py::error_already_set();
        }
        PythonQtInstance* holder = emplaceInstance(asInstanceObject(made.ptr()));
        holder->cls = inst->cls;
        holder->owned = inst->owned;
        // An owned record is duplicated by Qt's copy construction and freed with the new object.
        // For a view both objects hold the same address, and neither frees it.
        holder->pointer = inst->owned ? QMetaType::create(type, inst->pointer) : inst->pointer;
        holder->metaTypeId = inst->owned ? type : 0;
        // The copy of the dictionary is shallow: attributes set on one object later do not show on
        // the other, but the values present now are shared.
        if (PyObject_HasAttrString(self, "__dict__")) {
            py::object attributes = py::reinterpret_borrow<py::object>(self).attr("__dict__");
            made.attr("__dict__") =
                py::reinterpret_steal<py::object>(PyDict_Copy(attributes.ptr()));
        }
        return made.release().ptr();
    } catch (...) {
        py::detail::translate_exception(std::current_exception());
        return nullptr;
    }
}

// copy.copy() looks for "__copy__" on the class. The table has to be static, because the type
// keeps pointing into it.
PyMethodDef instanceMethods[] = {{"__copy__", &instanceCopy, METH_NOARGS, nullptr},
                                 {nullptr, nullptr, 0, nullptr}};

// PyType_GenericNew only allocates zeroed memory; the record arrives later in __init__. A Python
// subclass that does not call the base __init__ therefore has an object without a record, which
// callClassMethod rejects.
PyType_Slot instanceSlots[] = {{Py_tp_dealloc, reinterpret_cast<void*>(&instanceDealloc)},
                               {Py_tp_methods, instanceMethods},
                               {Py_tp_repr, reinterpret_cast<void*>(&instanceRepr)},
                               {Py_tp_new, reinterpret_cast<void*>(&PyType_GenericNew)},
                               {Py_tp_traverse, reinterpret_cast<void*>(&instanceTraverse)},
                               {Py_tp_clear, reinterpret_cast<void*>(&instanceClear)},
                               {0, nullptr}};

// BASETYPE is needed because buildClass derives the registered classes from this type, and HAVE_GC
// requires the traverse function among the slots.
PyType_Spec instanceSpec = {"CppInstance", static_cast<int>(sizeof(InstanceObject)), 0,
                            Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC,
                            instanceSlots};

}  // namespace

// Has to run before the first class is built, since buildClass uses this type as the base.
// `instanceBase` owns the reference; `instanceType` is the same object as a plain pointer for
// quick type checks.
void PythonQtPrivate::makeInstanceBase() {
    PyObject* type = PyType_FromSpec(&instanceSpec);
    if (!type) {
        throw py::error_already_set();
    }
    instanceBase = py::reinterpret_steal<py::object>(type);
    instanceType = reinterpret_cast<PyTypeObject*>(type);
}

// One step of the counter voids the kept results of all records at once, as there is no telling
// which of them were computed from this one. Objects that are not records leave it alone.
void PythonQtPrivate::recordMayChange(py::handle object) {
    if (instanceOf(object)) {
        ++resultsEpoch;
    }
}

// Tells whether the methods of the class and its parents all take the record as const. The answer
// is kept with the slot generation it was worked out for, so adding decorators anywhere has it
// worked out again.
bool PythonQtPrivate::isReadOnly(PythonQtClassInfo* cls) {
    if (cls->readOnlyGeneration != slotsGeneration) {
        cls->readOnly = true;
        for (PythonQtClassInfo* c = cls; c && cls->readOnly; c = classInfo(c->parent, false)) {
            for (const auto& entry : c->methods) {
                for (const PythonQtSlot& slot : entry.second) {
                    cls->readOnly = cls->readOnly && takesConstSelf(slot);
                }
            }
            // Stops at the top of the chain instead of looking up a class with an empty name.
            if (c->parent.isEmpty()) {
                break;
            }
        }
        cls->readOnlyGeneration = slotsGeneration;
    }
    return cls->readOnly;
}

// Decides by the text of the first parameter type: "const Item*" counts as reading, "Item*" as
// possibly changing. Slots that are not passed the record, such as constructors and statics, give
// false.
bool PythonQtPrivate::takesConstSelf(const PythonQtSlot& slot) {
    return slot.passesSelf && slot.method.parameterCount() > 0 &&
           slot.method.parameterTypes().first().startsWith("const ");
}

// Accepts instances of Python subclasses too. Null means either that the object is no registered
// instance or that it has not been constructed yet.
PythonQtInstance* PythonQtPrivate::instanceOf(py::handle object) {
    if (!object || !instanceType || !PyObject_TypeCheck(object.ptr(), instanceType)) {
        return nullptr;
    }
    return asInstanceObject(object.ptr())->instance;
}

// Moves a record with its ownership from one holder into a Python object, so that exactly one of
// them frees it. Returns false, leaving `from` as it was, when the object cannot hold a record.
bool PythonQtPrivate::setInstance(py::handle object, PythonQtInstance& from) {
    if (!object || !instanceType || !PyObject_TypeCheck(object.ptr(), instanceType)) {
        return false;
    }
    InstanceObject* target = asInstanceObject(object.ptr());
    // Without this test emplaceInstance would destroy the very record that is to be moved.
    if (target->instance == &from) {
        return true;
    }
    // Frees what the object held before, so running __init__ a second time replaces the first
    // record and does not leak it.
    PythonQtInstance* to = emplaceInstance(target);
    to->cls = from.cls;
    to->pointer = from.pointer;
    to->owned = from.owned;
    to->metaTypeId = from.metaTypeId;
    to->factoryObject = from.factoryObject;
    // `from` is left empty: freeing it frees nothing.
    from.pointer = nullptr;
    from.owned = false;
    from.factoryObject = nullptr;
    return true;
}

// Allocates the Python object without running __init__, since the C++ record already exists. With
// `owned` set, the record is freed together with the Python object; `metaTypeId` then lets Qt free
// it where no delete_ slot does.
py::object PythonQtPrivate::wrapInstance(PythonQtClassInfo* cls, void* pointer, bool owned,
                                         int metaTypeId) {
    auto* type = reinterpret_cast<PyTypeObject*>(cls->pyClass.ptr());
    py::object instance = py::reinterpret_steal<py::object>(type->tp_alloc(type, 0));
    if (!instance) {
        throw py::error_already_set();
    }
    PythonQtInstance* holder = emplaceInstance(asInstanceObject(instance.ptr()));
    holder->cls = cls;
    holder->pointer = pointer;
    holder->owned = owned;
    holder->metaTypeId = metaTypeId;
    return instance;
}

// Null becomes None, a registered class an instance, another QObject its general wrapper, and an
// unknown pointer a plain integer address.
py::object PythonQtPrivate::wrapPointer(void* pointer, const QByteArray& typeName, bool owned) {
    if (!pointer) {
        return py::none();
    }
    const QByteArray bare = bareTypeName(typeName);
    PythonQtClassInfo* cls = classForTypeName(bare);
    // A QObject whose class is registered with decorators is an object of
    // that class (its decorator methods); any other QObject is a plain one.
    const int typeId = QMetaType::type(bare + "*");
    // An entry that decorators created but nobody registered has no Python class yet, so
    // `registered` is tested as well as the entry itself.
    if ((!cls || !cls->registered) && typeId != QMetaType::UnknownType &&
        (QMetaType::typeFlags(typeId) & QMetaType::PointerToQObject)) {
        // Casting from void* works only because Qt requires QObject to be the first base, which
        // puts it at the start of the object.
        return wrapQObject(static_cast<QObject*>(pointer));
    }
    if (!cls || !cls->registered) {
        // An unknown pointer type: Python gets the address, not an object.
        return py::int_(reinterpret_cast<quintptr>(pointer));
    }
    return wrapInstance(cls, pointer, owned);
}

// The reverse of wrapPointer for an argument. True with a null `out` means None was passed; false
// means the object does not fit, which invoke reports as a TypeError so that the next overload can
// be tried.
bool PythonQtPrivate::pointerFromPython(py::handle object, const QByteArray& typeName, void*& out) {
    out = nullptr;
    if (object.is_none()) {
        return true;
    }
    const QByteArray bare = bareTypeName(typeName);
    if (PythonQtInstance* inst = instanceOf(object)) {
        if (inst->factoryObject) {
            out = inst->factoryObject.data();
            return true;
        }
        // A subclass instance passes where its parent is expected.
        for (PythonQtClassInfo* c = inst->cls; c; c = classInfo(c->parent, false)) {
            // Either the short class name or the full C++ name may match. The address is handed on
            // unchanged even for a parent type, so a registered parent must lie at the start of
            // the C++ object.
            if (c->name == QString::fromLatin1(lastComponent(bare)) || c->cppTypeName == bare) {
                out = inst->pointer;
                return true;
            }
            if (c->parent.isEmpty()) {
                break;
            }
        }
        return false;
    }
    // From here on only QObjects can fit, and only if Qt knows the pointer type, for example
    // "QWidget*". Asking for the flag keeps a QObject from being passed where another kind of
    // pointer is expected.
    const int typeId = QMetaType::type(bare + "*");
    const bool wantsQObject = typeId != QMetaType::UnknownType &&
                              (QMetaType::typeFlags(typeId) & QMetaType::PointerToQObject);
    QObject* qobject = nullptr;
    if (py::isinstance(object, qobjectClass)) {
        // Two kinds of Python object can stand for a QObject: the general wrapper, which yields it
        // through an attribute, and a PySide2 object, whose address shiboken returns as the first
        // item of a tuple.
        qobject = object.attr("_vn_object").cast<QObject*>();
    } else if (!shiboken.is_none() && !pysideQtCore.is_none() &&
               py::isinstance(object, pysideQtCore.attr("QObject"))) {
        qobject = reinterpret_cast<QObject*>(
            shiboken.attr("getCppPointer")(object).cast<py::tuple>()[0].cast<quintptr>());
    }
    if (!qobject || !wantsQObject) {
        return false;
    }
    // The object's real class is checked, so a QWidget is refused for "QPushButton*" while a
    // QPushButton is accepted for "QWidget*".
    const QMetaObject* wanted = QMetaType::metaObjectForType(typeId);
    if (wanted && !qobject->metaObject()->inherits(wanted)) {
        return false;
    }
    out = qobject;
    return true;
}

namespace {

/// What a call of the method needs; `complete` is false while a type it
/// names is unknown to Qt (it may be registered later, so it is not kept).
std::shared_ptr<const PythonQtSignature> readSignature(const QMetaMethod& method, bool& complete) {
    auto signature = std::make_shared<PythonQtSignature>();
    complete = true;
    signature->count = method.parameterCount();
    // The arrays have a fixed size, so a longer parameter list is not read at all. invoke sees the
    // same count and refuses the call.
    if (signature->count > PythonQtSignature::maxParameters) {
        return signature;
    }
    const QList<QByteArray> names = method.parameterTypes();
    for (int i = 0; i < signature->count; ++i) {
        const int type = method.parameterType(i);
        signature->types[i] = type;
        signature->names[i] = names.at(i);
        // Pointers are converted by name through pointerFromPython, so they need no type id; a
        // value type Qt does not know leaves the signature incomplete.
        if (names.at(i).endsWith('*') && type != QMetaType::QVariant) {
            signature->pointer[i] = true;
        } else if (type == QMetaType::UnknownType) {
            complete = false;
        }
    }
    signature->returnName = QByteArray(method.typeName());
    signature->returnsPointer = signature->returnName.endsWith('*');
    signature->returnType = method.returnType();
    if (!signature->returnsPointer && signature->returnType == QMetaType::UnknownType &&
        signature->returnName != "void") {
        complete = false;
    }
    return signature;
}

}  // namespace

// Converts the arguments, calls one slot and converts its result. `args` excludes the record,
// which is passed as `self`, or null for slots that do not take one. Arguments that do not fit
// raise py::type_error before the slot runs, and invokeOverloads relies on that to try the next
// one.
py::object PythonQtPrivate::invoke(const PythonQtSlot& slot, void* self, PyObject* const* args,
                                   size_t count, bool constructs,
                                   PythonQtClassInfo* constructedClass) {
    const QMetaMethod& method = slot.method;
    std::shared_ptr<const PythonQtSignature> read = slot.signature;
    if (!read) {
        bool complete = false;
        read = readSignature(method, complete);
        // Only a complete signature is kept with the slot. Otherwise it is read again on the next
        // call, when the missing type may have been registered.
        if (complete) {
            slot.signature = read;
        }
    }
    const PythonQtSignature& signature = *read;
    // With a record the slot has one parameter more than Python passed: two parameters and one
    // argument give 2 - 1 == 1, which fits.
    const int first = self ? 1 : 0;
    if (signature.count - first != static_cast<int>(count) ||
        signature.count > PythonQtSignature::maxParameters) {
        throw py::type_error("wrong number of arguments");
    }
    // argv[0] receives the result, argv[1 + i] points at parameter i: the
    // form the meta-object's own call takes, without its checks by type name
    // (the types come from the method itself).
    void* argv[PythonQtSignature::maxParameters + 1] = {nullptr};
    // `argv` points into these two arrays, so they have to live until the slot has returned.
    QVariant values[PythonQtSignature::maxParameters];
    void* pointers[PythonQtSignature::maxParameters] = {nullptr};
    for (int i = 0; i < signature.count; ++i) {
        if (i == 0 && self) {
            pointers[0] = self;
            argv[1] = &pointers[0];
            continue;
        }
        const QByteArray& name = signature.names[i];
        py::handle arg = args[static_cast<size_t>(i - first)];
        const int type = signature.types[i];
        // For a pointer parameter the slot expects the address of the pointer, not the pointer
        // itself, hence the slot in `pointers`.
        if (signature.pointer[i]) {
            if (!pointerFromPython(arg, name, pointers[i])) {
                throw py::type_error("argument does not fit " + name.toStdString());
            }
            // A record passed through a non-const pointer may be altered by the slot, so results
            // kept so far can no longer be relied on.
            if (!name.startsWith("const ")) {
                recordMayChange(arg);
            }
            argv[1 + i] = &pointers[i];
            continue;
        }
        if (type == QMetaType::UnknownType) {
            throw py::type_error("parameter type unknown to Qt: " + name.toStdString());
        }
        if (!toVariantAs(arg, type, values[i])) {
            throw py::type_error("argument does not fit " + name.toStdString());
        }
        // A QVariant parameter is given the variant itself; for other types the slot needs the
        // address of the value inside it.
        argv[1 + i] =
            type == QMetaType::QVariant ? static_cast<void*>(&values[i]) : values[i].data();
    }

    const auto call = [&slot, &method, &argv] {
        try {
            // metacall returns a negative number once a method has been run, so zero or more means
            // that no class of the provider took the index.
            if (QMetaObject::metacall(slot.provider.data(), QMetaObject::InvokeMetaMethod,
                                      method.methodIndex(), argv) >= 0) {
                throw std::runtime_error("could not call " +
                                         method.methodSignature().toStdString());
            }
        } catch (const py::error_already_set&) {
            // Rethrown as it is, so a Python exception raised inside the slot keeps its type and
            // traceback. This handler must stay ahead of the general one, which would reduce it to
            // its text. That one also turns a py::type_error thrown by the slot into a
            // runtime_error, so invokeOverloads does not mistake it for a misfit and run another
            // overload.
            throw;
        } catch (const std::exception& e) {
            // The slot's failure becomes the caller's Python exception.
            throw std::runtime_error(e.what());
        } catch (...) {
            throw std::runtime_error("unknown C++ exception in " +
                                     method.methodSignature().toStdString());
        }
    };
    const int returnType = signature.returnType;
    // The common results go to Python straight from their own type, without
    // a variant; they convert as toPython converts them in one.
    if (!signature.returnsPointer) {
        // The slot writes its result into `result`; `convert` hands it to Python.
        const auto callFor = [&argv, &call](auto result, const auto& convert) -> py::object {
            // `result` is a local of the type the slot returns, so the slot can assign to it
            // directly and it lives until `convert` is done.
            argv[0] = &result;
            call();
            return convert(result);
        };
        switch (returnType) {
            case QMetaType::QString:
                return callFor(QString(), [this](const QString& v) { return stringToPython(v); });
            case QMetaType::Int:
                return callFor(0, [](int v) { return py::int_(v); });
            case QMetaType::Bool:
                return callFor(false, [](bool v) { return py::bool_(v); });
            case QMetaType::Double:
                return callFor(0.0, [](double v) { return py::float_(v); });
            case QMetaType::QStringList:
                return callFor(QStringList(),
                               [this](const QStringList& v) { return stringListToPython(v); });
            case QMetaType::QDateTime:
                return callFor(QDateTime(),
                               [this](const QDateTime& v) { return dateTimeToPython(v); });
            default:
                break;
        }
        // A record by value becomes the copy Python owns in place.
        if (PythonQtRecordType* record = recordTypes.value(returnType, nullptr)) {
            // The slot assigns its result to an existing object, so a default one is made first.
            // The type id travels with the wrapper so the record can be freed later.
            void* made = record->meta.create();
            argv[0] = made;
            try {
                call();
            } catch (...) {
                // Until wrapInstance takes the record nobody else owns it, so a failed call has to
                // destroy it here.
                record->meta.destroy(made);
                throw;
            }
            return wrapInstance(record->cls, made, true, returnType);
        }
    }
    QVariant returned;
    void* returnedPointer = nullptr;
    if (signature.returnsPointer) {
        argv[0] = &returnedPointer;
    } else if (returnType == QMetaType::QVariant) {
        argv[0] = &returned;
    } else if (returnType != QMetaType::Void && returnType != QMetaType::UnknownType) {
        // Creates a default value of the return type inside the variant, and the slot writes
        // straight into it.
        returned = QVariant(returnType, nullptr);
        argv[0] = returned.data();
    }
    call();
    if (signature.returnsPointer) {
        // What a new_ slot returns belongs to Python and is wrapped as the class under
        // construction, whatever the slot's return type is called.
        if (constructs && constructedClass) {
            return wrapPointer(returnedPointer, constructedClass->name.toLatin1(), true);
        }
        // Any other returned pointer stays the property of C++, so Python gets a view that does
        // not free it.
        return wrapPointer(returnedPointer, signature.returnName, false);
    }
    // A return type unknown to Qt had no place to be written to, so its result is dropped and
    // Python gets None.
    if (returnType == QMetaType::Void || returnType == QMetaType::UnknownType) {
        return py::none();
    }
    return toPython(returned);
}

// Runs the first overload whose arguments fit, in the order the slots were added; when several
// fit, that order decides. Only type errors lead on to the next one, while other failures go
// straight to the caller.
py::object PythonQtPrivate::invokeOverloads(const QList<PythonQtSlot>& overloads, void* self,
                                            PyObject* const* args, size_t count,
                                            const QString& what, bool constructs,
                                            PythonQtClassInfo* constructedClass,
                                            const QString& method) {
    std::string reasons;
    for (const PythonQtSlot& slot : overloads) {
        // The object that serves a slot can be gone by now; its slots are passed over.
        if (!slot.provider) {
            continue;
        }
        try {
            return invoke(slot, slot.passesSelf ? self : nullptr, args, count, constructs,
                          constructedClass);
        } catch (const py::type_error& e) {
            // Collected for the final message, which names the signature and the reason for each
            // overload that was tried.
            reasons += "\n  " + slot.method.methodSignature().toStdString() + ": " + e.what();
        }
    }
    const QString name = method.isEmpty() ? what : what + QLatin1Char('.') + method;
    throw py::type_error("no overload of " + name.toStdString() + " takes these arguments" +
                         reasons);
}

// A tuple stores its items in one contiguous array, so its address can be passed on without
// copying.
py::object PythonQtPrivate::invokeOverloads(const QList<PythonQtSlot>& overloads, void* self,
                                            py::tuple args, const QString& what, bool constructs,
                                            PythonQtClassInfo* constructedClass,
                                            const QString& method) {
    return invokeOverloads(overloads, self, &PyTuple_GET_ITEM(args.ptr(), 0), args.size(), what,
                           constructs, constructedClass, method);
}

namespace {

/// A method of a registered class as Python sees it: a method descriptor
/// called with the instance first (vectorcall), which finds the slots that
/// serve it once per class and change of decorators.
struct ClassMethod {
    PythonQtClassInfo* cls = nullptr;  ///< the class it was made for
    QString className;
    QString name;
    py::object pyName;
    // The name as a Python string, made once: it is the key under which results are kept, and
    // building it for each call would cost time.
    PythonQtClassInfo* foundFor = nullptr;  ///< instance class the slots were found for
    unsigned foundGeneration = 0;
    // Points into a class's method table and is trusted only while `foundFor` and
    // `foundGeneration` still match.
    const QList<PythonQtSlot>* found = nullptr;
    bool foundOnlyRead = false;  ///< every slot found takes the record as const
};

// The interpreter reads `vectorcall` at the offset given in methodMembers. The object owns
// `method` and deletes it in methodDealloc.
struct MethodObject {
    PyObject_HEAD vectorcallfunc vectorcall;
    ClassMethod* method;
};

MethodObject* asMethodObject(PyObject* object) {
    return reinterpret_cast<MethodObject*>(object);
}

/// Whether a result can be kept for a record and handed out again: values
/// Python cannot change (texts, numbers, None) and records of classes whose
/// methods only read, alone or in a list or a map of them.
bool keepableItem(PythonQtPrivate* d, PyObject* o) {
    // The exact checks matter: an instance of a Python subclass of str or int can carry attributes
    // that change.
    if (o == Py_None || PyUnicode_CheckExact(o) || PyLong_CheckExact(o) || PyBool_Check(o) ||
        PyFloat_CheckExact(o)) {
        return true;
    }
    PythonQtInstance* inst = d->instanceOf(o);
    return inst && inst->owned && inst->pointer && !inst->factoryObject && d->isReadOnly(inst->cls);
}

// Looks one level deep: a list of strings can be kept, a list holding another list cannot, since
// handOut copies only the outer container and callers would share the inner one.
bool keepable(PythonQtPrivate* d, PyObject* o) {
    if (PyList_CheckExact(o)) {
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(o); ++i) {
            if (!keepableItem(d, PyList_GET_ITEM(o, i))) {
                return false;
            }
        }
        return true;
    }
    if (PyDict_CheckExact(o)) {
        Py_ssize_t at = 0;
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        while (PyDict_Next(o, &at, &key, &value)) {
            if (!keepableItem(d, key) || !keepableItem(d, value)) {
                return false;
            }
        }
        return true;
    }
    return keepableItem(d, o);
}

/// A kept result as the caller gets it: a list or a map of its own.
py::object handOut(PyObject* kept) {
    // Without a copy, a caller appending to a returned list would change what the next caller
    // gets. The items themselves are shared.
    PyObject* given = nullptr;
    if (PyList_CheckExact(kept)) {
        given = PyList_GetSlice(kept, 0, PyList_GET_SIZE(kept));
    } else if (PyDict_CheckExact(kept)) {
        given = PyDict_Copy(kept);
    } else {
        Py_INCREF(kept);
        given = kept;
    }
    if (!given) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(given);
}

// Runs a method for the instance in args[0]. Registered slots come first, on the instance's class
// or its nearest parent that has some; failing these, the slots of the instance's own factory
// object are used.
py::object callClassMethod(ClassMethod& m, PyObject* const* args, Py_ssize_t count) {
    PythonQtPrivate* d = PythonQtPrivate::get();
    PythonQtInstance* inst = count > 0 ? d->instanceOf(args[0]) : nullptr;
    if (!inst || (!inst->pointer && !inst->factoryObject)) {
        throw py::type_error(QStringLiteral("%1.%2 needs an initialised %1 object")
                                 .arg(m.className, m.name)
                                 .toStdString());
    }
    // The slots are looked up at call time (decorators added later count),
    // and kept until the classes' slots change.
    if (m.foundFor != inst->cls || m.foundGeneration != d->slotsGeneration) {
        m.found = nullptr;
        // Starts at the instance's class, not at the one the method was made for, so a child's
        // slots are preferred even through an inherited method object.
        for (PythonQtClassInfo* c = inst->cls; c; c = d->classInfo(c->parent, false)) {
            auto it = c->methods.find(m.name);
            // The nearest class with slots of that name wins, and overloads of parents are not
            // added to it. Empty lists are passed over; they stand for methods served by a factory
            // object.
            if (it != c->methods.end() && !it->second.isEmpty()) {
                m.found = &it->second;
                break;
            }
            if (c->parent.isEmpty()) {
                break;
            }
        }
        m.foundOnlyRead = m.found != nullptr;
        if (m.found) {
            // All overloads must take the record as const, because it is not known yet which of
            // them will run.
            for (const PythonQtSlot& slot : *m.found) {
                m.foundOnlyRead = m.foundOnlyRead && d->takesConstSelf(slot);
            }
        }
        m.foundFor = inst->cls;
        m.foundGeneration = d->slotsGeneration;
    }
    if (m.found) {
        // Example: a result kept at epoch 5 is handed out until a changing method makes it 6. The
        // next reading call finds 5 != 6, runs its slot again and starts a new dictionary at 6.
        if (!m.foundOnlyRead) {
            // The slot may change the record: what was kept of any may be stale.
            ++d->resultsEpoch;
            return d->invokeOverloads(*m.found, inst->pointer, args + 1,
                                      static_cast<size_t>(count - 1), m.className, false, nullptr,
                                      m.name);
        }
        // A record Python owns changes only through slots that take it as
        // non-const, so what a reading method returned for it holds until
        // such a call: it is kept and handed out again (lists and maps as
        // fresh copies of theirs).
        InstanceObject* self = asInstanceObject(args[0]);
        // Results are kept by method name alone, so only calls without arguments qualify (count 1
        // is the record itself). A record owned by C++ can change without passing through here, so
        // its results are not kept.
        const bool keeps = count == 1 && inst->owned && inst->pointer && !inst->factoryObject;
        if (keeps && self->results && self->resultsEpoch == d->resultsEpoch) {
            if (PyObject* kept = PyDict_GetItemWithError(self->results, m.pyName.ptr())) {
                return handOut(kept);
            }
            // A null result may mean "not kept yet" or a failed look-up; only the second leaves a
            // Python error set.
            if (PyErr_Occurred()) {
                throw py::error_already_set();
            }
        }
        py::object result =
            d->invokeOverloads(*m.found, inst->pointer, args + 1, static_cast<size_t>(count - 1),
                               m.className, false, nullptr, m.name);
        if (keeps && keepable(d, result.ptr())) {
            // The epoch is compared after the call too, since the slot may have moved it; a
            // dictionary of an older epoch is dropped whole.
            if (!self->results || self->resultsEpoch != d->resultsEpoch) {
                Py_CLEAR(self->results);
                self->results = PyDict_New();
                if (!self->results) {
                    throw py::error_already_set();
                }
                self->resultsEpoch = d->resultsEpoch;
            }
            if (PyDict_SetItem(self->results, m.pyName.ptr(), result.ptr()) != 0) {
                throw py::error_already_set();
            }
            // The caller gets a copy already on the first call, as the original list or map now
            // belongs to the kept results.
            return handOut(result.ptr());
        }
        return result;
    }
    if (inst->factoryObject) {
        // The slots are matched by name on the object itself. They are called without a record
        // argument, since the object that holds the slots is the instance.
        QObject* object = inst->factoryObject.data();
        const QMetaObject* mo = object->metaObject();
        const QByteArray wanted = m.name.toLatin1();
        QList<PythonQtSlot> own;
        for (int i = 0; i < mo->methodCount(); ++i) {
            const QMetaMethod method = mo->method(i);
            if (method.name() == wanted && method.access() == QMetaMethod::Public &&
                method.methodType() == QMetaMethod::Slot) {
                own.append({object, method, false});
            }
        }
        return d->invokeOverloads(own, nullptr, args + 1, static_cast<size_t>(count - 1),
                                  m.className + "." + m.name);
    }
    throw py::attribute_error(m.name.toStdString());
}

// Entry point from the interpreter. Positional arguments start with the instance, and the return
// value is a new reference, or null with a Python error set.
PyObject* methodVectorcall(PyObject* callable, PyObject* const* args, size_t nargsf,
                           PyObject* kwnames) {
    ClassMethod& m = *asMethodObject(callable)->method;
    try {
        if (kwnames && PyTuple_GET_SIZE(kwnames) > 0) {
            throw py::type_error((m.className + "." + m.name).toStdString() +
                                 "() takes no keyword arguments");
        }
        // PyVectorcall_NARGS removes the flag bit that the caller may have set in the count.
        return callClassMethod(m, args, PyVectorcall_NARGS(nargsf)).release().ptr();
    } catch (...) {
        py::detail::translate_exception(std::current_exception());
        return nullptr;
    }
}

// The type takes no part in garbage collection, so nothing needs untracking. As with other heap
// types, the instance's reference to its type is dropped last.
void methodDealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    delete asMethodObject(self)->method;
    type->tp_free(self);
    Py_DECREF(type);
}

/// Read from a class a method binds to the instance, as a function does.
PyObject* methodGet(PyObject* self, PyObject* object, PyObject*) {
    // Reading through the class gives the method object itself, so Item.method(item) works;
    // reading through an instance gives a bound method that puts the instance first.
    if (!object || object == Py_None) {
        Py_INCREF(self);
        return self;
    }
    return PyMethod_New(self, object);
}

// Returns a new reference, as a getter must; the stored name keeps its own.
PyObject* methodName(PyObject* self, void*) {
    PyObject* name = asMethodObject(self)->method->pyName.ptr();
    Py_INCREF(name);
    return name;
}

PyObject* methodQualifiedName(PyObject* self, void*) {
    const ClassMethod& m = *asMethodObject(self)->method;
    const QByteArray name = (m.className + "." + m.name).toUtf8();
    return PyUnicode_FromStringAndSize(name.constData(), name.size());
}

PyObject* methodRepr(PyObject* self) {
    const ClassMethod& m = *asMethodObject(self)->method;
    const QByteArray text =
        QStringLiteral("<method '%1' of '%2' objects>").arg(m.name, m.className).toUtf8();
    return PyUnicode_FromStringAndSize(text.constData(), text.size());
}

// A type made from a spec states the place of its vectorcall pointer through a member of this
// special name. Moving the field is covered by offsetof.
PyMemberDef methodMembers[] = {
    {const_cast<char*>("__vectorcalloffset__"), T_PYSSIZET,
     static_cast<Py_ssize_t>(offsetof(MethodObject, vectorcall)), READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr}};

PyGetSetDef methodGetSet[] = {
    {const_cast<char*>("__name__"), &methodName, nullptr, nullptr, nullptr},
    {const_cast<char*>("__qualname__"), &methodQualifiedName, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

// PyVectorcall_Call sends calls made with a tuple and a dictionary to the same function, so both
// ways of calling behave alike.
PyType_Slot methodSlots[] = {{Py_tp_dealloc, reinterpret_cast<void*>(&methodDealloc)},
                             {Py_tp_call, reinterpret_cast<void*>(&PyVectorcall_Call)},
                             {Py_tp_descr_get, reinterpret_cast<void*>(&methodGet)},
                             {Py_tp_repr, reinterpret_cast<void*>(&methodRepr)},
                             {Py_tp_members, methodMembers},
                             {Py_tp_getset, methodGetSet},
                             {0, nullptr}};

// The METHOD_DESCRIPTOR flag lets the interpreter call item.method() with the instance as first
// argument and without making a bound method each time.
PyType_Spec methodSpec = {
    "CppMethod", static_cast<int>(sizeof(MethodObject)), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_VECTORCALL | Py_TPFLAGS_METHOD_DESCRIPTOR, methodSlots};

/// The type of every method object; made at the first class, kept for the
/// life of the process.
PyTypeObject* methodType() {
    // If creation throws, the static stays uninitialised and the next call tries again.
    static PyTypeObject* type = [] {
        PyObject* made = PyType_FromSpec(&methodSpec);
        if (!made) {
            throw py::error_already_set();
        }
        return reinterpret_cast<PyTypeObject*>(made);
    }();
    return type;
}

// tp_alloc returns zeroed memory, so if a step below throws, methodDealloc finds a null `method`
// and deletes nothing. Both fields must be set before Python can see the object.
py::object makeClassMethod(PythonQtClassInfo* cls, const QString& name) {
    PyTypeObject* type = methodType();
    py::object made = py::reinterpret_steal<py::object>(type->tp_alloc(type, 0));
    if (!made) {
        throw py::error_already_set();
    }
    auto* method = new ClassMethod();
    method->cls = cls;
    method->className = cls->name;
    method->name = name;
    method->pyName = py::str(name.toStdString());
    asMethodObject(made.ptr())->method = method;
    asMethodObject(made.ptr())->vectorcall = &methodVectorcall;
    return made;
}

}  // namespace

// Puts the collected slots on the Python class as attributes; a repeated call replaces them. The
// counters move even for an unregistered class, since it may be the parent of a registered one
// whose look-ups pass through it.
void PythonQtPrivate::addMethodsTo(PythonQtClassInfo* cls) {
    ++slotsGeneration;
    ++resultsEpoch;
    if (!cls->registered) {
        return;
    }
    py::object klass = cls->pyClass;
    for (const auto& entry : cls->methods) {
        klass.attr(entry.first.toStdString().c_str()) = makeClassMethod(cls, entry.first);
    }
    for (const auto& entry : cls->statics) {
        const QString method = entry.first;
        PythonQtClassInfo* c = cls;
        py::cpp_function function([this, c, method](py::args args) -> py::object {
            // The overloads are read at call time, so static slots added later count as well.
            return invokeOverloads(c->statics[method], nullptr, args, c->name + "." + method);
        });
        // Without the staticmethod wrapper, a call through an instance would pass that instance as
        // the first argument.
        klass.attr(method.toStdString().c_str()) =
            py::reinterpret_steal<py::object>(PyStaticMethod_New(function.ptr()));
    }
}

// Makes the Python type, gives it its constructor and methods, and publishes it in the package
// module.
void PythonQtPrivate::buildClass(PythonQtClassInfo* cls) {
    py::object base = instanceBase;
    if (!cls->parent.isEmpty()) {
        PythonQtClassInfo* parent = classInfo(cls->parent, false);
        // If the parent is not registered yet, the class derives from the plain base and does not
        // inherit the parent's Python attributes, even if the parent is registered afterwards.
        if (parent && parent->registered) {
            base = parent->pyClass;
        }
    }
    py::dict members;
    const std::string module = "PythonQt." + (cls->package.isEmpty() ? std::string("private")
                                                                     : cls->package.toStdString());
    members["__module__"] = module;
    members["__qualname__"] = cls->name.toStdString();
    py::object type = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type));
    cls->pyClass = type(cls->name.toStdString(), py::make_tuple(base), members);
    // Has to be set before addMethodsTo, which does nothing to the class while this is false.
    cls->registered = true;

    PythonQtClassInfo* c = cls;
    py::cpp_function init(
        [this, c](py::object self, py::args args, py::kwargs kwargs) {
            if (kwargs && py::len(kwargs) > 0) {
                throw py::type_error(c->name.toStdString() + "() takes no keyword arguments");
            }
            py::object made;
            if (!c->constructors.isEmpty()) {
                // The constructor slots are tried in turn and yield a temporary Python object that
                // owns the new record; setInstance below moves the record into self, and the
                // emptied temporary is then freed without effect.
                made = invokeOverloads(c->constructors, nullptr, args, c->name, true, c);
            } else if (c->constructsFactoryObjects()) {
                if (py::len(args) > 0) {
                    throw py::type_error(c->name.toStdString() + "() takes no arguments");
                }
                // The local holder owns the new object until setInstance takes it over. If that
                // fails, the holder's destructor deletes the object.
                PythonQtInstance holder;
                holder.cls = c;
                holder.factoryObject = c->factory();
                holder.owned = true;
                if (!setInstance(self, holder)) {
                    throw py::type_error(c->name.toStdString() + " needs a " +
                                         c->name.toStdString() + " object to construct");
                }
                return;
            } else {
                throw py::type_error("No constructors available for " + c->name.toStdString());
            }
            PythonQtInstance* madeInst = instanceOf(made);
            // A new_ slot that returned null comes back as None, which has no record.
            if (!madeInst) {
                throw py::type_error(c->name.toStdString() + " constructor returned no object");
            }
            // The object the constructor made now belongs to self.
            if (!setInstance(self, *madeInst)) {
                throw py::type_error(c->name.toStdString() + " needs a " + c->name.toStdString() +
                                     " object to construct");
            }
        },
        // Not named "__init__": pybind11 would take it for one of its own
        // constructors and treat self as a pybind11 instance.
        py::name("construct"), py::is_method(cls->pyClass));
    cls->pyClass.attr("__init__") = init;
    addMethodsTo(cls);
    // Done last, so a script that finds the class in its package sees it complete with constructor
    // and methods.
    packageModule(cls->package).attr(cls->name.toStdString().c_str()) = cls->pyClass;
}

// Sorts the object's slots into class entries by name and first parameter. It may run before or
// after a class is registered: earlier slots wait in the entry for buildClass, later ones are
// added to the existing Python class.
void PythonQt::addDecorators(QObject* decorators) {
    if (!decorators) {
        return;
    }
    PythonQtGil gil;
    PythonQtPrivate* d = d_;
    const QMetaObject* mo = decorators->metaObject();
    QList<PythonQtClassInfo*> touched;
    // Starting at methodOffset leaves out slots inherited from base classes, such as QObject's
    // deleteLater. A slot with default arguments appears once for each shorter form too, and so
    // gives several overloads.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() != QMetaMethod::Slot || m.access() != QMetaMethod::Public) {
            continue;
        }
        const QByteArray name = m.name();
        PythonQtClassInfo* cls = nullptr;
        if (name.startsWith("new_")) {
            cls = d->classInfo(QString::fromLatin1(name.mid(4)), true);
            cls->constructors.append({decorators, m, false});
            // The return type tells the full C++ name: new_Item returning "zav::Item*" gives
            // "zav::Item", kept only if Qt knows that type.
            const QByteArray ret = bareTypeName(m.typeName());
            if (cls->cppTypeName.isEmpty() && QMetaType::type(ret) != QMetaType::UnknownType) {
                cls->cppTypeName = ret;
            }
        } else if (name.startsWith("delete_")) {
            cls = d->classInfo(QString::fromLatin1(name.mid(7)), true);
            cls->destructors.append({decorators, m, true});
        } else if (name.startsWith("static_")) {
            const QByteArray rest = name.mid(7);
            // The class name ends at the first underscore: static_Item_from_text gives class
            // "Item" and method "from_text". A class name with an underscore of its own would be
            // cut short here.
            const int at = rest.indexOf('_');
            if (at <= 0) {
                continue;
            }
            cls = d->classInfo(QString::fromLatin1(rest.left(at)), true);
            cls->statics[QString::fromLatin1(rest.mid(at + 1))].append({decorators, m, false});
        } else {
            // A slot whose first parameter is not a pointer names no class to belong to, so it is
            // left out.
            if (m.parameterCount() < 1 || !m.parameterTypes().first().endsWith('*')) {
                continue;
            }
            const QByteArray target = bareTypeName(m.parameterTypes().first());
            cls = d->classInfo(QString::fromLatin1(lastComponent(target)), true);
            if (cls->cppTypeName.isEmpty() && QMetaType::type(target) != QMetaType::UnknownType) {
                cls->cppTypeName = target;
            }
            cls->methods[QString::fromLatin1(name)].append({decorators, m, true});
        }
        // A class that gained several slots is refreshed only once, after all of them have been
        // collected.
        if (!touched.contains(cls)) {
            touched.append(cls);
        }
    }
    for (PythonQtClassInfo* cls : touched) {
        try {
            d->addMethodsTo(cls);
        } catch (py::error_already_set& e) {
            // Puts the caught exception back as the pending one, which is what handleError
            // reports. The loop then goes on with the next class.
            e.restore();
            handleError();
        }
    }
}

void PythonQt::registerCPPClass(const char* typeName, const char* parentTypeName,
                                const char* package,
                                PythonQtQObjectCreatorFunctionCB* wrapperCreator) {
    if (!typeName) {
        return;
    }
    PythonQtGil gil;
    PythonQtPrivate* d = d_;
    PythonQtClassInfo* cls = d->classInfo(QString::fromLatin1(typeName), true);
    // The first registration stands: a second call with another package, parent or factory changes
    // nothing.
    if (cls->registered) {
        return;
    }
    cls->package = QString::fromLatin1(package ? package : "");
    cls->parent = QString::fromLatin1(parentTypeName ? parentTypeName : "");
    cls->factory = wrapperCreator;
    if (wrapperCreator) {
        // The factory's object serves the class like decorators; when it has
        // no constructor slot, each construction makes one of its own.
        QObject* provider = wrapperCreator();
        const QByteArray ctor = "new_" + QByteArray(typeName);
        bool hasCtor = false;
        // For the type name "Item" a slot called "new_Item" is looked for, inherited ones
        // included. Its presence decides whether one shared object serves the class or each
        // construction makes its own.
        for (int i = 0; i < provider->metaObject()->methodCount(); ++i) {
            hasCtor |= provider->metaObject()->method(i).name() == ctor;
        }
        if (hasCtor) {
            cls->factoryProvider = provider;
            // The shared object serves calls for as long as the class exists, so it becomes a
            // child of this object and lives as long as it does.
            provider->setParent(this);
            // The class is not registered at this point, so the slots are only collected;
            // buildClass then puts them on the new type.
            addDecorators(provider);
        } else {
            const QMetaObject* mo = provider->metaObject();
            for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
                const QMetaMethod m = mo->method(i);
                if (m.methodType() == QMetaMethod::Slot && m.access() == QMetaMethod::Public) {
                    // The subscript alone creates an entry with an empty list. That gives the
                    // Python class an attribute of this name, while callClassMethod skips the
                    // empty list and goes to the instance's object.
                    cls->methods[QString::fromLatin1(
                        m.name())];  // served by the instance's own object
                }
            }
            // This object was needed only to read the slot names; constructions ask the factory
            // for new ones.
            delete provider;
        }
    }
    try {
        d->buildClass(cls);
    } catch (py::error_already_set& e) {
        e.restore();
        handleError();
    }
}
