#include "VnPyRecords.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "api/VnAccess.h"
#include "api/VnGroupAccess.h"
#include "config/VnEnv.h"
#include "config/VnFlags.h"
#include "core/VnAddress.h"
#include "core/VnMacAddress.h"
#include "core/VnPackage.h"
#include "core/VnString.h"
#include "core/VnTime.h"
#include "model/VnCallback.h"
#include "model/VnHost.h"
#include "model/VnJob.h"
#include "model/VnState.h"
#include "model/VnStatus.h"
#include "model/VnStatusTally.h"
#include "model/VnSubjob.h"
#include "model/VnWork.h"

namespace vnpy {
namespace {

std::string where(const char* key) {
    return std::string("field '") + key + "'";
}

[[noreturn]] void wrongKind(const char* key, const char* wanted, py::handle value) {
    throw VnError(where(key) + " takes " + wanted + ", not " +
                  py::str(py::repr(value)).cast<std::string>());
}

// Whole numbers arrive as ints, bools, floats without a fraction, or texts
// of digits (the submission forms write '9999').
int toInt(py::handle value, const char* key) {
    if (py::isinstance<py::bool_>(value)) {
        return value.cast<bool>() ? 1 : 0;
    }
    if (py::isinstance<py::int_>(value)) {
        const long long v = value.cast<long long>();
        if (v < INT32_MIN || v > INT32_MAX) {
            wrongKind(key, "a 32-bit whole number", value);
        }
        return static_cast<int>(v);
    }
    if (py::isinstance<py::float_>(value)) {
        const double d = value.cast<double>();
        if (d != static_cast<double>(static_cast<long long>(d)) || d < INT32_MIN || d > INT32_MAX) {
            wrongKind(key, "a whole number", value);
        }
        return static_cast<int>(d);
    }
    if (py::isinstance<py::str>(value)) {
        const VnString text = toVn(value, key);
        if (text.isinteger()) {
            errno = 0;
            char* end = nullptr;
            const long long v = std::strtoll(text.value(), &end, 10);
            if (errno == 0 && v >= INT32_MIN && v <= INT32_MAX) {
                return static_cast<int>(v);
            }
        }
    }
    wrongKind(key, "a whole number", value);
}

long long toSeconds(py::handle value, const char* key) {
    if (py::isinstance<py::float_>(value)) {
        return static_cast<long long>(value.cast<double>());
    }
    if (py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value)) {
        return value.cast<long long>();
    }
    if (py::isinstance<py::str>(value)) {
        return toInt(value, key);
    }
    wrongKind(key, "Unix seconds", value);
}

VnTime toTime(py::handle value, const char* key) {
    VnTime t;
    const long long unix = toSeconds(value, key);
    // 0 stays 0: "never" in both forms.
    if (unix != 0) {
        t.unixvalue(unix);
    }
    return t;
}

py::object fromTime(const VnTime& t) {
    return t.value() == 0 ? py::int_(0) : py::int_(t.unixvalue());
}

VnStatus toStatus(py::handle value, const char* key) {
    if (py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value)) {
        return VnStatus(value.cast<int>());
    }
    const VnString name = toVn(value, key);
    const int code = VnStatus::code(name);
    if (code == VnStatus::kNone && std::string(name.value()) != VnStatus::name(VnStatus::kNone)) {
        throw VnError(where(key) + " names no status: '" + name.value() + "'");
    }
    return VnStatus(code);
}

py::dict tallyToPython(const VnStatusTally& t) {
    py::dict d;
    d["complete"] = t.complete();
    d["failed"] = t.failed();
    d["killed"] = t.killed();
    d["blocked"] = t.blocked();
    d["waiting"] = t.waiting();
    d["suspended"] = t.suspended();
    d["pending"] = t.pending();
    d["running"] = t.running();
    d["unknown"] = t.unknown();
    d["warning"] = t.warning();
    d["badlogin"] = t.badlogin();
    return d;
}

// ---- the package: hash nodes are dictionaries, arrays lists, scalars texts ----

py::object packageToPython(const VnPackage& node) {
    switch (node.objtype()) {
        case VnPackage::kHash: {
            py::dict d;
            for (int i = 0; i < node.length(); ++i) {
                const VnPackage* child = node.get(i);
                if (child != nullptr) {
                    d[toPython(child->name())] = packageToPython(*child);
                }
            }
            return std::move(d);
        }
        case VnPackage::kArray: {
            py::list l;
            for (int i = 0; i < node.length(); ++i) {
                const VnPackage* child = node.get(i);
                if (child != nullptr) {
                    l.append(packageToPython(*child));
                }
            }
            return std::move(l);
        }
        default:
            return toPython(node.value());
    }
}

