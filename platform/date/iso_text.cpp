// The ISO text of a date-time value, the form in which the engine keeps DATE
// and TIMESTAMP columns: "YYYY-MM-DD HH24:MI:SS[.F...][+HH:MM]".
#include "platform/date/date.h"

#include <cstdio>

#include "platform/date/calendar_internal.h"

namespace zdate {

namespace {

// Turns a DateTime into ISO text and reads such text back, with a Status naming the part that
// failed. Writing validates the value, builds the text in a local buffer and copies it out once it
// is known to fit. Reading goes left to right through one position that readFixed and readZone
// advance, collects the parts in a local value and assigns the caller's value only after
// dateValidate accepts it. Both directions show a year before AD 1 as a minus in front of four
// digits.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Exactly n digits at text[pos]; advances pos.
bool readFixed(std::string_view text, size_t& pos, int n, int& value) {
    // The bound is tested once for all n characters, so the loop can index freely. On failure
    // neither pos nor value has changed.
    if (pos + n > text.size()) return false;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        char c = text[pos + i];
        if (!isDigit(c)) return false;
        v = v * 10 + (c - '0');
    }
    pos += n;
    value = v;
    return true;
}

bool readZone(std::string_view text, size_t& pos, DateTime& v) {
    if (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos >= text.size()) return false;
    char c = text[pos];
    if (c == 'Z' || c == 'z') {
        ++pos;
        v.hasZone = true;
        v.zoneMinutes = 0;
        return true;
    }
    if (c != '+' && c != '-') return false;
    ++pos;
    int hours = 0, minutes = 0;
    if (!readFixed(text, pos, 2, hours)) return false;
    if (pos < text.size()) {
        // The colon is optional and so are the minutes: "+0530" and "+05:30" both give 330 and
        // "+05" gives 300, but "+05:" fails because two digits must follow.
        if (text[pos] == ':') ++pos;
        if (!readFixed(text, pos, 2, minutes)) return false;
    }
    if (minutes > 59) return false;
    int total = hours * 60 + minutes;
    v.hasZone = true;
    v.zoneMinutes = static_cast<int16_t>(c == '-' ? -total : total);
    return true;
}

}  // namespace

Status dateToIso(const DateTime& v, char* out, size_t cap, size_t* length, int fractionDigits) {
    if (length) *length = 0;
    // Done before the checks, so that a caller with a non-zero cap holds an empty string after a
    // failure.
    if (cap > 0) out[0] = '\0';
    Status st = dateValidate(v);
    if (st != Status::ok) return st;
    if (fractionDigits < -1 || fractionDigits > 9) return Status::badFraction;

    char buf[kIsoTextBytes];
    int year = v.year < 0 ? -v.year : v.year;
    int n = std::snprintf(buf, sizeof buf, "%s%04d-%02d-%02d %02d:%02d:%02d", v.year < 0 ? "-" : "",
                          year, v.month, v.day, v.hour, v.minute, v.second);
    int digits = fractionDigits;
    if (digits < 0) {
        digits = 0;
        if (v.nanosecond != 0) {
            digits = 9;
            // Drops trailing zeros: 120000000 has seven, so digits ends at 2. The test for zero
            // above is needed, as a zero value would keep this loop running for ever.
            for (uint32_t f = v.nanosecond; f % 10 == 0; f /= 10) --digits;
        }
    }
    if (digits > 0) {
        uint32_t f = v.nanosecond;
        // Cuts without rounding: 123999999 with three digits gives 123.
        for (int i = digits; i < 9; ++i) f /= 10;
        n += std::snprintf(buf + n, sizeof buf - n, ".%0*u", digits, f);
    }
    if (v.hasZone) {
        int z = v.zoneMinutes < 0 ? -v.zoneMinutes : v.zoneMinutes;
        n += std::snprintf(buf + n, sizeof buf - n, "%c%02d:%02d", v.zoneMinutes < 0 ? '-' : '+',
                           z / 60, z % 60);
    }
    // n leaves out the NUL, so a text of 19 characters needs a cap of at least 20.
    if (static_cast<size_t>(n) >= cap) return Status::bufferTooSmall;
    for (int i = 0; i <= n; ++i) out[i] = buf[i];
    if (length) *length = static_cast<size_t>(n);
    return Status::ok;
}

Status dateFromIso(std::string_view text, DateTime& out) {
    DateTime v;
    size_t pos = 0;
    bool bc = false;
    if (pos < text.size() && text[pos] == '-') {
        bc = true;
        ++pos;
    }
    int year = 0, month = 0, day = 0;
    if (!readFixed(text, pos, 4, year)) return Status::badYear;
    // The length test comes first, so the pos++ that steps over the dash cannot read past the end.
    if (pos >= text.size() || text[pos++] != '-' || !readFixed(text, pos, 2, month))
        return Status::badMonth;
    if (pos >= text.size() || text[pos++] != '-' || !readFixed(text, pos, 2, day))
        return Status::badDay;
    if (year == 0) return Status::badYear;
    v.year = static_cast<int16_t>(bc ? -year : year);
    v.month = static_cast<uint8_t>(month);
    v.day = static_cast<uint8_t>(day);

    // A blank or T opens a time only when a digit follows. Otherwise it is left for readZone,
    // which passes over one blank, so "2024-05-01 +02:00" is a date with a zone and no time.
    if (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T') && pos + 1 < text.size() &&
        isDigit(text[pos + 1])) {
        ++pos;
        int hour = 0, minute = 0, second = 0;
        if (!readFixed(text, pos, 2, hour)) return Status::badHour;
        if (pos >= text.size() || text[pos++] != ':' || !readFixed(text, pos, 2, minute))
            return Status::badMinute;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!readFixed(text, pos, 2, second)) return Status::badSecond;
            if (pos < text.size() && text[pos] == '.') {
                ++pos;
                uint32_t f = 0;
                int digits = 0;
                while (pos < text.size() && isDigit(text[pos])) {
                    if (digits == 9) return Status::badFraction;
                    f = f * 10 + static_cast<uint32_t>(text[pos++] - '0');
                    ++digits;
                }
                if (digits == 0) return Status::badFraction;
                // Scales to nanoseconds: ".25" arrives as 25 with two digits, and seven
                // multiplications make 250000000.
                for (; digits < 9; ++digits) f *= 10;
                v.nanosecond = f;
            }
        }
        if (hour > 23) return Status::badHour;
        if (minute > 59) return Status::badMinute;
        if (second > 59) return Status::badSecond;
        v.hour = static_cast<uint8_t>(hour);
        v.minute = static_cast<uint8_t>(minute);
        v.second = static_cast<uint8_t>(second);
    }
    if (pos < text.size()) {
        // The zone has to use up the rest of the text, so anything left behind it is an error.
        if (!readZone(text, pos, v) || pos != text.size()) return Status::badZone;
    }
    Status st = dateValidate(v);
    if (st != Status::ok) return st;
    out = v;
    return Status::ok;
}

}  // namespace zdate
