// The administration panel against the simulated farm: the supervisor's and
// a worker's configuration tables with the 120 s rule, the local service
// logs the farm writes with their "ERROR" bookmarks, the service controls
// and the autostart switches through the farm's Python module, and the
// refusal of the services' steering for somebody who is not an administrator.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <map>

#include "../dialog/DialogTestSupport.h"
#include "AdminTestSupport.h"
#include "BuildPaths.h"
#include "HostileTexts.h"
#include "QtPrinters.h"
#include "RecordingLogger.h"
#include "ScreenshotFolder.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "farmsim/handlers/FarmBook.h"
#include "logging/LongTaskRunner.h"
#include "ui/widget/panels/AdministrationWidget.h"
#include "ui/widget/viewers/BookmarkText.h"

namespace {

using ui::widget::AdministrationWidget;
using ui::widget::BookmarkText;

// The local services as a test plays them: what each query answers and
// which actions were asked for.
struct Services {
    std::map<QString, bool> answers;  // "<service>.<query>"
    QStringList actions;              // "<service>.<action>"
    bool follow = false;              // a start or stop changes what isRunning answers
    void install() {
        platform::ServiceControl::setStandInForTesting([this](const QString& service,
                                                              const QString& call) {
            if (call.startsWith(QLatin1String("is"))) {
                return answers[service + QLatin1Char('.') + call];
            }
            actions << service + QLatin1Char('.') + call;
            if (follow && (call == QLatin1String("start") || call == QLatin1String("stop"))) {
                answers[service + QStringLiteral(".isRunning")] = call == QLatin1String("start");
            }
            return true;
        });
    }
};

class AdministrationPanelTest : public vntest::AdminFarmTest {
protected:
    void configure(FarmSimOptions& o) override {
        // The farm's own service logs are the local logs the panel reads.
        const std::string logs = folder() + "/logs";
        ::mkdir(logs.c_str(), 0700);
        o.serviceLogFolder = VnString(logs.c_str());
    }

    template <typename T>
    T* child(AdministrationWidget& panel, const char* name) {
        return panel.findChild<T*>(QString::fromLatin1(name));
    }
    // What a label says in whole: a label that bounds what it shows keeps
    // the whole text in its tool tip.
    QString wholeText(AdministrationWidget& panel, const char* name) {
        const QLabel* label = child<QLabel>(panel, name);
        return label->toolTip().isEmpty() ? label->text() : vntest::shownToolTip(label->toolTip());
    }
    QStringList column(QTableWidget* table, int column) {
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row) {
            texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
        }
        return texts;
    }
    QString value(QTableWidget* table, const QString& key) {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0) && table->item(row, 0)->text() == key) {
                return table->item(row, 1) ? table->item(row, 1)->text() : QString();
            }
        }
        return QStringLiteral("<missing>");
    }
    bool settled(AdministrationWidget& panel) {
        return vntest::waitUntil([&] { return panel.fetchesInFlight() == 0; });
    }
    void activate(AdministrationWidget& panel) {
        child<QGroupBox>(panel, "administationGroup")->setChecked(true);
        ASSERT_TRUE(settled(panel));
    }
    void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QVariantMap autostart() {
        return ::util::getMainVornPythonContext()
            .evalScript(QStringLiteral("vnUtils.autostart()"), Py_eval_input)
            .toMap();
    }
    Services services;
};

TEST_F(AdministrationPanelTest, TheFormIsIdleUntilTheGroupIsChecked) {
    const int before = sim().served(111);
    AdministrationWidget panel;
    auto* group = child<QGroupBox>(panel, "administationGroup");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral("Administration"));
    EXPECT_TRUE(group->isCheckable());
    EXPECT_FALSE(group->isChecked());
    EXPECT_FALSE(child<QTabWidget>(panel, "tabWidget")->isEnabled())
        << "the unchecked group disables what it holds";
    auto* tabs = child<QTabWidget>(panel, "tabWidget");
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Supervisor"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Worker"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    for (const char* hidden : {"localSupervisorServiceGroup", "supervisorLine",
                               "localWorkerServiceGroup", "workerLine"}) {
        EXPECT_TRUE(child<QWidget>(panel, hidden)->isHidden()) << hidden;
    }
    EXPECT_EQ(child<QPushButton>(panel, "startStopSupervisorServiceButton")->text(), "Stop");
    EXPECT_EQ(child<QPushButton>(panel, "startStopWorkerServiceButton")->text(), "Start");
    EXPECT_EQ(child<QLabel>(panel, "label")->text(), QStringLiteral("Run worker as  "));
    EXPECT_EQ(wholeText(panel, "supervisorLogLabel"),
              QStringLiteral("Supervisor Log (Local Machine)"));
    EXPECT_EQ(wholeText(panel, "workerLogLabel"), QStringLiteral("Worker Log (Local Machine)"));
    for (const char* name : {"supervisorDetailsTable", "workerDetailsTable"}) {
        auto* t = child<QTableWidget>(panel, name);
        EXPECT_EQ(t->columnCount(), 2) << name;
        EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers) << name;
        EXPECT_FALSE(t->showGrid()) << name;
        EXPECT_FALSE(t->wordWrap()) << name;
        EXPECT_TRUE(t->horizontalHeader()->isHidden()) << name;
        EXPECT_TRUE(t->verticalHeader()->isHidden()) << name;
    }
    QTest::qWait(100);
    EXPECT_EQ(panel.supervisorFetches() + panel.workerFetches(), 0);
    EXPECT_EQ(sim().served(111), before) << "nothing is asked before the group is checked";
}

