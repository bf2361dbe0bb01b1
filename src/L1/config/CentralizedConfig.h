#pragma once

#include <QElapsedTimer>
#include <memory>

#include "config/IConfig.h"
#include "config/Preference.h"

namespace config {
namespace pack {

/// A setting kept per user in the central preference store. Reads answer
/// from the cached value for cacheTimeout() ms after each read from the
/// store. A mandated preference makes the setting read-only; writes then
/// stay in memory.
///
/// Without a record (the preference could neither be found nor made) the
/// setting is invalid; a later read that finds no record keeps the cached
/// value and read-only mark.
class CentralizedConfig : public IConfig {
    Q_OBJECT
public:
    /// The storage prototype: internal declaration, no user, no record.
    CentralizedConfig();
    explicit CentralizedConfig(const type::ConfigDetail& detail);

    /// Saves the value last stored as a default at `level`, mandated or not.
    void saveDefault(const QString& level, bool mandated);
    void clearDefault();
    bool hasDefault() const;

    /// Milliseconds a value read from the store is answered from memory.
    static int cacheTimeout();
    static void setCacheTimeout(int milliseconds);

protected:
    void store_() override;
    void restore_() override;
    void reset_() override;
    QString type_() const override;
    QString comment_() const override;
    std::shared_ptr<IConfig> makeConfig_(const type::ConfigDetail& detail) const override;
    QString dataTypeName_() const override;

private:
    void takeRecord(const std::shared_ptr<preference::Preference>& record);

    QString username_;
    std::shared_ptr<preference::Preference> record_;
    QElapsedTimer lastRead_;
    static qint32 cacheTimeoutInMsecs_;
};

}  // namespace pack
}  // namespace config
