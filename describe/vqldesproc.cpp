/*
** The calling interface of stored code: a standalone procedure or
** function, every subprogram of a package, and the methods of an object
** type, all through one argument walk that prints the headings (PROCEDURE,
** FUNCTION ... RETURNS, the method headings), the argument table's heading
** and a row per argument, as text or as HTML cells.  A function's result
** is its argument at position 0; the fields of a record or cursor
** argument follow its row, indented by their level.
*/
#include <cstdio>
#include <cstring>

#include "describe/vqldes.h"
#include "describe/vqldesi.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "report/vqlrpt.h"
#include "vqlzdx.h"

namespace {

/* The type-text buffer of one argument. */
constexpr uint32_t kTypeTextSize = 513;

// The numbers are the values readItem reads through ZDX_ATTR_IOMODE. 3 has no case and prints as
// UNKNOWN, like a number above 5. The results are string literals, so callers must not free them.
const char *modeText(uint32_t mode)
{
    switch (mode) {
    case 0: return "IN";
    case 1: return "OUT";
    case 2: return "IN/OUT";
    case 4: return "OUT NOCOPY";
    case 5: return "IN/OUT NOCOPY";
    default: return "UNKNOWN";
    }
}

/* A text the listing makes itself, written unmapped. */
void writeRaw(ClientContext *ctx, const char *text, int newline)
{
    // The previous setting is put back instead of a fixed 1, so a session that runs with entity
    // mapping off keeps it off. With mapping left on, the ampersand of "&nbsp;" could be escaped
    // and show up as text.
    HtmlMarkupState *m = ctx->markup;
    const uint8_t entmap = m->entmapOn;
    m->entmapOn = 0;
    vqlhtmwrite(ctx, text, newline);
    m->entmapOn = entmap;
}

/* PROCEDURE name, as text or HTML (a package's ends with a line break). */
void procedureHeading(ClientContext *ctx, const char *name, bool inPackage)
{
    if (vqldeshtml(ctx)) {
        vqlhtmwrite(ctx, "PROCEDURE ", 0);
        vqlhtm(ctx, HTML_TAG_B);
        vqlhtmwrite(ctx, name, 1);
        vqlhtmend(ctx, HTML_TAG_B);
        if (inPackage)
            vqlhtm(ctx, HTML_TAG_BR);
        return;
    }
    // vqldestrim records the length of the coming line, so it has to run before the vqlfmt that
    // prints it. The HTML branch has already returned by then.
    vqldestrim(ctx, std::strlen(name) + 13);
    vqlfmt(ctx, CHANNEL_OUTPUT, "PROCEDURE %s\n", name);
}

// Callers guard this with bannerPrinted, so a walk prints it once at most. ofResult changes
// nothing but the length recorded in HTML mode.
void methodBanner(ClientContext *ctx, bool ofResult)
{
    if (vqldeshtml(ctx)) {
        vqldestrim(ctx, ofResult ? 6 : 10);
        vqlhtm(ctx, HTML_TAG_B);
        vqlhtmwrite(ctx, "METHOD", 1);
        vqlhtmend(ctx, HTML_TAG_B);
        vqlhtm(ctx, HTML_TAG_BR);
        return;
    }
    vqldestrim(ctx, 3);
    vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
    vqldestrim(ctx, 10);
    // The word goes out without its line end. The next format begins with the newline that
    // finishes this line and then prints the underline, so the two calls belong together in this
    // order.
    vqlfmt(ctx, CHANNEL_OUTPUT, "METHOD");
    vqldestrim(ctx, 10);
    vqlfmt(ctx, CHANNEL_OUTPUT, "\n------\n");
}

/* MEMBER PROCEDURE or STATIC PROCEDURE name (heading kinds 0 and 6). */
void methodProcedureHeading(ClientContext *ctx, int headingKind, const char *final, const char *name)
{
    // final is either empty or " FINAL" with its own leading blank, and both formats add 18
    // characters to it: " MEMBER PROCEDURE " and " STATIC PROCEDURE " are equally long. A final
    // method therefore records 6 + 18 = 24.
    vqldestrim(ctx, std::strlen(final) + 18);
    vqlfmt(ctx, CHANNEL_OUTPUT, headingKind == 6 ? "%s STATIC PROCEDURE " : "%s MEMBER PROCEDURE ", final);
    vqldestrim(ctx, std::strlen(name) + 1);
    // The heading line is put together from three prints so that in HTML the bold tags enclose the
    // name alone. The newline follows at the end for both forms.
    if (vqldeshtml(ctx)) {
        vqlhtm(ctx, HTML_TAG_B);
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s", name);
        vqlhtmend(ctx, HTML_TAG_B);
    } else {
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s", name);
    }
    vqldestrim(ctx, 3);
    vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
}

/* The heading of a method function (heading kinds 1, 2, 7, 8, 9). */
void methodFunctionHeading(ClientContext *ctx, int headingKind, const char *final, const char *name,
                           const char *type)
{
    const bool html = vqldeshtml(ctx);
    const size_t lengths = std::strlen(final) + std::strlen(name) + std::strlen(type);
    // A constructor's result is the fixed text SELF AS RESULT, so the type text is not printed
    // here. " CONSTRUCTOR FUNCTION " accounts for the 22 columns added to final.
    if (headingKind == 9) {
        vqldestrim(ctx, std::strlen(final) + 22);
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s CONSTRUCTOR FUNCTION ", final);
        vqldestrim(ctx, std::strlen(name));
        if (html) {
            vqlhtm(ctx, HTML_TAG_B);
            vqlfmt(ctx, CHANNEL_OUTPUT, "%s", name);
            vqlhtmend(ctx, HTML_TAG_B);
        } else {
            vqlfmt(ctx, CHANNEL_OUTPUT, "%s", name);
        }
        vqldestrim(ctx, 25);
        vqlfmt(ctx, CHANNEL_OUTPUT, " RETURNS SELF AS RESULT\n");
        return;
    }
    // Kind 9 has returned above. Kind 8, and any other number not tested here, reads as a plain
    // MEMBER FUNCTION.
    const char *prefix = headingKind == 1   ? "MAP MEMBER FUNCTION "
                         : headingKind == 2 ? "ORDER MEMBER FUNCTION "
                         : headingKind == 7 ? "STATIC FUNCTION "
                                            : "MEMBER FUNCTION ";
    // vqldesFuncName has no parameter for the FINAL text, so that text and the separating blank
    // are written ahead of it.
    if (html) {
        writeRaw(ctx, final, 0);
        writeRaw(ctx, " ", 0);
        vqldesFuncName(ctx, prefix, name, type);
        return;
    }
    vqldestrim(ctx, lengths + (headingKind == 1 ? 32 : 34));
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s %s%s RETURNS %s\n", final, prefix, name, type);
}

/* One argument's row, as text or as HTML cells. */
void argumentRow(ClientContext *ctx, const DescribeEntry *e, const char *typeText)
{
    const char *name = e->name != nullptr ? e->name : " ";
    const char *mode = modeText(e->mode);
    if (!vqldeshtml(ctx)) {
        // Two columns per level are taken from the 30 of the name cell, which keeps the type
        // column in place: level 2 gives 4 blanks and a field of 26. From level 15 on the field is
        // 0 and the type moves right. In the format, %*.0s prints none of its argument and pads to
        // the indent, while the name's precision limits it to nameLength.
        const int indent = 2 * e->level;
        const int field = indent < 30 ? 30 - indent : 0;
        vqldestrim(ctx, ctx->lineBufferSize);
        if (e->hasDefault)
            vqlfmt(ctx, CHANNEL_OUTPUT, " %*.0s%-*.*s %-23s %-6s DEFAULT\n", indent, " ", field,
                   static_cast<int>(e->nameLength), name, typeText, mode);
        else
            vqlfmt(ctx, CHANNEL_OUTPUT, " %*.0s%-*.*s %-23s %-6s\n", indent, " ", field,
                   static_cast<int>(e->nameLength), name, typeText, mode);
        return;
    }
    HtmlMarkupState *m = ctx->markup;
    // Row and cell are opened here when none is open, but the row is left open on return.
    // vqldesppro closes it, either before walking a record's fields or at the end of its pass.
    if (!m->rowOpen)
        vqlhtm(ctx, HTML_TAG_TR);
    if (!m->cellOpen)
        vqlhtm(ctx, HTML_TAG_TD);
    for (uint16_t i = 0; i < e->level; ++i)
        vqlhtmnbsp(ctx);
    vqlhtmwrite(ctx, name, 1);
    vqlhtmend(ctx, HTML_TAG_TD);
    vqlhtm(ctx, HTML_TAG_TD);
    vqlhtmwrite(ctx, typeText, 1);
    vqlhtmend(ctx, HTML_TAG_TD);
    vqlhtm(ctx, HTML_TAG_TD);
    vqlhtmwrite(ctx, mode, 1);
    vqlhtmend(ctx, HTML_TAG_TD);
    vqlhtm(ctx, HTML_TAG_TD);
    // The fourth cell is filled in both cases. Without a default it gets a non-breaking space,
    // which must go through writeRaw to reach the page as an entity.
    if (e->hasDefault) {
        vqldestrim(ctx, 7);
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s", "DEFAULT");
    } else {
        writeRaw(ctx, "&nbsp;", 0);
    }
    vqlhtmend(ctx, HTML_TAG_TD);
}

/* The argument table's heading. */
void tableHeading(ClientContext *ctx)
{
    if (vqldeshtml(ctx)) {
        vqldesProcHead(ctx);
        return;
    }
    vqlerrp(ctx, FACILITY_QU2, MSG_REPORT, 573, 0);
    vqlerrp(ctx, FACILITY_QU2, MSG_REPORT, 574, 0);
}

/* A text attribute copied into the entry's slot when it is not empty. */
int32_t copyAttribute(ClientContext *ctx, void *item, uint32_t attribute, char **slot, uint32_t *length, bool *copied)
{
    // The status and the copy are reported apart: a refused allocation leaves the status at 0 and
    // clears *copied, which is never set back here, so one flag can serve a series of calls. An
    // empty or null attribute leaves the slot as it was and counts as success.
    const char *text = nullptr;
    uint32_t n = 0;
    int32_t s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &text, &n, attribute);
    if (s == 0 && text != nullptr && n != 0 && !vqldescpy(ctx, text, n, slot, length))
        *copied = false;
    return s;
}

