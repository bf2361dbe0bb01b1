#pragma once
// Columns fitted to the farm's texts, and the cells they cut. The farm's
// names are of any length: a host named with thousands of characters made
// its column of the frames tree tens of thousands of pixels wide and pushed
// every other column out of sight. A fitted column is as wide as its
// contents and title need, at most kWidestFit (or its title's width when
// that is wider: a title is never cut by the bound), and a cell whose
// column cuts its text has the whole text, as written, in its tool tip.
//
//   CutCells::fit(tree, column);   // instead of resizeColumnToContents()
//   CutCells::follow(tree);        // the tool tips of cut cells

#include <QObject>

class QAbstractItemView;
class QHeaderView;
class QModelIndex;
class QTableView;
class QTreeView;

namespace ui {
namespace widget {

class CutCells : public QObject {
    Q_OBJECT
public:
    /// The widest a column is made to fit its contents (the job and worker
    /// lists' bound too).
    static constexpr int kWidestFit = 480;

    /// What resizeColumnToContents() makes the column, `extra` pixels
    /// wider, at most kWidestFit (or its title's width and `extra` when
    /// that is wider).
    static void fit(QTreeView* view, int column, int extra = 0);
    static void fit(QTableView* view, int column, int extra = 0);

    /// `wanted` pixels for a column whose title needs `title`: no more than
    /// kWidestFit, nor less than the title where `wanted` gives it that.
    static int bounded(int wanted, int title);

    /// Gives the view's cut cells the whole text as their tool tip (once
    /// per view; a later call does nothing). Cells whose model gives a tool
    /// tip, or whose delegate shows cut texts itself, are left to them.
    static void follow(QAbstractItemView* view);

    /// Whether the cell's column is narrower than its contents need.
    static bool textIsCut(const QAbstractItemView* view, const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CutCells(QAbstractItemView* view);
    static void fitSection(QAbstractItemView* view, QHeaderView* header, int column, int extra);

    QAbstractItemView* view_;
};

}  // namespace widget
}  // namespace ui
