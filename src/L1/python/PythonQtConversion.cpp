// Values between Qt variants and Python objects.
#include <QAssociativeIterable>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QSequentialIterable>
#include <QStringList>
#include <QTime>
#include <QVariantHash>
#include <climits>

#include "python/PythonQtPrivate.h"

namespace {

// The length comes from Python, so text with an embedded NUL arrives whole. The UTF-8 buffer
// belongs to the Python string and is copied here, and text that cannot be encoded, such as a lone
// surrogate, raises the pending Python error as a C++ exception.
QString pyToQString(py::handle object) {
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(object.ptr(), &size);
    if (!utf8) {
        throw py::error_already_set();
    }
    return QString::fromUtf8(utf8, static_cast<int>(size));
}

py::str qToPyString(const QString& text) {
    // Plain ASCII (most names, hosts and states) is copied straight in.
    const int size = text.size();
    const QChar* chars = text.constData();
    // ORing all code units together leaves a value below 0x80 only if each unit is below it, so
    // one test after the loop covers the whole text. "ab" gives 0x63 and takes the fast path; a
    // single "é" (0xE9) sends the whole text through UTF-8. Empty text leaves 0 and yields an
    // empty string.
    ushort seen = 0;
    for (int i = 0; i < size; ++i) {
        seen |= chars[i].unicode();
    }
    if (seen < 0x80) {
        // A maximum character of 0x7f makes Python choose its one-byte ASCII layout, which the
        // PyUnicode_1BYTE_DATA writes below depend on. The string may be filled in place because
        // nobody else has a reference to it yet.
        PyObject* made = PyUnicode_New(size, 0x7f);
        if (!made) {
            throw py::error_already_set();
        }
        Py_UCS1* out = PyUnicode_1BYTE_DATA(made);
        for (int i = 0; i < size; ++i) {
            out[i] = static_cast<Py_UCS1>(chars[i].unicode());
        }
        // PyUnicode_New returned a new reference; stealing takes it over without counting it a
        // second time, which would leak the string.
        return py::reinterpret_steal<py::str>(made);
    }
    const QByteArray utf8 = text.toUtf8();
    return py::str(utf8.constData(), static_cast<size_t>(utf8.size()));
}

py::list qToPyList(const QStringList& texts) {
    py::list list(static_cast<size_t>(texts.size()));
    for (int i = 0; i < texts.size(); ++i) {
        // PyList_SET_ITEM takes over the reference it is given, hence release(). It also expects
        // an empty slot, which the presized list provides.
        PyList_SET_ITEM(list.ptr(), i, qToPyString(texts.at(i)).release().ptr());
    }
    return list;
}

}  // namespace

// The object's address crosses as an integer. toVariant goes the other way by reading it from the
// wrapper's _vn_object attribute, so the two must stay in step.
py::object PythonQtPrivate::wrapQObject(QObject* object) {
    if (!object) {
        return py::none();
    }
    return qobjectClass(reinterpret_cast<quintptr>(object));
}

py::object PythonQtPrivate::stringToPython(const QString& text) {
    return qToPyString(text);
}

py::object PythonQtPrivate::stringListToPython(const QStringList& texts) {
    return qToPyList(texts);
}

// Without PySide2 the result is ISO text with milliseconds, and an invalid time becomes an empty
// string. With it, the instant is passed as milliseconds since the epoch, so a time with a fixed
// offset or named zone keeps its instant but is handed over as local time; only UTC stays marked
// as such.
py::object PythonQtPrivate::dateTimeToPython(const QDateTime& time) {
    if (pysideQtCore.is_none()) {
        return qToPyString(time.toString(Qt::ISODateWithMs));
    }
    if (!time.isValid()) {
        return pysideQtCore.attr("QDateTime")();
    }
    return dateTimeFromMSecs(time.toMSecsSinceEpoch(),
                             time.timeSpec() == Qt::UTC ? utcSpec : localSpec);
}

