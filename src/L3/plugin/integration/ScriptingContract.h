#pragma once
// Every name the program gives Python, in one place: the classes of the
// package PythonQt.zav with their methods, the names a prepared Python
// context holds (main, plug-ins, panels), the `vornui` namespace object,
// a panel's `vornui.panel` and a submission form's `view`.
//
// Python's own names (dunders, the base class of our classes) are not
// listed; constructors and destructors (new_<Class>, delete_<Class> slots)
// are the classes' calls, not names. The record classes are registered from
// recordClasses below; the submission and window classes by their entries'
// names; the names of a context and of `vornui` come from the interpreter
// layer (src/L1/python/VornPython.cpp) and `vornui.panel` from the panel
// widget: ScriptingContractTest compares each list with what Python sees,
// both ways, so a name added on either side alone fails.
//
// Adding a name: declare it (a decorator slot, a wrapper slot, a context
// statement) and add its row here, with what Python gets from it.
#include <cstddef>

namespace plugin {
namespace integration {
namespace contract {

/// One name Python sees and what it is.
struct Name {
    const char* name;
    const char* what;
};

/// A list of names.
struct Names {
    const Name* first = nullptr;
    std::size_t count = 0;
    constexpr const Name* begin() const { return first; }
    constexpr const Name* end() const { return first + count; }
    constexpr std::size_t size() const { return count; }
};

template <std::size_t N>
constexpr Names namesOf(const Name (&list)[N]) {
    return {list, N};
}

/// The package of every class below: PythonQt.zav.
inline constexpr const char* zavPackage = "zav";

/// One class of PythonQt.zav and its methods (each takes the object first).
struct PythonClass {
    const char* name;
    Names methods;
    const char* what;
};

// ---- Farm records (VornJob...): decorators, read-only, copies to Python ----

inline constexpr Name vornWorkMethods[] = {
    {"name", "work item name"},
    {"address", "network address of the host"},
    {"macAddress", "hardware address of the host"},
    {"host", "host it runs or ran on"},
    {"data", "data text"},
    {"dependency", "dependency text"},
    {"result", "result text"},
    {"status", "status name"},
    {"workId", "work id text"},
    {"timeStart", "start time (QDateTime)"},
    {"timeComplete", "completion time (QDateTime)"},
    {"lastUpdate", "time of the last update (QDateTime)"},
    {"id", "id within its job, as the frame list shows it"},
    {"pid", "the farm record's pid value"},
    {"subId", "id of the instance that ran it"},
    {"timeCumulative", "cumulative run time"},
    {"done", "done flag"},
    {"complete", "complete flag"},
};

inline constexpr Name vornSubJobMethods[] = {
    {"host", "host it runs or ran on"},
    {"allocations", "allocations text"},
    {"status", "status name"},
    {"address", "network address of the host"},
    {"macAddress", "hardware address of the host"},
    {"data", "data text"},
    {"result", "result text"},
    {"timeStart", "start time (QDateTime)"},
    {"timeComplete", "completion time (QDateTime)"},
    {"lastUpdate", "time of the last update (QDateTime)"},
    {"id", "id within its job, as the instance list shows it"},
    {"pid", "the farm record's pid value"},
    {"seq", "the farm record's sequence value"},
    {"count", "the farm record's count value"},
    {"timeCumulative", "cumulative run time"},
    {"jobSlots", "job slots used"},
    {"done", "done flag"},
    {"complete", "complete flag"},
};

inline constexpr Name vornCallbackMethods[] = {
    {"ready", "ready text"},   {"triggers", "trigger expression"},
    {"code", "callback code"}, {"languageString", "language name"},
    {"id", "callback id"},     {"count", "the farm record's count value"},
};

inline constexpr Name vornPackageMethods[] = {
    {"packages", "nested entries (VornPackage copies) in order"},
    {"name", "entry name"},
    {"value", "entry value text"},
    {"objectType", "object type code of the entry"},
};

inline constexpr Name vornStatusTallyMethods[] = {
    {"assigned", "count of assigned items"},
    {"active", "count of active items"},
    {"done", "count of done items"},
    {"complete", "count of complete items"},
    {"failed", "count of failed items"},
    {"killed", "count of killed items"},
    {"blocked", "count of blocked items"},
    {"waiting", "count of waiting items"},
    {"suspended", "count of suspended items"},
    {"pending", "count of pending items"},
    {"running", "count of running items"},
    {"warning", "count of warning items"},
    {"badlogin", "count of badlogin items"},
    {"unknown", "count of unknown items"},
    {"total", "the total stored in the tally"},
};

inline constexpr Name vornJobMethods[] = {
    {"agenda", "work items (VornWork copies) in agenda order"},
    {"subJobs", "instances (VornSubJob copies) in record order"},
    {"callbacks", "callbacks (VornCallback copies) in record order"},
    {"packages", "top-level package entries by name (VornPackage copies)"},
    {"hosts", "hosts the job may run on (list)"},
    {"groups", "worker groups the job may run on (list)"},
    {"omitHosts", "hosts the job must not run on"},
    {"omitGroups", "worker groups the job must not run on"},
    {"name", "job name"},
    {"user", "owner's user name"},
    {"reason", "reason text of the job's state"},
    {"range", "frame range text"},
    {"prototype", "job type"},
    {"cluster", "cluster"},
    {"status", "status name"},
    {"client", "production client field"},
    {"show", "production show field"},
    {"sequence", "production sequence field"},
    {"shot", "production shot field"},
    {"department", "production department field"},
    {"custom1", "production custom field 1"},
    {"custom2", "production custom field 2"},
    {"custom3", "production custom field 3"},
    {"custom4", "production custom field 4"},
    {"custom5", "production custom field 5"},
    {"requirements", "requirements text"},
    {"restrictions", "restrictions text"},
    {"reservations", "reservations as key=value in key order, joined by ','"},
    {"todoTally", "work items by state (VornStatusTally)"},
    {"cpusTally", "instances by state (VornStatusTally)"},
    {"timeSubmit", "submission time (QDateTime)"},
    {"lastUpdate", "time of the last update (QDateTime)"},
    {"timeStart", "start time, or \"--\""},
    {"timeComplete", "completion time, or \"--\""},
    {"eta", "estimated completion time, or \"--\""},
    {"id", "job id"},
    {"pgrp", "process-group number"},
    {"priority", "priority"},
    {"cpus", "instances requested"},
    {"maxCpus", "maximum number of instances"},
    {"todo", "the farm's todo field: the job's number of work items"},
};

inline constexpr Name vornWorkerMethods[] = {
    {"subJobs", "instances on the worker (VornSubJob copies)"},
    {"resources", "resource name to value text"},
    {"properties", "property name to value text"},
    {"jobTypes", "job types the worker accepts (list)"},
    {"name", "worker (host) name"},
    {"state", "state"},
    {"os", "operating system"},
    {"slot", "slot usage text"},
    {"runningJobs", "running-jobs text"},
    {"description", "description"},
    {"cluster", "cluster"},
    {"groups", "groups as one text (a list only on the job)"},
    {"restrictions", "restrictions text"},
    {"locks", "locks text"},
    {"reason", "reason text of the worker's state"},
    {"statistics", "statistics text"},
    {"address", "network address"},
    {"macAddress", "hardware address"},
    {"flags", "flags as text"},
    {"version", "worker software version"},
    {"patchVersion", "patch version text"},
    {"lastUpdate", "time of the last update (QDateTime)"},
    {"lastContact", "time of the last contact (QDateTime)"},
    {"processors", "processors"},
    {"cores", "cores"},
    {"memory", "memory"},
    {"majorVersion", "major version number"},
    {"minorVersion", "minor version number"},
    {"pointVersion", "the version after major and minor"},
};

inline constexpr PythonClass pathClass{"Path", {}, "a path value; no methods of its own"};
inline constexpr PythonClass vornWorkClass{"VornWork", namesOf(vornWorkMethods),
                                           "one work item (frame) of a job"};
inline constexpr PythonClass vornSubJobClass{"VornSubJob", namesOf(vornSubJobMethods),
                                             "one instance of a job"};
inline constexpr PythonClass vornCallbackClass{"VornCallback", namesOf(vornCallbackMethods),
                                               "one callback of a job"};
inline constexpr PythonClass vornPackageClass{"VornPackage", namesOf(vornPackageMethods),
                                              "one entry of a job's package tree"};
inline constexpr PythonClass vornStatusTallyClass{
    "VornStatusTally", namesOf(vornStatusTallyMethods), "counts of items by state"};
inline constexpr PythonClass vornJobClass{"VornJob", namesOf(vornJobMethods), "one farm job"};
inline constexpr PythonClass vornWorkerClass{"VornWorker", namesOf(vornWorkerMethods),
                                             "one farm worker"};

/// The record classes, in the order start-up registers them.
inline constexpr const PythonClass* recordClasses[] = {
    &pathClass,        &vornWorkClass,        &vornSubJobClass, &vornCallbackClass,
    &vornPackageClass, &vornStatusTallyClass, &vornJobClass,    &vornWorkerClass,
};

// ---- The program (VornUI): decorators over plugin::integration::VornUI ----

inline constexpr Name vornUIMethods[] = {
    {"flushOutput", "flushes the process's standard output"},
    {"selectedJobs", "copies of the jobs selected in the job list (VornJob)"},
    {"selectedFrames", "copies of the work items selected in the frame list (VornWork)"},
    {"selectedInstances", "copies of the instances selected in the instance list (VornSubJob)"},
    {"selectedRunningInstances", "copies of the running-instances panel's selection"},
    {"selectedWorkers", "copies of the workers selected in the worker list (VornWorker)"},
    {"openSubmit", "openSubmit(jobId): the submission form filled from an existing job"},
    {"log", "log(message): a plug-in message to the log (level PLUGIN)"},
    {"mapOutputPath", "mapOutputPath(outputPath): the path remapped by the settings"},
    {"config", "every setting's value by area and key"},
    {"theme", "the current theme's status colours, fully saturated"},
    {"pipelineVariable", "pipelineVariable(variableName): one value, or None"},
};

/// Also a menu plug-in's attribute `vornui2`, set before it runs.
inline constexpr PythonClass vornUIClass{"VornUI", namesOf(vornUIMethods),
                                         "the running program; every instance answers alike"};

// ---- Submission forms: wrapper objects ----

/// The methods of class SubmissionView, which are also those of the form's
/// `view` object in a submission plug-in's context and the first argument
/// of the form's callbacks.
inline constexpr Name submissionViewMethods[] = {
    {"field", "field(pageName, fieldName): the Argument, or None"},
    {"setField", "setField(pageName, fieldName, value); refused when not editable"},
    {"getJob", "the job description the form makes (dict)"},
    {"setCommandLineTemplate", "replaces the plug-in's command template"},
};

inline constexpr Name submissionJobMethods[] = {
    {"getJob", "the job description (dict)"},
};

inline constexpr Name argumentMethods[] = {
    {"getValue", "the current value, path values as text"},
    {"value", "same as getValue"},
    {"setValue", "setValue(value): set from its text form; refused after on_post_dialog"},
    {"setEnabled", "setEnabled(enabled): enables or disables the field's widget"},
    {"configure", "configure(parameterName, parameterValue): one widget parameter"},
};

inline constexpr Name packageMethods[] = {
    {"getCinema4DTakeNames", "getCinema4DTakeNames(filename): always None"},
    {"getMaxwellRenderOptions", "getMaxwellRenderOptions(filename): the scene's 86 options"},
    {"getMaxwellCameraNames", "getMaxwellCameraNames(filename): the scene's camera names"},
};

inline constexpr PythonClass submissionViewClass{"SubmissionView", namesOf(submissionViewMethods),
                                                 "a submission form's fields"};
inline constexpr PythonClass submissionJobClass{"SubmissionJob", namesOf(submissionJobMethods),
                                                "one job description"};
inline constexpr PythonClass argumentClass{"Argument", namesOf(argumentMethods),
                                           "one argument of a submission form"};
inline constexpr PythonClass packageClass{"Package", namesOf(packageMethods),
                                          "reads the render engine's scene files"};

/// The submission classes, in the order start-up registers them.
inline constexpr const PythonClass* submissionClasses[] = {
    &submissionViewClass,
    &submissionJobClass,
    &argumentClass,
    &packageClass,
};

// ---- What a prepared context holds ----

/// The names every prepared Python context holds (the main one, each
/// plug-in's and panel's) besides the classes of PythonQt.zav, which it
/// imports with `from PythonQt.zav import *`.
inline constexpr Name contextNames[] = {
    {"vornui", "the namespace object below"},
    {"VornUI", "the plain class of vornui (it hides PythonQt.zav.VornUI here)"},
    {"vn", "the farm's Python module"},
    {"vnUtils", "the farm's Python helpers"},
    {"PythonQt", "the package: QtCore, QtGui (PySide2) and zav"},
    {"sys", "Python's sys"},
    {"os", "Python's os"},
    {"collections", "Python's collections"},
    {"string", "Python's string"},
    {"pprint", "Python's pprint"},
    {"unique_path", "sys.path without repeats, left from the start-up"},
    {"path", "the last entry of sys.path, left from the start-up"},
};

/// The attributes of `vornui` in every prepared context.
inline constexpr Name vornuiAttributes[] = {
    {"menus", "an empty namespace for plug-ins' menus"},
    {"plugins", "the menu plug-ins, each an attribute by its registered name"},
    {"global_parameters", "an empty namespace for values plug-ins share"},
};

/// `vornui.panel` in a panel plug-in's context: its background reads.
inline constexpr Name panelReaderMethods[] = {
    {"read", "read(work, done): work off the GUI thread, done(result, error) on it"},
    {"reading", "whether a read is in flight or asked for"},
};

}  // namespace contract
}  // namespace integration
}  // namespace plugin