// Python's deepest structures stop well before the package reader's own
// bound, so a self-containing list raises instead of recursing for ever.
constexpr int kMaxPackageDepth = 48;

void packageFromPython(py::handle value, VnPackage& node, int depth) {
    if (depth > kMaxPackageDepth) {
        throw VnError("field 'package' nests too deeply");
    }
    if (py::isinstance<py::dict>(value)) {
        for (auto item : py::reinterpret_borrow<py::dict>(value)) {
            std::unique_ptr<VnPackage> child(new VnPackage());
            child->name(toVn(item.first, "package"));
            packageFromPython(item.second, *child, depth + 1);
            node.push(child.release());
        }
    } else if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
        for (auto item : value) {
            std::unique_ptr<VnPackage> child(new VnPackage());
            packageFromPython(item, *child, depth + 1);
            node.push(child.release());
        }
    } else if (value.is_none()) {
        node.value(VnString());
    } else if (py::isinstance<py::bool_>(value)) {
        node.value(VnString(value.cast<bool>() ? "1" : "0"));
    } else {
        node.value(toVn(value, "package"));
    }
}

// ---- field tables ----

template <typename Record>
struct Field {
    const char* key;
    std::function<py::object(Record&)> get;
    // Null: read only (the farm's own bookkeeping).
    std::function<void(Record&, py::handle, const char*)> set;
};

#define VNPY_INT(R, key)                                                                           \
    Field<R> {                                                                                     \
#key, [](R &                                                                               \
                 r) -> py::object { return py::int_(r.key()); }, [](R & r, py::handle v,           \
                                                                    const char*                    \
                                                                        k) { r.key(toInt(v, k)); } \
    }
#define VNPY_STR(R, key)                                                                           \
    Field<R> {                                                                                     \
#key, [](R & r) -> py::object { return toPython(r.key()); },                               \
                                                                  [](R & r, py::handle v,          \
                                                                     const char*                   \
                                                                         k) { r.key(toVn(v, k)); } \
    }
#define VNPY_TIME(R, key)                                                                          \
    Field<R> {                                                                                     \
#key,                                                                                      \
            [](R & r) -> py::object { return fromTime(r.key()); },                                 \
                                                                [](R & r, py::handle v,            \
                                                                   const char*                     \
                                                                       k) { r.key(toTime(v, k)); } \
    }
#define VNPY_STATUS(R, key)                                                                          \
    Field<R> {                                                                                       \
#key,                                                                                        \
            [](R & r)                                                                                \
                 -> py::                                                                             \
                     object { return toPython(r.key().value()); },                                   \
                                                                [](R & r, py::handle v,              \
                                                                   const char*                       \
                                                                       k) { r.key(toStatus(v, k)); } \
    }
#define VNPY_ADDRESS(R, key)                                                   \
    Field<R> {                                                                 \
#key, [](R& r) -> py::object { return toPython(r.key().stringvalue()); },    \
            [](R& r, py::handle v, const char* k) { r.key(VnAddress(toVn(v, k))); } \
    }
#define VNPY_MAC(R, key)                                                          \
    Field<R> {                                                                    \
#key, [](R& r) -> py::object { return toPython(r.key().value()); },             \
            [](R& r, py::handle v, const char* k) { r.key(VnMacAddress(toVn(v, k))); } \
    }

template <typename Record, typename List, typename Convert>
py::list listToPython(List& list, Convert convert) {
    py::list out;
    for (int i = 0; i < list.length(); ++i) {
        Record* r = list.get(i);
        if (r != nullptr) {
            out.append(convert(*r));
        }
    }
    return out;
}

py::handle checkedList(py::handle value, const char* key) {
    if (!py::isinstance<py::list>(value) && !py::isinstance<py::tuple>(value)) {
        wrongKind(key, "a list", value);
    }
    return value;
}

