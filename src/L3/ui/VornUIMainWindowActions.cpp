// What the program's own list actions and the scripting object do to the
// window: filters, the clipboard, the worker of an instance, and the
// selected frame and instance records.
#include <QApplication>

#include "ui/ListDocks.h"
#include "ui/VornUIMainWindow.h"
#include "ui/panes/FramePanes.h"
#include "ui_VornUIMainWindow.h"

namespace ui {

// Forwards list actions to listDocks_ and hands out what is selected in the panes. Calls that need
// the list docks or frame panes check the pointer first, so without them they do nothing, activate
// the window or return an empty result. The record getters go through the window's non-const
// accessors, which give pointers, and return copies by value.
void VornUIMainWindow::copyJobIdsToClipboard() {
    if (listDocks_ != nullptr) {
        listDocks_->copyJobIdsToClipboard();
    }
}

void VornUIMainWindow::selectJob(int id) {
    if (listDocks_ != nullptr) {
        listDocks_->selectJob(id);
    } else {
        activateWindow();
    }
}

void VornUIMainWindow::selectWorker(const QString& name) {
    if (listDocks_ != nullptr) {
        listDocks_->selectWorker(name);
    } else {
        activateWindow();
    }
}

QAbstractItemModel* VornUIMainWindow::jobProxyModel() const {
    return listDocks_ != nullptr ? listDocks_->jobProxyModel() : nullptr;
}

void VornUIMainWindow::linkJobDock(widget::CustomModelViewDock* dock) const {
    if (listDocks_ != nullptr && dock != nullptr) {
        listDocks_->linkJobDock(dock);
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

// Focus decides which selection names the host; a worker is selected only when that selection has
// exactly one entry.
void VornUIMainWindow::selectWorkerFromCurrentInstance() {
    if (listDocks_ == nullptr) {
        return;
    }
    const QWidget* focus = QApplication::focusWidget();
    QString host;
    // Only focus on the tree itself counts; any other focus, or none, falls to the branch below.
    if (focus != nullptr && focus->objectName() == QLatin1String("runningInstancesTree")) {
        const QList<type::VornSubJob> running = selectedRunningInstances();
        if (running.size() == 1) {
            host = running.first().host;
        }
    } else {
        // With two hosts listed, host stays empty and the worker selection is left alone.
        const QStringList hosts = selectedInstanceHosts();
        if (hosts.size() == 1) {
            host = hosts.first();
        }
    }
    if (!host.isEmpty()) {
        selectWorker(host);
    }
}

QStringList VornUIMainWindow::selectedInstanceHosts() const {
    return framePanes_ ? framePanes_->selectedInstanceHosts() : QStringList();
}

// Copies of the records the window's own accessors point at.
namespace {
// Each pointer is dereferenced unchecked, so the list must hold no null entries.
template <typename Record>
QList<Record> copies(const QList<Record*>& records) {
    QList<Record> out;
    out.reserve(records.size());
    for (const Record* record : records) {
        out << *record;
    }
    return out;
}
}  // namespace

QList<type::VornSubJob> VornUIMainWindow::selectedInstances() const {
    // The cast picks the non-const overload, which returns pointers; without it this method would
    // call itself.
    return copies(const_cast<VornUIMainWindow*>(this)->selectedInstances());
}

QList<type::VornSubJob> VornUIMainWindow::selectedRunningInstances() const {
    return copies(const_cast<VornUIMainWindow*>(this)->selectedRunningInstanceItems());
}

QList<type::VornWork> VornUIMainWindow::selectedFrames() const {
    // As with selectedInstances, the cast avoids endless recursion.
    return copies(const_cast<VornUIMainWindow*>(this)->selectedFrames());
}

}  // namespace ui