// Built-in types are picked by id first, then handles, QObject pointers and registered classes,
// and only then generic containers and text. The order matters: a later, looser branch would
// flatten a value that an earlier one can wrap. Containers call back into this method for each
// element, so nesting is kept.
py::object PythonQtPrivate::toPython(const QVariant& value) {
    const int type = value.userType();
    switch (type) {
        case QMetaType::UnknownType:
            return py::none();
        case QMetaType::Bool:
            return py::bool_(value.toBool());
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::Long:
        case QMetaType::LongLong:
            return py::int_(value.toLongLong());
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            // Unsigned types need their own branch: the largest 64-bit value,
            // 18446744073709551615, would come out as -1 through toLongLong.
            return py::int_(value.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return py::float_(value.toDouble());
        case QMetaType::QString:
            return qToPyString(*static_cast<const QString*>(value.constData()));
        case QMetaType::QChar:
            return qToPyString(value.toString());
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return py::bytes(bytes.constData(), static_cast<size_t>(bytes.size()));
        }
        case QMetaType::QStringList:
            return stringListToPython(*static_cast<const QStringList*>(value.constData()));
        case QMetaType::QVariantList: {
            const QVariantList& values = *static_cast<const QVariantList*>(value.constData());
            py::list list(static_cast<size_t>(values.size()));
            for (int i = 0; i < values.size(); ++i) {
                // As in qToPyList, the slot takes over the reference of the converted element.
                PyList_SET_ITEM(list.ptr(), i, toPython(values.at(i)).release().ptr());
            }
            return std::move(list);
        }
        case QMetaType::QVariantMap: {
            py::dict dict;
            const QVariantMap map = value.toMap();
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                dict[qToPyString(it.key())] = toPython(it.value());
            }
            return std::move(dict);
        }
        case QMetaType::QVariantHash: {
            py::dict dict;
            const QVariantHash map = value.toHash();
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                // A hash has no defined order, so the dict's order is arbitrary here, whereas the
                // map above fills it in sorted key order.
                dict[qToPyString(it.key())] = toPython(it.value());
            }
            return std::move(dict);
        }
        case QMetaType::QDateTime:
            return dateTimeToPython(*static_cast<const QDateTime*>(value.constData()));
        case QMetaType::QDate: {
            const QDate d = value.toDate();
            if (pysideQtCore.is_none()) {
                return qToPyString(d.toString(Qt::ISODate));
            }
            return d.isValid() ? pysideQtCore.attr("QDate")(d.year(), d.month(), d.day())
                               : pysideQtCore.attr("QDate")();
        }
        case QMetaType::QTime: {
            const QTime t = value.toTime();
            if (pysideQtCore.is_none()) {
                return qToPyString(t.toString(Qt::ISODateWithMs));
            }
            return t.isValid()
                       ? pysideQtCore.attr("QTime")(t.hour(), t.minute(), t.second(), t.msec())
                       : pysideQtCore.attr("QTime")();
        }
        case QMetaType::QColor: {
            // A colour of Qt's own, with its alpha; its name without PySide2.
            const QColor c = value.value<QColor>();
            if (pysideQColor.is_none()) {
                // HexArgb puts the alpha first: opaque red is "#ffff0000".
                return qToPyString(c.name(QColor::HexArgb));
            }
            return pysideQColor(c.red(), c.green(), c.blue(), c.alpha());
        }
        case QMetaType::QObjectStar:
            return wrapQObject(value.value<QObject*>());
        default:
            break;
    }
    // This id is assigned at run time, so it cannot be a case label in the switch above.
    if (type == qMetaTypeId<PythonQtObjectPtr>()) {
        PyObject* object = value.value<PythonQtObjectPtr>().object();
        // The variant keeps its own reference to the object; borrowing adds one for the caller.
        return object ? py::reinterpret_borrow<py::object>(object) : py::none();
    }
    if (QMetaType::typeFlags(type) & QMetaType::PointerToQObject) {
        // The variant's data is the stored pointer itself, so it is read through one more level of
        // indirection.
        return wrapQObject(*static_cast<QObject* const*>(value.constData()));
    }
    // A record in a variant: Python gets a copy of its own.
    if (PythonQtRecordType* record = recordTypes.value(type, nullptr)) {
        return wrapInstance(record->cls, record->meta.create(value.constData()), true, type);
    }
    const QByteArray typeName = QMetaType::typeName(type);
    if (PythonQtClassInfo* cls = classForTypeName(typeName)) {
        if (cls->registered) {
            // A pointer type hands over the stored address with the last argument false, while the
            // copy made below is passed with true.
            if (typeName.endsWith('*')) {
                return wrapPointer(*static_cast<void* const*>(value.constData()), typeName, false);
            }
            auto* record = new PythonQtRecordType(cls, type);
            // Once the record is stored, later values of this type are caught by the recordTypes
            // lookup above and skip the search by name.
            recordTypes.insert(type, record);
            void* copy = record->meta.create(value.constData());
            py::object instance = wrapPointer(copy, typeName, true);
            if (PythonQtInstance* inst = instanceOf(instance)) {
                // wrapPointer is given only the type name, so the id is set here; the wrapInstance
                // path above passes it directly.
                inst->metaTypeId = type;
            }
            return instance;
        }
    }
    // Associative containers are tried before sequential ones. Keys go through toPython as well,
    // so a registered QMap<int, QString> gives a dict with int keys.
    if (value.canConvert<QVariantMap>() &&
        QMetaType::hasRegisteredConverterFunction(
            type, qMetaTypeId<QtMetaTypePrivate::QAssociativeIterableImpl>())) {
        py::dict dict;
        const QAssociativeIterable iterable = value.value<QAssociativeIterable>();
        for (auto it = iterable.begin(); it != iterable.end(); ++it) {
            dict[toPython(it.key())] = toPython(it.value());
        }
        return std::move(dict);
    }
    if (QMetaType::hasRegisteredConverterFunction(
            type, qMetaTypeId<QtMetaTypePrivate::QSequentialIterableImpl>())) {
        py::list list;
        for (const QVariant& v : value.value<QSequentialIterable>()) {
            list.append(toPython(v));
        }
        return std::move(list);
    }
    // Last resort for types that Qt can express as text. Whatever is left becomes None, without an
    // exception.
    if (value.canConvert<QString>()) {
        return qToPyString(value.toString());
    }
    return py::none();
}

