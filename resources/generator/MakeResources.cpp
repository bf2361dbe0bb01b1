// Makes the program's generated resources at build time, into the folder
// named on the command line:
//   layouts/<name>.geo, layouts/<name>.sta  the built-in layouts, made with a
//                                           window whose docks carry the
//                                           main window's object names
//   images/splash.png                       the splash picture
//   icons/vornui.ico, icons/vornui.png      the program icon
//   icons/jobList/..., icons/workerList/... the status-button icons
//   icons/add.png, gear.png ..., images/light*.png  the list docks' tool
//                                           icons and the status lamps
//   root/down_arrow.png                     bundled at the top (":/down_arrow.png")
//
// Run with the offscreen platform; nothing here needs a display.
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>
#include <QTransform>
#include <QtMath>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

// Qt finds the docks of a saved state by their object names, so a name that differs from the one
// in the window restoring the layout is not placed there. The arrangements in main may use only
// names from this list, as makeLayout looks them up with at(), which throws for an unknown one.
const QStringList kDocks = {"MainCustomJobDock",
                            "MainCustomWorkerDock",
                            "framesDock",
                            "instancesDock",
                            "runningInstancesDock",
                            "consoleDock",
                            "logDock",
                            "jobPropertiesDock",
                            "jobInternalsDock",
                            "stdoutDock",
                            "stderrDock",
                            "previewDock",
                            "thumbnailsDock",
                            "PipelineDock",
                            "hostPropertiesDock",
                            "hostConfigurationDock",
                            "administrationDock",
                            "securityDock"};

// One arrangement: dock groups of the left area from top to bottom, then of
// the right area; a group is a list of docks tabbed together, the first in
// front.
struct Arrangement {
    // A group must hold at least one dock, because makeLayout takes its first without checking.
    std::vector<QStringList> left;
    std::vector<QStringList> right;
    // The width in pixels asked for the left area, out of a window 1632 wide: 900 leaves roughly
    // 730 for the right area.
    int leftWidth;
};

// QSaveFile writes to a temporary file and puts it in place only on commit. After a failed open, a
// short write or a failed commit, a file already at that path is left as it was.
bool writeFile(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Lets Qt make the blobs itself: a real window is filled with empty docks, arranged, shown and
// resized, and then asked for its geometry and state. The docks are children of the window and go
// with it.
bool makeLayout(const QString& folder, const QString& name, const Arrangement& a) {
    QMainWindow window;
    window.setObjectName("VornUIMainWindow");
    window.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks |
                          QMainWindow::AllowTabbedDocks | QMainWindow::GroupedDragging);
    window.resize(1632, 960);
    std::map<QString, QDockWidget*> docks;
    // Every dock is added and hidden, also those the arrangement does not use, so that the saved
    // state knows them all and records the unused ones as hidden.
    for (const QString& dockName : kDocks) {
        auto* dock = new QDockWidget(dockName, &window);
        dock->setObjectName(dockName);
        dock->setWidget(new QWidget(dock));
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        dock->hide();
        docks[dockName] = dock;
    }
    // Adding a dock again moves it from the bottom area to the new one, and Qt::Vertical puts each
    // group below the one before. The first dock has to be in place before others can be tabbed
    // onto it, and it is raised last so that showing the others does not leave one of them in
    // front.
    auto place = [&](Qt::DockWidgetArea area, const std::vector<QStringList>& groups) {
        for (const QStringList& group : groups) {
            QDockWidget* front = docks.at(group.first());
            window.addDockWidget(area, front, Qt::Vertical);
            front->show();
            for (int i = 1; i < group.size(); ++i) {
                QDockWidget* d = docks.at(group.at(i));
                window.tabifyDockWidget(front, d);
                d->show();
            }
            front->raise();
        }
    };
    place(Qt::LeftDockWidgetArea, a.left);
    place(Qt::RightDockWidgetArea, a.right);
    // The window must be shown and its events handled first, since resizeDocks works on a layout
    // that has already been computed.
    window.show();
    QCoreApplication::processEvents();
    QList<QDockWidget*> leftFronts;
    QList<int> widths;
    // resizeDocks wants one size per dock, so each group in the left area gives its front dock and
    // the same width. Artist, with two groups, gives the widths 900 and 900.
    for (const QStringList& g : a.left) {
        leftFronts << docks.at(g.first());
        widths << a.leftWidth;
    }
    if (!leftFronts.isEmpty()) {
        window.resizeDocks(leftFronts, widths, Qt::Horizontal);
    }
    // 600 and 360 add up to the window height of 960, a split of 5 to 3, which Qt fits to the room
    // it has. Admin has a single left group and skips this.
    if (a.left.size() == 2) {
        window.resizeDocks({docks.at(a.left[0].first()), docks.at(a.left[1].first())}, {600, 360},
                           Qt::Vertical);
    }
    // Lets the resizing take effect before the state is saved.
    QCoreApplication::processEvents();
    const QByteArray geometry = window.saveGeometry();
    // The state blob: the window state, then the five list headers, which a
    // built-in layout leaves as they are.
    QList<QByteArray> arrays{window.saveState(0), QByteArray(), QByteArray(),
                             QByteArray(),        QByteArray(), QByteArray()};
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    // The stream holds the count 6 and then each array with its own length. A reader has to take a
    // list of byte arrays out of it first; restoreState cannot use these bytes directly.
    out << arrays;
    return writeFile(QString("%1/%2.geo").arg(folder, name), geometry) &&
           writeFile(QString("%1/%2.sta").arg(folder, name), state);
}

