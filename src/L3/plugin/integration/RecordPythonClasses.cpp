#include "plugin/integration/RecordPythonClasses.h"

#include "plugin/integration/VornCallbackWrapper.h"
#include "plugin/integration/VornJobWrapper.h"
#include "plugin/integration/VornPackageWrapper.h"
#include "plugin/integration/VornStatusTallyWrapper.h"
#include "plugin/integration/VornUIWrapper.h"
#include "plugin/integration/VornSubJobWrapper.h"
#include "plugin/integration/VornWorkWrapper.h"
#include "plugin/integration/VornWorkerWrapper.h"
#include "python/PythonQt.h"
#include "type/ValueTypes.h"

namespace plugin {
namespace integration {

void registerRecordPythonClasses() {
    static bool done = false;
    PythonQt* python = PythonQt::self();
    if (done || !python) {
        return;
    }
    done = true;
    type::registerMetaTypes();
    // Parented to the interpreter object, which lives as long as the process.
    for (QObject* d : std::initializer_list<QObject*>{
             new VornJobDecorators, new VornWorkerDecorators, new VornSubJobDecorators,
             new VornWorkDecorators, new VornCallbackDecorators, new VornPackageDecorators,
             new VornStatusTallyDecorators, new VornUIDecorators}) {
        d->setParent(python);
        python->addDecorators(d);
    }
    for (const char* name : {"VornJob", "VornWorker", "VornSubJob", "VornWork", "VornCallback",
                             "VornPackage", "VornStatusTally", "VornUI"}) {
        python->registerCPPClass(name, nullptr, "zav");
    }
}

}  // namespace integration
}  // namespace plugin
