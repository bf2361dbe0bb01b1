// The window's saved state (geometry, docks, theme, column headers) and the
// layouts of the View > Layout menu.
#include <QAction>
#include <QDataStream>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTreeView>
#include <algorithm>

#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "logging/LogManager.h"
#include "ui/DockScrolling.h"
#include "ui/DockSplit.h"
#include "ui/LayoutManager.h"
#include "ui/ListDocks.h"
#include "ui/PlainText.h"
#include "ui/ScopedBusyCursor.h"
#include "ui/VornUIMainWindow.h"
#include "ui/dialog/RemoveLayoutDialog.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/lists/CutCells.h"
#include "ui/widget/lists/RunningInstancesWidget.h"
#include "ui_VornUIMainWindow.h"

namespace ui {

namespace {
const QString kGeometry = QStringLiteral("STATE_GEOMETRY");
const QString kWindow = QStringLiteral("STATE_WINDOW");
const QString kTheme = QStringLiteral("STATE_THEME");
const QString kCustomDocks = QStringLiteral("CUSTOM_DOCK_GEOMETRIES");
const QString kTreeKey = QStringLiteral("STATE_%1_TREE");
// The grouping levels of the main job and worker lists as the user left
// them. Without them the first preset was applied again at every start,
// over levels the user had cleared before closing.
const QString kLevelsKey = QStringLiteral("STATE_%1_LEVELS");
// The lists' share of the docks' width (DockSplit), as the user left it.
const QString kSplitKey = QStringLiteral("STATE_SPLIT");
const QString kDefaultLayout = QStringLiteral("Artist");
// The lists' share of the window's width in the built-in layouts.
constexpr double kBuiltInListShare = 0.6;

// The list of byte arrays of a layout blob, read field by field so that a
// damaged blob (a count or length beyond its end) is refused instead of
// being allocated: false then, with nothing read.
bool readByteArrays(const QByteArray& data, QList<QByteArray>& arrays) {
    QDataStream in(data);
    in.setByteOrder(QDataStream::BigEndian);
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count > static_cast<quint32>(data.size())) {
        return false;
    }
    QList<QByteArray> read;
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        in >> length;
        if (in.status() != QDataStream::Ok) {
            return false;
        }
        if (length == 0xFFFFFFFFu) {
            read.append(QByteArray());
            continue;
        }
        if (length > static_cast<quint32>(in.device()->bytesAvailable())) {
            return false;
        }
        QByteArray bytes(static_cast<int>(length), Qt::Uninitialized);
        if (in.readRawData(bytes.data(), static_cast<int>(length)) != static_cast<int>(length)) {
            return false;
        }
        read.append(bytes);
    }
    arrays = read;
    return true;
}

// The window's own area (without the frame) as a geometry blob of the
// toolkit holds it (format 2 and later: magic, version, frame geometry,
// normal geometry, screen, maximized, full screen, ...); false for a blob
// of another kind or a maximized or full-screen window.
bool normalGeometryOf(const QByteArray& blob, QRect& normal) {
    QDataStream in(blob);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    QRect inner;
    qint32 screen = 0;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    in >> magic >> major >> minor >> frame >> inner >> screen >> maximized >> fullScreen;
    if (in.status() != QDataStream::Ok || magic != 0x1D9D0CB || major < 2 || maximized != 0 ||
        fullScreen != 0 || !inner.isValid()) {
        return false;
    }
    normal = inner;
    return true;
}

}  // namespace

QList<QPair<QString, QHeaderView*>> VornUIMainWindow::fixedHeaders() const {
    QHeaderView* running = ui_->runningInstancesWidget->runningInstancesList()->header();
    return {{QStringLiteral("jobs"), mainJobDock_->treeView()->header()},
            {QStringLiteral("frames"), ui_->framesTree->header()},
            {QStringLiteral("instances"), ui_->instancesTree->header()},
            {QStringLiteral("workers"), mainWorkerDock_->treeView()->header()},
            {QStringLiteral("running_instances"), running}};
}

QList<QPair<QString, widget::CustomModelViewDock*>> VornUIMainWindow::mainLists() const {
    return {{QStringLiteral("JOBS"), mainJobDock_}, {QStringLiteral("WORKERS"), mainWorkerDock_}};
}

void VornUIMainWindow::saveUIState() {
    ScopedBusyCursor busy;
    writeUIState();
}

