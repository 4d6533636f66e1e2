// yescrypt hashing through crypt_r; see password.h.
#include "engine/password.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace zeng {
namespace {

// crypt_data is tens of kilobytes; it lives on the heap for one call and is
// wiped before it is released, since it has held the clear password.
struct CryptArea {
    std::unique_ptr<crypt_data> data = std::make_unique<crypt_data>();
    CryptArea() { std::memset(data.get(), 0, sizeof(crypt_data)); }
    ~CryptArea() { wipe(data.get(), sizeof(crypt_data)); }
};

bool constantTimeEqual(const char* a, const std::string& b) {
    size_t n = std::strlen(a);
    if (n != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// A fixed setting string used only to burn the time of one verification.
constexpr const char* kDummySetting = "$y$j9T$abcdefghijklmnopqrstuv$";

// What libcrypt can take at all.  A logon still checks a password of blanks
// against its hash: such passwords were stored before they were refused.
bool isHashable(std::string_view password) {
    return !password.empty() && password.size() <= kMaxPasswordLength &&
           password.find('\0') == std::string_view::npos;
}

}  // namespace

static_assert(kMaxPasswordLength + 1 == CRYPT_MAX_PASSPHRASE_SIZE, "the limit is libcrypt's");
static_assert(kMaxPasswordLength == 511, "passwordFault names the limit");

const char* passwordFault(std::string_view password) {
    if (password.empty()) return "is empty";
    if (password.find('\0') != std::string_view::npos) return "contains a NUL byte";
    if (password.size() > kMaxPasswordLength) return "is longer than 511 bytes";
    if (password.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos) return "is only blanks";
    return nullptr;
}

bool isAcceptablePassword(std::string_view password) {
    return passwordFault(password) == nullptr;
}

bool hashPassword(std::string_view password, std::string& hash) {
    hash.clear();
    if (!isAcceptablePassword(password)) return false;
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // A null random-bytes argument lets libcrypt take its salt from the
    // operating system's random source.
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting)) return false;
    std::string phrase(password);
    CryptArea area;
    const char* out = crypt_r(phrase.c_str(), setting, area.data.get());
    wipe(phrase);
    if (!out || out[0] == '*') return false;
    hash = out;
    return true;
}

bool verifyPassword(std::string_view password, const std::string& hash) {
    if (hash.empty() || hash[0] != '$' || !isHashable(password)) return false;
    std::string phrase(password);
    CryptArea area;
    const char* out = crypt_r(phrase.c_str(), hash.c_str(), area.data.get());
    wipe(phrase);
    if (!out || out[0] == '*') return false;
    return constantTimeEqual(out, hash);
}

void spendVerificationTime(std::string_view password) {
    std::string phrase(password.substr(0, kMaxPasswordLength));
    bool usable = !phrase.empty() && phrase.find('\0') == std::string::npos;
    CryptArea area;
    crypt_r(usable ? phrase.c_str() : "x", kDummySetting, area.data.get());
    wipe(phrase);
}

void wipe(void* p, size_t n) {
    if (!p || n == 0) return;
    volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
    while (n--) *v++ = 0;
}

void wipe(std::string& s) {
    wipe(s.data(), s.size());
    s.clear();
}

}  // namespace zeng
