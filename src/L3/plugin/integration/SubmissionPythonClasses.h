#pragma once
// Registers the submission classes of PythonQt.zav with the interpreter:
// "SubmissionView", "SubmissionJob", "Argument" and "Package". Start-up calls it once
// after the interpreter is up (later calls do nothing).
namespace plugin {
namespace integration {

void registerSubmissionPythonClasses();

}  // namespace integration
}  // namespace plugin
