#pragma once
// The reader of a render engine scene file (through the engine's SDK): the
// camera names and the render options, read while it is constructed. A bad
// or missing file leaves no cameras and the start values; it never throws.
// One reader per call, on the calling thread; readers share nothing.
#include <QStringList>
#include <memory>

#include "plugin/renderfile/IRenderFile.h"
#include "plugin/renderfile/pack/MaxwellRenderOptions.h"

namespace mx {
class Cmaxwell;
}

namespace renderfile {
namespace pack {

/// The size of the buffer a text render parameter is copied into. The kit
/// is not told it: it holds the longest path the system allows (PATH_MAX,
/// 4096 bytes with its NUL), the longest text a scene's parameter holds.
constexpr unsigned int textParameterBufferBytes = 4096;

/// The SDK's read callback: answers 1 for notes and warnings; for an error
/// (kind 0) it reports "Errors in loading Mxs process! \n<method>: <message>"
/// to the debug output and answers 0.
unsigned char mxsReadCallback(unsigned char kind, const char* method, const char* message,
                              const void* value);

class MaxwellRenderFile : public IRenderFile {
public:
    explicit MaxwellRenderFile(const QString& path);
    ~MaxwellRenderFile() override;

    const QStringList& cameraNames() const { return cameraNames_; }
    const MaxwellRenderOptions& renderOptions() const { return renderOptions_; }

private:
    void readMXS(const QString& path);
    bool readScene(const char* path);
    void readRenderOptions();
    void readCameras();

    std::unique_ptr<mx::Cmaxwell> scene_;
    MaxwellRenderOptions renderOptions_;
    QStringList cameraNames_;
};

}  // namespace pack
}  // namespace renderfile