void VornUIMainWindow::writeUIState() {
    if (config::InternalConfigManager::runInNoStateMode()) {
        return;
    }
    auto store = config::InternalConfigManager::settings(false);
    const QMap<QString, widget::CustomModelViewDock*> custom = listDocks_->customDocks();
    for (auto it = custom.cbegin(); it != custom.cend(); ++it) {
        it.value()->setObjectName(it.key());
    }
    store->setValue(kGeometry, QString::fromLatin1(saveGeometry().toBase64()));
    store->setValue(kWindow, QString::fromLatin1(saveState(0).toBase64()));
    // What shows is what the user left, also where no drag of the split
    // was seen (a layout applied, a dock closed).
    const double share = dockSplit_->shownShare();
    if (share > 0.0) {
        store->setValue(kSplitKey, share);
    }
    if (!currentTheme_.isEmpty()) {
        store->setValue(kTheme, currentTheme_);
    }
    QVariantMap docks;
    for (auto it = custom.cbegin(); it != custom.cend(); ++it) {
        docks.insert(it.key(),
                     QVariantMap{{QStringLiteral("Type"), it.value()->type()},
                                 {QStringLiteral("LevelState"), it.value()->levelState()}});
    }
    store->setValue(kCustomDocks, docks);
    for (const auto& list : mainLists()) {
        store->setValue(kLevelsKey.arg(list.first), list.second->levelState());
    }
    for (const auto& header : fixedHeaders()) {
        if (header.second != nullptr) {
            store->setValue(kTreeKey.arg(header.first.toUpper()), header.second->saveState());
        }
    }
    for (auto it = custom.cbegin(); it != custom.cend(); ++it) {
        store->setValue(kTreeKey.arg(it.key().toUpper()),
                        it.value()->treeView()->header()->saveState());
    }
    store->sync();
    if (store->status() != QSettings::NoError) {
        VN_LOG_ERROR(
            QStringLiteral("The window state could not be written to %1").arg(store->fileName()));
    }
}

void VornUIMainWindow::loadUIState() {
    ScopedBusyCursor busy;
    if (config::InternalConfigManager::runInNoStateMode()) {
        applyLayout(config::constants::uiLayoutContextNameBuiltIn, kDefaultLayout);
        alignMainWindow();
        mainJobDock_->widenColumnsAtFirstLoad();
        mainWorkerDock_->widenColumnsAtFirstLoad();
        return;
    }
    auto store = config::InternalConfigManager::settings(false);
    // Custom list docks come back first, so that the window state places them;
    // a kind of list the user may not view is not made again.
    QList<widget::CustomModelViewDock*> restored;
    const QVariantMap docks = store->value(kCustomDocks).toMap();
    for (auto it = docks.cbegin(); it != docks.cend(); ++it) {
        const QVariantMap entry = it.value().toMap();
        if (it.key().isEmpty() || !entry.contains(QStringLiteral("Type"))) {
            continue;
        }
        const QString type = entry.value(QStringLiteral("Type")).toString();
        widget::CustomModelViewDock* dock = nullptr;
        if (type == config::constants::modelListJob && mayViewJobList()) {
            dock = listDocks_->addCustomJobDock(it.key(), false);
        } else if (type == config::constants::modelListWorker && mayViewWorkerList()) {
            dock = listDocks_->addCustomWorkerDock(it.key(), false);
        }
        if (dock == nullptr) {
            continue;
        }
        dock->setFloating(false);
        if (entry.contains(QStringLiteral("LevelState"))) {
            dock->setLevelState(entry.value(QStringLiteral("LevelState")).toStringList());
        }
        dock->setObjectName(it.key());
        restored << dock;
    }
    if (store->contains(kGeometry)) {
        const QByteArray geometry =
            QByteArray::fromBase64(store->value(kGeometry).toString().toLatin1());
        // The toolkit's own restore puts the frame's corner where it was
        // saved, and a window not yet shown has no frame: the window then
        // comes back a frame's height off where it was (a title bar lower,
        // under some window managers), more at each start. The window's own
        // area in the blob is what the user saw: a window that was neither
        // maximized nor full screen comes back there. Either way it comes
        // back wholly on the screen.
        QRect normal;
        if (normalGeometryOf(geometry, normal)) {
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
            setGeometry(normal);
            keepOnScreen();
            keepOnScreenWhenShown_ = true;
        } else if (restoreGeometry(geometry)) {
            keepOnScreen();
            keepOnScreenWhenShown_ = true;
        }
        if (store->contains(kWindow)) {
            restoreDockState(QByteArray::fromBase64(store->value(kWindow).toString().toLatin1()));
        }
        bool saved = false;
        const double share = store->value(kSplitKey).toDouble(&saved);
        dockSplit_->restoreShare(saved ? share : -1.0);
        applySecurityToPanels();
    } else {
        applyLayout(config::constants::uiLayoutContextNameBuiltIn, kDefaultLayout);
        alignMainWindow();
    }
    for (const auto& header : fixedHeaders()) {
        const QString key = kTreeKey.arg(header.first.toUpper());
        if (header.second != nullptr && store->contains(key)) {
            header.second->restoreState(store->value(key).toByteArray());
        }
    }
    // The levels the lists were left with stand over the first preset the
    // docks took when they were made; an empty list of levels is kept too.
    for (const auto& list : mainLists()) {
        const QString key = kLevelsKey.arg(list.first);
        if (store->contains(key)) {
            const QStringList levels = store->value(key).toStringList();
            if (levels != list.second->levelState()) {
                list.second->setLevelState(levels);
            }
        }
    }
    // Columns the user never sized (the first start) are widened to what
    // the first rows show, so that names and times are not cut off.
    if (!store->contains(kTreeKey.arg(QStringLiteral("JOBS")))) {
        mainJobDock_->widenColumnsAtFirstLoad();
    }
    if (!store->contains(kTreeKey.arg(QStringLiteral("WORKERS")))) {
        mainWorkerDock_->widenColumnsAtFirstLoad();
    }
    for (widget::CustomModelViewDock* dock : restored) {
        const QString key = kTreeKey.arg(dock->objectName().toUpper());
        if (store->contains(key)) {
            dock->treeView()->header()->restoreState(store->value(key).toByteArray());
        }
    }
}