/* Steps 2 to 6 of the walk for one item. */
int32_t readItem(ClientContext *ctx, DescribeEntry *e, void *item, uint8_t itemKind, int readCharset, bool *copied)
{
    // The data type comes first because later steps choose by it. After a nonzero status the
    // remaining reads are skipped and that status is returned. A failed copy does not stop the
    // reads, so the caller has to test both results.
    int32_t s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->dataType, nullptr, ZDX_ATTR_DATA_TYPE);
    if (s == 0)
        s = copyAttribute(ctx, item, ZDX_ATTR_TYPE_NAME, &e->typeName, &e->typeNameLength, copied);
    const uint16_t t = e->dataType;
    if (s == 0 && itemKind == DESCRIBE_ARGUMENT && (t == 251 || t == 250 || t == 102 || t == 108))
        s = copyAttribute(ctx, item, ZDX_ATTR_SUB_NAME, &e->subName, &e->subNameLength, copied);
    if (s == 0 && (itemKind == DESCRIBE_ARGUMENT || itemKind == DESCRIBE_METHOD_ARGUMENT)) {
        s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->hasDefault, nullptr, ZDX_ATTR_HAS_DEFAULT);
        if (s == 0)
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->mode, nullptr, ZDX_ATTR_IOMODE);
        if (s == 0)
            s = copyAttribute(ctx, item, ZDX_ATTR_NAME, &e->name, &e->nameLength, copied);
        // An argument without a name gets a single blank, so its entry holds a real text of length
        // 1. This is skipped once a copy has failed, since an empty name may then mean a refused
        // allocation.
        if (s == 0 && *copied && itemKind == DESCRIBE_ARGUMENT && e->nameLength == 0 &&
            !vqldescpy(ctx, " ", 1, &e->name, &e->nameLength))
            *copied = false;
    }
    if (s == 0 && itemKind == DESCRIBE_ARGUMENT) {
        s = vqldesgetsz(ctx, e, item);
        if (s == 0)
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->precision, nullptr, ZDX_ATTR_PRECISION);
        // With a precision of 0 the scale is not asked for and keeps the value it had before the
        // call.
        if (s == 0 && e->precision != 0)
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->scale, nullptr, ZDX_ATTR_SCALE);
        // The level sets the indentation of the row, and vqldesppro uses the first item's level to
        // tell an outer walk from a nested one.
        if (s == 0)
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->level, nullptr, ZDX_ATTR_LEVEL);
        if (s == 0)
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->radix, nullptr, ZDX_ATTR_RADIX);
    }
    // The character set form is read for these three types and when the caller asks for it. Form 2
    // then goes through vqldessiz as well, after the sizes read above.
    if (s == 0 && readCharset && (t == 1 || t == 96 || t == 112)) {
        s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &e->charsetForm, nullptr, ZDX_ATTR_CHARSET_FORM);
        if (s == 0 && e->charsetForm == 2)
            s = vqldessiz(ctx, e, item);
    }
    return s;
}

