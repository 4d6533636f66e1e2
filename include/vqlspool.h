/*
** The SPOOL state: whether output is being copied to a spool file, and the
** file.  The output routines read `spooling` and `file`; SPOOL keeps the
** open record beside them.  The spool file's expanded name is the
** context's spoolFileName.
*/
#ifndef VQLSPOOL_H
#define VQLSPOOL_H

#include <cstdint>

#include "foundation/vqlfop.h"

struct ClientContext;

struct SpoolState {
    uint32_t spooling;
    void *file;                 /* what the output routines write to */
    FileHandleRecord record;    /* the open file */
};

/* 1 while output is copied to a spool file: SPOOL has opened it and it has
** not been closed since; else 0.  Every "when SPOOL is on" asks this. */
int vqlspoon(const ClientContext *ctx);

#endif
