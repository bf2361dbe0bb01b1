/*
 * Keeps the main window and the selection interface found on it in two atomic pointers, which the
 * getters load and setMainWindow() stores. The cast gives null for a null window or one without
 * the interface; neither object is owned.
 */
#include "bridge/WindowRegistry.h"

#include <QMainWindow>
#include <atomic>

#include "bridge/ISelectionSource.h"

namespace bridge {
namespace {

std::atomic<QMainWindow*>& recordedWindow() {
    static std::atomic<QMainWindow*> window{nullptr};
    return window;
}

std::atomic<plugin::ISelectionSource*>& recordedSelection() {
    static std::atomic<plugin::ISelectionSource*> selection{nullptr};
    return selection;
}

}  // namespace

QMainWindow* mainWindow() {
    return recordedWindow().load();
}

plugin::ISelectionSource* selection() {
    return recordedSelection().load();
}

void setMainWindow(QMainWindow* window) {
    recordedSelection().store(dynamic_cast<plugin::ISelectionSource*>(window));
    recordedWindow().store(window);
}

}  // namespace bridge
