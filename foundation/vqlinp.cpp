/*
** vqlinp: the one road of every read.  It checks the caller's arguments,
** hands an InputRequest to the OsContext's input callback and turns the
** callback's report into the context's state: end of file sets endOfInput,
** a read error runs the OS-error hook, an unsupported mode is an internal
** error.  The callback may be an embedding program's, so nothing it reports
** is trusted to fit the caller's buffer.
*/
#include "foundation/vqlinp.h"

#include "vqlctx.h"
#include "foundation/vqlerr.h"

int vqlinp(ClientContext *ctx, char *buffer, uint32_t size, uint32_t *length, const char *prompt,
           uint32_t promptLength, uint32_t mode, void *file, uint32_t *status)
{
    if (!ctx->webEdition && buffer == nullptr && mode != INPUT_MODE_KEY) {
        vqlieri(ctx, INPUT_STATE_BAD_ARGUMENTS, 1, 1, mode);
        return 1;
    }
    if (status == nullptr || length == nullptr) {
        vqlieri(ctx, INPUT_STATE_BAD_ARGUMENTS, 1, 0);
        return 1;
    }

    *status = INPUT_STATUS_NONE;
    *length = 0;
    if (buffer != nullptr && size > 0)
        buffer[0] = '\0';

    InputRequest request{};
    request.buffer = buffer;
    request.size = size;
    request.length = 0;
    request.prompt = prompt;
    request.promptLength = promptLength;
    request.mode = mode;
    request.status = INPUT_STATUS_NONE;
    request.file = file;

    int reported = ctx->os->input(ctx->os, &request);
    if (reported == 1) {
        switch (request.status) {
        case INPUT_STATUS_READ_ERROR:
            vqlsef(ctx);
            break;
        case INPUT_STATUS_UNSUPPORTED:
            vqlieri(ctx, INPUT_STATE_UNSUPPORTED_MODE, 1, 1, mode);
            break;
        case INPUT_STATUS_END:
            ctx->endOfInput = 1;
            break;
        default:
            break;
        }
    }

    /* A length beyond the buffer would make every caller read past its end:
    ** what the caller gets is what the buffer can hold. */
    uint32_t got = request.length;
    if (buffer != nullptr && size > 0) {
        if (got > size - 1)
            got = size - 1;
        buffer[got] = '\0';
    } else {
        got = 0;
    }
    *length = got;
    *status = request.status;
    return reported == 1 ? 1 : 0;
}
