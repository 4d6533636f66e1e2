/*
** Fetching a URL script (svqlurig): the whole document is read in pieces
** and joined into one text before the first line is read.  The URL service
** keeps a size and a time limit on every fetch.  An error text that could
** show part of the location (its user, password, host or path) is replaced,
** so no password reaches a message.
*/
#include <cstdio>
#include <cstring>

#include "platform/file/file.h"
#include "platform/url/url.h"
#include "vqlctx.h"
#include "driver/vqlsta.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"

namespace {

// Most bytes asked of the URL service in one read. svqlurii sizes each block from it, so the two
// must stay in step.
constexpr uint32_t kPieceSize = 4096;

/* One block of a document being fetched. */
struct UrlPiece {
    // Next block in reading order, null in the last one.
    UrlPiece *next;
    char *data;
    // Bytes of data in use. It starts at the full capacity and is overwritten after each read,
    // before the joining loop relies on it.
    uint64_t size;
};

struct ErrorText {
    int code;
    const char *text;
};

// The search in svqlurig stops at the -1 entry, so that entry must stay last and no real code may
// be -1.
constexpr ErrorText kUrlErrors[] = {
    {0, "success code"}, {1, "null pointer encountered"}, {2, "invalid context"}, {3, "failed to parse URL"},
    {4, "host not specified"}, {5, "cannot handle access type"}, {6, "invalid access code"},
    {7, "sanity check failed"}, {8, "encoding name is too large"}, {9, "bad proxy configuration"},
    {10, "URL must be absolute"}, {11, "invalid URL"}, {12, "memory allocation failed"},
    {13, "provided data buffer too small"}, {14, "internal error"}, {15, "no such property"},
    {16, "an NLS global area is required"}, {17, "character set not available"},
    {18, "memory allocation failure"}, {19, "invalid URL"}, {20, "conflicting arguments"},
    {21, "buffer overflow"}, {22, "invalid socket"}, {100, "TCP/IP initialization failed"},
    {101, "failed to open TCP connection"}, {102, "failed to send TCP data"},
    {103, "failed to read TCP connection"}, {200, "failed to open file"}, {201, "failed to read from file"},
    {300, "HTTP protocol error"}, {301, "redirection not allowed"}, {302, "maximum redirections exceeded"},
    {303, "internal error (1xx)"}, {304, "client request error (4xx)"}, {305, "misc server problem (5xx)"},
    {306, "page not found (505)"}, {307, "bad Mime header"}, {308, "too many headers added"},
    {400, "FTP login failed"}, {401, "FTP server unavailable"}, {402, "FTP general protocol failure"},
    {-1, nullptr},
};

// Returns an unlinked block, or null with nothing left allocated: if the data cannot be had, the
// record is given back first.
UrlPiece *svqlurii(ClientContext *ctx)
{
    auto *piece = static_cast<UrlPiece *>(vqlalo(ctx, sizeof(UrlPiece)));
    if (piece == nullptr)
        return nullptr;
    piece->next = nullptr;
    piece->size = kPieceSize;
    piece->data = static_cast<char *>(vqlalo(ctx, kPieceSize + 1));
    if (piece->data == nullptr) {
        vqlfre(ctx, piece);
        return nullptr;
    }
    return piece;
}

void freePieces(ClientContext *ctx, UrlPiece *piece)
{
    while (piece != nullptr) {
        // The link is saved first because the record holding it is about to be freed.
        UrlPiece *next = piece->next;
        vqlfre(ctx, piece->data);
        vqlfre(ctx, piece);
        piece = next;
    }
}

void copyError(char *error, uint32_t size, const char *text)
{
    std::snprintf(error, size, "%s", text != nullptr ? text : "");
}

} // namespace

