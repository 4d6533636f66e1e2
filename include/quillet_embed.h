/*
** The embedding interface of libquillet: what another program calls to run
** Quillet inside itself.  It creates an instance with its own memory, output
** and input callbacks, connects it, hands it texts to run as if they were
** typed, reads and changes some of its state, cancels what runs and
** destroys it.  A web front end runs its instances in one of the two web
** modes, which add the web defaults and refuse what a shared server must not
** allow (HOST, files, local connections, chosen SET options).
**
** Every function returns 0 for success and 1 for failure unless its comment
** says otherwise.  An instance is driven by one thread at a time; the one
** call another thread may make while svqlmExecute runs is svqlmCancel.
**
** The header is plain C and compiles as C and as C++.
*/
#ifndef QUILLET_EMBED_H
#define QUILLET_EMBED_H

#include "quillet.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The instance mode, the last argument of svqlmInitiate. */
enum {
    QUILLET_MODE_EMBEDDED = 0,          /* a plain embedded instance */
    QUILLET_MODE_WEB = 1,               /* web defaults; AS SYSDBA and the other privileges refused */
    QUILLET_MODE_WEB_PRIVILEGED = 2,    /* web defaults; privileged logons allowed */
    QUILLET_MODE_EMBEDDED_TOO = 3       /* accepted, the same as 0 */
};

/* The interface versions svqlmInitiate accepts (they behave alike). */
enum { QUILLET_INTERFACE_10 = 10, QUILLET_INTERFACE_11 = 11 };

/* The privilege argument of svqlmConnect; any other value asks for none. */
enum { QUILLET_PRIVILEGE_NONE = 0, QUILLET_PRIVILEGE_SYSDBA = 2, QUILLET_PRIVILEGE_SYSOPER = 4 };

/* The callback slots of svqlmRegisterCallback.  Only the input and output
** callbacks can be replaced: every block an instance holds goes back to
** the free callback of the allocator that made it, and the instance holds
** blocks (its own records) from the moment it exists. */
enum {
    QUILLET_SLOT_INPUT = 9,
    QUILLET_SLOT_OUTPUT = 10,
    QUILLET_SLOT_ALLOCATE = 11,
    QUILLET_SLOT_REALLOCATE = 12,
    QUILLET_SLOT_FREE = 13
};

/* A text handed to svqlmConnect: the bytes need no NUL. */
struct QuilletText {
    const char *text;
    uint32_t length;
};

/* One undefined substitution variable of a text (get request 6).  The list
** belongs to the instance: the next request 6 and svqlmTerminate free it. */
struct UndefinedName {
    char *name;                   /* lower case, NUL-terminated */
    uint8_t permanent;            /* some reference used the doubled DEFINE character */
    struct UndefinedName *next;
};

/* One allowed connect identifier (set request 7, get request 11).  The list
** belongs to the instance: the next request 7 and svqlmTerminate free it. */
struct AllowedConnectNode {
    char *text;                   /* NUL-terminated, without blanks at either end */
    struct AllowedConnectNode *next;
};

/* A URL record of get request 12: the caller provides the room, sub-request
** 2 fills it, sub-request 3 fetches its document into it and sub-request 4
** releases what it holds.  Its content is the library's. */
struct QuilletUrlRecord {
    uint64_t opaque[5];
};

/* ---- Get requests ------------------------------------------------------
** Every request begins with its code.  A text the library returns is
** copied into the caller's buffer, cut to whole characters, and ended with
** a NUL; each size field gives the buffer's capacity in bytes on entry and
** receives the length copied (without the NUL) on return.  A buffer of size
** 0 receives nothing. */
enum GetRequestCode {
    QUILLET_GET_OPTION = 1,
    QUILLET_GET_SESSION = 2,
    QUILLET_GET_NLS = 3,
    QUILLET_GET_DATE_FORMAT = 4,
    QUILLET_GET_MESSAGE = 5,
    QUILLET_GET_UNDEFINED = 6,
    QUILLET_GET_MARKUP = 7,
    QUILLET_GET_DESCRIBE = 8,
    QUILLET_GET_SERVEROUTPUT = 9,
    QUILLET_GET_AUTOTRACE = 10,
    QUILLET_GET_CONNECT_LIST = 11,
    QUILLET_GET_URL = 12,
    QUILLET_GET_XQUERY = 13
};

/* 1: a SET option's value as text, every line ended by a line feed (as
** SHOW would give it); 1 and an empty buffer when no option has the id or
** the value has no text form. */
struct GetOptionRequest {
    uint16_t code;
    uint32_t optionId;            /* the option identifier (LINESIZE 37, PAGESIZE 49, ...) */
    char *buffer;
    uint32_t size;
};

/* 2: the session.  The user and identifier buffers must be given; the two
** further buffers may be null.  The sizes of those two stand where older
** callers left bytes unread. */
struct GetSessionRequest {
    uint16_t code;
    uint32_t connected;           /* out: 1 while a session is connected */
    char *user;                   /* the session's user name */
    uint32_t userSize;
    char *identifier;             /* the session's connect identifier */
    uint32_t identifierSize;
    char *userText;               /* or null: the text held for SET USER */
    uint32_t userTextSize;
    char *connectIdentifier;      /* or null: the value of _CONNECT_IDENTIFIER */
    uint32_t connectIdentifierSize;
};