TEST_F(AdministrationPanelTest, ActivationFillsBothTablesFromTheFarm) {
    {
        auto lock = sim().lock();
        sim().ext<FarmBook>().supervisorConfig.option("Zeta_option", "upper case first");
    }
    window().workers = QStringList{QStringLiteral("render02"), QStringLiteral("render01")};
    AdministrationWidget panel;
    activate(panel);

    auto* supervisor = child<QTableWidget>(panel, "supervisorDetailsTable");
    const QStringList keys = column(supervisor, 0);
    ASSERT_FALSE(keys.isEmpty());
    EXPECT_EQ(keys.first(), QStringLiteral("Zeta_option")) << "upper case before lower case";
    QStringList sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys, sorted);
    EXPECT_EQ(value(supervisor, QStringLiteral("supervisor_port")),
              QString::number(supervisorPort()));
    EXPECT_EQ(wholeText(panel, "supervisorDetailsLabel"), QStringLiteral("Configuration"))
        << "the supervisor information names no host";

    EXPECT_EQ(panel.lastWorkerName(), QStringLiteral("render02"));
    EXPECT_EQ(wholeText(panel, "workerDetailsLabel"),
              QStringLiteral("Worker configuration: render02"));
    auto* worker = child<QTableWidget>(panel, "workerDetailsTable");
    EXPECT_EQ(value(worker, QStringLiteral("worker_description")),
              QStringLiteral("render node render02"));
    // Directly and through the worker log: unless the first answer came
    // (and set the stamp) before the second call, both asked the worker.
    EXPECT_GE(panel.workerFetches(), 1);
    EXPECT_LE(panel.workerFetches(), 2);
    EXPECT_EQ(panel.supervisorFetches(), 1);
    EXPECT_FALSE(panel.localHostName().isEmpty());
}

TEST_F(AdministrationPanelTest, TheSupervisorInformationNamesTheSupervisorWhenItHasAHostName) {
    config::ConfigManager::config(config::constants::configVornSupervisorInformation)
        ->setValue(QVariantMap{{QStringLiteral("hostname"), QStringLiteral("supe01")}}, true);
    AdministrationWidget panel;
    panel.updateSupervisorConfig();
    ASSERT_TRUE(settled(panel));
    EXPECT_EQ(wholeText(panel, "supervisorDetailsLabel"),
              QStringLiteral("Supervisor configuration: supe01"));
}

TEST_F(AdministrationPanelTest, TheFarmsNamesShowAsWrittenAndThePanelStaysReadable) {
    vntest::WatchedPicture picture;
    ASSERT_TRUE(picture.ok());
    QStringList names = vntest::hostileTexts(picture.path());
    names << QString(5000, QLatin1Char('W')) << QStringLiteral("supe01\n<b>second</b> line");
    for (const QString& name : names) {
        SCOPED_TRACE(name.left(80).toStdString());
        // The supervisor's host name as the supervisor information has it,
        // and a worker of that name chosen in the worker list.
        config::ConfigManager::config(config::constants::configVornSupervisorInformation)
            ->setValue(QVariantMap{{QStringLiteral("hostname"), name}}, true);
        window().workers = QStringList{name};
        AdministrationWidget panel;
        panel.resize(600, 500);
        panel.updateSupervisorConfig();
        panel.updateWorkerConfig();
        ASSERT_TRUE(settled(panel));
        const QList<std::pair<const char*, QString>> expected = {
            {"supervisorDetailsLabel", "Supervisor configuration: " + name},
            {"workerDetailsLabel",
             "Worker configuration: " + name + " (not a worker of this farm)"}};
        for (const auto& label : expected) {
            auto* shown = child<QLabel>(panel, label.first);
            ASSERT_NE(shown, nullptr) << label.first;
            QString why;
            EXPECT_TRUE(vntest::showsAsWritten(*shown, label.second, 500, &why))
                << label.first << ": " << why.toStdString();
        }
        // Painted as a user sees it: no picture is read, and a long name
        // does not make the panel wider than a screen.
        panel.show();
        QApplication::processEvents();
        const QString dir = vntest::screenshotFolder();
        QDir().mkpath(dir);
        EXPECT_TRUE(panel.grab().save(
            QStringLiteral("%1/admin-panel-hostile-%2.png").arg(dir).arg(names.indexOf(name))));
        EXPECT_LE(panel.minimumSizeHint().width(), 1200) << "the panel grew with the name";
        EXPECT_EQ(picture.opened(), 0);
    }
}

