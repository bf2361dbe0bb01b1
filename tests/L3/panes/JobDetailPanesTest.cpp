// The selected job's detail panes (Job Properties, Job Package, Job Details,
// Job Callbacks) against the simulated farm: on widgets of their own over a
// context of their own, and in the main window (offscreen) when a job is
// selected. Job Details are read through the farm's Python module.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "BuildPaths.h"
#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "RecordGate.h"
#include "WindowTestSupport.h"
#include "context/FarmContext.h"
#include "farm/CachedFarmQueries.h"
#include "farm/FarmRecordConversion.h"
#include "farm/JobColumns.h"
#include "farm/ListRows.h"
#include "farmsim/FarmSimRegistry.h"
#include "ui/PlainText.h"
#include "ui/SelectedJobFollower.h"
#include "ui/panes/JobDetailPanes.h"
#include "ui/util/JobPanes.h"
#include "ui/widget/panels/PropertiesWidget.h"
#include "ui/widget/viewers/FixedWidthText.h"
#include "util/DisplayText.h"

namespace {

using vntest::spinFor;
using vntest::spinUntil;

using panetest::gatedJobInfo;
using panetest::kJobInfoTag;
using panetest::recordGate;

QStringList tableRows(ui::widget::PropertiesWidget* table) {
    QStringList rows;
    QTableWidget* t = table->table();
    for (int r = 0; r < t->rowCount(); ++r) {
        const QTableWidgetItem* key = t->item(r, 0);
        const QTableWidgetItem* value = t->item(r, 1);
        if (key != nullptr || value != nullptr) {
            rows << (key ? key->text() : QString()) + QLatin1Char('=') +
                        (value ? value->text() : QString());
        }
    }
    return rows;
}

// The supervisor refuses a job's full record (counted with the gate's).
void refusedJobInfo(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    {
        std::lock_guard<std::mutex> lock(recordGate().mutex);
        ++recordGate().arrived;
    }
    sim.errorReply(reply, "the farm is being serviced");
}

QStringList sectionRows(const QList<ui::widget::PropertySection>& sections) {
    QStringList rows;
    for (const auto& section : sections) {
        for (const auto& p : section.properties) {
            rows << p.name + QLatin1Char('=') + p.value;
        }
    }
    return rows;
}

class JobDetailPanesTest : public WindowFarmTest {
protected:
    void configure(FarmSimOptions& o) override {
        o.state.jobs = 8;
        o.state.instances = 2;
        o.state.workItems = 4;
        o.state.workSeconds = 60;
    }

    void SetUp() override {
        WindowFarmTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ::util::resetQueryCachesForTesting();
        {
            auto lock = sim().lock();
            for (int i = 0; i < 4; ++i) {
                sim().tick(20);
            }
            for (int id = 1000; id < 1008; ++id) {
                if (sim().state().findJob(id) != nullptr) {
                    ids_.push_back(id);
                }
            }
        }
        ASSERT_GE(ids_.size(), 3u);
        connectPythonModule();
    }

    void TearDown() override {
        releaseJobRecords();
        panes_.reset();
        for (QWidget* w :
             std::initializer_list<QWidget*>{properties_, package_, details_, callbacks_}) {
            delete w;
        }
        WindowFarmTest::TearDown();
    }

    // The farm's Python module in the interpreter, pointed at the farm.
    void connectPythonModule() {
        PythonQtObjectPtr main = ::util::getMainVornPythonContext();
        main.addVariable("_vn_dir", vntest::qBuiltPath(VN_PYTHON_DIR));
        main.addVariable("_vn_conf", QString::fromStdString(confPath()));
        main.evalScript(
            "import sys\nif _vn_dir not in sys.path: sys.path.insert(0, _vn_dir)\nimport vn\n"
            "vn.setconfig(_vn_conf)\nvn.setsupervisor('127.0.0.1')\nvn.settimeout(2000)\n");
    }

    // Panes on widgets of their own, over the context.
    ui::panes::JobDetailPanes& panes() {
        if (!panes_) {
            properties_ = new QPlainTextEdit;
            package_ = new ui::widget::PropertiesWidget;
            details_ = new ui::widget::PropertiesWidget;
            callbacks_ = new ui::widget::FixedWidthText;
            panes_ = std::make_unique<ui::panes::JobDetailPanes>(
                &context_,
                ui::panes::JobDetailPanes::Widgets{properties_, package_, details_, callbacks_});
        }
        return *panes_;
    }

