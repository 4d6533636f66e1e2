/*
** The client's version data.  The release is fixed at build time; the packed
** form follows the two layouts of a five-part version (before and from
** release 18), which vqlvcu owns.
*/
#include <cstdio>

#include "vqlctx.h"
#include "driver/vqlvsn.h"

namespace {
constexpr uint32_t kRelease[5] = {23, 1, 0, 0, 0};
constexpr const char *kStatus = "- Production";
constexpr const char *kVersionText = "23.1.0.0.0";
} // namespace

void vqlvsnunpack(uint32_t packed, uint32_t parts[5])
{
    vqlvcuunpack(packed, parts);
}

void vqlvsn(ClientContext *, uint32_t *packed, const char **statusText, uint32_t *fullPacked,
            const char **versionText)
{
    uint32_t v = vqlvsnpack(kRelease[0], kRelease[1], kRelease[2], kRelease[3], kRelease[4]);
    if (packed != nullptr)
        *packed = v;
    if (fullPacked != nullptr)
        *fullPacked = v;
    if (statusText != nullptr)
        *statusText = kStatus;
    if (versionText != nullptr)
        *versionText = kVersionText;
}

void vqlver(ClientContext *, uint32_t packed, char *buffer, size_t size)
{
    uint32_t parts[5];
    vqlvsnunpack(packed, parts);
    std::snprintf(buffer, size, "%u.%u.%u", parts[0], parts[1], parts[2]);
}
