// The current date and time: the system clock in the local time zone, or a
// clock that the caller injects through the DateContext.
#include "platform/date/date.h"

#include <cstring>
#include <ctime>

namespace zdate {

void dateInit(DateContext& ctx, Clock clock) { ctx.clock = clock; }

Status systemCurrentDate(DateTime& out) {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return Status::clockFailed;
    // Re-read TZ each time: the zone may have been changed since the last call.
    tzset();
    tm local{};
    if (localtime_r(&now.tv_sec, &local) == nullptr) return Status::clockFailed;
    DateTime v;
    int year = local.tm_year + 1900;
    if (year < 1 || year > kMaxYear) return Status::clockFailed;
    v.year = static_cast<int16_t>(year);
    v.month = static_cast<uint8_t>(local.tm_mon + 1);
    v.day = static_cast<uint8_t>(local.tm_mday);
    v.hour = static_cast<uint8_t>(local.tm_hour);
    v.minute = static_cast<uint8_t>(local.tm_min);
    // A leap second shows as 60; keep the value inside the minute.
    v.second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    v.nanosecond = static_cast<uint32_t>(now.tv_nsec);
    v.hasZone = true;
    v.zoneMinutes = static_cast<int16_t>(local.tm_gmtoff / 60);
    if (local.tm_zone != nullptr) {
        std::strncpy(v.zoneAbbrev, local.tm_zone, kZoneAbbrevBytes - 1);
        v.zoneAbbrev[kZoneAbbrevBytes - 1] = '\0';
    }
    if (dateValidate(v) != Status::ok) return Status::clockFailed;
    out = v;
    return Status::ok;
}

Status osCurrentDate(const DateContext& ctx, DateTime& out) {
    if (ctx.clock.now == nullptr) return systemCurrentDate(out);
    DateTime v;
    Status st = ctx.clock.now(ctx.clock.arg, v);
    if (st != Status::ok) return Status::clockFailed;
    if (dateValidate(v) != Status::ok) return Status::clockFailed;
    out = v;
    return Status::ok;
}

}  // namespace zdate
