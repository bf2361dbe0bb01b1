#pragma once

// The farm's records as Python dictionaries and back. Keys are the records'
// field names as the supervisor's queries and commands name them ("id",
// "priority", "lastupdate", "timesubmit", ...); times are Unix seconds,
// statuses their names, a job's package a nested dictionary.
//
// Reading a dictionary into a record checks every value: a key that names
// no field of the record, or a value of the wrong kind, raises VnError with
// the key in its text, and the record is left to be dropped by the caller.
// Every call needs the GIL.

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>
#include <vector>

class VnAccess;
class VnCallback;
class VnHost;
class VnJob;
class VnSubjob;
class VnString;
class VnWork;

namespace vnpy {

namespace py = pybind11;

// What the module raises (vn.VnError on the Python side).
class VnError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Python classes of the module's records, registered once by the
// module's initialisation: dict subclasses named Job, Host, Work, Subjob and
// Callback.
struct RecordClasses {
    py::object job;
    py::object host;
    py::object work;
    py::object subjob;
    py::object callback;
};
RecordClasses& recordClasses();

// Bytes of the library's string as Python text; invalid UTF-8 becomes U+FFFD
// rather than an exception, since the farm stores whatever clients sent.
py::str toPython(const VnString& text);
// A Python text (or number) as the library's string, UTF-8.
VnString toVn(py::handle value, const char* key);

// What jobinfo asked for besides the job's own fields.
struct JobParts {
    bool agenda = false;
    bool subjobs = false;
};

// The records that have dictionaries. Their keys can be checked against the
// records' field tables (keySources below): a key reads and writes
// the field of the record's table that has the XML name field, or, with an
// empty field, a member that stays in this process.
enum class RecordKind { kJob, kHost, kWork, kSubjob, kCallback };

// Some keys of a record's dictionary: what a query asks the farm for when
// the caller names the keys it reads, and the dictionaries it hands back
// (those keys only, in the order given). A big farm's whole records need not
// cross the wire to count their states.
struct KeyCut {
    RecordKind kind = RecordKind::kJob;
    // Positions in the record's keys (see keySources), each once; the
    // record's own key ("id", "name") first.
    std::vector<size_t> keys;
    // The farm's names of the fields those keys are read from.
    std::vector<std::string> fields;
};
// The cut of a job's or a worker's dictionary to the named keys (a list or
// tuple of texts, or one text); raises VnError on a key that the record's
// dictionary does not hold.
KeyCut keyCut(RecordKind kind, py::handle keys);

// With cut, only the cut's keys (the agenda and the instances as parts asks).
py::dict jobToPython(VnJob& job, const JobParts& parts, const KeyCut* cut = nullptr);
py::dict hostToPython(VnHost& host, const KeyCut* cut = nullptr);
py::dict workToPython(VnWork& work);
py::dict subjobToPython(VnSubjob& subjob);
py::dict callbackToPython(VnCallback& callback);
// The user's rights: "permissions" holds the names of the user's own bits,
// and each group right a key of its own (the group's name).
py::dict accessToPython(const VnAccess& access);

// The job that a dictionary describes; raises VnError on a key of no job
// field or a value of the wrong kind.
void jobFromPython(py::handle dict, VnJob& job);
// A work item from a dictionary, or from a text (the item's name).
void workFromPython(py::handle value, VnWork& work);

// The names of the job fields that jobFromPython accepts, in the order in
// which it applies them.
py::list jobFieldNames();

// Where one key of a record's dictionary comes from.
struct KeySource {
    std::string key;
    std::string field;
    // The record's table has the field.
    bool found = false;
    // The key has a Python form: its own, or that of the field's type.
    bool converts = false;
    // In the record's dictionary; taken from a dictionary into the record.
    bool read = false;
    bool written = false;
};
// In the order of the dictionary's keys.
std::vector<KeySource> keySources(RecordKind kind);

}  // namespace vnpy
