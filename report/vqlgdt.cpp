/*
** The current date as text through a date format model: the start-up banner,
** the TIME prompt prefix and the _DATE variable use it.
*/
#include <cstring>
#include <new>

#include "platform/date/date.h"
#include "vqlctx.h"
#include "report/vqlrpt.h"

int vqlgdtgdate(ClientContext *ctx, char *buffer, uint32_t *length, const char *format, uint32_t formatLength)
{
    uint32_t size = *length;
    auto fail = [&]() {
        if (size > 0)
            std::memset(buffer, 0, size);
        *length = 0;
        return 1;
    };
    if (size == 0)
        return fail();
    void *area = vqlaloe(ctx, sizeof(zdate::DateModel));
    if (area == nullptr)
        return fail();
    auto *model = new (area) zdate::DateModel{};
    zdate::DateTime now{};
    size_t written = 0;
    bool ok = zdate::dateCompileFormat(std::string_view(format, formatLength), *model) == zdate::Status::ok &&
              zdate::systemCurrentDate(now) == zdate::Status::ok &&
              zdate::dateFormat(*model, now, buffer, size, &written) == zdate::Status::ok;
    model->~DateModel();
    vqlfre(ctx, area);
    if (!ok)
        return fail();
    *length = static_cast<uint32_t>(written);
    return 0;
}
