/*
 * Builds the preferences dialog from the configuration catalogue and applies the edited settings
 * when the dialog is destroyed. The constructor maps type names to editor kinds, then
 * setupSettingsUI() makes a page per area and a tab per group, and buildConfigsUI() fills them
 * with one label and editor per setting available in Preferences. widgets_ remembers each input by
 * area and key, which is how resetSettings() finds the editor of a setting and applySettings()
 * finds the tables with writes still waiting. kindFor() chooses the editor kind both for building
 * a row and for updating it later.
 */
#include "ui/SettingsView.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>
#include <exception>

#include "L5/lib/PreferenceManager.h"
#include "bridge/Widget.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/IConfig.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "ui/PlainText.h"
#include "ui/ScopedBusyCursor.h"
#include "ui/ThemeManager.h"
#include "ui/control/BoolControl.h"
#include "ui/control/ChoiceValueControl.h"
#include "ui/control/DoubleControl.h"
#include "ui/control/IntControl.h"
#include "ui/control/QStringControl.h"
#include "ui/control/QStringListControl.h"
#include "ui/control/QVariantMapControl.h"
#include "ui/control/QVariantMapMapControl.h"
#include "ui/control/StringMapControl.h"
#include "ui/control/TableControl.h"
#include "ui/dialog/ScopedMessageDialog.h"
#include "ui/widget/inputs/TableWidget.h"
#include "ui_SettingsView.h"

namespace ui {

namespace {

void styleFrame(QFrame* frame) {
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Plain);
    frame->setLineWidth(0);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Constructing the grid with an owner also installs it as the owner's layout; buildConfigsUI()
// relies on that when it gets the page's grid back through layout().
QGridLayout* leftAlignedGrid(QWidget* owner) {
    auto* grid = new QGridLayout(owner);
    grid->setAlignment(Qt::AlignLeft);
    return grid;
}

/// The settings of one group in row order: by position, settings that
/// share a position in key order.
using GroupRows = QMap<int, QList<std::shared_ptr<config::IConfig>>>;

}  // namespace

SettingsView::SettingsView(QWidget* parent) : QDialog(parent), ui_(new Ui_SettingsView) {
    // The cache is cleared ahead of setupSettingsUI(), because the rows built there take their
    // content from the settings.
    if (config::InternalConfigManager::supportsCentralizedPreferences()) {
        PreferenceManager::clearCache();
    }
    ui_->setupUi(this);

    using namespace config::constants;
    // One control object per kind serves all settings of that kind. The editor and the setting are
    // therefore handed to it with each call, and state kept inside a control would be shared
    // between rows.
    const auto boolKind = std::make_shared<control::BoolControl>();
    const auto choiceKind = std::make_shared<control::ChoiceValueControl>();
    const auto doubleKind = std::make_shared<control::DoubleControl>();
    const auto intKind = std::make_shared<control::IntControl>();
    const auto stringKind = std::make_shared<control::QStringControl>();
    const auto listKind = std::make_shared<control::QStringListControl>();
    const auto mapKind = std::make_shared<control::QVariantMapControl>();
    const auto mapMapKind = std::make_shared<control::QVariantMapMapControl>();
    const auto pairsKind = std::make_shared<control::StringMapControl>();
    const auto tableKind = std::make_shared<control::TableControl>();
    const QList<QPair<QStringList, std::shared_ptr<control::IControl>>> kinds{
        {{::util::stringTypeBool, ::util::stringTypeBoolean}, boolKind},
        {{::util::stringTypeChoice, ::util::stringTypeChoiceValue}, choiceKind},
        {{::util::stringTypeFloat, ::util::stringTypeReal, ::util::stringTypeDouble}, doubleKind},
        {{::util::stringTypeInt, ::util::stringTypeInteger, ::util::stringTypeLongLong}, intKind},
        {{::util::stringTypeQString, ::util::stringTypeString, ::util::stringTypeText}, stringKind},
        {{::util::stringTypeQStringList, ::util::stringTypeStringList,
          ::util::stringTypeQVariantList},
         listKind},
        {{::util::stringTypeQVariantMap, ::util::stringTypeCheckList, ::util::stringTypeStringMap},
         mapKind},
        {{::util::stringTypeQVariantMapMap, ::util::stringTypeStringMapMap}, mapMapKind},
        {{::util::stringTypeStringMapCapitals}, pairsKind},
        {{::util::stringTypeTable, ::util::stringTypeTypeTable}, tableKind},
    };
    // Flattens the table so that each alias leads to the same control, for example the float, real
    // and double names to doubleKind. A type name missing here makes kindFor() return null, which
    // the assertion in buildConfigUI() reports.
    for (const auto& kind : kinds) {
        for (const QString& name : kind.first) {
            controls_.insert(name, kind.second);
        }
    }
    connect(ui_->buttonBox, &QDialogButtonBox::clicked, this, &SettingsView::resetSettings);
    setupSettingsUI();
}

// Closing alone applies nothing here; the settings are applied when the dialog is destroyed. It
// has to happen in this body, while the input widgets still exist, since they are children of the
// dialog and go in the base class destructor.
SettingsView::~SettingsView() {
    applySettings();
    delete ui_;
}

QTabWidget* SettingsView::pages() const {
    return ui_->settingsTabWidget;
}

// Both lookups fall back to a default value, so an unknown area or key gives null rather than a
// new entry.
widget::Widget* SettingsView::inputWidget(const QString& area, const QString& key) const {
    return widgets_.value(area).value(key);
}

// Page titles are the area names given to addTab() in buildConfigsUI(), so the name has to match
// one exactly. With no match the current page stays.
void SettingsView::openPage(const QString& name) {
    QTabWidget* tabs = ui_->settingsTabWidget;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == name) {
            tabs->setCurrentIndex(i);
            return;
        }
    }
}