// A long worker name with the reason beside it is cut to the width the dock
// gives the panel, whole in its tool tip: cut at a fixed 500 pixels, it held
// the configuration's side of the panel that wide and pushed the worker log
// off the dock's right edge.
TEST_F(AdministrationPanelTest, ALongWorkerLabelIsCutToTheDocksWidthAndTheLogStaysInIt) {
    const QString longName =
        QStringLiteral("render-%1.farm.studio.example").arg(QString(150, QLatin1Char('x')));
    QWidget dock;  // the dock's contents: the panel takes the width it is given
    dock.resize(1200, 500);
    dock.show();
    int narrowest = 0;  // the panel's least width with a short name
    for (const QString& name : {QStringLiteral("render01"), longName}) {
        SCOPED_TRACE(name.left(20).toStdString());
        window().workers = QStringList{name};
        AdministrationWidget panel(&dock);
        child<QTabWidget>(panel, "tabWidget")->setCurrentIndex(1);
        panel.updateWorkerConfig();
        ASSERT_TRUE(settled(panel));
        panel.show();
        if (narrowest == 0) {
            narrowest = panel.minimumSizeHint().width();
        }
        EXPECT_LE(panel.minimumSizeHint().width(), narrowest) << "the panel widened with the name";
        auto* label = child<QLabel>(panel, "workerDetailsLabel");
        auto* log = child<BookmarkText>(panel, "workerLogBookmarkText");
        const QString whole = "Worker configuration: " + name + " (not a worker of this farm)";
        for (const int width : {narrowest, narrowest + 80, 700, 1000}) {
            SCOPED_TRACE(width);
            panel.setGeometry(0, 0, width, 500);  // laid out at once
            QApplication::processEvents();
            const QRect shown(log->mapTo(&panel, QPoint(0, 0)), log->size());
            EXPECT_TRUE(panel.rect().contains(shown))
                << "the log at " << shown.x() << "+" << shown.width() << " in " << width;
            EXPECT_GE(log->width(), log->minimumWidth());
            if (name != longName) {
                continue;
            }
            QString why;
            EXPECT_TRUE(vntest::showsAsWritten(*label, whole, label->width(), &why))
                << why.toStdString();
            if (width == narrowest + 80) {
                const QString dir = vntest::qBuiltPath(VN_SCREENSHOT_DIR);
                QDir().mkpath(dir);
                EXPECT_TRUE(panel.grab().save(dir + "/admin-panel-long-worker-label.png"));
            }
        }
    }
}

TEST_F(AdministrationPanelTest,
       ConfigurationsAreAskedForAgainOnlyAfter120SecondsOrForAnotherWorker) {
    window().workers = QStringList{QStringLiteral("render01")};
    AdministrationWidget panel;
    activate(panel);
    const int supervisorAsked = panel.supervisorFetches();
    const int workerAsked = panel.workerFetches();
    const QDateTime stamp = panel.workerStamp();
    QTest::qWait(20);

    auto* group = child<QGroupBox>(panel, "administationGroup");
    group->setChecked(false);
    EXPECT_EQ(child<QTableWidget>(panel, "workerDetailsTable")->rowCount(),
              panel.workerMap().size())
        << "unchecking neither fetches nor clears";
    group->setChecked(true);
    ASSERT_TRUE(settled(panel));
    EXPECT_EQ(panel.supervisorFetches(), supervisorAsked);
    EXPECT_EQ(panel.workerFetches(), workerAsked) << "the same worker within 120 s is redrawn";
    EXPECT_GT(panel.workerStamp(), stamp) << "a redraw stamps its time";

    panel.ageStampsForTesting(121);
    panel.updateSupervisorConfig();
    panel.updateWorkerConfig();
    ASSERT_TRUE(settled(panel));
    EXPECT_EQ(panel.supervisorFetches(), supervisorAsked + 1);
    EXPECT_EQ(panel.workerFetches(), workerAsked + 1);

    window().workers = QStringList{QStringLiteral("render03")};
    panel.updateWorkerConfig();
    ASSERT_TRUE(settled(panel));
    EXPECT_EQ(panel.workerFetches(), workerAsked + 2) << "another worker is always asked";
}

TEST_F(AdministrationPanelTest, AnotherWorkersValuesNeverShowUnderTheNewName) {
    window().workers = QStringList{QStringLiteral("render01")};
    AdministrationWidget panel;
    activate(panel);
    auto* table = child<QTableWidget>(panel, "workerDetailsTable");
    ASSERT_GT(table->rowCount(), 0);

    window().workers = QStringList{QStringLiteral("render02")};
    panel.updateWorkerConfig();
    EXPECT_EQ(table->rowCount(), 0) << "cleared before the other worker's answer";
    ASSERT_TRUE(settled(panel));
    EXPECT_EQ(value(table, QStringLiteral("worker_description")),
              QStringLiteral("render node render02"));

    // A worker the farm does not know: nothing to show, and nothing of
    // render02 under its name.
    window().workers = QStringList{QStringLiteral("nosuchworker")};
    panel.updateWorkerConfig();
    ASSERT_TRUE(settled(panel));
    EXPECT_EQ(wholeText(panel, "workerDetailsLabel"),
              QStringLiteral("Worker configuration: nosuchworker (not a worker of this farm)"));
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(panel.workerMap().isEmpty());
}

