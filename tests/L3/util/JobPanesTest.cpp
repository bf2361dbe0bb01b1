// The texts and rows of the selected job's and worker's panes, as functions
// of the records.
#include <gtest/gtest.h>

#include <QDateTime>

#include "QtPrinters.h"
#include "ui/util/JobPanes.h"
#include "ui/util/ValuePrinters.h"

namespace {

using ui::util::jobPropertiesText;
using ui::widget::Property;

// Flattens each row to "name=value", so one list comparison checks the content and the order
// together. A row with an empty value ends in "=", as "outputs=" does. Nesting shows only as
// order, and colours do not show at all.
QStringList names(const QList<Property>& rows) {
    QStringList out;
    for (const Property& p : rows) {
        out << p.name + QLatin1Char('=') + p.value;
    }
    return out;
}

// The start is fixed and the end is derived from it, so an item's run time is exactly the seconds
// passed in. The status alone tells whether that time should count.
type::VornWork work(const QString& status, int seconds) {
    type::VornWork w;
    w.status = status;
    w.timeStart = QDateTime::fromSecsSinceEpoch(1000000, Qt::UTC);
    w.timeComplete = w.timeStart.addSecs(seconds);
    return w;
}

// The job most tests here start from, each changing only what it is about. The tally's two
// complete frames match the two complete agenda items, and the tests rely on both that count and
// the agenda's size of three.
type::VornJob baseJob() {
    type::VornJob job;
    job.id = 42;
    job.status = QStringLiteral("running");
    job.name = QStringLiteral("lighting");
    job.priority = 50;
    job.user = QStringLiteral("ann");
    job.range = QStringLiteral("1-3");
    job.prototype = QStringLiteral("cmdrange");
    job.maxCpus = 4;
    job.todo = 3;
    job.todoTally.total = 3;
    job.todoTally.complete = 2;
    // Only the complete items count towards the average: (10 + 20) / 2 = 15. The running item's
    // 500 seconds are large on purpose of the check: counted in, they would make it 265.
    job.agenda = {work("complete", 10), work("complete", 20), work("running", 500)};
    job.timeSubmit = QDateTime::fromSecsSinceEpoch(1000000, Qt::UTC);
    return job;
}

TEST(JobPanes, PropertiesTextListsTheJobInItsFixedOrder) {
    type::VornJob job = baseJob();
    job.hosts = QStringList{"render01", "render02"};
    // Given with memory first but expected with cores first, so the text follows the keys' order
    // and not the order of entry.
    job.reservations = {{"memory", "200"}, {"cores", "2"}};
    // No average here can be negative, so reading 15 back shows that the call wrote its output
    // argument.
    double average = -1;
    const QStringList lines = jobPropertiesText(job, average).split('\n');
    EXPECT_DOUBLE_EQ(average, 15.0);
    // The whole text is compared line by line, so a line added, dropped or moved fails. The empty
    // entries are the blank lines between blocks. There is none at the end, so the text must not
    // close with a line break. A value that is not set still prints its label, colon and space.
    const QStringList expected{"Job ID: 42",
                               "Status: running",
                               "",
                               "Job Times",
                               "Submitted: " + job.timeSubmit.toString(Qt::TextDate),
                               "Started: ",
                               "ETA: ",
                               "Completed: ",
                               "Average Frame: 15",
                               "",
                               "Basic Job Properties",
                               "Name: lighting",
                               "Priority: 50",
                               "User: ann",
                               "Range: 1-3",
                               "Prototype: cmdrange",
                               "Max Instances: 4",
                               "Tasks / Frames: 3 (2 complete)",
                               "",
                               "Worker Selection Properties",
                               "Hosts: render01, render02",
                               "Groups: ",
                               "OmitHosts: ",
                               "OmitGroups: ",
                               "Cluster: ",
                               "Requirements: ",
                               "Reservations: cores=2, memory=200",
                               "Restrictions: "};
    EXPECT_EQ(lines, expected);
}

// The submit time in Qt's text date form; the other times as their
// values' own texts, whatever they hold: a date-time in ISO form, the
// seconds still to go that the job list computes for the estimate, a text,
// nothing.
TEST(JobPanes, TheJobTimesAreTheirValuesOwnTexts) {
    const QDateTime submitted = QDateTime::fromSecsSinceEpoch(1000000, Qt::UTC);
    const QDateTime started = QDateTime::fromSecsSinceEpoch(1000600, Qt::UTC);
    struct Case {
        const char* what;
        QVariant start;
        QVariant eta;
        QVariant complete;
        QStringList lines;
    };
    const std::vector<Case> cases{
        {"date-times",
         started,
         started.addSecs(3600),
         started.addSecs(7200),
         {"Started: " + started.toString(Qt::ISODateWithMs),
          "ETA: " + started.addSecs(3600).toString(Qt::ISODateWithMs),
          "Completed: " + started.addSecs(7200).toString(Qt::ISODateWithMs)}},
        {"seconds to go and texts",
         QStringLiteral("--"),
         QVariant(37.5),
         QStringLiteral("--"),
         {"Started: --", "ETA: 37.5", "Completed: --"}},
        {"nothing", QVariant(), QVariant(), QVariant(), {"Started: ", "ETA: ", "Completed: "}},
    };
    for (const Case& c : cases) {
        // Names the case in any failure below, as the loop would otherwise report the same line
        // for each of them.
        SCOPED_TRACE(c.what);
        type::VornJob job = baseJob();
        job.timeSubmit = submitted;
        job.timeStart = c.start;
        job.eta = c.eta;
        job.timeComplete = c.complete;
        double average = 0;
        const QStringList lines = jobPropertiesText(job, average).split('\n');
        EXPECT_TRUE(lines.contains("Submitted: " + submitted.toString(Qt::TextDate)));
        // The rest of the line differs from case to case, so it is searched by its start. A
        // missing line gives -1 and stops the test here, before mid() would cut from a wrong
        // place. The three times stand on neighbouring lines, which is why three lines from this
        // one are enough.
        const int at = lines.indexOf(QRegExp(QStringLiteral("^Started: .*")));
        ASSERT_GE(at, 0);
        EXPECT_EQ(lines.mid(at, 3), c.lines);
    }
}

TEST(JobPanes, PendingReasonOnlyForTheExactWordAndAveragesFromInstancesWithoutFrames) {
    struct Case {
        const char* status;
        bool reasonShown;
    };
    // The two words differ only in the case of one letter, so a comparison that ignores case would
    // fail the second one.
    for (const Case& c : {Case{"pending", true}, Case{"Pending", false}}) {
        type::VornJob job = baseJob();
        job.status = QString::fromLatin1(c.status);
        job.reason = QStringLiteral("waiting for a license");
        double average = 0;
        const QStringList lines = jobPropertiesText(job, average).split('\n');
        EXPECT_EQ(lines.contains("Pending Reason:"), c.reasonShown) << c.status;
        if (c.reasonShown) {
            // The reason stands on the line after its heading. It is looked up only when the
            // heading is expected, because a missing heading gives -1 and the line read would then
            // be the first one.
            EXPECT_EQ(lines.at(lines.indexOf("Pending Reason:") + 1), job.reason);
        }
    }
    // Without frames the average comes from the instances and is divided by cpusTally.complete: 30
    // / 1 = 30. The frames' tally still says 2 from baseJob, so dividing by that one would show as
    // 15.
    type::VornJob noFrames = baseJob();
    noFrames.todo = 0;
    noFrames.agenda.clear();
    type::VornSubJob a;
    a.status = QStringLiteral("complete");
    a.timeStart = QDateTime::fromSecsSinceEpoch(5000, Qt::UTC);
    a.timeComplete = a.timeStart.addSecs(30);
    noFrames.subJobs = {a};
    noFrames.cpusTally.complete = 1;
    double average = 0;
    EXPECT_TRUE(jobPropertiesText(noFrames, average).contains("Average Frame: 30\n"));
    EXPECT_DOUBLE_EQ(average, 30.0);
    // The instance itself stays complete and keeps its 30 seconds. The zero count alone must give
    // 0 in place of a division by zero.
    noFrames.cpusTally.complete = 0;
    EXPECT_TRUE(jobPropertiesText(noFrames, average).contains("Average Frame: 0\n"));
}

TEST(JobPanes, PackageRowsByNameLastWinsNestedFollowTheirParent) {
    type::VornJob job;
    // The braces fill the nested packages first, then the name, the value and a number.
    type::VornPackage first{{}, "cmdline", "old", 0};
    type::VornPackage nested{{}, "layer", "beauty", 0};
    type::VornPackage outputs{{nested}, "outputs", "", 0};
    type::VornPackage second{{}, "cmdline", "new", 0};
    type::VornPackage camera{{}, "Camera", "persp", 0};
    job.packages = {first, outputs, second, camera};
    const auto sections = ui::util::jobPackageSections(job);
    ASSERT_EQ(sections.size(), 1);
    EXPECT_TRUE(sections.first().title.isEmpty());
    // The later "cmdline" replaces the earlier one, so "old" is gone. The top level is sorted by
    // name, but "layer" comes after "outputs" although it sorts before it: a nested package stays
    // behind its parent and is not sorted in among the others.
    EXPECT_EQ(names(sections.first().properties),
              (QStringList{"Camera=persp", "cmdline=new", "outputs=", "layer=beauty"}));
}

TEST(JobPanes, CallbacksFramedWithTriggerTableAndCodeBlock) {
    type::VornCallback plain;
    plain.id = 3;
    plain.count = 1;
    plain.ready = QStringLiteral("job-12-done");
    plain.triggers = QStringLiteral("done-job-12");
    plain.languageString = QStringLiteral("python");
    // Copied so that only the id, the triggers, the ready text and the code differ between the two
    // printed blocks.
    type::VornCallback paired = plain;
    paired.id = 4;
    paired.triggers = QStringLiteral("done-job-1 && done-job-2");
    // Read as pairs of a name and its state: "a T b F" becomes the table rows "T : a" and "F : b".
    // The first callback's ready text has no such pairs and prints on its own line.
    paired.ready = QStringLiteral("a T b F");
    paired.code = QStringLiteral("print('x')");
    QString text;
    ui::util::prettyPrintCallbacks({plain, paired}, text);
    const QString eq = QString(45, '=') + '\n';
    // Each callback has a frame line above and below it, so two stand together between neighbours.
    // The code block appears only for the second callback, as the first has no code. The trigger
    // expressions themselves are not printed.
    const QString expected = eq +
                             "id        : 3\ncount     : 1\nready     : job-12-done\n"
                             "language  : python\n" +
                             eq + eq + "id        : 4\ncount     : 1\nready     :\n" +
                             QString(15, '-') + "\n T/F :  -- trigger --\n  T  : a\n  F  : b\n" +
                             QString(15, '-') + "\nlanguage  : python\ncode      :\n" +
                             QString(30, '-') + "\nprint('x')\n" + eq;
    EXPECT_EQ(text, expected);
    // An empty list must not leave even a frame line behind.
    QString none;
    ui::util::prettyPrintCallbacks({}, none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(JobPanes, DetailsLeaveOutInternalKeysAndPrintByType) {
    // Of these keys "notes", "status" and "cpus" must not show. The others cover one value type
    // each, with a map that mixes a text and a number.
    QVariantMap jobinfo{{"lastupdate", "2026-12-17 10:00:00"},
                        {"notes", "secret"},
                        {"status", "running"},
                        {"cpus", 4},
                        {"env", QVariantMap{{"A", "1"}, {"B", 2}}},
                        {"flags", 8},
                        {"ratio", 0.5},
                        {"tags", QVariantList{"a", "b"}}};
    const auto sections = ui::util::jobDetailsSections(jobinfo);
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(names(sections.first().properties),
              (QStringList{"env={A:1, B:2}", "flags=8", "lastupdate=2026-12-17 10:00:00",
                           "ratio=0.5", "tags=[a, b]"}));
    // Pins the size of the exclusion list, so a key added or removed there has to be counted here
    // as well.
    EXPECT_EQ(ui::util::excludedInternalKeys().size(), 41);
}

TEST(JobPanes, HostSectionsDetailsPropertiesAndJobTypes) {
    type::VornWorker worker;
    worker.name = QStringLiteral("render01");
    worker.state = QStringLiteral("active");
    worker.properties = {{"host.os", "linux"}, {"host.arch", "x86_64"}};
    // Job types have a name and no value, so their rows flatten to "cmdline=" and "nuke=".
    worker.jobTypes = QStringList{"cmdline", "nuke"};
    const auto sections = ui::util::hostPropertiesSections(worker);
    // Has to stop the test on a mismatch, since the sections are read by index below.
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].title, "Details");
    QStringList detailNames;
    for (const Property& p : sections[0].properties) {
        detailNames << p.name;
        EXPECT_FALSE(p.colour.isValid());
    }
    // Only the name and the state are set on the worker, yet eleven rows come out: an unset field
    // keeps its row. The names and their order are checked, the values are not.
    EXPECT_EQ(detailNames,
              (QStringList{"Name", "State", "Cluster", "Groups", "Restrictions", "IP Address",
                           "MAC Address", "Description", "Flags", "Last Updated", "Last Contact"}));
    EXPECT_EQ(sections[1].title, "Host Properties");
    EXPECT_EQ(names(sections[1].properties), (QStringList{"host.arch=x86_64", "host.os=linux"}));
    EXPECT_EQ(sections[2].title, "Job Types");
    EXPECT_EQ(names(sections[2].properties), (QStringList{"cmdline=", "nuke="}));
}

TEST(JobPanes, UpdateAsksForTheFortySixFieldsAndCopiesFourCollections) {
    // The count and both ends are pinned, so a change to the list of requested fields shows here
    // even when no other test notices it.
    EXPECT_EQ(ui::util::updateJobFields().size(), 46);
    EXPECT_EQ(ui::util::updateJobFields().first(), "id");
    EXPECT_EQ(ui::util::updateJobFields().last(), "data");
    auto fetched = std::make_shared<type::VornJob>(baseJob());
    // Differs from the target's name to show that copying leaves the target's own single values
    // alone, with the range as the exception.
    fetched->name = QStringLiteral("renamed");
    fetched->range = QStringLiteral("1-24");
    fetched->callbacks = {type::VornCallback()};
    fetched->packages = {type::VornPackage{{}, "cmdline", "x", 0}};
    fetched->subJobs = {type::VornSubJob()};
    type::VornJob into;
    into.name = QStringLiteral("kept");
    ui::util::copyJobCollections(fetched, into);
    EXPECT_EQ(into.name, "kept");
    EXPECT_EQ(into.range, "1-24");  // no list record carries it
    EXPECT_EQ(into.agenda.size(), 3);
    EXPECT_EQ(into.subJobs.size(), 1);
    EXPECT_EQ(into.callbacks.size(), 1);
    EXPECT_EQ(into.packages.size(), 1);
    // A null source changes nothing: the three agenda items of the first copy are still there.
    ui::util::copyJobCollections(nullptr, into);
    EXPECT_EQ(into.agenda.size(), 3);
}

}  // namespace
