/*
 * Builds the editor's colours and the ordered rules that colour Python source. Three word lists,
 * each made once and shared by reference, feed highlightRules(), which turns them into rules
 * through words() and adds regular expressions for operators, strings, numbers and comments
 * through pattern(). Some text is matched by several rules on purpose, so the position of a rule
 * in the returned list decides its final colour and is as much a part of the result as the colour
 * itself. No state changes after the lists are first built.
 */
#include "ui/util/CodeEditorStyle.h"

#include <QColor>

namespace ui {
namespace util {

// The list is built on the first call and lives until the process ends, so callers may hold the
// reference. Four of its words come up again in highlightRules(): "import" and "from" get the same
// yellow a second time, while "True" and "False" end up green through the last rule. Taking a word
// out here therefore does not always take away its colour.
const QStringList& pythonKeywords() {
    // Python 3.6's keywords (the embedded interpreter's; no async, no await).
    static const QStringList words{
        "and", "as", "assert", "break", "class", "continue", "def", "del", "elif", "else",
        "except", "False", "finally", "for", "from", "global", "if", "import", "in", "is",
        "lambda", "None", "nonlocal", "not", "or", "pass", "raise", "return", "True", "try",
        "while", "with", "yield"};
    return words;
}

// Made once and handed out by reference, like the keywords. No word here is also in
// pythonKeywords(), so the order of these two rules does not matter for single words; keep it so
// when adding names, or the light blue of this later rule replaces the yellow. The entries are
// plain literals that become QStrings when the list is built, so keep them to ASCII or UTF-8.
const QStringList& pythonBuiltins() {
    // The built-in functions, with "pprint" and "pprint.pprint".
    static const QStringList words{
        "__import__", "abs", "all", "any", "ascii",
        "bin", "bool", "breakpoint", "bytearray", "bytes", "callable", "chr", "classmethod",
        "compile", "complex", "delattr", "dict", "dir", "divmod", "enumerate", "eval", "exec",
        "filter", "float", "format", "frozenset", "getattr", "globals", "hasattr", "hash",
        "help", "hex", "id", "input", "int", "isinstance", "issubclass", "iter", "len", "list",
        "locals", "map", "max", "memoryview", "min", "next", "object", "oct", "open", "ord",
        "pow", "pprint", "pprint.pprint", "print", "property", "range", "repr", "reversed",
        "round", "set", "setattr", "slice", "sorted", "staticmethod", "str", "sum", "super",
        "tuple", "type", "vars", "zip"};
    return words;
}

// Only names spelt out here turn green; nothing is derived from a leading Q. The classes are
// mostly those of the GUI and widget modules: QLabel and QPainter are listed, whereas QObject and
// QTimer are not and keep the editor's own text colour. A class that plug-ins should see coloured
// has to be added by hand. The double "QtGui" does no harm, as both entries belong to the same
// rule and give the same colour.
const QStringList& qtAndFarmNames() {
    // Qt class names, "QtGui." (its point matches any character), "QtGui",
    // "PythonQt", the Qt module names (so "QtGui" stands twice) and the
    // farm's module "vn".
    static const QStringList words{
        "QAbstractButton", "QAbstractGraphicsShapeItem", "QAbstractItemDelegate",
        "QAbstractItemView", "QAbstractPrintDialog", "QAbstractScrollArea", "QAbstractSlider",
        "QAbstractSpinBox", "QAbstractTableModel", "QAbstractTextDocumentLayout",
        "QAccessibleEvent", "QAction", "QActionEvent", "QActionGroup", "QApplication",
        "QBackingStore", "QBitmap", "QBoxLayout", "QBrush", "QButtonGroup", "QCalendarWidget",
        "QCheckBox", "QClipboard", "QCloseEvent", "QColor", "QColorDialog", "QColumnView",
        "QComboBox", "QCommandLinkButton", "QCommonStyle", "QCompleter", "QConicalGradient",
        "QContextMenuEvent", "QCursor", "QDataWidgetMapper", "QDateEdit", "QDateTimeEdit",
        "QDesktopServices", "QDesktopWidget", "QDial", "QDialog", "QDialogButtonBox",
        "QDirModel", "QDockWidget", "QDoubleSpinBox", "QDoubleValidator", "QDrag",
        "QDragEnterEvent", "QDragLeaveEvent", "QDragMoveEvent", "QDropEvent", "QEnterEvent",
        "QErrorMessage", "QExposeEvent", "QFileDialog", "QFileIconProvider", "QFileOpenEvent",
        "QFileSystemModel", "QFocusEvent", "QFocusFrame", "QFont", "QFontComboBox",
        "QFontDatabase", "QFontDialog", "QFontInfo", "QFontMetrics", "QFontMetricsF",
        "QFormLayout", "QFrame", "QGesture", "QGestureEvent", "QGestureRecognizer", "QGlyphRun",
        "QGradient", "QGraphicsAnchor", "QGraphicsAnchorLayout", "QGraphicsBlurEffect",
        "QGraphicsColorizeEffect", "QGraphicsDropShadowEffect", "QGraphicsEffect",
        "QGraphicsEllipseItem", "QGraphicsGridLayout", "QGraphicsItem", "QGraphicsItemAnimation",
        "QGraphicsItemGroup", "QGraphicsLayout", "QGraphicsLayoutItem", "QGraphicsLineItem",
        "QGraphicsLinearLayout", "QGraphicsObject", "QGraphicsOpacityEffect",
        "QGraphicsPathItem", "QGraphicsPixmapItem", "QGraphicsPolygonItem",
        "QGraphicsProxyWidget", "QGraphicsRectItem", "QGraphicsRotation", "QGraphicsScale",
        "QGraphicsScene", "QGraphicsSceneContextMenuEvent", "QGraphicsSceneDragDropEvent",
        "QGraphicsSceneEvent", "QGraphicsSceneHelpEvent", "QGraphicsSceneHoverEvent",
        "QGraphicsSceneMouseEvent", "QGraphicsSceneMoveEvent", "QGraphicsSceneResizeEvent",
        "QGraphicsSceneWheelEvent", "QGraphicsSimpleTextItem", "QGraphicsTextItem",
        "QGraphicsTransform", "QGraphicsView", "QGraphicsWidget", "QGridLayout", "QGroupBox",
        "QGuiApplication", "QHBoxLayout", "QHeaderView", "QHelpEvent", "QHideEvent",
        "QHoverEvent", "QIcon", "QIconDragEvent", "QIconEngine", "QImage", "QImageIOHandler",
        "QImageIOPlugin", "QImageReader", "QImageWriter", "QInputDialog", "QInputEvent",
        "QInputMethod", "QInputMethodEvent", "QInputMethodQueryEvent", "QIntValidator",
        "QItemDelegate", "QItemEditorCreatorBase", "QItemEditorFactory", "QItemSelection",
        "QItemSelectionModel", "QItemSelectionRange", "QKeyEvent", "QKeyEventTransition",
        "QKeySequence", "QKeySequenceEdit", "QLCDNumber", "QLabel", "QLayout", "QLayoutItem",
        "QLineEdit", "QLinearGradient", "QListView", "QListWidget", "QListWidgetItem",
        "QMainWindow", "QMargins", "QMatrix", "QMatrix4x4", "QMdiArea", "QMdiSubWindow", "QMenu",
        "QMenuBar", "QMessageBox", "QMouseEvent", "QMouseEventTransition", "QMoveEvent",
        "QMovie", "QNativeGestureEvent", "QOffscreenSurface", "QOpenGLBuffer", "QOpenGLContext",
        "QOpenGLContextGroup", "QOpenGLFramebufferObject", "QOpenGLFramebufferObjectFormat",
        "QOpenGLFunctions", "QOpenGLPaintDevice", "QOpenGLShader", "QOpenGLShaderProgram",
        "QOpenGLTexture", "QOpenGLTimeMonitor", "QOpenGLTimerQuery", "QOpenGLVersionProfile",
        "QOpenGLVertexArrayObject", "QOpenGLWidget", "QOpenGLWindow", "QPageLayout",
        "QPageSetupDialog", "QPageSize", "QPagedPaintDevice", "QPaintDevice",
        "QPaintDeviceWindow", "QPaintEngine", "QPaintEngineState", "QPaintEvent", "QPainter",
        "QPainterPath", "QPainterPathStroker", "QPalette", "QPanGesture", "QPdfWriter", "QPen",
        "QPicture", "QPictureFormatPlugin", "QPictureIO", "QPinchGesture", "QPixelFormat",
        "QPixmap", "QPixmapCache", "QPlainTextDocumentLayout", "QPlainTextEdit",
        "QPlatformSurfaceEvent", "QPolygon", "QPolygonF", "QPrintDialog", "QPrintEngine",
        "QPrintPreviewDialog", "QPrintPreviewWidget", "QPrinter", "QPrinterInfo", "QProgressBar",
        "QProgressDialog", "QProxyStyle", "QPushButton", "QQuaternion", "QRadialGradient",
        "QRadioButton", "QRasterWindow", "QRawFont", "QRegExpValidator", "QRegion",
        "QRegularExpressionValidator", "QResizeEvent", "QRgba64", "QRubberBand", "QScreen",
        "QScreenOrientationChangeEvent", "QScrollArea", "QScrollBar", "QScrollEvent",
        "QScrollPrepareEvent", "QScroller", "QScrollerProperties", "QSessionManager",
        "QShortcut", "QShortcutEvent", "QShowEvent", "QSizeGrip", "QSizePolicy", "QSlider",
        "QSortFilterProxyModel", "QSpacerItem", "QSpinBox", "QSplashScreen", "QSplitter",
        "QSplitterHandle", "QStackedLayout", "QStackedWidget", "QStandardItem",
        "QStandardItemModel", "QStaticText", "QStatusBar", "QStatusTipEvent", "QStringListModel",
        "QStyle", "QStyleFactory", "QStyleHintReturn", "QStyleHintReturnMask",
        "QStyleHintReturnVariant", "QStyleHints", "QStyleOption", "QStyleOptionButton",
        "QStyleOptionComboBox", "QStyleOptionDockWidget", "QStyleOptionDockWidgetV2",
        "QStyleOptionFocusRect", "QStyleOptionFrame", "QStyleOptionFrameV2",
        "QStyleOptionFrameV3", "QStyleOptionGraphicsItem", "QStyleOptionGroupBox",
        "QStyleOptionHeader", "QStyleOptionMenuItem", "QStyleOptionProgressBar",
        "QStyleOptionProgressBarV2", "QStyleOptionRubberBand", "QStyleOptionSizeGrip",
        "QStyleOptionSlider", "QStyleOptionSpinBox", "QStyleOptionTab", "QStyleOptionTabBarBase",
        "QStyleOptionTabBarBaseV2", "QStyleOptionTabV2", "QStyleOptionTabV3",
        "QStyleOptionTabWidgetFrame", "QStyleOptionTabWidgetFrameV2", "QStyleOptionTitleBar",
        "QStyleOptionToolBar", "QStyleOptionToolBox", "QStyleOptionToolBoxV2",
        "QStyleOptionToolButton", "QStyleOptionViewItem", "QStyleOptionViewItemV2",
        "QStyleOptionViewItemV3", "QStyleOptionViewItemV4", "QStylePainter", "QStylePlugin",
        "QStyledItemDelegate", "QSurface", "QSurfaceFormat", "QSwipeGesture",
        "QSyntaxHighlighter", "QSystemTrayIcon", "QTabBar", "QTabWidget", "QTableView",
        "QTableWidget", "QTableWidgetItem", "QTableWidgetSelectionRange", "QTabletEvent",
        "QTapAndHoldGesture", "QTapGesture", "QTextBlock", "QTextBlockFormat", "QTextBlockGroup",
        "QTextBlockUserData", "QTextBrowser", "QTextCharFormat", "QTextCursor", "QTextDocument",
        "QTextDocumentFragment", "QTextDocumentWriter", "QTextEdit", "QTextFormat",
        "QTextFragment", "QTextFrame", "QTextFrameFormat", "QTextImageFormat",
        "QTextInlineObject", "QTextItem", "QTextLayout", "QTextLength", "QTextLine", "QTextList",
        "QTextListFormat", "QTextObject", "QTextOption", "QTextTable", "QTextTableCell",
        "QTextTableCellFormat", "QTextTableFormat", "QTileRules", "QTimeEdit", "QToolBar",
        "QToolBarChangeEvent", "QToolBox", "QToolButton", "QToolTip", "QTouchDevice",
        "QTouchEvent", "QTransform", "QTreeView", "QTreeWidget", "QTreeWidgetItem",
        "QUndoCommand", "QUndoGroup", "QUndoStack", "QUndoView", "QVBoxLayout", "QValidator",
        "QVector2D", "QVector3D", "QVector4D", "QWhatsThis", "QWhatsThisClickedEvent",
        "QWheelEvent", "QWidget", "QWidgetAction", "QWidgetItem", "QWindow",
        "QWindowStateChangeEvent", "QWizard", "QWizardPage", "QtGui.", "QtGui", "PythonQt",
        "ActiveQt", "Qt3DAnimation", "Qt3DCore", "Qt3DExtras", "Qt3DInput", "Qt3DLogic",
        "Qt3DQuick", "Qt3DQuickAnimation", "Qt3DQuickExtras", "Qt3DQuickInput",
        "Qt3DQuickRender", "Qt3DQuickScene2D", "Qt3DRender", "QtANGLE", "QtAccessibilitySupport",
        "QtBluetooth", "QtCharts", "QtConcurrent", "QtCore", "QtDBus", "QtDesigner",
        "QtDesignerComponents", "QtDeviceDiscoverySupport", "QtEdidSupport", "QtEglSupport",
        "QtEventDispatcherSupport", "QtFbSupport", "QtFontDatabaseSupport", "QtGamepad", "QtGui",
        "QtHelp", "QtLocation", "QtMultimedia", "QtMultimediaQuick", "QtMultimediaWidgets",
        "QtNetwork", "QtNfc", "QtOpenGL", "QtOpenGLExtensions", "QtPacketProtocol",
        "QtPlatformCompositorSupport", "QtPlatformHeaders", "QtPositioning",
        "QtPositioningQuick", "QtPrintSupport", "QtQml", "QtQmlDebug", "QtQmlModels",
        "QtQmlWorkerScript", "QtQuick", "QtQuickControls2", "QtQuickParticles", "QtQuickShapes",
        "QtQuickTemplates2", "QtQuickTest", "QtQuickWidgets", "QtRemoteObjects", "QtRepParser",
        "QtScxml", "QtSensors", "QtSerialBus", "QtSerialPort", "QtSql", "QtSvg", "QtTest",
        "QtTextToSpeech", "QtThemeSupport", "QtUiPlugin", "QtUiTools", "QtVulkanSupport",
        "QtWebChannel", "QtWebEngine", "QtWebEngineCore", "QtWebEngineWidgets", "QtWebSockets",
        "QtWebView", "QtWidgets", "QtWinExtras", "QtWindowsUIAutomationSupport", "QtXml",
        "QtXmlPatterns", "vn"};
    return words;
}

// Sets just the four colours below and leaves the rest of the design at its defaults. The rules of
// highlightRules() are chosen for this black background: yellow, cyan and light blue would be hard
// to read on a light one, so change both together.
QCodeEditorDesign design() {
    QCodeEditorDesign d;
    d.setLineColumnTextColor(Qt::white);
    d.setLineColumnBackColor(Qt::black);
    d.setEditorTextColor(Qt::white);
    d.setEditorBackColor(Qt::black);
    return d;
}

namespace {

// Makes one rule that gives a whole list of words a single colour. Words that need different
// colours need separate rules, which is why "True" and "False" get one of their own besides the
// keyword rule.
QSyntaxRule words(const QStringList& list, const QColor& color) {
    QSyntaxRule rule;
    rule.setKeywords(list, false);
    rule.setForeColor(color);
    return rule;
}

// Makes one rule that colours what a regular expression matches. The expression arrives after C++
// has resolved its escapes, so a backslash is doubled in the source: "\\d" there is \d here, a
// single digit. No check is made that the expression is valid.
QSyntaxRule pattern(const QString& regex, const QColor& color) {
    QSyntaxRule rule;
    rule.setRegex(regex);
    rule.setForeColor(color);
    return rule;
}

}  // namespace

// Puts the rules together from general to specific: words first, then operators, strings, numbers
// and comments, and the two truth values at the end. The colours are named once at the top because
// several are shared: pink serves strings and numbers alike, yellow both keyword rules, green the
// Qt names and the truth values.
QList<QSyntaxRule> highlightRules() {
    const QColor yellow(Qt::yellow);
    // Red, green and blue parts from 0 to 255; this and the pink below have no Qt::GlobalColor of
    // the same value.
    const QColor lightBlue(173, 185, 255);
    const QColor green(Qt::green);
    const QColor white(Qt::white);
    const QColor pink(255, 64, 255);
    const QColor cyan(Qt::cyan);
    // Strings come after operators, so the + in "a+b" ends pink, not white; comments come after
    // strings, so a quoted word in a comment ends cyan. The lazy .*? ends a match at the nearest
    // closing quote, which keeps the + between "a" and "b" out of it. The number rules differ in
    // the point they take along: in 3.14 the rule \d colours the three digits and \d\. adds the
    // point, and for .5 it is \.\d that does so. "True" and "False" must stay behind the keyword
    // rule, which colours them yellow.
    return {
        words(pythonKeywords(), yellow),
        words(pythonBuiltins(), lightBlue),
        words(qtAndFarmNames(), green),
        words({QStringLiteral("import"), QStringLiteral("from")}, yellow),
        pattern(QStringLiteral("[\\=\\+\\-\\*\\/\\%]"), white),
        pattern(QStringLiteral("\".*?\""), pink),
        pattern(QStringLiteral("'.*?'"), pink),
        pattern(QStringLiteral("\\d"), pink),
        pattern(QStringLiteral("\\d\\."), pink),
        pattern(QStringLiteral("\\.\\d"), pink),
        pattern(QStringLiteral("\\d\\.\\d"), pink),
        pattern(QStringLiteral("#.*$"), cyan),
        words({QStringLiteral("True"), QStringLiteral("False")}, green),
    };
}

}  // namespace util
}  // namespace ui