// The supervisor gone (stopped, starting again): the worker chosen then is
// said to be unanswered, not to be no worker of the farm.
TEST_F(AdministrationPanelTest, AWorkerChosenWhileTheSupervisorIsGoneIsNotCalledAStranger) {
    window().workers = QStringList{QStringLiteral("render01")};
    AdministrationWidget panel;
    activate(panel);
    ASSERT_FALSE(panel.workerMap().isEmpty());
    farmGone();
    window().workers = QStringList{QStringLiteral("render02")};
    panel.updateWorkerConfig();
    ASSERT_TRUE(settled(panel));
    const QString label = wholeText(panel, "workerDetailsLabel");
    EXPECT_TRUE(label.startsWith(
        QStringLiteral("Worker configuration: render02 (the supervisor did not answer")))
        << label.toStdString();
    EXPECT_TRUE(panel.workerMap().isEmpty());
}

TEST_F(AdministrationPanelTest, WithoutSelectionOrSupervisorFetchTheWorkerHasNoName) {
    AdministrationWidget panel;
    panel.updateWorkerConfig();
    ASSERT_TRUE(settled(panel));
    EXPECT_EQ(wholeText(panel, "workerDetailsLabel"),
              QStringLiteral("Worker configuration: no worker is selected, and this machine's "
                             "name is not known"));
    EXPECT_TRUE(panel.workerStamp().isValid());
}

TEST_F(AdministrationPanelTest, AFetchThatOutlivesItsPanelDeliversNothing) {
    // Every thread of the pool held, so the fetches wait in its queue while
    // the panel goes.
    QThreadPool* pool = QThreadPool::globalInstance();
    std::atomic<bool> release{false};
    std::atomic<int> holding{0};
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i) {
        pool->start([&] {
            ++holding;
            for (int wait = 0; wait < 2000 && !release; ++wait) {
                QThread::msleep(10);
            }
        });
    }
    ASSERT_TRUE(vntest::waitUntil([&] { return holding == threads; }));
    const int runners = logging::_private::DoneRunner::liveCount();
    const int asked = sim().served(111);
    auto panel = std::make_unique<AdministrationWidget>();
    panel->updateSupervisorConfig();
    panel->updateWorkerConfig();
    // Both went to the program's background runner, each with its
    // completion waiting on this thread.
    EXPECT_EQ(logging::_private::DoneRunner::liveCount(), runners + 2);
    EXPECT_EQ(panel->fetchesInFlight(), 2);
    panel.reset();
    release = true;
    ASSERT_TRUE(pool->waitForDone(20000));
    EXPECT_EQ(sim().served(111), asked + 1) << "the fetch itself still ran";
    ASSERT_TRUE(
        vntest::waitUntil([&] { return logging::_private::DoneRunner::liveCount() == runners; }));
}

TEST_F(AdministrationPanelTest, AnUnreadableLocalConfigurationIsAWarningAndTheTableIsRedrawn) {
    auto warnings = vntest::recorderFor(logging::logLevelWarning);
    warnings->clear();
    ASSERT_TRUE(QFile::remove(QString::fromStdString(confPath())));
    AdministrationWidget panel;
    panel.updateSupervisorConfig();
    ASSERT_TRUE(settled(panel));
    EXPECT_TRUE(warnings->messages().contains(QStringLiteral("Could not get local config")))
        << warnings->messages().join(" | ").toStdString();
    EXPECT_EQ(child<QTableWidget>(panel, "supervisorDetailsTable")->rowCount(), 0);
    EXPECT_TRUE(panel.supervisorStamp().isValid());
}

TEST_F(AdministrationPanelTest, TheFarmsWorkerLogShowsWithItsErrorBookmarks) {
    // One request the worker answers with a failure leaves an ERROR line.
    sim().handle(
        4711, [](FarmSim&, VnMessage&, VnMessage& r, const FarmSimPeer&) { r.tag(0); },
        FarmSimPeer::kWorker);
    VnMessage request(4711);
    VnMessage reply;
    ASSERT_TRUE(farmSimExchange(workerPort(), VnConnection::kTcp, request, reply, 2000));

    AdministrationWidget panel;
    activate(panel);
    auto* log = child<BookmarkText>(panel, "workerLogBookmarkText");
    ASSERT_TRUE(vntest::waitUntil([&] { return !log->busy(); }));
    EXPECT_TRUE(log->isEnabled());
    // Until the first supervisor answer names this machine the label has no
    // name; that answer may already have come.
    EXPECT_TRUE(wholeText(panel, "workerLogLabel").startsWith(QStringLiteral("Worker log: ")));
    panel.updateWorkerLog();
    ASSERT_TRUE(settled(panel));
    ASSERT_TRUE(vntest::waitUntil([&] { return !log->busy(); }));
    EXPECT_EQ(wholeText(panel, "workerLogLabel"),
              QStringLiteral("Worker log: %1").arg(panel.localHostName()));
    const QString text = log->document()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("worker listening on port"))) << text.toStdString();
    ASSERT_GE(log->bookmarks().size(), 1);
    EXPECT_TRUE(log->bookmarks().first().lineText.contains(
        QStringLiteral("ERROR   request 4711 from 127.0.0.1")));

    // Not installed on this platform and named by no local configuration:
    // the supervisor log stays off under its form's label.
    EXPECT_FALSE(child<BookmarkText>(panel, "supervisorLogBookmarkText")->isEnabled());
    EXPECT_EQ(wholeText(panel, "supervisorLogLabel"),
              QStringLiteral("Supervisor Log (Local Machine)"));
}

