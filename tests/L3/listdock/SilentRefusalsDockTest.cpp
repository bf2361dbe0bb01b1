// What a list dock tells the user instead of failing silently: a full
// reload the farm does not answer (reported until one succeeds, and tried
// again on its own), a filter term that reads like a comparison without
// its colon, and a preset the store did not keep (with the local settings
// keeping presets while the central store is off).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include "BuildPaths.h"
#include "ListDockTestSupport.h"
#include "ScreenshotFolder.h"
#include "config/InternalConfigManager.h"
#include "farm/CachedFarmQueries.h"
#include "farm/JobColumns.h"
#include "ui/widget/lists/ListDockPreferences.h"

using ui::widget::CustomModelViewDock;
using ui::widget::ListDockPreferences;
using vntest::spinUntil;

namespace {

class DockRefusalsTest : public ListDockFarmTest {
protected:
    void SetUp() override {
        ListDockFarmTest::SetUp();
        CustomModelViewDock::setPollEnabled(false);
        CustomModelViewDock::setReloadRetryMs(200);
    }
    void TearDown() override {
        CustomModelViewDock::setReloadRetryMs(0);
        CustomModelViewDock::setPollEnabled(true);
        sim().normalReplies();
        ListDockFarmTest::TearDown();
    }
    std::unique_ptr<CustomModelViewDock> makeDock() {
        auto dock = std::make_unique<CustomModelViewDock>();
        dock->setBackgroundFetch(ui::listdock::jobBackgroundFetch());
        dock->init(QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns().titles(),
                   ui::listdock::jobFetchFunction(), ui::listdock::jobBackgroundFunction({}));
        testers_ = std::make_unique<vntest::DockModelTesters>(*dock);
        return dock;
    }
    QLabel* hint(CustomModelViewDock& dock) {
        return dock.findChild<QLabel*>(QStringLiteral("filterHint"));
    }
    std::unique_ptr<vntest::DockModelTesters> testers_;
};

TEST_F(DockRefusalsTest, AFailedReloadIsReportedAndTriedAgainUntilTheFarmAnswers) {
    auto dock = makeDock();
    ASSERT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
    const int held = dock->items().size();
    ASSERT_GT(held, 0);
    QSignalSpy failed(dock.get(), &CustomModelViewDock::reloadFailed);
    QSignalSpy succeeded(dock.get(), &CustomModelViewDock::reloadSucceeded);

    sim().forceReply(FarmSim::kFail);
    util::resetQueryCachesForTesting();  // the first answer is cached for 10 s
    dock->resetModels();
    ASSERT_TRUE(spinUntil([&] { return failed.count() >= 1; }, 10000));
    EXPECT_TRUE(failed.first().first().toString().startsWith("The job list could not be loaded: "))
        << failed.first().first().toString().toStdString();
    EXPECT_FALSE(dock->reloadFailure().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
    EXPECT_EQ(dock->items().size(), held) << "the rows held stay";
    EXPECT_TRUE(dock->treeView()->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Tried again on its own, quietly: the list stays usable meanwhile.
    ASSERT_TRUE(spinUntil([&] { return failed.count() >= 2; }, 10000));
    EXPECT_TRUE(dock->treeView()->isEnabled());
    EXPECT_EQ(succeeded.count(), 0);

    sim().normalReplies();
    ASSERT_TRUE(spinUntil([&] { return succeeded.count() >= 1; }, 10000));
    EXPECT_TRUE(dock->reloadFailure().isEmpty());
    const int failures = failed.count();
    vntest::spinFor(600);
    EXPECT_EQ(failed.count(), failures) << "no retries once it loaded";
    EXPECT_EQ(succeeded.count(), 1);
}

// A farm that holds the request (a stopped supervisor holds its lock) is
// told as awaited once the notice time has passed, and only then: the
// answer that comes afterwards counts as the reload's success.
TEST_F(DockRefusalsTest, AReloadTheFarmHoldsIsToldAsAwaitedUntilItsAnswerComes) {
    auto dock = makeDock();
    ASSERT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
    QSignalSpy waiting(dock.get(), &CustomModelViewDock::reloadWaiting);
    QSignalSpy succeeded(dock.get(), &CustomModelViewDock::reloadSucceeded);
    CustomModelViewDock::setReloadWaitNoticeMs(300);
    {
        auto held = sim().lock();
        util::resetQueryCachesForTesting();  // the first answer is cached for 10 s
        dock->resetModels();
        ASSERT_TRUE(spinUntil([&] { return waiting.count() >= 1; }, 10000));
        EXPECT_EQ(waiting.first().first().toString(),
                  QStringLiteral("The supervisor has not answered for 1 s"));
        EXPECT_EQ(succeeded.count(), 0);
        EXPECT_FALSE(dock->items().isEmpty()) << "the rows held stay";
    }
    ASSERT_TRUE(spinUntil([&] { return succeeded.count() >= 1; }, 10000));
    EXPECT_EQ(waiting.count(), 1) << "told once per reload";

    // A reload the farm answers within the notice time says nothing more.
    CustomModelViewDock::setReloadWaitNoticeMs(5000);
    util::resetQueryCachesForTesting();
    dock->resetModels();
    ASSERT_TRUE(spinUntil([&] { return succeeded.count() >= 2; }, 10000));
    vntest::spinFor(300);
    EXPECT_EQ(waiting.count(), 1);
    CustomModelViewDock::setReloadWaitNoticeMs(0);
}

TEST_F(DockRefusalsTest, AComparisonWithoutItsColonGetsAHintInsteadOfAnEmptyList) {
    auto dock = makeDock();
    ASSERT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
    dock->show();
    auto* search = dock->findChild<QLineEdit*>(QStringLiteral("searchText"));
    ASSERT_NE(search, nullptr);
    struct Case {
        QString text;
        bool rows;
        QString hint;  // a part of the hint; empty: none shown
    };
    const std::vector<Case> cases = {
        {"priority>5000", false, "priority:>5000"},
        {"pending,priority<=3", false, "priority:<=3"},
        {"priority:>100000", false, ""},  // a valid term that matches nothing
        // A column the list does not have tests the first column: the list
        // turns empty, so the hint names the column and the list's columns.
        {"owner:=hana", false, "the list has no column \"owner\". Its columns are: id, "},
        {"pending,owner:=hana", false, "the list has no column \"owner\""},
        {"pending , Priority:>100000", false,
         "columns are named in lower case, as in priority:>100000"},
        {"priority:>0", true, ""},
        {"zzz-no-such-text", false, ""},  // free text without a comparison
        // A column and a value without a comparator name the comparators.
        {"user:nobody-here", false,
         "Column comparator in filter must be one of (:=, :==, :>, :>=, :<, :<=). For example: "
         "user:=nobody-here"},
        {"pending, status:pend", false, "status:=pend"},
        // Column terms run together with a blank instead of the separator.
        {"user:=nobody status:==pending", false,
         "terms are separated by \",\", as in user:=nobody,status:==pending"},
        {"name:=no such text", false, ""},  // a value with blanks is one value
        {"", true, ""},
    };
    for (const Case& c : cases) {
        search->setText(c.text);
        QApplication::processEvents();
        EXPECT_EQ(dock->treeView()->model()->rowCount() > 0, c.rows) << c.text.toStdString();
        if (c.hint.isEmpty()) {
            EXPECT_TRUE(dock->filterHintText().isEmpty())
                << c.text.toStdString() << ": " << dock->filterHintText().toStdString();
            EXPECT_FALSE(hint(*dock)->isVisible()) << c.text.toStdString();
        } else {
            EXPECT_TRUE(dock->filterHintText().contains(c.hint))
                << c.text.toStdString() << ": " << dock->filterHintText().toStdString();
            EXPECT_TRUE(hint(*dock)->isVisible()) << c.text.toStdString();
        }
    }
    // Valid filters keep their meaning: the colon form compares priorities.
    search->setText("priority:>5000");
    QApplication::processEvents();
    EXPECT_TRUE(dock->filterHintText().isEmpty());

    search->setText("priority>5000");
    QApplication::processEvents();
    dock->resize(700, 300);
    const QString dir = vntest::screenshotFolder();
    QDir().mkpath(dir);
    EXPECT_TRUE(dock->grab().save(dir + "/list-filter-hint.png"));
    search->setText("owner:=hana");
    QApplication::processEvents();
    EXPECT_TRUE(dock->grab().save(dir + "/list-filter-unknown-column.png"));
}

// A term whose pattern cannot be read ("name:==(", typed on the way to
// "name:==(a|b)") matches no row, as the filter language has it: the list
// turned empty without a word. The term is told under the search line,
// which is framed in red.
TEST_F(DockRefusalsTest, ATermWhosePatternCannotBeReadIsToldWhyTheListIsEmpty) {
    auto dock = makeDock();
    ASSERT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
    dock->show();
    auto* search = dock->findChild<QLineEdit*>(QStringLiteral("searchText"));
    ASSERT_NE(search, nullptr);
    const int all = dock->treeView()->model()->rowCount();
    ASSERT_GT(all, 0);
    search->setText("priority:>5000");
    QApplication::processEvents();
    const int filtered = dock->treeView()->model()->rowCount();
    ASSERT_GT(filtered, 0);
    ASSERT_LT(filtered, all);
    const auto told = [](const char* term, const char* reason) {
        return QStringLiteral(
                   "The filter term \"%1\" matches no row: its pattern cannot be "
                   "read (%2).")
            .arg(QString::fromUtf8(term), QString::fromUtf8(reason));
    };
    struct Case {
        QString text;
        int rows;
        QStringList hint;  // lines of the hint; empty: none shown
    };
    const std::vector<Case> cases = {
        {"name:==(", 0, {told("name:==(", "unexpected end")}},
        {"priority:>5000,name:==(", 0, {told("name:==(", "unexpected end")}},
        {"[job , name:==a)",
         0,
         {told("[job", "unexpected end"), told("name:==a)", "missing left delim")}},
        // Text shown as written, never as markup.
        {"name:==<b>(", 0, {told("name:==<b>(", "unexpected end")}},
        {"priority:>5000,name:==.*", filtered, {}},
        {"", all, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        search->setText(c.text);
        QApplication::processEvents();
        EXPECT_EQ(dock->treeView()->model()->rowCount(), c.rows);
        EXPECT_EQ(dock->filterHintText(), c.hint.join('\n'));
        EXPECT_EQ(hint(*dock)->isVisible(), !c.hint.isEmpty());
        EXPECT_EQ(hint(*dock)->textFormat(), Qt::PlainText);
        EXPECT_EQ(search->styleSheet().contains("border"), !c.hint.isEmpty());
    }
    // The hint stays while the term does, whatever rows come.
    search->setText("priority:>5000,name:==(");
    QApplication::processEvents();
    dock->resetModels();
    ASSERT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
    EXPECT_EQ(dock->treeView()->model()->rowCount(), 0);
    EXPECT_EQ(dock->filterHintText(), told("name:==(", "unexpected end"));
    dock->resize(700, 300);
    const QString dir = vntest::screenshotFolder();
    QDir().mkpath(dir);
    EXPECT_TRUE(dock->grab().save(dir + "/list-filter-unreadable-term.png"));
    search->setText("");
    QApplication::processEvents();
}

/// Answers the next input dialog with the text.
void answerName(const QString& text) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, text] {
        auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (input == nullptr && ++*tries < 500) {
            return;
        }
        if (input != nullptr) {
            input->setTextValue(text);
            input->accept();
        }
        timer->stop();
        timer->deleteLater();
    });
    timer->start(10);
}

QMessageBox* visibleBox(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box != nullptr && box->isVisible() && box->windowTitle() == title) {
            return box;
        }
    }
    return nullptr;
}

