#include "plugin/integration/RecordPythonClasses.h"

#include "plugin/integration/ScriptingContract.h"
#include "plugin/integration/VornCallbackWrapper.h"
#include "plugin/integration/VornJobWrapper.h"
#include "plugin/integration/VornPackageWrapper.h"
#include "plugin/integration/VornStatusTallyWrapper.h"
#include "plugin/integration/VornSubJobWrapper.h"
#include "plugin/integration/VornUIWrapper.h"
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
    // In the order start-up makes them: the records' decorators, their
    // classes (package "zav"), then the window's face with its decorators.
    // Parented to the interpreter object, which lives as long as the process.
    const auto addDecorators = [python](QObject* decorators) {
        decorators->setParent(python);
        python->addDecorators(decorators);
    };
    for (QObject* d : std::initializer_list<QObject*>{
             new VornWorkDecorators, new VornSubJobDecorators, new VornCallbackDecorators,
             new VornPackageDecorators, new VornStatusTallyDecorators, new VornJobDecorators,
             new VornWorkerDecorators}) {
        addDecorators(d);
    }
    for (const contract::PythonClass* record : contract::recordClasses) {
        python->registerCPPClass(record->name, nullptr, contract::zavPackage);
    }
    addDecorators(new VornUIDecorators);
    python->registerCPPClass(contract::vornUIClass.name, nullptr, contract::zavPackage);
}

}  // namespace integration
}  // namespace plugin
