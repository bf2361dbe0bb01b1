#pragma once

#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QVariant>

#include "type/VornItemData.h"

namespace type {

// One batch of row updates for the item models: the rows of some jobs or
// workers keyed by item id (a job's id as an int, a worker's name as a
// text), stamped with the local time at which its rows were set. A value:
// copies share the rows (the map is implicitly shared) and keep the time.
class UpdateDetail {
public:
    UpdateDetail();
    explicit UpdateDetail(const QMap<QVariant, VornItemData>& details);

    // Replaces the rows and stamps the batch again.
    void setDetails(const QMap<QVariant, VornItemData>& details);

    const QMap<QVariant, VornItemData>& details() const { return details_; }
    const QDateTime& time() const { return time_; }

private:
    QMap<QVariant, VornItemData> details_;
    QDateTime time_;
};

}  // namespace type

Q_DECLARE_METATYPE(type::UpdateDetail)
