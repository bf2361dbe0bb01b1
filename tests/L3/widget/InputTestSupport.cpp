#include "InputTestSupport.h"

#include <QPointer>

#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "logging/LogManager.h"

namespace vntest {

void InputTest::SetUp() {
    central_ = config::InternalConfigManager::supportsCentralizedPreferences();
    setAdministrator(false);
    // No central store here: the level names come from the test.
    ui::widget::Widget::setLevelNamesSource([] { return QStringList(); });
}

void InputTest::TearDown() {
    for (const auto& made : made_) {
        const QPointer<QWidget> widget = made->widget();
        delete made->container();
        delete widget;
    }
    made_.clear();
    setAdministrator(false);
    ui::widget::Widget::setLevelNamesSource([] { return QStringList(); });
    // A test that forced the central store leaves the settings as they
    // were: forced again by the same test in a later round, the store was
    // taken as on already and the settings were not made for it.
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(central_);
}

std::shared_ptr<plugin::Argument> InputTest::argument(const QVariantMap& definition,
                                                      const QString& name) {
    auto made =
        std::make_shared<plugin::Argument>(name, QStringLiteral("test_") + name, definition);
    made->configure();
    made_.push_back(made);
    return made;
}

void InputTest::setAdministrator(bool administrator) {
    config::ConfigManager::config(config::constants::configVornIsAdmin)
        ->setValue(administrator, true);
    ui::widget::Widget::resetAdministratorStateForTesting();
}

}  // namespace vntest