/* 3: the instance's language (out fields). */
struct GetNlsRequest {
    uint16_t code;
    void *languageField;          /* the address of the instance's language pointer */
    void *global;                 /* the instance's NLS global area */
    uint64_t charsetId;           /* the client character set */
};

/* 4: the session's date format; an empty buffer when it does not fit.  The
** result is always 0. */
struct GetDateFormatRequest {
    uint16_t code;
    char *buffer;
    uint32_t size;
};

/* 5: the text of a numbered message, empty when there is none. */
enum { QUILLET_FACILITY_QU1 = 1, QUILLET_FACILITY_QU2 = 2 };
struct GetMessageRequest {
    uint16_t code;
    uint8_t facility;
    uint32_t number;
    char *buffer;
    uint32_t size;
};

/* 6: the undefined substitution variables the text refers to, in the order
** of their first reference; 1 and no list when the scan stopped early. */
struct GetUndefinedRequest {
    uint16_t code;
    uint16_t length;              /* bytes of the text */
    const char *text;
    struct UndefinedName *head;   /* out */
};

/* 7: SET MARKUP HTML: the ENTMAP and PREFORMAT flags and the HEAD, BODY
** and TABLE texts (each buffer empty when its text is not set).  The three
** buffers must be given. */
struct GetMarkupRequest {
    uint16_t code;
    uint32_t entmap;              /* out */
    uint32_t preformat;           /* out */
    char *head;
    uint32_t headSize;
    char *body;
    uint32_t bodySize;
    char *table;
    uint32_t tableSize;
};

/* 8: SET DESCRIBE (out fields): DEPTH, LINENUM 0/1, INDENT 0/1. */
struct GetDescribeRequest {
    uint16_t code;
    uint32_t depth;
    uint32_t linenum;
    uint32_t indent;
};

/* 9: SET SERVEROUTPUT (out fields): ON 0/1, SIZE, FORMAT. */
struct GetServerOutputRequest {
    uint16_t code;
    uint32_t on;
    uint32_t size;
    uint32_t format;
};

/* 10: SET AUTOTRACE (out fields): mode 0 OFF, 1 ON, 2 TRACEONLY; EXPLAIN
** and STATISTICS 0/1. */
struct GetAutotraceRequest {
    uint16_t code;
    uint32_t mode;
    uint32_t explain;
    uint32_t statistics;
};

/* 11: the allowed connect identifiers.  restricted is 1 while CONNECT
** takes only identifiers of the list, which may then be empty (null head):
** set request 7 found no usable item. */
struct GetConnectListRequest {
    uint16_t code;
    struct AllowedConnectNode *head;  /* out */
    uint32_t restricted;              /* out */
};

/* 12: the URL services, by sub-code:
**   1 whether the name is a network location (0 yes, 1 no); the buffer
**     receives its scheme, or the name;
**   2 parses the location into the record (0 on success);
**   3 fetches the record's document: 0 and the document, which stays the
**     record's until sub-request 4, or 1 and the reason in the buffer;
**   4 releases the record (0 when it held a location).
** Any other sub-code: 1. */
enum {
    QUILLET_URL_TEST = 1,
    QUILLET_URL_PARSE = 2,
    QUILLET_URL_FETCH = 3,
    QUILLET_URL_RELEASE = 4
};
struct GetUrlTestRequest {
    uint16_t code;
    uint16_t subCode;
    const char *name;
    char *buffer;
    uint32_t size;
};
struct GetUrlParseRequest {
    uint16_t code;
    uint16_t subCode;
    const char *location;
    struct QuilletUrlRecord *record;
};
struct GetUrlFetchRequest {
    uint16_t code;
    uint16_t subCode;
    struct QuilletUrlRecord *record;
    char *error;
    uint32_t errorSize;
    const char *document;         /* out */
};
struct GetUrlReleaseRequest {
    uint16_t code;
    uint16_t subCode;
    struct QuilletUrlRecord *record;
};

/* 13: SET XQUERY: the BASEURI and CONTEXT texts, NODE and ORDERING as
** stored. */
struct GetXqueryRequest {
    uint16_t code;
    char *baseUri;
    uint32_t baseUriSize;
    char *context;
    uint32_t contextSize;
    uint32_t node;                /* out */
    uint32_t ordering;            /* out */
};

union GetVariableRequest {
    uint16_t code;
    struct GetOptionRequest option;
    struct GetSessionRequest session;
    struct GetNlsRequest nls;
    struct GetDateFormatRequest dateFormat;
    struct GetMessageRequest message;
    struct GetUndefinedRequest undefined;
    struct GetMarkupRequest markup;
    struct GetDescribeRequest describe;
    struct GetServerOutputRequest serverOutput;
    struct GetAutotraceRequest autotrace;
    struct GetConnectListRequest connectList;
    struct GetUrlTestRequest urlTest;
    struct GetUrlParseRequest urlParse;
    struct GetUrlFetchRequest urlFetch;
    struct GetUrlReleaseRequest urlRelease;
    struct GetXqueryRequest xquery;
};

