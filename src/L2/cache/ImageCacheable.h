#pragma once

#include <memory>

#include "cache/ICacheable.h"

namespace image {
class Image;
}

namespace cache {
namespace pack {

/// One shared image as an entry of the cache registry: freeing the entry
/// frees the image's pixels and lets go of it. The image manager reads and
/// writes the held pointer under its own lock.
class ImageCacheable : public ICacheable {
public:
    explicit ImageCacheable(std::shared_ptr<image::Image> image);
    ~ImageCacheable() override;

    std::shared_ptr<image::Image>& image() { return image_; }

protected:
    void update_() override;
    void free_() override;

private:
    std::shared_ptr<image::Image> image_;
};

}  // namespace pack
}  // namespace cache
