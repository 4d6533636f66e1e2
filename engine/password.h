// Password hashing: salted yescrypt hashes through libcrypt.  Clear
// passwords live only in the caller's buffers for the length of one call;
// the engine keeps nothing but the hash.
#pragma once

#include <string>
#include <string_view>

namespace zeng {

// The longest phrase libcrypt hashes (its CRYPT_MAX_PASSPHRASE_SIZE less the NUL).
inline constexpr size_t kMaxPasswordLength = 511;

// Why a password may not be stored ("is empty", "contains a NUL byte", "is
// longer than 511 bytes", "is only blanks"), or null when it may.
const char* passwordFault(std::string_view password);

// A password may be stored: passwordFault finds nothing.
bool isAcceptablePassword(std::string_view password);

// A fresh salted yescrypt hash of the password; false when libcrypt failed.
bool hashPassword(std::string_view password, std::string& hash);

// True when the password matches the stored hash.  An empty or malformed
// hash never matches.
bool verifyPassword(std::string_view password, const std::string& hash);

// Costs the same as a verification that fails, so that a logon with an
// unknown user name takes as long as one with a wrong password.
void spendVerificationTime(std::string_view password);

// Overwrites a buffer that held a password.
void wipe(std::string& s);
void wipe(void* p, size_t n);

}  // namespace zeng
