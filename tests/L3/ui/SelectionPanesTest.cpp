// What a selected job or worker shows in the main window, against the
// simulated farm: every job pane filled with that job's data, hidden panes
// fed only once shown, logs fetched again only when they grew, and a fast
// run through the list ending with the last job's data only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPair>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTextBlock>
#include <QThreadPool>
#include <mutex>
#include <vector>

#include "BuildPaths.h"
#include "EventLoopHelpers.h"
#include "ModalAnswers.h"
#include "QtPrinters.h"
#include "ScreenshotFolder.h"
#include "WindowTestSupport.h"
#include "api/VnQuery.h"
#include "cache/CacheManager.h"
#include "cache/pack/LogCacheable.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "context/FarmContext.h"
#include "farm/CachedFarmQueries.h"
#include "farm/FarmRecordConversion.h"
#include "farmsim/FarmSimRegistry.h"
#include "model/DataModelManager.h"
#include "process/BackgroundProcessManager.h"
#include "ui/ListDocks.h"
#include "ui/panes/LogPanes.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/panels/PropertiesWidget.h"
#include "ui/widget/viewers/BookmarkText.h"
#include "ui/widget/viewers/FixedWidthText.h"

namespace {

// Requests of the supervisor the tests count.
enum { kJobInfoTag = 100, kHistoryTag = 103, kStdoutTag = 104, kStderrTag = 105 };

// The fields of every job query the farm served that picks one job by id,
// newest last (handlers run on the farm's thread).
struct OneJobQueries {
    std::mutex mutex;
    std::vector<QStringList> fields;
};
OneJobQueries& oneJobQueries() {
    static OneJobQueries queries;
    return queries;
}
void recordingJobInfo(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer& peer) {
    if (const auto* q = dynamic_cast<const VnQuery*>(request.content())) {
        if (q->filters().length() == 1 && q->filters().get(0)->name() == VnString("id")) {
            QStringList names;
            for (int i = 0; i < q->fields().length(); ++i) {
                names << QString::fromUtf8(q->fields().get(i)->value().value());
            }
            std::lock_guard<std::mutex> lock(oneJobQueries().mutex);
            oneJobQueries().fields.push_back(names);
        }
    }
    FarmSimRegistry::find(kJobInfoTag, FarmSimPeer::kSupervisor)(sim, request, reply, peer);
}

QStringList tableRows(ui::widget::PropertiesWidget* table) {
    QStringList rows;
    QTableWidget* t = table->table();
    for (int r = 0; r < t->rowCount(); ++r) {
        const QTableWidgetItem* key = t->item(r, 0);
        const QTableWidgetItem* value = t->item(r, 1);
        rows << (key ? key->text() : QString()) + QLatin1Char('=') +
                    (value ? value->text() : QString());
    }
    return rows;
}

class SelectionPanesTest : public WindowFarmTest {
protected:
    void configure(FarmSimOptions& o) override {
        o.state.jobs = 24;
        o.state.instances = 2;
        o.state.workItems = 6;
        o.state.workSeconds = 60;
    }

    void SetUp() override {
        WindowFarmTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ::util::resetQueryCachesForTesting();
        // Log caches of an earlier test's farm (one process runs them all
        // outside ctest) are not this farm's.
        try {
            cache::CacheManager::clear(cache::pack::LogCacheable::logCacheName());
        } catch (const std::exception&) {
            // no log cache made yet
        }
        // Let the farm run a while: instances with logs, history, done work.
        {
            auto lock = sim().lock();
            for (int i = 0; i < 12; ++i) {
                sim().tick(20);
            }
        }
        window().init();
        window().resize(1400, 900);
        window().show();
        // The frames and instances docks are in the way of nothing here; the
        // log and internals docks must have room to be on screen.
        // Both logs side by side on the right, each on screen.
        window().addDockWidget(Qt::RightDockWidgetArea, dock("stdoutDock"));
        window().splitDockWidget(dock("stdoutDock"), dock("stderrDock"), Qt::Horizontal);
        window().addDockWidget(Qt::BottomDockWidgetArea, dock("jobInternalsDock"));
        for (const char* name :
             {"stdoutDock", "stderrDock", "jobInternalsDock", "jobPropertiesDock"}) {
            dock(name)->show();
            dock(name)->raise();
        }
        vntest::spinFor(50);
        connectPythonModule();
        auto lock = sim().lock();
        for (int id = 1000; id < 1024; ++id) {
            if (!sim().state().log(id, 0, FarmState::kStdout).empty()) {
                ran_.push_back(id);
            }
        }
    }

    // The jobs whose instance 0 has a log, in id order.
    std::vector<int> ran_;
    int ran(size_t i) { return i < ran_.size() ? ran_[i] : -1; }

    std::string panes() {
        return ("properties: " + propertiesText().left(40) +
                "\nhistory: " + historyText().left(80) + "\nstdout: " + stdoutText().left(200) +
                "\nsettled: " + (settled() ? "yes" : "no"))
            .toStdString();
    }

    // The farm's Python module in the window's interpreter, pointed at the farm.
    void connectPythonModule() {
        PythonQtObjectPtr main = ::util::getMainVornPythonContext();
        main.addVariable("_vn_dir", vntest::qBuiltPath(VN_PYTHON_DIR));
        main.addVariable("_vn_conf", QString::fromStdString(confPath()));
        main.evalScript(
            "import sys\nif _vn_dir not in sys.path: sys.path.insert(0, _vn_dir)\nimport vn\n"
            "vn.setconfig(_vn_conf)\nvn.setsupervisor('127.0.0.1')\nvn.settimeout(2000)\n");
    }

