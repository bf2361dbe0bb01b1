#pragma once

namespace image {

/// Registers the pictures, icons and colour configuration of the image code
/// (":/resources/images/...", ":/resources/icons/...", ":/resources/ocio/...")
/// with Qt's resource system; the image code calls it before its first use of
/// a resource, and a program or test may call it too. Safe to call often and
/// from any thread.
void initResources();

}  // namespace image
