#pragma once
// A counted reference to a Python object (a module, a callable, any value).
// Handles are cheap to copy and may be used on any thread: every operation
// takes the interpreter lock for its duration. Nothing here lets a Python
// error escape as a C++ exception: errors are reported by
// PythonQt::handleError under the name of the handle's context and noted for
// the calling thread by PythonQt::hadError().
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "python/PythonInclude.h"

class PythonQtObjectPtr {
public:
    PythonQtObjectPtr() = default;
    /// Takes a new reference to the object.
    PythonQtObjectPtr(PyObject* object);  // NOLINT: implicit like a smart pointer
    /// The object a variant holds: a handle in the variant, or the variant's
    /// value converted to Python.
    explicit PythonQtObjectPtr(const QVariant& variant);
    PythonQtObjectPtr(const PythonQtObjectPtr& other);
    PythonQtObjectPtr(PythonQtObjectPtr&& other) noexcept;
    PythonQtObjectPtr& operator=(const PythonQtObjectPtr& other);
    PythonQtObjectPtr& operator=(PythonQtObjectPtr&& other) noexcept;
    PythonQtObjectPtr& operator=(PyObject* object);
    ~PythonQtObjectPtr();

    bool isNull() const { return object_ == nullptr; }
    PyObject* object() const { return object_; }
    operator PyObject*() const { return object_; }  // NOLINT: PythonQt-compatible
    bool operator==(const PythonQtObjectPtr& other) const { return object_ == other.object_; }
    bool operator!=(const PythonQtObjectPtr& other) const { return object_ != other.object_; }
    /// Stores the object without taking a new reference (the caller gives its own).
    void setNewRef(PyObject* object);

    /// Evaluates code in this module's namespace. start is Py_file_input
    /// (statements, result None), Py_eval_input (one expression, its value)
    /// or Py_single_input.
    QVariant evalScript(const QString& script, int start = Py_file_input);
    /// Reads and evaluates a file in this module as statements.
    void evalFile(const QString& fileName);

    /// A module's global or any other object's attribute; an empty variant when absent.
    QVariant getVariable(const QString& name);
    /// The raw object of a global or attribute; null when absent.
    PythonQtObjectPtr getObject(const QString& name);
    void addVariable(const QString& name, const QVariant& value);
    /// The QObject as a Python object reaching its slots and properties.
    void addObject(const QString& name, QObject* object);
    void removeVariable(const QString& name);

    /// Calls this object.
    QVariant call(const QVariantList& args = QVariantList(),
                  const QVariantMap& kwargs = QVariantMap());
    /// Calls the callable named (a module global or an attribute).
    QVariant call(const QString& callable, const QVariantList& args = QVariantList(),
                  const QVariantMap& kwargs = QVariantMap());

private:
    PyObject* object_ = nullptr;
};

Q_DECLARE_METATYPE(PythonQtObjectPtr)
