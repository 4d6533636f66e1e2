/*
** SERVEROUTPUT.  Switching sends DBMS_OUTPUT.ENABLE or DISABLE; after a
** user statement the buffered lines come back through GET_LINES by one of
** three methods: an array of VARCHAR2 elements (older servers, or _SO_10_1),
** the server's line-collection type, or one line a call when that type
** cannot be had.  Each line is printed as FORMAT says.
*/
#include <cstdio>
#include <cstring>

#include "exec/vqlses.h"
#include "exec/vqlsop.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlstr.h"
#include "foundation/vqlvcu.h"
#include "platform/nls/nls.h"
#include "platform/number/number.h"
#include "report/vqlnpr.h"
#include "vqlctx.h"
#include "vqlzdx.h"
#include "driver/vqldrvi.h"

namespace {

// Sends the PL/SQL blocks that turn the server's output buffer on and off, and drains that buffer
// to the printer in batches. vqlsopset sends the block and keeps the collection type in
// ctx->serverOutputType in step with it; vqlsopdis picks a fetch method from the server version
// and the settings. The array and collection methods both drive a GetLines object in the order
// prepare, bind, execute, read the count back, release, and hand each line to printLine. Their
// loops run until a batch comes back short or empty, the user interrupts, or a step fails. Errors
// go through handles->error2.
constexpr char kGetLines[] = "BEGIN DBMS_OUTPUT.GET_LINES(:LINES, :NUMLINES); END;";
constexpr char kLineType[] = "DBMSOUTPUT_LINESARRAY";
constexpr uint32_t kNumberSize = 22;

ZDXError *sideError(const ClientContext *ctx)
{
    return static_cast<ZDXError *>(ctx->handles->error2);
}

// Returns 0, the failure value of the callers, so that a step can show its error and give up in
// one return statement.
int report(ClientContext *ctx, int32_t status)
{
    vqlpoezdxerr(ctx, nullptr, sideError(ctx), ZDX_HTYPE_ERROR, status);
    return 0;
}

// A width of 0 is taken as 1, because vqlsopdis multiplies buffer sizes by this value and then
// divides by one of them.
uint32_t maxBytesPerChar(ClientContext *ctx)
{
    uint32_t n = static_cast<uint32_t>(znls::nlsCharsetMaxWidth(vqlstrlang(ctx)));
    return n == 0 ? 1 : n;
}

int printLine(ClientContext *ctx, uint32_t length, char *text);

/* The GET_LINES statement and what it owns, released on every way out. */
struct GetLines {
    // The destructor frees the buffers only. The statement goes back through release(), which the
    // fetch methods call before this object ends, so the bound arrays outlive the statement that
    // points at them.
    ClientContext *ctx;
    ZDXStmt *stmt = nullptr;
    char *lines = nullptr;
    int16_t *indicators = nullptr;
    uint32_t *lengths = nullptr;
    uint8_t count[kNumberSize + 2] = {};
    explicit GetLines(ClientContext *c) : ctx(c) {}
    // A copy would free the same three buffers a second time.
    GetLines(const GetLines &) = delete;
    GetLines &operator=(const GetLines &) = delete;
    ~GetLines()
    {
        vqlfre(ctx, lines);
        vqlfre(ctx, indicators);
        vqlfre(ctx, lengths);
    }
    int prepare()
    {
        CallRequest r{};
        r.opcode = ZOP_STMT_PREPARE2;
        r.args.stmtPrepare2 = {static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext), &stmt, sideError(ctx),
                               kGetLines, static_cast<uint32_t>(sizeof kGetLines - 1), nullptr, 0, ZDX_NTV_SYNTAX,
                               0};
        int32_t status = vqlzdx(ctx, &r);
        if (status != ZDX_SUCCESS) {
            // With the handle cleared, a later release() has nothing to do.
            stmt = nullptr;
            return report(ctx, status);
        }
        return 1;
    }
    /* Binds :NUMLINES holding n; 1 or 0. */
    int bindCount(int64_t n)
    {
        // The count is bound as a server NUMBER, so n is first turned into its byte image in the
        // member count. That buffer stays bound for the life of the statement: the block reads the
        // wanted number of lines from it and writes the delivered number back. A conversion
        // failure returns 0 without a message.
        znum::Number number;
        size_t size = 0;
        if (znum::numFromInt(n, number) != znum::Status::ok ||
            znum::numToImage(number, count, kNumberSize, &size) != znum::Status::ok)
            return 0;
        ZDXBind *bind = nullptr;
        CallRequest r{};
        r.opcode = ZOP_BIND_BY_POS2;
        r.args.bindByPos2 = {stmt, &bind, sideError(ctx), 2, count, kNumberSize, ZDX_EXT_NUMBER,
                             nullptr, nullptr, nullptr, 0, nullptr, 0};
        int32_t status = vqlzdx(ctx, &r);
        return status == ZDX_SUCCESS ? 1 : report(ctx, status);
    }
    /* :NUMLINES after a call; false when it does not convert. */
    bool countBack(int64_t *k)
    {
        znum::Number number;
        // A negative count is refused along with one that does not convert, so callers can use k
        // as a loop bound.
        return znum::numFromImage(count, kNumberSize, number) == znum::Status::ok &&
               znum::numToInt(number, *k) == znum::Status::ok && *k >= 0;
    }
    // Hands back the raw status and prints nothing, because arrayMethod must look at the error
    // code before deciding whether it is a failure.
    int32_t execute()
    {
        CallRequest r{};
        r.opcode = ZOP_STMT_EXECUTE;
        r.args.stmtExecute = {static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext), stmt, sideError(ctx), 1, 0,
                              nullptr, nullptr, 0};
        return vqlzdx(ctx, &r);
    }
    int release()
    {
        if (stmt == nullptr)
            return 1;
        CallRequest r{};
        r.opcode = ZOP_STMT_RELEASE;
        r.args.stmtRelease = {stmt, sideError(ctx), nullptr, 0, 0};
        int32_t status = vqlzdx(ctx, &r);
        // Cleared whatever the status, so the handle is not released twice.
        stmt = nullptr;
        return status == ZDX_SUCCESS ? 1 : report(ctx, status);
    }
};

