#include "ui/control/DoubleControl.h"

#include <QSignalBlocker>
#include <limits>
#include <optional>

#include "config/IConfig.h"
#include "config/SettingsCatalogue.h"
#include "exception/Assert.h"
#include "ui/widget/inputs/FloatWidget.h"

namespace ui {
namespace control {

namespace {

// The unit each floating-point setting is counted in, as the program reads
// it (the supervisor time-out in seconds, the log refresh in minutes, the
// job limit in days).
std::optional<::util::Unit> unitOf(const QString& key) {
    if (key == config::constants::configVornSupervisorTimeout.key) {
        return ::util::Unit::kSeconds;
    }
    if (key == config::constants::configVornAutoRefreshLogInterval.key) {
        return ::util::Unit::kMinutes;
    }
    if (key == config::constants::configUIJobLimitNDays.key) {
        return ::util::Unit::kDays;
    }
    return std::nullopt;
}

}  // namespace

EditorPair DoubleControl::createWidget_(QWidget* parent,
                                        const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(parent != nullptr, QStringLiteral("Invalid parent widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    auto* spin = new widget::FloatWidget(nullptr);
    // A setting with bounds offers only them; one without, any number.
    const QVariant minimum = config->keyValue(config::kMinimumKey);
    const QVariant maximum = config->keyValue(config::kMaximumKey);
    spin->setRange(minimum.isValid() ? minimum.toDouble() : 0.0,
                   maximum.isValid() ? maximum.toDouble() : std::numeric_limits<double>::max());
    spin->setFixedWidth(100);
    spin->setQuantityForm(unitOf(config->details().key));
    spin->setValue(config->value().toDouble());
    QObject::connect(spin, &widget::FloatWidget::valueChanged, spin,
                     [config](double value) { config->setValue(value, false); });
    return {spin, spin};
}

void DoubleControl::updateWidget_(QWidget* widget, const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(widget != nullptr, QStringLiteral("Invalid widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    if (auto* spin = qobject_cast<widget::FloatWidget*>(widget)) {
        const QSignalBlocker block(spin);
        spin->setValue(config->value().toDouble());
    }
}

}  // namespace control
}  // namespace ui
