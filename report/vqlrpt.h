/*
** Records of the report writer that the rest of the system creates, reads or
** releases: break elements, compute records, title records and the HTML
** markup state.
*/
#ifndef VQLRPT_H
#define VQLRPT_H

#include <cstdint>

#include "platform/fp/fp.h"
#include "platform/number/number.h"

struct ClientContext;
struct SelectColumn;
struct ComputeAccumulator;

struct BreakElement {
    BreakElement *next;
    BreakElement *chainNext;
    char *name;                 /* owned; the fixed elements use static words */
    SelectColumn *column;
    char *held;
    ComputeAccumulator **accumulators;
    uint32_t accumulatorCount;
    uint32_t skipPage;
    uint32_t skipLines;
    uint32_t duplicates;
    uint32_t heldLength;        /* 0xFFFFFFFF = no value */
    uint32_t heldSize;          /* bytes held can take; copies are cut there */
};

/* The most functions one COMPUTE record carries. */
constexpr uint32_t COMPUTE_FUNCTION_LIMIT = 20;

/* One COMPUTE setting: the functions computed OF one column ON one BREAK
** element.  Kept in the ClientContext list computeRecords in the order
** defined. */
struct ComputeRecord {
    ComputeRecord *next;
    char *ofName;               /* owned, as typed */
    char *onName;               /* owned, as typed: "report", "page", "row" or a break column */
    BreakElement *element;      /* bound for the current query by the report driver */
    uint32_t functionCount;     /* 1 to COMPUTE_FUNCTION_LIMIT */
    uint32_t functions[COMPUTE_FUNCTION_LIMIT];     /* ComputeFunction codes, in the order given */
    char *labels[COMPUTE_FUNCTION_LIMIT];           /* owned; the function's word when no LABEL was given */
};

/* Which value area an accumulator keeps, by the column's fetched type. */
enum : uint8_t { ACCUM_OTHER = 0, ACCUM_NUMBER = 1, ACCUM_FLOAT = 2, ACCUM_DOUBLE = 3, ACCUM_TEXT = 4 };

/* The size of a text minimum or maximum buffer; longer values are cut. */
constexpr uint32_t ACCUM_TEXT_SIZE = 4001;

/* The running values of one ComputeRecord over one select column for the
** query being reported.  A number with len 0, a clear set flag or a text
** length 0 means "no value". */
struct ComputeAccumulator {
    ComputeAccumulator *next;
    SelectColumn *column;
    ComputeRecord *compute;
    uint32_t nonNullCount;
    uint32_t rowCount;
    uint8_t kind;
    uint8_t onPage;             /* the record is ON PAGE */
    znum::Number sum, sumOfSquares, minimum, maximum;
    zfp::FloatSummary floats;
    zfp::DoubleSummary doubles;
    char *minimumText;          /* ACCUM_TEXT_SIZE bytes, text columns only */
    char *maximumText;
    uint32_t minimumLength, maximumLength;
};

/* One of the four titles (TTITLE, BTITLE, REPHEADER, REPFOOTER), made with
** the ClientContext and never freed before it. */
struct TitleRecord {
    uint32_t titleOn;
    uint8_t titleHeadsep;       /* HEADSEP when an old-form title was stored */
    int16_t textLength;
    char *text;                 /* owned; null when no title is defined */
    uint32_t oldForm;           /* 1: one string split at titleHeadsep; 0: an item list */
    uint32_t lineCount;
    uint32_t pageMode;          /* REPHEADER and REPFOOTER: 1 = PAGE */
};

struct HtmlMarkupState {
    uint8_t markupFlags;        /* 0x1 HTML on, 0x2 stdout document begun, 0x4 spool document begun */
    uint8_t spoolOption;
    uint8_t stdoutBegin;
    uint8_t entmapOn;
    uint8_t preformatOn;
    uint8_t cellOpen;
    uint8_t rowOpen;
    uint8_t headerCellOpen;
    uint8_t tableOpen;
    uint8_t titleTable;
    uint8_t headOpen;
    uint8_t htmlOpen;
    uint8_t bodyOpen;
    uint8_t preOpen;
    uint8_t htmlHeadingsDue;
    char *generatorText;
    char *bodyText;
    char *headText;
    char *tableText;
    char *rowBuffer;
    uint32_t rowBufferSize;
};

/* HTML tag numbers of the markup writer's tag table. */
enum HtmlTag : int {
    HTML_TAG_HTML = 0, HTML_TAG_HEAD = 1, HTML_TAG_TITLE = 2, HTML_TAG_BODY = 3, HTML_TAG_PRE = 4,
    HTML_TAG_BR = 5, HTML_TAG_B = 6, HTML_TAG_TR = 7, HTML_TAG_TH = 8, HTML_TAG_TD = 9, HTML_TAG_TABLE = 10,
    HTML_TAG_META = 11, HTML_TAG_META_NAME = 12, HTML_TAG_P = 13, HTML_TAG_CENTER = 14, HTML_TAG_TD_RIGHT = 15,
    HTML_TAG_TH_COL = 16, HTML_TAG_STYLE = 17, HTML_TAG_COUNT = 18
};