/* The array method, and with n = 1 the one-line method. */
int arrayMethod(ClientContext *ctx, uint32_t n, uint32_t s)
{
    GetLines g(ctx);
    // Line i starts at i * s in one block of n * s bytes; the product is taken in 64 bits so that
    // it cannot wrap.
    uint64_t bytes = static_cast<uint64_t>(n) * s;
    g.lines = static_cast<char *>(vqlaloe(ctx, bytes));
    g.indicators = static_cast<int16_t *>(vqlaloe(ctx, static_cast<uint64_t>(n) * sizeof(int16_t)));
    g.lengths = static_cast<uint32_t *>(vqlaloe(ctx, static_cast<uint64_t>(n) * sizeof(uint32_t)));
    if (g.lines == nullptr || g.indicators == nullptr || g.lengths == nullptr)
        return 0;
    if (!g.prepare())
        return 0;
    int result = 1;
    uint32_t current = n;
    ZDXBind *bind = nullptr;
    CallRequest r{};
    r.opcode = ZOP_BIND_BY_POS2;
    // The bind keeps the addresses of the arrays and of current, so one bind serves every pass of
    // the loop below.
    r.args.bindByPos2 = {g.stmt, &bind, sideError(ctx), 1, g.lines, s, ZDX_EXT_VARCHAR2,
                         g.indicators, g.lengths, nullptr, n, &current, 0};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS) {
        report(ctx, status);
        result = 0;
    } else if (!g.bindCount(n)) {
        result = 0;
    }
    while (result == 1) {
        // Lengths and indicators of the previous batch must not be taken for those of this one,
        // and current must offer the full n elements again.
        std::memset(g.indicators, 0, static_cast<size_t>(n) * sizeof(int16_t));
        std::memset(g.lengths, 0, static_cast<size_t>(n) * sizeof(uint32_t));
        current = n;
        status = g.execute();
        if (status != ZDX_SUCCESS) {
            int32_t code = vqlpoegen(ctx, sideError(ctx), ZDX_HTYPE_ERROR, status, 1);
            // Code 1405 ends the fetch quietly with result still 1; other codes are shown and make
            // the call fail.
            if (code != 1405) {
                report(ctx, status);
                result = 0;
            }
            break;
        }
        int64_t k = 0;
        if (!g.countBack(&k)) {
            result = 0;
            break;
        }
        if (vqlsasinterrupted(ctx) || k == 0)
            break;
        // The arrays hold n entries, so a larger count must not drive the print loop past them.
        if (k > n)
            k = n;
        for (int64_t i = 0; i < k && !vqlsasinterrupted(ctx); ++i) {
            // Cut to the slot size, so that printing cannot run into the next line's slot.
            uint32_t length = g.lengths[i] > s ? s : g.lengths[i];
            if (!printLine(ctx, length, g.lines + static_cast<uint64_t>(i) * s)) {
                result = 0;
                break;
            }
        }
        // A short batch means the buffer is drained. With n = 25 and 60 lines pending the passes
        // bring 25, 25 and 10, and the third ends the loop; with 50 pending a third pass brings 0
        // and ends it above. After a full batch the bound count still holds n, so it needs no new
        // bind. With n = 1 the loop goes on until a call brings nothing.
        if (k != n)
            break;
    }
    if (!g.release())
        result = 0;
    return result;
}