    std::shared_ptr<type::VornJob> farmJob(int id) {
        auto lock = sim().lock();
        return ::util::vornJobFromVnJob(sim().state().findJob(id));
    }
    QString farmLog(int id, int instance, int type = FarmState::kStdout) {
        auto lock = sim().lock();
        return QString::fromLatin1(sim().state().log(id, instance, type).c_str());
    }

    ui::widget::BookmarkText* stdoutPane() { return window().form()->stdoutBookmarkText; }
    ui::widget::BookmarkText* stderrPane() { return window().form()->stderrBookmarkText; }
    QString stdoutText() { return stdoutPane()->document()->toPlainText(); }
    QString propertiesText() { return window().form()->jobPropertiesText->toPlainText(); }
    QString historyText() { return window().form()->jobHistoryText->textView()->toPlainText(); }

    bool settled() { return !stdoutPane()->busy() && !stderrPane()->busy(); }
    // Whether the Job Details table shows job `id` (by its label).
    bool detailsOf(int id) {
        QString label;
        {
            auto lock = sim().lock();
            label = QString::fromUtf8(sim().state().findJob(id)->label().value());
        }
        return !label.isEmpty() &&
               tableRows(window().form()->jobInternalDetailsText).contains("label=" + label);
    }
    // Waits until the job's panes show it (properties, history, stdout).
    bool waitForJob(int id, int ms = 15000) {
        const QString header = QStringLiteral("Job Instance: %1.0").arg(id);
        return vntest::spinUntil(
            [&] {
                return propertiesText().startsWith(QStringLiteral("Job ID: %1\n").arg(id)) &&
                       historyText().contains(QStringLiteral("]  %1").arg(id)) &&
                       stdoutText().contains(header) && settled();
            },
            ms);
    }
};

TEST_F(SelectionPanesTest, SelectingAJobInTheListFillsEveryPaneWithItsData) {
    const int id = ran(1);
    ASSERT_GT(id, 0);
    auto* jobs = window().mainJobDock();
    ASSERT_TRUE(vntest::spinUntil([&] { return jobs->items().size() >= 12; }, 15000));
    std::shared_ptr<type::VornItem> row;
    for (const auto& item : jobs->items()) {
        auto job = std::dynamic_pointer_cast<type::VornJob>(item->element());
        if (job && job->id == id) {
            row = item;
        }
    }
    ASSERT_TRUE(row);
    std::shared_ptr<type::VornJob> announced;
    QObject::connect(&window(), &ui::VornUIMainWindow::jobSelectionChanged, &window(),
                     [&](std::shared_ptr<type::VornJob> job) { announced = job; });
    jobs->setSelection({row});
    ASSERT_TRUE(waitForJob(id)) << panes();

    EXPECT_TRUE(announced && announced->id == id);
    EXPECT_EQ(window().shownJob()->id, id);
    EXPECT_EQ(window().context()->currentJob()->id, id);
    EXPECT_EQ(window().listDocks()->lastJobDock(), jobs);
    // Job Properties, in the fixed-width font.
    const QStringList props = propertiesText().split('\n');
    EXPECT_EQ(props.value(1), QStringLiteral("Status: ") + farmJob(id)->status);
    EXPECT_TRUE(props.contains("Basic Job Properties"));
    EXPECT_TRUE(props.contains("Worker Selection Properties"));
    // The history of the job: every line names it.
    for (const QString& line : historyText().split('\n')) {
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("^\\[.*\\]  %1[ .:]").arg(id))))
            << line.toStdString();
    }
    EXPECT_TRUE(historyText().contains(QStringLiteral("running subjob: %1.").arg(id)));
    // Instance 0's stdout: header, then the farm's log, line by line.
    const QString log = farmLog(id, 0);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(stdoutText().contains(QStringLiteral("got work: %1:").arg(id)));
    EXPECT_TRUE(stdoutText().contains(QStringLiteral("requesting work for: %1.0").arg(id)));
    EXPECT_EQ(stdoutPane()->textView()->document()->blockCount(), 3 + log.count('\n') + 1);
    // Callbacks, package and details from the job read again.
    const QString callbacks = window().form()->jobCallbacksText->textView()->toPlainText();
    EXPECT_TRUE(callbacks.startsWith(QString(45, '=') + "\nid        : "))
        << callbacks.toStdString();
    const QStringList package = tableRows(window().form()->jobPackageText);
    EXPECT_FALSE(package.isEmpty());
    EXPECT_EQ(package, [&] {
        QStringList rows;
        for (const auto& p : window().jobPackageSections().first().properties) {
            rows << p.name + '=' + p.value;
        }
        return rows;
    }());
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return !tableRows(window().form()->jobInternalDetailsText).isEmpty(); }));
    const QStringList details = tableRows(window().form()->jobInternalDetailsText);
    bool lastUpdate = false;
    for (const QString& r : details) {
        EXPECT_FALSE(r.startsWith("notes=") || r.startsWith("status=") || r.startsWith("id="))
            << r.toStdString();
        if (r.startsWith("lastupdate=")) {
            lastUpdate = true;
            EXPECT_TRUE(r.contains(QRegularExpression("=\\d{4}-\\d\\d-\\d\\d \\d\\d:")))
                << r.toStdString();
        }
    }
    EXPECT_TRUE(lastUpdate) << details.join(", ").toStdString();
    // The module's own time-out is back as it was.
    EXPECT_EQ(
        ::util::getMainVornPythonContext().evalScript("vn.gettimeout()", Py_eval_input).toInt(),
        2000);
}

