// From the form's values to a farm job: the job text evaluated in the
// plug-in's context, and the submission through the farm's Python module.
#include <QDateTime>
#include <QMessageBox>
#include <algorithm>
#include <cstring>
#include <limits>

#include "bridge/Argument.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "logging/LongTaskRunner.h"
#include "plugin/PythonLiteral.h"
#include "plugin/pack/SubmissionPlugin.h"
#include "python/PythonQt.h"
#include "python/PythonQtGil.h"
#include "ui/PlainText.h"
#include "ui/ScopedBusyCursor.h"
#include "ui/SubmissionView.h"
#include "util/StringUtil.h"

namespace plugin {
namespace pack {

namespace {

const QString kSource = QStringLiteral("src/L3/plugin/pack/submissionPlugin");
// The page of basicPages_ on which jobText and createJob look up Range and the Range Execution
// fields.
const QString kBasicsTypeName = QStringLiteral("Vorn Basics");
// The most frames the farm reads from one range text.
constexpr qint64 kMostFrames = 10000000;

/// How far the farm reads a range text, and the frames it names. The farm
/// reads items ("5", "1-10", "1-10x2", "1-10X2", blanks around each part,
/// separated by ",") up to the first it cannot read and at most 10,000,000
/// frames, and drops the rest without a word: "1-10 20-30" made a job of
/// frames 1 to 10.
struct RangeReading {
    int readTo = 0;      // the text's length when every item is read
    int unreadFrom = 0;  // where the item that is not read starts
    // Sum over the items read, not a count of distinct frames: "1-5,3" gives 6.
    qint64 frames = 0;
};

// A small scanner over one position, pos. The helpers number() and sign() move pos only when they
// succeed, so a failed attempt leaves it where it was. The result advances only after a whole
// item. For "1-10 20-30" the first item ends at 4, no comma follows, and readTo and unreadFrom
// both stay 4, from which createJob quotes the part that would be lost.
RangeReading readRange(const QString& text) {
    const int n = text.size();
    int pos = 0;
    // Returns a position and leaves pos alone, so a caller can look past blanks without committing
    // to them.
    const auto skipBlanks = [&](int at) {
        while (at < n && (text[at] == QLatin1Char(' ') || text[at] == QLatin1Char('\t') ||
                          text[at] == QLatin1Char('\n'))) {
            ++at;
        }
        return at;
    };
    const auto isDigit = [&](int at) {
        return at < n && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9');
    };
    // A number at pos (after blanks, with its sign); pos past it when read.
    const auto number = [&](qint64& out) {
        int at = skipBlanks(pos);
        // A minus belongs to the number only when a digit follows it directly. In "1--5" the first
        // minus is taken by sign() as the range mark and the second one here, giving 1 to -5.
        const bool negative = at + 1 < n && text[at] == QLatin1Char('-') && isDigit(at + 1);
        at += negative ? 1 : 0;
        if (!isDigit(at)) {
            return false;
        }
        qint64 value = 0;
        for (; isDigit(at); ++at) {
            // The cap of 2^40 keeps a long run of digits from overflowing: 2^40 times 10 still
            // fits in a qint64, and so does the difference of two capped numbers.
            value = std::min<qint64>(value * 10 + (text[at].unicode() - '0'), qint64(1) << 40);
        }
        out = negative ? -value : value;
        pos = at;
        return true;
    };
    // Takes the next non-blank character if it is one of the marks and returns it, else 0 with pos
    // unmoved.
    const auto sign = [&](const char* marks) {
        const int at = skipBlanks(pos);
        // Code 0 is excluded because strchr would match it against the terminating zero of marks;
        // codes from 128 up are excluded because the cast to char could turn them into one of the
        // marks.
        if (at < n && text[at].unicode() > 0 && text[at].unicode() < 128 &&
            std::strchr(marks, char(text[at].unicode()))) {
            pos = at + 1;
            return char(text[at].unicode());
        }
        return char(0);
    };
    RangeReading reading;
    for (;;) {
        qint64 start = 0;
        if (!number(start)) {
            // Reached with no item at all, as for an empty text (readTo stays 0), or after a comma
            // with nothing readable behind it: "5," ends with readTo 1 of 2 and so does not count
            // as read in full.
            break;
        }
        qint64 end = start;
        qint64 step = 1;
        char mode = 0;
        if (sign("-")) {
            if (!number(end)) {
                // An item broken off half-way counts for nothing. "1-5,8-" keeps readTo 3 and 5
                // frames from the first item, with unreadFrom 4 pointing at the "8-".
                break;
            }
            mode = sign("xX");
            if (mode && !number(step)) {
                break;
            }
        }
        // The sign of a step is dropped and a step of 0 becomes 1, which also keeps the division
        // below from dividing by zero.
        step = std::max<qint64>(1, std::abs(step));
        const qint64 span = std::abs(end - start);
        // Lower-case x counts the frames the step lands on, upper-case X the ones it passes over.
        // "1-10x3" has span 9, so 9 / 3 + 1 = 4 frames (1, 4, 7, 10); "1-10X3" has the other 10 -
        // 4 = 6. The span is absolute, so "10-1" counts 10 like "1-10".
        reading.frames += mode == 'x'   ? span / step + 1
                          : mode == 'X' ? span + 1 - (span / step + 1)
                                        : span + 1;
        // Set before the comma is tried, so a comma with no item after it stays outside readTo.
        reading.readTo = pos;
        reading.unreadFrom = pos;
        if (!sign(",")) {
            break;
        }
        reading.unreadFrom = pos;
    }
    // Blanks after the last item count as read: "1-10 " gives readTo 5 rather than 4, and
    // createJob does not refuse it.
    if (skipBlanks(reading.readTo) == n) {
        reading.readTo = n;
    }
    return reading;
}

// Keys jobText pops from the copy of a loaded job, so that a resubmission does not carry the old
// job's id, status or times. The pops come early in the text, which lets the delayed start set
// 'status' again later.
const QStringList& serverOwnedKeys() {
    static const QStringList keys = {"agendastatus",
                                     "auto_migrate_count",
                                     "cpustally",
                                     "globalorder",
                                     "id",
                                     "pgrp",
                                     "localorder",
                                     "p_agenda_cpus",
                                     "p_agenda_priority",
                                     "pid",
                                     "reason",
                                     "serverid",
                                     "sourcehost",
                                     "status",
                                     "subjobstatus",
                                     "timecomplete",
                                     "timeout",
                                     "timestart",
                                     "timesubmit",
                                     "todo",
                                     "todotally",
                                     "label",
                                     "lastupdate"};
    return keys;
}

/// Whether the argument holds a value the job should get. A number at 0
/// has the empty text, an empty field or an empty choice too: each leaves
/// the job's own value (the defaults block's, or a loaded job's).
bool holdsValue(const QString& text) {
    return !text.isEmpty();
}

/// The line that gives the job a whole number the form shows as 0, or
/// nothing. A 0 has the empty text and so no line of its own, and the job
/// kept the value it already carried: a form showing Priority 0 and Retries
/// 0 submitted priority 9999 and three retries (the defaults block's), a
/// resubmission the loaded job's. A job that carries no such key is left to
/// the farm's default as before; a destination below a level of the job
/// other than its package is left alone.
QStringList zeroLine(const Argument& argument, const QString& destination) {
    if (argument.type() != QLatin1String("int")) {
        return {};
    }
    bool ok = false;
    // Read from value(), since the text of a 0 is empty and could not be told from an unset field.
    // A value that is no number gives no line.
    const qlonglong number = argument.value().toLongLong(&ok);
    if (!ok || number != 0) {
        return {};
    }
    QString container = QStringLiteral("job");
    QString key = destination;
    if (destination.startsWith(QLatin1String("package."))) {
        container = QStringLiteral("job['package']");
        // Must yield the same key as targetOf does for this destination, or the 0 would go to
        // another entry than a non-zero value.
        key.remove(QStringLiteral("package."));
    } else if (destination.contains(QLatin1Char('.'))) {
        return {};
    }
    const QString literal = pythonStringLiteral(key);
    // The test runs in Python when the job text is evaluated, so it sees the defaults and the
    // lines of earlier arguments. With destination "priority" the defaults block has already set
    // the key, and the 0 replaces its '9999'.
    return {QStringLiteral("if %1 in %2:").arg(literal, container),
            QStringLiteral("    %1[%2] = 0").arg(container, literal)};
}

/// The Python value of an argument for the job.
QString valueLiteral(const Argument& argument, const QString& text) {
    const QString type = argument.type();
    if ((type == QLatin1String("path") || type == QLatin1String("combo_path")) &&
        argument.useConvertPath()) {
        // The whole wrapper is quoted, so the job holds the text VN_CONVERT_PATH("...") itself;
        // Python does not call anything here.
        return pythonStringLiteral(QStringLiteral("VN_CONVERT_PATH(\"%1\")").arg(text));
    }
    // Goes in as a bare Python number in plain form, so "007" becomes 7. A text that does not
    // parse is kept as a string rather than breaking the job text.
    if (type == QLatin1String("int")) {
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        return ok ? QString::number(number) : pythonStringLiteral(text);
    }
    if (type == QLatin1String("bool")) {
        // These two are already Python's own constants and go in without quotes; quoted, 'False'
        // would be a non-empty string and so count as true.
        if (text == QLatin1String("True") || text == QLatin1String("False")) {
            return text;
        }
        // A state mapped to a text of the plug-in's own is that text.
        return pythonStringLiteral(text);
    }
    if (type == QLatin1String("table")) {
        QList<QPair<QString, QString>> pairs;
        // The table is built from value(); its text has only decided that there is something to
        // write. The value comes either as a map, whose entries are all taken, or as a list of
        // rows, where a row without exactly two filled cells, such as one half typed in, is passed
        // over.
        const QVariant v = argument.value();
        if (v.userType() == QMetaType::QVariantMap) {
            const QVariantMap map = v.toMap();
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                pairs.append({it.key(), it.value().toString()});
            }
        } else {
            for (const QVariant& row : v.toList()) {
                const QStringList cells = row.toStringList();
                if (cells.size() == 2 && !cells.at(0).isEmpty() && !cells.at(1).isEmpty()) {
                    pairs.append({cells.at(0), cells.at(1)});
                }
            }
        }
        return pythonDictLiteral(pairs);
    }
    return pythonStringLiteral(text);
}

/// The Python target of a destination; empty when it has no form here.
QString targetOf(const QString& destination, QStringList& lines) {
    // Comes before the split because jobText makes sure that job['package'] is a dict, so no
    // setdefault is needed. What follows the prefix is a single key, dots included.
    if (destination.startsWith(QLatin1String("package."))) {
        QString rest = destination;
        rest.remove(QStringLiteral("package."));
        return QStringLiteral("job['package'][%1]").arg(pythonStringLiteral(rest));
    }
    // Outside the package a destination may have one to three levels. "a.b.c" becomes
    // job.setdefault('a', {}).setdefault('b', {})['c'], so levels that exist keep their other
    // entries.
    const QStringList parts = destination.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() > 3) {
        return QString();
    }
    if (parts.size() == 1) {
        return QStringLiteral("job[%1]").arg(pythonStringLiteral(parts.at(0)));
    }
    // Every level below the job is made when it is missing.
    QString target = QStringLiteral("job");
    for (int i = 0; i + 1 < parts.size(); ++i) {
        target += QStringLiteral(".setdefault(%1, {})").arg(pythonStringLiteral(parts.at(i)));
    }
    Q_UNUSED(lines);
    return target + QStringLiteral("[%1]").arg(pythonStringLiteral(parts.last()));
}

// Fills a line up to 39 columns; longer lines come back whole. The trailing blanks mean nothing to
// Python.
QString padded(const QString& line) {
    return line.leftJustified(39, QLatin1Char(' '));
}

}  // namespace

