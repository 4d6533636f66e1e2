// Privilege and session-mode bits.  The administrative privileges use the
// same bits as the session-begin mode that asks for them, so a requested
// mode can be tested against a user's grants with one mask.
#pragma once

#include <cstdint>

namespace zeng::priv {

inline constexpr uint32_t kCreateSession = 0x1;
inline constexpr uint32_t kSysdba = 0x2;
inline constexpr uint32_t kSysoper = 0x4;
inline constexpr uint32_t kPreliminary = 0x8;       // session mode only
inline constexpr uint32_t kManageUsers = 0x10;      // CREATE/ALTER/DROP USER, every schema
inline constexpr uint32_t kSysstg = 0x8000;
inline constexpr uint32_t kSysbackup = 0x20000;
inline constexpr uint32_t kSyssby = 0x40000;
inline constexpr uint32_t kSyskm = 0x80000;
inline constexpr uint32_t kSysclu = 0x100000;
inline constexpr uint32_t kAdministrative = kSysdba | kSysoper | kSysstg | kSysbackup | kSyssby | kSyskm | kSysclu;

// System privileges of the dialect, GRANTed and REVOKEd by name
// (grants.h); a user who manages users holds them all.
inline constexpr uint32_t kCreateTable = 0x20;
inline constexpr uint32_t kCreateView = 0x40;
inline constexpr uint32_t kCreateSequence = 0x80;
inline constexpr uint32_t kCreateSynonym = 0x100;
inline constexpr uint32_t kCreatePublicSynonym = 0x200;
inline constexpr uint32_t kCreateProcedure = 0x400;
inline constexpr uint32_t kCreateTrigger = 0x800;
inline constexpr uint32_t kCreateType = 0x1000;
inline constexpr uint32_t kUnlimitedTablespace = 0x2000;
inline constexpr uint32_t kSelectAnyTable = 0x4000;
inline constexpr uint32_t kSystemPrivileges = kCreateSession | kCreateTable | kCreateView | kCreateSequence |
                                              kCreateSynonym | kCreatePublicSynonym | kCreateProcedure |
                                              kCreateTrigger | kCreateType | kUnlimitedTablespace | kSelectAnyTable;

// The usual set of an ordinary user: what the admin tool's add-user gives,
// and what every user of a database made before system privileges were
// recorded is taken to hold.  CREATE USER gives nothing.
inline constexpr uint32_t kUsualUser = kCreateSession | kCreateTable | kCreateView | kCreateSequence |
                                       kCreateSynonym | kCreateProcedure | kCreateTrigger | kCreateType |
                                       kUnlimitedTablespace;
// The bundles GRANT knows by the names of the server's roles.
inline constexpr uint32_t kConnectRole = kCreateSession;
inline constexpr uint32_t kResourceRole = kCreateTable | kCreateSequence | kCreateProcedure | kCreateTrigger |
                                          kCreateType;

// The first administrator of a new database.
inline constexpr uint32_t kFirstAdministrator = kCreateSession | kManageUsers | kAdministrative | kSystemPrivileges;
inline constexpr uint32_t kDbaRole = kFirstAdministrator;

}  // namespace zeng::priv
