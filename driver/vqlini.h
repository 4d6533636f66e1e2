/*
** Construction and teardown of an instance.
*/
#ifndef VQLINI_H
#define VQLINI_H

#include <cstdint>

struct ClientContext;
struct OsContext;
struct SessionDateFormat;

/* The failure codes of vqlini, by step; each goes with a start-up category. */
enum : uint32_t {
    INIT_CONTEXT = 1,
    INIT_FORMAT_BUFFER = 2,
    INIT_NLS_GLOBAL = 3,
    INIT_NLS_LOAD = 4,
    INIT_NLS_LANGUAGE = 5,
    INIT_QU1 = 6,
    INIT_QU2 = 7,
    INIT_INTERRUPT_WORD = 8,
    INIT_HANDLE_SET = 9,
    INIT_MARKUP = 16,
    INIT_SESSION = 17,
    INIT_COMMAND_REGISTRY = 18,
    INIT_CHARSET = 19,
    INIT_ROW_ELEMENT = 20,
    INIT_REPORT_ELEMENT = 21,
    INIT_PAGE_ELEMENT = 22,
    INIT_BTITLE = 23,
    INIT_TTITLE = 24,
    INIT_REPHEADER = 25,
    INIT_REPFOOTER = 26,
    INIT_SQL_BUFFER = 27,
    INIT_COMMAND_BUFFER = 28,
    INIT_MESSAGE_RECORD = 29,
    INIT_PSEUDO_VARIABLE = 30,
    INIT_AUTOPRINT = 31,
    INIT_INSTANCE_TEXT = 34,
    INIT_EMBEDDED_START = 44,
    INIT_LINE_BUFFER = 49,
    INIT_VERSION_TEXT = 50,
    INIT_XQUERY = 52,
    INIT_FILE_SERVICES = 57,
};

ClientContext *vqlini(OsContext *os);
int vqlinisetcurdatefmt(ClientContext *ctx);
SessionDateFormat *vqlinidefdate(ClientContext *ctx);
void vqlinifreedate(ClientContext *ctx, SessionDateFormat *record);
int vqlinisetsiso(ClientContext *ctx);
/* Takes over the connected session's language (date format, number
** characters, length semantics); 1, or 0 when the line buffer or the date
** format could not be rebuilt or the messages could not be reopened. */
int vqlinls(ClientContext *ctx);
/* Reads the language's length semantics into lengthSemantics. */
void vqlinisemupdate(ClientContext *ctx);

int vqlcex(ClientContext *ctx, int mode);
OsContext *vqlcexf(ClientContext *ctx);

#endif
