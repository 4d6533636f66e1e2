/*
** The ClientContext: every piece of state of one Quillet instance.  It is one
** zero-filled block from the OsContext's allocate callback, built by vqlini
** and released by vqlcexf; nothing else is global, so several instances can
** live in one process.  The record must stay trivially constructible (no
** C++ members with constructors): construction is a clear to zero.
**
** Fields are declared area by area.  Sub-records of other subsystems are
** reached through pointers to types declared in their own headers.
*/
#ifndef VQLCTX_H
#define VQLCTX_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "foundation/vqlmem.h"
#include "vqlos.h"
#include "vqlbufst.h"
#include "vqldispst.h"
#include "vqlinpst.h"
#include "vqllexst.h"
#include "vqlsetopt.h"

struct BreakElement;
struct ComputeRecord;
struct ComputeAccumulator;
struct ColumnFormatRecord;
struct TitleRecord;
struct HtmlMarkupState;
struct AutotraceRecord;
struct AppInfoStack;
struct LastObjectRecord;
struct ShowErrorsHeading;
struct CopyEngineRecord;
struct SessionRecord;
struct CommandRegistry;
struct MessageFileRecord;
struct SubstitutionVariable;
struct VariableIndexSlot;
struct SpoolState;
struct TimerRecord;
struct AutoprintList;
struct BindVariable;
struct HistoryList;
struct LegacyHostArea;
struct UndefinedName;
struct AllowedConnectNode;
namespace znls {
struct Language;
struct Global;
}

constexpr uint32_t CONTEXT_VALID = 12345;
constexpr int SCRIPT_LEVELS = 20;
constexpr int DISPATCH_LEVELS = 20;
constexpr uint32_t VARIABLE_LIMIT = 2048;
constexpr uint32_t STATEMENT_LINE_SIZE = 5000;
constexpr uint32_t COMMAND_NAME_SIZE = 48;
constexpr uint32_t FORMAT_BUFFER_SIZE = 10240;
constexpr int32_t SCRATCH_ARENA_SIZE = 20000;

/* The interrupt flag: 1 after a user interrupt or a failed allocation.
** Written by the interrupt callback, read by long loops.  The call
** environment polls the flag and clears it when a running call takes it up.
** A cancel from the embedding program sets the second word, which only the
** instance's own thread clears; the instance counts as interrupted while
** either is set. */
struct InterruptWord {
    uint32_t flag;
    uint32_t cancelled;
};

struct SessionDateFormat {
    char text[60];
    uint32_t width;
};

struct EmbeddedStartRecord {
    uint32_t mode;
    uint32_t version;
};

/* One level of the dispatcher: a copy of the line and a substitution buffer. */
struct LineBufferSlot {
    char *line;
    uint32_t lineCapacity;
    char *work;
    uint32_t workCapacity;
};

/* Kinds of an input source. */
enum : uint32_t { INPUT_FILE = 1, INPUT_CALLER_TEXT = 2, INPUT_URL = 3 };

struct InputFrame {
    uint32_t kind;
    const char *callerText;   /* kind 2: the caller's text and what is left of it */
    uint32_t callerLength;
    uint32_t callerPosition;
    void *urlDocument;        /* kind 3 */
    char *scriptName;
    void *file;               /* the file-layer handle */
    void *nameObject;         /* kind 1 scripts: the file layer's name and search path */
    void *pathObject;
    uint8_t opened;           /* the instance opened the file and must close it */
    uint64_t unfitRun;        /* kind 1: bytes of the lines too long read since one fitted */
};

/* A saved or named text buffer. */
struct BufferValue {
    int32_t length;
    int32_t capacity;   /* 0 while data is null */
    char *data;         /* lines back to back, each followed by its NUL */
};

/* One line of the SQL buffer's working text. */
struct BufferLineEntry {
    uint32_t length;
    char *start;        /* the line's first byte inside the working text */
};