// The comparison is exact and case-sensitive, and an entry without a name is not SELF. The walk
// uses this to keep SELF from starting a heading or getting a row.
bool isSelf(const DescribeEntry *e)
{
    return e->name != nullptr && std::strcmp(e->name, "SELF") == 0;
}

} // namespace

// Used for HTML headings: name and return type are printed separately so that each gets its own
// bold tags. Each print has its own length recorded first, 9 for " RETURNS ". No line end is
// written.
void vqldesFuncName(ClientContext *ctx, const char *prefix, const char *name, const char *returnType)
{
    vqldestrim(ctx, std::strlen(prefix));
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s", prefix);
    vqlhtm(ctx, HTML_TAG_B);
    vqldestrim(ctx, std::strlen(name));
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s", name);
    vqlhtmend(ctx, HTML_TAG_B);
    vqldestrim(ctx, 9);
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s", " RETURNS ");
    vqlhtm(ctx, HTML_TAG_B);
    vqldestrim(ctx, std::strlen(returnType));
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s", returnType);
    vqlhtmend(ctx, HTML_TAG_B);
}

// Tags already open are reused, not nested. The four cells match the four that argumentRow writes,
// in the same order. The heading row is closed here but the table stays open for the argument
// rows, until the outer vqldesppro walk closes it.
void vqldesProcHead(ClientContext *ctx)
{
    HtmlMarkupState *m = ctx->markup;
    if (!m->tableOpen)
        vqlhtm(ctx, HTML_TAG_TABLE);
    if (!m->rowOpen)
        vqlhtm(ctx, HTML_TAG_TR);
    for (const char *text : {"Argument Name", "Type", "In/Out", "Default?"}) {
        if (!m->headerCellOpen)
            vqlhtm(ctx, HTML_TAG_TH_COL);
        vqlhtmwrite(ctx, text, 1);
        vqlhtmend(ctx, HTML_TAG_TH);
    }
    vqlhtmend(ctx, HTML_TAG_TR);
}

