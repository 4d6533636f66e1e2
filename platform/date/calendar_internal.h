// Calendar helpers shared by the date service's own files: day numbers
// without range checks (the ISO week of the first and last days of the range
// looks just outside it) and the zone-offset limits.
#pragma once

#include <cstdint>

namespace zdate {

inline constexpr int kMinZoneMinutes = -(12 * 60 + 59);
inline constexpr int kMaxZoneMinutes = 14 * 60 + 59;

// Julian day number of a calendar date; the date need not be valid.
int64_t dayNumber(int year, int month, int day);
// The calendar date of a Julian day number (any value >= 0).
void civilFromDayNumber(int64_t jdn, int& year, int& month, int& day);

}  // namespace zdate
