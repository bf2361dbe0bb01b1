// The farm's Python module "vn": the client library's calls with Python
// values. Every call asks the supervisor there and then (one conversation,
// the GIL released while it runs); a failure raises vn.VnError with the
// farm's own error text, never a partial answer.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VnPyAgenda.h"
#include "VnPyRecords.h"
#include "api/VnAccess.h"
#include "api/VnApi.h"
#include "api/VnApiCommands.h"
#include "api/VnApiJobs.h"
#include "api/VnApiPrefs.h"
#include "api/VnApiSubmit.h"
#include "api/VnFilter.h"
#include "api/VnModifyCommand.h"
#include "api/VnQuery.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "core/VnError.h"
#include "core/VnTime.h"
#include "model/VnHost.h"
#include "model/VnHostList.h"
#include "model/VnJob.h"
#include "model/VnJobId.h"
#include "model/VnJobIdList.h"
#include "model/VnJobList.h"

namespace py = pybind11;

namespace vnpy {
namespace {

// Before a call: no error of an earlier call may be mistaken for this one's.
void clearFarmError() {
    // The value -1 is the mark that failed() tests for: if it is still there after the call, no
    // error reply of the peer was recorded.
    vnerror() = ::VnError(-1);
    _vn_clear_failure();
}

// The real reason: the peer's error reply, else why the reply that came
// could not be used, else why no reply came.
[[noreturn]] void failed(const char* what) {
    const ::VnError& e = vnerror();
    const VnApiFailure& f = vnlastfailure();
    // With kNone there is no recorded reason, so the text must not quote one and the bracket at
    // the end is left out.
    const bool known = f.error.integervalue() != ::VnError::kNone;
    std::string text = std::string(what) + " failed: ";
    if (e.integervalue() != -1) {
        text += e.reason().value();
    } else if (f.answered && known) {
        text += f.error.reason().value();
    } else {
        // This text is used when nothing usable was answered. The host is empty while no
        // supervisor has been set, and the message then names none.
        const VnString host = vngetsupervisor();
        text += "unable to contact the supervisor";
        if (host.length() > 0) {
            text += std::string(" '") + host.value() + "'";
        }
        if (known) {
            text += std::string(" (") + f.error.reason().value() + ")";
        }
    }
    throw VnError(text);
}

// Runs one library call between clearing the error state and testing the result. The callable runs
// without the GIL, so it must not touch Python objects; the lambdas passed in here capture library
// objects only. The inner scope ends before the test, so the GIL is held again when failed()
// throws and when the caller builds its Python answer.
template <typename Call>
void farmCall(const char* what, Call call) {
    clearFarmError();
    bool ok;
    {
        py::gil_scoped_release release;
        ok = call();
    }
    if (!ok) {
        failed(what);
    }
}

// One value or a list of them.
std::vector<py::object> items(py::handle value) {
    std::vector<py::object> out;
    if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value) ||
        py::isinstance<py::set>(value)) {
        for (auto item : value) {
            out.push_back(py::reinterpret_borrow<py::object>(item));
        }
    } else {
        out.push_back(py::reinterpret_borrow<py::object>(value));
    }
    return out;
}

// Bool is excluded because it is a subclass of int in Python, and True would otherwise mean job 1.
// A text of digits such as '42' gives 42, while a float or None ends in the error.
int jobId(py::handle value) {
    if (py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value)) {
        return value.cast<int>();
    }
    if (py::isinstance<py::str>(value)) {
        const VnString text = toVn(value, "id");
        if (text.isinteger()) {
            return text.integervalue();
        }
    }
    throw VnError("a job id is a whole number, not " +
                  py::str(py::repr(value)).cast<std::string>());
}

std::vector<int> jobIds(py::handle value) {
    std::vector<int> ids;
    for (const py::object& item : items(value)) {
        ids.push_back(jobId(item));
    }
    return ids;
}

// Makes one filter on the named field that holds every wanted value. Both callers push the
// returned pointer straight into the query's filter list.
VnFilter* idFilter(const char* field, const std::vector<std::string>& values) {
    VnFilter* f = new VnFilter(VnString(field));
    for (const std::string& v : values) {
        f->fields().push(new VnField(VnString(v.c_str())));
    }
    return f;
}

// The query's fields for a cut of the records' keys (none: whole records).
void askFields(VnQuery& query, const KeyCut* cut, std::initializer_list<const char*> more) {
    if (cut == nullptr) {
        return;
    }
    for (const std::string& f : cut->fields) {
        query.fields().push(new VnField(VnString(f.c_str())));
    }
    for (const char* f : more) {
        // Null entries are skipped, which lets jobinfo name its optional parts in place and pass
        // null for those not wanted.
        if (f != nullptr) {
            query.fields().push(new VnField(VnString(f)));
        }
    }
}

