#pragma once

// Handing the supervisor a user's new account password (for workers that
// log the user in), encrypted with the supervisor's public key, and asking
// whether the current user's password is known.

#include "core/VnString.h"

// The text encrypted with the supervisor's password key (a client setting,
// the built-in key by default): 16-byte blocks as hexadecimal text.
VnString vnencryptpassword(const VnString& text);

// Sends the password, encrypted, for the user and domain (empty: the current
// user and domain). True when the supervisor took it; false when it could
// not be reached, refused, or sent an error reply (kept in vnerror()). The
// plain password is never written anywhere.
bool vnupdatepassword(const VnString& user, const VnString& domain, const VnString& password);

// True when the supervisor answers and does not refuse; an error reply
// (kept in vnerror()) also gives false.
bool vncheckpassword();
