/*
 * Gives Python scripts a VornUI through PythonQt's decorator convention: a slot named new_ plus
 * the class name constructs, delete_ plus the class name destroys, and elsewhere the first
 * argument is the Python object the method was called on. The decorator keeps no state of its own,
 * so every result and effect comes from the object passed in.
 */
#include "plugin/integration/VornUIWrapper.h"

namespace plugin {
namespace integration {

VornUI* VornUIDecorators::new_VornUI() {
    return new VornUI();
}

void VornUIDecorators::delete_VornUI(VornUI* object) {
    // Pairs with the plain new in new_VornUI, so the pointer must come from there.
    delete object;
}

void VornUIDecorators::flushOutput(VornUI* object) {
    object->flushOutput();
}

QVariantList VornUIDecorators::selectedJobs(VornUI* object) {
    return object->selectedJobs();
}

QVariantList VornUIDecorators::selectedFrames(VornUI* object) {
    return object->selectedFrames();
}

QVariantList VornUIDecorators::selectedInstances(VornUI* object) {
    return object->selectedInstances();
}

QVariantList VornUIDecorators::selectedRunningInstances(VornUI* object) {
    return object->selectedRunningInstances();
}

QVariantList VornUIDecorators::selectedWorkers(VornUI* object) {
    return object->selectedWorkers();
}

void VornUIDecorators::openSubmit(VornUI* object, int jobId) {
    object->openSubmit(jobId);
}

void VornUIDecorators::log(VornUI* object, const QString& message) {
    object->log(message);
}

QString VornUIDecorators::mapOutputPath(VornUI* object, const QString& outputPath) {
    return object->mapOutputPath(outputPath);
}

QVariantMap VornUIDecorators::config(VornUI* object) {
    return object->config();
}

QVariantMap VornUIDecorators::theme(VornUI* object) {
    return object->theme();
}

QVariant VornUIDecorators::pipelineVariable(VornUI* object, const QString& variableName) {
    // PythonQt turns an invalid QVariant into None, which a script can test for.
    return object->pipelineVariable(variableName);
}

}  // namespace integration
}  // namespace plugin