TEST_F(AdministrationPanelTest, TheSupervisorLogTheConfigurationNamesAndWholeValuesShow) {
    // No service shows as installed (this platform reports none), but the
    // local configuration names the farm's supervisor log.
    const QString own = QString::fromStdString(folder()) + QStringLiteral("/farm-supelog");
    writeFile(own, QByteArray("supervisor line one\nERROR supervisor line two\n"));
    writeSettings("supervisor_logfile = " + own.toStdString() + "\n");
    const QString longValue =
        QStringLiteral("/studio/farm/shared/configuration/") + QString(120, QLatin1Char('x'));
    {
        auto lock = sim().lock();
        sim().ext<FarmBook>().supervisorConfig.option("zz_long_path",
                                                      VnString(longValue.toUtf8().constData()));
    }
    AdministrationWidget panel;
    panel.resize(600, 400);
    panel.show();
    activate(panel);
    auto* log = child<BookmarkText>(panel, "supervisorLogBookmarkText");
    ASSERT_TRUE(vntest::waitUntil([&] { return !log->busy(); }));
    EXPECT_TRUE(log->isEnabled());
    EXPECT_TRUE(log->textView()->isEnabled());
    EXPECT_EQ(log->document()->toPlainText(),
              QStringLiteral("1:  supervisor line one\n2:  ERROR supervisor line two\n3:  "));
    EXPECT_EQ(wholeText(panel, "supervisorLogLabel"),
              QStringLiteral("Supervisor log: %1").arg(panel.localHostName()));
    ASSERT_EQ(log->bookmarks().size(), 1);

    // Every value can be read whole: its column is as wide as the widest
    // value, and the table scrolls to it.
    auto* table = child<QTableWidget>(panel, "supervisorDetailsTable");
    ASSERT_EQ(value(table, QStringLiteral("zz_long_path")), longValue);
    QApplication::processEvents();
    const int needed = table->fontMetrics().horizontalAdvance(longValue);
    EXPECT_GE(table->columnWidth(1), needed);
    // The table's side of the splitter widened to it, up to the log's
    // minimum width (the log's label was the form's longer one then), and
    // what is still wider is reached by scrolling.
    auto* splitter = child<QSplitter>(panel, "splitter");
    EXPECT_GT(splitter->sizes().value(0), splitter->sizes().value(1));
    EXPECT_LE(splitter->sizes().value(1), 300);
    EXPECT_GT(table->horizontalScrollBar()->maximum(), 0) << "the wide value is reachable";
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, 1);
        ASSERT_NE(item, nullptr);
        EXPECT_GE(table->columnWidth(1), table->fontMetrics().horizontalAdvance(item->text()))
            << item->text().toStdString();
    }
    const QString dir = vntest::screenshotFolder();
    QDir().mkpath(dir);
    EXPECT_TRUE(panel.grab().save(dir + QStringLiteral("/admin-panel-supervisor-log.png")));
}

TEST_F(AdministrationPanelTest, TheLogsTheLocalConfigurationNamesShowAtOnce) {
    services.answers["supervisor.isInstalled"] = true;
    services.install();
    const QString own = QString::fromStdString(folder()) + QStringLiteral("/own-worker.log");
    writeFile(own, QByteArray("worker line one\nERROR worker line two\n"));
    const QString missing = QString::fromStdString(folder()) + QStringLiteral("/gone/supelog");
    writeSettings("worker_logfile = " + own.toStdString() +
                  "\nsupervisor_logfile = " + missing.toStdString() + "\n");
    AdministrationWidget panel;
    activate(panel);
    // No refresh: the activation's answer of the local configuration is
    // followed by the files it names.
    auto* worker = child<BookmarkText>(panel, "workerLogBookmarkText");
    ASSERT_TRUE(vntest::waitUntil([&] { return !worker->busy(); }));
    EXPECT_TRUE(worker->textView()->isEnabled());
    EXPECT_EQ(worker->document()->toPlainText(),
              QStringLiteral("1:  worker line one\n2:  ERROR worker line two\n3:  "));
    EXPECT_EQ(wholeText(panel, "workerLogLabel"),
              QStringLiteral("Worker log: %1").arg(panel.localHostName()));
    // A named file that is missing turns the view off; the label keeps
    // what it said before: of the default log, when the activation read it
    // before the local configuration came, or the form's own, when the
    // configuration came first (the busy cursors of the activation turn
    // the event loop, and a quick answer is taken then).
    EXPECT_FALSE(child<BookmarkText>(panel, "supervisorLogBookmarkText")->textView()->isEnabled());
    const QString supervisorLabel = wholeText(panel, "supervisorLogLabel");
    EXPECT_TRUE(supervisorLabel == QStringLiteral("Supervisor log: ") ||
                supervisorLabel ==
                    QStringLiteral("Supervisor log: %1").arg(panel.localHostName()) ||
                supervisorLabel == QStringLiteral("Supervisor Log (Local Machine)"))
        << supervisorLabel.toStdString();

    // No worker selected: this machine's own worker is asked for once its
    // name is known; it is none of the farm's, and the label says so.
    ASSERT_FALSE(panel.localHostName().isEmpty());
    EXPECT_EQ(panel.lastWorkerName(), panel.localHostName());
    EXPECT_EQ(wholeText(panel, "workerDetailsLabel"),
              QStringLiteral("Worker configuration: %1 (not a worker of this farm)")
                  .arg(panel.localHostName()));
}