// The reverse of toPython. None and a null handle give an invalid variant, and an object with no
// Qt counterpart is kept as a handle to itself.
QVariant PythonQtPrivate::toVariant(py::handle object) {
    if (!object || object.is_none()) {
        return QVariant();
    }
    PyObject* o = object.ptr();
    // Python's bool is a subclass of int, so this test must come before PyLong_Check, or True
    // would arrive as the number 1.
    if (PyBool_Check(o)) {
        return QVariant(o == Py_True);
    }
    if (PyLong_Check(o)) {
        int overflow = 0;
        const long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
        // An integer beyond 64 bits becomes a double and may lose its low digits: 2**64 + 1
        // arrives as 18446744073709551616.0.
        if (overflow) {
            return QVariant(PyLong_AsDouble(o));
        }
        // The smallest fitting type is used: 2147483647 stays an int, 2147483648 becomes a
        // qlonglong.
        if (v >= INT_MIN && v <= INT_MAX) {
            return QVariant(static_cast<int>(v));
        }
        return QVariant(static_cast<qlonglong>(v));
    }
    if (PyFloat_Check(o)) {
        return QVariant(PyFloat_AsDouble(o));
    }
    if (PyUnicode_Check(o)) {
        return QVariant(pyToQString(object));
    }
    if (PyBytes_Check(o)) {
        return QVariant(QByteArray(PyBytes_AsString(o), static_cast<int>(PyBytes_Size(o))));
    }
    if (PyDict_Check(o)) {
        QVariantMap map;
        for (auto item : py::reinterpret_borrow<py::dict>(object)) {
            // A key that is not text is replaced by its str(), so 1 and "1" fall on the same entry
            // and the later one wins. The map sorts its keys, so the dict's own order is not kept.
            const QString key = PyUnicode_Check(item.first.ptr())
                                    ? pyToQString(item.first)
                                    : pyToQString(py::str(item.first));
            map.insert(key, toVariant(item.second));
        }
        return map;
    }
    // Lists and tuples both become a QVariantList, so a tuple that makes the round trip returns as
    // a list. Other iterables, such as sets, are not unpacked.
    if (PyList_Check(o) || PyTuple_Check(o)) {
        QVariantList list;
        for (auto item : object) {
            list.append(toVariant(item));
        }
        return list;
    }
    // A factory object goes out as its QObject. Otherwise, if the class has a C++ type name known
    // to QMetaType and the instance has a pointer, the variant copies the value found there;
    // failing that, the Python object itself travels as a handle.
    if (PythonQtInstance* inst = instanceOf(object)) {
        if (inst->factoryObject) {
            return QVariant::fromValue<QObject*>(inst->factoryObject.data());
        }
        const int type = inst->cls->cppTypeName.isEmpty() ? QMetaType::UnknownType
                                                          : QMetaType::type(inst->cls->cppTypeName);
        if (type != QMetaType::UnknownType && inst->pointer) {
            return QVariant(type, inst->pointer);
        }
        return QVariant::fromValue(PythonQtObjectPtr(o));
    }
    if (py::isinstance(object, qobjectClass)) {
        return QVariant::fromValue<QObject*>(
            reinterpret_cast<QObject*>(object.attr("_vn_object").cast<quintptr>()));
    }
    if (!pysideQtCore.is_none()) {
        if (py::isinstance(object, pysideQtCore.attr("QDateTime"))) {
            if (!object.attr("isValid")().cast<bool>()) {
                // The variant still has the type QDateTime, only with an invalid value, unlike the
                // typeless variant that None gives.
                return QDateTime();
            }
            const qint64 ms = object.attr("toMSecsSinceEpoch")().cast<qint64>();
            const int zone = py::int_(object.attr("timeSpec")()).cast<int>();
            return zone == Qt::UTC ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
                                   : QDateTime::fromMSecsSinceEpoch(ms);
        }
        if (py::isinstance(object, pysideQtCore.attr("QDate"))) {
            // An invalid date reports zeros for its parts, and QDate(0, 0, 0) is invalid again, so
            // no separate check is needed. The same holds for QTime below, whose invalid parts are
            // -1.
            return QDate(object.attr("year")().cast<int>(), object.attr("month")().cast<int>(),
                         object.attr("day")().cast<int>());
        }
        if (py::isinstance(object, pysideQtCore.attr("QTime"))) {
            return QTime(object.attr("hour")().cast<int>(), object.attr("minute")().cast<int>(),
                         object.attr("second")().cast<int>(), object.attr("msec")().cast<int>());
        }
        if (!shiboken.is_none() && py::isinstance(object, pysideQtCore.attr("QObject"))) {
            const quintptr address =
                shiboken.attr("getCppPointer")(object).cast<py::tuple>()[0].cast<quintptr>();
            return QVariant::fromValue<QObject*>(reinterpret_cast<QObject*>(address));
        }
    }
    // Callables and every other object travel as handles.
    return QVariant::fromValue(PythonQtObjectPtr(o));
}