// Records the order in which the panes of a job are first written: the
// tables and the history pane by their font change (each is given a font
// of its own first), the callbacks pane by its text.
class PaneOrder : public QObject {
public:
    QStringList order;
    void watchFont(QWidget* pane, const QString& name) {
        pane->setFont(QFont(QStringLiteral("Serif"), 31));
        names_.insert(pane, name);
        pane->installEventFilter(this);
    }
    void note(const QString& name) {
        if (!order.contains(name)) {
            order << name;
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FontChange && names_.contains(watched)) {
            note(names_.value(watched));
        }
        return false;
    }

private:
    QHash<QObject*, QString> names_;
};

// A job's panes are filled in one order: Job Properties and Job History
// (both read in the background), then Package, Callbacks and Details.
TEST_F(SelectionPanesTest, AJobsPanesAreFilledInTheirOrder) {
    auto* jobs = window().mainJobDock();
    ASSERT_TRUE(vntest::spinUntil([&] { return jobs->items().size() >= 12; }, 15000));
    const auto job = std::dynamic_pointer_cast<type::VornJob>(jobs->items().at(3)->element());
    ASSERT_TRUE(job);
    auto* form = window().form();
    PaneOrder panes;
    panes.watchFont(form->jobHistoryText, QStringLiteral("history"));
    panes.watchFont(form->jobPackageText, QStringLiteral("package"));
    panes.watchFont(form->jobInternalDetailsText, QStringLiteral("details"));
    QObject::connect(form->jobCallbacksText->textView()->document(),
                     &QTextDocument::contentsChanged, &panes,
                     [&] { panes.note(QStringLiteral("callbacks")); });
    window().fillJobDetails(job);
    EXPECT_EQ(panes.order, (QStringList{"history", "package", "callbacks", "details"}));
    // The properties text, asked for first, arrives from the background.
    EXPECT_TRUE(vntest::spinUntil(
        [&] { return propertiesText().startsWith(QStringLiteral("Job ID: %1\n").arg(job->id)); },
        15000));
}

TEST_F(SelectionPanesTest, HiddenLogDocksAreFedOnlyOnceShown) {
    const int id = ran(2);
    ASSERT_GT(id, 0);
    dock("stdoutDock")->hide();
    dock("jobInternalsDock")->hide();
    vntest::spinFor(20);
    const int stdoutBefore = sim().served(kStdoutTag);
    const int stderrBefore = sim().served(kStderrTag);
    window().jobSelected(farmJob(id));
    ASSERT_TRUE(vntest::spinUntil(
        [&] {
            return propertiesText().startsWith(QStringLiteral("Job ID: %1\n").arg(id)) &&
                   stderrPane()->document()->toPlainText().contains(
                       QStringLiteral("Job Instance: %1.0").arg(id)) &&
                   settled();
        },
        15000));
    EXPECT_EQ(sim().served(kStdoutTag), stdoutBefore);  // nothing asked for the hidden pane
    EXPECT_GT(sim().served(kStderrTag), stderrBefore);
    EXPECT_TRUE(stdoutText().isEmpty()) << stdoutText().left(300).toStdString();
    // Job Details are the selected job's, shown or not: plug-ins read them.
    ASSERT_TRUE(vntest::spinUntil([&] { return detailsOf(id); }, 15000))
        << tableRows(window().form()->jobInternalDetailsText).join(", ").toStdString();

    dock("stdoutDock")->show();
    ASSERT_TRUE(vntest::spinUntil(
        [&] {
            return stdoutText().contains(QStringLiteral("Job Instance: %1.0").arg(id)) && settled();
        },
        15000));
    EXPECT_GT(sim().served(kStdoutTag), stdoutBefore);

    // Another job: the table never shows the one before it meanwhile.
    const int next = ran(3);
    ASSERT_GT(next, 0);
    window().jobSelected(farmJob(next));
    EXPECT_TRUE(window().jobDetailsSections().isEmpty());
    EXPECT_FALSE(detailsOf(id));
    EXPECT_TRUE(tableRows(window().form()->jobInternalDetailsText)
                    .filter(QRegularExpression(QStringLiteral("^.+=")))
                    .isEmpty());
    ASSERT_TRUE(vntest::spinUntil([&] { return detailsOf(next); }, 15000));
    dock("jobInternalsDock")->show();
    EXPECT_TRUE(detailsOf(next));

    // Delivered: nothing is pending any more, so hiding and showing again
    // asks for nothing.
    dock("stdoutDock")->hide();
    vntest::spinFor(20);
    const int again = sim().served(kStdoutTag);
    dock("stdoutDock")->show();
    vntest::spinFor(200);
    EXPECT_EQ(sim().served(kStdoutTag), again);
}