void SettingsView::keyPressEvent(QKeyEvent* event) {
    // Keys that the focused input did not accept end up here. Skipping QDialog's own handler keeps
    // Escape from closing the dialog and Enter from pressing a default button while someone is
    // editing.
    event->ignore();
}

// Makes the empty frames first and the rows afterwards, because the two follow different orders:
// tabs go by position, while buildConfigsUI() walks the groups by name. The three local maps carry
// the frames and grids from one step to the next and are keyed by area, then by group where there
// is one.
void SettingsView::setupSettingsUI() {
    GroupFrames groups;
    Pages pages;
    GroupGrids grids;
    const config::ConfigManager::Catalog& catalog = config::ConfigManager::catalog();
    for (const QString& area : config::constants::configAreaOrder) {
        const config::ConfigManager::Area settings = catalog.value(area);
        auto* page = new QFrame(nullptr);
        styleFrame(page);
        QGridLayout* pageGrid = leftAlignedGrid(page);
        auto* groupTabs = new QTabWidget(page);
        pages.insert(area, page);

        // Creates the tab of the setting's group on first sight and does nothing for a group
        // already known, so the order of the calls alone decides the order of the tabs.
        auto addGroup = [&](const std::shared_ptr<config::IConfig>& setting) {
            const QString group = setting->details().group;
            if (groups.value(area).contains(group)) {
                return;
            }
            VN_ASSERT(!group.isEmpty(), QStringLiteral("Empty group name for config %1:%2")
                                            .arg(area, setting->details().key));
            auto* frame = new QFrame(groupTabs);
            styleFrame(frame);
            groups[area].insert(group, frame);
            grids[area].insert(group, leftAlignedGrid(frame));
            groupTabs->addTab(frame, group);
        };
        // Group tabs in the order of each group's smallest position; the
        // first setting in key order keeps a position that two share.
        QMap<int, std::shared_ptr<config::IConfig>> byPosition;
        // Takes the settings whose position is already occupied. Suppose the key order gives group
        // X at position 5, group Y at 2 and group Z at 5: byPosition holds 2 for Y and 5 for X,
        // Z's setting lands here, and the tabs read Y, X, Z.
        QList<std::shared_ptr<config::IConfig>> sharing;
        for (const auto& setting : settings) {
            if (!setting || !setting->availableInPreferences()) {
                continue;
            }
            if (byPosition.contains(setting->details().position)) {
                sharing.append(setting);
            } else {
                byPosition.insert(setting->details().position, setting);
            }
        }
        for (const auto& setting : byPosition) {
            addGroup(setting);
        }
        // A setting that lost its position still gets its group (last).
        for (const auto& setting : sharing) {
            addGroup(setting);
        }
        // A single group leaves nothing to choose, so its tab bar would only take up room; the
        // group's frame still shows.
        if (groupTabs->count() < 2) {
            groupTabs->tabBar()->hide();
        }
        pageGrid->addWidget(groupTabs, 0, 0);
    }
    buildConfigsUI(groups, pages, grids);
    pushWidgetsUp(grids);
}

