// Validation of database and user names; see identifier.h.
#include "engine/identifier.h"

namespace zeng {
namespace {

// Checks names byte by byte against fixed ASCII sets, whatever the locale; normaliseUserName
// unquotes or folds what was typed and leaves the verdict to isStoredUserName, so both accept the
// same names.
bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool isDatabaseName(std::string_view name) {
    if (name.empty() || name.size() > kMaxDatabaseNameLength) return false;
    if (name.front() == '.' || name.front() == '-') return false;
    for (char c : name)
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

bool isStoredUserName(std::string_view name) {
    if (name.empty() || name.size() > kMaxUserNameLength) return false;
    if (!isAsciiLetter(name.front())) return false;
    for (char c : name)
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '_' && c != '$' && c != '#') return false;
    return true;
}

bool normaliseUserName(std::string_view typed, std::string& out) {
    out.clear();
    std::string name;
    // The size test keeps a lone quote from counting as both ends; it goes to the other branch and
    // fails for want of a first letter. A pair of quotes with nothing between gives an empty name,
    // also refused.
    if (typed.size() >= 2 && typed.front() == '"' && typed.back() == '"') {
        name.assign(typed.substr(1, typed.size() - 2));
    } else {
        name.reserve(typed.size());
        for (char c : typed) name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    }
    if (!isStoredUserName(name)) return false;
    out = std::move(name);
    return true;
}

}  // namespace zeng
