/*
** The text of a fetched object, collection, REF or XMLTYPE value: an
** object as its type name and its attributes in parentheses, separated by
** a comma and a blank, recursively; a collection the same way with its
** elements; a REF as hexadecimal text; an XMLTYPE value as its XML text.
** Scalar attributes are shown as the server shows them: numbers through
** their ATTRIBUTE FORMAT or NUMWIDTH, texts and dates quoted, RAW and BLOB
** as quoted hexadecimal.  A NULL shows the NULL text, else NULL.
**
** The value text is appended to with a large headroom, so that one value
** text is allocated once and filled without further reallocation.
*/
#include <cstdio>
#include <cstring>

#include "exec/vqlobj.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlnls.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlvcu.h"
#include "platform/fp/fp.h"
#include "platform/nls/nls.h"
#include "platform/number/number.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

constexpr uint32_t kReserve = 67108864;   /* 64 MiB of headroom in the value text */
// Passed as the duration both when the temporary REF is created and when the type it leads to is
// pinned in vqlobfmst.
constexpr uint32_t kMostSpecificDuration = 10;

ZDXError *userError(const ClientContext *ctx)
{
    return static_cast<ZDXError *>(ctx->handles->error);
}

ZDXEnv *environmentOf(const ClientContext *ctx)
{
    return static_cast<ZDXEnv *>(ctx->handles->environment);
}

ZDXSvcCtx *serviceOf(const ClientContext *ctx)
{
    return static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext);
}

// Reports a failed call through the user error handle. It only reports, so each caller must still
// set its own failure result and release what it holds.
void reportStatus(ClientContext *ctx, int32_t status)
{
    vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, status);
}

ObjectColumnDescriptor *descriptorOf(SelectColumn *c)
{
    return static_cast<ObjectColumnDescriptor *>(c->handle);
}

// Each piece goes to the end of the column's valueText, so the order of the calls is the order of
// the shown text. False means the text could not be extended; callers stop there and leave what
// was already appended in place.
bool append(ClientContext *ctx, SelectColumn *c, const char *bytes, uint32_t n)
{
    return vqlddtapp(ctx, descriptorOf(c)->valueText, bytes, n, kReserve) != nullptr;
}

bool appendText(ClientContext *ctx, SelectColumn *c, const char *text)
{
    return append(ctx, c, text, static_cast<uint32_t>(std::strlen(text)));
}

// These codes carry a fractional precision that vqlobfpre must fetch before the value is
// formatted. Code 12 is left out on purpose of the branches: vqlobfafo formats it with the session
// date format and needs no precision.
bool isDatetimeCode(uint16_t code)
{
    return code == 185 || code == 186 || code == 187 || code == 188 || code == 232;
}

bool isIntervalCode(uint16_t code)
{
    return code == 189 || code == 190;
}

// Codes that vqlobfafo formats as numbers. Codes 100 and 101 are then read as a native float and
// double, and the others as a ZDXNumber image.
bool isNumberCode(uint16_t code)
{
    switch (code) {
    case 2: case 3: case 4: case 7: case 21: case 22: case 23: case 25: case 26: case 29: case 100: case 101:
    case 245: case 246:
        return true;
    default:
        return false;
    }
}

// Reads the leading 16-bit indicator of a null structure, which stands for the value as a whole;
// -1 means NULL. A missing structure yields 0, so it counts as not null. The copy by memcpy needs
// no alignment of the source.
int16_t firstIndicator(const void *nullStruct)
{
    int16_t v = 0;
    if (nullStruct != nullptr)
        std::memcpy(&v, nullStruct, sizeof v);
    return v;
}

/* The NULL text of the column, else NULL: the text of a NULL part. */
bool appendNull(ClientContext *ctx, SelectColumn *c)
{
    return vqlobfnul(ctx, c, "NULL", 4) != 0;
}

/* Appends the hexadecimal text of bytes, quoted. */
bool appendHex(ClientContext *ctx, SelectColumn *c, const uint8_t *bytes, uint32_t n)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (!append(ctx, c, "'", 1))
        return false;
    // The high half of each byte comes first: 0x3F gives "3F", and the bytes 0x0A 0x3F give '0A3F'
    // with the quotes. With n of 0 only the two quotes are appended.
    for (uint32_t i = 0; i < n; ++i) {
        char pair[2] = {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 0xF]};
        if (!append(ctx, c, pair, 2))
            return false;
    }
    return append(ctx, c, "'", 1);
}

/* The text without its leading blanks. */
const char *unpadded(const char *text)
{
    while (*text == ' ')
        ++text;
    return text;
}

/* The describe handle of a node's type (by the type descriptor) and the
** type's parameter; null after the report of a failure (a handle that
** cannot be had is internal error `allocState` when it is not 0). */
void *describeType(ClientContext *ctx, TypeNode *node, void **handle, uint32_t allocState = 0)
{
    *handle = nullptr;
    // On success the handle belongs to the caller, who must free it with vqlcnthdf, and only after
    // the last read from the returned parameter. On failure nothing is left for the caller to
    // free.
    int32_t status = vqlcnthda(ctx, ctx->handles->environment, handle, ZDX_HTYPE_DESCRIBE);
    if (status != ZDX_SUCCESS) {
        if (allocState != 0)
            vqlieri(ctx, allocState, 0, 1, static_cast<uint32_t>(status));
        else
            reportStatus(ctx, status);
        return nullptr;
    }
    CallRequest r{};
    r.opcode = ZOP_DESCRIBE_ANY;
    // The type is described by the pointer to its descriptor, not by name, so the name length is
    // 0.
    r.args.describeAny = {serviceOf(ctx), userError(ctx), node->typeDescriptor, 0, ZDX_OTYPE_PTR, 1, ZDX_PTYPE_TYPE,
                          static_cast<ZDXDescribe *>(*handle)};
    status = vqlzdx(ctx, &r);
    void *parameter = nullptr;
    if (status == ZDX_SUCCESS) {
        CallRequest a{};
        a.opcode = ZOP_ATTR_GET;
        a.args.attrGet = {*handle, ZDX_HTYPE_DESCRIBE, &parameter, nullptr, ZDX_ATTR_PARAM, userError(ctx)};
        status = vqlzdx(ctx, &a);
    }
    if (status != ZDX_SUCCESS) {
        reportStatus(ctx, status);
        // The error is reported first and the handle freed afterwards; the null return then tells
        // the caller that no handle is held.
        vqlcnthdf(ctx, handle, ZDX_HTYPE_DESCRIBE);
        return nullptr;
    }
    return parameter;
}

