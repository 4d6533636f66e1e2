/*
** The command table and the per-instance command registry.
**
** One static table recognises every first word a line can have: Quillet's
** own commands, the SQL statement words and the Kavel block starters.  Each
** row carries its keyword (lower case, single blanks between words), the
** shortest abbreviation accepted, flag bits and the handler that runs it.
** The registry of an instance keeps the RESTRICT level and one state byte per
** row, and answers the questions other modules ask: may this command run,
** what are a row's flags, does a text begin a Kavel block, may the user
** profile run.
*/
#ifndef VQLCMDTAB_H
#define VQLCMDTAB_H

#include <array>
#include <cstdint>

struct ClientContext;

/* A command handler: the instance and the argument text; the dispatcher
** ignores the result. */
using CommandHandler = int (*)(ClientContext *ctx, const char *text);

/* One row of the command table.  The first two fields are laid out as a
** KeywordEntry, so the keyword matcher searches the table directly with
** sizeof(CommandEntry) as its stride.  A null keyword ends the table. */
struct CommandEntry {
    const char *keyword;
    uint32_t minimum;      /* shortest abbreviation in bytes; 0: the whole keyword only */
    uint32_t flags;        /* CommandFlag bits */
    CommandHandler handler;
};

/* CommandFlag bits. */
namespace CommandFlag {
constexpr uint32_t SkipOneBlank = 0x1;    /* the argument starts after exactly one white-space character */
constexpr uint32_t WholeText = 0x2;       /* the handler receives the whole piece, keyword included */
constexpr uint32_t GenericCreate = 0x4;   /* the generic CREATE: the read loop retests for a Kavel starter */
constexpr uint32_t Substitute = 0x8;      /* the substitution pass runs before the handler */
constexpr uint32_t SqlStatement = 0x10;
constexpr uint32_t KavelStarter = 0x20;
constexpr uint32_t DocumentBlock = 0x40;  /* DOCUMENT: in a GET file it runs to a line holding "#" */
constexpr uint32_t CommentBlock = 0x80;   /* the comment command: in a GET file it runs to its closing line */
constexpr uint32_t Restrict1 = 0x100;
constexpr uint32_t Restrict2 = 0x200;
constexpr uint32_t Restrict3 = 0x400;
constexpr uint32_t RestrictWeb = 0x800;
} // namespace CommandFlag

/* The RESTRICT levels and the flag bit that each refuses. */
constexpr uint32_t RESTRICT_WEB = 4;
constexpr uint32_t restrictMask(uint32_t level)
{
    return level >= 1 && level <= 4 ? 0x80u << level : 0u;
}
static_assert(restrictMask(1) == CommandFlag::Restrict1 && restrictMask(2) == CommandFlag::Restrict2 &&
              restrictMask(3) == CommandFlag::Restrict3 && restrictMask(4) == CommandFlag::RestrictWeb &&
              restrictMask(0) == 0 && restrictMask(5) == 0);

constexpr uint32_t COMMAND_ROWS = 160; /* 159 rows and the end row */

/* The static table: rows 0 to 158 and the end row. */
extern const std::array<CommandEntry, COMMAND_ROWS> vqlcmdtab;

/* Bit of CommandRegistry::rowState: refused at the current RESTRICT level. */
constexpr uint8_t ROW_REFUSED = 0x2;
/* The mask callers pass to vqlcmxtst. */
constexpr uint8_t ROW_TEST_MASK = 0x3;

struct CommandRegistry {
    uint32_t rowCount;
    uint32_t restrictLevel;
    const CommandEntry *table;
    uint8_t *rowState;          /* ROW_REFUSED per row */
};

/* Styles of the name a refusal report shows. */
enum : int {
    REFUSED_KEYWORD = 0,        /* the row's keyword */
    REFUSED_HOST_CHAR = 1,      /* "! (HOST)" with the host-command character */
    REFUSED_AT = 2,             /* "@ (START)" */
    REFUSED_AT_AT = 3,          /* "@@ (START)" */
};

CommandRegistry *vqlcmxini(ClientContext *ctx);
void vqlcmxfre(ClientContext *ctx, CommandRegistry *registry);

/* Applies RESTRICT level 1 to 4.  Restrictions only accumulate: a later level
** adds its refusals to those already in force and never lifts one. */
void vqlcmxrstset(ClientContext *ctx, CommandRegistry *registry, uint32_t level);
/* 1 when the command may run, 0 when refused (a null registry refuses).  A row
** of 0 or more is tested directly; a negative *row makes the test look the
** text (length bytes) up and store the row found; a text that is no command
** is allowed. */
int vqlcmxtst(ClientContext *ctx, CommandRegistry *registry, uint8_t mask, const char *text, uint32_t length,
              int32_t *row);
/* The 0-based row of the text (at its first non-blank character), or -1;
** *consumed receives the bytes of the text the keyword took. */
int32_t vqlcmxcme(ClientContext *ctx, CommandRegistry *registry, const char *text, uint32_t *consumed);
/* 1 with *row and *consumed when the text begins with a command, else 0 with both 0. */
int vqlcmxkwd(ClientContext *ctx, CommandRegistry *registry, const char *text, uint32_t *row, uint32_t *consumed);
CommandHandler vqlcmxcmdfnc(ClientContext *ctx, CommandRegistry *registry, int32_t row);
uint32_t vqlcmxcmdflg(ClientContext *ctx, CommandRegistry *registry, int32_t row);
const char *vqlcmxcmdnam(ClientContext *ctx, CommandRegistry *registry, int32_t row);
/* 1 when the text (length bytes) begins with a Kavel starter row. */
int vqlcmxiskavel(ClientContext *ctx, CommandRegistry *registry, const char *text, uint32_t length);
/* 1 when the user profile may run. */
int vqlcmxtlg(ClientContext *ctx, CommandRegistry *registry);
uint32_t vqlcmxlev(ClientContext *ctx, CommandRegistry *registry);
/* Reports a refused command (QU2-0738, in the web edition QU2-0850). */
void vqlcmxperr(ClientContext *ctx, CommandRegistry *registry, int32_t row, int style);

