// Authentication against the SYS catalogue; see logon.h.
#include "engine/logon.h"

#include <cmath>

#include "engine/codes.h"
#include "engine/identifier.h"
#include "engine/password.h"
#include "engine/privileges.h"

namespace zeng {
namespace {

// The one privilege bit a session-begin mode asks for, first in the order
// the client lists them; 0 when it asks for none.
uint32_t requestedPrivilege(uint32_t mode) {
    constexpr uint32_t order[] = {priv::kSysdba, priv::kSysoper, priv::kSysstg, priv::kSysbackup,
                                  priv::kSyssby, priv::kSyskm, priv::kSysclu};
    for (uint32_t p : order)
        if (mode & p) return p;
    return 0;
}

// The schema a privileged session works in.
const char* privilegedSchema(uint32_t privilege) {
    return privilege == priv::kSysoper ? "PUBLIC" : kSysSchema;
}

int checkEdition(std::string_view edition, Diag& d) {
    if (edition.empty() || edition == kBaseEdition) return kOk;
    return raise(d, code::kEditionNotFound, edition);
}

// The external road: `/` with a privilege, for the owner of the directory.
int authenticateLocal(Database& db, const LogonRequest& req, uint32_t privilege, LogonOutcome& out, Diag& d) {
    if (privilege == 0 || req.osUser != db.owner) return raise(d, code::kInvalidLogon);
    out.sessionUser = kSysSchema;
    out.privileges = priv::kFirstAdministrator;
    out.mode = privilege;
    if (privilege == priv::kSysoper) out.sessionUser = privilegedSchema(privilege);
    return kOk;
}

// Finds the user and checks the password; counts a failure.  A hash that
// cannot be computed is the memory error: it says nothing about the
// password, so it counts against nobody, for a known user or not.  Sets `user`.
int checkPassword(Database& db, std::string_view typedUser, std::string_view password, UserRecord& user,
                  Diag& d) {
    std::string name;
    if (password.empty()) return raise(d, code::kNullPassword);
    if (passwordHashingReady(d) != kOk) return kError;   // before the user is looked up
    auto unknown = [&]() {
        if (spendVerificationTime(password, db.faults) == PasswordCheck::uncomputable)
            return raise(d, code::kOutOfMemory, "computing a password hash");
        return raise(d, code::kInvalidLogon);
    };
    if (!normaliseUserName(typedUser, name)) return unknown();
    bool found = false;
    if (findUser(db.sys.get(), name, user, found, d) != kOk) return kError;
    if (!found) return unknown();
    PasswordCheck check = verifyPassword(password, user.passwordHash, db.faults);
    if (check == PasswordCheck::uncomputable) return raise(d, code::kOutOfMemory, "computing a password hash");
    bool ok = check == PasswordCheck::match;
    Diag ignored;   // a failure to count the attempt must not change the answer
    recordLogonAttempt(db.sys.get(), user.name, ok, db.failedLoginLimit, ignored);
    if (!ok) return raise(d, code::kInvalidLogon);
    return kOk;
}

}  // namespace

int authenticate(Database& db, const LogonRequest& req, LogonOutcome& out, Diag& d) {
    out = LogonOutcome{};
    uint32_t privilege = requestedPrivilege(req.mode);
    out.preliminary = (req.mode & priv::kPreliminary) != 0;
    if (checkEdition(req.edition, d) != kOk) return kError;

    int status = kOk;
    std::string stamped;   // the user whose logon time this logon renews
    if (req.credentialKind == kCredentialExternal) {
        if (authenticateLocal(db, req, privilege, out, d) != kOk) return kError;
    } else if (req.credentialKind == kCredentialPassword) {
        UserRecord u;
        if (checkPassword(db, req.user, req.password, u, d) != kOk) return kError;
        if (u.status == AccountStatus::locked) return raise(d, code::kAccountLocked);
        if (u.status == AccountStatus::expired) return raise(d, code::kPasswordExpired);
        if (privilege != 0) {
            if ((u.privileges & privilege) == 0) return raise(d, code::kInsufficientPrivileges);
            out.sessionUser = privilegedSchema(privilege);
            out.mode = privilege;
        } else {
            if ((u.privileges & priv::kCreateSession) == 0) return raise(d, code::kNoCreateSession, u.name);
            out.sessionUser = u.name;
            out.userId = u.id;
        }
        out.privileges = u.privileges;
        out.previousLogon = u.lastLogin;
        stamped = u.name;
        if (u.status == AccountStatus::grace) {
            int days = static_cast<int>(std::ceil(u.graceDaysLeft));
            status = warn(d, code::kPasswordWillExpire, std::to_string(days < 1 ? 1 : days));
        }
    } else {
        return raise(d, code::kArgumentInvalid, "credential type");
    }
    if (out.preliminary) {
        // Only a privileged user may hold a preliminary session.
        if (privilege == 0) return raise(d, code::kInsufficientPrivileges);
        out.mode |= priv::kPreliminary;
        return status;
    }
    // What the instance admits (instance.h): a state that refuses the
    // logon says so alone, without a password warning before it.
    Diag refused;
    if (admitLogon(db, privilege != 0, (out.privileges & priv::kManageUsers) != 0, refused) != kOk) {
        d.records = std::move(refused.records);
        return kError;
    }
    // A database that is not open takes no writes, the logon's stamp none.
    if (!stamped.empty() && databaseOpen(db)) {
        Diag ignored;   // a logon time that cannot be written must not refuse the logon
        recordSuccessfulLogon(db.sys.get(), stamped, ignored);
    }
    return status;
}

int currentPrivileges(Database& db, const LogonOutcome& logon, uint32_t& privileges, Diag& d) {
    if (logon.userId == 0) {
        privileges = logon.privileges;
        return kOk;
    }
    UserRecord u;
    bool found = false;
    if (findUser(db.sys.get(), logon.sessionUser, u, found, d) != kOk) return kError;
    if (!found || u.id != logon.userId) return raise(d, code::kSessionKilled);
    privileges = u.privileges;
    return kOk;
}

int changePassword(Database& db, std::string_view typedUser, std::string_view oldPassword,
                   std::string_view newPassword, bool establish, uint32_t mode,
                   const LogonOutcome* current, LogonOutcome& out, Diag& d) {
    std::string name;
    if (!normaliseUserName(typedUser, name)) return raise(d, code::kInvalidLogon);
    if (!isAcceptablePassword(newPassword)) return raise(d, code::kMissingPassword);
    if (name == kSysSchema)
        return raise(d, code::kUnimplemented, "SYS has no password; it logs on through local authentication");
    // The session's user as the catalogue has it now: one dropped since is
    // no longer there to change anything.
    uint32_t rights = 0;
    if (!establish && current && currentPrivileges(db, *current, rights, d) != kOk) return kError;
    UserRecord u;
    if (establish || !current || current->sessionUser == name) {
        if (checkPassword(db, name, oldPassword, u, d) != kOk) {
            if (!establish && d.firstCode() == code::kInvalidLogon) {
                d.clear();
                return raise(d, code::kInvalidOldPassword);
            }
            return kError;
        }
        if (u.status == AccountStatus::locked) return raise(d, code::kAccountLocked);
    } else {
        if ((rights & priv::kManageUsers) == 0) return raise(d, code::kInsufficientPrivileges);
        bool found = false;
        if (findUser(db.sys.get(), name, u, found, d) != kOk) return kError;
        if (!found) return raise(d, code::kUserNotFound, name);
    }
    if (!oldPassword.empty() && oldPassword == newPassword) return raise(d, code::kPasswordReused);
    std::string hash;
    if (hashPassword(newPassword, hash, d, db.faults) != kOk) return kError;
    if (updatePassword(db.sys.get(), name, hash, d) != kOk) return kError;
    if (establish) {
        // The session of an expired account begins with its new password.
        LogonRequest req;
        req.user = name;
        req.password = newPassword;
        req.credentialKind = kCredentialPassword;
        req.mode = mode;
        return authenticate(db, req, out, d);
    }
    if (current) out = *current;
    return kOk;
}

}  // namespace zeng