template <typename Record>
void recordFromPython(py::handle value, Record& record, const std::vector<Field<Record>>& table,
                      const char* what) {
    if (!py::isinstance<py::dict>(value)) {
        throw VnError(std::string("a ") + what + " is a dictionary, not " +
                      py::str(py::repr(value)).cast<std::string>());
    }
    const py::dict d = py::reinterpret_borrow<py::dict>(value);
    for (auto item : d) {
        const std::string key = py::str(item.first).cast<std::string>();
        bool known = false;
        for (const Field<Record>& f : table) {
            known = known || key == f.key;
        }
        if (!known) {
            throw VnError(std::string("a ") + what + " has no field '" + key + "'");
        }
    }
    // Table order, not the dictionary's: flags before flagsstring, data
    // before package.
    for (const Field<Record>& f : table) {
        if (!d.contains(f.key) || !f.set) {
            continue;
        }
        py::object v = d[f.key];
        if (v.is_none()) {
            continue;
        }
        f.set(record, v, f.key);
    }
}

template <typename Record>
py::dict recordToPython(Record& record, const std::vector<Field<Record>>& table,
                        const py::object& cls) {
    py::dict d = cls();
    for (const Field<Record>& f : table) {
        d[f.key] = f.get(record);
    }
    return d;
}

const std::vector<Field<VnWork>>& workFields() {
    static const std::vector<Field<VnWork>> table = {
        VNPY_STR(VnWork, name),        VNPY_INT(VnWork, subid),
        VNPY_STR(VnWork, host),        VNPY_STATUS(VnWork, status),
        VNPY_ADDRESS(VnWork, address), VNPY_INT(VnWork, pid),
        VNPY_STR(VnWork, data),        VNPY_INT(VnWork, id),
        VNPY_STR(VnWork, result),      VNPY_INT(VnWork, retry),
        VNPY_INT(VnWork, retrydelay),  VNPY_INT(VnWork, count),
        VNPY_STR(VnWork, dependency),  VNPY_INT(VnWork, percent),
        VNPY_TIME(VnWork, lastupdate), VNPY_INT(VnWork, seq),
        VNPY_TIME(VnWork, timestart),  VNPY_TIME(VnWork, timecomplete),
        VNPY_MAC(VnWork, macaddress),  VNPY_INT(VnWork, timecumulative),
    };
    return table;
}

const std::vector<Field<VnSubjob>>& subjobFields() {
    static const std::vector<Field<VnSubjob>> table = {
        VNPY_INT(VnSubjob, id),          VNPY_INT(VnSubjob, pid),
        VNPY_STR(VnSubjob, host),        VNPY_STATUS(VnSubjob, status),
        VNPY_ADDRESS(VnSubjob, address), VNPY_STR(VnSubjob, data),
        VNPY_STR(VnSubjob, result),      VNPY_MAC(VnSubjob, macaddress),
        VNPY_INT(VnSubjob, retry),       VNPY_INT(VnSubjob, count),
        VNPY_TIME(VnSubjob, lastupdate), VNPY_INT(VnSubjob, seq),
        VNPY_TIME(VnSubjob, timestart),  VNPY_TIME(VnSubjob, timecomplete),
        VNPY_STR(VnSubjob, allocations), VNPY_INT(VnSubjob, timecumulative),
    };
    return table;
}

const std::vector<Field<VnCallback>>& callbackFields() {
    static const std::vector<Field<VnCallback>> table = {
        VNPY_INT(VnCallback, id),
        VNPY_INT(VnCallback, pid),
        VNPY_STR(VnCallback, code),
        VNPY_STR(VnCallback, triggers),
        // The language by name ("vorn", "python", ...), as submission
        // forms write it; a number is the code itself.
        {"language", [](VnCallback& c) -> py::object { return toPython(c.languagestring()); },
         [](VnCallback& c, py::handle v, const char* k) {
             if (py::isinstance<py::int_>(v) && !py::isinstance<py::bool_>(v)) {
                 c.language(toInt(v, k));
             } else {
                 c.languagestring(toVn(v, k));
             }
         }},
        VNPY_INT(VnCallback, maximum),
        VNPY_INT(VnCallback, count),
        VNPY_STR(VnCallback, user),
        VNPY_STR(VnCallback, ready),
        VNPY_TIME(VnCallback, lastupdate),
    };
    return table;
}

void callbackFromPython(py::handle value, VnCallback& callback) {
    recordFromPython(value, callback, callbackFields(), "callback");
}

void subjobFromPython(py::handle value, VnSubjob& subjob) {
    recordFromPython(value, subjob, subjobFields(), "subjob");
}

