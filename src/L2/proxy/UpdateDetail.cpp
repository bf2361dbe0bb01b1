#include "proxy/UpdateDetail.h"

namespace type {

namespace {

// The batch travels in queued signals between the poll threads and the GUI.
const int registered = qRegisterMetaType<UpdateDetail>("type::UpdateDetail");

}  // namespace

UpdateDetail::UpdateDetail() : time_(QDateTime::currentDateTime()) {}

UpdateDetail::UpdateDetail(const QMap<QVariant, VornItemData>& details)
    : details_(details), time_(QDateTime::currentDateTime()) {}

void UpdateDetail::setDetails(const QMap<QVariant, VornItemData>& details) {
    if (!details_.isSharedWith(details)) {
        details_ = details;
    }
    time_ = QDateTime::currentDateTime();
}

}  // namespace type
