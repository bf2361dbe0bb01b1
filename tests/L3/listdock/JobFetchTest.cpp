// The job list's query (field exclusions, column filters with their
// warnings), the ETA and Average column functions and the row colours.
#include <QDateTime>
#include <QSignalSpy>

#include "ListDockTestSupport.h"
#include "RecordingLogger.h"
#include "api/VnField.h"
#include "api/VnFilter.h"
#include "api/VnQuery.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "context/JobStore.h"
#include "farm/JobColumns.h"
#include "farm/ListRows.h"
#include "util/SystemUtil.h"

namespace {

QString text(const VnString& s) {
    return QString::fromUtf8(s.value(), s.length());
}

QStringList fieldsOf(const VnQuery& q) {
    QStringList out;
    for (int i = 0; i < q.fields().length(); ++i)
        out << text(q.fields().get(i)->value());
    return out;
}

// (name, sign, first value) of each filter named in `names`.
QList<QStringList> filtersOf(const VnQuery& q, const QStringList& names) {
    QList<QStringList> out;
    for (int i = 0; i < q.filters().length(); ++i) {
        const VnFilter* f = q.filters().get(i);
        if (!names.contains(text(f->name())))
            continue;
        QString value;
        if (f->fields().length() > 0)
            value = text(f->fields().get(0)->value());
        out << QStringList{text(f->name()), text(f->sign()), value};
    }
    return out;
}

class JobFetchTest : public ::testing::Test {
protected:
    void TearDown() override {
        config::ConfigManager::config(config::constants::configUIExcludeJobColumns)
            ->setValue(QStringList());
        config::ConfigManager::config(config::constants::configUIJobColumnFilters)
            ->setValue(QVariant::fromValue(type::Table()));
    }
};

TEST_F(JobFetchTest, FortyTwoFieldsAndExclusionsMatchCaseSensitively) {
    EXPECT_EQ(fieldsOf(ui::listdock::jobQuery()), ::util::jobListFields());
    EXPECT_EQ(::util::jobListFields().size(), 42);
    config::ConfigManager::config(config::constants::configUIExcludeJobColumns)
        ->setValue(QStringList{"env", "ENV", "Name"});
    const QStringList fields = fieldsOf(ui::listdock::jobQuery());
    EXPECT_EQ(fields.size(), 41);
    EXPECT_FALSE(fields.contains("env"));
    EXPECT_TRUE(fields.contains("name"));
}

TEST_F(JobFetchTest, ColumnFiltersBecomeFarmFiltersAndBadRowsAreLoggedAndDropped) {
    auto warnings = vntest::recorderFor(logging::logLevelWarning);
    warnings->clear();
    type::Table rows{{"username", "=", "USERNAME"},
                     {" ", "=", "x"},
                     {"priority", "=~", "5"},
                     {"cluster", "=", "  "},
                     {"status", "<>"},
                     {"  priority ", " >= ", " 10 ", "ignored"}};
    config::ConfigManager::config(config::constants::configUIJobColumnFilters)
        ->setValue(QVariant::fromValue(rows));
    const VnQuery q = ui::listdock::jobQuery();
    const QList<QStringList> filters = filtersOf(q, {"username", "priority", "cluster", "status"});
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters.at(0), (QStringList{"username", "=", util::username()}));
    EXPECT_EQ(filters.at(1).mid(0, 1), QStringList{"priority"});
    EXPECT_TRUE(filters.at(1).at(2).contains("10"));
    const QStringList messages = warnings->messages();
    EXPECT_TRUE(messages.contains("Column name in filter cannot be empty."));
    EXPECT_TRUE(
        messages.contains("Column comparator in filter must be one of (<, >, <=, >=, =, <>, !=)."));
    EXPECT_TRUE(messages.contains("Column value in filter cannot be empty."));
    EXPECT_EQ(messages.size(), 3);
}

