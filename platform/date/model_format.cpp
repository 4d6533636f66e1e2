// Formatting a date-time value through a compiled date format model.
#include "platform/date/date.h"

#include <cstdio>
#include <cstring>

#include "platform/date/model_internal.h"

namespace zdate {

namespace {

// Bounded output: keeps room for the NUL and remembers an overflow.
struct Output {
    char* out;
    size_t cap;
    size_t pos = 0;
    bool full = false;

    void put(char c) {
        // The last byte is held back for the NUL. After the first refusal pos no longer moves, so
        // later characters are refused as well.
        if (pos + 1 >= cap) {
            full = true;
            return;
        }
        out[pos++] = c;
    }
    void put(std::string_view s) {
        for (char c : s) put(c);
    }
};

void putNumber(Output& o, int64_t value, int width, bool fill) {
    char buf[24];
    /* No element is wider than a 64-bit value's digits. */
    if (width > 20)
        width = 20;
    if (value >= 0) {
        // Every element but a negative one: its digits, zero-filled on the left.
        int n = 0;
        auto mag = static_cast<uint64_t>(value);
        // The loop body runs at least once, so that zero still gives one digit.
        do {
            buf[n++] = static_cast<char>('0' + mag % 10);
            mag /= 10;
        } while (mag > 0);
        // The digits were collected last one first, so zeros added at the end come out on the
        // left: 7 in width 2 becomes "07".
        if (fill)
            while (n < width) buf[n++] = '0';
        while (n > 0) o.put(buf[--n]);
        return;
    }
    // Here the width includes the minus sign: -5 in width 4 becomes "-005".
    if (fill)
        std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(value));
    else
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
    o.put(buf);
}

// A name in the element's letter case, padded with blanks to `pad` columns.
void putName(Output& o, std::string_view name, uint8_t letterCase, size_t pad) {
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool lower = letterCase == kLower || (letterCase == kCapitalised && i > 0);
        o.put(lower ? static_cast<char>(c - 'A' + 'a') : c);
    }
    for (size_t i = name.size(); i < pad; ++i) o.put(' ');
}

int64_t powerOfTen(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

}  // namespace