// Only writes text and changes nothing in the plug-in. The order of the lines is the rule to keep,
// as a later assignment wins: first the empty or loaded job, then the defaults, the command line,
// the form's arguments, the delayed start and last the agenda. The lines name variables that
// createJob sets and also need `vn` in the context.
QStringList SubmissionPlugin::jobText(const QString& commandLine) const {
    QStringList lines;
    lines << QStringLiteral("import ast");
    if (fromLoadJob_ && clearCopied_) {
        // The loaded job comes in as data (see createJob); the keys only
        // the supervisor sets go, whether the job has them or not.
        lines << QStringLiteral("job = dict(_vn_loaded_job)");
        for (const QString& key : serverOwnedKeys()) {
            lines << QStringLiteral("job.pop(%1, None)").arg(pythonStringLiteral(key));
        }
        // The lines further down write into job['package'] unconditionally and would raise if a
        // loaded job had none or held something else there.
        lines << QStringLiteral("if not isinstance(job.get('package'), dict):")
              << QStringLiteral("    job['package'] = dict()");
    } else {
        lines << QStringLiteral("job = dict()") << QStringLiteral("job['package'] = dict()");
    }
    // Runs for a loaded job too, so these keys start from the defaults there as well, and the
    // form's arguments below then set them. The rest of the loaded job and of its package stays as
    // it was.
    lines << padded(QStringLiteral("job['callbacks'] = []"))
          << padded(QStringLiteral("job['cpus'] = '1'"))
          << padded(QStringLiteral("job['max_cpus'] = '-1'"))
          << padded(QStringLiteral("job['name'] = ''"))
          << padded(QStringLiteral("job['priority'] = '9999'"))
          << padded(QStringLiteral("job['prototype'] = %1").arg(pythonStringLiteral(prototype_)))
          << padded(QStringLiteral("job['retrywork'] = '3'"))
          << padded(QStringLiteral("job['retrywork_delay'] = '5'"))
          << padded(QStringLiteral("job['package']['submitType'] = %1")
                        .arg(pythonStringLiteral(submitType_)));
    // With no command line neither key is written, so a loaded job keeps its own. The texts are
    // set between double quotes before they are decoded, so the double quotes inside them must
    // already be escaped; createJob does that for the template and passes the command line on as
    // it got it.
    if (!commandLine.isEmpty()) {
        // Both texts are data (variables set by createJob), decoded by
        // Python's parser of string literals.
        lines << QStringLiteral(
                     "job['package']['cmdline'] = ast.literal_eval('\"' + _vn_command_line + '\"')")
              << QStringLiteral(
                     "job['package']['cmd_template'] = ast.literal_eval('\"' + "
                     "_vn_command_template + '\"')");
    }

    // Declared outside both loops so that the dict line is written once per job text. Written
    // again, it would replace what an earlier argument had stored under that key.
    bool rangeExecution = false;
    // Basic pages first: where an own-page argument has the same destination as a basic one, its
    // line comes later and its value wins.
    for (const PagedArgumentMap* group : {&basicPages_, &ownPages_}) {
        for (auto page = group->begin(); page != group->end(); ++page) {
            const ArgumentMap arguments = page.value();
            for (auto a = arguments.begin(); a != arguments.end(); ++a) {
                const std::shared_ptr<Argument> argument = a.value();
                if (!argument || !argument->hasDestination()) {
                    continue;
                }
                const QString text = argument->stringValue();
                const QString destination = argument->destination();
                // The one destination that adds up instead of overwriting. Two arguments holding
                // "a" and "b" give "a,b". An empty text must be skipped here, or it would leave a
                // stray comma.
                if (destination == QLatin1String("flagsstring")) {
                    if (!text.isEmpty()) {
                        const QString v = pythonStringLiteral(text);
                        lines << QStringLiteral(
                                     "job['flagsstring'] = (job['flagsstring'] + ',' + %1) if "
                                     "'flagsstring' in job else %1")
                                     .arg(v);
                    }
                    continue;
                }
                // Stands before the test for a value, so the dict is made even when the argument
                // turns out to be empty.
                if (destination.startsWith(QLatin1String("package.range_execution")) &&
                    !rangeExecution) {
                    rangeExecution = true;
                    lines << QStringLiteral("job['package']['range_execution'] = dict()");
                }
                if (destination.isEmpty()) {
                    continue;
                }
                if (!holdsValue(text)) {
                    // zeroLine gives an empty list for anything but a whole number at 0, and then
                    // nothing is added.
                    lines << zeroLine(*argument, destination);
                    continue;
                }
                const QString target = targetOf(destination, lines);
                if (target.isEmpty()) {
                    VN_LOG_WARNING(QStringLiteral("The destination '%1' of argument '%2' has "
                                                  "more levels than a job has; it is left out")
                                       .arg(destination, argument->name()));
                    continue;
                }
                lines << QStringLiteral("%1 = %2").arg(target, valueLiteral(*argument, text));
            }
        }
    }

    if (basicPages_.contains(QStringLiteral("Delayed Start"))) {
        const ArgumentMap delayed = basicPages_.value(QStringLiteral("Delayed Start"));
        const auto delay = delayed.value(QStringLiteral("Delay"));
        const auto start = delayed.value(QStringLiteral("Start Time"));
        // Both arguments must exist on the page and the Delay switch must be on; otherwise the job
        // is not held back.
        if (delay && start && delay->value().toBool()) {
            // Whole seconds since 1970. The farm's own offset is taken off in Python, where the vn
            // module supplies it. The job then goes in blocked, with a callback triggered at that
            // time to unblock it. These lines must follow the callbacks default, which makes the
            // list they append to.
            const qint64 seconds = start->value().toDateTime().toMSecsSinceEpoch() / 1000;
            lines << QStringLiteral("start_time = %1\t\t").arg(seconds)
                  << QStringLiteral(
                         "vorn_start_time = int(start_time) - vn.VN_TIME_EPOCH_OFFSET\t\t")
                  << QStringLiteral("delay_cb = {\t\t")
                  << QStringLiteral("    'triggers': 'dummy-time-self-%d' % vorn_start_time,\t\t")
                  << QStringLiteral("    'language': 'vorn',\t\t")
                  << QStringLiteral("    'code':     'unblock-self'\t\t") << QStringLiteral("}\t\t")
                  << QStringLiteral("job['callbacks'].append(delay_cb)\t\t")
                  << QStringLiteral("job['status'] = 'blocked'\t\t");
        }
    }

    if (rangeFlag_) {
        const QString range = util::getStringFromPagedArgumentMap(
            kBasicsTypeName, QStringLiteral("Range"), basicPages_);
        const QString order = util::getStringFromPagedArgumentMap(
            kBasicsTypeName, QStringLiteral("Range Execution Order"), basicPages_);
        // "Binary Sort" must match exactly, while "descending" further down is compared without
        // regard to case. Any other order leaves the agenda as the farm's function returns it.
        const QString sort = order == QLatin1String("Binary Sort") ? QStringLiteral("True")
                                                                   : QStringLiteral("False");
        QString mode;
        // Used only in the two batch modes. A size field that holds no number gives 0 from toInt.
        int size = 1;
        if (batchFlag_) {
            size = util::getStringFromPagedArgumentMap(
                       kBasicsTypeName, QStringLiteral("Range Execution Size"), basicPages_)
                       .toInt();
            mode = util::getStringFromPagedArgumentMap(
                kBasicsTypeName, QStringLiteral("Range Execution Mode"), basicPages_);
        }
        if (batchFlag_ && mode == QLatin1String("Batch")) {
            // The range and the sort flag are filled in by one arg() call, so a "%3" inside the
            // range text is not taken for a placeholder. The range is typed by the user, so it
            // must go last, together with the flag.
            lines << QStringLiteral("job['agenda'] = vn.genchunks(%1, %2, binarySort=%3)")
                         .arg(size)
                         .arg(pythonStringLiteral(range), sort);
        } else if (batchFlag_ && mode == QLatin1String("Partitions")) {
            lines << QStringLiteral("job['agenda'] = vn.genpartitions(%1, %2, binarySort=%3)")
                         .arg(size)
                         .arg(pythonStringLiteral(range), sort);
        } else {
            // Also taken when batching is allowed but the mode is neither Batch nor Partitions.
            lines << QStringLiteral("job['agenda'] = vn.genframes(%1, binarySort=%2)")
                         .arg(pythonStringLiteral(range), sort);
        }
        if (order.compare(QLatin1String("descending"), Qt::CaseInsensitive) == 0) {
            lines << QStringLiteral("job['agenda'].reverse()");
        }
    }
    return lines;
}

