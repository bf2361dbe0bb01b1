#pragma once

#include <QStringList>

#include "bridge/Widget.h"

class QComboBox;
class QHBoxLayout;
class QLineEdit;

namespace ui {
namespace widget {

/// A choice from a list. Item i shows display name i and stands for value
/// i; without values the shown texts are the values.
class ComboWidget : public Widget {
    Q_OBJECT
public:
    explicit ComboWidget(QWidget* parent);
    ~ComboWidget() override;

    void addItems(const QStringList& displayNames, const QStringList& values);
    void addItem(const QString& text);
    void clear();
    /// The value of the current item.
    QString currentText() const;
    /// The value of item `index`.
    QString itemText(int index) const;
    int count() const;
    void setCurrentText(const QString& text);
    void setCurrentIndex(int index);
    int currentIndex() const;
    void setEditable(bool editable);
    bool isEditable() const;
    QLineEdit* lineEdit() const;
    void setInsertAlphabetically();
    const QStringList& displayNames() const { return displayNames_; }
    const QStringList& values() const { return values_; }
    QComboBox* comboBox() const { return comboBox_; }

signals:
    void currentIndexChanged(int index);
    void currentTextChanged(const QString& text);

private:
    QHBoxLayout* layout_;
    QComboBox* comboBox_;
    QStringList displayNames_;
    QStringList values_;
};

}  // namespace widget
}  // namespace ui