// The program's mark: a stylised turning wheel of render buckets.
void drawMark(QPainter& p, const QRectF& box, const QColor& ring, const QColor& fill) {
    // Saved and restored so that the caller's pen, brush and hints survive; makeSplash goes on
    // drawing with the same painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = box.center();
    // Half the shorter side, so the circle fits a box that is not square. The other measures are
    // fractions of it, so the mark scales as a whole.
    const qreal r = qMin(box.width(), box.height()) / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawEllipse(c, r, r);
    p.setBrush(fill);
    // Covers the inside of the full disc and leaves a ring 0.22 r wide. In the splash r is 90, so
    // the ring runs from about 70 to 90.
    p.drawEllipse(c, r * 0.78, r * 0.78);
    p.setBrush(ring);
    for (int i = 0; i < 6; ++i) {
        // Six squares, 60 degrees apart. The -90 puts the first at the top, as y grows downwards:
        // for i = 0 the cosine is 0 and the sine -1, so its centre is half a radius above c.
        const qreal angle = qDegreesToRadians(i * 60.0 - 90.0);
        const QPointF at(c.x() + std::cos(angle) * r * 0.5, c.y() + std::sin(angle) * r * 0.5);
        p.drawRoundedRect(QRectF(at.x() - r * 0.14, at.y() - r * 0.14, r * 0.28, r * 0.28),
                          r * 0.05, r * 0.05);
    }
    p.drawEllipse(c, r * 0.16, r * 0.16);
    p.restore();
}

bool makeSplash(const QString& path) {
    QImage image(640, 360, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 640, 360);
    g.setColorAt(0, QColor("#dfe8f2"));
    g.setColorAt(1, QColor("#9fb8d3"));
    // A new QImage holds undefined pixels, so the gradient has to cover the whole picture before
    // anything is drawn on it.
    p.fillRect(image.rect(), g);
    // The mark takes x from 40 to 220, which leaves 30 pixels before the title at 250.
    drawMark(p, QRectF(40, 70, 180, 180), QColor("#1f4f82"), QColor("#dfe8f2"));
    QFont title("Roboto", 44);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor("#10263f"));
    p.drawText(QRectF(250, 90, 380, 80), Qt::AlignLeft | Qt::AlignVCenter, "Vorn! UI");
    QFont line("Roboto", 14);
    p.setFont(line);
    p.drawText(QRectF(254, 170, 380, 40), Qt::AlignLeft | Qt::AlignVCenter,
               "Watch and steer your render farm");
    // The painter is ended before the image it paints on is saved.
    p.end();
    return image.save(path, "PNG");
}

bool makeIcon(const QString& ico, const QString& png) {
    QImage image(256, 256, QImage::Format_ARGB32);
    // Needed because a new QImage is not cleared; without it the ground around the mark would be
    // undefined.
    image.fill(Qt::transparent);
    QPainter p(&image);
    drawMark(p, QRectF(8, 8, 240, 240), QColor("#1f4f82"), QColor("#f4f7fb"));
    p.end();
    // The mark is drawn once at 256 pixels and scaled smoothly down to 64 for the ICO file; the
    // PNG keeps the full size. Saving as ICO needs Qt's image plugin for that format, and if it
    // fails the PNG is not written.
    return image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(ico, "ICO") &&
           image.save(png, "PNG");
}