    // From now on the farm's answers to full job records wait for
    // releaseJobRecords().
    void holdJobRecords() {
        {
            std::lock_guard<std::mutex> lock(recordGate().mutex);
            recordGate().held = true;
        }
        if (!gateInstalled_) {
            {
                std::lock_guard<std::mutex> lock(recordGate().mutex);
                recordGate().arrived = 0;
            }
            sim().handle(kJobInfoTag, gatedJobInfo, FarmSimPeer::kSupervisor);
            gateInstalled_ = true;
        }
    }
    void releaseJobRecords() {
        std::lock_guard<std::mutex> lock(recordGate().mutex);
        recordGate().held = false;
        recordGate().changed.notify_all();
    }
    int heldRequests() {
        std::lock_guard<std::mutex> lock(recordGate().mutex);
        return recordGate().arrived;
    }
    static QStringList rows(ui::widget::PropertiesWidget* table) { return tableRows(table); }

    std::shared_ptr<type::VornJob> farmJob(int id) {
        auto lock = sim().lock();
        return ::util::vornJobFromVnJob(sim().state().findJob(id));
    }
    QString label(int id) {
        auto lock = sim().lock();
        return QString::fromUtf8(sim().state().findJob(id)->label().value());
    }
    bool detailsOf(ui::widget::PropertiesWidget* table, int id) {
        const QString l = label(id);
        return !l.isEmpty() && tableRows(table).contains(QStringLiteral("label=") + l);
    }
    // The job as a list holds it: its own fields, no work items or instances.
    std::shared_ptr<type::VornJob> listRecord(int id) {
        auto job = farmJob(id);
        job->agenda.clear();
        job->subJobs.clear();
        return job;
    }
    QString propertiesText() const { return properties_->toPlainText(); }
    static QString propertiesHead(int id) { return QStringLiteral("Job ID: %1\n").arg(id); }

