// Classes served by decorator objects and the call of Qt slots from Python.
#include <QMetaObject>
#include <QMetaType>
#include <cstring>
#include <exception>
#include <vector>

#include "python/PythonQtPrivate.h"

namespace {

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

QByteArray lastComponent(const QByteArray& name) {
    const int at = name.lastIndexOf("::");
    return at < 0 ? name : name.mid(at + 2);
}

}  // namespace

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
            void* p = pointer;
            pointer = nullptr;
            slot.method.invoke(
                slot.provider.data(), Qt::DirectConnection,
                QGenericArgument(slot.method.parameterTypes().value(0).constData(), &p));
            return;
        }
    }
    if (metaTypeId) {
        QMetaType::destroy(metaTypeId, pointer);
    }
}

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

PythonQtClassInfo* PythonQtPrivate::classForTypeName(QByteArray typeName) {
    typeName = bareTypeName(typeName);
    if (typeName.isEmpty()) {
        return nullptr;
    }
    PythonQtClassInfo* cls = classInfo(QString::fromLatin1(typeName), false);
    if (!cls) {
        cls = classInfo(QString::fromLatin1(lastComponent(typeName)), false);
    }
    if (cls && cls->cppTypeName.isEmpty() && QMetaType::type(typeName) != QMetaType::UnknownType) {
        cls->cppTypeName = typeName;
    }
    return cls;
}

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
    py::module_::import("sys").attr("modules")[full.c_str()] = module;
    return module;
}

namespace {

/// The attribute that holds an instance's C++ side, interned once (kept for
/// the life of the process, like the interpreter).
PyObject* instanceKey() {
    static PyObject* key = PyUnicode_InternFromString("_vn_instance");
    return key;
}

}  // namespace

PythonQtInstance* PythonQtPrivate::instanceOf(py::handle object) {
    if (!object || !py::isinstance(object, instanceBase)) {
        return nullptr;
    }
    PyObject* holder = PyObject_GetAttr(object.ptr(), instanceKey());
    if (!holder) {
        PyErr_Clear();
        return nullptr;
    }
    py::object owned = py::reinterpret_steal<py::object>(holder);
    if (owned.is_none()) {
        return nullptr;
    }
    return owned.cast<PythonQtInstance*>();
}

py::object PythonQtPrivate::wrapInstance(PythonQtClassInfo* cls, void* pointer, bool owned) {
    if (!cls->newFunction) {
        cls->newFunction = cls->pyClass.attr("__new__");
    }
    py::object instance = cls->newFunction(cls->pyClass);
    auto holder = std::make_unique<PythonQtInstance>();
    holder->cls = cls;
    holder->pointer = pointer;
    holder->owned = owned;
    py::object held = py::cast(holder.release(), py::return_value_policy::take_ownership);
    if (PyObject_SetAttr(instance.ptr(), instanceKey(), held.ptr()) != 0) {
        throw py::error_already_set();
    }
    return instance;
}

py::object PythonQtPrivate::wrapPointer(void* pointer, const QByteArray& typeName, bool owned) {
    if (!pointer) {
        return py::none();
    }
    const QByteArray bare = bareTypeName(typeName);
    PythonQtClassInfo* cls = classForTypeName(bare);
    // A QObject whose class is registered with decorators is an object of
    // that class (its decorator methods); any other QObject is a plain one.
    const int typeId = QMetaType::type(bare + "*");
    if ((!cls || !cls->registered) && typeId != QMetaType::UnknownType &&
        (QMetaType::typeFlags(typeId) & QMetaType::PointerToQObject)) {
        return wrapQObject(static_cast<QObject*>(pointer));
    }
    if (!cls || !cls->registered) {
        // An unknown pointer type: Python gets the address, not an object.
        return py::int_(reinterpret_cast<quintptr>(pointer));
    }
    return wrapInstance(cls, pointer, owned);
}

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
    const int typeId = QMetaType::type(bare + "*");
    const bool wantsQObject = typeId != QMetaType::UnknownType &&
                              (QMetaType::typeFlags(typeId) & QMetaType::PointerToQObject);
    QObject* qobject = nullptr;
    if (py::isinstance(object, qobjectClass)) {
        qobject = object.attr("_vn_object").cast<QObject*>();
    } else if (!shiboken.is_none() && !pysideQtCore.is_none() &&
               py::isinstance(object, pysideQtCore.attr("QObject"))) {
        qobject = reinterpret_cast<QObject*>(
            shiboken.attr("getCppPointer")(object).cast<py::tuple>()[0].cast<quintptr>());
    }
    if (!qobject || !wantsQObject) {
        return false;
    }
    const QMetaObject* wanted = QMetaType::metaObjectForType(typeId);
    if (wanted && !qobject->metaObject()->inherits(wanted)) {
        return false;
    }
    out = qobject;
    return true;
}

