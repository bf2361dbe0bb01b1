/*
 * Builds the table of built-in job grouping levels, pairing each name with a function that derives
 * a row's key and one that orders the keys. The helpers column, text, number, list and time turn a
 * column number or a member of the job record into such a pair, and makeTable strings them
 * together. Keys read from the record go through jobOf, which supplies a default job for a row
 * without one, so the key functions need no null checks of their own. The table is built once and
 * handed out by reference.
 */
#include "model/JobModelTools.h"

#include <functional>

#include "farm/JobColumns.h"
#include "model/LevelKeyHelpers.h"
#include "type/VornItem.h"
#include "type/VornJob.h"
#include "util/TimeUtil.h"

namespace model {
namespace tool {

namespace {

using Node = std::shared_ptr<type::VornItem>;

// The shared default job keeps the returned reference valid for a null node, a node without an
// element and an element that is not a job. In the other case the reference points into the node's
// element, so it must not be kept longer than that element.
const type::VornJob& jobOf(const type::VornItem* node) {
    static const type::VornJob none;
    const type::VornElement* element = node ? node->element().get() : nullptr;
    const type::VornJob* job = element ? element->asJob() : nullptr;
    return job ? *job : none;
}

const type::VornJob& jobOf(const Node& node) {
    return jobOf(node.get());
}

LevelFunctions level(std::function<QVariant(const Node&)> key, const LevelOrderFunction& order) {
    return LevelFunctions{GetLevelKeyFunction(std::move(key)), order};
}

LevelFunctions column(int number) {
    return LevelFunctions{GetLevelKeyFunction::column(number), defaultLevelOrderFunction()};
}

LevelFunctions text(QString type::VornJob::*member, const QString& fallback) {
    // The same key as textOr gives, read in place.
    return LevelFunctions{
        GetLevelKeyFunction::text([member, fallback](const type::VornItem* node) -> const QString& {
            // Both branches below are constant strings that outlive the call, one in the job and
            // one in the lambda's own copy of the fallback, so a reference can be returned without
            // making a temporary.
            const QString& text = jobOf(node).*member;
            return text.isEmpty() ? fallback : text;
        }),
        defaultLevelOrderFunction()};
}

// The key is the number as text. An order function that must compare by value has to convert it
// back, as the integer ones do with toInt.
LevelFunctions number(int type::VornJob::*member, const LevelOrderFunction& order) {
    return level(
        [member](const Node& node) { return QVariant(QString::number(jobOf(node).*member)); },
        order);
}

LevelFunctions list(QStringList type::VornJob::*member) {
    return level(
        [member](const Node& node) { return listOr(jobOf(node).*member, QStringLiteral("None")); },
        defaultLevelOrderFunction());
}

// The key is the readable text and not the time itself, so rows whose times read alike fall into
// one level, and the order function has only that text to work from.
LevelFunctions time(std::function<QVariant(const type::VornJob&)> value, const QString& fallback) {
    return level(
        [value, fallback](const Node& node) {
            return QVariant(::util::humanizeDate(value(jobOf(node)), fallback));
        },
        humanizedTimeLevelOrderFunction());
}

QVector<QPair<QString, LevelFunctions>> makeTable() {
    const QString none = QStringLiteral("None");
    const QString na = QStringLiteral("N/A");
    // This text must stay equal to the one humanizedLess compares with, or jobs not yet started or
    // completed would lose their place at the front.
    const QString notYet = QStringLiteral("Not yet");
    using J = type::VornJob;
    QVector<QPair<QString, LevelFunctions>> table;
    // Matches the number of entries appended below. A different count would still work, at the
    // cost of a reallocation or some spare room.
    table.reserve(31);
    table.append({QStringLiteral("Status"), column(::util::JobColumn::kStatus)});
    table.append({QStringLiteral("ID"),
                  level(
                      [](const Node& node) {
                          // A null node counts as id 0 and so lands in the range "0-999".
                          return QVariant(
                              jobIdRange(node ? node->data(::util::JobColumn::kId).toInt() : 0));
                      },
                      reverseDashedIntegerLevelOrderFunction())});
    table.append({QStringLiteral("User"), column(::util::JobColumn::kUser)});
    table.append({QStringLiteral("Cluster"), text(&J::cluster, none)});
    table.append({QStringLiteral("Prototype"), text(&J::prototype, none)});
    table.append({QStringLiteral("Client"), text(&J::client, na)});
    table.append({QStringLiteral("Show"), text(&J::show, na)});
    table.append({QStringLiteral("Sequence"), text(&J::sequence, na)});
    table.append({QStringLiteral("Shot"), text(&J::shot, na)});
    table.append({QStringLiteral("Department"), text(&J::department, na)});
    table.append({QStringLiteral("Custom1"), text(&J::custom1, na)});
    table.append({QStringLiteral("Custom2"), text(&J::custom2, na)});
    table.append({QStringLiteral("Custom3"), text(&J::custom3, na)});
    table.append({QStringLiteral("Custom4"), text(&J::custom4, na)});
    table.append({QStringLiteral("Custom5"), text(&J::custom5, na)});
    table.append({QStringLiteral("Priority"), number(&J::priority, defaultLevelOrderFunction())});
    table.append({QStringLiteral("Hosts"), list(&J::hosts)});
    table.append({QStringLiteral("Groups"), list(&J::groups)});
    table.append({QStringLiteral("Omit Hosts"), list(&J::omitHosts)});
    table.append({QStringLiteral("Omit Groups"), list(&J::omitGroups)});
    table.append({QStringLiteral("Todo"), number(&J::todo, reverseIntegerLevelOrderFunction())});
    table.append({QStringLiteral("CPUs"), number(&J::cpus, reverseIntegerLevelOrderFunction())});
    table.append(
        {QStringLiteral("Max CPUs"), number(&J::maxCpus, reverseIntegerLevelOrderFunction())});
    table.append({QStringLiteral("Requirements"), text(&J::requirements, na)});
    table.append({QStringLiteral("Restrictions"), text(&J::restrictions, na)});
    table.append({QStringLiteral("Reservations"),
                  level(
                      [none](const Node& node) {
                          const auto& map = jobOf(node).reservations;
                          QStringList texts;
                          for (auto it = map.cbegin(); it != map.cend(); ++it) {
                              // A reservation with key "a" and value "2" reads "a=2", so the same
                              // key with another value gives a different text.
                              texts.append(it.key() + QLatin1Char('=') + it.value());
                          }
                          return listOr(texts, none);
                      },
                      defaultLevelOrderFunction())});
    table.append({QStringLiteral("Submitted"),
                  time([](const J& job) { return QVariant(job.timeSubmit); }, QString())});
    table.append(
        {QStringLiteral("Started"), time([](const J& job) { return job.timeStart; }, notYet)});
    table.append(
        {QStringLiteral("Completed"), time([](const J& job) { return job.timeComplete; }, notYet)});
    table.append({QStringLiteral("Changed"),
                  time([](const J& job) { return QVariant(job.lastUpdate); }, QString())});
    // "Unknown" has no number and unit, so the order function puts it behind the keys that state a
    // duration.
    table.append({QStringLiteral("ETA"),
                  time([](const J& job) { return job.eta; }, QStringLiteral("Unknown"))});
    return table;
}

}  // namespace

QString jobIdRange(int id) {
    // Integer division drops the last three digits: 12345 gives 12, then 12000, and the key
    // "12000-12999". The 64-bit type matters at the top of the int range, where 2147483647 gives
    // the base 2147483000 and adding 999 would overflow an int.
    const qint64 base = static_cast<qint64>(id) / 1000 * 1000;
    return QStringLiteral("%1-%2").arg(base).arg(base + 999);
}

const QVector<QPair<QString, LevelFunctions>>& buildJobLevelFunctions() {
    // Thread-safe first build; an exception leaves no table and the next
    // call builds again.
    static const QVector<QPair<QString, LevelFunctions>> table = makeTable();
    return table;
}

}  // namespace tool
}  // namespace model