TEST_F(SelectionPanesTest, AGrownLogIsFetchedAgainAnUnchangedOneOnlySized) {
    const int id = ran(3);
    ASSERT_GT(id, 0);
    window().jobSelected(farmJob(id));
    ASSERT_TRUE(waitForJob(id)) << panes();
    const int lines = stdoutPane()->document()->blockCount();

    // Unchanged: the refresh asks only for the sizes.
    int before = sim().served(kStdoutTag);
    window().refreshStdout();
    ASSERT_TRUE(vntest::spinUntil([&] { return sim().served(kStdoutTag) > before && settled(); }));
    vntest::spinFor(50);
    EXPECT_EQ(sim().served(kStdoutTag), before + 1);
    EXPECT_EQ(stdoutPane()->document()->blockCount(), lines);

    // Grown: sizes, then the logs; the new line is shown (appended).
    {
        auto lock = sim().lock();
        sim().state().appendLog(id, 0, FarmState::kStdout, "ERROR: out of memory on render01\n");
    }
    before = sim().served(kStdoutTag);
    window().refreshStdout();
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return stdoutText().contains("out of memory") && settled(); }, 15000));
    EXPECT_EQ(sim().served(kStdoutTag), before + 2);
    EXPECT_EQ(stdoutPane()->document()->blockCount(), lines + 1);
    // The new line is a bookmark of the default expressions, and choosing
    // it moves the view to its line.
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return !stdoutPane()->bookmarks().isEmpty() && !stdoutPane()->busy(); }));
    const auto& marks = stdoutPane()->bookmarks();
    ASSERT_FALSE(marks.isEmpty());
    EXPECT_EQ(marks.last().matchedPattern, "Error");
    // The log ends with a line break: its last (empty) line became the new one.
    EXPECT_EQ(marks.last().lineIndex, lines - 1);
    stdoutPane()->bookmarkList()->setCurrentRow(marks.size() - 1);
    EXPECT_EQ(stdoutPane()->textView()->textCursor().blockNumber(), lines - 1);
}

// The window passes a log read on as its lines only while someone listens
// to it: split for nobody, a log of millions of lines was millions of
// strings made at every read.
TEST_F(SelectionPanesTest, TheLinesOfALogReadAreMadeOnlyForAListener) {
    const int id = ran(3);
    ASSERT_GT(id, 0);
    QSignalSpy panesLines(window().logPanes(), &ui::panes::LogPanes::stdoutLinesRead);
    window().jobSelected(farmJob(id));
    ASSERT_TRUE(waitForJob(id)) << panes();
    EXPECT_EQ(panesLines.count(), 0);
    QStringList told;
    QObject::connect(&window(), &ui::VornUIMainWindow::stdoutLogCacheFinished, &window(),
                     [&](const QStringList& lines) { told = lines; });
    window().refreshStdout();
    ASSERT_TRUE(vntest::spinUntil([&] { return !told.isEmpty() && settled(); }, 15000));
    EXPECT_EQ(panesLines.count(), 1);
    EXPECT_EQ(told.value(1).trimmed(), QStringLiteral("Job Instance: %1.0").arg(id));
}

TEST_F(SelectionPanesTest, TenJobsInARowEndWithTheLastOnesDataOnly) {
    dock("jobInternalsDock")->hide();
    // Everything delivered to the panes, in order, by the job it names, and
    // the job clicked last when it came.
    int clicked = -1;
    QStringList delivered;
    QList<QPair<int, int>> deliveredWhile;  // (job delivered, job clicked last)
    auto deliver = [&](const QString& what, const QString& id) {
        delivered << what + ' ' + id;
        deliveredWhile.append({id.toInt(), clicked});
    };
    QObject::connect(
        &window(), &ui::VornUIMainWindow::vnjobsFinished, &window(),
        [&](const QString& text) { deliver("props", text.section('\n', 0, 0).section(": ", 1)); });
    QObject::connect(
        &window(), &ui::VornUIMainWindow::vnhistFinished, &window(),
        [&](const QString& text) { deliver("hist", text.section("  ", 1, 1).section(' ', 0, 0)); });
    QObject::connect(&window(), &ui::VornUIMainWindow::stdoutLogCacheFinished, &window(),
                     [&](const QStringList& lines) {
                         deliver("log",
                                 lines.value(1).trimmed().section(": ", 1).section('.', 0, 0));
                     });
    std::vector<std::shared_ptr<type::VornJob>> jobs;
    ASSERT_GE(ran_.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        jobs.push_back(farmJob(ran(i)));
    }
    const int last = ran(9);
    auto click = [&](size_t i) {
        clicked = ran(i);
        window().jobSelected(jobs[i]);
    };
    // A click every few milliseconds, the farm answering meanwhile; for the
    // second half the farm is held so that answers arrive late.
    for (size_t i = 0; i < 10; ++i) {
        if (i == 5) {
            auto lock = sim().lock();
            for (size_t j = 5; j < 10; ++j) {
                click(j);
                QCoreApplication::processEvents();
            }
            QThread::msleep(200);
            break;
        }
        click(i);
        vntest::spinFor(3 + static_cast<int>(i));
    }
    ASSERT_TRUE(waitForJob(last)) << delivered.join(" | ").toStdString();
    vntest::spinFor(300);
    EXPECT_EQ(window().shownJob()->id, last);
    // Nothing after the last click is of another job.
    EXPECT_TRUE(propertiesText().startsWith(QStringLiteral("Job ID: %1\n").arg(last)));
    EXPECT_TRUE(stdoutText().contains(QStringLiteral("Job Instance: %1.0").arg(last)));
    for (const QString& line : historyText().split('\n')) {
        EXPECT_TRUE(line.contains(QStringLiteral("]  %1").arg(last))) << line.toStdString();
    }
    // A job of the held half reached the panes only while it was the last
    // one clicked: the held farm may still turn a connection away at once,
    // and the job clicked then is shown from the record it has. Its answer
    // never comes after a later click.
    for (const auto& [job, whileClicked] : deliveredWhile) {
        for (size_t i = 5; i < 9; ++i) {
            if (job == ran(i)) {
                EXPECT_EQ(whileClicked, job) << delivered.join(" | ").toStdString();
            }
        }
    }
    EXPECT_TRUE(delivered.contains(QStringLiteral("props %1").arg(last)))
        << delivered.join(" | ").toStdString();
    EXPECT_TRUE(delivered.contains(QStringLiteral("hist %1").arg(last)))
        << delivered.join(" | ").toStdString();
    EXPECT_TRUE(delivered.contains(QStringLiteral("log %1").arg(last)))
        << delivered.join(" | ").toStdString();
}