/* The call-interface handles, with a second set for the statistics session,
** in slot order: 0 environment, 1 server, 2 statistics server, 3 service
** context, 4 statistics service context, 5 error, 6 statistics error,
** 7 session, 8 statistics session. */
struct HandleSet {
    void *environment;
    void *server;
    void *server2;
    void *serviceContext;
    void *serviceContext2;
    void *error;
    void *error2;
    void *session;
    void *session2;
};

struct SpecialCharacters {
    char concat;
    char cmdSep;
    char hostCommand;
    char define;
    char escape;
    char sqlTerminator;
};

/* The two WHENEVER action texts. */
struct WheneverAction {
    char sqlerror[512];
    char oserror[512];
};

/* Contexts of the client library's start-up plumbing. */
struct VendorLayerContexts {
    void *packageManager;
    void *formattedOutput;
    void *fileLayer;
    void *memoryLayer;
    void *urlContext;
    void *floatContext;
};

struct ClientContext {
    /* OS link */
    OsContext *os;

    /* Dispatcher slots */
    LineBufferSlot lineBufferSlots[DISPATCH_LEVELS];
    uint32_t lineBufferDepth;

    /* Input sources: the primary input and the script stack */
    InputFrame primaryInput;
    InputFrame inputFrames[SCRIPT_LEVELS];

    /* Instance flags */
    uint8_t libraryInstance;
    uint8_t promptingAllowed;
    uint8_t webEdition;
    uint8_t pauseFresh;

    /* The SET option values */
    SetOptionWords set;

    /* State of the lexical scanner, the SQL buffer, the dispatcher and the
    ** input channel that the context does not list field by field */
    LexerState lex;
    SqlBufferState sqlbuf;
    DispatcherState dispatch;
    InputChannelState input;

    /* Run words */
    uint32_t exitSeen;
    uint32_t runBufferRequest;
    uint32_t wideDisplay;
    uint32_t silent;
    uint32_t terminatorCut;

    /* Report lists */
    BreakElement *breakElements;
    BreakElement *rowElement;
    BreakElement *pageElement;
    BreakElement *reportElement;
    ComputeRecord *computeRecords;
    ComputeAccumulator *computeAccumulators;
    ColumnFormatRecord *columnFormats;
    uint8_t reportState;
    int32_t linesLeft;

    /* Spool */
    SpoolState *spool;
    char *spoolFileName;

    /* Terminal input, and the file-layer file that terminal output goes to */
    void *terminalInput;
    void *terminalOutput;

    /* Special characters, EDITFILE, SUFFIX */
    SpecialCharacters special;
    char *editFileName;
    char suffix[21];

    /* Command texts */
    char statementLine[STATEMENT_LINE_SIZE];
    char commandName[COMMAND_NAME_SIZE];
    uint8_t createPending;
    uint32_t escapeBeforeDefineOnly;

    /* SQL buffer text */
    char *bufferText;
    uint32_t bufferCapacity;
    int32_t bufferLength;   /* the text as last loaded or prepared */

    /* Text settings and work areas */
    char *formatBuffer;
    uint32_t formatBufferSize;
    char sqlBufferName[32];
    char sqlPrompt[51];
    char sqlContinue[21];
    char *colsepText;

    /* Run state */
    char *pendingLine;
    char *bufferEnd;
    int32_t scriptDepth;
    int32_t currentLine;
    int32_t errorLine;
    int32_t sqlcode;
    int32_t exitStatus;
    char *errorStatementCopy;   /* a copy of the statement that failed, or null */
    uint8_t internalFailure;    /* a fatal internal error ends the instance: roll back, never commit */

    /* Language and messages */
    znls::Language *nlsLanguage;
    znls::Global *nlsGlobal;
    MessageFileRecord *messageFiles;
    LastObjectRecord *lastObject;
    ShowErrorsHeading *showErrorsHeading;
    uint64_t showErrorsRows;
    SessionDateFormat *sessionDateFormat;
    uint32_t lineBufferSize;
    uint32_t kavelBlock;
    char *setUserText;
    char setUserArea[128];

