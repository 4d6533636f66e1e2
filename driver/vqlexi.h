/*
** HOST and EXIT: the two commands that leave the instance, one for a child
** shell and one for good.  The handlers themselves (vqldcl, vqlexi) are
** declared with the command table.
*/
#ifndef VQLEXI_H
#define VQLEXI_H

#include <cstdint>

struct ClientContext;
struct OsContext;

/* Runs the first line of the text in a child shell ($SHELL, else /bin/sh)
** and waits for that child only; defines _RC from its status.  1 when the
** child ran (or failed to start) and its status was kept; 0 when the copy of
** the command could not be made or a signal disposition could not be set or
** put back. */
int svqldcl(OsContext *os, const char *text);

/* The wait status or errno of a HOST command as _RC shows it: the whole
** value when its low byte is set (a signal, or an errno value), else the
** exit code. */
int32_t svqldclrc(int status);

/* The EXIT status of a number text: read as a single-precision float and
** truncated toward zero, saturating at the 32-bit limits (NaN gives the
** lowest).  1 when the whole text, blanks around the value included, is
** the number (blanks as the client character set classes white space,
** ASCII before an instance has its language); else 0 and *status is
** unchanged. */
int vqlexinum(const ClientContext *ctx, const char *text, int32_t *status);

#endif
