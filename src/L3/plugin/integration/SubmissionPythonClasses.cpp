/*
 * Makes four wrapper classes known to the interpreter, taking each name from the scripting
 * contract and pairing it with a function that creates the wrapper, through whose slots Python's
 * calls arrive.
 */
#include "plugin/integration/SubmissionPythonClasses.h"

#include "plugin/integration/ArgumentWrapper.h"
#include "plugin/integration/PackageWrapper.h"
#include "plugin/integration/ScriptingContract.h"
#include "plugin/integration/SubmissionJobWrapper.h"
#include "plugin/integration/SubmissionViewWrapper.h"
#include "python/PythonQt.h"

namespace plugin {
namespace integration {

void registerSubmissionPythonClasses() {
    PythonQt* python = PythonQt::self();
    // Without an interpreter object nothing is registered and no error is raised, so a call made
    // too early goes unnoticed here.
    if (python == nullptr) {
        return;
    }
    // The null second argument means that the class has no parent class.
    python->registerCPPClass(contract::submissionViewClass.name, nullptr, contract::zavPackage,
                             PythonQtCreateObject<SubmissionViewWrapper>);
    python->registerCPPClass(contract::submissionJobClass.name, nullptr, contract::zavPackage,
                             PythonQtCreateObject<SubmissionJobWrapper>);
    python->registerCPPClass(contract::argumentClass.name, nullptr, contract::zavPackage,
                             PythonQtCreateObject<ArgumentWrapper>);
    python->registerCPPClass(contract::packageClass.name, nullptr, contract::zavPackage,
                             PythonQtCreateObject<PackageWrapper>);
}

}  // namespace integration
}  // namespace plugin