// Fills the frames made by setupSettingsUI() and moves each page into the dialog's tab widget, or
// deletes it when it has nothing to show. It must be given the maps of that same run, since a
// group without a frame fails the assertion in buildConfigUI().
void SettingsView::buildConfigsUI(const GroupFrames& groups, const Pages& pages,
                                  const GroupGrids& grids) {
    const config::ConfigManager::Catalog& catalog = config::ConfigManager::catalog();
    for (const QString& area : config::constants::configAreaOrder) {
        // Counts through all groups of the area and does not restart per group. If the first group
        // takes rows 0 to 2, the second one starts at row 3 of its own grid; the unused rows above
        // it hold no items and take no height.
        int row = 0;
        QMap<QString, GroupRows> arranged;
        for (const auto& setting : catalog.value(area)) {
            if (setting) {
                arranged[setting->details().group][setting->details().position].append(setting);
            }
        }
        for (auto group = arranged.constBegin(); group != arranged.constEnd(); ++group) {
            for (const auto& atPosition : group.value()) {
                for (const auto& setting : atPosition) {
                    // Has to come before the frame lookup: a group made up solely of settings
                    // hidden from Preferences got no frame in setupSettingsUI(), and the lookup
                    // would give null.
                    if (!setting->availableInPreferences()) {
                        continue;
                    }
                    buildConfigUI(row, groups.value(area).value(group.key()),
                                  grids.value(area).value(group.key()), setting);
                    ++row;
                }
            }
        }
        QFrame* page = pages.value(area);
        auto* grid = page ? qobject_cast<QGridLayout*>(page->layout()) : nullptr;
        VN_ASSERT(grid != nullptr, QStringLiteral("Configuration build failed"));
        const bool withExtras = area == config::constants::configUIArea ||
                                area == config::constants::configCustomizationArea;
        // These two areas get a page even without a single visible setting. With 0 rows the extras
        // start at grid row 1, with 12 rows at row 12.
        if (withExtras) {
            // The extras go below the group tabs, which hold row 0.
            int extrasRow = qMax(row, 1);
            if (area == config::constants::configUIArea) {
                buildUITabExtras(page, grid, extrasRow);
            } else {
                buildCustomizationTabExtras(page, grid, extrasRow);
            }
        }
        if (row > 0 || withExtras) {
            ui_->settingsTabWidget->addTab(page, area);
        } else {
            // The page was created without a parent and never reached the tab widget, so nothing
            // else would free it. An area with no visible setting also has no group grid, which
            // means that pushWidgetsUp() does not meet a grid deleted here.
            delete page;
        }
    }
}

// Adds one row, with the label in column 0 and the editor in column 1. The checks come before
// anything is created, so an unsupported type or a missing frame is reported with the area and key
// of the setting.
void SettingsView::buildConfigUI(int row, QWidget* parent, QGridLayout* grid,
                                 const std::shared_ptr<config::IConfig>& setting) {
    const type::ConfigDetail& detail = setting->details();
    const QString typeName = setting->dataTypeName();
    const std::shared_ptr<control::IControl> kind = kindFor(setting);
    VN_ASSERT(kind != nullptr, QStringLiteral("Type '%1' in %2:%3 is not supported")
                                   .arg(typeName, detail.area, detail.key));
    VN_ASSERT(
        parent != nullptr && grid != nullptr,
        QStringLiteral("Could not create widget for config %1::%2").arg(detail.area, detail.key));
    setting->initDisplay();

    auto* label = new QLabel(detail.label, parent);
    label->setAlignment(kind->labelAlignment());
    // A description may come from the central store as any other row.
    label->setToolTip(ui::asWritten(detail.description));
    grid->addWidget(label, row, 0);

    const control::EditorPair pair = kind->createWidget(parent, setting);
    VN_ASSERT(
        pair.first != nullptr && pair.second != nullptr,
        QStringLiteral("Could not create widget for config %1::%2").arg(detail.area, detail.key));
    // The pair's two widgets have different roles: the first is what the grid shows, the second is
    // the input that is remembered for later updates and flushes. Remembering the first instead
    // would break inputWidget() wherever the two differ.
    widgets_[detail.area].insert(detail.key, pair.second);
    pair.first->setToolTip(ui::asWritten(detail.description));
    pair.second->setToolTip(ui::asWritten(detail.description));
    label->setToolTip(pair.second->toolTip());
    grid->addWidget(pair.first, row, 1);
}

// Chooses by the reported type name, except where the value itself shows that the name is too
// coarse. The result is null for a type without a control, so callers check it before use.
std::shared_ptr<control::IControl> SettingsView::kindFor(
    const std::shared_ptr<config::IConfig>& setting) const {
    const QString typeName = setting->dataTypeName();
    // Pairs kept in the central store report the check lists' type name
    // "stringmap"; as check boxes they could not be edited, and "All" or
    // "None" would drop them. They get the pairs editor.
    if (typeName == ::util::stringTypeStringMap &&
        setting->value().userType() == qMetaTypeId<StringMap>()) {
        return controls_.value(::util::stringTypeStringMapCapitals);
    }
    return controls_.value(typeName);
}