// Walks positions first up to but not including end, and returns 1, or 0 after a failure. Position
// 0 is a function's result and goes into the heading; arguments start at 1. A procedure with two
// arguments is walked as 1 to 3, a function with two as 0 to 3. An empty range prints nothing and
// returns 1.
int vqldesppro(ClientContext *ctx, void *list, uint8_t itemKind, uint32_t first, uint32_t end,
               const char *subprogramName, int headingKind, int readCharset, int final)
{
    // One entry serves the whole loop: vqldesini prepares it for each position and vqldesfretxt
    // ends the pass. Every exit below hands it to vqldescln, which a new return must do too. A
    // nested walk allocates its own entry.
    DescribeEntry *e = vqldesalloc(ctx);
    if (e == nullptr)
        return 0;
    char typeText[kTypeTextSize] = {};
    const char *finalText = final == 1 ? " FINAL" : "";
    const char *subprogram = subprogramName != nullptr ? subprogramName : "";
    bool headingDue = false;
    bool bannerPrinted = false;
    /* The fields of a record argument are a walk of their own inside the
    ** argument table, which only the outer walk closes. */
    bool outer = true;
    const bool html = vqldeshtml(ctx);
    HtmlMarkupState *m = ctx->markup;
    for (uint32_t position = first; position < end; ++position) {
        vqldesini(ctx, e);
        void *item = nullptr;
        bool copied = true;
        int32_t s = vqldesprm(ctx, list, position, &item);
        if (s == 0)
            s = readItem(ctx, e, item, itemKind, readCharset, &copied);
        // For type 251 the list is fetched but not walked further down; its presence is merely
        // passed to vqldesdtype. Types 250 and 102 use it for the nested walk.
        void *fields = nullptr;
        if (s == 0 && copied && itemKind == DESCRIBE_ARGUMENT &&
            (e->dataType == 250 || e->dataType == 102 || e->dataType == 251))
            s = vqldesget(ctx, item, ZDX_DTYPE_PARAM, &fields, nullptr, ZDX_ATTR_LIST_ARGUMENTS);
        // When a copy failed, s is still 0 and vqldesrep stays silent, because vqldescpy has
        // already reported the refusal.
        if (s != 0 || !copied) {
            vqldescln(ctx, e);
            vqldesrep(ctx, s);
            return 0;
        }
        // The level of the first item decides for the whole walk. Fields start at a deeper level,
        // so their walk prints no second table heading and leaves the table open for the arguments
        // that follow.
        if (position == first) {
            headingDue = e->level == 0;
            outer = e->level == 0;
        }
        typeText[0] = '\0';
        vqldesdtype(ctx, e, typeText, sizeof typeText, item, itemKind, fields != nullptr);

        // Function headings are printed inside the walk because they contain the return type,
        // which is known once the result has been read. Procedure headings need no type, so
        // vqldesproc and vqldespkg print them before calling.
        if (position == 0) {
            if (itemKind == DESCRIBE_METHOD_RESULT) {
                if (headingKind != 5 && !bannerPrinted) {
                    methodBanner(ctx, true);
                    bannerPrinted = true;
                }
                methodFunctionHeading(ctx, headingKind, finalText, subprogram, typeText);
            } else if (itemKind == DESCRIBE_ARGUMENT && headingKind == 3) {
                if (html) {
                    vqldesFuncName(ctx, "FUNCTION ", subprogram, typeText);
                } else {
                    vqldestrim(ctx, std::strlen(subprogram) + std::strlen(typeText) + 24);
                    vqlfmt(ctx, CHANNEL_OUTPUT, "FUNCTION %s RETURNS %s\n", subprogram, typeText);
                }
                // The result is the whole list, so the function has no arguments and the loop ends
                // before a table heading is printed. The break passes over the end of the loop,
                // hence the vqldesfretxt here.
                if (end == 1) {
                    vqldesfretxt(ctx, e);
                    break;
                }
            }
        }
        // Banner and procedure heading wait for the first argument other than SELF. headingDue
        // also keeps the procedure heading from repeating, as the table heading below clears it;
        // the two blocks must stay in this order.
        if (itemKind == DESCRIBE_METHOD_ARGUMENT && !isSelf(e)) {
            if (headingKind != 5 && !bannerPrinted) {
                methodBanner(ctx, false);
                bannerPrinted = true;
            }
            if (headingDue && (headingKind == 0 || headingKind == 6))
                methodProcedureHeading(ctx, headingKind, finalText, subprogram);
        }
        // For a function with arguments this happens in the pass of position 0, right under the
        // FUNCTION line. The result itself then gets no row.
        if (headingDue && !isSelf(e) && itemKind != DESCRIBE_METHOD_RESULT) {
            tableHeading(ctx);
            headingDue = false;
        }
        if (!isSelf(e) && position != 0)
            argumentRow(ctx, e, typeText);
        if (fields != nullptr && (e->dataType == 250 || e->dataType == 102)) {
            uint16_t count = 0;
            s = vqldesget(ctx, fields, ZDX_DTYPE_PARAM, &count, nullptr, ZDX_ATTR_NUM_PARAMS);
            if (s != 0) {
                vqldescln(ctx, e);
                vqldesrep(ctx, s);
                return 0;
            }
            // argumentRow opens a row when none is open, so the record's own row has to be closed
            // first. Otherwise the cells of its first field would land in the same row.
            if (html && m->rowOpen)
                vqlhtmend(ctx, HTML_TAG_TR);
            // The field list counts from 1, so three fields are walked as 1 to 4. Records within
            // records recurse in the same way, and a failure at any depth ends the whole listing
            // with 0.
            if (!vqldesppro(ctx, fields, DESCRIBE_ARGUMENT, 1, uint32_t{count} + 1, subprogramName, headingKind, 1,
                            final)) {
                vqldescln(ctx, e);
                return 0;
            }
        }
        if (html && m->rowOpen)
            vqlhtmend(ctx, HTML_TAG_TR);
        vqldesfretxt(ctx, e);
    }
    // The table is still closed if it was opened, which it was not for a function without
    // arguments. A nested walk skips this, since its parent may have more rows to add.
    if (html && outer && m->tableOpen) {
        vqlhtmend(ctx, HTML_TAG_TABLE);
        vqlhtmClropt(ctx, m);
        vqlhtm(ctx, HTML_TAG_P);
    }
    vqldescln(ctx, e);
    return 1;
}

