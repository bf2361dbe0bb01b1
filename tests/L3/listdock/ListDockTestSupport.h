#pragma once
// Shared pieces of the list dock tests: a farm with a client pointed at it,
// in-memory presets and level functions, a small built-in level table.

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QTreeView>
#include <memory>

#include "ClientFarmFixture.h"
#include "EventLoopHelpers.h"
#include "context/JobStore.h"
#include "model/CustomTreeFieldFilterProxyModel.h"
#include "model/VornItemCustomTreeProxyModel.h"
#include "model/VornItemModel.h"
#include "ui/ListDockFetch.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/lists/ListDockPreferences.h"

namespace vntest {

/// Presets and level functions kept in memory for the whole binary.
struct MemoryDockStore {
    QList<TreeModelPreset> presets;
    QList<TreeModelLevelFunction> functions;
    int adds = 0;
    int removes = 0;
    int presetReads = 0;  // times a dock asked for the presets
};
MemoryDockStore& dockStore();
void installMemoryDockStore();

/// "Status" (column 2), "User" (column 5) and "Name" (column 3) for jobs;
/// "State" (column 1) and "OS" (column 4) for workers.
void installTestLevels();

/// Every model of the dock under QAbstractItemModelTester (fatal).
struct DockModelTesters {
    explicit DockModelTesters(ui::widget::CustomModelViewDock& dock);
    std::unique_ptr<QAbstractItemModelTester> item;
    std::unique_ptr<QAbstractItemModelTester> grouping;
    std::unique_ptr<QAbstractItemModelTester> proxy;
    std::unique_ptr<QAbstractItemModelTester> engine;
};

/// A job dock over `store`, shown at 900 x `height`, whose own fetch brings
/// no rows (the store's rows are the list's), its first fill done and its
/// models under `testers`.
std::unique_ptr<ui::widget::CustomModelViewDock> shownStoreJobDock(
    context::JobStore& store, std::unique_ptr<DockModelTesters>& testers, int height = 600);

/// The display texts of the view's rows below the parent (column c).
QStringList rowTexts(QAbstractItemModel* model, const QModelIndex& parent = QModelIndex(),
                     int column = 0);
/// Every item row's column-0 text, depth first.
QStringList leafTexts(QAbstractItemModel* model, const QModelIndex& parent = QModelIndex());

}  // namespace vntest

/// A farm of a few jobs and workers on a real clock, a client pointed at it.
class ListDockFarmTest : public ClientFarmTest {
protected:
    void configure(FarmSimOptions& o) override;
    void SetUp() override;
    void TearDown() override;
    /// Changes a job on the farm and stamps it changed now.
    void changeJob(int id, int priority);
    int firstJobId();
    int jobCount();
};