// The job store holding one job row, for the column functions: a function's
// value goes in as the dock writes it, through the store.
struct OneJob {
    explicit OneJob(const std::shared_ptr<type::VornJob>& job) { update(job); }
    // A newer record of the job, as a reload, a feed batch or a poll brings it.
    void update(const std::shared_ptr<type::VornJob>& job) {
        QMap<QVariant, type::VornItemData> rows;
        rows.insert(job->id, util::jobItemData(job));
        store.applyUpdates(rows);
    }
    void run(const CustomModelViewDock::ColumnFunction& function, int column) {
        const type::VornItemData* row = store.row(QVariant(1));
        ASSERT_NE(row, nullptr);
        const QVariant value = function(*row);
        if (value.isValid()) {
            type::VornItemData changed;
            changed.kind = row->kind;
            changed.values.insert(column, value);
            store.applyUpdates({{QVariant(1), changed}});
        }
    }
    QVariant cell(int column) const {
        const type::VornItemData* row = store.row(QVariant(1));
        return row != nullptr ? row->values.value(column) : QVariant();
    }
    context::JobStore store;
};

std::shared_ptr<type::VornJob> runningJob(int running, double average) {
    auto job = std::make_shared<type::VornJob>();
    job->id = 1;
    job->status = QStringLiteral("running");
    job->todo = 10;
    job->todoTally.total = 10;
    job->todoTally.done = 4;
    job->todoTally.running = running;
    job->averageTime = average;
    return job;
}

TEST(JobColumnFunctions, EtaFromRunningItemsAndAverageTime) {
    auto job = runningJob(2, 30.0);
    OneJob one(job);
    one.run(ui::listdock::etaColumnFunction(), 6);
    EXPECT_EQ(one.cell(6).toString(), QStringLiteral("01:30"));
    // The record keeps the estimate, in seconds.
    ASSERT_EQ(job->eta.userType(), QMetaType::Double);
    EXPECT_EQ(job->eta.toDouble(), 90.0);
    one.run(ui::listdock::averageColumnFunction(), 9);
    EXPECT_EQ(one.cell(9).toString(), QStringLiteral("30s"));

    auto idle = runningJob(0, 30.0);
    OneJob two(idle);
    two.run(ui::listdock::etaColumnFunction(), 6);
    EXPECT_EQ(two.cell(6).toString(), QStringLiteral("--"));
    EXPECT_EQ(idle->eta.toString(), QStringLiteral("--"));
    auto none = runningJob(1, 0.0);
    OneJob three(none);
    three.run(ui::listdock::averageColumnFunction(), 9);
    EXPECT_EQ(three.cell(9).toString(), QStringLiteral("--"));
}

