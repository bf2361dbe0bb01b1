#pragma once

#include <QString>

namespace util {

/// The login name of the operating-system account the process runs as
/// (its real user id), in lower case; empty when the account has no entry
/// in the user database. Looked up once and kept for the process's life.
///
/// The account, not the USER or USERNAME environment variables, decides:
/// the name is used for access rights and per-user preferences, and an
/// environment variable is whatever the caller of the program sets.
QString username();

/// The lower-case login name of a user id; empty when it has no entry.
QString usernameForUid(unsigned int uid);

}  // namespace util