py::object PythonQtPrivate::invoke(QObject* target, const QMetaMethod& method, void* self,
                                   py::tuple args, bool constructs,
                                   PythonQtClassInfo* constructedClass) {
    const int count = method.parameterCount();
    const int first = self ? 1 : 0;
    if (count - first != static_cast<int>(args.size()) || count > 10) {
        throw py::type_error("wrong number of arguments");
    }
    // argv[0] receives the result, argv[1 + i] points at parameter i: the
    // form the meta-object's own call takes, without its checks by type name
    // (the types come from the method itself).
    void* argv[11] = {nullptr};
    QVariant values[10];
    void* pointers[10] = {nullptr};
    QList<QByteArray> names;
    if (count > first) {
        names = method.parameterTypes();
    }
    for (int i = 0; i < count; ++i) {
        if (i == 0 && self) {
            pointers[0] = self;
            argv[1] = &pointers[0];
            continue;
        }
        const QByteArray& name = names.at(i);
        py::handle arg = args[static_cast<size_t>(i - first)];
        const int type = method.parameterType(i);
        if (name.endsWith('*') && type != QMetaType::QVariant) {
            if (!pointerFromPython(arg, name, pointers[i])) {
                throw py::type_error("argument does not fit " + name.toStdString());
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
        argv[1 + i] =
            type == QMetaType::QVariant ? static_cast<void*>(&values[i]) : values[i].data();
    }

    const char* returnName = method.typeName();
    const size_t returnNameLength = returnName ? std::strlen(returnName) : 0;
    const bool returnsPointer = returnNameLength > 0 && returnName[returnNameLength - 1] == '*';
    const int returnType = method.returnType();
    QVariant returned;
    void* returnedPointer = nullptr;
    if (returnsPointer) {
        argv[0] = &returnedPointer;
    } else if (returnType == QMetaType::QVariant) {
        argv[0] = &returned;
    } else if (returnType != QMetaType::Void && returnType != QMetaType::UnknownType) {
        returned = QVariant(returnType, nullptr);
        argv[0] = returned.data();
    }

    try {
        if (QMetaObject::metacall(target, QMetaObject::InvokeMetaMethod, method.methodIndex(),
                                  argv) >= 0) {
            throw std::runtime_error("could not call " + method.methodSignature().toStdString());
        }
    } catch (const py::error_already_set&) {
        throw;
    } catch (const std::exception& e) {
        // The slot's failure becomes the caller's Python exception.
        throw std::runtime_error(e.what());
    } catch (...) {
        throw std::runtime_error("unknown C++ exception in " +
                                 method.methodSignature().toStdString());
    }
    if (returnsPointer) {
        if (constructs && constructedClass) {
            return wrapPointer(returnedPointer, constructedClass->name.toLatin1(), true);
        }
        return wrapPointer(returnedPointer, QByteArray(returnName), false);
    }
    if (returnType == QMetaType::Void || returnType == QMetaType::UnknownType) {
        return py::none();
    }
    return toPython(returned);
}

py::object PythonQtPrivate::invokeOverloads(const QList<PythonQtSlot>& overloads, void* self,
                                            py::tuple args, const QString& what, bool constructs,
                                            PythonQtClassInfo* constructedClass,
                                            const QString& method) {
    std::string reasons;
    for (const PythonQtSlot& slot : overloads) {
        if (!slot.provider) {
            continue;
        }
        try {
            return invoke(slot.provider.data(), slot.method, slot.passesSelf ? self : nullptr, args,
                          constructs, constructedClass);
        } catch (const py::type_error& e) {
            reasons += "\n  " + slot.method.methodSignature().toStdString() + ": " + e.what();
        }
    }
    const QString name = method.isEmpty() ? what : what + QLatin1Char('.') + method;
    throw py::type_error("no overload of " + name.toStdString() + " takes these arguments" +
                         reasons);
}

void PythonQtPrivate::addMethodsTo(PythonQtClassInfo* cls) {
    if (!cls->registered) {
        return;
    }
    py::object klass = cls->pyClass;
    const QString name = cls->name;
    for (const auto& entry : cls->methods) {
        const QString method = entry.first;
        py::cpp_function function(
            [this, name, method](py::object self, py::args args) -> py::object {
                PythonQtInstance* inst = instanceOf(self);
                if (!inst || (!inst->pointer && !inst->factoryObject)) {
                    throw py::type_error(QStringLiteral("%1.%2 needs an initialised %1 object")
                                             .arg(name, method)
                                             .toStdString());
                }
                // Look the slots up at call time: decorators added later count.
                for (PythonQtClassInfo* c = inst->cls; c; c = classInfo(c->parent, false)) {
                    auto it = c->methods.find(method);
                    if (it != c->methods.end() && !it->second.isEmpty()) {
                        return invokeOverloads(it->second, inst->pointer, args, name, false,
                                               nullptr, method);
                    }
                    if (c->parent.isEmpty()) {
                        break;
                    }
                }
                if (inst->factoryObject) {
                    QObject* object = inst->factoryObject.data();
                    const QMetaObject* mo = object->metaObject();
                    QList<PythonQtSlot> own;
                    for (int i = 0; i < mo->methodCount(); ++i) {
                        const QMetaMethod m = mo->method(i);
                        if (m.name() == method.toLatin1() && m.access() == QMetaMethod::Public &&
                            m.methodType() == QMetaMethod::Slot) {
                            own.append({object, m, false});
                        }
                    }
                    return invokeOverloads(own, nullptr, args, name + "." + method);
                }
                throw py::attribute_error(method.toStdString());
            },
            py::name(method.toStdString().c_str()), py::is_method(klass));
        klass.attr(method.toStdString().c_str()) = function;
    }
    for (const auto& entry : cls->statics) {
        const QString method = entry.first;
        PythonQtClassInfo* c = cls;
        py::cpp_function function([this, c, method](py::args args) -> py::object {
            return invokeOverloads(c->statics[method], nullptr, args, c->name + "." + method);
        });
        klass.attr(method.toStdString().c_str()) =
            py::reinterpret_steal<py::object>(PyStaticMethod_New(function.ptr()));
    }
}

void PythonQtPrivate::buildClass(PythonQtClassInfo* cls) {
    py::object base = instanceBase;
    if (!cls->parent.isEmpty()) {
        PythonQtClassInfo* parent = classInfo(cls->parent, false);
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
    cls->registered = true;

    PythonQtClassInfo* c = cls;
    py::cpp_function init(
        [this, c](py::object self, py::args args, py::kwargs kwargs) {
            if (kwargs && py::len(kwargs) > 0) {
                throw py::type_error(c->name.toStdString() + "() takes no keyword arguments");
            }
            py::object made;
            if (!c->constructors.isEmpty()) {
                made = invokeOverloads(c->constructors, nullptr, args, c->name, true, c);
            } else if (c->constructsFactoryObjects()) {
                if (py::len(args) > 0) {
                    throw py::type_error(c->name.toStdString() + "() takes no arguments");
                }
                auto holder = std::make_unique<PythonQtInstance>();
                holder->cls = c;
                holder->factoryObject = c->factory();
                holder->owned = true;
                self.attr("_vn_instance") =
                    py::cast(holder.release(), py::return_value_policy::take_ownership);
                return;
            } else {
                throw py::type_error("No constructors available for " + c->name.toStdString());
            }
            PythonQtInstance* madeInst = instanceOf(made);
            if (!madeInst) {
                throw py::type_error(c->name.toStdString() + " constructor returned no object");
            }
            // The object the constructor made now belongs to self.
            self.attr("_vn_instance") = made.attr("_vn_instance");
            py::delattr(made, "_vn_instance");
        },
        // Not named "__init__": pybind11 would take it for one of its own
        // constructors and treat self as a pybind11 instance.
        py::name("construct"), py::is_method(cls->pyClass));
    cls->pyClass.attr("__init__") = init;
    addMethodsTo(cls);
    packageModule(cls->package).attr(cls->name.toStdString().c_str()) = cls->pyClass;
}

void PythonQt::addDecorators(QObject* decorators) {
    if (!decorators) {
        return;
    }
    PythonQtGil gil;
    PythonQtPrivate* d = d_;
    const QMetaObject* mo = decorators->metaObject();
    QList<PythonQtClassInfo*> touched;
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
            const QByteArray ret = bareTypeName(m.typeName());
            if (cls->cppTypeName.isEmpty() && QMetaType::type(ret) != QMetaType::UnknownType) {
                cls->cppTypeName = ret;
            }
        } else if (name.startsWith("delete_")) {
            cls = d->classInfo(QString::fromLatin1(name.mid(7)), true);
            cls->destructors.append({decorators, m, true});
        } else if (name.startsWith("static_")) {
            const QByteArray rest = name.mid(7);
            const int at = rest.indexOf('_');
            if (at <= 0) {
                continue;
            }
            cls = d->classInfo(QString::fromLatin1(rest.left(at)), true);
            cls->statics[QString::fromLatin1(rest.mid(at + 1))].append({decorators, m, false});
        } else {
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
        if (!touched.contains(cls)) {
            touched.append(cls);
        }
    }
    for (PythonQtClassInfo* cls : touched) {
        try {
            d->addMethodsTo(cls);
        } catch (py::error_already_set& e) {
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
        for (int i = 0; i < provider->metaObject()->methodCount(); ++i) {
            hasCtor |= provider->metaObject()->method(i).name() == ctor;
        }
        if (hasCtor) {
            cls->factoryProvider = provider;
            provider->setParent(this);
            addDecorators(provider);
        } else {
            const QMetaObject* mo = provider->metaObject();
            for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
                const QMetaMethod m = mo->method(i);
                if (m.methodType() == QMetaMethod::Slot && m.access() == QMetaMethod::Public) {
                    cls->methods[QString::fromLatin1(
                        m.name())];  // served by the instance's own object
                }
            }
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
