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

// The first administrator of a new database.
inline constexpr uint32_t kFirstAdministrator = kCreateSession | kManageUsers | kAdministrative;

}  // namespace zeng::priv