TEST_F(AdministrationPanelTest, TheSupervisorLogOfAnInstalledServiceAndTheConfiguredPaths) {
    services.answers["supervisor.isInstalled"] = true;
    services.install();
    AdministrationWidget panel;
    activate(panel);
    auto* log = child<BookmarkText>(panel, "supervisorLogBookmarkText");
    ASSERT_TRUE(vntest::waitUntil([&] { return !log->busy(); }));
    EXPECT_TRUE(log->isEnabled());
    EXPECT_TRUE(child<QLabel>(panel, "supervisorLogLabel")
                    ->text()
                    .startsWith(QStringLiteral("Supervisor log: ")));
    EXPECT_TRUE(
        log->document()->toPlainText().contains(QStringLiteral("supervisor listening on port")));

    // A local configuration taken in while the logs are read (the busy
    // cursor turns the event loop) chooses the log shown: it names a
    // supervisor log that is missing, and the default log is not read
    // over it.
    writeSettings("supervisor_logfile = " + folder() + "/gone/supelog\n");
    panel.ageStampsForTesting(121);
    panel.updateSupervisorConfig();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(15000));
    ASSERT_EQ(panel.fetchesInFlight(), 1) << "its answer waits for the event loop";
    panel.updateLogs();
    ASSERT_TRUE(settled(panel));
    ASSERT_TRUE(vntest::waitUntil([&] { return !log->busy(); }));
    EXPECT_FALSE(log->textView()->isEnabled())
        << log->document()->toPlainText().left(200).toStdString();

    // The local configuration names other files: one holding a NUL byte
    // shows what comes before it; a missing one turns the view off even
    // though the default file exists.
    const QString own = QString::fromStdString(folder()) + QStringLiteral("/own.log");
    writeFile(own, QByteArray("first\nERROR second\n\0hidden\n", 27));
    writeSettings("supervisor_logfile = " + own.toStdString() + "\nworker_logfile = " + folder() +
                  "/missing.log\n");
    panel.ageStampsForTesting(121);
    panel.updateSupervisorConfig();  // takes over the local configuration
    ASSERT_TRUE(settled(panel));
    panel.updateLogs();
    ASSERT_TRUE(settled(panel));
    ASSERT_TRUE(vntest::waitUntil([&] { return !log->busy(); }));
    EXPECT_EQ(wholeText(panel, "supervisorLogLabel"),
              QStringLiteral("Supervisor log: %1").arg(panel.localHostName()));
    // The viewer numbers its lines; the text after the NUL byte is not shown.
    EXPECT_EQ(log->document()->toPlainText(), QStringLiteral("1:  first\n2:  ERROR second\n3:  "));
    ASSERT_EQ(log->bookmarks().size(), 1);
    EXPECT_EQ(log->bookmarks().first().lineText, QStringLiteral("ERROR second"));
    EXPECT_FALSE(child<BookmarkText>(panel, "workerLogBookmarkText")->textView()->isEnabled());
}

