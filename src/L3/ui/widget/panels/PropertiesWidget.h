#pragma once
// Read-only name and value pairs grouped in titled sections: the selected
// job's package and internal details and the selected worker's
// properties. GUI thread only.

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "ui/widget/panels/PropertySection.h"
#include "ui/widget/panels/TableItemSetter.h"

namespace Ui {
class PropertiesWidget;
}
class QTableWidget;

namespace ui {
namespace widget {

class PropertiesWidget : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesWidget(QWidget* parent = nullptr);
    ~PropertiesWidget() override;

    /// Replaces the shown content: per section a title row (when the title
    /// is not empty), one row per property, then one empty row before the
    /// next section. Rows left over from a longer earlier content stay,
    /// empty.
    void setData(const QList<PropertySection>& sections);
    /// Removes every cell; the rows remain, empty.
    void clear();
    /// Fits column 0 and every row to their contents, then makes every row
    /// 10 px less tall than that.
    void fitRows();

    QTableWidget* table() const;

private:
    Ui::PropertiesWidget* ui_;
    TableItemSetter setter_;
    QTimer refit_;
};

}  // namespace widget
}  // namespace ui