/* The collection method: the lines arrive in an instance of the server's
** line-collection type; 2 when that type cannot be had. */
int collectionMethod(ClientContext *ctx)
{
    // The type may be missing because an earlier lookup failed, so it is tried once more before 2
    // sends vqlsopdis to the one-line method.
    if (ctx->serverOutputType == nullptr)
        vqlsopalloctdo(ctx);
    if (ctx->serverOutputType == nullptr)
        return 2;
    GetLines g(ctx);
    if (!g.prepare())
        return 0;
    void *collection = nullptr;
    int16_t indicator = -1;
    void *indicatorSlot = &indicator;
    ZDXBind *bind = nullptr;
    CallRequest r{};
    r.opcode = ZOP_BIND_BY_POS2;
    // A named type is bound in two steps: this call makes the bind without a buffer, and the
    // object bind after it supplies the type and the address that receives the collection.
    r.args.bindByPos2 = {g.stmt, &bind, sideError(ctx), 1, nullptr, 0, ZDX_TYPE_NAMED,
                         nullptr, nullptr, nullptr, 0, nullptr, 0};
    int32_t status = vqlzdx(ctx, &r);
    if (status == ZDX_SUCCESS) {
        CallRequest o{};
        o.opcode = ZOP_BIND_OBJECT;
        o.args.bindObject = {bind, sideError(ctx), static_cast<ZDXType *>(ctx->serverOutputType), &collection,
                             nullptr, &indicatorSlot, nullptr};
        status = vqlzdx(ctx, &o);
    }
    int result = 1;
    if (status != ZDX_SUCCESS) {
        report(ctx, status);
        result = 0;
    } else if (!g.bindCount(ctx->set.arraySize)) {
        result = 0;
    }
    while (result == 1) {
        if (g.execute() != ZDX_SUCCESS) {
            result = 0;
            break;
        }
        int64_t k = 0;
        if (!g.countBack(&k)) {
            result = 0;
            break;
        }
        if (vqlsasinterrupted(ctx) || k == 0)
            break;
        for (int64_t i = 0; i < k && result == 1; ++i) {
            if (vqlsasinterrupted(ctx))
                return g.release() ? 1 : 0;
            int exists = 0;
            void *element = nullptr;
            void *elementIndicator = nullptr;
            CallRequest e{};
            e.opcode = ZOP_COLL_GET_ELEM;
            e.args.collGetElem = {static_cast<ZDXEnv *>(ctx->handles->environment), sideError(ctx), collection,
                                  static_cast<int32_t>(i), &exists, &element, &elementIndicator};
            status = vqlzdx(ctx, &e);
            if (status != ZDX_SUCCESS) {
                report(ctx, status);
                result = 0;
                break;
            }
            // The element comes back as the address of a string handle, hence the extra
            // dereference before its size and text are asked for.
            auto *text = *static_cast<ZDXString **>(element);
            CallRequest sz{};
            sz.opcode = ZOP_STRING_SIZE;
            sz.args.stringSize = {static_cast<ZDXEnv *>(ctx->handles->environment), text, 0};
            vqlzdx(ctx, &sz);
            CallRequest sp{};
            sp.opcode = ZOP_STRING_PTR;
            sp.args.stringPtr = {static_cast<ZDXEnv *>(ctx->handles->environment), text, nullptr};
            vqlzdx(ctx, &sp);
            if (sp.args.stringPtr.text != nullptr &&
                !printLine(ctx, sz.args.stringSize.size, sp.args.stringPtr.text))
                result = 0;
        }
        // Fewer lines than the array size asked for means that none are left.
        if (k != static_cast<int64_t>(ctx->set.arraySize))
            break;
    }
    if (collection != nullptr) {
        CallRequest f{};
        f.opcode = ZOP_OBJECT_FREE;
        f.args.objectFree = {static_cast<ZDXEnv *>(ctx->handles->environment), sideError(ctx), collection, 0};
        if (vqlzdx(ctx, &f) != ZDX_SUCCESS) {
            // The cached type is dropped as well, so that the next fetch looks it up afresh.
            vqlsopfree(ctx);
            result = 0;
        }
    }
    if (!g.release())
        result = 0;
    return result;
}

/* Prints one line in the FORMAT's shape (0 WORD_WRAPPED, 1 WRAPPED, 2
** TRUNCATED).  The printer takes 16-bit lengths: a longer line goes in
** parts, so nothing of it is lost and nothing is read past it. */
int printLine(ClientContext *ctx, uint32_t length, char *text)
{
    uint32_t format = ctx->set.serverOutput.format;
    uint32_t mode = format == 1 ? NPR_WRAPPED : format == 2 ? NPR_TRUNCATED : NPR_WORD_WRAPPED;
    // The body runs at least once, so an empty line is still printed. A wrapped line of 131068
    // bytes goes out as 65535 and then 65533; in truncated mode the first part is all that is
    // printed.
    do {
        uint16_t part = static_cast<uint16_t>(length > 0xFFFF ? 0xFFFF : length);
        if (!vqlnprp(ctx, part, text, mode))
            return 0;
        text += part;
        length -= part;
    } while (length > 0 && mode != NPR_TRUNCATED);
    return 1;
}

} // namespace