/* 1 when the command of the keyword may run; otherwise its refusal is
** reported with the name of the style and the result is 0.  No registry
** refuses. */
int vqlcmxguard(ClientContext *ctx, const char *keyword, int style);
/* The RESTRICT guards of HOST and START.  Their handlers call them first, so
** a command reached without the dispatcher (a comment's host tail, a history
** entry) is refused at the same levels.  HOST's refusal shows the
** host-command character ("! (HOST)"), START's the keyword. */
int vqldclguard(ClientContext *ctx);
int vqlstaguard(ClientContext *ctx);

/* ---- The handlers the table names -------------------------------------- */

int vqlrem(ClientContext *ctx, const char *text);      /* REMARK, "--" */
int vqlcol(ClientContext *ctx, const char *text);      /* COLUMN */
int vqlsst(ClientContext *ctx, const char *text);      /* SQL statement words */
int vqlset(ClientContext *ctx, const char *text);      /* SET */
int vqlsho(ClientContext *ctx, const char *text);      /* SHOW */
int vqldc2(ClientContext *ctx, const char *text);      /* the comment command */
int vqlcru(ClientContext *ctx, const char *text);      /* "/" and RUN */
int vqlcsp(ClientContext *ctx, const char *text);      /* SPOOL */
int vqldes(ClientContext *ctx, const char *text);      /* DESCRIBE */
int vqlcon(ClientContext *ctx, const char *text);      /* CONNECT */
int vqlexi(ClientContext *ctx, const char *text);      /* EXIT, QUIT */
int vqldef(ClientContext *ctx, const char *text);      /* DEFINE */
int vqlcom(ClientContext *ctx, const char *text);      /* COMPUTE */
int vqlkvl(ClientContext *ctx, const char *text);      /* Kavel block starters */
int vqlsta(ClientContext *ctx, const char *text);      /* START */
int vqlcle(ClientContext *ctx, const char *text);      /* CLEAR */
int vqlpri(ClientContext *ctx, const char *text);      /* PRINT */
int vqlbrk(ClientContext *ctx, const char *text);      /* BREAK */
int vqldbdsh(ClientContext *ctx, const char *text);    /* SHUTDOWN */
int vqldbst(ClientContext *ctx, const char *text);     /* STARTUP */
int vqlcde(ClientContext *ctx, const char *text);      /* DEL */
int vqllis(ClientContext *ctx, const char *text);      /* LIST */
int vqlund(ClientContext *ctx, const char *text);      /* UNDEFINE */
int vqlexe(ClientContext *ctx, const char *text);      /* EXECUTE */
int vqlacc(ClientContext *ctx, const char *text);      /* ACCEPT */
int vqlvar(ClientContext *ctx, const char *text);      /* VARIABLE */
int vqlpro(ClientContext *ctx, const char *text);      /* PROMPT */
int vqltti(ClientContext *ctx, const char *text);      /* TTITLE */
int vqlesv(ClientContext *ctx, const char *text);      /* STORE */
int vql3ro(ClientContext *ctx, const char *text);      /* the ROLLBACK shortcut */
int vqlcpy(ClientContext *ctx, const char *text);      /* COPY */
int vqltim(ClientContext *ctx, const char *text);      /* TIMING */
int vqlbti(ClientContext *ctx, const char *text);      /* BTITLE */
int vqlrtif(ClientContext *ctx, const char *text);     /* REPFOOTER */
int vqlrtih(ClientContext *ctx, const char *text);     /* REPHEADER */
int vqldbal(ClientContext *ctx, const char *text);     /* ARCHIVE LOG */
int vqlatrc(ClientContext *ctx, const char *text);     /* ATTRIBUTE */
int vqlcch(ClientContext *ctx, const char *text);      /* CHANGE */
int vqllof(ClientContext *ctx, const char *text);      /* DISCONNECT */
int vqldoc(ClientContext *ctx, const char *text);      /* DOCUMENT */
int vqledt(ClientContext *ctx, const char *text);      /* EDIT */
int vqldcl(ClientContext *ctx, const char *text);      /* HOST */
int vqlget(ClientContext *ctx, const char *text);      /* GET */
int vqlcin(ClientContext *ctx, const char *text);      /* INPUT */
int vqlapp(ClientContext *ctx, const char *text);      /* APPEND */
int vqlpas(ClientContext *ctx, const char *text);      /* PASSWORD */
int vqldbodb(ClientContext *ctx, const char *text);    /* ZDLDEBUG */
int vqlpaw(ClientContext *ctx, const char *text);      /* PAUSE */
int vqldbre(ClientContext *ctx, const char *text);     /* RECOVER */
int vqlcsv(ClientContext *ctx, const char *text);      /* SAVE */
int vqlwhng(ClientContext *ctx, const char *text);     /* WHENEVER */
int vqlhel(ClientContext *ctx, const char *text);      /* HELP, "?" */
int vqlcpg(ClientContext *ctx, const char *text);      /* NEWPAGE */
int vqliap(ClientContext *ctx, const char *text);      /* RUNPANEL */
int vqlxqystart(ClientContext *ctx, const char *text); /* XQUERY */
int vqlhis(ClientContext *ctx, const char *text);      /* HISTORY */

#endif
