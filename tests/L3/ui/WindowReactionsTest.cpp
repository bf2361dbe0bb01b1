// The window's filter proxies and its reactions to settings the
// Preferences dialog changed (run as the dialog runs them when it closes).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "WindowTestSupport.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "farm/FarmRecordConversion.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "model/DataModelManager.h"
#include "model/FrameModel.h"
#include "model/FrameThumbnailDelegate.h"
#include "model/InstanceModel.h"
#include "model/JobFieldFilterProxyModel.h"
#include "model/SpacedItemDelegate.h"
#include "model/WorkerFieldFilterProxyModel.h"
#include "process/BackgroundProcessManager.h"
#include "type/ValueTypes.h"
#include "ui/widget/viewers/BookmarkText.h"

namespace {

std::shared_ptr<config::IConfig> setting(const type::ConfigDetail& detail) {
    return config::ConfigManager::config(detail);
}

// What the Preferences dialog does on closing: every setting's reaction.
void closePreferences(const QList<const type::ConfigDetail*>& details) {
    for (const type::ConfigDetail* detail : details) {
        setting(*detail)->endConfiguration();
    }
}

// The rows (by their column 0 text) a proxy lets through for the text,
// over a flat model where row r holds "needle" in column r only.
QStringList passing(QSortFilterProxyModel* proxy, int columns, const QString& text) {
    QStandardItemModel source(columns, columns);
    for (int row = 0; row < columns; ++row) {
        for (int column = 0; column < columns; ++column) {
            source.setItem(row, column,
                           new QStandardItem(column == row ? QStringLiteral("needle")
                                                           : QStringLiteral("r%1").arg(row)));
        }
    }
    proxy->setSourceModel(&source);
    proxy->setFilterRegExp(text);
    QStringList rows;
    for (int row = 0; row < proxy->rowCount(); ++row) {
        const QModelIndex source0 = proxy->mapToSource(proxy->index(row, 0));
        rows << QString::number(source0.row());
    }
    proxy->setSourceModel(nullptr);
    return rows;
}

using WindowReactionsTest = WindowFarmTest;

TEST_F(WindowReactionsTest, TheFourFilterProxiesSearchTheirColumns) {
    auto& w = window();
    ASSERT_NE(w.jobFilterProxy(), nullptr);
    ASSERT_NE(w.workerFilterProxy(), nullptr);
    EXPECT_EQ(w.jobFilterProxy()->parent(), &w);
    EXPECT_EQ(w.jobFilterProxy()->sourceModel(), nullptr);
    EXPECT_EQ(w.workerFilterProxy()->sourceModel(), nullptr);
    // The trees show the data-model manager's models through their proxies.
    EXPECT_EQ(w.form()->framesTree->model(), w.framesFilterProxy());
    EXPECT_EQ(w.framesFilterProxy()->sourceModel(), model::DataModelManager::frameModel().get());
    EXPECT_EQ(w.form()->framesTree->header()->sortIndicatorSection(), 1);
    EXPECT_EQ(w.form()->instancesTree->model(), w.instancesFilterProxy());
    EXPECT_EQ(w.instancesFilterProxy()->sourceModel(),
              model::DataModelManager::instanceModel().get());
    EXPECT_EQ(w.form()->instancesTree->header()->sortIndicatorSection(), 0);
    EXPECT_EQ(w.form()->instancesTree->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // Thumbnails in the frames tree's first column, spaced rows for instances.
    EXPECT_NE(dynamic_cast<model::FrameThumbnailDelegate*>(
                  w.form()->framesTree->itemDelegateForColumn(0)),
              nullptr);
    EXPECT_NE(dynamic_cast<model::SpacedItemDelegate*>(w.form()->instancesTree->itemDelegate()),
              nullptr);

    setting(config::constants::configUIFilterTermSeparator)->setValue(QStringLiteral(","));
    w.jobsSearchChange(QStringLiteral("user:ann ,  status:running"));
    EXPECT_EQ(w.jobFilterProxy()->filterRegExp().pattern(),
              QStringLiteral("user:ann,status:running"));
    w.workersSearchChange(QStringLiteral("name:r1 ,  state:idle"));
    EXPECT_EQ(w.workerFilterProxy()->filterRegExp().pattern(),
              QStringLiteral("name:r1 ,  state:idle"));

    EXPECT_EQ(passing(w.framesFilterProxy(), 9, QStringLiteral("needle")),
              (QStringList{"2", "3", "7", "8"}));
    EXPECT_EQ(passing(w.instancesFilterProxy(), 4, QStringLiteral("needle")),
              (QStringList{"0", "1", "2"}));
    EXPECT_EQ(passing(w.jobFilterProxy(), 12, QStringLiteral("needle")).size(), 12);
    EXPECT_EQ(passing(w.workerFilterProxy(), 11, QStringLiteral("needle")),
              (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "9", "10"}));
}

TEST_F(WindowReactionsTest, TabPositionsFollowTheSettingAndOuterSidesAddsVerticalTabs) {
    auto& w = window();
    w.init();
    auto tabs = setting(config::constants::configUIPanelTabPosition);
    auto choose = [&](const QString& entry) {
        ChoiceValue value = tabs->value().value<ChoiceValue>();
        value.second = entry;
        tabs->setValue(QVariant::fromValue(value));
        closePreferences({&config::constants::configUIPanelTabPosition});
    };
    choose(QStringLiteral("Left"));
    EXPECT_EQ(w.tabPosition(Qt::BottomDockWidgetArea), QTabWidget::West);
    EXPECT_EQ(w.dockOptions(), QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    choose(QStringLiteral("Outer Sides"));
    choose(QStringLiteral("Outer Sides"));
    EXPECT_TRUE(w.dockOptions().testFlag(QMainWindow::VerticalTabs));
    choose(QStringLiteral("Top"));
    EXPECT_EQ(w.tabPosition(Qt::LeftDockWidgetArea), QTabWidget::North);
    EXPECT_EQ(w.dockOptions(), QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
}

TEST_F(WindowReactionsTest, SubmissionPathsAreStoredWithForwardSlashesAndNameTheMenuEntry) {
    auto& w = window();
    w.init();
    EXPECT_EQ(w.form()->openPluginDirectoryAction->text(),
              QStringLiteral("Open Plugin Directory..."));
    auto paths = setting(config::constants::configSubmissionAdditionalPluginPaths);
    paths->setValue(QStringList{QStringLiteral("C:\\farm\\submit"), QStringLiteral("/srv/sub")});
    closePreferences({&config::constants::configSubmissionAdditionalPluginPaths});
    EXPECT_EQ(paths->value().toStringList(),
              (QStringList{QStringLiteral("C:/farm/submit"), QStringLiteral("/srv/sub")}));
    EXPECT_EQ(w.form()->openPluginDirectoryAction->text(),
              QStringLiteral("Open Plugin Directories..."));
}

TEST_F(WindowReactionsTest, AChangedFontSizeReachesTheApplicationAndTheLogPanes) {
    auto& w = window();
    w.init();
    auto size = setting(config::constants::configUIFontSize);
    const int before = QApplication::font().pointSize();
    // Closing Preferences without a change leaves the font alone.
    size->initDisplay();
    closePreferences({&config::constants::configUIFontSize});
    EXPECT_EQ(QApplication::font().pointSize(), before);

    const int bigger = before + 4;
    size->initDisplay();
    size->setValue(bigger);
    closePreferences({&config::constants::configUIFontSize});
    EXPECT_EQ(QApplication::font().pointSize(), bigger);
    EXPECT_EQ(config::InternalConfigManager::fixedFont().pointSize(), bigger);
    EXPECT_EQ(w.form()->stdoutBookmarkText->font().pointSize(), bigger);
    EXPECT_EQ(w.form()->stderrBookmarkText->font().pointSize(), bigger);
}

TEST_F(WindowReactionsTest, TheAutomaticLogRefreshIsFiledAndOutlivesTheWindowHarmlessly) {
    // Jobs whose first instance has logs.
    int id = -1;
    {
        auto lock = sim().lock();
        for (int i = 0; i < 12; ++i) {
            sim().tick(20);
        }
        for (int job = 1000; job < 1012 && id < 0; ++job) {
            if (!sim().state().log(job, 0, FarmState::kStdout).empty()) {
                id = job;
            }
        }
    }
    ASSERT_GT(id, 0);
    // A refresh asked every 6 ms, switched on before the window: it is
    // filed at the shortest pause the setting allows (6 s), since one every
    // few milliseconds kept the GUI thread busy for good.
    setting(config::constants::configVornAutoRefreshLogInterval)->setValue(0.0001);
    setting(config::constants::configVornAutoRefreshLogs)->setValue(true);
    window().init();
    auto refreshes = process::BackgroundProcessManager::me();
    const QString category = QStringLiteral("Vorn");
    const QString name = QStringLiteral("VORN_AUTO_REFRESH_LOGS");
    EXPECT_EQ(refreshes->interval(category, name), 6000);
    // Its timer, fired by hand below: the test does not wait 6 s a time.
    QTimer* timer = nullptr;
    for (QTimer* filed : refreshes->findChildren<QTimer*>()) {
        if (filed->isActive() && filed->interval() == 6000) {
            timer = filed;
        }
    }
    ASSERT_NE(timer, nullptr);
    auto fire = [&timer] { QMetaObject::invokeMethod(timer, "timeout"); };
    // Both log panes on screen, showing the job's logs.
    window().resize(1400, 900);
    window().show();
    window().addDockWidget(Qt::RightDockWidgetArea, dock("stdoutDock"));
    window().splitDockWidget(dock("stdoutDock"), dock("stderrDock"), Qt::Horizontal);
    for (const char* name : {"stdoutDock", "stderrDock"}) {
        dock(name)->show();
        dock(name)->raise();
    }
    std::shared_ptr<type::VornJob> job;
    {
        auto lock = sim().lock();
        job = ::util::vornJobFromVnJob(sim().state().findJob(id));
    }
    window().jobSelected(job);
    const QString header = QStringLiteral("Job Instance: %1.0").arg(id);
    ASSERT_TRUE(vntest::spinUntil(
        [&] {
            return window().form()->stdoutBookmarkText->document()->toPlainText().contains(header);
        },
        15000));
    // The selection read each log once; every further read is the filed
    // refresh's, of both panes, each time its timer fires (fired here by
    // hand, five times in a row: each newer read supersedes the one before).
    enum { kStdoutTag = 104, kStderrTag = 105 };
    const int stdoutReads = sim().served(kStdoutTag);
    const int stderrReads = sim().served(kStderrTag);
    for (int fired = 1; fired <= 5; ++fired) {
        fire();
        ASSERT_TRUE(vntest::spinUntil(
            [&] {
                return sim().served(kStdoutTag) >= stdoutReads + fired &&
                       sim().served(kStderrTag) >= stderrReads + fired;
            },
            10000))
            << sim().served(kStdoutTag) - stdoutReads << " stdout and "
            << sim().served(kStderrTag) - stderrReads << " stderr reads";
    }

    // Switched off: the filed refresh keeps running (until the program ends).
    setting(config::constants::configVornAutoRefreshLogs)->setValue(false);
    closePreferences({&config::constants::configVornAutoRefreshLogs});
    EXPECT_EQ(refreshes->interval(category, name), 6000);
    // Its timer fires after the window is gone and reads nothing more.
    dropWindow();
    vntest::spinFor(50);
    const int stdoutGone = sim().served(kStdoutTag);
    const int stderrGone = sim().served(kStderrTag);
    fire();
    vntest::spinFor(100);
    EXPECT_EQ(sim().served(kStdoutTag), stdoutGone);
    EXPECT_EQ(sim().served(kStderrTag), stderrGone);
}

}  // namespace