    std::vector<int> ids_;
    bool gateInstalled_ = false;
    context::FarmContext context_;
    std::unique_ptr<ui::panes::JobDetailPanes> panes_;
    QPlainTextEdit* properties_ = nullptr;
    ui::widget::PropertiesWidget* package_ = nullptr;
    ui::widget::PropertiesWidget* details_ = nullptr;
    ui::widget::FixedWidthText* callbacks_ = nullptr;
};

TEST_F(JobDetailPanesTest, AJobFillsEveryPaneAndANullJobEmptiesThem) {
    const int id = ids_[0];
    auto job = farmJob(id);
    ASSERT_FALSE(job->callbacks.isEmpty());
    panes().show(job);
    // Package and Callbacks at once, from the record.
    EXPECT_EQ(sectionRows(panes().packageSections()),
              sectionRows(ui::util::jobPackageSections(*job)));
    EXPECT_EQ(tableRows(package_), sectionRows(panes().packageSections()));
    EXPECT_FALSE(tableRows(package_).isEmpty());
    QString callbacks;
    ui::util::prettyPrintCallbacks(job->callbacks, callbacks);
    EXPECT_EQ(callbacks_->textView()->toPlainText(), callbacks);
    // Properties and Details when their answers are in.
    ASSERT_TRUE(spinUntil([&] { return propertiesText().startsWith(propertiesHead(id)); }, 15000))
        << propertiesText().left(80).toStdString();
    ASSERT_TRUE(spinUntil([&] { return detailsOf(details_, id); }, 15000))
        << tableRows(details_).join(", ").toStdString();
    EXPECT_EQ(tableRows(details_), sectionRows(panes().detailsSections()));
    EXPECT_EQ(properties_->font().family(), config::InternalConfigManager::fixedFont().family());

    panes().show(nullptr);
    EXPECT_TRUE(propertiesText().isEmpty());
    EXPECT_TRUE(callbacks_->textView()->toPlainText().isEmpty());
    EXPECT_TRUE(panes().packageSections().isEmpty());
    EXPECT_TRUE(panes().detailsSections().isEmpty());
    EXPECT_TRUE(tableRows(package_).isEmpty());
    EXPECT_TRUE(tableRows(details_).isEmpty());
}

TEST_F(JobDetailPanesTest, ANewJobEmptiesDetailsAtOnceAndALateAnswerOfTheOneBeforeNeverShows) {
    const int first = ids_[0];
    const int second = ids_[1];
    const QString firstLabel = label(first);
    const QString secondLabel = label(second);
    ASSERT_NE(firstLabel, secondLabel);
    auto firstJob = farmJob(first);
    auto secondJob = farmJob(second);
    panes().show(secondJob);
    ASSERT_TRUE(spinUntil([&] { return rows(details_).contains("label=" + secondLabel); }, 15000));

    // Every value the table is ever given, as it is given.
    QStringList seen;
    QObject::connect(details_->table()->model(), &QAbstractItemModel::dataChanged, details_,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         for (int r = from.row(); r <= to.row(); ++r) {
                             seen << details_->table()->model()->index(r, 1).data().toString();
                         }
                     });
    // The farm holds each record it is asked for until the gate opens: the
    // first job's script waits for its answer on the details thread, the
    // second job's behind it.
    holdJobRecords();
    panes().show(firstJob);
    ASSERT_TRUE(spinUntil([&] { return heldRequests() == 1; }, 15000));
    EXPECT_TRUE(panes().detailsSections().isEmpty());
    EXPECT_TRUE(rows(details_).isEmpty());
    panes().show(secondJob);
    EXPECT_TRUE(panes().detailsSections().isEmpty());
    EXPECT_TRUE(rows(details_).isEmpty());
    releaseJobRecords();
    ASSERT_TRUE(spinUntil([&] { return rows(details_).contains("label=" + secondLabel); }, 15000))
        << rows(details_).join(", ").toStdString();
    // Both scripts asked the farm; only the newest answer reached the table.
    EXPECT_EQ(heldRequests(), 2);
    EXPECT_FALSE(seen.contains(firstLabel)) << seen.join(", ").toStdString();
    EXPECT_TRUE(seen.contains(secondLabel)) << seen.join(", ").toStdString();

    // Emptied while an answer is on its way: the answer is dropped. The
    // next job's answer comes after it (one details thread).
    holdJobRecords();
    panes().show(firstJob);
    ASSERT_TRUE(spinUntil([&] { return heldRequests() == 3; }, 15000));
    panes().clearDetails();
    EXPECT_TRUE(rows(details_).isEmpty());
    releaseJobRecords();
    panes().show(secondJob);
    ASSERT_TRUE(spinUntil([&] { return rows(details_).contains("label=" + secondLabel); }, 15000));
    EXPECT_EQ(heldRequests(), 4);
    EXPECT_FALSE(seen.contains(firstLabel)) << seen.join(", ").toStdString();
}

