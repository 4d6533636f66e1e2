/*
** The SET option table itself: 123 rows in the order that the matcher, SHOW
** ALL and STORE SET depend on, each with the place of its value in the
** ClientContext.  Values kept directly in the context are reached by offset;
** values inside records that the context points to are reached through a
** small function, since the record may not exist yet.
**
** The checks at the end hold the table to its invariants at compile time:
** identifiers unique and in range, every text limit within its field.
*/
#include <algorithm>
#include <cstddef>

#include "admin/vqladm.h"
#include "vqlctx.h"
#include "report/vqlrpt.h"
#include "exec/vqlses.h"
#include "vqlspool.h"
#include "state/vqlsso.h"

namespace {

// The reach functions return whatever pointer the context holds at the time of the call, null
// included. The result follows the record's lifetime and must be fetched again once the record may
// have been replaced. For APPINFO, render turns null into OFF with an empty text.
void *reachAppInfo(ClientContext *ctx) { return ctx->appInfoStack; }
// Null is a usable answer here: render takes a missing record as AUTOTRACE_OFF, so the option has
// a text before its record exists.
void *reachAutotrace(ClientContext *ctx) { return ctx->autotrace; }
// The four title rows lack the S flag and have no case in render, so vqlssogetv2 refuses them
// whether or not this pointer is null.
void *reachBtitle(ClientContext *ctx) { return ctx->btitle; }
void *reachTtitle(ClientContext *ctx) { return ctx->ttitle; }
// Header, footer and both page titles share the TitleRecord type, so their rows differ in the
// function they name and not in the field size.
void *reachRepheader(ClientContext *ctx) { return ctx->repheader; }
void *reachRepfooter(ClientContext *ctx) { return ctx->repfooter; }
// A null record here makes render return false, unlike APPINFO and AUTOTRACE, which have a text
// for that state.
void *reachMarkup(ClientContext *ctx) { return ctx->markup; }
/* SPOOL's word belongs to the spool record, which exists only while SPOOL
** has been used. */
void *reachSpool(ClientContext *ctx) { return ctx->spool != nullptr ? &ctx->spool->spooling : nullptr; }
/* _PRELIM is bit 0 of the session's preliminary-request word. */
void *reachPrelim(ClientContext *ctx)
{
    // The address lies inside the session record, so it is valid no longer than that session.
    // Without a session the answer is null rather than an address computed from a null pointer.
    return ctx->session != nullptr ? &ctx->session->preliminaryRequested : nullptr;
}

// Short names keep a table row on one line. These are joined with | in the flags column and tested
// with &, so a row may carry several: ARRAYSIZE has S, H and T, while ROLE has S alone. Changing
// T, V or R in a row also changes a total asserted at the end of the file.
constexpr uint32_t S = SETFLAG_SET, H = SETFLAG_SHOW, T = SETFLAG_STORE, V = SETFLAG_VARIABLE,
                   R = SETFLAG_WEB_REFUSED;
// Also combined with |, and 0 where a row has no value type. A switchable character option is
// ONOFF with CHR, PAUSE is ONOFF with TXT, and HISTORY joins ONOFF, INT and STO. The limit check
// below looks at the TXT and CHR bits, so setting one of them brings the row under that check if
// its field kind matches.
constexpr uint32_t OWN = SETTYPE_OWN, ONOFF = SETTYPE_ONOFF, CHR = SETTYPE_CHAR, TXT = SETTYPE_TEXT,
                   INT = SETTYPE_INT, STO = SETTYPE_STORE;
// Unlike the flags, these are compared for equality, so a row takes exactly one. With 88 of the
// 123 rows in A, the other 35 are in N.
constexpr uint32_t A = SETCLASS_ALL, N = SETCLASS_NAMED;
// Below 2147483647, the largest signed 32-bit number, so a value up to this limit prints unchanged
// through the int32_t cast in render.
constexpr int32_t BIG = 2000000000;

/* SUFFIX keeps the longest text that its field in the context can hold. */
constexpr int32_t kSuffixLimit =
    std::min<int32_t>(21, static_cast<int32_t>(sizeof(static_cast<ClientContext *>(nullptr)->suffix)));

} // namespace

