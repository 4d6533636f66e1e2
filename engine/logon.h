// Authentication: who may begin a session on a database, with which
// privilege, and the changing of passwords (also for an expired account,
// whose session begins with the change).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/database.h"
#include "engine/diag.h"

namespace zeng {

inline constexpr int kCredentialPassword = 1;
// The one edition the engine has: every session works in it.
inline constexpr const char* kBaseEdition = "ZDL$BASE";
inline constexpr int kCredentialExternal = 2;

struct LogonRequest {
    std::string_view user;       // as typed; "/" or empty with external credentials
    std::string_view password;
    std::string_view edition;
    int credentialKind = kCredentialPassword;
    uint32_t mode = 0;           // session-begin mode: privilege and preliminary bits
    uid_t osUser = 0;            // the operating-system user asking (local authentication)
};

struct LogonOutcome {
    std::string sessionUser;     // the schema the session works in
    uint32_t privileges = 0;     // the user's grants at the logon
    // The identity of the user an ordinary session began as (catalogue.h);
    // 0 for a privileged or local session, which holds what its mode gives.
    int64_t userId = 0;
    uint32_t mode = 0;           // the privilege the session holds (one mode bit) and 0x8
    bool preliminary = false;
    std::string previousLogon;   // ISO time (UTC) of the user's last logon; empty for none
};

// Checks the credentials.  Returns kOk, kSuccessWithInfo (the password is in
// its grace period: record 28002) or kError with the record that says why
// (1017, 1005, 28000, 28001, 1031, 1045, 1034, 38802; 4030 when the
// password's hash cannot be computed, which is no failed logon).
int authenticate(Database& db, const LogonRequest& req, LogonOutcome& out, Diag& d);

// The system privileges the user of a session holds now, as the catalogue
// has them; for a privileged or local session, what its logon gave it.
// kError with ZDL-00028 when the user the session began as has been dropped
// (a user made since under the same name is another user).
int currentPrivileges(Database& db, const LogonOutcome& logon, uint32_t& privileges, Diag& d);

// Changes a password.  With `establish` (an expired account logging on) the
// old password is checked as at logon and `out` describes the session to
// begin.  Otherwise `current` is the session user making the change: the
// user's own password needs the old one; another user's needs the
// user-management privilege, as the user holds it now.  A hash that cannot
// be computed is ZDL-04030 and counts as no failed logon.
int changePassword(Database& db, std::string_view typedUser, std::string_view oldPassword,
                   std::string_view newPassword, bool establish, uint32_t mode,
                   const LogonOutcome* current, LogonOutcome& out, Diag& d);

}  // namespace zeng
