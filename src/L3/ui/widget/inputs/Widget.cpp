/*
 * Base of the inputs: it binds a widget to a plugin argument or a config, follows its read-only
 * state, shows problems beside the control and gives administrators a menu for defaults. A right
 * click reaches showContextMenu through the custom menu signal, or through eventFilter while the
 * input is disabled; buildContextMenu then chooses the actions from the binding, its read-only
 * state and the preference levels. Where both are bound, the argument goes before the config.
 * Whether inputs get a menu at all is settled once, when the first widget is made, and shared by
 * those made later.
 */
#include "bridge/Widget.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <optional>

#include "L5/lib/PreferenceManager.h"
#include "bridge/Argument.h"
#include "config/CentralizedConfig.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "config/SynchedConfig.h"
#include "logging/LogManager.h"
#include "ui/PlainText.h"

namespace ui {
namespace widget {

namespace {

// Empty until the first Widget is constructed, which is why this is an optional and not a plain
// bool: "not asked yet" differs from "not an administrator".
std::optional<bool>& administratorAtFirstWidget() {
    static std::optional<bool> state;
    return state;
}

std::function<QStringList()>& levelNamesSource() {
    static std::function<QStringList()> source;
    return source;
}

bool isAdministrator() {
    return config::ConfigManager::config(config::constants::configVornIsAdmin)->value().toBool();
}

// The level names of the central preference store (or of the installed
// source), in ascending order; none without the central store.
QStringList levelNames() {
    if (!config::InternalConfigManager::supportsCentralizedPreferences()) {
        return {};
    }
    // An installed source replaces the store's names entirely. Its order is not relied on, as the
    // names are sorted afterwards.
    QStringList names =
        levelNamesSource() ? levelNamesSource()() : PreferenceManager::levels().keys();
    names.sort();
    return names;
}

}  // namespace

Widget::Widget(QWidget* parent) : QWidget(parent) {
    // The setting is read for the first widget only; a later change of it does not alter which
    // inputs have a menu. buildContextMenu asks afresh when it picks the entries.
    if (!administratorAtFirstWidget().has_value()) {
        administratorAtFirstWidget() = isAdministrator();
    }
    if (*administratorAtFirstWidget()) {
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, &Widget::showContextMenu);
        // The widget filters its own events: QWidget drops a context menu event while disabled,
        // and a filter sees it before that.
        installEventFilter(this);
    }
}

Widget::~Widget() {
    // These connections have the argument or the config as their context object, not this widget,
    // so Qt does not end them when the widget goes. Their lambdas hold this and would run on a
    // destroyed widget if the bound object lived on.
    for (const QMetaObject::Connection& c : argumentConnections_) {
        QObject::disconnect(c);
    }
    for (const QMetaObject::Connection& c : configConnections_) {
        QObject::disconnect(c);
    }
    argument_.reset();
    config_.reset();
}

void Widget::setLevelNamesSource(std::function<QStringList()> source) {
    levelNamesSource() = std::move(source);
}

void Widget::resetAdministratorStateForTesting() {
    administratorAtFirstWidget().reset();
}

void Widget::associateArgument(const std::shared_ptr<plugin::Argument>& argument) {
    if (!argument) {
        return;
    }
    argument_ = argument;
    argument->updateWidgetEnabled();
    plugin::Argument* raw = argument.get();
    // The lambda captures the raw pointer: a shared one, stored in the argument's own connection,
    // would keep the argument alive through itself. The direct connection runs the handler before
    // the emitting call returns.
    argumentConnections_.append(connect(
        raw, &plugin::Argument::readOnlySet, raw,
        [this, raw](bool readOnly) {
            readOnlyMark_ = readOnly;
            raw->updateWidgetEnabled();
        },
        Qt::DirectConnection));
}

void Widget::associateConfig(const std::shared_ptr<config::IConfig>& config) {
    if (!config) {
        return;
    }
    config_ = config;
    // The parent is enabled and disabled along with the input, which reaches the other children of
    // that parent too. It is looked up on each call, so a widget moved to a new parent acts on
    // that one.
    auto follow = [this](bool readOnly) {
        setEnabled(!readOnly);
        if (QWidget* parent = parentWidget()) {
            parent->setEnabled(!readOnly);
        }
    };
    // Applies the state the config has now; the connection below reports only what is set from
    // here on.
    follow(config->readOnly());
    configConnections_.append(connect(
        config.get(), &config::IConfig::readOnlySet, config.get(),
        [this, follow](bool readOnly) {
            readOnlyMark_ = readOnly;
            follow(readOnly);
        },
        Qt::DirectConnection));
}

// An empty problem takes the message away, and creates no label if there was none. The label is
// made at the first problem and reused by later ones; log decides only whether a warning is
// written as well.
void Widget::reportProblem(const QString& problem, bool log) {
    if (problem.isEmpty()) {
        if (problemLabel_) {
            problemLabel_->clear();
            problemLabel_->hide();
        }
        return;
    }
    if (!problemLabel_) {
        problemLabel_ = new QLabel(this);
        problemLabel_->setObjectName(QStringLiteral("problemLabel"));
        problemLabel_->setWordWrap(true);
        problemLabel_->setContentsMargins(6, 0, 0, 0);
        problemLabel_->setStyleSheet(QStringLiteral("color: #d03030;"));
        // Right after the control in a one-row form, below it otherwise.
        if (auto* box = qobject_cast<QBoxLayout*>(layout())) {
            const bool row = box->direction() == QBoxLayout::LeftToRight;
            // In a left-to-right form that holds a control, the label goes to index 1, directly
            // after the first item. In a vertical form with three items it goes to index 3, the
            // end.
            box->insertWidget(row && box->count() > 0 ? 1 : box->count(), problemLabel_);
        }
    }
    // A problem quotes the value it found.
    ui::setPlainLabelText(*problemLabel_, problem);
    problemLabel_->setToolTip(ui::asWritten(problem));
    problemLabel_->show();
    if (!log) {
        return;
    }
    const QString who = argument_ ? argument_->name() : objectName();
    logging::LogManager::log(logging::logLevelWarning, QStringLiteral("%1: %2").arg(who, problem),
                             QStringLiteral(__FILE__), __LINE__);
}

QString Widget::problem() const {
    // isHidden() tells an explicit hide() from a window that is merely not on screen yet, so a
    // problem is returned before the form is first shown.
    return problemLabel_ && !problemLabel_->isHidden() ? problemLabel_->text() : QString();
}

bool Widget::boundReadOnly() const {
    if (argument_) {
        return argument_->readOnly();
    }
    return config_ && config_->readOnly();
}

// Returns nullptr when no menu applies: nothing is bound, or a config of another kind than the two
// handled here. A read-only binding gives a menu with at most the clearing action. The menu is a
// child of this widget, and showContextMenu deletes it after use.
QMenu* Widget::buildContextMenu() {
    using config::pack::CentralizedConfig;
    using config::pack::SynchedConfig;
    if (config_ && !argument_) {
        const QString kind = config_->type();
        if (kind != config::constants::configCentralizedConfigTypeName &&
            kind != config::constants::configSynchedConfigTypeName) {
            return nullptr;
        }
    } else if (!argument_) {
        return nullptr;
    }
    auto* menu = new QMenu(tr("Context menu"), this);
    const QStringList levels = levelNames();
    const bool administrator = isAdministrator();
    if (boundReadOnly()) {
        if (!administrator) {
            return menu;
        }
        // A read-only argument is enough for the offer; a config must hold a default as well,
        // since otherwise there is nothing to clear.
        bool offer = false;
        if (argument_ && argument_->readOnly()) {
            offer = true;
        } else if (auto* central = qobject_cast<CentralizedConfig*>(config_.get())) {
            offer = central->readOnly() && central->hasDefault();
        } else if (auto* synched = qobject_cast<SynchedConfig*>(config_.get())) {
            offer = synched->readOnly() && synched->hasDefault();
        }
        if (offer) {
            menu->addAction(tr("Clear mandated default"), this, &Widget::clearDefault);
        }
        return menu;
    }
    // The count includes the levels skipped below: with "Factory" and "User" there are two, so the
    // submenu appears and lists "User" alone. With one level or none, the single user-level entry
    // is offered instead.
    if (administrator && levels.size() > 1) {
        QMenu* save = menu->addMenu(tr("Save default"));
        for (const QString& level : levels) {
            if (level.startsWith(QLatin1String("Factory"))) {
                continue;
            }
            QMenu* sub = save->addMenu(level);
            // The level is captured by value, because the action runs long after the loop variable
            // is gone.
            sub->addAction(tr("Overridable"), this, [this, level] { saveDefaults(level, false); });
            sub->addAction(tr("Mandated"), this, [this, level] { saveDefaults(level, true); });
        }
    } else {
        menu->addAction(tr("Save as default"), this, &Widget::saveDefault);
    }
    menu->addAction(tr("Reset"), this, &Widget::reset);
    return menu;
}

QStringList Widget::preferenceLevelNames() {
    return levelNames();
}

void Widget::showContextMenu(const QPoint& position) {
    // The menu is this input's child, and the events let run around it can
    // destroy the input (the form's search makes its result inputs again on
    // each change of its text): the menu then went with it, and was shown
    // or deleted a second time from freed memory.
    const QPointer<QMenu> menu(buildContextMenu());
    if (menu.isNull()) {
        return;
    }
    // Worked out before events are processed, as this widget may no longer exist afterwards. From
    // here on only locals are used; the guarded pointer turns null if the menu went with its
    // parent, and deleting null does nothing.
    const QPoint at = mapToGlobal(position);
    QCoreApplication::processEvents();
    if (menu.isNull()) {
        return;
    }
    menu->exec(at);
    QCoreApplication::processEvents();
    delete menu.data();
}

void Widget::saveDefault() {
    if (argument_) {
        argument_->saveDefault(config::constants::preferencesUserLevelName, false);
    }
}

// With mandate the binding also becomes read-only, so the next menu is built from the read-only
// branch. A config of neither kind, or none, fails both casts and nothing happens.
void Widget::saveDefaults(const QString& level, bool mandate) {
    using config::pack::CentralizedConfig;
    using config::pack::SynchedConfig;
    if (argument_) {
        argument_->setReadOnly(mandate);
        argument_->saveDefault(level, mandate);
    } else if (auto* central = qobject_cast<CentralizedConfig*>(config_.get())) {
        central->setReadOnly(mandate);
        central->saveDefault(level, mandate);
    } else if (auto* synched = qobject_cast<SynchedConfig*>(config_.get())) {
        synched->setReadOnly(mandate);
        synched->saveDefault(level, mandate);
    }
}

void Widget::clearDefault() {
    using config::pack::CentralizedConfig;
    using config::pack::SynchedConfig;
    if (argument_) {
        // The read-only state that a mandated save set is lifted along with the default.
        argument_->setReadOnly(false);
        argument_->clearDefault();
    } else if (auto* central = qobject_cast<CentralizedConfig*>(config_.get())) {
        central->setReadOnly(false);
        central->clearDefault();
    } else if (auto* synched = qobject_cast<SynchedConfig*>(config_.get())) {
        synched->setReadOnly(false);
        synched->clearDefault();
    }
}

void Widget::reset() {
    if (argument_) {
        argument_->reset();
    }
}

bool Widget::eventFilter(QObject* watched, QEvent* event) {
    if (!isEnabled() && event->type() == QEvent::ContextMenu) {
        const QPoint position = static_cast<QContextMenuEvent*>(event)->pos();
        // Processing events can destroy this widget; the guard is tested before a member is
        // called, and nothing after the menu touches a member. Returning true ends the event here.
        const QPointer<Widget> self(this);
        QCoreApplication::processEvents();
        if (!self.isNull()) {
            showContextMenu(position);
        }
        QCoreApplication::processEvents();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace widget
}  // namespace ui