template <typename Record, typename List, typename Read>
void listFromPython(py::handle value, const char* key, List& list, Read read) {
    checkedList(value, key);
    list.clear();
    for (auto item : value) {
        std::unique_ptr<Record> r(new Record());
        read(item, *r);
        list.push(r.release());
    }
}

const std::vector<Field<VnJob>>& jobFields();

// A job's children are jobs; their depth is bounded like the package's.
thread_local int childDepth = 0;

const std::vector<Field<VnJob>>& jobFields() {
    static const std::vector<Field<VnJob>> table = {
        VNPY_INT(VnJob, id),
        VNPY_INT(VnJob, pid),
        VNPY_INT(VnJob, pgrp),
        VNPY_INT(VnJob, priority),
        VNPY_INT(VnJob, p_agenda_priority),
        VNPY_INT(VnJob, p_agenda_cpus),
        VNPY_INT(VnJob, globalorder),
        VNPY_INT(VnJob, localorder),
        VNPY_INT(VnJob, flags),
        {"flagsstring", [](VnJob& j) -> py::object { return toPython(j.flagsstring()); },
         [](VnJob& j, py::handle v, const char* k) { j.flagsstring(toVn(v, k)); }},
        VNPY_STATUS(VnJob, status),
        VNPY_STATUS(VnJob, maskstatus),
        VNPY_STATUS(VnJob, agendastatus),
        VNPY_STATUS(VnJob, subjobstatus),
        VNPY_STR(VnJob, user),
        VNPY_STR(VnJob, domain),
        // Goes to the supervisor only; never read back.
        {"password", [](VnJob&) -> py::object { return py::str(""); },
         [](VnJob& j, py::handle v, const char* k) { j.password(toVn(v, k)); }},
        VNPY_STR(VnJob, name),
        VNPY_STR(VnJob, label),
        VNPY_STR(VnJob, cluster),
        VNPY_TIME(VnJob, timesubmit),
        VNPY_TIME(VnJob, timestart),
        VNPY_TIME(VnJob, timecomplete),
        VNPY_TIME(VnJob, eta),
        VNPY_STR(VnJob, data),
        {"package",
         [](VnJob& j) -> py::object {
             std::unique_ptr<VnPackage> tree(j.package());
             py::object p = packageToPython(*tree);
             // An empty package reads as a scalar: it is still a dictionary.
             return py::isinstance<py::dict>(p) ? p : py::dict();
         },
         [](VnJob& j, py::handle v, const char* k) {
             if (!py::isinstance<py::dict>(v)) {
                 wrongKind(k, "a dictionary", v);
             }
             VnPackage tree;
             packageFromPython(v, tree, 0);
             j.package(tree);
         }},
        VNPY_STR(VnJob, queue),
        {"env",
         [](VnJob& j) -> py::object {
             py::dict d;
             const VnEnv env = j.env();
             for (int i = 0; i < env.keys().length(); ++i) {
                 const VnString* key = env.keys().get(i);
                 if (key != nullptr) {
                     d[toPython(*key)] = toPython(env.value(*key));
                 }
             }
             return std::move(d);
         },
         [](VnJob& j, py::handle v, const char* k) {
             if (!py::isinstance<py::dict>(v)) {
                 wrongKind(k, "a dictionary", v);
             }
             VnEnv env;
             for (auto item : py::reinterpret_borrow<py::dict>(v)) {
                 env.set(toVn(item.first, k), toVn(item.second, k));
             }
             j.env(env);
         }},
        VNPY_INT(VnJob, cpus),
        VNPY_INT(VnJob, immediatecpus),
        VNPY_INT(VnJob, todo),
        VNPY_STR(VnJob, prototype),
        VNPY_STR(VnJob, kind),
        VNPY_STR(VnJob, path),
        VNPY_STR(VnJob, reason),
        VNPY_STR(VnJob, account),
        VNPY_STR(VnJob, notes),
        VNPY_STR(VnJob, groups),
        VNPY_STR(VnJob, hosts),
        VNPY_STR(VnJob, omithosts),
        VNPY_STR(VnJob, omitgroups),
        VNPY_STR(VnJob, hostorder),
        VNPY_STR(VnJob, logpath),
        VNPY_STR(VnJob, restrictions),
        VNPY_STR(VnJob, requirements),
        VNPY_STR(VnJob, reservations),
        VNPY_STR(VnJob, dependency),
        VNPY_STR(VnJob, mailaddress),
        VNPY_STR(VnJob, prototypepath),
        VNPY_STR(VnJob, range),
        VNPY_ADDRESS(VnJob, sourcehost),
        {"cpustally", [](VnJob& j) -> py::object { return tallyToPython(j.cpustally()); }, nullptr},
        {"todotally", [](VnJob& j) -> py::object { return tallyToPython(j.todotally()); }, nullptr},
        VNPY_STR(VnJob, prod_show),
        VNPY_STR(VnJob, prod_shot),
        VNPY_STR(VnJob, prod_seq),
        VNPY_STR(VnJob, prod_client),
        VNPY_STR(VnJob, prod_dept),
        VNPY_STR(VnJob, prod_custom1),
        VNPY_STR(VnJob, prod_custom2),
        VNPY_STR(VnJob, prod_custom3),
        VNPY_STR(VnJob, prod_custom4),
        VNPY_STR(VnJob, prod_custom5),
        VNPY_STR(VnJob, preflights),
        VNPY_STR(VnJob, postflights),
        VNPY_STR(VnJob, agenda_preflights),
        VNPY_STR(VnJob, agenda_postflights),
        VNPY_TIME(VnJob, lastupdate),
        VNPY_TIME(VnJob, deadline),
        VNPY_INT(VnJob, timeout),
        VNPY_INT(VnJob, agenda_timeout),
        VNPY_INT(VnJob, auto_migrate_count),
        VNPY_INT(VnJob, serverid),
        VNPY_INT(VnJob, subjobswaiting),
        VNPY_INT(VnJob, retrysubjob),
        VNPY_INT(VnJob, retrywork),
        VNPY_INT(VnJob, retrywork_delay),
        VNPY_INT(VnJob, max_cpus),
        // Collections: read by jobToPython only when asked for (agenda,
        // subjobs) or always (callbacks, children); written when given.
        {"agenda", nullptr,
         [](VnJob& j, py::handle v, const char* k) {
             listFromPython<VnWork>(v, k, j.agenda(), workFromPython);
         }},
        {"p_agenda", nullptr,
         [](VnJob& j, py::handle v, const char* k) {
             listFromPython<VnWork>(v, k, j.p_agenda(), workFromPython);
         }},
        {"subjobs", nullptr,
         [](VnJob& j, py::handle v, const char* k) {
             listFromPython<VnSubjob>(v, k, j.subjobs(), subjobFromPython);
         }},
        {"callbacks",
         [](VnJob& j) -> py::object {
             return listToPython<VnCallback>(j.callbacks(), callbackToPython);
         },
         [](VnJob& j, py::handle v, const char* k) {
             listFromPython<VnCallback>(v, k, j.callbacks(), callbackFromPython);
         }},
        {"children",
         [](VnJob& j) -> py::object {
             return listToPython<VnJob>(j.children(),
                                        [](VnJob& c) { return jobToPython(c, JobParts()); });
         },
         [](VnJob& j, py::handle v, const char* k) {
             if (childDepth >= kMaxPackageDepth) {
                 throw VnError("field 'children' nests too deeply");
             }
             ++childDepth;
             try {
                 listFromPython<VnJob>(v, k, j.children(), jobFromPython);
             } catch (...) {
                 --childDepth;
                 throw;
             }
             --childDepth;
         }},
    };
    return table;
}

