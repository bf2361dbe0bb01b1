#pragma once
// The farm's running instances in a sortable tree over the data-model
// manager's running-instance model, with a refresh button. GUI thread only.

#include <QModelIndexList>
#include <QWidget>

namespace Ui {
class RunningInstancesWidget;
}
class QTreeView;
class QToolButton;

namespace model {
class CustomFieldFilterProxyModel;
}

namespace ui {
namespace widget {

class RunningInstancesWidget : public QWidget {
    Q_OBJECT
public:
    explicit RunningInstancesWidget(QWidget* parent = nullptr);
    ~RunningInstancesWidget() override;

    QTreeView* runningInstancesList() const;
    /// The filter proxy the tree shows; its indexes map to the model's rows.
    model::CustomFieldFilterProxyModel* runningInstancesModel() const { return proxy_; }
    /// The selected rows (column 0) as proxy indexes.
    QModelIndexList selectedIndexList() const;
    QToolButton* refreshButton() const;

public slots:
    /// Asks the farm again for its running instances (the model loads in
    /// the background, joining a load on the way, and resets when the
    /// answer is in) and fits the columns; they are fitted again once the
    /// rows are in, shown or hidden.
    void updateInstances();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fitColumns();
    // Gives the refresh button its icon in the window's text colour.
    void tintRefreshButton();

    Ui::RunningInstancesWidget* ui_;
    model::CustomFieldFilterProxyModel* proxy_ = nullptr;
};

}  // namespace widget
}  // namespace ui
