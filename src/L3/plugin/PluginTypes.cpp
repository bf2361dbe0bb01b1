/*
 * Turns the main window's current selection into the QVariant a plug-in runs with.
 * PluginManager::runAction picks the provider by menu context and calls getUserData(), which ends
 * in one of the overrides here. Nothing is cached: each call asks the window again. The providers
 * keep a plain pointer to the selection source, which therefore has to outlive them; it is checked
 * on construction and again on each read.
 */
#include "plugin/PluginTypes.h"

#include <QStringList>
#include <QVariantList>

#include "bridge/ISelectionSource.h"
#include "exception/Assert.h"

namespace plugin {
namespace {

const QString invalidWindowText = QStringLiteral("The main window is invalid");

// Wraps each text in a QVariant of its own, keeping the order, so the result is a list of variants
// and not a QStringList. No texts give an empty list.
QVariantList textsAsList(const QStringList& texts) {
    QVariantList list;
    list.reserve(texts.size());
    for (const QString& t : texts) {
        list.append(t);
    }
    return list;
}

}  // namespace

IPluginType::~IPluginType() = default;

JobPluginType::JobPluginType(ISelectionSource* window) : window_(window) {
    VN_ASSERT(window_, invalidWindowText);
}

QVariant JobPluginType::getUserData_() const {
    VN_ASSERT(window_, invalidWindowText);
    QVariantList ids;
    const QList<int> selected = window_->selectedJobIds();
    ids.reserve(selected.size());
    for (int id : selected) {
        ids.append(id);
    }
    return ids;
}

HostPluginType::HostPluginType(ISelectionSource* window) : window_(window) {
    VN_ASSERT(window_, invalidWindowText);
}

QVariant HostPluginType::getUserData_() const {
    VN_ASSERT(window_, invalidWindowText);
    // Here the QVariant holds the QStringList itself, unlike the frame and instance providers,
    // which go through textsAsList.
    return QVariant(window_->selectedWorkerNames());
}

FramePluginType::FramePluginType(ISelectionSource* window) : window_(window) {
    VN_ASSERT(window_, invalidWindowText);
}

QVariant FramePluginType::getUserData_() const {
    VN_ASSERT(window_, invalidWindowText);
    return textsAsList(window_->selectedFrameIds());
}

InstancePluginType::InstancePluginType(ISelectionSource* window, bool running)
    : window_(window), running_(running) {
    VN_ASSERT(window_, invalidWindowText);
}

QVariant InstancePluginType::getUserData_() const {
    VN_ASSERT(window_, invalidWindowText);
    // The flag fixed at construction selects which instances are asked for, so one class serves
    // both instance contexts.
    return textsAsList(window_->selectedInstanceIds(running_));
}

}  // namespace plugin