TEST_F(JobDetailPanesTest, AFollowedJobsNewerRecordRefillsPropertiesPackageAndCallbacksAtOnce) {
    const int id = ids_[2];
    auto job = farmJob(id);
    context_.setCurrentJob(job);
    panes().show(job);
    ASSERT_TRUE(spinUntil(
        [&] { return propertiesText().startsWith(propertiesHead(id)) && detailsOf(details_, id); },
        15000));
    const QStringList details = tableRows(details_);
    const int asked = sim().served(kJobInfoTag);

    // A newer record: another status, a package entry and a callback less.
    auto newer = std::make_shared<type::VornJob>(*job);
    newer->status = QStringLiteral("Suspended");
    ASSERT_FALSE(newer->callbacks.isEmpty());
    newer->callbacks.removeLast();
    ASSERT_NE(job->status, newer->status);
    QSignalSpy built(&panes(), &ui::panes::JobDetailPanes::propertiesTextBuilt);
    QString shownWhenBuilt;
    QObject::connect(&panes(), &ui::panes::JobDetailPanes::propertiesTextBuilt, &panes(),
                     [&] { shownWhenBuilt = propertiesText(); });
    panes().follow(newer);
    // The context's choice is the newer record, before any pane shows it.
    EXPECT_EQ(context_.currentJob(), newer);
    QString callbacks;
    ui::util::prettyPrintCallbacks(newer->callbacks, callbacks);
    EXPECT_EQ(callbacks_->textView()->toPlainText(), callbacks);
    EXPECT_EQ(sectionRows(panes().packageSections()),
              sectionRows(ui::util::jobPackageSections(*newer)));
    ASSERT_TRUE(spinUntil(
        [&] {
            return propertiesText().split('\n').value(1) == QStringLiteral("Status: Suspended");
        },
        15000))
        << propertiesText().left(80).toStdString();
    ASSERT_EQ(built.size(), 1);
    EXPECT_TRUE(built.first().first().toString().startsWith(propertiesHead(id)));
    // Its listeners hear the text before the pane shows it.
    EXPECT_TRUE(shownWhenBuilt.contains(QStringLiteral("Status: ") + job->status))
        << shownWhenBuilt.left(80).toStdString();
    // Job Details were asked for a moment ago: not again yet, and they keep
    // what they showed.
    spinFor(50);
    EXPECT_EQ(sim().served(kJobInfoTag), asked);
    EXPECT_EQ(tableRows(details_), details);

    // A context that chose another job keeps its choice.
    auto other = farmJob(ids_[0]);
    context_.setCurrentJob(other);
    panes().follow(std::make_shared<type::VornJob>(*newer));
    EXPECT_EQ(context_.currentJob(), other);
}

TEST_F(JobDetailPanesTest,
       NewerRecordsAskForJobDetailsAgainOneAtATimeAndNoMoreOftenThanTheInterval) {
    constexpr int interval = 300;
    const int id = ids_[0];
    auto job = farmJob(id);
    context_.setCurrentJob(job);
    panes().setDetailsFollowInterval(interval);
    panes().show(job);
    ASSERT_TRUE(spinUntil([&] { return detailsOf(details_, id); }, 15000));
    const QStringList before = tableRows(details_);
    {
        auto lock = sim().lock();
        sim().state().findJob(id)->label(VnString("relabelled"));
    }
    auto newer = [&] { return std::make_shared<type::VornJob>(*job); };

    // The farm holds its answer: records that come meanwhile wait for it.
    holdJobRecords();
    panes().follow(newer());
    ASSERT_TRUE(spinUntil([&] { return heldRequests() == 1; }, 15000));
    for (int i = 0; i < 10; ++i) {
        panes().follow(newer());
        spinFor(interval / 5);
    }
    EXPECT_EQ(heldRequests(), 1);
    // The table keeps what it showed while the farm is asked.
    EXPECT_EQ(tableRows(details_), before);
    releaseJobRecords();
    ASSERT_TRUE(spinUntil([&] { return tableRows(details_).contains("label=relabelled"); }, 15000))
        << tableRows(details_).join(", ").toStdString();
    // The ten records made one more ask after the held one, and no more.
    ASSERT_TRUE(spinUntil([&] { return heldRequests() == 2; }, 15000));
    spinFor(3 * interval);
    EXPECT_EQ(heldRequests(), 2);

    // A record every 20 ms for six intervals: at most one ask an interval.
    const int asked = heldRequests();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 6 * interval) {
        panes().follow(newer());
        spinFor(20);
    }
    const int asks = heldRequests() - asked;
    EXPECT_GE(asks, 2);
    EXPECT_LE(asks, 7);

    // A farm that refuses leaves the details shown.
    const QStringList shown = tableRows(details_);
    ASSERT_TRUE(shown.contains("label=relabelled"));
    sim().handle(kJobInfoTag, refusedJobInfo, FarmSimPeer::kSupervisor);
    ASSERT_TRUE(spinUntil([&] { return !panes().detailsAsking(); }, 15000));
    const int refusedBefore = heldRequests();
    spinFor(interval);
    panes().follow(newer());
    ASSERT_TRUE(spinUntil(
        [&] { return heldRequests() > refusedBefore && !panes().detailsAsking(); }, 15000));
    EXPECT_EQ(tableRows(details_), shown);
}

