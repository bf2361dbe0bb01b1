// The lists' column tables drive the docks: the job query asks the farm for
// every column's fields, the headers are the table's titles, each cell holds
// the table's value, the filter box searches the table's searched columns,
// the filter panel offers the table's panel columns and gives exactly its
// date columns date fields, and the sort rules follow the table.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>

#include "ListDockTestSupport.h"
#include "api/VnField.h"
#include "api/VnQuery.h"
#include "farm/JobColumns.h"
#include "farm/ListRows.h"
#include "farm/WorkerColumns.h"
#include "type/VornJob.h"
#include "type/VornWorker.h"
#include "ui/widget/lists/AdvancedFilterWidget.h"
#include "ui/widget/lists/DateTypeWidget.h"
#include "ui/widget/lists/DynamicSearchFieldWidget.h"

using ui::widget::CustomModelViewDock;
using vntest::spinUntil;

namespace {

// Each field name is read with its explicit length, so the conversion does not depend on where the
// bytes end. The names come out in the query's own order.
QStringList queryFields(const VnQuery& q) {
    QStringList out;
    for (int i = 0; i < q.fields().length(); ++i) {
        const VnString& s = q.fields().get(i)->value();
        out << QString::fromUtf8(s.value(), s.length());
    }
    return out;
}

// Every call builds fresh jobs with the same values, so a test can hand this function to the dock
// as its fetch and call it again for the expected rows. Most values vary with the id: job 2 has
// priority 42 and 6 of its 10 tasks complete.
CustomModelViewDock::Rows tableJobRows() {
    CustomModelViewDock::Rows rows;
    for (int id = 1; id <= 3; ++id) {
        auto job = std::make_shared<type::VornJob>();
        job->id = id;
        job->status = QStringLiteral("running");
        job->name = QStringLiteral("comp %1").arg(id);
        job->priority = 40 + id;
        job->user = QStringLiteral("ann");
        job->cpus = 4;
        job->todo = 10;
        job->todoTally.total = 10;
        job->todoTally.complete = id * 3;
        job->todoTally.running = 1;
        // The id doubles as the day of the month, so an id past 31 would give an invalid date.
        job->timeSubmit = QDateTime(QDate(2026, 1, id), QTime(3, 4, 5));
        job->timeStart = QDateTime(QDate(2026, 1, id), QTime(4, 4, 5));
        job->timeComplete = QDateTime(QDate(2026, 1, id), QTime(5, 4, 5));
        rows.insert(util::jobItemKey(*job), util::jobItemData(job));
    }
    return rows;
}

// Three idle workers whose names, slots and memory are picked so that sorting them as plain text
// would give a different order from sorting by number. The remaining fields are the same for all
// three.
CustomModelViewDock::Rows workerRows() {
    CustomModelViewDock::Rows rows;
    struct Worker {
        const char* name;
        const char* slotText;
        int memoryUsed;
        int memory;
    };
    for (const Worker& w :
         {Worker{"render10", "10/32", 512, 16000}, Worker{"render9", "2/16", 2048, 64000},
          Worker{"render1", "1/8", 1024, 32000}}) {
        auto worker = std::make_shared<type::VornWorker>();
        worker->name = QString::fromLatin1(w.name);
        worker->state = QStringLiteral("idle");
        worker->slot = QString::fromLatin1(w.slotText);
        worker->memoryUsed = w.memoryUsed;
        worker->memory = w.memory;
        worker->os = QStringLiteral("linux");
        worker->cluster = QStringLiteral("/");
        worker->groups = QStringLiteral("gpu");
        worker->version = QStringLiteral("7.5-0");
        worker->runningJobs = QStringLiteral("1000.1");
        worker->address = QStringLiteral("127.0.1.1");
        worker->macAddress = QStringLiteral("02:00:00:00:00:01");
        rows.insert(util::workerItemKey(*worker), util::workerItemData(worker));
    }
    return rows;
}

class ColumnTable : public ::testing::Test {
protected:
    void SetUp() override {
        vntest::installMemoryDockStore();
        vntest::installTestLevels();
        CustomModelViewDock::setPollEnabled(false);
    }
    // The testers were built on the dock, so they go first. Polling is a static setting that
    // outlives the fixture, and it is turned on again only once the dock is gone.
    void TearDown() override {
        testers_.reset();
        dock_.reset();
        CustomModelViewDock::setPollEnabled(true);
    }
    // Sets up the dock under test and returns once its first fetch has finished, so callers can
    // read rows straight away. Any type other than "job" gets the title "Workers".
    void makeDock(const QString& type, const util::ListColumns& columns,
                  CustomModelViewDock::FetchFunction fetch) {
        dock_ = std::make_unique<CustomModelViewDock>();
        dock_->init(
            type == QLatin1String("job") ? QStringLiteral("Jobs") : QStringLiteral("Workers"), type,
            columns, std::move(fetch), CustomModelViewDock::BackgroundFunction());
        // The testers are attached before the wait, so they are already in place while the dock
        // finishes loading.
        testers_ = std::make_unique<vntest::DockModelTesters>(*dock_);
        ASSERT_TRUE(spinUntil([&] { return !dock_->reloading(); }));
    }
    // Reads the model the view shows, not the dock's item model, so the titles are checked as they
    // reach the user.
    QStringList headers() const {
        QAbstractItemModel* view = dock_->treeView()->model();
        QStringList out;
        for (int c = 0; c < view->columnCount(); ++c)
            out << view->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    QStringList offered() const {
        auto* combo =
            dock_->advancedFilter()->findChild<QComboBox*>(QStringLiteral("addFieldCombo"));
        QStringList out;
        // Counting starts at 1 because the combo's first entry is not one of the column titles.
        for (int i = 1; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
    // The titles whose filter panel field is a date field.
    QStringList dateFields() {
        ui::widget::AdvancedFilterWidget* panel = dock_->advancedFilter();
        auto* combo = panel->findChild<QComboBox*>(QStringLiteral("addFieldCombo"));
        QStringList out;
        // The titles are collected once before the loop, so picking entries in the combo does not
        // disturb the iteration. Picking a title is what adds its field to the panel, and the new
        // field is expected at the end of the list.
        for (const QString& title : offered()) {
            const int before = panel->fields().size();
            combo->setCurrentText(title);
            EXPECT_EQ(panel->fields().size(), before + 1) << title.toStdString();
            // The expectation above does not stop the test, so the count is checked again here.
            // Without it, a title that added nothing would be judged by the previous title's
            // field, or last() would be called on an empty list.
            if (panel->fields().size() > before &&
                qobject_cast<ui::widget::fieldtype::DateTypeWidget*>(
                    panel->fields().last()->fieldType()) != nullptr) {
                out << title;
            }
        }
        // The fields added while probing must not stay behind, since the caller goes on to check
        // which rows the dock shows.
        panel->clear();
        return out;
    }
    // Whether the filter text keeps any row.
    bool filterKeeps(const QString& text) {
        // The filter stays set after the call, so a test that needs every row afterwards has to
        // reset it. The rows are read right away, without waiting.
        dock_->setFilter(text);
        return !vntest::leafTexts(dock_->treeView()->model()).isEmpty();
    }
    std::unique_ptr<CustomModelViewDock> dock_;
    std::unique_ptr<vntest::DockModelTesters> testers_;
};

TEST_F(ColumnTable, TheJobQueryAsksTheFarmForEveryColumnsFields) {
    const QStringList asked = queryFields(ui::listdock::jobQuery());
    for (const util::ListColumn& column : util::jobColumns().columns()) {
        for (const QString& field : column.fields) {
            // The check goes one way only: the query may ask for more fields than the columns
            // name, but not fewer.
            EXPECT_TRUE(asked.contains(field))
                << column.title.toStdString() << " " << field.toStdString();
        }
    }
}

TEST_F(ColumnTable, TheJobDocksHeadersRowsAndFiltersAreTheTables) {
    const util::ListColumns& columns = util::jobColumns();
    makeDock(QStringLiteral("job"), columns, tableJobRows);
    EXPECT_EQ(headers(), columns.titles());
    const CustomModelViewDock::Rows rows = tableJobRows();
    auto item = dock_->itemModel();
    ASSERT_EQ(item->rowCount(), rows.size());
    for (int r = 0; r < item->rowCount(); ++r) {
        // The row is matched by the key in its id cell, not by its position, so the model may hold
        // the jobs in a different order from the map.
        const QVariant key = item->data(item->index(r, util::JobColumn::kId), Qt::EditRole);
        auto job = std::dynamic_pointer_cast<type::VornJob>(rows.value(key).element);
        // A key that is not in the map yields an entry without an element, so the cast gives null
        // and the test stops here before the job is dereferenced.
        ASSERT_TRUE(job) << r;
        for (int c = 0; c < columns.count(); ++c) {
            EXPECT_EQ(item->data(item->index(r, c), Qt::EditRole), util::jobColumnValue(c, *job))
                << c;
        }
    }
    EXPECT_EQ(offered(), columns.filterPanelTitles());
    // List equality also compares order, so the table has to give its date titles in the order the
    // panel offers them.
    EXPECT_EQ(dateFields(), columns.dateTitles());
    // The filter box finds the searched columns' texts and not the others'.
    EXPECT_TRUE(filterKeeps(QStringLiteral("comp 2")));
    EXPECT_TRUE(filterKeeps(QStringLiteral("ann")));
    EXPECT_FALSE(filterKeeps(QStringLiteral("1/4")));
    // The mask picks out the searched flag alone, so the column may carry other filter flags.
    EXPECT_EQ(columns.at(util::JobColumn::kSlots).filter & util::kSearched, 0u);
}

TEST_F(ColumnTable, TheWorkerDocksHeadersRowsFiltersAndSortAreTheTables) {
    const util::ListColumns& columns = util::workerColumns();
    makeDock(QStringLiteral("worker"), columns, workerRows);
    EXPECT_EQ(headers(), columns.titles());
    auto item = dock_->itemModel();
    ASSERT_EQ(item->rowCount(), 3);
    EXPECT_EQ(item->columnCount(), columns.count());
    EXPECT_EQ(offered(), columns.filterPanelTitles());
    EXPECT_TRUE(dateFields().isEmpty());
    EXPECT_TRUE(filterKeeps(QStringLiteral("10/32")));
    // The last filter is still set on the dock, while the sort orders below list all three
    // workers.
    dock_->setFilter(QString());
    // The key column sorts naturally, the used/total columns by what is used.
    const struct {
        int column;
        QStringList ascending;
    } sorts[] = {
        {util::WorkerColumn::kName, {"render1", "render9", "render10"}},
        {util::WorkerColumn::kSlots, {"render1", "render9", "render10"}},
        {util::WorkerColumn::kMemory, {"render10", "render1", "render9"}},
    };
    // Names compare 1, 9, 10, where plain text would put render10 before render9. Slots compare 1,
    // 2, 10, where plain text would give 1/8, 10/32, 2/16. Memory compares 512, 1024, 2048.
    for (const auto& sort : sorts) {
        SCOPED_TRACE(columns.at(sort.column).title.toStdString());
        dock_->treeView()->sortByColumn(sort.column, Qt::AscendingOrder);
        EXPECT_EQ(vntest::leafTexts(dock_->treeView()->model()), sort.ascending);
    }
}

TEST_F(ColumnTable, TitlesOfTheListsTableGetTheTableOtherTitlesPlainColumns) {
    dock_ = std::make_unique<CustomModelViewDock>();
    // Only the titles are passed here, so the dock has to find the date and searched columns from
    // them. Both are checked before the fetch is waited for, as they do not depend on rows.
    dock_->init(QStringLiteral("Jobs"), QStringLiteral("job"), util::jobColumns().titles(),
                tableJobRows, CustomModelViewDock::BackgroundFunction());
    EXPECT_EQ(dock_->columnTable().dateTitles(), util::jobColumns().dateTitles());
    EXPECT_EQ(dock_->columnTable().searchedColumns(), util::jobColumns().searchedColumns());
    ASSERT_TRUE(spinUntil([&] { return !dock_->reloading(); }));

    CustomModelViewDock other;
    // The type is "job" here too, so it is the differing titles that lead to plain columns: no
    // dates, and both columns searched.
    other.init(QStringLiteral("Other"), QStringLiteral("job"), QStringList{"ID", "Name"}, {}, {});
    EXPECT_EQ(other.columns(), (QStringList{"ID", "Name"}));
    EXPECT_TRUE(other.columnTable().dateTitles().isEmpty());
    EXPECT_EQ(other.columnTable().searchedColumns(), (QList<int>{0, 1}));
    // This dock is a local, so its reload is waited for before it goes out of scope.
    ASSERT_TRUE(spinUntil([&] { return !other.reloading(); }));
}

}  // namespace