// Checks first, evaluates last: the required arguments, then the range, then the job text. The
// result is the variable `job` in python_, which submit() picks up, so submit() should follow only
// a true result. After a false one the context may still hold an earlier job or the loaded one.
bool SubmissionPlugin::createJob(const QString& commandLine) {
    if (fromLoadJob_ && clearCopied_) {
        // A resubmission's job is the loaded job from here on, even when the
        // required check below stops it.
        python_.addVariable(QStringLiteral("_vn_loaded_job"), QVariant(loadedJob_));
        python_.addVariable(QStringLiteral("job"), QVariant(loadedJob_));
    }
    // All missing arguments are gathered before anything is shown, so the user gets one box naming
    // every one.
    QStringList missing;
    for (const PagedArgumentMap* group : {&basicPages_, &ownPages_}) {
        for (auto page = group->begin(); page != group->end(); ++page) {
            const ArgumentMap arguments = page.value();
            for (auto a = arguments.begin(); a != arguments.end(); ++a) {
                const auto& argument = a.value();
                // A required number at 0, or a required choice left on its
                // empty entry, reads as an empty field: not set (as the
                // form's own marks say).
                const QString text = argument ? argument->stringValue() : QString();
                if (argument && argument->isRequired() && text.isEmpty()) {
                    missing.append(QStringLiteral("'%1'").arg(argument->name()));
                }
            }
        }
    }
    if (!missing.isEmpty()) {
        QString title;
        QString text;
        if (missing.size() == 1) {
            title =
                QStringLiteral("Argument %1 is required for submission but is not currently set.")
                    .arg(missing.first());
            text = title + QStringLiteral(
                               "\n\nYou must provide a value for this field in order to submit.");
        } else {
            // The last name is taken off first so that it can be joined differently: three names
            // read 'A', 'B' & 'C'.
            const QString last = missing.takeLast();
            const QString list =
                missing.join(QStringLiteral(", ")) + QStringLiteral(" & %1").arg(last);
            title = QStringLiteral(
                        "Arguments %1 are required for submission but are not currently set.\n")
                        .arg(list);
            text = title + QStringLiteral(
                               "\n\nYou must provide values for these fields in order to submit.");
        }
        ui::showPlainMessage(view_, QMessageBox::Information, title, text);
        return false;
    }
    // Done before the evaluation because the farm would drop what it cannot read without raising
    // an error, and hadError() below would not notice.
    if (rangeFlag_) {
        const QString range = util::getStringFromPagedArgumentMap(
            kBasicsTypeName, QStringLiteral("Range"), basicPages_);
        const RangeReading reading = readRange(range);
        if (reading.readTo == 0) {
            return refuse(QStringLiteral("Job submission failed"),
                          QStringLiteral("The range '%1' names no frames: write frames as 5, "
                                         "1-10 or 1-10x2, separated by ','.")
                              .arg(range));
        }
        // For "1-10 20-30" the message quotes "1-10" as the part read and "20-30" as the part left
        // out.
        if (reading.readTo < range.size()) {
            return refuse(QStringLiteral("Job submission failed"),
                          QStringLiteral("The range '%1' is read only as far as '%2': '%3' is no "
                                         "frame, range or step and would be left out of the "
                                         "job. Separate the items with ','.")
                              .arg(range, range.left(reading.readTo).trimmed(),
                                   range.mid(reading.unreadFrom).trimmed()));
        }
        // Frames named twice count twice, so "1-6000000,1-6000000" comes to 12,000,000 and is
        // refused. Exactly 10,000,000 passes.
        if (reading.frames > kMostFrames) {
            return refuse(QStringLiteral("Job submission failed"),
                          QStringLiteral("The range '%1' names %2 frames; a job has at most %3.")
                              .arg(range)
                              .arg(reading.frames)
                              .arg(kMostFrames));
        }
    }
    // Both variables must be in place before the job text runs, as its lines refer to them by
    // name.
    python_.addVariable(QStringLiteral("_vn_command_line"), commandLine);
    python_.addVariable(QStringLiteral("_vn_command_template"),
                        ::util::escapeQuote(commandTemplate_));
    PythonQt* python = PythonQt::self();
    // Clears an error left by earlier Python, so that hadError() below speaks only of this job
    // text.
    python->clearError();
    python_.evalScript(jobText(commandLine).join(QLatin1Char('\n')), Py_file_input);
    if (python->hadError()) {
        // A job text that failed part-way is no job to submit.
        const QString error = lastPythonErrorText();
        VN_LOG_ERROR(QStringLiteral("Building the job of '%1' failed: %2").arg(typeName_, error));
        return refuse(QStringLiteral("Job submission failed"),
                      QStringLiteral("The job could not be built: %1").arg(error));
    }
    return true;
}

