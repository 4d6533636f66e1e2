/*
** The two error-record readers that print nothing: the code of one record
** (or of the last one), and whether some record's text holds a given text.
** Callers use them to tell one server error from another before deciding
** what to report; SQLCODE is left alone.
*/
#include "platform/zdx/zdx.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlstr.h"

namespace {

bool hasRecords(int32_t status)
{
    return status == ZDX_SUCCESS_WITH_INFO || status == ZDX_ERROR;
}

} // namespace

int32_t vqlpoegen(ClientContext *ctx, void *handle, uint32_t handleType, int32_t status, uint32_t record)
{
    if (!hasRecords(status))
        return 0;
    char text[ERROR_TEXT_SIZE];
    if (record != 0) {
        int32_t code = 0;
        return vqlpoerec(handle, handleType, record, &code, text, sizeof text) == ZDX_SUCCESS ? code : 0;
    }
    int32_t last = 0;
    for (uint32_t n = 1;; ++n) {
        int32_t code = 0;
        int32_t read = vqlpoerec(handle, handleType, n, &code, text, sizeof text);
        if (read == ZDX_NO_DATA)
            return last;
        if (read != ZDX_SUCCESS) {
            vqlieri(ctx, 2136, 1, 2, static_cast<uint32_t>(read), ERROR_READ_TRIES);
            return 0;
        }
        last = code;
    }
}

int vqlpoeFndErrorCode(ClientContext *ctx, void *handle, uint32_t handleType, int32_t status, const char *text)
{
    if (!hasRecords(status) || text == nullptr)
        return 0;
    for (uint32_t n = 1;; ++n) {
        int32_t code = 0;
        char record[ERROR_TEXT_SIZE];
        record[0] = '\0';
        if (vqlpoerec(handle, handleType, n, &code, record, sizeof record) != ZDX_SUCCESS)
            return 0;
        record[sizeof record - 1] = '\0';
        if (vqlstrstr(ctx, record, -1, text, -1) != nullptr)
            return 1;
    }
}
