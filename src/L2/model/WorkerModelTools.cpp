/*
 * Builds the table that pairs each worker grouping level's title with a function that derives a
 * row's key and a function that orders the keys. The small helpers each make one kind of level,
 * and makeTable puts them in display order. Most keys are read through workerOf, which stands in
 * an empty worker where a row has none, so the key functions need no null checks of their own. The
 * table is built once and handed out by reference.
 */
#include "model/WorkerModelTools.h"

#include <cmath>
#include <functional>

#include "farm/WorkerColumns.h"
#include "model/LevelKeyHelpers.h"
#include "type/VornItem.h"
#include "type/VornWorker.h"
#include "util/StringUtil.h"
#include "util/TimeUtil.h"

namespace model {
namespace tool {

namespace {

using Node = std::shared_ptr<type::VornItem>;

// A null node, a node without an element and an element that is not a worker all give the same
// static default worker. It has to be static because the function returns a reference, which must
// outlive the call.
const type::VornWorker& workerOf(const type::VornItem* node) {
    static const type::VornWorker none;
    const type::VornElement* element = node ? node->element().get() : nullptr;
    const type::VornWorker* worker = element ? element->asWorker() : nullptr;
    return worker ? *worker : none;
}

const type::VornWorker& workerOf(const Node& node) {
    return workerOf(node.get());
}

// Wraps a key function that returns a QVariant. The text helper below builds its key another way,
// returning a reference to the string.
LevelFunctions level(std::function<QVariant(const Node&)> key, const LevelOrderFunction& order) {
    return LevelFunctions{GetLevelKeyFunction(std::move(key)), order};
}

// The key is the text the row itself gives for that column, so the level groups by the column's
// value and not by a worker field. A null node gives an empty key.
LevelFunctions columnText(int number) {
    return level(
        [number](const Node& node) {
            return QVariant(node ? node->data(number).toString() : QString());
        },
        defaultLevelOrderFunction());
}

LevelFunctions text(QString type::VornWorker::*member, const QString& fallback) {
    // The same key as textOr gives, read in place.
    return LevelFunctions{
        GetLevelKeyFunction::text([member, fallback](const type::VornItem* node) -> const QString& {
            const QString& text = workerOf(node).*member;
            return text.isEmpty() ? fallback : text;
        }),
        defaultLevelOrderFunction()};
}

// A property that is missing or empty becomes the key "Unknown", also on levels with a numeric
// order such as CPUs, so the order function can meet text that is not a number.
LevelFunctions property(const QString& name, const LevelOrderFunction& order) {
    return level(
        [name](const Node& node) {
            return QVariant(::util::valueIfContainsAndIsNotEmpty(name, workerOf(node).properties,
                                                                 QStringLiteral("Unknown")));
        },
        order);
}

// The key stays an int inside the QVariant. A row without a worker gets the default worker's
// value, as there is no fallback text here.
LevelFunctions integer(int type::VornWorker::*member) {
    return level([member](const Node& node) { return QVariant(workerOf(node).*member); },
                 integerLevelOrderFunction());
}

QVector<QPair<QString, LevelFunctions>> makeTable() {
    const QString none = QStringLiteral("None");
    const QString unknown = QStringLiteral("Unknown");
    const LevelOrderFunction& plain = defaultLevelOrderFunction();
    const LevelOrderFunction& largestFirst = reverseIntegerLevelOrderFunction();
    using W = type::VornWorker;
    QVector<QPair<QString, LevelFunctions>> table;
    // One place for each level appended below; keep the number in step when a level is added or
    // removed.
    table.reserve(31);
    table.append({QStringLiteral("State"), columnText(::util::WorkerColumn::kState)});
    table.append({QStringLiteral("Cluster"), text(&W::cluster, none)});
    table.append({QStringLiteral("Groups"), text(&W::groups, none)});
    table.append({QStringLiteral("OS"), columnText(::util::WorkerColumn::kOs)});
    table.append(
        {QStringLiteral("Kernel Version"), property(QStringLiteral("host.kernel_version"), plain)});
    // Workers are grouped by rounded gigabytes, so machines reporting slightly different megabytes
    // share a group: 15900 and 16384 both give 16.
    table.append(
        {QStringLiteral("Memory (GB)"),
         level([](const Node& node) { return QVariant(memoryInGigabytes(workerOf(node).memory)); },
               largestFirst)});
    table.append({QStringLiteral("CPUs"), property(QStringLiteral("host.cpus"), largestFirst)});
    // The key is the number as text, like the property levels with the same largest-first order,
    // and unlike the int key of the memory level.
    table.append(
        {QStringLiteral("Cores"),
         level([](const Node& node) { return QVariant(QString::number(workerOf(node).cores)); },
               largestFirst)});
    table.append(
        {QStringLiteral("Architecture"), property(QStringLiteral("host.architecture"), plain)});
    table.append(
        {QStringLiteral("Processor Make"), property(QStringLiteral("host.processor_make"), plain)});
    table.append({QStringLiteral("Processor Model"),
                  property(QStringLiteral("host.processor_model"), plain)});
    table.append({QStringLiteral("Processor Speed"),
                  property(QStringLiteral("host.processor_speed"), largestFirst)});
    table.append(
        {QStringLiteral("Vorn Build"), property(QStringLiteral("host.vorn_build"), plain)});
    table.append(
        {QStringLiteral("Vorn Class"), property(QStringLiteral("host.vorn_class"), plain)});
    table.append(
        {QStringLiteral("Vorn Version"), property(QStringLiteral("host.vorn_version"), plain)});
    table.append(
        {QStringLiteral("Proxy Mode"), property(QStringLiteral("host.proxy_mode"), plain)});
    table.append(
        {QStringLiteral("Worker Mode"), property(QStringLiteral("host.worker_mode"), plain)});
    table.append({QStringLiteral("Description"), text(&W::description, none)});
    // The fallback is captured by value because the lambda outlives this function's local strings.
    table.append(
        {QStringLiteral("Job Types"),
         level([none](const Node& node) { return listOr(workerOf(node).jobTypes, none); }, plain)});
    table.append({QStringLiteral("Restrictions"), text(&W::restrictions, none)});
    table.append({QStringLiteral("Slots"), columnText(::util::WorkerColumn::kSlots)});
    table.append({QStringLiteral("Locks"), text(&W::locks, none)});
    table.append({QStringLiteral("Reason"), text(&W::reason, none)});
    table.append({QStringLiteral("Statistics"), text(&W::statistics, none)});
    table.append({QStringLiteral("Flags"), text(&W::flags, none)});
    table.append({QStringLiteral("Version"), text(&W::version, unknown)});
    table.append({QStringLiteral("Patch Version"), text(&W::patchVersion, unknown)});
    table.append({QStringLiteral("Major Version"), integer(&W::majorVersion)});
    table.append({QStringLiteral("Minor Version"), integer(&W::minorVersion)});
    table.append({QStringLiteral("Point Version"),
                  level([](const Node& node) { return QVariant(workerOf(node).pointVersion); },
                        integerLevelOrderFunction())});
    table.append({QStringLiteral("Changed"),
                  level(
                      [](const Node& node) {
                          // The update time belongs to the element, not to the worker, so it is
                          // read without workerOf. A row without an element passes an invalid
                          // QVariant and an empty fallback text to humanizeDate.
                          const type::VornElement* element = node ? node->element().get() : nullptr;
                          return QVariant(::util::humanizeDate(
                              element ? QVariant(element->lastUpdate) : QVariant(), QString()));
                      },
                      humanizedTimeLevelOrderFunction())});
    return table;
}

}  // namespace

int memoryInGigabytes(int megabytes) {
    // The integer part, as the level has always shown it.
    return static_cast<int>(static_cast<double>(megabytes) / 1024.0 + 0.5);
}

const QVector<QPair<QString, LevelFunctions>>& buildWorkerLevelFunctions() {
    // The static local is initialised once even if several threads make the first call, and the
    // reference stays valid until the program ends.
    static const QVector<QPair<QString, LevelFunctions>> table = makeTable();
    return table;
}

}  // namespace tool
}  // namespace model
