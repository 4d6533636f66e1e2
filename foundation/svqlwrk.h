/*
** The fixed work files (the history's edit file, the EDIT buffer file): a
** name every user of a directory can predict, so they are made owner-only
** and never through a symbolic link, which could otherwise point the write
** at another file.
*/
#ifndef SVQLWRK_H
#define SVQLWRK_H

#include <cstddef>

struct ClientContext;

/* Makes (or empties) the work file with the owner's rights only and writes
** the text; a symbolic link, or anything but a regular file of the user's
** own, is refused.  0, or an errno. */
int svqlwrkput(ClientContext *ctx, const char *name, const char *text, size_t length);
/* Makes sure the work file exists as a regular owner-only file of the
** user's own (creating it empty when missing), so that a later open by name
** writes that file.  0, or an errno. */
int svqlwrkprep(ClientContext *ctx, const char *name);
/* Reads the whole work file (not through a symbolic link) into a new block
** (vqlaloe, NUL-terminated, the caller frees it).  0, or an errno. */
int svqlwrkget(ClientContext *ctx, const char *name, char **text, size_t *length);
/* Removes the work file; 0, or an errno. */
int svqlwrkdel(ClientContext *ctx, const char *name);

#endif
