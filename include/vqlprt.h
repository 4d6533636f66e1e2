/*
** The AUTOPRINT list: the command text "PRINT" followed by the names of the
** bind variables the last user statement bound, run after a Kavel block.
*/
#ifndef VQLPRT_H
#define VQLPRT_H

#include <cstdint>

struct AutoprintList {
    char *text;         /* NUL-terminated, or null while empty */
    uint32_t length;    /* bytes of text */
    uint32_t capacity;  /* bytes allocated, a multiple of 64 */
};

#endif