// Converts to one requested type and returns false if the object does not fit; out is written only
// on success. Unlike toVariant, it refuses a mismatch instead of choosing a type itself.
bool PythonQtPrivate::toVariantAs(py::handle object, int typeId, QVariant& out) {
    if (typeId == QMetaType::QVariant) {
        out = toVariant(object);
        return true;
    }
    // Comes before all conversion, so a number, a list or None also arrives as the Python object
    // itself when a handle is asked for.
    if (typeId == qMetaTypeId<PythonQtObjectPtr>()) {
        out = QVariant::fromValue(PythonQtObjectPtr(object.ptr()));
        return true;
    }
    if (typeId == QMetaType::QStringList &&
        (PyList_Check(object.ptr()) || PyTuple_Check(object.ptr()))) {
        QStringList list;
        for (auto item : object) {
            // A single item that is not text refuses the whole list; ["a", 1] does not become "a",
            // "1". An empty list is accepted.
            if (!PyUnicode_Check(item.ptr())) {
                return false;
            }
            list.append(pyToQString(item));
        }
        out = list;
        return true;
    }
    if (typeId == QMetaType::QString && object.is_none()) {
        out = QString();
        return true;
    }
    // A number where text is asked (or the reverse) is refused rather than
    // silently turned into something else.
    const bool isText = PyUnicode_Check(object.ptr());
    // Asking for an int with "5" stops here, as does asking for a QString with 5. Bytes for a
    // QByteArray also differ in this test, since they are not Python text, but pass the inner one
    // and match by type below.
    if (isText != (typeId == QMetaType::QString || typeId == QMetaType::QByteArray ||
                   typeId == QMetaType::QChar)) {
        const bool numeric = typeId == QMetaType::Int || typeId == QMetaType::Double ||
                             typeId == QMetaType::Bool || typeId == QMetaType::LongLong ||
                             typeId == QMetaType::UInt || typeId == QMetaType::Float ||
                             typeId == QMetaType::ULongLong;
        if (isText || numeric || typeId == QMetaType::QString) {
            return false;
        }
    }
    QVariant v = toVariant(object);
    if (v.userType() == typeId) {
        out = v;
        return true;
    }
    if (typeId == QMetaType::QByteArray && v.userType() == QMetaType::QString) {
        out = v.toString().toUtf8();
        return true;
    }
    // canConvert judges the pair of types, convert the actual value, so both are needed. An int 3
    // asked for as a double passes as 3.0, while None for a number fails at isValid. The work is
    // done on the local v, so a failed conversion leaves out untouched.
    if (!v.isValid() || !v.canConvert(typeId) || !v.convert(typeId)) {
        return false;
    }
    out = v;
    return true;
}