int32_t paramAttribute(ClientContext *ctx, void *parameter, void *value, uint32_t attribute)
{
    CallRequest r{};
    r.opcode = ZOP_ATTR_GET;
    r.args.attrGet = {parameter, ZDX_DTYPE_PARAM, value, nullptr, attribute, userError(ctx)};
    return vqlzdx(ctx, &r);
}

int collectionElement(ClientContext *ctx, SelectColumn *c, AttributeNode *a, void *value, void *indicator,
                      TypeNode *owner);

} // namespace

// The column's own NULL text wins over the word of the caller. Without either nothing is appended
// and the result is still 1, which is how a wholly NULL value becomes an empty text. With a NULL
// text of "-" and the word "NULL" the output is "-"; with no NULL text it is "NULL".
int vqlobfnul(ClientContext *ctx, SelectColumn *c, const char *word, uint32_t length)
{
    if (c->nullTextLength > 0)
        return append(ctx, c, c->nullText, c->nullTextLength) ? 1 : 0;
    if (word == nullptr || length == 0)
        return 1;
    return append(ctx, c, word, length) ? 1 : 0;
}

// Works byte by byte and doubles each quote, so that the quoted text can be told from its end: the
// four bytes of it's become 'it''s'. Empty input gives two quotes.
int vqlobfquo(ClientContext *ctx, DynamicText *text, const char *bytes, uint32_t n)
{
    if (vqlddtapp(ctx, text, "'", 1, kReserve) == nullptr)
        return 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (vqlddtapp(ctx, text, bytes + i, 1, kReserve) == nullptr)
            return 0;
        if (bytes[i] == '\'' && vqlddtapp(ctx, text, "'", 1, kReserve) == nullptr)
            return 0;
    }
    return vqlddtapp(ctx, text, "'", 1, kReserve) != nullptr ? 1 : 0;
}

// Like vqlobfquo, but steps by whole characters and stops after maximum characters, where 0 means
// no limit. A doubled quote counts once: it's with a maximum of 3 takes i, t and the quote and
// gives 'it'''.
int vqlobfquo2(ClientContext *ctx, DynamicText *text, const char *bytes, uint32_t n, uint32_t maximum)
{
    if (vqlddtapp(ctx, text, "'", 1, kReserve) == nullptr)
        return 0;
    uint32_t at = 0, characters = 0;
    while (at < n && (maximum == 0 || characters < maximum)) {
        uint32_t step = vqlnlsmultibyte(ctx) ? vqlnlscharlen(ctx, bytes + at, n - at) : 1;
        // A character length of 0, or one reaching past the end, is taken as a single byte. This
        // keeps the loop moving forward and the append within the n bytes.
        if (step == 0 || step > n - at)
            step = 1;
        if (vqlddtapp(ctx, text, bytes + at, step, kReserve) == nullptr)
            return 0;
        // Only a character of one byte is compared with the quote, so the bytes of a longer
        // character are copied unchanged.
        if (step == 1 && bytes[at] == '\'' && vqlddtapp(ctx, text, "'", 1, kReserve) == nullptr)
            return 0;
        at += step;
        ++characters;
    }
    return vqlddtapp(ctx, text, "'", 1, kReserve) != nullptr ? 1 : 0;
}

// Shows a REF that is an attribute or element. The hexadecimal size is asked for first to size the
// buffer, and ZDXRefToHex then sets the length really written. A size of 0 shows the fixed word
// NULL, without regard to the column's NULL text; vqlobfref treats that case differently.
int vqlobfhrf(ClientContext *ctx, SelectColumn *c, const void *ref)
{
    auto *r = static_cast<const ZDXRef *>(ref);
    uint32_t size = ZDXRefHexSize(environmentOf(ctx), r);
    if (size == 0)
        return appendText(ctx, c, "NULL") ? 1 : 0;
    auto *hex = static_cast<char *>(vqlaloe(ctx, size));
    if (hex == nullptr)
        return 0;
    uint32_t length = size;
    int32_t status = ZDXRefToHex(environmentOf(ctx), userError(ctx), r, hex, &length);
    int ok = 1;
    if (status != ZDX_SUCCESS) {
        reportStatus(ctx, status);
        ok = 0;
    } else {
        ok = append(ctx, c, hex, length) ? 1 : 0;
    }
    vqlfre(ctx, hex);
    return ok;
}

