// Diagnostics of one engine call: the statuses every engine operation returns
// and the error records that explain them.  The engine never prints; whatever
// went wrong is a record here, and the call interface hands the records to
// its caller as "ZDL-nnnnn: text".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeng {

// Call statuses shared with the call interface.
inline constexpr int kOk = 0;
inline constexpr int kSuccessWithInfo = 1;
inline constexpr int kError = -1;
inline constexpr int kInvalidHandle = -2;
inline constexpr int kNeedData = 99;
inline constexpr int kNoData = 100;

struct DiagRecord {
    int32_t code = 0;
    std::string text;   // without the "ZDL-nnnnn: " prefix
};

struct Diag {
    std::vector<DiagRecord> records;
    // Parse-error offset of the statement that failed, -1 when none.
    int32_t errorOffset = -1;

    void clear() { records.clear(); errorOffset = -1; }
    bool empty() const { return records.empty(); }
    int32_t firstCode() const { return records.empty() ? 0 : records.front().code; }
};

// Adds a record with the standard text of `code`; returns kError so that
// callers can write `return raise(d, 942);`.
int raise(Diag& d, int32_t code);
// Adds a record whose text is the standard text with `detail` put in place of
// its "%s" (or appended after ": " when the text has none).
int raise(Diag& d, int32_t code, std::string_view detail);
// Adds a warning record and returns kSuccessWithInfo.
int warn(Diag& d, int32_t code, std::string_view detail = {});

// The standard text of a code; a generic text for codes without one.
std::string_view standardText(int32_t code);

// "ZDL-00942: table or view does not exist": the form callers see.
std::string formatRecord(const DiagRecord& r);

}  // namespace zeng
