/*
** Versions and QUILLETCOMPATIBILITY: packing in the two layouts, the parser
** of version texts, the "at least" question asked of the server's version
** or of the compatibility setting, the setting itself with its accepted
** range, and the two answers the read loop keeps cached.
**
** A version text names at most three parts, and each part must fit the
** field its layout gives it: a part that does not fit is refused rather
** than spilled into the next field ("12.16" would otherwise read as 13.0).
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqllex.h"
#include "foundation/vqlmem.h"
#include "exec/vqlses.h"
#include "foundation/vqlvcu.h"
#include "driver/vqlvsn.h"

namespace {

/* A field of decimal digits only; false for anything else or a value above
** `largest` (the digits are not accumulated past it, so nothing overflows). */
bool readField(const char *field, uint32_t length, uint32_t largest, uint32_t *value)
{
    if (length == 0)
        return false;
    uint32_t v = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (field[i] < '0' || field[i] > '9')
            return false;
        v = v * 10 + static_cast<uint32_t>(field[i] - '0');
        if (v > largest)
            return false;
    }
    *value = v;
    return true;
}

/* The answer for a version given as its five parts.  A part too wide for
** its field (17.50 has no 4-bit second part) is above every value a text can
** give that field, so it and every part after it are taken at their largest:
** the comparison with a text's version, whose parts always fit, stays exact. */
int atLeastParts(uint32_t wanted, const uint32_t parts[5])
{
    if (parts[0] == 12 && parts[1] == 2 && parts[2] == 0 && parts[3] == 2)
        return wanted <= vqlvcupackraw(18, 0, 0, 0, 0) ? 1 : 0;
    uint32_t fitted[5];
    bool saturated = false;
    for (int i = 0; i < 5; ++i) {
        uint32_t largest = vqlvcuwidth(parts[0], i);
        saturated = saturated || parts[i] > largest;
        fitted[i] = saturated ? largest : parts[i];
    }
    uint32_t packed = vqlvcupackraw(fitted[0], fitted[1], fitted[2], fitted[3], fitted[4]);
    return wanted <= packed ? 1 : 0;
}

} // namespace

int vqlvcupack(const uint32_t parts[5], uint32_t *packed)
{
    for (int i = 0; i < 5; ++i)
        if (parts[i] > vqlvcuwidth(parts[0], i))
            return 0;
    *packed = vqlvcupackraw(parts[0], parts[1], parts[2], parts[3], parts[4]);
    return 1;
}

void vqlvcuunpack(uint32_t packed, uint32_t parts[5])
{
    parts[0] = packed >> 24;
    if (parts[0] < 18) {
        parts[1] = (packed >> 20) & 0xF;
        parts[2] = (packed >> 12) & 0xFF;
        parts[3] = (packed >> 8) & 0xF;
        parts[4] = packed & 0xFF;
    } else {
        parts[1] = (packed >> 16) & 0xFF;
        parts[2] = (packed >> 12) & 0xF;
        parts[3] = (packed >> 4) & 0xFF;
        parts[4] = packed & 0xF;
    }
}

uint32_t vqlvcudecimal(const uint32_t parts[5])
{
    uint64_t v = 0;
    for (int i = 0; i < 5; ++i) {
        if (parts[i] > 99)
            return 0;
        v = v * 100 + parts[i];
    }
    return v > UINT32_MAX ? 0 : static_cast<uint32_t>(v);
}

int vqlvcux(ClientContext *ctx, const char *text, uint32_t *packed)
{
    *packed = 0;
    if (text == nullptr)
        return 1;

    char *fields[3] = {nullptr, nullptr, nullptr};
    uint32_t lengths[3] = {0, 0, 0};
    const char *rest = vqltknchr(ctx, text, &fields[0], &lengths[0], '.');
    if (fields[0] != nullptr)
        rest = vqltknchr(ctx, rest, &fields[1], &lengths[1], '.');
    if (fields[1] != nullptr && *rest != '\0')
        rest = vqltknchr(ctx, rest, &fields[2], &lengths[2], '.');

    int result = 1;
    uint32_t parts[5] = {0, 0, 0, 0, 0};
    if (fields[0] != nullptr && fields[1] != nullptr && *rest == '\0' &&
        readField(fields[0], lengths[0], 0xFF, &parts[0]) &&
        readField(fields[1], lengths[1], vqlvcuwidth(parts[0], 1), &parts[1]) &&
        (fields[2] == nullptr || readField(fields[2], lengths[2], vqlvcuwidth(parts[0], 2), &parts[2])) &&
        vqlvcupack(parts, packed))
        result = 0;

    for (char *field : fields)
        if (field != nullptr)
            vqlfre(ctx, field);
    if (result != 0)
        *packed = 0;
    return result;
}

int vqlvcu(ClientContext *ctx, const char *text, uint32_t decimalVersion, int *atLeast)
{
    *atLeast = 0;
    uint32_t wanted = 0;
    if (vqlvcux(ctx, text, &wanted) != 0)
        return 1;
    uint32_t parts[5];
    uint32_t v = decimalVersion;
    for (int i = 4; i >= 0; --i) {
        parts[i] = v % 100;
        v /= 100;
    }
    *atLeast = atLeastParts(wanted, parts);
    return 0;
}

int vqlvcus(ClientContext *ctx, const char *text, int *atLeast)
{
    /* The parts are compared as they are rather than through the decimal
    ** form: an 8-bit third part (10.2.150) has no two-digit decimal form. */
    *atLeast = 0;
    uint32_t wanted = 0;
    if (vqlvcux(ctx, text, &wanted) != 0)
        return 1;
    uint32_t parts[5];
    vqlvcuunpack(ctx->quilletCompatibility, parts);
    *atLeast = atLeastParts(wanted, parts);
    return 0;
}

int vqlvcusrv(ClientContext *ctx, const char *text, int *atLeast)
{
    uint32_t decimal = 0;
    if (ctx->session != nullptr)
        decimal = vqlvcudecimal(ctx->session->serverVersionParts);
    return vqlvcu(ctx, text, decimal, atLeast);
}

int vqlvcuset(ClientContext *ctx, const char *text, int mode)
{
    uint32_t packed = 0;
    if (vqlvcux(ctx, text, &packed) != 0) {
        if (mode == VCU_OPTION_C)
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 752, 0);
        else
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 745, 0);
        return 0;
    }

    uint32_t highest = 0;
    vqlvsn(ctx, nullptr, nullptr, &highest, nullptr);
    if (packed < VCU_LOWEST || packed > highest) {
        char low[16];
        char high[16];
        vqlver(ctx, VCU_LOWEST, low, sizeof low);
        vqlver(ctx, highest, high, sizeof high);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 746, 3,
                mode == VCU_OPTION_C ? "COMPATIBILITY" : "QUILLETCOMPATIBILITY", low, high);
        return 0;
    }
    ctx->quilletCompatibility = packed;
    /* Refreshed here as well as by the callers, so the cached answers can
    ** never lag behind the setting. */
    vqlvcucache(ctx);
    return 1;
}

void vqlvcucache(ClientContext *ctx)
{
    int atLeast = 0;
    if (vqlvcus(ctx, "10.0", &atLeast) == 0 && atLeast) {
        ctx->compatAtLeast10 = 1;
        ctx->compatAtLeast9 = 1;
        return;
    }
    ctx->compatAtLeast10 = 0;
    ctx->compatAtLeast9 = (vqlvcus(ctx, "9.0", &atLeast) == 0 && atLeast) ? 1 : 0;
}