TEST_F(SelectionPanesTest, ListenersAreToldAfterTheJobIsReadAgainAndCurrent) {
    const int id = ran(6);
    ASSERT_GT(id, 0);
    // A record as a list holds it: without its frames and instances.
    auto job = farmJob(id);
    ASSERT_FALSE(job->agenda.isEmpty());
    job->agenda.clear();
    job->subJobs.clear();
    int told = 0;
    bool refreshed = false;
    bool current = false;
    bool shown = false;
    QObject::connect(&window(), &ui::VornUIMainWindow::jobSelectionChanged, &window(),
                     [&](std::shared_ptr<type::VornJob> announced) {
                         ++told;
                         refreshed = announced == job && !announced->agenda.isEmpty() &&
                                     !announced->subJobs.isEmpty();
                         current = window().context()->currentJob() == job;
                         shown = window().shownJob() == job;
                     });
    window().jobSelected(job);
    EXPECT_EQ(told, 0);  // not before the job is read again
    ASSERT_TRUE(vntest::spinUntil([&] { return told > 0; }, 15000));
    vntest::spinFor(50);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(refreshed);
    EXPECT_TRUE(current);
    EXPECT_TRUE(shown);
}

TEST_F(SelectionPanesTest, TheReReadAsksForTheWholeRecordAndPropertiesShowTheRange) {
    const int id = ran(3);
    ASSERT_GT(id, 0);
    {
        std::lock_guard<std::mutex> lock(oneJobQueries().mutex);
        oneJobQueries().fields.clear();
    }
    // The list's own row of the job, as a user selects it.
    auto* jobs = window().mainJobDock();
    ASSERT_TRUE(vntest::spinUntil([&] { return jobs->items().size() >= 12; }, 15000));
    std::shared_ptr<type::VornItem> row;
    for (const auto& item : jobs->items()) {
        auto job = std::dynamic_pointer_cast<type::VornJob>(item->element());
        if (job && job->id == id) {
            row = item;
        }
    }
    ASSERT_TRUE(row);
    sim().handle(kJobInfoTag, recordingJobInfo, FarmSimPeer::kSupervisor);
    jobs->setSelection({row});
    ASSERT_TRUE(waitForJob(id)) << panes();
    sim().handle(kJobInfoTag, nullptr, FarmSimPeer::kSupervisor);

    // The job's record as the farm keeps it, field by field, and its range.
    const QStringList whole{
        "id",           "pid",          "pgrp",         "cluster",      "priority",
        "status",       "username",     "name",         "label",        "flags",
        "cpus",         "max_cpus",     "todo",         "restrictions", "requirements",
        "reservations", "hosts",        "omithosts",    "groups",       "omitgroups",
        "env",          "prototype",    "path",         "reason",       "cpustally",
        "todotally",    "lastupdate",   "timesubmit",   "timestart",    "timecomplete",
        "eta",          "prod_show",    "prod_shot",    "prod_seq",     "prod_client",
        "prod_dept",    "prod_custom1", "prod_custom2", "prod_custom3", "prod_custom4",
        "prod_custom5", "dependency",   "work",         "subjobs",      "callbacks",
        "data",         "range"};
    std::vector<QStringList> asked;
    {
        std::lock_guard<std::mutex> lock(oneJobQueries().mutex);
        asked = oneJobQueries().fields;
    }
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), whole);

    const QString range = farmJob(id)->range;
    ASSERT_FALSE(range.isEmpty());
    EXPECT_TRUE(propertiesText().split('\n').contains("Range: " + range))
        << propertiesText().toStdString();
}

TEST_F(SelectionPanesTest, SameJobTwiceWithinFiveSecondsAsksTheFarmOnce) {
    const int id = ran(4);
    ASSERT_GT(id, 0);
    dock("jobInternalsDock")->hide();
    auto job = farmJob(id);
    // The lists' own first loads are done.
    ASSERT_TRUE(
        vntest::spinUntil([&] { return window().mainJobDock()->items().size() >= 12; }, 15000));
    vntest::spinFor(100);
    const int before = sim().served(kJobInfoTag);
    window().jobSelected(job);
    ASSERT_TRUE(waitForJob(id)) << panes();
    // The job's re-read, and the Job Details' own read of the whole record.
    ASSERT_TRUE(vntest::spinUntil([&] { return detailsOf(id); }));
    const int once = sim().served(kJobInfoTag);
    EXPECT_EQ(once, before + 2);
    window().jobSelected(job);
    ASSERT_TRUE(vntest::spinUntil([&] { return settled() && detailsOf(id); }));
    vntest::spinFor(100);
    // The re-read came from the cache: only the details asked again.
    EXPECT_EQ(sim().served(kJobInfoTag), once + 1);
    // Double click re-reads the job shown (from the cache within 5 s).
    window().jobDoubleClicked();
    vntest::spinFor(100);
    EXPECT_EQ(window().shownJob()->id, id);
}