// Splits the name, fills in the default extension if the name has none, and rebuilds it in out. A
// name that cannot be split or does not build gives length 0 and an empty out.
uint32_t svqluriext(OsContext *, int *status, char *out, uint32_t size, const char *name,
                    const char *defaultExtension)
{
    if (status != nullptr)
        *status = 0;
    if (size == 0)
        return 0;
    out[0] = '\0';
    zfile::FileNameParts parts;
    if (zfile::osSplitFileName(name, &parts) != zfile::kFileOk)
        return 0;
    if (!parts.hasExtension && defaultExtension != nullptr && defaultExtension[0] != '\0') {
        parts.extension = defaultExtension;
        parts.hasExtension = true;
    }
    size_t length = 0;
    if (zfile::osBuildFileName(parts, out, size, &length) != zfile::kFileOk) {
        out[0] = '\0';
        return 0;
    }
    return static_cast<uint32_t>(length);
}

// Returns 1 when the text must not be shown: it contains one of the location's four parts, or an
// argument is null and no check is possible. Empty parts are skipped, since strstr finds an empty
// string in every text.
int svqlurisc(OsContext *, const UrlRecord *record, const char *text)
{
    if (record == nullptr || record->location == nullptr || text == nullptr)
        return 1;
    for (int which = 0; which < 4; which++) {
        const char *part = zurl::urlPart(record->location, which);
        if (part[0] != '\0' && std::strstr(text, part) != nullptr)
            return 1;
    }
    return 0;
}

int svqlurig(OsContext *os, UrlRecord *record, char *error, uint32_t size)
{
    ClientContext *ctx = os->context;
    if (size > 0)
        error[0] = '\0';
    // The refusal comes before the record is looked at or a connection opened.
    if (ctx->webEdition && !ctx->allowUrlScripts) {
        char *text = vqlerrg(ctx, FACILITY_QU2, 936);
        copyError(error, size, text);
        vqlfre(ctx, text);
        return 1;
    }
    if (record->kind != INPUT_URL || record->location == nullptr)
        return 1;
    auto *context = static_cast<zurl::UrlContext *>(ctx->vendor.urlContext);
    int code = 0;
    zurl::UrlStream *stream = zurl::urlOpen(context, record->location, &code);
    if (stream == nullptr) {
        const char *text = zurl::urlError(context, &code);
        const char *known = nullptr;
        for (const ErrorText *e = kUrlErrors; e->code != -1; e++)
            if (e->code == code)
                known = e->text;
        // A table text is fixed and holds nothing of the location, so it is preferred. The
        // service's own text is used only after svqlurisc has passed it.
        if (known != nullptr)
            copyError(error, size, known);
        else if (svqlurisc(os, record, text))
            copyError(error, size, "occured");
        else
            copyError(error, size, text);
        return 1;
    }

    int result = 1;
    UrlPiece *first = svqlurii(ctx);
    UrlPiece *last = first;
    uint64_t total = 0;
    bool ok = first != nullptr;
    // Each successful read appends a fresh block for the next one, so the end of the document is
    // met with an empty block in hand. Reads of 4096, 904 and 0 bytes leave three blocks and a
    // total of 5000.
    while (ok) {
        long n = zurl::urlRead(stream, last->data, kPieceSize);
        if (n <= 0) {
            // The unused block must count as empty, or the join would copy its full initial size.
            last->size = 0;
            ok = n == 0;
            break;
        }
        last->size = static_cast<uint64_t>(n);
        total += last->size;
        last->next = svqlurii(ctx);
        ok = last->next != nullptr;
        last = last->next;
    }
    // One byte more than the total leaves room for the NUL; an empty document still gets a
    // one-byte text and succeeds.
    char *document = ok ? static_cast<char *>(vqlalo(ctx, total + 1)) : nullptr;
    if (document != nullptr) {
        uint64_t at = 0;
        for (UrlPiece *p = first; p != nullptr; p = p->next) {
            std::memcpy(document + at, p->data, p->size);
            at += p->size;
        }
        document[total] = '\0';
        // The record keeps the joined text, so only the blocks are freed below.
        record->text.document = document;
        record->text.readPosition = document;
        record->text.length = total;
        result = 0;
    } else {
        copyError(error, size, "memory allocation failed");
    }
    if (zurl::urlClose(stream) != 0)
        result = 1;
    // Reached on success and failure alike once the stream is open; a null list is accepted.
    freePieces(ctx, first);
    return result;
}
