#pragma once
// One grouping level of a list dock: a combo box of level names with a
// small remove button beside it.

#include <QString>
#include <QStringList>
#include <QWidget>

namespace Ui {
class RemovableComboBox;
}

namespace ui {
namespace widget {

class RemovableComboBox : public QWidget {
    Q_OBJECT
public:
    explicit RemovableComboBox(QWidget* parent = nullptr);
    ~RemovableComboBox() override;

    /// Appends after the existing items.
    void addItems(const QStringList& texts);
    int currentIndex() const;
    QString itemText(int index) const;
    QString currentText() const;
    void setCurrentIndex(int index);
    void setCurrentText(const QString& text);
    /// Whether an item's text equals the text, ignoring case.
    bool contains(const QString& text) const;
    int count() const;
    /// Blocks or unblocks the combo box's own signals (and so the re-emitted
    /// currentTextChanged).
    void blockComboSignals(bool block);
    /// Recolours the remove button's icon to the window's text colour.
    void updateButton();

signals:
    void currentTextChanged(QString text);
    void removeButtonClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::RemovableComboBox* ui_;
};

}  // namespace widget
}  // namespace ui