// Fills the last four columns of a row: kind, size, offset and a null reach function. FIELD(word,
// set.arraySize) gives the word kind with the size and offset of that member, and the member may
// be nested as here. The null pointer is not followed, since sizeof does not evaluate its operand.
// For a textPointer field the size is that of the pointer, not of the text, so it cannot serve as
// a limit for the characters.
#define FIELD(kind, member)                                                                                   \
    SetFieldKind::kind, static_cast<uint32_t>(sizeof(static_cast<ClientContext *>(nullptr)->member)),          \
        static_cast<uint32_t>(offsetof(ClientContext, member)), nullptr
// The offset is 0 and has no meaning here; the function supplies the address instead. The function
// returns void *, so the compiler cannot check that type is what it points to: a wrong type would
// give the row a wrong size and have the field read as something else.
#define REACHED(kind, type, function) SetFieldKind::kind, static_cast<uint32_t>(sizeof(type)), 0u, function
// For rows whose value has no place in the context. render skips the lookup for this kind, and the
// limit check insists that the reach function stays null.
#define NOFIELD SetFieldKind::none, 0u, 0u, nullptr

// The row number is itself an interface: vqlssogetv2 takes it as rowIndex, so inserting or moving
// a row changes which option a given number means. Another source file reads the table too, so its
// external linkage must come from an earlier declaration; constexpr alone would make it local. Two
// rows may share a field, as WRAP and TRUNCATE do with opposite meanings. In a CHR row the column
// before the maximum holds a character, such as '.' for CONCAT, and not a lower bound. The last
// row, with a null keyword, marks the end.
constexpr SetOptionDescriptor vqlsso_opttab[SET_OPTION_COUNT + 1] = {
    {"all", 0, SETOPT_ALL, H, 0, 0, 0, N, NOFIELD},
    {"appinfo", 4, SETOPT_APPINFO, S | H | T, OWN, 0, 49, A, REACHED(record, AppInfoStack, reachAppInfo)},
    {"arraysize", 5, SETOPT_ARRAYSIZE, S | H | T, INT | STO, 1, 5000, A, FIELD(word, set.arraySize)},
    {"autocommit", 4, SETOPT_AUTOCOMMIT, S | H | T | V, OWN, 0, BIG, A, FIELD(record, set.autocommit)},
    {"autoprint", 5, SETOPT_AUTOPRINT, S | H | T, ONOFF | STO, 0, 0, A, FIELD(word, set.autoprint)},
    {"autorecovery", 12, SETOPT_AUTORECOVERY, S | H | T | V, ONOFF | STO, 0, 0, A, FIELD(word, set.autorecovery)},
    {"autotrace", 5, SETOPT_AUTOTRACE, S | H | T, OWN, 0, 0, A, REACHED(record, AutotraceRecord, reachAutotrace)},
    {"blockterminator", 3, SETOPT_BLOCKTERMINATOR, S | H | T, ONOFF | CHR, '.', 1, A, FIELD(byte, set.blockTerminator)},
    {"btitle", 3, SETOPT_BTITLE, H, 0, 0, 0, A, REACHED(record, TitleRecord, reachBtitle)},
    {"buffer", 3, SETOPT_BUFFER, S | H, TXT, 0, 16, N, FIELD(text, currentBufferName)},
    {"case", 0, SETOPT_CASE, V, 0, 0, 0, A, FIELD(word, set.caseWord)},
    {"closecursor", 8, SETOPT_CLOSECURSOR, S | H | R, ONOFF | STO, 0, 0, N, FIELD(word, set.closeCursor)},
    {"cmdsep", 4, SETOPT_CMDSEP, S | H | T | V, ONOFF | CHR, ';', 1, A, FIELD(byte, special.cmdSep)},
    {"colinvisible", 6, SETOPT_COLINVISIBLE, S | H | T | V, ONOFF | STO, 0, 0, A, FIELD(word, set.colInvisible)},
    {"coljson", 7, SETOPT_COLJSON, S | H | T | V, ONOFF | STO, 0, 0, A, FIELD(word, set.colJson)},
    {"colsep", 6, SETOPT_COLSEP, S | H | T, OWN, 0, 3000, A, FIELD(textPointer, colsepText)},
    {"command", 0, SETOPT_COMMAND, V, 0, 0, 0, A, NOFIELD},
    {"compatibility", 3, SETOPT_COMPATIBILITY, S | H | T, OWN, 0, 0, A, FIELD(word, set.compatibility)},
    {"con_name", 0, SETOPT_CON_NAME, H, TXT, 0, 0, N, NOFIELD},
    {"con_id", 0, SETOPT_CON_ID, H, TXT, 0, 0, N, NOFIELD},
    {"concat", 3, SETOPT_CONCAT, S | H | T | V, ONOFF | CHR, '.', 1, A, FIELD(byte, special.concat)},
    {"constraints", 10, SETOPT_CONSTRAINTS, S, 0, 0, 0, N, NOFIELD},
    {"copycommit", 5, SETOPT_COPYCOMMIT, S | H | T, INT | STO, 0, 5000, A, FIELD(word, set.copyCommit)},
    {"copytypecheck", 0, SETOPT_COPYTYPECHECK, S | H | T, ONOFF | STO, 0, 0, A, FIELD(word, set.copyTypeCheck)},
    {"define", 3, SETOPT_DEFINE, S | H | T | V, ONOFF | CHR, '&', 1, A, FIELD(byte, special.define)},
    {"describe", 4, SETOPT_DESCRIBE, S | H | T, OWN, 1, 50, A, FIELD(record, set.describe)},
    {"document", 3, SETOPT_DOCUMENT, S | H | T | V | R, ONOFF | STO, 0, 0, N, FIELD(word, set.document)},
    {"echo", 0, SETOPT_ECHO, S | H | T | V, ONOFF, 0, 0, A, FIELD(word, set.echo)},
    {"editfile", 5, SETOPT_EDITFILE, S | H | T | R, OWN, 0, 513, A, FIELD(textPointer, editFileName)},
    {"embedded", 3, SETOPT_EMBEDDED, S | H | T | V, ONOFF | STO, 0, 0, A, FIELD(word, set.embedded)},
    {"endbuftoken", 7, SETOPT_ENDBUFTOKEN, S | H | R, CHR, 0, 512, N, FIELD(textPointer, endBufToken)},
    {"errors", 3, SETOPT_ERRORS, H, 0, 0, 0, N, NOFIELD},
    {"errorlogging", 5, SETOPT_ERRORLOGGING, S | H, ONOFF | STO, 0, 0, A, FIELD(word, errorLogState)},
    {"escape", 3, SETOPT_ESCAPE, S | H | T | V, ONOFF | CHR, '\\', 1, A, FIELD(byte, special.escape)},
    {"escchar", 5, SETOPT_ESCCHAR, S | H | T | V, ONOFF | CHR, 0, 1, A, FIELD(byte, set.escChar)},
    {"exitcommit", 5, SETOPT_EXITCOMMIT, S | H | T | V, ONOFF | STO, 0, 0, A, FIELD(word, set.exitCommit)},
    {"feedback", 4, SETOPT_FEEDBACK, S | H | T | V, OWN, 0, 50000, A, FIELD(word, set.feedback)},
    {"flagger", 0, SETOPT_FLAGGER, S | H | T, OWN, 0, 0, A, FIELD(word, set.flagger)},
    {"flush", 3, SETOPT_FLUSH, S | H | T | V | R, ONOFF | STO, 0, 0, A, FIELD(word, set.flush)},
    {"fullcolname", 5, SETOPT_FULLCOLNAME, S | H | T | V, ONOFF | STO, 0, 0, A, FIELD(word, set.fullColName)},
    {"heading", 3, SETOPT_HEADING, S | H | T | V, ONOFF | STO, 0, 0, A, FIELD(word, set.heading)},
    {"headsep", 5, SETOPT_HEADSEP, S | H | T | V, ONOFF | CHR, '|', 1, A, FIELD(byte, set.headSep)},
    {"history", 4, SETOPT_HISTORY, S | H | T | V, ONOFF | INT | STO, 0, 100000, A, FIELD(word, set.history)},
    {"instance", 8, SETOPT_INSTANCE, S | H | T, OWN, 0, 0, A, FIELD(textPointer, instanceText)},
    {"linesize", 3, SETOPT_LINESIZE, S | H | T | V, INT | STO, 1, 32767, A, FIELD(word, set.lineSize)},
    {"lno", 0, SETOPT_LNO, H | V | R, 0, 0, 0, A, NOFIELD},
    {"loboffset", 5, SETOPT_LOBOFFSET, S | H | T | V, INT | STO, 1, BIG, A, FIELD(word, set.lobOffset)},
    {"lobprefetch", 7, SETOPT_LOBPREFETCH, S | H | T | V, INT | STO, 0, 32767, A, FIELD(word, set.lobPrefetch)},
    {"logsource", 9, SETOPT_LOGSOURCE, S | H | T, OWN, 0, 513, A, FIELD(textPointer, logSourceText)},
    {"long", 0, SETOPT_LONG, S | H | T | V, INT | STO, 1, BIG, A, FIELD(word, set.longWidth)},
    {"longchunksize", 5, SETOPT_LONGCHUNKSIZE, S | H | T, INT, 1, BIG, A, FIELD(word, set.longChunkSize)},
    {"markup", 4, SETOPT_MARKUP, S | H | T, OWN, 0, 0, A, REACHED(record, HtmlMarkupState, reachMarkup)},
    {"maxdata", 4, SETOPT_MAXDATA, S | H | R, INT, 500, 60000, N, FIELD(word, set.maxData)},
    {"newpage", 4, SETOPT_NEWPAGE, S | H | T | V | R, OWN, 0, 999, A, FIELD(word, set.newPage)},
    {"null", 0, SETOPT_NULL, S | H | T | V, TXT | STO, 0, 51, A, FIELD(text, set.nullText)},
    {"numformat", 4, SETOPT_NUMFORMAT, S | H | T | V, TXT, 0, 128, A, FIELD(text, set.numFormat)},
    {"numwidth", 3, SETOPT_NUMWIDTH, S | H | T | V, INT | STO, 2, 128, A, FIELD(word, set.numWidth)},
    {"oscode", 0, SETOPT_OSCODE, V, 0, 0, 0, A, FIELD(word, set.osCode)},
    {"pagesize", 5, SETOPT_PAGESIZE, S | H | T | V, INT | STO, 0, 50000, A, FIELD(word, set.pageSize)},
    {"parameters", 9, SETOPT_PARAMETERS, H, TXT, 0, 0, N, NOFIELD},
    {"pause", 3, SETOPT_PAUSE, S | H | T | V, ONOFF | TXT, 0, 100, A, FIELD(record, set.pause)},
    {"pdbs", 0, SETOPT_PDBS, H, TXT, 0, 0, N, NOFIELD},
    {"pdbdetails", 6, SETOPT_PDBDETAILS, H, TXT, 0, 0, N, NOFIELD},
    {"pno", 0, SETOPT_PNO, S | H | V | R, INT | STO, 0, 99999, A, FIELD(word, set.pageNumber)},
    {"recsep", 0, SETOPT_RECSEP, S | H | T, OWN, 0, 0, A, FIELD(word, set.recsep)},
    {"recsepchar", 0, SETOPT_RECSEPCHAR, S | H | T, CHR, ' ', 1, A, FIELD(byte, set.recsepChar)},
    {"recyclebin", 5, SETOPT_RECYCLEBIN, H, 0, 0, 0, N, NOFIELD},
    {"release", 3, SETOPT_RELEASE, H | V, 0, 0, 0, A, FIELD(word, set.serverVersion)},
    {"repfooter", 4, SETOPT_REPFOOTER, H | V, 0, 0, 0, A, REACHED(record, TitleRecord, reachRepfooter)},
    {"repheader", 4, SETOPT_REPHEADER, H | V, 0, 0, 0, A, REACHED(record, TitleRecord, reachRepheader)},
    {"role", 4, SETOPT_ROLE, S, 0, 0, 0, N, NOFIELD},
    {"rowlimit", 5, SETOPT_ROWLIMIT, S | H | T, OWN | STO, 1, BIG, A, FIELD(word64, set.rowLimit)},
    {"rowprefetch", 7, SETOPT_ROWPREFETCH, S | H | T | V, INT | STO, 1, 32767, A, FIELD(word, set.rowPrefetch)},
    {"scan", 0, SETOPT_SCAN, S | H | V, ONOFF | STO, 0, 0, N, FIELD(word, set.scan)},
    {"securedcol", 10, SETOPT_SECUREDCOL, S | H | T, ONOFF | STO, 0, 512, A, FIELD(record, set.securedCol)},
    {"serveroutput", 9, SETOPT_SERVEROUTPUT, S | H | T, ONOFF, 0, 0, A, FIELD(record, set.serverOutput)},
    {"sga", 3, SETOPT_SGA, H, OWN, 0, 0, N, NOFIELD},
    {"shiftinout", 5, SETOPT_SHIFTINOUT, S | H | T | R, OWN, 0, 0, A, FIELD(word, set.shiftInOut)},
    {"showmode", 4, SETOPT_SHOWMODE, S | H | T | V | R, OWN, 0, 0, A, FIELD(word, set.showMode)},
    {"space", 3, SETOPT_SPACE, S | H | V | R, INT | STO, 0, 10, N, FIELD(word, set.space)},
    {"spool", 4, SETOPT_SPOOL, H | V | R, 0, 0, 0, A, REACHED(word, uint32_t, reachSpool)},
    {"sql", 0, SETOPT_SQL, V, 0, 0, 0, A, NOFIELD},
    {"sqlblanklines", 5, SETOPT_SQLBLANKLINES, S | H | T | R, ONOFF | STO, 0, 0, A, FIELD(word, set.sqlBlankLines)},
    {"sqlcase", 4, SETOPT_SQLCASE, S | H | T | V, OWN, 0, 0, A, FIELD(word, set.sqlCase)},
    {"sqlcode", 0, SETOPT_SQLCODE, H | V, 0, 0, 0, A, FIELD(word, sqlcode)},
    {"sqlcontinue", 4, SETOPT_SQLCONTINUE, S | H | T | V | R, TXT | STO, 0, 21, A, FIELD(text, sqlContinue)},
    {"sqlnumber", 4, SETOPT_SQLNUMBER, S | H | T | V | R, ONOFF | STO, 0, 0, A, FIELD(word, set.sqlNumber)},
    {"quilletcompatibility", 13, SETOPT_QUILLETCOMPATIBILITY, S | H | T, TXT, 0, 60, A,
     FIELD(word, quilletCompatibility)},
    {"sqlprefix", 6, SETOPT_SQLPREFIX, S | H | T | V | R, ONOFF | CHR, '#', 1, A, FIELD(byte, set.sqlPrefix)},
    {"sqlprompt", 4, SETOPT_SQLPROMPT, S | H | T | V | R, TXT | STO, 0, 51, A, FIELD(text, sqlPrompt)},
    {"sqlterminator", 4, SETOPT_SQLTERMINATOR, S | H | T | V, ONOFF | CHR, ';', 1, A, FIELD(byte, special.sqlTerminator)},
    {"statementcache", 10, SETOPT_STATEMENTCACHE, S | H | T | V, INT | STO, 0, 32767, A, FIELD(word, set.statementCache)},
    {"suffix", 3, SETOPT_SUFFIX, S | H | T | V | R, TXT | STO, 0, kSuffixLimit, A, FIELD(text, suffix)},
    {"tab", 0, SETOPT_TAB, S | H | T | V | R, ONOFF | STO, 0, 0, A, FIELD(word, set.tab)},
    {"termout", 4, SETOPT_TERMOUT, S | H | T | V | R, ONOFF | STO, 0, 0, A, FIELD(word, set.termOut)},
    {"time", 2, SETOPT_TIME, S | H | T | V | R, ONOFF | STO, 0, 0, N, FIELD(word, set.time)},
    {"timing", 4, SETOPT_TIMING, S | H | T | V, ONOFF | STO, 0, 0, A, FIELD(word, set.timing)},
    {"transaction", 0, SETOPT_TRANSACTION, S, 0, 0, 0, N, NOFIELD},
    {"trigger", 0, SETOPT_TRIGGER, V, 0, 0, 0, A, FIELD(byte, set.trigger)},
    {"trimout", 4, SETOPT_TRIMOUT, S | H | T | V | R, ONOFF | STO, 0, 0, A, FIELD(word, set.trimOut)},
    {"trimspool", 5, SETOPT_TRIMSPOOL, S | H | T | R, ONOFF | STO, 0, 0, A, FIELD(word, set.trimSpool)},
    {"truncate", 3, SETOPT_TRUNCATE, S | R, ONOFF | STO, 0, 0, A, FIELD(word, set.truncate)},
    {"ttitle", 3, SETOPT_TTITLE, H | V, 0, 0, 0, A, REACHED(record, TitleRecord, reachTtitle)},
    {"underline", 3, SETOPT_UNDERLINE, S | H | T | V, ONOFF | CHR, '-', 1, A, FIELD(byte, set.underline)},
    {"user", 0, SETOPT_USER, H | V, 0, 0, 0, A, FIELD(text, set.userVariableText)},
    {"verify", 3, SETOPT_VERIFY, S | H | T | V, ONOFF | STO, 0, 0, A, FIELD(word, set.verify)},
    {"wrap", 3, SETOPT_WRAP, S | H | T | V, ONOFF, 0, 0, A, FIELD(word, set.truncate)},
    {"xmloptimizationcheck", 6, SETOPT_XMLOPTIMIZATIONCHECK, S | H | T, OWN, 0, 0, A,
     FIELD(byte, set.xmlOptimizationCheck)},
    {"xquery", 0, SETOPT_XQUERY, S | H, OWN, 0, 0, N, NOFIELD},
    {"spparameters", 11, SETOPT_SPPARAMETERS, H, TXT, 0, 0, N, NOFIELD},
    {"edition", 7, SETOPT_EDITION, H, TXT, 0, 0, N, NOFIELD},
    {"_at_10_1", 0, SETOPT_AT_10_1, S | H, ONOFF | STO, 0, 0, N, FIELD(word, set.at101)},
    {"_copylowvalue", 0, SETOPT_COPYLOWVALUE, S | H, ONOFF | STO, 0, 0, N, FIELD(word, set.copyLowValue)},
    {"_copynumbertofloat", 0, SETOPT_COPYNUMBERTOFLOAT, S | H, ONOFF | STO, 0, 0, N, FIELD(word, set.copyNumberToFloat)},
    {"_zdxclientversion", 0, SETOPT_ZDXCLIENTVERSION, H, 0, 0, 0, N, NOFIELD},
    {"_prelim", 0, SETOPT_PRELIM, S | H, ONOFF, 0, 0, N, REACHED(word, uint32_t, reachPrelim)},
    {"_restrict", 0, SETOPT_RESTRICT, H, 0, 0, 0, N, NOFIELD},
    {"_so_10_1", 0, SETOPT_SO_10_1, S | H, ONOFF | STO, 0, 0, N, FIELD(word, set.so101)},
    {"_showrowship", 0, SETOPT_SHOWROWSHIP, S | H, ONOFF | STO, 0, 0, N, FIELD(word, set.showRowship)},
    {"_vfstype", 0, SETOPT_VFSTYPE, H, 0, 0, 0, N, NOFIELD},
    {"xmlformat", 5, SETOPT_XMLFORMAT, S, ONOFF | STO, 0, 0, N, FIELD(word, set.xmlFormat)},
    {"_12.1_longident", 0, SETOPT_LONGIDENT_12_1, S, ONOFF | STO, 0, 0, N, FIELD(word, set.longIdent121)},
    {"_12.1_pdb", 0, SETOPT_PDB_12_1, S, ONOFF | STO, 0, 0, N, FIELD(word, set.pdb121)},
    {nullptr, 0, 0, 0, 0, 0, 0, 0, NOFIELD},
};

