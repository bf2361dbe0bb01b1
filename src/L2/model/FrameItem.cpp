/*
 * Builds a frame row: cell values go to the base row, name, paths and job id stay beside them.
 */
#include "model/FrameItem.h"

namespace model {

FrameItem::FrameItem(const QList<QVariant>& values, const QString& name, const QString& imagePath,
                     int jobId, const std::shared_ptr<FrameItem>& parent)
    : TreeRowItem<FrameItem>(values, parent), imagePath_(imagePath), name_(name), jobId_(jobId) {}

}  // namespace model
