#pragma once

#include <QTimer>
#include <QVariantMap>
#include <memory>

#include "bridge/Widget.h"
#include "type/ValueTypes.h"

class QTableWidget;
class Ui_TableWidget;

namespace config {
class IConfig;
}

namespace ui {
namespace widget {

/// A grid of text cells with add-row and remove-row buttons; as an
/// argument its value is the map from the first column to the second.
/// As a check list (a check box and a label per row) it writes the states
/// to a setting, once per burst of changes.
class TableWidget : public Widget {
    Q_OBJECT
public:
    explicit TableWidget(QWidget* parent);
    ~TableWidget() override;

    QTableWidget* tableWidget() const;
    int rows() const;
    int columns() const;
    void setRows(int rows);
    void setColumns(int columns);
    void setDimensions(int rows, int columns);
    type::Table value() const;
    void setValue(const type::Table& value);
    StringMap asStringMap() const;
    void setAsVariantMap(const QVariantMap& map);
    void hideAddRemoveRows();
    /// Writes the check list to the setting 250 ms after the last call.
    void sync(std::shared_ptr<config::IConfig> setting);
    /// Whether a write of sync() is still waiting for its timer.
    bool syncPending() const { return syncTimer_.isActive(); }
    /// Carries out a waiting write of sync() now (nothing when none waits).
    void flushSync();

    /// The check list's value: label text to check state for every row
    /// with a check box in column 0 and a label in column 1, together with
    /// the entries of `current` that are not flags (they have no row and
    /// are kept as they are).
    static QVariantMap checkStates(const QTableWidget* table, const QVariant& current);

public slots:
    void syncValues();

signals:
    void valueChanged(type::Table value);

private:
    void stretchLastColumn();

    Ui_TableWidget* form_;
    QTimer syncTimer_;
    std::shared_ptr<config::IConfig> syncSetting_;
};

namespace util {
/// Sets the destination's content to the source's.
void syncTables(const TableWidget* source, TableWidget* destination);
}  // namespace util

}  // namespace widget
}  // namespace ui