// A double click is two clicks: the first chooses the row, the second comes
// while that job is still being read.
TEST_F(SelectionPanesTest, ADoubleClickOnAJobBeingReadKeepsThatJob) {
    const int before = ran(0);
    const int chosen = ran(1);
    ASSERT_GT(chosen, 0);
    window().jobSelected(farmJob(before));
    ASSERT_TRUE(waitForJob(before)) << panes();
    {
        // The farm answers late.
        auto lock = sim().lock();
        window().jobSelected(farmJob(chosen));
        QCoreApplication::processEvents();
        window().jobDoubleClicked();
        QCoreApplication::processEvents();
        QThread::msleep(100);
    }
    ASSERT_TRUE(waitForJob(chosen)) << panes();
    vntest::spinFor(300);
    EXPECT_EQ(window().shownJob()->id, chosen);
    EXPECT_TRUE(propertiesText().startsWith(QStringLiteral("Job ID: %1\n").arg(chosen))) << panes();
}

TEST_F(SelectionPanesTest, RefreshFollowsTheLogOriginAndBookmarkExpressionsIgnoreCase) {
    const int id = ran(5);
    ASSERT_GT(id, 0);
    // Before any log was shown a refresh does nothing.
    const int before = sim().served(kStdoutTag);
    window().refreshStdout();
    window().refreshStderr();
    vntest::spinFor(50);
    EXPECT_EQ(sim().served(kStdoutTag), before);

    window().jobSelected(farmJob(id));
    ASSERT_TRUE(waitForJob(id)) << panes();
    // A frame's slice, then its refresh, stay that frame's.
    const model::JobHistory history = window().jobHistoryCopy();
    QString workName;
    for (const QString& name : history.workNames()) {
        if (history.workRanOnInstanceHistory(name).last() == 0) {
            workName = name;
            break;
        }
    }
    ASSERT_FALSE(workName.isEmpty());
    auto frame = std::make_shared<model::FrameItem>(QList<QVariant>{workName}, workName, QString(),
                                                    id, nullptr);
    window().updateStdoutText(window().shownJob(), frame);
    const QString start = QStringLiteral("got work: %1:%2 - running").arg(id).arg(workName);
    ASSERT_TRUE(vntest::spinUntil(
        [&] {
            return stdoutText().contains(start) && !stdoutText().contains("Job Instance:") &&
                   settled();
        },
        15000))
        << panes();
    window().refreshStdout();
    vntest::spinFor(100);
    ASSERT_TRUE(vntest::spinUntil([&] { return settled(); }));
    EXPECT_TRUE(stdoutText().contains(start));
    // A frame no history names: a pane that says it has no log.
    auto unknown =
        std::make_shared<model::FrameItem>(QList<QVariant>{"999"}, "999", QString(), id, nullptr);
    window().updateStdoutText(window().shownJob(), unknown);
    ASSERT_TRUE(vntest::spinUntil([&] {
        return stdoutText().trimmed() == QStringLiteral("1:  [no log yet]") && settled();
    })) << stdoutText().left(300).toStdString();

    // Bookmarks: case-insensitive; the ignore list wins.
    stdoutPane()->setText(
        {"a line with an error", "SUMMARY of ERRORS: none", "all fine", "Warning: hot"});
    ASSERT_TRUE(vntest::spinUntil([&] {
        return stdoutPane()->bookmarks().size() == 2 && !stdoutPane()->busy();
    })) << stdoutPane()->bookmarks().size();
    EXPECT_EQ(stdoutPane()->bookmarks()[0].lineIndex, 0);
    EXPECT_EQ(stdoutPane()->bookmarks()[1].matchedPattern, "Warning");
}

TEST_F(SelectionPanesTest, WorkerSelectionFillsHostPropertiesOnlyWhileTheirDockIsShown) {
    auto* workers = window().mainWorkerDock();
    ASSERT_TRUE(vntest::spinUntil([&] { return !workers->items().isEmpty(); }, 15000));
    // The first worker by name (the list's rows come in no order).
    std::shared_ptr<type::VornWorker> worker;
    for (const auto& item : workers->items()) {
        auto candidate = std::dynamic_pointer_cast<type::VornWorker>(item->element());
        if (candidate && (!worker || candidate->name < worker->name)) {
            worker = candidate;
        }
    }
    ASSERT_TRUE(worker);
    int announced = 0;
    QObject::connect(&window(), &ui::VornUIMainWindow::workerSelectionChanged, &window(),
                     [&] { ++announced; });
    dock("hostPropertiesDock")->hide();
    window().workerSelected(worker);
    ASSERT_TRUE(vntest::spinUntil([&] { return announced == 1; }));
    EXPECT_TRUE(window().hostPropertiesSections().isEmpty());
    // Empty until a worker is chosen, and saying why.
    QLabel* note = window().form()->hostPanesNote;
    EXPECT_EQ(note->text(),
              QStringLiteral("No worker chosen: choose one in a worker list to see it here"));
    EXPECT_FALSE(note->isHidden());
    // Shown, they show the worker chosen while they were hidden (they said
    // "No worker chosen" of it).
    dock("hostPropertiesDock")->show();
    ASSERT_TRUE(vntest::spinUntil([&] { return window().hostPropertiesSections().size() == 3; }));
    EXPECT_FALSE(note->isVisible());
    vntest::spinFor(20);
    window().workerSelected(worker);
    ASSERT_TRUE(vntest::spinUntil([&] { return announced == 2; }));
    ASSERT_EQ(window().hostPropertiesSections().size(), 3);
    const QStringList rows = tableRows(window().form()->hostPropertiesWidget);
    EXPECT_EQ(rows.value(0), "Details=");
    EXPECT_EQ(rows.value(1), "Name=" + worker->name);
    EXPECT_TRUE(rows.contains("Host Properties=")) << rows.join(", ").toStdString();
    EXPECT_TRUE(rows.contains("Job Types=")) << rows.join(", ").toStdString();
    // The farm's record of the worker carries its last update; a contact
    // time it does not carry is not filled with another time.
    const auto updated = std::find_if(rows.cbegin(), rows.cend(), [](const QString& r) {
        return r.startsWith(QLatin1String("Last Updated="));
    });
    ASSERT_NE(updated, rows.cend());
    EXPECT_GT(updated->size(), int(strlen("Last Updated=")) + 10) << updated->toStdString();
    EXPECT_TRUE(rows.contains("Last Contact=")) << rows.join(", ").toStdString();
}

}  // namespace

