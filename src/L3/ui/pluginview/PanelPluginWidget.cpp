#include "ui/pluginview/PanelPluginWidget.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextCursor>
#include <optional>

#include "bridge/PluginPython.h"
#include "bridge/WindowRegistry.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/IConfig.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "exception/Assert.h"
#include "image/IconUtil.h"
#include "logging/LogManager.h"
#include "python/PythonQt.h"
#include "python/PythonQtWatchdog.h"
#include "python/VornPython.h"
#include "ui/ThemeManager.h"
#include "ui/pluginview/PanelReader.h"
#include "ui/util/CodeEditorStyle.h"
#include "ui_PanelPluginWidget.h"
#include "util/BoundedOutput.h"
#include "util/SystemUtil.h"

namespace ui {
namespace widget {
namespace {

std::optional<bool>& editPermission() {
    static std::optional<bool> permission;
    return permission;
}

// Builds the layout in the widget's context and hands it to the holder
// widget from Python, so that the Qt bindings know the holder owns it.
const QString buildSnippet = QStringLiteral(
    "import traceback as _vn_traceback\n"
    "error = ''\n"
    "layout = None\n"
    "try:\n"
    "  layout = plugin.build_layout()\n"
    "except Exception as e:\n"
    "  error = _vn_traceback.format_exc()\n");
const QString attachSnippet = QStringLiteral(
    "import shiboken2 as _vn_shiboken\n"
    "_vn_attached = False\n"
    "_vn_returned = type(layout).__name__\n"
    "if isinstance(layout, PythonQt.QtGui.QLayout):\n"
    "  _vn_holder = _vn_shiboken.wrapInstance(_vn_holder_address, PythonQt.QtGui.QWidget)\n"
    "  _vn_holder.setLayout(layout)\n"
    "  _vn_attached = True\n"
    "  del _vn_holder\n");

}  // namespace

bool PanelPluginWidget::canEditPlugins() {
    std::optional<bool>& permission = editPermission();
    if (!permission) {
        bool allowed = false;
        if (config::ConfigManager::contains(config::constants::configPipelineDevelopers)) {
            const QVariant developers =
                config::ConfigManager::config(config::constants::configPipelineDevelopers)->value();
            allowed = developers.toStringList().contains(::util::username());
        }
        permission = allowed;
    }
    return *permission;
}

void PanelPluginWidget::forgetCanEditPlugins() {
    editPermission().reset();
}

PanelPluginWidget::PanelPluginWidget(const QString& path, QWidget* parent)
    : QWidget(parent), ui_(new Ui_PanelPluginWidget), path_(path) {
    ui_->setupUi(this);
    output_ = new ::util::BatchedOutput(ui_->outputText);
    errors_ = new ::util::BatchedOutput(ui_->errorText);
    pythonContext_ = ::util::createNewVornPythonContext();
    // The panel's reads off the GUI thread, as vornui.panel.read(work, done).
    reader_ =
        new PanelReader(QStringLiteral("The panel plugin %1").arg(path_), pythonContext_, this);
    pythonContext_.addObject(QStringLiteral("_vn_panel"), reader_);
    pythonContext_.evalScript(QStringLiteral("vornui.panel = _vn_panel\ndel _vn_panel\n"),
                              Py_file_input);
    rebuildTimer_.setSingleShot(true);
    rebuildTimer_.setInterval(2000);
    const bool canEdit = canEditPlugins();
    ui_->outputFrame->hide();
    ui_->errorFrame->hide();
    ui_->editPluginButton->setVisible(canEdit);
    iconSize_ = ui_->editPluginButton->iconSize();
    buttonSize_ = ui_->editPluginButton->size();
    if (!QFileInfo(path_).isWritable()) {
        ui_->saveButton->setEnabled(false);
    }
    ui_->saveButton->hide();
    ::util::loadPythonFilesFromStandardDirectory(pythonContext_, QStringLiteral("python"));
    QString code;
    VN_ASSERT(QFileInfo(path_).isFile() && plugin::readUtf8File(path_, code),
              QStringLiteral("Plugin at path %1 does not exist").arg(path_));
    ui_->codeEditor->setPlainText(code);
    QTextDocument* document = ui_->codeEditor->document();
    document->setDefaultFont(config::InternalConfigManager::fixedFont());
    ui_->codeEditor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QCodeEditorDesign design = ui::util::design();
    design.setEditorFont(config::InternalConfigManager::fixedFont());
    ui_->codeEditor->setDesign(design);
    ui_->codeEditor->setRules(ui::util::highlightRules());
    ui_->codeEditor->setStyleSheet(QStringLiteral("color: #DDDDDD; background-color: #111111;"));
    ui_->ideFrame->hide();

    connect(&rebuildTimer_, &QTimer::timeout, this, &PanelPluginWidget::buildUI);
    connect(ui_->saveButton, &QToolButton::clicked, this, [this] { save(); });
    connect(ui_->editPluginButton, &QToolButton::toggled, this, [this](bool checked) {
        ui_->saveButton->setVisible(checked);
        ui_->ideFrame->setVisible(checked);
    });
    connect(ui_->codeEditor, &QPlainTextEdit::textChanged, this,
            &PanelPluginWidget::requestRebuild);
    // The window announces applied settings; it is looked up by its
    // signal's name since the window's class lives beside this one.
    if (QMainWindow* window = bridge::mainWindow()) {
        const int signal = window->metaObject()->indexOfSignal("endSettings()");
        const int slot = metaObject()->indexOfMethod("requestRebuild()");
        if (signal >= 0 && slot >= 0) {
            QMetaObject::connect(window, signal, this, slot);
        }
    }
    // A new theme recolours the editor and the buttons at once and rebuilds
    // the panel, whose Python layout may read the theme's colours.
    connect(ThemeManager::self(), &ThemeManager::themeChanged, this, [this] {
        setThemeColors();
        requestRebuild();
    });
    setThemeColors();
    buildUI();
}

PanelPluginWidget::~PanelPluginWidget() {
    closing_ = true;
    rebuildTimer_.stop();
    alive_ = false;
}

void PanelPluginWidget::requestRebuild() {
    if (!closing_) {
        rebuildTimer_.start();
    }
}

void PanelPluginWidget::setThemeColors() {
    const QMainWindow* window = bridge::mainWindow();
    const QPalette palette = window ? window->palette() : this->palette();
    QCodeEditorDesign design = ui_->codeEditor->design();
    design.setLineColumnBackColor(palette.color(QPalette::Window));
    design.setLineColumnTextColor(palette.color(QPalette::WindowText));
    ui_->codeEditor->setDesign(design);

    QColor color = palette.color(QPalette::WindowText);
    image::buildButtonIcon(ui_->editPluginButton, QStringLiteral("edit.png"), buttonSize_,
                           iconSize_, color, color);
    if (!ui_->saveButton->isEnabled()) {
        color = QColor::fromHslF(color.hslHueF(), color.hslSaturationF(), 0.1, 1.0);
    }
    image::buildButtonIcon(ui_->saveButton, QStringLiteral("save.png"), buttonSize_, iconSize_,
                           color, color);
}

void PanelPluginWidget::showError(const QString& text) {
    errors_->append(text);
    flushOutput();
    ui_->errorFrame->show();
}

void PanelPluginWidget::flushOutput() {
    output_->flush();
    errors_->flush();
}

bool PanelPluginWidget::save() {
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString why =
            QStringLiteral("Could not save %1: %2\n").arg(path_, file.errorString());
        VN_LOG_ERROR(why.trimmed());
        showError(why);
        return false;
    }
    // A full disk may take part of the text without an error, or fail only
    // the last flush, which commit() does not check: a cut plug-in must not
    // take the place of the whole one.
    const QByteArray text = ui_->codeEditor->toPlainText().toUtf8();
    const bool written = file.write(text) == text.size() && file.flush();
    if (!written) {
        file.cancelWriting();
    }
    if (!written || !file.commit()) {
        const QString why =
            QStringLiteral("Could not save %1: %2\n").arg(path_, file.errorString());
        VN_LOG_ERROR(why.trimmed());
        showError(why);
        return false;
    }
    return true;
}

void PanelPluginWidget::buildUI() {
    if (!alive_) {
        return;
    }
    // The whole build is one run: its notice, its Stop, and no build while
    // another plug-in is paused below a turn of the event loop (this one
    // comes again when the timer fires).
    PythonQtWatchdog::Run run(QFileInfo(path_).fileName());
    if (!run.admitted()) {
        requestRebuild();
        return;
    }
    const QPointer<PanelPluginWidget> self(this);
    // What the build printed is in the boxes when it ends, whichever way.
    struct FlushAtEnd {
        QPointer<PanelPluginWidget> widget;
        ~FlushAtEnd() {
            if (widget) {
                widget->flushOutput();
            }
        }
    } flushAtEnd{self};
    PythonQt* python = PythonQt::self();
    if (!outputConnected_ && python) {
        // This panel's own code's output: every plug-in's was shown in
        // every panel's boxes.
        PythonQtContextSignals* own = python->contextSignals(pythonContext_);
        connect(own, &PythonQtContextSignals::stdOut, this,
                [this](const QString& s) { output_->append(s); });
        connect(own, &PythonQtContextSignals::stdErr, this,
                [this](const QString& s) { errors_->append(s); });
        outputConnected_ = true;
    }
    output_->clear();
    errors_->clear();
    ui_->errorFrame->hide();
    const QString what = QStringLiteral("The panel plugin %1").arg(path_);
    pythonContext_.removeVariable(QStringLiteral("UserUIPlugin"));
    pythonContext_.removeVariable(QStringLiteral("plugin"));
    const bool built =
        plugin::evalLogged(pythonContext_, ui_->codeEditor->toPlainText(), what) &&
        plugin::evalLogged(pythonContext_, QStringLiteral("plugin = UserUIPlugin()"), what) &&
        plugin::evalLogged(pythonContext_, buildSnippet, what);
    if (!self) {
        return;
    }
    if (run.abandoned()) {
        // Whatever the build left is not shown.
        showError(tr("The panel did not stop when it was stopped; what it built is dropped.\n"));
        return;
    }
    const QString error = pythonContext_.getVariable(QStringLiteral("error")).toString();
    if (built && !error.isEmpty()) {
        VN_LOG(plugin::logLevelPlugin,
               QStringLiteral("%1 failed in build_layout:\n%2").arg(what, error.trimmed()));
        // The traceback was caught in Python and goes to no output box:
        // without it here the panel's error box opened empty.
        showError(tr("build_layout failed:\n%1\n").arg(error.trimmed()));
    } else if (!built) {
        ui_->errorFrame->show();
    }
    QWidget* old = content_ ? content_ : ui_->pluginWidget;
    if (old) {
        layout()->removeWidget(old);
        if (old == ui_->pluginWidget) {
            ui_->pluginFrame->layout()->removeWidget(old);
            ui_->pluginWidget = nullptr;
        }
        delete old;
        content_ = nullptr;
    }
    if (!built || !error.isEmpty()) {
        return;
    }
    auto* holder = new QWidget(this);
    pythonContext_.addVariable(QStringLiteral("_vn_holder_address"),
                               QVariant::fromValue(reinterpret_cast<quintptr>(holder)));
    plugin::evalLogged(pythonContext_, attachSnippet, what);
    if (!self) {
        return;
    }
    if (!pythonContext_.getVariable(QStringLiteral("_vn_attached")).toBool()) {
        delete holder;
        // A widget or a forgotten return left the panel blank without a word.
        const QString returned =
            pythonContext_.getVariable(QStringLiteral("_vn_returned")).toString();
        VN_LOG(plugin::logLevelPlugin,
               QStringLiteral("%1: build_layout returned %2, not a Qt layout").arg(what, returned));
        showError(tr("build_layout returned %1, not a Qt layout: the panel shows nothing until "
                     "it returns one.\n")
                      .arg(returned));
        return;
    }
    layout()->addWidget(holder);
    content_ = holder;
}

}  // namespace widget
}  // namespace ui
