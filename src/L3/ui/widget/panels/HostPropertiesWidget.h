#pragma once

#include <QWidget>
#include <memory>

#include "type/VornWorker.h"
#include "ui/widget/panels/TableItemSetter.h"

class Ui_HostPropertiesWidget;

namespace ui {
namespace widget {

/// The fields of a worker record already loaded in the program as a
/// two-column table: details, then its properties, resources and job types,
/// each section under a larger heading after one untouched row.
class HostPropertiesWidget : public QWidget {
    Q_OBJECT
public:
    explicit HostPropertiesWidget(QWidget* parent = nullptr);
    ~HostPropertiesWidget() override;

    /// Writes the worker's rows over what the table holds (nothing is
    /// cleared first).
    void setWorker(const std::shared_ptr<type::VornWorker>& worker);

private:
    Ui_HostPropertiesWidget* form_;
    TableItemSetter setter_;
};

}  // namespace widget
}  // namespace ui
