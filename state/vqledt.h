/*
** SAVE, GET and EDIT: the buffer being edited to and from files, and the
** external editor.  The default extension is the SUFFIX setting.
*/
#ifndef VQLEDT_H
#define VQLEDT_H

#include <cstdint>

struct ClientContext;
struct OsContext;

enum : int { SAVE_APPEND = 1, SAVE_CREATE = 2, SAVE_REPLACE = 4 };
enum : int { GET_LIST = 1, GET_NOLIST = 2 };

/* Writes the buffer's lines into the file named in the buffer (513 bytes,
** which receives the expanded name); 1, or 0 after the message. */
int vqlcsvsavfil(ClientContext *ctx, char *name, uint32_t size, int mode);
/* Loads the file into the buffer being edited; 1, or 0 after the message. */
int vqlgetfil(ClientContext *ctx, const char *name, int list);

/* The OS layer's editor steps.  svqledx expands a name with the default
** extension (0 when no complete name could be made); svqledr runs the
** editor on the file as a two-word argument vector, never through a shell,
** and waits for it (0, or an errno when it could not start); svqlede puts
** the default editor's name into the buffer. */
uint32_t svqledx(OsContext *os, char *out, uint32_t size, const char *name, const char *extension);
int svqledr(ClientContext *ctx, const char *editor, const char *file);
int svqlede(OsContext *os, char *buffer, uint32_t size);

#endif