// The estimate the ETA column computed is worked out again from each newer
// record of the job, with the average carried over and the farm's newer
// counts of its work items, whatever estimate the farm sends; a job that no
// longer runs has none. The store carries it over, so every list of the
// store shows it.
TEST(JobColumnFunctions, EtaFollowsTheCountsOfEachNewerRecord) {
    const QDateTime farmEta = QDateTime::currentDateTimeUtc().addSecs(600);
    const QVariant dashes = QStringLiteral("--");
    struct Case {
        const char* name;
        bool update;
        QVariant newEta;  // the estimate in the newer record
        int running;
        int done;
        QString status;
        QVariant eta;  // the record's estimate afterwards
        QString shown;
    } cases[] = {
        {"first load", false, QVariant(), 2, 4, "running", 90.0, "01:30"},
        {"update with a new eta", true, farmEta.addSecs(60), 2, 4, "running", 90.0, "01:30"},
        {"update without eta", true, dashes, 2, 4, "running", 90.0, "01:30"},
        {"update with eta left out of the query", true, QVariant(), 2, 4, "running", 90.0, "01:30"},
        // 6 items left among 5 running, 30 s each.
        {"more items running", true, farmEta, 5, 4, "running", 36.0, "36s"},
        // 3 left among 2 running: the estimate moves as the job goes on.
        {"more items done", true, dashes, 2, 7, "running", 45.0, "45s"},
        {"finished job", true, dashes, 0, 10, "complete", dashes, "--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = runningJob(2, 30.0);
        first->eta = farmEta;
        OneJob one(first);
        // Loaded: the row shows what the farm gave until the ETA is computed.
        EXPECT_EQ(one.cell(6), QVariant(farmEta));
        one.run(ui::listdock::etaColumnFunction(), 6);
        ASSERT_EQ(first->eta, QVariant(90.0));
        auto record = first;
        if (c.update) {
            // Twice: a feed batch and then a poll bring the same record.
            for (int i = 0; i < 2; ++i) {
                record = runningJob(c.running, 0.0);
                record->status = c.status;
                record->todoTally.done = c.done;
                record->eta = c.newEta;
                one.update(record);
            }
        }
        EXPECT_EQ(record->eta, c.eta);
        EXPECT_EQ(record->eta.userType(), c.eta.userType());
        EXPECT_EQ(one.cell(6).toString(), c.shown);
        EXPECT_EQ(one.store.job(1), record);
        EXPECT_EQ(record->averageTime, 30.0);
        if (c.update) {
            EXPECT_EQ(one.cell(9).toString(), QStringLiteral("30s"));
        }
    }
}

// The average worked out from the job's whole record (after the ETA column
// ran on the chosen row, which then knew none) writes the row's ETA and
// Average at once, through the store.
TEST(JobColumnFunctions, AnAverageFoundLaterWritesTheEtaAndAverage) {
    auto job = runningJob(2, 0.0);
    OneJob one(job);
    one.run(ui::listdock::etaColumnFunction(), 6);
    one.run(ui::listdock::averageColumnFunction(), 9);
    ASSERT_EQ(one.cell(6).toString(), QStringLiteral("--"));
    ASSERT_EQ(one.cell(9).toString(), QStringLiteral("--"));
    QSignalSpy changed(&one.store, &context::RowStore::changed);
    one.store.setAverageTime(1, 30.0);
    EXPECT_EQ(one.cell(6).toString(), QStringLiteral("01:30"));
    EXPECT_EQ(one.cell(9).toString(), QStringLiteral("30s"));
    EXPECT_EQ(job->averageTime, 30.0);
    EXPECT_EQ(job->eta, QVariant(90.0));
    EXPECT_EQ(changed.count(), 1);
    // The same average again changes nothing and tells nobody.
    one.store.setAverageTime(1, 30.0);
    EXPECT_EQ(changed.count(), 1);
    // None known: dashes; a job the store lacks: nothing.
    one.store.setAverageTime(1, 0.0);
    EXPECT_EQ(one.cell(6).toString(), QStringLiteral("--"));
    EXPECT_EQ(one.cell(9).toString(), QStringLiteral("--"));
    one.store.setAverageTime(2, 30.0);
    EXPECT_EQ(one.store.size(), 1);
}

TEST(JobRows, ProgressIsCutAndBackgroundFollowsTheStatusColours) {
    auto job = runningJob(1, 0.0);
    job->todo = 8;
    job->todoTally.complete = 3;
    EXPECT_EQ(util::jobItemData(job).values.value(1).toString(), QStringLiteral("37%"));
    job->todoTally.total = 0;
    EXPECT_EQ(util::jobItemData(job).values.value(1).toString(), QStringLiteral("100%"));
    OneJob one(job);
    auto background = ui::listdock::jobBackgroundFunction([] {
        return QMap<QString, QColor>{{QStringLiteral("running"), QColor(Qt::blue)}};
    });
    QVector<QVariant> values(::util::jobColumns().count());
    const type::VornItemData* row = one.store.row(QVariant(1));
    ASSERT_NE(row, nullptr);
    for (auto it = row->values.cbegin(); it != row->values.cend(); ++it) {
        values[it.key()] = it.value();
    }
    const auto item = std::make_shared<type::VornItem>(values, nullptr);
    EXPECT_EQ(background(item).value<QColor>(), QColor(Qt::blue));
    item->setData(2, QStringLiteral("unknown state"));
    EXPECT_FALSE(background(item).value<QColor>().isValid());
}

}  // namespace
