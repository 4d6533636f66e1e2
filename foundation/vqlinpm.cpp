/*
** The in-memory line readers: vqlinpm reads the text an embedding program
** handed over, vqlinpu a fetched URL document.  Both walk one cursor kept in
** the InputFrame and share one line cutter; they keep no state of their own.
** A text ends at its length or at its first NUL, whichever comes first.
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlinp.h"

namespace {

/* Cuts the next line of text[0, end) starting at *position into buffer. */
int readLine(ClientContext *ctx, char *buffer, uint32_t size, uint32_t *length, const char *text,
             uint64_t end, uint64_t *position, uint32_t *status)
{
    *length = 0;
    if (buffer != nullptr && size > 0)
        buffer[0] = '\0';
    uint64_t at = position != nullptr ? *position : 0;
    if (text == nullptr || at >= end || text[at] == '\0') {
        *status = INPUT_STATUS_END;
        ctx->callerTextEnded = 1;
        return 1;
    }
    ctx->callerTextEnded = 0;

    /* The line runs to its newline (included) or to the end of the text. */
    const char *from = text + at;
    uint64_t left = end - at;
    const void *stop = std::memchr(from, '\0', left);
    if (stop != nullptr)
        left = static_cast<uint64_t>(static_cast<const char *>(stop) - from);
    const void *newline = std::memchr(from, '\n', left);
    uint64_t lineBytes = newline ? static_cast<uint64_t>(static_cast<const char *>(newline) - from) + 1 : left;

    uint64_t room = (buffer != nullptr && size > 0) ? size - 1 : 0;
    uint64_t take = lineBytes <= room ? lineBytes : room;
    if (take > 0)
        std::memcpy(buffer, from, take);
    if (buffer != nullptr && size > 0)
        buffer[take] = '\0';
    *length = static_cast<uint32_t>(take);
    *position = at + lineBytes;
    if (take < lineBytes) {
        /* Too long: the caller gets the head and the rest of the line is
        ** passed over, so the next read starts on the next line. */
        *status = INPUT_STATUS_NO_NEWLINE;
        return 1;
    }
    return 0;
}

} // namespace

int vqlinpm(ClientContext *ctx, char *buffer, uint32_t size, uint32_t *length, InputFrame *frame,
            uint32_t *status)
{
    uint64_t position = frame->callerPosition;
    int result = readLine(ctx, buffer, size, length, frame->callerText, frame->callerLength, &position,
                          status);
    frame->callerPosition = static_cast<uint32_t>(position);
    return result;
}

int vqlinpu(ClientContext *ctx, char *buffer, uint32_t size, uint32_t *length, InputFrame *frame,
            uint32_t *status)
{
    auto *document = static_cast<UrlDocumentText *>(frame->urlDocument);
    if (document == nullptr || document->document == nullptr)
        return readLine(ctx, buffer, size, length, nullptr, 0, nullptr, status);
    if (document->readPosition == nullptr)
        document->readPosition = document->document;
    uint64_t position = static_cast<uint64_t>(document->readPosition - document->document);
    int result = readLine(ctx, buffer, size, length, document->document, document->length, &position,
                          status);
    document->readPosition = document->document + position;
    return result;
}
