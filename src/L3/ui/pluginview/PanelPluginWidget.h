#pragma once
// The content of a panel plug-in's dock: the layout the plug-in's Python
// build_layout() returns, built in an interpreter context of the widget's
// own, with an editor in which pipeline developers change the plug-in's
// code in place (edit "E", save "S"). Rebuilt 2000 ms after the last edit,
// settings change or theme change. The plug-in's code reads the farm
// through vornui.panel (a PanelReader), off the GUI thread. GUI thread only.
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "python/PythonQtObjectPtr.h"

class Ui_PanelPluginWidget;
namespace util {
class BatchedOutput;
}

namespace ui {
namespace widget {

class PanelReader;

class PanelPluginWidget : public QWidget {
    Q_OBJECT
public:
    PanelPluginWidget(const QString& path, QWidget* parent);
    ~PanelPluginWidget() override;

    /// Whether the current user may edit plug-ins (a pipeline developer);
    /// decided at the first widget and kept.
    static bool canEditPlugins();
    /// Decides it again at the next widget (tests).
    static void forgetCanEditPlugins();

    /// Re-colours the editor's line-number column from the main window's palette.
    void setThemeColors();
    /// The delay between the last rebuild request and the build (2000 ms).
    void setRebuildDelay(int milliseconds) { rebuildTimer_.setInterval(milliseconds); }
    /// The widget the last build made from the plug-in's layout; null
    /// while the plug-in gave none.
    QWidget* content() const { return content_; }
    /// Writes the editor's text over the plug-in file (through a temporary
    /// file renamed over it); false, with the reason in errorText, when
    /// that fails, and the old file is left as it was.
    bool save();

    Ui_PanelPluginWidget* form() const { return ui_.get(); }
    /// The panel's background reads (vornui.panel in its Python context).
    PanelReader* reader() const { return reader_; }

public slots:
    /// Builds the content from the editor's current text.
    void buildUI();

private slots:
    /// (Re)starts the rebuild timer, unless the widget is closing.
    void requestRebuild();

private:
    void showError(const QString& text);
    /// Puts the printed text on its way into the output and error boxes now.
    void flushOutput();

    std::unique_ptr<Ui_PanelPluginWidget> ui_;
    QString path_;
    PythonQtObjectPtr pythonContext_;
    QTimer rebuildTimer_;
    QWidget* content_ = nullptr;
    PanelReader* reader_ = nullptr;
    ::util::BatchedOutput* output_ = nullptr;  ///< into the output box
    ::util::BatchedOutput* errors_ = nullptr;  ///< into the error box
    QSize iconSize_;
    QSize buttonSize_;
    bool outputConnected_ = false;
    bool alive_ = true;
    bool closing_ = false;
};

}  // namespace widget
}  // namespace ui
