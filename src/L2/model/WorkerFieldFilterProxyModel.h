#pragma once

#include "farm/WorkerColumns.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "model/WorkerStateMask.h"

namespace model {

// The worker search's proxy: the field filter proxy with a mask of the
// states (the State column) that may pass.
class WorkerFieldFilterProxyModel : public CustomFieldFilterProxyModel {
public:
    explicit WorkerFieldFilterProxyModel(const QList<int>& filterColumns,
                                         QObject* parent = nullptr);
    ~WorkerFieldFilterProxyModel() override;

    // Lets the text's group pass or not, and filters again.
    void storeState(const QString& text, const bool& on);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    WorkerStateMask mask_;
    const qint8 column_ = ::util::WorkerColumn::kState;
};

}  // namespace model
