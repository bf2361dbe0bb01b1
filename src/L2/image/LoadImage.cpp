/*
 * Carries one file's load onto a pool thread, where the image manager does the work.
 */
#include "image/LoadImage.h"

#include "image/ImageManager.h"
#include "image/ReaderPriority.h"

namespace image {
namespace thread {

LoadImage::LoadImage(const QString& category, const QString& path, unsigned width)
    : category_(category), path_(path), width_(width) {
    // The pool deletes the task after run(), so keep no pointer.
    setAutoDelete(true);
}

LoadImage::~LoadImage() = default;

void LoadImage::run() {
    lowerReaderThreadPriority();
    ImageManager::me()->runLoad(category_, path_, width_);
}

}  // namespace thread
}  // namespace image