// On the screen the window is on, the primary screen when it is on none:
// its available area less the window's frame; empty when there is none.
QRect VornUIMainWindow::roomOnScreen() const {
    const QRect inner = QWidget::geometry();
    QScreen* screen = QGuiApplication::screenAt(inner.center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return QRect();
    }
    const QRect frame = frameGeometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    return screen->availableGeometry().marginsRemoved(margins);
}

void VornUIMainWindow::keepOnScreen() {
    if (isMaximized() || isFullScreen()) {
        return;
    }
    const QRect inner = QWidget::geometry();
    const QRect room = roomOnScreen();
    if (room.isEmpty()) {
        return;
    }
    fitMinimumSizeInto(room);
    QRect fitted(inner.topLeft(), inner.size().boundedTo(room.size()));
    fitDocksInto(fitted.size());
    fitted.moveLeft(
        std::max(room.left(), std::min(fitted.left(), room.right() - fitted.width() + 1)));
    fitted.moveTop(
        std::max(room.top(), std::min(fitted.top(), room.bottom() - fitted.height() + 1)));
    if (fitted != inner) {
        setGeometry(fitted);
    }
}

void VornUIMainWindow::holdDocks() {
    if (!isMaximized() && !isFullScreen()) {
        fitDocksInto(size());
    }
}

bool VornUIMainWindow::restoreDockState(const QByteArray& state) {
    // A window not yet shown was never laid out: the toolkit fits the
    // restored docks into the area its layout last had, not the window's,
    // and the window shown keeps what that squeeze left. At each start the
    // panes at the bottom came back smaller, down to their minimums (a row
    // of Running Instances, a strip of Administration). Laid out at the
    // window's size first, they come back as they were left.
    if (!isVisible() && layout() != nullptr && layout()->geometry() != rect()) {
        layout()->setGeometry(rect());
    }
    return restoreState(state, 0);
}

void VornUIMainWindow::fitDocksInto(const QSize& size) {
    // The panes keep their contents' minimums where the window holds them
    // all, and scroll their contents where it does not: a window saved
    // smaller than that, or held to a small screen, laid its panes over
    // each other and off it.
    letDockContentsShrink(this, false);
    const QSize need = minimumSizeHint();
    if (need.width() > size.width() || need.height() > size.height()) {
        letDockContentsShrink(this, true);
    }
}

void VornUIMainWindow::fitMinimumSizeInto(const QRect& room) {
    // The form's own minimum (800 x 100), never more.
    static const QSize form(800, 100);
    const QSize fitted = form.boundedTo(room.size());
    if (minimumSize() != fitted) {
        setMinimumSize(fitted);
    }
}