// Writes item by item straight into out, which has no closing NUL until the end. On failure length
// is 0 and, if cap is not zero, out is an empty string.
Status dateFormat(const DateModel& m, const DateTime& v, char* out, size_t cap, size_t* length) {
    if (length) *length = 0;
    if (cap == 0) return Status::bufferTooSmall;
    out[0] = '\0';
    if (!m.valid) return Status::emptyFormat;
    Status st = dateValidate(v);
    if (st != Status::ok) return st;

    Output o{out, cap};
    int absYear = v.year < 0 ? -v.year : v.year;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    int hour12 = v.hour % 12 == 0 ? 12 : v.hour % 12;
    int absZone = v.zoneMinutes < 0 ? -v.zoneMinutes : v.zoneMinutes;
    for (uint16_t k = 0; k < m.itemCount && !o.full; ++k) {
        const ModelItem& it = m.items[k];
        bool fill = it.fill != 0;
        switch (static_cast<Element>(it.kind)) {
        case kLiteralPunct:
        case kLiteralQuoted:
            o.put(std::string_view(m.text + it.textOffset, it.textLength));
            break;
        case kAD:
        // The value picks the word, not the element, so a model with AD prints BC for a negative
        // year. AM and PM below work the same way.
        case kBC: putName(o, v.year < 0 ? "BC" : "AD", it.letterCase, 0); break;
        case kAM:
        case kPM: putName(o, v.hour < 12 ? "AM" : "PM", it.letterCase, 0); break;
        // A century ends with its hundredth year: 2000 gives 20 and 2001 gives 21.
        case kCC: putNumber(o, (absYear + 99) / 100, 2, fill); break;
        case kD: putNumber(o, dayOfWeek(v), 1, fill); break;
        case kDAY:
            // With fill the name takes nine columns, so columns after it line up; under FM it has
            // no trailing blanks.
            putName(o, kDayNames[dayOfWeek(v) - 1], it.letterCase, fill ? kLongestDayName : 0);
            break;
        case kDY: putName(o, kDayNames[dayOfWeek(v) - 1].substr(0, 3), it.letterCase, 0); break;
        case kDD: putNumber(o, v.day, 2, fill); break;
        case kDDD: putNumber(o, dayOfYear(v), 3, fill); break;
        // Fills whatever FM says, because leading zeros carry the value here: 45000000 ns with
        // three digits is 45, which must print as "045".
        case kFF: putNumber(o, v.nanosecond / powerOfTen(9 - it.digits), it.digits, true); break;
        case kHH:
        case kHH12: putNumber(o, hour12, 2, fill); break;
        case kHH24: putNumber(o, v.hour, 2, fill); break;
        case kIW:
        case kIYYY: {
            int week = 0, isoYear = 0;
            // The ISO year can differ from the calendar year near January 1: 2021-01-01 lies in
            // week 53 of 2020.
            isoWeek(v, week, isoYear);
            if (it.kind == kIW)
                putNumber(o, week, 2, fill);
            else
                putNumber(o, isoYear < 0 ? -isoYear : isoYear, 4, fill);
            break;
        }
        case kJ: putNumber(o, julianDay(v), 7, fill); break;
        case kMI: putNumber(o, v.minute, 2, fill); break;
        case kMM: putNumber(o, v.month, 2, fill); break;
        case kMON: putName(o, kMonthNames[v.month - 1].substr(0, 3), it.letterCase, 0); break;
        case kMONTH:
            putName(o, kMonthNames[v.month - 1], it.letterCase, fill ? kLongestMonthName : 0);
            break;
        case kQ: putNumber(o, (v.month - 1) / 3 + 1, 1, fill); break;
        case kRM:
            // Roman numerals have no capitalised form here: "Rm" prints like "RM".
            putName(o, kRomanMonths[v.month - 1], it.letterCase == kLower ? kLower : kUpper,
                    fill ? kLongestRomanMonth : 0);
            break;
        case kRR:
        case kYY: putNumber(o, absYear % 100, 2, fill); break;
        case kRRRR:
        case kYYYY: putNumber(o, absYear, 4, fill); break;
        case kY: putNumber(o, absYear % 10, 1, fill); break;
        case kYYY: putNumber(o, absYear % 1000, 3, fill); break;
        case kSS: putNumber(o, v.second, 2, fill); break;
        case kSSSSS: putNumber(o, v.hour * 3600 + v.minute * 60 + v.second, 5, fill); break;
        case kTZH:
            // The sign comes from the whole offset, not from the hour: -30 minutes gives "-00" for
            // TZH and "30" for TZM.
            o.put(v.zoneMinutes < 0 ? '-' : '+');
            putNumber(o, absZone / 60, 2, fill);
            break;
        case kTZM: putNumber(o, absZone % 60, 2, fill); break;
        case kTZR:
            // A value without a zone prints nothing. With one, hour and minute keep two digits
            // even under FM.
            if (v.hasZone) {
                o.put(v.zoneMinutes < 0 ? '-' : '+');
                putNumber(o, absZone / 60, 2, true);
                o.put(':');
                putNumber(o, absZone % 60, 2, true);
            }
            break;
        // The length is bounded by the array size, so an abbreviation that fills the array needs
        // no NUL.
        case kTZD: o.put(std::string_view(v.zoneAbbrev, strnlen(v.zoneAbbrev, kZoneAbbrevBytes))); break;
        case kW: putNumber(o, (v.day - 1) / 7 + 1, 1, fill); break;
        // Weeks are counted from January 1 whatever its weekday: days 1 to 7 are week 1 and day
        // 366 is week 53.
        case kWW: putNumber(o, (dayOfYear(v) - 1) / 7 + 1, 2, fill); break;
        case kFM:
        case kFX: break;
        }
    }
    // Part of the text is already in out, so it is emptied rather than left without a NUL.
    if (o.full) {
        out[0] = '\0';
        return Status::bufferTooSmall;
    }
    out[o.pos] = '\0';
    if (length) *length = o.pos;
    return Status::ok;
}

}  // namespace zdate
