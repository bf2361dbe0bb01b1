#pragma once

#include "farm/JobColumns.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "model/JobStatusMask.h"

namespace model {

// The job search's proxy: the field filter proxy with a mask of the
// statuses (the Status column) that may pass.
class JobFieldFilterProxyModel : public CustomFieldFilterProxyModel {
public:
    explicit JobFieldFilterProxyModel(const QList<int>& filterColumns, QObject* parent = nullptr);
    ~JobFieldFilterProxyModel() override;

    // Lets the text's group pass or not, and filters again.
    void storeStatus(const QString& text, const bool& on);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    JobStatusMask mask_;
    const qint8 column_ = ::util::JobColumn::kStatus;
};

}  // namespace model
