/*
 * Stands in for the preference store and the built-in levels of the list docks, and prepares the
 * farm and the docks for the tests. The functions installed into ListDockPreferences work on the
 * one object behind dockStore(), so a dock reads what a test has put there, and the counters show
 * how often it asked. The fixture's SetUp runs the base fixture, resets the query caches and then
 * installs both sources, which has to be done before a test creates a dock. The store is not
 * emptied between tests: a test that fills it clears it again itself.
 */
#include "ListDockTestSupport.h"

#include "PrivateHome.h"
#include "config/Constants.h"
#include "farm/CachedFarmQueries.h"
#include "farm/JobColumns.h"
#include "model/ListEngine.h"

namespace vntest {

namespace {
// The comma operator drops the result of privateHome() and yields true, so the constant is there
// for the sake of the call, which runs while this file's statics are initialised, before a test
// body starts.
const bool homeReady = (privateHome(), true);
}

MemoryDockStore& dockStore() {
    static MemoryDockStore store;
    return store;
}

void installMemoryDockStore() {
    ui::widget::ListDockPreferences p;
    // The count goes up even when no preset matches, since tests check how often a dock reads, not
    // what it gets. The first argument is ignored; matches keep their stored order.
    p.presets = [](const QString&, const QString& type) {
        ++dockStore().presetReads;
        QList<TreeModelPreset> out;
        for (const auto& preset : dockStore().presets) {
            if (preset.type == type)
                out << preset;
        }
        return out;
    };
    // Duplicates are kept: adding the same type and name twice stores two presets, and a later
    // removePreset takes both out.
    p.addPreset = [](const QString&, const TreeModelPreset& preset) {
        ++dockStore().adds;
        dockStore().presets << preset;
    };
    p.removePreset = [](const QString&, const QString& type, const QString& name) {
        ++dockStore().removes;
        auto& list = dockStore().presets;
        // Backwards, because removeAt shifts the later entries down. With matches at 1 and 2,
        // removing 2 first leaves the other one still at 1.
        for (int i = list.size() - 1; i >= 0; --i) {
            if (list.at(i).type == type && list.at(i).name == name)
                list.removeAt(i);
        }
    };
    p.levelFunctions = [](const QString&, const QString& type) {
        QList<TreeModelLevelFunction> out;
        for (const auto& f : dockStore().functions) {
            if (f.type == type)
                out << f;
        }
        return out;
    };
    // As the store does: only the functions of the given list type go.
    p.replaceLevelFunctions = [](const QString&, const QString& type,
                                 const QVector<TreeModelLevelFunction>& functions) {
        auto& list = dockStore().functions;
        for (int i = list.size() - 1; i >= 0; --i) {
            if (list.at(i).type == type)
                list.removeAt(i);
        }
        // The new functions go to the end of the list, so the order across types can change:
        // replacing the job functions of [job A, worker B] with C leaves [B, C].
        for (const auto& f : functions)
            list << f;
    };
    ui::widget::ListDockPreferences::install(p);
}

namespace {
model::LevelFunctions byColumn(int column) {
    return model::LevelFunctions{
        model::GetLevelKeyFunction(
            [column](const std::shared_ptr<type::VornItem>& item) -> QVariant {
                // An invalid QVariant is the key of a missing item, so the function can be called
                // with a null pointer.
                return item ? item->data(column) : QVariant();
            }),
        model::defaultLevelOrderFunction()};
}
}  // namespace

void installTestLevels() {
    ui::widget::CustomModelViewDock::setBuiltInLevelSource([](const QString& type) {
        ui::widget::CustomModelViewDock::LevelTable table;
        // The worker levels serve as the fallback: a type other than the job list gets "State" and
        // "OS", whatever its name.
        if (type == config::constants::modelListJob) {
            table.append({QStringLiteral("Status"), byColumn(2)});
            table.append({QStringLiteral("User"), byColumn(5)});
            table.append({QStringLiteral("Name"), byColumn(3)});
        } else {
            table.append({QStringLiteral("State"), byColumn(1)});
            table.append({QStringLiteral("OS"), byColumn(4)});
        }
        return table;
    });
}

DockModelTesters::DockModelTesters(ui::widget::CustomModelViewDock& dock) {
    // In fatal mode the first broken model rule ends the program, so a test that holds these
    // testers needs no checks of its own for model consistency.
    const auto mode = QAbstractItemModelTester::FailureReportingMode::Fatal;
    item = std::make_unique<QAbstractItemModelTester>(dock.itemModel().get(), mode);
    grouping = std::make_unique<QAbstractItemModelTester>(dock.groupingModel().get(), mode);
    proxy = std::make_unique<QAbstractItemModelTester>(dock.filterProxy().get(), mode);
    engine = std::make_unique<QAbstractItemModelTester>(dock.listEngine().get(), mode);
}

std::unique_ptr<ui::widget::CustomModelViewDock> shownStoreJobDock(
    context::JobStore& store, std::unique_ptr<DockModelTesters>& testers, int height) {
    using ui::widget::CustomModelViewDock;
    auto dock = std::make_unique<CustomModelViewDock>();
    dock->setStore(&store);
    dock->init(
        QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns(),
        [] { return CustomModelViewDock::Rows(); }, CustomModelViewDock::BackgroundFunction());
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one. The testers are attached after this wait, so they watch the models from
    // the filled state on.
    EXPECT_TRUE(spinUntil([&] { return !dock->reloading(); }));
    testers = std::make_unique<DockModelTesters>(*dock);
    dock->resize(900, height);
    dock->show();
    return dock;
}

QStringList rowTexts(QAbstractItemModel* model, const QModelIndex& parent, int column) {
    QStringList out;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        out << model->index(r, column, parent).data().toString();
    }
    return out;
}

QStringList leafTexts(QAbstractItemModel* model, const QModelIndex& parent) {
    QStringList out;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex child = model->index(r, 0, parent);
        // A row without children counts as a leaf whatever it stands for, so a group with no rows
        // below it would be listed with its own title.
        if (model->rowCount(child) == 0) {
            out << child.data().toString();
        } else {
            out << leafTexts(model, child);
        }
    }
    return out;
}

}  // namespace vntest

void ListDockFarmTest::configure(FarmSimOptions& o) {
    o.state.startTime = 0;  // the real clock: the poll compares with now
    o.state.jobs = 12;
    o.state.workers = 4;
}

void ListDockFarmTest::SetUp() {
    ClientFarmTest::SetUp();
    // Done here and again in TearDown, so that answers cached from one test's farm do not reach a
    // test that runs against another.
    util::resetQueryCachesForTesting();
    vntest::installMemoryDockStore();
    vntest::installTestLevels();
}

void ListDockFarmTest::TearDown() {
    util::resetQueryCachesForTesting();
    ClientFarmTest::TearDown();
}

void ListDockFarmTest::changeJob(int id, int priority) {
    auto lock = sim().lock();
    VnJob* job = sim().state().findJob(id);
    // A failed ASSERT leaves this method only; the calling test goes on unless it checks for the
    // failure itself.
    ASSERT_NE(job, nullptr);
    job->priority(priority);
    VnTime now;
    now.setToNow();
    job->lastupdate(now);
}

int ListDockFarmTest::firstJobId() {
    auto lock = sim().lock();
    // Needs a farm with at least one job; configure() asks for 12.
    return sim().state().jobs().get(0)->id();
}

int ListDockFarmTest::jobCount() {
    auto lock = sim().lock();
    return sim().state().jobs().length();
}
