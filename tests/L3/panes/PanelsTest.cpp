// The properties panel with its row writer, the running-instances panel
// against the simulated farm, the variant printer and the progress dialog
// and reporter.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>
#include <cmath>
#include <limits>

#include "BuildPaths.h"
#include "ClientFarmFixture.h"
#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "ScreenshotFolder.h"
#include "bridge/WindowRegistry.h"
#include "config/InternalConfigManager.h"
#include "exception/AssertionFailureError.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "model/DataModelManager.h"
#include "model/RunningInstanceModel.h"
#include "ui/PlainText.h"
#include "ui/ThemeManager.h"
#include "ui/dialog/ProgressDialog.h"
#include "ui/widget/lists/CutCells.h"
#include "ui/widget/lists/RunningInstancesWidget.h"
#include "ui/widget/panels/PropertiesWidget.h"
#include "ui/widget/panels/TableItemSetter.h"
#include "util/Progress.h"
#include "util/VariantPrinter.h"

static void initPanelResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

using ui::widget::Property;
using ui::widget::PropertySection;

QString cell(QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// ---- variant printer ------------------------------------------------------

TEST(VariantPrinter, LinesOfScalarsListsAndNestedMaps) {
    QVariantMap one{{"k", 1}};
    QVariantMap nested{{"m", QVariantMap{{"x", 1}}}};
    QVariantMap withList{{"l", QVariantList{1, 2}}};
    QVariantMap spaced{{"s", QStringLiteral("a  b    c")}};
    QVariantMap braced{{"b", QStringLiteral("{x}")}};
    struct Case {
        const char* name;
        QVariant value;
        int indent;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"string", QStringLiteral("hi"), 0, {"hi"}},
        {"string at 2", QStringLiteral("hi"), 2, {"    hi"}},
        {"negative indent", QStringLiteral("hi"), -3, {"hi"}},
        {"string list", QStringList{"a", "b"}, 1, {"  [a, b]"}},
        {"list", QVariantList{1, QStringLiteral("x")}, 0, {"[", "  1", "  x", "]"}},
        {"map", one, 0, {"{", "k: 1", "}"}},
        {"map at 1", one, 1, {"{", "  k: 1", "}"}},
        {"map of map", nested, 0, {"{", "m:", "{", "  x: 1", "}", "}"}},
        {"map of list", withList, 0, {"{", "l: [", "    1", "    2", "  ]", "}"}},
        {"double spaces drawn up", spaced, 0, {"{", "s: abc", "}"}},
        {"brace below the key", braced, 0, {"{", "b:", "  {x}", "}"}},
        {"invalid", QVariant(), 1, {"  "}},
        {"a text that reads like a list stays text", QStringLiteral("[1, 2]"), 0, {"[1, 2]"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(util::buildPrintable(c.value, c.indent), c.lines) << c.name;
    }
}

QStringList* capturedMessages = nullptr;
void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (capturedMessages && type == QtDebugMsg) {
        capturedMessages->append(
            QStringLiteral("%1|%2|%3")
                .arg(QString::fromLatin1(context.category), QString::number(context.line), text));
    }
}

TEST(VariantPrinter, PrintsEachLineAsOneUnquotedDebugMessage) {
    QStringList messages;
    capturedMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    util::printVariant(QVariantMap{{"k", QStringLiteral("v w")}}, 0);
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;
    EXPECT_EQ(messages, (QStringList{"default|0|{", "default|0|k: v w", "default|0|}"}));
}

// ---- progress -------------------------------------------------------------

TEST(ProgressDialog, BarFollowsTheFractionAndEveryTextIsKept) {
    ui::dialog::ProgressDialog dialog(QStringLiteral("Copying"), nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copying"));
    EXPECT_EQ(dialog.objectName(), QStringLiteral("ProgressDialog"));
    EXPECT_EQ(dialog.size(), QSize(400, 300));
    EXPECT_EQ(dialog.progressValue(), 0);
    struct Step {
        float fraction;
        int shown;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Step> steps = {{0.5f, 50},  {1.0f, 100}, {0.999f, 99}, {1.5f, 99},
                                     {-0.2f, 99}, {nan, 99},   {1e30f, 99},  {0.0f, 0}};
    int n = 0;
    for (const Step& s : steps) {
        dialog.updateProgress(s.fraction, QStringLiteral("step %1").arg(++n));
        EXPECT_EQ(dialog.progressValue(), s.shown) << s.fraction;
    }
    EXPECT_EQ(dialog.logText().split('\n').size(), int(steps.size()));
    EXPECT_TRUE(dialog.logText().endsWith(QStringLiteral("step 8")));
}

TEST(Progress, ReporterDrivesTheDialogAndLetsEventsRun) {
    ui::dialog::ProgressDialog dialog(QStringLiteral("Work"), nullptr);
    util::Progress progress;
    QObject::connect(&progress, &util::Progress::updated, &dialog,
                     &ui::dialog::ProgressDialog::updateProgress);
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    progress.update(0.25f, QStringLiteral("a quarter"));
    EXPECT_EQ(dialog.progressValue(), 25);
    EXPECT_EQ(dialog.logText(), QStringLiteral("a quarter"));
    EXPECT_TRUE(ran);
}

// ---- table rows -----------------------------------------------------------

TEST(TableItemSetter, RowsGrowValuesStayAndTitlesAreLarger) {
    ui::widget::TableItemSetter setter;
    EXPECT_THROW(setter.setItem(0, "a", "b", false), exception::AssertionFailureError);

    QTableWidget table(0, 2);
    setter.setTableWidget(&table);
    setter.setItem(3, "Name", "render01", true);
    EXPECT_EQ(table.rowCount(), 4);
    setter.setItem(1, "State", "active", false);
    EXPECT_EQ(table.rowCount(), 4);  // never shrinks
    setter.setItem(1, "State2", QString(), false);
    EXPECT_EQ(cell(&table, 1, 0), "State2");
    EXPECT_EQ(cell(&table, 1, 1), "active");  // an empty value keeps the old one
    const QFont fixed = config::InternalConfigManager::fixedFont();
    const QFont title = table.item(3, 0)->data(Qt::FontRole).value<QFont>();
    const QFont plain = table.item(1, 0)->data(Qt::FontRole).value<QFont>();
    EXPECT_EQ(plain.family(), fixed.family());
    EXPECT_DOUBLE_EQ(title.pointSizeF(), fixed.pointSizeF() + 2);
    EXPECT_DOUBLE_EQ(plain.pointSizeF(), fixed.pointSizeF());
}

TEST(TableItemSetter, ListsOfPairsSplitAtCommasAndEquals) {
    struct Case {
        const char* text;
        int next;
        QStringList keys;
        QStringList values;
    };
    const std::vector<Case> cases = {
        {"", 2, {""}, {"<none>"}},
        {"a=1 , b = 2", 3, {"a", "b"}, {"1", "2"}},
        {"a=1,,b=2", 4, {"a", "", "b"}, {"1", "<none>", "2"}},
        {"a=1=2", 2, {"a"}, {"1"}},
        {" lead=x ", 2, {" lead"}, {"x "}},
        {"linux,windows", 3, {"linux", "windows"}, {"<none>", "<none>"}},
    };
    for (const Case& c : cases) {
        QTableWidget table(0, 2);
        ui::widget::TableItemSetter setter;
        setter.setTableWidget(&table);
        EXPECT_EQ(setter.setItemList(1, c.text), c.next) << c.text;
        for (int i = 0; i < c.keys.size(); ++i) {
            EXPECT_EQ(cell(&table, 1 + i, 0), c.keys.at(i)) << c.text << " row " << i;
            EXPECT_EQ(cell(&table, 1 + i, 1), c.values.at(i)) << c.text << " row " << i;
        }
    }
}

// ---- properties panel -----------------------------------------------------

TEST(PropertiesWidget, SectionsAreSeparatedByOneEmptyRowAndOldRowsStayEmpty) {
    ui::widget::PropertiesWidget panel(nullptr);
    QTableWidget* table = panel.table();
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(table->horizontalHeader()->isVisible() && panel.isVisible());
    panel.setData(
        {PropertySection{"Details", {{"Name", "job a", {}}, {"User", "", {}}, {"Id", "12", {}}}},
         PropertySection{"Package", {{"cmd", "render", {}}}}});
    const QStringList keys = {"Details", "Name", "User", "Id", "<none>", "Package", "cmd"};
    ASSERT_EQ(table->rowCount(), keys.size());  // no row after the last section
    for (int row = 0; row < keys.size(); ++row) {
        EXPECT_EQ(cell(table, row, 0), keys.at(row)) << row;
    }
    EXPECT_EQ(cell(table, 1, 1), "job a");
    EXPECT_EQ(table->item(2, 1), nullptr);  // an empty value has no cell
    EXPECT_GT(table->item(0, 0)->data(Qt::FontRole).value<QFont>().pointSizeF(),
              table->item(1, 0)->data(Qt::FontRole).value<QFont>().pointSizeF());

    // A section without a title and properties still advances by one row.
    panel.setData({PropertySection{}, PropertySection{"", {{"x", "1", {}}}}});
    EXPECT_EQ(table->rowCount(), keys.size());
    EXPECT_EQ(cell(table, 1, 0), "x");
    EXPECT_EQ(cell(table, 0, 0), "<none>");
    EXPECT_EQ(cell(table, 6, 0), "<none>");

    panel.setData({});
    EXPECT_EQ(table->rowCount(), keys.size());
    for (int row = 0; row < table->rowCount(); ++row) {
        EXPECT_EQ(table->item(row, 0), nullptr) << row;
    }
}

// Rows are drawn 10 px less tall than fitted, but never shorter than their
// text as the cells wrap it (an underscore or a descender cut off misreads
// a key; a wrapped path lost its last line).
TEST(PropertiesWidget, FittedRowsAreTenPixelsLessTallButHoldTheirText) {
    ui::widget::PropertiesWidget panel(nullptr);
    panel.resize(300, 300);
    const QString path =
        QStringLiteral("/show/orbit/shots/sh050/layout/render/beauty/beauty.####.exr");
    panel.setData({PropertySection{
        "Details",
        {{"Name", "short", {}}, {"host.processor_speed", "2500", {}}, {"outputs", path, {}}}}});
    QTableWidget* table = panel.table();
    table->resizeRowsToContents();
    QList<int> fitted;
    for (int row = 0; row < table->rowCount(); ++row) {
        fitted << table->rowHeight(row);
    }
    panel.fitRows();
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* value = table->item(row, 1);
        const int line = QFontMetrics(table->font()).height();
        EXPECT_GE(table->rowHeight(row), line) << row;
        EXPECT_GE(table->rowHeight(row), fitted.at(row) - 10) << row;
        if (value != nullptr && value->text() == path) {
            // The path takes more than one line, and the row holds them all.
            const int width = table->columnWidth(1);
            ASSERT_LT(width, QFontMetrics(value->font()).horizontalAdvance(path));
            EXPECT_GE(table->rowHeight(row), 2 * line) << width;
        }
    }
}

// A key of any length from the farm (a worker's property) leaves the key
// column no wider than the lists' columns, its value in sight beside it, its
// row a few lines tall where the cells wrap, and is whole, as written, in
// its tool tip; ordinary keys fit whole as before.
TEST(PropertiesWidget, AKeyOfAnyLengthIsCutAtTheListsBoundAndWholeInItsTip) {
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    const QString huge = QStringLiteral("host<b>") + QString(100000 - 7, QLatin1Char('m'));
    const struct {
        const char* what;
        QString key;
        bool wrap;
        bool cut;
    } cases[] = {
        {"ordinary keys", QStringLiteral("host.processor_speed"), true, false},
        {"a key of 100,000 characters", huge, true, true},
        {"and in cells that do not wrap", huge, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::widget::PropertiesWidget panel(nullptr);
        QTableWidget* table = panel.table();
        table->setWordWrap(c.wrap);
        panel.resize(700, 300);
        panel.show();
        panel.setData(
            {PropertySection{"Details", {{"Name", "render01", {}}, {c.key, "2500", {}}}}});
        QCoreApplication::processEvents();
        const QTableWidgetItem* key = table->item(2, 0);
        ASSERT_NE(key, nullptr);
        const QFontMetrics metrics(key->font());
        const int width = table->columnWidth(0);
        if (c.cut) {
            EXPECT_EQ(width, ui::widget::CutCells::kWidestFit);
            EXPECT_LE(table->rowHeight(2), 8 * metrics.lineSpacing()) << "a few lines";
        } else {
            const int whole = metrics.horizontalAdvance(key->text());
            EXPECT_GT(width, whole) << "the key whole";
            EXPECT_LT(width, whole + 60) << "and a gap";
        }
        EXPECT_LT(table->columnViewportPosition(1), table->viewport()->width())
            << "the value in sight";
        const auto tipAt = [&](int row) {
            QToolTip::hideText();
            EXPECT_TRUE(vntest::spinUntil([] { return !QToolTip::isVisible(); }, 3000));
            const QPoint at = table->visualItemRect(table->item(row, 0)).center();
            QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
            QApplication::sendEvent(table->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        EXPECT_EQ(tipAt(1), QString()) << "a key that fits has no tip";
        const QString tip = tipAt(2);
        if (c.cut) {
            // As written, of a length a tool tip lays out at once, its
            // whole length told.
            EXPECT_TRUE(tip.startsWith(
                QStringLiteral("<p style=\"white-space:pre-wrap\">host&lt;b&gt;mmm")))
                << tip.left(80).toStdString();
            EXPECT_TRUE(tip.contains(QStringLiteral("(%1 characters)").arg(huge.size())));
            EXPECT_LT(tip.size(), 2 * ui::kShownLineChars + 200);
        } else {
            EXPECT_EQ(tip, QString());
        }
        const QString shot =
            QDir(vntest::screenshotFolder())
                .filePath(QStringLiteral("properties-key-%1-%2.png").arg(c.cut).arg(c.wrap));
        EXPECT_TRUE(panel.grab().save(shot)) << shot.toStdString();
    }
    QToolTip::hideText();
}

// ---- running instances ----------------------------------------------------

// The farm's running-instance query (request tag).
constexpr int kDutyInfo = 112;

class RunningInstancesPanel : public ClientFarmTest {
protected:
    void configure(FarmSimOptions& o) override {
        o.state.jobs = 12;
        o.state.instances = 2;
        // Ids 95 to 106: in text order 100 would come before 95.
        o.state.firstJobId = 95;
    }
};

TEST_F(RunningInstancesPanel, ShowsTheFarmsInstancesSortedByJobNumberAndRefreshes) {
    initPanelResources();
    auto source = model::DataModelManager::runningInstanceModel();
    QSignalSpy loaded(source.get(), &model::RunningInstanceModel::loaded);
    ui::widget::RunningInstancesWidget panel(nullptr);
    QAbstractItemModelTester tester(panel.runningInstancesModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Running Instances"));
    EXPECT_TRUE(panel.refreshButton()->text().isEmpty());
    EXPECT_FALSE(panel.refreshButton()->icon().isNull());
    EXPECT_FALSE(panel.refreshButton()->toolTip().isEmpty());
    // The symbol is drawn in the window's text colour, and follows a theme
    // change: on a dark theme a symbol in the default dark text colour
    // would not be seen.
    const auto symbolColour = [&panel] {
        const QImage image = panel.refreshButton()->icon().pixmap(16, 16).toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).alpha() == 255) {
                    return image.pixelColor(x, y).rgb();
                }
            }
        }
        return QColor(Qt::transparent).rgba();
    };
    // The window's palette when one is known (an earlier case's), else the
    // application's.
    QWidget* window = bridge::mainWindow();
    const auto setTextColour = [window](const QPalette& palette) {
        QApplication::setPalette(palette);
        if (window != nullptr) {
            window->setPalette(palette);
        }
    };
    const QPalette original = window != nullptr ? window->palette() : QApplication::palette();
    const QPalette originalApp = QApplication::palette();
    EXPECT_EQ(symbolColour(), original.color(QPalette::WindowText).rgb());
    QPalette dark = original;
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    setTextColour(dark);
    emit ui::ThemeManager::self()->themeChanged();
    EXPECT_EQ(symbolColour(), QColor(235, 235, 235).rgb());
    setTextColour(original);
    QApplication::setPalette(originalApp);
    emit ui::ThemeManager::self()->themeChanged();
    // A hidden panel asks the farm as a shown one does. The model is the
    // process's one: a load already on its way ends first, so that this
    // request is not joined to it.
    ASSERT_TRUE(vntest::spinUntil([&] { return !source->loading(); }, 20000));
    const int asked = sim().served(kDutyInfo);
    // The model is the process's one: rows of an earlier farm may be there
    // until this farm's answer is in.
    loaded.clear();
    panel.updateInstances();
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(sim().served(kDutyInfo), asked + 1);
    panel.resize(700, 300);
    panel.show();
    QTreeView* tree = panel.runningInstancesList();
    const int rows = panel.runningInstancesModel()->rowCount();
    ASSERT_GT(rows, 1);
    EXPECT_EQ(panel.runningInstancesModel()->columnCount(), 9);
    EXPECT_EQ(panel.runningInstancesModel()->headerData(0, Qt::Horizontal).toString(), "Job ID");
    // Job numbers in value order (9 before 10 before 100), not as texts.
    int previous = -1;
    QSet<int> ids;
    for (int row = 0; row < rows; ++row) {
        const int id = panel.runningInstancesModel()->index(row, 0).data().toInt();
        EXPECT_LE(previous, id) << row;
        previous = id;
        ids.insert(id);
    }
    EXPECT_TRUE(*std::min_element(ids.begin(), ids.end()) < 100 &&
                *std::max_element(ids.begin(), ids.end()) >= 100)
        << "the farm's running jobs should straddle 100";
    tree->selectionModel()->select(panel.runningInstancesModel()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(panel.selectedIndexList().size(), 1);
    EXPECT_EQ(panel.selectedIndexList().first().column(), 0);

    // The button asks the farm again even when nothing changed, once, and
    // the reset clears the selection; the end of that load asks nothing.
    loaded.clear();
    const int before = sim().served(kDutyInfo);
    QMetaObject::invokeMethod(panel.refreshButton(), "released");
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(panel.runningInstancesModel()->rowCount(), rows);
    EXPECT_TRUE(panel.selectedIndexList().isEmpty());
    vntest::spinFor(300);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(sim().served(kDutyInfo) - before, 1);
    const QString shots = vntest::screenshotFolder();
    QDir().mkpath(shots);
    EXPECT_TRUE(panel.grab().save(shots + QStringLiteral("/running_instances_panel.png")));
}

// The pixels of a grabbed button that stand out from its face (the colour
// most of its inside has), its border left out.
int symbolPixels(const QImage& image) {
    const QRect inside = image.rect().adjusted(2, 2, -2, -2);
    QMap<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            ++counts[image.pixel(x, y) & 0xFFFFFF];
        }
    }
    QRgb face = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            face = it.key();
        }
    }
    int standing = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            const int distance = std::abs(qRed(c) - qRed(face)) +
                                 std::abs(qGreen(c) - qGreen(face)) +
                                 std::abs(qBlue(c) - qBlue(face));
            standing += distance > 90 ? 1 : 0;
        }
    }
    return standing;
}