// Fetches the precisions of a datetime or interval member from the server's type description and
// stores them in the member, where vqlobfafo reads them. It must therefore run before vqlobfafo
// for such a member. The position counts from 1 and is used for object attributes only; a
// collection has one element description.
int vqlobfpre(ClientContext *ctx, TypeNode *node, uint32_t position, AttributeNode *a)
{
    void *handle = nullptr;
    void *type = describeType(ctx, node, &handle, 2255);
    if (type == nullptr)
        return 0;
    int32_t status = ZDX_SUCCESS;
    void *item = nullptr;
    bool collection = node->typeCode == ZDX_TYPECODE_NAMEDCOLLECTION;
    if (collection) {
        status = paramAttribute(ctx, type, &item, ZDX_ATTR_COLLECTION_ELEMENT);
    } else {
        // An object type needs two steps: the list of its attributes, then the parameter at the
        // wanted position in that list.
        void *list = nullptr;
        status = paramAttribute(ctx, type, &list, ZDX_ATTR_LIST_TYPE_ATTRS);
        if (status == ZDX_SUCCESS) {
            CallRequest p{};
            p.opcode = ZOP_PARAM_GET;
            p.args.paramGet = {list, ZDX_DTYPE_PARAM, userError(ctx), &item, position};
            status = vqlzdx(ctx, &p);
        }
    }
    uint16_t code = 0;
    if (status == ZDX_SUCCESS)
        status = paramAttribute(ctx, item, &code, ZDX_ATTR_TYPECODE);
    // Both kinds have a fractional precision, but only intervals also have a leading one; for a
    // datetime the leadingPrecision of the member stays as it was.
    if (status == ZDX_SUCCESS && (isDatetimeCode(code) || isIntervalCode(code))) {
        status = paramAttribute(ctx, item, &a->fractionPrecision, ZDX_ATTR_FSPRECISION);
        if (status == ZDX_SUCCESS && isIntervalCode(code))
            status = paramAttribute(ctx, item, &a->leadingPrecision, ZDX_ATTR_LFPRECISION);
    }
    int ok = 1;
    if (status != ZDX_SUCCESS) {
        reportStatus(ctx, status);
        ok = 0;
    } else if (!isDatetimeCode(code) && !isIntervalCode(code)) {
        vqlieri(ctx, 2256, 1, 1, static_cast<uint32_t>(code));
        ok = 0;
    }
    vqlcnthdf(ctx, &handle, ZDX_HTYPE_DESCRIBE);
    return ok;
}

// Tells whether the type is final, that is, whether an instance can be taken to have exactly the
// declared type. When the type cannot be described the failure is reported and the answer is 1, so
// the caller goes on with the declared type.
int vqlobfctp(ClientContext *ctx, TypeNode *node)
{
    /* The last answer: the node asked about, its members and the answer. */
    thread_local uintptr_t lastNode = 0, lastMembers = 0;
    thread_local int lastFinal = 0;
    // Only a positive answer is reused, and only if both the node and its members pointer match
    // the last call on this thread. A type that is not final is described again on each call.
    if (lastNode == reinterpret_cast<uintptr_t>(node) && lastMembers == reinterpret_cast<uintptr_t>(node->members) &&
        lastFinal)
        return 1;
    void *handle = nullptr;
    void *type = describeType(ctx, node, &handle);
    if (type == nullptr)
        return 1;
    // Starts as final and is overwritten by the attribute read, whose target is a single byte.
    uint8_t final = 1;
    int32_t status = paramAttribute(ctx, type, &final, ZDX_ATTR_IS_FINAL_TYPE);
    vqlcnthdf(ctx, &handle, ZDX_HTYPE_DESCRIBE);
    if (status != ZDX_SUCCESS) {
        reportStatus(ctx, status);
        return 1;
    }
    lastNode = reinterpret_cast<uintptr_t>(node);
    lastMembers = reinterpret_cast<uintptr_t>(node->members);
    lastFinal = final ? 1 : 0;
    return lastFinal;
}

// Builds a description of the type an instance really has, which may be a subtype of the declared
// one with further attributes. It creates an empty REF, points it at the instance's type, pins
// that type and describes it. The caller owns the returned node and releases it with vqlobdfod;
// null means failure.
TypeNode *vqlobfmst(ClientContext *ctx, ObjectColumnDescriptor *d, void *instance)
{
    void *ref = nullptr;
    CallRequest n{};
    n.opcode = ZOP_OBJECT_NEW;
    n.args.objectNew = {environmentOf(ctx), userError(ctx), serviceOf(ctx), ZDX_TYPECODE_REF, nullptr, nullptr,
                        static_cast<uint16_t>(kMostSpecificDuration), 1, &ref};
    int32_t status = vqlzdx(ctx, &n);
    void *type = nullptr;
    if (status == ZDX_SUCCESS) {
        CallRequest g{};
        g.opcode = ZOP_OBJECT_GET_TYPE_REF;
        g.args.objectGetTypeRef = {environmentOf(ctx), userError(ctx), instance, ref};
        status = vqlzdx(ctx, &g);
    }
    if (status == ZDX_SUCCESS) {
        CallRequest p{};
        p.opcode = ZOP_OBJECT_PIN;
        p.args.objectPin = {environmentOf(ctx), userError(ctx), ref, nullptr, 0,
                            static_cast<uint16_t>(kMostSpecificDuration), 0, &type};
        status = vqlzdx(ctx, &p);
    }
    // The REF only served to reach the type, so it is freed whether or not the steps above worked.
    // The result of the free is ignored so that status still holds the first failure.
    if (ref != nullptr) {
        CallRequest f{};
        f.opcode = ZOP_OBJECT_FREE;
        f.args.objectFree = {environmentOf(ctx), userError(ctx), ref, 0};
        vqlzdx(ctx, &f);
    }
    if (status != ZDX_SUCCESS) {
        reportStatus(ctx, status);
        return nullptr;
    }
    /* The description leaves no trace in the heading. */
    uint32_t headingLength = d->headingText->length;
    DynamicText *path = vqlddtini(ctx);
    uint32_t depth = 0;
    TypeNode *node = path != nullptr ? vqlobdiod(ctx, d, type, &depth, path) : nullptr;
    // Without the path text vqlobdiod was never called with the pinned type, so the pin is dropped
    // here.
    if (path == nullptr)
        ZDXObjectUnpin(environmentOf(ctx), userError(ctx), type);
    vqlddtfre(ctx, path);
    // Cuts off whatever was added to the heading while the subtype was described; otherwise the
    // column heading would change with the rows fetched.
    vqlddttnc(ctx, d->headingText, headingLength);
    return node;
}