// A null result means whole records, and is passed on as such to askFields and to the converters.
// An empty list of fields is still a cut: it holds the identity key that keyCut puts in first.
std::unique_ptr<KeyCut> cutOf(RecordKind kind, const py::object& fields) {
    return fields.is_none() ? nullptr : std::make_unique<KeyCut>(keyCut(kind, fields));
}

py::list jobinfo(py::object id, bool agenda, bool subjobs, py::object fields) {
    // Made before the farm is asked, so a misspelt field name raises without a conversation.
    const std::unique_ptr<KeyCut> cut = cutOf(RecordKind::kJob, fields);
    VnQuery query;
    askFields(query, cut.get(), {agenda ? "agenda" : nullptr, subjobs ? "subjobs" : nullptr});
    // Stays empty only if id is None, because an empty selection returns early. Further down, an
    // empty wanted can therefore be read as "every job".
    std::vector<int> wanted;
    if (!id.is_none()) {
        wanted = jobIds(id);
        if (wanted.empty()) {
            return py::list();  // an empty selection asks nothing
        }
        std::vector<std::string> texts;
        for (int i : wanted) {
            texts.push_back(std::to_string(i));
        }
        query.filters().push(idFilter("id", texts));
    }
    VnJobList jobs;
    farmCall("jobinfo", [&] { return vnjobinfo(query, jobs); });
    JobParts parts;
    parts.agenda = agenda;
    parts.subjobs = subjobs;
    py::list out;
    if (wanted.empty()) {
        for (int i = 0; i < jobs.length(); ++i) {
            if (VnJob* j = jobs.get(i)) {
                out.append(jobToPython(*j, parts, cut.get()));
            }
        }
        return out;
    }
    // In the order asked for, each job once; unknown ids are left out.
    std::map<int, VnJob*> byId;
    for (int i = 0; i < jobs.length(); ++i) {
        if (VnJob* j = jobs.get(i)) {
            byId.emplace(j->id(), j);
        }
    }
    for (int i : wanted) {
        auto it = byId.find(i);
        if (it != byId.end() && it->second != nullptr) {
            out.append(jobToPython(*it->second, parts, cut.get()));
            // Marks the job as handed out. For the ids [7, 3, 7] the second 7 finds a null pointer
            // and adds nothing.
            it->second = nullptr;
        }
    }
    return out;
}

// Takes the same path as jobinfo with names in place of ids. Without names, the hosts are appended
// in the order of the reply. With names, the reply is first put into a map and then read out in
// the order asked for, so a repeated name gives one entry and a name without a host gives none.
py::list hostinfo(py::object name, py::object fields) {
    const std::unique_ptr<KeyCut> cut = cutOf(RecordKind::kHost, fields);
    VnQuery query;
    askFields(query, cut.get(), {});
    std::vector<std::string> wanted;
    if (!name.is_none()) {
        for (const py::object& item : items(name)) {
            const VnString text = toVn(item, "name");
            wanted.emplace_back(text.value(), static_cast<size_t>(text.length()));
        }
        if (wanted.empty()) {
            return py::list();
        }
        query.filters().push(idFilter("name", wanted));
    }
    VnHostList hosts;
    farmCall("hostinfo", [&] { return vnhostinfo(query, hosts); });
    py::list out;
    std::map<std::string, VnHost*> byName;
    for (int i = 0; i < hosts.length(); ++i) {
        VnHost* h = hosts.get(i);
        if (h == nullptr) {
            continue;
        }
        if (wanted.empty()) {
            out.append(hostToPython(*h, cut.get()));
        } else {
            byName.emplace(h->name().str(), h);
        }
    }
    for (const std::string& n : wanted) {
        auto it = byName.find(n);
        if (it != byName.end() && it->second != nullptr) {
            out.append(hostToPython(*it->second, cut.get()));
            it->second = nullptr;
        }
    }
    return out;
}