TEST_F(JobDetailPanesTest,
       TheWindowsSelectionEmptiesDetailsAtOnceAndFillsThePanesBeforeTheJobIsCurrent) {
    auto& w = window();
    w.init();
    w.resize(1200, 800);
    w.show();
    ASSERT_NE(w.jobDetailPanes(), nullptr);
    const int first = ids_[0];
    const int second = ids_[1];
    w.jobSelected(farmJob(first));
    ASSERT_TRUE(
        spinUntil([&] { return detailsOf(w.form()->jobInternalDetailsText, first); }, 15000));

    // What the panes held when the job became current, and the order of the
    // text, the choice and the announcement.
    QStringList order;
    QStringList packageWhenCurrent;
    bool detailsEmptyWhenCurrent = false;
    QObject::connect(&w, &ui::VornUIMainWindow::vnjobsFinished, &w, [&](const QString& text) {
        order << QStringLiteral("text ") + text.section('\n', 0, 0);
    });
    QObject::connect(w.context(), &context::FarmContext::currentJobChanged, &w,
                     [&](std::shared_ptr<type::VornJob> job) {
                         order << QStringLiteral("current %1").arg(job->id);
                         packageWhenCurrent = sectionRows(w.jobPackageSections());
                         detailsEmptyWhenCurrent =
                             w.jobDetailsSections().isEmpty() &&
                             tableRows(w.form()->jobInternalDetailsText).isEmpty();
                     });
    QObject::connect(&w, &ui::VornUIMainWindow::jobSelectionChanged, &w,
                     [&](std::shared_ptr<type::VornJob> job) {
                         order << QStringLiteral("announced %1").arg(job->id);
                     });
    auto job = farmJob(second);
    dock("jobInternalsDock")->hide();
    w.jobSelected(job);
    // Emptied at once, with the internals dock hidden too.
    EXPECT_TRUE(w.jobDetailsSections().isEmpty());
    EXPECT_TRUE(tableRows(w.form()->jobInternalDetailsText).isEmpty());
    EXPECT_TRUE(order.isEmpty());
    ASSERT_TRUE(spinUntil(
        [&] {
            return order.contains(QStringLiteral("announced %1").arg(second)) &&
                   order.contains(QStringLiteral("text Job ID: %1").arg(second)) &&
                   w.form()->jobPropertiesText->toPlainText().startsWith(propertiesHead(second)) &&
                   detailsOf(w.form()->jobInternalDetailsText, second);
        },
        15000))
        << order.join(" | ").toStdString();
    EXPECT_LT(order.indexOf(QStringLiteral("current %1").arg(second)),
              order.indexOf(QStringLiteral("announced %1").arg(second)))
        << order.join(" | ").toStdString();
    EXPECT_EQ(order.count(QStringLiteral("current %1").arg(second)), 1);
    // The job read again was in the panes when it became current, Job
    // Details still on their way.
    EXPECT_EQ(packageWhenCurrent, sectionRows(ui::util::jobPackageSections(*job)));
    EXPECT_FALSE(packageWhenCurrent.isEmpty());
    EXPECT_TRUE(detailsEmptyWhenCurrent);
    // (A newer record of the job from the lists may have followed it.)
    ASSERT_TRUE(w.shownJob());
    EXPECT_EQ(w.shownJob()->id, second);
    EXPECT_EQ(sectionRows(w.jobDetailsSections()), tableRows(w.form()->jobInternalDetailsText));
}

