#pragma once
// Registers the farm record classes of PythonQt.zav (VornJob, VornWorker,
// VornSubJob, VornWork, VornCallback, VornPackage, VornStatusTally) and the program's object VornUI
// with their decorators, which stay until exit. Start-up calls it once after the interpreter is up;
// later calls do nothing.
namespace plugin {
namespace integration {

void registerRecordPythonClasses();

}  // namespace integration
}  // namespace plugin