/* ---- Set requests ------------------------------------------------------ */
enum SetRequestCode {
    QUILLET_SET_OPTIONS = 1,
    QUILLET_SET_PASSWORD = 6,
    QUILLET_SET_CONNECT_LIST = 7,
    QUILLET_SET_ENTMAP = 8,
    QUILLET_SET_PROMPTING = 9,
    QUILLET_SET_URL_SCRIPTS = 10
};

/* 1: runs the text as the operands of a SET command ("PAGESIZE 20 LINESIZE
** 100"); 1 when SET refused it (after SET's own messages). */
struct SetOptionsRequest {
    uint16_t code;
    uint64_t reserved;            /* not read */
    const char *text;             /* NUL-terminated */
};

/* 6: changes a user's password as PASSWORD does; the mode says how the
** session begins for the change. */
struct SetPasswordRequest {
    uint16_t code;
    uint64_t reserved;            /* not read */
    const char *user;
    uint32_t userLength;
    const char *oldPassword;
    uint32_t oldLength;
    const char *newPassword;
    uint32_t newLength;
    uint32_t mode;
};

/* 7: replaces the allowed connect identifiers by the comma-separated
** list; blanks around each item are not part of it.  An empty text removes
** the list (every identifier is allowed again).  Items that cannot be used
** (empty ones, descriptors naming a local protocol or a command) are left
** out; when no item is left the result is 1 and the instance allows no
** identifier at all until the next request 7. */
struct SetConnectListRequest {
    uint16_t code;
    const char *list;             /* NUL-terminated */
};

/* 8: a value other than 1 switches HTML ENTMAP on and keeps it on: each
** svqlmExecute of a web instance switches it on again and COLUMN ENTMAP
** is refused.  9: whether prompts may be shown (ACCEPT, substitution).
** 10: 1 lets a web instance fetch scripts from network locations. */
struct SetFlagRequest {
    uint16_t code;
    uint8_t value;
};

union SetVariableRequest {
    uint16_t code;
    struct SetOptionsRequest options;
    struct SetPasswordRequest password;
    struct SetConnectListRequest connectList;
    struct SetFlagRequest flag;
};

/* ---- The functions ----------------------------------------------------- */

/* Creates an instance and stores it at *context.  Fails (1, nothing made)
** when context, output or input is null, the interface version is not 10
** or 11, the mode is above 3 or the RESTRICT level above 3.  The three
** memory callbacks are taken as a set: when any is null the defaults
** (malloc, realloc, free) serve.  A RESTRICT level adds to the web modes'
** level 4; it never lifts a refusal. */
QUILLET_EXPORT int svqlmInitiate(struct ClientContext **context, uint32_t restrictLevel, uint32_t interfaceVersion,
                                 QuilletAllocate allocate, QuilletReallocate reallocate, QuilletFree freeFn,
                                 QuilletOutput output, QuilletInput input, uint32_t instanceMode);

/* Connects as CONNECT does and runs the profiles.  The user, the password
** and the identifier are taken as given, apart from each other: no
** character of one is read as part of the logon syntax.  A null record, or
** one whose bytes hold a NUL, is refused, and so is an empty user.  An empty
** password is asked for through the input callback, except in the web
** modes, which refuse a logon without one. */
QUILLET_EXPORT int svqlmConnect(struct ClientContext *context, const struct QuilletText *user,
                                const struct QuilletText *password, const struct QuilletText *identifier,
                                uint32_t privilege);

/* Runs the NUL-terminated text, one or more lines, as if typed, until it is
** used up, EXIT runs (ending the transaction as EXIT says, not the
** instance) or the instance is cancelled.  Always 0. */
QUILLET_EXPORT int svqlmExecute(struct ClientContext *context, const char *text);

QUILLET_EXPORT int svqlmGetVariable(struct ClientContext *context, union GetVariableRequest *request);
QUILLET_EXPORT int svqlmSetVariable(struct ClientContext *context, union SetVariableRequest *request);

/* Replaces the instance's input or output callback; 1 for any other slot
** or a null callback. */
QUILLET_EXPORT int svqlmRegisterCallback(struct ClientContext *context, uint32_t slot, void (*callback)(void));

/* May be called from another thread while svqlmExecute runs: breaks the
** running database call and flags the instance, so that the running text
** stops before its next line and every script it started is closed by the
** thread that runs it.  The flag stays until svqlmRstIFlag or the next
** svqlmExecute.  1 when the break could not be sent. */
QUILLET_EXPORT int svqlmCancel(struct ClientContext *context);
/* Clears the flag of a cancel; returns nothing. */
QUILLET_EXPORT void svqlmRstIFlag(struct ClientContext *context);

/* Ends the current session; 1 when ending it failed. */
QUILLET_EXPORT int svqlmDisconnect(struct ClientContext *context);
/* Destroys the instance (committing the session's work) and gives every
** block back to its callbacks.  Always 0. */
QUILLET_EXPORT int svqlmTerminate(struct ClientContext *context);

#ifdef __cplusplus
}
#endif

#endif