#undef FIELD
#undef REACHED
#undef NOFIELD

namespace {

// Runs in the compiler through the assertion below, which is possible because the table is
// constexpr. It costs nothing at run time, and a wrong row stops the build.
constexpr bool identifiersUniqueAndInRange()
{
    // Numbers inside the range that no row may take. From 2 to 137 there are 136 numbers; less
    // these 13 that leaves 123, exactly one for each row. A new option therefore needs a higher
    // SETOPT_LAST_ID or a number taken off this list, besides a higher row count.
    constexpr uint32_t unused[] = {21, 22, 35, 36, 42, 43, 52, 73, 87, 89, 90, 91, 92};
    // Indexed by the identifier itself, hence one element more than the last number; the places
    // below SETOPT_FIRST_ID stay unused. The empty braces set every element to false before the
    // first test.
    bool seen[SETOPT_LAST_ID + 1] = {};
    // Stops before the end row, whose identifier 0 would fail the range test.
    for (uint32_t i = 0; i < SET_OPTION_COUNT; ++i) {
        uint32_t id = vqlsso_opttab[i].identifier;
        // The range tests must stand before seen[id], since reading outside the array is not
        // allowed in a constant expression. The null keyword test catches a forgotten row: with
        // one row too few, the end row moves up into the counted part and fails here.
        if (vqlsso_opttab[i].keyword == nullptr || id < SETOPT_FIRST_ID || id > SETOPT_LAST_ID || seen[id])
            return false;
        for (uint32_t u : unused)
            if (id == u)
                return false;
        // Marked after the tests, so the first row with a number passes and a second one with the
        // same number fails.
        seen[id] = true;
    }
    // Code that walks the table to a null keyword depends on this row, and the loop above did not
    // look at it.
    return vqlsso_opttab[SET_OPTION_COUNT].keyword == nullptr;
}

// Counts the rows that have the flag among others. The comparison with 0 yields 0 or 1, so a row
// adds one whatever the numeric value of the flag; a mask of several bits would count a row once
// if it had one of them.
constexpr uint32_t rowsWith(uint32_t flag)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < SET_OPTION_COUNT; ++i)
        n += (vqlsso_opttab[i].flags & flag) != 0;
    return n;
}