// Under each shipped theme the refresh button shows its symbol whole, at
// the size it asks for, with its tool tip: the themes' padding for tool
// buttons once squeezed it to a dot.
// Counts the cells a view asks the size of: what a column's fit measures.
class SizeCountingDelegate : public QStyledItemDelegate {
public:
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++asked;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int asked = 0;
};

TEST_F(RunningInstancesPanel, AFitMeasuresTheRowsInSightAndAFewMoreWhateverTheListHolds) {
    // A farm of thousands of running instances: each fit (at every load,
    // so at every job chosen) measured a thousand rows of every column on
    // the window's thread, most of what a right click at 100,000 jobs
    // waited for before its menu showed.
    initPanelResources();
    auto source = model::DataModelManager::runningInstanceModel();
    QStandardItemModel many(5000, 4);
    for (int row = 0; row < many.rowCount(); ++row) {
        for (int column = 0; column < many.columnCount(); ++column) {
            many.setItem(row, column, new QStandardItem(QString::number(row * 7 + column)));
        }
    }
    SizeCountingDelegate counting;
    ui::widget::RunningInstancesWidget panel(nullptr);
    panel.resize(600, 400);
    QTreeView* tree = panel.runningInstancesList();
    tree->setItemDelegate(&counting);
    tree->setModel(&many);
    counting.asked = 0;
    emit source->loaded(true);  // the rows are in: the panel fits its columns
    EXPECT_GT(counting.asked, 0) << "no column was fitted";
    EXPECT_LE(counting.asked, many.columnCount() * 300)
        << "a fit measured " << counting.asked / many.columnCount() << " rows a column of "
        << many.rowCount();
    tree->setModel(panel.runningInstancesModel());
    tree->setItemDelegate(nullptr);
}

