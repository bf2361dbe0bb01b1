#pragma once
// The widths of a list's columns that the user never sized. Each column
// from the second on is as wide as its title and its first rows need (up
// to a bound), and never narrower than it was; when those widths do not
// fit the list, the columns give up width in turns (shareInTurns): dates,
// addresses and long secondary texts first, the name and the status of a
// row last, so that the shown columns share the list's width and nothing
// scrolls sideways where they can (their cells are elided, the whole text
// in a tool tip; the titles stay whole where they can, and a cut one has
// its tool tip too, CutTitles). The sharing follows the list's
// width and the first column (which the list fits to its own contents) for
// as long as the columns keep the widths given here: a column the user
// sizes, or a saved header state restored over them, ends it for good.

#include <QObject>
#include <QVector>

#include "farm/ListColumns.h"

class QTreeView;

namespace ui {
namespace widget {

class UnsizedColumns : public QObject {
    Q_OBJECT
public:
    /// Measures the shown columns of the view from the second on and gives
    /// them their widths; from then on the view's columns share its width.
    /// Measuring again (a later call) keeps the sharing going. `kinds` says
    /// by logical column how soon each gives up width (kShared for any
    /// column it does not name).
    static void fit(QTreeView* view, int widest, const QVector<::util::ColumnWidth>& kinds = {});
    /// The sharing of the view, or null before the first fit.
    static UnsizedColumns* of(const QTreeView* view);

    /// Whether the columns still follow the view's width.
    bool sharing() const { return sharing_; }
    /// Shares the view's width again among the columns measured last (a
    /// column whose width is already its share is not resized).
    void apply();
    /// The width columns wanted when they were measured, by logical column
    /// (-1: not measured): what their contents and titles need, or the
    /// width they had when that was more.
    QVector<int> wanted() const { return wanted_; }

    /// The widths that share `room` pixels among columns that want
    /// `wanted`: every column gets what it wants when all fit, else those
    /// that want the most get one common width and the rest what they
    /// want; none is cut below its `least` (nor widened to it), so the sum
    /// may pass the room when the least widths do. A column that wants less
    /// than 0 gets 0.
    static QVector<int> share(const QVector<int>& wanted, const QVector<int>& least, int room);

    /// The width a column may be cut to in each turn of shareInTurns.
    struct Floors {
        int title = 0;     ///< its title whole
        int readable = 0;  ///< a kept column's text readable (some 24 letters)
        int letters = 0;   ///< the first letters of its title, elided (for a
                           ///< shared column, its values whole where they fit
                           ///< its title's room)
        int sliver = 0;    ///< the header's least section
    };
    /// The widths that share `room` pixels among columns that need
    /// `needed`, in turns: the columns that give way go down to their
    /// titles, then the shared ones, then the kept ones to a readable
    /// width; then the columns that give way and the shared ones go below
    /// their titles to a few letters, the columns that give way to a
    /// sliver, and last the kept ones to their titles, when that makes the
    /// columns fit. In each turn the widest columns of the turn are cut to
    /// one common width (share), and the turns end once the columns fit;
    /// the sum passes the room (the list scrolls sideways) when they do
    /// not, the kept columns readable then.
    static QVector<int> shareInTurns(const QVector<int>& needed,
                                     const QVector<::util::ColumnWidth>& kinds,
                                     const QVector<Floors>& floors, int room);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit UnsizedColumns(QTreeView* view);
    void measure(int widest);
    // The columns' widths differ from those given last: someone else sized them.
    bool sizedElsewhere() const;
    void stop();

    QTreeView* view_;
    QVector<int> wanted_;
    QVector<int> needed_;
    QVector<int> contents_;
    QVector<int> given_;
    QVector<::util::ColumnWidth> kinds_;
    bool sharing_ = true;
    bool applying_ = false;
};

}  // namespace widget
}  // namespace ui
