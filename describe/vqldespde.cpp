/*
** The column listing of DESCRIBE: the three-column rows (name, NOT NULL,
** type) of tables, views and type attributes, and the role and hierarchy
** layouts of hierarchies and analytic views.  The columns are sized from
** LINESIZE; a name or type that does not fit its cell continues on the
** lines below, each text under its own cell; SET DESCRIBE LINENUM numbers
** the rows and INDENT shifts the rows of nested types.  Widths are display
** columns and no character is ever split.  In HTML table mode the heading
** and the rows are table cells and nothing wraps.
*/
#include <cstdio>
#include <cstring>

#include "describe/vqldes.h"
#include "describe/vqldesi.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlmsgf.h"
#include "foundation/vqlstr.h"
#include "platform/nls/nls.h"
#include "report/vqlrpt.h"

namespace {

enum class Layout { plain, role, hierarchy };

/* The widths of one row. */
struct Widths {
    uint32_t lineWidth;         /* L */
    uint32_t name;              /* N */
    uint32_t type;              /* T */
};

/* One text of a row cut into pieces: the first piece on the row, piece k
** of the continuation lines from character k x `fit` (by display width
** `width` instead for the type in a multibyte character set). */
struct Piece {
    const char *text = nullptr;
    size_t bytes = 0;
    size_t done = 0;            /* bytes placed so far */
    size_t fit = 0;             /* characters of a piece */
    size_t width = 0;           /* columns of a piece when cut by width */
    bool overflowed = false;
    bool left() const { return done < bytes; }
};

/* N and T for the percentage of the line given to the name (60 or 80);
** both 0 for a line width of 0. */
int vqldesspln(ClientContext *ctx, uint32_t percentage, uint32_t lineWidth, uint32_t nullWidth, uint32_t *name,
               uint32_t *type)
{
    (void)ctx;
    if (lineWidth == 0) {
        *name = 0;
        *type = 0;
        return 0;
    }
    *name = ((lineWidth - 8) * percentage) / 100 - 2;
    *type = lineWidth - nullWidth - *name - 3;
    return 1;
}

/* Characters of the text that fit into `columns` display columns. */
size_t charsWithin(const znls::Language &lang, const char *text, size_t bytes, size_t columns, size_t *taken)
{
    znls::Iter it = znls::nlsIterOpen(lang, text, static_cast<std::ptrdiff_t>(bytes));
    size_t chars = 0, used = 0;
    for (; !znls::nlsIterAtEnd(it); znls::nlsIterNext(it)) {
        size_t w = static_cast<size_t>(znls::nlsIterDisplayWidth(it));
        if (used + w > columns)
            break;
        used += w;
        ++chars;
    }
    if (taken != nullptr)
        *taken = znls::nlsIterOffset(it);
    return chars;
}

size_t charsOf(const znls::Language &lang, const char *text, size_t bytes)
{
    return znls::nlsCharCount(lang, text, bytes);
}

size_t widthOf(const znls::Language &lang, const char *text, size_t bytes)
{
    return znls::nlsDisplayWidth(lang, text, bytes);
}

/* The fitting rule: whether the text (after a prefix of `prefixWidth`
** columns) fits a cell of `cell` columns.  0 when it fits whole; else 1
** with *count the characters of its first piece.  When the prefix leaves
** no room, *dropped is set and the piece is the cell less the row number
** (LINENUM) or the whole cell. */
int vqldesnmlen(ClientContext *ctx, uint32_t cell, uint64_t prefixAndText, uint32_t prefixWidth, size_t *count,
                bool *dropped, uint32_t numberWidth, const char *text, size_t bytes)
{
    const znls::Language &lang = vqlstrlang(ctx);
    *count = charsOf(lang, text, bytes);
    if (cell >= prefixAndText)
        return 0;
    if (cell > prefixWidth) {
        *count = charsWithin(lang, text, bytes, cell - prefixWidth, nullptr);
        return 1;
    }
    *dropped = true;
    const uint32_t room = ctx->set.describe.lineNumbers ? (cell > numberWidth ? cell - numberWidth : 0) : cell;
    const size_t whole = *count;
    *count = charsWithin(lang, text, bytes, room, nullptr);
    return *count < whole ? 1 : 0;
}

/* Bytes of the first `chars` characters. */
size_t bytesOfChars(const znls::Language &lang, const char *text, size_t bytes, size_t chars)
{
    return znls::nlsByteCount(lang, text, bytes, chars);
}

/* A growing line with its display width. */
struct Line {
    ClientContext *ctx;
    DynamicText *text;
    size_t columns = 0;
    bool ok = true;
    void add(const char *bytes, size_t n, size_t width)
    {
        if (ok && n != 0 && vqlddtapp(ctx, text, bytes, static_cast<uint32_t>(n), 128) == nullptr)
            ok = false;
        columns += width;
    }
    void blanks(size_t n)
    {
        static constexpr char kBlanks[] = "                                ";
        while (n > 0) {
            size_t k = n < sizeof kBlanks - 1 ? n : sizeof kBlanks - 1;
            add(kBlanks, k, k);
            n -= k;
        }
    }
    void padTo(size_t target)
    {
        if (columns < target)
            blanks(target - columns);
    }
    const char *str() const { return text->data != nullptr ? text->data : ""; }
    uint32_t length() const { return text->length; }
    void clear()
    {
        vqlddttnc(ctx, text, 0);
        columns = 0;
    }
};

/* The next piece of the text onto the line. */
void takePiece(const znls::Language &lang, Piece &p, Line &line)
{
    if (!p.left())
        return;
    const char *from = p.text + p.done;
    const size_t rest = p.bytes - p.done;
    size_t n;
    if (p.width != 0)
        charsWithin(lang, from, rest, p.width, &n);
    else
        n = bytesOfChars(lang, from, rest, p.fit);
    if (n == 0)
        n = znls::nlsCharLen(lang, from, rest);   /* a character wider than the cell goes alone */
    if (n == 0)
        n = rest;
    line.add(from, n, widthOf(lang, from, n));
    p.done += n;
}

/* The heading and its underline (text form). */
void printHeading(ClientContext *ctx, Layout layout, const Widths &w, Line &line)
{
    const char *name = vqlmsgtext(ctx, FACILITY_QU2, 730);
    const char *nullHeading = vqlmsgtext(ctx, FACILITY_QU2, 731);
    const char *type = vqlmsgtext(ctx, FACILITY_QU2, 732);
    name = name != nullptr ? name : "";
    nullHeading = nullHeading != nullptr ? nullHeading : "";
    type = type != nullptr ? type : "";
    const int n = static_cast<int>(w.name);
    const bool numbered = ctx->set.describe.lineNumbers != 0;
    vqldestrim(ctx, ctx->lineBufferSize);
    switch (layout) {
    case Layout::plain:
        if (numbered)
            vqlfmt(ctx, CHANNEL_OUTPUT, "           %-*s %-*s %s\n", n - 10, name, 8, nullHeading, type);
        else
            vqlfmt(ctx, CHANNEL_OUTPUT, " %-*s %-*s %s\n", n, name, 8, nullHeading, type);
        break;
    case Layout::role:
        vqlfmt(ctx, CHANNEL_OUTPUT, " %-*s %-4s %s\n", n, name, "Role", type);
        break;
    case Layout::hierarchy:
        /* The heading names the cells in the order the rows fill them. */
        vqlfmt(ctx, CHANNEL_OUTPUT, " %-*s  %-*s %-*s %-4s %s\n", n, "Dim Name", n, "Hier Name", n, name, "Role",
               type);
        break;
    }
    /* The underline: exactly L characters. */
    line.clear();
    for (uint32_t col = 0; col < w.lineWidth; ++col) {
        bool dash = false;
        const uint32_t N = w.name, T = w.type;
        switch (layout) {
        case Layout::plain:
            dash = (numbered ? (col >= 11 && col <= N) : (col >= 1 && col <= N)) || (col >= N + 2 && col < N + 10) ||
                   (col >= N + 11 && col < N + 11 + T);
            break;
        case Layout::role:
            dash = col != 0 && col != N + 1 && col != N + 6;
            break;
        case Layout::hierarchy:
            dash = col != 0 && col != N + 2 && col != 2 * N + 3 && col != 3 * N + 4 && col != 3 * N + 9;
            break;
        }
        line.add(dash ? "-" : " ", 1, 1);
    }
    vqldestrim(ctx, ctx->lineBufferSize);
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", line.str());
}

/* The HTML heading: three heading cells, then a new row. */
void printHtmlHeading(ClientContext *ctx)
{
    HtmlMarkupState *m = ctx->markup;
    for (uint32_t number : {730u, 731u, 732u}) {
        const char *text = vqlmsgtext(ctx, FACILITY_QU2, number);
        if (!m->headerCellOpen)
            vqlhtm(ctx, HTML_TAG_TH_COL);
        vqlhtmwrite(ctx, text != nullptr ? text : "", 1);
        vqlhtmend(ctx, HTML_TAG_TH);
    }
    if (m->rowOpen)
        vqlhtmend(ctx, HTML_TAG_TR);
    vqlhtm(ctx, HTML_TAG_TR);
}

/* A text the printer makes itself, written unmapped. */
void writeRaw(ClientContext *ctx, const char *text)
{
    HtmlMarkupState *m = ctx->markup;
    const uint8_t entmap = m->entmapOn;
    m->entmapOn = 0;
    vqlhtmwrite(ctx, text, 1);
    m->entmapOn = entmap;
}

/* The row of an object table or view: one line naming it and its type. */
void printObjectLine(ClientContext *ctx, const DescribeEntry *e)
{
    const char *word = e->objectKind == DESCRIBE_TABLE ? "TABLE" : "VIEW";
    const char *type = e->typeName != nullptr ? e->typeName : "";
    const char *schema = e->xmlSchema != nullptr ? e->xmlSchema : "";
    const char *element = e->xmlElement != nullptr ? e->xmlElement : "";
    vqldestrim(ctx, ctx->lineBufferSize);
    if (e->xmlElementLength != 0 && e->xmlSchemaLength != 0) {
        if (e->xmlSqlTypeLength != 0)
            vqlfmt(ctx, CHANNEL_OUTPUT,
                   "%s of %s(XMLSchema \"%s\" Element \"%s\") STORAGE Object-relational TYPE \"%s\"\n", word, type,
                   schema, element, e->xmlSqlType);
        else if (e->xmlBinary)
            vqlfmt(ctx, CHANNEL_OUTPUT, "%s of %s(XMLSchema \"%s\" Element \"%s\") STORAGE BINARY\n", word, type,
                   schema, element);
        else
            vqlfmt(ctx, CHANNEL_OUTPUT, "%s of %s(XMLSchema \"%s\" Element \"%s\")\n", word, type, schema, element);
    } else if (e->xmlBinary) {
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s of %s STORAGE BINARY", word, type);
    } else {
        vqlfmt(ctx, CHANNEL_OUTPUT, " %s of %s \n", word, type);
    }
}

/* The cells of one row after the layout: what the row prints and how the
** texts continue. */
struct Row {
    Layout layout;
    Widths w;
    uint32_t prefixWidth;
    bool prefixDropped;
    Piece name, type, dimension, hierarchy;
    bool hasDimensionOrHierarchy;
};

/* The row itself (text or HTML): 1 when the type text continues. */
int vqldesptype(ClientContext *ctx, const DescribeEntry *e, Row &r, Line &cell, const char *typeText)
{
    const znls::Language &lang = vqlstrlang(ctx);
    r.type.text = typeText;
    r.type.bytes = std::strlen(typeText);
    const bool html = vqldeshtml(ctx);
    size_t typeBytes = r.type.bytes;
    if (!html) {
        size_t count = 0;
        bool dropped = false;
        const size_t width = widthOf(lang, typeText, r.type.bytes);
        if (vqldesnmlen(ctx, r.w.type, width, 0, &count, &dropped, 10, typeText, r.type.bytes) != 0) {
            r.type.overflowed = true;
            typeBytes = 0;
            charsWithin(lang, typeText, r.type.bytes, r.w.type, &typeBytes);
            r.type.fit = charsOf(lang, typeText, typeBytes);
            if (znls::nlsIsMultiByte(lang))
                r.type.width = r.w.type;
        }
    }
    r.type.done = typeBytes;
    if (html) {
        HtmlMarkupState *m = ctx->markup;
        if (!m->cellOpen)
            vqlhtm(ctx, HTML_TAG_TD);
        if (r.prefixWidth != 0) {
            char *converted = vqlhtmsptonbsp(ctx, cell.str());
            if (converted == nullptr) {
                vqlieri(ctx, 2182, 1, 0);
                return 0;
            }
            writeRaw(ctx, converted);
            vqlfre(ctx, converted);
        } else {
            vqlhtmwrite(ctx, cell.str(), 1);
        }
        vqlhtmend(ctx, HTML_TAG_TD);
        vqlhtm(ctx, HTML_TAG_TD);
        writeRaw(ctx, e->nullable == 0 ? "NOT NULL" : "&nbsp;");
        vqlhtmend(ctx, HTML_TAG_TD);
        vqlhtm(ctx, HTML_TAG_TD);
        vqlhtmwrite(ctx, typeText, 1);
        vqlhtmend(ctx, HTML_TAG_TD);
        return 0;
    }
    const int typeLength = static_cast<int>(typeBytes);
    if (r.layout == Layout::plain) {
        vqldestrim(ctx, uint64_t{cell.length()} + typeBytes + 15);
        vqlfmt(ctx, CHANNEL_OUTPUT, " %s %8s %.*s\n", cell.str(), e->nullable == 0 ? "NOT NULL" : "", typeLength,
               typeText);
    } else {
        vqldestrim(ctx, uint64_t{cell.length()} + typeBytes + 4);
        vqlfmt(ctx, CHANNEL_OUTPUT, " %s %.*s\n", cell.str(), typeLength, typeText);
    }
    return r.type.overflowed ? 1 : 0;
}

/* The continuation lines: 1, or 0 when the line cannot be built. */
int vqldeswrp(ClientContext *ctx, Row &r, Line &line)
{
    const znls::Language &lang = vqlstrlang(ctx);
    const size_t N = r.w.name, w = r.prefixWidth;
    const bool grouped = r.layout == Layout::hierarchy || r.hasDimensionOrHierarchy;
    while (r.name.left() || r.type.left() || r.dimension.left() || r.hierarchy.left()) {
        line.clear();
        if (r.prefixDropped || r.dimension.overflowed)
            line.blanks(w + 1);
        else if (r.hierarchy.overflowed)
            line.blanks(w + N + 2);
        else if (r.name.overflowed)
            line.blanks(r.hasDimensionOrHierarchy ? 2 * N + w + 4 : w + 1);
        else
            line.blanks(r.hasDimensionOrHierarchy ? 3 * N + 10 : N + 11);
        takePiece(lang, r.dimension, line);
        takePiece(lang, r.hierarchy, line);
        if (grouped)
            line.padTo(2 * N + 4);
        takePiece(lang, r.name, line);
        if (r.type.overflowed && r.type.left()) {
            line.padTo(grouped ? 3 * N + 10 : N + 11);
            takePiece(lang, r.type, line);
        }
        if (!line.ok)
            return 0;
        vqldestrim(ctx, uint64_t{line.length()} + 3);
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", line.str());
    }
    return 1;
}

/* A text's first piece within `cell` columns after the prefix. */
void firstPiece(ClientContext *ctx, Piece &p, const char *text, size_t bytes, uint32_t cell, uint32_t prefixWidth,
                bool *dropped)
{
    const znls::Language &lang = vqlstrlang(ctx);
    p.text = text;
    p.bytes = bytes;
    size_t count = 0;
    const size_t width = widthOf(lang, text, bytes);
    if (vqldesnmlen(ctx, cell, uint64_t{prefixWidth} + width, prefixWidth, &count, dropped, 10, text, bytes) != 0) {
        p.overflowed = true;
        p.fit = count;
        p.done = bytesOfChars(lang, text, bytes, count);
    } else {
        p.done = bytes;
    }
}

bool sameText(ClientContext *ctx, const char *a, uint32_t length, const char *b)
{
    return a != nullptr &&
           znls::nlsStrCompare(vqlstrlang(ctx), a, length, b, znls::kToNul, 0x10000000) == 0;
}

} // namespace

