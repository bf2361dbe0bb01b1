#include "ui/DockScrolling.h"

#include <QDockWidget>
#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QStyle>
#include <QVariant>

namespace ui {

namespace {

const char* const kScrollName = "dockContentsScroll";
// The window's setting, for docks scrolled after it was made.
const char* const kShrinkProperty = "vnDockContentsShrink";

// What a layout gives a widget at least: its explicit minimum where set,
// else its hint.
QSize smallestOf(const QWidget* w) {
    QSize size = w->minimumSizeHint().expandedTo(QSize(0, 0));
    if (w->minimumWidth() > 0) {
        size.setWidth(w->minimumWidth());
    }
    if (w->minimumHeight() > 0) {
        size.setHeight(w->minimumHeight());
    }
    return size;
}

class DockContentsScroll : public QScrollArea {
public:
    explicit DockContentsScroll(QWidget* parent) : QScrollArea(parent) {}

    bool setShrinking(bool shrink) {
        if (shrink_ == shrink) {
            return false;
        }
        shrink_ = shrink;
        updateGeometry();
        return true;
    }

    QSize minimumSizeHint() const override {
        const QWidget* contents = widget();
        if (contents == nullptr) {
            return QScrollArea::minimumSizeHint();
        }
        if (!shrink_) {
            return smallestOf(contents);
        }
        // Two and a half scroll bars' widths high at least, less than the
        // toolkit's own minimum for a scroll area: three such panes stacked
        // in a column under a tab bar (the Detailed layout's right side)
        // fit a screen 300 pixels high with the error bar below them.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        return QSize(QScrollArea::minimumSizeHint().width(), 5 * bar / 2)
            .boundedTo(smallestOf(contents));
    }

    // A change of the contents' layout (a level added to a list's row, a
    // plug-in's panel built) changes what they need: the dock measures it
    // again, as it did with the contents as its own widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }

    QSize sizeHint() const override {
        const QWidget* contents = widget();
        return contents != nullptr ? contents->sizeHint() : QScrollArea::sizeHint();
    }

private:
    bool shrink_ = false;
};

}  // namespace

void scrollDockContentsWhenSmall(QDockWidget* dock) {
    if (dock == nullptr || dock->widget() == nullptr ||
        dock->widget()->objectName() == QLatin1String(kScrollName)) {
        return;
    }
    QWidget* contents = dock->widget();
    auto* area = new DockContentsScroll(dock);
    area->setObjectName(QLatin1String(kScrollName));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The area itself takes no focus: the contents' own tab order stays.
    area->setFocusPolicy(Qt::NoFocus);
    area->setSizePolicy(contents->sizePolicy());
    if (const QWidget* window = dock->parentWidget()) {
        area->setShrinking(window->property(kShrinkProperty).toBool());
    }
    dock->setWidget(area);
    area->setWidget(contents);
    // The scroll area fills what it holds with the window colour, and its
    // viewport would paint its own ground over the dock's: the contents
    // look as they did in the dock itself.
    contents->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    area->setAutoFillBackground(false);
}

void letDockContentsShrink(QWidget* window, bool shrink) {
    if (window == nullptr) {
        return;
    }
    window->setProperty(kShrinkProperty, shrink);
    bool changed = false;
    for (QScrollArea* area : window->findChildren<QScrollArea*>(QLatin1String(kScrollName))) {
        if (auto* scroll = dynamic_cast<DockContentsScroll*>(area)) {
            changed = scroll->setShrinking(shrink) || changed;
        }
    }
    if (!changed) {
        return;
    }
    // The docks' and the window's layouts keep the sizes they measured
    // until they are told.
    for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
        if (dock->layout() != nullptr) {
            dock->layout()->invalidate();
        }
        dock->updateGeometry();
    }
    if (window->layout() != nullptr) {
        window->layout()->invalidate();
    }
}

QWidget* dockContents(const QDockWidget* dock) {
    if (dock == nullptr) {
        return nullptr;
    }
    if (auto* scroll = dynamic_cast<DockContentsScroll*>(dock->widget())) {
        return scroll->widget();
    }
    return dock->widget();
}

}  // namespace ui