/* The default HEAD and TABLE texts of SET MARKUP HTML (BODY is empty). */
extern const char *const HtmlDefaultHead;
extern const char *const HtmlDefaultTable;
/* Makes the markup state of an instance with the default markup stored as
** SET MARKUP would store it; null when memory is short. */
HtmlMarkupState *vqlhtmini(ClientContext *ctx);
/* 1 while HTML markup is switched on (SET MARKUP HTML ON or -M), else 0. */
int vqlhtmon(const ClientContext *ctx);
/* 1 while output takes HTML markup: HTML markup on and CSV markup off, since
** CSV takes precedence over HTML wherever both are on; else 0.  Tags, line
** breaks and entity mapping around printed text ask this. */
int vqlhtmout(const ClientContext *ctx);
/* Writes the opening (vqlhtm) or closing (vqlhtmend) text of a tag when HTML
** is on, and keeps the tag's open flag; both return 1. */
int vqlhtm(ClientContext *ctx, int tag);
int vqlhtmend(ClientContext *ctx, int tag);
void vqlhtmbitset(ClientContext *ctx, uint8_t bits, uint8_t *flagByte);
void vqlhtmbitclr(ClientContext *ctx, uint8_t bits, uint8_t *flagByte);
int vqlhtmbittst(ClientContext *ctx, uint8_t bits, uint8_t flagByte);
/* Copies a NUL-terminated text into a destination of destSize bytes, mapping
** < > & " to entities when HTML and ENTMAP are on.  Never writes past the
** destination: a text that does not fit is cut at a whole character (or
** entity) and *cut is set.  Returns the bytes written without the NUL. */
uint32_t vqlhtmemap(ClientContext *ctx, const char *source, char *dest, uint32_t destSize, HtmlMarkupState *m,
                    bool *cut);
void vqlhtmfre(ClientContext *ctx, HtmlMarkupState *state);
/* Sets (set 1) or clears the open flag of a tag without writing anything. */
void vqlhtmSetClrTag(ClientContext *ctx, HtmlMarkupState *state, int tag, int set);
/* Clears the open flags of cells, rows, tables, head and pre, and the
** pending headings row. */
void vqlhtmClropt(ClientContext *ctx, HtmlMarkupState *state);
/* Writes the text on the report output, with a line feed when newline is 1. */
int vqlhtmwrite(ClientContext *ctx, const char *text, int newline);
/* Writes "&nbsp;" unmapped. */
void vqlhtmnbsp(ClientContext *ctx);
/* Writes n empty cells. */
void vqlhtmtdnbsp(ClientContext *ctx, int n);
/* A new text, owned by the caller, with every blank written as "&nbsp;";
** null when memory is short. */
char *vqlhtmsptonbsp(ClientContext *ctx, const char *text);
/* Copies length bytes and a NUL; a null source copies nothing.  Returns 1. */
int vqlhtmsettxt(ClientContext *ctx, const char *source, uint32_t length, char *destination);
/* Fits the row buffer (and the formatting buffer) to the HTML setting;
** 1, or 0 when memory is short. */
int vqlhtmupdbuf(ClientContext *ctx);

/* The document prologue: html, head, the meta tags, the HEAD text or the
** built-in style sheet and title, and body. */
void vqlhtmprttag(ClientContext *ctx, HtmlMarkupState *state);
/* Begins an HTML document on the standard output (the -M option). */
void vqlhtmosbeg(ClientContext *ctx);
/* Begins the document in a newly opened spool file (SPOOL with HTML SPOOL ON). */
void vqlhtmspbeg(ClientContext *ctx);
/* Ends the standard-output document at exit. */
void vqlhtmstdend(ClientContext *ctx);
/* Ends the spool file's document when spooling stops. */
void vqlhtmspend(ClientContext *ctx);

/* SET MARKUP and the -M option: reads HTML and CSV markup options from the
** text.  mode 1 is the command line, 2 the SET command; *status is 1 on
** success and 0 after an error (already reported).  Returns the position
** after what was read. */
const char *vqlhtmsetmu(ClientContext *ctx, const char *text, int mode, uint32_t *status);
/* SET MARKUP: the text after the option word at *position (optionName is the
** word as SET names it); 1 on success, *position then after what was read. */
int vqlhtmset(ClientContext *ctx, const char *optionName, const char **position);
/* The HTML sub-options after SET MARKUP HTML [ON|OFF]. */
const char *vqlhtmsetopts(ClientContext *ctx, const char *text, uint32_t *status, int mode);

/* The current date through a date format model into buffer; *length is the
** buffer's size on entry and the bytes written on return.  0, or 1 with an
** empty (zero-filled) buffer when the date cannot be formatted. */
int vqlgdtgdate(ClientContext *ctx, char *buffer, uint32_t *length, const char *format, uint32_t formatLength);

/* CLEAR: the teardown clears COLUMNS, BREAKS and COMPUTES through it. */
int vqlcle(ClientContext *ctx, const char *text);

#endif