// Two arrows chasing each other round a circle: "ask again".
void drawRefresh(QPainter& p) {
    // Angles are in sixteenths of a degree, counted anticlockwise from three o'clock. The arcs run
    // from 30 to 180 and from 210 to 360 degrees, which leaves two gaps of 30 degrees.
    p.drawArc(QRectF(14, 14, 36, 36), 30 * 16, 150 * 16);
    p.drawArc(QRectF(14, 14, 36, 36), 210 * 16, 150 * 16);
    p.drawPolyline(QPolygonF({{38, 12}, {48, 17}, {44, 27}}));
    // The first arrowhead turned half round about the centre (32, 32): each point is 64 minus the
    // other, so (38, 12) becomes (26, 52). Change both together.
    p.drawPolyline(QPolygonF({{26, 52}, {16, 47}, {20, 37}}));
}

// A white symbol on transparent ground; the list docks tint it to the theme.
bool makeStatusIcon(const QString& path, const std::function<void(QPainter&)>& draw) {
    // Each symbol is drawn in this 64 by 64 space. It starts with a white pen 6 wide and no brush,
    // so shapes are outlines unless the function sets a brush. The painter lives only for this one
    // picture, so a symbol may change its settings without restoring them.
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    draw(p);
    p.end();
    return image.save(path, "PNG");
}

bool makeStatusIcons(const QString& icons) {
    using Draw = std::function<void(QPainter&)>;
    const Draw tick = [](QPainter& p) {
        p.drawPolyline(QPolygonF({{14, 34}, {27, 47}, {50, 18}}));
    };
    const Draw cross = [](QPainter& p) {
        p.drawLine(18, 18, 46, 46);
        p.drawLine(46, 18, 18, 46);
    };
    // Sets a brush, because the painter comes with none and the triangle would be a mere outline.
    const Draw play = [](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({{20, 14}, {50, 32}, {20, 50}}));
    };
    const Draw clock = [](QPainter& p) {
        p.drawEllipse(QPointF(32, 32), 22, 22);
        p.drawPolyline(QPolygonF({{32, 18}, {32, 32}, {42, 38}}));
    };
    const Draw bar = [](QPainter& p) {
        p.drawEllipse(QPointF(32, 32), 22, 22);
        p.drawLine(20, 32, 44, 32);
    };
    // The teeth stand 8 apart with a pen 6 wide, which leaves gaps of 2 pixels between them.
    const Draw skull = [](QPainter& p) {
        p.drawEllipse(QPointF(32, 28), 18, 16);
        p.drawLine(24, 46, 24, 52);
        p.drawLine(32, 46, 32, 52);
        p.drawLine(40, 46, 40, 52);
    };
    const Draw stop = [](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(18, 18, 28, 28));
    };
    // The shackle is the upper half of its ellipse and ends at y = 27. The round caps of the pen
    // reach 3 further, to the body's top edge at 30.
    const Draw lock = [](QPainter& p) {
        p.drawRect(QRectF(16, 30, 32, 22));
        p.drawArc(QRectF(22, 12, 20, 30), 0, 180 * 16);
    };
    const Draw pause = [](QPainter& p) {
        p.drawLine(24, 18, 24, 46);
        p.drawLine(40, 18, 40, 46);
    };
    const Draw down = [](QPainter& p) {
        p.drawLine(32, 14, 32, 46);
        p.drawPolyline(QPolygonF({{18, 34}, {32, 48}, {46, 34}}));
    };
    const Draw bolt = [](QPainter& p) {
        p.drawPolyline(QPolygonF({{38, 10}, {22, 34}, {40, 34}, {26, 54}}));
    };
    const Draw plus = [](QPainter& p) {
        p.drawLine(32, 16, 32, 48);
        p.drawLine(16, 32, 48, 32);
    };
    // The shoulders are the upper half of an ellipse that itself reaches to y = 66, below the
    // picture; the drawn half ends at 51.
    const Draw person = [](QPainter& p) {
        p.drawEllipse(QPointF(32, 22), 9, 9);
        p.drawArc(QRectF(14, 36, 36, 30), 0, 180 * 16);
    };
    // The names become part of the file names: "Failed" gives jobListStatusFailed_64x64.png.
    // Renaming an entry renames its resource.
    const std::vector<std::pair<QString, Draw>> job = {
        {"Complete", tick}, {"Failed", cross}, {"Killed", skull}, {"Dying", bar},
        {"Running", play},  {"Blocked", stop}, {"Pending", clock}};
    const std::vector<std::pair<QString, Draw>> worker = {{"Locked", lock},  {"Idle", pause},
                                                          {"Running", play}, {"Down", down},
                                                          {"Panic", bolt},   {"Registering", plus}};
    // QImage::save makes no folders, so they have to exist first. mkpath also makes missing
    // parents and succeeds if the folder is already there.
    if (!QDir().mkpath(icons + "/jobList") || !QDir().mkpath(icons + "/workerList")) {
        return false;
    }
    // Stops at the first icon that cannot be saved; those written before it stay on disk.
    for (const auto& [name, draw] : job) {
        if (!makeStatusIcon(QString("%1/jobList/jobListStatus%2_64x64.png").arg(icons, name),
                            draw)) {
            return false;
        }
    }
    for (const auto& [name, draw] : worker) {
        if (!makeStatusIcon(QString("%1/workerList/workerListStatus%2_64x64.png").arg(icons, name),
                            draw)) {
            return false;
        }
    }
    return makeStatusIcon(icons + "/jobList/jobListUser_64x64.png", person) &&
           makeStatusIcon(icons + "/jobList/jobListRefreshSelected_64x64.png", drawRefresh);
}

