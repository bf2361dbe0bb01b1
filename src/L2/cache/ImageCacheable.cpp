/*
 * Frees the shared image itself before dropping the pointer, because other owners may keep it
 * alive; null is skipped, updating does nothing.
 */
#include "cache/ImageCacheable.h"

#include <utility>

#include "image/Image.h"

namespace cache {
namespace pack {

ImageCacheable::ImageCacheable(std::shared_ptr<image::Image> image) : image_(std::move(image)) {}

ImageCacheable::~ImageCacheable() = default;

void ImageCacheable::update_() {}

void ImageCacheable::free_() {
    if (image_) {
        image_->free();
        image_.reset();
    }
}

}  // namespace pack
}  // namespace cache