TEST_F(AdministrationPanelTest, ALongLogShowsItsNewestWholeLinesReadOffTheWindowsThread) {
    // 10 MB of numbered lines of 64 bytes, as a supervisor writes for months.
    const QString own = QString::fromStdString(folder()) + QStringLiteral("/long-supelog");
    constexpr int kLines = 10 * 1024 * 1024 / 64;
    {
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray bytes;
        for (int i = 1; i <= kLines; ++i) {
            bytes += QStringLiteral("line %1 ").arg(i, 7, 10, QLatin1Char('0')).toLatin1() +
                     QByteArray(50, 'x') + '\n';
        }
        ASSERT_EQ(f.write(bytes), 10 * 1024 * 1024);
    }
    writeSettings("supervisor_logfile = " + own.toStdString() + "\n");
    AdministrationWidget panel;
    activate(panel);
    auto* log = child<BookmarkText>(panel, "supervisorLogBookmarkText");
    ASSERT_TRUE(vntest::waitUntil([&] { return !log->busy(); }));
    EXPECT_EQ(wholeText(panel, "supervisorLogLabel"),
              QStringLiteral("Supervisor log: %1\nshowing its last 4.0 MB of 10.0 MB")
                  .arg(panel.localHostName()));
    // The newest 4 MB from a whole line on, down to the file's last line.
    const QStringList shown = log->shownText().split(QLatin1Char('\n'));
    ASSERT_EQ(log->rowCount(), 4 * 1024 * 1024 / 64 + 1);
    const QRegularExpression whole(QStringLiteral("\\d+:\\W+line \\d{7} x{50}$"));
    EXPECT_TRUE(whole.match(shown.first()).hasMatch()) << shown.first().toStdString();
    EXPECT_TRUE(shown.first().contains(
        QStringLiteral("line %1 ")
            .arg(kLines - 4 * 1024 * 1024 / 64 + 1, 7, 10, QLatin1Char('0'))));
    EXPECT_TRUE(shown.value(shown.size() - 2)
                    .contains(QStringLiteral("line %1 ").arg(kLines, 7, 10, QLatin1Char('0'))));

    // The file is read on the pool: while a read is held there, the
    // window goes on with the log it showed.
    writeFile(own, QByteArray("short now\n"));
    // Static: a read the pool starts after a failed check here still finds
    // them, and passes at once.
    static std::atomic<bool> release;
    static std::atomic<int> held;
    release = false;
    held = 0;
    struct Release {
        ~Release() { release = true; }
    } releaseWhateverHappens;
    AdministrationWidget::setLogReadHookForTesting([](const QString&) {
        ++held;
        for (int i = 0; i < 2000 && !release.load(); ++i) {
            QThread::msleep(5);
        }
    });
    panel.updateSupervisorLog();
    ASSERT_TRUE(vntest::waitUntil([&] { return held.load() > 0; }));
    QApplication::processEvents();
    EXPECT_EQ(log->rowCount(), 4 * 1024 * 1024 / 64 + 1) << "nothing was read on this thread";
    release = true;
    ASSERT_TRUE(settled(panel));
    AdministrationWidget::setLogReadHookForTesting(nullptr);
    ASSERT_TRUE(vntest::waitUntil([&] { return !log->busy(); }));
    EXPECT_EQ(log->shownText(), QStringLiteral("1:  short now\n2:  "));
    EXPECT_EQ(wholeText(panel, "supervisorLogLabel"),
              QStringLiteral("Supervisor log: %1").arg(panel.localHostName()));
}

TEST_F(AdministrationPanelTest, AnEmptyLogIsOneEmptyLineAndAPipeIsNeverRead) {
    const QString empty = QString::fromStdString(folder()) + QStringLiteral("/empty.log");
    writeFile(empty, QByteArray());
    const QString pipe = QString::fromStdString(folder()) + QStringLiteral("/pipe.log");
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    services.answers["supervisor.isInstalled"] = true;
    services.install();
    writeSettings("worker_logfile = " + empty.toStdString() +
                  "\nsupervisor_logfile = " + pipe.toStdString() + "\n");
    AdministrationWidget panel;
    activate(panel);  // takes over the local configuration
    QElapsedTimer clock;
    clock.start();
    panel.updateLogs();
    EXPECT_LT(clock.elapsed(), 5000) << "a pipe named as the log holds nothing up";
    ASSERT_TRUE(settled(panel));
    auto* worker = child<BookmarkText>(panel, "workerLogBookmarkText");
    ASSERT_TRUE(vntest::waitUntil([&] { return !worker->busy(); }));
    EXPECT_EQ(worker->document()->blockCount(), 1);
    EXPECT_EQ(worker->document()->toPlainText(), QStringLiteral("1:  "));
    EXPECT_FALSE(child<BookmarkText>(panel, "supervisorLogBookmarkText")->textView()->isEnabled());
}

TEST_F(AdministrationPanelTest, ServiceControlsAndTheAutostartSwitchesOfTheFarmsModule) {
    services.answers["supervisor.isInstalled"] = true;
    services.answers["worker.isInstalled"] = true;
    services.answers["supervisor.isRunning"] = true;
    services.answers["supervisor.isAutoStart"] = true;
    services.install();
    AdministrationWidget panel;
    EXPECT_TRUE(child<QGroupBox>(panel, "localWorkerServiceGroup")->isEnabledTo(&panel) ||
                !child<QGroupBox>(panel, "administationGroup")->isChecked());
    activate(panel);

    auto* supervisorButton = child<QPushButton>(panel, "startStopSupervisorServiceButton");
    auto* workerButton = child<QPushButton>(panel, "startStopWorkerServiceButton");
    EXPECT_EQ(supervisorButton->text(), QStringLiteral("Stop"));
    EXPECT_EQ(workerButton->text(), QStringLiteral("Start"));
    EXPECT_TRUE(child<QCheckBox>(panel, "startSupervisorOnBootCheck")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(panel, "startWorkerOnBootCheck")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(panel, "runWorkerAsDesktopUserRadio")->isChecked());
    EXPECT_TRUE(autostart().value(QStringLiteral("services")).toMap().isEmpty())
        << "showing the state switches nothing";

    panel.startStopSupervisorService();
    panel.startStopWorkerService();
    panel.restartWorkerService();
    EXPECT_EQ(services.actions, QStringList({"supervisor.stop", "worker.start", "worker.restart"}));

    // The boot switch turns the service's present automatic start around,
    // 100 ms later.
    child<QCheckBox>(panel, "startSupervisorOnBootCheck")->setChecked(false);
    child<QCheckBox>(panel, "startWorkerOnBootCheck")->setChecked(true);
    EXPECT_TRUE(autostart().value(QStringLiteral("services")).toMap().isEmpty());
    ASSERT_TRUE(vntest::waitUntil(
        [&] { return autostart().value(QStringLiteral("services")).toMap().size() == 2; }));
    QVariantMap switched = autostart().value(QStringLiteral("services")).toMap();
    EXPECT_EQ(switched.value(QStringLiteral("supervisor")), QVariant(false));
    EXPECT_EQ(switched.value(QStringLiteral("worker")), QVariant(true));

    // One click on the pair runs the Service pair twice: as a service, not
    // as the desktop user's start-up item.
    child<QRadioButton>(panel, "runWorkerAsServiceRadio")->setChecked(true);
    const QVariantMap state = autostart();
    EXPECT_EQ(state.value(QStringLiteral("services")).toMap().value(QStringLiteral("worker")),
              QVariant(true));
    EXPECT_EQ(state.value(QStringLiteral("startup_items")).toMap().value(QStringLiteral("worker")),
              QVariant(false));
    child<QRadioButton>(panel, "runWorkerAsDesktopUserRadio")->setChecked(true);
    const QVariantMap back = autostart();
    EXPECT_EQ(back.value(QStringLiteral("services")).toMap().value(QStringLiteral("worker")),
              QVariant(false));
    EXPECT_EQ(back.value(QStringLiteral("startup_items")).toMap().value(QStringLiteral("worker")),
              QVariant(true));
}

