/*
** COLUMN and ATTRIBUTE settings: the ColumnFormatRecord that one command
** defines, the list of them that an instance keeps (ClientContext
** columnFormats, newest first), the lookup by name or alias that query
** preparation uses for every select item, and the commands that set, list
** and remove them.
*/
#ifndef VQLCOL_H
#define VQLCOL_H

#include <cstdint>

struct ClientContext;

/* One COLUMN or ATTRIBUTE setting.  Every text is a block of its own owned
** by the record; a field that was never given is null (texts) or 0. */
struct ColumnFormatRecord {
    ColumnFormatRecord *next;
    char *name;                 /* as written in the command, without its quotes */
    char *alias;                /* ALIAS */
    char *heading;              /* HEADING */
    char *format;               /* FORMAT: An or a number format model */
    char *nullText;             /* NULL */
    char *oldValueVariable;     /* OLD_VALUE */
    char *newValueVariable;     /* NEW_VALUE */
    int16_t width;              /* WIDTH; 0 = not set */
    int16_t justify;            /* COLFMT_JUSTIFY_* */
    int16_t printMode;          /* COLFMT_PRINT* */
    int16_t wrapMode;           /* COLFMT_WRAP* */
    int16_t spaceBefore;        /* 0 none; n > 0 SPACE_BEFORE n; -1 FOLD_BEFORE (NEWLINE) */
    int16_t spaceAfter;         /* 0 none; n > 0 SPACE_AFTER n; -1 FOLD_AFTER */
    int16_t enabled;            /* 1 ON, 0 OFF */
    uint8_t underlineChar;      /* 0 = none */
    uint8_t headsepChar;        /* the separator that applies to the heading; 0 = none */
    uint8_t temporary;          /* 1: removed at the end of the next query report */
    int8_t entmap;              /* COLFMT_ENTMAP_* */
    uint32_t recordFlags;       /* COLFMT_ATTRIBUTE */
};

enum : int16_t { COLFMT_JUSTIFY_DEFAULT = 0, COLFMT_JUSTIFY_LEFT = 1, COLFMT_JUSTIFY_RIGHT = 2, COLFMT_JUSTIFY_CENTER = 3 };
enum : int16_t { COLFMT_PRINT_UNSET = 0, COLFMT_PRINT = 1, COLFMT_NOPRINT = 2 };
/* wrapMode 0 follows SET WRAP. */
enum : int16_t { COLFMT_WRAP_UNSET = 0, COLFMT_WRAPPED = 1, COLFMT_TRUNCATED = 2, COLFMT_WORD_WRAPPED = 3 };
enum : int8_t { COLFMT_ENTMAP_OFF = 0, COLFMT_ENTMAP_ON = 1, COLFMT_ENTMAP_UNSET = 2 };
/* recordFlags bit 0: the record was last defined by ATTRIBUTE; query
** preparation does not match such a record to a select item. */
constexpr uint32_t COLFMT_ATTRIBUTE = 0x1;

/* The modes of the command engine. */
enum : int { COLFMT_MODE_COLUMN = 1, COLFMT_MODE_ATTRIBUTE = 2 };

/* The command handlers (1 success, 0 failure). */
int vqlcol(ClientContext *ctx, const char *text);
int vqlatrc(ClientContext *ctx, const char *text);
/* The engine of both commands; mode COLFMT_MODE_*. */
int vqlcolx(ClientContext *ctx, const char *text, int mode);

/* The first record in list order whose name or alias equals the name under
** the caseless comparison of the session character set, whatever its kind;
** null when none.  *predecessor (when given) receives the record before it,
** null for the head of the list. */
ColumnFormatRecord *vqlcollco(ClientContext *ctx, const char *name, ColumnFormatRecord **predecessor);
/* The same, the first `passed` records of the list passed over unasked: the
** caller knows that none of them answers to the name. */
ColumnFormatRecord *vqlcollcoafter(ClientContext *ctx, const char *name, uint32_t passed,
                                   ColumnFormatRecord **predecessor);

/* Unlinks the record (its predecessor, or the list head, then points to its
** successor) and frees it. */
void vqlcoldel(ClientContext *ctx, ColumnFormatRecord *record, ColumnFormatRecord *predecessor);
/* Puts the new record in the old one's place in the list and frees the old
** one, keeping any text it shares with the new record. */
void vqlcolrep(ClientContext *ctx, ColumnFormatRecord *oldRecord, ColumnFormatRecord *newRecord,
               ColumnFormatRecord *predecessor);
/* Frees the record's seven texts and the record; a text whose pointer equals
** the same field of `kept` (when given) is left alone.  1. */
int vqlcolfre(ClientContext *ctx, ColumnFormatRecord *record, const ColumnFormatRecord *kept);
/* *field = a new copy of the text (null for a null text); 1, or 0 after
** QU2-0055 and QU2-0056 with the command word of the mode. */
int vqlcolcpy(ClientContext *ctx, char **field, const char *text, int mode);
/* Lists one record.  1. */
int vqlcolout(ClientContext *ctx, const ColumnFormatRecord *record);

/* Removes every record, head first, without going through the command
** parser: every record goes whatever its name. */
void vqlcolclr(ClientContext *ctx);
/* Removes every record marked TEMPORARY, each record itself (never another
** one that answers to the same name or alias).  Run at the end of a query
** report. */
void vqlcoltmp(ClientContext *ctx);

/* A COLUMN command of the program's own, already read: the name and the
** options it gives (null texts and COLFMT_WRAP_UNSET where it gives none). */
struct ColumnSetting {
    const char *name;
    const char *format;
    const char *heading;
    int16_t wrapMode;
};
/* Applies the setting as the COLUMN command with the same options would:
** merged into the record the name or alias finds, else a new record at the
** head of the list (*added, when given, tells which).  The first `passed`
** records are not asked: the caller knows that none of them answers to the
** name.  1, or 0 after the message. */
int vqlcolsetting(ClientContext *ctx, const ColumnSetting *setting, uint32_t passed, bool *added);

/* The COLUMN settings the system defines for the columns of its own queries
** (the plan, SHOW SGA, SHOW PARAMETERS ...), issued after every connect and
** at start-up, each already read. */
constexpr uint32_t BUILTIN_COLUMN_FORMAT_COUNT = 37;
extern const ColumnSetting BuiltinColumnSettings[BUILTIN_COLUMN_FORMAT_COUNT];
/* Applies each of BuiltinColumnSettings, in order, as COLUMN would. */
void vqlcolbuiltin(ClientContext *ctx);

#endif
