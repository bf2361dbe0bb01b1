#pragma once

// The Preferences dialog's tests: the real settings catalogue over a
// settings file of the test's own folder, and answers for the message
// boxes the dialog asks.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "PrivateHome.h"
#include "QtPrinters.h"
#include "config/ConfigManager.h"
#include "config/IConfig.h"
#include "config/InternalConfigManager.h"
#include "exception/VornUIError.h"

namespace vntest {

/// Presses `answer` on every modal message box that opens while it lives
/// (at most for `ms`), and remembers their titles and texts.
class BoxAnswers {
public:
    explicit BoxAnswers(QMessageBox::StandardButton answer, int ms = 10000) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, answer, ms] {
            if (clock_.elapsed() > ms) {
                timer_.stop();
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box->property("vnAnswered").toBool()) {
                return;
            }
            box->setProperty("vnAnswered", true);
            titles.append(box->windowTitle());
            texts.append(box->text());
            if (QAbstractButton* button = box->button(answer)) {
                button->click();
            } else {
                box->reject();
            }
        });
        clock_.start();
        timer_.start();
    }
    QStringList titles;
    QStringList texts;

private:
    QTimer timer_;
    QElapsedTimer clock_;
};

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(privateHomeReady);
        ASSERT_TRUE(dir_.isValid());
        config::InternalConfigManager::resetForTesting();
        config::ConfigManager::resetForTesting();
        settingsFile_ = dir_.filePath("vornui.json");
        config::InternalConfigManager::setArguments(
            {QStringLiteral("vornui"), QStringLiteral("--config"), settingsFile_});
        config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
        config::ConfigManager::init();
    }
    void TearDown() override {
        config::ConfigManager::resetForTesting();
        config::InternalConfigManager::resetForTesting();
    }
    static std::shared_ptr<config::IConfig> setting(const type::ConfigDetail& detail) {
        return config::ConfigManager::config(detail);
    }

    QTemporaryDir dir_;
    QString settingsFile_;
};

template <class F>
QString failedCheck(F&& f) {
    try {
        f();
    } catch (const exception::VornUIError& error) {
        return error.furtherInformation();
    }
    return QString();
}

}  // namespace vntest