// The average the properties task works out of the chosen job's frames is
// written into the job's row of the store: the list's Average, and its ETA
// while work items run, no longer wait for the job to be chosen again.
TEST_F(JobDetailPanesTest, TheAverageFoundForAJobReachesItsRowInTheStore) {
    std::shared_ptr<type::VornJob> chosen;
    double average = 0;
    {
        auto lock = sim().lock();
        for (int round = 0; round < 200 && !chosen; ++round) {
            for (int id : ids_) {
                auto job = ::util::vornJobFromVnJob(sim().state().findJob(id));
                if (job && job->todoTally.running > 0) {
                    ui::util::jobPropertiesText(*job, average);
                    if (average > 0) {
                        chosen = job;
                        break;
                    }
                }
            }
            if (!chosen) {
                sim().tick(20);
            }
        }
    }
    ASSERT_TRUE(chosen) << "a running job with a completed frame";
    auto listed = std::make_shared<type::VornJob>(*chosen);
    listed->agenda.clear();
    listed->subJobs.clear();
    context_.jobs()->applyReload({{QVariant(chosen->id), ::util::jobItemData(listed)}});
    auto cell = [&](int column) {
        const type::VornItemData* row = context_.jobs()->row(QVariant(chosen->id));
        return row != nullptr ? row->values.value(column).toString() : QString();
    };
    ASSERT_EQ(cell(::util::JobColumn::kAverage), QStringLiteral("--"));

    panes().fillProperties(chosen);
    ASSERT_TRUE(spinUntil([&] { return cell(::util::JobColumn::kAverage) != "--"; }, 15000));
    EXPECT_EQ(cell(::util::JobColumn::kAverage), ::util::durationText(average));
    const double left = context::JobStore::secondsLeft(*context_.jobs()->job(chosen->id));
    ASSERT_GT(left, 0);
    EXPECT_EQ(cell(::util::JobColumn::kEta), ::util::durationText(left));
    EXPECT_EQ(context_.jobs()->job(chosen->id)->averageTime, average);
}

