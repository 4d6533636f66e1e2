/*
** The driver, the read-execute loop and the line input.
*/
#ifndef VQLDRV_H
#define VQLDRV_H

#include <cstdint>

struct ClientContext;

/* The logon text built from the command line's logon words. */
struct LogonText {
    char text[5000];
    uint32_t length;
};

/* One blank-separated token of a logon text: kind 1 AS, 6 EDITION, -1 no
** token, 0 otherwise; *keyword is the logon keyword row of a privilege word. */
int vqldrvcontk(ClientContext *ctx, const char *text, char *token, uint32_t size, uint32_t *length, int *kind,
                uint32_t *consumed, uint32_t *keyword, int *status);
/* The first logon word rewritten into the logon text (identifier quoted);
** the word itself is blanked.  1, or 0 when it does not fit. */
int vqldrvlogonfirst(ClientContext *ctx, char *word, LogonText &logon);
/* A later logon word: AS and privilege keywords; 0 when not one. */
int vqldrvlogonword(ClientContext *ctx, const char *word, LogonText &logon, bool &sawAs);
/* An EDITION=name word; 0 when malformed. */
int vqldrvedition(ClientContext *ctx, const char *word, LogonText &logon);
/* Logon prompt: 0 connected, 1 failed, 2 end of input at the prompt. */
int vqllon(ClientContext *ctx, const char *text, int tries);

/* Banner and usage texts. */
void vqlvsnban(ClientContext *ctx, uint32_t packed, const char *status, char *buffer, uint32_t size);
void vqlvsnrel(ClientContext *ctx, uint32_t packed, const char *status, char *buffer, uint32_t size,
               const char *versionText);
const char *vqlvsncr(ClientContext *ctx);
void vqldrvusage(ClientContext *ctx);

/* The last successful login time of the session. */
void vqldrvlslt(ClientContext *ctx);

/* Signals and the profiles' names. */
void svqldrvsighndlr();
const char *svqldrvgl(ClientContext *ctx, char *buffer, uint32_t size);
const char *svqldrvl(ClientContext *ctx);

/* Results of vqlnli. */
enum : int { NLI_LINE = 0, NLI_TOO_LONG = 1, NLI_END = -1, NLI_INTERRUPT = -2 };

/* A line that begins with '@' (after blanks): the script steps of START.
** STA_NEXT_LINE when a script was started or the line dropped (read the next
** line), else the result vqlnli returns. */
enum : int { STA_NEXT_LINE = 2 };
int vqlstaline(ClientContext *ctx, const char *line);

int vqlcdr(ClientContext *ctx);
int vqlcfd(ClientContext *ctx);
int vqlnli(ClientContext *ctx, const char *prompt, char *buffer, uint32_t size, int mode);
/* vqlnli that also gives the line's length in bytes: a line may hold NUL
** bytes of its own, which its reader then sees (0 unless NLI_LINE). */
int vqlnlin(ClientContext *ctx, const char *prompt, char *buffer, uint32_t size, int mode, uint32_t *length);
int vqlnligtl(ClientContext *ctx, char *buffer, uint32_t size);
char *vqlcfdp(ClientContext *ctx, const char *prompt);

#endif