// Appends the XML text of an instance, at most longWidth bytes, by reading a stream straight into
// the value text. When the read has been run, well or not, the instance has been freed, and the
// caller must not use it again.
int vqlobfxml(ClientContext *ctx, SelectColumn *c, AttributeNode *member, void *instance)
{
    if (instance == nullptr) {
        vqlieri(ctx, 2251, 1, 0);
        return 0;
    }
    // The stream descriptor is kept in the member and used again for later values; only the stream
    // itself is closed after each one.
    if (member->pickleStream == nullptr &&
        ZDXDescriptorAlloc(environmentOf(ctx), &member->pickleStream, ZDX_DTYPE_PSTREAM, 0, nullptr) != ZDX_SUCCESS) {
        member->pickleStream = nullptr;
        reportStatus(ctx, ZDX_ERROR);
        return 0;
    }
    int atLeast = 0;
    vqlvcusrv(ctx, "11.2", &atLeast);
    int32_t status;
    // The second form of the call is chosen only if an XML format is set and the server check for
    // 11.2 succeeds.
    if (ctx->set.xmlFormat != 0 && atLeast)
        status = ZDXPStreamFromXMLType2(userError(ctx), member->pickleStream, instance, 1, 2, 0);
    else
        status = ZDXPStreamFromXMLType(userError(ctx), member->pickleStream, instance, 0);
    if (status != ZDX_SUCCESS) {
        reportStatus(ctx, status);
        return 0;
    }
    DynamicText *text = descriptorOf(c)->valueText;
    const uint32_t longLimit = ctx->set.longWidth;
    // A piece is the smaller of the two settings. With a longWidth of 80 and a chunk size of 30
    // the loop asks for 30, 30 and 20 bytes. If either setting is 0 nothing is read and the text
    // stays as it was.
    const uint32_t piece = longLimit < ctx->set.longChunkSize ? longLimit : ctx->set.longChunkSize;
    uint32_t start = text->length, taken = 0;
    int ok = 1;
    while (taken < longLimit && piece > 0) {
        uint32_t want = longLimit - taken < piece ? longLimit - taken : piece;
        // Appends no bytes and only makes room, since the stream writes directly behind the
        // current end. The data pointer must be read after this call, because growing the text may
        // move it.
        if (vqlddtapp(ctx, text, nullptr, 0, want > kReserve ? want : kReserve) == nullptr) {
            ok = 0;
            break;
        }
        // Holds the room offered on the way in and the bytes delivered on the way out; 0 delivered
        // ends the loop.
        uint64_t got = want;
        status = ZDXPStreamRead(userError(ctx), member->pickleStream, text->data + text->length, &got, 0);
        if (status != ZDX_SUCCESS) {
            reportStatus(ctx, status);
            ok = 0;
            break;
        }
        if (got == 0)
            break;
        // The length is advanced by hand because the bytes did not pass through vqlddtapp.
        text->length += static_cast<uint32_t>(got);
        text->data[text->length] = '\0';
        taken += static_cast<uint32_t>(got);
    }
    /* Whole characters only. */
    if (vqlnlsmultibyte(ctx) && text->data != nullptr) {
        // The byte limit can fall inside a character. Counting begins at start, so text appended
        // before this value is left alone, and the incomplete tail is cut off.
        size_t whole = 0;
        znls::nlsCharCount(*ctx->nlsLanguage, text->data + start, text->length - start, &whole);
        vqlddttnc(ctx, text, start + static_cast<uint32_t>(whole));
    }
    ZDXPStreamClose(userError(ctx), member->pickleStream);
    // The instance is given up here, which is why vqlobffet clears its pointer in the row after
    // the call.
    ZDXObjectFree(environmentOf(ctx), userError(ctx), instance, 0);
    return ok;
}