const std::vector<Field<VnHost>>& hostFields() {
    static const std::vector<Field<VnHost>> table = {
        VNPY_STR(VnHost, name),
        VNPY_STR(VnHost, cluster),
        VNPY_STR(VnHost, description),
        {"state", [](VnHost& h) -> py::object { return toPython(h.state().value()); }, nullptr},
        VNPY_STR(VnHost, resources),
        VNPY_STR(VnHost, restrictions),
        VNPY_STR(VnHost, stats),
        VNPY_STR(VnHost, reason),
        VNPY_STR(VnHost, properties),
        VNPY_STR(VnHost, groups),
        VNPY_STR(VnHost, locks),
        VNPY_ADDRESS(VnHost, address),
        VNPY_MAC(VnHost, macaddress),
        VNPY_INT(VnHost, recontact),
        VNPY_INT(VnHost, requeue),
        VNPY_INT(VnHost, flags),
        {"flagsstring", [](VnHost& h) -> py::object { return toPython(h.flagsstring()); }, nullptr},
        VNPY_STR(VnHost, jobtypes),
        VNPY_TIME(VnHost, lastupdate),
        {"version", [](VnHost& h) -> py::object { return toPython(h.version()); }, nullptr},
        {"majorver", [](VnHost& h) -> py::object { return py::int_(h.majorver()); }, nullptr},
        {"minorver", [](VnHost& h) -> py::object { return py::int_(h.minorver()); }, nullptr},
        {"pointver", [](VnHost& h) -> py::object { return py::int_(h.pointver()); }, nullptr},
        {"patchver", [](VnHost& h) -> py::object { return toPython(h.patchver()); }, nullptr},
        {"subjobs",
         [](VnHost& h) -> py::object {
             return listToPython<VnSubjob>(h.subjobs(), subjobToPython);
         },
         nullptr},
    };
    return table;
}

}  // namespace