py::list modify(py::object values, py::object id) {
    if (!py::isinstance<py::dict>(values)) {
        throw VnError("modify takes a dictionary of new values, not " +
                      py::str(py::repr(values)).cast<std::string>());
    }
    // None is not a wildcard here as it is in jobinfo: it reaches jobId and raises, so leaving the
    // selection open cannot change every job.
    const std::vector<int> ids = jobIds(id);
    VnJob job;
    // Uses the same keys and conversions as a submission, so an unknown name or a wrong type
    // raises before the farm is contacted.
    jobFromPython(values, job);
    VnModifyCommand command;
    command.job(job);
    // The command carries a whole VnJob, in which members that were not given hold their initial
    // values, so this list has to say which ones were named. A key given as None is skipped by
    // jobFromPython but still listed, and then stands for the value of a new VnJob.
    for (auto item : py::reinterpret_borrow<py::dict>(values)) {
        std::string field = py::str(item.first).cast<std::string>();
        // The package travels as the job's data text.
        if (field == "package") {
            field = "data";
        }
        command.fields().push(new VnField(VnString(field.c_str())));
    }
    for (int i : ids) {
        command.jobids().push(new VnJobId(i));
    }
    py::list out;
    if (ids.empty() || command.fields().length() == 0) {
        return out;  // nothing to change: no conversation
    }
    // The answer is built from the ids in the reply, not from those asked for, so a caller can
    // compare the two.
    VnJobIdList reached;
    farmCall("modify", [&] { return vnmodify(command, reached); });
    for (int i = 0; i < reached.length(); ++i) {
        if (const VnJobId* r = reached.get(i)) {
            out.append(r->id());
        }
    }
    return out;
}

py::list submit(py::object job) {
    VnJobList jobs;
    // Only a list or tuple means several jobs. Anything else is taken as a single job, and
    // jobFromPython raises if it is not a dictionary.
    const bool many = py::isinstance<py::list>(job) || py::isinstance<py::tuple>(job);
    for (const py::object& item : many ? items(job) : std::vector<py::object>{job}) {
        // The unique_ptr frees the job if jobFromPython throws, and release() hands it to the list
        // once it is complete. All jobs are converted before the call below, so one bad dictionary
        // in a list means that none of them is submitted.
        std::unique_ptr<VnJob> j(new VnJob());
        jobFromPython(item, *j);
        jobs.push(j.release());
    }
    if (jobs.length() == 0) {
        return py::list();
    }
    VnJobList submitted;
    farmCall("submit", [&] { return vnsubmit(jobs, submitted, 0); });
    py::list out;
    for (int i = 0; i < submitted.length(); ++i) {
        if (VnJob* j = submitted.get(i)) {
            out.append(jobToPython(*j, JobParts()));
        }
    }
    return out;
}

py::dict getusers() {
    VnAccessList users;
    farmCall("getusers", [&] { return vnusers(users); });
    py::dict out;
    for (int i = 0; i < users.length(); ++i) {
        if (const VnAccess* a = users.get(i)) {
            // Entries are keyed by name, so if a name came twice the later entry would replace the
            // earlier one.
            out[toPython(a->name())] = accessToPython(*a);
        }
    }
    return out;
}

// Gives each name a vn.Work dictionary with nothing but its 'name', a form that workFromPython
// accepts when the list is put into a job's 'agenda'. The names are taken by value because the
// reordered list replaces them.
py::list agendaOf(std::vector<std::string> names, bool binarySort) {
    if (binarySort) {
        names = binaryOrder(names);
    }
    py::list out;
    for (const std::string& n : names) {
        py::dict work = recordClasses().work();
        work["name"] = py::str(n);
        out.append(work);
    }
    return out;
}

// A fetched part of a record, or a clear word on how to fetch it.
py::object part(py::dict self, const char* key, const char* how) {
    if (!self.contains(key)) {
        throw VnError(std::string("this record was fetched without its ") + key + ": " + how);
    }
    return self[key];
}

// Calls Python's type(name, bases, namespace) to create a subclass of dict at run time. Records
// are thus real dictionaries that can also have methods. Setting __module__ makes the class show
// up as vn.Job, vn.Host and so on.
py::object makeRecordClass(py::module_& m, const char* name, const char* doc) {
    py::object type = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type));
    py::dict ns;
    ns["__module__"] = "vn";
    ns["__doc__"] = doc;
    py::object cls = type(name,
                          py::make_tuple(py::reinterpret_borrow<py::object>(
                              reinterpret_cast<PyObject*>(&PyDict_Type))),
                          ns);
    m.attr(name) = cls;
    return cls;
}

}  // namespace
}  // namespace vnpy