TEST_F(JobDetailPanesTest, AListRecordShowsAtOnceAndNoTextOfAnEarlierRequestReplacesIt) {
    const int id = ids_[0];
    auto record = listRecord(id);
    record->averageTime = 42.5;  // worked out at an earlier showing
    QSignalSpy built(&panes(), &ui::panes::JobDetailPanes::propertiesTextBuilt);

    // At once, before the event loop turns: the record's own fields and the
    // average known for it; the record keeps its average, nobody is told.
    panes().showListRecord(record);
    EXPECT_EQ(propertiesText(), ui::util::jobPropertiesTextWithAverage(*record, 42.5));
    EXPECT_TRUE(propertiesText().startsWith(propertiesHead(id)));
    EXPECT_TRUE(propertiesText().contains(QStringLiteral("\nAverage Frame: 42.5\n")));
    EXPECT_EQ(record->averageTime, 42.5);
    EXPECT_EQ(properties_->font().family(), config::InternalConfigManager::fixedFont().family());

    // Another job's text asked for just before (a selection passed over):
    // its task ends after the list record is shown and is dropped.
    auto other = farmJob(ids_[1]);
    other->averageTime = -1;
    panes().fillProperties(other);
    panes().showListRecord(record);
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(15000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(propertiesText().startsWith(propertiesHead(id))) << propertiesText().toStdString();
    EXPECT_EQ(built.count(), 0);
    EXPECT_EQ(other->averageTime, -1) << "a dropped text writes nothing back";

    // The job read again replaces it, with the average of its frames.
    auto reRead = farmJob(id);
    ASSERT_FALSE(reRead->agenda.isEmpty());
    double average = 0;
    const QString full = ui::util::jobPropertiesText(*reRead, average);
    panes().fillProperties(reRead);
    ASSERT_TRUE(spinUntil([&] { return propertiesText() == full; }, 15000))
        << propertiesText().toStdString();
    ASSERT_EQ(built.count(), 1);
    EXPECT_EQ(built.first().first().toString(), full);
    EXPECT_EQ(reRead->averageTime, average);

    // A list record shown while a text is on its way wins over it too.
    panes().fillProperties(farmJob(ids_[1]));
    panes().showListRecord(record);
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(15000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(propertiesText().startsWith(propertiesHead(id))) << propertiesText().toStdString();
    panes().showListRecord(nullptr);
    EXPECT_TRUE(propertiesText().isEmpty());
}

TEST_F(JobDetailPanesTest,
       AClickShowsTheListRecordAtOnceAndOnlyTheLastClickedJobsReReadReachesThePanes) {
    // The follower hands newer records on at once.
    ui::SelectedJobFollower::setTiming(0, 0);
    const std::unique_ptr<void, void (*)(void*)> restoreTiming(
        &ids_, [](void*) { ui::SelectedJobFollower::setTiming(300, 2000); });
    auto& w = window();
    w.init();
    w.resize(1200, 800);
    w.show();
    // The follower does not ask the farm: only the clicks' re-reads are
    // held below. (The lists' first loads and the feed may bring newer
    // records of the shown job at any time; the follower shows them.)
    w.jobFollower()->setReRead([](int) { return std::shared_ptr<type::VornJob>(); });
    const int shown = ids_[0];
    const int passed = ids_[1];
    const int last = ids_[2];
    w.jobSelected(farmJob(shown));
    QPlainTextEdit* pane = w.form()->jobPropertiesText;
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto current = w.context()->currentJob();
            return current && current->id == shown && w.shownJob() && w.shownJob()->id == shown &&
                   detailsOf(w.form()->jobInternalDetailsText, shown) && w.jobFollower()->idle();
        },
        15000))
        << "current job " << (w.context()->currentJob() ? w.context()->currentJob()->id : -1)
        << ", shown " << (w.shownJob() ? w.shownJob()->id : -1) << ", details: "
        << rows(w.form()->jobInternalDetailsText).join(QLatin1Char(' ')).left(300).toStdString();

    // Every first line the pane shows, and every announcement with what the
    // window and the context hold then (heard while this body runs).
    QObject listening;
    QStringList heads;
    QObject::connect(pane, &QPlainTextEdit::textChanged, &listening, [&] {
        const QString head = pane->toPlainText().section('\n', 0, 0);
        if (!head.isEmpty() && (heads.isEmpty() || heads.last() != head)) {
            heads << head;
        }
    });
    struct Told {
        int id;
        bool current;
        bool shown;
        bool reRead;
    };
    std::vector<Told> told;
    QObject::connect(
        &w, &ui::VornUIMainWindow::jobSelectionChanged, &listening,
        [&](std::shared_ptr<type::VornJob> job) {
            // (The job, or a newer record of it from the lists
            // that the panes followed since.)
            const auto current = w.context()->currentJob();
            const auto shownNow = w.shownJob();
            told.push_back({job->id, current && current->id == job->id,
                            shownNow && shownNow->id == job->id, !job->agenda.isEmpty()});
        });

    // The farm holds the records it is asked for (released within the
    // client's 5 s time-out): two clicks, each shown at once from the list's
    // record; the job shown stays current meanwhile.
    // (Records are read from the farm's state before it is held.)
    auto passedRecord = listRecord(passed);
    auto lastRecord = listRecord(last);
    auto newer = farmJob(shown);
    holdJobRecords();
    w.jobSelected(passedRecord);
    EXPECT_TRUE(pane->toPlainText().startsWith(propertiesHead(passed)));
    // Its re-read waits at the farm.
    ASSERT_TRUE(spinUntil([&] { return heldRequests() >= 1; }, 4000)) << heldRequests();
    w.jobSelected(lastRecord);
    EXPECT_TRUE(pane->toPlainText().startsWith(propertiesHead(last)));
    // The job shown before stays shown and current.
    ASSERT_TRUE(w.shownJob());
    EXPECT_EQ(w.shownJob()->id, shown);
    ASSERT_TRUE(w.context()->currentJob());
    EXPECT_EQ(w.context()->currentJob()->id, shown);
    EXPECT_TRUE(told.empty());

    // A newer record of the job shown before, from the lists, stays out of
    // the panes while the clicked job is read.
    const auto shownBefore = w.shownJob();
    QSignalSpy followed(w.jobFollower(), &ui::SelectedJobFollower::followed);
    w.context()->jobs()->applyUpdates({{QVariant(shown), type::VornItemData{{}, newer}}});
    ASSERT_TRUE(spinUntil([&] { return !followed.isEmpty() && w.jobFollower()->idle(); }, 15000));
    EXPECT_EQ(w.shownJob(), shownBefore);
    EXPECT_TRUE(pane->toPlainText().startsWith(propertiesHead(last)));

    releaseJobRecords();
    // The pane shows the clicked record with its re-read work items, or a
    // newer record of the same job that the lists took in after it (a
    // poll's answer, with the estimates the store works out once the
    // re-read's average is known) and the panes followed, keeping those
    // work items. Comparing with the clicked record alone failed whenever
    // such a record came in before the pane was looked at.
    const auto shownRecordOfLast = [&] {
        const auto now = w.shownJob();
        return now && now->id == last &&
                       (now == lastRecord || now == w.context()->jobs()->job(last))
                   ? now
                   : nullptr;
    };
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto now = shownRecordOfLast();
            double average = 0;
            return !told.empty() && now && !now->agenda.isEmpty() &&
                   now->agenda.size() == lastRecord->agenda.size() &&
                   pane->toPlainText() == ui::util::jobPropertiesText(*now, average);
        },
        15000))
        << heads.join(" | ").toStdString() << "\n"
        << pane->toPlainText().toStdString();
    EXPECT_FALSE(lastRecord->agenda.isEmpty()) << "the last clicked job's re-read";
    // The passed job's late answers have come back too: its Job Details
    // went before the last job's on the one details thread, and its re-read
    // before the last job's.
    ASSERT_TRUE(
        spinUntil([&] { return detailsOf(w.form()->jobInternalDetailsText, last); }, 15000));

    // Only the last clicked job was announced, once, with its re-read record
    // already current and shown.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].id, last);
    EXPECT_TRUE(told[0].current);
    EXPECT_TRUE(told[0].shown);
    EXPECT_TRUE(told[0].reRead);
    EXPECT_TRUE(passedRecord->agenda.isEmpty()) << "the late re-read of the job passed over";
    // The pane went from one clicked job to the next and never back.
    const QStringList expected{QStringLiteral("Job ID: %1").arg(passed),
                               QStringLiteral("Job ID: %1").arg(last)};
    EXPECT_EQ(heads, expected);
}