RecordClasses& recordClasses() {
    static RecordClasses* classes = new RecordClasses();  // lives as long as the interpreter
    return *classes;
}

py::str toPython(const VnString& text) {
    PyObject* s = PyUnicode_DecodeUTF8(text.value(), text.length(), "replace");
    if (s == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::str>(s);
}

VnString toVn(py::handle value, const char* key) {
    if (py::isinstance<py::str>(value)) {
        Py_ssize_t n = 0;
        const char* bytes = PyUnicode_AsUTF8AndSize(value.ptr(), &n);
        if (bytes == nullptr) {
            throw py::error_already_set();
        }
        VnString out;
        out.copy(bytes, static_cast<int>(n));
        return out;
    }
    if (py::isinstance<py::bool_>(value)) {
        return VnString(value.cast<bool>() ? "True" : "False");
    }
    if (py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value)) {
        return VnString(py::str(value).cast<std::string>().c_str());
    }
    wrongKind(key, "a text", value);
}

py::dict workToPython(VnWork& work) {
    return recordToPython(work, workFields(), recordClasses().work);
}

py::dict subjobToPython(VnSubjob& subjob) {
    return recordToPython(subjob, subjobFields(), recordClasses().subjob);
}

py::dict callbackToPython(VnCallback& callback) {
    return recordToPython(callback, callbackFields(), recordClasses().callback);
}

py::dict hostToPython(VnHost& host) {
    return recordToPython(host, hostFields(), recordClasses().host);
}

py::dict jobToPython(VnJob& job, const JobParts& parts) {
    py::dict d = recordClasses().job();
    for (const Field<VnJob>& f : jobFields()) {
        if (f.get) {
            d[f.key] = f.get(job);
        }
    }
    // The raw package text is offered as the dictionary above.
    if (d.contains("data")) {
        PyDict_DelItemString(d.ptr(), "data");
    }
    if (parts.agenda) {
        d["agenda"] = listToPython<VnWork>(job.agenda(), workToPython);
    }
    if (parts.subjobs) {
        d["subjobs"] = listToPython<VnSubjob>(job.subjobs(), subjobToPython);
    }
    return d;
}

py::dict accessToPython(const VnAccess& access) {
    py::dict d;
    auto names = [](int bits) {
        py::list l;
        if (bits == 0) {
            return l;
        }
        const VnString text = vn_permission_flag_string(bits);
        std::string all(text.value());
        size_t at = 0;
        while (at <= all.size()) {
            size_t comma = all.find(',', at);
            if (comma == std::string::npos) {
                comma = all.size();
            }
            if (comma > at) {
                l.append(py::str(all.substr(at, comma - at)));
            }
            at = comma + 1;
        }
        return l;
    };
    for (int i = 0; i < access.groupaccess().length(); ++i) {
        const VnGroupAccess* g = access.groupaccess().get(i);
        if (g != nullptr) {
            d[toPython(g->name())] = names(g->access());
        }
    }
    d["permissions"] = names(access.access());
    return d;
}

void jobFromPython(py::handle dict, VnJob& job) {
    recordFromPython(dict, job, jobFields(), "job");
}

void workFromPython(py::handle value, VnWork& work) {
    if (py::isinstance<py::str>(value) || py::isinstance<py::int_>(value)) {
        work.name(toVn(value, "agenda"));
        return;
    }
    recordFromPython(value, work, workFields(), "work item");
}

py::list jobFieldNames() {
    py::list l;
    for (const Field<VnJob>& f : jobFields()) {
        l.append(py::str(f.key));
    }
    return l;
}

}  // namespace vnpy