// The list docks' tool-button symbols, white on transparent like the status
// icons (the docks tint them to the theme), and the status buttons' lamps.
bool makeDockIcons(const QString& out) {
    using Draw = std::function<void(QPainter&)>;
    // The arms are 40 long, against 32 for the plus among the status icons.
    const Draw plus = [](QPainter& p) {
        p.drawLine(32, 12, 32, 52);
        p.drawLine(12, 32, 52, 32);
    };
    const Draw minus = [](QPainter& p) { p.drawLine(12, 32, 52, 32); };
    const Draw clear = [](QPainter& p) {
        p.drawEllipse(QPointF(32, 32), 22, 22);
        p.drawLine(22, 22, 42, 42);
        p.drawLine(42, 22, 22, 42);
    };
    // Filled without a pen, since the pen of 6 would thicken the teeth and narrow the hole.
    const Draw gear = [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        QPainterPath wheel;
        // Eight teeth, 45 degrees apart. The translation is set first but applies last, so each
        // tooth turns about the origin and is then moved to the centre. For i = 0 it covers x from
        // 27 to 37 and y from 4 to 16.
        for (int i = 0; i < 8; ++i) {
            QTransform turn;
            turn.translate(32, 32);
            turn.rotate(i * 45.0);
            wheel.addPolygon(turn.map(QPolygonF(QRectF(-5, -28, 10, 12))));
        }
        // The radius of 19 reaches over the inner ends of the teeth, which start 16 from the
        // centre, so that no gap shows between them.
        wheel.addEllipse(QPointF(32, 32), 19, 19);
        // With the default odd-even rule the places where teeth and disc overlap would count as
        // outside; the winding rule keeps them filled when simplified() merges the shapes.
        wheel.setFillRule(Qt::WindingFill);
        QPainterPath hole;
        hole.addEllipse(QPointF(32, 32), 8, 8);
        p.drawPath(wheel.simplified().subtracted(hole));
    };
    // The body is an open line whose ends lie on the lid at y = 16, so the lid closes it.
    const Draw bin = [](QPainter& p) {
        p.drawLine(12, 16, 52, 16);
        p.drawPolyline(QPolygonF({{24, 16}, {26, 9}, {38, 9}, {40, 16}}));
        p.drawPolyline(QPolygonF({{17, 16}, {20, 56}, {44, 56}, {47, 16}}));
        p.drawLine(27, 25, 28, 47);
        p.drawLine(37, 25, 36, 47);
    };
    const Draw down = [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({{8, 20}, {56, 20}, {32, 48}}));
    };
    // The paths are relative to the output folder. The refresh symbol is written twice, under two
    // names in two folders.
    const std::vector<std::pair<QString, Draw>> icons = {
        {"icons/add.png", plus},
        {"icons/remove.png", minus},
        {"icons/clear.png", clear},
        {"icons/gear.png", gear},
        {"icons/bin.png", bin},
        {"icons/jobList/jobListRefresh_64x64.png", drawRefresh},
        {"images/refresh.png", drawRefresh},
        {"root/down_arrow.png", down},
    };
    // Makes only the folders that main does not; images must already exist when the icons and
    // lamps are saved. The jobList folder is asked for again here, so this function does not rely
    // on makeStatusIcons having run.
    if (!QDir().mkpath(out + "/icons/jobList") || !QDir().mkpath(out + "/root")) {
        return false;
    }
    for (const auto& [path, draw] : icons) {
        if (!makeStatusIcon(out + "/" + path, draw)) {
            return false;
        }
    }
    // Lamps: a lit green one with a highlight, a dark grey one.
    const auto lamp = [](const QString& path, const QColor& colour, bool lit) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The centre lies up and to the left of the disc's own centre at (16, 16), which gives the
        // highlight. The far rim is about 19 away, more than the radius of 18, so it shows the
        // plain colour.
        QRadialGradient glow(QPointF(12, 11), 18);
        // 170 means 1.7 times as bright, so the lit lamp gets a much stronger highlight than the
        // 130 of the dark one.
        glow.setColorAt(0, lit ? colour.lighter(170) : colour.lighter(130));
        glow.setColorAt(1, colour);
        p.setPen(QPen(colour.darker(160), 2));
        p.setBrush(glow);
        // With half the rim's pen the disc reaches 14 from the centre, which leaves 2 pixels free
        // on each side.
        p.drawEllipse(QPointF(16, 16), 13, 13);
        p.end();
        return image.save(path, "PNG");
    };
    return lamp(out + "/images/lightGreen.png", QColor(40, 200, 70), true) &&
           lamp(out + "/images/lightOff.png", QColor(95, 95, 95), false);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before the QApplication is made, because its constructor loads the platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after the QApplication is made, which takes Qt's own options out of argc and argv,
    // so these do not count as a folder. A wrong call ends with 2, a failure while writing with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Made before anything is written, since neither QSaveFile nor QImage::save makes folders.
    for (const char* sub : {"layouts", "images", "icons"}) {
        if (!QDir().mkpath(out + "/" + sub)) {
            std::fprintf(stderr, "cannot make %s/%s\n", argv[1], sub);
            return 1;
        }
    }
    // Shared by the three layouts that show jobs; framesDock comes first and so is the tab in
    // front.
    const QStringList frameGroup = {"framesDock", "instancesDock", "runningInstancesDock"};
    // Each entry holds the left groups, the right groups and the left width, in the order of
    // Arrangement's fields. The key becomes the file name, so "Artist" gives Artist.geo and
    // Artist.sta.
    const std::map<QString, Arrangement> layouts = {
        {"Artist",
         {{{"MainCustomJobDock"}, frameGroup},
          {{"jobPropertiesDock", "jobInternalsDock", "stdoutDock", "stderrDock", "previewDock",
            "thumbnailsDock"}},
          900}},
        {"Admin",
         {{{"MainCustomWorkerDock"}},
          {{"hostPropertiesDock", "administrationDock", "PipelineDock"}},
          1000}},
        {"Wrangler",
         {{{"MainCustomJobDock", "MainCustomWorkerDock"}, frameGroup},
          {{"jobPropertiesDock", "jobInternalsDock", "hostPropertiesDock", "stdoutDock",
            "stderrDock", "previewDock", "thumbnailsDock"}},
          900}},
        {"Detailed",
         {{{"MainCustomJobDock", "MainCustomWorkerDock"}, frameGroup},
          {{"jobPropertiesDock", "jobInternalsDock", "thumbnailsDock"},
           {"stdoutDock"},
           {"stderrDock"}},
          900}},
    };
    for (const auto& [name, arrangement] : layouts) {
        if (!makeLayout(out + "/layouts", name, arrangement)) {
            return 1;
        }
    }
    // The first picture that fails stops the rest, and the exit code of 1 tells the build that the
    // resources are not complete.
    if (!makeSplash(out + "/images/splash.png") ||
        !makeIcon(out + "/icons/vornui.ico", out + "/icons/vornui.png") ||
        !makeStatusIcons(out + "/icons") || !makeDockIcons(out)) {
        std::fprintf(stderr, "cannot draw the pictures\n");
        return 1;
    }
    return 0;
}
