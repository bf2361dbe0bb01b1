// What the program's own list actions and the scripting object do to the
// window: filters, the clipboard, the worker of an instance, and the
// selected frame and instance records.
#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeView>

#include "model/InstanceItem.h"
#include "ui/ListDocks.h"
#include "ui/VornUIMainWindow.h"
#include "ui_VornUIMainWindow.h"

namespace ui {

namespace {

/// The Host column of the instances tree.
constexpr int kInstanceHostColumn = 3;

}  // namespace

void VornUIMainWindow::copyJobIdsToClipboard() {
    if (listDocks_ != nullptr) {
        listDocks_->copyJobIdsToClipboard();
    }
}

void VornUIMainWindow::setJobFilter(const QString& text) {
    if (listDocks_ != nullptr) {
        listDocks_->setJobFilter(text);
    }
}

void VornUIMainWindow::setWorkerFilter(const QString& text) {
    if (listDocks_ != nullptr) {
        listDocks_->setWorkerFilter(text);
    }
}

QStringList VornUIMainWindow::selectedInstanceHosts() const {
    QStringList hosts;
    for (model::InstanceItem* item : selectedInstanceItems()) {
        hosts << item->data(kInstanceHostColumn).toString();
    }
    return hosts;
}

// Copies of the records the frame, instance and running-instance trees
// point at: a caller may keep them across a list refresh.
QList<type::VornSubJob> VornUIMainWindow::selectedInstances() const {
    QList<type::VornSubJob> copies;
    for (const type::VornSubJob* r : const_cast<VornUIMainWindow*>(this)->selectedInstances()) {
        copies << *r;
    }
    return copies;
}

QList<type::VornSubJob> VornUIMainWindow::selectedRunningInstances() const {
    QList<type::VornSubJob> copies;
    for (const type::VornSubJob* r : const_cast<VornUIMainWindow*>(this)->selectedRunningInstanceItems()) {
        copies << *r;
    }
    return copies;
}

QList<type::VornWork> VornUIMainWindow::selectedFrames() const {
    QList<type::VornWork> copies;
    for (const type::VornWork* r : const_cast<VornUIMainWindow*>(this)->selectedFrames()) {
        copies << *r;
    }
    return copies;
}

}  // namespace ui
