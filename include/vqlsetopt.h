/*
** The values of the SET options, as the ClientContext keeps them.  The SET
** option table (vqlsso.h) reaches each value through its offset in this
** record, or, for the values that live elsewhere in the context (the special
** characters, SQLPROMPT, SUFFIX, the heap texts, the feature records),
** through the field where the context keeps it.
**
** ON/OFF values are words (0 OFF, 1 ON); single-character options are one
** byte (0 meaning OFF); text options are inline arrays one byte longer than
** their longest value.
*/
#ifndef VQLSETOPT_H
#define VQLSETOPT_H

#include <cstdint>

/* AUTOCOMMIT: the mode word comes first, as the option table's field. */
struct AutocommitSetting {
    uint32_t mode;              /* 0 OFF, 1 ON or IMMEDIATE, 2 ALL, 3 CHANGE */
    uint32_t batchCount;        /* the n of SET AUTOCOMMIT n; 0 after a mode word */
    uint32_t statementCounter;  /* statements since the last automatic commit */
};

struct DescribeSetting {
    uint32_t depth;             /* 1..50 */
    uint8_t indent;
    uint8_t lineNumbers;        /* LINENUM */
};

struct PauseSetting {
    uint32_t on;
    char text[100];
};

struct SecuredColSetting {
    uint32_t on;
    char unauthorized[512];
    char unknown[512];
};

struct ServerOutputSetting {
    uint8_t on;
    uint32_t size;              /* 0 = UNLIMITED */
    uint32_t format;            /* 0 WORD_WRAPPED, 1 WRAPPED, 2 TRUNCATED */
};

struct SetOptionWords {
    /* Words that construction, output and teardown read already. */
    uint32_t feedback;
    uint32_t flagger;           /* 0 OFF, 1 ENTRY, 2 INTERMEDIATE, 3 FULL */
    uint32_t lineSize;
    uint32_t space;             /* width of the column separator */
    uint32_t termOut;
    uint32_t trimOut;
    uint32_t trimSpool;
    uint32_t tab;
    uint32_t flush;
    uint32_t exitCommit;

    /* Numbers */
    uint32_t arraySize;
    uint32_t copyCommit;
    uint32_t history;           /* 0 = OFF, else the number of entries kept */
    uint32_t lobOffset;
    uint32_t lobPrefetch;
    uint32_t longWidth;         /* LONG */
    uint32_t longChunkSize;
    uint32_t maxData;
    uint32_t newPage;           /* 1000 = NONE */
    uint32_t numWidth;
    uint32_t pageSize;
    uint32_t pageNumber;        /* PNO */
    uint32_t rowPrefetch;
    uint32_t statementCache;
    uint64_t rowLimit;          /* 0 = OFF */

    /* ON/OFF words */
    uint32_t autoprint;
    uint32_t autorecovery;
    uint32_t closeCursor;
    uint32_t colInvisible;
    uint32_t colJson;
    uint32_t copyTypeCheck;
    uint32_t document;
    uint32_t echo;
    uint32_t embedded;
    uint32_t fullColName;
    uint32_t heading;
    uint32_t scan;
    uint32_t sqlBlankLines;
    uint32_t sqlNumber;
    uint32_t time;
    uint32_t timing;
    uint32_t truncate;          /* shared with WRAP: WRAP ON stores 0 */
    uint32_t verify;
    uint32_t xmlFormat;

    /* Words chosen from a list */
    uint32_t compatibility;     /* 1 NATIVE, 2 V7, 3 V8 */
    uint32_t recsep;            /* 0 OFF, 1 WRAPPED, 2 EACH */
    uint32_t shiftInOut;        /* 0 INVISIBLE, 1 VISIBLE */
    uint32_t showMode;          /* 0 OFF, 1 BEFORE, 2 AFTER, 3 BOTH */
    uint32_t sqlCase;           /* 0 MIXED, 1 UPPER, 2 LOWER */
    uint32_t caseWord;          /* CASE */

    /* Hidden settings */
    uint32_t at101;             /* _AT_10_1 */
    uint32_t copyLowValue;
    uint32_t copyNumberToFloat;
    uint32_t so101;             /* _SO_10_1 */
    uint32_t showRowship;
    uint32_t longIdent121;      /* _12.1_LONGIDENT */
    uint32_t pdb121;            /* _12.1_PDB */

    /* Values that other parts record: readable through SHOW and SQL. */
    uint32_t osCode;            /* the last operating-system error the OSERROR hook saw */
    uint32_t serverVersion;     /* RELEASE: the server's ten-digit version, 0 when unknown */

    /* Single characters (0 = OFF) */
    char blockTerminator;
    char escChar;
    char headSep;
    char recsepChar;
    char sqlPrefix;
    char underline;
    uint8_t trigger;
    uint8_t xmlOptimizationCheck;

    /* Records of several values */
    AutocommitSetting autocommit;
    DescribeSetting describe;
    PauseSetting pause;
    SecuredColSetting securedCol;
    ServerOutputSetting serverOutput;

    /* Texts */
    char nullText[51];          /* NULL */
    char numFormat[128];
    char userVariableText[513]; /* USER: the value the connection gave _USER */
};

#endif