TEST_F(RunningInstancesPanel, RefreshButtonShowsItsSymbolUnderEveryShippedTheme) {
    initPanelResources();
    ui::widget::RunningInstancesWidget panel(nullptr);
    panel.resize(700, 300);
    panel.show();
    QToolButton* button = panel.refreshButton();
    EXPECT_EQ(button->toolTip(), QStringLiteral("Ask the farm again for its running instances"));
    const QString shots = vntest::screenshotFolder();
    QDir().mkpath(shots);
    for (const QString& theme :
         {QStringLiteral("Blue"), QStringLiteral("Dark"), QStringLiteral("Light")}) {
        QFile file(vntest::qBuiltPath(VN_SHIPPED_THEMES) + QLatin1Char('/') + theme +
                   QStringLiteral(".qss"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << theme.toStdString();
        ui::ThemeManager::addTheme(theme, QString::fromUtf8(file.readAll()));
        ui::ThemeManager::applyTheme(theme);
        QCoreApplication::processEvents();
        EXPECT_EQ(ui::ThemeManager::currentTheme(), theme);
        EXPECT_FALSE(button->icon().pixmap(button->iconSize()).isNull()) << theme.toStdString();
        EXPECT_GE(button->iconSize().width(), 16) << theme.toStdString();
        // The symbol is a ring with an arrow head: at 16 x 16 well over 30
        // pixels; squeezed by the padding it was a handful.
        const QImage image = button->grab().toImage();
        EXPECT_GE(symbolPixels(image), 30)
            << theme.toStdString() << ": " << symbolPixels(image) << " pixels of the symbol";
        EXPECT_TRUE(panel.grab().save(
            shots + QStringLiteral("/running_instances_refresh_%1.png").arg(theme.toLower())));
    }
    ui::ThemeManager::resetForTesting();
}

}  // namespace
