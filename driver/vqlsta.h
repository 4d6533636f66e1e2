/*
** Scripts: the push (START, @, @@, the profiles), the pop, the completion of
** @@ names and the URL levels of the script stack.
*/
#ifndef VQLSTA_H
#define VQLSTA_H

#include <cstdint>

#include "foundation/vqlinp.h"

struct ClientContext;
struct OsContext;
namespace zurl {
struct Location;
}

/* Longest script name a level keeps (with its NUL). */
constexpr uint32_t STA_NAME_SIZE = 512;

/* A URL level: the document the line reader reads (first, so the frame's
** urlDocument points at the record itself), and the parsed location. */
struct UrlRecord {
    UrlDocumentText text;
    uint32_t kind;            /* 3 while in use */
    zurl::Location *location;
};

/* START with the operand text (name and arguments); 1 when a level was
** pushed.  The handler of the START row. */
int vqlsta(ClientContext *ctx, const char *text);
/* The operands after a script name: each becomes the substitution variable
** of its position (1, 2, ...); 0 when one cannot be read or defined. */
int vqlstaargs(ClientContext *ctx, const char *text);
/* The user profile by START's road, run only when the file opened is the
** user's own regular file that nobody else may write; one that may not run
** is reported and passed over.  1 when a level was pushed. */
int vqlstauser(ClientContext *ctx, const char *name);
/* Whether a user profile of these facts may run for the user: 0, or the QU2
** message that says why not (430 not a regular file, 428 another user's,
** 429 writable by its group or by anyone). */
uint32_t vqlstaownwhy(bool regular, uint32_t owner, uint32_t permissions, uint32_t user);
/* The profiles and the built-in COLUMN settings (start-up and CONNECT). */
void vqlstaprofiles(ClientContext *ctx);

/* Whether the name is to be fetched as a URL (relative: an @@ name); a file
** location sets *fileLocation.  QU2-0916 when refused. */
int vqluriis(ClientContext *ctx, const char *name, int relative, uint32_t *fileLocation);
int vqluricks(ClientContext *ctx, const char *name, int relative, uint32_t *fileLocation, char *text,
              uint32_t size);
int vqluriini(ClientContext *ctx, UrlRecord *record);
int vqluriabs(ClientContext *ctx, const char *location, UrlRecord *record);
int vqluridin(ClientContext *ctx, UrlRecord *record);
/* Resolves the name (rewritten in place, size bytes) against the current
** URL level; 0 at the primary input or when it does not resolve. */
int vqlurirel(ClientContext *ctx, char *name, uint32_t size);
/* The record's location with its password masked, for messages and names. */
uint32_t vqlurishow(ClientContext *ctx, const UrlRecord *record, char *out, uint32_t size);

/* The name with the default extension when it has none; its length, 0 on
** failure. */
uint32_t svqluriext(OsContext *os, int *status, char *out, uint32_t size, const char *name,
                    const char *defaultExtension);
/* Completes an @@ name from the calling script's full name: 0 done, 1 an
** empty name or a failure of the name services, 2 a name too long. */
int svqlstaf(OsContext *os, char *name, uint32_t size, const char *caller);
/* Fetches the record's document; 0, or 1 with the reason in error. */
int svqlurig(OsContext *os, UrlRecord *record, char *error, uint32_t size);
/* 1 when the text holds the user, password, host or path of the location. */
int svqlurisc(OsContext *os, const UrlRecord *record, const char *text);

#endif
