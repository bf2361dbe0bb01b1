// bench-links: vnL3
// Python reading 10,000 job records through the record classes of
// PythonQt.zav, one method of each family per record (text, number, date,
// list of texts, tally, list of records), against reading the same values
// from plain Python dictionaries in the same interpreter.
//
//   build/bench/bench_record_decorators --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include "plugin/integration/RecordPythonClasses.h"
#include "support/BenchApplication.h"
#include "type/VornJob.h"

namespace {

// Used both to build the list and to count the items processed; the two must agree or the reported
// rate per record is wrong.
constexpr int kJobs = 10000;

// Builds the records once and leaves them in the interpreter as _jobs, with the same values as
// dictionaries in _dicts. The record classes are registered before the script runs, because
// building _dicts already calls the record methods.
struct World {
    World() {
        main = bench.startPython();
        plugin::integration::registerRecordPythonClasses();
        QVariantList jobs;
        jobs.reserve(kJobs);
        for (int i = 0; i < kJobs; ++i) {
            type::VornJob job;
            job.id = i + 1;
            job.name = QStringLiteral("sh%1_light").arg(i);
            job.timeSubmit = QDateTime::fromSecsSinceEpoch(1765000000 + i, Qt::UTC);
            job.hosts = QStringList{"r01", "r02"};
            job.todoTally.total = 10;
            type::VornWork w;
            w.name = QStringLiteral("frame1");
            job.agenda.append(w);
            jobs.append(QVariant::fromValue(job));
        }
        main.addVariable(QStringLiteral("_jobs"), jobs);
        // Py_file_input runs the text as statements, so the two functions stay defined in main for
        // the timed calls. The dictionaries hold what the record methods returned, so the baseline
        // measures only look-ups. Both functions compute the same sum: job 0 gives 9 for its name,
        // 1 for its id, 2 hosts, a total of 10 and 1 agenda entry, 23 in all.
        main.evalScript(
            QStringLiteral(
                "_dicts = [{'name': j.name(), 'id': j.id(), 'timeSubmit': j.timeSubmit(),\n"
                "           'hosts': j.hosts(), 'todoTally': {'total': 10},\n"
                "           'agenda': [{'name': 'frame1'}]} for j in _jobs]\n"
                "def _read_records():\n"
                "    n = 0\n"
                "    for j in _jobs:\n"
                "        n += len(j.name()) + j.id() + len(j.hosts()) + j.todoTally().total()\n"
                "        n += len(j.agenda())\n"
                "        j.timeSubmit()\n"
                "    return n\n"
                "def _read_dicts():\n"
                "    n = 0\n"
                "    for j in _dicts:\n"
                "        n += len(j['name']) + j['id'] + len(j['hosts']) + "
                "j['todoTally']['total']\n"
                "        n += len(j['agenda'])\n"
                "        j['timeSubmit']\n"
                "    return n\n"),
            Py_file_input);
    }
    // Declared before main, so the application exists first and the context object is released
    // before the application goes.
    vnbench::BenchApplication bench;
    PythonQtObjectPtr main;
};

// Built on the first call; callers fetch it before their timing loop, so the set-up is not part of
// a figure.
World& world() {
    static World w;
    return w;
}

// Evaluates the named function as an expression, one call per iteration. That call walks the whole
// list, which spreads the cost of entering the interpreter over 10,000 records.
void run(benchmark::State& state, const char* function) {
    World& w = world();
    const QString call = QStringLiteral("%1()").arg(QLatin1String(function));
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.main.evalScript(call, Py_eval_input));
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

void BM_RecordMethods(benchmark::State& state) {
    run(state, "_read_records");
}
BENCHMARK(BM_RecordMethods)->Unit(benchmark::kMillisecond);

void BM_PlainDicts(benchmark::State& state) {
    run(state, "_read_dicts");
}
BENCHMARK(BM_PlainDicts)->Unit(benchmark::kMillisecond);
// One method family at a time over the same records: where the time goes.
void BM_RecordMethodFamily(benchmark::State& state) {
    World& w = world();
    static const char* names[] = {"name", "id", "hosts", "todoTally", "agenda", "timeSubmit"};
    // Defined before the loop, and defined again to the same effect whenever the benchmark
    // function is re-entered. The getattr look-up by name is part of each measured call.
    w.main.evalScript(
        QStringLiteral("def _one(m):\n    for j in _jobs:\n        getattr(j, m)()\n"),
        Py_file_input);
    const QString call = QStringLiteral("_one('%1')").arg(QLatin1String(names[state.range(0)]));
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.main.evalScript(call, Py_eval_input));
    }
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_RecordMethodFamily)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