// Adds a vertically expanding spacer below the last row of each group, which takes up the spare
// height and keeps the rows together at the top. It must run after the rows are in: with rows 0 to
// 4, rowCount() is 5 and the spacer goes into row 5, whereas rows added later would end up below
// it.
void SettingsView::pushWidgetsUp(const GroupGrids& grids) {
    for (const auto& area : grids) {
        for (QGridLayout* grid : area) {
            grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Maximum, QSizePolicy::Expanding),
                          grid->rowCount(), 0, 1, 1);
        }
    }
}

void SettingsView::resetSettings(QAbstractButton* button) {
    VN_ASSERT(button != nullptr, QStringLiteral("Invalid button in settings dialog"));
    // The button box reports clicks on all its buttons through the same signal, so the others are
    // turned away here by their text.
    if (button->text() != QLatin1String("Reset")) {
        return;
    }
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Reset all preferences?"),
        tr("This will reset all preferences to their default values, are you sure you want to "
           "continue?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    // Dismissing the question without choosing counts as a refusal too, because only an explicit
    // Yes goes on.
    if (answer != QMessageBox::Yes) {
        return;
    }
    const config::ConfigManager::Catalog& catalog = config::ConfigManager::catalog();
    for (auto area = catalog.constBegin(); area != catalog.constEnd(); ++area) {
        // Areas the dialog has no page for have no rows to reset.
        if (!config::constants::configAreaOrder.contains(area.key())) {
            continue;
        }
        // Every editable row: read-only (mandated) settings and those not
        // shown in Preferences keep their values; the stored "showDialog/"
        // choices are not settings and stay as well.
        for (const auto& setting : area.value()) {
            if (!setting || !setting->availableInPreferences() || setting->readOnly()) {
                continue;
            }
            const type::ConfigDetail& detail = setting->details();
            setting->reset();
            widget::Widget* input = inputWidget(detail.area, detail.key);
            VN_ASSERT(
                input != nullptr,
                QStringLiteral("Invalid widget for config %1::%2").arg(detail.area, detail.key));
            const std::shared_ptr<control::IControl> kind = kindFor(setting);
            VN_ASSERT(kind != nullptr, QStringLiteral("Type %1 in %2:%3 is not supported")
                                           .arg(setting->dataTypeName(), detail.area, detail.key));
            // A check-list write still waiting would put the old states back.
            if (auto* table = qobject_cast<widget::TableWidget*>(input)) {
                table->flushSync();
            }
            kind->updateWidget(input, setting);
        }
    }
}

// Runs from the destructor, so exceptions are caught and logged here rather than allowed to leave
// it. The steps depend on their order: waiting table writes first, then the cache, then
// endConfiguration() on the settings, and the theme last.
void SettingsView::applySettings() {
    try {
        const ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
        const dialog::ScopedMessageDialog message(tr("Please wait while settings are applied..."),
                                                  this);
        // Check-list writes still waiting for their timer are made first, so
        // that no edit is lost and the callbacks see the final values.
        for (const auto& area : widgets_) {
            for (widget::Widget* input : area) {
                if (auto* table = qobject_cast<widget::TableWidget*>(input)) {
                    table->flushSync();
                }
            }
        }
        if (config::InternalConfigManager::supportsCentralizedPreferences()) {
            PreferenceManager::clearCache();
        }
        // Held as a copy, unlike the references used elsewhere in the dialog, so that the loop
        // keeps walking its own snapshot even if something run by endConfiguration() changes the
        // catalogue.
        const config::ConfigManager::Catalog catalog = config::ConfigManager::catalog();
        for (const auto& area : catalog) {
            for (const auto& setting : area) {
                if (setting) {
                    setting->endConfiguration();
                }
            }
        }
        using namespace config::constants;
        const config::ConfigManager::Area look = catalog.value(configUIArea);
        // The theme is applied at most once, however many of the five look settings changed: a new
        // font size together with a new icon size gives one applyTheme() call. If one of the five
        // is absent from the catalogue, complete turns false and the theme stays as it is.
        bool complete = true;
        bool changed = false;
        for (const type::ConfigDetail* detail :
             {&configUIFontSize, &configUIStatusButtonsUseThemeHue, &configUIStatusButtonIconSize,
              &configUIStatusButtonShowLabels, &configUIStatusButtonShowIcons}) {
            const std::shared_ptr<config::IConfig> setting = look.value(detail->key);
            if (!setting) {
                complete = false;
                break;
            }
            changed = changed || setting->wasChanged();
        }
        if (complete && changed) {
            ThemeManager::applyTheme();
        }
    } catch (const std::exception& error) {
        VN_LOG_ERROR(QStringLiteral("Applying the preferences failed: %1")
                         .arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        VN_LOG_ERROR(QStringLiteral("Applying the preferences failed"));
    }
}

}  // namespace ui