// Formats one scalar, chosen by its type code. For a datetime or interval the member must already
// hold its precisions from vqlobfpre. NULL is settled before the value pointer is looked at, so a
// null pointer is an error only for a value that claims to be present.
int vqlobfafo(ClientContext *ctx, SelectColumn *c, AttributeNode *a, void *value, int16_t indicator, void *nullStruct)
{
    // A null structure, if given, decides alone and means NULL only at -1; otherwise a nonzero
    // indicator means NULL.
    bool null = nullStruct != nullptr ? firstIndicator(nullStruct) == -1 : indicator != 0;
    if (null)
        return appendNull(ctx, c) ? 1 : 0;
    if (value == nullptr) {
        vqlieri(ctx, 2258, 1, 0);
        return 0;
    }
    ObjectColumnDescriptor *d = descriptorOf(c);
    vqlddttnc(ctx, d->scratchText, 0);
    const uint16_t code = a->typeCode;
    if (isNumberCode(code)) {
        char buffer[256];
        buffer[0] = '\0';
        if (code == 100 || code == 101) {
            // A float is widened to double so that both codes share one variable; narrowing it
            // again below gives back the same value.
            double v = code == 100 ? *static_cast<const float *>(value) : *static_cast<const double *>(value);
            if (a->formatText != nullptr) {
                size_t length = 0;
                auto *f = reinterpret_cast<const znum::Format *>(a->compiledFormat);
                if (code == 100)
                    zfp::fpFloatToTextFormatted(static_cast<float>(v), *f, vqlnlsnumset(ctx), buffer, sizeof buffer,
                                                &length);
                else
                    zfp::fpDoubleToTextFormatted(v, *f, vqlnlsnumset(ctx), buffer, sizeof buffer, &length);
            } else if (code == 100) {
                zfp::fpFloatToText(static_cast<float>(v), static_cast<int>(a->width), buffer, sizeof buffer);
                vqlnlsdecimal(ctx, buffer, sizeof buffer);
            } else {
                zfp::fpDoubleToText(v, static_cast<int>(a->width), buffer, sizeof buffer);
                vqlnlsdecimal(ctx, buffer, sizeof buffer);
            }
        } else if (a->formatText != nullptr) {
            znum::Settings s = vqlnlsnumset(ctx);
            char nls[40];
            // Passes the session's decimal and group characters along with the format, so that
            // this conversion uses the same ones as the other number paths. With a comma and a
            // point the text is NLS_NUMERIC_CHARACTERS=',.'.
            std::snprintf(nls, sizeof nls, "NLS_NUMERIC_CHARACTERS='%c%c'", s.decimal, s.group);
            uint32_t size = sizeof buffer;
            int32_t status = ZDXNumberToText(userError(ctx), static_cast<const ZDXNumber *>(value), a->formatText,
                                             a->formatLength, nls, static_cast<uint32_t>(std::strlen(nls)), &size,
                                             buffer);
            // For error 22065 processing goes on and shows what the buffer holds; other failures
            // are reported and end the value.
            if (status != ZDX_SUCCESS && vqlpoegen(ctx, userError(ctx), ZDX_HTYPE_ERROR, status, 1) != 22065) {
                reportStatus(ctx, status);
                return 0;
            }
        } else {
            znum::Number n;
            const auto *image = static_cast<const ZDXNumber *>(value);
            // A number that cannot be decoded, or whose text does not fit the width, is shown as a
            // row of # signs. A width of 10 gives ten of them; a width of 300 is held to 255,
            // which leaves room for the terminator.
            if (znum::numFromImage(image->bytes, sizeof image->bytes, n) != znum::Status::ok ||
                znum::numToText(n, static_cast<int>(a->width), buffer, sizeof buffer) != znum::Status::ok) {
                std::memset(buffer, '#', a->width < sizeof buffer ? a->width : sizeof buffer - 1);
                buffer[a->width < sizeof buffer ? a->width : sizeof buffer - 1] = '\0';
            }
            vqlnlsdecimal(ctx, buffer, sizeof buffer);
        }
        // A formatted number may be padded on the left to its width; inside the parentheses only
        // the number itself is wanted.
        return appendText(ctx, c, unpadded(buffer)) ? 1 : 0;
    }
    switch (code) {
    case 1: case 9: case 96: {
        auto *s = static_cast<const ZDXString *>(value);
        uint32_t size = ZDXStringSize(environmentOf(ctx), s);
        const char *bytes = ZDXStringPtr(environmentOf(ctx), s);
        // The width counts characters and size counts bytes. A text never has more characters than
        // bytes, so a width of at least size needs no limit and becomes 0. With 20 bytes, a width
        // of 5 shows the first five characters and a width of 30 shows the whole text.
        uint32_t maximum = a->width > 0 && a->width < size ? a->width : 0;
        return vqlobfquo2(ctx, d->valueText, bytes, size, maximum);
    }
    case 12: case 185: case 186: case 187: case 188: case 232: case 189: case 190: {
        char buffer[256];
        uint32_t size = sizeof buffer;
        int32_t status;
        if (code == 12) {
            // Without a session date format the fixed one is used. The other datetime codes pass
            // no format at all and rely on the session handle and the fetched precision.
            const char *format = ctx->sessionDateFormat != nullptr ? ctx->sessionDateFormat->text : "DD-MON-YY";
            status = ZDXDateToText(userError(ctx), static_cast<const ZDXDateTime *>(value), format,
                                   static_cast<uint8_t>(std::strlen(format)), nullptr, 0, &size, buffer);
        } else if (isDatetimeCode(code)) {
            status = ZDXDateTimeToText(ctx->handles->session, userError(ctx), static_cast<const ZDXDateTime *>(value),
                                       nullptr, 0, a->fractionPrecision, nullptr, 0, &size, buffer);
        } else {
            status = ZDXIntervalToText(ctx->handles->session, userError(ctx), value, a->leadingPrecision,
                                       a->fractionPrecision, &size, buffer);
        }
        if (status != ZDX_SUCCESS) {
            reportStatus(ctx, status);
            return 0;
        }
        // The conversion returns a length, while unpadded and strlen need a terminator; the bound
        // keeps it inside the buffer.
        buffer[size < sizeof buffer ? size : sizeof buffer - 1] = '\0';
        const char *shown = unpadded(buffer);
        return vqlobfquo(ctx, d->valueText, shown, static_cast<uint32_t>(std::strlen(shown)));
    }
    case 95: {
        uint32_t size = 0;
        uint8_t *bytes = nullptr;
        vqlzdxraw(ctx, static_cast<const ZDXRaw *>(value), &size, &bytes);
        return appendHex(ctx, c, bytes, size) ? 1 : 0;
    }
    case 110: {
        return vqlobfhrf(ctx, c, value);
    }
    case 112:
    case 113: {
        auto *locator = static_cast<ZDXLobLocator *>(value);
        uint64_t length = 0;
        CallRequest g{};
        g.opcode = ZOP_LOB_GET_LENGTH2;
        g.args.lobGetLength2 = {serviceOf(ctx), userError(ctx), locator, &length};
        int32_t status = vqlzdx(ctx, &g);
        if (status != ZDX_SUCCESS) {
            reportStatus(ctx, status);
            return 0;
        }
        // An empty LOB is a present value, yet it shows the column's NULL text if there is one,
        // and two quotes otherwise.
        if (length == 0)
            return (c->nullTextLength > 0 ? vqlobfnul(ctx, c, nullptr, 0) : appendText(ctx, c, "''")) ? 1 : 0;
        uint8_t form = ZDXTypeElemCharSetForm(environmentOf(ctx), userError(ctx), a->element);
        PieceBuffer *p = vqlfpiini(ctx, code);
        // The length of a 112 value is in characters, so four bytes are allowed for each: 100
        // characters reserve 400 bytes. For 113 the length is already in bytes.
        uint64_t bytes = code == 112 ? length * 4 : length;
        // The size must stay below UINT32_MAX because usedLength is a 32-bit field. One byte more
        // than the read amount is allocated.
        auto *buffer = static_cast<char *>(p != nullptr && bytes < UINT32_MAX ? vqlaloe(ctx, bytes + 1) : nullptr);
        int ok = 0;
        if (buffer != nullptr) {
            p->buffer = buffer;
            p->usedLength = static_cast<uint32_t>(bytes);
            p->lobOffset = 1;
            p->amount = bytes;
            p->locator = locator;
            p->charsetForm = form;
            if (vqlfpilob(ctx, p)) {
                // After the read, amount holds what was delivered, which is often less than the
                // room reserved at four bytes a character.
                uint32_t got = static_cast<uint32_t>(p->amount);
                ok = code == 112 ? vqlobfquo(ctx, d->valueText, buffer, got)
                                 : (appendHex(ctx, c, reinterpret_cast<uint8_t *>(buffer), got) ? 1 : 0);
            }
        }
        vqlfre(ctx, buffer);
        if (p != nullptr) {
            // The buffer has just been freed, so the piece must not point to it any more when it
            // is released itself.
            p->buffer = nullptr;
            vqlfpifre(ctx, p);
        }
        return ok;
    }
    default:
        vqlieri(ctx, 2250, 1, 2, static_cast<uint32_t>(code), static_cast<uint32_t>(a->externalTypeCode));
        return 0;
    }
}

