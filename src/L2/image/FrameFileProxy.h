#pragma once

#include <OpenImageIO/filesystem.h>

namespace image {

class FrameFile;

/// A frame file as OpenImageIO's input, with the file's bounds: a read past
/// them fails as a damaged file would. The file must outlive the proxy.
class FrameFileProxy : public OIIO::Filesystem::IOProxy {
public:
    explicit FrameFileProxy(FrameFile& file);
    ~FrameFileProxy() override;

    const char* proxytype() const override { return "vornui-frame"; }
    bool seek(int64_t offset) override;
    size_t read(void* buf, size_t size) override;
    size_t pread(void* buf, size_t size, int64_t offset) override;
    size_t size() const override;

private:
    FrameFile& file_;
};

}  // namespace image