namespace {

TEST_F(SelectionPanesTest, AutomaticRefreshAndFontSizeReachTheLogPanes) {
    auto refresh = config::ConfigManager::config(config::constants::configVornAutoRefreshLogs);
    auto interval =
        config::ConfigManager::config(config::constants::configVornAutoRefreshLogInterval);
    interval->setValue(0.5);
    refresh->setValue(true);
    refresh->endConfiguration();
    EXPECT_EQ(
        process::BackgroundProcessManager::me()->interval(
            config::constants::configVornArea, config::constants::configVornAutoRefreshLogs.key),
        30000);

    auto size = config::ConfigManager::config(config::constants::configUIFontSize);
    const int points = QApplication::font().pointSize() + 3;
    size->initDisplay();
    size->setValue(points);
    size->endConfiguration();
    EXPECT_EQ(stdoutPane()->textView()->font().pointSize(), points);
    EXPECT_EQ(stderrPane()->textView()->font().pointSize(), points);
    EXPECT_EQ(config::InternalConfigManager::fixedFont().pointSize(), points);
}

}  // namespace

namespace {

// Whether the pane's text is drawn in a fixed-width font (as it is drawn,
// not only as asked for), with the family for failure messages.
std::pair<bool, std::string> fixedWidth(QWidget* pane) {
    const QFontInfo drawn(pane->font());
    const QFontMetrics metrics(pane->font());
    const bool fixed = drawn.fixedPitch() && metrics.horizontalAdvance(QStringLiteral("iiii")) ==
                                                 metrics.horizontalAdvance(QStringLiteral("MMMM"));
    return {fixed,
            (pane->font().family() + QStringLiteral(" drawn as ") + drawn.family()).toStdString()};
}

TEST_F(SelectionPanesTest, JobPropertiesStayFixedWidthAfterAFontChange) {
    const int id = ran(1);
    ASSERT_GT(id, 0);
    window().jobSelected(farmJob(id));
    ASSERT_TRUE(waitForJob(id)) << panes();
    QPlainTextEdit* pane = window().form()->jobPropertiesText;
    EXPECT_TRUE(fixedWidth(pane).first) << fixedWidth(pane).second;

    auto size = config::ConfigManager::config(config::constants::configUIFontSize);
    const int points = QApplication::font().pointSize() + 2;
    size->initDisplay();
    size->setValue(points);
    size->endConfiguration();
    // The shown job is read again after the change; its text keeps the
    // fixed-width font, at the new size.
    ASSERT_TRUE(vntest::spinUntil([&] { return pane->font().pointSize() == points; }, 10000))
        << pane->font().pointSize();
    vntest::spinFor(1500);
    EXPECT_TRUE(fixedWidth(pane).first) << fixedWidth(pane).second;
    EXPECT_EQ(pane->font().pointSize(), points);
    EXPECT_TRUE(fixedWidth(stdoutPane()->textView()).first)
        << fixedWidth(stdoutPane()->textView()).second;

    // And so does the next job chosen.
    const int next = ran(2);
    ASSERT_GT(next, 0);
    window().jobSelected(farmJob(next));
    ASSERT_TRUE(waitForJob(next)) << panes();
    EXPECT_TRUE(fixedWidth(pane).first) << fixedWidth(pane).second;
    const QString shots = vntest::screenshotFolder();
    QDir().mkpath(shots);
    EXPECT_TRUE(dock("jobPropertiesDock")
                    ->grab()
                    .save(shots + QStringLiteral("/job-properties-after-font-change.png")));
}

TEST_F(SelectionPanesTest, InstanceHistoryShowsThatInstancesLinesOfTheJobShown) {
    const int id = ran(6);
    ASSERT_GT(id, 0);
    window().jobSelected(farmJob(id));
    ASSERT_TRUE(waitForJob(id)) << panes();
    auto instance = [&](int job, int sub) {
        return std::make_shared<model::InstanceItem>(QList<QVariant>{job, sub}, job, nullptr);
    };
    window().fillInstanceHistory(instance(id, 0));
    const QStringList lines = historyText().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        EXPECT_TRUE(line.contains(QStringLiteral("]  %1.0 - ").arg(id))) << line.toStdString();
    }
    // An instance without entries: the user is told, in a box over the pane
    // on screen and in the pane itself.
    const QString missing = QStringLiteral(
        "Vorn could not find the appropriate log on the server, please notify your systems "
        "administrator.");
    vntest::ModalAnswers answers;
    auto* tabs = window().form()->jobInternalsTabWidget;
    tabs->setCurrentWidget(window().form()->jobHistory);
    window().fillInstanceHistory(instance(id, 7));
    EXPECT_EQ(answers.seen(), QStringList{"Could not find log on server|" + missing});
    EXPECT_EQ(historyText(), missing);
    // While the history tab is hidden (a reset re-selects instances) no box
    // comes; the pane says it when it is shown.
    tabs->setCurrentWidget(window().form()->jobPackage);
    window().fillInstanceHistory(instance(id, 8));
    EXPECT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(historyText(), missing);
    tabs->setCurrentWidget(window().form()->jobHistory);
    window().fillInstanceHistory(instance(id, 0));
    // An instance of another job than the history's: nothing of this one.
    window().fillInstanceHistory(instance(id + 1, 0));
    EXPECT_TRUE(historyText().isEmpty());
    EXPECT_EQ(answers.seen().size(), 1);
    window().fillInstanceHistory(nullptr);
    EXPECT_TRUE(historyText().isEmpty());
}

}  // namespace

