// A form with one input of every argument kind, in a real window on the
// X server the test started; saves a screenshot of the screen and prints
// the window's frame ("FRAME x y width height") for the test to check.

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <vector>

#include "bridge/Argument.h"
#include "bridge/Widget.h"
#include "python/PythonQt.h"
#include "ui/WidgetBuilder.h"

// Turns a table of argument definitions into plugin::Argument objects, lays their widgets out as
// form rows, clicks open the two kinds with a fold-out editor and leaves the grab to a timer
// inside the event loop. The exit status tells the caller how far it got: 2 without a path, 3 when
// the picture could not be saved, 0 when it was.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Checked after QApplication is built, because that constructor removes the Qt options it
    // recognises from argc and argv; what is left in argv[1] is the path.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <screenshot.png>\n", argv[0]);
        return 2;
    }
    const QString png = QString::fromLocal8Bit(argv[1]);
    PythonQt::init();
    PythonQtObjectPtr module = PythonQt::self()->createUniqueModule();
    // Has to run before the table below, whose "selector" entry fetches the function object from
    // this module by name.
    module.evalScript("def cameras():\n    return ['persp', 'shotCam', 'topCam']\n");

    // The vector's order is the order of the rows. The int default of 250 lies above its max of
    // 100, and the "Notes" default holds a backslash followed by n, not a line break.
    const std::vector<std::pair<QString, QVariantMap>> kinds = {
        {"Frames", {{"type", "int"}, {"min", 1}, {"max", 100}, {"default", 250}}},
        {"Scale", {{"type", "float"}, {"default", 0.5}}},
        {"Priority",
         {{"type", "combo"},
          {"items", QStringList{"0: Low", "1: Normal", "2: High"}},
          {"default", "1: Normal"}}},
        {"Outputs",
         {{"type", "table"}, {"default", QVariantMap{{"beauty", "exr"}, {"depth", "tif"}}}}},
        {"Job name", {{"type", "string"}, {"default", QString::fromUtf8("sh010 \u00e9clairage")}}},
        {"Notes", {{"type", "text"}, {"default", "first line\\nsecond line"}}},
        {"Paused", {{"type", "bool"}, {"default", true}, {"label", "start paused"}}},
        {"Scene", {{"type", "filename"}, {"default", "/projects/show/sh010/light.ma"}}},
        {"Output folder", {{"type", "path"}, {"default", "/renders/sh010"}}},
        {"Start", {{"type", "datetime"}, {"default", "Tue Mar 5 14:07:00 2024"}}},
        {"Layers",
         {{"type", "list"},
          {"items", QStringList{"beauty", "shadow", "fog"}},
          {"default", QStringList{"beauty", "fog"}}}},
        {"Cameras",
         {{"type", "selectorString"},
          {"value", "shotCam"},
          {"selector", QVariant::fromValue(module.getObject("cameras"))}}},
        {"Reservations",
         {{"type", "reservations"}, {"default", "host.processors=8+, host.memory=16384"}}},
        {"Requirements", {{"type", "requirements"}, {"default", "host.os=linux && host.name=r01"}}},
    };

    QWidget form;
    form.setWindowTitle(QStringLiteral("Every input kind"));
    auto* layout = new QFormLayout(&form);
    std::vector<std::shared_ptr<plugin::Argument>> arguments;
    for (const auto& [label, definition] : kinds) {
        auto argument = std::make_shared<plugin::Argument>(label, label, definition);
        argument->configure();
        arguments.push_back(argument);
        auto* caption = new QLabel(label);
        caption->setAlignment(ui::WidgetBuilder::labelAlignment(argument->type()) | Qt::AlignRight);
        layout->addRow(caption, argument->widget());
    }
    form.resize(760, 980);
    form.move(40, 20);
    form.show();
    // The fold-out editors open as a user would open them.
    for (const auto& argument : arguments) {
        if (argument->type() == QLatin1String("selectorString") ||
            argument->type() == QLatin1String("requirements")) {
            // A row without a button of this name is passed over and stays closed.
            if (auto* select = argument->widget()->findChild<QToolButton*>("selectButton")) {
                select->click();
            }
        }
    }
    // Stays 1 if the loop ends before the timer fires, for instance because the window was closed.
    int status = 1;
    QTimer::singleShot(1500, [&] {
        // Window id 0 grabs the entire screen, so whatever opens outside the form is in the
        // picture too.
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        // Includes the window manager's decorations, in screen coordinates.
        const QRect frame = form.frameGeometry();
        std::printf("FRAME %d %d %d %d\n", frame.x(), frame.y(), frame.width(), frame.height());
        std::fflush(stdout);
        status = shot.save(png) ? 0 : 3;
        app.quit();
    });
    app.exec();
    for (const auto& argument : arguments) {
        // Deleted while the form still exists: a Qt child takes itself out of its parent, so the
        // form's destructor does not delete it again.
        delete argument->container();
    }
    return status;
}
