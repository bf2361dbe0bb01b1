#pragma once
// The advanced filter panel of a list dock: a small pop-up window that
// builds the dock's filter text from typed fields. The user picks a column
// in the combo box, the panel adds a row with a search field of the
// column's value kind (decided by the list's first row), and every change
// of any field emits the complete filter text, the fields' terms joined
// with the term separator. The dock writes that text into its search line.
// GUI thread only.

#include <QAbstractItemModel>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "farm/ListColumns.h"

namespace Ui {
class AdvancedFilterWidget;
}

namespace model {
class VornItemModel;
}

namespace ui {
namespace widget {

class DynamicSearchFieldWidget;

class AdvancedFilterWidget : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedFilterWidget(QWidget* parent = nullptr);
    ~AdvancedFilterWidget() override;

    /// Binds the panel to a list's model and its column table: the columns
    /// the table puts in the filter panel are offered, its date columns get
    /// date fields, and a new field starts from the list's first row below
    /// any level rows. Rows that exist stay.
    void setModel(const std::shared_ptr<QAbstractItemModel>& model,
                  const ::util::ListColumns& columns);
    /// The complete filter text of all fields, in the order they were added.
    QString buildSearchString() const;
    void updateAddFieldCombo();
    /// Removes every row and field; emits nothing.
    void clearContents();
    /// Like clearContents(); the text is not taken apart into fields.
    void setSearchString(const QString& text);
    /// Shows the panel sized to its contents.
    void open();

    QStringList offeredTitles() const { return offeredTitles_; }
    QStringList titlesInUse() const { return titlesInUse_; }
    QList<DynamicSearchFieldWidget*> fields() const { return fields_; }

public slots:
    /// Removes every row, then emits the (empty) filter text.
    void clear();

signals:
    void searchUpdated(QString searchTerm);
    void closed();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void addField(const QString& title, const QMap<QString, int>& columns);
    void removeField(const QString& title);
    void fitToTable();

    Ui::AdvancedFilterWidget* ui_;
    QList<DynamicSearchFieldWidget*> fields_;
    std::shared_ptr<QAbstractItemModel> model_;
    ::util::ListColumns columns_;
    QStringList offeredTitles_;
    QStringList titlesInUse_;
    QMetaObject::Connection addFieldConnection_;
};

namespace util {
/// True when a has more characters than b.
bool stringLongerThan(const QString& a, const QString& b);
}  // namespace util

}  // namespace widget
}  // namespace ui
