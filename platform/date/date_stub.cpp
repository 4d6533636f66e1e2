// Placeholder bodies of the date service so that callers link while the
// calendar, the ISO text and the format models are written.
#include "platform/date/date.h"

namespace zdate {

// These definitions have the same signatures as those in calendar.cpp and clock.cpp, so a program
// can link this file or those, not both.
const char* statusName(Status) { return "unimplemented"; }
// False even when a value is compared with itself.
bool operator==(const DateTime&, const DateTime&) { return false; }
Status dateValidate(const DateTime&) { return Status::badYear; }
bool isLeapYear(int) { return false; }
int daysInMonth(int, int) { return 0; }
int dayOfYear(const DateTime&) { return 0; }
int dayOfWeek(const DateTime&) { return 0; }
void isoWeek(const DateTime&, int& week, int& isoYear) { week = 0; isoYear = 0; }
int64_t julianDay(const DateTime&) { return 0; }
// Like the other failing bodies with a DateTime output, this leaves the caller's value untouched.
Status fromJulianDay(int64_t, DateTime&) { return Status::badJulianDay; }
// Callers that ignore the status still get an empty string and length 0; with cap 0, out is not
// touched and may be null.
Status dateToIso(const DateTime&, char* out, size_t cap, size_t* length, int) {
    if (cap > 0) out[0] = '\0';
    if (length) *length = 0;
    return Status::bufferTooSmall;
}
Status dateFromIso(std::string_view, DateTime&) { return Status::badYear; }
// Stores the clock, though osCurrentDate below fails without calling it.
void dateInit(DateContext& ctx, Clock clock) { ctx.clock = clock; }
Status osCurrentDate(const DateContext&, DateTime&) { return Status::clockFailed; }
Status systemCurrentDate(DateTime&) { return Status::clockFailed; }
// The model is not written, so a default-constructed one keeps valid at 0.
Status dateCompileFormat(std::string_view, DateModel&) { return Status::emptyFormat; }
size_t dateMaxWidth(const DateModel&) { return 0; }
Status dateFormat(const DateModel&, const DateTime&, char* out, size_t cap, size_t* length) {
    if (cap > 0) out[0] = '\0';
    if (length) *length = 0;
    return Status::bufferTooSmall;
}
Status dateParse(const DateModel&, std::string_view, const DateTime&, DateTime&) {
    return Status::notReadable;
}

}  // namespace zdate
