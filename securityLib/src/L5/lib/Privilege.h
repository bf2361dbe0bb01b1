#pragma once

#include <QString>
#include <utility>

namespace security {

/// One privilege a user holds: for which application (trackable), which
/// privilege key, at which level, through which team and role.
class Privilege {
public:
    Privilege(QString trackable, QString privilege, QString level, QString username, QString team,
              QString role)
        : trackable_(std::move(trackable)),
          privilege_(std::move(privilege)),
          level_(std::move(level)),
          username_(std::move(username)),
          team_(std::move(team)),
          role_(std::move(role)) {}

    const QString& trackable() const { return trackable_; }
    const QString& privilege() const { return privilege_; }
    const QString& level() const { return level_; }
    const QString& username() const { return username_; }
    const QString& team() const { return team_; }
    const QString& role() const { return role_; }

private:
    QString trackable_;
    QString privilege_;
    QString level_;
    QString username_;
    QString team_;
    QString role_;
};

}  // namespace security