// A farm may name a job with a megabyte: the pane lays its text out whole
// at every showing, which held the GUI thread for minutes. The name shows
// cut in its middle with its length, from the list's record and from the
// job read again alike, and so do a package value and a callback's code.
TEST_F(JobDetailPanesTest, AJobNamedWithAMegabyteShowsItsNameCutWithItsLength) {
    const int id = ids_[0];
    const QString name =
        QStringLiteral("head") + QString(1 << 20, QLatin1Char('N')) + QStringLiteral("tail");
    auto record = listRecord(id);
    record->name = name;
    auto reRead = farmJob(id);
    reRead->name = name;
    QSignalSpy built(&panes(), &ui::panes::JobDetailPanes::propertiesTextBuilt);
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const QString text = propertiesText();
        EXPECT_TRUE(text.startsWith(propertiesHead(id))) << text.left(200).toStdString();
        int longest = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            longest = qMax(longest, line.size());
        }
        EXPECT_LE(longest, ui::kShownLineChars + 40);
        const QString shownName = QStringLiteral("Name: %1").arg(name);
        EXPECT_TRUE(text.contains(QStringLiteral("\nName: headNNN")));
        EXPECT_TRUE(
            text.contains(QStringLiteral("NNNtail (%1 characters)\n").arg(shownName.size())))
            << text.mid(text.indexOf(QStringLiteral("tail")) - 20, 60).toStdString();
    };
    panes().showListRecord(record);
    check("the list's record");
    panes().fillProperties(reRead);
    ASSERT_TRUE(spinUntil([&] { return built.count() == 1; }, 15000));
    check("the job read again");

    // A package value of that size shows so cut in its table; the record
    // keeps it whole.
    type::VornPackage scene;
    scene.name = QStringLiteral("scene");
    scene.value = name;
    record->packages = {scene};
    panes().fillPackage(record);
    const QStringList shown = rows(package_);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_LE(shown.first().size(), ui::kShownLineChars + 40);
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("scene=headNNN")));
    EXPECT_TRUE(shown.first().endsWith(QStringLiteral("NNNtail (%1 characters)").arg(name.size())));
    EXPECT_EQ(record->packages.first().value, name);

    // So is a callback's code of that size in Job Callbacks.
    type::VornCallback callback;
    callback.code = name;
    record->callbacks = {callback};
    panes().fillCallbacks(record);
    const QString code = callbacks_->textView()->toPlainText();
    int longest = 0;
    for (const QString& line : code.split(QLatin1Char('\n'))) {
        longest = qMax(longest, line.size());
    }
    EXPECT_LE(longest, ui::kShownLineChars + 40);
    EXPECT_TRUE(code.contains(QStringLiteral("NNNtail (%1 characters)\n").arg(name.size())));
}

}  // namespace
