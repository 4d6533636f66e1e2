// yescrypt hashing through crypt_r; see password.h.  libcrypt is opened
// when the first hash is computed: most runs (a local logon, a script
// that never logs on) compute none, and a start-up then does not map it.
#include "engine/password.h"

#include <crypt.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "engine/codes.h"
#include "engine/faults.h"

#ifndef ZENG_CRYPT_SONAME
#define ZENG_CRYPT_SONAME "libcrypt.so.1"
#endif

namespace zeng {
namespace {

// The two entries of libcrypt the hashing calls; both null, and `why` the
// loader's complaint, when the library cannot be opened.
struct CryptLibrary {
    decltype(&::crypt_r) crypt_r = nullptr;
    decltype(&::crypt_gensalt_rn) crypt_gensalt_rn = nullptr;
    std::string why;
};

CryptLibrary openCrypt() {
    CryptLibrary lib;
    void* h = dlopen(ZENG_CRYPT_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        lib.why = std::string("cannot load " ZENG_CRYPT_SONAME ": ") + (e ? e : "not found");
        return lib;
    }
    auto hash = reinterpret_cast<decltype(&::crypt_r)>(dlsym(h, "crypt_r"));
    auto salt = reinterpret_cast<decltype(&::crypt_gensalt_rn)>(dlsym(h, "crypt_gensalt_rn"));
    if (!hash || !salt) {
        lib.why = "cannot load " ZENG_CRYPT_SONAME ": it lacks crypt_r or crypt_gensalt_rn";
        return lib;
    }
    lib.crypt_r = hash;
    lib.crypt_gensalt_rn = salt;
    return lib;
}

// Opened once a process (safely when threads race to it); the library
// stays loaded.
const CryptLibrary& cryptLibrary() {
    static const CryptLibrary lib = openCrypt();
    return lib;
}

// crypt_data is tens of kilobytes; it lives on the heap for one call and is
// wiped before it is released, since it has held the clear password.  Null
// when memory is short.
struct CryptArea {
    std::unique_ptr<crypt_data> data{new (std::nothrow) crypt_data};
    CryptArea() {
        if (data) std::memset(data.get(), 0, sizeof(crypt_data));
    }
    ~CryptArea() {
        if (data) wipe(data.get(), sizeof(crypt_data));
    }
};

bool cryptAlphabet(char c) {
    return c == '.' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Takes a non-empty run of the crypt alphabet and the '$' after it.
bool field(std::string_view& s) {
    size_t n = 0;
    while (n < s.size() && cryptAlphabet(s[n])) ++n;
    if (n == 0 || n >= s.size() || s[n] != '$') return false;
    s.remove_prefix(n + 1);
    return true;
}

// A yescrypt setting of the shape libcrypt itself writes: "$y$", the
// parameters, "$", the salt, then nothing, "$", or "$" and the 43
// characters of a hash.  libcrypt answers a hash it cannot compute for want
// of memory as it answers a setting it cannot read (EINVAL), so the shape
// tells the two apart: crypt_r fails on a setting of this shape that it
// wrote itself (every stored hash, every fresh salt) only when it could not
// compute the hash.
bool wellFormedSetting(std::string_view s) {
    if (s.substr(0, 3) != "$y$") return false;
    s.remove_prefix(3);
    if (!field(s)) return false;
    size_t n = 0;
    while (n < s.size() && cryptAlphabet(s[n])) ++n;
    if (n == 0) return false;
    s.remove_prefix(n);
    if (s.empty() || s == "$") return true;
    if (s.size() != 44 || s[0] != '$') return false;
    for (char c : s.substr(1))
        if (!cryptAlphabet(c)) return false;
    return true;
}

// One hash computed by libcrypt, or null.  `noMemory` tells a failure for
// want of memory (yescrypt's work area, or ours; or no libcrypt at all:
// either way the hash says nothing about the password) from a setting
// libcrypt does not take, which is no hash of anything.  The fault point
// fails as libcrypt does when its memory runs out.
const char* cryptOnce(const char* phrase, const char* setting, CryptArea& area, FaultTable* faults,
                      bool& noMemory) {
    noMemory = false;
    const CryptLibrary& lib = cryptLibrary();
    if (!area.data || !lib.crypt_r) {
        noMemory = true;
        return nullptr;
    }
    errno = 0;
    const char* out = nullptr;
#ifdef ZENDAL_TEST_HOOKS
    int32_t status = 0, code = 0;
    if (faults && faults->take(kCryptFault, status, code)) {
        errno = EINVAL;
        out = "*0";
    } else {
        out = lib.crypt_r(phrase, setting, area.data.get());
    }
#else
    (void)faults;
    out = lib.crypt_r(phrase, setting, area.data.get());
#endif
    if (!out || out[0] == '*') {
        noMemory = errno == ENOMEM || wellFormedSetting(setting);
        return nullptr;
    }
    return out;
}

bool constantTimeEqual(const char* a, const std::string& b) {
    size_t n = std::strlen(a);
    if (n != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// A fixed setting string used only to burn the time of one verification:
// one libcrypt takes (the last character of a salt carries bits a salt must
// have clear), with the cost of the settings hashPassword makes.
constexpr const char* kDummySetting = "$y$j9T$abcdefghijklmnopqrstu.$";

// What libcrypt can take at all.  A logon still checks a password of blanks
// against its hash: such passwords were stored before they were refused.
bool isHashable(std::string_view password) {
    return !password.empty() && password.size() <= kMaxPasswordLength &&
           password.find('\0') == std::string_view::npos;
}

}  // namespace

int passwordHashingReady(Diag& d) {
    const CryptLibrary& lib = cryptLibrary();
    return lib.crypt_r ? kOk : raise(d, code::kInternal, "password hashing failed: " + lib.why);
}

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

int hashPassword(std::string_view password, std::string& hash, Diag& d, FaultTable* faults) {
    hash.clear();
    if (!isAcceptablePassword(password)) return raise(d, code::kMissingPassword);
    if (passwordHashingReady(d) != kOk) return kError;
    const CryptLibrary& lib = cryptLibrary();
    bool noMemory = false;
    try {
        char setting[CRYPT_GENSALT_OUTPUT_SIZE];
        // A null random-bytes argument lets libcrypt take its salt from the
        // operating system's random source.
        if (!lib.crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting)) {
            noMemory = errno == ENOMEM;
        } else {
            std::string phrase(password);
            CryptArea area;
            const char* out = cryptOnce(phrase.c_str(), setting, area, faults, noMemory);
            wipe(phrase);
            if (out) hash = out;
        }
    } catch (const std::bad_alloc&) {
        hash.clear();
        noMemory = true;
    }
    if (!hash.empty()) return kOk;
    if (noMemory) return raise(d, code::kOutOfMemory, "computing a password hash");
    return raise(d, code::kInternal, "password hashing failed");
}

PasswordCheck verifyPassword(std::string_view password, const std::string& hash, FaultTable* faults) {
    if (hash.empty() || hash[0] != '$' || !isHashable(password)) return PasswordCheck::mismatch;
    try {
        std::string phrase(password);
        CryptArea area;
        bool noMemory = false;
        const char* out = cryptOnce(phrase.c_str(), hash.c_str(), area, faults, noMemory);
        wipe(phrase);
        if (!out) return noMemory ? PasswordCheck::uncomputable : PasswordCheck::mismatch;
        return constantTimeEqual(out, hash) ? PasswordCheck::match : PasswordCheck::mismatch;
    } catch (const std::bad_alloc&) {
        return PasswordCheck::uncomputable;
    }
}

PasswordCheck spendVerificationTime(std::string_view password, FaultTable* faults) {
    try {
        std::string phrase(password.substr(0, kMaxPasswordLength));
        bool usable = !phrase.empty() && phrase.find('\0') == std::string::npos;
        CryptArea area;
        bool noMemory = false;
        cryptOnce(usable ? phrase.c_str() : "x", kDummySetting, area, faults, noMemory);
        wipe(phrase);
        return noMemory ? PasswordCheck::uncomputable : PasswordCheck::mismatch;
    } catch (const std::bad_alloc&) {
        return PasswordCheck::uncomputable;
    }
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