    /* Statement and page state */
    uint32_t inputState;
    uint32_t lineCount;
    uint32_t unknownCommandStreak;
    uint32_t validityMagic;
    BufferLineEntry *bufferLines;
    uint32_t bufferLineCapacity;

    /* Substitution variables */
    uint32_t variableCount;
    uint32_t variableLimit;
    SubstitutionVariable *variables[VARIABLE_LIMIT];
    SubstitutionVariable *pseudoVariable;

    /* Commands, buffers and interrupts */
    WheneverAction whenever;
    TimerRecord *timers;
    TitleRecord *btitle;
    TitleRecord *ttitle;
    TitleRecord *repheader;
    TitleRecord *repfooter;
    BufferValue *sqlBuffer;
    BufferValue *commandBuffer;
    BufferValue *currentBuffer;
    char currentBufferName[32];
    int32_t interruptRegistration;
    InterruptWord *interruptFlag;
    char pseudoText[8];
    BindVariable *bindVariables;
    AutoprintList *autoprint;

    /* Feature records */
    HistoryList *history;
    ScratchArena scratch;
    AutotraceRecord *autotrace;
    AppInfoStack *appInfoStack;
    void *dateJumpBuffer;
    CopyEngineRecord *copyEngine;
    HandleSet *handles;
    CommandRegistry *commandRegistry;
    HtmlMarkupState *markup;
    SessionRecord *session;
    uint32_t serverAttached;
    uint32_t suppressBanners;
    uint32_t runProfiles;
    char *logSourceText;
    char *instanceText;
    char *endBufToken;
    uint32_t endBufTokenLength;
    uint8_t callerTextEnded;
    uint16_t lengthSemantics;
    EmbeddedStartRecord *embeddedStart;
    VendorLayerContexts vendor;
    uint8_t fatalCondition;
    uint32_t clientCharsetId;
    UndefinedName *undefinedNameList;       /* the embedding's last get request 6 */
    AllowedConnectNode *allowedConnectList; /* the embedding's set request 7 */
    uint8_t installKind;
    uint32_t savedEcho;
    int32_t savedEchoDepth;
    uint32_t quilletCompatibility;  /* packed version */
    uint8_t compatAtLeast10;
    uint8_t compatAtLeast9;
    uint8_t endOfInput;

    /* XQUERY settings */
    char *xqProlog;
    uint32_t xqPrologLength;
    char *xqPassing;
    uint32_t xqPassingLength;
    char *xqBaseUri;
    uint32_t xqBaseUriLength;
    char *xqContext;
    uint32_t xqContextLength;
    uint8_t xqOrdering;
    uint8_t xqNode;

    /* ERRORLOGGING */
    uint32_t errorLogState;
    uint32_t errorLogSuppressed;
    char errorLogSchema[5000];
    char errorLogTable[5000];
    char errorLogScript[512];
    char errorLogIdentifier[5000];

    /* Tail */
    uint8_t csvMarkup;          /* 0 CSV off, 2 CSV on */
    char csvDelimiter;
    char csvQuoteChar;
    uint8_t csvQuote;           /* 1 QUOTE ON */
    uint32_t csvRowWidth;
    uint8_t stdioMode;
    void *stdioOutput;
    uint8_t noLoginTime;
    uint32_t staticEnvironment;
    uint32_t dynamicEnvironment;
    uint8_t testMode;
    uint32_t printedLength;
    uint32_t windowSize;    /* LINESIZE and PAGESIZE follow the terminal size (set by the value WINDOW) */
    uint32_t xmlDisplayOptions; /* 2 while XMLFORMAT is ON: read by the XML value display */

    /* The substitution variables' name index (state/vqlvaridx.cpp): null
    ** until the first variable is made */
    VariableIndexSlot *variableIndex;
    uint32_t variableIndexCapacity;     /* slots, a power of two */
    uint32_t variableIndexUsed;         /* slots that hold a variable: variableCount */
    uint8_t allowUrlScripts;    /* the embedding program lets a web-edition instance fetch URL scripts */