// Uses equality, not a mask, because displayClass holds one value. The end row has class 0 and is
// outside the loop.
constexpr uint32_t rowsOfClass(uint32_t displayClass)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < SET_OPTION_COUNT; ++i)
        n += vqlsso_opttab[i].displayClass == displayClass;
    return n;
}

/* A generic store may write valueMaximum bytes into an inline text, and one
** byte into a character option's field. */
constexpr bool limitsFitTheirFields()
{
    for (uint32_t i = 0; i < SET_OPTION_COUNT; ++i) {
        const SetOptionDescriptor &row = vqlsso_opttab[i];
        // Applies to text stored inside the context, where a longer value would run into the next
        // member. NULL with its maximum of 51 needs a nullText of at least 51 bytes. Heap texts
        // such as COLSEP are left out, since fieldSize is then the size of a pointer, and so is
        // USER, which has no TXT type. A negative maximum turns into a huge unsigned number and
        // fails as well.
        if (row.fieldKind == SetFieldKind::text && (row.valueType & SETTYPE_TEXT) &&
            static_cast<uint32_t>(row.valueMaximum) > row.fieldSize)
            return false;
        // The field is one byte, so a maximum of 2 would let a store reach its neighbour. TRIGGER
        // and XMLOPTIMIZATIONCHECK are bytes without the CHR type and are not held to this.
        // ENDBUFTOKEN has the CHR type but keeps its text behind a pointer, so its maximum of 512
        // passes.
        if (row.fieldKind == SetFieldKind::byte && (row.valueType & SETTYPE_CHAR) && row.valueMaximum != 1)
            return false;
        // NOFIELD fulfils this by itself; the test is for a row written out by hand, whose
        // function would contradict a kind that says there is no value.
        if (row.fieldKind == SetFieldKind::none && row.reach != nullptr)
            return false;
    }
    return true;
}

// Fails for a missing or surplus keyword as well as for a repeated, reserved or out-of-range
// identifier, so look for those too when it fires.
static_assert(identifiersUniqueAndInRange(), "123 rows with distinct identifiers from 2 to 137");
// Totals over whole columns, meant to catch a flag lost or added by mistake while editing. A
// deliberate change of T, V or R needs the matching number changed with it. The S and H columns
// have no total, so a slip there goes unnoticed by the build. Two opposite slips in one column
// cancel out and pass too.
static_assert(rowsWith(SETFLAG_STORE) == 73 && rowsWith(SETFLAG_VARIABLE) == 63 &&
                  rowsWith(SETFLAG_WEB_REFUSED) == 25,
              "the T, V and R columns");
// Moving a row between A and N, or adding one to A, changes this number.
static_assert(rowsOfClass(SETCLASS_ALL) == 88, "SHOW ALL lists 88 rows");
// Depends on field sizes in ClientContext, so shrinking a text member there can break the build
// here without a change to the table. SUFFIX adapts instead, because its limit is the smaller of
// 21 and the size of its field.
static_assert(limitsFitTheirFields(), "every text limit within its field");

} // namespace