// Writes the type name and the attributes in parentheses, calling itself for nested objects and
// vqlobfdnc for nested collections. The node describes the instance, and nullStruct runs parallel
// to it and yields the null structures of the attributes. The level is the nesting depth, 0 for
// the column value. On failure the text written so far remains.
int vqlobfdad(ClientContext *ctx, SelectColumn *c, TypeNode *node, void *instance, void *nullStruct, uint32_t level)
{
    ObjectColumnDescriptor *d = descriptorOf(c);
    TypeNode *specific = nullptr;
    // Only object types that are not final can hold a subtype instance. From here on the node of
    // the real type replaces the declared one, so its name and its full list of attributes are
    // shown.
    if (node->typeCode == ZDX_TYPECODE_OBJECT && !vqlobfctp(ctx, node)) {
        specific = vqlobfmst(ctx, d, instance);
        if (specific == nullptr)
            return 0;
        node = specific;
    }
    int ok = append(ctx, c, node->typeName, node->typeNameLength) && append(ctx, c, "(", 1) ? 1 : 0;
    // An opaque value has no attributes to walk through; its first member carries the stream for
    // the XML text.
    if (ok && node->typeCode == ZDX_TYPECODE_OPAQUE) {
        if (node->memberCount > 0)
            ok = vqlobfxml(ctx, c, &node->members[0], instance);
    } else {
        for (uint32_t i = 0; ok && i < node->memberCount; ++i) {
            AttributeNode &a = node->members[i];
            // Records the attribute's name at this depth. The arrays have d->depth entries, so
            // deeper levels, which a subtype may add, are not recorded.
            if (level < d->depth) {
                d->pathNames[level] = a.name;
                d->pathLengths[level] = a.nameLength;
            }
            int16_t indicator = 0;
            void *attrNulls = nullptr, *value = nullptr;
            ZDXType *attrType = nullptr;
            const char *name = a.name;
            uint32_t length = a.nameLength;
            // Asks for one attribute by name. The call sets the scalar indicator, the null
            // structure for nested values, and the value pointer.
            int32_t status = ZDXObjectGetAttr(environmentOf(ctx), userError(ctx), instance, nullStruct,
                                              static_cast<ZDXType *>(node->typeDescriptor), &name, &length, 1,
                                              nullptr, 0, &indicator, &attrNulls, &value, &attrType);
            if (status != ZDX_SUCCESS) {
                reportStatus(ctx, status);
                ok = 0;
                break;
            }
            if (i > 0 && !append(ctx, c, ", ", 2)) {
                ok = 0;
                break;
            }
            switch (a.typeCode) {
            case ZDX_TYPECODE_OBJECT:
            case ZDX_TYPECODE_OPAQUE:
                // For a nested object the null state comes from its own null structure, not from
                // the scalar indicator; without a value or a description it is shown as NULL as
                // well.
                if (firstIndicator(attrNulls) != -1 && value != nullptr && a.nested != nullptr)
                    ok = vqlobfdad(ctx, c, a.nested, value, attrNulls, level + 1);
                else
                    ok = appendNull(ctx, c) ? 1 : 0;
                break;
            case ZDX_TYPECODE_NAMEDCOLLECTION:
                if (firstIndicator(attrNulls) == -1 || indicator != 0) {
                    ok = appendNull(ctx, c) ? 1 : 0;
                } else if (value == nullptr || a.nested == nullptr) {
                    vqlieri(ctx, 2259, 1, 0);
                    ok = 0;
                } else {
                    ok = vqlobfdnc(ctx, c, a.nested, value);
                }
                break;
            default:
                // The precision is fetched only for a value that is not NULL, which saves the
                // server description for NULLs. Attributes are counted from 0 here and from 1
                // there, hence i + 1.
                if ((isDatetimeCode(a.typeCode) || isIntervalCode(a.typeCode)) && indicator == 0 &&
                    !vqlobfpre(ctx, node, i + 1, &a)) {
                    ok = 0;
                    break;
                }
                ok = vqlobfafo(ctx, c, &a, value, indicator, nullptr);
                break;
            }
        }
    }
    if (ok && !append(ctx, c, ")", 1))
        ok = 0;
    // Releases the subtype description made above. The loop ends by break rather than return so
    // that failures also pass through here.
    vqlobdfod(ctx, specific);
    return ok;
}

