// What the date-model compiler, formatter and reader share: the element
// codes stored in ModelItem::kind, the static element table, and the English
// names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zdate {

enum Element : uint8_t {
    kLiteralPunct = 0,   // a run of punctuation: - / , . ; : blank
    kLiteralQuoted,      // "text"
    kAD, kBC, kAM, kPM, kCC, kD, kDAY, kDD, kDDD, kDY, kFF, kHH, kHH12, kHH24, kIW, kIYYY,
    kJ, kMI, kMM, kMON, kMONTH, kQ, kRM, kRR, kRRRR, kSS, kSSSSS, kTZH, kTZM, kTZR, kTZD,
    kW, kWW, kY, kYY, kYYY, kYYYY,
    kFM, kFX,            // modifiers: never stored as items
};

enum LetterCase : uint8_t { kUpper = 0, kCapitalised = 1, kLower = 2 };

struct ElementInfo {
    std::string_view name;   // upper case
    Element code;
    uint8_t width;           // widest output (FF: per item)
    bool readable;           // may appear in a model used for reading
};

// The element table; `matchElement` finds the longest name at the start of a
// text, ignoring case.  Null when no element starts there.
const ElementInfo* matchElement(std::string_view text);
const ElementInfo& elementInfo(Element code);

inline constexpr int kDefaultFractionDigits = 6;
inline constexpr size_t kLongestMonthName = 9;   // SEPTEMBER
inline constexpr size_t kLongestDayName = 9;     // WEDNESDAY
inline constexpr size_t kLongestRomanMonth = 4;  // VIII

extern const std::string_view kMonthNames[12];   // "JANUARY" ...
extern const std::string_view kDayNames[7];      // "SUNDAY" ...
extern const std::string_view kRomanMonths[12];  // "I" ...

inline bool isModelPunctuation(char c) {
    return c == '-' || c == '/' || c == ',' || c == '.' || c == ';' || c == ':' || c == ' ';
}

}  // namespace zdate