QByteArray VornUIMainWindow::saveLayout() const {
    ScopedBusyCursor busy;
    QList<QByteArray> arrays{saveState(0)};
    for (const auto& header : fixedHeaders()) {
        arrays.append(header.second != nullptr ? header.second->saveState() : QByteArray());
    }
    // The split as it shows, after the headers where readers that know
    // only the headers pass it over. Measured from the restored state
    // instead, it was what the toolkit made of the saved widths beside the
    // arrangement the layout replaced: tens of pixels off at each apply.
    const double share = dockSplit_->shownShare();
    if (share > 0.0) {
        arrays.append(QByteArray::number(share, 'f', 6));
    }
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << arrays;
    return data;
}

double VornUIMainWindow::restoreLayout(const QByteArray& data) {
    ScopedBusyCursor busy;
    QList<QByteArray> arrays;
    if (!readByteArrays(data, arrays)) {
        VN_LOG_WARNING(QStringLiteral("A layout that cannot be read was not applied"));
        return -1.0;
    }
    if (arrays.isEmpty()) {
        return -1.0;
    }
    restoreDockState(arrays.at(0));
    const auto headers = fixedHeaders();
    for (int i = 1; i < arrays.size() && i - 1 < headers.size(); ++i) {
        if (QHeaderView* header = headers.at(i - 1).second) {
            header->restoreState(arrays.at(i));
        }
    }
    const int shareAt = 1 + headers.size();
    bool read = false;
    const double share = shareAt < arrays.size() ? arrays.at(shareAt).toDouble(&read) : -1.0;
    return read && share > 0.0 && share < 1.0 ? share : -1.0;
}

void VornUIMainWindow::applyLayout(const QString& context, const QString& name) {
    ScopedBusyCursor busy;
    const double savedShare = LayoutManager::applyLayout(this, context, name);
    // The built-in layouts give the lists the larger part of the width, so
    // that their columns show whole beside the panes; a user's layout keeps
    // the split it was saved with (one saved without it: what shows).
    if (context == config::constants::uiLayoutContextNameBuiltIn) {
        dockSplit_->setLeftShare(kBuiltInListShare);
    } else {
        dockSplit_->restoreShare(savedShare);
    }
    applySecurityToPanels();
    // A layout with more panes stacked than the window's height holds
    // laid them over each other.
    holdDocks();
    mainJobDock_->fitColumns();
    mainWorkerDock_->fitColumns();
    for (QTreeView* tree : {ui_->framesTree, ui_->instancesTree}) {
        if (tree->model() != nullptr) {
            for (int c = 0; c < tree->model()->columnCount(); ++c) {
                widget::CutCells::fit(tree, c);
            }
        }
    }
}

void VornUIMainWindow::configureLayouts() {
    ScopedBusyCursor busy;
    QMenu* menu = ui_->menuLayout;
    // The menu is rebuilt from its own entries too (Save, Remove): they go
    // once their signal has returned.
    for (QAction* action : menu->actions()) {
        menu->removeAction(action);
        if (action->parent() == menu) {
            action->setObjectName(QString());
            action->deleteLater();
        }
    }
    for (const QString& context : {config::constants::uiLayoutContextNameBuiltIn,
                                   config::constants::uiLayoutContextNameUser}) {
        menu->addSection(tr("%1 Layouts").arg(context));
        for (const QString& name : LayoutManager::layoutNames(context)) {
            QAction* entry = menu->addAction(asMenuText(name));
            entry->setObjectName(QStringLiteral("layout_%1_%2").arg(context, name));
            connect(entry, &QAction::triggered, this,
                    [this, context, name] { applyLayout(context, name); });
        }
    }
    menu->addSection(tr("Tools"));
    QAction* save = menu->addAction(tr("Save Layout"));
    save->setObjectName(QStringLiteral("saveLayoutAction"));
    connect(save, &QAction::triggered, this, &VornUIMainWindow::saveCurrentLayout);
    QAction* remove = menu->addAction(tr("Remove Layout(s)"));
    remove->setObjectName(QStringLiteral("removeLayoutsAction"));
    connect(remove, &QAction::triggered, this, [this] {
        dialog::removeLayoutsAfterAsking([this] {
            LayoutManager::updateUserLayouts();
            configureLayouts();
        });
    });
}

void VornUIMainWindow::saveCurrentLayout(bool) {
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, tr("Layout Name"), tr("Please enter a name for the layout"),
                              QLineEdit::Normal, QString(), &ok);
    if (ok && !name.isEmpty()) {
        const QString problem = LayoutManager::saveCurrentLayout(this, name);
        if (!problem.isEmpty()) {
            setErrorBarMessage(tr("The layout '%1' was not saved").arg(name), problem);
        }
    }
    configureLayouts();
}

}  // namespace ui