namespace {

int collectionElement(ClientContext *ctx, SelectColumn *c, AttributeNode *a, void *value, void *indicator,
                      TypeNode *owner)
{
    // For a scalar element the indicator is the 16-bit value itself; for an object it is the start
    // of its null structure. The same read serves both.
    int16_t ind = firstIndicator(indicator);
    switch (a->typeCode) {
    case ZDX_TYPECODE_OBJECT:
    case ZDX_TYPECODE_OPAQUE:
        if (ind == -1 || value == nullptr || a->nested == nullptr)
            return appendNull(ctx, c) ? 1 : 0;
        // Elements begin at level 1, however deep the collection itself lies.
        return vqlobfdad(ctx, c, a->nested, value, indicator, 1);
    case ZDX_TYPECODE_NAMEDCOLLECTION:
        if (ind == -1 || value == nullptr || a->nested == nullptr)
            return appendNull(ctx, c) ? 1 : 0;
        return vqlobfdnc(ctx, c, a->nested, value);
    default:
        if (ind == -1)
            return appendNull(ctx, c) ? 1 : 0;
        // The precision belongs to the element type of the collection, so the owner node is
        // described, not the element; vqlobfpre does not use the position in this case.
        if ((isDatetimeCode(a->typeCode) || isIntervalCode(a->typeCode)) && !vqlobfpre(ctx, owner, 1, a))
            return 0;
        return vqlobfafo(ctx, c, a, value, ind, nullptr);
    }
}

} // namespace

// Shows a collection as its type name and elements. All elements share the one description in
// members[0], and nested objects or collections recurse from collectionElement. For a type T
// without elements the text is T(), or T(-) if the column's NULL text is "-".
int vqlobfdnc(ClientContext *ctx, SelectColumn *c, TypeNode *node, void *collection)
{
    if (!append(ctx, c, node->typeName, node->typeNameLength) || !append(ctx, c, "(", 1))
        return 0;
    uint16_t kind = ZDXTypeCollTypeCode(environmentOf(ctx), userError(ctx), static_cast<ZDXType *>(node->typeDescriptor));
    if (kind != ZDX_TYPECODE_VARRAY && kind != ZDX_TYPECODE_TABLE) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 678, 0);
        return 0;
    }
    ZDXIter *iter = nullptr;
    int32_t status = ZDXIterCreate(environmentOf(ctx), userError(ctx), collection, &iter);
    if (status != ZDX_SUCCESS) {
        reportStatus(ctx, status);
        return 0;
    }
    int ok = 1;
    uint32_t count = 0;
    for (;;) {
        void *element = nullptr, *indicator = nullptr;
        int atEnd = 0;
        status = ZDXIterNext(environmentOf(ctx), userError(ctx), iter, &element, &indicator, &atEnd);
        // The end is tested before the status, since ZDX_NO_DATA is a normal end and not a failure
        // to report.
        if (status == ZDX_NO_DATA || atEnd)
            break;
        if (status != ZDX_SUCCESS) {
            reportStatus(ctx, status);
            ok = 0;
            break;
        }
        // The separator goes before each element but the first, so none is left over at the end:
        // three elements get two.
        if (count++ > 0 && !append(ctx, c, ", ", 2)) {
            ok = 0;
            break;
        }
        if (!collectionElement(ctx, c, &node->members[0], element, indicator, node)) {
            ok = 0;
            break;
        }
    }
    // Every way out of the loop is a break, so the iterator is deleted after failures too.
    ZDXIterDelete(environmentOf(ctx), userError(ctx), &iter);
    /* An empty collection shows only the NULL text. */
    if (ok && count == 0 && c->nullTextLength > 0 && !vqlobfnul(ctx, c, nullptr, 0))
        ok = 0;
    if (ok && !append(ctx, c, ")", 1))
        ok = 0;
    return ok;
}

