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
#include <functional>
#include <memory>

class QMenu;
class QPoint;

namespace type {
class VornItem;
struct VornSubJob;
}  // namespace type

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
    /// The records of the selected rows inside the job records `jobRows`
    /// gives (asked only when a row is selected), in the order of those rows
    /// and then of the job's instances; running instances of jobs the rows
    /// do not hold are left out.
    using JobRows = std::function<QVector<std::shared_ptr<type::VornItem>>()>;
    QList<type::VornSubJob*> selectedRecords(const JobRows& jobRows) const;

signals:
    /// A row's menu is about to pop up (context "runningInstance").
    void menuAboutToShow(const QString& context, QMenu* menu);

private:
    QPointer<widget::RunningInstancesWidget> panel_;
    QPointer<QMenu> menu_;
    QPointer<QMenu> headerMenu_;
};

}  // namespace panes
}  // namespace ui