// Returns only when the call is done, so the call may capture the caller's locals by reference, as
// submit() does. The window's events run meanwhile, so the caller must expect other state to have
// changed.
void SubmissionPlugin::waitForFarm(const std::function<void()>& call) const {
    // No second Submit or Modify, and no closing, while the call is out.
    const QPointer<ui::SubmissionView> form(view_);
    if (form) {
        form->setEnabled(false);
    }
    const ui::ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
    // Python that pressed Submit holds the interpreter here: held through
    // the wait, the call's Python on the pool would wait for it for ever.
    const PythonQtGilRelease interpreter;
    logging::runLongTask(std::numeric_limits<unsigned long long>::max(), call);
    if (form) {
        form->setEnabled(true);
    }
}

// Works on the `job` that createJob left in the context, in three steps: cleanJob on this thread,
// vn.submit on the pool, then reading the answer back from the context's variables. Each failure
// is logged, shown to the user and returned as false.
bool SubmissionPlugin::submit() {
    exception::zavAssert(!modify_, kSource, __LINE__,
                         QStringLiteral("Modify via submit() no longer supported"));
    // Emptied first, so a failed attempt leaves no ids of an earlier one behind. submittedOnce_ is
    // not reset, as it speaks of all submissions of this plug-in.
    submittedIds_.clear();
    PythonQt* python = PythonQt::self();
    python->clearError();
    // cleanJob must be defined in the plug-in's context; its result replaces `job` before anything
    // is sent.
    python_.evalScript(QStringLiteral("job = cleanJob(job)"), Py_file_input);
    if (python->hadError()) {
        const QString error = lastPythonErrorText();
        VN_LOG_ERROR(QStringLiteral("Readying the job of '%1' failed: %2").arg(typeName_, error));
        return refuse(QStringLiteral("Job submission failed"),
                      QStringLiteral("Submission failed with error '%1'.").arg(error));
    }
    // The exception is caught in Python and handed over as text in `response`. The three variables
    // are reset at the start because the context lives on between submissions, and a `success`
    // left from the last one would hide a failure.
    const QString submission = QStringLiteral(
        "response = ''\nresult = []\nsuccess = False\ntry:\n"
        "    result = vn.submit(job)\n    success = True\n"
        "except Exception as e:\n    response = str(e)\n");
    PythonQtObjectPtr& context = python_;
    waitForFarm([&context, &submission] { context.evalScript(submission, Py_file_input); });
    const bool success = python_.getVariable(QStringLiteral("success")).toBool();
    const QString response = python_.getVariable(QStringLiteral("response")).toString();
    if (!success) {
        VN_LOG_ERROR(QStringLiteral("Submitting '%1' failed: %2").arg(typeName_, response));
        return refuse(QStringLiteral("Job submission failed"),
                      QStringLiteral("Submission failed with error '%1'.").arg(response));
    }
    QStringList ids;
    // An entry may be a map with an "id" or a non-empty list whose first element is the id; other
    // entries are passed over. An answer of [{'id': 12}, [13]] gives the ids 12 and 13.
    for (const QVariant& element : python_.getVariable(QStringLiteral("result")).toList()) {
        if (element.userType() == QMetaType::QVariantMap &&
            element.toMap().contains(QStringLiteral("id"))) {
            ids.append(element.toMap().value(QStringLiteral("id")).toString());
        } else if (element.userType() == QMetaType::QVariantList && !element.toList().isEmpty()) {
            ids.append(element.toList().first().toString());
        }
    }
    if (ids.isEmpty()) {
        // An answer without a job is no submission, whatever the call said.
        VN_LOG_ERROR(QStringLiteral("Submitting '%1': the farm created no job").arg(typeName_));
        return refuse(QStringLiteral("Job submission failed"),
                      QStringLiteral("Submission failed with error '%1'.")
                          .arg(QStringLiteral("the farm created no job")));
    }
    // Set only once at least one id is known, so submittedOnce() stays false after an answer
    // without jobs.
    submittedIds_ = ids;
    submittedOnce_ = true;
    const QString text =
        ids.size() > 1 ? QStringLiteral("%1 jobs: %2")
                             .arg(QStringLiteral("Submitted"), ids.join(QStringLiteral(", ")))
                       : QStringLiteral("%1 job: %2").arg(QStringLiteral("Submitted"), ids.first());
    ui::showPlainMessage(view_, QMessageBox::Information,
                         QStringLiteral("Job(s) %1").arg(QStringLiteral("submitted")), text);
    return true;
}

}  // namespace pack
}  // namespace plugin
