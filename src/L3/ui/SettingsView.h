#pragma once
// The Preferences dialog: the settings catalogue as pages (one per area),
// each page's groups as tabs, each shown setting as a row of a label and an
// editor of the kind its value type asks for. Editors write their settings
// at once; Reset brings every editable setting back to its default after a
// question; destroying the dialog applies the edits (each setting's
// end-of-configuration work, then the theme when a look setting changed).
//
// The main window builds it, runs it modally and destroys it. GUI thread.

#include <QDialog>
#include <QMap>
#include <QString>
#include <memory>

class QAbstractButton;
class QFrame;
class QGridLayout;
class QKeyEvent;
class QTabWidget;
class Ui_SettingsView;

namespace config {
class IConfig;
}

namespace ui {
namespace control {
class IControl;
}
namespace widget {
class Widget;
}

class SettingsView : public QDialog {
    Q_OBJECT
public:
    explicit SettingsView(QWidget* parent);
    ~SettingsView() override;

    /// Makes the first page whose title equals `name` current; nothing
    /// without a match.
    void openPage(const QString& name);

    /// The pages (area tabs).
    QTabWidget* pages() const;
    /// The input widget of a setting's row; null when the setting has none.
    widget::Widget* inputWidget(const QString& area, const QString& key) const;

public slots:
    /// Resets the settings when `button` is the Reset button.
    void resetSettings(QAbstractButton* button);

protected:
    /// Ignored: Escape and Return never close the dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    using GroupFrames = QMap<QString, QMap<QString, QWidget*>>;
    using Pages = QMap<QString, QFrame*>;
    using GroupGrids = QMap<QString, QMap<QString, QGridLayout*>>;

    void setupSettingsUI();
    void buildConfigsUI(const GroupFrames& groups, const Pages& pages, const GroupGrids& grids);
    void buildConfigUI(int row, QWidget* parent, QGridLayout* grid,
                       const std::shared_ptr<config::IConfig>& setting);
    void pushWidgetsUp(const GroupGrids& grids);
    void buildUITabExtras(QWidget* page, QGridLayout* grid, int& row);
    void buildCustomizationTabExtras(QWidget* page, QGridLayout* grid, int& row);
    /// The editor kind of the setting's type name.
    std::shared_ptr<control::IControl> kindFor(
        const std::shared_ptr<config::IConfig>& setting) const;
    /// Applies the edits (the destructor's work, which must not throw).
    void applySettings();

    Ui_SettingsView* ui_;
    QMap<QString, std::shared_ptr<control::IControl>> controls_;
    QMap<QString, QMap<QString, widget::Widget*>> widgets_;
};

}  // namespace ui