    /* Statement execution: the RESTRICT test skipped once, the buffer's
    ** TIMING mark, implicit results being printed, the SQL_ID of the last
    ** statement (owned by the call interface), the FEEDBACK ... SQL_ID and
    ** FEEDBACK ONLY flags, the settings FEEDBACK ONLY raised (bits 1
    ** ARRAYSIZE, 2 ROWPREFETCH, 4 STATEMENTCACHE, 8 LOBPREFETCH), and the
    ** last character-set ratio the describe computed. */
    uint32_t skipRestrictCheck;
    uint32_t bufferTimingStarted;
    uint8_t implicitResultsActive;
    const char *sqlIdText;
    uint32_t sqlIdLength;
    uint8_t sqlIdFeedback;
    uint8_t feedbackOnly;
    /* The settings that CSV ON or FEEDBACK ONLY raised from their start-up
    ** values and are to be put back: 1 ARRAYSIZE, 2 ROWPREFETCH,
    ** 4 STATEMENTCACHE, 8 LOBPREFETCH, 16 PAGESIZE */
    uint32_t csvSavedDefaults;
    uint32_t charsetConversionRatio;
    uint8_t hiddenSubstituted;  /* the last substitution pass put in an ACCEPT HIDE reply */

    /* The embedding program fixed ENTMAP for a web-edition instance: COLUMN
    ** ENTMAP is refused while it is set. */
    uint8_t entmapLocked;

    /* The embedding's web rules: instance mode 1 refuses privileged logons;
    ** while allowedConnectRestricted is set CONNECT takes only the
    ** identifiers of allowedConnectList, which may be empty. */
    uint8_t refusePrivilegedLogon;
    uint8_t allowedConnectRestricted;

    /* CLEAR BUFFER emptied the SQL buffer while it was the edit buffer. */
    uint8_t bufferChanged;

    /* The instance commands (admin/vqldb*.cpp): the legacy host data area
    ** over the user's service context (null until the first legacy call)
    ** and its cursor, the instance and volume kinds asked of the server (0:
    ** not asked yet), the container type of the session and the server
    ** error of a container inquiry that failed, and a re-logon that failed. */
    LegacyHostArea *hostDataArea;
    int32_t legacyCursor;
    uint8_t instanceTypeCache;
    uint8_t volumeSupportCache;
    uint32_t containerType;
    int32_t containerError;
    uint8_t relogonFailed;

    /* The page flow of the query report being printed (report/vqlqpl.cpp):
    ** the HTML row count, headings owed to the next line, blank lines a
    ** SKIP still owes, an EMBEDDED report on the previous report's page,
    ** the re-entry guards of page starts, bottom titles and the PAGE break,
    ** the end of the last column placed on the current row line, the
    ** summary-row flag of break processing and the date of page 1. */
    int32_t htmlRowsLeft;
    uint32_t headingsDue;
    int32_t pendingSkipLines;
    uint32_t continuePage;
    uint32_t newPageRunning;
    uint32_t bottomTitleRunning;
    uint32_t pageBreakRunning;
    uint32_t lastColumnEnd;
    uint8_t breakRowPrinting;
    char firstPageDate[11];

    /* SERVEROUTPUT: the type descriptor of the server's line-array type,
    ** or null (the ON/OFF, SIZE and FORMAT words are set.serverOutput). */
    void *serverOutputType;

    /* FLUSH ON while a query report goes to a file or a pipe: the flush of
    ** each line is held and owed until the row loop next waits for rows
    ** (foundation/vqlfmt.cpp). */
    uint8_t flushHeld;
    uint8_t flushOwed;

    /* While a batch of rows prints: the settings send a plain line to the
    ** terminal file alone, through the default callback (vqlfmthold), and
    ** that file's write buffer (platform/file/file.h, FileWriteWindow). */
    uint8_t plainRoute;
    void *plainFile;
    char *plainBuffer;
    size_t plainCapacity;
    size_t *plainHeld;
};

static_assert(std::is_trivially_default_constructible_v<ClientContext>);
static_assert(std::is_trivially_destructible_v<ClientContext>);

#endif
