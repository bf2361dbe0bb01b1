#pragma once
// The farm's Running Instances pane over the form's panel: the rows' and the
// header's menus, the selection as plug-ins read it and the refresh the
// window asks for (the farm refreshed, the selected job's instances made
// again).
//
//   pane_ = std::make_unique<panes::RunningInstancesPane>(panel, menu);
//   pane_->refresh();   // asks the farm again while the panel shows
//
// The farm is asked on a pool thread by the process-wide running-instance
// model (a load on its way is joined, never doubled); the answer resets the
// model on the GUI thread, so a pane that is gone by then is told nothing.
// GUI thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <unordered_map>

#include "type/VornSubJob.h"

class QMenu;
class QPoint;

namespace model {
class RunningInstanceItem;
}  // namespace model

namespace ui {
namespace widget {
class RunningInstancesWidget;
}

namespace panes {

class RunningInstancesPane : public QObject {
    Q_OBJECT
public:
    /// Over the form's panel and the rows' context menu (the plug-ins fill
    /// it before each popup); both outlive the pane or go first.
    RunningInstancesPane(widget::RunningInstancesWidget* panel, QMenu* menu,
                         QObject* parent = nullptr);
    ~RunningInstancesPane() override;

    widget::RunningInstancesWidget* panel() const { return panel_; }

    /// Asks the farm again for its running instances; a hidden panel asks
    /// when it shows.
    void refresh();

    /// The row's menu at a point of the list's viewport, when a row with an
    /// item is there (menuAboutToShow() first); else nothing.
    void showMenu(const QPoint& point);
    /// The column menu of the list's header.
    void showHeaderMenu();

    /// "job:instance" of each selected row.
    QStringList selectedIds() const;
    /// The instance records of the selected rows, in the order the list
    /// gives them: each row's own, made from the farm's record the row was
    /// read with (what the row shows), whatever the job list holds of that
    /// job (a poll's record carries no instances). A record stays valid
    /// while its row lives (until the running instances are read again) and
    /// is the same one at every call for that row.
    QList<type::VornSubJob*> selectedRecords() const;

signals:
    /// A row's menu is about to pop up (context "runningInstance").
    void menuAboutToShow(const QString& context, QMenu* menu);

private:
    QPointer<widget::RunningInstancesWidget> panel_;
    QPointer<QMenu> menu_;
    QPointer<QMenu> headerMenu_;
    // The records made for rows that were selected, by row, each with its
    // row held weakly: a record goes once its row is gone (a map's node
    // never moves, so handed-out pointers stay put meanwhile).
    struct RowRecord {
        std::weak_ptr<const model::RunningInstanceItem> row;
        type::VornSubJob record;
    };
    mutable std::unordered_map<const model::RunningInstanceItem*, RowRecord> records_;
};

}  // namespace panes
}  // namespace ui