namespace {

TEST_F(SelectionPanesTest, OneLogCacheEntryPerJobAndTypeAndAFailedHistoryKeepsThePane) {
    const int id = ran(7);
    ASSERT_GT(id, 0);
    window().jobSelected(farmJob(id));
    ASSERT_TRUE(waitForJob(id)) << panes();
    const QString category = cache::pack::LogCacheable::logCacheName();
    const QString out = QStringLiteral("%1-stdout").arg(id);
    const QString err = QStringLiteral("%1-stderr").arg(id);
    ASSERT_TRUE(cache::CacheManager::contains(category, out));
    ASSERT_TRUE(vntest::spinUntil([&] { return cache::CacheManager::contains(category, err); }));
    const auto first = cache::CacheManager::cache(category, err);
    window().refreshStderr();
    window().refreshStderr();
    vntest::spinFor(200);
    EXPECT_EQ(cache::CacheManager::cache(category, err), first);  // the one stderr entry
    EXPECT_NE(cache::CacheManager::cache(category, out), first);

    // The farm gone: the history request fails, the pane keeps its text.
    const QString before = historyText();
    ASSERT_FALSE(before.isEmpty());
    farmGone();
    window().fillJobHistory(id);
    vntest::spinFor(300);
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return QThreadPool::globalInstance()->activeThreadCount() <= 2; }, 10000));
    vntest::spinFor(100);
    EXPECT_EQ(historyText(), before);
}

}  // namespace

namespace {

TEST_F(SelectionPanesTest, AFrameChosenWhileItsLogPaneIsHiddenIsShownWhenThePaneIs) {
    const int id = ran(8);
    ASSERT_GT(id, 0);
    window().jobSelected(farmJob(id));
    ASSERT_TRUE(waitForJob(id)) << panes();
    const model::JobHistory history = window().jobHistoryCopy();
    QString workName;
    for (const QString& name : history.workNames()) {
        if (history.workRanOnInstanceHistory(name).last() >= 0) {
            workName = name;
            break;
        }
    }
    ASSERT_FALSE(workName.isEmpty());
    dock("stdoutDock")->hide();
    vntest::spinFor(20);
    const int before = sim().served(kStdoutTag);
    auto frame = std::make_shared<model::FrameItem>(QList<QVariant>{workName}, workName, QString(),
                                                    id, nullptr);
    window().updateStdoutText(window().shownJob(), frame);
    window().refreshStdout();  // a refresh of a hidden pane waits too
    vntest::spinFor(200);
    EXPECT_EQ(sim().served(kStdoutTag), before);
    EXPECT_TRUE(stdoutText().contains("Job Instance:"));  // still the job's log
    dock("stdoutDock")->show();
    const QString start = QStringLiteral("got work: %1:%2 - running").arg(id).arg(workName);
    ASSERT_TRUE(vntest::spinUntil(
        [&] {
            return stdoutText().contains(start) && !stdoutText().contains("Job Instance:") &&
                   settled();
        },
        15000))
        << panes();
    // Shown once: hiding and showing again asks for nothing more.
    const int shown = sim().served(kStdoutTag);
    dock("stdoutDock")->hide();
    vntest::spinFor(20);
    dock("stdoutDock")->show();
    vntest::spinFor(200);
    EXPECT_EQ(sim().served(kStdoutTag), shown);
}

}  // namespace

namespace {

TEST_F(SelectionPanesTest, SeveralSelectedJobsShowOneWhileScriptsSeeAll) {
    // A double click before any job was shown does nothing.
    window().jobDoubleClicked();
    vntest::spinFor(50);
    EXPECT_EQ(window().shownJob(), nullptr);

    auto* jobs = window().mainJobDock();
    ASSERT_TRUE(vntest::spinUntil([&] { return jobs->items().size() >= 12; }, 15000));
    QVector<std::shared_ptr<type::VornItem>> rows;
    for (const auto& item : jobs->items()) {
        auto job = std::dynamic_pointer_cast<type::VornJob>(item->element());
        if (job && (job->id == ran(0) || job->id == ran(1))) {
            rows << item;
        }
    }
    ASSERT_EQ(rows.size(), 2);
    jobs->setSelection(rows);
    ASSERT_EQ(jobs->selectedItems().size(), 2);
    // The dock hands over its current row (the first of the selection):
    // that one job fills the panes, not the row selected after it.
    const int shown = std::dynamic_pointer_cast<type::VornJob>(rows.first()->element())->id;
    ASSERT_TRUE(waitForJob(shown)) << panes();
    EXPECT_EQ(window().shownJob()->id, shown);
    EXPECT_EQ(window().selectedJobIds().size(), 2);
}

}  // namespace