int vqldesproc(ClientContext *ctx, void *object, const char *headingName)
{
    void *list = nullptr;
    uint16_t count = 0;
    uint8_t kind = 0;
    int32_t s = vqldesget(ctx, object, ZDX_DTYPE_PARAM, &list, nullptr, ZDX_ATTR_LIST_ARGUMENTS);
    if (s == 0)
        s = vqldesget(ctx, list, ZDX_DTYPE_PARAM, &count, nullptr, ZDX_ATTR_NUM_PARAMS);
    if (s == 0)
        s = vqldesget(ctx, object, ZDX_DTYPE_PARAM, &kind, nullptr, ZDX_ATTR_PTYPE);
    if (s != 0) {
        vqldesrep(ctx, s);
        return 0;
    }
    const char *name = headingName != nullptr ? headingName : "";
    // Anything that is not a procedure is walked as a function, from position 0 and with count as
    // the end, because its result is one of the counted items. A procedure has no position 0, so
    // its range is shifted by one.
    if (kind == DESCRIBE_PROCEDURE) {
        procedureHeading(ctx, name, false);
        return vqldesppro(ctx, list, DESCRIBE_ARGUMENT, 1, uint32_t{count} + 1, name, 3, 1, 0);
    }
    return vqldesppro(ctx, list, DESCRIBE_ARGUMENT, 0, count, name, 3, 1, 0);
}