TEST_F(DockRefusalsTest, PresetsAreKeptLocallyWithoutTheCentralStoreAndARefusalIsTold) {
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    ListDockPreferences::install(ListDockPreferences::central());
    // The local settings are the process's: the preset an earlier round
    // kept goes first, or its name is asked about as taken (a question the
    // test does not answer, which held the run for good).
    ListDockPreferences::current().removePreset(QString(), QStringLiteral("job"),
                                                QStringLiteral("Mine"));
    {
        auto dock = makeDock();
        ASSERT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
        dock->setLevelState({"Status", "User"});
        answerName("Mine");
        dock->findChild<QToolButton*>("addPresetButton")->released();
        auto* combo = dock->findChild<QComboBox*>("presetCombo");
        ASSERT_EQ(combo->count(), 1);
        EXPECT_EQ(combo->currentText(), "Mine");
        EXPECT_EQ(visibleBox("Preset not saved"), nullptr);
    }
    // A new dock (the next start) reads it back.
    {
        auto dock = makeDock();
        ASSERT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
        ASSERT_EQ(dock->presets().size(), 1);
        EXPECT_EQ(dock->presets().first().name, "Mine");
        EXPECT_EQ(dock->presets().first().state, (QStringList{"Status", "User"}));
    }
    // A store that keeps nothing: the user is told, with its reason.
    ListDockPreferences refusing = ListDockPreferences::central();
    refusing.addPreset = [](const QString&, const TreeModelPreset&) {};
    refusing.presets = [](const QString&, const QString&) { return QList<TreeModelPreset>(); };
    refusing.lastError = [] { return QStringLiteral("the store is read-only"); };
    ListDockPreferences::install(refusing);
    {
        auto dock = makeDock();
        ASSERT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
        dock->setLevelState({"Status"});
        dock->resize(700, 300);
        dock->show();
        answerName("Lost");
        dock->findChild<QToolButton*>("addPresetButton")->released();
        QMessageBox* box = visibleBox("Preset not saved");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "The preset 'Lost' could not be saved.");
        EXPECT_EQ(box->informativeText(), "the store is read-only");
        const QString dir = vntest::screenshotFolder();
        QDir().mkpath(dir);
        EXPECT_TRUE(box->grab().save(dir + "/preset-not-saved.png"));
        box->close();
    }
    vntest::installMemoryDockStore();
}

}  // namespace
