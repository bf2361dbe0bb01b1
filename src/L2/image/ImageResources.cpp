#include "image/ImageResources.h"

#include <QtGlobal>
#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initImageResourcesOnce() {
    Q_INIT_RESOURCE(images);
}

namespace image {

void initResources() {
    static std::once_flag once;
    std::call_once(once, initImageResourcesOnce);
}

}  // namespace image
