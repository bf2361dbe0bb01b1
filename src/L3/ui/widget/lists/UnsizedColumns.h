#pragma once
// The widths of a list's columns that the user never sized. Each column
// from the second on is as wide as its title and its first rows need (up
// to a bound), and never narrower than it was; when those widths do not
// fit the list, the columns that need the most are cut to one common
// width, so that the shown columns share the list's width and nothing
// scrolls sideways (their cells are elided, the whole text in a tool tip;
// the titles stay whole where they can). The sharing follows the list's
// width and the first column (which the list fits to its own contents) for
// as long as the columns keep the widths given here: a column the user
// sizes, or a saved header state restored over them, ends it for good.

#include <QObject>
#include <QVector>

class QTreeView;

namespace ui {
namespace widget {

class UnsizedColumns : public QObject {
    Q_OBJECT
public:
    /// Measures the shown columns of the view from the second on and gives
    /// them their widths; from then on the view's columns share its width.
    /// Measuring again (a later call) keeps the sharing going.
    static void fit(QTreeView* view, int widest);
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
    QVector<int> given_;
    bool sharing_ = true;
    bool applying_ = false;
};

}  // namespace widget
}  // namespace ui
