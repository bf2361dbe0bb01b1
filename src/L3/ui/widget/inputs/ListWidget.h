#pragma once

#include <QStringList>

#include "bridge/Widget.h"

class QListWidget;
class Ui_ListWidget;

namespace ui {
namespace widget {

/// A list of text entries; the value is the selection (as a submission
/// argument) or all entries (as an editable list with "+" and "-").
class ListWidget : public Widget {
    Q_OBJECT
public:
    ListWidget(QWidget* parent, bool editable);
    ~ListWidget() override;

    QListWidget* listWidget();
    const QListWidget* listWidget() const;
    int count() const;
    void addItems(const QStringList& items);
    /// Drops blank entries; makes every entry editable on an editable list.
    void cleanList();
    void setMultiSelect(bool multiSelect);
    bool multiSelect() const;
    void setSelection(const QStringList& selection);
    QStringList selection() const;
    bool editable() const { return editable_; }

signals:
    void selectionChanged(QStringList selection);
    void valueChanged();

private:
    void addEntry();
    void removeSelectedEntries();

    Ui_ListWidget* form_;
    bool editable_;
};

}  // namespace widget
}  // namespace ui