// Entry for one fetched object column. It checks the row, empties the reused value text and
// handles a NULL value, then passes the instance on by its root type: vqlobfdnc for a collection,
// vqlobfxml for an opaque type with a member, vqlobfdad for the rest.
int vqlobffet(ClientContext *ctx, SelectColumn *c)
{
    if (c->currentValue == nullptr || c->currentNullStruct == nullptr) {
        vqlieri(ctx, 2251, 1, 0);
        return 0;
    }
    if (c->displayType != ZDX_TYPE_NAMED) {
        vqlieri(ctx, 2253, 1, 1, static_cast<uint32_t>(c->displayType));
        return 0;
    }
    ObjectColumnDescriptor *d = descriptorOf(c);
    if (d->valueText == nullptr)
        d->valueText = vqlddtini(ctx);
    if (d->scratchText == nullptr)
        d->scratchText = vqlddtini(ctx);
    if (d->valueText == nullptr || d->scratchText == nullptr)
        return 0;
    // The buffer is kept from row to row and only its length is reset, so its room is used again.
    vqlddttnc(ctx, d->valueText, 0);
    void *instance = nullptr;
    // The row holds a pointer to the instance, not the instance itself.
    std::memcpy(&instance, c->currentValue, sizeof instance);
    // A NULL value as a whole shows the column's NULL text or nothing; the word NULL appears only
    // for parts inside a value.
    if (firstIndicator(c->currentNullStruct) == -1)
        return vqlobfnul(ctx, c, nullptr, 0);
    if (d->pathNames == nullptr) {
        d->pathNames = static_cast<const char **>(vqlaloe(ctx, uint64_t{d->depth} * sizeof(char *)));
        d->pathLengths = static_cast<uint32_t *>(vqlaloe(ctx, uint64_t{d->depth} * sizeof(uint32_t)));
        if (d->pathNames == nullptr || d->pathLengths == nullptr)
            return 0;
    }
    TypeNode *root = d->root;
    if (root->typeCode == ZDX_TYPECODE_NAMEDCOLLECTION)
        return vqlobfdnc(ctx, c, root, instance);
    if (root->typeCode == ZDX_TYPECODE_OPAQUE && root->memberCount > 0) {
        int ok = vqlobfxml(ctx, c, &root->members[0], instance);
        // vqlobfxml frees the instance it has read, so the row's pointer is cleared; vqlobfuii
        // skips rows whose pointer is null.
        std::memset(c->currentValue, 0, sizeof instance);
        return ok;
    }
    return vqlobfdad(ctx, c, root, instance, c->currentNullStruct, 0);
}

// Entry for one fetched REF column. Unlike vqlobfhrf, a NULL REF or one with a hexadecimal size of
// 0 shows the column's NULL text or nothing, never the fixed word NULL.
int vqlobfref(ClientContext *ctx, SelectColumn *c)
{
    if (c->currentValue == nullptr) {
        vqlieri(ctx, 2252, 1, 0);
        return 0;
    }
    if (c->displayType != ZDX_TYPE_REF) {
        vqlieri(ctx, 2254, 1, 1, static_cast<uint32_t>(c->displayType));
        return 0;
    }
    ObjectColumnDescriptor *d = descriptorOf(c);
    if (d->valueText == nullptr)
        d->valueText = vqlddtini(ctx);
    if (d->valueText == nullptr)
        return 0;
    vqlddttnc(ctx, d->valueText, 0);
    if (c->currentIndicator < 0)
        return vqlobfnul(ctx, c, nullptr, 0);
    void *ref = nullptr;
    std::memcpy(&ref, c->currentValue, sizeof ref);
    uint32_t size = ZDXRefHexSize(environmentOf(ctx), static_cast<const ZDXRef *>(ref));
    if (size == 0)
        return vqlobfnul(ctx, c, nullptr, 0);
    auto *hex = static_cast<char *>(vqlaloe(ctx, size));
    if (hex == nullptr)
        return 0;
    uint32_t length = size;
    int32_t status = ZDXRefToHex(environmentOf(ctx), userError(ctx), static_cast<const ZDXRef *>(ref), hex, &length);
    int ok = 1;
    if (status != ZDX_SUCCESS) {
        reportStatus(ctx, status);
        ok = 0;
    } else {
        // The REF text is the whole value and is appended in one piece, so no headroom is asked
        // for.
        ok = vqlddtapp(ctx, d->valueText, hex, length, 0) != nullptr ? 1 : 0;
    }
    vqlfre(ctx, hex);
    return ok;
}

// Gives up the instances of a fetched batch and then clears their pointers. A failure is
// remembered in the result, but the remaining rows are still handled.
int vqlobfuii(ClientContext *ctx, SelectColumn *c, uint32_t rows)
{
    ObjectColumnDescriptor *d = descriptorOf(c);
    bool xml = d != nullptr && d->root != nullptr && d->root->typeCode == ZDX_TYPECODE_OPAQUE;
    int ok = 1;
    for (uint32_t r = 0; r < rows; ++r) {
        void *instance = nullptr;
        std::memcpy(&instance, c->values + uint64_t{r} * c->rowSize, sizeof instance);
        if (instance == nullptr)
            continue;
        // For an opaque root type nothing is marked; its pointers are only cleared below.
        if (!xml && ZDXObjectMarkDelete(environmentOf(ctx), userError(ctx), instance) != ZDX_SUCCESS)
            ok = 0;
    }
    // Must come after the loop, which still needs the pointers that this call sets to zero.
    vqlobfiob(ctx, c, rows);
    return ok;
}

// Sets the row slots to null, so that no pointer from an earlier batch remains in them. It frees
// nothing itself; instances still held must be given up first, as vqlobfuii does.
int vqlobfiob(ClientContext *, SelectColumn *c, uint32_t rows)
{
    std::memset(c->values, 0, uint64_t{rows} * c->rowSize);
    // For a named type the indicators array holds one pointer per row to a null structure, hence
    // the size of a pointer for each row.
    if (c->serverType == ZDX_TYPE_NAMED)
        std::memset(static_cast<void *>(c->indicators), 0, uint64_t{rows} * sizeof(void *));
    return 1;
}