// Clears the type pointer without freeing it, so this belongs to a context that holds no type yet.
int vqlsopinit(ClientContext *ctx)
{
    ctx->set.serverOutput = ServerOutputSetting{0, 0, 0};
    ctx->serverOutputType = nullptr;
    return 1;
}

// Replaces any type already held. Without a live session the old pointer is only forgotten, since
// the free goes through the server connection, and 0 is returned.
int vqlsopalloctdo(ClientContext *ctx)
{
    if (ctx->serverOutputType != nullptr) {
        if (vqlsesconnected(ctx->session))
            vqlzdxTdoFree(ctx, static_cast<ZDXType *>(ctx->serverOutputType), sideError(ctx));
        ctx->serverOutputType = nullptr;
    }
    if (!vqlsesconnected(ctx->session) || ctx->handles == nullptr)
        return 0;
    ctx->serverOutputType = vqlzdxTdoGet(ctx, kLineType, static_cast<uint32_t>(sizeof kLineType - 1), sideError(ctx));
    return ctx->serverOutputType != nullptr ? 1 : 0;
}

int vqlsopfree(ClientContext *ctx)
{
    if (ctx->serverOutputType != nullptr && vqlsesconnected(ctx->session))
        vqlzdxTdoFree(ctx, static_cast<ZDXType *>(ctx->serverOutputType), sideError(ctx));
    ctx->serverOutputType = nullptr;
    return 1;
}

int vqlsopset(ClientContext *ctx, int on, uint32_t size)
{
    SessionRecord *s = ctx->session;
    // With no session or a read-only database nothing is sent, and this counts as success; an idle
    // instance counts as failure.
    if (!vqlsesconnected(s) || s->readOnlyDatabase)
        return 1;
    if ((s->state & SESSION_IDLE_INSTANCE) != 0)
        return 0;
    char text[80];
    if (on) {
        char digits[40];
        // Size 0 becomes the word NULL, while 20000 gives BEGIN DBMS_OUTPUT.ENABLE(20000); END;
        if (size == 0)
            std::snprintf(digits, sizeof digits, "NULL");
        else
            std::snprintf(digits, sizeof digits, "%u", size);
        std::snprintf(text, sizeof text, "BEGIN DBMS_OUTPUT.ENABLE(%s); END;", digits);
    } else {
        std::snprintf(text, sizeof text, "BEGIN DBMS_OUTPUT.DISABLE; END;");
    }
    uint8_t saved = ctx->set.serverOutput.on;
    ctx->set.serverOutput.on = 0;
    // DISABLE is left out until a first complete connection has been recorded; ENABLE is sent
    // regardless.
    if (on || s->connectedBefore) {
        if (!vqlsstu(ctx, text, static_cast<uint32_t>(std::strlen(text)), STATEMENT_INTERNAL, nullptr, nullptr))
            return 0;
    }
    if (on) {
        // The result is ignored, because collectionMethod repeats the lookup when the type is
        // missing.
        vqlsopalloctdo(ctx);
    } else if (ctx->serverOutputType != nullptr) {
        vqlzdxTdoFree(ctx, static_cast<ZDXType *>(ctx->serverOutputType), sideError(ctx));
        ctx->serverOutputType = nullptr;
    }
    ctx->set.serverOutput.on = saved;
    return 1;
}

int vqlsopdis(ClientContext *ctx)
{
    if (!vqlsesconnected(ctx->session) || ctx->handles == nullptr)
        return 0;
    int atLeast = 0;
    if (vqlvcusrv(ctx, "10.2", &atLeast) != 0)
        vqlieri(ctx, 2690, 1, 0);
    uint32_t perChar = maxBytesPerChar(ctx);
    if (atLeast && !ctx->set.so101) {
        int result = collectionMethod(ctx);
        if (result != 2)
            return result;
        // One line a call, with room for 32767 characters at the widest character size: 131068
        // bytes when a character may take 4.
        return arrayMethod(ctx, 1, 32767 * perChar);
    }
    uint32_t s = ctx->lengthSemantics == 2 ? 255 * perChar : 255;
    // The batch shrinks as the slots grow: s = 255 gives 32512 / 1275 = 25 lines, and 4-byte
    // characters under length semantics 2 give s = 1020 and 6 lines. The next line keeps at least
    // one.
    uint32_t n = 32512 / (5 * s);
    return arrayMethod(ctx, n == 0 ? 1 : n, s);
}