PYBIND11_MODULE(vn, m) {
    using namespace vnpy;
    m.doc() = "The farm's Python module: jobs, workers, users and agendas of the supervisor.";

    // Turns a C++ VnError that leaves a bound function into vn.VnError. With RuntimeError as its
    // base, an "except RuntimeError" catches it too.
    py::register_exception<vnpy::VnError>(m, "VnError", PyExc_RuntimeError);

    // The converters call these classes to create each record, so all five have to be stored here,
    // while the module is being loaded and before one of its functions can run.
    RecordClasses& classes = recordClasses();
    classes.job = makeRecordClass(m, "Job", "A job of the farm: its fields by name.");
    classes.host = makeRecordClass(m, "Host", "A worker of the farm: its fields by name.");
    classes.work = makeRecordClass(m, "Work", "One work item of a job's agenda.");
    classes.subjob = makeRecordClass(m, "Subjob", "One instance of a job.");
    classes.callback = makeRecordClass(m, "Callback", "A callback of a job.");
    // is_method makes the function bind like an ordinary method, so job.agenda() receives the
    // dictionary as self. It does not clash with the key of the same name, because job["agenda"]
    // is an item and job.agenda an attribute.
    classes.job.attr("agenda") = py::cpp_function(
        [](py::dict self) { return part(self, "agenda", "ask vn.jobinfo(id=..., agenda=True)"); },
        py::name("agenda"), py::is_method(classes.job), "The job's work items.");
    classes.job.attr("subjobs") = py::cpp_function(
        [](py::dict self) { return part(self, "subjobs", "ask vn.jobinfo(id=..., subjobs=True)"); },
        py::name("subjobs"), py::is_method(classes.job), "The job's instances.");
    classes.host.attr("subjobs") = py::cpp_function(
        [](py::dict self) { return part(self, "subjobs", "ask vn.hostinfo(name=...)"); },
        py::name("subjobs"), py::is_method(classes.host), "The instances the worker is running.");

    m.attr("VN_TIME_EPOCH_OFFSET") = py::int_(VnTime::kEpoch);

    m.def(
        "setsupervisor",
        [](const std::string& address) { vnsetsupervisor(VnString(address.c_str())); },
        py::arg("address"),
        "Points every later call at this supervisor; an empty text lets the client find it.");
    m.def(
        "getsupervisor", [] { return toPython(vngetsupervisor()); },
        "The supervisor set with setsupervisor (empty while the client finds it).");
    m.def(
        "settimeout", [](int ms) { vnsettimeout(ms); }, py::arg("milliseconds"),
        "Time-out of every conversation; 0 returns to the configured client_timeout.");
    m.def("gettimeout", [] { return vngettimeout(); });
    m.def(
        "setconfig",
        [](const std::string& path) {
            VnEnv environment;
            environment.setToEnv();
            VnClient::settings(VnString(path.c_str()), environment);
        },
        py::arg("path"),
        "Reads the client settings (ports, time-out, supervisor hosts) from this farm "
        "configuration file instead of the machine's.");
    m.def(
        "settempdir",
        [](const std::string& dir) {
            // The supervisor cache and the clock cache have separate folder settings, so both
            // calls are needed to move the two together.
            VnClient::tempdir(VnString(dir.c_str()));
            VnTime::tempdir(VnString(dir.c_str()));
        },
        py::arg("directory"),
        "Folder of the client's supervisor and clock cache files instead of the system's.");

    m.def("jobinfo", &jobinfo, py::arg("id") = py::none(), py::arg("agenda") = false,
          py::arg("subjobs") = false, py::arg("fields") = py::none(),
          "Jobs by id (one id or a list; none: every job), in the order asked for. With agenda "
          "or subjobs, each job also holds its work items or instances. With fields (a list of "
          "keys), the farm is asked for those only and each job holds them and its 'id'.");
    m.def("hostinfo", &hostinfo, py::arg("name") = py::none(), py::arg("fields") = py::none(),
          "Workers by name (one name or a list; none: every worker). With fields (a list of "
          "keys), the farm is asked for those only and each worker holds them and its 'name'.");
    m.def("modify", &modify, py::arg("values"), py::arg("id"),
          "Changes the named fields of the jobs to the given values; returns the ids changed.");
    m.def("submit", &submit, py::arg("job"),
          "Submits a job dictionary (or a list of them); returns the supervisor's record of each "
          "created job, with its new 'id'.");
    m.def("getusers", &getusers,
          "The farm's users: name -> {'permissions': [...], <group>: [...]}.");
    m.def("jobfields", &jobFieldNames, "The field names a job dictionary may hold.");

    // The three generators differ only in how the range is cut. Cutting comes first and reordering
    // second, so binarySort moves whole items and never changes which frames an item holds.
    m.def(
        "genframes",
        [](const std::string& range, bool binarySort) {
            return agendaOf(frameNames(range), binarySort);
        },
        py::arg("range"), py::arg("binarySort") = false, "One work item per frame of the range.");
    m.def(
        "genchunks",
        [](int size, const std::string& range, bool binarySort) {
            return agendaOf(chunkNames(size, range), binarySort);
        },
        py::arg("size"), py::arg("range"), py::arg("binarySort") = false,
        "One work item per run of at most size frames.");
    // The Python keyword is size, as for genchunks, but here it counts the parts: size=3 gives at
    // most three items, however long the range is.
    m.def(
        "genpartitions",
        [](int parts, const std::string& range, bool binarySort) {
            return agendaOf(partitionNames(parts, range), binarySort);
        },
        py::arg("size"), py::arg("range"), py::arg("binarySort") = false,
        "The range in at most size work items of equal length.");
}
