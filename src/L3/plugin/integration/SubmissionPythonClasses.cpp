#include "plugin/integration/SubmissionPythonClasses.h"

#include "plugin/integration/ArgumentWrapper.h"
#include "plugin/integration/PackageWrapper.h"
#include "plugin/integration/SubmissionJobWrapper.h"
#include "plugin/integration/SubmissionViewWrapper.h"
#include "python/PythonQt.h"

namespace plugin {
namespace integration {

void registerSubmissionPythonClasses() {
    PythonQt* python = PythonQt::self();
    if (python == nullptr) {
        return;
    }
    python->registerCPPClass("SubmissionView", nullptr, "zav",
                             PythonQtCreateObject<SubmissionViewWrapper>);
    python->registerCPPClass("SubmissionJob", nullptr, "zav",
                             PythonQtCreateObject<SubmissionJobWrapper>);
    python->registerCPPClass("Argument", nullptr, "zav", PythonQtCreateObject<ArgumentWrapper>);
    python->registerCPPClass("Package", nullptr, "zav", PythonQtCreateObject<PackageWrapper>);
}

}  // namespace integration
}  // namespace plugin