TEST_F(AdministrationPanelTest, ASecondClickWaitingBehindTheFirstDoesWhatTheCaptionSaidAtTheClick) {
    // Both services stopped; two clicks on "Start" come in quick
    // succession: the second waits in the event queue and runs while the
    // first one's busy cursor turns the event loop. Both started: neither
    // read the caption the other had just turned to "Stop".
    struct Case {
        const char* service;
        const char* button;
        void (AdministrationWidget::*click)();
    };
    const Case cases[] = {
        {"supervisor", "startStopSupervisorServiceButton",
         &AdministrationWidget::startStopSupervisorService},
        {"worker", "startStopWorkerServiceButton", &AdministrationWidget::startStopWorkerService},
    };
    services.answers["supervisor.isInstalled"] = true;
    services.answers["worker.isInstalled"] = true;
    services.follow = true;
    services.install();
    AdministrationWidget panel;
    activate(panel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        services.actions.clear();
        auto* button = child<QPushButton>(panel, c.button);
        ASSERT_EQ(button->text(), QStringLiteral("Start"));
        QTimer::singleShot(0, &panel, [&panel, &c] { (panel.*c.click)(); });
        (panel.*c.click)();
        ASSERT_TRUE(vntest::waitUntil([&] { return services.actions.size() >= 2; }));
        const QString start = QString::fromLatin1(c.service) + QStringLiteral(".start");
        EXPECT_EQ(services.actions, QStringList({start, start}));
        EXPECT_EQ(button->text(), QStringLiteral("Stop"));
    }
}

class NonAdministratorPanelTest : public AdministrationPanelTest {
protected:
    bool administrator() const override { return false; }
};

TEST_F(NonAdministratorPanelTest, TheServicesAreNotSteeredBySomebodyWhoIsNotAnAdministrator) {
    services.answers["supervisor.isInstalled"] = true;
    services.answers["worker.isInstalled"] = true;
    services.install();
    auto warnings = vntest::recorderFor(logging::logLevelWarning);
    warnings->clear();
    const int asked = sim().served(111);
    // The farm's module keeps what was asked for the program's lifetime
    // (earlier tests in this process asked too): nothing may be added.
    const QVariantMap before = autostart();
    AdministrationWidget panel;
    // Reading the configurations and logs is everybody's.
    activate(panel);
    EXPECT_EQ(panel.supervisorFetches(), 1);
    EXPECT_GE(panel.workerFetches(), 1);
    EXPECT_EQ(sim().served(111), asked + 1);
    EXPECT_GT(child<QTableWidget>(panel, "supervisorDetailsTable")->rowCount(), 0);

    // Reached from Python, where a plug-in might get hold of the panel.
    PythonQtObjectPtr context = ::util::getMainVornPythonContext();
    context.addObject(QStringLiteral("panel"), &panel);
    context.evalScript(
        QStringLiteral("panel.startStopSupervisorService()\n"
                       "panel.restartWorkerService()\n"
                       "panel.toggleSupervisorAutoStart(0)\n"));
    child<QRadioButton>(panel, "runWorkerAsServiceRadio")->setChecked(true);
    QTest::qWait(250);
    EXPECT_TRUE(services.actions.isEmpty()) << services.actions.join(", ").toStdString();
    EXPECT_EQ(autostart(), before) << "an autostart was asked for";
    EXPECT_GE(warnings->messages().filter(QStringLiteral("not a farm administrator")).size(), 4)
        << warnings->messages().join(" | ").toStdString();
}

}  // namespace
