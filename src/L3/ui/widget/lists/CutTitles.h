#pragma once
// The titles of a list's header that its sections cut: elided (the header
// draws them whole or with an ellipsis, never clipped), and the whole title
// a plain-text tool tip over a section narrower than its title. A title is
// cut when its section is narrower than the room the title needs whole
// (its sort indicator's room aside, but for the sorted section). A tool tip
// the model gives a section is left to the header.
//
//   CutTitles::follow(view->header());

#include <QObject>

class QHeaderView;

namespace ui {
namespace widget {

class CutTitles : public QObject {
    Q_OBJECT
public:
    /// Elides the header's titles and gives its cut ones their tool tips
    /// (once per header; a later call does nothing).
    static void follow(QHeaderView* header);
    /// The room the title of the logical column needs whole (its sort
    /// indicator's room aside, but for the sorted section), never less than
    /// the header's least section.
    static int wholeTitle(const QHeaderView* header, int logical);
    /// Whether the section of the logical column is narrower than its title.
    static bool titleIsCut(const QHeaderView* header, int logical);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CutTitles(QHeaderView* header);

    QHeaderView* header_;
};

}  // namespace widget
}  // namespace ui
