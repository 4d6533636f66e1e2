// Password hashing: salted yescrypt hashes through libcrypt.  Clear
// passwords live only in the caller's buffers for the length of one call;
// the engine keeps nothing but the hash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/diag.h"

namespace zeng {

class FaultTable;

// The longest phrase libcrypt hashes (its CRYPT_MAX_PASSPHRASE_SIZE less the NUL).
inline constexpr size_t kMaxPasswordLength = 511;

// The fault point (faults.h) at which a test makes libcrypt fail for want
// of memory; `faults` below is null outside such tests.
inline constexpr const char* kCryptFault = "crypt_r";

// What a check of a password against a hash came to.  A hash that could
// not be computed (libcrypt out of memory) says nothing about the password.
enum class PasswordCheck : uint8_t { match, mismatch, uncomputable };

// Why a password may not be stored ("is empty", "contains a NUL byte", "is
// longer than 511 bytes", "is only blanks"), or null when it may.
const char* passwordFault(std::string_view password);

// A password may be stored: passwordFault finds nothing.
bool isAcceptablePassword(std::string_view password);

// kOk when libcrypt is there to hash with (it is opened on the first
// call); else kError with ZDL-00600 and the loader's reason.
int passwordHashingReady(Diag& d);

// A fresh salted yescrypt hash of the password.  kError with ZDL-04030 when
// memory ran short, ZDL-00988 for a password that may not be stored, and
// ZDL-00600 when libcrypt failed otherwise; `hash` is then empty.
int hashPassword(std::string_view password, std::string& hash, Diag& d, FaultTable* faults = nullptr);

// Checks the password against the stored hash.  An empty or malformed hash
// never matches.
PasswordCheck verifyPassword(std::string_view password, const std::string& hash, FaultTable* faults = nullptr);

// Costs the same as a verification that fails, so that a logon with an
// unknown user name takes as long as one with a wrong password; a mismatch,
// or uncomputable when the verification it stands for could not have been
// computed either.
PasswordCheck spendVerificationTime(std::string_view password, FaultTable* faults = nullptr);

// Overwrites a buffer that held a password.
void wipe(std::string& s);
void wipe(void* p, size_t n);

}  // namespace zeng