int vqldespkg(ClientContext *ctx, void *object)
{
    void *list = nullptr;
    uint16_t count = 0;
    int32_t s = vqldesget(ctx, object, ZDX_DTYPE_PARAM, &list, nullptr, ZDX_ATTR_LIST_SUBPROGRAMS);
    if (s == 0)
        s = vqldesget(ctx, list, ZDX_DTYPE_PARAM, &count, nullptr, ZDX_ATTR_NUM_PARAMS);
    if (s != 0) {
        vqldesrep(ctx, s);
        return 0;
    }
    // Subprograms are numbered from 0, unlike the arguments of a procedure. The first one that
    // fails ends the package listing, with the earlier ones already printed.
    for (uint32_t position = 0; position < count; ++position) {
        void *sub = nullptr, *arguments = nullptr;
        const char *name = nullptr;
        uint32_t nameLength = 0;
        uint16_t argumentCount = 0;
        uint8_t kind = 0;
        s = vqldesprm(ctx, list, position, &sub);
        if (s == 0)
            s = vqldesget(ctx, sub, ZDX_DTYPE_PARAM, &arguments, nullptr, ZDX_ATTR_LIST_ARGUMENTS);
        if (s == 0)
            s = vqldesget(ctx, sub, ZDX_DTYPE_PARAM, &name, &nameLength, ZDX_ATTR_NAME);
        char *copy = nullptr;
        uint32_t copyLength = 0;
        // The walk gets a terminated copy because the attribute comes with a separate length and
        // the headings print it with %s. A null name is copied as an empty text.
        if (s == 0 && !vqldescpy(ctx, name, name != nullptr ? nameLength : 0, &copy, &copyLength))
            return 0;
        if (s == 0)
            s = vqldesget(ctx, arguments, ZDX_DTYPE_PARAM, &argumentCount, nullptr, ZDX_ATTR_NUM_PARAMS);
        if (s == 0)
            s = vqldesget(ctx, sub, ZDX_DTYPE_PARAM, &kind, nullptr, ZDX_ATTR_PTYPE);
        // Stays 0 after a failed status, and also for a kind that is neither procedure nor
        // function; both end the listing with 0.
        int walked = 0;
        if (s != 0) {
            vqldesrep(ctx, s);
        } else if (kind == DESCRIBE_PROCEDURE) {
            procedureHeading(ctx, copy, true);
            walked = vqldesppro(ctx, arguments, DESCRIBE_ARGUMENT, 1, uint32_t{argumentCount} + 1, copy, 4, 1, 0);
        } else if (kind == DESCRIBE_FUNCTION) {
            walked = vqldesppro(ctx, arguments, DESCRIBE_ARGUMENT, 0, argumentCount, copy, 3, 1, 0);
        }
        // The copy is released before the result is tested, so a failed walk does not leave it
        // behind.
        vqlfre(ctx, copy);
        if (!walked)
            return 0;
    }
    return 1;
}