int vqldespde(ClientContext *ctx, DescribeEntry *e, uint32_t position, uint16_t *lineCounter, uint16_t parentLine,
              uint16_t level)
{
    const znls::Language &lang = vqlstrlang(ctx);
    ++*lineCounter;
    const uint16_t number = *lineCounter;

    Row r{};
    const bool measure = sameText(ctx, e->role, e->roleLength, "BASE") || sameText(ctx, e->role, e->roleLength, "CALC");
    r.hasDimensionOrHierarchy = e->dimensionNameLength != 0 || e->hierarchyNameLength != 0;
    if (e->roleLength == 0)
        r.layout = Layout::plain;
    else if (measure || (e->dimensionNameLength != 0 && e->hierarchyNameLength != 0))
        r.layout = Layout::hierarchy;
    else
        r.layout = Layout::role;
    r.w.lineWidth = ctx->set.lineSize < 40 ? 40 : ctx->set.lineSize;
    vqldesspln(ctx, r.layout == Layout::hierarchy ? 80 : 60, r.w.lineWidth, 8, &r.w.name, &r.w.type);
    if (r.layout != Layout::plain)
        r.w.type = r.w.type > 4 ? r.w.type - 4 : 0;
    if (r.layout == Layout::hierarchy)
        r.w.name /= 3;

    const bool numbered = ctx->set.describe.lineNumbers != 0;
    r.prefixWidth = (numbered ? 10u : 0u) + (ctx->set.describe.indent ? 2u * level : 0u);
    const bool html = vqldeshtml(ctx);
    if (html) {
        if (r.w.name < e->nameLength + r.prefixWidth)
            r.w.name = e->nameLength + r.prefixWidth;
        if (r.w.type < e->typeNameLength)
            r.w.type = e->typeNameLength;
    }

    const char *name = e->name != nullptr ? e->name : "";
    firstPiece(ctx, r.name, name, e->nameLength, r.w.name, r.prefixWidth, &r.prefixDropped);
    if (r.prefixDropped)
        r.prefixWidth = numbered ? 10u : 0u;
    if (r.layout == Layout::hierarchy) {
        bool ignored = false;
        firstPiece(ctx, r.dimension, e->dimensionName != nullptr ? e->dimensionName : "", e->dimensionNameLength,
                   r.w.name, r.prefixWidth, &ignored);
        firstPiece(ctx, r.hierarchy, e->hierarchyName != nullptr ? e->hierarchyName : "", e->hierarchyNameLength,
                   r.w.name, r.prefixWidth, &ignored);
    }

    DynamicText *cellText = vqlddtini(ctx);
    DynamicText *lineText = vqlddtini(ctx);
    if (cellText == nullptr || lineText == nullptr) {
        vqlddtfre(ctx, cellText);
        vqlddtfre(ctx, lineText);
        return 0;
    }
    Line line{ctx, lineText};
    Line cell{ctx, cellText};

    if (position == 1 && *lineCounter == 1) {
        if (html)
            printHtmlHeading(ctx);
        else
            printHeading(ctx, r.layout, r.w, line);
    }

    /* The prefix: the row number and its parent's, then the indentation. */
    if (numbered) {
        char parent[16] = "   ";
        if (parentLine != 0)
            std::snprintf(parent, sizeof parent, "%d", parentLine);
        char numbers[32];
        const int n = std::snprintf(numbers, sizeof numbers, "%4d %4s", number, parent);
        cell.add(numbers, static_cast<size_t>(n), static_cast<size_t>(n));
    }
    cell.padTo(r.prefixWidth);
    cell.add(name, r.name.done, widthOf(lang, name, r.name.done));
    if (!html) {
        switch (r.layout) {
        case Layout::plain:
            cell.padTo(r.w.name);
            break;
        case Layout::role: {
            cell.padTo(r.w.name);
            cell.add(" ", 1, 1);
            const size_t start = cell.columns;
            cell.add(e->role, e->roleLength, widthOf(lang, e->role, e->roleLength));
            cell.padTo(start + 4);
            break;
        }
        case Layout::hierarchy: {
            /* Dimension and hierarchy cells, then the name and the role. */
            DynamicText *groupText = vqlddtini(ctx);
            if (groupText == nullptr)
                break;
            Line group{ctx, groupText};
            if (measure && !(e->dimensionNameLength != 0 && e->hierarchyNameLength != 0)) {
                group.blanks(2 * size_t{r.w.name} + 2);
            } else {
                group.add(r.dimension.text, r.dimension.done, widthOf(lang, r.dimension.text, r.dimension.done));
                group.padTo(r.w.name);
                group.blanks(2);
                const size_t start = group.columns;
                group.add(r.hierarchy.text, r.hierarchy.done, widthOf(lang, r.hierarchy.text, r.hierarchy.done));
                group.padTo(start + r.w.name);
            }
            group.add(" ", 1, 1);
            const size_t nameStart = group.columns;
            group.add(cell.str(), cell.length(), cell.columns);
            group.padTo(nameStart + r.w.name);
            group.add(" ", 1, 1);
            const size_t roleStart = group.columns;
            group.add(e->role, e->roleLength, widthOf(lang, e->role, e->roleLength));
            group.padTo(roleStart + 4);
            cell.clear();
            cell.add(group.str(), group.length(), group.columns);
            if (!group.ok)
                cell.ok = false;
            vqlddtfre(ctx, groupText);
            break;
        }
        }
    }

    int result = cell.ok ? 1 : 0;
    DescribeEntry shown = *e;
    const bool rowObject = e->typedTable && sameText(ctx, e->name, e->nameLength, "SYS_NC_ROWINFO$");
    if (rowObject)
        shown.isXmlType = 0;
    char *typeText = result ? vqldesctype(ctx, &shown) : nullptr;
    if (typeText == nullptr) {
        result = 0;
    } else if (rowObject && (e->dataType == 108 || e->dataType == 122)) {
        printObjectLine(ctx, e);
    } else {
        if (e->encrypted) {
            const size_t length = std::strlen(typeText);
            auto *withSuffix = static_cast<char *>(vqlaloe(ctx, length + sizeof " ENCRYPT"));
            if (withSuffix != nullptr)
                std::snprintf(withSuffix, length + sizeof " ENCRYPT", "%s %s", typeText, "ENCRYPT");
            vqlfre(ctx, typeText);
            typeText = withSuffix;
        }
        if (typeText == nullptr) {
            result = 0;
        } else {
            vqldesptype(ctx, e, r, cell, typeText);
            if (!html && (r.name.left() || r.type.left() || r.dimension.left() || r.hierarchy.left()))
                result = vqldeswrp(ctx, r, line);
        }
    }
    vqlfre(ctx, typeText);
    vqlddtfre(ctx, cellText);
    vqlddtfre(ctx, lineText);
    return result;
}
