#pragma once

// The setting editors' tests: settings kept in a settings file of the
// test's own folder, a parent for the editors, and the count of a
// setting's writes.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "PrivateHome.h"
#include "QtPrinters.h"
#include "bridge/Widget.h"
#include "config/ConfigManager.h"
#include "config/IConfig.h"
#include "config/InternalConfigManager.h"
#include "config/LocalConfig.h"
#include "exception/VornUIError.h"
#include "ui/control/IControl.h"

namespace vntest {

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(privateHomeReady);
        ASSERT_TRUE(dir_.isValid());
        config::InternalConfigManager::resetForTesting();
        config::ConfigManager::resetForTesting();
        config::InternalConfigManager::setArguments(
            {QStringLiteral("vornui"), QStringLiteral("--config"), dir_.filePath("vornui.json")});
        config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
        parent_ = std::make_unique<QWidget>();
    }
    void TearDown() override {
        parent_.reset();
        config::ConfigManager::resetForTesting();
        config::InternalConfigManager::resetForTesting();
    }

    static type::ConfigDetail detail(const QString& key, const QVariant& defaultValue) {
        return type::ConfigDetail(QStringLiteral("Test"), QStringLiteral("Group"), key,
                                  QStringLiteral("Label of ") + key,
                                  QStringLiteral("Description of ") + key, defaultValue, 0, true);
    }
    /// A setting kept in the test's settings file.
    static std::shared_ptr<config::IConfig> setting(const QString& key,
                                                    const QVariant& defaultValue) {
        return std::make_shared<config::pack::LocalConfig>(detail(key, defaultValue));
    }
    /// The value the settings file holds for the setting, read by a new
    /// setting object.
    static QVariant stored(const std::shared_ptr<config::IConfig>& s) {
        config::pack::LocalConfig again(s->details());
        return again.value();
    }

    /// Builds the editor into a shown parent.
    ui::control::EditorPair build(ui::control::IControl& kind,
                                  const std::shared_ptr<config::IConfig>& s) {
        ui::control::EditorPair pair = kind.createWidget(parent_.get(), s);
        if (pair.first && pair.first->parentWidget() != parent_.get()) {
            pair.first->setParent(parent_.get());
        }
        parent_->show();
        if (pair.first) {
            pair.first->show();
        }
        return pair;
    }

    QWidget* parent() const { return parent_.get(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<QWidget> parent_;
};

/// The further information of the failed check that `f` raises ("" when none).
template <class F>
QString failedCheck(F&& f) {
    try {
        f();
    } catch (const exception::VornUIError& error) {
        return error.furtherInformation();
    }
    return QString();
}

/// Counts a setting's announced writes.
inline std::unique_ptr<QSignalSpy> writes(const std::shared_ptr<config::IConfig>& s) {
    return std::make_unique<QSignalSpy>(s.get(), &config::IConfig::valueChanged);
}

}  // namespace vntest
