/*
** The banner and usage texts: the release line, the start-up banner with the
** date, the notice line, and the usage lines printed for -H or an option
** error.
*/
#include <cstdio>
#include <cstring>

#include "vqlctx.h"
#include "driver/vqldrv.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "report/vqlrpt.h"
#include "driver/vqlvsn.h"

namespace {

constexpr const char *kNotice = "Copyright (c) 1982, 2026, Zendal.  All rights reserved.";

} // namespace

// The text begins with a line feed. For the built-in version it ends in "Release 23.1.0.0.0 -
// Production"; one too long for the buffer is cut.
void vqlvsnban(ClientContext *, uint32_t packed, const char *status, char *buffer, uint32_t size)
{
    uint32_t parts[5];
    vqlvsnunpack(packed, parts);
    // The space before the status is printed even when status is null, leaving the text with a
    // trailing blank.
    std::snprintf(buffer, size, "\n%s%s%u.%u.%u.%u.%u %s", "Quillet", ": Release ", parts[0], parts[1], parts[2],
                  parts[3], parts[4], status != nullptr ? status : "");
}

const char *vqlvsncr(ClientContext *)
{
    return kNotice;
}

void vqlvsnrel(ClientContext *ctx, uint32_t packed, const char *status, char *buffer, uint32_t size,
               const char *versionText)
{
    char release[255];
    vqlvsnban(ctx, packed, status, release, sizeof release);
    char date[64];
    // Goes in as the capacity of date. The format's length is passed without its NUL, hence the
    // minus 1 below.
    uint32_t dateLength = sizeof date;
    static constexpr char kDateFormat[] = "FMDy Mon dd FMhh24:mi:ss YYYY";
    bool haveDate = vqlgdtgdate(ctx, date, &dateLength, kDateFormat, sizeof kDateFormat - 1) == 0;
    // Without a date both " on " and the date drop out and the release line ends after the status.
    // At most 30 bytes of versionText are printed, and it must not be null.
    std::snprintf(buffer, size, "%s%s%s\nVersion %.30s\n\n%s\n\n", release, haveDate ? " on " : "",
                  haveDate ? date : "", versionText, vqlvsncr(ctx));
}

void vqldrvusage(ClientContext *ctx)
{
    uint32_t packed = 0, full = 0;
    const char *status = nullptr, *version = nullptr;
    // Sets both pointers to constant texts, so the lengths and the format below never meet a null.
    vqlvsn(ctx, &packed, &status, &full, &version);
    char release[255];
    vqlvsnban(ctx, full, status, release, sizeof release);
    const char *versionWord = "Version ";
    if (ctx->set.trimSpool)
        ctx->printedLength = static_cast<uint32_t>(std::strlen(release) + std::strlen(version) +
                                                   std::strlen(vqlvsncr(ctx)) + 15);
    vqlfmt(ctx, CHANNEL_BANNER, "%s\n%s%s\n\n%s\n\n", release, versionWord, version, vqlvsncr(ctx));
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 6001, 0);
    // The usage text is one message per line, printed in number order: 6001 opens it and 6002 to
    // 6075, both included, continue it. A usage line numbered outside this range would not appear.
    for (uint32_t n = 6002; n <= 6075; n++)
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, n, 0);
}
